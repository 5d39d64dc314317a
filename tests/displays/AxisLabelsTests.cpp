// Labels along an axis: placed under their lines, inside the view, never over each other; and
// the analyzer's frequency axis drawn that way, in a picture for people to look at.

#include "displays/AxisLabels.h"
#include "displays/FFTVisualizer.h"
#include "displays/SpectrumMath.h"
#include "helpers/BuildPaths.h"
#include "helpers/PixelProbe.h"
#include "platform/FontPicker.h"
#include "sidepanel/SidePanelLayout.h"

#include <gtest/gtest.h>

#include <cmath>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace axis_labels_tests
{

namespace
{
namespace dp = quillmarsh::displays;
namespace sp = quillmarsh::spectrum;
using Span = juce::Range<float>;

constexpr float gap = 4.0f;

// The analyzer's grid labels for a view of this width at 48 kHz, as its painting measures them.
std::vector<dp::AxisLabel> analyzerLabels (int width)
{
    const auto font = quillmarsh::makeFont (quillmarsh::FontOptions (12.0f));
    const float pw = (float) width - 20.0f;
    std::vector<dp::AxisLabel> labels;
    for (const float f : sp::gridFrequenciesHz)
        labels.push_back ({ 10.0f + pw * std::log (f / 20.0f) / std::log (24000.0f / 20.0f),
                            font.getStringWidthFloat (sp::gridLabel (f)) });
    return labels;
}
} // namespace

TEST (AxisLabels, CentredInsideAndApart)
{
    struct Case
    {
        const char* name;
        std::vector<dp::AxisLabel> labels;
        std::vector<std::optional<Span>> expected;
    };
    const Case cases[] = {
        { "far apart: centred on their lines", { { 20, 10 }, { 60, 10 } }, { Span (15, 25), Span (55, 65) } },
        { "at the ends: pushed inside", { { 2, 10 }, { 98, 10 } }, { Span (0, 10), Span (90, 100) } },
        { "too close: the earlier one gives way", { { 80, 10 }, { 88, 10 } }, { std::nullopt, Span (83, 93) } },
        { "just apart by the gap", { { 70, 10 }, { 84, 10 } }, { Span (65, 75), Span (79, 89) } },
        { "wider than the axis", { { 50, 120 } }, { std::nullopt } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dp::placeAxisLabels (c.labels, { 0.0f, 100.0f }, gap), c.expected) << c.name;
}

TEST (AxisLabels, AnalyzerFrequenciesFitInEveryPanelSize)
{
    // The docked page's view, the floating window's and a wide one.
    for (const int width : { quillmarsh::sidepanel::analyzerView (400, 250).getWidth(),
                             quillmarsh::sidepanel::analyzerView (400, 300).getWidth(), 620 })
    {
        const auto placed = dp::placeAxisLabels (analyzerLabels (width), { 0.0f, (float) width }, gap);
        ASSERT_TRUE (placed.back().has_value()) << "20k names the end of the axis";
        EXPECT_FALSE (placed[placed.size() - 2].has_value()) << width << ": 16k would run into 20k";
        int shown = 0;
        std::optional<Span> previous;
        for (const auto& span : placed)
        {
            if (! span)
                continue;
            ++shown;
            EXPECT_GE (span->getStart(), 0.0f);
            EXPECT_LE (span->getEnd(), (float) width);
            if (previous)
            {
                EXPECT_GE (span->getStart(), previous->getEnd() + gap) << width;
            }
            previous = span;
        }
        EXPECT_GE (shown, 9) << width;
    }
}

TEST (AxisLabels, AnalyzerAxisPicture)
{
    FFTVisualizer view;
    const auto area = quillmarsh::sidepanel::analyzerView (400, 250);
    view.setBounds (0, 0, area.getWidth(), area.getHeight());
    const std::vector<float> silence (1024, 0.0f);
    view.pushSamples (silence.data(), silence.data(), 1024, 48000.0);

    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    {
        juce::Graphics g (image);
        view.paint (g);
    }
    juce::File (quillmarsh::test::build_paths::binaryDir()).getChildFile ("looks/real-use").createDirectory();
    EXPECT_TRUE (quillmarsh::test::writePng (image, "real-use/analyzer-axis.png"));
    EXPECT_TRUE (quillmarsh::test::writePng (image.rescaled (image.getWidth() * 2, image.getHeight() * 2, juce::Graphics::lowResamplingQuality),
                                             "real-use/analyzer-axis-2x.png"));
}

} // namespace axis_labels_tests
