// The waveform display's picture and fader trace, painted into images from small buffer
// fixtures with a real processor, and the pictures written for review.

#include "displays/WaveformComponent.h"
#include "displays/WaveformMath.h"
#include "helpers/PixelProbe.h"
#include "helpers/ProcessorHarness.h"
#include "settings/GlobalSettings.h"

#include <gtest/gtest.h>

#include <cmath>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace waveform_drawing_tests
{

using namespace quillmarsh::test;
namespace wf = quillmarsh::waveform;

namespace
{
// With a time window of 1000 ms, one pixel of width is one millisecond, so x values in the tests
// can be read as times. Over 80 dB the height gives about 5.5 px per dB.
constexpr int displayWidth = 1000;
constexpr int displayHeight = 441;

// A display the size of the editor's, linked to a processor prepared at 48 kHz, whose buffers
// the test fills directly.
struct DrawFixture
{
    DrawFixture()
    {
        // The processor is prepared before the display is built on it, and the state that paint
        // depends on is then set by hand, so each test starts from the same picture.
        harness.prepare (48000.0, 512);
        display = std::make_unique<WaveformComponent> (harness.processor());
        display->setBounds (0, 0, displayWidth, displayHeight);
        display->vertexDensityMode = VertexDensityHigh;
        display->isPlaying = true;
        harness.processor().waveformTimeWindow = 1000;
        // The settings object is shared by the whole process, so the theme is set here in case an
        // earlier test left another one.
        GlobalSettings::getInstance().globalTheme = defaultThemeIndex;
    }

    // The body runs before the members are destroyed, so the processor is still there when its
    // flags are cleared.
    ~DrawFixture()
    {
        auto& p = harness.processor();
        p.reverseMode = false;
        p.extKeySolo = false;
        p.busKeySolo = false;
    }

    // Fills the buffers (an empty vector leaves one empty) and sets the window.
    void load (int window, const std::vector<float>& input, const std::vector<float>& output,
               const std::vector<float>& fader = {}, const std::vector<float>& sidechain = {})
    {
        // The window and all four buffers change under one hold of the lock, so whoever takes it
        // sees them as a matching set. The window is given apart from the buffer lengths, which
        // lets a test show a buffer that is not yet full.
        const juce::ScopedLock sl (display->bufferLock);
        display->windowSamples = window;
        display->inputBuffer.assign (input.data(), (int) input.size());
        display->outputBuffer.assign (output.data(), (int) output.size());
        display->faderTraceBuffer.assign (fader.data(), (int) fader.size());
        display->sidechainBuffer.assign (sidechain.data(), (int) sidechain.size());
    }

    juce::Image paint()
    {
        // The image starts cleared to transparent black, so a pixel that paint leaves alone reads
        // as black in the colour checks below.
        juce::Image image (juce::Image::ARGB, displayWidth, displayHeight, true);
        juce::Graphics g (image);
        display->paint (g);
        return image;
    }

    // Copies the points out under their lock, along with whether they are valid. By the checks
    // below, 0 is the trigger, 1 the attack peak, 2 the attack end, 3 the hold end, 4 the release
    // end, 5 the middle of the release and 6 the last vertex. They are filled by paint, so call
    // that first.
    std::array<juce::Point<float>, 7> keyPoints (bool& valid)
    {
        const juce::ScopedLock sl (display->traceKeyPointsLock);
        valid = display->traceKeyPointsValid;
        return display->traceKeyPoints;
    }

    void set (const char* id, float value) { harness.set (id, value); }

    // The display refers to the harness's processor, so the harness is declared first: members are
    // destroyed in reverse order and the display goes before it.
    ProcessorHarness harness;
    std::unique_ptr<WaveformComponent> display;
};

std::vector<float> constant (int n, float v) { return std::vector<float> ((size_t) n, v); }

// Heights come from the display's own level scale, so tests can speak in dB: -12 dB is 66.15 px
// and -60 dB is 330.75 px from the top.
float y (float db) { return wf::levelScaleY (db, 0.0f, (float) displayHeight); }

juce::Colour at (const juce::Image& image, int x, int yy) { return image.getPixelAt (x, yy); }

bool isRed (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }
bool isYellow (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() < 60; }
bool isBlack (juce::Colour c) { return c.getRed() < 8 && c.getGreen() < 8 && c.getBlue() < 8; }
// Grey means three nearly equal channels. The lower limit on red keeps the black background from
// passing.
bool isGrey (juce::Colour c) { return c.getRed() > 10 && std::abs (c.getRed() - c.getGreen()) < 4 && std::abs (c.getGreen() - c.getBlue()) < 4; }

// Whether some pixel of a rectangle passes a test.
template <typename Test>
bool anyPixel (const juce::Image& image, juce::Rectangle<int> area, Test&& test)
{
    // The right and bottom edges are exclusive, and parts of the area outside the image are
    // skipped, so a search near the border is allowed and an empty area finds nothing.
    for (int yy = area.getY(); yy < area.getBottom(); ++yy)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getBounds().contains (x, yy) && test (image.getPixelAt (x, yy)))
                return true;
    return false;
}

// The brightest green of the pixels in a column around a height.
int greenNear (const juce::Image& image, int x, float yy, int radius = 2)
{
    int best = 0;
    for (int r = (int) yy - radius; r <= (int) yy + radius; ++r)
        if (juce::isPositiveAndBelow (r, displayHeight))
        {
            const auto c = image.getPixelAt (x, r);
            if (c.getRed() < 40 && c.getBlue() < 40)
                best = juce::jmax (best, (int) c.getGreen());
        }
    return best;
}
} // namespace

//==============================================================================
TEST (WaveformDrawing, ThresholdLineAndLabelOnlyInsideTheScale)
{
    DrawFixture f;
    f.set ("threshold", -12.0f);
    auto image = f.paint();
    // y(-12) is 66.15, so row 66 is probed, and x = 290 lies inside the line's span of 280 to 330.
    const int yT = (int) y (-12.0f);
    EXPECT_TRUE (isRed (at (image, 290, yT))) << "threshold line from xm - 20 to xm + 30";
    EXPECT_TRUE (anyPixel (image, { 330, yT + 5, 60, 12 }, [] (juce::Colour c) { return c.getBrightness() > 0.7f; })) << "the -12.0 dB label";

    f.set ("threshold", 0.0f);
    image = f.paint();
    EXPECT_FALSE (anyPixel (image, { 280, 0, 50, 6 }, isRed)) << "no line at 0 dB";
    EXPECT_FALSE (anyPixel (image, { 330, 3, 60, 12 }, [] (juce::Colour c) { return c.getBrightness() > 0.7f; })) << "and no label";
}

TEST (WaveformDrawing, KneeLineBelowTheThreshold)
{
    DrawFixture f;
    f.set ("threshold", -60.0f);
    f.set ("knee", -20.0f);
    auto image = f.paint();
    // -80 dB maps to y = 441, one past the last row, so the line has to reach up into row 440 to
    // be visible there.
    EXPECT_TRUE (isYellow (at (image, 310, displayHeight - 1))) << "-60 - 20 dB lies on the bottom of the scale";

    f.set ("threshold", -12.0f);
    f.set ("knee", -6.0f);
    image = f.paint();
    EXPECT_TRUE (isYellow (at (image, 310, (int) y (-18.0f))));
    EXPECT_TRUE (anyPixel (image, { 180, (int) y (-18.0f) + 2, 110, 20 }, [] (juce::Colour c) { return c.getBrightness() > 0.7f; })) << "KNEE: -6.0dB";

    f.set ("knee", 0.0f);
    image = f.paint();
    // The full height is searched, because a knee line drawn anywhere, even on top of the
    // threshold, would be wrong at a knee of 0.
    EXPECT_FALSE (anyPixel (image, { 280, 0, 50, displayHeight }, isYellow));
}

TEST (WaveformDrawing, OutputOnlyOnceItsBufferHoldsTheWindow)
{
    for (const bool focus : { false, true })
    {
        DrawFixture f;
        f.display->focusMode = focus;
        f.set ("threshold", -1.0f);
        // Range 0 puts the rest level at the threshold, so the envelope stays at -1 dB. The 0.5
        // signal is about -6 dB and lies under it, so focus mode shows it uncut.
        f.set ("range", 0.0f); // the modelled gate lets everything through
        // Asks for red above green and more than twice blue, which neither black, grey nor the
        // green of the input meets.
        const auto accentFill = [] (juce::Colour c) { return c.getRed() > 30 && c.getRed() > 2 * c.getBlue() && c.getGreen() < c.getRed(); };

        // 4000 values against a window of 4800 must draw nothing. Row 200 is well below the
        // signal's top at about y 33, so it would be coloured if the output were drawn.
        f.load (4800, {}, constant (4000, 0.5f));
        EXPECT_FALSE (accentFill (at (f.paint(), 700, 200))) << "still filling, focus " << focus;

        f.load (4800, {}, constant (4800, 0.5f));
        EXPECT_TRUE (accentFill (at (f.paint(), 700, 200))) << "full window, focus " << focus;
    }
}

TEST (WaveformDrawing, StoppedPictureShiftsInputButNotOutput)
{
    DrawFixture f;
    f.set ("threshold", -1.0f);
    const auto filled = [] (juce::Colour c) { return ! isBlack (c); };

    // 4800 values at 48 kHz: the 960-value shift is the left fifth of the width.
    f.load (4800, constant (4800, 1.0f), {});
    EXPECT_TRUE (filled (at (f.paint(), 100, 300))) << "playing: the input reaches the left edge";
    f.display->isPlaying = false;
    auto image = f.paint();
    EXPECT_FALSE (filled (at (image, 100, 300))) << "stopped: silence comes in at the left";
    EXPECT_FALSE (filled (at (image, 195, 300)));
    // 960 / 4800 x 1000 puts the edge at x = 200. The probes at 195 and 215 stand on either side
    // of it.
    EXPECT_TRUE (filled (at (image, 215, 300)));

    // The display is still stopped here, and the input is empty so that just the output can fill
    // the pixel.
    f.load (4800, {}, constant (4800, 1.0f));
    EXPECT_TRUE (filled (at (f.paint(), 100, 300))) << "stopped: the output stays in place";
}

TEST (WaveformDrawing, SidechainOnlyForExternalOrBusKeys)
{
    // 0.0009 is about -60.9 dB, whose top would be near y 336, so row 200 stays black in the last
    // case even with the external key on.
    struct Case { bool ext, bus; float level; bool shown; };
    for (const auto c : { Case { false, false, 0.5f, false }, Case { true, false, 0.5f, true }, Case { false, true, 0.5f, true },
                          Case { true, false, 0.0009f, false } })
    {
        // A new fixture for each case clears the key flags of the case before.
        DrawFixture f;
        f.set ("threshold", -1.0f);
        f.harness.processor().extKeySolo = c.ext;
        f.harness.processor().busKeySolo = c.bus;
        f.load (4800, {}, {}, {}, constant (4800, c.level));
        EXPECT_EQ (isGrey (at (f.paint(), 700, 200)), c.shown) << "ext " << c.ext << ", bus " << c.bus << ", level " << c.level;
    }
}

TEST (WaveformDrawing, InputColourFollowsTheTheme)
{
    DrawFixture f;
    f.set ("threshold", -1.0f);
    f.load (4800, constant (4800, 0.5f), {});
    auto c = at (f.paint(), 700, 200);
    EXPECT_GT (c.getGreen(), 2 * c.getRed()) << "theme 1: green input";

    // The same display is painted again without being rebuilt, so a theme change has to show on
    // the next paint.
    GlobalSettings::getInstance().globalTheme = 6;
    c = at (f.paint(), 700, 200);
    EXPECT_GT (c.getRed(), 2 * c.getGreen()) << "theme 6: coral input";
    // Puts the shared setting back for later tests. The checks above are of the kind that carries
    // on after a failure, so this line is still reached.
    GlobalSettings::getInstance().globalTheme = defaultThemeIndex;
}

// In focus mode the output is limited by the modelled gate: without reverse to the quieter of
// signal and envelope, in reverse to the louder.
TEST (WaveformDrawing, FocusModeEnvelopeLimitsTheOutputBothWays)
{
    // x = 100 is before the trigger at 300, where the envelope is at rest: -60 dB normally, -20 dB
    // in reverse. A full signal is therefore cut to y 331, leaving row 200 black and row 380
    // filled. A signal of -80 dB stays at the bottom without reverse, but in reverse the louder
    // envelope lifts it to y 110 and fills both rows.
    struct Case { bool reverse; float signal; bool filledAt200, filledAt380; };
    for (const auto c : { Case { false, 1.0f, false, true }, Case { false, 1.0e-4f, false, false }, Case { true, 1.0e-4f, true, true },
                          Case { true, 1.0f, true, true } })
    {
        DrawFixture f;
        f.display->focusMode = true;
        f.harness.processor().reverseMode = c.reverse;
        f.set ("threshold", -20.0f);
        f.set ("range", -40.0f); // rest at -60 dB, y 331; threshold at y 110
        f.load (4800, {}, constant (4800, c.signal));
        const auto image = f.paint();
        EXPECT_EQ (! isBlack (at (image, 100, 200)), c.filledAt200) << "reverse " << c.reverse << ", signal " << c.signal;
        EXPECT_EQ (! isBlack (at (image, 100, 380)), c.filledAt380) << "reverse " << c.reverse << ", signal " << c.signal;
    }
}

TEST (WaveformDrawing, ReverseCaptionWhileReverseModeIsSet)
{
    DrawFixture f;
    // Some green is required as well as red, so pure red drawing does not count as the caption.
    const auto captionRed = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 120 && c.getGreen() > 20; };
    const juce::Rectangle<int> caption { 10, displayHeight - 30, 110, 20 };
    EXPECT_FALSE (anyPixel (f.paint(), caption, captionRed));
    f.harness.processor().reverseMode = true;
    EXPECT_TRUE (anyPixel (f.paint(), caption, captionRed));
}

TEST (WaveformDrawing, TraceHiddenWhilePlayingAtLowThresholdsButKeyPointsKept)
{
    DrawFixture f;
    // Exactly -40 dB already counts as low; the next setting tried, -39, does not.
    f.set ("threshold", -40.0f);
    f.set ("range", -20.0f); // rest at -60 dB
    f.load (4800, {}, {}, constant (4800, 1.0f));
    const auto cream = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 100; };
    const int restY = (int) y (-60.0f);

    auto image = f.paint();
    EXPECT_FALSE (anyPixel (image, { 400, restY - 3, 10, 6 }, cream)) << "playing at -40 dB: invisible";
    bool valid = false;
    // The points must stay valid although the trace is not drawn, so hiding it may not skip their
    // calculation.
    const auto keys = f.keyPoints (valid);
    EXPECT_TRUE (valid);
    EXPECT_NEAR (keys[6].y, y (-60.0f), 1.0f);

    f.set ("threshold", -39.0f);
    // -39 - 21 is again -60 dB, so the trace rests on the same rows and the same pixels can be
    // probed.
    f.set ("range", -21.0f);
    EXPECT_TRUE (anyPixel (f.paint(), { 400, restY - 3, 10, 6 }, cream)) << "above -40 dB it shows";

    f.set ("threshold", -40.0f);
    f.set ("range", -20.0f);
    f.display->isPlaying = false;
    EXPECT_TRUE (anyPixel (f.paint(), { 400, restY - 3, 10, 6 }, cream)) << "stopped it shows";
}

//==============================================================================
// Key points after a paint.

TEST (WaveformTraceKeyPoints, NoCrossingLeavesTheTraceAtRest)
{
    DrawFixture f;
    f.set ("threshold", -12.0f);
    f.set ("range", -30.0f);
    // The input is -60 dB and stays below the -12 dB threshold. The fader values are all 1.0, yet
    // the trace is expected at -12 - 30 = -42 dB: its height comes from the parameters, not from
    // those values.
    f.load (30000, constant (30000, 0.001f), {}, constant (30000, 1.0f));
    const auto image = f.paint();

    bool valid = false;
    const auto keys = f.keyPoints (valid);
    ASSERT_TRUE (valid);
    EXPECT_FLOAT_EQ (keys[0].x, 0.0f) << "the trigger falls back to the left edge";
    for (size_t k = 0; k < keys.size(); ++k)
    {
        if (k != 1) // the attack peak is placed at the threshold
        {
            EXPECT_NEAR (keys[k].y, y (-42.0f), 0.5f) << k;
        }
    }
    EXPECT_TRUE (anyPixel (image, { 600, (int) y (-42.0f) - 2, 4, 4 }, [] (juce::Colour c) { return c.getBrightness() > 0.5f; }));
}

TEST (WaveformTraceKeyPoints, AccentLiftsTheAttackPeak)
{
    DrawFixture f;
    f.display->focusMode = true;
    f.set ("threshold", -20.0f);
    f.set ("range", -40.0f);
    f.set ("attack", 10.0f);
    f.set ("accent", 6.0f);
    f.load (30000, constant (30000, 0.0f), {}, constant (30000, 1.0f));
    // The picture is not needed; painting is what calculates the key points.
    f.paint();

    bool valid = false;
    const auto keys = f.keyPoints (valid);
    ASSERT_TRUE (valid);
    EXPECT_NEAR (keys[1].x, 310.0f, 0.05f) << "trigger at 300 ms plus a 10 ms attack, span 1000 ms";
    // -20 + 6 = -14 dB, about y 77.
    EXPECT_NEAR (keys[1].y, y (-14.0f), 0.01f) << "6 dB above the threshold";
    // The attack-end key point is the last vertex of the attack, 0.4 ms short of its end.
    EXPECT_LT (keys[2].y, y (-16.0f)) << "the attack ends 6 dB above the threshold";
    // Rising from -60 to -14 dB in 10 ms gains 4.6 dB per ms, so a vertex 0.4 ms early is at about
    // -15.84 dB, just within the -16 dB limit. This line sets the other limit: the attack may not
    // rise past the accent's peak.
    EXPECT_GE (keys[2].y, y (-14.0f) - 0.5f);
}

TEST (WaveformTraceKeyPoints, KneeShapesOnlyFastAttacks)
{
    struct Case { float attack, knee, attackEndDb; };
    // Attacks of up to 10 ms take the knee. With 5 ms and -6 dB the attack ends at -20 - 6 = -26
    // dB, while at 20 ms the same knee is ignored and it ends at -20 dB.
    for (const auto c : { Case { 5.0f, -6.0f, -26.0f }, Case { 5.0f, 0.0f, -20.0f }, Case { 20.0f, -6.0f, -20.0f } })
    {
        DrawFixture f;
        f.display->focusMode = true;
        // The trigger stays at 30 % of the width, x = 300, but a 5 ms attack is now 50 px wide
        // instead of 5, enough to probe its middle.
        f.harness.processor().waveformTimeWindow = 100; // 10 pixels per millisecond
        f.set ("threshold", -20.0f);
        f.set ("range", -40.0f);
        f.set ("attack", c.attack);
        f.set ("knee", c.knee);
        f.load (30000, constant (30000, 0.0f), {}, constant (30000, 1.0f));
        const auto image = f.paint();

        // Half way through the attack: from rest + knee towards threshold + knee.
        const float midDb = (-60.0f + -20.0f) / 2.0f + (c.attack <= 10.0f ? c.knee : 0.0f);
        const int midX = 300 + (int) (c.attack * 10.0f / 2.0f);
        EXPECT_GT (greenNear (image, midX, y (midDb), 3), 200) << "attack " << c.attack << ", knee " << c.knee;

        bool valid = false;
        const auto keys = f.keyPoints (valid);
        ASSERT_TRUE (valid);
        // The key point is the last vertex before the attack's end, where the line is still steep,
        // hence the wide tolerance of 4 px.
        EXPECT_NEAR (keys[2].y, y (c.attackEndDb), 4.0f) << "attack " << c.attack << ", knee " << c.knee;
    }
}

TEST (WaveformTraceKeyPoints, ReverseInFocusModeDipsToRestUntilTheSignalEnds)
{
    DrawFixture f;
    f.display->focusMode = true;
    f.harness.processor().reverseMode = true;
    f.set ("threshold", -20.0f);
    f.set ("range", -40.0f);
    f.set ("attack", 10.0f);
    f.set ("hold", 50.0f);
    f.set ("release", 100.0f);
    // Loud until 60 % of the width, then silent.
    auto input = constant (30000, 0.5f);
    // The signal ends at x = 600. The 50 ms hold then lasts to 650 and the 100 ms release to 750,
    // so 630 lies inside the hold and 900 is well after the release.
    std::fill (input.begin() + 18000, input.end(), 0.0f);
    f.load (30000, input, {}, constant (30000, 1.0f));
    const auto image = f.paint();

    EXPECT_GT (greenNear (image, 200, y (-20.0f)), 200) << "at the threshold before 30 %";
    EXPECT_GT (greenNear (image, 500, y (-60.0f)), 200) << "at rest while the signal lasts";
    EXPECT_GT (greenNear (image, 630, y (-60.0f)), 200) << "and through the hold after it";
    EXPECT_GT (greenNear (image, 900, y (-20.0f)), 200) << "back at the threshold after the release";

    bool valid = false;
    const auto keys = f.keyPoints (valid);
    ASSERT_TRUE (valid);
    EXPECT_NEAR (keys[0].y, y (-20.0f), 1.0f);
    EXPECT_NEAR (keys[3].y, y (-60.0f), 1.0f);
    // In reverse the first and last points sit at the threshold and the hold's end at rest, the
    // opposite of the normal direction.
    EXPECT_NEAR (keys[6].y, y (-20.0f), 1.0f);
}

TEST (WaveformTraceKeyPoints, TwoValueTraceHasTwoVertices)
{
    DrawFixture f;
    f.display->focusMode = true;
    f.load (30000, constant (30000, 0.5f), {}, { 1.0f, 1.0f });
    f.paint();
    bool valid = false;
    const auto keys = f.keyPoints (valid);
    ASSERT_TRUE (valid);
    // Vertex i is placed at i / count of the width, so 1 / 2 x 1000 = 500. The last vertex
    // therefore stays one step short of the right edge.
    EXPECT_FLOAT_EQ (keys[6].x, 500.0f) << "the second of two vertices sits half way";
}

TEST (WaveformTraceKeyPoints, MissingParametersUseTheFallbacks)
{
    // A processor tree without the gate parameters: the trace uses -12, -12, 10, 10, 100.
    struct WithoutGateParameters : WaveformComponent
    {
        using WaveformComponent::WaveformComponent;
        // Both lookups return null, so neither way of reading a parameter can find one and each
        // value has to come from its fallback.
        std::atomic<float>* findRawParameter (const juce::String&) const override { return nullptr; }
        juce::AudioParameterFloat* findGateParameter (const juce::String&) const override { return nullptr; }
    };

    DrawFixture f;
    f.display = std::make_unique<WithoutGateParameters> (f.harness.processor());
    // Replacing the display loses what the fixture had set on the old one, so its bounds have to
    // be set again before painting.
    f.display->setBounds (0, 0, displayWidth, displayHeight);
    f.display->focusMode = true;
    f.load (30000, constant (30000, 0.0f), {}, constant (30000, 1.0f));
    const auto image = f.paint();

    bool valid = false;
    const auto keys = f.keyPoints (valid);
    ASSERT_TRUE (valid);
    // -12 - 12 = -24 dB, and the 10 ms attack ends at x = 310 from the trigger at 300.
    EXPECT_NEAR (keys[0].y, y (-24.0f), 1.0f) << "rest at -12 + -12 dB";
    EXPECT_NEAR (keys[1].x, 310.0f, 0.05f) << "a 10 ms attack";
    EXPECT_NEAR (keys[3].y, y (-12.0f), 1.0f) << "holding at the threshold";
    EXPECT_TRUE (isRed (at (image, 290, (int) y (-12.0f)))) << "threshold line at the fallback";
}

// Normal mode triggers where the input first crosses the threshold, holds just under the top
// and begins the release 1 ms after the hold from the threshold.
TEST (WaveformTraceKeyPoints, NormalModeHoldsAtTheTopAndReleasesFromTheThreshold)
{
    DrawFixture f;
    f.harness.processor().waveformTimeWindow = 100; // 10 pixels per millisecond
    f.set ("threshold", -20.0f);
    f.set ("range", -40.0f);
    f.set ("attack", 1.0f);
    f.set ("hold", 5.0f);
    f.set ("release", 20.0f);
    auto input = constant (30000, 0.001f);
    // 0.001 is -60 dB and 0.5 about -6 dB, so the jump passes the -20 dB threshold in one step, at
    // 6000 / 30000 x 1000 = 200 px.
    std::fill (input.begin() + 6000, input.end(), 0.5f); // crosses at 20 % of the width
    f.load (30000, input, {}, constant (30000, 1.0f));
    f.paint();

    bool valid = false;
    const auto keys = f.keyPoints (valid);
    ASSERT_TRUE (valid);
    EXPECT_NEAR (keys[0].x, 200.0f, 1.0f) << "the first crossing";
    EXPECT_NEAR (keys[3].y, y (-0.1f), 0.5f) << "the hold is drawn at -0.1 dB";
    // At 10 px per ms, 200 + 10 + 50 = 260.
    EXPECT_NEAR (keys[3].x, 260.0f, 1.0f) << "trigger + 1 ms attack + 5 ms hold";
    // Although the hold is drawn at -0.1 dB, the release runs from -20 to -60 dB, so its middle is
    // -40. Starting it from the hold's level would put the middle near -30.
    EXPECT_NEAR (keys[5].y, y (-40.0f), 3.0f) << "half way through the release from the threshold";
    EXPECT_NEAR (keys[4].y, y (-60.0f), 0.5f);
}

// Reverse mode outside focus: the trigger is the first transient of the output copy.
TEST (WaveformTraceKeyPoints, ReverseModeFindsTheOutputTransient)
{
    DrawFixture f;
    f.harness.processor().reverseMode = true;
    f.set ("threshold", -20.0f);
    f.set ("range", -40.0f);
    f.set ("attack", 10.0f);
    f.set ("hold", 10.0f);
    f.set ("release", 50.0f);
    auto output = constant (30000, 0.001f);
    // The transient at x = 500 starts the 10 ms attack down to rest. The input ends at x = 650,
    // the hold lasts to 660 and the release to 710, so the probes at 400, 600 and 800 each fall in
    // a level stretch.
    std::fill (output.begin() + 15000, output.end(), 0.5f); // a jump half way
    auto input = constant (30000, 0.5f);
    std::fill (input.begin() + 19500, input.end(), 0.0f); // the signal ends at 65 %
    // The two buffers play different parts here: the output supplies the trigger and the input
    // decides how long the trace stays at rest.
    f.load (30000, input, output, constant (30000, 1.0f));
    const auto image = f.paint();

    const auto creamNear = [&image] (int x, float level) {
        return anyPixel (image, { x - 1, (int) y (level) - 3, 3, 7 }, [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 100; });
    };
    EXPECT_TRUE (creamNear (400, -20.0f)) << "at the threshold before the transient";
    EXPECT_TRUE (creamNear (600, -60.0f)) << "at rest after the attack, while the input stays loud";
    EXPECT_TRUE (creamNear (800, -20.0f)) << "back at the threshold after hold and release";
}

TEST (WaveformDrawing, ControlPointsGrowAndGlowWhileDragged)
{
    DrawFixture f;
    f.display->focusMode = true;
    f.set ("threshold", -20.0f);
    f.set ("range", -40.0f);
    f.load (30000, constant (30000, 0.0f), {}, constant (30000, 1.0f));
    f.paint();
    // The first paint has filled the key points by the time the control points are placed. The
    // position is then copied so that later paints are probed at the same spot.
    f.display->updateFaderControlPointsPosition();
    const auto p = f.display->faderControlPoints[3]; // mid-release, away from the other points
    const auto cream = [] (juce::Colour c) { return c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 180; };

    auto image = f.paint();
    EXPECT_TRUE (cream (at (image, (int) p.x, (int) p.y)));
    // (5, -5) is about 7.1 px from the centre, outside a radius of 4.
    EXPECT_FALSE (cream (at (image, (int) p.x + 5, (int) p.y - 5))) << "8 pixels across";

    f.display->isDraggingPoint = true;
    // The drag flag and the point's number are both set, and the number matches the point probed.
    f.display->draggedPointId = 3;
    image = f.paint();
    // (4, -1) is about 4.1 px from the centre: outside the normal radius of 4 but inside the
    // dragged radius of 6, so it tells the two sizes apart.
    EXPECT_TRUE (cream (at (image, (int) p.x + 4, (int) p.y - 1))) << "12 pixels across while dragged";
    // About 7.1 px from the centre is beyond the enlarged point itself, so any brightness here
    // comes from the glow.
    const auto glow = at (image, (int) p.x - 1, (int) p.y - 7);
    EXPECT_GT (glow.getBlue(), 40) << "a faint ring around it";
}

} // namespace waveform_drawing_tests
