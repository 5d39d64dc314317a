// Restoring the factory presets onto a real disk that fills up part-way: the export is a
// failure, says how many of the presets were written and that the disk is full, and the editor
// tells the user so in the editor's language.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/AlertResponder.h"
#include "helpers/LogCapture.h"
#include "helpers/PixelProbe.h"
#include "helpers/SmallDisk.h"

#include "editor/EditorAlerts.h"
#include "settings/LanguageManager.h"

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace factory_export_full_disk_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
constexpr int factoryPresetCount = 26;

struct TestLibrary : PresetManager
{
    TestLibrary() : PresetManager (presets::compiledFactoryPresetXml()) {}
};

class FactoryExportFullDisk : public PresetWorkflowTest
{
protected:
    void TearDown() override
    {
        disk.reset();
        PresetWorkflowTest::TearDown();
    }

    [[nodiscard]] static juce::File exportFolder() { return UserFolders::factoryExportFolder(); }

    [[nodiscard]] static juce::Array<juce::File> exported()
    {
        return exportFolder().findChildFiles (juce::File::findFiles, false, "*.qmp");
    }

    // A small disk where the export goes, with room left for about one preset file: the
    // export writes some files and then meets a full disk.
    bool mountNearlyFullDisk()
    {
        disk = std::make_unique<SmallDisk> (exportFolder(), 256);
        if (! disk->mounted())
            return false;
        disk->fill (4096);
        return disk->freeBytes() > 0;
    }

    std::unique_ptr<SmallDisk> disk;
};
} // namespace

TEST_F (FactoryExportFullDisk, APartialExportFailsAndCountsWhatItWrote)
{
    if (! mountNearlyFullDisk())
        GTEST_SKIP() << "no small disk to be had here: " << disk->whyNot();

    TestLibrary library;
    EXPECT_FALSE (library.restoreFactoryPresets()) << "some of the presets were written, not all";
    const auto writtenFirst = exported().size();
    EXPECT_GT (writtenFirst, 0) << "the disk had room for a file";
    EXPECT_LT (writtenFirst, factoryPresetCount);
    // Nothing half-written is left.
    EXPECT_EQ (exportFolder().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);

    // The same again, telling how many.
    for (const auto& file : exported())
        file.deleteFile();
    LogCapture log;
    const auto outcome = library.exportFactoryPresets();
    EXPECT_FALSE (outcome.complete());
    EXPECT_EQ (outcome.total, factoryPresetCount);
    EXPECT_EQ (outcome.written, writtenFirst);
    EXPECT_EQ (outcome.written, exported().size());
    EXPECT_EQ (outcome.problem, presets::SaveProblem::diskFull);
    EXPECT_TRUE (log.contains ("Factory presets not all restored: " + juce::String (outcome.written) + " of 26 written - the disk is full"))
        << log.lines().joinIntoString ("\n");

    // With room again, the export is whole.
    disk->empty();
    EXPECT_TRUE (library.restoreFactoryPresets());
    EXPECT_EQ (exported().size(), factoryPresetCount);
}

TEST_F (FactoryExportFullDisk, TheEditorSaysHowManyWereWrittenAndThatTheDiskIsFull)
{
    auto& e = openEditor();
    if (! mountNearlyFullDisk())
        GTEST_SKIP() << "no small disk to be had here: " << disk->whyNot();

    for (const int language : { (int) LanguageManager::English, (int) LanguageManager::Japanese })
    {
        SCOPED_TRACE (language);
        e.handleLanguageChanged (language);
        const auto texts = LanguageManager::getFileMessageTexts (language);
        {
            AlertResponder alerts;
            choose (e, "Restore Factory Presets");
            ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 1; }));
            EXPECT_EQ (alerts.titles[0], "Restore Factory Presets");
            EXPECT_EQ (alerts.icons[0], juce::MessageBoxIconType::WarningIcon);

            const auto written = exported().size();
            EXPECT_GT (written, 0);
            EXPECT_LT (written, factoryPresetCount);
            const auto count = texts.factoryPresetsWritten.replace ("%written%", juce::String (written)).replace ("%total%", "26");
            EXPECT_EQ (alerts.messages[0], "Failed to restore factory presets.\n\n" + count + "\n" + texts.factoryDiskFull);
        }
        if (language == LanguageManager::English)
        {
            EXPECT_TRUE (texts.factoryDiskFull.contains ("disk is full"));
        }

        // As the user sees it: the same restore again, from an export folder as it was.
        for (const auto& file : exported())
            file.deleteFile();
        choose (e, "Restore Factory Presets");
        ASSERT_TRUE (pumpUntil ([] { return EditorAlerts::openWindows().size() == 1; }));
        auto box = EditorAlerts::openWindows()[0];
        EXPECT_TRUE (writePng (renderComponent (*box, 2.0f),
                               "preset-files/factory-restore-disk-full-" + LanguageManager::languageNames[(size_t) language].toLowerCase() + ".png"));
        box->answer (1);
        pumpMessages (50);
        for (const auto& file : exported())
            file.deleteFile();
    }
}

} // namespace factory_export_full_disk_tests
