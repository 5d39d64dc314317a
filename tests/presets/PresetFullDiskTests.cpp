// The preset library on a real disk with no room left: every save says it failed and why, the
// files written before stay whole, a preset whose delete failed stays listed, and the
// next start finds every preset saved before.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/AlertResponder.h"
#include "helpers/LogCapture.h"
#include "helpers/DialogResponder.h"
#include "helpers/SmallDisk.h"

#include "presets/PresetUtilityComponent.h"
#include "util/SafeXml.h"

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_full_disk_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
struct TestLibrary : PresetManager
{
    TestLibrary() : PresetManager (presets::compiledFactoryPresetXml()) {}
};

// Values enough to make the files some kilobytes, as a real user's are.
juce::ValueTree valuesWith (double threshold)
{
    juce::ValueTree state ("CORE_PARAMETERS");
    state.setProperty ("threshold", threshold, nullptr);
    for (int i = 0; i < 150; ++i)
        state.setProperty ("extra" + juce::String (i), "value number " + juce::String (i), nullptr);
    return state;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    [[maybe_unused]] const bool read = file.loadFileAsData (data);
    return data;
}

// Names in a folder that are neither presets, the list, the favourites nor the filler: what an
// abandoned write would leave.
juce::StringArray strayFilesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        if (! file.hasFileExtension (".qmp") && file.getFileName() != "presets.xml" && file.getFileName() != "filler"
            && ! file.getFileName().endsWith (".lock"))
            names.add (file.getFileName());
    return names;
}

class PresetFullDisk : public PresetWorkflowTest
{
protected:
    void TearDown() override
    {
        disk.reset();
        PresetWorkflowTest::TearDown();
    }

    // Mounts a small disk over the whole home folder, where the preset list and the user
    // presets live.
    bool mountSmallDisk()
    {
        disk = std::make_unique<SmallDisk> (TemporaryHome::root(), 256);
        return disk->mounted();
    }

    std::unique_ptr<SmallDisk> disk;
};
} // namespace

TEST_F (PresetFullDisk, SavesFailAsSuchAndKeepEveryFileWritten)
{
    if (! mountSmallDisk())
        GTEST_SKIP() << "no small disk to be had here: " << disk->whyNot();

    LogCapture log;
    std::unique_ptr<TestLibrary> library = std::make_unique<TestLibrary>();
    ASSERT_TRUE (library->savePreset ("Listed", valuesWith (-11.0)));
    ASSERT_TRUE (library->savePresetToFile ("Kick", valuesWith (-12.0), {}));
    const auto listFile = library->getPresetFile();
    const auto kickFile = library->findUserPresetFile ("Kick");
    ASSERT_TRUE (kickFile.existsAsFile());
    const auto listBefore = bytesOf (listFile), kickBefore = bytesOf (kickFile);

    // Room for a part of each file, as on the disk the fault was met on: the rest is cut short.
    ASSERT_GT (bytesOf (kickFile).getSize(), 4096u);
    ASSERT_GT (listBefore.getSize(), 4096u);
    disk->fill (4096);
    ASSERT_LE (disk->freeBytes(), 4096);

    struct Case
    {
        const char* what;
        std::function<bool()> save;
    };
    const Case cases[] = {
        { "a new list entry", [&] { return library->savePreset ("Second", valuesWith (-13.0)); } },
        { "an entry replaced", [&] { return library->savePreset ("Listed", valuesWith (-14.0)); } },
        { "a list entry removed", [&] { return library->deletePreset ("Listed"); } },
        { "a preset file replaced", [&] { return library->savePresetToFile ("Kick", valuesWith (-15.0), {}); } },
        { "a new preset file", [&] { return library->savePresetToFile ("Snare", valuesWith (-16.0), {}); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (c.save());
        EXPECT_EQ (library->lastSaveProblem(), presets::SaveProblem::diskFull);
        EXPECT_EQ (bytesOf (listFile), listBefore);
        EXPECT_EQ (bytesOf (kickFile), kickBefore);
        EXPECT_TRUE (strayFilesIn (TemporaryHome::root()).isEmpty()) << strayFilesIn (TemporaryHome::root()).joinIntoString (", ");
    }
    EXPECT_FALSE (library->findUserPresetFile ("Snare").exists());
    EXPECT_TRUE (log.contains ("Failed to write preset file: " + listFile.getFullPathName()));

    // The next start has what was saved before the disk filled.
    library = std::make_unique<TestLibrary>();
    juce::ValueTree values;
    ASSERT_TRUE (library->loadPreset ("Listed", values));
    EXPECT_EQ ((double) values.getProperty ("threshold"), -11.0);
    ASSERT_TRUE (PresetManager::loadPresetFromFile (library->findUserPresetFile ("Kick"), values));
    EXPECT_EQ (values.getProperty ("threshold").toString(), "-12.0");

    // With room again, saving works as before.
    disk->empty();
    EXPECT_TRUE (library->savePreset ("Second", valuesWith (-13.0)));
    EXPECT_EQ (library->lastSaveProblem(), presets::SaveProblem::none);
}

// The user is told the disk is full, by both ways of saving from the editor.
TEST_F (PresetFullDisk, TheEditorSaysTheDiskIsFull)
{
    writePreset ({}, "My Piano", { { "threshold", "-27" } });
    auto& e = openEditor();
    if (! mountSmallDisk())
        GTEST_SKIP() << "no small disk to be had here: " << disk->whyNot();
    writePreset ({}, "My Piano", { { "threshold", "-27" } }); // on the small disk now
    disk->fill();

    {
        AlertResponder alerts;
        e.savePresetWithName ("Brand New");
        pumpMessages (100);
        ASSERT_EQ (alerts.titles, juce::StringArray ("Save Failed"));
        EXPECT_TRUE (alerts.messages[0].contains ("the disk is full")) << alerts.messages[0];
    }
    {
        DialogResponder dialogs;
        e.currentLoadedPresetName = "My Piano";
        e.savePreset();
        pumpMessages (100);
        ASSERT_EQ (dialogs.titles, juce::StringArray ("Save Failed"));
        EXPECT_TRUE (dialogs.messages[0].contains ("the disk is full")) << dialogs.messages[0];
    }
    EXPECT_EQ (library().findUserPresetFile ("Brand New"), juce::File());
}

// A delete the disk had no room for says so, and the preset stays where the editor lists it
// (the preset panel and the steps), there to be loaded or deleted again once there is room.
TEST_F (PresetFullDisk, APresetWhoseDeleteFailedStaysListed)
{
    auto& e = openEditor();
    if (! mountSmallDisk())
        GTEST_SKIP() << "no small disk to be had here: " << disk->whyNot();
    addListPreset ("Listed", { { "threshold", "-21" } }); // on the small disk
    e.currentLoadedPresetName = "Listed";
    disk->fill();

    // The editor's own delete.
    {
        DialogResponder dialogs;
        e.deletePreset();
        ASSERT_TRUE (pumpUntil ([&] { return dialogs.titles.contains ("Delete Failed"); })) << dialogs.titles.joinIntoString (", ");
        pumpMessages (100);
    }
    EXPECT_EQ (e.currentLoadedPresetName, "Listed");

    // The preset panel lists it, and still does after its own delete failed.
    e.handlePresetMenuClick();
    ASSERT_NE (e.presetUtility, nullptr);
    auto& box = e.presetUtility->presetComboBox;
    const auto listedIn = [&box]() -> int {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == "Listed")
                return box.getItemId (i);
        return 0;
    };
    ASSERT_NE (listedIn(), 0);
    box.setSelectedId (listedIn(), juce::sendNotificationSync);
    e.presetUtility->deleteButton.triggerClick();
    pumpMessages (100);
    EXPECT_NE (listedIn(), 0);

    // With room again, the steps built after the next save hold it, and it loads.
    disk->empty();
    {
        AlertResponder alerts;
        e.savePresetWithName ("Other");
        ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.contains ("Preset Saved"); })) << alerts.titles.joinIntoString (", ");
    }
    e.presetLibraryIndex.refreshIfChanged (library());
    EXPECT_TRUE (e.presetLibraryIndex.stepList().contains ("Other"));
    EXPECT_TRUE (e.presetLibraryIndex.stepList().contains ("Listed"));
    juce::ValueTree values;
    ASSERT_TRUE (library().loadPreset ("Listed", values));
    EXPECT_EQ ((double) values.getProperty ("threshold"), -21.0);
}

} // namespace preset_full_disk_tests
