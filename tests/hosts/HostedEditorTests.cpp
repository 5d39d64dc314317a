// The shipped VST3's and LV2's own editor, opened by the test host on the display while audio
// runs and driven by real pointer events: opening it leaves the session alone, and clicks on
// BYPASS, REVERSE and MINI and a drag on the detection switch reach the host and the state it
// saves. The host's own bypass switch still bypasses the sound, and the plug-in shows it; in
// LV2 it leaves the user's BYPASS alone.

#include "hosts/TestHostRun.h"
#include "helpers/BuildPaths.h"
#include "helpers/DisplayLock.h"
#include "helpers/FontTables.h"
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

// A font in the user's fonts is outside input: the shipped plug-in reads a face's kerning table
// within its size, so that a hostile one neither stalls the host nor runs it out of memory.
namespace hosted_font_tests
{

namespace
{
using namespace quillmarsh::test;

const juce::File systemFace ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
// 65,535 subtables of 6 bytes after the face's own: a reader that walks them all lists some two
// billion pairs.
constexpr std::size_t hostileKernBytes = 393 * 1024;
// The host's address space: several times what it takes to open the editor, a small part of what
// those pairs would take, so that such a reader ends the run in seconds rather than taking the
// machine's memory.
constexpr const char* addressSpaceLimit = "--as=3000000000";
// Longer than any run prints nothing.
constexpr int quietLimitMs = 120000;

// A home whose own fonts folder holds a copy of the face with a hostile kerning table.
juce::File homeWithHostileFace (const juce::String& name)
{
    const auto home = freshTestFolder (name);
    juce::MemoryBlock bytes;
    EXPECT_TRUE (systemFace.loadFileAsData (bytes)) << systemFace.getFullPathName();
    auto font = font_tables::readFont (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()));
    EXPECT_TRUE (font.has_value());
    if (! font)
        return home;
    font->tables["kern"] = font_tables::overlappingKernTable (font->tables["kern"], hostileKernBytes);
    const auto written = font_tables::writeFont (*font);
    const auto file = home.getChildFile (".fonts").getChildFile (systemFace.getFileName());
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (file.replaceWithData (written.data(), written.size()));
    return home;
}

std::vector<std::string> environmentOf (const juce::File& home)
{
    const auto path = [&] (const char* variable, const char* folder) {
        return std::string (variable) + "=" + home.getChildFile (folder).getFullPathName().toStdString();
    };
    return { path ("HOME", "."), path ("XDG_CONFIG_HOME", ".config"), path ("XDG_DATA_HOME", ".local/share"),
             path ("XDG_CACHE_HOME", ".cache") };
}

// Runs the program to its end with the home's environment; what it printed, and how it ended.
std::pair<std::optional<ExitStatus>, juce::String> run (const std::vector<std::string>& arguments, const juce::File& home)
{
    SpawnedProcess::Spec spec;
    spec.arguments = arguments;
    spec.environment = environmentOf (home);
    spec.standardOutput = home.getChildFile ("out.txt");
    spec.standardError = home.getChildFile ("err.txt");
    SpawnedProcess process (spec);
    if (! process.started())
        return { std::nullopt, process.startError() };
    std::optional<ExitStatus> status;
    for (juce::int64 printed = -1; ! status && spec.standardOutput.getSize() != printed;)
    {
        printed = spec.standardOutput.getSize();
        status = process.waitForExit (quietLimitMs);
    }
    if (! status)
        process.stop();
    return { status, spec.standardOutput.loadFileAsString() + spec.standardError.loadFileAsString().getLastCharacters (2000) };
}
} // namespace

// A copy of DejaVu Sans whose 'kern' table has 65,535 overlapping subtables after its own, in the
// user's ~/.fonts, where fontconfig lists it as "DejaVu Sans": the plug-in's editor opens and
// draws in the test host, in an address space where walking every subtable ran out of memory.
TEST (HostedFonts, AKerningTableOfOverlappingSubtablesLeavesTheEditorDrawn)
{
    ASSERT_TRUE (systemFace.existsAsFile());
    const auto home = homeWithHostileFace ("hostile-kerning");
    const auto copy = home.getChildFile (".fonts").getChildFile (systemFace.getFileName());
    ASSERT_TRUE (copy.existsAsFile());

    const auto fcList = SpawnedProcess::findProgram ("fc-list");
    const auto prlimit = SpawnedProcess::findProgram ("prlimit");
    ASSERT_TRUE (fcList && prlimit);
    const auto [listedStatus, listed] = run ({ *fcList, "DejaVu Sans:style=Book", "file", "family" }, home);
    ASSERT_TRUE (listedStatus && listedStatus->succeeded()) << listed;
    EXPECT_TRUE (listed.contains (copy.getFullPathName() + ": DejaVu Sans")) << listed;

    const auto picture = home.getChildFile ("editor.png");
    const DisplayLock turn;
    const auto [status, said] = run ({ *prlimit, addressSpaceLimit, "--", build_paths::testHost(), "vst3", build_paths::vst3Bundle(),
                                       "--print-only", "--open-editor", "--screenshot", picture.getFullPathName().toStdString() },
                                     home);
    ASSERT_TRUE (status.has_value()) << "still running after printing nothing for a long while\n" << said;
    ASSERT_TRUE (status->succeeded()) << status->describe() << "\n" << said;
    EXPECT_TRUE (said.contains ("editor 1000x600")) << said;

    // The plug-in's own drawing, not an empty window.
    const auto screen = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (screen.isValid()) << said;
    std::set<juce::uint32> colours;
    for (int y = 0; y < screen.getHeight(); y += 7)
        for (int x = 0; x < screen.getWidth(); x += 7)
            colours.insert (screen.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 20u);
    const auto looks = juce::File (build_paths::binaryDir()).getChildFile ("looks/hosts/editor-with-hostile-kerning-face.png");
    looks.getParentDirectory().createDirectory();
    picture.copyFileTo (looks);
}

} // namespace hosted_font_tests
