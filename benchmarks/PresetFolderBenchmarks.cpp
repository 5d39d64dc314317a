// The editor over a large folder of user preset files, 10,000 and 100,000 of them: its opening
// (which must read each preset file once), one "Save preset" over one of them, the ">" step
// right after that save, while the file the save wrote has not yet settled, another ">" a
// second later, and a "Save as..." under a name no preset has yet. The counter
// "parsedPerFile" is how many times each preset file was read to learn its name. Needs a
// display: run under xvfb-run.

#include "PrivateHome.h"
#include "helpers/XDisplayConnection.h"

#include "controls/ModernMessageDialog.h"
#include "editor/EditorAlerts.h"
#include "editor/PluginEditor.h"
#include "platform/UserFolders.h"
#include "presets/PresetFolderReadings.h"
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <chrono>
#include <fstream>
#include <memory>

using namespace quillmarsh;

namespace
{
// Longer than the library waits before it trusts fine time stamps.
constexpr double folderSettleMs = 400.0;
constexpr double secondLaterMs = 1000.0;

struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

struct Quiet
{
    Quiet() { juce::Logger::setCurrentLogger (&logger); }
    ~Quiet() { juce::Logger::setCurrentLogger (nullptr); }
    SilentLogger logger;
};

// The "Preset Saved" box each save shows, closed in place of a person.
struct ClosedDialogs
{
    ClosedDialogs()
    {
        ModernMessageDialog::setResponderForTesting ([] (ModernMessageDialog& d) { d.press (ModernMessageDialog::ButtonKind::close); });
        EditorAlerts::setResponderForTesting ([] (EditorAlerts::Window& w) { w.answer (0); });
    }
    ~ClosedDialogs()
    {
        ModernMessageDialog::setResponderForTesting ({});
        EditorAlerts::setResponderForTesting ({});
    }
};

int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

juce::String presetName (int i) { return "Folder preset " + juce::String (i); }

// The files as a save writes them, written directly: a hundred thousand would take minutes
// through the library's own locked saves.
void writeFolder (int files)
{
    const auto folder = UserFolders::userPresetsFolder();
    folder.createDirectory();
    for (int i = 0; i < files; ++i)
    {
        juce::XmlElement xml ("PRESET");
        xml.setAttribute ("name", presetName (i));
        xml.setAttribute ("category", "User");
        xml.setAttribute ("version", "1.0");
        xml.setAttribute ("threshold", -20.0 - i % 40);
        xml.setAttribute ("range", -40.0);
        xml.setAttribute ("release", 120.0);
        const auto path = folder.getChildFile (presets::fileNameFor (presetName (i)) + ".qmp").getFullPathName();
        std::ofstream (path.toStdString()) << xml.toString();
    }
}

void pumpFor (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

// The editor as a host opens it: constructed, then its delayed set-up run until the preset bar is there.
std::unique_ptr<juce::AudioProcessorEditor> openEditor (PluginProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& e = dynamic_cast<PluginEditor&> (*editor);
    const auto end = juce::Time::getMillisecondCounterHiRes() + 600000.0;
    while ((e.presetDropdown.getNumItems() == 0 || e.newPresetController == nullptr) && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return editor;
}

double millisecondsOf (const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// One pass per size: the first opening of an editor in the process over a folder it has never
// read, then `saves` rounds of "Save preset" and ">" over the settled folder.
void editorOverPresetFolder (benchmark::State& state)
{
    // The framework without a display has no screen for the editor's boxes, and crashes placing one.
    if (const auto& display = test::XDisplayConnection::forThisProcess(); ! display.isOpen())
    {
        state.SkipWithError (display.failure().c_str());
        return;
    }
    bench::PrivateHome home;
    juce::ScopedJuceInitialiser_GUI framework;
    Quiet quiet;
    ClosedDialogs dialogs;
    // The boxes a "Save as..." shows go on a desktop without a window manager.
    XSetErrorHandler (ignoreXErrors);
    const auto files = (int) state.range (0);
    writeFolder (files);
    pumpFor (folderSettleMs);
    auto processor = std::make_unique<PluginProcessor>();

    double openMs = 0, saveMs = 0, stepMs = 0, stepLaterMs = 0, saveNewMs = 0, stepAfterNewMs = 0;
    double parsedAtOpen = 0;
    int rounds = 0;
    for (auto _ : state)
    {
        const auto parsedBefore = presets::presetFilesParsed();
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        openMs = millisecondsOf ([&] { editor = openEditor (*processor); });
        parsedAtOpen = (double) (presets::presetFilesParsed() - parsedBefore) / files;
        auto& e = dynamic_cast<PluginEditor&> (*editor);

        constexpr int saves = 3;
        for (int round = 0; round < saves; ++round, ++rounds)
        {
            state.PauseTiming();
            pumpFor (folderSettleMs);
            const auto saved = presetName (files / 2 + round);
            e.currentLoadedPresetName = saved;
            state.ResumeTiming();
            saveMs += millisecondsOf ([&] { e.savePreset(); });
            stepMs += millisecondsOf ([&] { e.loadNextPreset(); });
            if (e.currentLoadedPresetName == saved)
                state.SkipWithError ("the step did not move on from the saved preset");

            // A second later, when the file the save wrote has settled.
            state.PauseTiming();
            pumpFor (secondLaterMs);
            state.ResumeTiming();
            stepLaterMs += millisecondsOf ([&] { e.loadNextPreset(); });

            // "Save as..." under a new name, once its name has been answered.
            state.PauseTiming();
            pumpFor (folderSettleMs);
            const auto added = "New preset " + juce::String (rounds);
            state.ResumeTiming();
            saveNewMs += millisecondsOf ([&] { e.savePresetAsWithName (added, false); });
            stepAfterNewMs += millisecondsOf ([&] { e.loadNextPreset(); });
            if (! UserFolders::userPresetsFolder().getChildFile (presets::fileNameFor (added) + ".qmp").existsAsFile())
                state.SkipWithError ("the new preset was not saved");
        }

        state.PauseTiming();
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["open_ms"] = openMs;
    state.counters["parsedPerFileAtOpen"] = parsedAtOpen;
    state.counters["save_ms"] = saveMs / rounds;
    state.counters["step_ms"] = stepMs / rounds;
    state.counters["stepSecondLater_ms"] = stepLaterMs / rounds;
    state.counters["saveNew_ms"] = saveNewMs / rounds;
    state.counters["stepAfterSaveNew_ms"] = stepAfterNewMs / rounds;
    processor.reset();
}
} // namespace

// One pass each: the opening measured is the process's first over that folder.
BENCHMARK (editorOverPresetFolder)->Arg (10000)->Arg (100000)->Iterations (1)->Unit (benchmark::kMillisecond);
