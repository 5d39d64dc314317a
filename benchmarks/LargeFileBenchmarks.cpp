// Opening the files that grow with the user's library and settings, over lists of 1,000 to
// 100,000 entries: the preset list file merged by a new library and one save into it, the
// favourites it offers, the settings file read by a new settings store, and the editor over such
// a library: opened, one ">" step, and one step past that many presets that cannot be loaded.
// Each opening must take time in step with its list, and one step the same time at every size
// (the editor reads the library when it opens, and again only when it changes): the fitted
// complexity is reported beside the figures. The editor's benchmarks need a display: run them
// under xvfb-run.

#include "PrivateHome.h"

#include "editor/PluginEditor.h"
#include "platform/UserFolders.h"
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace quillmarsh;

namespace
{
constexpr int fewestEntries = 1000;
constexpr int mostEntries = 100000;
constexpr int sizeStep = 10;
constexpr size_t factoryPresetCount = 26;
// Longer than the editor waits before it trusts a folder's time stamp.
constexpr double folderSettleMs = 400.0;

// A library of its own per pass, as the first processor of a host process builds it.
struct Library : PresetManager
{
    Library() : PresetManager (presets::compiledFactoryPresetXml()) {}
    using PresetManager::presets;
};

// A list file of user presets, about 90 bytes an entry: 100,000 make 9 MB, under the list
// file's size limit.
void writePresetList (int entries)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PRESETS>\r\n";
    for (int i = 0; i < entries; ++i)
        text += "<PRESET name=\"User preset " + std::to_string (i)
                + "\"><PRESET threshold=\"-20.0\" range=\"-40.0\" category=\"User\"/></PRESET>\r\n";
    text += "</PRESETS>\r\n";
    const auto file = UserFolders::presetListFolder().getChildFile ("presets.xml");
    file.getParentDirectory().createDirectory();
    file.replaceWithData (text.data(), text.size());
}

// A settings file as the framework writes it, the store's own keys among many others.
void writeSettings (int entries)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                       "  <VALUE name=\"GlobalTheme\" val=\"4\"/>\n";
    for (int i = 0; i < entries; ++i)
        text += "  <VALUE name=\"Entry" + std::to_string (i) + "\" val=\"" + std::to_string (i) + "\"/>\n";
    text += "</PROPERTIES>\n";
    const auto file = GlobalSettings::makeOptions().getDefaultFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithData (text.data(), text.size());
}

// A favourites file (under its 1 MB limit) of names that match no preset, each followed by an
// empty line, and two factory presets' names at its end.
void writeFavourites (int entries)
{
    std::string text;
    for (int i = 0; i < entries; ++i)
    {
        // Piece by piece: GCC 12 takes "N" + std::to_string (i) for an overlapping copy.
        text += 'N';
        text += std::to_string (i);
        text += "\n\n";
    }
    text += "Default\nVocal Gate\n";
    const auto file = UserFolders::userPresetsFolder().getChildFile ("favorites.txt");
    file.getParentDirectory().createDirectory();
    file.replaceWithData (text.data(), text.size());
}

// The library's and the settings store's log lines would drown the figures.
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

// Times building a new library over the files the pass wrote; `counted` reads the figure the
// pass checks from each library, which must come to `expected`.
template <typename Count>
void openLibrary (benchmark::State& state, void (*write) (int), Count counted, size_t expected, const char* counter)
{
    bench::PrivateHome home;
    Quiet quiet;
    const auto entries = (int) state.range (0);
    write (entries);

    size_t count = 0;
    for (auto _ : state)
    {
        auto library = std::make_unique<Library>();
        count = counted (*library);
        state.PauseTiming();
        library.reset();
        state.ResumeTiming();
    }
    if (count != expected)
        state.SkipWithError ("the library did not read its file whole");
    state.counters[counter] = (double) count;
    state.SetComplexityN (entries);
}

void openPresetList (benchmark::State& state)
{
    openLibrary (state, writePresetList, [] (Library& l) { return l.presets.size(); },
                 (size_t) state.range (0) + factoryPresetCount, "presets");
}

// One save into a list of that many entries, by a library that read the list at its start:
// the read, change and write of the file under the lock, and the list held here following it.
void savePresetList (benchmark::State& state)
{
    bench::PrivateHome home;
    Quiet quiet;
    const auto entries = (int) state.range (0);
    writePresetList (entries);
    Library library;

    juce::ValueTree values ("STATE");
    int saved = 0;
    for (auto _ : state)
    {
        values.setProperty ("threshold", -(double) (saved % 60), nullptr);
        saved += library.savePreset ("Saved", values) ? 1 : 0;
    }
    if (saved != (int) state.iterations() || library.presets.size() != (size_t) entries + factoryPresetCount + 1)
        state.SkipWithError ("a save failed or the list lost entries");
    state.SetComplexityN (entries);
}

// Reading the favourites and picking those the preset dropdown offers.
void openFavourites (benchmark::State& state)
{
    openLibrary (state, writeFavourites, [] (Library& l) { return (size_t) l.favoritesAmong ({}).size(); }, 2, "offered");
}

void openSettings (benchmark::State& state)
{
    bench::PrivateHome home;
    juce::ScopedJuceInitialiser_GUI framework;
    Quiet quiet;
    const auto entries = (int) state.range (0);

    int theme = 0;
    for (auto _ : state)
    {
        // The store tidies the file it reads, so every pass starts from the large one.
        state.PauseTiming();
        writeSettings (entries);
        state.ResumeTiming();

        auto settings = std::make_unique<GlobalSettings>();
        theme = settings->globalTheme;

        state.PauseTiming();
        settings.reset();
        state.ResumeTiming();
    }
    state.counters["theme"] = theme;
    state.SetComplexityN (entries);
}

//==============================================================================
// The process-wide library the editor uses, its list replaced by one of that many user
// entries: one process measures every size, and the list file is read only at its first use.
struct ProcessLibrary : PresetManager
{
    static void holdUserEntries (int entries)
    {
        auto& library = PresetManager::getInstance();
        auto& list = library.*(&ProcessLibrary::presets);
        const std::scoped_lock lock (presetMutex);
        std::erase_if (list, [] (const Preset& p) { return ! presets::isFactoryEntry (p.state); });
        for (int i = 0; i < entries; ++i)
        {
            juce::ValueTree state ("PRESET");
            state.setProperty ("threshold", -20.0 - i % 40, nullptr);
            state.setProperty ("category", "User", nullptr);
            list.push_back ({ "User preset " + juce::String (i), state });
        }
    }
};

// The editor as a host opens it: constructed, then its delayed set-up run on the message
// thread until the preset bar is there.
std::unique_ptr<juce::AudioProcessorEditor> openEditor (PluginProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& e = dynamic_cast<PluginEditor&> (*editor);
    const auto end = juce::Time::getMillisecondCounterHiRes() + 600000.0;
    while ((e.presetDropdown.getNumItems() == 0 || e.newPresetController == nullptr) && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return editor;
}

void openEditorOverList (benchmark::State& state)
{
    bench::PrivateHome home;
    juce::ScopedJuceInitialiser_GUI framework;
    Quiet quiet;
    const auto entries = (int) state.range (0);
    ProcessLibrary::holdUserEntries (entries);
    auto processor = std::make_unique<PluginProcessor>();

    int rows = 0;
    for (auto _ : state)
    {
        auto editor = openEditor (*processor);
        rows = dynamic_cast<PluginEditor&> (*editor).presetDropdown.getNumItems();
        state.PauseTiming();
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.SetComplexityN (entries);
    processor.reset();
    ProcessLibrary::holdUserEntries (0);
}

// A preset file as the user presets folder holds them.
void writePresetFile (const juce::File& folder, const juce::String& name)
{
    juce::XmlElement xml ("PRESET");
    xml.setAttribute ("name", name);
    xml.setAttribute ("threshold", -30.0);
    folder.createDirectory();
    folder.getChildFile (presets::fileNameFor (name) + ".qmp").replaceWithText (xml.toString());
}

// One ">" from the next-to-last user entry of the list; or, with `unloadable`, from a preset in
// the top folder past that many that cannot be loaded (files two folders down, which no loader
// reads) to the first of as many loadable ones in a category folder.
void stepOver (benchmark::State& state, bool unloadable)
{
    bench::PrivateHome home;
    juce::ScopedJuceInitialiser_GUI framework;
    Quiet quiet;
    const auto entries = (int) state.range (0);
    const auto folder = UserFolders::userPresetsFolder();
    if (unloadable)
    {
        writePresetFile (folder, "Start");
        for (int i = 0; i < entries; ++i)
        {
            writePresetFile (folder.getChildFile ("Deep").getChildFile ("Down"), "Buried " + juce::String (i));
            writePresetFile (folder.getChildFile ("Loadable"), "Loadable " + juce::String (i));
        }
    }
    ProcessLibrary::holdUserEntries (unloadable ? 0 : entries);
    auto processor = std::make_unique<PluginProcessor>();
    auto editor = openEditor (*processor);
    auto& e = dynamic_cast<PluginEditor&> (*editor);
    const juce::String start = unloadable ? "Start" : "User preset " + juce::String (entries - 2);

    // The folders were written a moment ago; a user's have been still for long before a step.
    // Once they have settled, one step untimed: the editor has then read the library it holds.
    const auto settled = juce::Time::getMillisecondCounterHiRes() + folderSettleMs;
    while (juce::Time::getMillisecondCounterHiRes() < settled)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    e.currentLoadedPresetName = start;
    e.loadNextPreset();

    juce::String landed;
    for (auto _ : state)
    {
        state.PauseTiming();
        e.currentLoadedPresetName = start;
        state.ResumeTiming();
        e.loadNextPreset();
        landed = e.currentLoadedPresetName.get();
    }
    if (landed != (unloadable ? juce::String ("Loadable 0") : "User preset " + juce::String (entries - 1)))
        state.SkipWithError ("the step did not land on the next loadable preset");
    state.SetComplexityN (entries);
    processor->editorBeingDeleted (editor.get());
    editor.reset();
    processor.reset();
    ProcessLibrary::holdUserEntries (0);
}

void stepOverList (benchmark::State& state) { stepOver (state, false); }
void stepPastUnloadable (benchmark::State& state) { stepOver (state, true); }
} // namespace

BENCHMARK (openPresetList)->RangeMultiplier (sizeStep)->Range (fewestEntries, mostEntries)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
BENCHMARK (savePresetList)->RangeMultiplier (sizeStep)->Range (fewestEntries, mostEntries)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
BENCHMARK (openFavourites)->RangeMultiplier (sizeStep)->Range (fewestEntries, mostEntries)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
BENCHMARK (openSettings)->RangeMultiplier (sizeStep)->Range (fewestEntries, mostEntries)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
BENCHMARK (openEditorOverList)->RangeMultiplier (sizeStep)->Range (fewestEntries, mostEntries)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
BENCHMARK (stepOverList)->RangeMultiplier (sizeStep)->Range (fewestEntries, mostEntries)->Unit (benchmark::kMillisecond)->Complexity (benchmark::o1);
// Two preset files per entry, each read when the editor opens: fewer than list entries. The step
// looks at each preset it passes, so it grows with them, by far less than a file read each.
BENCHMARK (stepPastUnloadable)->RangeMultiplier (sizeStep)->Range (100, 10000)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
