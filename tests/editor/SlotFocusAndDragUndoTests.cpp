// What a person sees of the A/B slots, and how focus mode and drags on the displays meet the
// undo history: real clicks, drags and Ctrl+Z on the open editor.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"

#include <X11/keysym.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace slot_focus_and_drag_undo_tests
{

using namespace quillmarsh::test;

namespace
{
constexpr int settleMs = 60;
constexpr int debounceSettledMs = 1200;

void clickOn (XTestInput& input, juce::Button& b)
{
    input.click (b, b.getLocalBounds().getCentre());
    pumpMessages (settleMs);
}

// The fill of a slot button as drawn: a spot left of its caption, halfway down.
juce::Colour drawnFill (const juce::Image& editorImage, PluginEditor& e, juce::Button& b)
{
    const auto spot = e.getLocalPoint (&b, juce::Point<int> (3, b.getHeight() / 2));
    return editorImage.getPixelAt (spot.x, spot.y);
}

// The preset bar's slot group, enlarged so a person can judge the colours.
void writeSlotPicture (PluginEditor& e, const juce::String& name)
{
    const auto area = e.slotAButton.getBounds().getUnion (e.copySlotButton.getBounds()).expanded (8, 6);
    const auto image = renderComponent (e).getClippedImage (area).rescaled (area.getWidth() * 4, area.getHeight() * 4,
                                                                         juce::Graphics::lowResamplingQuality);
    EXPECT_TRUE (writePng (image, "real-use/" + name));
}

enum class Hue
{
    blue,
    red,
    dark
};

void expectHue (juce::Colour c, Hue hue, const char* what)
{
    constexpr float saturated = 0.3f, darkest = 0.3f;
    switch (hue)
    {
        case Hue::blue:
            EXPECT_GT (c.getSaturation(), saturated) << what;
            EXPECT_GT ((int) c.getBlue(), (int) c.getRed() + 60) << what;
            break;
        case Hue::red:
            EXPECT_GT (c.getSaturation(), saturated) << what;
            EXPECT_GT ((int) c.getRed(), (int) c.getBlue() + 60) << what;
            break;
        case Hue::dark:
            EXPECT_LT (c.getSaturation(), saturated) << what;
            EXPECT_LT (c.getBrightness(), darkest) << what;
            break;
    }
}

//==============================================================================
using SlotLooks = PresetWorkflowTest;

TEST_F (SlotLooks, TheActiveSlotShowsItsColourAndTheOtherWhetherItIsFilled)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    auto& e = openEditor();

    struct Step
    {
        juce::Button* clicked; // nothing: the fresh editor
        Hue a, b;
        bool bTextGrey;
        const char* picture;
    };
    const Step steps[] = {
        { nullptr, Hue::blue, Hue::dark, true, "slots-a-active-b-empty.png" },
        { &e.slotBButton, Hue::dark, Hue::red, false, "slots-b-active.png" },
        { &e.slotAButton, Hue::blue, Hue::dark, false, "slots-a-active.png" },
    };
    for (const auto& step : steps)
    {
        if (step.clicked != nullptr)
            clickOn (input, *step.clicked);
        const auto image = renderComponent (e);
        expectHue (drawnFill (image, e, e.slotAButton), step.a, step.picture);
        expectHue (drawnFill (image, e, e.slotBButton), step.b, step.picture);
        EXPECT_EQ (e.slotBButton.findColour (e.slotBButton.getToggleState() ? juce::TextButton::textColourOnId
                                                                           : juce::TextButton::textColourOffId),
                   step.bTextGrey ? juce::Colours::grey : juce::Colours::white)
            << step.picture;
        writeSlotPicture (e, step.picture);
    }

    // The two inactive looks differ: a filled slot is lighter than an empty one.
    EXPECT_NE (e.slotBButton.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff1a1a1au);
}

//==============================================================================
struct FocusUndo : PresetWorkflowTest
{
    void SetUp() override
    {
        PresetWorkflowTest::SetUp();
        ASSERT_TRUE (input.isAvailable());
        editor = &openEditor();
        pumpMessages (debounceSettledMs);
    }

    void undoByKey()
    {
        input.focus (*editor);
        editor->grabKeyboardFocus();
        input.key (XK_z, { XK_Control_L });
        pumpMessages (settleMs);
    }

    [[nodiscard]] bool graphShown() const { return editor->gateGraph->isVisible() && editor->gateGraph->showGraph; }

    XTestInput input;
    PluginEditor* editor = nullptr;
};

TEST_F (FocusUndo, TheTransferGraphFollowsFocusModeThroughUndo)
{
    auto& e = *editor;
    clickOn (input, e.focusButton); // records "off", turns focus on
    ASSERT_TRUE (e.waveform->focusMode.load());
    ASSERT_TRUE (graphShown());
    clickOn (input, e.focusButton); // records "on", turns focus off
    ASSERT_FALSE (graphShown());

    undoByKey(); // back to focus on
    EXPECT_TRUE (e.waveform->focusMode.load());
    EXPECT_TRUE (e.focusButton.getToggleState());
    EXPECT_TRUE (graphShown()) << "undo entered focus mode";
    EXPECT_EQ (e.gateGraph->getWidth(), 240);

    undoByKey(); // back to focus off
    EXPECT_FALSE (e.waveform->focusMode.load());
    EXPECT_FALSE (graphShown()) << "undo left focus mode";
}

TEST_F (FocusUndo, TheGraphFollowsFocusModeWhoeverSetsIt)
{
    auto& e = *editor;
    e.waveform->setFocusMode (true);
    EXPECT_TRUE (pumpUntil ([&] { return graphShown(); }));
    e.waveform->setFocusMode (false);
    EXPECT_TRUE (pumpUntil ([&] { return ! graphShown(); }));
}

// A press on a drag target, a drag in steps with a pause longer than the undo debounce while
// the button is held, and the release.
struct DragCase
{
    const char* what;
    std::function<juce::Component& (PluginEditor&)> target;
    std::function<juce::Point<int> (PluginEditor&)> from;
    juce::Point<int> by;
    int steps; // undo entries the drag adds once settled
};

TEST_F (FocusUndo, AWholeDragIsOneUndoStep)
{
    auto& e = *editor;
    clickOn (input, e.focusButton);
    ASSERT_TRUE (e.waveform->focusMode.load());
    pumpMessages (debounceSettledMs);

    // The hold-end point: up raises the threshold (a press there may also take the attack
    // points that lie close by; each moves a gate setting up).
    const auto holdPoint = [] (PluginEditor& ed) {
        ed.waveform->updateFaderControlPointsPosition();
        const auto& point = ed.waveform->faderControlPoints.at (2);
        return juce::Point<int> ((int) point.x, (int) point.y);
    };
    const auto gateSettings = [this] {
        juce::Array<float> values;
        for (const auto* id : { "threshold", "range", "attack", "hold", "release", "curve" })
            values.add (raw (id));
        return values;
    };
    const DragCase cases[] = {
        { "threshold knob", [] (PluginEditor& ed) -> juce::Component& { return ed.thresholdKnob; },
          [] (PluginEditor& ed) { return ed.thresholdKnob.getLocalBounds().getCentre(); }, { 0, -40 }, 2 },
        { "focus-mode point", [] (PluginEditor& ed) -> juce::Component& { return *ed.waveform; }, holdPoint,
          { 0, -40 }, 2 },
        { "transfer graph", [] (PluginEditor& ed) -> juce::Component& { return *ed.gateGraph; },
          [] (PluginEditor&) { return juce::Point<int> (120, 120); }, { -60, 20 }, 0 },
    };

    for (const auto& c : cases)
    {
        auto& target = c.target (e);
        const auto start = c.from (e);
        const auto settingsBefore = gateSettings();
        const auto graphBefore = e.gateGraph->getPosition();
        const auto entriesBefore = e.undoHistory.size();

        input.press (target, start);
        input.dragTo (target, start + c.by / 2, 6);
        pumpMessages (debounceSettledMs); // held still: not settled yet
        input.dragTo (target, start + c.by, 6);
        input.release();
        pumpMessages (debounceSettledMs);

        EXPECT_EQ (e.undoHistory.size(), entriesBefore + (size_t) c.steps) << c.what;
        if (c.steps == 0)
        {
            EXPECT_NE (e.gateGraph->getPosition(), graphBefore) << c.what << " moved";
            continue;
        }
        EXPECT_NE (gateSettings(), settingsBefore) << c.what << " moved a gate setting";

        // As after a knob drag: one undo returns to the state before the drag.
        undoByKey();
        EXPECT_EQ (gateSettings(), settingsBefore) << c.what;
        pumpMessages (debounceSettledMs);
    }
}
} // namespace

} // namespace slot_focus_and_drag_undo_tests
