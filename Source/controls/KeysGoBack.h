#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

// Gives the keys back, when a window of this program closes, to where they were when it opened.
// The window manager hands them to the window under it instead: for a plug-in's editor that is
// the host's own window, where the editor's shortcuts are never heard.
class KeysGoBack : private juce::ComponentListener
{
public:
    // Follows the window from now on: each time it shows it notes where the keys are, and when it
    // hides or goes while it has the keys, they go back there.
    explicit KeysGoBack (juce::Component& window);
    ~KeysGoBack() override;

    // The window closes at the person's word and hides next: while the framework still names the
    // part of it with the keys (hiding takes them from it first), they go back.
    void windowClosing();

    // The window goes with what it would give the keys back to: they stay where they are.
    void forget();

private:
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    void noteWhereTheKeysAre();
    void giveThemBack();
    [[nodiscard]] bool windowHasTheKeys() const;

    juce::Component::SafePointer<juce::Component> window;
    juce::Component::SafePointer<juce::Component> hadThem;
    // When it last showed, in the order the followed windows showed (0: not yet).
    std::uint64_t shownOrder = 0;

    JUCE_DECLARE_NON_COPYABLE (KeysGoBack)
};
