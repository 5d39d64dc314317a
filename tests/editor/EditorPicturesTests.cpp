// Pictures of the editor for people to look at: full, mini, the advanced knob set and focus mode
// with the gate graph, painted as the screen shows them after audio has played; and each layout
// at the smallest size a corner drag or a host can give it.

#include "helpers/BuildPaths.h"
#include "helpers/EditorHarness.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "editor/EditorLayout.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace editor_pictures_tests
{

namespace
{
using quillmarsh::test::EditorHarness;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;
using quillmarsh::test::XTestInput;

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

juce::Image picture (EditorHarness& open, const char* name, const juce::String& folder = "editor")
{
    pumpMessages (150);
    auto image = quillmarsh::test::renderComponent (open.editor());
    juce::File (quillmarsh::test::build_paths::binaryDir()).getChildFile ("looks/" + folder).createDirectory();
    EXPECT_TRUE (quillmarsh::test::writePng (image, folder + "/" + name));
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

// Controls of one kind that must never lie over one another, each wholly inside the editor.
void expectApartAndInside (PluginEditor& e, std::initializer_list<juce::Component*> controls, const char* what)
{
    std::vector<juce::Component*> shown;
    for (auto* c : controls)
        if (c->isVisible())
            shown.push_back (c);
    for (size_t a = 0; a < shown.size(); ++a)
    {
        EXPECT_TRUE (e.getLocalBounds().contains (shown[a]->getBounds())) << what << ": " << shown[a]->getBounds().toString();
        for (size_t b = a + 1; b < shown.size(); ++b)
            EXPECT_FALSE (shown[a]->getBounds().intersects (shown[b]->getBounds()))
                << what << ": " << shown[a]->getBounds().toString() << " over " << shown[b]->getBounds().toString();
    }
}

void expectWhole (PluginEditor& e, const juce::String& where)
{
    SCOPED_TRACE (where);
    expectApartAndInside (e, { &e.bypassButton, &e.advancedButton, &e.reverseButton, &e.focusButton, &e.freezeButton,
                               &e.utilityButton, &e.ambienceButton, &e.oversamplingButton, &e.sidechainButton,
                               &e.analyzerButton, &e.languageButton, &e.hintButton },
                          "bottom row");
    expectApartAndInside (e, { &e.detectionSwitch, &e.kneeKnob, &e.thresholdKnob, &e.rangeKnob, &e.attackKnob, &e.accentKnob,
                               &e.hysteresisKnob, &e.holdKnob, &e.rel1Knob, &e.curveKnob, &e.actGainKnob, &e.ambienceKnob,
                               &e.inputGainKnob, &e.outputGainKnob },
                          "knobs");
    expectApartAndInside (e, { &e.detectionModeLabel, &e.kneeLabel, &e.thresholdLabel, &e.rangeLabel, &e.attackLabel,
                               &e.accentLabel, &e.hysteresisLabel, &e.holdLabel, &e.releaseLabel, &e.curveLabel,
                               &e.actGainLabel, &e.ambienceLabel, &e.inputGainLabel, &e.outputGainLabel },
                          "knob captions");
    expectApartAndInside (e, { &e.miniButton, &e.undoButton, &e.slotAButton, &e.slotBButton, &e.copySlotButton,
                               &e.presetDropdown, &e.previousPresetButton, &e.nextPresetButton, &e.scrollingMessageLabel,
                               &e.productNameLabel },
                          "top row");
}

// A person drags the window's corner far in, then a host asks for a size below the limit:
// either way each layout stops at its own smallest size, whole.
TEST (EditorPictures, EachLayoutStopsWholeAtItsSmallestSize)
{
    namespace layout = quillmarsh::editorlayout;
    EditorHarness open ({ true, 48000.0, [] (auto& h) {
                             h.set ("threshold", -24.0f);
                             h.set ("range", -40.0f);
                         } });
    auto& e = open.editor();
    e.handleAdvancedOnlyState (true);
    playBursts (open);
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());

    // The corner resizer, dragged from the bottom right corner 300 left and 200 up.
    const juce::Point<int> corner (e.getWidth() - 5, e.getHeight() - 5);
    input.press (e, corner);
    input.dragTo (e, corner - juce::Point<int> (300, 200));
    input.release();
    pumpMessages (100);
    EXPECT_EQ (e.getWidth(), layout::smallestFullWidth);
    EXPECT_EQ (e.getHeight(), layout::smallestFullHeight);
    expectWhole (e, "full after the drag");
    EXPECT_GE (e.sidePanel.getY(), layout::topBarHeight);
    playBursts (open);
    const auto full = picture (open, "full-smallest.png", "real-use-3");
    EXPECT_EQ (full.getBounds(), juce::Rectangle<int> (layout::smallestFullWidth, layout::smallestFullHeight));

    e.handleFocusClick();
    ASSERT_TRUE (e.gateGraph->isVisible());
    EXPECT_TRUE (e.gateGraph->getBounds().getBottom() <= e.thresholdLabel.getY()) << e.gateGraph->getBounds().toString();
    picture (open, "full-smallest-focus.png", "real-use-3");
    e.handleFocusClick();

    // A host resizes through the editor's constraints, as the LV2 and stand-alone wrappers do.
    e.setBoundsConstrained (e.getBounds().withSize (800, 500));
    EXPECT_EQ (e.getBounds().getWidth(), layout::smallestFullWidth);
    EXPECT_EQ (e.getBounds().getHeight(), 500);
    e.setBoundsConstrained (e.getBounds().withSize (PluginEditor::defaultWidth, PluginEditor::defaultHeight));
    EXPECT_EQ (e.getBounds().getWidth(), PluginEditor::defaultWidth);

    // MINI by a click: the window keeps its width and takes the mini layout's own limits.
    input.click (e, e.miniButton.getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return e.getHeight() == PluginEditor::miniHeight; }));
    e.setBoundsConstrained (e.getBounds().withSize (800, 150));
    EXPECT_EQ (e.getWidth(), layout::smallestMiniWidth);
    EXPECT_EQ (e.getHeight(), layout::smallestMiniHeight);
    expectWhole (e, "mini");
    pumpMessages (100);
    const auto mini = picture (open, "mini-smallest.png", "real-use-3");
    EXPECT_EQ (mini.getBounds(), juce::Rectangle<int> (layout::smallestMiniWidth, layout::smallestMiniHeight));

    // A host that keeps the window's size draws the mini layout at its top.
    e.setBoundsConstrained (e.getBounds().withSize (PluginEditor::defaultWidth, PluginEditor::defaultHeight));
    EXPECT_EQ (e.getBounds().getHeight(), PluginEditor::defaultHeight);
    EXPECT_EQ (e.layoutHeight(), PluginEditor::miniHeight);
    expectWhole (e, "mini in a taller window");

    // Back to the full layout at the design height.
    input.click (e, e.miniButton.getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return ! e.isMiniMode; }));
    EXPECT_EQ (e.getHeight(), PluginEditor::defaultHeight);
    expectWhole (e, "full again");
}
} // namespace

} // namespace editor_pictures_tests
