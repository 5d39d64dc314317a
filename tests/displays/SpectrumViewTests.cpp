// The spectrum view: band arithmetic, frames from fed blocks, the scrolling image and its grid.

#include "displays/FFTVisualizer.h"
#include "displays/SpectrumMath.h"
#include "helpers/BuildPaths.h"
#include "helpers/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace spectrum_view_tests
{

namespace sp = quillmarsh::spectrum;

namespace
{
// A view whose timer a test ticks by hand.
class TickedView : public FFTVisualizer
{
public:
    void tick() { timerCallback(); }

    // Ticks as if the update interval had passed since the last image update.
    void tickNow()
    {
        lastUpdateTime = 0.0;
        timerCallback();
    }
};

std::vector<float> sine (int length, double rate, double hz, float amplitude = 0.5f, int offset = 0)
{
    std::vector<float> v ((size_t) length);
    for (int i = 0; i < length; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (i + offset) / rate);
    return v;
}

// Feeds a signal in host-sized blocks from a separate thread, as the audio thread does.
void feedFromAudioThread (FFTVisualizer& view, const std::vector<float>& signal, double rate, int blockSize = 512)
{
    std::thread ([&] {
        for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, signal.size() - start);
            view.pushSamples (signal.data() + start, signal.data() + start, n, rate);
        }
    }).join();
}

int loudestBin (const std::array<float, 2 * sp::fftSize>& frame)
{
    return (int) (std::max_element (frame.begin(), frame.begin() + sp::numBins) - frame.begin());
}

// The band whose centre lies nearest the frequency, on a log scale.
float nearestBandCentre (float hz)
{
    return *std::min_element (sp::bandCentresHz.begin(), sp::bandCentresHz.end(), [hz] (float a, float b) {
        return std::abs (std::log (a / hz)) < std::abs (std::log (b / hz));
    });
}

float brightness (juce::Colour c) { return c.getBrightness(); }

using Frame = std::vector<float>;

// The frame of one 1024-value block, analysed apart from any view.
Frame referenceFrame (const float* block, double rate)
{
    static juce::dsp::FFT fft (sp::fftOrder);
    static juce::dsp::WindowingFunction<float> hann ((size_t) sp::fftSize, juce::dsp::WindowingFunction<float>::hann, true);
    std::array<float, 2 * sp::fftSize> data {};
    std::copy (block, block + sp::fftSize, data.begin());
    hann.multiplyWithWindowingTable (data.data(), (size_t) sp::fftSize);
    fft.performFrequencyOnlyForwardTransform (data.data());
    sp::weightByFrequency (data.data(), rate);
    sp::flattenToSixthOctaveBands (data.data(), rate);
    return Frame (data.begin(), data.begin() + sp::numBins);
}

Frame frameOf (const std::array<float, 2 * sp::fftSize>& data) { return Frame (data.begin(), data.begin() + sp::numBins); }

std::vector<float> noise (int length, juce::int64 seed)
{
    juce::Random rng (seed);
    std::vector<float> v ((size_t) length);
    for (auto& x : v)
        x = rng.nextFloat() * 2.0f - 1.0f;
    return v;
}

// Records the frames its timer takes.
class RecordingView : public FFTVisualizer
{
public:
    std::vector<Frame> inputFrames, outputFrames;

private:
    void timerCallback() override
    {
        const bool inputReady = inputBlockReady.load();
        const bool outputReady = outputBlockReady.load();
        FFTVisualizer::timerCallback();
        if (inputReady)
            inputFrames.push_back (frameOf (inputFftData));
        if (outputReady)
            outputFrames.push_back (frameOf (outputFftData));
    }
};
} // namespace

//==============================================================================
TEST (SpectrumMath, ImageGeometryFollowsTheHistorySpan)
{
    struct Case { int historyMs, height, rows; };
    for (const auto c : { Case { 100, 128, 12 }, Case { 255, 128, 8 }, Case { 256, 128, 8 }, Case { 1000, 500, 8 },
                          Case { 1100, 512, 8 }, Case { 10000, 512, 5 }, Case { 0, 128, 1 } })
    {
        EXPECT_EQ (sp::imageHeightFor (c.historyMs), c.height) << c.historyMs;
        EXPECT_EQ (sp::rowsPerUpdate (sp::imageHeightFor (c.historyMs), c.historyMs), c.rows) << c.historyMs;
    }
    EXPECT_DOUBLE_EQ (sp::updateIntervalFor (1000), 1.0 / 60.0);
    EXPECT_DOUBLE_EQ (sp::updateIntervalFor (100), 0.016);
    EXPECT_DOUBLE_EQ (sp::updateIntervalFor (10000), 0.1);
}

TEST (SpectrumMath, ColumnsRunLogarithmicallyFrom20HzToNyquist)
{
    struct Case { int x; float nyquist, hz; };
    for (const auto c : { Case { 0, 22050.0f, 20.0f }, Case { 511, 22050.0f, 22050.0f }, Case { 511, 48000.0f, 48000.0f },
                          Case { 0, 48000.0f, 20.0f } })
        EXPECT_NEAR (sp::columnFrequency (c.x, 512, c.nyquist), c.hz, c.hz * 1.0e-4f) << c.x << " " << c.nyquist;

    // The middle column is the geometric mean of the ends.
    EXPECT_NEAR (sp::columnFrequency (1, 3, 22050.0f), std::sqrt (20.0f * 22050.0f), 0.5f);
    EXPECT_NEAR (sp::columnFrequency (5, 1, 22050.0f), 20.0f, 1.0e-3f);
}

TEST (SpectrumMath, BrightnessAndLabels)
{
    struct Level { float magnitude, brightness; };
    for (const auto c : { Level { 0.0f, 0.0f }, Level { 1024.0f, 1.0f }, Level { 1024.0e-3f, 0.4f }, Level { 1.0e9f, 1.0f } })
        EXPECT_NEAR (sp::brightnessFor (c.magnitude), c.brightness, 1.0e-4f) << c.magnitude;

    std::vector<std::string> grid;
    for (const float f : sp::gridFrequenciesHz)
        grid.push_back (sp::gridLabel (f));
    EXPECT_EQ (grid, (std::vector<std::string> { "31", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k", "20k" }));

    EXPECT_EQ (sp::timeLabel (0, 1000), "1000 ms");
    EXPECT_EQ (sp::timeLabel (1, 1000), "750 ms");
    EXPECT_EQ (sp::timeLabel (3, 1100), "275 ms");
    EXPECT_EQ (sp::timeLabel (1, 130), "97 ms");
}

TEST (SpectrumMath, BandsAt44100)
{
    // The last band covers bins 439 to 493 and shares bin 439 with the band below it.
    EXPECT_EQ (sp::bandBins (20066.0f, 44100.0).first, 439);
    EXPECT_EQ (sp::bandBins (20066.0f, 44100.0).last, 493);
    EXPECT_EQ (sp::bandBins (17878.0f, 44100.0).last, 439);
    EXPECT_EQ (sp::bandBins (31.5f, 44100.0).first, 0);
    EXPECT_EQ (sp::bandBins (31.5f, 44100.0).last, 0);

    std::array<float, sp::numBins> m;
    for (int k = 0; k < sp::numBins; ++k)
        m[(size_t) k] = (float) (k * k + 1);
    const auto original = m;
    sp::flattenToSixthOctaveBands (m.data(), 44100.0);

    for (int k = 494; k < sp::numBins; ++k)
        EXPECT_EQ (m[(size_t) k], original[(size_t) k]) << "bins past the last band keep their values";
    for (int k = 440; k <= 493; ++k)
        EXPECT_EQ (m[(size_t) k], m[439]);

    // The last band's mean counts bin 439 as the band below left it (that band's mean, as in bin 438).
    float lastSum = m[438];
    for (int k = 440; k <= 493; ++k)
        lastSum += original[(size_t) k];
    EXPECT_NEAR (m[439], lastSum / 55.0f, m[439] * 1.0e-5f);
}

TEST (SpectrumMath, NoBandAboveNyquist)
{
    // At 38 kHz the 20066 Hz band lies above nyquist although its lower edge is a real bin.
    std::array<float, sp::numBins> m;
    for (int k = 0; k < sp::numBins; ++k)
        m[(size_t) k] = (float) k;
    sp::flattenToSixthOctaveBands (m.data(), 38000.0);

    ASSERT_EQ (sp::bandBins (17878.0f, 38000.0).last, 510);
    EXPECT_EQ (m[510], m[509]);
    EXPECT_EQ (m[511], 511.0f);
}

//==============================================================================
// A sine's frame peaks in the band of its frequency, and so does the image row drawn from it.
TEST (SpectrumView, SinePeaksInItsBandAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const float hz : { 1002.0f, 5027.0f })
        {
            TickedView view;
            feedFromAudioThread (view, sine (sp::fftSize, rate, hz), rate);

            ASSERT_TRUE (view.outputBlockReady.load()) << rate;
            ASSERT_TRUE (view.inputBlockReady.load()) << rate;
            view.analyseReadyBlocks();
            const auto band = sp::bandBins (nearestBandCentre (hz), rate);
            const int peak = loudestBin (view.outputFftData);
            EXPECT_GE (peak, band.first) << rate << " Hz, sine " << hz;
            EXPECT_LE (peak, band.last) << rate << " Hz, sine " << hz;
            EXPECT_EQ (loudestBin (view.inputFftData), peak);

            // Two octaves away the level is far lower.
            const int far = sp::binForFrequency (hz * 4.0f, rate);
            EXPECT_GT (view.outputFftData[(size_t) peak], 30.0f * view.outputFftData[(size_t) far]) << rate << " " << hz;

            view.tickNow();
            EXPECT_FALSE (view.outputBlockReady.load());
            const int w = view.spectrogramImage.getWidth(), h = view.spectrogramImage.getHeight();
            int brightest = 0;
            for (int x = 1; x < w; ++x)
                if (brightness (view.spectrogramImage.getPixelAt (x, h - 1)) > brightness (view.spectrogramImage.getPixelAt (brightest, h - 1)))
                    brightest = x;
            const int columnBin = sp::binForFrequency (sp::columnFrequency (brightest, w, (float) (rate / 2)), rate);
            EXPECT_GE (columnBin, band.first) << rate << " Hz, sine " << hz;
            EXPECT_LE (columnBin, band.last) << rate << " Hz, sine " << hz;
        }
}

TEST (SpectrumView, BlockCompletingBeforeTheFrameIsTakenIsDropped)
{
    TickedView view;
    const double rate = 48000.0;
    view.pushSamples (sine (1024, rate, 1002.0).data(), sine (1024, rate, 1002.0).data(), 1024, rate);
    view.analyseReadyBlocks();
    const int first = loudestBin (view.outputFftData);

    const auto other = sine (1024, rate, 5027.0);
    view.pushSamples (other.data(), other.data(), 1024, rate);
    view.analyseReadyBlocks();
    EXPECT_EQ (loudestBin (view.outputFftData), first) << "the unconsumed frame stays";
    EXPECT_EQ (view.outputFifoIndex, 0) << "the dropped block still ends a block";

    view.tickNow();
    view.pushSamples (other.data(), other.data(), 1024, rate);
    view.analyseReadyBlocks();
    EXPECT_NE (loudestBin (view.outputFftData), first);
}

// Each tick shows the first block completed since the previous tick; the blocks are the
// stream's consecutive 1024 values, and the blocks completed in between are dropped.
TEST (SpectrumView, EachTickShowsTheFirstBlockCompletedSinceTheLastOne)
{
    const double rate = 48000.0;
    const auto input = noise (100 * sp::fftSize, 1), output = noise (100 * sp::fftSize, 2);
    TickedView view;
    juce::Random rng (3);

    size_t fed = 0;
    int waiting = -1; // the block handed over and not yet taken
    int framesChecked = 0;
    while (fed + 3000 < input.size())
    {
        const auto length = (size_t) (rng.nextInt (5) == 0 ? 1 + rng.nextInt (4) : 1 + rng.nextInt (3000));
        view.pushSamples (input.data() + fed, output.data() + fed, (int) length, rate);
        for (auto done = fed / sp::fftSize; done < (fed + length) / sp::fftSize; ++done)
            if (waiting < 0)
                waiting = (int) done;
        fed += length;

        if (rng.nextInt (3) != 0)
            continue;
        view.tickNow();
        if (waiting >= 0)
        {
            const auto at = (size_t) waiting * sp::fftSize;
            ASSERT_EQ (frameOf (view.inputFftData), referenceFrame (input.data() + at, rate)) << "block " << waiting;
            ASSERT_EQ (frameOf (view.outputFftData), referenceFrame (output.data() + at, rate)) << "block " << waiting;
            ++framesChecked;
        }
        EXPECT_FALSE (view.outputBlockReady.load());
        waiting = -1;
    }
    EXPECT_GT (framesChecked, 20);
}

// Fed from another thread while the view's own timer runs: every frame is one whole block of
// the stream, analysed as a block, and later frames come from later blocks.
TEST (SpectrumView, FramesFromAConcurrentFeedAreWholeBlocksInOrder)
{
    const double rate = 48000.0;
    constexpr int blocks = 400;
    const auto input = noise (blocks * sp::fftSize, 4), output = noise (blocks * sp::fftSize, 5);
    std::vector<Frame> inputReference, outputReference;
    for (int b = 0; b < blocks; ++b)
    {
        inputReference.push_back (referenceFrame (input.data() + b * sp::fftSize, rate));
        outputReference.push_back (referenceFrame (output.data() + b * sp::fftSize, rate));
    }

    RecordingView view;
    std::atomic<bool> done { false };
    std::thread audio ([&] {
        juce::Random rng (6);
        for (size_t fed = 0; fed < input.size();)
        {
            const auto length = std::min ((size_t) (1 + rng.nextInt (2000)), input.size() - fed);
            view.pushSamples (input.data() + fed, output.data() + fed, (int) length, rate);
            fed += length;
            std::this_thread::sleep_for (std::chrono::microseconds (1500));
        }
        done = true;
    });
    quillmarsh::test::pumpUntil ([&] { return done.load(); }, 20000);
    audio.join();

    const auto checkInOrder = [] (const std::vector<Frame>& frames, const std::vector<Frame>& reference, const char* side) {
        int previous = -1;
        for (const auto& frame : frames)
        {
            const auto found = std::find (reference.begin() + previous + 1, reference.end(), frame);
            ASSERT_NE (found, reference.end()) << side << ": a frame that is no later block of the stream";
            previous = (int) (found - reference.begin());
        }
    };
    EXPECT_GT (view.outputFrames.size(), 20u);
    checkInOrder (view.inputFrames, inputReference, "input");
    checkInOrder (view.outputFrames, outputReference, "output");
}

TEST (SpectrumView, DcStaysAtTheBottomBins)
{
    TickedView view;
    const std::vector<float> dc (1024, 0.5f);
    view.pushSamples (dc.data(), dc.data(), 1024, 44100.0);
    view.analyseReadyBlocks();

    // Bin 0 keeps the most; bands that share a bin with the band below pass a fading share upwards.
    EXPECT_EQ (loudestBin (view.outputFftData), 0);
    EXPECT_GT (view.outputFftData[0], 256.0f);
    const int oneKilohertz = sp::binForFrequency (1000.0f, 44100.0);
    for (int k = oneKilohertz; k < sp::numBins; ++k)
        ASSERT_LT (view.outputFftData[(size_t) k], 1.0e-2f * view.outputFftData[0]) << k;
}

TEST (SpectrumView, TimerUpdatesOnlyWithANewFrame)
{
    TickedView view;
    const auto before = view.spectrogramImage.createCopy();
    const int bottom = view.spectrogramImage.getHeight() - 1;
    const auto tone = sine (1024, 44100.0, 1002.0);
    const int column = (int) std::round (511.0 * std::log (1002.0 / 20.0) / std::log (22050.0 / 20.0));

    // The first tick with a ready frame updates at once: the clock starts at 0.
    view.pushSamples (tone.data(), tone.data(), 1024, 44100.0);
    view.tick();
    EXPECT_GT (view.lastUpdateTime, 0.0);
    EXPECT_GT (brightness (view.spectrogramImage.getPixelAt (column, bottom)), 0.5f);

    // Without a new frame a tick changes nothing.
    const double stamped = view.lastUpdateTime;
    const auto after = view.spectrogramImage.createCopy();
    view.tick();
    EXPECT_EQ (view.lastUpdateTime, stamped);
    view.tickNow();
    EXPECT_EQ (view.lastUpdateTime, 0.0) << "not stamped again without a frame";
    EXPECT_EQ (view.spectrogramImage.getPixelAt (column, bottom), after.getPixelAt (column, bottom));
    EXPECT_EQ (view.spectrogramImage.getPixelAt (column, bottom - 8), after.getPixelAt (column, bottom - 8));
    EXPECT_NE (after.getPixelAt (column, bottom), before.getPixelAt (column, bottom));

    // Silence scrolls in black rows.
    const std::vector<float> silence (1024, 0.0f);
    view.pushSamples (silence.data(), silence.data(), 1024, 44100.0);
    view.tickNow();
    for (int x = 0; x < view.spectrogramImage.getWidth(); x += 37)
        EXPECT_EQ (brightness (view.spectrogramImage.getPixelAt (x, bottom)), 0.0f) << x;
}

TEST (SpectrumView, UpdateScrollsByTheRowsOfItsSpan)
{
    struct Case { int historyMs, height, rows; };
    for (const auto c : { Case { 1000, 500, 8 }, Case { 100, 128, 12 }, Case { 10000, 512, 5 } })
    {
        TickedView view;
        view.historyMs = c.historyMs;
        view.ensureImageForHistory();
        ASSERT_EQ (view.spectrogramImage.getHeight(), c.height);
        ASSERT_EQ (view.spectrogramImage.getWidth(), 512);

        const auto tone = sine (1024, 44100.0, 1002.0);
        view.pushSamples (tone.data(), tone.data(), 1024, 44100.0);
        view.tickNow();

        const int column = [&] { int best = 0; for (int x = 0; x < 512; ++x) if (brightness (view.spectrogramImage.getPixelAt (x, c.height - 1)) > brightness (view.spectrogramImage.getPixelAt (best, c.height - 1))) best = x; return best; }();
        EXPECT_GT (brightness (view.spectrogramImage.getPixelAt (column, c.height - c.rows)), 0.5f) << c.historyMs;
        EXPECT_EQ (brightness (view.spectrogramImage.getPixelAt (column, c.height - c.rows - 1)), 0.0f) << c.historyMs;

        // The next update moves those rows up by the same amount.
        view.pushSamples (tone.data(), tone.data(), 1024, 44100.0);
        view.tickNow();
        EXPECT_GT (brightness (view.spectrogramImage.getPixelAt (column, c.height - 2 * c.rows)), 0.5f) << c.historyMs;
        EXPECT_EQ (brightness (view.spectrogramImage.getPixelAt (column, c.height - 2 * c.rows - 1)), 0.0f) << c.historyMs;
    }
}

TEST (SpectrumView, ImageIsKeptWhenTheHeightStaysTheSame)
{
    TickedView view;
    view.historyMs = 1100;
    view.ensureImageForHistory();
    const auto tone = sine (1024, 44100.0, 1002.0);
    view.pushSamples (tone.data(), tone.data(), 1024, 44100.0);
    view.tickNow();
    const auto picture = view.spectrogramImage;

    view.historyMs = 5000; // still 512 rows
    view.ensureImageForHistory();
    EXPECT_EQ (view.spectrogramImage, picture);

    view.historyMs = 300;
    view.ensureImageForHistory();
    EXPECT_EQ (view.spectrogramImage.getHeight(), 150);
}

//==============================================================================
TEST (SpectrumPaint, GridLinesSitAtTheirFrequenciesUpToNyquist)
{
    for (const double rate : { 48000.0, 38000.0 })
    {
        TickedView view;
        const std::vector<float> silence (1024, 0.0f);
        view.pushSamples (silence.data(), silence.data(), 1024, rate);
        view.setBounds (0, 0, 620, 300);

        juce::Image image (juce::Image::ARGB, 620, 300, true);
        {
            juce::Graphics g (image);
            view.paint (g);
        }

        const int pw = 600;
        const double nyquist = rate / 2;
        const auto lineX = [&] (double f) { return 10 + (int) std::floor (pw * std::log (f / 20.0) / std::log (nyquist / 20.0)); };
        const auto isLine = [&] (int x) {
            // A faint white line over the black image, one pixel (or two, anti-aliased) wide.
            return brightness (image.getPixelAt (x, 100)) > 0.05f || brightness (image.getPixelAt (x + 1, 100)) > 0.05f;
        };
        EXPECT_TRUE (isLine (lineX (1000.0))) << rate;
        EXPECT_TRUE (isLine (lineX (8000.0))) << rate;
        EXPECT_FALSE (isLine (lineX (1414.0))) << rate;
        EXPECT_EQ (isLine (lineX (20000.0)), rate / 2 >= 20000.0) << rate;
    }
}

// A picture for people: a sine that steps from 1 kHz to 4 kHz, scrolled through the view.
TEST (SpectrumPaint, WritesASpectrogramOfASinePicture)
{
    TickedView view;
    view.setBounds (0, 0, 540, 420);
    const double rate = 48000.0;
    for (int frame = 0; frame < 70; ++frame)
    {
        const auto tone = sine (1024, rate, frame < 35 ? 1000.0 : 4000.0, 0.5f, frame * 1024);
        feedFromAudioThread (view, tone, rate, 256);
        view.tickNow();
    }

    juce::Image image (juce::Image::ARGB, 540, 420, true);
    {
        juce::Graphics g (image);
        view.paint (g);
    }

    const auto file = juce::File (quillmarsh::test::build_paths::binaryDir()).getChildFile ("spectrogram-sine.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));

    // The newest rows show 4 kHz, older ones 1 kHz.
    const int h = view.spectrogramImage.getHeight();
    const auto columnOf = [&] (double hz) { return (int) std::round (511.0 * std::log (hz / 20.0) / std::log (rate / 2 / 20.0)); };
    EXPECT_GT (brightness (view.spectrogramImage.getPixelAt (columnOf (4000.0), h - 1)), 0.6f);
    EXPECT_LT (brightness (view.spectrogramImage.getPixelAt (columnOf (1000.0), h - 1)), 0.6f);
    EXPECT_GT (brightness (view.spectrogramImage.getPixelAt (columnOf (1000.0), h / 4)), 0.6f);
}

// The view keeps its spectrogram stretched to its size between paints: every paint still shows
// the picture as it is now, after an update, after the owner puts in a new picture (a new
// history), and after a resize.
TEST (SpectrumView, EveryPaintShowsThePictureAsItIsNow)
{
    TickedView view;
    view.setSize (300, 220);
    const auto paintedBrightness = [&view] (float xFraction) {
        juce::Image screen (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (screen);
        view.paint (g);
        // Just above the image's bottom edge, where the newest rows are.
        return brightness (screen.getPixelAt (10 + (int) (xFraction * (float) (view.getWidth() - 20)), view.getHeight() - 20));
    };
    const auto tone = sine (1024, 44100.0, 1002.0);
    const float toneColumn = (float) (std::log (1002.0 / 20.0) / std::log (22050.0 / 20.0));

    // Over a black picture only the grid shows there.
    const float black = paintedBrightness (toneColumn);
    view.pushSamples (tone.data(), tone.data(), 1024, 44100.0);
    view.tickNow();
    EXPECT_GT (paintedBrightness (toneColumn), black + 0.3f) << "an update shows at the next paint";
    EXPECT_GT (paintedBrightness (toneColumn), black + 0.3f) << "and at the one after";

    // The owner puts in a new, black picture: the next paint shows it.
    view.spectrogramImage = juce::Image (juce::Image::ARGB, 512, 128, true);
    view.spectrogramImage.clear (view.spectrogramImage.getBounds(), juce::Colours::black);
    EXPECT_EQ (paintedBrightness (toneColumn), black);

    view.pushSamples (tone.data(), tone.data(), 1024, 44100.0);
    view.tickNow();
    EXPECT_GT (paintedBrightness (toneColumn), black + 0.3f);
    view.setSize (180, 300);
    EXPECT_GT (paintedBrightness (toneColumn), black + 0.3f) << "after a resize";
}

TEST (SpectrumView, SilenceOverAFreshPictureChangesNothingAndAFaintToneStillShows)
{
    TickedView view;
    const auto fresh = view.spectrogramImage.createCopy();
    const int version = view.spectrogramVersion;
    const std::vector<float> silence (1024, 0.0f);
    view.pushSamples (silence.data(), silence.data(), 1024, 44100.0);
    view.tickNow();
    EXPECT_EQ (view.spectrogramVersion, version) << "a fresh picture is black all through";

    // About -90 dBFS: dim, but not black.
    const auto faint = sine (1024, 44100.0, 1002.0, 3.0e-5f);
    const int column = (int) std::round (511.0 * std::log (1002.0 / 20.0) / std::log (22050.0 / 20.0));
    const int bottom = view.spectrogramImage.getHeight() - 1;
    view.pushSamples (faint.data(), faint.data(), 1024, 44100.0);
    view.tickNow();
    EXPECT_GT (view.spectrogramVersion, version);
    EXPECT_GT (brightness (view.spectrogramImage.getPixelAt (column, bottom)), 0.0f);
    EXPECT_EQ (brightness (fresh.getPixelAt (column, bottom)), 0.0f);
}

namespace
{
// One wake-up of the message thread is one round: the first tick in it opens the round, and a
// message posted then closes it, as the thread only reads its next message once the timers it
// woke for have all run. Counting rounds rather than milliseconds keeps the check true on a
// loaded machine, where the views' own work can spread one round over several milliseconds.
int roundsSoFar = 0;
bool roundOpen = false;

// Notes when, and in which round, the shared timer ticks it.
class TimedView : public FFTVisualizer
{
public:
    std::vector<double> ticks;
    std::vector<int> rounds;

private:
    void timerCallback() override
    {
        if (! roundOpen)
        {
            roundOpen = true;
            ++roundsSoFar;
            juce::MessageManager::callAsync ([] { roundOpen = false; });
        }
        ticks.push_back (juce::Time::getMillisecondCounterHiRes());
        rounds.push_back (roundsSoFar);
        FFTVisualizer::timerCallback();
    }
};

} // namespace

TEST (SpectrumView, ViewsTickTogetherAndAnUnfedViewRestsUntilItsFirstBlock)
{
    using quillmarsh::test::pumpMessages;
    using quillmarsh::test::pumpUntil;
    const auto tone = sine (1024, 44100.0, 1002.0);
    const auto pumpFeeding = [&] (std::initializer_list<TimedView*> fed, int milliseconds) {
        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            for (auto* v : fed)
                v->pushSamples (tone.data(), tone.data(), 1024, 44100.0);
            pumpMessages (10);
        }
    };

    TimedView first, unfed;
    // Made half a period after the first one ticked, yet ticked in the same round as it. (A timer
    // of 1 ms keeps the framework's clock of timers fresh, so a timer of its own would run apart.)
    ASSERT_TRUE (pumpUntil ([&] { return ! first.ticks.empty(); }, 2000, 1));
    struct Busy : juce::Timer { void timerCallback() override {} } busy;
    busy.startTimer (1);
    pumpMessages (8);
    TimedView second;
    busy.stopTimer();
    pumpFeeding ({ &first, &second }, 1300);

    ASSERT_GE (first.ticks.size(), 20u);
    int together = 0;
    for (const int r : second.rounds)
        together += std::find (first.rounds.begin(), first.rounds.end(), r) != first.rounds.end() ? 1 : 0;
    EXPECT_GE (together, (int) second.rounds.size() - 1) << "one timer wakes the thread for all views";

    // Past its first second of ticks (a second of 16 ms ticks) without a block, the unfed view
    // looks only every sixteenth tick. Counted in ticks, not in milliseconds: a loaded machine
    // ticks late.
    constexpr size_t unfedTicksBeforeResting = 1000 / 16;
    const auto feedWhileFirstTicks = [&] (size_t moreTicks) {
        const auto target = first.ticks.size() + moreTicks;
        return pumpUntil (
            [&] {
                for (auto* v : { &first, &second })
                    v->pushSamples (tone.data(), tone.data(), 1024, 44100.0);
                return first.ticks.size() >= target;
            },
            60000, 10);
    };
    ASSERT_TRUE (pumpUntil (
        [&] {
            for (auto* v : { &first, &second })
                v->pushSamples (tone.data(), tone.data(), 1024, 44100.0);
            return unfed.ticks.size() > unfedTicksBeforeResting;
        },
        60000, 10));
    constexpr size_t window = 48;
    const auto unfedBefore = unfed.ticks.size();
    ASSERT_TRUE (feedWhileFirstTicks (window));
    EXPECT_LE (unfed.ticks.size() - unfedBefore, window / 16 + 1);

    // Its first block wakes it for good.
    unfed.pushSamples (tone.data(), tone.data(), 1024, 44100.0);
    ASSERT_TRUE (pumpUntil ([&] { return ! unfed.outputBlockReady.load(); }));
    const auto awakeFrom = unfed.ticks.size();
    ASSERT_TRUE (feedWhileFirstTicks (24));
    EXPECT_GE (unfed.ticks.size() - awakeFrom, 20u);
}

} // namespace spectrum_view_tests
