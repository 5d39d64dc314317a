// The ambience choices through the shipped VST3 and LV2: the dry signal passes at unity in
// every choice, so "S" or "M" with the AMBIENCE knob at 0.0 renders exactly what "OFF" renders,
// and a higher knob adds the reverb's wet part alone. The choice and its wet level reach the
// plug-in as a saved session carries them.

#include "hosts/TestHostRun.h"
#include "helpers/DisplayLock.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_ambience_tests
{

namespace
{
using namespace quillmarsh::test;

constexpr double sampleRate = 48000.0;
constexpr int channels = 2;
constexpr int length = 48000; // one second
constexpr double toneHz = 220.0;
constexpr float burstLevel = 0.9015711f; // -0.9 dBFS
constexpr double burstOnMs = 40.0;
constexpr double burstOffMs = 60.0;
constexpr float sameSample = 1.0e-6f;

struct Ambience
{
    int mode;   // 0 "OFF", 1 "S", 2 "M"
    float wet;  // the AMBIENCE knob
};

Signal<float> render (HostedFormat format, const juce::File& folder, Ambience a)
{
    const auto name = "mode" + juce::String (a.mode) + "-wet" + juce::String (a.wet, 2);
    const auto state = folder.getChildFile (name + ".xml");
    const auto out = folder.getChildFile (name + ".wav");
    EXPECT_TRUE (state.replaceWithText ("<Parameters ambienceMode=\"" + juce::String (a.mode) + "\" ambienceWetLevel=\""
                                        + juce::String (a.wet) + "\"/>"));
    // The gate stays open, so every burst reaches the output chain whole.
    const auto run = runTestHost (format,
                                  { "--set", "threshold=-60", "--state-text", state.getFullPathName(), "--input",
                                    folder.getChildFile ("in.wav").getFullPathName(), "--output", out.getFullPathName() },
                                  folder);
    EXPECT_TRUE (run.status.succeeded()) << run.summary();
    return readWav (out);
}

float peakOf (const Signal<float>& s)
{
    float peak = 0.0f;
    for (const auto& ch : s)
        for (const float x : ch)
            peak = std::max (peak, std::abs (x));
    return peak;
}

// Sample by sample: a - b, or, with scale, a - scale * b.
Signal<float> difference (const Signal<float>& a, const Signal<float>& b, float scale = 1.0f)
{
    Signal<float> d (a.size());
    for (size_t ch = 0; ch < a.size() && ch < b.size(); ++ch)
        for (size_t i = 0; i < a[ch].size() && i < b[ch].size(); ++i)
            d[ch].push_back (a[ch][i] - scale * b[ch][i]);
    return d;
}

class HostedAmbience : public ::testing::TestWithParam<HostedFormat>
{
};
} // namespace

TEST_P (HostedAmbience, TheKnobAddsOnlyTheWetPartToTheDrySignalAtUnity)
{
    const auto folder = freshTestFolder ("ambience-" + formatArgument (GetParam()));
    writeFloatWav (folder.getChildFile ("in.wav"),
                   makeBursts (channels, length, sampleRate, toneHz, burstLevel, burstOnMs, burstOffMs), sampleRate);

    const auto off = render (GetParam(), folder, { 0, 0.15f });
    ASSERT_EQ (off.size(), (size_t) channels);
    ASSERT_EQ (off[0].size(), (size_t) length);
    const float offPeak = peakOf (off);
    ASSERT_GT (offPeak, 0.8f) << "the bursts pass the open gate";
    ASSERT_LE (offPeak, 1.0f);

    // The knob at 0.0: "S" and "M" sound as "OFF" does, sample for sample.
    for (const int mode : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << "mode " << mode << ", knob at 0.0");
        const auto dry = render (GetParam(), folder, { mode, 0.0f });
        ASSERT_EQ (dry.size(), off.size());
        EXPECT_LE (peakOf (difference (dry, off)), sameSample) << "peak " << peakOf (dry) << " against " << offPeak;
    }

    // Higher values add the reverb's wet part, in proportion to the knob: with the dry part
    // left at unity, what the knob adds at 1.0 is twice what it adds at 0.5.
    for (const int mode : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << "mode " << mode);
        const auto half = difference (render (GetParam(), folder, { mode, 0.5f }), off);
        const auto full = difference (render (GetParam(), folder, { mode, 1.0f }), off);
        const float wetPeak = peakOf (full);
        EXPECT_GT (wetPeak, 0.01f) << "the knob adds a reverb";
        EXPECT_LT (peakOf (difference (full, half, 2.0f)), 0.01f * wetPeak) << "the knob changes more than the wet part";
    }

    // The choice's own wet level: the reverb adds a little around the dry signal, far from
    // the doubling that took a -0.9 dBFS input to +6 dBFS.
    for (const int mode : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << "mode " << mode << ", knob at 0.15");
        const auto chosen = render (GetParam(), folder, { mode, 0.15f });
        EXPECT_LT (peakOf (chosen), 1.5f * offPeak);
    }
}

// As a person sets it: ADVANCED, the ambience button, "M", then the AMBIENCE knob dragged
// down to 0.0. The render after the editor session equals one whose session only chose
// ADVANCED, sample for sample; without the drag, "M" adds its reverb.
TEST_P (HostedAmbience, MWithTheKnobDraggedTo0SoundsAsOff)
{
    // Where the controls sit in the editor's full layout (1000 x 600), in its own pixels.
    constexpr const char* advancedButton = "252,580";
    constexpr const char* ambienceButton = "685,580";
    constexpr const char* ambienceRowM = "700,550";
    constexpr const char* ambienceKnobDraggedDown = "808,531,808,900";

    const auto folder = freshTestFolder ("ambience-knob-" + formatArgument (GetParam()));
    const auto in = folder.getChildFile ("in.wav");
    writeFloatWav (in, makeBursts (channels, length, sampleRate, toneHz, burstLevel, burstOnMs, burstOffMs), sampleRate);
    const auto render = [&] (const char* name, juce::StringArray clicks) {
        const auto out = folder.getChildFile (name);
        juce::StringArray options { "--set", "threshold=-60", "--open-editor", "--click", advancedButton };
        options.addArray (clicks);
        options.addArray ({ "--input", in.getFullPathName(), "--output", out.getFullPathName() });
        const DisplayLock turn;
        const auto run = runTestHost (GetParam(), options, folder);
        EXPECT_TRUE (run.status.succeeded()) << run.summary();
        return readWav (out);
    };

    const auto off = render ("off.wav", {});
    const auto m = render ("m.wav", { "--click", ambienceButton, "--click", ambienceRowM });
    const auto m0 = render ("m-knob-0.wav", { "--click", ambienceButton, "--click", ambienceRowM, "--drag", ambienceKnobDraggedDown });
    ASSERT_EQ (m.size(), off.size());
    ASSERT_EQ (m0.size(), off.size());
    ASSERT_GT (peakOf (off), 0.8f);
    ASSERT_GT (peakOf (difference (m, off)), 0.01f) << "the clicks chose no ambience";
    EXPECT_LE (peakOf (difference (m0, off)), sameSample) << "peak " << peakOf (m0) << " against " << peakOf (off);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedAmbience, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& instance) { return formatArgument (instance.param).toStdString(); });

} // namespace hosted_ambience_tests
