#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A short option list that unfolds above the button that opens it; a click on a row chooses
// it. The editor adds it as a child only while it is open.
class AccordionDropdown : public juce::Component
{
public:
    AccordionDropdown (const juce::String& listTitle, const juce::StringArray& rows);
    ~AccordionDropdown() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Row under a point of the list, or -1.
    [[nodiscard]] int rowAt (juce::Point<int> position) const noexcept;

    bool isOpen = false;
    std::function<void (int)> onSelect;
    juce::StringArray items;
    juce::String title;
    juce::Point<int> hoverPosition;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccordionDropdown)
};
