// The shipped VST3's and LV2's "Save as..." in the test host with a window manager (openbox)
// on the display, as every desktop has one: a name typed right after the name window opens is
// the name saved, twenty times in a row in one host, with real keys and clicks.

#include "hosts/TestHostRun.h"
#include "helpers/DisplayLock.h"
#include "hosts/WindowManager.h"

#include "platform/UserFolders.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_save_as_tests
{

namespace
{
using namespace quillmarsh;
using namespace quillmarsh::test;

constexpr int opens = 20;
// A person's pace between steps; the menu and the boxes are waited for.
constexpr const char* stepSettleMs = "100";

// Where things sit in the editor's full layout (1000 x 600), in its own pixels: the preset
// dropdown, a point its open list covers, a point only the name window covers
// (400 x 200, centred) and the "Preset Saved" box's OK (that box is lower and a little wider).
constexpr const char* presetDropdown = "275,17";
constexpr const char* presetList = "275,60";
constexpr const char* nameWindowTop = "500,210";
constexpr const char* savedBoxOk = "500,347";

[[nodiscard]] juce::String takeName (int i)
{
    return "t" + juce::String (i).paddedLeft ('0', 2);
}
} // namespace

class HostedSaveAs : public ::testing::TestWithParam<HostedFormat>
{
};

TEST_P (HostedSaveAs, TheNameTypedRightAfterSaveAsIsSavedTwentyTimesUnderAWindowManager)
{
    const auto format = formatArgument (GetParam());
    const auto folder = freshTestFolder ("hosted-save-as-" + format);
    const auto userFolder = UserFolders::userPresetsFolder();
    userFolder.deleteRecursively();

    // The menu opens on its current row: four steps up from there is "Save as...", once the menu
    // shows. The name is typed as soon as its window shows (keys typed before it opens have no
    // window to go to); the boxes the save shows afterwards are waited for.
    juce::StringArray steps { "--print-only", "--open-editor", "--step-settle", stepSettleMs };
    for (int i = 1; i <= opens; ++i)
        steps.addArray ({ "--click", presetDropdown, "--await-covered", presetList, "--key", "Up", "--key", "Up", "--key", "Up",
                          "--key", "Up", "--key", "Return", "--await-covered", nameWindowTop, "--type", takeName (i), "--key", "Return", "--await-uncovered",
                          nameWindowTop, "--await-covered", savedBoxOk, "--click", savedBoxOk, "--await-uncovered", savedBoxOk });

    const DisplayLock turn;
    const WindowManager manager (folder);
    ASSERT_TRUE (manager.failure.isEmpty()) << manager.failure;
    const auto run = runTestHost (GetParam(), steps, folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    juce::StringArray saved, expected;
    for (const auto& file : userFolder.findChildFiles (juce::File::findFiles, true, "*.qmp"))
        saved.add (file.getFileNameWithoutExtension());
    saved.sort (false);
    for (int i = 1; i <= opens; ++i)
        expected.add (takeName (i));
    EXPECT_EQ (saved.joinIntoString (" "), expected.joinIntoString (" "));
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedSaveAs, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& info) { return formatArgument (info.param).toStdString(); });

} // namespace hosted_save_as_tests
