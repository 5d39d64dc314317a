// The A/B slot buttons under real clicks (what each holds, their colours, REVERSE after a
// recall) and stepping through factory and user presets.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/DialogResponder.h"
#include "helpers/LogCapture.h"
#include "helpers/XTestInput.h"

#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_slots_and_stepping_tests
{

using namespace quillmarsh::test;

namespace
{
using SlotButtons = PresetWorkflowTest;

struct Colours
{
    juce::uint32 aFill, aText, bFill, bText;
    bool aOn;
};

Colours coloursOf (PluginEditor& e)
{
    return { e.slotAButton.findColour (juce::TextButton::buttonColourId).getARGB(),
             e.slotAButton.findColour (juce::TextButton::textColourOffId).getARGB(),
             e.slotBButton.findColour (juce::TextButton::buttonColourId).getARGB(),
             e.slotBButton.findColour (juce::TextButton::textColourOffId).getARGB(), e.slotAButton.getToggleState() };
}

void expectColours (PluginEditor& e, Colours expected, const char* when)
{
    const auto c = coloursOf (e);
    EXPECT_EQ (c.aFill, expected.aFill) << when;
    EXPECT_EQ (c.aText, expected.aText) << when;
    EXPECT_EQ (c.bFill, expected.bFill) << when;
    EXPECT_EQ (c.bText, expected.bText) << when;
    EXPECT_EQ (c.aOn, expected.aOn) << when;
    EXPECT_EQ (e.slotBButton.getToggleState(), ! expected.aOn) << when;
}

constexpr juce::uint32 white = 0xffffffff, grey = 0xff808080;

TEST_F (SlotButtons, RealClicksCompareTwoSettingsWithTheirColours)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    auto& e = openEditor();
    const auto click = [&] (juce::Button& b) {
        input.click (b, b.getLocalBounds().getCentre());
        pumpMessages (60);
    };

    expectColours (e, { 0xff4a90e2, white, 0xff1a1a1a, grey, true }, "fresh");

    set ("threshold", -30.0f);
    click (e.slotBButton); // first visit: both slots take the live settings
    expectColours (e, { 0xff2a2a2a, white, 0xffe24a4a, white, false }, "B first visit");
    EXPECT_EQ (raw ("threshold"), -30.0f);

    set ("threshold", -45.0f);
    set ("reverse", 1.0f);
    click (e.slotAButton);
    expectColours (e, { 0xff4a90e2, white, 0xff2a2a2a, white, true }, "back to A");
    EXPECT_EQ (raw ("threshold"), -30.0f);
    EXPECT_FALSE (e.reverseButton.getToggleState()); // REVERSE shows the recalled setting
    EXPECT_FALSE (processor().reverseMode.load());

    click (e.slotBButton);
    EXPECT_EQ (raw ("threshold"), -45.0f);
    EXPECT_TRUE (e.reverseButton.getToggleState());
    EXPECT_TRUE (processor().reverseMode.load());
    EXPECT_EQ (e.reverseButton.findColour (juce::TextButton::buttonColourId),
               e.reverseButton.findColour (juce::TextButton::buttonOnColourId));

    // Copy: the other slot takes the live settings; the active one stays.
    set ("threshold", -12.0f);
    click (e.copySlotButton);
    click (e.slotAButton);
    EXPECT_EQ (raw ("threshold"), -12.0f);
}

TEST_F (SlotButtons, ALoadFillsTheActiveSlot)
{
    writeFullFixture();
    auto& e = openEditor();
    e.loadFactoryPreset ("Hard Gate");
    const auto loaded = raw ("threshold");
    e.handleSlotBClick();
    set ("threshold", loaded - 7.0f);
    e.handleSlotAClick();
    EXPECT_EQ (raw ("threshold"), loaded);
    e.handlePresetSelection ("Room Tone");
    e.handleSlotBClick();
    e.handleSlotAClick();
    EXPECT_EQ (raw ("threshold"), -44.0f);
}

//==============================================================================
using PresetStepping = PresetWorkflowTest;

TEST_F (PresetStepping, StepsThroughFactoryThenUserPresetsAndWraps)
{
    writeFullFixture();
    auto& e = openEditor();
    const auto factory = library().getFactoryPresetNames();
    const auto user = library().getUserPresetNames();
    ASSERT_TRUE (user.contains ("Room Tone")); // a file the preset list does not know
    ASSERT_TRUE (user.contains ("Legacy Pad"));

    struct Case
    {
        juce::String current;
        bool forward;
        juce::String expected;
    };
    const Case cases[] = {
        { user[user.size() - 1], true, factory[0] },
        { factory[0], false, user[user.size() - 1] },
        { "  vocal gate ", true, factory[factory.indexOf ("Vocal Gate") + 1] },
        { factory[25], true, user[0] },
        { "Deleted Long Ago", true, factory[1] },
        { "Deleted Long Ago", false, user[user.size() - 1] },
        { "", false, user[user.size() - 1] }, // empty counts as Default, the first entry
    };
    for (const auto& c : cases)
    {
        e.currentLoadedPresetName = c.current;
        e.setupPresetDropdown();
        c.forward ? e.loadNextPreset() : e.loadPreviousPreset();
        EXPECT_EQ (e.currentLoadedPresetName, c.expected) << c.current;
        EXPECT_EQ (e.presetDropdown.getText(), "Current: " + c.expected) << c.current;
    }

    // Every user preset loads on its step, file-only ones included.
    e.currentLoadedPresetName = factory[25];
    for (const auto& name : user)
    {
        set ("threshold", -1.0f);
        e.loadNextPreset();
        EXPECT_EQ (e.currentLoadedPresetName, name);
        EXPECT_NE (raw ("threshold"), -1.0f) << name;
    }
}

// Presets that no loader reads (two folders down, or named in a file that has gone) are
// stepped past in both directions, at most once around, without a failure box.
TEST_F (PresetStepping, StepsPastPresetsThatCannotBeLoaded)
{
    struct Case
    {
        const char* what;
        bool withFactory;
        juce::StringArray loadable; // user presets in the top folder
        juce::String start;
        juce::String steps;         // ">" and "<", one per step
        juce::StringArray expected; // the current name after each step
    };
    const juce::String first = "Default", last = "Vocal Reverse", beforeLast = "Vocal Gate";
    const Case cases[] = {
        { "wrap forward past the buried one", true, { "Alpha", "Beta" }, "Alpha", ">>>>", { "Beta", first, "Acoustic Guitar", "Ambient" } },
        { "wrap backward past the buried one", true, { "Alpha", "Beta" }, first, "<<<<", { "Beta", "Alpha", last, beforeLast } },
        { "only unloadable user presets", true, {}, last, "><<>", { first, last, beforeLast, last } },
        // Without factory presets the three stand-ins have no loader either.
        { "no factory presets", false, { "Alpha", "Beta" }, "Alpha", ">>><<<", { "Beta", "Alpha", "Beta", "Alpha", "Beta", "Alpha" } },
        { "no factory presets, one user preset", false, { "Alpha" }, "Alpha", "><", { "Alpha", "Alpha" } },
        { "nothing can be loaded", false, {}, "Gone", "><", { "Gone", "Gone" } },
    };
    const auto factory = library().getFactoryPresetNames();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TearDown();
        SetUp();
        writePreset ("Drums/Deep", "Buried", { { "threshold", "-33" } });
        for (const auto& name : c.loadable)
            writePreset ({}, name, { { "threshold", "-40" } });
        // The processor brings the factory presets back when it finds none, so they go after.
        auto& e = openEditor();
        if (! c.withFactory)
            for (const auto& name : factory)
                library().deletePreset (name);
        e.currentLoadedPresetName = c.start;
        e.setupPresetDropdown();

        DialogResponder dialogs;
        for (int i = 0; i < c.steps.length(); ++i)
        {
            c.steps[i] == '>' ? e.loadNextPreset() : e.loadPreviousPreset();
            EXPECT_EQ (e.currentLoadedPresetName, c.expected[i]) << "step " << i;
            EXPECT_EQ (e.presetDropdown.getText(), "Current: " + c.expected[i]) << "step " << i;
        }
        pumpMessages (100);
        EXPECT_TRUE (dialogs.titles.isEmpty()) << dialogs.titles.joinIntoString (", ");

        if (! c.withFactory)
        {
            library().reloadFactoryPresets();
            EXPECT_EQ (library().getFactoryPresetNames(), factory);
        }
    }
}
} // namespace

// A name stored twice (two category folders, a copied file), two names that differ only in
// case, a user preset named like a factory one: ">" and "<" go round the whole list, each
// preset once, and come back to where they started.
TEST_F (PresetStepping, NamesListedTwiceOrDifferingInCaseDoNotHoldTheStepUp)
{
    struct Case
    {
        const char* what;
        std::function<void()> write;
        juce::StringArray distinct; // the user rows a round visits, in the library's order
    };
    const Case cases[] = {
        { "one name in two category folders",
          [] { writePreset ("Drums", "Kick", { { "threshold", "-10" } }); writePreset ("Perc", "Kick", { { "threshold", "-20" } });
               writePreset ({}, "Zed", { { "threshold", "-30" } }); },
          { "Zed", "Kick" } },
        { "a copied file beside its original",
          [] { writePreset ({}, "Kick", { { "threshold", "-10" } });
               writePreset ({}, "Kick", { { "threshold", "-20" } }).copyFileTo (userFolder().getChildFile ("Kick copy.qmp"));
               writePreset ({}, "Zed", { { "threshold", "-30" } }); },
          { "Kick", "Zed" } },
        { "two names that differ only in case",
          [] { writePreset ("Drums", "Kick", { { "threshold", "-10" } }); writePreset ("Drums", "kick", { { "threshold", "-20" } });
               writePreset ({}, "Zed", { { "threshold", "-30" } }); },
          { "Zed", "Kick", "kick" } },
        { "a user preset named like a factory preset",
          [] { writePreset ({}, "Vocal Gate", { { "threshold", "-10" } }); writePreset ({}, "Zed", { { "threshold", "-30" } }); },
          { "Vocal Gate", "Zed" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TearDown();
        SetUp();
        c.write();
        auto& e = openEditor();
        const auto factory = library().getFactoryPresetNames();
        const int rounds = factory.size() + c.distinct.size();

        for (const bool forward : { true, false })
        {
            e.currentLoadedPresetName = factory[0];
            e.setupPresetDropdown();
            juce::StringArray visited;
            DialogResponder dialogs;
            for (int i = 0; i < rounds; ++i)
            {
                forward ? e.loadNextPreset() : e.loadPreviousPreset();
                visited.add (e.currentLoadedPresetName.get());
            }
            EXPECT_TRUE (dialogs.titles.isEmpty()) << dialogs.titles.joinIntoString (", ");

            auto expected = factory;
            expected.remove (0);
            expected.addArray (c.distinct);
            expected.add (factory[0]);
            if (! forward)
            {
                std::reverse (expected.begin(), expected.end());
                expected.remove (0);
                expected.add (factory[0]);
            }
            EXPECT_EQ (visited, expected) << (forward ? "forward" : "backward");
        }
    }
}

// A name is one preset, whichever files store it: deleting it removes every file of that name,
// so no other copy with other values is left on show in its place.
TEST_F (PresetStepping, DeletingANameStoredTwiceRemovesEveryFileOfIt)
{
    writePreset ("Drums", "Kick", { { "threshold", "-10" } });
    writePreset ("Perc", "Kick", { { "threshold", "-20" } });
    writePreset ({}, "Kick", { { "threshold", "-30" } }).copyFileTo (userFolder().getChildFile ("Kick copy.qmp"));
    writePreset ({}, "Kept", { { "threshold", "-40" } });
    auto& e = openEditor();

    e.handlePresetSelection ("Kick");
    EXPECT_EQ (raw ("threshold"), -10.0f) << "a name loads its first category's file";
    {
        DialogResponder dialogs; // confirms
        e.deletePreset();
        pumpMessages (100);
        EXPECT_EQ (dialogs.titles, juce::StringArray ("Delete Preset"));
    }

    EXPECT_FALSE (library().getUserPresetNames().contains ("Kick"));
    EXPECT_EQ (library().findUserPresetFile ("Kick"), juce::File());
    EXPECT_TRUE (library().getUserPresetNames().contains ("Kept"));
    EXPECT_EQ (e.currentLoadedPresetName, "Default");
    for (int i = 0; i < e.presetDropdown.getNumItems(); ++i)
        EXPECT_FALSE (e.presetDropdown.getItemText (i).trim() == "Kick");
}

// What another host saves while this editor is open, and the time a folder's stamp takes to
// settle: a step after it sees the folder as it is, not as it was read when the editor opened.
constexpr const char* stepChildHomeVariable = "QUILLMARSH_STEP_CHILD_HOME";
constexpr const char* addedByAnotherHost = "Zulu From Another Host";
constexpr auto longerThanAStampSettles = std::chrono::milliseconds (400);

struct ChildLibrary : PresetManager
{
    ChildLibrary() : PresetManager (quillmarsh::presets::compiledFactoryPresetXml()) {}
};

// Lets the editor's reading of the folders grow older than a coarse file clock's tick, so that
// only a real change of a folder makes the next step read them again.
static void letTheFoldersSettle()
{
    std::this_thread::sleep_for (longerThanAStampSettles);
}

// One step reports itself in one short line, whatever the library holds and however many
// presets it passes over; it still goes in the same order, past presets that cannot be loaded,
// and it sees a preset another host (a real second process) saved, and a file gone from a
// folder whose stamp did not move.
TEST_F (PresetStepping, OneShortLinePerStepAndTheFoldersAsTheyAreNow)
{
    constexpr int buried = 40;
    for (int i = 0; i < buried; ++i)
        writePreset ("Drums/Deep", "Buried " + juce::String (i), { { "threshold", "-33" } });
    writePreset ({}, "Alpha", { { "threshold", "-41" } });
    writePreset ({}, "Beta", { { "threshold", "-42" } });
    const auto gamma = writePreset ({}, "Gamma", { { "threshold", "-43" } });
    auto& e = openEditor();
    const auto factory = library().getFactoryPresetNames();
    letTheFoldersSettle();

    struct Case
    {
        juce::String from;
        bool forward;
        juce::String expected;
        int passedOver; // buried presets between the two
    };
    // The top folder's files come before the category folders' in the library's order.
    const Case cases[] = {
        { "Alpha", true, "Beta", 0 },
        { "Gamma", true, factory[0], buried },
        { factory[0], false, "Gamma", buried },
        { "Beta", false, "Alpha", 0 },
    };
    DialogResponder dialogs;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from + (c.forward ? " >" : " <"));
        e.currentLoadedPresetName = c.from;
        const LogCapture captured;
        c.forward ? e.loadNextPreset() : e.loadPreviousPreset();
        EXPECT_EQ (e.currentLoadedPresetName, c.expected);
        EXPECT_EQ (e.presetDropdown.getText(), "Current: " + c.expected);

        const auto lines = captured.lines();
        const auto prefix = c.forward ? "loadNextPreset: " : "loadPreviousPreset: ";
        juce::StringArray stepLines;
        for (const auto& line : lines)
        {
            if (line.startsWith (prefix))
                stepLines.add (line);
            EXPECT_FALSE (line.contains ("Buried")) << line;
            EXPECT_LT (line.length(), 300) << line;
        }
        ASSERT_EQ (stepLines.size(), 1) << lines.joinIntoString ("\n");
        EXPECT_TRUE (stepLines[0].contains ("'" + c.expected + "'")) << stepLines[0];
        EXPECT_EQ (stepLines[0].contains ("past " + juce::String (c.passedOver)), c.passedOver > 0) << stepLines[0];
        EXPECT_LT (lines.size(), 20) << lines.joinIntoString ("\n");
    }

    // Another host saves a preset into the shared folders while this editor is open.
    {
        juce::ChildProcess child;
        ::setenv (stepChildHomeVariable, TemporaryHome::root().getFullPathName().toRawUTF8(), 1);
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const bool started = child.start (juce::StringArray { self.getFullPathName(), "--gtest_filter=PresetStepChild.SavesAPreset" },
                                          juce::ChildProcess::wantStdOut);
        ::unsetenv (stepChildHomeVariable);
        ASSERT_TRUE (started);
        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE (child.waitForProcessToFinish (60000)) << output;
        ASSERT_TRUE (output.contains ("saved")) << output;
    }
    e.currentLoadedPresetName = "Gamma";
    e.loadNextPreset();
    EXPECT_EQ (e.currentLoadedPresetName, addedByAnotherHost);
    EXPECT_EQ (raw ("threshold"), -17.0f);
    e.loadNextPreset();
    EXPECT_EQ (e.currentLoadedPresetName, factory[0]) << "past the buried ones to the first factory preset";

    // A file removed while its folder's stamp stays as it was (a clock too coarse to move it):
    // the step that lands on it reads the folders again and goes on to the next preset.
    letTheFoldersSettle();
    e.setupPresetDropdown();
    const std::filesystem::path folder (userFolder().getFullPathName().toStdString());
    const auto stamp = std::filesystem::last_write_time (folder);
    ASSERT_TRUE (gamma.deleteFile());
    std::filesystem::last_write_time (folder, stamp);
    e.currentLoadedPresetName = "Beta";
    e.loadNextPreset();
    EXPECT_EQ (e.currentLoadedPresetName, addedByAnotherHost);

    pumpMessages (100);
    EXPECT_TRUE (dialogs.titles.isEmpty()) << dialogs.titles.joinIntoString (", ");
}

// Runs only as a child of the test above: a second host saving a preset into the same home.
TEST (PresetStepChild, SavesAPreset)
{
    const char* home = std::getenv (stepChildHomeVariable);
    if (home == nullptr)
        GTEST_SKIP() << "started by PresetStepping.OneShortLinePerStepAndTheFoldersAsTheyAreNow";

    const juce::File root { juce::String (home) };
    ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", root.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", root.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_DOCUMENTS_DIR");

    const LogCapture quiet;
    ChildLibrary library;
    if (library.savePresetToFile (addedByAnotherHost, juce::ValueTree ("STATE").setProperty ("threshold", -17.0, nullptr), {}))
        std::cout << "saved" << std::endl;
}

// A click on a button of the editor leaves the keys with the editor: a Return typed next (for
// a value box that a busy window manager has not opened yet) clicks nothing again. ">" and "<"
// step once, BYPASS toggles once, UNDO undoes once.
TEST_F (PresetStepping, AReturnAfterAClickDoesNotClickAgain)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    auto& e = openEditor();
    input.focus (e);
    input.click (e, { 500, 588 }); // the editor's background: the keys are the editor's
    pumpMessages (60);

    LogCapture log;
    const auto logged = [&log] (const char* text) {
        int n = 0;
        for (const auto& line : log.lines())
            n += line.contains (text) ? 1 : 0;
        return n;
    };
    struct Case
    {
        const char* what;
        juce::Button& button;
        std::function<int()> actions; // how often the click's action has been done
    };
    const bool bypassBefore = e.bypassButton.getToggleState();
    const Case cases[] = {
        { ">", e.nextPresetButton, [&] { return logged ("loadNextPreset: '"); } },
        { "<", e.previousPresetButton, [&] { return logged ("loadPreviousPreset: '"); } },
        { "UNDO", e.undoButton, [&] { return logged ("Undo successful"); } },
        { "BYPASS", e.bypassButton, [&] { return e.bypassButton.getToggleState() != bypassBefore ? 1 : 0; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (undoSettles (e));
        input.click (c.button, c.button.getLocalBounds().getCentre());
        ASSERT_TRUE (pumpUntil ([&] { return c.actions() == 1; })) << "the click did nothing";
        input.key (XK_Return);
        pumpMessages (200);
        EXPECT_EQ (c.actions(), 1) << "Return clicked " << c.what << " again";
        EXPECT_TRUE (e.hasKeyboardFocus (false)) << c.what << " took the keys";
    }
}

} // namespace preset_slots_and_stepping_tests
