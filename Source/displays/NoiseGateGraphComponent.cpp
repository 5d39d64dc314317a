#include "displays/NoiseGateGraphComponent.h"

#include "platform/FontPicker.h"

namespace
{
constexpr int defaultSize = 300;
constexpr float lowestDb = -80.0f;
constexpr juce::uint32 curveColour = 0xffe67514;
constexpr juce::uint32 gridColour = 0xff333333;
constexpr juce::uint32 unityColour = 0x80666666;
constexpr juce::uint32 labelColour = 0xff888888;

// Below the lower limit takes the lower limit, anything else at most the upper one.
float clampTo (float v, float lo, float hi) { return v < lo ? lo : juce::jmin (v, hi); }
} // namespace

NoiseGateGraphComponent::NoiseGateGraphComponent()
{
    setSize (defaultSize, defaultSize);
    setOpaque (true);
}

NoiseGateGraphComponent::~NoiseGateGraphComponent() = default;

void NoiseGateGraphComponent::updateParameters (float t, float r, float a, float h, float rel, float c)
{
    try
    {
        threshold = clampTo (t, -100.0f, 0.0f);
        range = clampTo (r, -100.0f, 0.0f);
        attack = clampTo (a, 0.0f, 1000.0f);
        hold = clampTo (h, 0.0f, 1000.0f);
        release = clampTo (rel, 0.0f, 2000.0f);
        curve = clampTo (c, -1.0f, 1.0f);

        if (juce::MessageManager::existsAndIsCurrentThread())
            repaint();
        else
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<NoiseGateGraphComponent> (this)] {
                if (safe != nullptr)
                    safe->repaint();
            });

        juce::Logger::writeToLog ("Gate Graph Parameters Updated - Threshold: " + juce::String (t, 1) + "dB, Range: "
                                  + juce::String (r, 1) + "dB, Release: " + juce::String (rel, 1) + "ms");
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Error in NoiseGateGraphComponent::updateParameters: " + juce::String (e.what()));
    }
}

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
    auto pos = getPosition() + e.getPosition() - dragStart;
    if (auto* parent = getParentComponent())
    {
        pos.x = juce::jmax (0, juce::jmin (pos.x, parent->getWidth() - getWidth()));
        pos.y = juce::jmax (0, juce::jmin (pos.y, parent->getHeight() - getHeight()));
    }
    setTopLeftPosition (pos);
}

void NoiseGateGraphComponent::paint (juce::Graphics& g)
{
    if (! showGraph)
        return;

    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colours::black);
    graphArea = { 10.0f, 10.0f, (float) juce::jmax (w - 20, 0), (float) juce::jmax (h - 20, 0) };
    const float gx = graphArea.getX(), gy = graphArea.getY(), gw = graphArea.getWidth(), gh = graphArea.getHeight();
    const auto x = [&] (float d) { return gx + (d - lowestDb) * gw / -lowestDb; };
    const auto y = [&] (float d) { return gy - d * gh / -lowestDb; };

    g.setColour (juce::Colour (curveColour));
    g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0)), 2.0f);

    g.setColour (juce::Colour (gridColour));
    for (float d = lowestDb; d <= 0.0f; d += 10.0f)
    {
        if (gw > 0.0f)
            g.fillRect (juce::Rectangle<float> (gx, (float) (int) y (d), gw, 1.0f));
        if (gh > 0.0f)
            g.fillRect (juce::Rectangle<float> ((float) (int) x (d), gy, 1.0f, gh));
    }

    const float t = threshold, r = range;
    g.setColour (juce::Colour (curveColour));
    g.drawLine (x (lowestDb), y (r + lowestDb), x (t), y (t + r), 3.0f);
    g.drawLine (x (t), y (t + r), x (t), y (t), 3.0f);
    g.drawLine (x (t), y (t), x (0.0f), y (0.0f), 3.0f);

    g.setColour (juce::Colour (unityColour));
    g.drawLine (x (lowestDb), y (lowestDb), x (0.0f), y (0.0f), 1.0f);

    g.setColour (juce::Colour (labelColour));
    g.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (10.0f)));
    for (float d = lowestDb; d <= 0.0f; d += 20.0f)
    {
        const auto text = juce::String ((int) d) + " dB";
        g.drawText (text, 5, (int) y (d) - 6, 50, 12, juce::Justification::centredLeft, true);
        g.drawText (text, (int) x (d) - 25, (int) (gy + gh) + 5, 50, 12, juce::Justification::centred, true);
    }

    const auto bold = quillmarsh::makeFont (quillmarsh::FontOptions (10.0f).bold());
    g.setFont (bold);
    g.drawText ("Output (dB)", 5, 5, 80, 15, juce::Justification::centredLeft, true);
    g.drawText ("Input (dB)", (int) (gx + gw) - 60, (int) (gy + gh) + 20, 60, 15, juce::Justification::centred, true);

    const auto thresholdText = "THRESHOLD " + juce::String (t, 1) + "dBFS";
    const int tw = bold.getStringWidth (thresholdText) + 10;
    g.drawText (thresholdText, juce::jmax ((int) x (t) - tw / 2, 5), (int) y (t) - 20, tw, 15, juce::Justification::centred, true);

    const auto rangeText = "RANGE " + juce::String (r, 1) + "dB";
    const int rw = bold.getStringWidth (rangeText) + 10;
    g.drawText (rangeText, juce::jmin ((int) x (-24.0f) + 5, (int) (gx + gw) - rw - 5), (int) y (t + r) + 10, rw, 15,
                juce::Justification::centred, true);
}
