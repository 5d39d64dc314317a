// The second preset controller: saving the parameters, applying presets inside change
// gestures, and the panel's choices reaching it.

#include "helpers/LogCapture.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorHarness.h"

#include "presets/NewPresetController.h"
#include "presets/NewPresetManager.h"
#include "presets/NewPresetManagerFormat.h"
#include "presets/NewPresetUI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace new_preset_controller_tests
{

using namespace quillmarsh::newpresets;
using quillmarsh::test::LogCapture;
using quillmarsh::test::ProcessorHarness;
using quillmarsh::test::pumpMessages;

namespace
{
using Events = std::vector<std::string>;
// Compared as a whole list, so a second value change, a missing end or a wrong order fails the
// check as surely as no event at all.
const Events oneGesture { "begin", "value", "end" };

// Records, per parameter ID, the gesture starts and ends and the value changes it is told of.
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    // Keeps its own copy of the pointer list, so the destructor unregisters from the same
    // parameters. The processor has to outlive the recorder. Changes made before construction are
    // not recorded, which is why the tests create it after their set-up values are in place.
    explicit GestureRecorder (juce::AudioProcessor& processor) : parameters (processor.getParameters())
    {
        for (auto* p : parameters)
            p->addListener (this);
    }

    // The parameters live on in the harness after a recorder goes out of scope, and they would
    // call a dead listener at their next change.
    ~GestureRecorder() override
    {
        for (auto* p : parameters)
            p->removeListener (this);
    }

    // Looking up an ID without events adds an empty list for it, after which nothingHappened() is
    // false. Ask nothingHappened() before asking for a single ID.
    [[nodiscard]] Events of (const juce::String& id) { return events[id]; }
    [[nodiscard]] bool nothingHappened() const { return events.empty(); }

private:
    juce::String idOf (int index) const
    {
        // The array yields null for an index out of range, and a dynamic_cast of null is null, so
        // that case and a parameter without an ID both end up under the index as text. Events are
        // thus kept even when they cannot be named.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        return ranged != nullptr ? ranged->getParameterID() : juce::String (index);
    }

    // The new value is dropped because the tests read it from the parameter itself. What counts is
    // the position in the list, which this shares with the gesture events so that "value" can be
    // seen to fall between "begin" and "end".
    void parameterValueChanged (int index, float) override { events[idOf (index)].push_back ("value"); }
    void parameterGestureChanged (int index, bool starting) override
    {
        events[idOf (index)].push_back (starting ? "begin" : "end");
    }

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::map<juce::String, Events> events;
};

// One parameter of a hand-made preset. The value is a var so that a case can hold a number, a text
// or nothing at all.
struct Entry
{
    juce::String id;
    juce::var value;
};

// Builds a preset in the "parameters" layout, with neither category nor timestamp. The tests
// append it directly to the manager's trees, so its values reach the controller with the type
// given here and no trip through a file.
juce::ValueTree entriesPreset (const juce::String& name, const std::vector<Entry>& entries)
{
    juce::ValueTree preset (presetType);
    preset.setProperty (nameProperty, name, nullptr);
    juce::ValueTree values (parametersType);
    for (const auto& e : entries)
    {
        juce::ValueTree entry (entryType);
        entry.setProperty (idProperty, e.id, nullptr);
        entry.setProperty (valueProperty, e.value, nullptr);
        values.appendChild (entry, nullptr);
    }
    preset.appendChild (values, nullptr);
    return preset;
}

// For lines whose tail varies or whose number matters: a plain search of the log cannot tell one
// line from several.
int countStartingWith (const LogCapture& log, const juce::String& prefix)
{
    int n = 0;
    for (const auto& line : log.lines())
        n += line.startsWith (prefix) ? 1 : 0;
    return n;
}

class NewPresetControllerTest : public ::testing::Test
{
protected:
    // The cases share the default user file, so it has to be gone before a test body creates its
    // controller. A failed assertion here keeps that body from running, since a factory file would
    // change which presets are found.
    void SetUp() override
    {
        // A first start: no user file from an earlier case, and no factory file at all.
        NewPresetManager::defaultLocations().userFile.getParentDirectory().deleteRecursively();
        ASSERT_FALSE (NewPresetManager::defaultLocations().factoryFile.exists());
    }

    juce::AudioProcessorValueTreeState& apvts() { return harness.processor().apvts; }
    // The value in the parameter's own units, such as -30 for "threshold", and not the 0 to 1 form
    // that getValue() returns. The ID has to exist, as the pointer is followed unchecked.
    float raw (const juce::String& id) { return apvts().getRawParameterValue (id)->load(); }

    // Declared before the log, so the log starts after the processor has been built and is gone
    // before it. Controllers and recorders are locals of the test bodies and so are destroyed
    // before the processor they point to.
    ProcessorHarness harness;
    LogCapture log;
};
} // namespace

// Moves the parameters off their defaults, saves, resets them and loads again. The expected values
// are noted before the save, so the comparison does not depend on what was stored.
TEST_F (NewPresetControllerTest, SaveThenLoadSetsEveryParameterInsideItsOwnGesture)
{
    NewPresetController controller (apvts());
    juce::StringArray loadedNames;
    controller.onPresetLoaded = [&] (const juce::String& name) { loadedNames.add (name); };

    // Every parameter away from its default; the tree is deliberately not brought up to date.
    std::map<juce::String, float> saved;
    for (auto* p : harness.processor().getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        // Picks the side far from the default: a default of 0 goes to 0.8, one of 0.5 or 0.7 to
        // 0.2. The requested value is therefore at least 0.3 away.
        ranged->setValueNotifyingHost (ranged->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
        // A switch keeps 0.8 as it is and reads it as "on"; what it is loaded back as is 1.
        saved[ranged->getParameterID()] = ranged->convertTo0to1 (ranged->convertFrom0to1 (ranged->getValue()));
        // Had a parameter stayed at its default, the reset further down would change nothing and
        // the load could pass for it without doing any work.
        ASSERT_NE (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
    }

    controller.savePreset ("Mine");
    ASSERT_TRUE (log.contains ("Preset saved successfully: Mine"));

    // After this reset, the saved values can come back through the load alone.
    for (auto* p : harness.processor().getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());

    // Created after both rounds of changes, whose value events would otherwise stand in front of
    // the expected three. The log is cleared for the same reason: its lines are counted below.
    GestureRecorder recorder (harness.processor());
    log.clear();
    ASSERT_TRUE (controller.loadPreset ("Mine"));

    for (const auto& [id, value] : saved)
    {
        // A tolerance is needed, because the value goes from 0 to 1 form to the parameter's units,
        // into the preset and back, and each conversion may round.
        EXPECT_NEAR (apvts().getParameter (id)->getValue(), value, 1.0e-6f) << id;
        EXPECT_EQ (recorder.of (id), oneGesture) << id;
    }
    // Equal counts show that no parameter was applied twice, which the final values would not
    // reveal.
    EXPECT_EQ (countStartingWith (log, "Applied parameter: "), (int) saved.size());
    EXPECT_TRUE (log.contains ("Loading preset with " + juce::String ((int) saved.size()) + " parameters"));
    EXPECT_EQ (loadedNames, juce::StringArray ({ "Mine" }));
    EXPECT_TRUE (log.contains ("Preset loaded successfully: Mine"));
}

// The built-in "Default" preset names three IDs this processor does not have. Finding a preset is
// therefore not enough: a load counts as done when a value has been applied, and the callback and
// the success line depend on that.
TEST_F (NewPresetControllerTest, DefaultPresetAppliesNothingAndIsNotReportedAsLoaded)
{
    NewPresetController controller (apvts());
    bool told = false;
    controller.onPresetLoaded = [&] (const juce::String&) { told = true; };
    GestureRecorder recorder (harness.processor());

    EXPECT_FALSE (controller.loadPreset ("Default"));

    // The number announced is that of the entries in the preset and not of those that match a
    // parameter.
    EXPECT_TRUE (log.contains ("Loading preset with 3 parameters"));
    for (const auto* id : { "gateThreshold", "gateAttack", "gateRelease" })
        EXPECT_TRUE (log.contains ("Parameter not found in APVTS: " + juce::String (id)));
    EXPECT_FALSE (log.contains ("Preset loaded successfully: Default"));
    EXPECT_FALSE (told);
    // An unknown ID must not even open a gesture, so an empty begin and end pair would fail here.
    EXPECT_TRUE (recorder.nothingHappened());
}

TEST_F (NewPresetControllerTest, ValuesAreClampedToTheRangeAndNonNumbersNeverReachAParameter)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* id;
        juce::var value;
        std::optional<float> expected; // nothing: refused, parameter untouched
    };
    // Finite numbers are clamped however large: 1.0e300 does not fit a float, yet it gives the
    // upper limit 0 just as 1000.0 does. Text counts if it is a number as a whole, so "-30.5"
    // passes and "-20 dB" does not. Infinity, nan and a missing value are refused instead of
    // clamped, also when "nan" comes as text.
    const Case cases[] = {
        { "threshold", -30.0, -30.0f },
        { "threshold", "-30.5", -30.5f },
        { "threshold", 1000.0, 0.0f },
        { "threshold", -1.0e30, -60.0f },
        { "threshold", 1.0e300, 0.0f },
        { "sidechainSource", 1.0e300, 2.0f },
        { "sidechainSource", -1.0e300, 0.0f },
        { "timeWindow", 1.0e30, 1200.0f },
        { "threshold", nan, {} },
        { "threshold", inf, {} },
        { "threshold", -inf, {} },
        { "threshold", "nan", {} },
        { "threshold", "-20 dB", {} },
        { "threshold", juce::var(), {} },
    };

    NewPresetController controller (apvts());
    for (const auto& c : cases)
    {
        // The framework's text of a double var converts it to int first, which a nan must not reach.
        SCOPED_TRACE (juce::String (c.id) + " = " + (c.value.isDouble() ? juce::String ((double) c.value) : c.value.toString()));
        auto* parameter = apvts().getParameter (c.id);
        // Each case starts from the default, so a value left by the case before cannot pass for
        // this one's result.
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        const float before = raw (c.id);

        // All cases use the name "Case", and a preset left from the previous round would be found
        // in place of the new one.
        controller.presetManager->userPresets.removeAllChildren (nullptr);
        controller.presetManager->userPresets.appendChild (entriesPreset ("Case", { { c.id, c.value } }), nullptr);

        GestureRecorder recorder (harness.processor());
        log.clear();
        const bool loaded = controller.loadPreset ("Case");

        if (c.expected)
        {
            EXPECT_TRUE (loaded);
            EXPECT_FLOAT_EQ (raw (c.id), *c.expected);
            EXPECT_EQ (recorder.of (c.id), oneGesture);
        }
        else
        {
            EXPECT_FALSE (loaded);
            // Compared exactly, as a refused value must leave the parameter untouched; the applied
            // values above allow for float rounding.
            EXPECT_EQ (raw (c.id), before);
            EXPECT_TRUE (recorder.nothingHappened());
            EXPECT_TRUE (log.contains ("Invalid raw value for " + juce::String (c.id)));
        }
    }
}

// Three presets, each in another layout, loaded in an order that matters: the second check relies
// on the value the first load left behind.
TEST_F (NewPresetControllerTest, LayoutsAreTriedInTurnUntilOneAppliesAValue)
{
    NewPresetController controller (apvts());
    auto& user = controller.presetManager->userPresets;

    // One property per parameter; "reverse" is not among those read.
    juce::ValueTree properties (presetType);
    properties.setProperty (nameProperty, "Properties", nullptr);
    properties.setProperty ("threshold", -20.0, nullptr);
    properties.setProperty ("detect", "3", nullptr);
    properties.setProperty ("reverse", true, nullptr);
    user.appendChild (properties, nullptr);

    // A "threshold" property that fails falls through to the "parameters" child.
    auto fallsThrough = entriesPreset ("Falls through", { { "range", -40.0 } });
    // "loud" is no number, so the property layout applies nothing and the search goes on to the
    // "range" entry in the child.
    fallsThrough.setProperty ("threshold", "loud", nullptr);
    user.appendChild (fallsThrough, nullptr);

    // Entries in the first child, named by their type when they have no "id".
    juce::ValueTree firstChild (presetType);
    firstChild.setProperty (nameProperty, "First child", nullptr);
    // A type other than the usual one for the parameter list, so the child is found by its
    // position and not by its name.
    juce::ValueTree values ("values");
    values.appendChild (juce::ValueTree ("attack", {}, {}), nullptr);
    values.getChild (0).setProperty (valueProperty, 7.5, nullptr);
    // A bad value beside a good one: "attack" is applied, which makes the load a success, while
    // "hold" stays as it was.
    values.appendChild (juce::ValueTree (entryType, { { idProperty, "hold" }, { valueProperty, "inf" } }), nullptr);
    firstChild.appendChild (values, nullptr);
    user.appendChild (firstChild, nullptr);

    ASSERT_TRUE (controller.loadPreset ("Properties"));
    EXPECT_FLOAT_EQ (raw ("threshold"), -20.0f);
    EXPECT_FLOAT_EQ (raw ("detect"), 3.0f);
    // The preset says true, so 0 shows that the property was passed over.
    EXPECT_FLOAT_EQ (raw ("reverse"), 0.0f);
    EXPECT_TRUE (log.contains ("Loading preset in PresetManager format"));
    EXPECT_EQ (countStartingWith (log, "Applied parameter: threshold = "), 1);
    // The lines are joined so that a part of a line can be searched for.
    EXPECT_TRUE (log.lines().joinIntoString ("\n").contains ("(raw: -20)"));

    ASSERT_TRUE (controller.loadPreset ("Falls through"));
    // Still -20 from the load before, so "loud" neither changed the threshold nor reset it.
    EXPECT_FLOAT_EQ (raw ("threshold"), -20.0f);
    EXPECT_FLOAT_EQ (raw ("range"), -40.0f);

    const float holdBefore = raw ("hold");
    // Drops the lines of the earlier loads, so the zero count at the end speaks for this load
    // alone.
    log.clear();
    ASSERT_TRUE (controller.loadPreset ("First child"));
    EXPECT_FLOAT_EQ (raw ("attack"), 7.5f);
    EXPECT_EQ (raw ("hold"), holdBefore);
    // In this layout an unusable value is skipped without a message, unlike in the "parameters"
    // layout.
    EXPECT_EQ (countStartingWith (log, "Invalid raw value for "), 0);
}

TEST_F (NewPresetControllerTest, NamesAreFoundExactlyFactorySetFirstPromptNever)
{
    NewPresetController controller (apvts());
    auto& factory = controller.presetManager->factoryPresets;
    auto& user = controller.presetManager->userPresets;
    // Each preset carries its own threshold, so the value found after a load tells which one was
    // taken: -10 means the factory set won over the user's -50, and -45 means letter case was
    // respected.
    factory.appendChild (entriesPreset ("Twin", { { "threshold", -10.0 } }), nullptr);
    user.appendChild (entriesPreset ("Twin", { { "threshold", -50.0 } }), nullptr);
    user.appendChild (entriesPreset ("twin", { { "threshold", -45.0 } }), nullptr);
    user.appendChild (entriesPreset (NewPresetUI::promptText, { { "threshold", -5.0 } }), nullptr);

    bool told = false;
    controller.onPresetLoaded = [&] (const juce::String&) { told = true; };

    EXPECT_TRUE (controller.loadPreset ("Twin"));
    EXPECT_FLOAT_EQ (raw ("threshold"), -10.0f);
    EXPECT_TRUE (controller.loadPreset ("twin"));
    EXPECT_FLOAT_EQ (raw ("threshold"), -45.0f);

    // The two loads above have set this flag; it has to be down again to show that the failing
    // loads report nothing.
    told = false;
    EXPECT_FALSE (controller.loadPreset ("Missing"));
    EXPECT_TRUE (log.contains ("Preset not found: Missing"));
    EXPECT_FALSE (controller.loadPreset (NewPresetUI::promptText));
    EXPECT_FALSE (told);
    // -5 would mean that the preset stored under the prompt's text had been loaded.
    EXPECT_FLOAT_EQ (raw ("threshold"), -45.0f);
}

TEST_F (NewPresetControllerTest, SavingReplacesTheNameAndRefusesEmptyAndPromptNames)
{
    NewPresetController controller (apvts());

    harness.set ("threshold", -30.0f);
    controller.savePreset ("A");
    // A different value for the second save, so that the one remaining preset can be recognised as
    // the later one.
    harness.set ("threshold", -35.0f);
    controller.savePreset ("A");

    const auto& user = controller.presetManager->userPresets;
    ASSERT_EQ (user.getNumChildren(), 1);
    const auto saved = user.getChild (0);
    EXPECT_EQ (saved[categoryProperty].toString(), "User");
    // The limit is 4294967296. A time in milliseconds, around 1.7 million million, is well above
    // it; one in seconds, or one cut to 32 bits, would fail.
    EXPECT_GT ((juce::int64) saved[timestampProperty], juce::int64 { 1 } << 32);
    EXPECT_EQ ((double) saved.getChildWithName (parametersType).getChildWithProperty (idProperty, "threshold")[valueProperty],
               -35.0);
    // The prompt and five fixed names: saving "A" refills the list but adds no row for it.
    EXPECT_EQ (controller.presetUI->presetComboBox.getNumItems(), 6);
    EXPECT_EQ (log.lines().indexOf ("Preset saved successfully: A") >= 0, true);

    for (const auto& name : { juce::String(), juce::String (NewPresetUI::promptText) })
    {
        log.clear();
        controller.savePreset (name);
        // Refusal comes before the list is refilled. The prefix checked next covers the store's
        // message as well as the controller's.
        EXPECT_FALSE (log.contains ("Preset list refreshed"));
        EXPECT_EQ (countStartingWith (log, "Preset saved"), 0);
    }
    EXPECT_TRUE (NewPresetManager::defaultLocations().userFile.loadFileAsString().contains ("name=\"A\""));
    EXPECT_EQ (user.getNumChildren(), 1);
}

// Runs the whole way from a row of the list to the parameters and back to the store. The list
// reports its changes asynchronously, so each choice is followed by pumping messages before
// anything is checked.
TEST_F (NewPresetControllerTest, PanelChoiceLoadsAndSavesUnderTheChosenName)
{
    NewPresetController controller (apvts());
    juce::StringArray loadedNames;
    controller.onPresetLoaded = [&] (const juce::String& name) { loadedNames.add (name); };
    controller.refresh();
    EXPECT_TRUE (log.contains ("NewPresetController refreshed"));

    // The change sent by the refill chooses nothing and asks the store for nothing.
    pumpMessages (50);
    EXPECT_EQ (controller.presetUI->selectedPresetName, "");
    EXPECT_EQ (countStartingWith (log, "Preset auto-loaded: "), 0);
    EXPECT_EQ (countStartingWith (log, "Preset not found: "), 0);

    // The list shows this name whether or not the store has such a preset, so one is added to give
    // the choice something to load.
    controller.presetManager->userPresets.appendChild (entriesPreset ("Vocal Gate", { { "threshold", -33.0 } }), nullptr);
    // IDs start at 1 with the prompt, which makes 3 "Vocal Gate" and 4, used below, "Drum Gate".
    controller.presetUI->presetComboBox.setSelectedId (3);
    pumpMessages (50);
    EXPECT_FLOAT_EQ (raw ("threshold"), -33.0f);
    EXPECT_EQ (loadedNames, juce::StringArray ({ "Vocal Gate" }));
    EXPECT_TRUE (log.contains ("Preset auto-loaded: Vocal Gate"));

    // The editor hands over the panel's own field, which the save's list refill empties.
    controller.presetUI->presetComboBox.setSelectedId (4);
    pumpMessages (50);
    // Stops here if the choice did not arrive: an empty name would be refused by the save and hide
    // what is being tested.
    ASSERT_EQ (controller.presetUI->selectedPresetName, "Drum Gate");
    controller.savePreset (controller.presetUI->selectedPresetName);
    EXPECT_TRUE (log.contains ("Preset saved successfully: Drum Gate"));
    EXPECT_TRUE (controller.presetManager->userPresets.getChildWithProperty (nameProperty, "Drum Gate").isValid());
}

TEST_F (NewPresetControllerTest, RefreshSeesWhatAnotherEditorSaved)
{
    ProcessorHarness other;
    // Both controllers are created before either saves, and both use the default user file, so
    // neither starts with the other's preset.
    NewPresetController first (apvts()), second (other.processor().apvts);

    harness.set ("range", -11.0f);
    first.savePreset ("One");
    other.set ("range", -22.0f);
    second.savePreset ("Two");

    // The first controller last dealt with the file before "Two" was in it, so the refresh has to
    // read it again.
    first.refresh();
    ASSERT_TRUE (first.loadPreset ("Two"));
    EXPECT_FLOAT_EQ (raw ("range"), -22.0f);
    // The second controller was not refreshed; it learnt of "One" because its own save merged what
    // was on disk.
    EXPECT_TRUE (second.presetManager->userPresets.getChildWithProperty (nameProperty, "One").isValid());
}

} // namespace new_preset_controller_tests
