#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

// Arithmetic of the spectrum view: bands, weighting, image geometry and pixel levels.
namespace quillmarsh::spectrum
{
inline constexpr int fftOrder = 10;
inline constexpr int fftSize = 1 << fftOrder;
inline constexpr int numBins = fftSize / 2;

inline constexpr float weightingReferenceHz = 31.5f;
inline constexpr float halfBandRatio = 1.0594631f; // one twelfth of an octave
inline constexpr float lowestColumnHz = 20.0f;
inline constexpr double silenceDb = -100.0;
inline constexpr double levelFloor = 1.0e-8;

inline constexpr int imageWidth = 512;
inline constexpr int shortHistoryImageHeight = 128;
inline constexpr int shortHistoryLimitMs = 256;
inline constexpr int tallestImageHeight = 512;

// Centres of the sixth-octave bands, in hertz.
inline constexpr std::array<float, 57> bandCentresHz {
    31.5f, 35.4f, 39.7f, 44.5f, 50.0f, 56.1f, 63.0f, 70.7f, 79.4f, 89.1f, 100.0f, 112.2f, 125.9f, 141.3f,
    158.5f, 177.8f, 199.5f, 224.0f, 251.2f, 282.0f, 316.5f, 355.1f, 398.4f, 447.2f, 501.9f, 563.2f, 632.0f,
    709.1f, 795.8f, 893.0f, 1002.0f, 1124.0f, 1261.0f, 1415.0f, 1587.0f, 1781.0f, 1999.0f, 2243.0f, 2517.0f,
    2825.0f, 3170.0f, 3557.0f, 3992.0f, 4480.0f, 5027.0f, 5642.0f, 6332.0f, 7105.0f, 7974.0f, 8949.0f,
    10044.0f, 11272.0f, 12649.0f, 14195.0f, 15930.0f, 17878.0f, 20066.0f
};

// Frequencies of the grid lines, in hertz.
inline constexpr std::array<float, 11> gridFrequenciesHz {
    31.5f, 63.0f, 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f, 20000.0f
};

// The bins a band averages; empty (first > last) when it lies past the last bin.
struct BinRange
{
    int first = 0, last = -1;
    [[nodiscard]] bool isEmpty() const noexcept { return first > last; }
};

[[nodiscard]] inline BinRange bandBins (float centreHz, double sampleRate) noexcept
{
    const auto toBin = [sampleRate] (float hz) { return (int) (hz * (float) fftSize / (float) sampleRate); };
    BinRange r { toBin (centreHz / halfBandRatio), toBin (centreHz * halfBandRatio) };
    if (r.first >= numBins || r.first > r.last)
        return {};
    r.last = std::max (r.first, std::min (r.last, numBins - 1));
    return r;
}

// Raises bins 1 to 511 by 3 dB per octave relative to 31.5 Hz; bin 0 keeps its value.
inline void weightByFrequency (float* magnitudes, double sampleRate) noexcept
{
    for (int k = 0; k < numBins; ++k)
    {
        const auto f = (float) ((double) k * sampleRate / (double) fftSize);
        if (f > 0.0f)
            magnitudes[k] *= std::sqrt (f / weightingReferenceHz);
    }
}

// Replaces bins 0 to 511 by their sixth-octave band means, band after band, each band
// seeing the bins as the earlier bands left them. Bins no band reaches keep their values.
inline void flattenToSixthOctaveBands (float* magnitudes, double sampleRate) noexcept
{
    std::array<float, numBins> work;
    std::copy (magnitudes, magnitudes + numBins, work.begin());
    const auto nyquist = (float) (0.5 * sampleRate);

    for (const float fc : bandCentresHz)
    {
        if (fc > nyquist)
            break;

        const auto bins = bandBins (fc, sampleRate);
        if (bins.isEmpty())
            continue;

        float sum = 0.0f;
        for (int k = bins.first; k <= bins.last; ++k)
            sum += work[(size_t) k];
        const float mean = sum / (float) (bins.last - bins.first + 1);
        std::fill (work.begin() + bins.first, work.begin() + bins.last + 1, mean);
    }

    std::copy (work.begin(), work.end(), magnitudes);
}

// Height of the spectrogram for a history span: 128 below 256 ms, else ms / 2 up to 512.
[[nodiscard]] constexpr int imageHeightFor (int historyMs) noexcept
{
    return historyMs < shortHistoryLimitMs ? shortHistoryImageHeight : std::min (historyMs / 2, tallestImageHeight);
}

// Seconds between image updates: a sixtieth of the span, within 16 to 100 ms.
[[nodiscard]] inline double updateIntervalFor (int historyMs) noexcept
{
    return std::clamp (historyMs / 1000.0 / 60.0, 0.016, 0.1);
}

// Rows one update scrolls in: 8 at 1000 ms (500 rows), 12 at 100 ms, 5 at 10000 ms.
[[nodiscard]] inline int rowsPerUpdate (int imageHeight, int historyMs) noexcept
{
    const double span = historyMs / 1000.0;
    const int n = span > 0.0 ? (int) (imageHeight * updateIntervalFor (historyMs) / span) : 0;
    const int a = n <= 0 ? 1 : std::min (n, imageHeight / 10);
    int rows = a <= 0 ? 1 : std::min (a, imageHeight / 4);
    if (rows >= imageHeight)
        rows = imageHeight / 4;
    return rows;
}

// Frequency shown by column x: logarithmic from 20 Hz at the left to nyquist at the right.
[[nodiscard]] inline float columnFrequency (int x, int width, float nyquist) noexcept
{
    const float t = width < 2 ? 0.0f : (float) x / (float) (width - 1);
    return std::pow (10.0f, std::log10 (lowestColumnHz) + t * (std::log10 (nyquist) - std::log10 (lowestColumnHz)));
}

[[nodiscard]] inline int binForFrequency (float hz, double sampleRate) noexcept
{
    return std::clamp ((int) (hz * (float) fftSize / (float) sampleRate), 0, numBins - 1);
}

// Pixel brightness 0..1 of a magnitude: -100 dB and below is black, 0 dB full.
[[nodiscard]] inline float brightnessFor (float magnitude) noexcept
{
    const double v = magnitude / (double) fftSize + levelFloor;
    const double db = v > 0.0 ? std::max (20.0 * std::log10 (v), silenceDb) : silenceDb;
    return (float) std::clamp ((db - silenceDb) / -silenceDb, 0.0, 1.0);
}
// Label of a grid line: whole hertz, or whole kilohertz with "k" from 1000 Hz on.
[[nodiscard]] inline std::string gridLabel (float hz)
{
    return hz >= 1000.0f ? std::to_string ((int) (hz / 1000.0f)) + "k" : std::to_string ((int) hz);
}

// Label of time line i, counted from the bottom line, which shows the full span.
[[nodiscard]] inline std::string timeLabel (int line, int historyMs)
{
    return std::to_string ((int) ((1.0 - line / 4.0) * historyMs)) + " ms";
}
} // namespace quillmarsh::spectrum
