// The waveform display's buffers, feeds, window sizing and repaint timing.

#include "displays/WaveformComponent.h"
#include "displays/WaveformMath.h"
#include "helpers/DisplayLock.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorHarness.h"
#include "helpers/ScreenPlacement.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace waveform_display_tests
{

using namespace quillmarsh::test;
namespace wf = quillmarsh::waveform;

namespace
{
// A display whose drawing counts how often it runs, and whose timer a test can tick by hand.
class CountingDisplay : public WaveformComponent
{
public:
    using WaveformComponent::WaveformComponent;
    // Replaces the real drawing, so contentDraws tells whether paint() got as far as asking for
    // content, whatever that content would look like.
    void drawContent (juce::Graphics&) override { ++contentDraws; }
    void tick() { timerCallback(); }
    std::atomic<int> contentDraws { 0 };
    int ticks = 0;

private:
    // Real timer callbacks and manual tick() calls both land here, so ticks counts the two
    // together. The base call must stay, or the display would stop following the play state and
    // repainting.
    void timerCallback() override
    {
        ++ticks;
        WaveformComponent::timerCallback();
    }
};

// Collects log lines while it is installed.
class LogCapture : public juce::Logger
{
public:
    // JUCE has one current logger for the whole process. The destructor leaves none installed
    // instead of putting an earlier one back, so captures cannot be nested.
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

// A display linked to a prepared processor and set up as the editor's second stage does.
struct DisplayFixture
{
    // The order matters: the processor is prepared first, and sampleRate is set before
    // updateWindowSize(), which derives windowSamples from it. At the default 44100 Hz the window
    // comes out at 22050 samples, half a second. isPlaying is switched on last because a stopped
    // display ignores its feeds.
    explicit DisplayFixture (double rate = 44100.0)
    {
        harness.prepare (rate, 512);
        display = std::make_unique<CountingDisplay> (harness.processor());
        const juce::ScopedLock sl (display->bufferLock);
        display->sampleRate = (int) rate;
        display->primeDelayLines();
        display->updateWindowSize();
        display->isPlaying = true;
    }

    void pushInputs (const std::vector<float>& values) { display->pushMainInputSamples (values.data(), (int) values.size()); }

    // Declared before the display so that it is destroyed after it: the display was built on this
    // harness's processor.
    ProcessorHarness harness;
    std::unique_ptr<CountingDisplay> display;
};

// The length must be at least 1, since the first element is written unconditionally.
std::vector<float> impulseThenZeros (int length)
{
    std::vector<float> v ((size_t) length, 0.0f);
    v[0] = 1.0f;
    return v;
}

// The buffer must hold at least one value; for an empty one the index would be -1.
float newest (const quillmarsh::TraceBuffer& b) { return b[b.size() - 1]; }
} // namespace

//==============================================================================
TEST (WaveformMath, WindowSamplesFollowRateAndSpanWithinLimits)
{
    // Expected values are rate times milliseconds over 1000, held between 100 and 30000. 44100 Hz
    // for 1000 ms would be 44100 and is cut to 30000; 1000 Hz for 50 ms would be 50 and is raised
    // to 100. 8000 Hz for 2000 ms gives 12000, not 16000, so there is also a limit of 1.5 seconds'
    // worth. The last case multiplies to 4,000,000,000, more than a 32-bit int can hold.
    struct Case { int rate, ms, expected; };
    for (const auto c : { Case { 44100, 500, 22050 }, Case { 44100, 1000, 30000 }, Case { 48000, 100, 4800 },
                          Case { 44100, 100, 4410 }, Case { 44100, 1200, 30000 }, Case { 0, 500, 100 },
                          Case { 1000, 50, 100 }, Case { 8000, 1000, 8000 }, Case { 8000, 2000, 12000 },
                          Case { 2000000, 2000, 30000 } })
        EXPECT_EQ (wf::windowSamplesFor (c.rate, c.ms), c.expected) << c.rate << " Hz, " << c.ms << " ms";
}

TEST (WaveformMath, AlignmentDelayIsTruncated45Milliseconds)
{
    // 44100 × 0.045 is 1984.5, which must become 1984, not 1985. At 22 Hz the product is 0.99 and
    // truncates to 0, and a zero or negative rate gives no delay either.
    struct Case { double rate; int expected; };
    for (const auto c : { Case { 44100.0, 1984 }, Case { 48000.0, 2160 }, Case { 96000.0, 4320 },
                          Case { 192000.0, 8640 }, Case { 22.0, 0 }, Case { 0.0, 0 }, Case { -48000.0, 0 } })
        EXPECT_EQ (wf::alignmentDelayFor (c.rate), c.expected) << c.rate;
}

TEST (WaveformMath, RepaintTickRule)
{
    // Ticks in which the display was marked dirty, and the ticks that repaint.
    struct Case { bool playing; std::vector<bool> dirtyBefore; std::vector<bool> repaints; };
    // While playing, the fourth and eighth ticks are the ones that may repaint. In the second row
    // a single mark before tick 0 is remembered until tick 3 and used up there, so tick 7 stays
    // quiet. When stopped, a dirty tick repaints at once, as the last row shows.
    const std::vector<Case> cases {
        { true, { true, true, true, true, true, true, true, true }, { false, false, false, true, false, false, false, true } },
        { true, { true, false, false, false, false, false, false, false }, { false, false, false, true, false, false, false, false } },
        { true, { false, false, false, false }, { false, false, false, false } },
        { false, { true, true, false, true }, { true, true, false, true } },
    };

    for (const auto& c : cases)
    {
        // The counter and the flag live outside the tick loop because the rule keeps its state in
        // them from one call to the next; resetting either per tick would break the count of four.
        int counter = 0;
        std::atomic<bool> dirty { false };
        for (size_t t = 0; t < c.repaints.size(); ++t)
        {
            // The test sets the flag and does not clear it. Clearing is left to takeRepaintTick(),
            // without which the second row would repaint again at tick 7.
            if (c.dirtyBefore[t])
                dirty = true;
            EXPECT_EQ (wf::takeRepaintTick (c.playing, counter, dirty), c.repaints[t]) << "playing " << c.playing << ", tick " << t;
        }
    }
}

TEST (WaveformTraceBuffer, KeepsOrderAcrossWrapAndResizesAtTheNewestEnd)
{
    quillmarsh::TraceBuffer b;
    b.reserve (5);
    for (int i = 1; i <= 7; ++i) // full at 5: the two oldest are dropped, the storage has wrapped
        b.pushBack ((float) i);
    EXPECT_EQ (b.toVector(), (std::vector<float> { 3, 4, 5, 6, 7 }));

    // resize() and trimTo() work at opposite ends. Shrinking to 3 keeps the oldest values 3, 4, 5,
    // and growing to 5 adds two zeros after them; trimTo(2) then keeps the newest two, which are
    // those zeros.
    b.resize (3);
    EXPECT_EQ (b.toVector(), (std::vector<float> { 3, 4, 5 }));
    b.resize (5);
    EXPECT_EQ (b.toVector(), (std::vector<float> { 3, 4, 5, 0, 0 }));
    b.trimTo (2);
    EXPECT_EQ (b.toVector(), (std::vector<float> { 0, 0 }));

    quillmarsh::TraceBuffer none; // no storage: nothing is kept, nothing breaks
    none.pushBack (1.0f);
    none.resize (10);
    EXPECT_TRUE (none.empty());
}

// Every start position, fill, run length and limit of small rings.
TEST (WaveformTraceBuffer, BulkAppendMatchesValueByValue)
{
    // Run lengths go up to twice the capacity plus one, so some runs replace the whole ring more
    // than once. Limits run from 0, which must empty it, to one above the capacity, which must
    // change nothing.
    for (int capacity = 1; capacity <= 6; ++capacity)
        for (int rotation = 0; rotation < capacity; ++rotation)
            for (int size = 0; size <= capacity; ++size)
                for (int n = 0; n <= 2 * capacity + 1; ++n)
                    for (int limit = 0; limit <= capacity + 1; ++limit)
                    {
                        quillmarsh::TraceBuffer bulk, single;
                        // Both rings go through the same preparation, so any later difference
                        // comes from append() itself.
                        for (auto* b : { &bulk, &single })
                        {
                            b->reserve (capacity);
                            for (int i = 0; i < rotation; ++i)
                                b->pushBack (-1.0f);
                            b->clear();
                            for (int i = 0; i < rotation; ++i) // the same head position without clear()
                                b->pushBack (-1.0f);
                            // Drops the filler values from the oldest end, so the fill below can
                            // begin away from the start of the storage. With capacity 4, rotation
                            // 3 and size 2, the values 1 and 2 are meant to sit on either side of
                            // the wrap.
                            b->trimTo (0);
                            for (int i = 0; i < size; ++i)
                                b->pushBack ((float) (i + 1));
                        }

                        std::vector<float> values ((size_t) n);
                        for (int i = 0; i < n; ++i)
                            values[(size_t) i] = (float) (100 + i);
                        bulk.append (values.data(), n, limit);
                        // An empty run must leave the ring untouched, even if it is already longer
                        // than the limit: with three values, n 0 and limit 1, all three stay. The
                        // reference ring is therefore not trimmed in that case.
                        if (n > 0)
                        {
                            // One trim after all the pushes is the reference result. A ring of
                            // capacity 3 holding 1, 2, 3 that gets 100 and 101 with limit 2 passes
                            // through 3, 100, 101 and ends as 100, 101.
                            for (const float v : values)
                                single.pushBack (v);
                            single.trimTo (limit);
                        }
                        ASSERT_EQ (bulk.toVector(), single.toVector()) << capacity << " " << rotation << " " << size << " " << n << " " << limit;

                        std::vector<float> pieces;
                        // Starting at index 1 checks that the pieces respect an offset and still
                        // join up in order across the wrap. For an empty ring this asks for a
                        // length of -1, which must yield no pieces at all.
                        bulk.forEachPiece (1, bulk.size() - 1, [&pieces] (const float* p, int length) { pieces.insert (pieces.end(), p, p + length); });
                        const auto all = bulk.toVector();
                        ASSERT_EQ (pieces, std::vector<float> (all.begin() + (all.empty() ? 0 : 1), all.end()));
                    }
}

// The length rules of the bulk feeds against the rules applied value by value.
TEST (WaveformMath, TraceLengthRulesMatchValueByValue)
{
    // Capacity 0 is included, where no push can store anything. The values themselves are
    // irrelevant here, only the lengths are compared.
    for (int capacity = 0; capacity <= 6; ++capacity)
        for (int window = 0; window <= capacity + 1; ++window)
            for (int size = 0; size <= capacity; ++size)
                for (int n = 0; n <= 2 * capacity + 2; ++n)
                {
                    quillmarsh::TraceBuffer windowed, key;
                    for (auto* b : { &windowed, &key })
                    {
                        b->reserve (capacity);
                        b->resize (size);
                    }
                    for (int i = 0; i < n; ++i)
                    {
                        // Push first, then drop at most one. A trace longer than the window
                        // therefore does not shrink to it: with capacity 6 and window 3, a length
                        // of 5 goes to 6 and back to 5 on each push. A window of 0 leaves the
                        // trace empty.
                        windowed.pushBack (0.0f);
                        if (windowed.size() > window)
                            windowed.popFront();

                        // The key trace drops before it pushes, so a window of 0 still leaves one
                        // value once there is storage, where the rule above leaves none.
                        if (! key.empty() && key.size() >= window)
                            key.popFront();
                        key.pushBack (0.0f);
                    }
                    ASSERT_EQ (wf::windowedSizeAfter (size, n, window, capacity), windowed.size()) << capacity << " " << window << " " << size << " " << n;
                    ASSERT_EQ (wf::keyTraceSizeAfter (size, n, window, capacity), key.size()) << capacity << " " << window << " " << size << " " << n;
                }
}

//==============================================================================
// Random blocks of random lengths through the block feeds and, value by value, through the
// single-value entries give the same traces, through every state that changes the rules.
TEST (WaveformFeeds, BlocksGiveTheSameTracesAsValueByValue)
{
    ProcessorHarness harness;
    harness.prepare (48000.0, 512);
    auto& processor = harness.processor();
    processor.selfKeySolo = false;

    // Both displays share one processor, so a change of self key or host rate reaches them
    // together. State held in the displays has to be changed through `both`, or the comparison
    // would mean nothing.
    CountingDisplay bulk (processor), single (processor);
    const auto both = [&] (auto&& change) { change (bulk); change (single); };
    both ([] (WaveformComponent& d) {
        const juce::ScopedLock sl (d.bufferLock);
        d.sampleRate = 48000;
        d.primeDelayLines();
        d.updateWindowSize();
        d.isPlaying = true;
    });

    // Compares the three waiting lines as well as the four drawn traces, so a difference shows up
    // in the step that caused it and not only once it has passed through the delay.
    const auto traces = [] (WaveformComponent& d) {
        const juce::ScopedLock sl (d.bufferLock);
        return std::vector<std::vector<float>> { d.inputDelayLine.toVector(), d.outputDelayLine.toVector(), d.pendingFaderTrace.toVector(),
                                                 d.inputBuffer.toVector(), d.outputBuffer.toVector(), d.faderTraceBuffer.toVector(),
                                                 d.sidechainBuffer.toVector() };
    };

    // The fixed seed makes each run take the same steps, so the step number in a failure message
    // can be reached again.
    juce::Random rng (20261213);
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    const auto randomBlock = [&] {
        // About a quarter of the blocks have 1 to 8 values, the rest up to 9000. That is longer
        // than the 8640-sample delay at 192 kHz but shorter than the 17280 samples that 45 ms take
        // at 384 kHz, so blocks fall on both sides of the delay.
        const int length = rng.nextInt (4) == 0 ? 1 + rng.nextInt (8) : 1 + rng.nextInt (9000);
        std::vector<float> v ((size_t) length);
        for (auto& x : v)
            x = rng.nextInt (300) == 0 ? specials[rng.nextInt (3)] : rng.nextFloat() * 2.0f - 1.0f;
        return v;
    };

    for (int step = 0; step < 300; ++step)
    {
        std::string what;
        // Results 0 to 7 change some state and 8 to 15 feed a block, so about half the steps feed.
        // Changes stay in force for the following steps, which lets the states combine.
        switch (rng.nextInt (16))
        {
            case 0:
                what = "focus mode";
                // The random value is drawn in the capture, once, before either display is
                // touched. Drawn inside the body it would differ between the two displays.
                both ([on = rng.nextBool()] (WaveformComponent& d) { d.focusMode = on; });
                break;
            case 1:
                what = "self key";
                processor.selfKeySolo = rng.nextInt (3) == 0;
                break;
            case 2:
            {
                what = "time window";
                // Spans run from 50 to 2549 ms, and the new window is applied under the same lock
                // as the span, so the two never disagree for a feed.
                both ([ms = 50 + rng.nextInt (2500)] (WaveformComponent& d) { const juce::ScopedLock sl (d.bufferLock); d.timeWindowMs = ms; d.updateWindowSize(); });
                break;
            }
            case 3:
            {
                what = "preview trace";
                // Lengths from 0 to 39999 cover an empty preview, one shorter than the window, and
                // one beyond the 30000-sample cap.
                std::vector<float> trace ((size_t) rng.nextInt (40000), 0.5f);
                both ([&trace] (WaveformComponent& d) { d.setPreviewFaderTrace (trace); });
                break;
            }
            case 4:
            {
                what = "host rate";
                const double rates[] = { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };
                // Prepares only the processor again; the test leaves each display's own sampleRate
                // as it was. The following blocks thus meet delay lines filled for another rate.
                harness.prepare (rates[rng.nextInt (6)], 512);
                break;
            }
            case 5:
                what = "no window";
                // The window stays at 0 until a later step recomputes it, so blocks in between run
                // through the feeds without one.
                both ([] (WaveformComponent& d) { const juce::ScopedLock sl (d.bufferLock); d.windowSamples = 0; });
                break;
            case 6:
                what = "empty delay lines";
                // Takes away the primed contents, so the delay has to build up again from nothing
                // in both displays.
                both ([] (WaveformComponent& d) { const juce::ScopedLock sl (d.bufferLock); d.inputDelayLine.clear(); d.outputDelayLine.clear(); d.pendingFaderTrace.clear(); });
                break;
            case 7:
                what = "play state";
                both ([on = rng.nextInt (4) != 0] (WaveformComponent& d) { d.setIsPlaying (on); });
                break;
            default:
            {
                const auto values = randomBlock();
                const int n = (int) values.size();
                const auto* v = values.data();
                // The processor passes only finite input levels.
                auto finiteValues = values;
                // Only the input is cleaned. Output, fader and key get the raw block, so their own
                // handling of NaN and infinity is compared too.
                for (auto& x : finiteValues)
                    x = std::isfinite (x) ? x : 0.0f;
                const auto* in = finiteValues.data();
                // A bit mask: 1 is input, 2 output, 4 fader and 8 key, so 5 means input and fader.
                // The value 15 is diverted to the bypass feed below, which takes input and output
                // alone.
                const int kinds = 1 + rng.nextInt (15);
                what = "block of " + std::to_string (n) + ", kinds " + std::to_string (kinds);
                if (kinds == 15)
                {
                    bulk.pushBypassedSamples (in, v, n);
                    for (int i = 0; i < n; ++i)
                    {
                        single.pushNextMainInputSampleIntoFifo (in[i]);
                        single.pushNextOutputSampleIntoFifo (v[i]);
                    }
                    break;
                }
                // The bulk display gets its whole input block before the other feeds, while the
                // single one alternates sample by sample. Equal results show that no trace depends
                // on how the feeds are interleaved.
                if ((kinds & 1) != 0)
                    bulk.pushMainInputSamples (in, n);
                // A null pointer means that this feed has nothing in the block, and its traces
                // must not move.
                bulk.pushEngineSamples ((kinds & 2) != 0 ? v : nullptr, (kinds & 4) != 0 ? v : nullptr, (kinds & 8) != 0 ? v : nullptr, n);
                for (int i = 0; i < n; ++i)
                {
                    if ((kinds & 1) != 0)
                        single.pushNextMainInputSampleIntoFifo (in[i]);
                    if ((kinds & 2) != 0)
                        single.pushNextOutputSampleIntoFifo (v[i]);
                    if ((kinds & 4) != 0)
                        single.pushNextFaderTraceSampleIntoFifo (v[i]);
                    if ((kinds & 8) != 0)
                        single.pushNextSidechainSampleIntoFifo (v[i]);
                }
                break;
            }
        }

        // No NaN is stored, so the traces compare exactly.
        ASSERT_EQ (traces (bulk), traces (single)) << "step " << step << ": " << what;
    }
}

//==============================================================================
// An impulse comes out of each delayed feed delay - 1 pushes after it went in, at every rate.
TEST (WaveformFeeds, ImpulseLinesUpAfterTheAlignmentDelay)
{
    enum class Feed { input, output, fader };
    struct Case { double rate; int lag; };
    for (const auto c : { Case { 44100.0, 1983 }, Case { 48000.0, 2159 }, Case { 96000.0, 4319 }, Case { 192000.0, 8639 } })
        for (const auto feed : { Feed::input, Feed::output, Feed::fader })
        {
            DisplayFixture f (c.rate);
            auto& d = *f.display;
            // One impulse and `lag` zeros: at 44100 Hz that is 1984 values, exactly as many pushes
            // as it takes for the impulse to come out.
            const auto values = impulseThenZeros (c.lag + 1);
            // Sends part of the same array, so the impulse goes in with the first block and comes
            // out in a second block of one sample. The delay must carry over between calls.
            const auto push = [&] (int from, int count) {
                if (feed == Feed::input)
                    d.pushMainInputSamples (values.data() + from, count);
                else if (feed == Feed::output)
                    d.pushEngineSamples (values.data() + from, nullptr, nullptr, count);
                else
                    d.pushEngineSamples (nullptr, values.data() + from, nullptr, count);
            };
            auto& trace = feed == Feed::input ? d.inputBuffer : feed == Feed::output ? d.outputBuffer : d.faderTraceBuffer;

            // Checking just before and just after the last push pins the lag to the exact sample;
            // a delay one shorter fails the first check, one longer the second.
            push (0, c.lag);
            EXPECT_EQ (newest (trace), 0.0f) << c.rate << " feed " << (int) feed;
            push (c.lag, 1);
            EXPECT_EQ (newest (trace), 1.0f) << c.rate << " feed " << (int) feed;
            EXPECT_EQ (trace.size(), d.windowSamples);
        }
}

TEST (WaveformFeeds, SlidingWindowKeepsTheNewestValues)
{
    DisplayFixture f;
    auto& d = *f.display;
    ASSERT_EQ (d.windowSamples, 22050);

    // Each value equals its push number, so a trace value directly tells when it went in. Floats
    // hold whole numbers of this size exactly.
    std::vector<float> ramp (40000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) (i + 1);
    f.pushInputs (ramp);

    // The newest value is the one pushed 1983 pushes ago; the window ends there and is contiguous.
    ASSERT_EQ (d.inputBuffer.size(), 22050);
    // That is push 38017. With 22050 values in the window, the oldest must be 38017 - 22049 =
    // 15968.
    EXPECT_EQ (newest (d.inputBuffer), (float) (40000 - 1983));
    EXPECT_EQ (d.inputBuffer[0], (float) (40000 - 1983 - 22049));
}

TEST (WaveformFeeds, KeyTraceIsUndelayedAndLimitedToTheWindow)
{
    DisplayFixture f;
    auto& d = *f.display;
    f.harness.processor().selfKeySolo = false;

    // 30000 values against a window of 22050: the oldest 7950 must go, and the last one, 29999,
    // must show at once because this trace has no delay.
    std::vector<float> key (30000);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = (float) i;
    d.pushEngineSamples (nullptr, nullptr, key.data(), (int) key.size());

    ASSERT_EQ (d.sidechainBuffer.size(), 22050);
    EXPECT_EQ (newest (d.sidechainBuffer), 29999.0f);

    // A smaller window is not applied to the key trace at once: it keeps its length while fed.
    {
        const juce::ScopedLock sl (d.bufferLock);
        // 100 ms at 44100 Hz makes the window 4410. Each of the ten pushes that follow drops one
        // value and adds one, so the length stays at 22050 while the newest becomes key[9].
        d.timeWindowMs = 100;
        d.updateWindowSize();
    }
    d.pushEngineSamples (nullptr, nullptr, key.data(), 10);
    EXPECT_EQ (d.sidechainBuffer.size(), 22050);
    EXPECT_EQ (newest (d.sidechainBuffer), 9.0f);
}

TEST (WaveformFeeds, ValuesThatCannotBeDrawn)
{
    DisplayFixture f;
    auto& d = *f.display;
    f.harness.processor().selfKeySolo = false;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // An unchanged length alone would not prove much, as a push that also drops the oldest keeps
    // the length. The newest value is checked as well: a stored NaN would not compare equal to 0.
    const int outputBefore = d.outputDelayLine.size();
    d.pushEngineSamples (&nan, nullptr, nullptr, 1);
    EXPECT_EQ (d.outputDelayLine.size(), outputBefore) << "a non-finite output sample is not fed";
    EXPECT_EQ (newest (d.outputDelayLine), 0.0f);

    // A value other than 0 goes in first, so that leaving infinity out (newest stays 0.25) can be
    // told apart from storing it as 0, which is what NaN does two steps later.
    const float small = 0.25f;
    d.pushEngineSamples (nullptr, &small, nullptr, 1);
    EXPECT_EQ (newest (d.pendingFaderTrace), 0.25f);
    d.pushEngineSamples (nullptr, &inf, nullptr, 1);
    EXPECT_EQ (newest (d.pendingFaderTrace), 0.25f) << "an overflowed fader gain is left out";
    d.pushEngineSamples (nullptr, &nan, nullptr, 1);
    EXPECT_EQ (newest (d.pendingFaderTrace), 0.0f) << "a NaN fader gain is stored as 0";

    // The length of 1 shows two things: the key trace started empty, as setting the window does
    // not fill it, and the NaN took up a place as 0 instead of being skipped.
    d.pushEngineSamples (nullptr, nullptr, &nan, 1);
    EXPECT_EQ (newest (d.sidechainBuffer), 0.0f);
    EXPECT_EQ (d.sidechainBuffer.size(), 1);
}

// Each state that stops some feeds, and which traces must then stay as they were.
TEST (WaveformFeeds, StatesThatHoldTheTraces)
{
    // The four flags say whether the two delay lines, the pending fader trace and the key trace
    // change. In "no window yet", input and output still enter their delay lines while fader and
    // key wait.
    struct Case { const char* name; std::function<void (DisplayFixture&)> arrange; bool inputMoves, outputMoves, faderMoves, keyMoves; };
    const std::vector<Case> cases {
        { "playing", [] (DisplayFixture&) {}, true, true, true, true },
        { "stopped", [] (DisplayFixture& f) { f.display->setIsPlaying (false); }, false, false, false, false },
        { "suspended", [] (DisplayFixture& f) { f.display->suspended = true; }, false, false, false, false },
        { "focus mode", [] (DisplayFixture& f) { f.display->focusMode = true; }, true, true, false, false },
        { "self key", [] (DisplayFixture& f) { f.harness.processor().selfKeySolo = true; }, true, true, true, false },
        { "no window yet", [] (DisplayFixture& f) { const juce::ScopedLock sl (f.display->bufferLock); f.display->windowSamples = 0; },
          true, true, false, false },
    };

    // Ones differ from the zeros a primed line holds, and 4096 of them exceed the 1984-sample
    // delay, so a feed that runs cannot leave its trace looking the same.
    const std::vector<float> ones (4096, 1.0f);
    for (const auto& c : cases)
    {
        DisplayFixture f;
        auto& d = *f.display;
        f.harness.processor().selfKeySolo = false;
        c.arrange (f);

        // Taken after arrange(), so changes made by the arrangement itself do not count as
        // movement. The lambda is called on the spot, which releases the lock before the feeds
        // run.
        const auto before = [&] { const juce::ScopedLock sl (d.bufferLock); return std::array { d.inputDelayLine.toVector(), d.outputDelayLine.toVector(), d.pendingFaderTrace.toVector(), d.sidechainBuffer.toVector() }; }();
        d.pushMainInputSamples (ones.data(), 4096);
        d.pushEngineSamples (ones.data(), ones.data(), ones.data(), 4096);
        const std::array after { d.inputDelayLine.toVector(), d.outputDelayLine.toVector(), d.pendingFaderTrace.toVector(), d.sidechainBuffer.toVector() };

        EXPECT_EQ (after[0] != before[0], c.inputMoves) << c.name;
        EXPECT_EQ (after[1] != before[1], c.outputMoves) << c.name;
        EXPECT_EQ (after[2] != before[2], c.faderMoves) << c.name;
        EXPECT_EQ (after[3] != before[3], c.keyMoves) << c.name;
    }
}

TEST (WaveformFeeds, FirstBlockAfterPlayStartsAppendsAgain)
{
    DisplayFixture f;
    auto& d = *f.display;
    d.setIsPlaying (false);
    const std::vector<float> ones (3000, 1.0f);
    // Fed while stopped, so these ones must be dropped, not kept for later.
    f.pushInputs (ones);
    EXPECT_EQ (newest (d.inputBuffer), 0.0f);

    // No other preparation is needed after this call: the next 3000 ones are more than the
    // 1983-push lag, so the same block already brings a 1 into the drawn trace.
    d.setIsPlaying (true);
    f.pushInputs (ones);
    EXPECT_EQ (newest (d.inputBuffer), 1.0f);
}

TEST (WaveformFeeds, BypassedBlocksFeedInputAndOutputOnly)
{
    DisplayFixture f;
    auto& d = *f.display;
    // 2000 values are just over the 1983-push lag, so the levels come out within the one block.
    // Different levels would expose swapped input and output.
    const std::vector<float> in (2000, 0.5f), out (2000, 0.25f);
    const auto faderBefore = d.pendingFaderTrace.toVector();

    d.pushBypassedSamples (in.data(), out.data(), 2000);

    EXPECT_EQ (newest (d.inputBuffer), 0.5f);
    EXPECT_EQ (newest (d.outputBuffer), 0.25f);
    EXPECT_EQ (d.pendingFaderTrace.toVector(), faderBefore);
}

// After the host's rate drops, all three delayed traces trim to the new delay and stay aligned.
TEST (WaveformFeeds, TracesStayAlignedAfterTheRateChanges)
{
    DisplayFixture f (96000.0);
    auto& d = *f.display;
    // Moves the processor from 96000 to 44100 Hz, taking the delay from 4320 to 1984 samples,
    // while the delay lines still hold what the old rate needed.
    f.harness.prepare (44100.0, 512);

    // 1984 values bring the impulse out at the newest end only if the new delay is in use. A line
    // still waiting for 4320 samples would show 0 there.
    const auto values = impulseThenZeros (1984);
    d.pushMainInputSamples (values.data(), 1984);
    d.pushEngineSamples (values.data(), values.data(), nullptr, 1984);

    EXPECT_EQ (newest (d.inputBuffer), 1.0f);
    EXPECT_EQ (newest (d.outputBuffer), 1.0f);
    EXPECT_EQ (newest (d.faderTraceBuffer), 1.0f);
}

//==============================================================================
TEST (WaveformWindow, ResizeRules)
{
    DisplayFixture f;
    auto& d = *f.display;
    const juce::ScopedLock sl (d.bufferLock);

    // Shrinking cuts the newest values; growing appends zeros as the newest.
    std::vector<float> ramp (22050);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) (i + 1);
    d.inputBuffer.assign (ramp.data(), 22050);
    // 44100 Hz for 100 ms gives 4410, so the ramp is cut to 1 to 4410 and the values 4411 to 22050
    // are lost for good.
    d.timeWindowMs = 100;
    d.updateWindowSize();
    ASSERT_EQ (d.windowSamples, 4410);
    EXPECT_EQ (d.inputBuffer[0], 1.0f);
    EXPECT_EQ (newest (d.inputBuffer), 4410.0f);

    // 200 ms gives 8820 samples: indices 0 to 4409 keep the ramp and the other 4410 are zeros,
    // since the cut values cannot come back.
    d.timeWindowMs = 200;
    d.updateWindowSize();
    EXPECT_EQ (d.inputBuffer.size(), 8820);
    EXPECT_EQ (d.inputBuffer[4409], 4410.0f);
    EXPECT_EQ (newest (d.inputBuffer), 0.0f);

    // When the input trace already has the length, the other two are left as they are.
    d.outputBuffer.resize (50);
    // The two odd lengths show that only the input trace's length decides whether anything is
    // resized. Code that changes one of the three alone must not count on this call to repair it.
    d.faderTraceBuffer.resize (70);
    d.updateWindowSize();
    EXPECT_EQ (d.outputBuffer.size(), 50);
    EXPECT_EQ (d.faderTraceBuffer.size(), 70);

    // A rate of 0 yields the minimum window of 100 samples, so the traces still have a length.
    d.sampleRate = 0;
    d.updateWindowSize();
    EXPECT_EQ (d.windowSamples, 100);
    EXPECT_EQ (d.sidechainBuffer.size(), 0) << "the key trace is never resized here";
}

TEST (WaveformWindow, EngineLimitsHoldFromTheNextBlock)
{
    DisplayFixture f;
    auto& d = *f.display;
    {
        const juce::ScopedLock sl (d.bufferLock);
        // Both values are set beyond their limits directly, without updateWindowSize(), so that
        // the next call has to correct them itself.
        d.windowSamples = 45000;
        d.timeWindowMs = 5000;
    }
    d.applyEngineWindowLimits();
    EXPECT_EQ (d.timeWindowMs, 2000);
    EXPECT_EQ (d.windowSamples, 30000) << "recomputed before the span is capped";
    EXPECT_EQ (d.inputBuffer.size(), 30000);

    {
        const juce::ScopedLock sl (d.bufferLock);
        // 500 ms would give 22050 samples, yet 30000 is not above the cap, so the call has no
        // reason to recompute. The shorter span takes effect only once updateWindowSize() runs.
        d.timeWindowMs = 500;
    }
    d.applyEngineWindowLimits();
    EXPECT_EQ (d.windowSamples, 30000) << "a window within the cap is left for the next resize";
}

TEST (WaveformPreview, PreviewTraceIsPaddedAndFlattenedInFocusMode)
{
    // A trace of 30 is padded with zeros to 100, so its last value is 0. Focus mode flattens the
    // trace to its last value after the padding: the 30 become all 0, while the 2000 become all
    // 0.75. The 40000 are stored whole, although a window stops at 30000.
    struct Case { int length; bool focus; int storedLength; float first, last; };
    for (const auto c : { Case { 30, false, 100, 0.5f, 0.0f }, Case { 30, true, 100, 0.0f, 0.0f },
                          Case { 2000, false, 2000, 0.5f, 0.75f }, Case { 2000, true, 2000, 0.75f, 0.75f },
                          Case { 40000, false, 40000, 0.5f, 0.75f } })
    {
        DisplayFixture f;
        auto& d = *f.display;
        d.focusMode = c.focus;
        std::vector<float> trace ((size_t) c.length, 0.5f);
        // The last value differs from the others so that the flattening can be seen and the end of
        // the real data found again.
        trace.back() = 0.75f;

        d.setPreviewFaderTrace (trace);

        ASSERT_EQ (d.faderTraceBuffer.size(), c.storedLength) << c.length;
        EXPECT_EQ (d.faderTraceBuffer[0], c.first) << c.length << " focus " << c.focus;
        EXPECT_EQ (newest (d.faderTraceBuffer), c.last) << c.length << " focus " << c.focus;
        if (c.length == 30 && ! c.focus)
        {
            EXPECT_EQ (d.faderTraceBuffer[29], 0.75f);
        }

        // The live fader feed appends to it again, dropping the oldest only beyond the window.
        const std::vector<float> ones (100, 1.0f);
        // Focus mode holds the fader feed, so it has to be off before live values can be appended.
        d.focusMode = false;
        d.pushEngineSamples (nullptr, ones.data(), nullptr, 100);
        // Below the 22050-sample window the trace grows, 100 to 200 and 2000 to 2100. The 40000
        // are already above it, so each push drops one and the length stays.
        EXPECT_EQ (d.faderTraceBuffer.size(), c.storedLength < d.windowSamples ? c.storedLength + 100 : c.storedLength);
    }
}

TEST (WaveformLog, ReverseModeLogsItsState)
{
    DisplayFixture f;
    // Installed after the fixture is built, so anything logged during its setup is not collected,
    // and removed again before the fixture goes away.
    LogCapture log;
    f.display->setReverseMode (true);
    f.display->setReverseMode (false);
    EXPECT_EQ (log.lines, juce::StringArray ({ "WaveformComponent::setReverseMode: ON", "WaveformComponent::setReverseMode: OFF" }));
}

//==============================================================================
TEST (WaveformPaint, SuspendedOrEmptyDisplayOnlyFillsBlack)
{
    DisplayFixture f;
    auto& d = *f.display;
    d.setBounds (0, 0, 64, 32);
    juce::Image image (juce::Image::ARGB, 64, 32, true);

    {
        // The Graphics object has its own scope so that drawing has ended before the image is
        // cleared or read.
        juce::Graphics g (image);
        d.paint (g);
    }
    EXPECT_EQ (d.contentDraws, 1);

    d.suspended = true;
    // Red first, so that the black pixel read below must come from this paint() call and not from
    // the earlier one.
    image.clear (image.getBounds(), juce::Colours::red);
    {
        juce::Graphics g (image);
        d.paint (g);
    }
    EXPECT_EQ (d.contentDraws, 1);
    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colours::black);

    d.suspended = false;
    // With no width there is nothing to draw into, and the content must be skipped although the
    // display is no longer suspended.
    d.setBounds (0, 0, 0, 32);
    {
        juce::Graphics g (image);
        d.paint (g);
    }
    EXPECT_EQ (d.contentDraws, 1);
}

// The audio thread only stores atomics; the display's timer follows the play state and repaints.
TEST (WaveformTimer, IntervalFollowsPlayStateSetFromAnotherThread)
{
    DisplayFixture f;
    auto& d = *f.display;
    d.isPlaying = false;
    // The interval is corrected in the timer callback, which needs the message loop to run;
    // without pumping, the change to stopped would go unnoticed.
    pumpMessages (50);
    EXPECT_EQ (d.getTimerIntervalMs(), 33);

    // Joining first means that setIsPlaying() returns without any help from the message thread.
    // The step changes to 16 ms only once messages are pumped.
    std::thread ([&d] { d.setIsPlaying (true); }).join();
    EXPECT_TRUE (pumpUntil ([&d] { return d.getTimerIntervalMs() == 16; }));

    std::thread ([&d] { d.setIsPlaying (false); }).join();
    EXPECT_TRUE (pumpUntil ([&d] { return d.getTimerIntervalMs() == 33; }));
}

TEST (WaveformTimer, SuspendedDisplayTimerDoesNothing)
{
    DisplayFixture f;
    auto& d = *f.display;
    d.suspended = true;
    d.needsRepaint = true;
    d.setIsPlaying (true);
    // Eight ticks are two full rounds of the four-tick rule, so an active display would have taken
    // the dirty flag by now. No messages are pumped, which leaves these manual ticks as the ones
    // that run.
    for (int i = 0; i < 8; ++i)
        d.tick();
    EXPECT_TRUE (d.needsRepaint);
    EXPECT_EQ (d.getTimerIntervalMs(), 33);
}

// On screen: repaints asked for from another thread arrive through the timer; none come unasked.
TEST (WaveformTimer, RepaintsReachTheScreenOnlyWhenAskedFor)
{
    const quillmarsh::test::DisplayLock turn; // its window must not cover another test's while that one clicks
    DisplayFixture f;
    auto& d = *f.display;
    d.isPlaying = false;
    d.setBounds (0, 0, 200, 100);
    d.addToDesktop (0);
    d.setVisible (true);

    ASSERT_TRUE (pumpUntil ([&d] { return d.contentDraws > 0; })) << "the first picture";
    // Lets repaints caused by opening the window finish, so they are not counted in the quiet
    // period that follows.
    pumpMessages (200);

    // Nothing is marked dirty: a timer that repainted anyway would draw about nine times in
    // 300 ms. Other test processes sharing the X display may cause an expose or two.
    const int settled = d.contentDraws;
    pumpMessages (300);
    EXPECT_LE (d.contentDraws - settled, 2) << "nothing was marked dirty";

    std::thread ([&d] { d.forceRepaint(); }).join();
    EXPECT_TRUE (pumpUntil ([&d, settled] { return d.contentDraws > settled; }));

    const int beforePlay = d.contentDraws;
    const std::vector<float> values (512, 0.5f);
    std::atomic<bool> stop { false };
    // Plays the audio thread: play state, window limits, input, then the engine's feeds. The input
    // goes in through its own call, ahead of the other three.
    std::thread audio ([&] {
        while (! stop)
        {
            d.setIsPlaying (true);
            d.applyEngineWindowLimits();
            d.pushMainInputSamples (values.data(), 512);
            d.pushEngineSamples (values.data(), values.data(), values.data(), 512);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });
    // An expectation, not an assertion: returning from the test here would destroy a thread that
    // has not been joined, which ends the program.
    EXPECT_TRUE (pumpUntil ([&d, beforePlay] { return d.contentDraws > beforePlay + 3; })) << "a playing display keeps moving";
    // Must come before join(), since the loop has no other way to end.
    stop = true;
    audio.join();

    d.removeFromDesktop();
}

// Hidden (the side panel's own display, which is never shown) the timer only looks now and then;
// shown, the display takes its play state's steps at once.
TEST (WaveformTimer, OffScreenTheTimerRestsAndShownItStepsAtOnce)
{
    const quillmarsh::test::DisplayLock turn;
    DisplayFixture f;
    auto& d = *f.display;
    d.isPlaying = false;
    // Off screen, at most so many ticks in a while: a slower machine only ticks less.
    const auto ticksDuring = [&d] (int milliseconds) {
        // A difference, not a reset, so the counts of earlier phases do not matter.
        const int before = d.ticks;
        pumpMessages (milliseconds);
        return d.ticks - before;
    };
    // On screen, the display's ticks while a plain 33 ms timer on the same message thread ticks
    // `steps` times: a loaded machine slows both alike, so the count does not depend on its speed.
    const auto ticksWhileAPlainTimerTicks = [&d] (int steps) {
        // A reference clock on the message thread. Fifteen of its ticks take about half a second
        // when nothing else is running; the limit of 60000 only ends the wait on a machine that
        // has stalled.
        struct PlainTimer : juce::Timer
        {
            int ticks = 0;
            void timerCallback() override { ++ticks; }
        } plain;
        const int before = d.ticks;
        plain.startTimer (33);
        EXPECT_TRUE (pumpUntil ([&plain, steps] { return plain.ticks >= steps; }, 60000));
        return d.ticks - before;
    };

    // Gives the timer time to go into its slow state before counting starts.
    pumpMessages (300);
    EXPECT_LE (ticksDuring (600), 4) << "off screen: about two looks, not eighteen ticks";
    // This reports the step the play state asks for, not how often the resting timer really looks,
    // so it cannot be used to tell whether the display is resting.
    EXPECT_EQ (d.getTimerIntervalMs(), 33) << "the steps the play state asks for stay as they are";

    d.setBounds (placedOnScreen (200, 100));
    d.addToDesktop (0);
    d.setVisible (true);
    // Equal timers would give about 15 ticks. Asking for 8 leaves room for jitter and still lies
    // far above the resting rate.
    EXPECT_GE (ticksWhileAPlainTimerTicks (15), 8) << "on screen: every 33 ms";

    d.setVisible (false);
    pumpMessages (100);
    EXPECT_LE (ticksDuring (600), 4);
    d.removeFromDesktop();

    // Visible, but on no window yet (an editor built before its window appears): no window tells
    // its children when it appears, so the display keeps its steps and moves at once.
    d.setVisible (true);
    // After the pause a display that had wrongly gone to rest would be ticking slowly by now, and
    // the count would fall short of 8.
    pumpMessages (300);
    EXPECT_GE (ticksWhileAPlainTimerTicks (15), 8);
}

// A frame asks only for what opaque siblings above the display leave visible: a docked panel
// over it is not painted again with every frame, a see-through read-out is.
TEST (WaveformTimer, FramesLeaveOpaqueSiblingsAboveAlone)
{
    const quillmarsh::test::DisplayLock turn;
    DisplayFixture f;
    auto& d = *f.display;
    struct Counting : juce::Component
    {
        void paint (juce::Graphics& g) override { ++paints; g.fillAll (juce::Colours::darkblue); }
        int paints = 0;
    };
    juce::Component window;
    Counting panel, plate;
    // JUCE goes by this flag, not by what is painted. The plate also fills its whole area but does
    // not claim to be opaque, so it must still be painted along with what lies beneath it.
    panel.setOpaque (true);
    // Children added later lie in front, so the display has to be added first to be under both the
    // panel and the plate.
    window.addAndMakeVisible (d);
    window.addAndMakeVisible (panel);
    window.addAndMakeVisible (plate);
    d.setBounds (0, 0, 300, 200);
    panel.setBounds (150, 80, 120, 90);
    plate.setBounds (10, 10, 60, 40);
    window.setBounds (placedOnScreen (300, 200));
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return d.contentDraws > 0 && panel.paints > 0; }));
    pumpMessages (200);

    // Another test's window closing over this one exposes it, and an expose paints everything;
    // so a run of frames counts if one of three runs saw the panel left alone.
    int draws = 0;
    for (int run = 0; run < 3; ++run)
    {
        const int drawsBefore = d.contentDraws;
        // Both counts start again with each run, so an expose in an earlier run does not spoil the
        // next one.
        panel.paints = plate.paints = 0;
        for (int i = 0; i < 6; ++i)
        {
            // The fixture leaves the display playing, so a dirty display repaints on every fourth
            // 16 ms tick, about every 64 ms. Six rounds of 60 ms have room for about five frames,
            // of which three are demanded.
            d.forceRepaint();
            pumpMessages (60);
        }
        draws = d.contentDraws - drawsBefore;
        if (panel.paints == 0)
            break;
    }
    EXPECT_GE (draws, 3) << "the frames came";
    EXPECT_GE (plate.paints, 3) << "a see-through sibling is drawn over each frame";
    EXPECT_EQ (panel.paints, 0) << "the opaque panel above is left alone";

    // Hidden, the panel no longer covers anything: the frames ask for the whole display.
    panel.setVisible (false);
    pumpMessages (100);
    // load() is needed: plain auto would deduce an atomic, which cannot be copied.
    const auto before = d.contentDraws.load();
    d.forceRepaint();
    EXPECT_TRUE (pumpUntil ([&] { return d.contentDraws > before; }));
    window.removeFromDesktop();
}

//==============================================================================
// Blocks fed from a separate thread while the message thread resizes and copies.
TEST (WaveformThreads, FeedsFromAnAudioThreadKeepEveryTraceInOrder)
{
    DisplayFixture f (48000.0);
    auto& d = *f.display;
    f.harness.processor().selfKeySolo = false;
    constexpr int blockSize = 480;
    // Runs on through both feeding threads, so the values keep rising across them. It is used by
    // one thread at a time and read here only after a join. The 480 blocks end at 230400, which a
    // float still holds exactly.
    float next = 1.0f;

    const auto feedBlocks = [&] (int blocks, std::atomic<bool>& done) {
        std::vector<float> values (blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            for (auto& v : values)
                v = next++;
            d.setIsPlaying (true);
            d.applyEngineWindowLimits();
            d.pushMainInputSamples (values.data(), blockSize);
            d.pushEngineSamples (values.data(), values.data(), values.data(), blockSize);
            if (b % 50 == 0)
                d.forceRepaint();
        }
        // Set after the last block, so whoever sees it knows that all the feeding is over.
        done = true;
    };

    // Resizes cut or pad the traces, but what was fed always appears in order.
    const auto increasingApartFromZeros = [] (const std::vector<float>& v) {
        // Zeros are skipped because resizing pads with them and the primed delay starts with them.
        // The fed values begin at 1, so a real one is never mistaken for padding.
        float last = 0.0f;
        for (const float x : v)
            if (x != 0.0f)
            {
                if (x <= last)
                    return false;
                last = x;
            }
        return true;
    };

    std::atomic<bool> done { false };
    // std::ref is needed because std::thread copies its arguments, and the loop below must see the
    // same flag.
    std::thread audio (feedBlocks, 400, std::ref (done));
    // At 48000 Hz these give 24000, 14400 and, capped, 30000 samples, so the loop both cuts and
    // pads while blocks arrive.
    const int spans[] = { 500, 300, 700 };
    for (int i = 0; ! done; ++i)
    {
        {
            // Held for the span and the resize only. It is released before the copy and the
            // message pumping, so the audio thread is not kept waiting for those.
            const juce::ScopedLock sl (d.bufferLock);
            d.timeWindowMs = spans[i % 3];
            d.updateWindowSize();
        }
        const auto copies = d.copyTraces();
        EXPECT_LE ((int) copies.input.size(), wf::maximumWindowSamples);
        for (const auto* trace : { &copies.input, &copies.output, &copies.faderTrace, &copies.sidechain })
            ASSERT_TRUE (increasingApartFromZeros (*trace));
        pumpMessages (2);
    }
    audio.join();

    // A full window fed after the last resize: each trace ends delay - 1 pushes back, the key
    // trace at the newest value, and each is one contiguous run.
    done = false;
    // 80 blocks of 480 are 38400 values. Even the largest window of 30000 plus the 2159-push lag
    // needs only 32159, so everything left by the resizes has been pushed out, whichever span came
    // last.
    std::thread (feedBlocks, 80, std::ref (done)).join();
    const auto copies = d.copyTraces();
    // The counter already stands one past the last value fed, which is 230400; the delayed traces
    // must therefore end at 228241.
    const float last = next - 1.0f;
    EXPECT_EQ (copies.input.back(), last - 2159.0f);
    EXPECT_EQ (copies.output.back(), last - 2159.0f);
    EXPECT_EQ (copies.faderTrace.back(), last - 2159.0f);
    EXPECT_EQ (copies.sidechain.back(), last);
    // A step of exactly 1 throughout leaves no room for a lost, repeated or padded sample. Being
    // in order, as checked during the loop, would still allow gaps.
    for (size_t i = 1; i < copies.input.size(); ++i)
        ASSERT_EQ (copies.input[i] - copies.input[i - 1], 1.0f) << i;
}

// The processor's own feeds reach the display: the input level, the signed output and the fader.
TEST (WaveformThreads, ProcessorFeedsTheLinkedDisplay)
{
    ProcessorHarness h;
    h.prepare (48000.0, 512);
    auto display = std::make_shared<WaveformComponent> (h.processor());
    {
        const juce::ScopedLock sl (display->bufferLock);
        display->sampleRate = 48000;
        display->primeDelayLines();
        display->updateWindowSize();
    }
    // Linked only after the buffers are set up, so the first block from the processor finds a
    // primed display.
    h.processor().waveformComponent = display;
    // The test does not set the display's isPlaying itself, so the play state has to arrive
    // through the processor; a display that stayed stopped would ignore the feeds.
    h.playHead.playing = true;

    // One second of sound is 48000 samples, more than the 24000 of the window and the 2159-push
    // lag together, so the whole window holds real signal.
    h.render (makeSine (2, 48000, 48000.0, 200.0, 0.5f));
    // Unlinks the processor; the local shared pointer keeps the display alive for the checks.
    h.processor().waveformComponent.reset();

    const auto copies = display->copyTraces();
    ASSERT_EQ ((int) copies.input.size(), 24000);
    // At 200 Hz a cycle takes 240 samples, so the last 1000 hold over four cycles and are sure to
    // include both peaks.
    const auto [inLo, inHi] = std::minmax_element (copies.input.end() - 1000, copies.input.end());
    const auto [outLo, outHi] = std::minmax_element (copies.output.end() - 1000, copies.output.end());
    // The input trace carries a level, so the sine's negative half must not show, and its top
    // stays near the amplitude of 0.5.
    EXPECT_GE (*inLo, 0.0f);
    EXPECT_NEAR (*inHi, 0.5f, 0.01f);
    EXPECT_LT (*outLo, -0.1f) << "the output trace is signed";
    EXPECT_GT (*outHi, 0.1f);
    EXPECT_GT (copies.faderTrace.back(), 0.0f);
}

} // namespace waveform_display_tests
