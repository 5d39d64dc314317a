// The shipped VST3 in the test host with a playing, a stopped and no play head at all: the
// editor's waveform, read from the screen, shows the audio unless the host says it stopped.
// Both formats with a host that reports the transport only when it changes: a stop holds.

#include "hosts/TestHostRun.h"
#include "helpers/BuildPaths.h"
#include "helpers/DisplayLock.h"
#include "helpers/PixelProbe.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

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

} // namespace hosted_transport_tests
