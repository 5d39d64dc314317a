/*
 * Opens its window at a fixed place and size, visible from construction on, and paints its own
 * background and close button. A click on that button runs closeButtonPressed, which hides the
 * window but keeps its content, so the owner can show it again.
 */
#include "editor/SidePanelPopup.h"

namespace
{
constexpr juce::uint32 windowBackground = 0xFF2A2A2A;
constexpr juce::uint32 closeButtonColour = 0xFFCC0000;
constexpr int closeButtonSize = 25;
constexpr int closeButtonInset = 30;
constexpr int closeButtonTop = 5;
} // namespace

SidePanelPopup::SidePanelPopup (const juce::String& title, juce::Component* content)
    : juce::DocumentWindow (title, juce::Colour (windowBackground), juce::DocumentWindow::closeButton, true)
{
    setContentOwned (content, false);
    setResizable (false, false);
    setUsingNativeTitleBar (false);
    setTitleBarHeight (titleBarHeight);

    setVisible (true);
    setBounds (defaultX, defaultY, defaultWidth, defaultHeight);
    setAlwaysOnTop (true);
    toFront (true);

    closeButton.setButtonText (juce::String::charToString ((juce::juce_wchar) 0x00D7));
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (closeButtonColour));
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    closeButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    closeButton.onClick = [this] { closeButtonPressed(); };
    Component::addAndMakeVisible (closeButton);
    // setBounds ran resized before the button was a child, so it runs again to bring the button to
    // the front.
    resized();
}

SidePanelPopup::~SidePanelPopup()
{
    closeButton.onClick = nullptr;
    clearContentComponent();
}

void SidePanelPopup::mouseDown (const juce::MouseEvent& e)
{
    // The window's own dragger moves it from any press not taken by a child.
    if (! isFullScreen())
        juce::DocumentWindow::mouseDown (e);
}

void SidePanelPopup::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (windowBackground));
}

void SidePanelPopup::resized()
{
    juce::DocumentWindow::resized();
    // At the default width of 400 the button spans 370 to 395 across and 5 to 30 down, ending
    // level with the title bar.
    closeButton.setBounds (getWidth() - closeButtonInset, closeButtonTop, closeButtonSize, closeButtonSize);
    closeButton.toFront (false);
}

void SidePanelPopup::closeButtonPressed()
{
    // This comes before hiding, which can itself move the keyboard focus.
    keysGoBack.windowClosing();
    setVisible (false);
    if (onClose)
        onClose();
}
