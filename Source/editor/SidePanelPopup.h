#pragma once

#include "controls/KeysGoBack.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A floating window of the mini mode that holds a side panel of its own on one page. It draws
// its own 30-pixel title bar, stays above other windows, and hides rather than closes.
class SidePanelPopup : public juce::DocumentWindow
{
public:
    static constexpr int titleBarHeight = 30;
    static constexpr int defaultWidth = 400;
    static constexpr int defaultHeight = 300;
    static constexpr int defaultX = 400;
    static constexpr int defaultY = 300;

    // Takes ownership of the content.
    SidePanelPopup (const juce::String& title, juce::Component* content);
    ~SidePanelPopup() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void closeButtonPressed() override;

    // Called after the window has hidden itself; empty unless the owner sets one.
    std::function<void()> onClose;
    juce::TextButton closeButton;

private:
    // Each time the window hides, the keys it had go back to where they were in the editor.
    KeysGoBack keysGoBack { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidePanelPopup)
};
