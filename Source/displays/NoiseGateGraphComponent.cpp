#include "displays/NoiseGateGraphComponent.h"

#include "platform/FontPicker.h"

namespace
{
constexpr int defaultSize = 300;
constexpr float plotMargin = 10.0f;
constexpr float bottomDb = -80.0f;
constexpr float gridStepDb = 10.0f;
constexpr float labelStepDb = 20.0f;
constexpr float labelHeight = 10.0f;

const juce::Colour curveColour { 0xffe67514 };
const juce::Colour gridColour { 0xff333333 };
const juce::Colour unityColour { 0x80666666 };
const juce::Colour textColour { 0xff888888 };

// The stored settings' limits.
constexpr float lowestLevelDb = -100.0f;
constexpr float longestTimeMs = 1000.0f;
constexpr float longestReleaseMs = 2000.0f;

// Below the lower limit takes the lower limit, anything else at most the upper one.
[[nodiscard]] float clampSetting (float value, float lower, float upper) noexcept
{
    return value < lower ? lower : juce::jmin (value, upper);
}

[[nodiscard]] int truncated (float v) noexcept { return (int) v; }
} // namespace

NoiseGateGraphComponent::NoiseGateGraphComponent()
{
    setSize (defaultSize, defaultSize);
    setOpaque (true);
}

void NoiseGateGraphComponent::updateParameters (float newThreshold, float newRange, float newAttack, float newHold,
                                                float newRelease, float newCurve)
{
    try
    {
        threshold = clampSetting (newThreshold, lowestLevelDb, 0.0f);
        range = clampSetting (newRange, lowestLevelDb, 0.0f);
        attack = clampSetting (newAttack, 0.0f, longestTimeMs);
        hold = clampSetting (newHold, 0.0f, longestTimeMs);
        release = clampSetting (newRelease, 0.0f, longestReleaseMs);
        curve = clampSetting (newCurve, -1.0f, 1.0f);

        if (juce::MessageManager::existsAndIsCurrentThread())
            repaint();
        else
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<NoiseGateGraphComponent> (this)] {
                if (safe != nullptr)
                    safe->repaint();
            });

        juce::Logger::writeToLog ("Gate Graph Parameters Updated - Threshold: " + juce::String (newThreshold, 1)
                                  + "dB, Range: " + juce::String (newRange, 1) + "dB, Release: " + juce::String (newRelease, 1) + "ms");
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Error in NoiseGateGraphComponent::updateParameters: " + juce::String (e.what()));
    }
}

//==============================================================================
void NoiseGateGraphComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! draggable)
        return;
    dragging = true;
    dragStart = e.getPosition();
}

void NoiseGateGraphComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! draggable || ! dragging)
        return;

    // The grab point stays under the pointer; the graph stays inside its parent.
    auto newPosition = getPosition() + e.getPosition() - dragStart;
    if (auto* parent = getParentComponent())
    {
        newPosition.x = juce::jmax (0, juce::jmin (newPosition.x, parent->getWidth() - getWidth()));
        newPosition.y = juce::jmax (0, juce::jmin (newPosition.y, parent->getHeight() - getHeight()));
    }
    setTopLeftPosition (newPosition);
}

//==============================================================================
juce::Rectangle<float> NoiseGateGraphComponent::plotAreaFor (int width, int height) noexcept
{
    return { plotMargin, plotMargin, juce::jmax ((float) width - 2.0f * plotMargin, 0.0f), juce::jmax ((float) height - 2.0f * plotMargin, 0.0f) };
}

float NoiseGateGraphComponent::levelToX (float db, juce::Rectangle<float> plot) noexcept
{
    return plot.getX() + (db - bottomDb) * plot.getWidth() / -bottomDb;
}

float NoiseGateGraphComponent::levelToY (float db, juce::Rectangle<float> plot) noexcept
{
    return plot.getY() - db * plot.getHeight() / -bottomDb;
}

void NoiseGateGraphComponent::paint (juce::Graphics& g)
{
    if (! showGraph)
        return;

    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colours::black);

    graphArea = plotAreaFor (w, h);
    const auto plot = graphArea;
    const float gx = plot.getX(), gy = plot.getY(), gw = plot.getWidth(), gh = plot.getHeight();
    const auto x = [plot] (float db) { return levelToX (db, plot); };
    const auto y = [plot] (float db) { return levelToY (db, plot); };

    g.setColour (curveColour);
    g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0)), 2.0f);

    g.setColour (gridColour);
    for (float d = bottomDb; d <= 0.0f; d += gridStepDb)
    {
        if (gw > 0.0f)
            g.fillRect (juce::Rectangle<float> (gx, (float) truncated (y (d)), gw, 1.0f));
        if (gh > 0.0f)
            g.fillRect (juce::Rectangle<float> ((float) truncated (x (d)), gy, 1.0f, gh));
    }

    // Below the threshold the output is the input plus the range; at the threshold it steps up
    // to unity gain.
    const float t = threshold, r = range;
    g.setColour (curveColour);
    g.drawLine (x (bottomDb), y (r + bottomDb), x (t), y (t + r), 3.0f);
    g.drawLine (x (t), y (t + r), x (t), y (t), 3.0f);
    g.drawLine (x (t), y (t), x (0.0f), y (0.0f), 3.0f);

    g.setColour (unityColour);
    g.drawLine (x (bottomDb), y (bottomDb), x (0.0f), y (0.0f), 1.0f);

    g.setColour (textColour);
    g.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (labelHeight)));
    for (float d = bottomDb; d <= 0.0f; d += labelStepDb)
    {
        const auto text = juce::String ((int) d) + " dB";
        g.drawText (text, juce::Rectangle<int> (5, truncated (y (d)) - 6, 50, 12), juce::Justification::centredLeft, true);
        g.drawText (text, juce::Rectangle<int> (truncated (x (d)) - 25, truncated (gy + gh) + 5, 50, 12), juce::Justification::centred, true);
    }

    const auto bold = quillmarsh::makeFont (quillmarsh::FontOptions (labelHeight).bold());
    g.setFont (bold);
    g.drawText ("Output (dB)", juce::Rectangle<int> (5, 5, 80, 15), juce::Justification::centredLeft, true);
    g.drawText ("Input (dB)", juce::Rectangle<int> (truncated (gx + gw) - 60, truncated (gy + gh) + 20, 60, 15), juce::Justification::centred, true);

    const auto thresholdText = "THRESHOLD " + juce::String (t, 1) + "dBFS";
    const int thresholdWidth = bold.getStringWidth (thresholdText);
    g.drawText (thresholdText, juce::Rectangle<int> (juce::jmax (truncated (x (t)) - thresholdWidth / 2, 5), truncated (y (t)) - 20, thresholdWidth + 10, 15),
                juce::Justification::centred, true);

    const auto rangeText = "RANGE " + juce::String (r, 1) + "dB";
    const int rangeWidth = bold.getStringWidth (rangeText);
    g.drawText (rangeText, juce::Rectangle<int> (juce::jmin (truncated (x (-24.0f)) + 5, truncated (gx + gw) - rangeWidth - 5), truncated (y (t + r)) + 10, rangeWidth + 10, 15),
                juce::Justification::centred, true);
}
