#pragma once

#include "displays/ShowingState.h"
#include "displays/SpectrumMath.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace quillmarsh::displays
{
class SpectrumTicker;
}

// Scrolling spectrogram of the signal the processor feeds it.
//
// The feeding thread only collects each side's values into blocks of 1024 and hands a finished
// block over through the side's ready flag, in fixed storage and without locks; a block that
// completes while the previous one is still unconsumed is dropped. The view's 16 ms tick
// windows, transforms, weights and flattens the handed-over blocks into frames and turns the
// newest output-side frame into rows of a scrolling image.
//
// All views tick from one shared timer: a timer each would wake the message thread once per view
// and period, each at its own moment, and an editor keeps three views.
class FFTVisualizer : public juce::Component
{
public:
    FFTVisualizer();
    ~FFTVisualizer() override;

    // Audio thread: one block of signed input-side and output-side samples, at the rate
    // they were processed at.
    void pushSamples (const float* input, const float* output, int count, double sampleRate);

    // Audio thread (or any single feeding thread): one value of a side.
    void pushInputSample (float value) noexcept;
    void pushOutputSample (float value) noexcept;

    // Replaces bins 0 to 511 by their sixth-octave band means at the view's rate.
    void flattenToOctaveBands (float* magnitudes) const noexcept;

    // Message thread: turns the blocks waiting behind a set ready flag into the sides' frames
    // (inputFftData, outputFftData); the timer does this before it uses them.
    void analyseReadyBlocks() noexcept;

    // Message thread: scrolls the image and writes the newest output frame into it, paced by the
    // clock; true when a pixel of the image may have changed.
    bool updateSpectrogramWithTimeSync();

    // Message thread: when the image is missing or not of the height historyMs asks for, a
    // new one of that height in opaque black (the old picture is then lost).
    void ensureImageForHistory();

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void paint (juce::Graphics& g) override;
    void resized() override {}

    std::function<void (int)> onTimeWindowChanged;

    static constexpr int fftSize = quillmarsh::spectrum::fftSize;

    juce::dsp::FFT forwardFFT { quillmarsh::spectrum::fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true };

    // Feeding thread: values collected since the last full block.
    std::array<float, fftSize> inputFifo {};
    std::array<float, fftSize> outputFifo {};
    // Message thread: the frames; after analysis entries 0 to 511 hold the finished magnitudes.
    std::array<float, 2 * fftSize> inputFftData {};
    std::array<float, 2 * fftSize> outputFftData {};
    int inputFifoIndex = 0;
    int outputFifoIndex = 0;

    // Maps bins to hertz; the processor passes its real rate with every block.
    std::atomic<double> sampleRate { 44100.0 };
    // Set (release) by the feeding thread when it hands over a block, cleared (release) by the
    // timer once the frame made from it is used; each side's block belongs to the thread the
    // flag names.
    std::atomic<bool> inputBlockReady { false };
    std::atomic<bool> outputBlockReady { false };

    // Message thread.
    int historyMs = 1000;
    int displayMode = 1;
    juce::Image spectrogramImage;
    // Counts the view's own changes of spectrogramImage's pixels.
    int spectrogramVersion = 0;
    double lastUpdateTime = 0.0;

protected:
    // Message thread, every 16 ms (every 256 ms while resting); protected so a subclass can
    // drive ticks by hand.
    virtual void timerCallback();

private:
    friend class quillmarsh::displays::SpectrumTicker;

    // A view nothing has fed since its first second looks for blocks only now and then.
    [[nodiscard]] bool isResting() const noexcept;

    // A finished block handed from the feeding thread to the timer, with the rate it came at.
    struct HandedOverBlock
    {
        std::array<float, fftSize> values {};
        double sampleRate = 44100.0;
    };

    void collect (const float* values, int count, std::array<float, fftSize>& fifo, int& index,
                  HandedOverBlock& block, std::atomic<bool>& ready) noexcept;
    void analyse (const HandedOverBlock& block, std::array<float, 2 * fftSize>& fftData) noexcept;

    HandedOverBlock inputBlock, outputBlock;

    // Message thread: the row an update writes, and how many rows at the bottom of the image
    // named are black (all of them once silence has scrolled through).
    std::array<juce::Colour, quillmarsh::spectrum::imageWidth> newestRow {};
    // The frame's bin each column of the row shows, for the image width and rate named.
    std::vector<int> columnBins;
    int columnBinsWidth = 0;
    double columnBinsRate = 0.0;
    juce::Image blackCountedImage;
    int blackRowsAtBottom = 0;
    // The rate whose grid the view last painted.
    double paintedSampleRate = 0.0;

    quillmarsh::displays::ShowingState showing;

    // The spectrogram at the view's size in screen pixels, and the picture it was made from:
    // the image itself and how often this view had changed it then.
    juce::Image stretchedImage, stretchedFrom;
    int stretchedVersion = -1;

    // Set by the tick once a block was handed over.
    bool everFed = false;
    int unfedTicks = 0;

    juce::SharedResourcePointer<quillmarsh::displays::SpectrumTicker> ticker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTVisualizer)
};
