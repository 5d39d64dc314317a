// A host's session saved by one process and opened in another sounds the same: the shipped
// VST3 and LV2, set with real clicks (AMBIENCE on M, A-Gain's mode on S), render the same
// audio after the test host has saved their state, ended, and restored it in a new run.

#include "hosts/TestHostRun.h"
#include "helpers/DisplayLock.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_session_tests
{

namespace
{
using namespace quillmarsh::test;

constexpr double sampleRate = 48000.0;
constexpr int channels = 2;
constexpr int length = 96000; // two seconds
constexpr double toneHz = 220.0;
constexpr float toneLevel = 0.5f;
constexpr double burstOnMs = 40.0;
constexpr double burstOffMs = 60.0;
// The first run's reverb still rings with the audio of its editor session for a while; the
// second half of the render is compared.
constexpr int comparedFrom = length / 2;
constexpr float sameSound = 1.0e-3f;
constexpr float audible = 0.1f;

// Where the controls sit in the editor's full layout (1000 x 600), in its own pixels: BASIC
// (shows the A-Gain mode button), the A-Gain mode button, the ambience button and the "M"
// row of the list it unfolds above itself.
constexpr const char* advancedButton = "252,580";
constexpr const char* aGainModeButton = "762,556";
constexpr const char* ambienceButton = "685,580";
constexpr const char* ambienceRowM = "700,550";

float largestDifference (const Signal<float>& a, const Signal<float>& b, int from)
{
    float largest = 0.0f;
    for (size_t ch = 0; ch < a.size() && ch < b.size(); ++ch)
        for (size_t i = (size_t) from; i < a[ch].size() && i < b[ch].size(); ++i)
            largest = std::max (largest, std::abs (a[ch][i] - b[ch][i]));
    return largest;
}

class HostedSession : public ::testing::TestWithParam<HostedFormat>
{
};
} // namespace

TEST_P (HostedSession, ARestoredSessionSoundsAsItWasSaved)
{
    const auto folder = freshTestFolder ("session-" + formatArgument (GetParam()));
    const auto in = folder.getChildFile ("in.wav");
    const auto session = folder.getChildFile ("session.state");
    writeFloatWav (in, makeBursts (channels, length, sampleRate, toneHz, toneLevel, burstOnMs, burstOffMs), sampleRate);

    const auto render = [&] (const char* out, juce::StringArray options) {
        options.addArray ({ "--input", in.getFullPathName(), "--output", folder.getChildFile (out).getFullPathName() });
        return runTestHost (GetParam(), options, folder);
    };

    {
        // Saturation at its strongest, so the A-Gain mode is plain to hear.
        const DisplayLock turn;
        const auto saved = render ("saved.wav", { "--set", "saturation=10", "--click", advancedButton, "--click", aGainModeButton,
                                                  "--click", ambienceButton, "--click", ambienceRowM, "--save-state",
                                                  session.getFullPathName() });
        ASSERT_TRUE (saved.status.succeeded()) << saved.summary();
    }
    const auto restored = render ("restored.wav", { "--restore-state", session.getFullPathName() });
    ASSERT_TRUE (restored.status.succeeded()) << restored.summary();

    const auto input = readWav (in);
    const auto before = readWav (folder.getChildFile ("saved.wav"));
    const auto after = readWav (folder.getChildFile ("restored.wav"));
    ASSERT_GT (largestDifference (before, input, comparedFrom), audible) << "the clicks changed the sound";
    EXPECT_LT (largestDifference (after, before, comparedFrom), sameSound) << "the restored session sounds otherwise";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedSession, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& instance) { return formatArgument (instance.param).toStdString(); });

} // namespace hosted_session_tests
