// The shipped VST3 in the test host with a playing, a stopped and no play head at all: the
// editor's waveform, read from the screen, shows the audio unless the host says it stopped.
// Both formats with a host that reports the transport only when it changes: a stop holds, also
// while the host has the plug-in switched off.

#include "hosts/TestHostRun.h"
#include "helpers/BuildPaths.h"
#include "helpers/DisplayLock.h"
#include "helpers/PixelProbe.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_transport_tests
{

namespace
{
using namespace quillmarsh::test;

// Right of the read-outs, the trigger marker and the level labels, above the knob row.
const juce::Rectangle<int> traceArea { 350, 60, 630, 380 };

// Pixels of the waveform area in the signal's own colours (the output's orange strokes), not
// the grey of the fader's area, which a stopped display shows too.
int litPixels (const juce::Image& shot)
{
    return signalPixels (shot, traceArea);
}

juce::Image editorOnScreen (const juce::String& transport, HostedFormat format = HostedFormat::vst3,
                            const juce::String& looksFolder = "real-use")
{
    const auto name = "hosted-transport-" + transport + (format == HostedFormat::lv2 ? "-lv2" : "");
    const auto folder = freshTestFolder (name);
    const auto file = folder.getChildFile ("editor.png");
    const auto run = runTestHost (format, { "--print-only", "--transport", transport, "--screenshot", file.getFullPathName() },
                                  folder);
    EXPECT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_EQ (run.lineStartingWith ("screenshot "), "screenshot 1000x600") << run.summary();

    auto shot = juce::ImageFileFormat::loadFrom (file);
    const auto looks = juce::File (build_paths::binaryDir()).getChildFile ("looks/" + looksFolder);
    looks.createDirectory();
    file.copyFileTo (looks.getChildFile (name + ".png"));
    return shot;
}
} // namespace

TEST (HostedTransport, WithoutAPlayHeadTheWaveformShowsTheSignalAsWhenPlaying)
{
    const DisplayLock turn; // the editor must be alone on the screen when it is read
    const auto playing = editorOnScreen ("playing");
    const auto none = editorOnScreen ("none");
    const auto stopped = editorOnScreen ("stopped");
    ASSERT_TRUE (playing.isValid() && none.isValid() && stopped.isValid());

    const int litPlaying = litPixels (playing), litNone = litPixels (none), litStopped = litPixels (stopped);
    EXPECT_GT (litPlaying, traceArea.getWidth() * 5) << "a playing host shows the sine";
    EXPECT_GT (litNone, litPlaying / 2) << "no play head: " << litNone << ", playing: " << litPlaying;
    EXPECT_LT (litStopped, litPlaying / 10) << "a stopped host keeps the display still: " << litStopped;
}

// A host that reports its transport only when it changes (as LV2 hosts send time:Position):
// rolled with the editor open, then stopped with silence behind. The picture holds the sine
// it showed when the transport stopped instead of scrolling the silence in.
TEST (HostedTransport, AStopReportedOnceHoldsThePicture)
{
    const DisplayLock turn;
    for (const auto format : { HostedFormat::lv2, HostedFormat::vst3 })
    {
        const auto playing = editorOnScreen ("playing", format, "real-use-2");
        const auto stopped = editorOnScreen ("rolls-then-stops", format, "real-use-2");
        ASSERT_TRUE (playing.isValid() && stopped.isValid());

        const int litPlaying = litPixels (playing), litStopped = litPixels (stopped);
        EXPECT_GT (litPlaying, traceArea.getWidth() * 5) << formatArgument (format) << ": a playing host shows the sine";
        EXPECT_GT (litStopped, litPlaying / 2) << formatArgument (format) << ": the stopped picture holds the sine: "
                                               << litStopped << ", playing: " << litPlaying;
    }
}

// Pulses while the transport rolls; the host switches the plug-in off, stops the transport and
// switches the plug-in on again, with the editor open. Off, the display moves with the rolling
// transport and holds at the stop; switched on, it still shows what it held, not the silence
// that came while it was off and stopped.
TEST (HostedTransport, SwitchedOffByTheHostTheDisplayFollowsTheTransport)
{
    const DisplayLock turn;
    constexpr int rollingGrabs = 4, stoppedGrabs = 2;
    const auto folder = freshTestFolder ("hosted-transport-host-off");
    const auto grabFile = [&folder] (const juce::String& name) { return folder.getChildFile (name + ".png"); };

    juce::StringArray options { "--print-only", "--pulses", "--transport", "rolls-then-stops", "--host-off" };
    for (int i = 0; i < rollingGrabs; ++i)
        options.addArray ({ "--grab", grabFile ("rolling-" + juce::String (i)).getFullPathName() });
    options.add ("--stop-transport");
    for (int i = 0; i < stoppedGrabs; ++i)
        options.addArray ({ "--grab", grabFile ("stopped-" + juce::String (i)).getFullPathName() });
    options.addArray ({ "--host-on", "--screenshot", grabFile ("switched-on").getFullPathName() });

    const auto run = runTestHost (HostedFormat::lv2, options, folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    const auto traceOf = [&] (const juce::String& name) {
        const auto file = grabFile (name);
        const auto looks = juce::File (build_paths::binaryDir()).getChildFile ("looks/real-use-3");
        looks.createDirectory();
        file.copyFileTo (looks.getChildFile ("host-off-" + name + ".png"));
        const auto shot = juce::ImageFileFormat::loadFrom (file);
        return shot.isValid() ? shot.getClippedImage (traceArea) : juce::Image();
    };

    std::vector<juce::Image> rolling;
    for (int i = 0; i < rollingGrabs; ++i)
        rolling.push_back (traceOf ("rolling-" + juce::String (i)));
    const auto stoppedFirst = traceOf ("stopped-0"), stoppedLast = traceOf ("stopped-1");
    const auto switchedOn = traceOf ("switched-on");
    for (const auto& image : { rolling.front(), stoppedFirst, stoppedLast, switchedOn })
        ASSERT_TRUE (image.isValid());

    int distinct = 1;
    for (size_t i = 1; i < rolling.size(); ++i)
        distinct += sameImages (rolling[i - 1], rolling[i]) ? 0 : 1;
    EXPECT_EQ (distinct, rollingGrabs) << "the display froze while the host had the plug-in off";

    const auto whole = juce::Rectangle<int> (traceArea.getWidth(), traceArea.getHeight());
    const int litStopped = signalPixels (stoppedFirst, whole);
    EXPECT_GT (litStopped, 0) << "the stopped display holds the pulses";
    EXPECT_TRUE (sameImages (stoppedFirst, stoppedLast)) << "the display moved after the stop";
    EXPECT_GT (signalPixels (switchedOn, whole), litStopped / 2)
        << "switched on, the display jumped to what came while it was off and stopped";
}

} // namespace hosted_transport_tests
