// The shipped VST3's editor in the test host, with real pointer and key events:
// "Save as..." while another process keeps the preset library locked shows the busy box, and
// once it is closed the next click on the editor reaches the host.

#include "hosts/TestHostRun.h"
#include "helpers/BuildPaths.h"
#include "helpers/DisplayLock.h"

#include "platform/UserFolders.h"
#include "util/ProcessLock.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_busy_save_tests
{

namespace
{
using namespace quillmarsh;
using namespace quillmarsh::test;

// Where the controls sit in the editor's full layout (1000 x 600), in its own pixels: the
// preset dropdown, the name window's OK and the busy box's OK (both boxes centred on the
// editor) and BYPASS.
constexpr const char* presetDropdown = "275,17";
constexpr const char* nameWindowOk = "423,370";
constexpr const char* busyBoxOk = "500,369";
constexpr const char* bypassButton = "176,580";
// The step that clicks BYPASS, counted from 1 in the steps below.
constexpr const char* bypassStep = "10";

TEST (HostedBusySave, AfterTheBusyBoxTheNextClickReachesTheHost)
{
    const auto format = formatArgument (HostedFormat::vst3);
    const auto picture = juce::File (build_paths::binaryDir()).getChildFile ("looks/hosts").getChildFile (format + "-save-as-busy.png");
    picture.getParentDirectory().createDirectory();

    const auto userFolder = UserFolders::userPresetsFolder();
    ASSERT_TRUE (userFolder.createDirectory().wasOk());
    const ProcessLock elsewhere (ProcessLock::lockFileFor (userFolder), 0);
    ASSERT_TRUE (elsewhere.isHeld());

    // The menu opens on its current row: four steps up from there is "Save as...".
    const DisplayLock turn;
    const auto run = runTestHost (HostedFormat::vst3,
                                  { "--print-only", "--open-editor", "--log-traffic", "--click", presetDropdown, "--key", "Up", "--key", "Up",
                                    "--key", "Up", "--key", "Up", "--key", "Return", "--click", nameWindowOk, "--grab",
                                    picture.getFullPathName(), "--click", busyBoxOk, "--click", bypassButton },
                                  freshTestFolder ("hosted-busy-save-" + format));
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_TRUE (run.errors.contains ("Preset not saved: another program kept the preset library busy: My Preset")) << run.summary();
    EXPECT_EQ (run.heard (bypassStep)["bypass"], "begin value end") << run.summary();
    EXPECT_TRUE (userFolder.findChildFiles (juce::File::findFiles, true, "*.qmp").isEmpty());
}
} // namespace

} // namespace hosted_busy_save_tests
