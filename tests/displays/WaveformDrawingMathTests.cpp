// The waveform display's drawing and focus-mode arithmetic, by tables, without a window.

#include "displays/WaveformMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace waveform_drawing_math_tests
{

namespace wf = quillmarsh::waveform;

TEST (WaveformDrawingMath, VertexTargetPerWidthAndDensity)
{
    struct Case { float width; int density, expected; };
    for (const auto c : { Case { 1000.0f, 0, 1250 }, Case { 1000.0f, 1, 625 }, Case { 1000.0f, 2, 500 },
                          Case { 1000.0f, 7, 625 }, Case { 1000.9f, 0, 1250 }, Case { 100.0f, 0, 125 },
                          Case { 10.0f, 2, 5 }, Case { 1.0f, 0, 1 }, Case { 0.5f, 0, 32 }, Case { 0.0f, 2, 32 },
                          Case { -5.0f, 1, 32 }, Case { std::numeric_limits<float>::quiet_NaN(), 0, 32 } })
        EXPECT_EQ (wf::vertexTargetFor (c.width, c.density), c.expected) << c.width << " px, density " << c.density;
}

TEST (WaveformDrawingMath, DownsampleTakesPairPeaksAtEvenSteps)
{
    // 30000 values, target 500: 1000 peaks, each the larger magnitude of 2 of every 30 values.
    std::vector<float> ramp (30000);
    // Even indices are negative and odd ones positive, so the expected peaks also prove that
    // magnitudes are compared and the sign is dropped.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (i % 2 == 0 ? -1.0f : 1.0f) * (float) i;
    ramp[2] = 1.0e6f; // between the sampled pairs: never looked at
    // Peak i reads the pair at 30 x i and 30 x i + 1, and the later value is larger by one. Peak 0
    // is 1, peak 1 is 31 and peak 999 is 29971, all exact as floats.
    const auto peaks = wf::downsampleBuffer (ramp, 500);
    ASSERT_EQ (peaks.size(), 1000u);
    // The size function must agree with the length the buffer function really returns, so both are
    // checked on the same input here and in the table below.
    EXPECT_EQ (wf::downsampledSize (30000, 500), 1000);
    for (size_t i = 0; i < peaks.size(); ++i)
        ASSERT_EQ (peaks[i], (float) (30 * i + 1)) << i;

    struct Case { std::vector<float> values; int target; std::vector<float> expected; };
    // The result holds twice the target, but no more than the input has. Five values with target 2
    // give pairs starting at 0, 1, 2 and 3 (0, 1.25, 2.5 and 3.75 cut down). Target 3 would ask
    // for 6, is held to 5, and its last pair starts at index 4, where just one value is left.
    const std::vector<Case> cases {
        { { -0.5f, 0.25f, -1.0f }, 3, { -0.5f, 0.25f, -1.0f } },          // within the target: a copy, signs kept
        { { -0.5f, 0.25f, -1.0f }, 0, {} },
        { {}, 10, {} },
        { { 0.1f, -0.9f, 0.2f, 0.3f, -0.4f }, 2, { 0.9f, 0.9f, 0.3f, 0.4f } }, // m = 4, step 1.25
        { { 0.1f, -0.9f, 0.2f, 0.3f, -0.4f }, 3, { 0.9f, 0.9f, 0.3f, 0.4f, 0.4f } }, // the last value has no neighbour
        { { 1.0f, 2.0f, 3.0f }, 1, { 2.0f, 3.0f } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (wf::downsampleBuffer (c.values, c.target), c.expected) << c.values.size() << " values, target " << c.target;
        EXPECT_EQ (wf::downsampledSize ((int) c.values.size(), c.target), (int) c.expected.size());
    }
}

TEST (WaveformDrawingMath, StoppedPictureShiftsTwentyMilliseconds)
{
    // The shift is 0.02 s times the sample rate, 48000 x 0.02 = 960, and a rate of 0 gives no
    // shift.
    EXPECT_EQ (wf::stoppedShiftFor (48000.0), 960);
    EXPECT_EQ (wf::stoppedShiftFor (44100.0), 882);
    EXPECT_EQ (wf::stoppedShiftFor (0.0), 0);

    std::vector<float> history (2000);
    // Values count from 1, so a 0 in the result can only be silence that was put in, not a shifted
    // sample.
    for (size_t i = 0; i < history.size(); ++i)
        history[i] = (float) (i + 1);
    const auto shifted = wf::buildStoppedDisplayBuffer (history, 960);
    ASSERT_EQ (shifted.size(), 2000u);
    EXPECT_EQ (shifted[0], 0.0f);
    EXPECT_EQ (shifted[959], 0.0f);
    EXPECT_EQ (shifted[960], 1.0f);
    // The length stays at 2000, so the last slot holds history[1999 - 960] = history[1039], whose
    // value is 1040.
    EXPECT_EQ (shifted[1999], 1040.0f) << "the newest 960 values drop out";

    // A shift longer than the buffer is harmless: the result keeps its two slots and both are
    // silent.
    EXPECT_EQ (wf::buildStoppedDisplayBuffer ({ 1.0f, 2.0f }, 5), (std::vector<float> { 0.0f, 0.0f }));
    EXPECT_EQ (wf::buildStoppedDisplayBuffer ({ 1.0f, 2.0f }, 0), (std::vector<float> { 1.0f, 2.0f }));
    EXPECT_TRUE (wf::buildStoppedDisplayBuffer ({}, 10).empty());
}

TEST (WaveformDrawingMath, SineCurveShape)
{
    // Curve 0 passes p through even outside 0 to 1, while a curve of 6 holds it inside that range.
    // At p = 0.25 a curve of 12 gives 3p² - 2p³ = 0.15625, which is 0.09375 below p, and -12 gives
    // the mirror image, 0.09375 above it. The middle and the end stay where they are.
    struct Case { float p, curve, expected; };
    for (const auto c : { Case { 0.5f, 0.0f, 0.5f }, Case { 1.5f, 0.0f, 1.5f }, Case { -0.5f, 0.0f, -0.5f },
                          Case { 1.5f, 6.0f, 1.0f }, Case { -0.5f, 6.0f, 0.0f }, Case { 0.5f, 12.0f, 0.5f },
                          Case { 0.25f, 12.0f, 0.15625f }, Case { 0.25f, -12.0f, 0.34375f }, Case { 1.0f, -12.0f, 1.0f },
                          Case { 0.3f, 0.0005f, 0.3f } })
        EXPECT_NEAR (wf::shapeWithSineCurve (c.p, c.curve), c.expected, 1.0e-6f) << c.p << ", " << c.curve;
}

TEST (WaveformDrawingMath, LevelsAndScales)
{
    // Zero, negative and NaN values have no usable logarithm and take the floor. So does 1.0e-6,
    // which is -120 dB and lies under a floor of -80.
    struct Level { float value, floorDb, expected; };
    for (const auto c : { Level { 1.0f, -80.0f, 0.0f }, Level { 0.1f, -80.0f, -20.0f }, Level { 0.0f, -80.0f, -80.0f },
                          Level { -0.5f, -80.0f, -80.0f }, Level { 1.0e-6f, -80.0f, -80.0f }, Level { 1.0e-5f, -100.0f, -100.0f },
                          Level { std::numeric_limits<float>::quiet_NaN(), -80.0f, -80.0f } })
        EXPECT_NEAR (wf::levelDb (c.value, c.floorDb), c.expected, 1.0e-4f) << c.value;

    // The two scales differ: levels spread 80 dB over the height and ticks 82 dB. At -40 dB a
    // level lies at 220.5 px and a tick at about 215.1 px. Neither is held to the bounds: a level
    // of -82 dB lands at about 452 px, below a height of 441.
    struct Scale { float db, level, tick; };
    for (const auto c : { Scale { 0.0f, 0.0f, 0.0f }, Scale { -80.0f, 441.0f, 441.0f * 80.0f / 82.0f },
                          Scale { -40.0f, 220.5f, 441.0f * 40.0f / 82.0f }, Scale { -82.0f, 441.0f * 82.0f / 80.0f, 441.0f } })
    {
        EXPECT_NEAR (wf::levelScaleY (c.db, 0.0f, 441.0f), c.level, 1.0e-3f) << c.db;
        EXPECT_NEAR (wf::tickScaleY (c.db, 0.0f, 441.0f), c.tick, 1.0e-3f) << c.db;
    }
    EXPECT_NEAR (wf::levelScaleY (-40.0f, 10.0f, 80.0f), 50.0f, 1.0e-4f) << "measured from the top of the bounds";
}

// The envelope focus mode limits the output by: span 1000 ms, trigger at 300 ms.
TEST (WaveformDrawingMath, ModelledEnvelopeBothDirections)
{
    // Threshold -20, range -40, attack 10, hold 50, release 100, curve 0. Rest is -20 - 40 = -60
    // dB. From the trigger, the attack runs to 310 ms, the hold to 360 and the release to 460.
    // Reverse swaps the two levels, so the two columns of the table add up to -80 in each row.
    const wf::GateShape shape { -20.0f, -40.0f, 10.0f, 50.0f, 100.0f, 0.0f };
    struct Case { float t, normal, reverse; };
    for (const auto c : { Case { 0.0f, -60.0f, -20.0f }, Case { 299.0f, -60.0f, -20.0f }, Case { 305.0f, -40.0f, -40.0f },
                          Case { 320.0f, -20.0f, -60.0f }, Case { 359.0f, -20.0f, -60.0f }, Case { 410.0f, -40.0f, -40.0f },
                          Case { 460.0f, -60.0f, -20.0f }, Case { 999.0f, -60.0f, -20.0f } })
    {
        EXPECT_NEAR (wf::modelledEnvelopeDb (c.t, 1000.0f, shape, false), c.normal, 1.0e-4f) << c.t;
        EXPECT_NEAR (wf::modelledEnvelopeDb (c.t, 1000.0f, shape, true), c.reverse, 1.0e-4f) << c.t;
    }

    // The release follows the S-curve.
    auto curved = shape;
    curved.curve = 12.0f;
    // 385 ms is a quarter of the way through the release that starts at 360 ms, so the shaped
    // progress is 0.15625 and the level is -26.25 dB.
    EXPECT_NEAR (wf::modelledEnvelopeDb (385.0f, 1000.0f, curved, false), -20.0f - 40.0f * 0.15625f, 1.0e-3f);
}

TEST (WaveformDrawingMath, ControlPointFallbackPositions)
{
    // The display's own copies before the editor sends any: -20, 0, 1, 50, 50, 0.
    const auto points = wf::fallbackControlPoints ({ -20.0f, 0.0f, 1.0f, 50.0f, 50.0f, 0.0f }, 500, 1000.0f, 400.0f);
    // 500 ms over 1000 px is 2 px per ms. Point 2 lies at 1 + 50 + 50 = 101 ms, x = 202, and point
    // 3 half a release later at 126 ms, x = 252. With a range of 0 they all share the threshold's
    // height, 20 / 80 x 400 = 100.
    const juce::Point<float> expected[] = { { 300.0f, 100.0f }, { 302.0f, 100.0f }, { 202.0f, 100.0f }, { 252.0f, 100.0f }, { 302.0f, 100.0f } };
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_NEAR (points[i].x, expected[i].x, 1.0e-3f) << i;
        EXPECT_NEAR (points[i].y, expected[i].y, 1.0e-3f) << i;
    }

    const auto curved = wf::fallbackControlPoints ({ -20.0f, -40.0f, 10.0f, 40.0f, 200.0f, 0.5f }, 1000, 1000.0f, 400.0f);
    EXPECT_NEAR (curved[1].y, 300.0f, 1.0e-3f) << "release end at threshold plus range";
    EXPECT_NEAR (curved[3].x, 200.0f, 1.0e-3f) << "mid-release at 10 + 50 + 40 + 100 ms";
    // -20 - 40 x (1 - 0.5) = -40 dB, which is half of the 80 dB scale and so y = 200.
    EXPECT_NEAR (curved[3].y, 200.0f, 1.0e-3f) << "threshold + range x (1 - curve)";
}

TEST (WaveformDrawingMath, PointDragEditsAndSteps)
{
    struct Case { int point; bool horizontal; int delta; const char* parameter; float step; };
    // A step is delta x (1 + |delta| / 100) x sensitivity, with the growth capped at 1.75: 75 and
    // -200 both use it. Vertical moves flip the sign because y grows downwards, so dragging up by
    // 4 raises the threshold by 4 x 1.04 x 1.5 = 6.24.
    for (const auto c : { Case { 1, true, 4, "attack", 6.24f }, Case { 1, false, -4, "threshold", 6.24f },
                          Case { 0, false, 10, "range", -10.0f * 1.1f * 1.5f }, Case { 2, true, 2, "hold", 2.0f * 1.02f * 5.0f },
                          Case { 3, true, -1, "release", -1.0f * 1.01f * 5.0f }, Case { 3, false, 1, "curve", -1.0f * 1.01f * 1.5f },
                          Case { 4, true, 75, "release", 75.0f * 1.75f * 5.0f }, Case { 4, false, -200, "range", 200.0f * 1.75f * 1.5f } })
    {
        const auto edit = wf::pointDragEdit (c.point, c.horizontal);
        // This must stop the test when it fails, because the next check reads through the
        // optional.
        ASSERT_TRUE (edit.has_value()) << c.point;
        EXPECT_STREQ (edit->parameterId, c.parameter);
        EXPECT_NEAR (wf::dragStep (c.delta, c.point, c.horizontal), c.step, 1.0e-4f) << c.point << " " << c.horizontal << " " << c.delta;
    }

    EXPECT_FALSE (wf::pointDragEdit (0, true).has_value()) << "point 0 moves only vertically";
    EXPECT_FALSE (wf::pointDragEdit (5, false).has_value());
    EXPECT_FLOAT_EQ (wf::pointDragEdit (3, false)->stepScale, 0.15f);
    EXPECT_FLOAT_EQ (wf::pointDragEdit (3, true)->maximum, 1000.0f) << "release stops at 1000 ms, short of its parameter's 1500";
    EXPECT_FLOAT_EQ (wf::pointDragEdit (1, true)->maximum, 100.0f);
    // An unknown point falls back to a sensitivity of 3, between the 1.5 and 5 used by the points
    // above.
    EXPECT_FLOAT_EQ (wf::dragSensitivity (7, true), 3.0f);
}

// The released point rises 60 pixels, hops lower and lower and then comes to rest for good,
// with the same hops as before the bounce learned to end.
TEST (WaveformDrawingMath, BounceHopsAndEnds)
{
    bool active = true;
    // Up is negative. A rise of 60 px needs a start of -8: the velocity gains 0.5 before each
    // move, so the steps -7.5, -7, down to -0.5 add up to -60.
    float offset = 0.0f, velocity = wf::bounceStartVelocity;
    int point = 2;

    // The rule without an end, for the hops it draws.
    float refOffset = 0.0f, refVelocity = wf::bounceStartVelocity;
    float highest = 0.0f;
    int ticks = 0;
    // The cap on ticks makes a bounce that fails to end show up as a failed check instead of a
    // hang.
    while (active && ticks < 1000)
    {
        wf::stepBounce (active, offset, velocity, point);
        refVelocity += 0.5f;
        refOffset += refVelocity;
        if (refOffset >= 0.0f)
        {
            refOffset = 0.0f;
            refVelocity = -0.85f * refVelocity;
        }
        // Exact equality works because the reference does the same float operations in the same
        // order. It also means the bounce may end only on a tick where the reference lands on 0
        // too, so ending it cannot cut a visible hop short.
        ASSERT_EQ (offset, refOffset) << "tick " << ticks;
        highest = std::min (highest, offset);
        ++ticks;
    }

    EXPECT_FLOAT_EQ (highest, -60.0f);
    EXPECT_FALSE (active);
    EXPECT_EQ (ticks, 136) << "at 33 ms a tick, about 4.5 s";
    EXPECT_EQ (offset, 0.0f);
    EXPECT_EQ (velocity, 0.0f);
    EXPECT_EQ (point, -1);

    // The old rule keeps landing with a small upward speed: no hop ever shows again.
    for (int i = 0; i < 200; ++i)
    {
        refVelocity += 0.5f;
        refOffset += refVelocity;
        if (refOffset >= 0.0f)
        {
            refOffset = 0.0f;
            refVelocity = -0.85f * refVelocity;
        }
        // Near a velocity of -0.23 the reference repeats itself: adding 0.5 gives 0.27, which
        // lands at once, and -0.85 x 0.27 is -0.23 again. That is why it needs an explicit end.
        ASSERT_GT (refOffset, -0.5f);
    }
    EXPECT_GT (std::abs (refVelocity), 0.1f) << "the unended bounce is still running";
}

// What a waveform outline covers in each pixel column, segments split at column edges.
TEST (WaveformDrawingMath, PolylineColumnExtents)
{
    const std::vector<juce::Point<float>> outline { { 0.0f, 10.0f }, { 0.0f, 4.0f }, { 0.5f, 8.0f }, { 2.0f, 2.0f }, { 2.0f, 9.0f }, { 3.5f, 9.0f } };
    std::vector<wf::ColumnExtent> extents;
    wf::polylineColumnExtents (outline, 5, extents);
    ASSERT_EQ (extents.size(), 5u);

    struct Case { float top, bottom; };
    // The segment from (0.5, 8) to (2, 2) crosses x = 1 at y = 6, so column 1 covers 2 to 6. The
    // vertical line at x = 2 belongs to column 2 alone. A flat line gives top equal to bottom,
    // which still differs from an empty column.
    const Case expected[] = { { 4.0f, 10.0f }, { 2.0f, 6.0f }, { 2.0f, 9.0f }, { 9.0f, 9.0f } };
    for (size_t c = 0; c < 4; ++c)
    {
        EXPECT_NEAR (extents[c].top, expected[c].top, 1.0e-5f) << c;
        EXPECT_NEAR (extents[c].bottom, expected[c].bottom, 1.0e-5f) << c;
    }
    EXPECT_TRUE (extents[4].isEmpty()) << "the outline ends at 3.5";

    // The same vector is passed in again, so old extents must not survive. The line is at y = 4
    // where it enters at x = 0, and ending exactly on the edge x = 1 does not mark column 1.
    wf::polylineColumnExtents ({ { -3.0f, 1.0f }, { 1.0f, 5.0f } }, 2, extents);
    EXPECT_NEAR (extents[0].top, 4.0f, 1.0e-5f) << "only the part inside the columns";
    EXPECT_TRUE (extents[1].isEmpty());
}

} // namespace waveform_drawing_math_tests
