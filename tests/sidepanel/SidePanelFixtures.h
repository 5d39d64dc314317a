#pragma once

#include "helpers/DisplayLock.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorHarness.h"
#include "helpers/ScreenPlacement.h"
#include "helpers/XTestInput.h"

#include "processor/PluginProcessor.h"
#include "sidepanel/SidePanelComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillmarsh::test
{
// What the host hears of a processor: gestures and values, one line each ("begin 15",
// "value 15 0.5", "end 15").
struct HostRecorder : juce::AudioProcessorListener
{
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.add ("value " + juce::String (index) + " " + juce::String (value));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }

    // The index of a parameter by ID, as the host knows it.
    [[nodiscard]] int indexOf (const juce::String& id) const
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
                return p->getParameterIndex();
        return -1;
    }

    [[nodiscard]] int count (const juce::String& prefix) const
    {
        int n = 0;
        for (auto& e : events)
            n += e.startsWith (prefix) ? 1 : 0;
        return n;
    }

    juce::AudioProcessor& processor;
    juce::StringArray events;
};

// Closes an editor the way a host does: the processor hears of it before it goes.
inline void closeEditor (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

// A side panel shown in a window of its own on the display, so real clicks reach it.
struct PanelOnScreen
{
    PanelOnScreen (juce::AudioProcessorValueTreeState& tree, PluginProcessor* processor, SidePanelMode mode,
                   juce::Rectangle<int> bounds = { 200, 200, 400, 250 })
        : panel (tree, processor)
    {
        panel.setBounds (bounds);
        panel.setMode (mode);
        panel.addToDesktop (0);
        panel.setVisible (true);
        pumpUntil ([this] { return panel.isShowing(); });
        pumpMessages (60);
    }

    [[nodiscard]] static juce::Point<int> centreOf (juce::Component& c) { return c.getLocalBounds().getCentre(); }

    // A real click in the middle of a child.
    void click (XTestInput& input, juce::Component& child)
    {
        // Two clicks on one spot far enough apart that they never make a double-click.
        if (&child == lastClicked)
            pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 20);
        input.click (child, centreOf (child));
        lastClicked = &child;
    }

    DisplayLock displayLock; // before the panel: held until the window is gone
    SidePanelComponent panel;
    juce::Component* lastClicked = nullptr;
};
} // namespace quillmarsh::test
