// Reading user preset files back for loading, saving under a chosen name whatever the state
// carries, and a preset list file that could not be read surviving the next save.

#include "helpers/FailedCheckShim.h"
#include "helpers/LogCapture.h"
#include "helpers/SharedHomeChildren.h"
#include "helpers/SmallDisk.h"
#include "helpers/TemporaryHome.h"

#include "platform/UserFolders.h"
#include "presets/PresetManager.h"
#include "util/AtomicFile.h"
#include "util/UnreadableFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_file_safety_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
struct TestLibrary : PresetManager
{
    TestLibrary() : PresetManager (presets::compiledFactoryPresetXml()) {}
};

class PresetFileSafety : public ::testing::Test
{
protected:
    void SetUp() override { TemporaryHome::wipe(); }
    void TearDown() override
    {
        UnreadableFile::setTimeForTesting ({});
        TemporaryHome::wipe();
    }

    [[nodiscard]] static juce::File userFolder() { return UserFolders::userPresetsFolder(); }
    [[nodiscard]] static juce::File listFolder() { return UserFolders::presetListFolder(); }

    static void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    [[nodiscard]] static juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    [[nodiscard]] static juce::Array<juce::File> keptListFiles()
    {
        return listFolder().findChildFiles (juce::File::findFiles, false, "presets.xml.unreadable-*");
    }

    [[nodiscard]] static juce::StringArray propertyNamesOf (const juce::ValueTree& tree)
    {
        juce::StringArray names;
        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.add (tree.getPropertyName (i).toString());
        return names;
    }
};
} // namespace

// ---------------------------------------------------------------------------------------
// The preset list file

TEST_F (PresetFileSafety, AnUnreadableListFileIsKeptWholeBeforeTheFirstWrite)
{
    const auto listFile = listFolder().getChildFile ("presets.xml");
    const juce::String entry = R"(<PRESET name="Mine"><PRESET threshold="-1"/></PRESET>)";

    juce::MemoryBlock notUtf8 = bytesOf ("<PRESETS>" + entry);
    notUtf8.append ("\xff\xfe\xc3(", 4);
    notUtf8.append ("</PRESETS>", 10);

    struct Case { const char* what; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "document type line", bytesOf (R"(<?xml version="1.0"?><!DOCTYPE PRESETS><PRESETS>)" + entry + "</PRESETS>") },
        { "over the size cap", bytesOf ("<PRESETS>" + entry + "<!--" + juce::String::repeatedString ("x", 17 * 1024 * 1024) + "--></PRESETS>") },
        { "not UTF-8", notUtf8 },
        { "half written", bytesOf ("<PRESETS>" + entry + "<PRESET name=\"Sec") },
        { "another root", bytesOf ("<LIST>" + entry + "</LIST>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryHome::wipe();
        writeBytes (listFile, c.bytes);

        TestLibrary library;
        LogCapture log;
        ASSERT_TRUE (library.savePreset ("Fresh", juce::ValueTree ("STATE").setProperty ("threshold", -3.0, nullptr)));

        const auto kept = keptListFiles();
        ASSERT_EQ (kept.size(), 1);
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (kept[0].loadFileAsData (onDisk));
        EXPECT_TRUE (onDisk == c.bytes) << "every byte of the unreadable file stays on disk";
        EXPECT_TRUE (log.contains ("Preset list file could not be read; kept as: " + kept[0].getFullPathName()));

        // The new list holds what the library knew, and a second save keeps nothing more aside.
        EXPECT_TRUE (listFile.loadFileAsString().contains ("name=\"Fresh\""));
        ASSERT_TRUE (library.savePreset ("Fresher", juce::ValueTree ("STATE")));
        EXPECT_EQ (keptListFiles().size(), 1);
    }
}

TEST_F (PresetFileSafety, AnUnreadableListFileThatCannotBeKeptAsideIsNotReplaced)
{
    const auto listFile = listFolder().getChildFile ("presets.xml");
    const auto bytes = bytesOf ("<PRESETS><PRESET name=\"Mine\"><PRESET threshold=\"-1\"/></PRESET>");
    writeBytes (listFile, bytes);
    TestLibrary library;

    // Every name it could be kept under at the moment of the save is taken.
    const juce::Time moment (2026, 11, 15, 10, 30, 0);
    UnreadableFile::setTimeForTesting (moment);
    const auto base = "presets.xml.unreadable-" + moment.formatted ("%Y%m%d-%H%M%S");
    ASSERT_TRUE (listFolder().getChildFile (base).createDirectory().wasOk());
    for (int n = 2; n <= 1000; ++n)
        ASSERT_TRUE (listFolder().getChildFile (base + "-" + juce::String (n)).createDirectory().wasOk());

    LogCapture log;
    EXPECT_FALSE (library.savePreset ("Fresh", juce::ValueTree ("STATE")));
    juce::MemoryBlock onDisk;
    ASSERT_TRUE (listFile.loadFileAsData (onDisk));
    EXPECT_TRUE (onDisk == bytes);
    EXPECT_TRUE (log.contains ("Preset list file not written: the unreadable list file could not be kept aside: "
                               + listFile.getFullPathName()));
}

TEST_F (PresetFileSafety, AReadableListFileIsRewrittenInPlace)
{
    const auto listFile = listFolder().getChildFile ("presets.xml");
    writeBytes (listFile, bytesOf (R"(<PRESETS><PRESET name="Mine"><PRESET threshold="-1" category="User"/></PRESET></PRESETS>)"));

    TestLibrary library;
    ASSERT_TRUE (library.savePreset ("Fresh", juce::ValueTree ("STATE")));

    EXPECT_TRUE (keptListFiles().isEmpty());
    const auto text = listFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("name=\"Mine\"") && text.contains ("name=\"Fresh\""));
}

TEST_F (PresetFileSafety, TwoUnreadableFilesKeptInOneSecondGetTheirOwnNames)
{
    const auto listFile = listFolder().getChildFile ("presets.xml");
    for (const auto* text : { "first <broken", "second <broken" })
    {
        writeBytes (listFile, bytesOf (text));
        TestLibrary library;
        ASSERT_TRUE (library.savePreset ("Fresh", juce::ValueTree ("STATE")));
    }

    juce::StringArray contents;
    for (const auto& file : keptListFiles())
        contents.add (file.loadFileAsString());
    contents.sort (false);
    EXPECT_EQ (contents, juce::StringArray ({ "first <broken", "second <broken" }));
}

// A list file damaged while the library runs is kept before the next save replaces it.
TEST_F (PresetFileSafety, AListFileDamagedAfterStartIsKeptBeforeItIsReplaced)
{
    const auto listFile = listFolder().getChildFile ("presets.xml");
    writeBytes (listFile, bytesOf (R"(<PRESETS><PRESET name="Mine"><PRESET threshold="-1" category="User"/></PRESET></PRESETS>)"));
    TestLibrary library;

    const auto damaged = bytesOf (R"(<PRESETS><PRESET name="Mine"><PRESET threshold="-1" categ)");
    writeBytes (listFile, damaged);
    ASSERT_TRUE (library.savePreset ("Fresh", juce::ValueTree ("STATE")));

    const auto kept = keptListFiles();
    ASSERT_EQ (kept.size(), 1);
    juce::MemoryBlock onDisk;
    ASSERT_TRUE (kept[0].loadFileAsData (onDisk));
    EXPECT_TRUE (onDisk == damaged);
    const auto text = listFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("name=\"Mine\"") && text.contains ("name=\"Fresh\""));
}

// Two processes (two libraries here) both start on an unreadable list file: the first save
// keeps it aside, the second finds a list that reads fine and keeps the first one's preset.
TEST_F (PresetFileSafety, ASecondLibraryNeverMovesAReadableListAside)
{
    const auto listFile = listFolder().getChildFile ("presets.xml");
    const auto unreadable = bytesOf ("<PRESETS><PRESET name=\"Lost\"");
    writeBytes (listFile, unreadable);
    TestLibrary first, second;

    ASSERT_TRUE (first.savePreset ("From First", juce::ValueTree ("STATE")));
    ASSERT_TRUE (second.savePreset ("From Second", juce::ValueTree ("STATE")));

    const auto kept = keptListFiles();
    ASSERT_EQ (kept.size(), 1);
    juce::MemoryBlock onDisk;
    ASSERT_TRUE (kept[0].loadFileAsData (onDisk));
    EXPECT_TRUE (onDisk == unreadable);

    TestLibrary third;
    juce::ValueTree values;
    EXPECT_TRUE (third.loadPreset ("From First", values));
    EXPECT_TRUE (third.loadPreset ("From Second", values));
}

// Entries the reader passes over, presets another process added and presets this one removed:
// a save keeps the first two and does not bring back the third.
TEST_F (PresetFileSafety, ASaveKeepsWhatItDidNotRemove)
{
    const auto listFile = listFolder().getChildFile ("presets.xml");
    const juce::String notUnderstood[] = {
        R"(<PRESET name="No Child"/>)",
        R"(<PRESET name="Only Text">some text</PRESET>)",
        R"(<FOLDER name="Later"><PRESET name="Inside"><PRESET threshold="-9"/></PRESET></FOLDER>)",
        R"(<NOTE kind="x">hello <B>there</B></NOTE>)",
    };
    juce::String text = R"(<?xml version="1.0" encoding="UTF-8"?><PRESETS><PRESET name="Mine"><PRESET threshold="-1" category="User"/></PRESET>)";
    for (const auto& element : notUnderstood)
        text << element;
    writeBytes (listFile, bytesOf (text + R"(<PRESET name="Gone"><PRESET threshold="-2" category="User"/></PRESET></PRESETS>)"));

    TestLibrary library, elsewhere;
    ASSERT_TRUE (elsewhere.savePreset ("Added Elsewhere", juce::ValueTree ("STATE")));
    library.deletePreset ("Gone");
    ASSERT_TRUE (library.savePreset ("Fresh", juce::ValueTree ("STATE")));

    const auto written = juce::XmlDocument::parse (listFile);
    ASSERT_NE (written, nullptr);
    for (const auto& element : notUnderstood)
    {
        const auto expected = juce::parseXML (element);
        bool found = false;
        for (const auto* child : written->getChildIterator())
            found = found || child->isEquivalentTo (expected.get(), false);
        EXPECT_TRUE (found) << element;
    }

    TestLibrary next;
    juce::ValueTree values;
    for (const auto* name : { "Mine", "Added Elsewhere", "Fresh" })
        EXPECT_TRUE (next.loadPreset (name, values)) << name;
    EXPECT_FALSE (next.loadPreset ("Gone", values));

    // A second save does not pile up copies of what it keeps.
    ASSERT_TRUE (next.savePreset ("Again", juce::ValueTree ("STATE")));
    const auto rewritten = juce::XmlDocument::parse (listFile);
    ASSERT_NE (rewritten, nullptr);
    int notes = 0;
    for (const auto* child : rewritten->getChildIterator())
        notes += child->hasTagName ("NOTE") ? 1 : 0;
    EXPECT_EQ (notes, 1);
}

// ---------------------------------------------------------------------------------------
// Saving under a chosen name

TEST_F (PresetFileSafety, AFactoryPresetSavedUnderANewNameIsFoundByThatName)
{
    TestLibrary library;
    juce::ValueTree piano;
    ASSERT_TRUE (library.loadFactoryPreset ("Piano", piano));
    ASSERT_EQ (piano.getProperty ("name").toString(), "Piano"); // the tree names its own preset

    ASSERT_TRUE (library.savePresetToFile ("My Piano", piano, {}));
    ASSERT_TRUE (library.savePresetToFile ("My Piano", piano, {}));

    const auto files = userFolder().findChildFiles (juce::File::findFiles, true, "*.qmp");
    ASSERT_EQ (files.size(), 1) << "the second save replaces the first file";
    const auto file = library.getPresetFile ("My Piano", {});
    EXPECT_EQ (file, userFolder().getChildFile ("My_Piano.qmp"));

    const auto names = library.getUserPresetNames();
    EXPECT_EQ (names.size(), 1);
    EXPECT_EQ (names[0], "My Piano");
    EXPECT_EQ (library.getPresetsInCategoryFileBased ({}), juce::StringArray ("My Piano"));

    juce::ValueTree values;
    ASSERT_TRUE (PresetManager::loadPresetFromFile (file, values));
    EXPECT_EQ (values.getProperty ("threshold").toString(), piano.getProperty ("threshold").toString());
    EXPECT_EQ (juce::XmlDocument::parse (file)->getStringAttribute ("category"), "User");

    ASSERT_TRUE (library.deletePresetFile ("My Piano", {}));
    EXPECT_TRUE (userFolder().findChildFiles (juce::File::findFiles, true, "*.qmp").isEmpty());
    EXPECT_TRUE (library.getUserPresetNames().isEmpty());
}

// ---------------------------------------------------------------------------------------
// Reading a preset file for loading

TEST_F (PresetFileSafety, LoadingAFileTakesItsValuesAsTextWithoutTheMetadata)
{
    const auto file = userFolder().getChildFile ("Lead.qmp");
    writeBytes (file, bytesOf (R"(<SOMETHING name="Lead" threshold="-7.5" category="Keys" version="1.0" created="x" )"
                               R"(modified="y" reverse="1" base64:range="AAAA" detect="nan"><PRESET threshold="-1"/></SOMETHING>)"));

    LogCapture log;
    juce::ValueTree values;
    ASSERT_TRUE (PresetManager::loadPresetFromFile (file, values));

    EXPECT_TRUE (values.hasType ("CORE_PARAMETERS"));
    EXPECT_EQ (values.getNumChildren(), 0);
    EXPECT_EQ (propertyNamesOf (values), juce::StringArray ({ "threshold", "reverse", "base64:range", "detect" }));
    for (int i = 0; i < values.getNumProperties(); ++i)
        EXPECT_TRUE (values.getProperty (values.getPropertyName (i)).isString());
    EXPECT_EQ (values.getProperty ("threshold").toString(), "-7.5");
    EXPECT_EQ (values.getProperty ("base64:range").toString(), "AAAA");
    EXPECT_TRUE (log.contains ("Preset loaded from file: " + file.getFullPathName()));
}

TEST_F (PresetFileSafety, FilesThatCannotBeLoadedLeaveTheValuesAlone)
{
    const auto file = userFolder().getChildFile ("Bad.qmp");

    juce::MemoryBlock notUtf8 = bytesOf ("<PRESET name=\"x\" threshold=\"");
    notUtf8.append ("\xff\xfe\"/>", 4);

    struct Case { const char* what; juce::MemoryBlock bytes; const char* line; };
    const Case cases[] = {
        { "missing", {}, "Preset file does not exist: " },
        { "empty", bytesOf (""), "Failed to parse preset file: " },
        { "malformed", bytesOf ("<PRESET threshold=\"-1\" <</>"), "Failed to parse preset file: " },
        { "entity declarations", bytesOf (R"(<!DOCTYPE P [<!ENTITY e "1">]><PRESET threshold="&e;"/>)"), "Failed to parse preset file: " },
        { "not UTF-8", notUtf8, "Failed to parse preset file: " },
        { "too large", bytesOf ("<PRESET threshold=\"-1\"><!--" + juce::String::repeatedString ("x", 300 * 1024) + "--></PRESET>"),
          "Failed to parse preset file: " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        file.deleteFile();
        if (c.bytes.getSize() > 0)
            writeBytes (file, c.bytes);
        else if (juce::String (c.what) == "empty")
        {
            ASSERT_TRUE (file.create().wasOk());
        }

        LogCapture log;
        auto values = juce::ValueTree ("BEFORE").setProperty ("kept", 1, nullptr);
        EXPECT_FALSE (PresetManager::loadPresetFromFile (file, values));
        EXPECT_TRUE (values.hasType ("BEFORE") && values.hasProperty ("kept"));
        EXPECT_EQ (log.lines().joinIntoString ("\n"), c.line + file.getFullPathName());
    }

    // A folder in the file's place is no preset file either.
    file.deleteFile();
    file.createDirectory();
    LogCapture log;
    juce::ValueTree values;
    EXPECT_FALSE (PresetManager::loadPresetFromFile (file, values));
    EXPECT_TRUE (log.contains ("Preset file does not exist: " + file.getFullPathName()));
}

// ---------------------------------------------------------------------------------------
// Entries a save cannot keep

// A list holding entries this library reads otherwise than they stand (a second entry of one
// name, a user entry under a factory preset's name, an entry's second child): a save of another
// name writes each back as it was, in its order, so nothing is lost and no copy is needed.
TEST_F (PresetFileSafety, ASaveWritesBackEveryEntryItRead)
{
    const auto listFile = listFolder().getChildFile ("presets.xml");
    const auto copies = [] { return listFolder().findChildFiles (juce::File::findFiles, false, "presets.xml.before-save-*"); };
    const char* const cases[][2] = {
        { "a second entry of one name", R"(<PRESET name="Twice"><PRESET threshold="-1" category="User"/></PRESET>
                                           <PRESET name="Twice"><PRESET threshold="-2" category="User"/></PRESET>)" },
        { "a user entry under a factory name", R"(<PRESET name="Vocal Gate"><PRESET threshold="-3" category="User"/></PRESET>)" },
        { "an entry's second child", R"(<PRESET name="Two Children"><PRESET threshold="-4" category="User"/><PRESET threshold="-5"/></PRESET>)" },
        { "a plain entry", R"(<PRESET name="Plain"><PRESET threshold="-6" category="User"/></PRESET>)" },
    };
    for (const auto& [what, entries] : cases)
    {
        SCOPED_TRACE (what);
        TemporaryHome::wipe();
        const auto read = juce::parseXML ("<PRESETS>" + juce::String (entries) + "</PRESETS>");
        ASSERT_NE (read, nullptr);
        writeBytes (listFile, bytesOf (read->toString()));

        TestLibrary library;
        for (const auto* name : { "Fresh", "Fresher" })
        {
            ASSERT_TRUE (library.savePreset (name, juce::ValueTree ("STATE")));
            const auto written = juce::XmlDocument::parse (listFile);
            ASSERT_NE (written, nullptr);
            // Every element read, in its order (the factory presets the file lacked go first).
            int next = 0;
            for (const auto* element : written->getChildIterator())
                if (next < read->getNumChildElements() && element->isEquivalentTo (read->getChildElement (next), false))
                    ++next;
            EXPECT_EQ (next, read->getNumChildElements());
            EXPECT_NE (written->getChildByAttribute ("name", name), nullptr);
            EXPECT_TRUE (copies().isEmpty());
        }
    }
}

// A list holding a second "Dup" entry that no host shows: a delete of "Dup" would drop its
// bytes, so it keeps a copy of the list first; when that copy cannot be kept (its name cannot
// be had, its write or its rename fails, the disk is full) the delete writes nothing, says it
// failed and why, and the list keeps both entries.
TEST_F (PresetFileSafety, ADeleteThatCannotKeepACopyWritesNothingAndSaysWhy)
{
    const auto listFile = listFolder().getChildFile ("presets.xml");
    // The second entry is large, so that a disk with room for the list without it has no room for a copy.
    juce::String hidden;
    for (int i = 0; i < 200; ++i)
        hidden << " extra" << i << "=\"" << juce::String::repeatedString ("x", 200) << "\"";
    const auto text = "<PRESETS><PRESET name=\"Dup\"><PRESET threshold=\"-1\" category=\"User\"/></PRESET>"
                      "<PRESET name=\"Dup\"><PRESET threshold=\"-2\" category=\"User\"" + hidden + "/></PRESET>"
                      "<PRESET name=\"Other\"><PRESET threshold=\"-3\" category=\"User\"/></PRESET></PRESETS>";
    const auto fixedTime = juce::Time (2001, 0, 2, 3, 4, 5);

    // The copy's write is the first write of the delete: the list's own comes after it.
    const auto failFirstWrite = [] (int error) {
        return [error] {
            AtomicFile::setWriteCallForTesting ([error, writes = std::make_shared<int> (0)] (int fd, const void* bytes, size_t count) -> ssize_t {
                if (++*writes == 1)
                {
                    errno = error;
                    return -1;
                }
                return ::write (fd, bytes, count);
            });
            return std::function<void()> ([] { AtomicFile::setWriteCallForTesting ({}); });
        };
    };
    struct Case
    {
        const char* what;
        std::function<std::function<void()>()> arrange; // returns what puts things back
        const char* said;                               // a part of the cause the library names
    };
    const Case cases[] = {
        { "its write fails with EIO", failFirstWrite (EIO), std::strerror (EIO) },
        { "its write fails with ENOSPC", failFirstWrite (ENOSPC), AtomicFile::diskFullReason },
        { "its rename is abandoned",
          [] {
              AtomicFile::setBeforeReplaceForTesting ([renames = std::make_shared<int> (0)] (const juce::File&, const juce::File&) {
                  return ++*renames > 1;
              });
              return std::function<void()> ([] { AtomicFile::setBeforeReplaceForTesting ({}); });
          },
          "before the rename" },
        { "every name for it is taken",
          [&] {
              UnreadableFile::setTimeForTesting (fixedTime);
              const auto base = "presets.xml.before-save-" + fixedTime.formatted ("%Y%m%d-%H%M%S");
              for (int n = 1; n <= 1000; ++n)
                  listFolder().getChildFile (n == 1 ? base : base + "-" + juce::String (n)).create();
              return std::function<void()> ([] {});
          },
          "is taken" },
    };

    const auto oneCase = [&] (const char* what, const std::function<std::function<void()>()>& arrange, const char* said) {
        SCOPED_TRACE (what);
        const auto before = listFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false).size();
        LogCapture log;
        TestLibrary library;
        const auto putBack = arrange();
        const auto filesArranged = listFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false).size();
        const bool deleted = library.deletePreset ("Dup");
        putBack();

        EXPECT_FALSE (deleted);
        const auto after = listFile.loadFileAsString();
        EXPECT_TRUE (after == text) << "the list was written without its hidden entry kept: " << after.length() << " characters of "
                                    << text.length() << "\n" << log.lines().joinIntoString ("\n");
        EXPECT_NE (library.lastSaveProblem(), presets::SaveProblem::none);
        const auto cause = library.lastProblemCause();
        EXPECT_TRUE (cause.contains ("no copy") && cause.contains (said)) << cause;
        EXPECT_EQ (listFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false).size(), filesArranged) << "something was left";
        EXPECT_GE (filesArranged, before);
        juce::ValueTree values;
        EXPECT_TRUE (library.loadPreset ("Dup", values)) << "the list held here lost the entry the file keeps";
        EXPECT_TRUE (library.loadPreset ("Other", values));
    };

    for (const auto& c : cases)
    {
        TemporaryHome::wipe();
        writeBytes (listFile, bytesOf (text));
        oneCase (c.what, c.arrange, c.said);
        UnreadableFile::setTimeForTesting ({});
    }

    // A real disk with room for the list without the hidden entry, and none for a copy of it.
    TemporaryHome::wipe();
    SmallDisk disk (listFolder(), 256);
    if (! disk.mounted())
    {
        std::cout << "no small disk (" << disk.whyNot() << "): the full disk's case is left out" << std::endl;
        return;
    }
    writeBytes (listFile, bytesOf (text));
    disk.fill (5 * 4096);
    oneCase ("the disk is full", [] { return std::function<void()> ([] {}); }, AtomicFile::diskFullReason);
}

namespace
{
// The list with a second "Dup" entry that no host shows, for a host whose looks fail.
const char* const listWithAHiddenEntry = "<PRESETS><PRESET name=\"Dup\"><PRESET threshold=\"-1\" category=\"User\"/></PRESET>"
                                         "<PRESET name=\"Dup\"><PRESET threshold=\"-2\" category=\"User\"/></PRESET></PRESETS>";
const juce::Time copyTime (2001, 0, 2, 3, 4, 5);
} // namespace

// A host whose look at the copy's name fails (EIO, ENOMEM): that name may be taken, so no copy is
// made there, and the delete writes nothing and says why.
TEST_F (PresetFileSafety, ADeleteWhoseLookAtTheCopysNameFailsWritesNothing)
{
    const auto listFile = listFolder().getChildFile ("presets.xml");
    for (const int error : { EIO, ENOMEM })
    {
        SCOPED_TRACE (std::strerror (error));
        TemporaryHome::wipe();
        writeBytes (listFile, bytesOf (listWithAHiddenEntry));
        const auto output = childrenWithFailingChecks ("PresetFileSafetyChild.DeletesWhileTheCopysLookFails", { juce::String (error) })
                                ->finish()
                                .joinIntoString ("\n");
        EXPECT_TRUE (output.contains ("deleted: no") && output.contains ("cause: ") && output.contains (std::strerror (error))) << output;
        EXPECT_EQ (listFile.loadFileAsString(), juce::String (listWithAHiddenEntry));
    }
}

// Runs only as a child of the test above, with the looks at the copy's name failing with the error its role names.
TEST (PresetFileSafetyChild, DeletesWhileTheCopysLookFails)
{
    const auto homePath = shared_home::homeOfChild();
    if (homePath.isEmpty())
        GTEST_SKIP() << "started by PresetFileSafety.ADeleteWhoseLookAtTheCopysNameFailsWritesNothing";
    shared_home::useHome (juce::File (homePath));
    const FailedCheck shim;
    ASSERT_TRUE (shim.isLoaded()) << "the shim is not loaded";

    const shared_home::SilentLog silent;
    UnreadableFile::setTimeForTesting (copyTime);
    TestLibrary library;
    const auto copyName = UserFolders::presetListFolder().getChildFile ("presets.xml.before-save-" + copyTime.formatted ("%Y%m%d-%H%M%S"));
    shim.armKinds (copyName.getFullPathName().toRawUTF8(), FailedCheck::statChecks, 1, FailedCheck::everyOne,
                   shared_home::roleOfChild().getIntValue());
    const bool deleted = library.deletePreset ("Dup");
    shim.armKinds (nullptr, 0, 0, 0, 0);
    UnreadableFile::setTimeForTesting ({});
    std::cout << "deleted: " << (deleted ? "yes" : "no") << "\ncause: " << library.lastProblemCause() << std::endl;
}

// ---------------------------------------------------------------------------------------
// Favourites with damaged lines

TEST_F (PresetFileSafety, FavouritesKeepEveryLineThatReads)
{
    const auto file = userFolder().getChildFile ("favorites.txt");
    struct Case
    {
        const char* what;
        std::string bytes;
        juce::StringArray favourites;
    };
    const Case cases[] = {
        { "a byte that is not UTF-8", "Alpha\n\xff\xfe\nBeta\r\n", { "Alpha", "Beta" } },
        { "a cut multi-byte character", "Alpha\nB\xc3\nGamma", { "Alpha", "Gamma" } },
        { "a zero byte", std::string ("Alpha\nBe\0ta\nGamma\n", 18), { "Alpha", "Gamma" } },
        { "a zero byte at the start", std::string ("\0\nAlpha", 7), { "Alpha" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeBytes (file, { c.bytes.data(), c.bytes.size() });
        LogCapture log;
        TestLibrary library;
        EXPECT_EQ (library.favorites, c.favourites);
        EXPECT_EQ (log.lines().joinIntoString ("\n").contains ("lines that are not text were skipped"), true);
    }
}

} // namespace preset_file_safety_tests
