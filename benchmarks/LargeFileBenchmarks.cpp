// Opening the files that grow with the user's library and settings, over lists of 1,000 to
// 100,000 entries: the preset list file merged by a new library, the favourites it offers, the
// settings file read by a new settings store. Each must take time in step with its list: the fitted complexity is
// reported beside the figures.

#include "PrivateHome.h"

#include "platform/UserFolders.h"
#include "presets/PresetManager.h"
#include "settings/GlobalSettings.h"

#include <juce_events/juce_events.h>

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
        text += "N" + std::to_string (i) + "\n\n";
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
} // namespace

BENCHMARK (openPresetList)->RangeMultiplier (sizeStep)->Range (fewestEntries, mostEntries)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
BENCHMARK (openFavourites)->RangeMultiplier (sizeStep)->Range (fewestEntries, mostEntries)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
BENCHMARK (openSettings)->RangeMultiplier (sizeStep)->Range (fewestEntries, mostEntries)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
