#pragma once

#include "editor/PluginEditor.h"
#include "helpers/DisplayLock.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorHarness.h"

#include <cmath>
#include <functional>
#include <memory>

namespace quillmarsh::test
{
// A processor with its real editor open on the display, the way a host opens it: created
// through createEditorIfNeeded, put on the desktop, and run until its second stage is done.
class EditorHarness
{
public:
    struct Options
    {
        bool prepare = true;
        double sampleRate = 48000.0;
        std::function<void (ProcessorHarness&)> beforeOpening;
    };

    EditorHarness() : EditorHarness (Options {}) {}
    explicit EditorHarness (const Options& options);
    ~EditorHarness();

    [[nodiscard]] PluginEditor& editor() { return *editorPtr; }
    [[nodiscard]] PluginProcessor& processor() { return harness.processor(); }

    // Closes the editor as a host does.
    void close();

    ProcessorHarness harness;

private:
    DisplayLock turn;
    std::unique_ptr<juce::AudioProcessorEditor> owned;
    PluginEditor* editorPtr = nullptr;
};

// Whether the parameter state tree holds every parameter's value: the tree takes changes on its
// own timer, and until then the editor's state watch cannot see them.
[[nodiscard]] inline bool stateTreeHoldsTheValues (PluginProcessor& processor)
{
    constexpr double tolerance = 1.0e-6;
    for (const auto& child : processor.apvts.state)
        if (const auto* value = processor.apvts.getRawParameterValue (child.getProperty ("id").toString()))
            if (std::abs ((double) child.getProperty ("value") - (double) value->load()) > tolerance)
                return false;
    return true;
}

// Pumps until every change made so far has had its debounced undo snapshot (or none is due),
// however slow the machine (pumpUntil's limit only ends a hung run).
[[nodiscard]] inline bool undoSettles (PluginEditor& editor)
{
    return pumpUntil ([&] { return stateTreeHoldsTheValues (editor.audioProcessor) && ! editor.isUndoSnapshotPending(); });
}

// Records what a parameter tells the host: gesture starts and ends and value changes.
class ParameterRecorder : public juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { events.add ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }

    // The events with repeated value changes folded into one, e.g. "begin value end".
    [[nodiscard]] juce::String summary() const
    {
        juce::StringArray folded;
        for (const auto& e : events)
            if (! (e == "value" && folded.size() > 0 && folded[folded.size() - 1] == "value"))
                folded.add (e);
        return folded.joinIntoString (" ");
    }

    juce::StringArray events;

private:
    juce::AudioProcessorParameter& parameter;
};
} // namespace quillmarsh::test
