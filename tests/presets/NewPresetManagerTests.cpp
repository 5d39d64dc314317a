// The second preset store: its files, their format and the merge on save.

#include "helpers/LogCapture.h"
#include "helpers/TemporaryHome.h"

#include "presets/NewPresetManager.h"
#include "presets/NewPresetManagerFormat.h"
#include "util/SafeXml.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <optional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace new_preset_manager_tests
{

using namespace quillmarsh::newpresets;
using quillmarsh::test::LogCapture;
using quillmarsh::test::TemporaryHome;

namespace
{
// A folder of its own per case, with both files inside the temporary home.
class NewPresetStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Named after the running test, so cases cannot see each other's files. Whatever an
        // earlier run left is deleted first.
        folder = TemporaryHome::root().getChildFile ("second-store").getChildFile (
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        // The folders between the case's own and the two files are not created here. Either
        // write() makes them or the store does when it saves, and the round trip test depends on
        // the latter.
        locations = { folder.getChildFile ("factory").getChildFile ("Quillmarsh_FactoryPresets.xml"),
                      folder.getChildFile ("Documents").getChildFile ("Quillmarsh").getChildFile ("UserPresets.xml") };
    }

    // For files the store did not write itself. A failed assertion ends this helper and marks the
    // test as failed, but the test body goes on.
    static void write (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    // The timestamp is a fixed number and not the current time, so that trees can be compared as a
    // whole after a round trip. The threshold is the first entry, which is where thresholdOf()
    // looks for it.
    static juce::ValueTree preset (const juce::String& name, double threshold, juce::int64 timestamp = 1)
    {
        juce::ValueTree p (presetType);
        p.setProperty (nameProperty, name, nullptr);
        p.setProperty (categoryProperty, "User", nullptr);
        p.setProperty (timestampProperty, timestamp, nullptr);

        juce::ValueTree values (parametersType);
        juce::ValueTree entry (entryType);
        entry.setProperty (idProperty, "threshold", nullptr);
        entry.setProperty (valueProperty, threshold, nullptr);
        values.appendChild (entry, nullptr);
        p.appendChild (values, nullptr);
        return p;
    }

    // Keeps the stored order, so comparing the result checks the order of the presets along with
    // their names.
    static juce::StringArray namesOf (const juce::ValueTree& presets)
    {
        juce::StringArray names;
        for (const auto& p : presets)
            names.add (p[nameProperty].toString());
        return names;
    }

    // Reads the first preset of that name. A name that is missing gives an invalid tree at each
    // step and in the end 0.0, so expect a value other than zero when using this.
    static double thresholdOf (const juce::ValueTree& presets, const juce::String& name)
    {
        return presets.getChildWithProperty (nameProperty, name).getChildWithName (parametersType).getChild (0)[valueProperty];
    }

    juce::File folder;
    // Handed to each store a test creates. A test that wants other paths changes this before it
    // constructs the store.
    NewPresetManager::Locations locations;
    LogCapture log;
};

// Matches whole lines, so "Factory presets loaded: 1" does not also count a line ending in 10.
int countLines (const LogCapture& log, const juce::String& line)
{
    int n = 0;
    for (const auto& l : log.lines())
        n += l == line ? 1 : 0;
    return n;
}
} // namespace

TEST (NewPresetFormat, NumbersAreWholeTextsOnly)
{
    struct Case
    {
        const char* text;
        std::optional<double> expected;
    };
    // Spaces around a number are accepted, spaces within it are not, and anything left over after
    // the number makes the text invalid. An empty text is no number and must not turn into 0.
    const Case cases[] = {
        { "1.5", 1.5 },   { " -12.25 ", -12.25 }, { "1e3", 1000.0 }, { "0", 0.0 },
        { "", {} },       { "abc", {} },          { "1.5x", {} },    { "- 3", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseNumber (c.text), c.expected) << c.text;

    // Both are numbers to the parser, and it is left to the code applying a preset to turn them
    // down. They stand outside the table because a nan is not equal to itself.
    EXPECT_TRUE (std::isinf (*parseNumber ("-inf")));
    EXPECT_TRUE (std::isnan (*parseNumber ("nan")));
    EXPECT_EQ (numberFromVar (juce::var ("-30")), -30.0);
    // 2 to the power of 40 is beyond 32 bits and exact in a double, so a conversion by way of int
    // would show.
    EXPECT_EQ (numberFromVar (juce::var (juce::int64 { 1 } << 40)), std::pow (2.0, 40));
    // A missing value has to be told apart from 0, which is a valid setting.
    EXPECT_FALSE (numberFromVar (juce::var()).has_value());

    // Written values read back bit for bit (a parameter's float widened to double included).
    for (const double value : { 0.1, -12.345678901234567, 1.0e-7, 1.0e300, (double) 0.1f, -75.0, 20000.0 })
        EXPECT_EQ (parseNumber (formatNumber (value)), value) << formatNumber (value);
    // Infinity needs a written form that the parser takes back, although applying it is refused
    // elsewhere.
    EXPECT_TRUE (std::isinf (*parseNumber (formatNumber (std::numeric_limits<double>::infinity()))));
}

TEST_F (NewPresetStore, WithoutFactoryFileTheDefaultPresetIsTheWholeFactorySet)
{
    // The constructor already loads the factory set, so the call after it is a second load. The
    // single preset found below shows that loading replaces the set and does not add to it.
    NewPresetManager store (locations);
    store.loadFactoryPresets();

    ASSERT_EQ (store.factoryPresets.getNumChildren(), 1);
    const auto preset = store.factoryPresets.getChild (0);
    EXPECT_EQ (preset[nameProperty].toString(), "Default");
    EXPECT_EQ (preset[categoryProperty].toString(), "Factory");

    const auto values = preset.getChildWithName (parametersType);
    ASSERT_EQ (values.getNumChildren(), 3);
    EXPECT_EQ (values.getChild (0)[idProperty].toString(), "gateThreshold");
    EXPECT_EQ ((double) values.getChild (0)[valueProperty], 0.5);
    EXPECT_EQ (values.getChild (2)[idProperty].toString(), "gateRelease");

    // Once for the constructor and once for the explicit call.
    EXPECT_EQ (countLines (log, "Factory presets loaded: 1"), 2);
    // The default preset exists in memory; the store must not write it to the factory file's
    // place.
    EXPECT_FALSE (locations.factoryFile.exists());
}

// The built-in preset stands in for a missing file. A file that is there and well-formed but holds
// no presets is taken at its word.
TEST_F (NewPresetStore, FactoryFileWithoutPresetsLeavesTheFactorySetEmpty)
{
    write (locations.factoryFile, "<PRESETS/>");
    NewPresetManager store (locations);

    EXPECT_EQ (store.factoryPresets.getNumChildren(), 0);
    EXPECT_TRUE (log.contains ("Factory presets loaded: 0"));
}

TEST_F (NewPresetStore, ReadsAnyTagsAnyLetterCaseAndMissingAttributes)
{
    // The text starts directly after the opening bracket, because an XML declaration is valid at
    // the very start of a document and nowhere else.
    write (locations.userFile, R"(<?xml version="1.0" encoding="UTF-8"?>
<Library>
  <Entry name="First" category="Drums" timestamp="4102444800123" extra="x">
    <Notes>ignored</Notes>
    <Parameters>
      <P id="threshold" value="-20.5"/>
      <P value="3"/>
      <P id="range" value="abc"/>
      <P id="attack"/>
    </Parameters>
    <parameters><P id="hold" value="1"/></parameters>
  </Entry>
  <PRESET/>
</Library>)");

    NewPresetManager store (locations);
    // Each element under the root counts as a preset whatever its tag, so both Entry and the bare
    // PRESET are read.
    ASSERT_EQ (store.userPresets.getNumChildren(), 2);

    const auto first = store.userPresets.getChild (0);
    EXPECT_EQ (first[nameProperty].toString(), "First");
    EXPECT_EQ (first[categoryProperty].toString(), "Drums");
    EXPECT_EQ ((juce::int64) first[timestampProperty], juce::int64 { 4102444800123 });
    // One child is left: Notes is passed over, the first Parameters element is taken in spite of
    // its capital letter, and the second one with the same name is ignored.
    ASSERT_EQ (first.getNumChildren(), 1);

    const auto values = first.getChild (0);
    EXPECT_TRUE (values.hasType (parametersType));
    // Incomplete entries stay in the list too, so the positions below match those in the text.
    ASSERT_EQ (values.getNumChildren(), 4);
    EXPECT_EQ ((double) values.getChild (0)[valueProperty], -20.5);
    // An entry without an ID is read with an empty one, and the entry without a value reads as
    // 0.0.
    EXPECT_EQ (values.getChild (1)[idProperty].toString(), "");
    EXPECT_EQ (values.getChild (2)[valueProperty].toString(), "abc"); // kept as text, so it is refused when applied
    EXPECT_EQ ((double) values.getChild (3)[valueProperty], 0.0);

    // A preset with no attributes is not rejected: its texts are empty, its time is 0 and it gets
    // no parameter list.
    const auto bare = store.userPresets.getChild (1);
    EXPECT_EQ (bare[nameProperty].toString(), "");
    EXPECT_EQ (bare[categoryProperty].toString(), "");
    EXPECT_EQ ((juce::int64) bare[timestampProperty], 0);
    EXPECT_EQ (bare.getNumChildren(), 0);
}

TEST_F (NewPresetStore, FileRoundTripKeepsValuesAndSixtyFourBitTimestamps)
{
    // This root type exists in memory only; the file's root is PRESETS, as checked below. The tree
    // read back needs the same type, since the comparison includes it.
    juce::ValueTree presets ("USER_PRESETS");
    // The values and times are chosen to break a lossy format: 0.1 has no exact binary form, the
    // next number needs 17 digits, and the time does not fit 32 bits.
    presets.appendChild (preset ("Late", 0.1, juce::int64 { 4102444800123 }), nullptr);
    presets.appendChild (preset ("Precise", -12.345678901234567, juce::int64 { 1700000000000 }), nullptr);
    // A name outside ASCII, given as UTF-8 bytes so that the encoding of the source file plays no
    // part.
    presets.appendChild (preset (juce::String::fromUTF8 ("\xea\xb2\x8c\xec\x9d\xb4\xed\x8a\xb8"), 1.0e-7), nullptr);
    auto noValues = preset ("No values", 0.0);
    // Without its list the preset has to come back without one; an empty list added by the reader
    // would fail the comparison.
    noValues.removeAllChildren (nullptr);
    presets.appendChild (noValues, nullptr);

    NewPresetManager store (locations);
    ASSERT_TRUE (store.savePresetsToFile (presets, locations.userFile));

    const auto text = locations.userFile.loadFileAsString();
    // Fixes the head of the file to the character, with its CR LF line ends and the blank line
    // after the declaration.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PRESETS>\r\n")) << text;
    EXPECT_TRUE (text.contains ("timestamp=\"4102444800123\""));

    juce::ValueTree readBack ("USER_PRESETS");
    store.loadPresetsFromFile (readBack, locations.userFile);
    // Compares types, properties and children all the way down and in order, so a reordered preset
    // fails as well.
    EXPECT_TRUE (readBack.isEquivalentTo (presets)) << readBack.toXmlString() << presets.toXmlString();

    // Writing what was read gives the same file again.
    const auto again = folder.getChildFile ("again.xml");
    // Reading and writing must settle at once: if numbers or spacing shifted on each pass, the
    // file would change with every save.
    ASSERT_TRUE (store.savePresetsToFile (readBack, again));
    EXPECT_TRUE (again.hasIdenticalContentTo (locations.userFile));
}

TEST_F (NewPresetStore, SavingANameReplacesEveryPresetOfThatNameAtTheEnd)
{
    juce::ValueTree onDisk ("USER_PRESETS");
    // Two presets named "A" with "B" between them, and a small "a" that must survive because names
    // are compared with their case.
    for (const auto& [name, value] : { std::pair { "A", -1.0 }, { "B", -2.0 }, { "A", -3.0 }, { "a", -4.0 } })
        onDisk.appendChild (preset (name, value), nullptr);

    NewPresetManager store (locations);
    ASSERT_TRUE (store.savePresetsToFile (onDisk, locations.userFile));
    // The store was created when there was no file, so it has to be told to read the one just
    // written.
    store.loadUserPresets();

    // Both old entries named "A" go, which leaves B and a, and the new one is added behind them.
    ASSERT_TRUE (store.saveUserPreset (preset ("A", -9.0)));
    EXPECT_TRUE (log.contains ("Preset saved: A"));

    EXPECT_EQ (namesOf (store.userPresets), juce::StringArray ({ "B", "a", "A" }));
    EXPECT_EQ (thresholdOf (store.userPresets, "A"), -9.0);

    // Read into a tree of its own, to show that the file and the set in memory agree after the
    // save.
    juce::ValueTree file ("USER_PRESETS");
    store.loadPresetsFromFile (file, locations.userFile);
    EXPECT_TRUE (file.isEquivalentTo (store.userPresets));
}

TEST_F (NewPresetStore, TwoStoresSavingInTurnKeepBothPresets)
{
    // Both start with an empty set. The second save finds "One" on disk and writes One and Two;
    // the third comes from a store that has not seen "Two" and must still write all three.
    NewPresetManager first (locations), second (locations);

    ASSERT_TRUE (first.saveUserPreset (preset ("One", -1.0)));
    ASSERT_TRUE (second.saveUserPreset (preset ("Two", -2.0)));
    ASSERT_TRUE (first.saveUserPreset (preset ("Three", -3.0)));

    const juce::StringArray all { "One", "Two", "Three" };
    EXPECT_EQ (namesOf (first.userPresets), all);

    // A new store knows nothing but the file, so this checks the disk and the line above checks
    // the memory.
    NewPresetManager reader (locations);
    EXPECT_EQ (namesOf (reader.userPresets), all);
}

// A damaged file leaves the set held here as it was and is told once; the next save keeps its
// bytes aside, whole, and writes the set held here with the new preset in its place.
TEST_F (NewPresetStore, DamagedFileKeepsThePreviousSetLogsOnceAndIsKeptAsideBySave)
{
    // A way in which the file can be damaged. The content is held as bytes because one of the
    // cases is not valid text.
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    // The byte count leaves out the closing zero, so the empty text gives a block of size 0.
    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };
    // Well-formed and harmless apart from its length: the spaces alone reach the limit and the
    // tags push it over.
    juce::String oversized ("<PRESETS><PRESET name=\"Big\"/>");
    oversized << juce::String::repeatedString (" ", (int) quillmarsh::SafeXml::defaultMaxBytes) << "</PRESETS>";

    // The bytes ff and fe do not occur in valid UTF-8. A plain array keeps them as they are, and
    // its size is used less one for the closing zero.
    static const char notUtf8[] = "<PRESETS><PRESET name=\"\xff\xfe\"/></PRESETS>";
    // The entity case would expand to a mere twelve letters, so it is the declaration itself that
    // is refused and not the size of the result.
    const Case cases[] = {
        { "not well-formed", text ("<PRESETS><PRESET name=\"x\">") },
        { "empty", text ("") },
        { "entity declarations",
          text ("<?xml version=\"1.0\"?><!DOCTYPE P [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
                "<PRESETS><PRESET name=\"&b;\"/></PRESETS>") },
        { "over the size limit", text (oversized) },
        { "not UTF-8", juce::MemoryBlock (notUtf8, sizeof (notUtf8) - 1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        locations.userFile.deleteFile();

        // A new store for each case, as a store reports a damaged file once and would stay silent
        // if it were reused.
        NewPresetManager store (locations);
        // Puts "Kept" into the store's memory, which is the set that has to survive when the file
        // is replaced below.
        ASSERT_TRUE (store.saveUserPreset (preset ("Kept", -5.0)));

        // Created before the bytes are added, so that the empty case leaves a file of length 0.
        // That counts as damage, whereas a missing file does not.
        ASSERT_TRUE (locations.userFile.deleteFile() && locations.userFile.create().wasOk());
        ASSERT_TRUE (locations.userFile.appendData (c.bytes.getData(), c.bytes.getSize()));
        log.clear();

        // Loads twice on purpose: the failure may be reported for the first load only, while the
        // count of presets held is logged both times.
        store.loadUserPresets();
        store.loadUserPresets();

        EXPECT_EQ (namesOf (store.userPresets), juce::StringArray ({ "Kept" }));
        EXPECT_EQ (countLines (log, "Failed to parse XML file: " + locations.userFile.getFullPathName()), 1);
        EXPECT_EQ (countLines (log, "User presets loaded: 1"), 2);

        // The damaged bytes are kept aside, whole, once; the file starts anew from the set held here.
        const auto keptAside = [this] {
            // The rest of the name after the hyphen varies, so the copies are found by pattern.
            return locations.userFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, "UserPresets.xml.unreadable-*");
        };
        EXPECT_TRUE (store.saveUserPreset (preset ("New", -6.0))) << store.lastSaveFailure();
        const auto kept = keptAside();
        // Has to stop the test when it fails, because the first element is used right after.
        ASSERT_EQ (kept.size(), 1);
        juce::MemoryBlock keptBytes;
        ASSERT_TRUE (kept[0].loadFileAsData (keptBytes));
        // The framework compares two empty blocks through a null pointer: sizes first.
        EXPECT_TRUE (keptBytes.getSize() == c.bytes.getSize() && (keptBytes.isEmpty() || keptBytes == c.bytes));
        EXPECT_EQ (namesOf (store.userPresets), juce::StringArray ({ "Kept", "New" }));
        // Read by a new store from the file, to show that "Kept" was written back and is not just
        // held in memory.
        EXPECT_EQ (namesOf (NewPresetManager (locations).userPresets), juce::StringArray ({ "Kept", "New" }));

        // The file is sound again after the save before, so this one has nothing to set aside.
        EXPECT_TRUE (store.saveUserPreset (preset ("Newer", -7.0)));
        EXPECT_EQ (keptAside().size(), 1) << "one copy per damage";
        // The rounds share one folder and the loop deletes just the user file, so a copy left here
        // would be counted in the next case.
        ASSERT_TRUE (kept[0].deleteFile());
    }
}

// A file that could not be read at all (here a pipe in its place) is no damage: it may hold
// every preset, so a save is refused, says why, and moves and replaces nothing.
TEST_F (NewPresetStore, AFileThatCannotBeReadFailsTheSaveAndStays)
{
    // Creating a pipe does not create its folder, and no save has run yet that would have done so.
    ASSERT_TRUE (locations.userFile.getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (::mkfifo (locations.userFile.getFullPathName().toRawUTF8(), 0644), 0);
    // Opening a pipe for reading normally waits for a writer, and there is none here. The
    // constructor and the save both have to return all the same.
    NewPresetManager store (locations);
    EXPECT_FALSE (store.saveUserPreset (preset ("New", -6.0)));
    // The reason names the file, so a user can find what stands in the way.
    EXPECT_TRUE (store.lastSaveFailure().contains (locations.userFile.getFullPathName())) << store.lastSaveFailure();
    // Looks for any name that extends the user file's, which would catch a copy set aside or a
    // temporary file left behind.
    EXPECT_TRUE (locations.userFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, "UserPresets.xml.*").isEmpty());
    // lstat looks at the entry itself without opening it, so it cannot block on the pipe.
    struct stat status {};
    EXPECT_TRUE (::lstat (locations.userFile.getFullPathName().toRawUTF8(), &status) == 0 && S_ISFIFO (status.st_mode));
}

TEST_F (NewPresetStore, FailedWriteIsReportedAndChangesNothing)
{
    // The folder that should hold the file is a plain file, so nothing can be written there.
    const auto blocker = folder.getChildFile ("blocked");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    // Changed before the store is created, since the store is given its paths at construction.
    locations.userFile = blocker.getChildFile ("UserPresets.xml");

    NewPresetManager store (locations);
    EXPECT_FALSE (store.saveUserPreset (preset ("Lost", -1.0)));

    // The set in memory must not run ahead of the disk: after a failed write the new preset is in
    // neither.
    EXPECT_EQ (store.userPresets.getNumChildren(), 0);
    EXPECT_FALSE (log.contains ("Preset saved: Lost"));
    // The path follows the prefix, so the lines are searched by their beginning.
    bool reported = false;
    for (const auto& line : log.lines())
        reported = reported || line.startsWith ("Failed to save presets to file: ");
    EXPECT_TRUE (reported) << log.lines().joinIntoString ("\n");
}

TEST_F (NewPresetStore, InvalidOrNamelessPresetIsRefused)
{
    NewPresetManager store (locations);

    EXPECT_FALSE (store.saveUserPreset (juce::ValueTree()));
    EXPECT_TRUE (log.contains ("Invalid preset data"));

    EXPECT_FALSE (store.saveUserPreset (preset ("", -1.0)));
    EXPECT_TRUE (log.contains ("Preset name is empty"));

    // Both refusals come before anything is written, so not even an empty file appears.
    EXPECT_FALSE (locations.userFile.exists());
}

TEST (NewPresetStoreLocations, UserFileInDocumentsFactoryFileBesideTheExecutable)
{
    const auto where = NewPresetManager::defaultLocations();

    EXPECT_EQ (where.userFile,
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                   .getChildFile ("Quillmarsh")
                   .getChildFile ("UserPresets.xml"));
    // The home folder is redirected for the tests, which keeps them away from the presets of
    // whoever runs them.
    EXPECT_TRUE (where.userFile.isAChildOf (TemporaryHome::root()));

    EXPECT_EQ (where.factoryFile.getFileName(), "Quillmarsh_FactoryPresets.xml");
    EXPECT_EQ (where.factoryFile.getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory());
}

} // namespace new_preset_manager_tests
