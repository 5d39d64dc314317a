#include "displays/NoiseGateGraphComponent.h"

#include "displays/AxisLabels.h"
#include "platform/FontPicker.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace
{
constexpr int defaultSize = 300;
constexpr float plotMargin = 10.0f;      // right of the plot
constexpr float levelLabelColumn = 42.0f; // left of the plot: "-80 dB" and a gap
constexpr float outputTitleRow = 26.0f;   // above the plot: the output title, then the "0 dB" label's upper half
constexpr float inputLabelRows = 37.0f;   // below the plot: the input labels and the input title
constexpr float textInset = 5.0f;
constexpr float edgeInset = 3.0f;         // clear of the 2-pixel border
constexpr float axisLabelHeight = 12.0f;
constexpr float titleHeight = 15.0f;
constexpr float inputLabelDrop = 7.0f; // below the "-80 dB" level label's box
constexpr float inputTitleDrop = 20.0f;
constexpr float thresholdLift = 20.0f;
constexpr float rangeDrop = 10.0f;
constexpr float valuePadding = 10.0f;
constexpr float valueGap = 2.0f;
constexpr float axisLabelGap = 4.0f;
constexpr float rangeLabelAnchorDb = -24.0f;
constexpr float curveOverhang = 2.0f; // the curve's line width reaches past the plot's edge
constexpr float curveStroke = 3.0f;
constexpr float curveClearance = curveStroke / 2.0f + 1.5f; // half the stroke and a little black around it
constexpr float besideGap = 6.0f;      // between the step's corner and a value placed beside it
constexpr float bottomDb = -80.0f;
constexpr float gridStepDb = 10.0f;
constexpr float labelStepDb = 20.0f;
constexpr float labelHeight = 10.0f;

const juce::Colour curveColour { 0xffe67514 };
const juce::Colour graphGridColour { 0xff333333 };
const juce::Colour unityColour { 0x80666666 };
const juce::Colour textColour { 0xff888888 };
// Behind the value captions, so the curve passes under them rather than through their letters.
const juce::Colour captionBacking { 0xd0000000 };

// The stored settings' limits.
constexpr float lowestLevelDb = -100.0f;
constexpr float longestTimeMs = 1000.0f;
constexpr float longestReleaseMs = 2000.0f;

// Below the lower limit takes the lower limit, anything else at most the upper one.
[[nodiscard]] float clampSetting (float value, float lower, float upper) noexcept
{
    return value < lower ? lower : juce::jmin (value, upper);
}

[[nodiscard]] int graphTruncated (float v) noexcept { return (int) v; }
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
    return { levelLabelColumn, outputTitleRow, juce::jmax ((float) width - levelLabelColumn - plotMargin, 0.0f),
             juce::jmax ((float) height - outputTitleRow - inputLabelRows, 0.0f) };
}

std::vector<NoiseGateGraphComponent::Caption> NoiseGateGraphComponent::captionsFor (int width, int height, float t, float r)
{
    const auto plot = plotAreaFor (width, height);
    const auto x = [plot] (float db) { return levelToX (db, plot); };
    const auto y = [plot] (float db) { return levelToY (db, plot); };
    const auto plain = quillmarsh::makeFont (quillmarsh::FontOptions (labelHeight));
    const auto bold = quillmarsh::makeFont (quillmarsh::FontOptions (labelHeight).bold());
    const auto widthOf = [] (const juce::Font& font, const juce::String& text) { return std::ceil (font.getStringWidthFloat (text)); };

    std::vector<Caption> captions;
    const juce::String outputTitle ("Output (dB)"), inputTitle ("Input (dB)");
    captions.push_back ({ outputTitle, { textInset, textInset, widthOf (bold, outputTitle), titleHeight }, juce::Justification::centredLeft, true });

    std::vector<quillmarsh::displays::AxisLabel> inputLabels;
    juce::StringArray inputTexts;
    for (float d = bottomDb; d <= 0.0f; d += labelStepDb)
    {
        const auto text = juce::String ((int) d) + " dB";
        captions.push_back ({ text, { textInset, (float) graphTruncated (y (d)) - axisLabelHeight / 2.0f, widthOf (plain, text), axisLabelHeight } });
        inputTexts.add (text);
        inputLabels.push_back ({ x (d), widthOf (plain, text) });
    }

    // The input labels centred under their lines, the end ones kept inside the graph.
    const auto inputRow = plot.getBottom() + inputLabelDrop;
    const auto placed = quillmarsh::displays::placeAxisLabels (inputLabels, { edgeInset, (float) width - edgeInset }, axisLabelGap);
    for (size_t i = 0; i < placed.size(); ++i)
        if (placed[i])
            captions.push_back ({ inputTexts[(int) i], { placed[i]->getStart(), inputRow, placed[i]->getLength(), axisLabelHeight },
                                  juce::Justification::centred });
    const auto inputTitleWidth = widthOf (bold, inputTitle);
    captions.push_back ({ inputTitle, { plot.getRight() - inputTitleWidth, plot.getBottom() + inputTitleDrop, inputTitleWidth, titleHeight },
                          juce::Justification::centred, true });

    // The value labels stay inside the plot; the threshold's gives way upwards when the two meet.
    const auto insidePlot = [plot] (juce::Rectangle<float> box) {
        return box.withPosition (juce::jlimit (plot.getX(), juce::jmax (plot.getX(), plot.getRight() - box.getWidth()), box.getX()),
                                 juce::jlimit (plot.getY(), juce::jmax (plot.getY(), plot.getBottom() - box.getHeight()), box.getY()));
    };
    const auto thresholdText = "THRESHOLD " + juce::String (t, 1) + "dBFS";
    const auto rangeText = "RANGE " + juce::String (r, 1) + "dB";
    const auto thresholdWidth = widthOf (bold, thresholdText) + valuePadding;
    const auto rangeWidth = widthOf (bold, rangeText) + valuePadding;
    auto thresholdBox = insidePlot ({ juce::jmax ((float) graphTruncated (x (t)) - thresholdWidth / 2.0f, textInset),
                                      (float) graphTruncated (y (t)) - thresholdLift, thresholdWidth, titleHeight });
    auto rangeBox = insidePlot ({ juce::jmin ((float) graphTruncated (x (rangeLabelAnchorDb)) + textInset, plot.getRight() - rangeWidth - textInset),
                                  (float) graphTruncated (y (t + r)) + rangeDrop, rangeWidth, titleHeight });
    // A high threshold's step would run through the range's value: it goes left of the step.
    const auto stepX = x (t);
    if (rangeBox.getX() < stepX && rangeBox.getRight() > stepX && stepX - textInset - rangeWidth >= plot.getX())
        rangeBox.setX (stepX - textInset - rangeWidth);

    // Neither value may hide the curve: the lower curve (only where it runs inside the plot),
    // the step and unity gain above the threshold.
    const juce::Point<float> corner (stepX, y (t));
    const juce::Line<float> curve[] = { { { x (bottomDb), y (r + bottomDb) }, { stepX, y (t + r) } },
                                        { { stepX, y (t + r) }, corner },
                                        corner.x < x (0.0f) ? juce::Line<float> (corner, { x (0.0f), y (0.0f) }) : juce::Line<float> (corner, corner) };
    const auto clearOfCurve = [&curve] (juce::Rectangle<float> box) {
        const auto grown = box.expanded (curveClearance);
        return std::none_of (std::begin (curve), std::end (curve), [&grown] (const juce::Line<float>& l) {
            return grown.intersects (l) || grown.contains (l.getStart());
        });
    };
    const auto inPlotAndClear = [&] (juce::Rectangle<float> box) { return plot.contains (box) && clearOfCurve (box); };
    const auto unitySlope = plot.getWidth() > 0.0f ? plot.getHeight() / plot.getWidth() : 1.0f;
    const auto firstOf = [] (auto begin, auto end, auto&& fits) -> std::optional<juce::Rectangle<float>> {
        if (const auto found = std::find_if (begin, end, fits); found != end)
            return *found;
        return std::nullopt;
    };

    // The range's value, where its own place hides the lower curve: under the curve in the
    // plot's lower corners (the curve runs below the plot's floor there or stays above it),
    // else in the top left corner, above unity gain, where no curve ever runs.
    if (! inPlotAndClear (rangeBox))
    {
        const auto lowest = plot.getBottom() - edgeInset - titleHeight;
        const juce::Rectangle<float> corners[] = {
            { plot.getX() + edgeInset, lowest, rangeWidth, titleHeight },
            { plot.getRight() - edgeInset - rangeWidth, lowest, rangeWidth, titleHeight },
            { plot.getX() + edgeInset, plot.getY() + edgeInset + titleHeight + valueGap, rangeWidth, titleHeight },
        };
        if (const auto found = firstOf (std::begin (corners), std::end (corners), inPlotAndClear))
            rangeBox = *found;
    }

    // Over its step the threshold's value hides the corner where the step meets unity gain.
    // Where there is room it stands beside the step instead, on the side away from the curve:
    // right of the step and under unity gain (low thresholds), or left of the step and above
    // the lower curve (high thresholds); else up and left of the corner, where no curve runs,
    // or centred over the step high enough to clear unity gain; at last in the top left corner.
    // Unity gain rises to the right: a box under it starts where it runs a gap above the box.
    const auto underUnity = [&] (float top) {
        return juce::Rectangle<float> (corner.x + juce::jmax (besideGap, (corner.y - top + besideGap) / unitySlope), top,
                                       thresholdWidth, titleHeight);
    };
    const auto underTop = juce::jmin (corner.y + besideGap, plot.getBottom() - titleHeight);
    std::vector<juce::Rectangle<float>> places {
        thresholdBox,
        underUnity (underTop),
        underUnity (juce::jmin (underTop, rangeBox.getY() - titleHeight - valueGap)), // above the range's value
        { corner.x - besideGap - thresholdWidth, juce::jmax (corner.y - besideGap - titleHeight, plot.getY()), thresholdWidth,
          titleHeight },
    };
    // Above the corner unity gain runs a slope's width right of the step: a box up and left
    // of the corner ends short of it. Close to the corner first, then centred over the step
    // (raised until unity gain passes right of it), then higher up and left.
    const auto upLeft = [&] (float lift) {
        const auto right = corner.x + juce::jmin (thresholdWidth / 2.0f, (lift - curveClearance) / unitySlope - curveClearance - 1.0f);
        return juce::Rectangle<float> (right - thresholdWidth, corner.y - lift - titleHeight, thresholdWidth, titleHeight);
    };
    const auto highest = corner.y - plot.getY() - titleHeight;
    const auto nearCorner = besideGap + titleHeight;
    for (float lift = besideGap; lift <= juce::jmin (nearCorner, highest); lift += valueGap)
        places.push_back (upLeft (lift));
    for (float lift = besideGap; lift <= highest; lift += valueGap)
        places.push_back ({ corner.x - thresholdWidth / 2.0f, corner.y - lift - titleHeight, thresholdWidth, titleHeight });
    for (float lift = nearCorner; lift <= highest; lift += valueGap)
        places.push_back (upLeft (lift));
    places.push_back ({ plot.getX() + edgeInset, plot.getY() + edgeInset, thresholdWidth, titleHeight });

    const auto standsClear = [&] (juce::Rectangle<float> box) { return inPlotAndClear (box) && ! box.intersects (rangeBox); };
    if (const auto found = firstOf (places.begin(), places.end(), standsClear))
        thresholdBox = *found;
    if (thresholdBox.intersects (rangeBox))
        thresholdBox.setY (rangeBox.getY() - titleHeight - valueGap);
    captions.push_back ({ thresholdText, thresholdBox, juce::Justification::centred, true });
    captions.push_back ({ rangeText, rangeBox, juce::Justification::centred, true });
    return captions;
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

    g.setColour (graphGridColour);
    for (float d = bottomDb; d <= 0.0f; d += gridStepDb)
    {
        if (gw > 0.0f)
            g.fillRect (juce::Rectangle<float> (gx, (float) graphTruncated (y (d)), gw, 1.0f));
        if (gh > 0.0f)
            g.fillRect (juce::Rectangle<float> ((float) graphTruncated (x (d)), gy, 1.0f, gh));
    }

    // Below the threshold the output is the input plus the range; at the threshold it steps up
    // to unity gain.
    // The part below -80 dB is cut at the plot, so that it never runs through the input labels.
    const float t = threshold, r = range;
    {
        const juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (plot.expanded (curveOverhang).toNearestInt());
        g.setColour (curveColour);
        g.drawLine (x (bottomDb), y (r + bottomDb), x (t), y (t + r), curveStroke);
        g.drawLine (x (t), y (t + r), x (t), y (t), curveStroke);
        g.drawLine (x (t), y (t), x (0.0f), y (0.0f), curveStroke);
    }

    g.setColour (unityColour);
    g.drawLine (x (bottomDb), y (bottomDb), x (0.0f), y (0.0f), 1.0f);

    g.setColour (textColour);
    const auto plain = quillmarsh::makeFont (quillmarsh::FontOptions (labelHeight));
    const auto bold = quillmarsh::makeFont (quillmarsh::FontOptions (labelHeight).bold());
    for (const auto& caption : captionsFor (w, h, t, r))
    {
        if (caption.bold)
        {
            g.setColour (captionBacking);
            g.fillRect (caption.box);
            g.setColour (textColour);
        }
        g.setFont (caption.bold ? bold : plain);
        g.drawText (caption.text, caption.box, caption.justification, false);
    }
}
