// The preset library's files: user preset files with categories, the preset list file, the
// favourites file, the factory export and whole-or-nothing writes. Every case works under
// the test process's temporary HOME.

#include "helpers/LaunchRecorder.h"
#include "helpers/LogCapture.h"
#include "helpers/TemporaryHome.h"

#include "presets/PresetManager.h"
#include "platform/UserFolders.h"
#include "util/AtomicFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>
#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_file_tests
{

using namespace quillmarsh;
using namespace quillmarsh::presets;
using namespace quillmarsh::test;

namespace
{
// A library of its own, built after the case has laid out its files.
struct TestLibrary : PresetManager
{
    // The base constructor merges presets.xml into the factory presets and reads favorites.txt, so
    // a case must write those two files before it builds its library. Single .qmp files are looked
    // up at each call and may be written later.
    TestLibrary() : PresetManager (compiledFactoryPresetXml()) {}

    using PresetManager::presets;

    // Compares names exactly and returns the first match, which is how the cases tell which of two
    // equal names won. The pointer goes into the vector, so it must not be kept across a call that
    // adds or removes presets.
    [[nodiscard]] const Preset* find (const juce::String& name) const
    {
        for (const auto& p : presets)
            if (p.name == name)
                return &p;
        return nullptr;
    }
};

// Every case starts from an empty home folder.
class PresetFiles : public ::testing::Test
{
protected:
    // Wiping on both sides keeps a case independent of whatever ran before it, and leaves nothing
    // for the plain TEST cases, which do not use this fixture.
    void SetUp() override { TemporaryHome::wipe(); }
    void TearDown() override { TemporaryHome::wipe(); }

    [[nodiscard]] static juce::File userFolder() { return UserFolders::userPresetsFolder(); }

    // The value is stored as a double, so it reaches the file in JUCE's text form for doubles:
    // -3.0 is written as "-3.0", not "-3".
    [[nodiscard]] static juce::ValueTree stateWithThreshold (double threshold)
    {
        return juce::ValueTree ("STATE").setProperty ("threshold", threshold, nullptr);
    }

    // Gives null when the file is missing or does not parse. Cases that dereference the result
    // directly count on an earlier check that the file was written.
    [[nodiscard]] static std::unique_ptr<juce::XmlElement> xmlOf (const juce::File& file)
    {
        return juce::XmlDocument::parse (file);
    }

    // replaceWithText writes line feeds as CR LF by default, so a file can be larger on disk than
    // the text passed in. The size cases below depend on that.
    static void writeFile (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        // A fatal assertion in a helper returns from the helper alone: the case is marked as
        // failed but goes on running.
        ASSERT_TRUE (file.replaceWithText (text));
    }

    // Each preset file below the home folder, wherever it lies.
    [[nodiscard]] static juce::Array<juce::File> allPresetFilesInHome()
    {
        // The search covers the whole temporary home and not just the presets folder, so a file
        // that landed in the wrong place is counted too. Temporary files of a write are not, as
        // their names do not end in .qmp.
        return TemporaryHome::root().findChildFiles (juce::File::findFiles, true, "*.qmp");
    }
};

// While alive, every atomic write stops just before its rename, as a crash there would.
struct InterruptedWrites
{
    // Returning false from the hook makes the write report failure while the target is still
    // untouched. The hook is static, so it applies to every library in the process, not just one.
    InterruptedWrites() { AtomicFile::setBeforeReplaceForTesting ([] (const juce::File&, const juce::File&) { return false; }); }
    // Puts back an empty hook rather than an earlier one, so two of these must not be nested, nor
    // combined with another hook.
    ~InterruptedWrites() { AtomicFile::setBeforeReplaceForTesting ({}); }
};

// Keeps the order in which the element holds its attributes, so comparing the result with a list
// checks the order as well as the set.
juce::StringArray attributeNamesOf (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));
    return names;
}
} // namespace

// ---------------------------------------------------------------------------------------
// File names

TEST (PresetFileNames, NamesBecomeSingleSafeFileNames)
{
    struct Case { juce::String name, fileName; };
    // Each unusable character becomes one underscore and runs are not merged: in "My Preset:
    // Live/2" the colon and the space give two. A tilde is replaced only at the start, where JUCE
    // would read the path as a home directory. ".." may stay, because with the extension added it
    // is the ordinary file name "...qmp". An empty name stays empty, and saving refuses it.
    const Case cases[] = {
        { "My Preset: Live/2", "My_Preset__Live_2" },
        { "Kick: Tight/2", "Kick__Tight_2" },
        { "a\\b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h" },
        { "~root", "_root" },
        { "~", "_" },
        { "x~y", "x~y" },
        { "..", ".." },
        { "tab\there\nnew\x7f", "tab_here_new_" },
        { juce::String::fromUTF8 ("B\xc3\xa4ss Gate"), juce::String::fromUTF8 ("B\xc3\xa4ss_Gate") },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (fileNameFor (c.name), c.fileName) << c.name;

    // Number 1 is the plain name and suffixes start at 2, so the second preset that maps to the
    // same file name gets "_2".
    EXPECT_EQ (numberedFileName ("My_Preset", 1), "My_Preset");
    EXPECT_EQ (numberedFileName ("My_Preset", 3), "My_Preset_3");
}

TEST (PresetFileNames, OnlySinglePlainFolderNamesAreCategories)
{
    struct Case { juce::String category; bool usable; };
    // Unlike preset names, categories are not rewritten to fit: one that is not a plain folder
    // name is refused. Names of dots are refused only for "." and "..", and a tilde only at the
    // start, so "..." and "a~b" pass.
    const Case cases[] = {
        { "Drums", true }, { "My Drums", true }, { ".hidden", true }, { "...", true }, { "a~b", true },
        { "", false }, { ".", false }, { "..", false }, { "../up", false }, { "a/b", false },
        { "a\\b", false }, { "/abs", false }, { "~", false }, { "~root", false }, { "tab\tcat", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isUsableCategory (c.category), c.usable) << c.category;
}

// ---------------------------------------------------------------------------------------
// User preset files

TEST_F (PresetFiles, SavedFileHasItsNameAndAttributesInOrder)
{
    TestLibrary library;
    LogCapture log;

    // The state carries two things that must not reach the file as they are: a category of its
    // own, which gives way to the one passed to the save, and a child, which is dropped because a
    // preset file holds attributes only.
    auto state = juce::ValueTree ("STATE")
                     .setProperty ("threshold", -12.5, nullptr)
                     .setProperty ("category", "Drums", nullptr)
                     .setProperty ("reverse", true, nullptr);
    state.appendChild (juce::ValueTree ("CHILD"), nullptr);

    ASSERT_TRUE (library.savePresetToFile ("Kick: Tight/2", state, {}));

    // An empty category means the top folder itself, not a sub-folder called "User", although the
    // file's category attribute reads "User".
    const auto file = userFolder().getChildFile ("Kick__Tight_2.qmp");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (log.contains ("Preset saved to file: " + file.getFullPathName()));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto xml = xmlOf (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PRESET");
    EXPECT_EQ (xml->getNumChildElements(), 0);
    // The library's own four attributes come first, then the state's properties in their order.
    // The state's category is left out there, so the attribute does not appear twice.
    EXPECT_EQ (attributeNamesOf (*xml), juce::StringArray ({ "name", "category", "version", "created", "threshold", "reverse" }));
    EXPECT_EQ (xml->getStringAttribute ("name"), "Kick: Tight/2");
    EXPECT_EQ (xml->getStringAttribute ("category"), "User"); // the category asked for, not the state's own
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.0");
    EXPECT_EQ (xml->getStringAttribute ("threshold"), "-12.5");
    // A boolean property is written as 1, not as "true".
    EXPECT_EQ (xml->getStringAttribute ("reverse"), "1");

    // Local time with milliseconds and the UTC offset ("Z" when there is none).
    const auto created = xml->getStringAttribute ("created");
    const std::regex iso (R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(Z|[+-]\d{2}:\d{2}))");
    // regex_match has to cover the whole string, so extra text before or after the timestamp fails
    // as well.
    EXPECT_TRUE (std::regex_match (created.toStdString(), iso)) << created;
    // Reading the time back catches a wrong UTC offset, which the pattern alone would accept:
    // offsets differ by many minutes at least, far more than the 60 seconds allowed for a slow
    // run.
    EXPECT_LE (std::abs ((juce::Time::fromISO8601 (created) - juce::Time::getCurrentTime()).inSeconds()), 60.0);

    // Saving the same name again replaces that file; an empty category reads "User".
    ASSERT_TRUE (library.savePresetToFile ("Kick: Tight/2", stateWithThreshold (-3.0), {}));
    // Still one file: the save recognised Kick__Tight_2.qmp as this preset's own by the name
    // stored in it, instead of moving on to the next number.
    EXPECT_EQ (allPresetFilesInHome().size(), 1);
    EXPECT_EQ (xmlOf (file)->getStringAttribute ("threshold"), "-3.0");
    EXPECT_EQ (xmlOf (file)->getStringAttribute ("category"), "User");
}

TEST_F (PresetFiles, ListingReadsStoredNamesAndSkipsFilesThatAreNotPresets)
{
    TestLibrary library;
    const auto folder = userFolder();

    writeFile (folder.getChildFile ("A.qmp"), R"(<?xml version="1.0"?><PRESET name="Alpha" threshold="-1"/>)");
    // The root tag is not checked and children do no harm; a readable file with a name is enough,
    // so "Beta" is listed.
    writeFile (folder.getChildFile ("B.qmp"), R"(<OTHER name="Beta"><CHILD/></OTHER>)");
    writeFile (folder.getChildFile (".hidden.qmp"), R"(<PRESET name="Hidden"/>)");
    // An empty name and a missing one are treated alike: the file is left out without a log line,
    // because it could be read.
    writeFile (folder.getChildFile ("empty.qmp"), R"(<PRESET name=""/>)");
    writeFile (folder.getChildFile ("nameless.qmp"), R"(<PRESET threshold="-1"/>)");
    writeFile (folder.getChildFile ("broken.qmp"), "<PRESET name=\"Broken\"><CHILD>");
    writeFile (folder.getChildFile ("cut.qmp"), "<PRESET name=\"Cu");
    // This file is well-formed, but it declares an entity in a DOCTYPE. It is refused as
    // unreadable rather than expanded into a name.
    writeFile (folder.getChildFile ("entities.qmp"),
               R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaaaaaa">]><PRESET name="&a;"/>)");
    // Also well-formed, with a valid name; its size of just over 300 KiB is what gets it skipped.
    writeFile (folder.getChildFile ("huge.qmp"), "<PRESET name=\"Huge\" pad=\"" + juce::String::repeatedString ("x", 300 * 1024) + "\"/>");
    writeFile (folder.getChildFile ("other.xml"), R"(<PRESET name="Other"/>)");
    // A folder can match the file pattern too. It must be neither listed nor logged as a skipped
    // file.
    folder.getChildFile ("folder.qmp").createDirectory();

    LogCapture log;
    // The order follows the file names, not the stored names: ".hidden.qmp" sorts before "A.qmp"
    // and "B.qmp", so "Hidden" comes first.
    EXPECT_EQ (library.scanPresetFiles (folder, false).joinIntoString ("|"), "Hidden|Alpha|Beta");

    // One line for each file that could not be read; none for files that simply hold no name.
    int skipped = 0;
    for (const auto& line : log.lines())
        skipped += line.startsWith ("Preset file skipped: ") ? 1 : 0;
    // The four are broken.qmp, cut.qmp, entities.qmp and huge.qmp.
    EXPECT_EQ (skipped, 4);

    // A folder that does not exist gives an empty list, so callers need no check of their own
    // before scanning.
    EXPECT_TRUE (library.scanPresetFiles (folder.getChildFile ("missing"), true).isEmpty());
}

TEST_F (PresetFiles, CategoryFoldersAndTheUserPresetList)
{
    TestLibrary library;
    ASSERT_TRUE (library.savePresetToFile ("Lead", stateWithThreshold (-1.0), {}));
    ASSERT_TRUE (library.savePresetToFile ("Snare", stateWithThreshold (-2.0), "Drums"));
    ASSERT_TRUE (library.savePresetToFile ("Twin", stateWithThreshold (-3.0), "Drums"));
    ASSERT_TRUE (library.savePresetToFile ("Twin", stateWithThreshold (-4.0), ".hidden"));
    userFolder().getChildFile ("~odd").createDirectory();

    EXPECT_TRUE (userFolder().getChildFile ("Drums").getChildFile ("Snare.qmp").existsAsFile());
    EXPECT_EQ (xmlOf (userFolder().getChildFile ("Drums").getChildFile ("Snare.qmp"))->getStringAttribute ("category"), "Drums");

    // Category folders are listed by name; one that no preset can be saved into is not offered.
    EXPECT_EQ (library.getPresetCategories(), juce::StringArray ({ ".hidden", "Drums" }));
    EXPECT_EQ (library.getPresetsInCategoryFileBased ("Drums"), juce::StringArray ({ "Snare", "Twin" }));
    EXPECT_EQ (library.getPresetsInCategoryFileBased ({}), juce::StringArray ({ "Lead" }));
    EXPECT_TRUE (library.getPresetsInCategoryFileBased ("Missing").isEmpty());
    // ".." exists as a folder, so this is empty because the category is unusable, not because
    // nothing is there.
    EXPECT_TRUE (library.getPresetsInCategoryFileBased ("..").isEmpty());

    // Files first, top folder before its sub-folders, duplicates kept; then the in-memory
    // user presets not already named.
    library.presets.push_back ({ "Memory", juce::ValueTree ("PRESET") });
    // "Lead" already has a file and is not added again. The entry below it has the category
    // "Vocal", so it does not count as a user preset, while "Memory" has no category at all and
    // does.
    library.presets.push_back ({ "Lead", juce::ValueTree ("PRESET").setProperty ("category", "User", nullptr) });
    library.presets.push_back ({ "Vocal Only", juce::ValueTree ("PRESET").setProperty ("category", "Vocal", nullptr) });
    // "Lead" is from the top folder, the first "Twin" from .hidden, then "Snare" and the second
    // "Twin" from Drums, and last "Memory" from the list in memory.
    EXPECT_EQ (library.getUserPresetNames(), juce::StringArray ({ "Lead", "Twin", "Snare", "Twin", "Memory" }));

    // Deleting acts on that category's file only, once; the emptied folder stays.
    LogCapture log;
    EXPECT_TRUE (library.deletePresetFile ("Twin", "Drums"));
    EXPECT_TRUE (userFolder().getChildFile (".hidden").getChildFile ("Twin.qmp").existsAsFile());
    log.clear();
    // Nothing is left to delete, so the call returns false, but that is an ordinary outcome and
    // writes no log line.
    EXPECT_FALSE (library.deletePresetFile ("Twin", "Drums"));
    EXPECT_TRUE (log.lines().isEmpty());
    EXPECT_TRUE (library.deletePresetFile ("Snare", "Drums"));
    EXPECT_TRUE (userFolder().getChildFile ("Drums").isDirectory());
}

TEST_F (PresetFiles, HostileNamesAndCategoriesNeverLeaveTheUserPresetsFolder)
{
    TestLibrary library;
    const auto root = userFolder();

    struct Case { juce::String name, category; bool saved; };
    // Odd names are rewritten and saved; odd categories and the empty name are refused. "../evil"
    // and "..\evil" both map to ".._evil", so this table also makes two names share a file name.
    // The literal "a\x01" "b" is split because a hex escape takes every hex digit that follows and
    // would swallow the b.
    const Case cases[] = {
        { "../evil", {}, true },     { "..\\evil", {}, true },     { "..", {}, true },
        { ".", {}, true },           { "/etc/passwd", {}, true },  { "~", {}, true },
        { "~root", {}, true },       { "~/.bashrc", {}, true },    { "a\x01" "b", {}, true },
        { "line\nbreak", {}, true }, { "C:\\x", {}, true },        { "ok", "Safe", true },
        { "p", "..", false },        { "p", ".", false },          { "p", "../up", false },
        { "p", "a/b", false },       { "p", "a\\b", false },       { "p", "/tmp", false },
        { "p", "~", false },         { "p", "~root", false },      { "p", "tab\tcat", false },
        { "", {}, false },
    };

    // A category folder that links elsewhere is refused as well.
    const auto outside = TemporaryHome::root().getChildFile ("outside");
    // The link's target lies inside the temporary home, so a file saved through the link would
    // turn up in the search below and fail it.
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("Linked"), true));
    EXPECT_FALSE (library.savePresetToFile ("p", stateWithThreshold (-1.0), "Linked"));
    EXPECT_FALSE (library.getPresetCategories().contains ("Linked"));

    LogCapture log;
    for (const auto& c : cases)
    {
        const auto target = library.getPresetFile (c.name, c.category);
        // A refused name or category may give an empty File. Any other result has to lie below the
        // presets folder.
        EXPECT_TRUE (target == juce::File() || target.isAChildOf (root)) << c.name << " / " << c.category;
        EXPECT_EQ (library.savePresetToFile (c.name, stateWithThreshold (-1.0), c.category), c.saved) << c.name << " / " << c.category;
    }

    // Every file written lies inside the folder, and each saved name reads back unchanged.
    for (const auto& file : allPresetFilesInHome())
        EXPECT_TRUE (file.isAChildOf (root)) << file.getFullPathName();

    // "p" appears only in refused rows, so it must be missing here. A name that was accepted in
    // one row and refused in another would break this check.
    const auto names = library.getUserPresetNames();
    for (const auto& c : cases)
        EXPECT_EQ (names.contains (c.name), c.saved) << c.name;

    // A refused save says why.
    EXPECT_TRUE (log.contains ("Preset not saved: unusable category: ../up"));
}

TEST_F (PresetFiles, NamesSharingAFileNameKeepTheirOwnFiles)
{
    TestLibrary library;
    // All three map to "My_Preset", so the file name alone cannot tell them apart. The name stored
    // inside each file decides which one belongs to which preset.
    const juce::String names[] = { "My Preset", "My_Preset", "My:Preset" };

    // The thresholds are -1, -2 and -3 in the order of the names, so a later check can tell whose
    // values a file holds.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (library.savePresetToFile (names[i], stateWithThreshold (-1.0 - i), {}));

    EXPECT_EQ (allPresetFilesInHome().size(), 3);

    // Each name finds the file that stores it, and the values saved under it.
    juce::Array<juce::File> files;
    for (int i = 0; i < 3; ++i)
    {
        const auto file = library.getPresetFile (names[i], {});
        ASSERT_TRUE (file.existsAsFile()) << names[i];
        EXPECT_FALSE (files.contains (file));
        files.add (file);
        EXPECT_EQ (xmlOf (file)->getStringAttribute ("name"), names[i]);
        EXPECT_EQ (xmlOf (file)->getDoubleAttribute ("threshold"), -1.0 - i);
    }

    // Saving and deleting act on that preset's own file only.
    ASSERT_TRUE (library.savePresetToFile ("My_Preset", stateWithThreshold (-20.0), {}));
    // files[1] was looked up before this save. Finding the new value there shows that the save
    // went back to the same numbered file rather than claiming another.
    EXPECT_EQ (xmlOf (files[1])->getDoubleAttribute ("threshold"), -20.0);
    EXPECT_EQ (xmlOf (files[0])->getDoubleAttribute ("threshold"), -1.0);

    ASSERT_TRUE (library.deletePresetFile ("My:Preset", {}));
    EXPECT_FALSE (files[2].exists());
    EXPECT_TRUE (files[0].existsAsFile());
    EXPECT_TRUE (files[1].existsAsFile());

    // A file that cannot be read is never taken over either.
    const auto unreadable = userFolder().getChildFile ("Other_Name.qmp");
    // "Other Name" maps to this very file name. As the file yields no stored name, its owner is
    // unknown, so the save leaves it alone and takes "_2".
    writeFile (unreadable, "not xml");
    ASSERT_TRUE (library.savePresetToFile ("Other Name", stateWithThreshold (-5.0), {}));
    EXPECT_EQ (unreadable.loadFileAsString(), "not xml");
    EXPECT_TRUE (userFolder().getChildFile ("Other_Name_2.qmp").existsAsFile());
}

// Another process that saves a name with the same file name while this save is writing takes
// the next free file name: the name is claimed before the file is written.
TEST_F (PresetFiles, ASaveInProgressKeepsItsFileNameFromAnotherSave)
{
    // The other save starts while the first is between writing and renaming, as another
    // process's would; it waits for the first to finish rather than taking its file name.
    TestLibrary first, second;
    // Written on the other thread and read on this one. Two separate libraries stand in for two
    // processes, so they meet only through the files.
    std::atomic<bool> secondSaved { false };
    std::thread other;
    // The hook runs on the saving thread, after the temporary file is written and before the
    // rename. Both saves pass through it. The file name is tested first, so the second save, whose
    // target is Race_5_2.qmp, stops there and does not touch the thread object that this thread is
    // using.
    AtomicFile::setBeforeReplaceForTesting ([&] (const juce::File&, const juce::File& target) {
        if (target.getFileName() == "Race_5.qmp" && ! other.joinable())
            other = std::thread ([&] { secondSaved = second.savePresetToFile ("Race_5", stateWithThreshold (-2.0), {}); });
        // Lets the write go on. Joining here instead would hang, since the other save waits for
        // this one to finish.
        return true;
    });
    const bool firstSaved = first.savePresetToFile ("Race 5", stateWithThreshold (-1.0), {});
    ASSERT_TRUE (other.joinable());
    // Join before reading secondSaved and before the hook is removed: the second save still passes
    // through the hook, which refers to this case's locals.
    other.join();
    AtomicFile::setBeforeReplaceForTesting ({});

    ASSERT_TRUE (firstSaved);
    ASSERT_TRUE (secondSaved);
    EXPECT_EQ (first.getPresetFile ("Race 5", {}).getFileName(), "Race_5.qmp");
    // Both names map to "Race_5". The first save owned that file name by then, so the second found
    // it taken and moved to the next number.
    EXPECT_EQ (first.getPresetFile ("Race_5", {}).getFileName(), "Race_5_2.qmp");
    auto names = first.scanPresetFiles (userFolder(), false);
    // Sorting makes the comparison independent of the listing order. It is case-sensitive, and a
    // space sorts before an underscore.
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Race 5", "Race_5" }));
}

// Names longer than a file name may be are saved under a shortened file name; the full name
// stays inside the file, so listing, loading and deleting find it. Past the name limit the
// save is refused with a reason.
TEST_F (PresetFiles, LongNamesSaveUnderFileNamesThatFit)
{
    const auto repeated = [] (const char* utf8, int times) { return juce::String::repeatedString (juce::String::fromUTF8 (utf8), times); };
    // The limit is 255 bytes, not characters, and ".qmp" takes 4 of them, which leaves 251. At 252
    // the name has to be shortened. With two-byte characters a cut after 251 bytes would fall in
    // the middle of one, as 125 characters take 250 bytes.
    const juce::String cases[] = {
        repeated ("a", 230),         // fits, but not with the temporary name's additions
        repeated ("b", 251),         // the longest that fits whole with ".qmp"
        repeated ("c", 252),
        repeated ("d", 400),
        repeated ("d", 399) + "e",   // shares its first 251 bytes with the one before
        repeated ("\xc3\xa9", 126),  // 252 bytes of two-byte characters
        repeated ("\xe6\x97\xa5", 100) + "x",
        repeated ("f", maximumNameLength),
    };

    TestLibrary library;
    for (const auto& name : cases)
    {
        // Puts the first characters and the length into a failure message in place of a name of up
        // to a thousand characters.
        SCOPED_TRACE (name.substring (0, 8) + " x" + juce::String (name.length()));
        ASSERT_TRUE (library.savePresetToFile (name, stateWithThreshold (-7.0), {}));
        const auto file = library.getPresetFile (name, {});
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_LE ((int) file.getFileName().getNumBytesAsUTF8(), 255);
        // Shortening must cut between characters; half a character at the end would make the file
        // name invalid UTF-8. The number only bounds how far the check may read, which ends at the
        // terminator anyway.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (file.getFileName().toRawUTF8(), 1 << 20));
        EXPECT_EQ (xmlOf (file)->getStringAttribute ("name"), name);
        juce::ValueTree values;
        ASSERT_TRUE (PresetManager::loadPresetFromFile (file, values));
        // Going through text gives the same number whether the loaded property is held as a string
        // or as a double.
        EXPECT_EQ (values.getProperty ("threshold").toString().getDoubleValue(), -7.0);
    }

    const auto listed = library.scanPresetFiles (userFolder(), false);
    // Equal counts together with the loop below mean that each name is listed once, including the
    // two that start with the same 399 characters.
    EXPECT_EQ (listed.size(), (int) std::size (cases));
    for (const auto& name : cases)
        EXPECT_TRUE (listed.contains (name));

    for (const auto& name : cases)
        EXPECT_TRUE (library.deletePresetFile (name, {}));
    EXPECT_TRUE (allPresetFilesInHome().isEmpty());

    LogCapture log;
    // One character past the limit. The last entry of the table has exactly the maximum length and
    // was saved, so both sides of the limit are covered.
    EXPECT_FALSE (library.savePresetToFile (repeated ("g", maximumNameLength + 1), stateWithThreshold (-7.0), {}));
    EXPECT_TRUE (log.contains ("Preset not saved: Preset name is too long. Please use at most 1000 characters."));
    EXPECT_TRUE (allPresetFilesInHome().isEmpty());
}

TEST (AtomicFileNames, TemporaryNamesFitBesideTheLongestTarget)
{
    // This case has no fixture to wipe the home folder, so it works in a folder of its own and
    // removes it at the end.
    const auto folder = TemporaryHome::root().getChildFile ("long-names");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // The second target is 251 + 4 = 255 bytes, the longest a file name may be, so its temporary
    // name cannot simply be the target's name with something added.
    const juce::String targets[] = {
        "x.qmp",
        juce::String::repeatedString ("y", 251) + ".qmp",
        juce::String::repeatedString (juce::String::fromUTF8 ("\xe6\x97\xa5"), 83) + "z.qmp", // 254 bytes
    };
    for (const auto& name : targets)
    {
        const auto target = folder.getChildFile (name);
        const auto temporary = AtomicFile::temporaryFileFor (target);
        EXPECT_LE ((int) temporary.getFileName().getNumBytesAsUTF8(), AtomicFile::maximumFileNameBytes);
        EXPECT_TRUE (temporary.getFileName().startsWithChar ('.'));
        // Without the .qmp ending, a temporary file that is left behind or still being written is
        // not picked up as a preset by a scan.
        EXPECT_FALSE (temporary.getFileName().endsWith (".qmp"));
        // The temporary file has to be in the target's folder: a rename replaces a file in one
        // step only within one file system.
        EXPECT_EQ (temporary.getParentDirectory(), folder);

        juce::String error;
        EXPECT_TRUE (AtomicFile::writeText (target, "whole", error)) << error;
        EXPECT_EQ (target.loadFileAsString(), "whole");
    }
    // One file for each target, so none of the writes left its temporary file behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3);
    folder.deleteRecursively();
}

TEST_F (PresetFiles, AnInterruptedSaveLeavesTheOldFileIntact)
{
    TestLibrary library;
    ASSERT_TRUE (library.savePresetToFile ("Keep", stateWithThreshold (-10.0), {}));
    // The same name is stored twice on purpose: the line before wrote Keep.qmp, this one writes
    // the entry in presets.xml. Both ways of saving are interrupted below.
    ASSERT_TRUE (library.savePreset ("Keep", stateWithThreshold (-10.0)));

    const auto presetFile = userFolder().getChildFile ("Keep.qmp");
    const auto listFile = UserFolders::presetListFolder().getChildFile ("presets.xml");
    const auto presetText = presetFile.loadFileAsString();
    const auto listText = listFile.loadFileAsString();

    {
        LogCapture log;
        InterruptedWrites interrupted;

        EXPECT_FALSE (library.savePresetToFile ("Keep", stateWithThreshold (-30.0), {}));
        EXPECT_FALSE (library.savePreset ("Keep", stateWithThreshold (-30.0)));
        // The factory export uses the same atomic writes, so it fails as well and must report 0
        // rather than the number of presets it tried.
        EXPECT_FALSE (library.restoreFactoryPresets());

        EXPECT_TRUE (log.lines().joinIntoString ("\n").contains ("Failed to write preset file: " + presetFile.getFullPathName()));
        EXPECT_TRUE (log.lines().joinIntoString ("\n").contains ("Failed to write preset file: " + listFile.getFullPathName()));
        EXPECT_TRUE (log.contains ("Restored 0 factory presets"));
    }

    EXPECT_EQ (presetFile.loadFileAsString(), presetText);
    EXPECT_EQ (listFile.loadFileAsString(), listText);

    // The change was reported as failed: the list in memory goes back to what its file holds.
    EXPECT_EQ ((double) library.find ("Keep")->state.getProperty ("threshold"), -10.0);

    // No half-written file is left beside them (the hidden lock file of the list stays).
    EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
    auto beside = listFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*");
    beside.removeIf ([] (const juce::File& f) { return f.getFileName() == ".presets.xml.lock"; });
    EXPECT_EQ (beside.size(), 1);
}

TEST_F (PresetFiles, ACategoryFolderThatCannotBeMadeWritesNothing)
{
    TestLibrary library;
    // A plain file already has the category's name, so the folder cannot be created. The category
    // itself is usable, so the save gets past the name check and fails at this later step.
    writeFile (userFolder().getChildFile ("Blocked"), "a file where the folder would be");

    LogCapture log;
    EXPECT_FALSE (library.savePresetToFile ("Inside", stateWithThreshold (-1.0), "Blocked"));
    EXPECT_TRUE (log.lines()[0].startsWith ("Failed to create directory: " + userFolder().getChildFile ("Blocked").getFullPathName() + " - "));
    EXPECT_TRUE (allPresetFilesInHome().isEmpty());
}

TEST_F (PresetFiles, RevealingTheFolderGoesThroughTheOpener)
{
    TestLibrary library;
    LaunchRecorder recorder;
    EXPECT_TRUE (library.openPresetsFolder());

    // Fatal, because the next check reads the first command and would run past the end of an empty
    // vector.
    ASSERT_EQ (recorder.commands.size(), 1u);
    // The command is a list of arguments with the path as an element of its own, so spaces in the
    // path need no quoting.
    const juce::StringArray expected { juce::String ("xdg-open"), userFolder().getFullPathName() };
    EXPECT_EQ (recorder.commands[0], expected);
}

// ---------------------------------------------------------------------------------------
// Factory export

TEST_F (PresetFiles, FactoryExportWritesTheCompiledInPresetsAndCountsOnlyWrittenFiles)
{
    TestLibrary library;
    LogCapture log;

    ASSERT_TRUE (library.restoreFactoryPresets());
    // 26 is the number of compiled-in factory presets. The list file cases below count from it
    // too, so adding or removing a factory preset means changing all of them.
    EXPECT_TRUE (log.contains ("Restored 26 factory presets"));

    const auto folder = UserFolders::factoryExportFolder();
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.qmp").size(), 26);

    const auto vocal = xmlOf (folder.getChildFile ("Vocal_Reverse.qmp"));
    ASSERT_NE (vocal, nullptr);
    const auto attributes = attributeNamesOf (*vocal);
    EXPECT_EQ (attributes[0], "name");
    EXPECT_EQ (attributes[1], "category");
    EXPECT_EQ (attributes[2], "version");
    EXPECT_EQ (vocal->getStringAttribute ("category"), "Vocal"); // the source's category replaces "Factory"
    EXPECT_EQ (vocal->getStringAttribute ("hold"), "15.0");
    // User preset files record when they were created; exported ones do not.
    EXPECT_FALSE (vocal->hasAttribute ("created"));

    // The export never lands in the user presets folder, nor beside the program.
    EXPECT_TRUE (library.scanPresetFiles (userFolder(), true).isEmpty());
    EXPECT_FALSE (folder.isAChildOf (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory()));

    // With no folder to write into, nothing counts as exported.
    TemporaryHome::wipe();
    // A plain file where the export folder's parent should be makes creating the folder fail. The
    // File object is only a path, so it stays valid after the wipe.
    writeFile (folder.getParentDirectory(), "a file where the folder would be");
    log.clear();
    EXPECT_FALSE (library.restoreFactoryPresets());
    EXPECT_TRUE (log.contains ("Restored 0 factory presets"));
}

// ---------------------------------------------------------------------------------------
// Preset list file

TEST_F (PresetFiles, SavedPresetsComeBackAtTheNextStart)
{
    const auto listFile = UserFolders::presetListFolder().getChildFile ("presets.xml");

    {
        // The inner scope stands for the first run of the program; the library built after it
        // stands for the next start and knows only what is on disk.
        TestLibrary library;
        LogCapture log;

        ASSERT_TRUE (library.savePreset ("Mine", stateWithThreshold (-33.0)));
        const auto lines = log.lines();
        // The first three lines and the last one are checked by position. Other lines may come
        // between them, so only a minimum is required.
        ASSERT_GE (lines.size(), 4);
        EXPECT_EQ (lines[0], "Created new preset: Mine");
        EXPECT_EQ (lines[1], "Preset directory: " + listFile.getParentDirectory().getFullPathName());
        EXPECT_EQ (lines[2], "Preset file path: " + listFile.getFullPathName());
        EXPECT_EQ (lines[lines.size() - 1], "Presets saved successfully to: " + listFile.getFullPathName());

        // A second save under the name updates the entry in its place.
        ASSERT_TRUE (library.savePreset ("Default", juce::ValueTree()));
        // Clears the lines of the "Default" save just above, so the first line seen next belongs
        // to "Mine".
        log.clear();
        ASSERT_TRUE (library.savePreset ("Mine", stateWithThreshold (-34.0)));
        EXPECT_EQ (log.lines()[0], "Updated preset: Mine");
        // Still at the end: neither update moved or added an entry.
        EXPECT_EQ (library.presets.back().name, "Mine");
    }

    // Wrapper per entry, holding the entry's state with the 13 stored values in order.
    const auto xml = juce::XmlDocument::parse (listFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PRESETS");
    // The whole list is written, 26 factory entries plus "Mine", so the new entry has index 26.
    EXPECT_EQ (xml->getNumChildElements(), 27);
    const auto* mine = xml->getChildElement (26);
    EXPECT_EQ (attributeNamesOf (*mine), juce::StringArray ({ "name" }));
    EXPECT_EQ (mine->getStringAttribute ("name"), "Mine");
    ASSERT_EQ (mine->getNumChildElements(), 1);
    // Only the threshold was given to the save. The other values are filled in, so a stored entry
    // does not depend on how complete the caller's state was.
    EXPECT_EQ (attributeNamesOf (*mine->getChildElement (0)),
               juce::StringArray ({ "threshold", "range", "attack", "hold", "release", "curve", "knee", "hysteresis",
                                    "accent", "actGain", "detect", "reverse", "category" }));
    EXPECT_TRUE (listFile.loadFileAsString().contains ("\r\n"));

    // The next start brings the user preset back; the factory "Default" is the factory one again.
    TestLibrary next;
    ASSERT_NE (next.find ("Mine"), nullptr);
    EXPECT_EQ ((double) next.find ("Mine")->state.getProperty ("threshold"), -34.0);
    EXPECT_EQ (next.find ("Mine")->state.getProperty ("category").toString(), "User");
    // The file does hold a "Default" entry, but a name that is already in the list is skipped when
    // merging, so the compiled-in values win at each start.
    EXPECT_EQ (next.find ("Default")->state.getProperty ("threshold").toString(), "-12.0");
    EXPECT_EQ (next.presets.size(), 27u);
}

TEST_F (PresetFiles, ListFileMergeRules)
{
    const auto listFile = UserFolders::presetListFolder().getChildFile ("presets.xml");
    // An entry's state is its first child element, whatever the tag, while the entry itself must
    // be a PRESET. An entry with no child is passed over and does not reserve its name, so the
    // second "Late" still counts. Among entries that have a state, the first one wins.
    writeFile (listFile, R"(<?xml version="1.0" encoding="UTF-8"?>
<PRESETS>
  <PRESET name="Default"><PRESET threshold="-1.0"/></PRESET>
  <PRESET name="Solo"/>
  <PRESET name="Late"/>
  <PRESET name="Late"><PRESET threshold="-8.0"/></PRESET>
  <PRESET><PRESET threshold="-2.0"/></PRESET>
  <OTHER name="Elsewhere"><PRESET threshold="-3.0"/></OTHER>
  <PRESET name="Two"><KIND threshold="-4.0"/><PRESET threshold="-5.0"/></PRESET>
  <PRESET name="Dup"><PRESET threshold="-6.0"/></PRESET>
  <PRESET name="Dup"><PRESET threshold="-7.0"/></PRESET>
</PRESETS>)");

    TestLibrary library;

    EXPECT_EQ (library.find ("Default")->state.getProperty ("threshold").toString(), "-12.0");
    EXPECT_EQ (library.find ("Solo"), nullptr);
    EXPECT_EQ (library.find ("Elsewhere"), nullptr);
    // A missing name attribute is read as an empty name, and the entry is kept under it.
    ASSERT_NE (library.find (""), nullptr);
    EXPECT_EQ (library.find ("")->state.getProperty ("threshold").toString(), "-2.0");
    ASSERT_NE (library.find ("Two"), nullptr);
    // The first child is taken even though a PRESET element follows it, so "Two" holds -4.0 and
    // not -5.0.
    EXPECT_TRUE (library.find ("Two")->state.hasType ("KIND"));
    EXPECT_EQ (library.find ("Dup")->state.getProperty ("threshold").toString(), "-6.0");
    ASSERT_NE (library.find ("Late"), nullptr);
    EXPECT_EQ (library.find ("Late")->state.getProperty ("threshold").toString(), "-8.0");
    // The four added entries are "Late", the nameless one, "Two" and "Dup".
    EXPECT_EQ (library.presets.size(), 26u + 4u);
}

TEST_F (PresetFiles, ALargeListFileMergesEachNameOnceInOrder)
{
    // 100,000 entries, every tenth name given twice: far under the list file's size limit.
    constexpr int entries = 100000;
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PRESETS>\n";
    for (int i = 0; i < entries; ++i)
    {
        // Every index ending in 9 repeats the name before it: 9 gives "User 8" again, but with the
        // threshold -9 instead of -8.
        const auto name = "User " + juce::String (i % 10 == 9 ? i - 1 : i);
        text << "<PRESET name=\"" << name << "\"><PRESET threshold=\"" << -(i % 60) << "\" category=\"User\"/></PRESET>\n";
    }
    // Placed last, so the factory name has to be recognised after 100,000 other entries as well.
    text << "<PRESET name=\"Default\"><PRESET threshold=\"-1\"/></PRESET></PRESETS>\n";
    writeFile (UserFolders::presetListFolder().getChildFile ("presets.xml"), text.toString());

    // Searching the growing list for each entry would take about 100,000 × 45,000 comparisons,
    // some 4.5 billion, so the merge needs a faster way to look names up.
    TestLibrary library;

    // 100,000 / 10 × 9 = 90,000 different names, added to the 26 factory presets.
    ASSERT_EQ (library.presets.size(), 26u + (size_t) entries / 10 * 9);
    EXPECT_EQ (library.presets[26].name, "User 0");
    // "User 0" to "User 8" take nine places and the repeated "User 8" takes none, so the tenth
    // place goes to "User 10".
    EXPECT_EQ (library.presets[26 + 9].name, "User 10");
    // The last index, 99,999, repeats 99,998, so that is the last name added.
    EXPECT_EQ (library.presets.back().name, "User " + juce::String (entries - 2));
    EXPECT_EQ (library.find ("User 8")->state.getProperty ("threshold").toString(), "-8");
    EXPECT_EQ (library.find ("Default")->state.getProperty ("threshold").toString(), "-12.0");
}

TEST_F (PresetFiles, ListFilesThatCannotBeReadMergeNothing)
{
    const auto listFile = UserFolders::presetListFolder().getChildFile ("presets.xml");
    const juce::String entry = R"(<PRESET name="Mine"><PRESET threshold="-1"/></PRESET>)";

    struct Case { juce::String text; bool logged; };
    // The entry inside is good in every file that has one, so what keeps it out is the file around
    // it. A different root tag is readable and simply not a preset list, so it is not logged. The
    // last file is well-formed and fails on its size of more than 17 MiB alone.
    const Case cases[] = {
        { "<LIST>" + entry + "</LIST>", false },
        { "<PRESETS>" + entry, true },
        { "not xml at all", true },
        { R"(<?xml version="1.0"?><!DOCTYPE PRESETS [<!ENTITY e "Mine">]><PRESETS>)" + entry + "</PRESETS>", true },
        { "<PRESETS>" + entry + "<!--" + juce::String::repeatedString ("x", 17 * 1024 * 1024) + "--></PRESETS>", true },
    };

    for (const auto& c : cases)
    {
        writeFile (listFile, c.text);
        // The capture has to start before the library is built, because the list file is read, and
        // the skip logged, in the constructor.
        LogCapture log;
        TestLibrary library;

        // The message shows the first 60 characters only; one of the texts is 17 MiB long.
        EXPECT_EQ (library.presets.size(), 26u) << c.text.substring (0, 60);
        int lines = 0;
        for (const auto& line : log.lines())
            lines += line.startsWith ("Preset list file skipped: ") ? 1 : 0;
        EXPECT_EQ (lines, c.logged ? 1 : 0) << c.text.substring (0, 60);
    }
}

// ---------------------------------------------------------------------------------------
// Favourites

TEST_F (PresetFiles, FavouritesAreTheFilesNamesOnceEachWhateverTheLineEnds)
{
    const auto file = userFolder().getChildFile ("favorites.txt");

    struct Case { juce::String text; juce::StringArray favourites; };
    // Names are kept exactly, with their spaces and letter case, so "B" and "b" are two
    // favourites. Lines of nothing but white space are dropped, and a repeated name keeps its
    // first place. In the last row the 524,224 line feeds become 1,048,448 bytes as CR LF, and the
    // names bring the file to 1,048,470, just under 1 MiB.
    const Case cases[] = {
        { "A\r\nB", { "A", "B" } },
        { "A\r\nB\r\n", { "A", "B" } },
        { "A\rB\nC\r\nD", { "A", "B", "C", "D" } },
        { " Padded \n\nVocal Gate", { " Padded ", "Vocal Gate" } },
        { juce::String::fromUTF8 ("B\xc3\xa4ss\n"), { juce::String::fromUTF8 ("B\xc3\xa4ss") } },
        { "B\nA\n \n\t\nB\nb\nA", { "B", "A", "b" } },
        // A file of the largest size read (written with CR LF), almost all of it empty lines.
        { juce::String::repeatedString ("\n", 512 * 1024 - 64) + "Vocal Gate\nVocal Gate", { "Vocal Gate" } },
    };

    for (const auto& c : cases)
    {
        writeFile (file, c.text);
        TestLibrary library;
        EXPECT_EQ (library.favorites, c.favourites) << c.text.substring (0, 60);
    }

    // A folder in its place, a missing file or an oversized one give no favourites.
    file.deleteFile();
    EXPECT_TRUE (TestLibrary().favorites.isEmpty());

    // Each line takes 6 bytes with CR LF, 1,843,200 in all. The file is ignored as a whole rather
    // than read up to the limit.
    writeFile (file, juce::String::repeatedString ("Name\n", 300 * 1024));
    EXPECT_TRUE (TestLibrary().favorites.isEmpty());

    file.deleteFile();
    file.createDirectory();
    EXPECT_TRUE (TestLibrary().favorites.isEmpty());
}

TEST_F (PresetFiles, CopiesOfNamedPresetsComeFromTheirFirstEntries)
{
    writeFile (UserFolders::presetListFolder().getChildFile ("presets.xml"),
               R"(<PRESETS><PRESET name="Kit"><PRESET threshold="-3" category="Drums"/></PRESET></PRESETS>)");
    TestLibrary library;

    // The result is keyed by name: "Missing" is left out instead of getting an empty state, and
    // the repeated "Kit" yields one copy, so four names give two entries.
    auto copies = library.copyPresets ({ "Kit", "Default", "Missing", "Kit" });

    ASSERT_EQ (copies.size(), 2u);
    EXPECT_EQ (copies.at ("Kit")["threshold"].toString(), "-3");
    EXPECT_EQ (copies.at ("Default")["threshold"].toString(), library.find ("Default")->state["threshold"].toString());
    // Copying a ValueTree only shares the same data. Unless the library makes a deep copy, this
    // change would show up in its own preset.
    copies.at ("Kit").setProperty ("threshold", -60.0, nullptr);
    EXPECT_EQ (library.find ("Kit")->state["threshold"].toString(), "-3") << "the copies are the caller's own";
}

TEST_F (PresetFiles, OnlyFavouritesNamingAPresetAreOffered)
{
    writeFile (UserFolders::presetListFolder().getChildFile ("presets.xml"),
               R"(<PRESETS><PRESET name="Listed"><PRESET threshold="-3"/></PRESET></PRESETS>)");
    // "Ghost" matches nothing, and "listed" differs from "Listed" in case. No file is made for "On
    // Disk": it counts only when the caller passes it as a known name.
    writeFile (userFolder().getChildFile ("favorites.txt"), "Ghost\nOn Disk\nListed\nVocal Gate\nlisted\n");

    TestLibrary library;

    // The result keeps the order of the favourites file. "Elsewhere" is known but is not a
    // favourite, so it is not added.
    EXPECT_EQ (library.favoritesAmong ({ "On Disk", "Elsewhere" }), juce::StringArray ({ "On Disk", "Listed", "Vocal Gate" }));
    EXPECT_EQ (library.favoritesAmong ({}), juce::StringArray ({ "Listed", "Vocal Gate" }));
}

} // namespace preset_file_tests
