// The analyzer's own image stretch against the framework's: the same picture at every size the
// views take, larger and smaller than the spectrogram, at whole and fractional ratios.

#include "displays/ImageStretch.h"
#include "displays/SpectrumMath.h"
#include "helpers/PixelProbe.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace image_stretch_tests
{

namespace
{
// A spectrogram-like source: rows of hues whose brightness changes from row to row and column
// to column, with hard edges where a band starts, so that interpolation shows.
juce::Image spectrogramLike (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Random random (7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float level = (x / 16 + y / 5) % 3 == 0 ? random.nextFloat() : 0.2f * (float) ((x + y) % 5);
            image.setPixelAt (x, y, juce::Colour::fromHSV ((float) x / (float) width, 1.0f, level, 1.0f));
        }
    return image;
}

// The largest difference of any channel of any pixel.
int largestStep (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const int step : { std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                    std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) })
                largest = juce::jmax (largest, step);
        }
    return largest;
}
} // namespace

TEST (ImageStretch, MatchesTheFrameworksStretchAtEverySize)
{
    namespace sp = quillmarsh::spectrum;
    const juce::Image sources[] = { spectrogramLike (sp::imageWidth, sp::tallestImageHeight),
                                    spectrogramLike (sp::imageWidth, sp::shortHistoryImageHeight) };
    struct Size { int width, height; };
    // The docked and floating analyzers, a mini window, a HiDPI view and a view larger than the image.
    const Size sizes[] = { { 260, 392 }, { 380, 180 }, { 97, 33 }, { 520, 784 }, { 1024, 600 }, { 512, 512 } };

    for (const auto& source : sources)
        for (const auto size : sizes)
        {
            SCOPED_TRACE (juce::String (source.getHeight()) + " rows to " + juce::String (size.width) + " x " + juce::String (size.height));
            juce::Image framework (juce::Image::ARGB, size.width, size.height, true);
            {
                juce::Graphics g (framework);
                g.drawImage (source, framework.getBounds().toFloat());
            }
            juce::Image ours (juce::Image::ARGB, size.width, size.height, true);
            quillmarsh::displays::stretchImage (source, ours);

            // The framework steps through each line in fixed point and lands a 256th of a pixel
            // off here and there: up to two levels where neighbouring pixels differ most.
            EXPECT_LE (largestStep (framework, ours), 2);

            // The docked analyzer's size, side by side: the renderer's stretch left, ours right.
            if (size.width == 260 && source.getHeight() == sp::tallestImageHeight)
            {
                juce::Image sheet (juce::Image::RGB, 2 * size.width + 12, size.height, true);
                juce::Graphics g (sheet);
                g.fillAll (juce::Colour (0xFF3A3A3A));
                g.drawImageAt (framework, 0, 0);
                g.drawImageAt (ours, size.width + 12, 0);
                EXPECT_TRUE (quillmarsh::test::writePng (sheet, "editor-cost/analyzer-stretch.png"));
            }
        }
}

} // namespace image_stretch_tests
