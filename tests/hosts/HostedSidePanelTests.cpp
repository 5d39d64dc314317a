// The shipped VST3's and LV2's editor in the test host follows what the host does while it is
// open: a session restored into it shows on the side panel's sidechain and utility pages, a
// host's write of "faderOpacity" moves FADER OPACITY without a word back to the host, and mini
// mode switched on by the host (its write or a restored mini session) is the layout a click
// on MINI gives, without FREEZE.

#include "hosts/TestHostRun.h"
#include "helpers/BuildPaths.h"
#include "helpers/DisplayLock.h"

#include "editor/EditorLayout.h"
#include "sidepanel/SidePanelLayout.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace hosted_side_panel_tests
{

namespace
{
using namespace quillmarsh::test;
namespace layout = quillmarsh::editorlayout;
namespace sp = quillmarsh::sidepanel;

constexpr int editorWidth = 1000, editorHeight = 600;
constexpr int sliderValueBoxHeight = 20; // the key sliders' value box under the track
constexpr const char* miniButton = "35,17";

// A session saved with the key on EXT/BUS, its filter on HPF at 906 Hz (HPF SOLO lit) and
// FADER OPACITY at 4: what a fresh editor would show as SELF, BYPASS, 20 Hz and 2.
constexpr const char* savedSession = "<Parameters sidechainFilterOff=\"0\" sidechainHpfOnly=\"1\" sidechainLpfOnly=\"0\""
                                     " sidechainHpfCutoff=\"906\"><PARAM id=\"sidechainSource\" value=\"1\"/>"
                                     "<PARAM id=\"faderOpacity\" value=\"4\"/></Parameters>";
constexpr double savedHpfHz = 906.0, lowestHpfHz = 20.0, highestHpfHz = 2000.0;
constexpr double savedOpacity = 4.0, hostOpacity = 1.0, highestOpacity = 4.0;
constexpr double positionTolerance = 0.1;

juce::String at (juce::Point<int> p) { return juce::String (p.x) + "," + juce::String (p.y); }

// A child box of the docked side panel, in the editor's pixels.
juce::Rectangle<int> onPanel (juce::Rectangle<int> box)
{
    return box + layout::sidePanelBounds (editorWidth, editorHeight).getPosition();
}

juce::Point<int> panelButton (int rowBIndex)
{
    return layout::rowBRight (editorWidth, editorHeight)[(size_t) rowBIndex].getCentre();
}

// The lit orange of the panel's switches and slider thumbs (0xffffa500).
bool isLitOrange (juce::Colour c)
{
    return c.getRed() > 220 && c.getGreen() > 130 && c.getGreen() < 200 && c.getBlue() < 60;
}

float litShare (const juce::Image& image, juce::Rectangle<int> area)
{
    int lit = 0, all = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x, ++all)
            lit += isLitOrange (image.getPixelAt (x, y)) ? 1 : 0;
    return all > 0 ? (float) lit / (float) all : 0.0f;
}

// Where a slider's orange thumb sits along the area, 0 at the start and 1 at the end (top to
// bottom for a vertical one); negative when the area shows no thumb.
double thumbPosition (const juce::Image& image, juce::Rectangle<int> area, bool vertical)
{
    double sum = 0.0, first = -1.0, last = -1.0;
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isLitOrange (image.getPixelAt (x, y)))
            {
                const double along = vertical ? y : x;
                sum += along;
                ++count;
                first = first < 0.0 ? along : juce::jmin (first, along);
                last = juce::jmax (last, along);
            }
    if (count == 0)
        return -1.0;
    const double start = vertical ? area.getY() : area.getX();
    const double length = vertical ? area.getHeight() : area.getWidth();
    return (sum / count - start) / length;
}

class HostedSidePanel : public ::testing::TestWithParam<HostedFormat>
{
protected:
    [[nodiscard]] juce::File picture (const juce::String& name) const
    {
        const auto folder = juce::File (build_paths::binaryDir()).getChildFile ("looks/real-use-4");
        folder.createDirectory();
        return folder.getChildFile (formatArgument (GetParam()) + "-" + name + ".png");
    }

    // A session block as the host keeps it, saved by a run of its own.
    [[nodiscard]] juce::File saveSession (const juce::File& folder, const juce::StringArray& options) const
    {
        const auto session = folder.getChildFile ("session.state");
        juce::StringArray all { "--print-only", "--save-state", session.getFullPathName() };
        all.addArray (options);
        const auto run = runTestHost (GetParam(), all, folder);
        EXPECT_TRUE (run.status.succeeded()) << run.summary();
        return session;
    }

    // The host's window and pointer events need the display to themselves.
    [[nodiscard]] TestHostRun open (const juce::File& folder, const juce::StringArray& options) const
    {
        const DisplayLock turn;
        juce::StringArray all { "--print-only", "--open-editor", "--log-traffic" };
        all.addArray (options);
        return runTestHost (GetParam(), all, folder);
    }
};
} // namespace

TEST_P (HostedSidePanel, ARestoredSessionAndTheHostsWritesShowOnThePanel)
{
    const auto folder = freshTestFolder ("hosted-panel-restore-" + formatArgument (GetParam()));
    const auto text = folder.getChildFile ("saved.xml");
    ASSERT_TRUE (text.replaceWithText (savedSession));
    const auto session = saveSession (folder, { "--state-text", text.getFullPathName() });

    const auto sidechain = picture ("sidechain-page-after-restore");
    const auto utility = picture ("utility-page-after-restore");
    const auto written = picture ("utility-page-after-host-write");
    // Steps: 1 SIDECHAIN, 2 the restore, 3 grab, 4 UTILITY, 5 grab, 6 the host's write, 7 grab.
    const auto run = open (folder, { "--click", at (panelButton (3)), "--restore-open", session.getFullPathName(),
                                     "--grab", sidechain.getFullPathName(), "--click", at (panelButton (0)),
                                     "--grab", utility.getFullPathName(), "--host-write",
                                     "faderOpacity=" + juce::String (hostOpacity), "--grab", written.getFullPathName() });
    ASSERT_TRUE (run.status.succeeded()) << run.summary();

    // Showing the host's write tells the host nothing back.
    for (const auto& [id, events] : run.heard ("6"))
        ADD_FAILURE() << "the host heard " << id << ": " << events;

    const auto keyPage = juce::ImageFileFormat::loadFrom (sidechain);
    ASSERT_TRUE (keyPage.isValid()) << run.summary();
    const auto boxes = sp::sidechainPage (layout::sidePanelBounds (editorWidth, editorHeight).getWidth(),
                                          layout::sidePanelBounds (editorWidth, editorHeight).getHeight());
    struct Switch
    {
        const char* name;
        juce::Rectangle<int> box;
        bool lit;
    };
    for (const auto& s : { Switch { "SELF", boxes.selfSource, false }, Switch { "EXT/BUS", boxes.extBusSource, true },
                           Switch { "BYPASS", boxes.bypass, false }, Switch { "HPF", boxes.hpf, true },
                           Switch { "BOTH", boxes.both, false }, Switch { "HPF SOLO", boxes.hpfSolo, true },
                           Switch { "LPF SOLO", boxes.lpfSolo, false } })
        EXPECT_EQ (litShare (keyPage, onPanel (s.box)) > 0.3f, s.lit) << s.name << " " << litShare (keyPage, onPanel (s.box));

    // The HPF slider's thumb at 906 Hz: up from the bottom of its track by that share.
    const auto track = onPanel (boxes.hpfSlider).withTrimmedBottom (sliderValueBoxHeight);
    const double fromTop = thumbPosition (keyPage, track, true);
    EXPECT_NEAR (1.0 - fromTop, (savedHpfHz - lowestHpfHz) / (highestHpfHz - lowestHpfHz), positionTolerance);

    // FADER OPACITY: the restored 4, then the host's 1.
    const auto utilityBoxes = sp::utilityPage (layout::sidePanelBounds (editorWidth, editorHeight).getWidth(),
                                               layout::sidePanelBounds (editorWidth, editorHeight).getHeight(),
                                               sp::naturalButtonRowWidths());
    const auto opacity = onPanel (utilityBoxes.faderOpacitySlider);
    struct Shown
    {
        juce::File file;
        double value;
    };
    for (const auto& s : { Shown { utility, savedOpacity }, Shown { written, hostOpacity } })
    {
        const auto page = juce::ImageFileFormat::loadFrom (s.file);
        ASSERT_TRUE (page.isValid()) << s.file.getFileName();
        EXPECT_NEAR (thumbPosition (page, opacity, false), s.value / highestOpacity, positionTolerance)
            << s.file.getFileName();
    }
}

// The mini layout the host sets (its write of "miniMode", or a mini session restored into the
// open editor) is the one a click on MINI gives: FREEZE's place stays empty.
TEST_P (HostedSidePanel, MiniModeSetByTheHostIsTheLayoutOfAClickOnMini)
{
    const auto folder = freshTestFolder ("hosted-mini-by-host-" + formatArgument (GetParam()));
    const auto session = saveSession (folder, { "--set", "miniMode=1" });

    const auto clicked = picture ("mini-by-click");
    {
        const auto run = open (folder, { "--click", miniButton, "--grab", clicked.getFullPathName() });
        ASSERT_TRUE (run.status.succeeded()) << run.summary();
    }
    const auto byClick = juce::ImageFileFormat::loadFrom (clicked);
    ASSERT_TRUE (byClick.isValid());
    const auto freeze = layout::rowBLeft (layout::miniLayoutHeight, 4);

    struct Case
    {
        const char* name;
        juce::StringArray options;
    };
    for (const auto& c : { Case { "mini-set-by-host-write", { "--host-write", "miniMode=1" } },
                           Case { "mini-set-by-restored-session", { "--restore-open", session.getFullPathName() } } })
    {
        SCOPED_TRACE (c.name);
        const auto file = picture (c.name);
        auto options = c.options;
        options.addArray ({ "--grab", file.getFullPathName() });
        const auto run = open (folder, options);
        ASSERT_TRUE (run.status.succeeded()) << run.summary();
        EXPECT_EQ (run.lineStartingWith ("editor after gestures "), "editor after gestures 1000x180") << run.summary();

        const auto byHost = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (byHost.isValid()) << run.summary();
        ASSERT_EQ (byHost.getBounds(), byClick.getBounds());
        int differing = 0;
        for (int y = freeze.getY(); y < freeze.getBottom(); ++y)
            for (int x = freeze.getX(); x < freeze.getRight(); ++x)
                differing += byHost.getPixelAt (x, y) != byClick.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "FREEZE's place differs from the layout of a click on MINI";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedSidePanel, ::testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const auto& test) { return formatArgument (test.param).toStdString(); });

} // namespace hosted_side_panel_tests
