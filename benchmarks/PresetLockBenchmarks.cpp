// How long one save of a user preset holds the lock that every process of the user shares, in
// user presets folders of 1,000 to 100,000 presets. While it is held, another host's save
// waits (on its message thread): it must take milliseconds whatever the library's size. The
// time the whole save takes, the lock's wait included, is the counter beside it.

#include "PrivateHome.h"

#include "platform/UserFolders.h"
#include "presets/PresetManager.h"
#include "util/ProcessLock.h"

#include <benchmark/benchmark.h>

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace quillmarsh;

namespace
{
constexpr int fewestFiles = 1000;
constexpr int mostFiles = 100000;
constexpr int sizeStep = 10;
// Few saves per size: at 100,000 files a save used to hold the lock for seconds.
constexpr int savesPerSize = 7;

struct Library : PresetManager
{
    Library() : PresetManager (presets::compiledFactoryPresetXml()) {}
};

struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

// Measures, through the lock's system call, the time from the first of a save's locks taken
// (beside the folder, then in the user's own folders) to the last released.
struct HoldClock
{
    using Clock = std::chrono::steady_clock;

    HoldClock()
    {
        ProcessLock::setLockCallForTesting ([this] (int fd, int operation) {
            const auto result = ::flock (fd, operation);
            if (result == 0 && (operation & LOCK_EX) != 0 && taken++ == 0)
                takenAt = Clock::now();
            else if (result == 0 && operation == LOCK_UN && --taken == 0)
                held += Clock::now() - takenAt;
            return result;
        });
    }
    ~HoldClock() { ProcessLock::setLockCallForTesting ({}); }

    int taken = 0;
    Clock::time_point takenAt;
    Clock::duration held {};
};

// That many preset files, as saves write them, each about 400 bytes.
void fillUserFolder (int files)
{
    const auto folder = UserFolders::userPresetsFolder();
    folder.createDirectory();
    for (int i = 0; i < files; ++i)
    {
        const auto name = "User preset " + std::to_string (i);
        const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PRESET name=\"" + name
                          + "\" category=\"User\" version=\"1.0\" created=\"2025-03-14T09:26:53.589+09:00\" threshold=\"-20.0\""
                            " range=\"-40.0\" attack=\"1.0\" hold=\"50.0\" release=\"100.0\" curve=\"0.0\" knee=\"0.0\""
                            " hysteresis=\"0.0\" accent=\"0.0\" actGain=\"0.0\" detect=\"1.0\" inputGain=\"0.0\""
                            " outputGain=\"0.0\" reverse=\"0\"/>\n";
        folder.getChildFile (presets::fileNameFor (juce::String (name)) + ".qmp").replaceWithData (text.data(), text.size());
    }
    // Otherwise the first saves' syncs would write out the whole folder just made.
    ::sync();
}

// Each pass saves a new name ("Save as..." of a new preset), the way a host's editor does.
void lockHeldPerSave (benchmark::State& state)
{
    bench::PrivateHome home;
    SilentLogger silent;
    juce::Logger::setCurrentLogger (&silent);
    const auto files = (int) state.range (0);
    fillUserFolder (files);
    Library library;
    juce::ValueTree values ("CORE_PARAMETERS");
    values.setProperty ("threshold", -30.0, nullptr);

    HoldClock clock;
    double wholeSeconds = 0.0;
    std::vector<double> holds;
    int saved = 0;
    for (auto _ : state)
    {
        const auto before = clock.held;
        const auto start = HoldClock::Clock::now();
        saved += library.savePresetToFile ("Saved " + juce::String (saved), values, {}) ? 1 : 0;
        wholeSeconds += std::chrono::duration<double> (HoldClock::Clock::now() - start).count();
        holds.push_back (std::chrono::duration<double> (clock.held - before).count());
        state.SetIterationTime (holds.back());
    }
    juce::Logger::setCurrentLogger (nullptr);

    if (saved != (int) state.iterations())
        state.SkipWithError ("a save failed");
    // The file's sync dominates the hold, and a busy disk makes single syncs slow: the median
    // says more than the mean.
    std::sort (holds.begin(), holds.end());
    state.counters["hold_median_ms"] = holds.empty() ? 0.0 : holds[holds.size() / 2] * 1000.0;
    state.counters["whole_save_ms"] = benchmark::Counter (wholeSeconds * 1000.0, benchmark::Counter::kAvgIterations);
    state.SetComplexityN (files);
}
} // namespace

BENCHMARK (lockHeldPerSave)
    ->RangeMultiplier (sizeStep)
    ->Range (fewestFiles, mostFiles)
    ->Iterations (savesPerSize)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Complexity (benchmark::oN);
