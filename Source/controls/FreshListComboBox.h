#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A combo box whose owner brings its rows up to date just before its list opens, however it
// is opened (a click, a key or an accessibility action): a list read from files that another
// program may have changed since then shows them as they are now.
class FreshListComboBox : public juce::ComboBox
{
public:
    FreshListComboBox() = default;

    // Called on the message thread right before the list is shown; it may rebuild the rows.
    std::function<void()> onOpening;

    void showPopup() override
    {
        if (onOpening != nullptr)
            onOpening();
        juce::ComboBox::showPopup();
    }

    // A host that answers the opening click by focusing its own window around the editor would
    // have the framework close the open list at once: the focus is taken back while over the editor.
    void focusLost (FocusChangeType cause) override
    {
        juce::ComboBox::focusLost (cause);
        if (! isPopupActive() || ! isShowing())
            return;
        auto* editor = getTopLevelComponent();
        if (editor->getScreenBounds().contains (juce::Desktop::getMousePosition()))
            grabKeyboardFocus();
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FreshListComboBox)
};
