// The shipped VST3 in the test host with a playing, a stopped and no play head at all: the
// editor's waveform, read from the screen, shows the audio unless the host says it stopped.

#include "hosts/TestHostRun.h"
#include "helpers/DisplayLock.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
using namespace quillmarsh::test;

// Right of the read-outs, the trigger marker and the level labels, above the knob row.
const juce::Rectangle<int> traceArea { 350, 60, 630, 380 };

// Pixels of the waveform area in the signal's own colours (the output's orange strokes), not
// the grey of the fader's area, which a stopped display shows too.
int litPixels (const juce::Image& shot)
{
    int lit = 0;
    for (int y = traceArea.getY(); y < traceArea.getBottom(); ++y)
        for (int x = traceArea.getX(); x < traceArea.getRight(); ++x)
        {
            const auto c = shot.getPixelAt (x, y);
            lit += c.getSaturation() > 0.45f && c.getBrightness() > 0.4f ? 1 : 0;
        }
    return lit;
}

juce::Image editorOnScreen (const juce::String& transport)
{
    const auto folder = freshTestFolder ("hosted-transport-" + transport);
    const auto file = folder.getChildFile ("editor.png");
    const auto run = runTestHost (HostedFormat::vst3, { "--print-only", "--transport", transport, "--screenshot", file.getFullPathName() },
                                  folder);
    EXPECT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_EQ (run.lineStartingWith ("screenshot "), "screenshot 1000x600") << run.summary();

    auto shot = juce::ImageFileFormat::loadFrom (file);
    const auto looks = juce::File (QUILLMARSH_BINARY_DIR).getChildFile ("looks/real-use");
    looks.createDirectory();
    file.copyFileTo (looks.getChildFile ("hosted-transport-" + transport + ".png"));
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
