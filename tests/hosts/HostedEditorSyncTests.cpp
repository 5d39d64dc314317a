// The shipped VST3's and LV2's editor in the test host, used as a person does while the host
// writes too: REVERSE shows the "reverse" value the host writes, on and off, and tells the
// host nothing back; each UNDO click after one, two or three knob drags brings back one drag;
// one drag of FADER OPACITY is one host gesture; and a lane moving in Play makes no undo step.

#include "hosts/TestHostRun.h"
#include "helpers/BuildPaths.h"
#include "helpers/DisplayLock.h"

#include "editor/EditorLayout.h"
#include "sidepanel/SidePanelLayout.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_editor_sync_tests
{

namespace
{
using namespace quillmarsh::test;
namespace layout = quillmarsh::editorlayout;
namespace sp = quillmarsh::sidepanel;

constexpr int editorWidth = 1000, editorHeight = 600;
constexpr int reverseSlot = 2, thresholdSlot = 2, rangeSlot = 3, holdSlot = 7, utilityButtonIndex = 0;
constexpr int dragPixels = 40;
// A new instance's values of the knobs the drags move.
constexpr float thresholdAtStart = -12.0f, rangeAtStart = 0.0f, holdAtStart = 50.0f;

juce::String at (juce::Point<int> p) { return juce::String (p.x) + "," + juce::String (p.y); }

juce::Point<int> knob (int slot) { return layout::fullKnobSlot (editorWidth, editorHeight, slot).knob.getCentre(); }

// A knob drag up (or down) by dragPixels from the knob's centre.
juce::String drag (int slot, bool up)
{
    const auto from = knob (slot);
    return at (from) + "," + at (from.translated (0, up ? -dragPixels : dragPixels));
}

juce::String undoButton() { return at (layout::rowALeft (false)[1].getCentre()); }

// REVERSE's lit fill (0xffff6b35), also as the look darkens it under the pointer; its dark
// grey fill and its captions are no such colour.
bool isReverseOrange (juce::Colour c)
{
    return c.getRed() > 150 && c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 100;
}

float litShare (const juce::Image& image, juce::Rectangle<int> area)
{
    int lit = 0, all = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x, ++all)
            lit += isReverseOrange (image.getPixelAt (x, y)) ? 1 : 0;
    return all > 0 ? (float) lit / (float) all : 0.0f;
}

// The last value the host heard of a parameter during a step, if it heard one.
std::optional<float> lastValueHeard (const TestHostRun& run, int step, const juce::String& id)
{
    const auto prefix = "heard " + juce::String (step) + " " + id + " ";
    const auto line = run.lineStartingWith (prefix);
    if (line.isEmpty() || ! line.contains ("value="))
        return std::nullopt;
    return line.fromLastOccurrenceOf ("value=", false, false).upToFirstOccurrenceOf (" ", false, false).getFloatValue();
}

class HostedEditorSync : public ::testing::TestWithParam<HostedFormat>
{
protected:
    // Read back from the test's own folder, then kept under build/looks for a person to see.
    [[nodiscard]] juce::Image keepPicture (const juce::File& grabbed) const
    {
        const auto looks = juce::File (build_paths::binaryDir()).getChildFile ("looks/host-writes");
        looks.createDirectory();
        grabbed.copyFileTo (looks.getChildFile (formatArgument (GetParam()) + "-" + grabbed.getFileName()));
        return juce::ImageFileFormat::loadFrom (grabbed);
    }
};
} // namespace

// One session: the host's writes of "reverse", then undo after one, two and three drags, then
// a drag of FADER OPACITY. Each row is one step of the run.
TEST_P (HostedEditorSync, ReverseFollowsTheHostEachUndoTakesBackOneDragAndAnOpacityDragIsOneGesture)
{
    const auto folder = freshTestFolder ("hosted-editor-sync-" + formatArgument (GetParam()));
    const auto reverseOn = folder.getChildFile ("reverse-after-host-write-on.png");
    const auto reverseOff = folder.getChildFile ("reverse-after-host-write-off.png");

    struct Step
    {
        const char* what;
        juce::StringArray options;
        const char* undoneId = nullptr; // an UNDO click: the knob whose value comes back
        float undoneValue = 0.0f;
    };
    const auto undo = [] (const char* id, float value) {
        return Step { "UNDO", { "--click", undoButton() }, id, value };
    };
    // The pointer goes to UNDO first, as a person's does: the drag's change has settled.
    const Step toUndo { "pointer to UNDO", { "--move", undoButton() } };
    const Step thresholdUp { "THRESH drag", { "--drag", drag (thresholdSlot, true) } };
    const Step rangeDown { "RANGE drag", { "--drag", drag (rangeSlot, false) } };
    const Step holdUp { "HOLD drag", { "--drag", drag (holdSlot, true) } };

    const auto reverseButton = layout::rowBLeft (editorHeight, reverseSlot);
    const std::vector<Step> steps {
        { "host writes reverse on", { "--host-write", "reverse=1" } },
        { "grab", { "--grab", reverseOn.getFullPathName() } },
        { "host writes reverse off", { "--host-write", "reverse=0" } },
        // The user lights REVERSE; the host's write switches it off again.
        { "REVERSE click", { "--click", at (reverseButton.getCentre()) } },
        { "host writes reverse off", { "--host-write", "reverse=0" } },
        { "grab", { "--grab", reverseOff.getFullPathName() } },
        // One drag, one UNDO.
        thresholdUp, toUndo, undo ("threshold", thresholdAtStart),
        // Two drags, two UNDO clicks, the last drag first.
        thresholdUp, rangeDown, toUndo, undo ("range", rangeAtStart), undo ("threshold", thresholdAtStart),
        // Three drags, three UNDO clicks.
        thresholdUp, rangeDown, holdUp, toUndo, undo ("hold", holdAtStart), undo ("range", rangeAtStart),
        undo ("threshold", thresholdAtStart),
    };

    // Last: FADER OPACITY dragged from its middle setting to its end on the utility page.
    const auto panel = layout::sidePanelBounds (editorWidth, editorHeight);
    const auto slider = sp::utilityPage (panel.getWidth(), panel.getHeight(), sp::naturalButtonRowWidths())
                            .faderOpacitySlider.translated (panel.getX(), panel.getY());
    const auto opacityDrag = at (slider.getCentre()) + "," + at ({ slider.getRight() - 1, slider.getCentreY() });

    juce::StringArray options { "--print-only", "--open-editor", "--log-traffic" };
    for (const auto& step : steps)
        options.addArray (step.options);
    options.addArray ({ "--click", at (layout::rowBRight (editorWidth, editorHeight)[utilityButtonIndex].getCentre()),
                        "--drag", opacityDrag });
    const int opacityStep = (int) steps.size() + 2;

    const auto run = [&] {
        const DisplayLock turn;
        return runTestHost (GetParam(), options, folder);
    }();
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    // REVERSE shows each write, and showing it tells the host nothing.
    for (const int step : { 1, 3, 5 })
        EXPECT_TRUE (run.heard (juce::String (step)).empty()) << "the host heard something at step " << step;
    const auto button = reverseButton.reduced (4);
    struct Shown
    {
        juce::File file;
        bool lit;
    };
    for (const auto& s : { Shown { reverseOn, true }, Shown { reverseOff, false } })
    {
        const auto image = keepPicture (s.file);
        ASSERT_TRUE (image.isValid()) << s.file.getFileName();
        EXPECT_EQ (litShare (image, button) > 0.3f, s.lit) << s.file.getFileName() << ": " << litShare (image, button);
    }

    // Each UNDO click brings back the value of the knob its drag moved.
    int number = 0;
    for (const auto& step : steps)
    {
        ++number;
        if (step.undoneId == nullptr)
            continue;
        const auto heard = lastValueHeard (run, number, step.undoneId);
        if (! heard)
            ADD_FAILURE() << "UNDO at step " << number << " brought back no " << step.undoneId;
        else
            EXPECT_NEAR (*heard, step.undoneValue, 0.01f) << "UNDO at step " << number;
    }
    EXPECT_NEAR (run.valueOf ("threshold").value_or (0.0f), thresholdAtStart, 0.01f);

    // One drag over two settings: one gesture (JUCE's LV2 wrapper sends the values alone).
    const auto opacity = run.heard (juce::String (opacityStep));
    const juce::String expected = GetParam() == HostedFormat::vst3 ? "begin value end" : "value";
    EXPECT_EQ (opacity.count ("faderOpacity") > 0 ? opacity.at ("faderOpacity") : juce::String(), expected);
    EXPECT_EQ (opacity.size(), 1u) << "the opacity drag told the host of other parameters";
    EXPECT_EQ (run.valueOf ("faderOpacity").value_or (-1.0f), 4.0f) << run.summary();
}

// A lane in Play moves THRESHOLD a little every block from before anything of the editor's
// touched it, while the pointer goes about the editor: its playback is no undo step, and the
// UNDO click after it finds nothing to undo.
TEST_P (HostedEditorSync, ALaneMovingInPlayMakesNoUndoStep)
{
    const auto folder = freshTestFolder ("hosted-editor-lane-" + formatArgument (GetParam()));
    const juce::StringArray options { "--print-only", "--open-editor", "--host-lane", "threshold=-20,0.005",
                                      "--move",       at (knob (rangeSlot)), "--move", at (knob (holdSlot)),
                                      "--move",       undoButton(),          "--click", undoButton(),
                                      "--move",       at (knob (rangeSlot)) };
    const auto run = [&] {
        const DisplayLock turn;
        return runTestHost (GetParam(), options, folder);
    }();
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_TRUE (run.errors.contains ("No undo history available")) << run.summary();
    EXPECT_FALSE (run.errors.contains ("Undo successful")) << "the lane's playback was kept as a step";
    EXPECT_NEAR (run.valueOf ("threshold").value_or (0.0f), -19.0f, 1.01f) << "THRESHOLD is not the lane's";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditorSync, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& test) { return formatArgument (test.param).toStdString(); });

} // namespace hosted_editor_sync_tests
