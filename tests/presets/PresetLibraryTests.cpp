// The process-wide preset library and its factory presets.

#include "helpers/LogCapture.h"

#include "presets/FactoryPresetTable.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_library_tests
{

using namespace quillmarsh::presets;
using quillmarsh::test::LogCapture;

namespace
{
// A library of its own; its list is reachable so that cases can place user entries in it.
struct TestLibrary : PresetManager
{
    // Building a library with other XML text picks the path under test: text the reader cannot use
    // sends the base constructor to its built-in table, while the default argument is the
    // compiled-in resource.
    explicit TestLibrary (juce::String xml = compiledFactoryPresetXml()) : PresetManager (std::move (xml)) {}

    using PresetManager::presets;

    // Appends straight to the list, with no sorting and no check for duplicates, so cases control
    // the exact order and can hold the same name twice.
    void add (const juce::String& name, std::optional<juce::String> category, double threshold = 0.0)
    {
        juce::ValueTree state ("PRESET");
        state.setProperty ("threshold", threshold, nullptr);

        // A missing category and an empty one are different cases: without the property the entry
        // reads as "User", while an empty string counts as a factory category.
        if (category)
            state.setProperty ("category", *category, nullptr);

        presets.push_back ({ name, state });
    }

    // Gives the stored order with duplicates kept, unlike getPresetNames, which sorts and puts
    // "Default" in front even when the list lacks it.
    [[nodiscard]] juce::StringArray listNames() const
    {
        juce::StringArray names;
        for (const auto& p : presets)
            names.add (p.name);
        return names;
    }
};

// Written out by hand and compared as a whole array, so adding, removing or renaming a factory
// preset means changing this list, along with the counts 26, 27, 28 and 29 used in the cases
// below.
const juce::StringArray programOrder {
    "Default", "Acoustic Guitar", "Ambient", "Ambient Reverse", "Drum Gate", "Drum Reverse",
    "Electric Guitar", "Hard Gate", "Hi-Hat", "Hi-Hat-Reverse", "Kick Drum", "Kick-Jazz",
    "Kick-Tight1", "Piano", "Snare Drum", "Snare-Deep", "Snare-Deep2", "Snare-Deep3",
    "Snare-Deep4", "Snare-ghostnote", "Soft Gate", "Synth Lead", "Tight Kick", "Vocal Clean",
    "Vocal Gate", "Vocal Reverse"
};

// The table's own row order, unsorted. This is what a library holds after it falls back to the
// table, whereas a successful XML read ends in programOrder.
juce::StringArray resourceOrder()
{
    juce::StringArray names;
    for (const auto& row : factoryPresetTable)
        names.add (row.name);
    return names;
}

// The values as the processor's program load reads them: numbers, numeric text, booleans.
float numberOf (const juce::ValueTree& state, const char* id, float fallback)
{
    const auto& v = state.getProperty (id);
    // Presets read from XML hold text and those from the table may hold typed values, so both
    // forms must come out as the same float. The text "-40.0" and the number -40.0 both give
    // -40.0f.
    if (v.isDouble() || v.isInt() || v.isInt64())
        return (float) (double) v;
    // Text that holds no number gives 0 here, not the fallback. The fallback is for a missing
    // property or a type not handled in this function.
    if (v.isString())
        return (float) v.toString().getDoubleValue();
    if (v.isBool())
        return (bool) v ? 1.0f : 0.0f;
    return fallback;
}

// Accepts a boolean, a non-zero int, "true" in any letter case, or exactly "1". Other text, other
// types and a missing property all read as false.
bool reverseOf (const juce::ValueTree& state)
{
    const auto& v = state.getProperty ("reverse");
    if (v.isBool())
        return (bool) v;
    if (v.isInt())
        return (int) v != 0;
    if (v.isString())
        return v.toString().toLowerCase() == "true" || v.toString() == "1";
    return false;
}

// Uses EXPECT rather than ASSERT because a function that returns a value cannot contain a fatal
// gtest assertion. After a failed load the case therefore goes on with whatever state holds, which
// starts out as an invalid tree.
juce::ValueTree load (PresetManager& library, const juce::String& name)
{
    juce::ValueTree state;
    EXPECT_TRUE (library.loadPreset (name, state)) << name;
    return state;
}
} // namespace

// ---------------------------------------------------------------------------------------
// Factory presets

TEST (FactoryPresets, ResourceLoadsTheTwentySixInResourceOrderThenSortsThem)
{
    // The capture has to exist before the library, because the lines checked below are written
    // while the library is being constructed.
    LogCapture log;
    TestLibrary library;

    EXPECT_EQ (library.getFactoryPresetNames(), programOrder);
    EXPECT_TRUE (std::is_sorted (programOrder.begin(), programOrder.end(), comesBeforeInFactoryOrder));

    // The factory lines come first; the preset list file's lines follow them.
    const auto lines = log.lines();
    // The expected layout is one heading at 0, the 26 presets at 1 to 26, the count at 27, the
    // closing line at 28 and the preset directory at 29, so at least 30 lines are needed.
    ASSERT_GT (lines.size(), 29);
    EXPECT_TRUE (lines[29].startsWith ("Preset directory: "));
    EXPECT_EQ (lines[0], "Factory presets loaded from BinaryData");
    for (size_t i = 0; i < factoryPresetTable.size(); ++i)
        EXPECT_EQ (lines[(int) i + 1], juce::String ("Loaded factory preset: ") + factoryPresetTable[i].name
                                           + " (category: " + factoryPresetTable[i].category + ")");
    EXPECT_EQ (lines[27], "Loaded 26 factory presets from XML");
    EXPECT_EQ (lines[28], "Factory presets loaded from XML file");
}

TEST (FactoryPresets, ResourceAndBuiltInTableGiveTheSameValues)
{
    LogCapture log;
    TestLibrary fromResource;
    TestLibrary fromTable ("not a preset resource");
    // Fatal on purpose: if the second library had not fallen back, both would come from the
    // resource and comparing them would prove nothing.
    ASSERT_TRUE (log.contains ("Failed to load factory presets from XML, using hardcoded presets"));

    // Every value a reader takes from a factory preset, with the readers' defaults.
    const std::pair<const char*, float> readValues[] {
        { "threshold", -12.0f }, { "range", -75.0f }, { "attack", 1.0f }, { "hold", 50.0f },
        { "release", 100.0f }, { "curve", 0.0f }, { "knee", 0.0f }, { "hysteresis", 0.0f },
        { "accent", 0.0f }, { "actGain", 0.0f }, { "detect", 0.0f }, { "inputGain", 0.0f },
        { "outputGain", 0.0f }, { "bypass", 0.0f }, { "sidechainHPFFreq", 20.0f },
        { "sidechainLPFFreq", 20000.0f }
    };

    juce::StringArray categories;

    for (const auto& row : factoryPresetTable)
    {
        SCOPED_TRACE (row.name);
        const auto a = load (fromResource, row.name);
        const auto b = load (fromTable, row.name);

        // Each default stands in for a missing property, so a value left out on one side and
        // stored as the default on the other counts as equal, for example no "bypass" against a
        // "bypass" of 0.
        for (const auto& [id, fallback] : readValues)
            EXPECT_EQ (numberOf (a, id, fallback), numberOf (b, id, fallback)) << id;

        const std::pair<const char*, float> rowValues[] {
            { "threshold", row.threshold }, { "range", row.range }, { "attack", factoryAttack },
            { "hold", row.hold }, { "release", row.release }, { "curve", row.curve },
            { "knee", row.knee }, { "hysteresis", row.hysteresis }, { "detect", factoryDetect }
        };
        // The fallback of -999 differs from the readers' defaults, so a property missing from the
        // resource shows up here instead of passing as its default.
        for (const auto& [id, expected] : rowValues)
            EXPECT_EQ (numberOf (a, id, -999.0f), expected) << id;

        EXPECT_EQ (reverseOf (a), row.reverse);
        EXPECT_EQ (reverseOf (b), row.reverse);
        // Ties the flag to the name: a row is reversed exactly when its name contains "Reverse"
        // with a capital R, as in "Hi-Hat-Reverse".
        EXPECT_EQ (row.reverse, juce::String (row.name).contains ("Reverse"));

        EXPECT_EQ (categoryOf (a), row.category);
        EXPECT_EQ (categoryOf (b), row.category);
        EXPECT_TRUE (a.hasType ("PRESET") && b.hasType ("PRESET"));
        // Keeps each category once, in order of first appearance, so the final check also depends
        // on the order of the table's rows.
        categories.addIfNotAlreadyThere (row.category);
    }

    EXPECT_EQ (categories, juce::StringArray ({ "Basic", "Vocal", "Drums", "Guitar", "Keys", "Effects" }));
}

TEST (FactoryPresets, UnusableResourceFallsBackToTheBuiltInTableInResourceOrder)
{
    // The four cases fail at different stages: two texts do not parse, one parses but has the
    // wrong root, and one has the right root but no named PRESET, which makes a count of zero a
    // failure too.
    const std::pair<const char*, const char*> cases[] {
        { "", "Failed to parse factory presets XML data" },
        { "no xml here", "Failed to parse factory presets XML data" },
        { "<OTHER><PRESET name=\"X\" category=\"Keys\"/></OTHER>", "Invalid factory presets XML structure" },
        { "<PRESETS><PRESET category=\"Keys\"/><OTHER name=\"Y\"/></PRESETS>", "Loaded 0 factory presets from XML" },
    };

    for (const auto& [xml, failureLine] : cases)
    {
        SCOPED_TRACE (xml);
        // A new capture for each case, so that a line logged by an earlier case cannot satisfy
        // these checks.
        LogCapture log;
        TestLibrary library (xml);

        EXPECT_TRUE (log.contains (failureLine));
        EXPECT_TRUE (log.contains ("Failed to load factory presets from XML, using hardcoded presets"));
        EXPECT_EQ (library.getFactoryPresetNames(), resourceOrder());

        const auto vocalReverse = load (library, "Vocal Reverse");
        // The table stores "reverse" as a real boolean, while XML attributes arrive as text. This
        // is why reverseOf accepts both.
        EXPECT_TRUE (vocalReverse.getProperty ("reverse").isBool());
        EXPECT_TRUE ((bool) vocalReverse.getProperty ("reverse"));
        EXPECT_FALSE (vocalReverse.hasProperty ("name"));
        // An exact count, so adding a property to the built-in presets or dropping one means
        // changing this number.
        EXPECT_EQ (vocalReverse.getNumProperties(), 13);
    }
}

TEST (FactoryPresets, ReaderCopiesAttributesAndPassesOverUnusableElements)
{
    LogCapture log;
    // Three of the six elements qualify. The empty name, the missing name and the OTHER tag are
    // each passed over without making the whole read fail.
    TestLibrary library (R"(<PRESETS>
        <PRESET name="b" threshold="-3" theme="2" vertexDensity="1" faderOpacity="0.5" bufferSize="512" knee="1"/>
        <PRESET name="" threshold="1"/>
        <PRESET threshold="2"/>
        <OTHER name="Other"/>
        <PRESET name="Default" category="Basic"/>
        <PRESET name="A" category="Keys"/>
    </PRESETS>)");

    EXPECT_EQ (library.listNames(), juce::StringArray ({ "Default", "A", "b" }));
    // A preset without a category is given "All" rather than being left without one, since a
    // missing category would make it a user entry. The last check of this case relies on that.
    EXPECT_TRUE (log.contains ("Loaded factory preset: b (category: All)"));
    EXPECT_TRUE (log.contains ("Loaded 3 factory presets from XML"));

    // The four display settings are dropped; the rest keeps its order, category last.
    const auto b = load (library, "b");
    juce::StringArray properties;
    for (int i = 0; i < b.getNumProperties(); ++i)
        properties.add (b.getPropertyName (i).toString());
    EXPECT_EQ (properties, juce::StringArray ({ "name", "threshold", "knee", "category" }));
    // The attribute is kept as the text it was written as; turning it into a number is left to
    // whoever reads it.
    EXPECT_EQ (b.getProperty ("threshold").toString(), "-3");
    EXPECT_TRUE (library.getFactoryPresetNames().contains ("b"));
}

TEST (FactoryPresets, OrderPutsDefaultFirstThenLowerCaseCodePoints)
{
    // Pairs are tried in a given direction, and equal names must give false both ways, since
    // std::sort and std::is_sorted need a strict ordering. "Snare-Deep4" precedes
    // "Snare-ghostnote" because "d" comes before "g" once case is ignored.
    struct Case { const char* a; const char* b; bool aFirst; };
    const Case cases[] {
        { "Default", "Acoustic Guitar", true },
        { "Acoustic Guitar", "Default", false },
        { "Default", "Default", false },
        { "default", "Acoustic", false },     // only the exact name leads
        { "apple", "Banana", true },          // case plays no part
        { "Kick Drum", "Kick-Jazz", true },   // space before hyphen
        { "Kick-Jazz", "Kick-Tight1", true },
        { "Hi-Hat", "Hi-Hat-Reverse", true }, // a prefix first
        { "Snare-Deep4", "Snare-ghostnote", true },
        { "Snare-Deep", "Snare-Deep2", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (comesBeforeInFactoryOrder (c.a, c.b), c.aFirst) << c.a << " / " << c.b;
}

// ---------------------------------------------------------------------------------------
// The library's list operations

TEST (PresetLibrary, CategoryDecidesBetweenFactoryAndUserEntries)
{
    // Only a missing category or the exact text "User" marks a user entry. The match is
    // case-sensitive, so "user" is a factory category, as is the empty string.
    const std::pair<std::optional<juce::String>, bool> cases[] {
        { std::nullopt, false }, { "User", false }, { "user", true },
        { "All", true }, { "Drums", true }, { "", true },
    };

    LogCapture log;
    TestLibrary library;
    juce::StringArray expected (programOrder);

    for (const auto& [category, isFactory] : cases)
    {
        juce::ValueTree state ("PRESET");
        if (category)
            state.setProperty ("category", *category, nullptr);
        EXPECT_EQ (isFactoryEntry (state), isFactory) << category.value_or ("(none)");
        EXPECT_EQ (categoryOf (state), category.value_or ("User"));

        const auto name = "Entry " + category.value_or ("(none)");
        library.add (name, category);
        // New factory names are expected at the end, after the sorted presets, because the query
        // keeps list order and add does not sort.
        if (isFactory)
            expected.add (name);
    }

    // Duplicates are listed as they are.
    library.add ("Entry Drums", juce::String ("Drums"));
    expected.add ("Entry Drums");

    EXPECT_EQ (library.getFactoryPresetNames(), expected);
}

TEST (PresetLibrary, LoadPresetCopiesTheFirstExactMatch)
{
    LogCapture log;
    TestLibrary library;
    // ValueTree is a handle and compares by identity, so a state still equal to this one after a
    // failed load shows that the call did not assign to it.
    const juce::ValueTree untouched ("UNTOUCHED");

    // A deep copy: changing it leaves the stored preset as it was.
    auto piano = load (library, "Piano");
    EXPECT_TRUE (log.contains ("Loaded preset: Piano"));
    piano.setProperty ("threshold", 5.0, nullptr);
    // The stored value is still the resource's text. Had load handed out a shared tree, this would
    // read 5.
    EXPECT_EQ (load (library, "Piano").getProperty ("threshold").toString(), "-40.0");

    // Names match exactly.
    auto state = untouched;
    EXPECT_FALSE (library.loadPreset ("default", state));
    EXPECT_EQ (state, untouched);
    EXPECT_TRUE (log.contains ("Preset not found: default"));

    // A user entry ahead of the factory one of the same name wins for loadPreset only.
    library.presets.insert (library.presets.begin(), { "Piano", juce::ValueTree ("PRESET").setProperty ("threshold", -1.0, nullptr) });
    EXPECT_EQ ((double) load (library, "Piano").getProperty ("threshold"), -1.0);
    ASSERT_TRUE (library.loadFactoryPreset ("Piano", state));
    EXPECT_EQ (state.getProperty ("threshold").toString(), "-40.0");

    // A name held only by a user entry is no factory preset; loadFactoryPreset writes no log line.
    library.add ("Mine", juce::String ("User"));
    state = untouched;
    // Clearing first limits the emptiness check below to what loadFactoryPreset itself writes.
    log.clear();
    EXPECT_FALSE (library.loadFactoryPreset ("Mine", state));
    EXPECT_EQ (state, untouched);
    EXPECT_TRUE (log.lines().isEmpty());

    // An entry without a state still counts as found.
    library.presets.push_back ({ "Hollow", juce::ValueTree() });
    // Starting from a valid tree makes the result meaningful: the state can only end up invalid if
    // the load replaced it with the entry's empty one.
    state = untouched;
    EXPECT_TRUE (library.loadPreset ("Hollow", state));
    EXPECT_FALSE (state.isValid());
}

TEST (PresetLibrary, PresetNamesPutDefaultFirstAndSortTheRestIgnoringCase)
{
    // "Default" is listed even when the library is empty or lacks it, and is not doubled when it
    // is present.
    const std::pair<juce::StringArray, juce::StringArray> cases[] {
        { {}, { "Default" } },
        { { "b", "Default", "A" }, { "Default", "A", "b" } },
        { { "zeta", "Alpha", "beta" }, { "Default", "Alpha", "beta", "zeta" } },
    };

    LogCapture log;
    TestLibrary library;

    for (const auto& [names, expected] : cases)
    {
        library.presets.clear();
        for (const auto& name : names)
            library.add (name, std::nullopt);
        EXPECT_EQ (library.getPresetNames(), expected);
    }
}

TEST (PresetLibrary, DeletePresetRemovesEveryEntryOfThatName)
{
    LogCapture log;
    TestLibrary library;
    // Puts a user "Piano" beside the factory one, so a single delete must remove two entries,
    // whatever their category.
    library.add ("Piano", juce::String ("User"));

    EXPECT_TRUE (library.deletePreset ("Piano"));
    auto expected = programOrder;
    expected.removeString ("Piano");
    EXPECT_EQ (library.listNames(), expected);

    // Nothing of that name: the list file is still rewritten, but nothing was deleted.
    EXPECT_FALSE (library.deletePreset ("No such preset"));
    EXPECT_EQ (library.listNames(), expected);
}

TEST (PresetLibrary, ReloadBringsBackTheFactoryPresetsSortedWithUserEntries)
{
    LogCapture log;
    TestLibrary library;
    // Empties the list of factory presets first, so that finding them again later can only be the
    // work of the reload.
    for (const auto& name : programOrder)
        library.deletePreset (name);
    EXPECT_TRUE (library.getFactoryPresetNames().isEmpty());

    for (const auto* name : { "zebra", "Piano", "piano", "Apple" })
        library.add (name, juce::String ("User"));

    int notifications = 0;
    library.addChangeListener ([&] {
        // Runs after the lock is released.
        EXPECT_TRUE (PresetManager::presetMutex.try_lock());
        // Gives back what try_lock took; left locked, the mutex would block the next caller that
        // needs it. It is static, so that would affect other libraries as well.
        PresetManager::presetMutex.unlock();
        ++notifications;
    });

    library.reloadFactoryPresets();

    EXPECT_EQ (notifications, 1);
    EXPECT_TRUE (log.contains ("Factory presets reloaded from XML"));
    EXPECT_EQ (library.getFactoryPresetNames(), programOrder);

    // The user's "Piano" gave way to the factory one; "piano" differs in case and stays.
    const auto names = library.listNames();
    // The 26 factory presets plus "zebra", "piano" and "Apple". The user's "Piano" adds nothing,
    // as it was replaced.
    EXPECT_EQ (names.size(), 29);
    EXPECT_EQ (names[0], "Default");
    EXPECT_TRUE (names.contains ("piano") && names.contains ("zebra") && names.contains ("Apple"));
    EXPECT_EQ (load (library, "Piano").getProperty ("category").toString(), "Keys");
    EXPECT_TRUE (std::is_sorted (names.begin(), names.end(), comesBeforeInFactoryOrder));
}

TEST (PresetLibrary, ReloadWithoutAReadableResourceLeavesNoFactoryEntries)
{
    LogCapture log;
    // The constructor treats this empty root as a failure and fills the list from the table, so
    // there are factory entries for the reload to remove.
    TestLibrary library ("<PRESETS/>");
    library.add ("Mine", juce::String ("User"));

    int notifications = 0;
    library.addChangeListener ([&] { ++notifications; });
    library.reloadFactoryPresets();

    EXPECT_TRUE (log.contains ("Failed to reload factory presets from XML"));
    // Unlike construction, a reload does not fall back to the table: the old factory entries go,
    // user entries stay, and listeners are not called.
    EXPECT_TRUE (library.getFactoryPresetNames().isEmpty());
    EXPECT_EQ (library.listNames(), juce::StringArray ({ "Mine" }));
    EXPECT_EQ (notifications, 0);
}

TEST (PresetLibrary, NotifyRunsEveryCallbackInOrderOutsideTheLock)
{
    LogCapture log;
    TestLibrary library;
    std::vector<int> calls;

    // Records its call before throwing, so the result shows both that it ran and that its
    // exception did not stop the callbacks after it.
    library.addChangeListener ([&] { calls.push_back (1); throw std::runtime_error ("callback failed"); });
    library.addChangeListener ([&] {
        const bool free = PresetManager::presetMutex.try_lock();
        if (free)
            PresetManager::presetMutex.unlock();
        // A lock still held would show up as -2 in the recorded order, so one comparison covers
        // order, completeness and locking.
        calls.push_back (free ? 2 : -2);
    });
    library.addChangeListener ([&] { calls.push_back (3); });

    library.notifyPresetChanged();

    EXPECT_EQ (calls, (std::vector<int> { 1, 2, 3 }));
}

// ---------------------------------------------------------------------------------------
// Threads

TEST (PresetLibraryThreads, ReadersSeeTheWholeFactoryListWhileItReloads)
{
    LogCapture log;
    TestLibrary library;
    std::atomic<bool> reloading { true };
    std::atomic<int> incomplete { 0 };
    constexpr int reloads = 100;

    std::thread writer ([&] {
        for (int i = 0; i < reloads; ++i)
            library.reloadFactoryPresets();
        // Set only after the last reload, so the reader keeps checking for as long as the list is
        // being rebuilt.
        reloading = false;
    });

    std::thread reader ([&] {
        // The check comes before the condition, so the reader makes at least one pass even if the
        // writer has already finished.
        do
        {
            juce::ValueTree state;
            // The three calls need not see the same reload, because the list is the same before
            // and after each one. What must not appear is a list that is cleared or only partly
            // refilled.
            if (library.getFactoryPresetNames() != programOrder || library.getPresetNames().size() != 26
                || ! library.loadPreset ("Vocal Reverse", state) || ! reverseOf (state))
                ++incomplete;
        } while (reloading);
    });

    writer.join();
    reader.join();
    EXPECT_EQ (incomplete.load(), 0);
}

TEST (PresetLibraryThreads, GetInstanceBuildsOneLibraryForEveryThread)
{
    LogCapture log;
    std::atomic<PresetManager*> seen[2] {};
    std::atomic<bool> go { false };

    std::thread threads[2];
    // The index is captured by value because the loop variable changes while the threads are
    // running; each thread writes only its own slot.
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread ([&, i] {
            // Both threads spin here until the flag is set, which brings their getInstance calls
            // close together. Without it the first could finish before the second had started.
            while (! go) {}
            seen[i] = &PresetManager::getInstance();
        });

    go = true;
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (seen[0].load(), seen[1].load());
    EXPECT_EQ (seen[0].load(), &PresetManager::getInstance());
    EXPECT_EQ (PresetManager::getInstance().getFactoryPresetNames(), programOrder);
}

} // namespace preset_library_tests
