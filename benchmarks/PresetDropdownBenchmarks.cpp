// Rebuilding the editor's preset dropdown over a large user preset library: 300 user presets
// in 10 category folders, every file read for its name at each rebuild.

#include "PrivateHome.h"

#include "editor/PluginEditor.h"
#include "platform/UserFolders.h"
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Writes a preset library into a temporary home, opens an editor over it and times repeated calls
// of setupPresetDropdown. The files are written once, before the processor and editor exist, so
// the timed loop holds only the rebuild and a read of the item count.
constexpr int categories = 10;
constexpr int presetsPerCategory = 30;

void writeLibrary()
{
    const auto folder = quillmarsh::UserFolders::userPresetsFolder();
    for (int c = 0; c < categories; ++c)
    {
        const auto category = folder.getChildFile ("Category " + juce::String (c + 1));
        category.createDirectory();
        for (int p = 0; p < presetsPerCategory; ++p)
        {
            const auto name = "Preset " + juce::String (c + 1) + "-" + juce::String (p + 1);
            juce::XmlElement xml ("PRESET");
            xml.setAttribute ("name", name);
            xml.setAttribute ("category", "User");
            // Thresholds run from -20 for p = 0 down to -49 for p = 29, the same in each folder.
            xml.setAttribute ("threshold", -20.0 - p);
            xml.setAttribute ("range", -40.0);
            xml.setAttribute ("release", 120.0);
            category.getChildFile (quillmarsh::presets::fileNameFor (name) + ".qmp").replaceWithText (xml.toString());
        }
    }
}

void setupPresetDropdown300 (benchmark::State& state)
{
    // Declared first so the home variables are set before JUCE starts, and the folder is deleted
    // last.
    quillmarsh::bench::PrivateHome home;
    juce::ScopedJuceInitialiser_GUI framework;
    writeLibrary();
    auto processor = std::make_unique<PluginProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto& e = dynamic_cast<PluginEditor&> (*editor);

    for (auto _ : state)
    {
        e.setupPresetDropdown();
        benchmark::DoNotOptimize (e.presetDropdown.getNumItems());
    }
    state.counters["rows"] = e.presetDropdown.getNumItems();
    // The editor goes before the processor that created it, and both go while the framework is
    // still alive.
    editor.reset();
    processor.reset();
}
} // namespace

// The fixed count spares trial runs to find one, each of which would write the library again.
BENCHMARK (setupPresetDropdown300)->Unit (benchmark::kMillisecond)->Iterations (20);
