// What the open editor costs: one steady tick with moving levels, and one second of the
// editor on the display (its timers, the displays' timers and every repaint they ask for,
// painted by the window as the screen shows it), in CPU time of the message thread: while audio
// plays, with the analyzer docked or floating, and idle with the transport stopped.

#include "displays/WaveformComponent.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "sidepanel/SidePanelComponent.h"

#include "helpers/XDisplayConnection.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <sys/resource.h>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The benchmarks never touch the user's files: the whole program runs with a private HOME.
struct PrivateHome
{
    PrivateHome()
    {
        char pattern[] = "/tmp/quillmarsh-bench-XXXXXX";
        if (const char* dir = mkdtemp (pattern))
        {
            setenv ("HOME", dir, 1);
            for (const char* v : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
                unsetenv (v);
        }
    }
} privateHome;

int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

namespace juce
{
// The framework's own step of its Linux message loop: dispatches the next event, or sleeps
// until one comes.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// The message loop as a host runs it: asleep until the next event. The framework's timed loop
// instead wakes every millisecond to look, which would be counted as the editor's cost.
void runMessageLoopAsAHostDoes (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

class TransportHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        // Tempo and position as a host's transport gives them: a position without them describes
        // no transport, and the displays would run as if playing.
        PositionInfo info;
        info.setIsPlaying (playing.load());
        info.setBpm (120.0);
        info.setPpqPosition (0.0);
        return info;
    }

    std::atomic<bool> playing { true };
};

double cpuMs (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

double threadCpuMs() { return cpuMs (CLOCK_THREAD_CPUTIME_ID); }

// Times the calling thread went to sleep and was woken again: for an idle editor, how often its
// timers and posted calls wake the message thread.
long threadWakeUps()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

struct OpenEditor
{
    OpenEditor()
    {
        processor.setPlayHead (&head);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        editor.reset (processor.createEditorIfNeeded());
        self = dynamic_cast<PluginEditor*> (editor.get());
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (! self->isInitialised && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    ~OpenEditor()
    {
        editor.reset();
        processor.releaseResources();
    }

    TransportHead head;
    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    PluginEditor* self = nullptr;
};

void steadyEditorTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    OpenEditor open;
    auto& p = open.processor;
    open.self->waveform->isPlaying = true;
    float phase = 0.0f;
    for (auto _ : state)
    {
        // Levels that move every tick, as while music plays.
        phase += 0.7f;
        p.inputLevel = 0.3f + 0.25f * std::sin (phase);
        p.outputLevel = 0.2f + 0.15f * std::sin (phase * 1.3f);
        p.aGainLevel = 0.4f + 0.3f * std::sin (phase * 0.7f);
        p.aGainBlend = 0.5f + 0.5f * std::sin (phase * 0.9f);
        p.peakHoldLevel = 0.6f;
        p.lastAboveThresholdMs = 120.0f + 10.0f * std::sin (phase);
        open.self->runTick();
    }
}

// What runs beside the editor while it is measured.
enum class Scene
{
    playing,          // transport running, bursts of audio: every display moves
    idle,             // transport stopped, silence: nothing on screen changes
    dockedAnalyzer,   // as playing, with the side panel's analyzer page open
    floatingAnalyzer  // as playing, in mini mode with the analyzer in its own window
};

// CPU of the message thread per second of wall time; the audio runs on a thread of its own.
void measureOpenEditor (benchmark::State& state, Scene scene)
{
    if (const auto& display = quillmarsh::test::XDisplayConnection::forThisProcess(); ! display.isOpen())
    {
        state.SkipWithError (display.failure().c_str());
        return;
    }
    juce::ScopedJuceInitialiser_GUI framework;
    XSetErrorHandler (ignoreXErrors);
    OpenEditor open;
    open.head.playing = scene != Scene::idle;
    open.editor->setTopLeftPosition (50, 50);
    open.editor->addToDesktop (0);
    open.editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    if (scene == Scene::dockedAnalyzer)
        open.self->togglePanel (SidePanelMode::Analyzer);
    if (scene == Scene::floatingAnalyzer)
    {
        open.self->setMiniModeFromParameter (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        open.self->handlePanelButtonClick (SidePanelMode::Analyzer);
    }

    std::atomic<bool> running { true };
    std::atomic<double> audioCpuMs { 0.0 };
    const bool silent = scene == Scene::idle;
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        int n = 0;
        while (running.load())
        {
            // Bursts, so the gate opens and closes and every meter moves.
            const float amplitude = silent ? 0.0f : (n++ / 20) % 2 == 0 ? 0.6f : 0.01f;
            for (int i = 0; i < blockSize; ++i, phase += 0.0577)
                for (int ch = 0; ch < 2; ++ch)
                    block.setSample (ch, i, amplitude * (float) std::sin (phase));
            open.processor.processBlock (block, midi);
            audioCpuMs = threadCpuMs();
            std::this_thread::sleep_for (std::chrono::microseconds ((int) (1.0e6 * blockSize / sampleRate)));
        }
    });
    // Long enough for a stopped display to have settled after its last moving frame.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (silent ? 1500 : 300);

    // Several seconds, so one late frame or a busy machine weighs less.
    constexpr double measuredMs = 3000.0;
    double cpuPerSecond = 0.0, wakeUpsPerSecond = 0.0, otherThreadsPerSecond = 0.0;
    for (auto _ : state)
    {
        const double cpuBefore = threadCpuMs(), processBefore = cpuMs (CLOCK_PROCESS_CPUTIME_ID), audioBefore = audioCpuMs;
        const long wakeUpsBefore = threadWakeUps();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        runMessageLoopAsAHostDoes (measuredMs);
        const double wallMs = juce::Time::getMillisecondCounterHiRes() - wallBefore;
        const double messageThreadMs = threadCpuMs() - cpuBefore;
        cpuPerSecond = messageThreadMs * 1000.0 / wallMs;
        wakeUpsPerSecond = (double) (threadWakeUps() - wakeUpsBefore) * 1000.0 / wallMs;
        // The framework's timer thread, which wakes for every timer the editor runs, and the rest
        // of the process apart from the audio.
        const double othersMs = cpuMs (CLOCK_PROCESS_CPUTIME_ID) - processBefore - messageThreadMs - (audioCpuMs - audioBefore);
        otherThreadsPerSecond = othersMs * 1000.0 / wallMs;
        // Reported as milliseconds of CPU per second of the open editor.
        state.SetIterationTime (cpuPerSecond / 1000.0);
    }
    state.counters["cpu_ms_per_s"] = cpuPerSecond;
    state.counters["wakeups_per_s"] = wakeUpsPerSecond;
    state.counters["other_threads_ms_per_s"] = otherThreadsPerSecond;

    running = false;
    audio.join();
}

// The same loop with no editor open: what the measurement itself costs.
void messageLoopAlone (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    double cpuPerSecond = 0.0;
    for (auto _ : state)
    {
        // A timer like the editor's keeps the loop stepping.
        struct Ticker : juce::Timer { void timerCallback() override {} } ticker;
        ticker.startTimer (50);
        const double cpuBefore = threadCpuMs();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        runMessageLoopAsAHostDoes (3000.0);
        cpuPerSecond = (threadCpuMs() - cpuBefore) * 1000.0 / (juce::Time::getMillisecondCounterHiRes() - wallBefore);
        state.SetIterationTime (cpuPerSecond / 1000.0);
    }
    state.counters["cpu_ms_per_s"] = cpuPerSecond;
}

void openEditorWhileAudioPlays (benchmark::State& state) { measureOpenEditor (state, Scene::playing); }
void openEditorIdle (benchmark::State& state) { measureOpenEditor (state, Scene::idle); }
void openEditorWithDockedAnalyzer (benchmark::State& state) { measureOpenEditor (state, Scene::dockedAnalyzer); }
void openMiniEditorWithFloatingAnalyzer (benchmark::State& state) { measureOpenEditor (state, Scene::floatingAnalyzer); }
} // namespace

BENCHMARK (steadyEditorTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (messageLoopAlone)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
BENCHMARK (openEditorWhileAudioPlays)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
// Transport stopped and silence: the open editor should cost under 1 % of a core (10 ms/s).
BENCHMARK (openEditorIdle)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
BENCHMARK (openEditorWithDockedAnalyzer)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
BENCHMARK (openMiniEditorWithFloatingAnalyzer)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
