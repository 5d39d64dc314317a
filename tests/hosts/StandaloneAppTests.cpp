// The shipped stand-alone app with a window manager (openbox) on the display, driven from outside
// by real clicks and keys as a person uses it: a name typed right after "Save as..." is the name
// saved, twenty times in a row, and the values typed into knobs' boxes are the values the app
// keeps when it is closed.

#include "hosts/AppWindow.h"
#include "hosts/TestHostRun.h"
#include "hosts/WindowManager.h"
#include "helpers/BuildPaths.h"
#include "helpers/DisplayLock.h"

#include "platform/UserFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <memory>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace standalone_app_tests
{

namespace
{
using namespace quillmarsh;
using namespace quillmarsh::test;

constexpr int appExitTimeoutMs = 30000;
constexpr int appLogPollMs = 50;
// The keys follow an opened box at once, as a quick person's do.
constexpr int boxPollMs = 2;
constexpr int appStartTimeoutMs = 60000;
constexpr int opens = 20;

// The editor's full layout, which the app's window holds at its bottom between equal borders
// (a title bar and a notice above it).
constexpr int editorWidth = 1000, editorHeight = 600;
// Where things sit in that layout, in its own pixels: the preset dropdown, a point its open list
// covers, a point it never covers (a long list opens over the dropdown itself), a point only the
// name window covers (400 x 200, centred) and the "Preset Saved" box's OK.
const juce::Point<int> presetDropdown { 275, 17 }, presetList { 275, 60 }, besideList { 900, 100 }, nameWindowTop { 500, 210 },
                       savedBoxOk { 500, 347 };

// The app, started as a user starts it, on the test's display under a window manager; its
// settings and presets are the test's private HOME's, emptied first.
class RunningApp
{
public:
    explicit RunningApp (const juce::String& name) : folder (freshTestFolder ("standalone-" + name))
    {
        settingsFile().deleteFile();
        UserFolders::userPresetsFolder().deleteRecursively();
        manager = std::make_unique<WindowManager> (folder);
        if (manager->failure.isNotEmpty())
        {
            failure = manager->failure;
            return;
        }
        const auto program = juce::File (build_paths::artefactsDir()).getChildFile ("Standalone/Quillmarsh");
        app = std::make_unique<SpawnedProcess> (SpawnedProcess::Spec {
            { program.getFullPathName().toStdString() },
            {},
            folder.getChildFile ("out.txt"),
            folder.getChildFile ("err.txt") });
        if (! app->started())
        {
            failure = app->startError();
            return;
        }
        window = std::make_unique<AppWindow> (app->processId());
        if (window->awaitShown (failure) && ! awaitStartedUp())
            failure = "the app did not finish starting";
        if (failure.isNotEmpty())
            failure << "\n" << window->describeWindows();
    }

    // A point of the editor's own layout on the screen.
    [[nodiscard]] juce::Point<int> at (juce::Point<int> inEditor) const
    {
        const auto bounds = window->screenBounds();
        const int border = (bounds.getWidth() - editorWidth) / 2;
        return { bounds.getX() + border + inEditor.x, bounds.getBottom() - border - editorHeight + inEditor.y };
    }

    // Closes the app as its close button does and waits for it to end: it saves its state then.
    [[nodiscard]] bool closeAndAwaitExit()
    {
        window->closeThroughWindowManager();
        const auto ended = app->waitForExit (appExitTimeoutMs);
        return ended && ended->succeeded();
    }

    // The value of one parameter in the state the app saved when it closed.
    [[nodiscard]] juce::String savedValue (const juce::String& id) const
    {
        const auto settings = juce::parseXML (settingsFile());
        if (settings == nullptr)
            return "no settings";
        juce::MemoryBlock state;
        for (const auto* value : settings->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == "filterState")
                state.fromBase64Encoding (value->getStringAttribute ("val"));
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        if (xml == nullptr)
            return "no saved state";
        for (const auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
            if (parameter->getStringAttribute ("id") == id)
                return parameter->getStringAttribute ("value");
        return "not saved";
    }

    // Waits until the app's log tells of a knob's box opened more times than the count given:
    // keys typed before it opens have no box to go to.
    [[nodiscard]] bool awaitBoxesOpened (int count) const
    {
        const auto opened = [this] {
            int lines = 0;
            for (const auto& line : juce::StringArray::fromLines (folder.getChildFile ("err.txt").loadFileAsString()))
                lines += line.contains ("Knob double-clicked: entering value input mode") ? 1 : 0;
            return lines;
        };
        for (int waited = 0; waited < appStartTimeoutMs && app->isRunning(); waited += boxPollMs)
        {
            if (opened() > count)
                return true;
            juce::Thread::sleep (boxPollMs);
        }
        return false;
    }

    // The values the knobs' boxes committed, in order, from the app's log.
    [[nodiscard]] juce::String committedValues() const
    {
        juce::StringArray values;
        for (const auto& line : juce::StringArray::fromLines (folder.getChildFile ("err.txt").loadFileAsString()))
            if (line.contains ("Knob value set to: "))
                values.add (line.fromFirstOccurrenceOf ("Knob value set to: ", false, false).trim());
        return values.joinIntoString (" ");
    }

    [[nodiscard]] juce::String log() const
    {
        return folder.getChildFile ("err.txt").loadFileAsString().getLastCharacters (8000);
    }

    const juce::File folder;
    juce::String failure; // empty once the app runs, shows its window and has finished starting
    std::unique_ptr<AppWindow> window;

private:
    [[nodiscard]] static juce::File settingsFile()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Quillmarsh.settings");
    }

    // The editor's last start-up step writes its hint count to the app's log, its standard error.
    [[nodiscard]] bool awaitStartedUp()
    {
        for (int waited = 0; waited < appStartTimeoutMs && app->isRunning(); waited += appLogPollMs)
        {
            if (log().contains (" hints registered"))
                return true;
            juce::Thread::sleep (appLogPollMs);
        }
        return false;
    }

    // Real input belongs to one test process at a time.
    const DisplayLock turn;
    std::unique_ptr<WindowManager> manager;
    std::unique_ptr<SpawnedProcess> app;
};

[[nodiscard]] juce::String takeName (int i)
{
    return "t" + juce::String (i).paddedLeft ('0', 2);
}
} // namespace

TEST (StandaloneApp, TheNameTypedRightAfterSaveAsIsSavedTwentyTimesUnderAWindowManager)
{
    RunningApp app ("save-as");
    ASSERT_TRUE (app.failure.isEmpty()) << app.failure << "\n" << app.log();
    auto& window = *app.window;

    // The menu opens on its current row: four steps up from there is "Save as...". The name is
    // typed as soon as its window shows; the boxes the save shows afterwards are waited for.
    for (int i = 1; i <= opens; ++i)
    {
        window.click (app.at (presetDropdown));
        // Keys only: a list long enough to open over the dropdown would take the row under a
        // resting pointer for its current one.
        window.moveTo (app.at (besideList));
        ASSERT_TRUE (window.awaitCovered (app.at (presetList), true))
            << "open " << i << ": the preset list did not open\n" << window.describeWindows();
        ASSERT_TRUE (window.awaitActiveAt (app.at (besideList))) << "open " << i << ": the app's window is not the active one";
        for (int up = 0; up < 4; ++up)
            window.key ("Up");
        window.key ("Return");
        ASSERT_TRUE (window.awaitCovered (app.at (nameWindowTop), true))
            << "open " << i << ": no name window\n" << window.describeWindows() << app.log();
        window.type (takeName (i));
        window.key ("Return");
        ASSERT_TRUE (window.awaitCovered (app.at (nameWindowTop), false)) << "open " << i << ": the name window stayed\n" << app.log();
        ASSERT_TRUE (window.awaitCovered (app.at (savedBoxOk), true))
            << "open " << i << ": no box after the save\n" << window.describeWindows() << app.log();
        ASSERT_TRUE (window.awaitActiveAt (app.at (savedBoxOk)))
            << "open " << i << ": the box after the save is not the active window\n" << window.describeWindows();
        window.click (app.at (savedBoxOk));
        ASSERT_TRUE (window.awaitCovered (app.at (savedBoxOk), false)) << "open " << i << ": the box after the save stayed\n" << app.log();
    }

    juce::StringArray saved, expected;
    for (const auto& file : UserFolders::userPresetsFolder().findChildFiles (juce::File::findFiles, true, "*.qmp"))
        saved.add (file.getFileNameWithoutExtension());
    saved.sort (false);
    for (int i = 1; i <= opens; ++i)
        expected.add (takeName (i));
    EXPECT_EQ (saved.joinIntoString (" "), expected.joinIntoString (" "));
    EXPECT_TRUE (app.closeAndAwaitExit()) << app.log();
}

// A box left open ("Cannot Delete"), then "Save as...": the name window is the window on top, and
// the name typed into it and a click on its OK save the preset.
TEST (StandaloneApp, ANameWindowOpenedWhileABoxIsUpTakesTheClicksAndKeys)
{
    // The middle of the editor, which its boxes cover; a point the "Cannot Delete" box (480 x 240,
    // centred) covers and the name window does not; the name window's field and its OK.
    const juce::Point<int> middle { 500, 300 }, boxOnly { 270, 190 }, nameField { 475, 320 }, nameOk { 422, 370 };

    RunningApp app ("boxes");
    ASSERT_TRUE (app.failure.isEmpty()) << app.failure << "\n" << app.log();
    auto& window = *app.window;
    // From the menu's current row "Delete preset..." is three rows up, "Save as..." four.
    const auto chooseAction = [&] (int rowsUp) {
        window.click (app.at (presetDropdown));
        window.moveTo (app.at (besideList));
        ASSERT_TRUE (window.awaitCovered (app.at (presetList), true)) << "the preset list did not open\n" << window.describeWindows();
        ASSERT_TRUE (window.awaitActiveAt (app.at (besideList))) << "the app's window is not the active one";
        for (int up = 0; up < rowsUp; ++up)
            window.key ("Up");
        window.key ("Return");
    };

    chooseAction (3);
    ASSERT_TRUE (window.awaitCovered (app.at (middle), true)) << "no box\n" << window.describeWindows() << app.log();
    chooseAction (4);
    // The box goes as the name window comes: the keys and the click wait for the name window.
    ASSERT_TRUE (window.awaitCovered (app.at (boxOnly), false)) << "the box stayed\n" << window.describeWindows();
    ASSERT_TRUE (window.awaitCovered (app.at (nameField), true)) << "no name window\n" << window.describeWindows();
    ASSERT_TRUE (window.awaitActiveAt (app.at (nameField))) << "the window over the editor is not the active one\n"
                                                           << window.describeWindows();
    window.type ("boxed");
    window.click (app.at (nameOk));
    ASSERT_TRUE (window.awaitCovered (app.at (nameWindowTop), false)) << "the name window stayed\n" << window.describeWindows() << app.log();
    ASSERT_TRUE (window.awaitCovered (app.at (savedBoxOk), true)) << "no box after the save\n" << window.describeWindows() << app.log();
    ASSERT_TRUE (window.awaitActiveAt (app.at (savedBoxOk))) << window.describeWindows();
    window.click (app.at (savedBoxOk));
    EXPECT_TRUE (window.awaitCovered (app.at (savedBoxOk), false)) << "a box stayed\n" << window.describeWindows() << app.log();
    EXPECT_TRUE (UserFolders::userPresetsFolder().getChildFile ("boxed.qmp").existsAsFile()) << app.log();
    EXPECT_TRUE (app.closeAndAwaitExit()) << app.log();
}

TEST (StandaloneApp, TheValuesTypedIntoKnobsBoxesAreKeptUnderAWindowManager)
{
    struct Entry
    {
        juce::Point<int> knob; // in the editor's full layout: the knob row's slots 1 to 7
        const char* id;
        const char* typed;
    };
    // Each knob once, so the state the app keeps shows every one of them.
    const Entry entries[] { { { 188, 533 }, "threshold", "-25" }, { { 257, 533 }, "range", "-45" },
                            { { 326, 533 }, "attack", "7" },       { { 464, 533 }, "hysteresis", "-3" },
                            { { 533, 533 }, "hold", "120" },       { { 602, 533 }, "release", "250" } };

    RunningApp app ("value-box");
    ASSERT_TRUE (app.failure.isEmpty()) << app.failure << "\n" << app.log();
    // Each value is typed as a person coming back from another program does: a double-click
    // on the inactive app, then the keys as soon as the app's window is the active one and the
    // box shows (the manager holds the click back while it activates the window; keys typed
    // before the app has the click have no box to go to).
    int opened = 0;
    for (const auto& entry : entries)
    {
        ASSERT_TRUE (app.window->activateAnotherWindow()) << entry.id;
        app.window->doubleClick (app.at (entry.knob));
        ASSERT_TRUE (app.window->awaitActiveAt (app.at (besideList))) << entry.id << ": the app's window did not become active";
        ASSERT_TRUE (app.awaitBoxesOpened (opened++)) << entry.id << ": no box opened\n" << app.log();
        app.window->type (entry.typed);
        app.window->key ("Return");
    }
    ASSERT_TRUE (app.closeAndAwaitExit()) << app.log();

    for (const auto& entry : entries)
        EXPECT_NEAR (app.savedValue (entry.id).getFloatValue(), juce::String (entry.typed).getFloatValue(), 0.001f)
            << entry.id << "\n" << app.log();
}

TEST (StandaloneApp, TheValuesTypedAtOnceAfterADoubleClickFromAnotherWindowAreKeptOnTheirKnobs)
{
    struct Entry
    {
        juce::Point<int> knob; // in the editor's full layout: the knob row's slots 2 and 3
        const char* id;
        const char* typed;
    };
    const juce::Point<int> threshold { 188, 533 }, range { 257, 533 };
    // Two knobs by turns, so a value that lands on the other knob, or an old value kept, shows.
    const Entry entries[] { { threshold, "threshold", "-25" }, { range, "range", "-30" },  { threshold, "threshold", "-40" },
                            { range, "range", "-45" },         { threshold, "threshold", "-50" }, { range, "range", "-35" } };

    RunningApp app ("value-box-at-once");
    ASSERT_TRUE (app.failure.isEmpty()) << app.failure << "\n" << app.log();
    // Each value as a person coming back from another program types it: a double-click on the
    // inactive app and the keys at once, as soon as the box shows.
    int opened = 0;
    for (const auto& entry : entries)
    {
        ASSERT_TRUE (app.window->activateAnotherWindow()) << entry.id;
        app.window->doubleClick (app.at (entry.knob), false);
        ASSERT_TRUE (app.awaitBoxesOpened (opened++)) << entry.id << ": no box opened\n" << app.log();
        app.window->type (entry.typed);
        app.window->key ("Return");
    }
    ASSERT_TRUE (app.closeAndAwaitExit()) << app.log();

    // Every value typed was committed as typed, and the last one into each knob's box is the one kept.
    juce::StringArray typed;
    for (const auto& entry : entries)
        typed.add (entry.typed);
    EXPECT_EQ (app.committedValues(), typed.joinIntoString (" ")) << app.log();
    EXPECT_NEAR (app.savedValue ("threshold").getFloatValue(), -50.0f, 0.001f) << app.log();
    EXPECT_NEAR (app.savedValue ("range").getFloatValue(), -35.0f, 0.001f) << app.log();
}

} // namespace standalone_app_tests
