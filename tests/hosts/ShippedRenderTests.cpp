// The shipped VST3 and LV2, loaded through JUCE's hosting by the test host, must render
// exactly what the linked processor renders.
//
// Both sides use the same rate and block size (the last block is shorter), set the same
// values after prepareToPlay (an LV2 plug-in only receives values with its first block, so
// earlier ones would not reach prepareToPlay in that format), report a playing transport,
// and neither JUCE wrapper splits host blocks. The engine's 40-sample chunks restart with
// every block, so equal block boundaries make the comparison exact.

#include "hosts/TestHostRun.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace shipped_render_tests
{

using namespace quillmarsh::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int length = 24000; // 46 full blocks and a shorter one
constexpr int channels = 2;
constexpr double toneHz = 1000.0;
constexpr float toneLevel = 0.5f;
constexpr float quietToneLevel = 0.05f;
constexpr double burstOnMs = 40.0;
constexpr double burstOffMs = 60.0;
constexpr float silenceLevel = 1.0e-4f;

struct Setting
{
    const char* id;
    float value;
};

enum class Signals
{
    bursts,           // tone bursts on the main input, no key
    keyBursts,        // quiet steady tone on the main input, bursts on a connected key
    keyDisconnected   // quiet steady tone, sidechain bus disabled
};

struct RenderCase
{
    const char* name;
    Signals signals;
    std::vector<Setting> settings;
    bool hostBypass = false; // the host's own switch (VST3's bypass parameter, LV2's enabled port)
};

// A gate that closes to -40 dB between bursts, opening fast and releasing within the gaps.
// The gains make double precision processing round differently from single precision.
const std::vector<Setting> gateSettings { { "threshold", -20.0f }, { "range", -40.0f }, { "attack", 1.0f },
                                          { "hold", 10.0f }, { "release", 30.0f },
                                          { "inputGain", 3.0f }, { "outputGain", -2.5f } };

std::vector<Setting> with (std::vector<Setting> base, std::initializer_list<Setting> more)
{
    base.insert (base.end(), more);
    return base;
}

const std::vector<RenderCase> renderCases {
    { "GateOnBurstsDetect1", Signals::bursts, with (gateSettings, { { "detect", 1.0f } }) },
    { "GateOnBurstsDetect2", Signals::bursts, with (gateSettings, { { "detect", 2.0f } }) },
    { "BypassOn", Signals::bursts, with (gateSettings, { { "bypass", 1.0f } }) },
    // Sounds as "bypass" does, whichever way the format hands the host's switch over.
    { "HostBypass", Signals::bursts, gateSettings, true },
    { "ExternalKeyConnected", Signals::keyBursts, with (gateSettings, { { "sidechainSource", 1.0f } }) },
    // The test host leaves the sidechain bus disabled without a key; JUCE's LV2 host then
    // connects no buffers to the plug-in's optional sidechain ports.
    { "ExternalKeyDisconnected", Signals::keyDisconnected, with (gateSettings, { { "sidechainSource", 1.0f } }) },
};

struct Hosting
{
    const char* name;
    HostedFormat format;
    bool doublePrecision;
};

// LV2 has no double precision processing.
const Hosting hostings[] { { "Vst3Float", HostedFormat::vst3, false },
                           { "Vst3Double", HostedFormat::vst3, true },
                           { "Lv2Float", HostedFormat::lv2, false } };

void PrintTo (const RenderCase& c, std::ostream* os) { *os << c.name; }
void PrintTo (const Hosting& h, std::ostream* os) { *os << h.name; }

template <typename T>
Signal<float> renderLinked (const RenderCase& c, const Signal<float>& input, const Signal<float>& key)
{
    ProcessorHarness harness (channels, key.empty() ? 0 : channels);
    harness.prepare (sampleRate, blockSize);
    for (const auto& s : c.settings)
        harness.set (s.id, s.value);
    if (c.hostBypass)
        harness.set ("bypass", 1.0f);
    return convert<float> (harness.render<T> (convert<T> (input), convert<T> (key)));
}

// Index of the first differing sample over all channels, or -1.
int firstDifference (const Signal<float>& a, const Signal<float>& b, int& channel)
{
    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = 0; i < a[ch].size(); ++i)
            if (a[ch][i] != b[ch][i])
            {
                channel = (int) ch;
                return (int) i;
            }
    return -1;
}

float peakOf (const Signal<float>& s)
{
    float peak = 0.0f;
    for (const auto& ch : s)
        for (const float x : ch)
            peak = std::max (peak, std::abs (x));
    return peak;
}

class ShippedRender : public ::testing::TestWithParam<std::tuple<RenderCase, Hosting>>
{
};

TEST_P (ShippedRender, EqualsLinkedProcessorSampleForSample)
{
    const auto& [c, hosting] = GetParam();
    const auto folder = freshTestFolder (juce::String (c.name) + hosting.name);

    const auto bursts = makeBursts (channels, length, sampleRate, toneHz, toneLevel, burstOnMs, burstOffMs);
    const auto input = c.signals == Signals::bursts ? bursts : makeSine (channels, length, sampleRate, toneHz, quietToneLevel);
    const auto key = c.signals == Signals::keyBursts ? bursts : Signal<float> {};

    juce::StringArray options { "--rate", juce::String (sampleRate), "--block", juce::String (blockSize),
                                "--input", folder.getChildFile ("in.wav").getFullPathName(),
                                "--output", folder.getChildFile ("out.wav").getFullPathName() };
    writeFloatWav (folder.getChildFile ("in.wav"), input, sampleRate);
    if (! key.empty())
    {
        writeFloatWav (folder.getChildFile ("key.wav"), key, sampleRate);
        options.addArray ({ "--sidechain", folder.getChildFile ("key.wav").getFullPathName() });
    }
    for (const auto& s : c.settings)
        options.addArray ({ "--set", juce::String (s.id) + "=" + juce::String (s.value) });
    if (hosting.doublePrecision)
        options.add ("--double");
    if (c.hostBypass)
        options.add ("--host-bypass");

    const auto run = runTestHost (hosting.format, options, folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_EQ (run.lineStartingWith ("state round trip:"), "state round trip: all 35 parameters match");

    const auto hosted = readWav (folder.getChildFile ("out.wav"));
    const auto linked = hosting.doublePrecision ? renderLinked<double> (c, input, key) : renderLinked<float> (c, input, key);
    ASSERT_EQ (hosted.size(), linked.size());
    ASSERT_EQ (hosted[0].size(), linked[0].size());

    int channel = 0;
    const int at = firstDifference (hosted, linked, channel);
    EXPECT_EQ (at, -1) << "channel " << channel << ", sample " << at << ": hosted " << hosted[(size_t) channel][(size_t) at]
                       << ", linked " << linked[(size_t) channel][(size_t) at];

    // Not two silent renders; and a host that quietly processed in single precision would
    // have matched the single precision render instead.
    EXPECT_GT (peakOf (linked), silenceLevel);
    if (hosting.doublePrecision)
    {
        EXPECT_NE (firstDifference (hosted, renderLinked<float> (c, input, key), channel), -1);
    }
}

std::string caseName (const ::testing::TestParamInfo<ShippedRender::ParamType>& info)
{
    return std::string (std::get<0> (info.param).name) + std::get<1> (info.param).name;
}

INSTANTIATE_TEST_SUITE_P (Cases, ShippedRender,
                          ::testing::Combine (::testing::ValuesIn (renderCases), ::testing::ValuesIn (hostings)),
                          caseName);
} // namespace

} // namespace shipped_render_tests
