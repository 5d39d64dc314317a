// Pictures of the editor for people to look at: full, mini, the advanced knob set and focus mode
// with the gate graph, painted as the screen shows them after audio has played.

#include "helpers/BuildPaths.h"
#include "helpers/EditorHarness.h"
#include "helpers/PixelProbe.h"

#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace editor_pictures_tests
{

namespace
{
using quillmarsh::test::EditorHarness;
using quillmarsh::test::pumpMessages;

// Plays bursts through the processor so the displays, rings and read-outs have something to show.
void playBursts (EditorHarness& open)
{
    open.editor().waveform->setIsPlaying (true);
    for (int i = 0; i < 6; ++i)
    {
        open.harness.render (quillmarsh::test::makeBursts (2, 4800, 48000.0, 220.0, 0.6f, 40.0, 60.0));
        pumpMessages (60);
    }
}

juce::Image picture (EditorHarness& open, const char* name)
{
    pumpMessages (150);
    auto image = quillmarsh::test::renderComponent (open.editor());
    juce::File (quillmarsh::test::build_paths::binaryDir()).getChildFile ("looks/editor").createDirectory();
    EXPECT_TRUE (quillmarsh::test::writePng (image, juce::String ("editor/") + name));
    return image;
}

TEST (EditorPictures, FullMiniAdvancedAndFocus)
{
    {
        EditorHarness open ({ true, 48000.0, [] (auto& h) {
                                 h.set ("threshold", -24.0f);
                                 h.set ("range", -40.0f);
                             } });
        playBursts (open);
        const auto full = picture (open, "full.png");
        EXPECT_EQ (full.getWidth(), 1000);
        EXPECT_EQ (full.getHeight(), 600);

        open.editor().handleAdvancedOnlyState (true);
        playBursts (open);
        picture (open, "advanced.png");

        open.editor().handleFocusClick();
        ASSERT_TRUE (open.editor().gateGraph->isVisible());
        const auto focus = picture (open, "focus-graph.png");
        // The graph's border is drawn in its orange.
        EXPECT_EQ (focus.getPixelAt (710 + 1, 180 + 120).getARGB(), 0xffe67514u);
    }
    {
        EditorHarness open ({ true, 48000.0, [] (auto& h) { h.set ("miniMode", 1.0f); } });
        playBursts (open);
        const auto mini = picture (open, "mini.png");
        EXPECT_EQ (mini.getHeight(), 180);
    }
}
} // namespace

} // namespace editor_pictures_tests
