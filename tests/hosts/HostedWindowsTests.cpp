// The editor's windows in the test host with a window manager (openbox), on the shipped VST3 and
// LV2, driven by real clicks and keys: a window opened while a box is up stands above it and takes
// the clicks and keys; the info window opens over the editor, wherever the host's window is; the
// mini mode's floating windows on a 1366 x 768 screen cover neither each other nor the editor;
// once a box or window closes, the editor's shortcuts work again without a click into it.

#include "hosts/OwnDisplay.h"
#include "hosts/TestHostRun.h"
#include "hosts/WindowManager.h"
#include "helpers/BuildPaths.h"
#include "helpers/DisplayLock.h"

#include "editor/EditorLayout.h"
#include "platform/UserFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_windows_tests
{

namespace
{
using namespace quillmarsh;
using namespace quillmarsh::test;

// A person's pace between steps; menus and windows are waited for.
constexpr const char* stepSettleMs = "100";

// Where things sit in the editor's full layout (1000 x 600), in its own pixels: the preset
// dropdown and a point its open list covers; the middle, which the editor's boxes cover; the
// name window's field and OK (400 x 200, centred); the "Preset Saved" box's OK; the "!" button.
constexpr const char* presetDropdown = "275,17";
constexpr const char* presetList = "275,60";
constexpr const char* middle = "500,300";
// A point the "Cannot Delete" box (480 x 240, centred) covers and the name window does not.
constexpr const char* boxOnly = "270,190";
constexpr const char* nameField = "475,320";
constexpr const char* nameOk = "422,370";
constexpr const char* nameWindowTop = "500,210"; // a point only the name window covers
constexpr const char* savedBoxOk = "500,347";
constexpr const char* infoButton = "989,17";
// A bare spot of the editor's background, the "Parameters Copied" box's OK, and the Close of the
// editor's own dialog (480 x 240, centred).
constexpr const char* background = "500,580";
constexpr const char* copiedBoxOk = "500,362";
constexpr const char* dialogClose = "680,385";
// The mini layout (1000 x 180): MINI, and the ANALYZER, SIDECHAIN and UTILITY buttons, each with
// the middle of the spot its window takes on a 1366 x 768 screen (the host's window at 20,20),
// which the run waits for before the next click: three in a row, a gap apart.
constexpr const char* miniButton = "35,17";
constexpr std::pair<const char*, const char*> panelButtons[] { { "895,160", "588,430" }, { "840,160", "180,430" }, { "615,160", "996,430" } };

// The menu opens on its current row: from there "Delete preset..." is three rows up, "Save as..." four.
juce::StringArray chooseAction (int rowsUp)
{
    juce::StringArray steps { "--click", presetDropdown, "--await-covered", presetList };
    for (int i = 0; i < rowsUp; ++i)
        steps.addArray ({ "--key", "Up" });
    steps.addArray ({ "--key", "Return" });
    return steps;
}

// The "window <x>,<y> <w>x<h>" lines of --list-windows.
std::vector<juce::Rectangle<int>> listedWindows (const TestHostRun& run)
{
    std::vector<juce::Rectangle<int>> windows;
    for (const auto& line : run.lines)
    {
        if (! line.startsWith ("window "))
            continue;
        const auto fields = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("window ", false, false), " ", "");
        const auto at = juce::StringArray::fromTokens (fields[0], ",", "");
        const auto size = juce::StringArray::fromTokens (fields[1], "x", "");
        windows.push_back ({ at[0].getIntValue(), at[1].getIntValue(), size[0].getIntValue(), size[1].getIntValue() });
    }
    return windows;
}

juce::File picture (const juce::String& name)
{
    const auto folder = juce::File (build_paths::binaryDir()).getChildFile ("looks/windows");
    folder.createDirectory();
    return folder.getChildFile (name);
}
} // namespace

class HostedWindows : public ::testing::TestWithParam<HostedFormat>
{
};

// A box left open ("Cannot Delete"), then "Save as...": the name window is the window on top,
// and the name typed into it and a click on its OK save the preset. "Save preset" then answers
// with the same "Preset Saved" box, its OK in the same place.
TEST_P (HostedWindows, ANameWindowOpenedWhileABoxIsUpTakesTheClicksAndKeys)
{
    const auto format = formatArgument (GetParam());
    const auto folder = freshTestFolder ("hosted-boxes-" + format);
    const auto userFolder = UserFolders::userPresetsFolder();
    userFolder.deleteRecursively();

    juce::StringArray steps { "--print-only", "--open-editor", "--step-settle", stepSettleMs };
    steps.addArray (chooseAction (3));
    steps.addArray ({ "--await-covered", middle });
    steps.addArray (chooseAction (4));
    // The box goes as the name window comes: the keys and the click wait for the name window.
    steps.addArray ({ "--await-uncovered", boxOnly, "--await-covered", nameField, "--type", "boxed", "--click", nameOk,
                      "--await-uncovered", nameWindowTop, "--await-covered", savedBoxOk, "--grab-screen",
                      picture ("preset-saved-after-save-as-" + format + ".png").getFullPathName(), "--click", savedBoxOk,
                      "--await-uncovered", savedBoxOk });
    steps.addArray (chooseAction (5));
    steps.addArray ({ "--await-covered", savedBoxOk, "--grab-screen", picture ("preset-saved-after-save-preset-" + format + ".png").getFullPathName(),
                      "--click", savedBoxOk, "--await-uncovered", savedBoxOk });

    const DisplayLock turn;
    const WindowManager manager (folder);
    ASSERT_TRUE (manager.failure.isEmpty()) << manager.failure;
    const auto run = runTestHost (GetParam(), steps, folder);
    EXPECT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_TRUE (userFolder.getChildFile ("boxed.qmp").existsAsFile()) << run.summary();
    EXPECT_TRUE (run.errors.contains ("Preset saved successfully: boxed")) << run.summary();
}

// The editor well away from the screen's corner: the info window opens over it, its title bar
// on the screen, and Escape closes it.
TEST_P (HostedWindows, TheInfoWindowOpensOverTheEditorWhereverTheHostsWindowIs)
{
    const auto format = formatArgument (GetParam());
    const auto folder = freshTestFolder ("hosted-info-" + format);
    const juce::Rectangle<int> editor (160, 90, 1000, 600);

    const juce::StringArray steps { "--print-only", "--open-editor", "--step-settle", stepSettleMs, "--editor-at",
                                    juce::String (editor.getX()) + "," + juce::String (editor.getY()), "--click", infoButton,
                                    "--await-covered", middle, "--list-windows", "--grab-screen",
                                    picture ("info-window-over-editor-" + format + ".png").getFullPathName(), "--key", "Escape",
                                    "--await-uncovered", middle };

    const DisplayLock turn;
    const WindowManager manager (folder);
    ASSERT_TRUE (manager.failure.isEmpty()) << manager.failure;
    const auto run = runTestHost (GetParam(), steps, folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    // The info window's frame (400 x 500 inside, a title bar above) lies over the editor.
    const auto windows = listedWindows (run);
    const auto info = std::find_if (windows.begin(), windows.end(), [] (const auto& w) {
        return w.getWidth() >= 400 && w.getWidth() < 420 && w.getHeight() >= 500 && w.getHeight() < 560;
    });
    ASSERT_NE (info, windows.end()) << run.summary();
    EXPECT_TRUE (editor.contains (*info)) << info->toString() << " over " << editor.toString();
}

// On a 1366 x 768 screen, mini mode's three floating windows opened one after another, each a gap
// apart from the others and the editor.
TEST_P (HostedWindows, TheThreeFloatingWindowsOnA1366x768ScreenStandAGapApartFromEachOtherAndTheEditor)
{
    const auto format = formatArgument (GetParam());
    const auto folder = freshTestFolder ("hosted-floating-" + format);
    const juce::Rectangle<int> screen (1366, 768);

    juce::StringArray steps { "--print-only", "--open-editor", "--step-settle", stepSettleMs, "--click", miniButton };
    for (const auto& [button, window] : panelButtons)
        steps.addArray ({ "--click", button, "--await-covered", window });
    steps.addArray ({ "--list-windows", "--grab-screen", picture ("mini-floating-1366x768-" + format + ".png").getFullPathName() });

    const DisplayLock turn;
    const OwnDisplay display (screen.getWidth(), screen.getHeight(), folder);
    ASSERT_TRUE (display.failure.isEmpty()) << display.failure;
    const WindowManager manager (folder);
    ASSERT_TRUE (manager.failure.isEmpty()) << manager.failure;
    const auto run = runTestHost (GetParam(), steps, folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    ASSERT_TRUE (run.lines.contains ("editor after gestures 1000x180")) << run.summary();

    // The floating windows are 400 x 300, with no frame; the host's window holds the editor at
    // its mini size.
    const auto windows = listedWindows (run);
    std::vector<juce::Rectangle<int>> floating;
    for (const auto& w : windows)
        if (w.getWidth() == 400 && w.getHeight() == 300)
            floating.push_back (w);
    ASSERT_EQ (floating.size(), 3u) << run.summary();
    const auto host = std::find_if (windows.begin(), windows.end(), [] (const auto& w) { return w.getWidth() == 1000 && w.getHeight() == 180; });
    ASSERT_NE (host, windows.end()) << run.summary();

    for (size_t i = 0; i < floating.size(); ++i)
    {
        const auto& w = floating[i];
        const auto around = w.expanded (quillmarsh::editorlayout::floatingWindowGap);
        EXPECT_TRUE (screen.contains (w)) << w.toString();
        EXPECT_FALSE (around.intersects (*host)) << w.toString() << " by the editor " << host->toString();
        for (size_t j = i + 1; j < floating.size(); ++j)
            EXPECT_FALSE (around.intersects (floating[j])) << w.toString() << " and " << floating[j].toString();
    }
}

// Ctrl+C, the "Parameters Copied" box closed with Return and with a click on its OK, and the
// editor's own dialog ("Cannot Save") closed with its Close: each time the next shortcut reaches
// the editor. Between copy and paste the host moves THRESHOLD, and the paste puts it back.
TEST_P (HostedWindows, AfterABoxOrWindowClosesTheEditorHasTheKeysAgain)
{
    const auto format = formatArgument (GetParam());
    const auto folder = freshTestFolder ("hosted-keys-back-" + format);

    // Each round the host writes another value, and the paste waits until the plug-in has it: a
    // paste that came first would be written over by it.
    int hostWrites = 0;
    const auto copyAndPaste = [&hostWrites] (juce::StringArray closing) {
        const auto written = "threshold=" + juce::String (-30 - hostWrites++);
        juce::StringArray steps { "--key", "Control+c", "--await-covered", middle };
        steps.addArray (closing);
        steps.addArray ({ "--await-uncovered", middle, "--host-write", written, "--await-value", written, "--await-log",
                          written + "dB", "--key", "Control+v", "--await-value", "threshold=-12" });
        return steps;
    };
    juce::StringArray steps { "--print-only", "--open-editor", "--log-traffic", "--step-settle", stepSettleMs, "--click", background };
    steps.addArray (copyAndPaste ({ "--key", "Return" }));
    steps.addArray (copyAndPaste ({ "--click", copiedBoxOk }));
    // "Save preset" on the factory preset: the dialog says it cannot.
    steps.addArray (chooseAction (5));
    steps.addArray ({ "--await-covered", middle, "--click", dialogClose, "--await-uncovered", middle });
    steps.addArray (copyAndPaste ({ "--key", "Return" }));

    const DisplayLock turn;
    const WindowManager manager (folder);
    ASSERT_TRUE (manager.failure.isEmpty()) << manager.failure;
    const auto run = runTestHost (GetParam(), steps, folder);
    // Every paste was heard: a Ctrl+V or Ctrl+C lost after a box would have left a wait unmet.
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_TRUE (run.errors.contains ("savePreset: Extracted preset name = 'Default'")) << run.summary();
}

// The keys go back to the editor as a box or window closes, and no later: once the person clicks
// the host's window after the "Parameters Copied" box or the "Save as..." windows, or a host
// without a window manager gives its own window around the editor the keys, the editor does not
// take them back (looked at 40 ms and 300 ms on).
TEST_P (HostedWindows, OnceTheHostOrThePersonSendsTheKeysElsewhereAfterABoxTheEditorLeavesThemThere)
{
    const auto format = formatArgument (GetParam());
    const auto userFolder = UserFolders::userPresetsFolder();
    userFolder.deleteRecursively();

    // A title bar the window manager draws over the host's window, just above the editor.
    const juce::StringArray hostClicked { "--click", "500,-8", "--watch-focus" };
    juce::StringArray copiedBoxClosed { "--click", background, "--key", "Control+c", "--await-covered", middle };
    juce::StringArray savedAs { "--click", background };
    savedAs.addArray (chooseAction (4));
    savedAs.addArray ({ "--await-covered", nameField, "--type", "aside", "--key", "Return", "--await-uncovered", nameWindowTop,
                        "--await-covered", savedBoxOk, "--key", "Return", "--await-uncovered", savedBoxOk });

    for (const bool managed : { true, false })
    {
        if (! managed && GetParam() == HostedFormat::lv2)
            continue;
        const auto folder = freshTestFolder ("hosted-keys-left-" + format + (managed ? "-managed" : ""));
        // Without a manager on a server of its own: one that ended leaves the keys where none arrive.
        std::unique_ptr<OwnDisplay> fresh;
        if (! managed)
        {
            fresh = std::make_unique<OwnDisplay> (1280, 800, folder);
            ASSERT_TRUE (fresh->failure.isEmpty()) << fresh->failure;
        }
        juce::StringArray steps { "--print-only", "--open-editor", "--step-settle", stepSettleMs };
        steps.addArray (copiedBoxClosed);
        if (managed)
        {
            steps.addArray ({ "--click", copiedBoxOk, "--await-uncovered", middle });
            steps.addArray (hostClicked);
            steps.addArray (savedAs);
            steps.addArray (hostClicked);
        }
        else
        {
            steps.addArray ({ "--key", "Return", "--await-uncovered", middle, "--focus-host" });
        }

        const DisplayLock turn;
        std::unique_ptr<WindowManager> manager;
        if (managed)
        {
            manager = std::make_unique<WindowManager> (folder);
            ASSERT_TRUE (manager->failure.isEmpty()) << manager->failure;
        }
        const auto run = runTestHost (GetParam(), steps, folder);
        ASSERT_TRUE (run.status.succeeded()) << run.summary();
        // The host's own focus stays in its window; a click on its title bar leaves the keys with
        // the window manager's choice. Either way not in the editor.
        juce::StringArray seen;
        for (const auto& line : run.lines)
            if (line.startsWith ("focus after "))
                seen.add (line.replace (": elsewhere", ": host"));
        juce::StringArray wanted;
        for (int i = 0; i < (managed ? 2 : 1); ++i)
            wanted.addArray ({ "focus after 40 ms: host", "focus after 300 ms: host" });
        EXPECT_EQ (seen.joinIntoString ("\n"), wanted.joinIntoString ("\n")) << (managed ? "managed" : "unmanaged") << "\n" << run.summary();
    }
    EXPECT_TRUE (userFolder.getChildFile ("aside.qmp").existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedWindows, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& info) { return formatArgument (info.param).toStdString(); });

} // namespace hosted_windows_tests
