#include "displays/FFTVisualizer.h"

#include "displays/AxisLabels.h"
#include "displays/ImageStretch.h"
#include "platform/FontPicker.h"
#include "util/TickedSet.h"

#include <algorithm>

namespace sp = quillmarsh::spectrum;

namespace
{
constexpr int timerIntervalMs = 16;
// A resting view ticks once in this many ticks: every 256 ms.
constexpr int restingTickRatio = 16;
constexpr int unfedTicksBeforeResting = 1000 / timerIntervalMs;
constexpr int margin = 10;
constexpr int imageBottomGap = 8;
constexpr int gridLines = 4;
constexpr float labelFontHeight = 12.0f;
constexpr float frequencyLabelGap = 4.0f;
const juce::Colour gridColour = juce::Colours::white.withAlpha ((juce::uint8) 0x33);
const juce::Colour labelColour = juce::Colours::lightgrey;
} // namespace

namespace quillmarsh::displays
{
// The one timer every spectrum view ticks from. While some view is awake it runs at 16 ms and a
// resting view takes every sixteenth tick; once every view rests it runs at 256 ms.
class SpectrumTicker : private juce::Timer
{
public:
    ~SpectrumTicker() override { stopTimer(); }

    void add (FFTVisualizer& view)
    {
        views.add (view);
        if (getTimerInterval() != timerIntervalMs)
            startTimer (timerIntervalMs);
    }

    void remove (FFTVisualizer& view)
    {
        views.remove (view);
        if (views.empty())
            stopTimer();
    }

private:
    void timerCallback() override
    {
        const bool fast = getTimerInterval() == timerIntervalMs;
        round = (round + 1) % restingTickRatio;
        bool anyAwake = false;
        views.forEach ([&] (FFTVisualizer& view) {
            if (! (view.isResting() && fast && round != 0))
                view.timerCallback();
            anyAwake = anyAwake || ! view.isResting();
        });
        const int wanted = anyAwake ? timerIntervalMs : timerIntervalMs * restingTickRatio;
        if (! views.empty() && wanted != getTimerInterval())
            startTimer (wanted);
    }

    quillmarsh::TickedSet<FFTVisualizer> views;
    int round = 0;
};
} // namespace quillmarsh::displays

FFTVisualizer::FFTVisualizer()
{
    ensureImageForHistory();
    ticker->add (*this);
}

FFTVisualizer::~FFTVisualizer()
{
    ticker->remove (*this);
}

bool FFTVisualizer::isResting() const noexcept
{
    return ! everFed && unfedTicks >= unfedTicksBeforeResting;
}

//==============================================================================
void FFTVisualizer::pushSamples (const float* input, const float* output, int count, double rate)
{
    if (std::isfinite (rate) && rate > 0.0)
        sampleRate.store (rate, std::memory_order_relaxed);

    // The sides are independent series, so a block is collected side by side.
    if (input != nullptr)
        collect (input, count, inputFifo, inputFifoIndex, inputBlock, inputBlockReady);
    if (output != nullptr)
        collect (output, count, outputFifo, outputFifoIndex, outputBlock, outputBlockReady);
}

void FFTVisualizer::pushInputSample (float value) noexcept
{
    collect (&value, 1, inputFifo, inputFifoIndex, inputBlock, inputBlockReady);
}

void FFTVisualizer::pushOutputSample (float value) noexcept
{
    collect (&value, 1, outputFifo, outputFifoIndex, outputBlock, outputBlockReady);
}

void FFTVisualizer::collect (const float* values, int count, std::array<float, fftSize>& fifo, int& index,
                             HandedOverBlock& block, std::atomic<bool>& ready) noexcept
{
    for (int i = 0; i < count && index < fftSize;)
    {
        const int n = juce::jmin (count - i, fftSize - index);
        std::copy (values + i, values + i + n, fifo.begin() + index);
        index += n;
        i += n;
        if (index < fftSize)
            return;

        index = 0;
        // The timer still holds the previous block: this one is dropped.
        if (ready.load (std::memory_order_acquire))
            continue;

        block.values = fifo;
        block.sampleRate = sampleRate.load (std::memory_order_relaxed);
        ready.store (true, std::memory_order_release);
    }
}

void FFTVisualizer::analyseReadyBlocks() noexcept
{
    if (inputBlockReady.load (std::memory_order_acquire))
        analyse (inputBlock, inputFftData);
    if (outputBlockReady.load (std::memory_order_acquire))
        analyse (outputBlock, outputFftData);
}

void FFTVisualizer::analyse (const HandedOverBlock& block, std::array<float, 2 * fftSize>& fftData) noexcept
{
    // Silence transforms, weighs and flattens to zeros: the frame is known without the work.
    if (std::all_of (block.values.begin(), block.values.end(), [] (float v) { return v == 0.0f; }))
    {
        std::fill (fftData.begin(), fftData.end(), 0.0f);
        return;
    }

    std::copy (block.values.begin(), block.values.end(), fftData.begin());
    window.multiplyWithWindowingTable (fftData.data(), (size_t) fftSize);
    forwardFFT.performFrequencyOnlyForwardTransform (fftData.data());

    sp::weightByFrequency (fftData.data(), block.sampleRate);
    sp::flattenToSixthOctaveBands (fftData.data(), block.sampleRate);
}

void FFTVisualizer::flattenToOctaveBands (float* magnitudes) const noexcept
{
    sp::flattenToSixthOctaveBands (magnitudes, sampleRate.load (std::memory_order_relaxed));
}

//==============================================================================
void FFTVisualizer::ensureImageForHistory()
{
    const int height = sp::imageHeightFor (historyMs);
    if (spectrogramImage.isValid() && spectrogramImage.getHeight() == height)
        return;

    spectrogramImage = juce::Image (juce::Image::ARGB, sp::imageWidth, height, false);
    spectrogramImage.clear (spectrogramImage.getBounds(), juce::Colours::black);
    // Black all through: silence scrolled over it changes nothing.
    blackCountedImage = spectrogramImage;
    blackRowsAtBottom = height;
}

void FFTVisualizer::timerCallback()
{
    const bool inputReady = inputBlockReady.load (std::memory_order_acquire);
    const bool outputReady = outputBlockReady.load (std::memory_order_acquire);

    // A view nothing has fed for its first second (the editor keeps one that is never fed) rests
    // and only looks now and then; the first block it finds puts it on its 16 ms steps for good.
    if (! inputReady && ! outputReady && ! everFed)
    {
        unfedTicks = juce::jmin (unfedTicks + 1, unfedTicksBeforeResting);
        return;
    }
    everFed = true;
    if (! inputReady && ! outputReady)
        return;

    // Only the sides found ready: a block handed over since belongs to the next tick.
    if (inputReady)
        analyse (inputBlock, inputFftData);
    if (outputReady)
        analyse (outputBlock, outputFftData);

    const bool imageChanged = displayMode == 1 && outputReady && updateSpectrogramWithTimeSync();

    // A frame that left the picture as it was (silence over a black image, or an update not due
    // yet) is not painted again; neither is a view that is not on screen.
    const double rate = sampleRate.load (std::memory_order_relaxed);
    if ((imageChanged || rate != paintedSampleRate) && showing.check (*this))
        repaint();

    if (inputReady)
        inputBlockReady.store (false, std::memory_order_release);
    if (outputReady)
        outputBlockReady.store (false, std::memory_order_release);
}

bool FFTVisualizer::updateSpectrogramWithTimeSync()
{
    if (! spectrogramImage.isValid())
        return false;

    const double now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    if (now - lastUpdateTime < sp::updateIntervalFor (historyMs))
        return false;

    const int w = spectrogramImage.getWidth();
    const int h = spectrogramImage.getHeight();
    if (w <= 0 || h <= 0)
        return false;

    const double rate = sampleRate.load (std::memory_order_relaxed);
    const auto nyquist = (float) (0.5 * rate);
    const int rows = sp::rowsPerUpdate (h, historyMs);

    // The newest frame's row, worked out before anything moves. Brightness grows with the
    // magnitude, so a frame whose loudest bin shows black (silence) gives a black row at once.
    bool rowIsBlack = true;
    float loudest = 0.0f; // a bin that is not a number shows black, and is left out here too
    for (int bin = 0; bin < sp::numBins; ++bin)
        loudest = std::max (loudest, outputFftData[(size_t) bin]);
    if (nyquist > 0.0f && sp::brightnessFor (loudest) > 0.0f)
    {
        const int columns = juce::jmin (w, (int) newestRow.size());
        if (columnBinsWidth != w || columnBinsRate != rate)
        {
            columnBins.resize ((size_t) columns);
            for (int x = 0; x < columns; ++x)
                columnBins[(size_t) x] = sp::binForFrequency (sp::columnFrequency (x, w, nyquist), rate);
            columnBinsWidth = w;
            columnBinsRate = rate;
        }
        for (int x = 0; x < columns; ++x)
        {
            const float level = sp::brightnessFor (outputFftData[(size_t) columnBins[(size_t) x]]);
            newestRow[(size_t) x] = juce::Colour::fromHSV ((float) x / (float) w, 1.0f, level, 1.0f);
            rowIsBlack = rowIsBlack && newestRow[(size_t) x] == juce::Colours::black;
        }
    }
    else
    {
        std::fill (newestRow.begin(), newestRow.end(), juce::Colours::black);
    }

    // Black scrolled over an image that is black all through leaves every pixel as it was.
    if (spectrogramImage != blackCountedImage)
    {
        blackCountedImage = spectrogramImage;
        blackRowsAtBottom = 0;
    }
    if (nyquist > 0.0f && rowIsBlack && blackRowsAtBottom >= h)
    {
        lastUpdateTime = now;
        return false;
    }

    // From here on the picture changes: its stretched copy is made again at the next paint.
    ++spectrogramVersion;
    if (rows > 0 && rows < h)
        spectrogramImage.moveImageSection (0, 0, 0, rows, w, h - rows);

    if (nyquist <= 0.0f)
    {
        blackRowsAtBottom = 0;
        return true;
    }

    // Every new row shows the newest frame.
    juce::Image::BitmapData pixels (spectrogramImage, juce::Image::BitmapData::writeOnly);
    for (int x = 0; x < w && x < (int) newestRow.size(); ++x)
        for (int r = juce::jmax (0, h - rows); r < h; ++r)
            pixels.setPixelColour (x, r, newestRow[(size_t) x]);

    blackRowsAtBottom = rowIsBlack ? juce::jmin (h, blackRowsAtBottom + juce::jmax (rows, 0)) : 0;
    lastUpdateTime = now;
    return true;
}

//==============================================================================
void FFTVisualizer::paint (juce::Graphics& g)
{
    paintedSampleRate = sampleRate.load (std::memory_order_relaxed);

    const int pw = juce::jmax (0, getWidth() - 2 * margin);
    const int ph = juce::jmax (0, getHeight() - 2 * margin);

    g.fillAll (juce::Colours::black);

    if (spectrogramImage.isValid())
    {
        // The image stretched to the view at the screen's pixels, then shown as it is: the
        // renderer's general stretch cost more than every other part of the open analyzer.
        const juce::Rectangle<float> area ((float) margin, (float) margin, (float) pw, (float) (ph - imageBottomGap));
        const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
        const int width = juce::roundToInt (area.getWidth() * scale), height = juce::roundToInt (area.getHeight() * scale);
        if (width > 0 && height > 0)
        {
            // Views over or beside the waveform are painted with it at every frame; the stretch
            // is made again only when the picture or the size changed.
            const bool resized = stretchedImage.getWidth() != width || stretchedImage.getHeight() != height;
            if (resized)
                stretchedImage = juce::Image (juce::Image::ARGB, width, height, false);
            if (resized || stretchedFrom != spectrogramImage || stretchedVersion != spectrogramVersion)
            {
                quillmarsh::displays::stretchImage (spectrogramImage, stretchedImage);
                stretchedFrom = spectrogramImage;
                stretchedVersion = spectrogramVersion;
            }
            g.drawImageTransformed (stretchedImage, juce::AffineTransform::scale (1.0f / scale).translated (area.getX(), area.getY()));
        }
    }

    g.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (labelFontHeight)));

    // Time grid: the bottom line is the full span back, the top line now.
    for (int i = 0; i <= gridLines; ++i)
    {
        const float y = (float) (ph + 2) - (float) i * (float) (ph - imageBottomGap) / (float) gridLines;
        g.setColour (gridColour);
        g.drawLine ((float) margin, y, (float) (pw + margin), y, 1.0f);

        if (i < gridLines)
        {
            g.setColour (labelColour);
            g.drawText (sp::timeLabel (i, historyMs), juce::Rectangle<int> (pw - 40, (int) (y - 6.0f), 48, 12),
                        juce::Justification::centredRight, true);
        }
    }

    const double nyquist = 0.5 * sampleRate.load (std::memory_order_relaxed);
    juce::StringArray texts;
    std::vector<quillmarsh::displays::AxisLabel> labels;
    for (const float f : sp::gridFrequenciesHz)
    {
        if (f < sp::lowestColumnHz || f > nyquist)
            continue;

        const auto x = (float) (margin + pw * std::log (f / sp::lowestColumnHz) / std::log (nyquist / sp::lowestColumnHz));
        g.setColour (gridColour);
        g.drawLine (x, (float) margin, x, (float) (ph + 2), 1.0f);
        texts.add (sp::gridLabel (f));
        labels.push_back ({ x, g.getCurrentFont().getStringWidthFloat (texts[texts.size() - 1]) });
    }

    // Close lines (16k and 20k) would print their labels over each other: a label that does
    // not fit is left out, and the end labels stay inside the view.
    const auto placed = quillmarsh::displays::placeAxisLabels (labels, { 0.0f, (float) getWidth() }, frequencyLabelGap);
    g.setColour (labelColour);
    for (size_t i = 0; i < placed.size(); ++i)
        if (placed[i])
            g.drawText (texts[(int) i], juce::Rectangle<float> (placed[i]->getStart(), (float) (ph + 6), placed[i]->getLength(), labelFontHeight),
                        juce::Justification::centred, false);
}
