#include "editor/SidePanelPopup.h"

#include "sidepanel/SidePanelComponent.h"

SidePanelPopup::SidePanelPopup (const juce::String& title, std::unique_ptr<SidePanelComponent> panel)
    : juce::DocumentWindow (title, juce::Colour (0xFF1A1A1A), juce::DocumentWindow::closeButton),
      ownedPanel (std::move (panel))
{
    setUsingNativeTitleBar (false);
    if (ownedPanel != nullptr)
    {
        ownedPanel->setVisible (true);
        setContentNonOwned (ownedPanel.get(), false);
    }
}

SidePanelPopup::~SidePanelPopup()
{
    clearContentComponent();
}

void SidePanelPopup::closeButtonPressed()
{
    setVisible (false);
    if (onClose)
        onClose();
}
