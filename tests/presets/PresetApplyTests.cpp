// Presets and A/B slots applied to the processor: a named preset of the library, and the
// capture and recall of the two comparison slots of each instance.

#include "helpers/LogCapture.h"
#include "helpers/ProcessorHarness.h"

#include "processor/PluginProcessorPresets.h"
#include "presets/PresetManager.h"
#include "presets/PresetValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_apply_tests
{

using namespace quillmarsh::presets;
using namespace quillmarsh::test;

namespace
{
// The 14 core values of a slot and bypass, with values off the parameters' steps.
const std::pair<const char*, float> slotValues[] = {
    { "threshold", -13.337f }, { "range", -41.004f }, { "attack", 7.123f },   { "hold", 123.456f },
    { "release", 321.005f },   { "curve", -3.333f },  { "knee", -2.5f },      { "hysteresis", -1.25f },
    { "accent", 3.3f },        { "actGain", 4.44f },  { "detect", 3.0f },     { "reverse", 1.0f },
    { "inputGain", -6.06f },   { "outputGain", 2.5f }, { "bypass", 1.0f },
};

// Values that differ from every one above.
const std::pair<const char*, float> otherValues[] = {
    { "threshold", -40.0f }, { "range", -10.0f }, { "attack", 1.0f },     { "hold", 10.0f },
    { "release", 50.0f },    { "curve", 5.0f },   { "knee", 0.0f },       { "hysteresis", 0.0f },
    { "accent", 0.0f },      { "actGain", -3.0f }, { "detect", 1.0f },    { "reverse", 0.0f },
    { "inputGain", 6.0f },   { "outputGain", -6.0f }, { "bypass", 0.0f },
};

// The parameter is a reference to an array of exactly 15 entries, so a table that gains or loses a
// row no longer compiles here. Both tables must keep the same length.
void setAll (ProcessorHarness& h, const std::pair<const char*, float> (&values)[15])
{
    // Each value goes through the harness one at a time, so a parameter may round it to its own
    // step. Tests that need the exact result read it back rather than compare with the table.
    for (const auto& [id, value] : values)
        h.set (id, value);
}

// The value the host sees, in the parameter's own units.
float hostValue (PluginProcessor& p, const char* id)
{
    // getValue() gives the normalised 0 to 1 figure a host works with, and convertFrom0to1 turns
    // it back into units. The pointer is used unchecked, so the id must name an existing
    // parameter.
    auto* parameter = p.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// Two equal blocks mean that nothing the processor saves has changed, which lets a test check "no
// effect" without naming each parameter.
juce::MemoryBlock saveState (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Returns every matching line in log order, so a caller can check how many were written as well as
// their text; a plain search would accept a line logged twice.
juce::StringArray linesStartingWith (const LogCapture& log, const juce::String& prefix)
{
    juce::StringArray found;
    for (const auto& line : log.lines())
        if (line.startsWith (prefix))
            found.add (line);
    return found;
}

// The Korean part has to go through fromUTF8, because juce::String reads a plain char literal as
// ASCII.
const juce::String reverseLinePrefix = "PluginProcessor::loadPreset() - " + juce::String::fromUTF8 ("Reverse 모드 프리셋에서 로드: ");
} // namespace

// ---------------------------------------------------------------------------------------
// Reading preset values

TEST (PresetValues, ReverseRule)
{
    struct Case { juce::var value; bool on; };
    // Text counts as on only for "1" or "true" in any letter case, with no trimming: "TRUE" is on
    // and " true" is off. A plain int is on when it is not zero, so -3 is on, while a double or an
    // int64 of 1 is off, as is an empty var.
    const Case cases[] = {
        { true, true },           { false, false },        { 1, true },              { -3, true },
        { 0, false },             { "true", true },        { "TRUE", true },         { "True", true },
        { "1", true },            { " true", false },      { "true ", false },       { "yes", false },
        { "on", false },          { "0", false },          { "", false },            { 1.0, false },
        { 0.5, false },           { (juce::int64) 1, false }, { juce::var(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (reverseFlagFrom (c.value), c.on) << c.value.toString();
}

TEST (PresetValues, NumbersAreFiniteAndLegalForTheirParameter)
{
    // Standalone parameters are enough here, since legalValueFor takes its limits and step from
    // the parameter it is given. This constructor of the float parameter sets a step of 0.01.
    juce::AudioParameterFloat threshold ({ "threshold", 1 }, "Thresh", -60.0f, 0.0f, -12.0f);
    juce::AudioParameterInt window ({ "timeWindow", 1 }, "TimeWindow", 100, 1200, 1000);

    // Finite numbers outside the range go to the nearest end: -100 becomes -60 and 3 becomes 0.
    // The last argument, -20, plays no part in these two.
    EXPECT_FLOAT_EQ (legalValueFor (threshold, -100.0, -20.0), -60.0f);
    EXPECT_FLOAT_EQ (legalValueFor (threshold, 3.0, -20.0), 0.0f);
    // NaN and infinity have no nearest legal value, so the fallback of -20 is used. Compare
    // 1.0e300 below, which is huge but finite and therefore clamps to 0.
    EXPECT_FLOAT_EQ (legalValueFor (threshold, std::numeric_limits<double>::quiet_NaN(), -20.0), -20.0f);
    EXPECT_FLOAT_EQ (legalValueFor (threshold, std::numeric_limits<double>::infinity(), -20.0), -20.0f);
    EXPECT_FLOAT_EQ (legalValueFor (threshold, 1.0e300, -20.0), 0.0f);
    // Snapping to the 0.01 step turns -13.337 into -13.34. The integer parameter on the next line
    // snaps to whole numbers, so 700.4 becomes 700.
    EXPECT_FLOAT_EQ (legalValueFor (threshold, -13.337, -20.0), -13.34f);
    EXPECT_FLOAT_EQ (legalValueFor (window, 700.4, 1000.0), 700.0f);

    EXPECT_EQ (numberFrom ("-12.5", 0.0), -12.5);
    EXPECT_EQ (numberFrom ("abc", 7.0), 0.0); // text that does not parse reads as 0
    // The fallback is for numbers that are not finite, not for unreadable text: NaN gives 7,
    // whereas "abc" above gives 0 although its fallback is also 7.
    EXPECT_EQ (numberFrom (std::numeric_limits<double>::quiet_NaN(), 7.0), 7.0);
    EXPECT_EQ (numberFrom (true, 7.0), 1.0);
    // The fraction is cut off, not rounded: "2.9" gives 2. A number too large for an int stops at
    // the largest int, and NaN takes the fallback.
    EXPECT_EQ (integerFrom ("2.9", 0), 2);
    EXPECT_EQ (integerFrom (1.0e300, 5), std::numeric_limits<int>::max());
    EXPECT_EQ (integerFrom (std::numeric_limits<double>::quiet_NaN(), 5), 5);
}

// ---------------------------------------------------------------------------------------
// A named preset

TEST (NamedPreset, EveryKeyReachesTheParametersAndMembers)
{
    ProcessorHarness h { 2 };
    auto& p = h.processor();

    // The values mix text, doubles, whole numbers and booleans on purpose, since each kind must
    // reach its parameter. setProperty returns a reference to the temporary tree, but auto makes a
    // value of its own that shares the tree's data, so the result outlives the statement.
    const auto state = juce::ValueTree ("PRESET")
                           .setProperty ("threshold", "-33.5", nullptr)
                           .setProperty ("range", -50.0, nullptr)
                           .setProperty ("attack", 7.25, nullptr)
                           .setProperty ("hold", 120, nullptr)
                           .setProperty ("release", "333", nullptr)
                           .setProperty ("curve", -4.0, nullptr)
                           .setProperty ("knee", -2.0, nullptr)
                           .setProperty ("hysteresis", -1.0, nullptr)
                           .setProperty ("accent", 3.0, nullptr)
                           .setProperty ("actGain", 5.0, nullptr)
                           .setProperty ("detect", "2", nullptr)
                           .setProperty ("inputGain", -3.0, nullptr)
                           .setProperty ("outputGain", 4.0, nullptr)
                           .setProperty ("bypass", "1", nullptr)
                           .setProperty ("sidechainHPFFreq", 123.5, nullptr)
                           .setProperty ("sidechainLPFFreq", "9000", nullptr)
                           .setProperty ("faderIsAdvanced", true, nullptr)
                           .setProperty ("envButtonState", false, nullptr)
                           .setProperty ("faderButtonState", "true", nullptr)
                           .setProperty ("waveformTimeWindow", "700", nullptr)
                           .setProperty ("sidechainSoloMode", true, nullptr)
                           .setProperty ("extKeySolo", true, nullptr)
                           .setProperty ("reverse", "TRUE", nullptr)
                           .setProperty ("category", "Drums", nullptr);

    LogCapture log;
    // The state is applied directly, without the library, so that only the mapping from keys to
    // parameters and members is tested.
    applyPresetState (p, state);

    // Two keys arrive under other names: waveformTimeWindow "700" shows up in the parameter
    // "timeWindow", and extKeySolo sets "sidechainSource" to 1.
    const std::pair<const char*, float> expected[] = {
        { "threshold", -33.5f }, { "range", -50.0f }, { "attack", 7.25f }, { "hold", 120.0f }, { "release", 333.0f },
        { "curve", -4.0f }, { "knee", -2.0f }, { "hysteresis", -1.0f }, { "accent", 3.0f }, { "actGain", 5.0f },
        { "detect", 2.0f }, { "inputGain", -3.0f }, { "outputGain", 4.0f }, { "bypass", 1.0f },
        { "sidechainHPFFreq", 123.5f }, { "sidechainLPFFreq", 9000.0f }, { "timeWindow", 700.0f },
        { "sidechainSource", 1.0f }, { "reverse", 1.0f },
    };
    for (const auto& [id, value] : expected)
    {
        EXPECT_FLOAT_EQ (h.get (id), value) << id;
        EXPECT_FLOAT_EQ (hostValue (p, id), value) << id; // the host sees the same value
    }

    EXPECT_EQ (p.currentDetectionMode.load(), 40); // the code the engine publishes for mode 2
    EXPECT_TRUE (p.faderIsAdvanced);
    EXPECT_FALSE (p.envButtonState);
    EXPECT_TRUE (p.faderButtonState);
    EXPECT_EQ (p.waveformTimeWindow.load(), 700);
    EXPECT_TRUE (p.sidechainSoloMode.load());
    // Choosing the external key must leave the other two key flags off, so that only one source is
    // selected.
    EXPECT_FALSE (p.selfKeySolo.load());
    EXPECT_TRUE (p.extKeySolo.load());
    EXPECT_FALSE (p.busKeySolo.load());
    EXPECT_TRUE (p.reverseMode.load());
    // Comparing the whole array demands exactly one such line. The value is shown as the preset
    // holds it, "TRUE", not in a normalised form.
    EXPECT_EQ (linesStartingWith (log, reverseLinePrefix),
               juce::StringArray (reverseLinePrefix + "ON" + juce::String::fromUTF8 (" (프리셋 값: ") + "TRUE)"));
}

TEST (NamedPreset, ReverseRuleDecidesTheSwitchAndTheLogLine)
{
    // An empty optional stands for a preset without the key, a case that a var alone would blur
    // with a key holding an empty value.
    struct Case { std::optional<juce::var> value; bool on; juce::String shown; };
    const Case cases[] = {
        { juce::var ("true"), true, "true" }, { juce::var ("1"), true, "1" },     { juce::var (1), true, "1" },
        { juce::var (true), true, "1" },      { juce::var (" true"), false, " true" }, { juce::var ("yes"), false, "yes" },
        { juce::var (1.0), false, "1.0" },    { std::nullopt, false, "0" },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h { 2 };
        // Starting from the opposite setting means that the load has to write the parameter in
        // every case; an "off" result could otherwise pass without any work being done.
        h.set ("reverse", c.on ? 0.0f : 1.0f);

        juce::ValueTree state ("PRESET");
        if (c.value)
            state.setProperty ("reverse", *c.value, nullptr);

        LogCapture log;
        applyPresetState (h.processor(), state);

        EXPECT_EQ (h.get ("reverse"), c.on ? 1.0f : 0.0f) << c.shown;
        EXPECT_EQ (h.processor().reverseMode.load(), c.on) << c.shown;
        // The log shows the value's own text, so the boolean true reads "1" and the double 1.0
        // reads "1.0". A missing key is shown as "0".
        EXPECT_TRUE (log.contains (reverseLinePrefix + (c.on ? "ON" : "OFF") + juce::String::fromUTF8 (" (프리셋 값: ") + c.shown + ")"))
            << c.shown;
    }
}

TEST (NamedPreset, MissingKeysTakeTheirDefaultsAndValuesStayLegal)
{
    ProcessorHarness h { 2 };
    auto& p = h.processor();
    // These settings start away from their defaults, so a key that the preset lacks must actively
    // reset them: input gain, for example, goes from 6 back to 0. The key source, set to 2 below,
    // is the exception.
    h.set ("bypass", 1.0f);
    h.set ("sidechainHPFFreq", 500.0f);
    h.set ("inputGain", 6.0f);
    h.set ("sidechainSource", 2.0f);
    p.faderIsAdvanced = true;
    p.envButtonState = false;
    p.faderButtonState = true;
    p.sidechainSoloMode = true;

    // Out of range, not finite, or text that is no number.
    const auto state = juce::ValueTree ("PRESET")
                           .setProperty ("threshold", -100.0, nullptr)
                           .setProperty ("range", std::numeric_limits<double>::quiet_NaN(), nullptr)
                           .setProperty ("attack", "fast", nullptr)
                           .setProperty ("detect", 9.0, nullptr)
                           .setProperty ("waveformTimeWindow", 99999, nullptr);
    applyPresetState (p, state);

    // "fast" reads as 0 and is then raised to 0.1, the lowest attack. Likewise -100 stops at -60,
    // mode 9 at 5 and the time window 99999 at 1200. The NaN range takes its default, 0.
    const std::pair<const char*, float> expected[] = {
        { "threshold", -60.0f }, { "range", 0.0f }, { "attack", 0.1f }, { "hold", 50.0f }, { "release", 50.0f },
        { "detect", 5.0f }, { "inputGain", 0.0f }, { "outputGain", 0.0f }, { "bypass", 0.0f },
        { "sidechainHPFFreq", 20.0f }, { "sidechainLPFFreq", 20000.0f }, { "timeWindow", 1200.0f },
        { "sidechainSource", 2.0f }, { "reverse", 0.0f },
    };
    for (const auto& [id, value] : expected)
    {
        EXPECT_FLOAT_EQ (h.get (id), value) << id;
        EXPECT_FLOAT_EQ (hostValue (p, id), value) << id;
    }

    EXPECT_EQ (p.currentDetectionMode.load(), 5);
    EXPECT_EQ (p.waveformTimeWindow.load(), 1200);
    EXPECT_FALSE (p.faderIsAdvanced);
    EXPECT_TRUE (p.envButtonState);
    EXPECT_FALSE (p.faderButtonState);
    EXPECT_FALSE (p.sidechainSoloMode.load());
    // A preset that names no key source keeps the session's routing (here "Bus").
    EXPECT_FALSE (p.selfKeySolo.load());
    EXPECT_TRUE (p.busKeySolo.load());
}

TEST (NamedPreset, LoadsByNameFromTheLibraryAndRefusesBadNames)
{
    ProcessorHarness h { 2 };
    auto& p = h.processor();
    // The library is a shared singleton, so the processor can find this preset by its name. The
    // tree's type "T" does not matter to the save, and only one key is stored so that the load
    // must fill in the rest.
    ASSERT_TRUE (PresetManager::getInstance().savePreset ("Applied By Name", juce::ValueTree ("T").setProperty ("threshold", -25.0, nullptr)));

    // Taken before the refused loads, so that each of them can be compared with the same untouched
    // state.
    const auto unchanged = saveState (p);
    // One hundred two-byte characters make 200 bytes, which shows that the limit counts
    // characters. This name passes the check and fails only at the lookup; with one more character
    // it is refused as invalid.
    const juce::String longest = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 100);

    struct Case { juce::String name, line; };
    const Case refused[] = {
        { {}, "Invalid preset name: " },
        { longest + "x", "Invalid preset name: " + longest + "x" },
        { longest, "Failed to load preset: " + longest },
        { "No Such Preset", "Failed to load preset: No Such Preset" },
    };
    for (const auto& c : refused)
    {
        LogCapture log;
        p.loadPreset (c.name);
        EXPECT_TRUE (log.contains ("PluginProcessor::loadPreset() - " + c.line)) << c.name;
        // A refused load must leave the whole saved state as it was, not just the threshold.
        EXPECT_EQ (saveState (p), unchanged) << c.name;
    }

    LogCapture log;
    p.loadPreset ("Applied By Name");
    EXPECT_FLOAT_EQ (h.get ("threshold"), -25.0f);
    // The stored preset has no "hold", so 50 is the default of a missing key.
    EXPECT_FLOAT_EQ (h.get ("hold"), 50.0f);
    EXPECT_TRUE (log.contains ("PluginProcessor::loadPreset() - Successfully loaded preset: Applied By Name"));

    // A factory preset, read from the compiled-in resource as text.
    p.loadPreset ("Vocal Clean");
    EXPECT_FLOAT_EQ (h.get ("threshold"), -18.0f);
    EXPECT_NEAR (h.get ("curve"), -0.2f, 1.0e-5f);
    EXPECT_FLOAT_EQ (h.get ("attack"), 0.1f);
}

TEST (NamedPreset, ASessionSavedAfterALoadRestoresThePreset)
{
    ProcessorHarness a { 2 };
    a.processor().loadPreset ("Kick-Jazz");
    const auto block = saveState (a.processor());

    // A fresh instance has never loaded the preset, so its values can come only from the saved
    // block.
    ProcessorHarness b { 2 };
    b.processor().setStateInformation (block.getData(), (int) block.getSize());

    for (const auto* id : { "threshold", "range", "hold", "release", "curve", "attack", "detect", "reverse", "bypass" })
        EXPECT_FLOAT_EQ (b.get (id), a.get (id)) << id;
    // Fixed numbers back up the comparison above, which would also hold if both instances had
    // stayed at their defaults.
    EXPECT_FLOAT_EQ (b.get ("threshold"), -11.0f);
    EXPECT_FLOAT_EQ (b.get ("curve"), 12.0f);
}

// ---------------------------------------------------------------------------------------
// A/B slots

TEST (ABSlots, CaptureChangeRecallBringsEveryValueAndSettingBack)
{
    ProcessorHarness h { 2 };
    auto& p = h.processor();
    setAll (h, slotValues);
    h.set ("timeWindow", 700.0f);
    p.envButtonState = false;
    p.faderButtonState = true;
    p.faderIsAdvanced = true;

    // The table holds values off the parameters' steps, so what a parameter really holds may
    // differ slightly. The values are read back before the capture, and the recall is measured
    // against them.
    std::map<juce::String, float> captured;
    for (const auto& [id, value] : slotValues)
        captured[id] = h.get (id);

    LogCapture log;
    p.saveCurrentStateToSlotA();
    // The exact count catches an extra or a missing line. Only the start of the gain line is
    // compared, so its later digits are left open.
    EXPECT_EQ (log.lines().size(), 4);
    EXPECT_TRUE (log.lines()[0].startsWith ("Slot A save: A-Gain parameter = 4.4"));
    EXPECT_EQ (log.lines()[1], "Slot A save: detect parameter = 3");
    EXPECT_EQ (log.lines()[2], "Slot A saved successfully");
    EXPECT_EQ (log.lines()[3], "Slot A saved successfully with current parameters");

    // Every value and setting is moved away first, so that any one the recall skipped would show.
    setAll (h, otherValues);
    h.set ("timeWindow", 300.0f);
    p.envButtonState = true;
    p.faderButtonState = false;
    p.faderIsAdvanced = false;

    // Clearing the log keeps the lines of the capture from satisfying the checks on the recall.
    log.clear();
    p.loadStateFromSlotA();
    EXPECT_TRUE (log.contains ("Slot A loaded successfully"));
    EXPECT_TRUE (log.contains ("Slot A load: detect parameter = 3"));
    EXPECT_EQ (log.lines()[log.lines().size() - 1], "Slot A loaded successfully with current parameters");

    for (const auto& [id, value] : slotValues)
    {
        // The comparison is exact, with no tolerance: a capture and recall may not shift a value
        // by even its last bit.
        EXPECT_EQ (h.get (id), captured[id]) << id;
        EXPECT_EQ (hostValue (p, id), captured[id]) << id;
    }

    EXPECT_EQ (p.waveformTimeWindow.load(), 700);
    EXPECT_FLOAT_EQ (h.get ("timeWindow"), 700.0f);
    EXPECT_FALSE (p.envButtonState);
    EXPECT_TRUE (p.faderButtonState);
    EXPECT_TRUE (p.faderIsAdvanced);
    EXPECT_TRUE (p.reverseMode.load());
    EXPECT_EQ (p.currentDetectionMode.load(), 3);

    // B's capture writes no "detect" line.
    log.clear();
    p.saveCurrentStateToSlotB();
    // Three lines instead of A's four, because the "detect" line is absent, which moves the
    // closing message to index 2.
    EXPECT_EQ (log.lines().size(), 3);
    EXPECT_EQ (log.lines()[2], "Slot B saved successfully with current parameters");
}

TEST (ABSlots, AnEmptySlotChangesNothingThenRecallsTheDefaults)
{
    ProcessorHarness h { 2 };
    auto& p = h.processor();
    setAll (h, slotValues);
    const auto before = saveState (p);

    LogCapture log;
    // The first recall of a slot never captured only reports that it is empty, but it also changes
    // the slot, so the order of the two recalls in this test matters.
    p.loadStateFromSlotB();
    EXPECT_EQ (log.lines(), juce::StringArray ({ "Slot B is empty", "Slot B is empty - no data to load" }));
    EXPECT_EQ (saveState (p), before);

    // The slot is blank now: the next recall applies the recall defaults and the extras
    // that the processor was built with.
    p.envButtonState = false;
    // The same call now takes effect, replacing all the values that setAll gave above. The button
    // state was just set to false to prove that it is restored too.
    p.loadStateFromSlotB();

    const std::pair<const char*, float> defaults[] = {
        { "threshold", -20.0f }, { "range", 0.0f }, { "attack", 1.0f }, { "hold", 50.0f }, { "release", 50.0f },
        { "curve", 0.0f }, { "knee", 0.0f }, { "hysteresis", 0.0f }, { "accent", 0.0f }, { "actGain", 0.0f },
        { "detect", 1.0f }, { "reverse", 0.0f }, { "inputGain", 0.0f }, { "outputGain", 0.0f }, { "bypass", 0.0f },
    };
    for (const auto& [id, value] : defaults)
        EXPECT_FLOAT_EQ (h.get (id), value) << id;

    EXPECT_EQ (p.currentDetectionMode.load(), 1);
    EXPECT_FALSE (p.reverseMode.load());
    EXPECT_TRUE (p.envButtonState);
    EXPECT_EQ (p.waveformTimeWindow.load(), 1000) << "the time window a new instance starts with";
}

TEST (ABSlots, SlotStoreKeepsTheCoreValuesOnly)
{
    ABSlotStore store;

    // No values: the store's defaults, with "detect" 0 and "reverse" a boolean.
    store.saveSlotA (juce::ValueTree ("ANY"));
    const auto a = store.copySlotForRecall (ABSlotStore::Slot::A);
    ASSERT_TRUE (a.hasType ("SLOT_A"));
    EXPECT_EQ (a.getNumProperties(), 14);
    EXPECT_EQ ((double) a.getProperty ("threshold"), -20.0);
    // The store does not check ranges, so it can hold 0 here. It is the recall that raises 0 to 1,
    // the lowest mode.
    EXPECT_EQ ((double) a.getProperty ("detect"), 0.0);
    EXPECT_TRUE (a.getProperty ("reverse").isBool());

    // Other values and children are left out; text stays text; B is untouched by A.
    auto given = juce::ValueTree ("CORE_PARAMETERS")
                     .setProperty ("threshold", "-12", nullptr)
                     .setProperty ("bypass", true, nullptr)
                     .setProperty ("category", "Drums", nullptr);
    given.appendChild (juce::ValueTree ("CHILD"), nullptr);
    store.saveSlotA (given);
    // A ValueTree is a handle to shared data, so this edit would reach the slot if the store had
    // kept the handle. The "-12" expected below shows that it took a copy.
    given.setProperty ("threshold", "-1", nullptr);

    const auto stored = store.copySlotForRecall (ABSlotStore::Slot::A);
    EXPECT_EQ (stored.getNumProperties(), 14);
    EXPECT_EQ (stored.getNumChildren(), 0);
    EXPECT_FALSE (stored.hasProperty ("bypass"));
    EXPECT_TRUE (stored.getProperty ("threshold").isString());
    EXPECT_EQ (stored.getProperty ("threshold").toString(), "-12");
    // A slot that was never saved comes back as an invalid tree, which is how a caller tells it
    // from one filled with defaults.
    EXPECT_FALSE (store.copySlotForRecall (ABSlotStore::Slot::B).isValid());
}

TEST (ABSlots, TwoInstancesKeepSeparateSlots)
{
    ProcessorHarness x { 2 }, y { 2 };

    x.set ("threshold", -30.0f);
    x.processor().saveCurrentStateToSlotA();
    y.set ("threshold", -5.0f);
    y.processor().saveCurrentStateToSlotA();

    // Both instances are moved to the same value, so the differing results can come only from
    // their own slots.
    x.set ("threshold", -50.0f);
    y.set ("threshold", -50.0f);
    x.processor().loadStateFromSlotA();
    y.processor().loadStateFromSlotA();

    EXPECT_FLOAT_EQ (x.get ("threshold"), -30.0f);
    EXPECT_FLOAT_EQ (y.get ("threshold"), -5.0f);

    // A slot never captured in one instance stays empty there.
    ProcessorHarness z { 2 };
    LogCapture log;
    z.processor().loadStateFromSlotA();
    EXPECT_TRUE (log.contains ("Slot A is empty"));
}

TEST (ABSlots, ReverseFollowsTheRecalledParameter)
{
    ProcessorHarness h { 2 };
    auto& p = h.processor();
    h.set ("reverse", 1.0f);
    p.reverseMode = false; // out of step at the moment of the capture
    p.saveCurrentStateToSlotA();

    h.set ("reverse", 0.0f);
    // The slot must bring back the parameter, 1, and the flag must be derived from it. Had the
    // flag itself been captured, it would return as false.
    p.loadStateFromSlotA();
    EXPECT_FLOAT_EQ (h.get ("reverse"), 1.0f);
    EXPECT_TRUE (p.reverseMode.load());
}

TEST (ABSlots, DetectionModeFollowsTheRecalledDetectValue)
{
    struct Case { juce::var detect; float value; int code; };
    // 2.9 keeps its fraction in the parameter, but the code comes from the whole part: mode 2
    // publishes 40, whereas rounding to 3 would publish 3. Values outside the modes are clamped
    // first, so 0 gives 1 and 7 gives 5.
    const Case cases[] = {
        { 3.0, 3.0f, 3 }, { 2.9, 2.9f, 40 }, { "1", 1.0f, 1 }, { 0.0, 1.0f, 1 }, { 7.0, 5.0f, 5 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h { 2 };
        auto& p = h.processor();
        // The slot is written directly, because a parameter could not supply text or values such
        // as 0 and 7 through a normal capture.
        p.abSlots.saveSlotA (juce::ValueTree ("CORE_PARAMETERS").setProperty ("detect", c.detect, nullptr));
        p.loadStateFromSlotA();
        EXPECT_FLOAT_EQ (h.get ("detect"), c.value) << c.detect.toString();
        EXPECT_EQ (p.currentDetectionMode.load(), c.code) << c.detect.toString();
    }
}

TEST (ABSlots, OpenEditorsDetectionSwitchFollowsBeforeTheRemainingValues)
{
    ProcessorHarness h { 2 };
    auto& p = h.processor();
    h.set ("detect", 4.0f);
    h.set ("inputGain", 3.0f);
    p.saveCurrentStateToSlotA();
    h.set ("detect", 1.0f);
    h.set ("inputGain", -3.0f);

    int calls = 0;
    float detectSeen = 0.0f, inputGainSeen = 0.0f;
    // The callback records the values at the moment it runs, since after the recall both
    // parameters hold the slot's values and the order could no longer be seen.
    p.onSyncDetectionSwitch = [&] (juce::AudioProcessorEditor& editor) {
        ++calls;
        EXPECT_EQ (&editor, p.getActiveEditor());
        detectSeen = h.get ("detect");
        inputGainSeen = h.get ("inputGain");
    };

    // No editor open: nothing to bring into line.
    p.loadStateFromSlotA();
    EXPECT_EQ (calls, 0);

    // The recall without an editor has already applied the slot, so both values are moved away
    // again before the second attempt.
    h.set ("detect", 1.0f);
    h.set ("inputGain", -3.0f);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    p.loadStateFromSlotA();
    EXPECT_EQ (calls, 1);
    EXPECT_FLOAT_EQ (detectSeen, 4.0f);
    // Input gain still has its old value of -3 while "detect" is already 4, which places the
    // callback between the two writes. The check after it confirms that the gain follows later.
    EXPECT_FLOAT_EQ (inputGainSeen, -3.0f);
    EXPECT_FLOAT_EQ (h.get ("inputGain"), 3.0f);
    // As a host's wrapper does before it deletes the editor.
    p.editorBeingDeleted (editor.get());
    // The editor goes only after the processor has been told, and while the processor is still
    // alive.
    editor.reset();
}

TEST (ABSlots, ASessionSavedAfterARecallRestoresTheRecalledValues)
{
    ProcessorHarness a { 2 };
    setAll (a, slotValues);
    a.set ("timeWindow", 700.0f);
    a.processor().saveCurrentStateToSlotA();
    setAll (a, otherValues);
    a.set ("timeWindow", 300.0f);
    a.processor().loadStateFromSlotA();

    const auto block = saveState (a.processor());
    ProcessorHarness b { 2 };
    // The cast is needed because JUCE takes the size as an int, while a MemoryBlock reports a
    // size_t.
    b.processor().setStateInformation (block.getData(), (int) block.getSize());

    for (const auto& [id, value] : slotValues)
        EXPECT_EQ (b.get (id), a.get (id)) << id;
    // 700 is the recalled window; 300 would mean that the session had saved the setting from
    // before the recall.
    EXPECT_EQ (b.processor().waveformTimeWindow.load(), 700);
    EXPECT_TRUE (b.processor().reverseMode.load());
}

} // namespace preset_apply_tests
