// The name of what runs goes with each state: a load, an A/B switch, a paste and a host's
// program change name what they set, and UNDO brings a state back with its name, so "Save
// preset" never writes a state into a preset that it never was. An automation lane in Play
// that writes its value back after each UNDO does not hold UNDO at the state it writes over,
// and a preset gone elsewhere is no longer named.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/AlertResponder.h"
#include "helpers/DialogResponder.h"
#include "helpers/LogCapture.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include <X11/keysym.h>

#include <memory>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_name_state_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
struct GateValues
{
    float threshold, range;
};
constexpr GateValues u1 { -30.0f, -40.0f }, u2 { -10.0f, -5.0f }, unnamed { -20.0f, 0.0f };
constexpr float userChange = -15.0f;

// The dropdown's first row over values that no preset holds: no preset's name.
const juce::String noPresetNamed ("Current: ");

// A spot on the editor's background: a click there keeps the keyboard with the editor.
const juce::Point<int> backgroundSpot { 500, 588 };

// The threshold and range a user preset file holds.
GateValues storedIn (const juce::File& file)
{
    const auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr)
        return { 1.0f, 1.0f };
    return { (float) xml->getDoubleAttribute ("threshold", 1.0), (float) xml->getDoubleAttribute ("range", 1.0) };
}

// A host's automation lane in Play: whenever the parameter leaves the lane's value, the host
// writes the lane's value back at once, as its next step (after what moved it).
class PlayingLane : private juce::AudioProcessorParameter::Listener
{
public:
    PlayingLane (juce::RangedAudioParameter& p, float value) : parameter (p), normalised (p.convertTo0to1 (value))
    {
        parameter.addListener (this);
        writeBack();
    }

    ~PlayingLane() override
    {
        parameter.removeListener (this);
        *alive = false;
    }

private:
    void parameterValueChanged (int, float value) override
    {
        if (value != normalised)
            juce::MessageManager::callAsync ([this, alive = alive] {
                if (*alive)
                    writeBack();
            });
    }
    void parameterGestureChanged (int, bool) override {}

    void writeBack()
    {
        if (parameter.getValue() != normalised)
            parameter.setValueNotifyingHost (normalised);
    }

    juce::RangedAudioParameter& parameter;
    const float normalised;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

class PresetNameState : public PresetWorkflowTest
{
protected:
    void SetUp() override
    {
        PresetWorkflowTest::SetUp();
        ASSERT_TRUE (input.isAvailable());
        fileU1 = writePreset ({}, "U1", { { "threshold", "-30" }, { "range", "-40" } });
        fileU2 = writePreset ({}, "U2", { { "threshold", "-10" }, { "range", "-5" } });
    }

    PluginEditor& openEditorWithKeys()
    {
        auto& e = openEditor();
        input.focus (e);
        input.click (e, backgroundSpot);
        return e;
    }

    void click (juce::Button& b)
    {
        input.click (b, b.getLocalBounds().getCentre());
        pumpMessages (30);
    }

    // One real click on UNDO, done once the editor says so.
    void undo (PluginEditor& e)
    {
        const int before = undosDone();
        click (e.undoButton);
        ASSERT_TRUE (pumpUntil ([&] { return undosDone() > before; }));
    }

    [[nodiscard]] int undosDone() const
    {
        int done = 0;
        for (const auto& line : log.lines())
            done += line.startsWith ("Undo successful") ? 1 : 0;
        return done;
    }

    void key (unsigned long keysym)
    {
        input.key (keysym, { XK_Control_L });
        pumpMessages (30);
    }

    [[nodiscard]] GateValues running() { return { raw ("threshold"), raw ("range") }; }

    XTestInput input;
    LogCapture log;
    juce::File fileU1, fileU2;
};

// Each operation sets what runs and names it; an UNDO then brings back a state with the name
// it had, and "Save preset" writes only into the preset that state was.
TEST_F (PresetNameState, UndoBringsBackEachStateWithItsNameAndSavePresetWritesOnlyThatPreset)
{
    struct Case
    {
        const char* what;
        std::function<void (PluginEditor&)> before, operation;
        const char* namedAfter;    // the name the dropdown shows once the operation is done
        bool userChangeFollows;    // a change of a value follows, so the UNDO comes back to the operation's state
        const char* namedAfterUndo;
        GateValues runsAfterUndo;      // {0, 0}: what the operation left
        const char* saveTitle;
    };
    const auto settle = [] (PluginEditor& e) { ASSERT_TRUE (undoSettles (e)); };
    const int piano = library().getFactoryPresetNames().indexOf ("Piano");
    ASSERT_GE (piano, 0);
    const Case cases[] = {
        { "load, UNDO past it",
          [&] (PluginEditor& e) { set ("threshold", unnamed.threshold); settle (e); },
          [&] (PluginEditor& e) { choose (e, "U1"); }, "U1", false, "Default", unnamed, "Cannot Save" },
        { "A/B switch back to the slot that holds U1",
          [&] (PluginEditor& e) {
              choose (e, "U1");
              click (e.slotBButton); // B's first visit: both slots hold U1
              choose (e, "U2");
          },
          [&] (PluginEditor& e) { click (e.slotAButton); }, "U1", true, "U1", u1, "Preset Saved" },
        { "paste of settings copied while none was named",
          [&] (PluginEditor& e) {
              set ("threshold", unnamed.threshold);
              settle (e);
              AlertResponder boxes;
              key (XK_c);
              ASSERT_TRUE (pumpUntil ([&] { return boxes.titles.contains ("Parameters Copied"); }));
              choose (e, "U1");
          },
          [&] (PluginEditor& e) {
              input.click (e, backgroundSpot); // the keys with the editor again after the box
              key (XK_v);
          },
          "Default", true, "Default", unnamed, "Cannot Save" },
        { "host program change",
          [&] (PluginEditor& e) { choose (e, "U1"); },
          [&] (PluginEditor&) { processor().setCurrentProgram (piano); }, "Piano", true, "Piano", {},
          "Cannot Save" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fileU1 = writePreset ({}, "U1", { { "threshold", "-30" }, { "range", "-40" } });
        fileU2 = writePreset ({}, "U2", { { "threshold", "-10" }, { "range", "-5" } });
        auto& e = openEditorWithKeys();
        c.before (e);
        settle (e);
        c.operation (e);
        EXPECT_TRUE (pumpUntil ([&] { return e.presetDropdown.getText() == "Current: " + juce::String (c.namedAfter); }))
            << "shows " << e.presetDropdown.getText();
        settle (e);
        const auto left = running();

        if (c.userChangeFollows)
        {
            set ("threshold", userChange);
            settle (e);
        }
        undo (e);
        settle (e);
        const auto expected = c.runsAfterUndo.threshold == 0.0f ? left : c.runsAfterUndo;
        EXPECT_EQ (raw ("threshold"), expected.threshold);
        EXPECT_EQ (raw ("range"), expected.range);
        EXPECT_EQ (e.presetDropdown.getText(), "Current: " + juce::String (c.namedAfterUndo));
        EXPECT_TRUE (writePng (e.createComponentSnapshot (e.presetDropdown.getBounds().expanded (120, 6).getIntersection (e.getLocalBounds()), true, 2.0f),
                               "preset-name/after-undo-" + juce::File::createLegalFileName (c.what).replace (" ", "-") + ".png"));

        // A refusal comes in the editor's own dialog; "Preset Saved" in the box "Save as..." ends with.
        DialogResponder dialogs;
        AlertResponder boxes;
        choose (e, "Save preset");
        ASSERT_TRUE (pumpUntil ([&] { return dialogs.titles.size() + boxes.titles.size() == 1; }));
        const bool boxed = dialogs.titles.isEmpty();
        EXPECT_EQ ((boxed ? boxes.titles : dialogs.titles)[0], c.saveTitle) << (boxed ? boxes.messages : dialogs.messages)[0];
        for (const auto& [file, own] : { std::pair { fileU1, u1 }, std::pair { fileU2, u2 } })
        {
            EXPECT_EQ (storedIn (file).threshold, own.threshold) << file.getFileName() << " took a state that was never it";
            EXPECT_EQ (storedIn (file).range, own.range) << file.getFileName() << " took a state that was never it";
        }
    }
}

// THRESHOLD under a lane in Play: after the load and each UNDO the host writes the lane's
// value back at once. The lane's writing back is no step: one UNDO reaches the state before
// the load for RANGE, which the lane does not hold, and what runs is what the knobs show.
TEST_F (PresetNameState, ALaneInPlayWritingBackAfterEachUndoDoesNotHoldUndoAtTheLoad)
{
    auto& e = openEditorWithKeys();
    PlayingLane lane (*dynamic_cast<juce::RangedAudioParameter*> (processor().apvts.getParameter ("threshold")), unnamed.threshold);
    ASSERT_TRUE (pumpUntil ([&] { return raw ("threshold") == unnamed.threshold; }));
    ASSERT_TRUE (undoSettles (e));

    choose (e, "U1");
    ASSERT_TRUE (pumpUntil ([&] { return raw ("range") == u1.range && raw ("threshold") == unnamed.threshold; }));
    ASSERT_TRUE (undoSettles (e));

    undo (e);
    ASSERT_TRUE (pumpUntil ([&] { return raw ("threshold") == unnamed.threshold; }));
    ASSERT_TRUE (undoSettles (e));
    EXPECT_EQ (raw ("range"), unnamed.range) << "the UNDO only undid the lane's write";
    EXPECT_EQ (raw ("threshold"), unnamed.threshold);
    EXPECT_EQ (e.presetDropdown.getText(), "Current: Default");
    EXPECT_NEAR (e.rangeKnob.getValue(), raw ("range"), 0.001);
    EXPECT_NEAR (e.thresholdKnob.getValue(), raw ("threshold"), 0.001);
}

// The preset that runs is deleted by another program; choosing its row says so and takes the
// row away, and the dropdown no longer names it, so "Save preset" makes no file of that name.
TEST_F (PresetNameState, APresetGoneElsewhereIsNoLongerNamed)
{
    auto& e = openEditorWithKeys();
    choose (e, "U2");
    ASSERT_EQ (e.presetDropdown.getText(), "Current: U2");
    ASSERT_TRUE (fileU2.deleteFile());

    DialogResponder dialogs;
    choose (e, "U2");
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.titles.size() == 1; }));
    EXPECT_TRUE (dialogs.messages[0].startsWith ("Preset not found: U2")) << dialogs.messages[0];
    EXPECT_FALSE (hasRow (e.presetDropdown, "U2"));
    EXPECT_EQ (e.presetDropdown.getText(), noPresetNamed) << "U2's values run under another preset's name";
    EXPECT_EQ (processor().getCurrentPresetName(), "");
    EXPECT_TRUE (processor().runsNoPreset());
    EXPECT_EQ (raw ("threshold"), u2.threshold);
    EXPECT_TRUE (writePng (e.createComponentSnapshot (e.presetDropdown.getBounds().expanded (120, 6).getIntersection (e.getLocalBounds()), true, 2.0f),
                           "preset-name/after-preset-gone-elsewhere.png"));

    choose (e, "Save preset");
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.titles.size() == 2; }));
    EXPECT_EQ (dialogs.titles[1], "Cannot Save");
    EXPECT_FALSE (fileU2.exists());
}
// "Current: Default" only over Default's values: after U2 is deleted "Default" loads and is
// named; UNDO brings back U2's values, which no preset holds now, and the dropdown names none;
// "Save preset" and "Delete preset..." then ask for a preset rather than act on one. The same
// after the editor is closed and opened again.
TEST_F (PresetNameState, UndoAfterDeletingThePresetThatRanNamesNoPreset)
{
    const GateValues ran { -35.0f, -50.0f };
    fileU2 = writePreset ({}, "U2", { { "threshold", "-35" }, { "range", "-50" } });
    auto& e = openEditorWithKeys();
    choose (e, "U2");
    ASSERT_EQ (e.presetDropdown.getText(), "Current: U2");
    ASSERT_TRUE (undoSettles (e));

    {
        DialogResponder dialogs;
        choose (e, "Delete preset...");
        ASSERT_TRUE (pumpUntil ([&] { return ! fileU2.exists(); }));
    }
    ASSERT_TRUE (pumpUntil ([&] { return raw ("threshold") == -12.0f; })) << "Default was not loaded";
    EXPECT_EQ (e.presetDropdown.getText(), "Current: Default");
    ASSERT_TRUE (undoSettles (e));

    undo (e);
    ASSERT_TRUE (undoSettles (e));
    EXPECT_EQ (raw ("threshold"), ran.threshold);
    EXPECT_EQ (raw ("range"), ran.range);
    EXPECT_EQ (e.presetDropdown.getText(), noPresetNamed) << "U2's values run under another preset's name";
    EXPECT_TRUE (writePng (e.createComponentSnapshot (e.presetDropdown.getBounds().expanded (120, 6).getIntersection (e.getLocalBounds()), true, 2.0f),
                           "preset-name/after-undo-of-a-delete.png"));

    DialogResponder dialogs;
    choose (e, "Save preset");
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.titles.size() == 1; }));
    choose (e, "Delete preset...");
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.titles.size() == 2; })) << dialogs.titles.joinIntoString (", ");
    EXPECT_EQ (dialogs.titles[0], "Cannot Save");
    EXPECT_EQ (dialogs.titles[1], "Cannot Delete");
    EXPECT_EQ (dialogs.messages[1], "Please select a user preset to delete.");
    EXPECT_FALSE (fileU2.exists());

    // Closed and opened again, as a host does: the instance still runs no preset.
    open->close();
    std::unique_ptr<juce::AudioProcessorEditor> view (processor().createEditorIfNeeded());
    auto* reopened = dynamic_cast<PluginEditor*> (view.get());
    ASSERT_NE (reopened, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return reopened->presetDropdown.getNumItems() > 0; }));
    EXPECT_EQ (reopened->presetDropdown.getText(), noPresetNamed) << "the reopened editor names a preset that does not run";
    view.reset();
    pumpMessages (5);
}
} // namespace

} // namespace preset_name_state_tests
