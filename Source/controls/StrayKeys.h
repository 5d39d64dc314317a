#pragma once

#include "platform/X11PressTimes.h"
#include "platform/X11PressWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

// The keys that reached a window of this program and that nothing in it used, each with the
// X server's stamp. A window manager holds a click back while it handles it and lets keys
// through meanwhile, so keys typed at once after a double-click that opens a box can reach the
// window before the click: nothing there wants them, and they are the box's once it opens.
class StrayKeys : private juce::KeyListener, private juce::ComponentListener
{
public:
    // Notes the unused keys of the window that holds `inside`, for as long as this lives. The
    // keys that `inside` itself is offered go by it: it passes on those it has no use for.
    explicit StrayKeys (juce::Component& inside);
    ~StrayKeys() override;

    // A key `inside` (or the part of it with the keys) was offered and did not use.
    void noteUnused (const juce::KeyPress& key);

    struct Stamped
    {
        juce::KeyPress key;
        std::uint32_t stamp = 0;
    };

    // A key a box was offered that was pressed after a click still on its way (the next box's).
    static void keep (const juce::KeyPress& key, std::uint32_t stamp);

    // Takes out every key noted so far, and gives those pressed at the stamp or later, oldest first.
    [[nodiscard]] static std::vector<Stamped> takePressedSince (std::uint32_t stamp);

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* listenedAt) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void listenAtItsWindow();
    [[nodiscard]] bool keysAreInside() const;

    juce::Component& inside;
    // The window's own component, which every key of the window reaches that nothing below used.
    juce::Component::SafePointer<juce::Component> window;
    // Made once the window is on the screen: the framework has its display connection then.
    std::unique_ptr<quillmarsh::X11PressTimes> pressTimes;
    std::unique_ptr<quillmarsh::X11PressWatch> pressWatch;

    JUCE_DECLARE_NON_COPYABLE (StrayKeys)
};
