// Construction in two stages and teardown of the editor window.

#include "editor/PluginEditor.h"

#include "displays/FFTVisualizer.h"
#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "displays/WaveformMath.h"
#include "editor/EditorAlerts.h"
#include "platform/FontPicker.h"
#include "platform/WebAddresses.h"
#include "presets/NewPresetController.h"
#include "presets/PresetManager.h"
#include "presets/PresetUtilityComponent.h"
#include "processor/PluginProcessor.h"
#include "settings/HintSystem.h"
#include "settings/LanguageManager.h"
#include "sidepanel/SidePanelUtilityRules.h"

namespace
{
// The interval from the constructor until performDelayedInitialization restarts the timer at the
// steady one.
constexpr int firstTickMs = 33;
constexpr int steadyTickMs = 50;
constexpr int deferredStepDelayMs = 10;
constexpr int delayedRevealMs = 100;
constexpr int modeButtonWidth = 72;
constexpr int modeButtonHeight = 20;
constexpr float miniModeThreshold = 0.5f;
constexpr juce::uint32 modeButtonOff = 0xFF555555;
constexpr juce::uint32 modeButtonOn = 0xFFADD8E6;
constexpr juce::uint32 freezeButtonOff = 0xFF333333;
constexpr juce::uint32 tickerBackground = 0xFF2A2A2A;
constexpr juce::uint32 messageOrange = 0xFFFFA500;

// Runs a step that must not stop the ones after it; what it throws is dropped.
template <typename Step>
void guarded (Step&& step)
{
    try
    {
        step();
    }
    catch (...)
    {
    }
}

// Calls a function of the editor later, unless the editor has gone or started closing.
template <typename Action>
void callWhileOpen (juce::Component::SafePointer<PluginEditor> editor, Action&& action)
{
    // The pointer turns null only when the Component base is destroyed, so the flag covers the
    // time the editor's own destructor is still running.
    if (editor != nullptr && ! editor->isEditorClosing.load())
        action (*editor);
}
} // namespace

// Both the constructor and the destructor walk this list, so an id added here is registered and
// removed alike.
const juce::StringArray& PluginEditor::listenedParameterIds()
{
    static const juce::StringArray ids { "bypass",    "reverse",   "threshold",  "range",     "attack",   "hold",
                                         "release",   "curve",     "knee",       "hysteresis", "accent",  "actGain",
                                         "inputGain", "outputGain", "detect",    "saturation", "ambience" };
    return ids;
}

//==============================================================================
PluginEditor::ScopedEditorWrite::ScopedEditorWrite (PluginEditor& owner) : editor (owner)
{
    // A count and not a flag, so that with nested writes only the end of the outermost one takes
    // the new state as seen.
    ++editor.editorWritingValues;
}

PluginEditor::ScopedEditorWrite::~ScopedEditorWrite()
{
    // The state watch takes what was written as seen, so it earns no debounced snapshot.
    if (--editor.editorWritingValues == 0)
    {
        editor.tickCaches.parametersState = editor.audioProcessor.apvts.copyState();
        // What the editor wrote (a load, A/B, a paste, an undo) is shown from now on.
        editor.noteStateSeen (editor.captureUndoState (editor.tickCaches.parametersState));
    }
}

void PluginEditor::UndoDebounceTimer::timerCallback()
{
    // A drag still held is not settled yet: its one snapshot comes after the release.
    if (editor.undoPending.load() && ! editor.knobDragging.load())
    {
        editor.saveUndoState();
        // Cleared only when a snapshot was taken: during a held drag it stays set, and a later
        // tick of the timer finds it again.
        editor.undoPending = false;
    }
}

//==============================================================================
PluginEditor::PluginEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      sidePanel (p.apvts, &p),
      messageServerUrl (quillmarsh::web::messageServer),
      hostLanes (p)
{
    // Window.
    setSize (defaultWidth, defaultHeight);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setRepaintsOnMouseActivity (true);
    // Opaque promises that paint covers every pixel, as the framework no longer draws what lies
    // behind.
    setOpaque (true);
    setAlwaysOnTop (false);
    setBufferedToImage (false);
    setVisible (true);
    setEnabled (true);
    setResizable (true, true);
    juce::Logger::writeToLog ("Window Mode: Integrated/Floating (DAW menu bar should be visible)");

    // Made before the listeners below are added, since from then on a parameter change may call
    // the editor at once, on whichever thread made it.
    undoDebounceTimer = std::make_unique<UndoDebounceTimer> (*this);
    quillmarsh::makeFrameworkDefaultFaces();

    for (const auto& id : listenedParameterIds())
        guarded ([&] { audioProcessor.apvts.addParameterListener (id, this); });

    // The editor can open without its display: if making it throws, the pointer stays null, which
    // is why later code tests it before use.
    try
    {
        waveform = std::make_shared<WaveformComponent> (audioProcessor);
        waveform->setVisible (true);
        addAndMakeVisible (*waveform);
        // The display's mouse events go to displayDragUndo as well, without those of its child
        // components. The listener is a member of the editor, so withdrawEverything removes it
        // again.
        waveform->addMouseListener (&displayDragUndo, false);
    }
    catch (...)
    {
        waveform.reset();
    }

    guarded ([&] { spectrumView = std::make_unique<FFTVisualizer>(); });
    // Unlike the two displays above this one is not guarded, so a failure here stops the
    // construction. It is added hidden.
    gateGraph = std::make_unique<NoiseGateGraphComponent>();
    addChildComponent (*gateGraph);

    if (waveform != nullptr)
        waveform->setVisible (true);

    // Mode buttons.
    for (auto* b : { &bypassButton, &reverseButton, &focusButton, &freezeButton, &advancedButton, &analyzerButton,
                     &sidechainButton, &utilityButton })
        addAndMakeVisible (*b);
    for (auto* b : { &bypassButton, &reverseButton, &focusButton, &freezeButton, &advancedButton, &analyzerButton,
                     &sidechainButton, &utilityButton })
        applyModeButtonLook (*b);
    freezeButton.setToggleState (false, juce::dontSendNotification);
    freezeButton.setButtonText ("FREEZE");
    freezeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (freezeButtonOff));
    freezeButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    // applyModeButtonLook has just shown and enabled all eight buttons, so FREEZE can only be
    // hidden and disabled after that loop.
    freezeButton.setVisible (false);
    freezeButton.setEnabled (false);

    // Language, with an invalid stored index forced to English and stored.
    auto& settings = GlobalSettings::getInstance();
    languageIndex = settings.globalLanguageIndex;
    juce::Logger::writeToLog ("PluginEditor: Loaded global language index = " + juce::String (languageIndex));
    // Checked before anything else uses the index, because languageNames is indexed with it
    // directly, below and in setupTopBar.
    if (! LanguageManager::isValidLanguageIndex (languageIndex))
    {
        juce::Logger::writeToLog ("PluginEditor: Invalid language index, forcing to English (0)");
        languageIndex = 0;
        settings.setGlobalLanguageIndex (0);
    }
    else
    {
        juce::Logger::writeToLog ("PluginEditor: Using loaded language index: " + juce::String (languageIndex) + " ("
                                  + LanguageManager::languageNames[(size_t) languageIndex] + ")");
    }

    // Needs the language index settled above, for the caption of the language button and the
    // message font.
    setupTopBar();

    presetMenuButton.setButtonText ("Default");
    presetMenuButton.setLookAndFeel (&buttonLookAndFeel);
    presetMenuButton.onClick = [this] { handlePresetMenuClick(); };

    // Option lists: created closed and added only while open.
    static const juce::StringArray languageItems { "EN", "KR", "JP", "CN", "ES", "FR" };
    static const juce::StringArray oversamplingItems { "0X", "2X", "4X" };
    static const juce::StringArray ambienceItems { "OFF", "S", "M" };
    languageDropdown = std::make_unique<AccordionDropdown> ("Language", languageItems);
    oversamplingDropdown = std::make_unique<AccordionDropdown> ("Oversampling", oversamplingItems);
    ambienceDropdown = std::make_unique<AccordionDropdown> ("Ambience", ambienceItems);
    languageDropdown->onSelect = [this] (int row) { chooseLanguage (row); };
    oversamplingDropdown->onSelect = [this] (int row) { chooseOversampling (row); };
    ambienceDropdown->onSelect = [this] (int row) { chooseAmbience (row); };

    // The setSize at the top laid out an editor whose children were not yet added and whose
    // dropdowns did not exist, so the layout is run again now.
    resized();
    updateAllUITexts (languageIndex);
    updateHintSystemLanguage (languageIndex);
    repaint();

    bypassButton.onClick = [this] { handleBypassClick(); };
    reverseButton.onClick = [this] { handleReverseClick(); };
    focusButton.onClick = [this] { handleFocusClick(); };
    advancedButton.onClick = [this] { handleAdvancedClick(); };
    analyzerButton.onClick = [this] { handlePanelButtonClick (SidePanelMode::Analyzer); };
    sidechainButton.onClick = [this] { handlePanelButtonClick (SidePanelMode::Sidechain); };
    utilityButton.onClick = [this] { handlePanelButtonClick (SidePanelMode::Utility); };

    // Timer callbacks come through the message thread, so the first tick waits until the
    // constructor has returned to it.
    if (isVisible() && isEnabled() && ! isTimerRunning())
        startTimer (firstTickMs);

    applyMiniModeAtStart();

    for (auto* b : { &analyzerButton, &sidechainButton, &utilityButton })
    {
        b->setVisible (true);
        b->setEnabled (true);
    }

    // Last, so their 10 ms count from the moment the editor is open.
    postDeferredSteps();
}

void PluginEditor::applyModeButtonLook (juce::TextButton& button)
{
    // The toggle state flips before onClick runs, so a click handler reads the new state and not
    // the old one.
    button.setClickingTogglesState (true);
    // The keys stay with the editor: a Return typed after a click would toggle the button again.
    button.setWantsKeyboardFocus (false);
    button.setSize (modeButtonWidth, modeButtonHeight);
    // The button only borrows the look-and-feel object. Any button given it here must also be in
    // the list that withdrawEverything sets back to null.
    button.setLookAndFeel (&buttonLookAndFeel);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (modeButtonOff));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (modeButtonOn));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    button.setVisible (true);
    button.setEnabled (true);
}

void PluginEditor::setupTopBar()
{
    using quillmarsh::FontOptions;
    // The casts give the braced list a single element type; labels and a button would not agree on
    // one by themselves.
    for (juce::Component* c : { (juce::Component*) &languageButton, (juce::Component*) &messageDisplayLabel,
                                (juce::Component*) &makerLabel, (juce::Component*) &productNameLabel,
                                (juce::Component*) &scrollingMessageLabel })
        addAndMakeVisible (*c);

    languageButton.setButtonText (LanguageManager::languageNames[(size_t) languageIndex]);
    languageButton.setLookAndFeel (&buttonLookAndFeel);
    languageButton.setWantsKeyboardFocus (false);
    languageButton.onClick = [this] { handleLanguageButtonClick(); };

    messageDisplayLabel.setColour (juce::Label::textColourId, juce::Colour (messageOrange));
    messageDisplayLabel.setFont (quillmarsh::makeFont (FontOptions (10.0f).bold(), languageIndex));
    messageDisplayLabel.setJustificationType (juce::Justification::centred);
    messageDisplayLabel.setText ({}, juce::dontSendNotification);

    makerLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    makerLabel.setFont (quillmarsh::makeFont (FontOptions ("Futura", 16.0f, juce::Font::bold)));
    makerLabel.setJustificationType (juce::Justification::centredLeft);
    makerLabel.setText ("TARNWICK LAB", juce::dontSendNotification);
    makerLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A label has no click callback, so the editor listens to its mouse events and handles the
    // click itself.
    makerLabel.addMouseListener (this, false);

    productNameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    productNameLabel.setFont (quillmarsh::makeFont (FontOptions ("Futura", 16.0f, juce::Font::bold)));
    productNameLabel.setJustificationType (juce::Justification::centredRight);
    productNameLabel.setText ("Quillmarsh", juce::dontSendNotification);

    scrollingMessageLabel.setColour (juce::Label::backgroundColourId, juce::Colour (tickerBackground));
    scrollingMessageLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    scrollingMessageLabel.setFont (quillmarsh::makeFont (FontOptions (10.0f).bold()));
    scrollingMessageLabel.setJustificationType (juce::Justification::centredLeft);
    scrollingMessageLabel.setText ({}, juce::dontSendNotification);
}

// Posts the later part of the opening as separate messages, so the window can appear first. Each
// step looks the editor up again when its turn comes, and a step whose editor has gone or is
// closing does nothing.
void PluginEditor::postDeferredSteps()
{
    postUtilityPageCall();
    const juce::Component::SafePointer<PluginEditor> safe (this);
    juce::Timer::callAfterDelay (deferredStepDelayMs, [safe] { callWhileOpen (safe, [] (PluginEditor& e) { e.setupPresetComponents(); }); });
    juce::Timer::callAfterDelay (deferredStepDelayMs, [safe] { callWhileOpen (safe, [] (PluginEditor& e) { e.initializeNewPresetSystem(); }); });
    juce::Timer::callAfterDelay (deferredStepDelayMs, [safe] {
        callWhileOpen (safe, [] (PluginEditor& e) {
            // The controller is tested because nothing here proves that the step before has made
            // one.
            if (e.newPresetController != nullptr)
                e.newPresetController->refresh();
        });
    });
    // performDelayedInitialization calls this function and setupPresetComponents too, so both have
    // to bear being called twice, in whichever order the two paths run.
    juce::Timer::callAfterDelay (deferredStepDelayMs, [safe] { callWhileOpen (safe, [] (PluginEditor& e) { e.initializeServerMessageSystem(); }); });
}

// Brings the window into the state the "miniMode" parameter holds. A missing parameter counts as
// off, and so does a value of exactly 0.5.
void PluginEditor::applyMiniModeAtStart()
{
    const auto* mini = audioProcessor.apvts.getRawParameterValue ("miniMode");
    const auto caption = LanguageManager::getUITexts (languageIndex).mini;
    miniButton.setButtonText (caption);

    if (mini != nullptr && mini->load() > miniModeThreshold)
    {
        isMiniMode = true;
        // Sent without notification, as the parameter already holds this state and a click handler
        // must not run for it.
        miniButton.setToggleState (true, juce::dontSendNotification);
        // Flag first, then limits, then size: setSize runs resized() at once when the size
        // changes, and the layout must already find the editor in mini mode.
        applyResizeLimits();
        setSize (getWidth(), miniHeight);
        if (waveform != nullptr)
        {
            waveform->setVisible (false);
            waveform->suspended = true;
        }
        return;
    }

    isMiniMode = false;
    if (waveform != nullptr)
    {
        waveform->suspended = false;
        waveform->needsRepaint = true;
    }
    miniButton.setToggleState (false, juce::dontSendNotification);
}

//==============================================================================
void PluginEditor::performDelayedInitialization()
{
    // 1. Waveform link and its alignment with the processor's sample rate.
    if (waveform != nullptr)
    {
        // From here on an audio block may borrow the display, so its delay lines are resized only
        // while bufferLock is held.
        audioProcessor.waveformComponent = waveform;
        {
            const juce::ScopedLock sl (waveform->bufferLock);
            // Cut to whole hertz. It can be 0 when the host has not yet given the processor a
            // rate.
            waveform->sampleRate = (int) audioProcessor.getSampleRate();
            const int delay = juce::jmin (quillmarsh::waveform::alignmentDelayFor ((double) waveform->sampleRate),
                                          quillmarsh::waveform::maximumAlignmentDelay);
            // All three lines get the same length, so that input, output and fader trace stay
            // aligned with each other. A line left out here would run ahead of or behind the other
            // two.
            for (auto* line : { &waveform->inputDelayLine, &waveform->outputDelayLine, &waveform->pendingFaderTrace })
                line->resize (delay);
            waveform->updateWindowSize();
        }
        {
            const juce::ScopedLock sl (waveform->bufferLock);
            waveform->updateWindowSize();
        }
        waveform->repaint();
        waveform->showOutputWaveform = true;
        // Called inside the null test because that function uses the display without testing it
        // again.
        applyStoredDisplaySettings();
    }

    // 2. Wordmark and logo.
    addAndMakeVisible (wordmarkLabel);
    wordmarkLabel.setText ("TARNWICK LAB", juce::dontSendNotification);
    wordmarkLabel.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (12.0f)));
    wordmarkLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    wordmarkLabel.setJustificationType (juce::Justification::centred);
    wordmarkLabel.setInterceptsMouseClicks (true, true);
    wordmarkLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    wordmarkLabel.addMouseListener (this, false);
    addAndMakeVisible (logoImage);
    {
        // The picture is looked for beside the running binary. If the file is missing or cannot be
        // decoded, the logo stays empty and the opening goes on.
        const auto logoFile = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                  .getParentDirectory()
                                  .getChildFile ("Source/tarnwicklablogo.png");
        if (logoFile.existsAsFile())
        {
            const auto image = juce::ImageFileFormat::loadFrom (logoFile);
            if (image.isValid())
                logoImage.setImage (image);
        }
    }

    // 3. Reverse caption, shown only by later states.
    addAndMakeVisible (reverseModeLabel);
    reverseModeLabel.setText ("Reverse Mode", juce::dontSendNotification);
    reverseModeLabel.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (12.0f), languageIndex));
    reverseModeLabel.setColour (juce::Label::textColourId, juce::Colours::orange);
    reverseModeLabel.setJustificationType (juce::Justification::centredLeft);
    // Clicks pass through the caption to whatever lies under it.
    reverseModeLabel.setInterceptsMouseClicks (false, false);
    // addAndMakeVisible has just shown the caption, so hiding it has to come after.
    reverseModeLabel.setVisible (false);

    // 4.-11. Knobs, switch, meters, read-outs, attachments and their callbacks.
    for (juce::Component* c : { (juce::Component*) &detectionSwitch, (juce::Component*) &detectionSwitchLabel,
                                (juce::Component*) &detectionStepLabel, (juce::Component*) &detectionModeLabel,
                                (juce::Component*) &holdLabel, (juce::Component*) &inputMeterSlider,
                                (juce::Component*) &outputMeterSlider, (juce::Component*) &gainReductionMeterSlider,
                                (juce::Component*) &inputMeterLabel, (juce::Component*) &outputMeterLabel,
                                (juce::Component*) &gainReductionMeterLabel })
        addAndMakeVisible (*c);
    setupKnobsAndAttachments();

    // 12. Basic view; REVERSE shows the "reverse" parameter, which opening a view never changes.
    const auto* reverse = audioProcessor.apvts.getRawParameterValue ("reverse");
    const bool reverseOn = reverse != nullptr && reverse->load() > 0.5f;
    // Set without notification: otherwise the click handler would run, although the button only
    // copies what the parameter says.
    reverseButton.setToggleState (reverseOn, juce::dontSendNotification);
    updateReverseButtonColors (reverseOn);
    // Later changes of the parameter reach the button through this follower. It calls back into
    // the editor, so withdrawEverything drops it while the button still exists.
    if (auto* parameter = audioProcessor.apvts.getParameter ("reverse"))
        reverseFollower = std::make_unique<quillmarsh::ParameterFollower> (
            *parameter, [this] (float value) { showReverseFromParameter (value > 0.5f); });
    if (waveform != nullptr)
        waveform->setFocusMode (false);
    focusButton.setToggleState (false, juce::dontSendNotification);
    // These two flags live in the processor and outlast the window, so they are cleared to agree
    // with the basic view each new window opens in.
    audioProcessor.faderButtonState = false;
    audioProcessor.faderIsAdvanced = false;
    advancedButton.setToggleState (false, juce::dontSendNotification);
    advancedButton.setButtonText (LanguageManager::getUITexts (languageIndex).basic);
    updateKnobVisibility (false);

    // 13.-17. Side panel, notices, panel page, time window and spectrum feeds.
    addChildComponent (sidePanel);
    sidePanel.setVisible (false);
    sidePanel.toFront (false);
    sidePanel.presetManager = &PresetManager::getInstance();
    // Lent, not handed over, and null when the display could not be made. withdrawEverything sets
    // it back to null before it releases the display.
    sidePanel.editorWaveform = waveform.get();
    // Installed before setMode below, so that a handler called during the page change is already
    // in place.
    installSidePanelCallbacks();
    initializeServerMessageSystem();
    // The page to open with comes from the processor, which lives on between one window and the
    // next.
    currentPanelMode = (SidePanelMode) audioProcessor.lastSidePanelMode;
    sidePanel.setMode (currentPanelMode);
    if (waveform != nullptr)
        waveform->onTimeWindowChanged = [this] (int ms) { handleWaveformTimeWindowChanged (ms); };
    // The panel owns both spectrum views and the processor only borrows them. The second may be
    // missing; teardown resets both before the panel goes.
    audioProcessor.analyzerFFT = sidePanel.fftVisualizer.get();
    if (sidePanel.fftVisualizer2 != nullptr)
        audioProcessor.sidechainFFT = sidePanel.fftVisualizer2.get();

    // 18.-19. Preset bar, settings and theme.
    setupPresetComponents();
    // Its last step applies the theme, which is why the colours of REVERSE are set once more right
    // after it.
    installSettingsCallbacks();
    // REVERSE shows the colours of the state it opened with.
    updateReverseButtonColors (reverseOn);

    // The processor asks the open editor to follow "detect" after a slot recall.
    audioProcessor.onSyncDetectionSwitch = [] (juce::AudioProcessorEditor& editor) {
        // The function captures nothing and works on the editor it is handed; an editor of another
        // type is passed over.
        if (auto* e = dynamic_cast<PluginEditor*> (&editor))
            e->syncDetectionSwitchFromParameter();
    };

    // 20. Hover hints.
    registerHints();

    // 21.-22. Steady ticks and the delayed reveal.
    isInitialised = true;
    // The starting point for the state watch: whatever the setup above has changed counts as seen
    // and is not taken for an edit of the user's.
    tickCaches.parametersState = audioProcessor.apvts.copyState();
    stopTimer();
    startTimer (steadyTickMs);

    juce::Timer::callAfterDelay (delayedRevealMs, [safe = juce::Component::SafePointer<PluginEditor> (this)] {
        guarded ([&] {
            callWhileOpen (safe, [] (PluginEditor& e) {
                // Acts only on an open editor whose tick has stopped since. With the timer
                // running, as it was left above, it changes nothing.
                if (! (e.isVisible() && e.isEnabled() && ! e.isTimerRunning()))
                    return;
                for (auto* b : { &e.bypassButton, &e.reverseButton, &e.focusButton, &e.advancedButton,
                                 &e.analyzerButton, &e.sidechainButton, &e.utilityButton })
                    b->setVisible (true);
                e.freezeButton.setVisible (false);
                if (e.waveform != nullptr)
                    e.waveform->setVisible (true);
                e.repaint();
            });
        });
    });
}

void PluginEditor::applyStoredDisplaySettings()
{
    // A new display draws as the Utility page says it does: the density and fader opacity
    // kept in the processor's parameters, read by the page's own rules.
    namespace rules = quillmarsh::sidepanel;
    // The fallback stands in for a parameter that does not exist; a stored value is returned as it
    // is.
    const auto stored = [this] (const char* id, float fallback) {
        const auto* value = audioProcessor.apvts.getRawParameterValue (id);
        return value != nullptr ? value->load() : fallback;
    };

    // The stored number is first turned into the page's choice and then into a density, so the
    // display and the Utility page read the same value the same way.
    const int density = rules::waveformDensityFor (rules::densityIndexFor (stored ("vertexDensity", VertexDensityLow)));
    if (waveform->vertexDensityMode != density)
    {
        waveform->vertexDensityMode = density;
        waveform->needsRepaint = true;
    }
    // The stored setting loses its fraction before the rule sees it: 2.9 is read as 2.
    waveform->traceOpacity = rules::traceOpacityFor ((int) stored ("faderOpacity", (float) rules::defaultOpacitySetting));
    waveform->repaint();
}

void PluginEditor::installSidePanelCallbacks()
{
    installSidePanelPresetHandlers();
    sidePanel.onDensityModeChanged = [this] (int density, bool) {
        if (waveform == nullptr)
            return;
        // Applied in a later message, when the window may already be closed. The editor is
        // therefore looked up again and the display tested a second time, and only a density that
        // differs asks for a redraw.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PluginEditor> (this), density] {
            callWhileOpen (safe, [density] (PluginEditor& e) {
                if (e.waveform != nullptr && e.waveform->vertexDensityMode != density)
                {
                    e.waveform->vertexDensityMode = density;
                    e.waveform->needsRepaint = true;
                }
            });
        });
    };
    sidePanel.onBufferModeChanged = [] (int, bool) {};
    sidePanel.onSidechainSourceSelected = [this] (int source) { audioProcessor.currentSidechainSource = source; };
    sidePanel.onThemeSelected = [this] (int theme) { handleThemeSelected (theme); };
    sidePanel.onThemeRefresh = [this] (int theme) { updateTheme ((ThemeType) theme); };
    sidePanel.onShowCopyrightPopup = [this] { showCopyrightPopup(); };
    sidePanel.onTimeWindowChanged = [this] (int ms) { handleSidePanelTimeWindowChanged (ms); };
    sidePanel.onAdvancedOnlyToggled = [this] (bool on) {
        audioProcessor.themeManager.advancedOnly = on;
        // Once installSettingsCallbacks has run, this hook leads to handleAdvancedOnlyState as
        // well. One toggle then runs that function twice with the same value, so it has to give
        // the same result both times.
        if (audioProcessor.themeManager.onAdvancedOnlyChanged)
            audioProcessor.themeManager.onAdvancedOnlyChanged (on);
        handleAdvancedOnlyState (on);
    };
}

void PluginEditor::installSettingsCallbacks()
{
    auto& settings = GlobalSettings::getInstance();
    const bool advancedOnlyNow = settings.advancedOnly;

    advancedOnlyCallback = [this] (bool on) { handleAdvancedOnlyState (on); };
    // The callback lists are shared and keep an entry for each id, which is needed to remove this
    // editor's own. The single hooks below hold one function each, so the one set last is the one
    // that hears.
    advancedOnlyCallbackId = settings.advancedOnlyCallbacks.add (advancedOnlyCallback);
    languageCallback = [this] (int language) { handleLanguageChanged (language); };
    languageCallbackId = settings.languageCallbacks.add (languageCallback);

    settings.onAdvancedOnlyChanged = [this] (bool on) { handleAdvancedOnlyState (on); };
    settings.onBufferSizeChanged = [] (int) {};
    settings.onDetectionModeChanged = [] (int) {};
    settings.onDensityChanged = [this] (VertexDensityMode density) {
        if (waveform == nullptr)
            return;
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PluginEditor> (this), density] {
            callWhileOpen (safe, [density] (PluginEditor& e) {
                if (e.waveform == nullptr)
                    return;
                if (e.waveform->vertexDensityMode != (int) density)
                {
                    e.waveform->vertexDensityMode = (int) density;
                    e.waveform->needsRepaint = true;
                }
                // Repainted even when the density is unchanged, unlike the panel's handler for the
                // same setting.
                e.waveform->repaint();
            });
        });
    };
    settings.onFaderOpacityChanged = [this] (float opacity) {
        if (waveform == nullptr)
            return;
        // Limited to 0..1: 1.4 becomes 1 and -0.2 becomes 0.
        waveform->traceOpacity = opacity < 0.0f ? 0.0f : juce::jmin (opacity, 1.0f);
        waveform->repaint();
    };
    settings.onThemeChanged = [this] (ThemeType theme) { handleThemeSelected ((int) theme); };

    // The hooks tell only of changes, so the present setting is applied once by hand, after they
    // are all in place.
    handleAdvancedOnlyState (advancedOnlyNow);

    audioProcessor.themeManager.onThemeChanged = [this] (ThemeType theme) { updateTheme (theme); };
    audioProcessor.themeManager.onAdvancedOnlyChanged = [this] (bool on) { handleAdvancedOnlyState (on); };
    audioProcessor.onSoundSettingsRestored = [this] { showSoundSettings(); };
    updateTheme();
}

//==============================================================================
PluginEditor::~PluginEditor()
{
    // Set before anything is taken down, so that calls already waiting in the message queue find
    // the editor closing and leave it alone.
    isEditorClosing.exchange (true);
    stopTimer();
    // Must come before the listeners and attachments go: the release ends a drag in the usual way,
    // and that needs them still connected.
    guarded ([&] { letGoOfPointerHeldHere(); });
    // Cancels a running notice request without waiting; its late reply finds the channel closed.
    noticeChannel->close();
    // A change still waiting for its debounced snapshot is given up with the timer.
    if (undoDebounceTimer != nullptr)
        undoDebounceTimer->stopTimer();
    // Boxes this editor opened (the Save-as name window among them) go with it, unanswered.
    EditorAlerts::dismissAllFor (*this);

    // Each removal is guarded on its own, so that one failure does not leave the remaining ids
    // pointing at an editor that is gone.
    for (const auto& id : listenedParameterIds())
        guarded ([&] { audioProcessor.apvts.removeParameterListener (id, this); });

    guarded ([&] {
        setEnabled (false);
        setVisible (false);
    });

    withdrawEverything();
}

void PluginEditor::letGoOfPointerHeldHere()
{
    // Without a window there is no path by which a release could be delivered, so nothing is done.
    auto* peer = getPeer();
    if (peer == nullptr)
        return;

    bool released = false;
    for (auto source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* held = source.getComponentUnderMouse();
        // Only a pointer that is dragging on the editor or on one of its children is released; a
        // drag in another window of the host goes on untouched.
        if (! source.isDragging() || held == nullptr || ! (held == this || isParentOf (held)))
            continue;
        // The control under the pointer hears its release through the window, as a real one
        // would come, so a drag ends as it would have.
        peer->handleMouseEvent (source.getType(), peer->globalToLocal (source.getScreenPosition()),
                                juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis(), {}, source.getIndex());
        released = true;
    }
    // These modifiers are shared by the whole process, so the mouse buttons are cleared from them
    // only if a release was really sent.
    if (released)
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
}

// Undoes the opening in order of dependence: first the functions others hold that lead into the
// editor, then the links to the parameters, then the views the processor borrows, and last the
// look-and-feel pointers. A guarded block that throws does not keep the later ones from running.
void PluginEditor::withdrawEverything()
{
    guarded ([&] {
        for (auto* b : { &bypassButton, &reverseButton, &advancedButton, &analyzerButton, &sidechainButton, &utilityButton })
            b->setEnabled (false);
        for (auto* b : { &bypassButton, &reverseButton, &advancedButton, &analyzerButton, &sidechainButton, &utilityButton })
            b->setVisible (false);
    });

    guarded ([&] {
        auto& settings = GlobalSettings::getInstance();
        // The callbacks are set only in the second stage of the opening. An editor closed before
        // that has no entry in the lists, and its id must not be used.
        if (advancedOnlyCallback)
            settings.advancedOnlyCallbacks.remove (advancedOnlyCallbackId);
        if (languageCallback)
            settings.languageCallbacks.remove (languageCallbackId);
        settings.onAdvancedOnlyChanged = nullptr;
        settings.onBufferSizeChanged = nullptr;
        settings.onDetectionModeChanged = nullptr;
        settings.onDensityChanged = nullptr;
        settings.onFaderOpacityChanged = nullptr;
        settings.onThemeChanged = nullptr;
    });

    // The processor outlives the editor, so a function left here would call into a destroyed
    // window at the next theme change or state recall.
    audioProcessor.themeManager.onThemeChanged = nullptr;
    audioProcessor.themeManager.onAdvancedOnlyChanged = nullptr;
    audioProcessor.onSyncDetectionSwitch = nullptr;
    audioProcessor.onSoundSettingsRestored = nullptr;

    if (waveform != nullptr)
    {
        waveform->onTimeWindowChanged = nullptr;
        waveform->removeMouseListener (&displayDragUndo);
    }

    // Cleared before the panel is hidden and sent to another page below, so that neither step can
    // call these handlers.
    sidePanel.onLoadPreset = nullptr;
    sidePanel.onSavePreset = nullptr;
    sidePanel.onDeletePreset = nullptr;
    sidePanel.onGetPresetNames = nullptr;
    sidePanel.onTimeWindowChanged = nullptr;
    sidePanel.onAdvancedOnlyToggled = nullptr;
    sidePanel.onDensityModeChanged = nullptr;
    sidePanel.onBufferModeChanged = nullptr;
    sidePanel.onThemeSelected = nullptr;
    sidePanel.onThemeRefresh = nullptr;
    sidePanel.onShowCopyrightPopup = nullptr;

    for (auto* b : { &bypassButton, &reverseButton, &focusButton, &freezeButton, &advancedButton, &analyzerButton, &utilityButton })
        b->onClick = nullptr;

    guarded ([&] {
        sidePanel.setVisible (false);
        sidePanel.setMode (SidePanelMode::Analyzer);
    });

    // A switch drag the host's close interrupts ends its gesture: the host keeps nothing touched.
    detectGesture.reset();

    // An attachment ties a control to its parameter, so it is released while both still exist.
    // This comes after the drags have ended, so their last values have been passed on.
    for (auto& attachment : sliderAttachments)
        attachment.reset();
    bypassAttachment.reset();
    reverseFollower.reset();

    // Each reset waits until no audio block still borrows the view, so the views below may go.
    audioProcessor.waveformComponent.reset();
    audioProcessor.analyzerFFT.reset();
    audioProcessor.sidechainFFT.reset();
    audioProcessor.popupAnalyzerFFT.reset();
    audioProcessor.popupSidechainFFT.reset();

    sidePanel.editorWaveform = nullptr;
    // Released only now that the processor's hold and the panel's pointer are both gone; freed
    // earlier, the display could still be reached through either.
    waveform.reset();

    // The typeface cache belongs to the whole process and is touched only from the message thread.
    // The default faces are made again straight away, as other windows may go on drawing with
    // them.
    if (juce::MessageManager::existsAndIsCurrentThread())
        guarded ([] {
            juce::Typeface::clearTypefaceCache();
            quillmarsh::makeFrameworkDefaultFaces();
        });

    advancedOnlyCallback = nullptr;

    // Members that point at the look-and-feel objects let go of them before those go.
    for (auto* b : { &bypassButton, &reverseButton, &focusButton, &freezeButton, &advancedButton, &analyzerButton,
                     &sidechainButton, &utilityButton, &languageButton, &presetMenuButton, &aGainModeButton,
                     &hintButton, &ambienceButton, &oversamplingButton })
        b->setLookAndFeel (nullptr);
    // The dropdown calls the editor as its listener, so it is unhooked along with its
    // look-and-feel.
    presetDropdown.removeListener (this);
    presetDropdown.setLookAndFeel (nullptr);
    presetTree.setLookAndFeel (nullptr);
    for (auto* b : { &miniButton, &copySlotButton, &infoButton })
        b->setLookAndFeel (nullptr);
    // A tree view does not own its root item and must let go of it before the item is destroyed.
    presetTree.setRootItem (nullptr);
}
