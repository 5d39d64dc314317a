// The shipped VST3's and LV2's own editor, opened by the test host on the display while audio
// runs and driven by real pointer events: opening it leaves the session alone, and clicks on
// BYPASS, REVERSE and MINI and a drag on the detection switch reach the host and the state it
// saves. The host's own bypass switch still bypasses the sound, and the plug-in shows it; in
// LV2 it leaves the user's BYPASS alone.

#include "hosts/TestHostRun.h"
#include "helpers/BuildPaths.h"
#include "helpers/DisplayLock.h"
#include "helpers/PixelProbe.h"

#include <gtest/gtest.h>

#include <set>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_editor_tests
{

namespace
{
using namespace quillmarsh::test;

// Where the controls sit in the editor's full layout (1000 x 600), in its own pixels.
constexpr const char* bypassButton = "176,580";
constexpr const char* advancedButton = "252,580";
constexpr const char* reverseButton = "328,580";
constexpr int bypassCaptionRadius = 12;
constexpr float dimmedCaptionBrightness = 0.7f;

float valueOf (const TestHostRun& run, const juce::String& id)
{
    for (const auto& p : run.parameters())
        if (p.id == id)
            return p.value;
    ADD_FAILURE() << "no parameter " << id << "\n" << run.summary();
    return -1.0f;
}

float restoredValueOf (const TestHostRun& run, const juce::String& id)
{
    return run.lineStartingWith ("restored " + id + " ").fromLastOccurrenceOf (" ", false, false).getFloatValue();
}

class HostedEditor : public ::testing::TestWithParam<HostedFormat>
{
protected:
    // The host's window and pointer events need the display to themselves.
    [[nodiscard]] TestHostRun open (const juce::String& name, const juce::StringArray& options)
    {
        const DisplayLock turn;
        juce::StringArray all { "--print-only", "--open-editor" };
        all.addArray (options);
        return runTestHost (GetParam(), all, freshTestFolder (name + "-" + formatArgument (GetParam())));
    }
};

TEST_P (HostedEditor, OpeningItKeepsDetectAndReverse)
{
    const auto picture = juce::File (build_paths::binaryDir()).getChildFile ("looks/hosts")
                             .getChildFile (formatArgument (GetParam()) + "-editor-in-test-host.png");
    picture.getParentDirectory().createDirectory();
    const auto run = open ("hosted-editor-open", { "--set", "detect=3", "--set", "reverse=1",
                                                   "--screenshot", picture.getFullPathName() });
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    EXPECT_EQ (run.lineStartingWith ("editor "), "editor 1000x600");
    EXPECT_EQ (valueOf (run, "detect"), 3.0f);
    EXPECT_EQ (valueOf (run, "reverse"), 1.0f);
    EXPECT_EQ (valueOf (run, "advancedOnly"), 0.0f);
    EXPECT_EQ (valueOf (run, "bypass"), 0.0f);
    EXPECT_EQ (restoredValueOf (run, "detect"), 3.0f);
    EXPECT_EQ (restoredValueOf (run, "reverse"), 1.0f);
    EXPECT_EQ (run.lineStartingWith ("state round trip:"), "state round trip: all 35 parameters match");

    // The screen shows the plug-in's own drawing, not an empty host window.
    const auto screen = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (screen.isValid()) << run.summary();
    EXPECT_EQ (screen.getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    std::set<juce::uint32> colours;
    for (int y = 0; y < screen.getHeight(); y += 7)
        for (int x = 0; x < screen.getWidth(); x += 7)
            colours.insert (screen.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 20u);
}

// Each click reaches the host's view of its parameter and the state the host saves; BYPASS
// stays on while the host keeps running the plug-in. (MINI: HostedTopBar.)
TEST_P (HostedEditor, ClicksOnBypassAndReverseReachTheHostAndTheSavedState)
{
    struct Case
    {
        const char* name;
        const char* at;
        const char* id;
    };
    for (const auto c : { Case { "bypass", bypassButton, "bypass" }, Case { "reverse", reverseButton, "reverse" } })
    {
        SCOPED_TRACE (c.name);
        const auto run = open (juce::String ("hosted-click-") + c.name, { "--click", c.at });
        ASSERT_TRUE (run.status.succeeded()) << run.summary();
        EXPECT_EQ (valueOf (run, c.id), 1.0f) << run.summary();
        EXPECT_EQ (restoredValueOf (run, c.id), 1.0f);
        EXPECT_EQ (run.lineStartingWith ("state round trip:"), "state round trip: all 35 parameters match");
    }
}

TEST_P (HostedEditor, ADragOnTheDetectionSwitchReachesTheHostAndTheSavedState)
{
    // ADVANCED first (the switch belongs to the advanced set), then the switch dragged upwards.
    const auto run = open ("hosted-editor-drag", { "--set", "detect=2", "--click", advancedButton, "--drag", "50,530,50,420" });
    ASSERT_TRUE (run.status.succeeded()) << run.summary();
    const float detect = valueOf (run, "detect");
    EXPECT_GT (detect, 2.0f) << run.summary();
    EXPECT_EQ (restoredValueOf (run, "detect"), detect);
    EXPECT_EQ (run.lineStartingWith ("state round trip:"), "state round trip: all 35 parameters match");
}

// The host's own switch (VST3's bypass parameter, LV2's enabled port) bypasses the sound and
// shows on BYPASS. In VST3 it is "bypass" itself, lit. In LV2 it leaves the user's BYPASS as
// it was (a click while the host has the plug-in off is kept, also once the host switches it
// on again) and dims BYPASS instead.
TEST_P (HostedEditor, TheHostsOwnBypassShowsInBypass)
{
    const bool lv2 = GetParam() == HostedFormat::lv2;
    struct Case
    {
        const char* name;
        bool clickBypass, switchOnAgain;
        float bypass; // "bypass" as the host hears it at the end
    };
    const Case cases[] = { { "host-bypass", false, false, lv2 ? 0.0f : 1.0f },
                           { "host-bypass-and-click", true, false, lv2 ? 1.0f : 0.0f },
                           { "host-bypass-click-and-switch-on", true, true, lv2 ? 1.0f : 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto picture = juce::File (build_paths::binaryDir()).getChildFile ("looks/real-use-2")
                                 .getChildFile (formatArgument (GetParam()) + "-" + c.name + ".png");
        picture.getParentDirectory().createDirectory();
        juce::StringArray options { "--host-bypass", "--screenshot", picture.getFullPathName() };
        if (c.clickBypass)
            options.addArray ({ "--click", bypassButton });
        if (c.switchOnAgain)
            options.add ("--host-switch-on");
        const auto run = open (juce::String ("hosted-") + c.name, options);
        ASSERT_TRUE (run.status.succeeded()) << run.summary();
        EXPECT_EQ (run.lineStartingWith ("host bypass:"), "host bypass: on");
        EXPECT_EQ (valueOf (run, "bypass"), c.bypass) << run.summary();
        EXPECT_EQ (restoredValueOf (run, "bypass"), c.bypass);

        // BYPASS's caption: full white (off) or black on the lit colour (on), or dimmed while an
        // LV2 host has the plug-in off.
        const auto screen = juce::ImageFileFormat::loadFrom (picture);
        ASSERT_TRUE (screen.isValid()) << run.summary();
        const float caption = brightestNear (screen, { 176.0f, 580.0f }, bypassCaptionRadius);
        if (lv2)
        {
            EXPECT_LT (caption, dimmedCaptionBrightness) << "BYPASS is not dimmed";
        }
        else
        {
            EXPECT_GT (caption, dimmedCaptionBrightness) << "BYPASS is dimmed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& test) { return formatArgument (test.param).toStdString(); });
} // namespace

} // namespace hosted_editor_tests
