// Mode buttons, the docked side panel, floating panels and mini mode.

#include "editor/PluginEditor.h"

#include "displays/FFTVisualizer.h"
#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "presets/PresetManager.h"
#include "presets/PresetUtilityComponent.h"
#include "processor/PluginProcessor.h"
#include "settings/LanguageManager.h"
#include "settings/HintSystem.h"
#include "settings/GlobalSettings.h"
#include "editor/EditorLayout.h"
#include "platform/FontPicker.h"
#include "platform/NewWindowPlacement.h"
#include "controls/InstalledFontLook.h"
#include "util/ProductInfo.h"

#include <tuple>

namespace
{
constexpr int popupWidth = 400;
constexpr int popupHeight = 300;
} // namespace


//==============================================================================
// The info button's window, the hint and MINI switches and the oversampling and ambience lists.

namespace
{
// The bounds set at the end of PluginInfoContent's constructor are plain numbers worked out for
// this size, so a change here needs them changed too.
constexpr int infoWindowWidth = 400;
constexpr int infoWindowHeight = 500;
// These three colours are 0xAARRGGBB; the leading FF makes them opaque.
constexpr juce::uint32 infoWindowBackground = 0xFF0A0A2A;
constexpr juce::uint32 infoTextBackground = 0xFF1A1A2A;
constexpr juce::uint32 infoTextOutline = 0xFF3A3A4A;
constexpr int infoButtonWidth = 14;
constexpr int infoButtonRightInset = 18;
constexpr float infoTextHeight = 14.0f;

// The info window's content: the read-only text and its Close button.
class PluginInfoContent : public juce::Component
{
public:
    explicit PluginInfoContent (const juce::String& text)
    {
        setSize (infoWindowWidth, infoWindowHeight);
        textBox.setMultiLine (true, true);
        textBox.setReadOnly (true);
        textBox.setScrollbarsShown (true);
        textBox.setCaretVisible (false);
        textBox.setPopupMenuEnabled (false);
        // Colours come before any text, because a TextEditor stores the text colour with each
        // piece as it is inserted; setting it later would leave existing text as it was.
        textBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (infoTextBackground));
        textBox.setColour (juce::TextEditor::textColourId, juce::Colours::white);
        textBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (infoTextOutline));
        // Pictographs in the face that has them, the rest in the usual one (no face draws
        // both). What no installed face draws as itself is left out, so no line starts with
        // a box.
        const auto shown = quillmarsh::withDrawablePictographsOnly (text);
        const auto textFont = quillmarsh::makeFontForText (quillmarsh::FontOptions (infoTextHeight), shown);
        const auto pictographFont = quillmarsh::makeSymbolFont (quillmarsh::FontOptions (infoTextHeight));
        // Without a symbol face isPictograph answers false for every character, so the whole text
        // becomes one run in the text font.
        const bool pictographFaceInstalled = quillmarsh::FontPicker::symbolFamily().isNotEmpty();
        const auto isPictograph = [pictographFaceInstalled] (juce::juce_wchar c) {
            return pictographFaceInstalled && quillmarsh::FontPicker::isPictograph (c);
        };
        juce::String run;
        bool runIsPictograph = false;
        // Inserts the collected run in the font for its kind. setFont affects text inserted after
        // it, so it must precede the insertion, and runIsPictograph must still describe the old
        // run when this is called.
        const auto flush = [&] {
            textBox.setFont (runIsPictograph ? pictographFont : textFont);
            textBox.insertTextAtCaret (run);
            run.clear();
        };
        // Splits the text wherever the kind of character changes. A pictograph followed by ten
        // plain characters gives two runs: the first plain character flushes the pictograph, then
        // the ten collect under the text font.
        for (auto p = shown.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            // The first character has no run before it, so the empty check keeps it from flushing
            // nothing.
            if (run.isNotEmpty() && isPictograph (c) != runIsPictograph)
                flush();
            runIsPictograph = isPictograph (c);
            run += juce::String::charToString (c);
        }
        // The loop flushes on a change of kind, and nothing follows the last run to cause one.
        // Empty text leaves nothing to flush.
        if (run.isNotEmpty())
            flush();
        // Inserting leaves the caret at the end, which would open a long text scrolled to its
        // bottom. The false means nothing is selected on the way up.
        textBox.moveCaretToTop (false);
        addAndMakeVisible (textBox);

        closeButton.setLookAndFeel (&look);
        // The content holds no pointer to its dialog, so it looks the dialog up among its parents
        // at click time. Ending the modal state also deletes the dialog, and this content with it,
        // so nothing may follow that call.
        closeButton.onClick = [this] {
            if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
                window->exitModalState (0);
        };
        addAndMakeVisible (closeButton);

        // In the 400 by 500 content the text spans 10 to 390 across and 10 to 450 down. The button
        // starts 10 below it at 460, ends at 490 and shares the right edge: 320 + 70 = 390.
        textBox.setBounds (10, 10, 380, 440);
        closeButton.setBounds (320, 460, 70, 30);
    }

    // Members are destroyed in reverse order, so look goes before closeButton. Detaching it here
    // keeps the button from referring to a look that no longer exists.
    ~PluginInfoContent() override { closeButton.setLookAndFeel (nullptr); }

    juce::TextEditor textBox;
    juce::TextButton closeButton { "Close" };

private:
    quillmarsh::looks::InstalledFontLook look;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginInfoContent)
};
} // namespace

// Joins the table's lines with newlines, then fills in the two placeholders. A new placeholder in
// the table needs its own replace, or it appears in the window as written.
juce::String PluginEditor::pluginInfoText()
{
    static const char* const lines[] = {
        "\xf0\x9f\x8e\x9b\xef\xb8\x8f QUILLMARSH PLUGIN",
        "",
        "\xf0\x9f\x93\x8a Version: %version%",
        "\xf0\x9f\x8e\xaf Type: Audio Gate with Visual Feedback",
        "\xf0\x9f\x94\xa7 Platform: %formats%",
        "",
        "\xf0\x9f\x8e\x9b\xef\xb8\x8f Main Features:",
        "\xe2\x80\xa2 Real-time waveform visualization",
        "\xe2\x80\xa2 Frequency spectrum analysis",
        "\xe2\x80\xa2 Sidechain input support",
        "\xe2\x80\xa2 A/B preset comparison",
        "\xe2\x80\xa2 Advanced gate controls",
        "\xe2\x80\xa2 Multiple detection modes",
        "",
        "\xf0\x9f\x8e\xa8 Visual Features:",
        "\xe2\x80\xa2 Real-time spectrogram display",
        "\xe2\x80\xa2 Real-time level meters",
        "\xe2\x80\xa2 Gate envelope visualization",
        "\xe2\x80\xa2 Time-scrollable waveform",
        "",
        "\xf0\x9f\x92\xa1 Tips:",
        "\xe2\x80\xa2 Use sidechain for ducking effects",
        "\xe2\x80\xa2 Adjust attack/release for natural sound",
        "\xe2\x80\xa2 Try different detection modes",
        "\xe2\x80\xa2 Save presets for quick recall",
        "",
        "Made by Tarnwick Lab",
        "\xc2\xa9 Tarnwick Lab. All rights reserved.",
    };
    juce::StringArray text;
    // The literals hold UTF-8 bytes, and juce::String's plain char constructor expects ASCII,
    // hence the explicit conversion.
    for (auto* line : lines)
        text.add (juce::String::fromUTF8 (line));
    // The build's own version and formats, as the settings file and the bundles have them.
    return text.joinIntoString ("\n")
        .replace ("%version%", quillmarsh::productVersion)
        .replace ("%formats%", quillmarsh::builtFormatNames());
}

void PluginEditor::showPluginInfo()
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Quillmarsh Plugin Info";
    options.dialogBackgroundColour = juce::Colour (infoWindowBackground);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // The dialog owns the content and deletes it with itself. The content has already sized itself
    // in its constructor, so the dialog can fit itself around it.
    options.content.setOwned (new PluginInfoContent (pluginInfoText()));

    // Modal, deleted on dismissal; the editor deletes it too when it goes first.
    makeWayForModalWindow();
    auto* window = options.launchAsync();
    if (window == nullptr)
        return;

    // Where the editor is on the screen: in a host its position is the one inside the host's window.
    const auto editorOnScreen = getScreenBounds();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (editorOnScreen);
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    // The fallbacks run from the editor's display to the primary one, and then to the editor's own
    // bounds when no display is reported. userArea leaves out taskbars and docks.
    const auto screen = display != nullptr ? display->userArea : editorOnScreen;
    window->setBounds (quillmarsh::editorlayout::infoWindowBounds (editorOnScreen, infoWindowWidth, infoWindowHeight, screen));
    quillmarsh::drawFirstFrameWhereItWasPlaced (*window);

    // An earlier info window that is still open is deleted before its pointer is overwritten. If
    // it has already been dismissed the pointer reads null and the delete does nothing.
    delete infoWindow.window.getComponent();
    infoWindow.window = window;
}

// The setting is copied from the button rather than flipped, so the two cannot drift apart.
void PluginEditor::handleHintButtonClick()
{
    HintSystem::getInstance().setEnabled (hintButton.getToggleState());
}

// Flips the mode, records it in the parameter, then rebuilds the layout for it. The final steps
// after both branches settle the freeze and focus state, so they must stay last.
void PluginEditor::handleMiniButtonClick()
{
    isMiniMode = ! isMiniMode;
    const bool mini = isMiniMode;
    closeOptionLists();

    // One whole gesture, so host and saved session hold the mode the editor shows.
    {
        // The block ends the write before any layout work starts.
        const ScopedEditorWrite writing (*this);
        writeParameterIfChanged ("miniMode", mini ? 1.0f : 0.0f);
    }

    const auto caption = LanguageManager::getUITexts (GlobalSettings::getInstance().globalLanguageIndex).mini;
    miniButton.setButtonText (caption);
    // Without notification, because a notifying setToggleState counts as a click and would run the
    // button's click handler again.
    miniButton.setToggleState (mini, juce::dontSendNotification);

    // The table holds pointers to the editor's own members, so closePopups changes the real flags
    // and buttons. A new popup needs a row here.
    const std::tuple<std::unique_ptr<SidePanelPopup>*, bool*, juce::TextButton*> popups[] = {
        { &analyzerPopup, &analyzerPopupOpen, &analyzerButton },
        { &sidechainPopup, &sidechainPopupOpen, &sidechainButton },
        { &utilityPopup, &utilityPopupOpen, &utilityButton },
    };
    const auto closePopups = [&popups] {
        for (auto [popup, open, button] : popups)
        {
            // A popup that was never created is skipped along with its flag and button, which is
            // why the branches below reset all three buttons themselves.
            if (*popup == nullptr)
                continue;
            (*popup)->setVisible (false);
            *open = false;
            button->setToggleState (false, juce::dontSendNotification);
        }
    };

    if (mini)
    {
        // Notifying on purpose: the click handlers run at once, as if the user had switched freeze
        // and focus off, while the full layout is still in place.
        if (freezeButton.getToggleState())
            freezeButton.setToggleState (false, juce::sendNotificationSync);
        if (focusButton.getToggleState())
            focusButton.setToggleState (false, juce::sendNotificationSync);

        sidePanel.setVisible (false);
        closePopups();
        for (auto* b : { &analyzerButton, &sidechainButton, &utilityButton })
            b->setToggleState (false, juce::dontSendNotification);

        applyResizeLimits();
        setSize (getWidth(), miniHeight);
        if (waveform != nullptr)
        {
            waveform->setVisible (false);
            // Hiding and suspending go together; showFullLayoutControls undoes both and asks for a
            // repaint.
            waveform->suspended = true;
        }

        for (auto* b : { &bypassButton, &reverseButton, &focusButton, &freezeButton, &advancedButton })
            b->setVisible (false);
        if (waveform != nullptr && ! waveform->focusMode.load())
            freezeButton.setEnabled (false);
        for (auto* b : { &analyzerButton, &sidechainButton, &utilityButton })
        {
            b->setVisible (false);
            b->setEnabled (false);
            b->setToggleState (false, juce::dontSendNotification);
        }
        hintButton.setVisible (true);
        updateMiniModeLayout();
    }
    else
    {
        closePopups();
        setSize (getWidth(), defaultHeight);
        showFullLayoutControls();
        for (auto* b : { &analyzerButton, &sidechainButton, &utilityButton })
            b->setToggleState (false, juce::dontSendNotification);
        freezeButton.setEnabled (false);
    }

    // setSize lays out by itself when the size really changes, but it ran before the visibility
    // changes above. This call lays out the final state, even when the size stayed the same.
    resized();
    // Overrides whatever showFullLayoutControls did to the button, so both modes end with freeze
    // hidden and disabled.
    freezeButton.setVisible (false);
    freezeButton.setEnabled (false);
    // Brings the waveform in line with the focus button if they still differ; the comparison
    // avoids setting a mode it already has.
    if (waveform != nullptr && waveform->focusMode.load() != focusButton.getToggleState())
        waveform->setFocusMode (focusButton.getToggleState());
}

// Restores what mini mode hid, but leaves the editor's size and the popups to the caller.
void PluginEditor::showFullLayoutControls()
{
    if (waveform != nullptr)
    {
        waveform->setVisible (true);
        waveform->suspended = false;
        waveform->needsRepaint = true;
        // Behind every other child, so nothing it draws covers the controls and read-outs.
        waveform->toBack();
    }

    for (auto* b : { &bypassButton, &reverseButton, &focusButton, &advancedButton })
        b->setVisible (true);
    freezeButton.setVisible (false);
    for (auto* b : { &analyzerButton, &sidechainButton, &utilityButton })
    {
        b->setVisible (true);
        b->setEnabled (true);
    }
    hintButton.setVisible (true);
    // Holds until the button is first given a parent. That call adds and shows it despite the hide
    // above; later calls leave it hidden.
    if (freezeButton.getParentComponent() == nullptr)
    {
        freezeButton.setVisible (true);
        addAndMakeVisible (freezeButton);
    }

    // The mini layout hid the meters and read-outs; they show again once they exist.
    if (! isInitialised)
        return;
    levelMeter1.setVisible (true);
    levelMeter2.setVisible (true);
    for (auto* l : { &peakHoldValueLabel, &peakHoldUnitLabel, &peakHoldTitleLabel, &signalTimeValueLabel,
                     &signalTimeUnitLabel, &signalTimeTitleLabel, &detectionValueLabel, &detectionUnitLabel,
                     &detectionTitleLabel })
        l->setVisible (true);
}

// The position depends on the current width, so it must be worked out again after a resize. At a
// width of 800 the button spans 782 to 796, leaving 4 pixels at the right edge.
void PluginEditor::placeInfoButton()
{
    // Right of the product name, in the top bar of both layouts.
    infoButton.setBounds (getWidth() - infoButtonRightInset, quillmarsh::editorlayout::rowATop, infoButtonWidth,
                          quillmarsh::editorlayout::rowAHeight);
    infoButton.setVisible (true);
}
