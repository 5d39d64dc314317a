// The shipped VST3's and LV2's editor in the test host, with real clicks and keys and the
// host's own parameter writes: each UNDO click brings back one state the user saw, a loaded
// preset among the host's writes too, with its name, and past the writes of a lane in Play,
// flat or moving, with one UNDO; a reopened editor (and a reopened session) names the
// preset that runs, and steps and saves from it, one preset a click on ">" however the keys
// typed next are held up; deleting a preset that another program has renamed, rewritten or
// moved away says so and takes its row away.

#include "hosts/TestHostRun.h"
#include "helpers/BuildPaths.h"
#include "helpers/DisplayLock.h"
#include "hosts/WindowManager.h"

#include "editor/EditorLayout.h"
#include "platform/UserFolders.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_preset_name_tests
{

namespace
{
using namespace quillmarsh;
using namespace quillmarsh::test;
namespace layout = quillmarsh::editorlayout;

// A new instance's threshold, and the preset bar's items in the editor's full layout.
constexpr float thresholdAtStart = -12.0f;
constexpr int undoItem = 1, dropdownItem = 5, nextItem = 7;
// The dropdown's menu opens on its current row; Up from there wraps to the action rows.
constexpr int upsToDelete = 3, upsToSave = 5, upsToLastUserPreset = 6;
constexpr int otherProgramLimitMs = 60000;

juce::String at (juce::Point<int> p) { return juce::String (p.x) + "," + juce::String (p.y); }
juce::String item (int index) { return at (layout::rowALeft (false)[(size_t) index].getCentre()); }
// A point the dropdown's open menu covers.
juce::String menuPoint() { return at (layout::rowALeft (false)[(size_t) dropdownItem].getCentre().translated (0, 45)); }

juce::StringArray chooseFromDropdown (int ups)
{
    juce::StringArray steps { "--click", item (dropdownItem), "--await-covered", menuPoint() };
    for (int i = 0; i < ups; ++i)
        steps.addArray ({ "--key", "Up" });
    steps.addArray ({ "--key", "Return", "--await-uncovered", menuPoint() });
    return steps;
}

juce::File userFolder() { return UserFolders::userPresetsFolder(); }

// A user preset file as the editor's "Save as..." writes one.
juce::File writeUserPreset (const juce::String& name, float threshold, float range)
{
    userFolder().createDirectory();
    juce::XmlElement xml ("PRESET");
    xml.setAttribute ("name", name);
    xml.setAttribute ("category", "User");
    xml.setAttribute ("threshold", threshold);
    xml.setAttribute ("range", range);
    const auto file = userFolder().getChildFile (presets::fileNameFor (name) + ".qmp");
    EXPECT_TRUE (file.replaceWithText (xml.toString()));
    return file;
}

// Only the presets a test writes: the step list is the factory presets, then these.
void emptyUserFolder()
{
    userFolder().deleteRecursively();
    userFolder().createDirectory();
}

// The value the host heard last for a parameter during a step, if it heard one.
std::optional<float> lastValueHeard (const TestHostRun& run, int step, const juce::String& id)
{
    const auto line = run.lineStartingWith ("heard " + juce::String (step) + " " + id + " ");
    if (! line.contains ("value="))
        return std::nullopt;
    return line.fromLastOccurrenceOf ("value=", false, false).upToFirstOccurrenceOf (" ", false, false).getFloatValue();
}

// The "from" and "to" names of each step of "<" and ">", in order, from the plug-in's log.
std::vector<std::pair<juce::String, juce::String>> presetSteps (const juce::String& log)
{
    std::vector<std::pair<juce::String, juce::String>> steps;
    for (const auto& line : juce::StringArray::fromLines (log))
        if ((line.startsWith ("loadNextPreset: '") || line.startsWith ("loadPreviousPreset: '")) && line.contains ("' to '"))
            steps.emplace_back (line.fromFirstOccurrenceOf ("'", false, false).upToFirstOccurrenceOf ("'", false, false),
                                line.fromFirstOccurrenceOf ("' to '", false, false).upToFirstOccurrenceOf ("'", false, false));
    return steps;
}

juce::File looksFolder()
{
    auto folder = juce::File (build_paths::binaryDir()).getChildFile ("looks/presets");
    folder.createDirectory();
    return folder;
}

class HostedPresetName : public ::testing::TestWithParam<HostedFormat>
{
protected:
    [[nodiscard]] juce::String format() const { return formatArgument (GetParam()); }

    // The steps given, then a picture of what they left and "Save preset", in one run.
    [[nodiscard]] TestHostRun runThenPictureAndSave (juce::StringArray steps, const juce::File& picture, const juce::File& folder) const
    {
        steps.addArray ({ "--grab", picture.getFullPathName() });
        steps.addArray (chooseFromDropdown (upsToSave));
        const DisplayLock turn;
        return runTestHost (GetParam(), steps, folder);
    }
};
} // namespace

// Opened at -12; the host writes -20; the user loads U1 (-30 / -40); the host writes -25. Each
// UNDO click then brings back one of the states shown, newest first: U1, -20 / 0, -12. Back
// before the load no preset is named, and "Save preset" leaves U1's file as it was.
TEST_P (HostedPresetName, EachUndoBringsBackOneStateShownAroundALoadAmongTheHostsWrites)
{
    const auto folder = freshTestFolder ("hosted-undo-load-" + format());
    emptyUserFolder();
    const auto u1 = writeUserPreset ("U1", -30.0f, -40.0f);
    const auto u1Content = u1.loadFileAsString();

    juce::StringArray options { "--print-only", "--open-editor", "--log-traffic", "--host-write", "threshold=-20" };
    options.addArray (chooseFromDropdown (upsToLastUserPreset));
    options.addArray ({ "--host-write", "threshold=-25", "--move", item (undoItem) });
    const int firstUndo = (options.size() - 3) / 2 + 1; // the three flags take no value; each step one
    for (int i = 0; i < 3; ++i)
        options.addArray ({ "--click", item (undoItem) });
    const auto picture = folder.getChildFile (format() + "-after-undo-past-the-load.png");
    const auto run = runThenPictureAndSave (options, picture, folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    ASSERT_TRUE (run.errors.contains ("Preset loaded from ValueTree: U1")) << run.summary();

    struct Undone
    {
        const char* shown;
        float threshold;
        std::optional<float> range; // nothing: the step leaves it as it is
    };
    // U1's range is still the range when its UNDO comes: only the threshold moves back.
    const Undone undone[] = { { "U1", -30.0f, {} }, { "-20 / 0", -20.0f, 0.0f }, { "as opened", thresholdAtStart, {} } };
    for (int i = 0; i < 3; ++i)
    {
        const int step = firstUndo + i;
        EXPECT_NEAR (lastValueHeard (run, step, "threshold").value_or (1.0f), undone[i].threshold, 0.01f)
            << "UNDO " << (i + 1) << " should bring back " << undone[i].shown;
        if (undone[i].range)
        {
            EXPECT_NEAR (lastValueHeard (run, step, "range").value_or (1.0f), *undone[i].range, 0.01f)
                << "UNDO " << (i + 1) << " should bring back " << undone[i].shown;
        }
    }
    EXPECT_NEAR (run.valueOf ("threshold").value_or (0.0f), thresholdAtStart, 0.01f);

    EXPECT_TRUE (run.errors.contains ("savePreset: Extracted preset name = 'Default'")) << run.summary();
    EXPECT_FALSE (run.errors.contains ("Preset saved successfully: U1")) << "U1 took a state that was never U1";
    EXPECT_EQ (u1.loadFileAsString(), u1Content);
    picture.copyFileTo (looksFolder().getChildFile (picture.getFileName()));
}

// THRESHOLD under an automation lane in Play at -20: the host writes -20 back at once after the
// load and after each UNDO. The second UNDO still reaches the state before the load for RANGE,
// which the lane does not hold.
TEST_P (HostedPresetName, ALaneInPlayWritingBackAfterEachUndoDoesNotHoldUndoAtTheLoad)
{
    const auto folder = freshTestFolder ("hosted-undo-lane-" + format());
    emptyUserFolder();
    const auto u1 = writeUserPreset ("U1", -30.0f, -40.0f);
    const auto u1Content = u1.loadFileAsString();
    const juce::StringArray laneWritesBack { "--host-write", "threshold=-20" };

    juce::StringArray options { "--print-only", "--open-editor" };
    options.addArray (laneWritesBack);
    options.addArray (chooseFromDropdown (upsToLastUserPreset));
    options.addArray (laneWritesBack);
    for (int i = 0; i < 2; ++i)
    {
        options.addArray ({ "--click", item (undoItem), "--await-log", "Undo successful" });
        options.addArray (laneWritesBack);
    }
    const auto picture = folder.getChildFile (format() + "-undo-past-the-load-under-a-lane.png");
    const auto run = runThenPictureAndSave (options, picture, folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    ASSERT_TRUE (run.errors.contains ("Preset loaded from ValueTree: U1")) << run.summary();
    EXPECT_NEAR (run.valueOf ("range").value_or (1.0f), 0.0f, 0.01f) << "the second UNDO only undid the lane's write";
    EXPECT_NEAR (run.valueOf ("threshold").value_or (0.0f), -20.0f, 0.01f);
    EXPECT_TRUE (run.errors.contains ("savePreset: Extracted preset name = 'Default'")) << run.summary();
    EXPECT_EQ (u1.loadFileAsString(), u1Content);
    picture.copyFileTo (looksFolder().getChildFile (picture.getFileName()));
}

// A lane in Play holds THRESHOLD: before every block the host writes the lane's value, the
// same each time or moving a little each block, and goes on through the load of U1 (-30 / -40)
// over RANGE -60 and the UNDO after it. That one UNDO brings RANGE, which no lane holds, back
// to -60; THRESHOLD stays the lane's, and "Save preset" leaves U1's file as it was.
TEST_P (HostedPresetName, OneUndoPassesALoadWhileALaneInPlayHoldsThreshold)
{
    struct Lane
    {
        const char* name;
        float stepPerBlock; // dB
    };
    const Lane lanes[] = { { "flat", 0.0f }, { "sloped", 0.005f } };
    constexpr float laneStart = -20.0f, laneSweep = 2.0f, rangeBefore = -60.0f;
    for (const auto& lane : lanes)
    {
        SCOPED_TRACE (lane.name);
        const auto folder = freshTestFolder ("hosted-undo-under-" + juce::String (lane.name) + "-lane-" + format());
        emptyUserFolder();
        const auto u1 = writeUserPreset ("U1", -30.0f, -40.0f);
        const auto u1Content = u1.loadFileAsString();

        juce::StringArray options { "--print-only", "--set", "range=" + juce::String (rangeBefore), "--host-lane",
                                    "threshold=" + juce::String (laneStart) + "," + juce::String (lane.stepPerBlock) };
        options.addArray (chooseFromDropdown (upsToLastUserPreset));
        options.addArray ({ "--await-log", "Preset loaded from ValueTree: U1", "--move", item (undoItem) });
        options.addArray ({ "--click", item (undoItem), "--await-log", "Undo successful", "--move", item (dropdownItem) });
        const auto picture = folder.getChildFile (format() + "-undo-past-the-load-under-a-" + lane.name + "-lane.png");
        const auto run = runThenPictureAndSave (options, picture, folder);
        ASSERT_TRUE (run.status.succeeded()) << run.summary();
        EXPECT_NEAR (run.valueOf ("range").value_or (1.0f), rangeBefore, 0.01f) << "one UNDO left the load's RANGE";
        const auto threshold = run.valueOf ("threshold").value_or (1.0f);
        EXPECT_TRUE (threshold >= laneStart - 0.01f && threshold <= laneStart + laneSweep + 0.01f)
            << "THRESHOLD " << threshold << " is not the lane's";
        EXPECT_TRUE (run.errors.contains ("savePreset: Extracted preset name = 'Default'")) << run.summary();
        EXPECT_EQ (u1.loadFileAsString(), u1Content);
        picture.copyFileTo (looksFolder().getChildFile (picture.getFileName()));
    }
}

// The host closes the editor and opens it again (as it does whenever the user closes the
// plug-in's window), or opens the saved session anew: the editor goes on from the preset that
// runs. ">" moves on from it, and "Save preset" saves the user preset, not a factory one.
TEST_P (HostedPresetName, AReopenedEditorAndSessionGoOnFromThePresetThatRuns)
{
    const auto folder = freshTestFolder ("hosted-preset-name-" + format());
    const auto session = folder.getChildFile ("session.state");
    const juce::StringArray reopen { "--close-editor", "--reopen-editor" };

    struct Case
    {
        const char* what;
        juce::StringArray first;  // loads a preset and leaves it running
        juce::StringArray second; // a second host run on the saved session; empty: none
        juce::StringArray last;   // after the editor (or the session) opened again
        const char* stepsFrom;    // the preset the last ">" should step from; empty: no step
        float savedThreshold;     // the threshold "Save preset" should write into Mine; 0: no save
    };
    const auto then = [&reopen] (juce::StringArray steps, const juce::StringArray& more) {
        steps.addArray (reopen);
        steps.addArray (more);
        return steps;
    };
    const auto grab = [&folder, this] (const char* name) {
        return juce::StringArray { "--grab", folder.getChildFile (format() + "-" + name + ".png").getFullPathName() };
    };
    auto saveMine = grab ("reopened-on-user-preset");
    saveMine.addArray (chooseFromDropdown (upsToSave));
    auto nextAfter = [&grab] (const char* picture) {
        auto steps = grab (picture);
        steps.addArray ({ "--click", item (nextItem) });
        return steps;
    };
    const auto loadMine = chooseFromDropdown (upsToLastUserPreset);
    const auto andThen = [] (juce::StringArray steps, const juce::StringArray& more) {
        steps.addArray (more);
        return steps;
    };
    const Case cases[] = {
        { "factory preset, editor reopened", { "--click", item (nextItem) }, {}, then ({}, nextAfter ("reopened-on-factory-preset")),
          "?", 0.0f },
        { "user preset changed, editor reopened, saved", andThen (loadMine, { "--host-write", "threshold=-33" }), {},
          then ({}, saveMine), "", -33.0f },
        { "user preset, editor reopened", loadMine, {}, then ({}, { "--click", item (nextItem) }), "Mine", 0.0f },
        { "user preset, session reopened", andThen (loadMine, { "--save-state", session.getFullPathName() }),
          { "--restore-state", session.getFullPathName() }, nextAfter ("reopened-session-on-user-preset"), "Mine", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        emptyUserFolder();
        const auto mine = writeUserPreset ("Mine", -30.0f, -40.0f);

        juce::StringArray options { "--print-only", "--open-editor" };
        options.addArray (c.first);
        if (c.second.isEmpty())
            options.addArray (c.last);

        const DisplayLock turn;
        auto run = runTestHost (GetParam(), options, folder);
        ASSERT_TRUE (run.status.succeeded()) << run.summary();
        auto log = run.errors;
        if (! c.second.isEmpty())
        {
            juce::StringArray again { "--print-only" };
            again.addArray (c.second);
            again.add ("--open-editor");
            again.addArray (c.last);
            run = runTestHost (GetParam(), again, folder);
            ASSERT_TRUE (run.status.succeeded()) << run.summary();
            log << run.errors;
        }

        const auto steps = presetSteps (log);
        if (juce::String (c.stepsFrom) == "?")
        {
            // From whatever factory preset the first ">" reached.
            ASSERT_EQ (steps.size(), 2u) << run.summary();
            EXPECT_EQ (steps[1].first, steps[0].second) << "the step after reopening went on from another preset";
            EXPECT_NE (steps[1].second, steps[0].second) << "the step after reopening loaded the same preset again";
        }
        else if (juce::String (c.stepsFrom).isNotEmpty())
        {
            ASSERT_TRUE (log.contains ("Preset loaded from ValueTree: Mine")) << run.summary();
            ASSERT_EQ (steps.size(), 1u) << run.summary();
            EXPECT_EQ (steps[0].first, c.stepsFrom) << "the step after reopening went on from another preset";
            EXPECT_NE (steps[0].second, c.stepsFrom);
        }
        if (c.savedThreshold != 0.0f)
        {
            const auto saved = juce::XmlDocument::parse (mine);
            ASSERT_NE (saved, nullptr);
            EXPECT_NEAR (saved->getDoubleAttribute ("threshold"), c.savedThreshold, 0.01) << "Mine was not saved";
            EXPECT_FALSE (log.contains ("Factory presets cannot be modified"));
        }
    }

    for (const auto& picture : folder.findChildFiles (juce::File::findFiles, false, "*.png"))
        picture.copyFileTo (looksFolder().getChildFile (picture.getFileName()));
}

// Another program renames the preset that runs (its name in the file), rewrites its file in
// place with another name, or moves the file away; then the user deletes the preset. Nothing
// is deleted, the user is told it was not found, and its row goes.
TEST_P (HostedPresetName, DeletingAPresetChangedByAnotherProgramSaysItWasNotFound)
{
    const auto folder = freshTestFolder ("hosted-delete-changed-" + format());
    const auto go = folder.getChildFile ("other-program-done");
    const auto renamed = folder.getChildFile ("renamed.qmp");
    const auto movedTo = folder.getChildFile ("moved-away.qmp");

    struct Case
    {
        const char* what;
        std::function<std::vector<std::string> (const juce::File& preset)> command;
        std::function<juce::File (const juce::File& preset)> keptAt; // where the file is afterwards
    };
    const auto program = [] (const char* name) { return SpawnedProcess::findProgram (name).value_or (name); };
    const Case cases[] = {
        { "renamed with sed -i",
          [&] (const juce::File& f) {
              return std::vector<std::string> { program ("sed"), "-i", "s/name=\"Mine\"/name=\"Yours\"/", f.getFullPathName().toStdString() };
          },
          [] (const juce::File& f) { return f; } },
        { "rewritten in place under another name",
          [&] (const juce::File& f) {
              return std::vector<std::string> { program ("cp"), renamed.getFullPathName().toStdString(), f.getFullPathName().toStdString() };
          },
          [] (const juce::File& f) { return f; } },
        { "moved away",
          [&] (const juce::File& f) {
              return std::vector<std::string> { program ("mv"), f.getFullPathName().toStdString(), movedTo.getFullPathName().toStdString() };
          },
          [&] (const juce::File&) { return movedTo; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        emptyUserFolder();
        go.deleteFile();
        movedTo.deleteFile();
        const auto mine = writeUserPreset ("Mine", -30.0f, -40.0f);
        {
            auto other = juce::parseXML (mine);
            other->setAttribute ("name", "Theirs");
            ASSERT_TRUE (renamed.replaceWithText (other->toString()));
        }
        const auto content = [&c, &mine] { return c.keptAt (mine).loadFileAsString(); };

        // The user loads Mine from the dropdown; the other program acts while the editor shows
        // it; then "Delete preset..."
        juce::StringArray options { "--print-only", "--open-editor" };
        options.addArray (chooseFromDropdown (upsToLastUserPreset));
        options.addArray ({ "--await-file", go.getFullPathName() });
        options.addArray (chooseFromDropdown (upsToDelete));
        options.addArray ({ "--grab", folder.getChildFile (format() + "-delete-after-other-program.png").getFullPathName() });

        // What the last case's run printed is no sign of this one's.
        const auto errors = folder.getChildFile ("testhost-err.txt");
        errors.deleteFile();

        const DisplayLock turn;
        std::optional<TestHostRun> run;
        std::thread host ([&] { run = runTestHost (GetParam(), options, folder); });

        // The other program's turn comes once the editor shows Mine.
        bool loaded = false;
        for (int waited = 0; waited < otherProgramLimitMs && ! loaded; waited += 10)
        {
            loaded = errors.loadFileAsString().contains ("Preset loaded from ValueTree: Mine");
            if (! loaded)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        std::optional<ExitStatus> changed;
        if (loaded)
        {
            SpawnedProcess other ({ c.command (mine), {}, folder.getChildFile ("other-out.txt"), folder.getChildFile ("other-err.txt") });
            changed = other.waitForExit (otherProgramLimitMs);
        }
        const auto changedContent = content();
        ASSERT_TRUE (go.create().wasOk());
        host.join();

        ASSERT_TRUE (loaded) << run->summary();
        ASSERT_TRUE (changed && changed->succeeded()) << c.what;
        ASSERT_TRUE (run->status.succeeded()) << run->summary();
        EXPECT_TRUE (run->errors.contains ("Preset no longer in the library: Mine")) << run->summary();
        EXPECT_FALSE (run->errors.contains ("Deleting user preset")) << "a delete was asked for";
        EXPECT_EQ (content(), changedContent) << "the changed file was touched";
        const auto picture = folder.getChildFile (format() + "-delete-after-other-program.png");
        picture.copyFileTo (looksFolder().getChildFile (juce::String (format() + "-delete-") + juce::File::createLegalFileName (c.what).replace (" ", "-") + ".png"));
    }
}

// Twenty times: the host closes the editor and opens it again, one click on ">", then, while a
// busy window manager holds the double-click on THRESHOLD, a value typed with Return. Each
// click steps exactly one preset, on from the one before: the keys typed while the manager
// held the click went to the window, and ">" had kept them from its click, so Return stepped
// again about a second later.
TEST_P (HostedPresetName, OneClickOnNextStepsOnePresetAfterEachReopen)
{
    constexpr int reopens = 20;
    const auto folder = freshTestFolder ("hosted-one-step-" + format());
    emptyUserFolder();

    const DisplayLock turn;
    const WindowManager manager (folder);
    ASSERT_TRUE (manager.failure.isEmpty()) << manager.failure;
    const auto wm = juce::String (manager.processId());

    juce::StringArray steps { "--print-only", "--open-editor", "--step-settle", "100" };
    for (int i = 0; i < reopens; ++i)
        steps.addArray ({ "--close-editor", "--reopen-editor", "--click", item (nextItem), "--await-log", "loadNextPreset: '",
                          "--stop-process", wm, "--double-click", "188,533", "--type", "-25", "--key", "Return",
                          "--continue-process", wm, "--await-log", "Knob double-clicked" });
    const auto run = runTestHost (GetParam(), steps, folder);
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    const auto stepped = presetSteps (run.errors);
    EXPECT_EQ ((int) stepped.size(), reopens) << "steps: " << juce::String ((int) stepped.size()) << "\n" << run.summary();
    for (size_t i = 1; i < stepped.size(); ++i)
        EXPECT_EQ (stepped[i].first, stepped[i - 1].second) << "step " << i << " did not go on from the one before";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPresetName, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& test) { return formatArgument (test.param).toStdString(); });

} // namespace hosted_preset_name_tests
