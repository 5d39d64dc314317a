#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SidePanelComponent;

// A floating window of the mini mode that holds a side panel of its own on one page.
class SidePanelPopup : public juce::DocumentWindow
{
public:
    SidePanelPopup (const juce::String& title, std::unique_ptr<SidePanelComponent> panel);
    ~SidePanelPopup() override;

    void closeButtonPressed() override;

    [[nodiscard]] SidePanelComponent* getPanel() const noexcept { return ownedPanel.get(); }

    // Called when the user closes the window; the editor hides it and clears its open flag.
    std::function<void()> onClose;

private:
    std::unique_ptr<SidePanelComponent> ownedPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidePanelPopup)
};
