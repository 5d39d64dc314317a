// A host's session saved by one process and opened in another sounds the same: the shipped
// VST3 and LV2, set with real clicks (AMBIENCE on M, A-Gain's mode on S), render the same
// audio after the test host has saved their state, ended, and restored it in a new run; and
// each of the two choices is heard in what was restored.

#include "hosts/TestHostRun.h"
#include "helpers/DisplayLock.h"

#include <gtest/gtest.h>

#include <map>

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
// What one choice alone changes, far above sameSound: renders of one state agree to about 1e-7,
// and the smallest change here, the ambience reverb's wet part at its default level, peaks near 0.1.
constexpr float changedByTheChoice = 0.01f;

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
    writeFloatWav (in, makeBursts (channels, length, sampleRate, toneHz, toneLevel, burstOnMs, burstOffMs), sampleRate);

    const auto render = [&] (const juce::String& out, juce::StringArray options) {
        options.addArray ({ "--input", in.getFullPathName(), "--output", folder.getChildFile (out).getFullPathName() });
        return runTestHost (GetParam(), options, folder);
    };

    // Both choices, and each alone: a session restored with both differs from one restored with
    // a single choice by the other choice alone, so each choice is shown made, saved and restored.
    // Saturation at its strongest, so the A-Gain mode is plain to hear.
    const juce::StringArray aGainClicks { "--click", advancedButton, "--click", aGainModeButton };
    const juce::StringArray ambienceClicks { "--click", ambienceButton, "--click", ambienceRowM };
    struct Session
    {
        const char* name;
        juce::StringArray clicks;
    };
    juce::StringArray bothClicks (aGainClicks);
    bothClicks.addArray (ambienceClicks);
    const Session sessions[] = { { "both", bothClicks }, { "a-gain", aGainClicks }, { "ambience", ambienceClicks } };
    std::map<juce::String, Signal<float>> restored;
    for (const auto& session : sessions)
    {
        SCOPED_TRACE (session.name);
        const auto state = folder.getChildFile (juce::String (session.name) + ".state");
        {
            const DisplayLock turn;
            juce::StringArray options { "--set", "saturation=10" };
            options.addArray (session.clicks);
            options.addArray ({ "--save-state", state.getFullPathName() });
            const auto saved = render (juce::String (session.name) + "-saved.wav", options);
            ASSERT_TRUE (saved.status.succeeded()) << saved.summary();
        }
        const auto again = render (juce::String (session.name) + "-restored.wav", { "--restore-state", state.getFullPathName() });
        ASSERT_TRUE (again.status.succeeded()) << again.summary();
        restored[session.name] = readWav (folder.getChildFile (juce::String (session.name) + "-restored.wav"));
    }

    const auto before = readWav (folder.getChildFile ("both-saved.wav"));
    EXPECT_LT (largestDifference (restored["both"], before, comparedFrom), sameSound) << "the restored session sounds otherwise";
    EXPECT_GT (largestDifference (restored["both"], restored["a-gain"], comparedFrom), changedByTheChoice) << "the ambience alone";
    EXPECT_GT (largestDifference (restored["both"], restored["ambience"], comparedFrom), changedByTheChoice) << "A-Gain's mode alone";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedSession, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& instance) { return formatArgument (instance.param).toStdString(); });

} // namespace hosted_session_tests
