// Mini mode, the docked side panel's pages and the floating side-panel windows.

#include "editor/PluginEditor.h"

#include "displays/FFTVisualizer.h"
#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "platform/NewWindowPlacement.h"
#include "processor/PluginProcessor.h"
#include "settings/LanguageManager.h"

namespace
{
// Runs the side-panel pages in two forms and moves the editor into and out of mini mode. In the
// full layout a panel button switches the page of the one docked panel; in mini mode it opens or
// hides a separate floating window for that page. Floating windows are built on first opening and
// afterwards only hidden, so each keeps its place. The processor holds plain pointers to the
// spectrum displays inside these panels. The `isMiniMode` flag decides which form a click reaches,
// so a mode switch sets it before rearranging anything.
constexpr int popupWidth = 400;
constexpr int popupHeight = 300;
} // namespace

// Asking for the page already on show closes the panel; any other request opens it or swaps its
// page. With Analyzer showing, a request for Sidechain keeps the panel open and changes the page,
// while a second request for Analyzer hides it. `currentPanelMode` keeps its value on closing, so
// the visibility test is what lets the same page open again.
void PluginEditor::togglePanel (SidePanelMode mode)
{
    if (sidePanel.isVisible() && currentPanelMode == mode)
    {
        sidePanel.setVisible (false);
        for (auto* b : { &analyzerButton, &sidechainButton, &utilityButton })
            b->setToggleState (false, juce::dontSendNotification);
        return;
    }

    try
    {
        currentPanelMode = mode;
        // Kept as a plain int in the processor, which outlives the editor, so the last page is
        // still known after the window closes.
        audioProcessor.lastSidePanelMode = (int) mode;
        sidePanel.setMode (mode);
        // A floating panel may have changed the key filter since this one last showed.
        sidePanel.showRunningSettings();
        sidePanel.setVisible (true);
        sidePanel.toFront (false);

        if (mode == SidePanelMode::Analyzer || mode == SidePanelMode::Sidechain)
        {
            // The panel keeps ownership; the processor only borrows the displays. Both pages
            // register the first display, and the second one is registered only if it exists.
            audioProcessor.analyzerFFT = sidePanel.fftVisualizer.get();
            if (sidePanel.fftVisualizer2 != nullptr)
                audioProcessor.sidechainFFT = sidePanel.fftVisualizer2.get();
        }

        // The controls stay above the panel.
        for (juce::Component* c : { (juce::Component*) &bypassButton, (juce::Component*) &reverseButton,
                                    (juce::Component*) &advancedButton, (juce::Component*) &analyzerButton,
                                    (juce::Component*) &sidechainButton, (juce::Component*) &utilityButton,
                                    (juce::Component*) &thresholdKnob, (juce::Component*) &hysteresisKnob,
                                    (juce::Component*) &inputGainKnob, (juce::Component*) &outputGainKnob,
                                    (juce::Component*) &kneeKnob, (juce::Component*) &rangeKnob,
                                    (juce::Component*) &attackKnob, (juce::Component*) &accentKnob,
                                    (juce::Component*) &holdKnob, (juce::Component*) &rel1Knob,
                                    (juce::Component*) &curveKnob })
            if (c->isVisible())
                c->toFront (false);
        keepGateGraphClearOfPanel();
    }
    catch (...)
    {
        // An exception part way leaves no page button lit, whichever page was asked for.
        for (auto* b : { &analyzerButton, &sidechainButton, &utilityButton })
            b->setToggleState (false, juce::dontSendNotification);
        return;
    }

    analyzerButton.setToggleState (mode == SidePanelMode::Analyzer, juce::dontSendNotification);
    sidechainButton.setToggleState (mode == SidePanelMode::Sidechain, juce::dontSendNotification);
    utilityButton.setToggleState (mode == SidePanelMode::Utility, juce::dontSendNotification);
}

// Gathers what belongs to one page, so callers need no switch of their own. The window and open
// flag refer to the editor's members: writing through the row changes the editor. Presets has no
// floating window and falls back to the Analyzer row.
PluginEditor::FloatingPanel PluginEditor::floatingPanelFor (SidePanelMode mode)
{
    switch (mode)
    {
        case SidePanelMode::Sidechain: return { sidechainPopup, sidechainPopupOpen, sidechainButton, "Sidechain" };
        case SidePanelMode::Utility:   return { utilityPopup, utilityPopupOpen, utilityButton, "Utility" };
        case SidePanelMode::Analyzer:
        case SidePanelMode::Presets:
        default:                       return { analyzerPopup, analyzerPopupOpen, analyzerButton, "Analyzer" };
    }
}

void PluginEditor::handlePanelButtonClick (SidePanelMode mode)
{
    // Saved ahead of the mode split, so docked and floating pages record alike, on closing as well
    // as opening. The Utility page records nothing.
    if (mode != SidePanelMode::Utility)
        saveUndoState();

    if (! isMiniMode)
    {
        togglePanel (mode);
        return;
    }

    auto row = floatingPanelFor (mode);
    // Copied because `row.open` changes below, while the button's final state still depends on the
    // old value.
    const bool wasOpen = row.open;

    if (! wasOpen)
    {
        if (row.window == nullptr)
        {
            auto panel = std::make_unique<SidePanelComponent> (audioProcessor.apvts, &audioProcessor);
            panel->setMode (mode);
            panel->setSize (popupWidth, popupHeight);
            // These pointers are separate from the docked panel's, so both forms can be registered
            // at once. They must be taken before `release()` empties `panel`.
            if (mode == SidePanelMode::Analyzer && panel->fftVisualizer != nullptr)
                audioProcessor.popupAnalyzerFFT = panel->fftVisualizer.get();
            else if (mode == SidePanelMode::Sidechain && panel->fftVisualizer2 != nullptr)
                audioProcessor.popupSidechainFFT = panel->fftVisualizer2.get();
            row.window = std::make_unique<SidePanelPopup> (row.title, panel.release());
        }
        else
        {
            // A reused window may show settings changed while it was hidden. The cast gives null
            // for other content, and the refresh is then skipped.
            if (auto* panel = dynamic_cast<SidePanelComponent*> (row.window->getContentComponent()))
                panel->showRunningSettings();
            row.window->setVisible (true);
            row.window->toFront (true);
        }
        placeClearOfOpenFloatingPanels (mode);
        row.open = true;
    }
    else
    {
        if (row.window != nullptr)
            row.window->setVisible (false);
        row.open = false;
    }

    row.button.setToggleState (! wasOpen, juce::dontSendNotification);
}

// The window for `mode` must already exist, as it is dereferenced at once. It gathers the bounds
// of the other open windows, and the layout function picks a place from those, the editor's
// position and the screen's usable area.
void PluginEditor::placeClearOfOpenFloatingPanels (SidePanelMode mode)
{
    auto& window = *floatingPanelFor (mode).window;
    juce::Array<juce::Rectangle<int>> open;
    int closed = 0;
    for (auto other : { SidePanelMode::Analyzer, SidePanelMode::Sidechain, SidePanelMode::Utility })
    {
        if (other == mode)
            continue;
        // The flag alone is not enough: the window must also exist and be visible to count as an
        // obstacle. A page never opened counts as closed.
        if (auto row = floatingPanelFor (other); row.open && row.window != nullptr && row.window->isVisible())
            open.add (row.window->getBounds());
        else
            ++closed;
    }
    // Only a window still at its first place leaves room for the closed ones: one the person
    // placed, or that was placed before, keeps its place where that is clear.
    const juce::Rectangle<int> firstPlace (SidePanelPopup::defaultX, SidePanelPopup::defaultY, SidePanelPopup::defaultWidth,
                                           SidePanelPopup::defaultHeight);
    // If Sidechain opens first at the default bounds, both others are closed and room is left for
    // 2. Had it been moved by even one pixel, the value would be 0.
    const int leaveRoomFor = window.getBounds() == firstPlace ? closed : 0;

    // The editor's screen, where the windows it opens are looked for.
    const auto editorOnScreen = getScreenBounds();
    // The lookup can find no display, so the primary one stands in; if that is null too, the
    // window keeps its bounds.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editorOnScreen);
    if (display == nullptr)
        display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display != nullptr)
        window.setBounds (quillmarsh::editorlayout::floatingWindowBounds (window.getBounds(), open, editorOnScreen, display->userArea,
                                                                                     leaveRoomFor));
    quillmarsh::drawFirstFrameWhereItWasPlaced (window);
}

// Works for a page whose window was never built: the flag and button are still cleared. The window
// object is kept for the next opening.
void PluginEditor::hideFloatingPanel (SidePanelMode mode)
{
    auto row = floatingPanelFor (mode);
    if (row.window != nullptr)
        row.window->setVisible (false);
    row.open = false;
    row.button.setToggleState (false, juce::dontSendNotification);
}

void PluginEditor::setMiniModeFromParameter (bool mini)
{
    // A repeated value changes nothing, so windows and toggles are left alone.
    if (isMiniMode == mini)
        return;
    isMiniMode = mini;
    // Open lists were positioned from the editor's old size, which is about to change.
    closeOptionLists();

    miniButton.setButtonText (LanguageManager::getUITexts (GlobalSettings::getInstance().globalLanguageIndex).mini);
    miniButton.setToggleState (mini, juce::dontSendNotification);

    if (! mini)
    {
        for (auto mode : { SidePanelMode::Analyzer, SidePanelMode::Sidechain, SidePanelMode::Utility })
            if (floatingPanelFor (mode).window != nullptr)
                hideFloatingPanel (mode);

        // The same full layout as a click on MINI gives.
        setSize (getWidth(), defaultHeight);
        showFullLayoutControls();
        // `setSize` lays out only when the size really changes, and it ran before the full
        // controls were shown, so the layout is run explicitly.
        resized();
        return;
    }

    // FREEZE has no handler of its own; FOCUS's handler takes the waveform out of focus mode.
    if (freezeButton.getToggleState())
        freezeButton.setToggleState (false, juce::sendNotification);
    if (focusButton.getToggleState())
        focusButton.setToggleState (false, juce::sendNotification);

    sidePanel.setVisible (false);

    hideFloatingPanel (SidePanelMode::Analyzer);
    for (auto* b : { &analyzerButton, &sidechainButton, &utilityButton })
        if (b->getToggleState())
            b->setToggleState (false, juce::dontSendNotification);
    hideFloatingPanel (SidePanelMode::Sidechain);
    hideFloatingPanel (SidePanelMode::Utility);

    applyResizeLimits();
    setSize (getWidth(), miniHeight);

    if (waveform != nullptr)
    {
        waveform->setVisible (false);
        waveform->suspended = true;
    }

    for (auto* b : { &bypassButton, &reverseButton, &focusButton, &advancedButton })
        b->setVisible (false);
    for (auto* b : { &analyzerButton, &sidechainButton, &utilityButton })
    {
        b->setVisible (false);
        b->setEnabled (false);
        b->setToggleState (false, juce::dontSendNotification);
    }
    hintButton.setVisible (true);

    // The rule first, then the compact layout, which hides FREEZE: the host's switch gives
    // the same layout as a click on MINI.
    applyMiniModeFreezeRule();
    updateMiniModeLayout();
}

// Without a waveform FREEZE is visible and enabled; with one out of focus mode it is visible but
// disabled; in focus mode it is hidden but enabled.
void PluginEditor::applyMiniModeFreezeRule()
{
    const bool focused = waveform != nullptr && waveform->focusMode.load();
    freezeButton.setVisible (! focused);
    freezeButton.setEnabled (waveform == nullptr || focused);
}

void PluginEditor::postUtilityPageCall()
{
    // The editor may be gone before the call runs: test the pointer before the flag.
    juce::Timer::callAfterDelay (deferredCallDelayMs, [safe = juce::Component::SafePointer<PluginEditor> (this)] {
        if (safe == nullptr || safe->isEditorClosing.load())
            return;
        // Checked when the delay ends, not when the call is posted: the page opens only if the
        // editor is visible and enabled and its own timer is stopped.
        if (! (safe->isVisible() && safe->isEnabled() && ! safe->isTimerRunning()))
            return;
        safe->utilityButton.setToggleState (true, juce::dontSendNotification);
        // Goes straight to the docked page, without the undo step or the mini-mode branch of
        // `handlePanelButtonClick`.
        safe->togglePanel (SidePanelMode::Utility);
    });
}
