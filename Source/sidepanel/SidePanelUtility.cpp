// The Utility page: theme, advanced-only, waveform density, buffer size, fader-trace
// opacity, the maker's pages and the about text.

#include "sidepanel/SidePanelComponent.h"

#include "displays/WaveformComponent.h"
#include "platform/FontPicker.h"
#include "platform/LinkOpener.h"
#include "platform/WebAddresses.h"
#include "presets/PresetValues.h"
#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"
#include "sidepanel/SidePanelUtilityRules.h"

namespace rules = quillmarsh::sidepanel;

namespace
{
constexpr float themeLabelFontHeight = 12.0f;
// Colours here are ARGB, so the leading FF makes each one opaque.
constexpr juce::uint32 themeThumbColour = 0xFFFFC896;
constexpr juce::uint32 themeTrackColour = 0xFF555555;
constexpr juce::uint32 themeBackgroundColour = 0xFF000000;
constexpr int themeBoxWidth = 40, themeBoxHeight = 20;

constexpr juce::uint32 comboBackgroundColour = 0xFF2A2A2A;
constexpr juce::uint32 comboOutlineColour = 0xFF4A4A4A;

constexpr juce::uint32 opacityBackgroundColour = 0xFF2A2A2A;
constexpr juce::uint32 opacityThumbColour = 0xFFFFA500;
constexpr juce::uint32 opacityTrackColour = 0xFF4A4A4A;

constexpr juce::uint32 advancedOffColour = 0xFF2A2A2A;
constexpr juce::uint32 advancedOnColour = 0xFF4A90E2;
constexpr juce::uint32 linkColour = 0xFF555555;
constexpr juce::uint32 linkOnColour = 0xFF90EE90;
constexpr juce::uint32 copyrightOnColour = 0xFFADD8E6;

constexpr int rowButtonWidth = 80, rowButtonHeight = 20;
constexpr int copyrightWidth = 100, copyrightHeight = 16;

// off and on are ARGB values. A click flips the toggle state only when toggles is true. JUCE
// chooses between the off and on colours by that state, not by whether the mouse is down.
void styleButton (juce::TextButton& button, const char* caption, juce::uint32 off, juce::uint32 on, bool toggles)
{
    button.setButtonText (caption);
    button.setClickingTogglesState (toggles);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (off));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (on));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
}

void styleSettingLabel (juce::Label& label, const char* caption)
{
    label.setText (caption, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType (juce::Justification::centredLeft);
}

void styleCombo (juce::ComboBox& combo, const juce::StringArray& items)
{
    // Item IDs start at 1 because JUCE keeps 0 for "nothing selected". The handlers work with
    // zero-based item indices instead, so the order of the items carries meaning and the IDs do
    // not.
    combo.addItemList (items, 1);
    combo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (comboBackgroundColour));
    combo.setColour (juce::ComboBox::outlineColourId, juce::Colour (comboOutlineColour));
    combo.setColour (juce::ComboBox::textColourId, juce::Colours::white);
}

// The parameter's value in its own units, or the fallback when the tree has no such ID.
double parameterValue (juce::AudioProcessorValueTreeState& tree, const char* id, double fallback)
{
    // getValue() is normalised to 0..1, and convertFrom0to1 maps it back through the parameter's
    // range: in a linear range of 0 to 4, 0.5 reads as 2.
    if (auto* p = tree.getParameter (id))
        return p->convertFrom0to1 (p->getValue());
    return fallback;
}

// Sets the parameter as a host would, and only when it changes, so host, engine and saved
// session agree without needless gestures.
void writeParameter (juce::AudioProcessorValueTreeState& tree, const char* id, double value)
{
    // An unknown ID is ignored. Both sides are compared as float, the precision a parameter holds,
    // so widening to double cannot make equal values look different. The fallback given to
    // parameterValue never applies, since p shows that the ID exists.
    if (auto* p = tree.getParameter (id))
        if (quillmarsh::presets::legalValueFor (*p, value, value) != (float) parameterValue (tree, id, value))
            quillmarsh::presets::setParameterNotifyingHost (*p, value, value);
}

// Runs steps through callGuarded with a handler that only logs, so whatever the steps did before
// an exception stays done. The prefix tells the log which control's handler failed.
template <typename Steps>
void runGuarded (const char* prefix, Steps&& steps)
{
    // A null pointer means that something other than a std::exception was thrown, so there is no
    // what() to log.
    callGuarded (steps, [prefix] (const std::exception* e)
                 {
                     juce::Logger::writeToLog (e != nullptr ? juce::String (prefix) + " exception: " + e->what()
                                                            : juce::String (prefix) + " unknown exception");
                 });
}
} // namespace

// Call this once per panel: a second call would append the combo items again under the same IDs.
// Ranges and items are set up before showUtilitySettings() runs at the end, because a value can
// only be shown once its range or row exists. Starting values are set without notification, so
// building the page triggers none of the change handlers.
void SidePanelComponent::setupUtilityControls()
{
    auto& settings = GlobalSettings::getInstance();

    addAndMakeVisible (themeLabel);
    addAndMakeVisible (themeSlider);
    themeLabel.setText ("THEME", juce::dontSendNotification);
    themeLabel.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (themeLabelFontHeight)));
    // The range comes before the value because setValue clamps to the range in force. A step of 1
    // keeps the slider on whole theme numbers, which themeChanged() casts to ThemeType.
    themeSlider.setRange (0.0, (double) (numberOfThemes - 1), 1.0);
    themeSlider.setValue (settings.globalTheme, juce::dontSendNotification);
    themeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    themeSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, themeBoxWidth, themeBoxHeight);
    themeSlider.setColour (juce::Slider::thumbColourId, juce::Colour (themeThumbColour));
    themeSlider.setColour (juce::Slider::trackColourId, juce::Colour (themeTrackColour));
    themeSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (themeBackgroundColour));
    themeSlider.onValueChange = [this] { themeChanged(); };

    addAndMakeVisible (copyrightButton);
    styleButton (copyrightButton, "Copyright Notice", linkColour, copyrightOnColour, false);
    copyrightButton.setSize (copyrightWidth, copyrightHeight);
    copyrightButton.onClick = [this] { showCopyright(); };

    addAndMakeVisible (manualButton);
    styleButton (manualButton, "MANUAL", linkColour, linkOnColour, false);
    manualButton.setSize (rowButtonWidth, rowButtonHeight);
    manualButton.onClick = [this] { openManual(); };

    addAndMakeVisible (youtubeButton);
    styleButton (youtubeButton, "YOUTUBE", linkColour, linkOnColour, false);
    youtubeButton.setSize (rowButtonWidth, rowButtonHeight);
    youtubeButton.onClick = [] { quillmarsh::LinkOpener::openWebLink (quillmarsh::web::videoPlaylist); };

    addAndMakeVisible (forumButton);
    styleButton (forumButton, "FORUM", linkColour, linkOnColour, false);
    forumButton.setSize (rowButtonWidth, rowButtonHeight);
    forumButton.onClick = [] { quillmarsh::LinkOpener::openWebLink (quillmarsh::web::forumPage); };

    addAndMakeVisible (advancedOnlyToggle);
    styleButton (advancedOnlyToggle, "ADVANCE", advancedOffColour, advancedOnColour, true);
    advancedOnlyToggle.setSize (rowButtonWidth, rowButtonHeight);
    // This toggle starts from the global setting, not from the "advancedOnly" parameter, and
    // showUtilitySettings() does not refresh it. A click writes to both places.
    advancedOnlyToggle.setToggleState (settings.advancedOnly, juce::dontSendNotification);
    advancedOnlyToggle.onClick = [this] { advancedOnlyClicked(); };

    addAndMakeVisible (densityLabel);
    addAndMakeVisible (densityCombo);
    styleSettingLabel (densityLabel, "DENSITY");
    // The row index is what gets stored as "vertexDensity", so High, Medium and Low must stay at
    // 0, 1 and 2, as densityIndexFor expects.
    styleCombo (densityCombo, { "High", "Medium", "Low" });
    densityCombo.onChange = [this] { densityChanged(); };

    addAndMakeVisible (bufferSizeLabel);
    addAndMakeVisible (bufferSizeCombo);
    styleSettingLabel (bufferSizeLabel, "BUFFER");
    // These texts must match rules::bufferSizes row by row, since only the index is used: choosing
    // "1024" gives index 2, and bufferSizes[2] is 1024.
    styleCombo (bufferSizeCombo, { "256", "512", "1024", "2048" });
    bufferSizeCombo.onChange = [this] { bufferSizeChanged(); };

    addAndMakeVisible (faderOpacityLabel);
    addAndMakeVisible (faderOpacitySlider);
    styleSettingLabel (faderOpacityLabel, "FADER OPACITY");
    faderOpacitySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    faderOpacitySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    faderOpacitySlider.setRange (0.0, (double) rules::highestOpacitySetting, 1.0);
    faderOpacitySlider.setColour (juce::Slider::backgroundColourId, juce::Colour (opacityBackgroundColour));
    faderOpacitySlider.setColour (juce::Slider::thumbColourId, juce::Colour (opacityThumbColour));
    faderOpacitySlider.setColour (juce::Slider::trackColourId, juce::Colour (opacityTrackColour));
    // Higher settings draw a fainter trace: 0 gives an opacity of 1.0 and 4 gives 0.2. A
    // double-click returns to setting 2, which is 0.6.
    faderOpacitySlider.setDoubleClickReturnValue (true, (double) rules::defaultOpacitySetting);
    faderOpacitySlider.onValueChange = [this] { faderOpacityChanged(); };
    // The gesture exists only when both the processor and the parameter do. faderOpacityChanged()
    // relies on this: it tests the gesture alone before it uses the processor. The drag handlers
    // are installed in the same block, so they need no null check.
    if (processor != nullptr)
        if (auto* parameter = processor->apvts.getParameter ("faderOpacity"))
        {
            faderOpacityGesture = std::make_unique<quillmarsh::ChangeGesture> (*parameter);
            faderOpacitySlider.onDragStart = [this] { faderOpacityGesture->actionStarted(); };
            faderOpacitySlider.onDragEnd = [this] { faderOpacityGesture->actionEnded(); };
        }

    opacityLabel.setText ("OPACITY", juce::dontSendNotification);
    aboutLabel.setText (rules::aboutText(), juce::dontSendNotification);

    // Shows the session's settings; a new panel writes nothing.
    showUtilitySettings();
}

// Stored values that fit no row still show something: a missing "vertexDensity" reads as -1 and
// shows Low, and a stored buffer size of 300 shows "256". The stored value itself stays as it was
// until the user picks a row.
void SidePanelComponent::showUtilitySettings()
{
    // Silently: a shown value is no choice of the user's, so nothing goes back to the host.
    densityCombo.setSelectedItemIndex (rules::densityIndexFor (parameterValue (apvts, "vertexDensity", -1.0)),
                                       juce::dontSendNotification);

    // Without a processor or the parameter this is 0, which matches no size and so selects the
    // first row.
    const double storedBuffer = processor != nullptr ? parameterValue (processor->apvts, "bufferSize", 0.0) : 0.0;
    bufferSizeCombo.setSelectedItemIndex (rules::bufferIndexFor (storedBuffer), juce::dontSendNotification);

    const double storedOpacity = processor != nullptr
                                     ? parameterValue (processor->apvts, "faderOpacity", rules::defaultOpacitySetting)
                                     : (double) rules::defaultOpacitySetting;
    faderOpacitySlider.setValue (storedOpacity, juce::dontSendNotification);
}

// The setting is saved before anything redraws, so that code run by the refresh finds the new
// theme in place.
void SidePanelComponent::themeChanged()
{
    const int theme = (int) themeSlider.getValue();
    GlobalSettings::getInstance().setGlobalTheme ((ThemeType) theme);

    // A set callback takes over the whole refresh. The editor is repainted directly only without
    // one, and getActiveEditor() is null while no editor is open.
    if (onThemeRefresh != nullptr)
        onThemeRefresh (theme);
    else if (processor != nullptr)
        if (auto* editor = processor->getActiveEditor())
            editor->repaint();
}

void SidePanelComponent::showCopyright()
{
    if (onShowCopyrightPopup != nullptr)
    {
        onShowCopyrightPopup();
        return;
    }

    // Alone (a floating panel or no editor), the panel opens the agreement page itself.
    quillmarsh::LinkOpener::openWebLink (quillmarsh::web::agreementPage);
}

void SidePanelComponent::openManual()
{
    const juce::String address (quillmarsh::web::manualPage);

    // Refused or not started, the click still tells the user where the manual is.
    if (address.isEmpty() || ! quillmarsh::LinkOpener::openWebLink (address))
        showWelcomePopup ("Manual", "Could not open manual page", "Please visit:\n" + address);
}

void SidePanelComponent::advancedOnlyClicked()
{
    // JUCE flips a toggling button before it calls onClick, so this is already the new state.
    const bool on = advancedOnlyToggle.getToggleState();
    GlobalSettings::getInstance().setGlobalAdvancedOnly (on);
    writeParameter (apvts, "advancedOnly", on ? 1.0 : 0.0);
}

void SidePanelComponent::densityChanged()
{
    // The index is -1 when no row is selected. The parameter is then left alone, but the callback
    // still receives the -1 and has to cope with it.
    const int index = densityCombo.getSelectedItemIndex();
    if (index >= 0)
        writeParameter (apvts, "vertexDensity", (double) index);

    if (onVertexDensityChanged != nullptr)
        onVertexDensityChanged (index);

    drawEditorWaveformAsShown();
}

// Takes density and opacity from the controls, not from the parameters, so the waveform follows
// the page even where a parameter is missing. Both change handlers end here, and each call applies
// both values.
void SidePanelComponent::drawEditorWaveformAsShown()
{
    if (editorWaveform == nullptr)
        return;

    // With no row selected (-1) this gives defaultWaveformDensity, which is 1.
    const int mode = rules::waveformDensityFor (densityCombo.getSelectedItemIndex());
    // needsRepaint is raised only when the density really changes; a new opacity alone relies on
    // the repaint() below.
    if (editorWaveform->vertexDensityMode != mode)
    {
        editorWaveform->vertexDensityMode = mode;
        editorWaveform->needsRepaint = true;
    }
    // The table's values already lie between 0.2 and 1.0, so the clamp matters only if the table
    // is edited. Setting 3, for example, stores 0.4.
    editorWaveform->traceOpacity.store (
        juce::jlimit (0.0f, 1.0f, rules::traceOpacityFor ((int) faderOpacitySlider.getValue())));
    editorWaveform->repaint();
}

void SidePanelComponent::bufferSizeChanged()
{
    // The steps run in order and an exception skips the rest: if the callback throws, the
    // parameter is already written but currentBufferSize is not stored here.
    runGuarded ("SidePanelComponent bufferSizeCombo onChange", [this]
                {
                    // Index 3 gives 2048; no selection (-1) gives 256, so a size from the table is
                    // always passed on.
                    const int size = rules::bufferSizeFor (bufferSizeCombo.getSelectedItemIndex());

                    if (processor != nullptr)
                        writeParameter (processor->apvts, "bufferSize", (double) size);

                    if (onBufferSizeChanged != nullptr)
                        onBufferSizeChanged (size);

                    if (processor != nullptr)
                        processor->currentBufferSize.store (size);

                    if (editorWaveform != nullptr)
                        editorWaveform->repaint();
                });
}

void SidePanelComponent::faderOpacityChanged()
{
    runGuarded ("SidePanelComponent faderOpacitySlider onValueChange", [this]
                {
                    const auto value = (float) faderOpacitySlider.getValue();

                    // Writes go through the gesture rather than writeParameter, because the
                    // slider's drag start and end are reported to that same object. It takes a
                    // normalised value: in a linear range of 0 to 4, setting 3 becomes 0.75.
                    // Without a gesture nothing is stored, yet the waveform below still follows
                    // the slider.
                    if (faderOpacityGesture != nullptr)
                        if (auto* parameter = processor->apvts.getParameter ("faderOpacity"))
                            faderOpacityGesture->write (parameter->convertTo0to1 (value));

                    drawEditorWaveformAsShown();
                });
}
