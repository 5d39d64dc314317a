// The side panel's layout arithmetic by table, the real panel's children against it, and which
// widgets each page shows.

#include "helpers/MessagePump.h"
#include "helpers/PixelProbe.h"
#include "helpers/ProcessorHarness.h"

#include "displays/FFTVisualizer.h"
#include "displays/WaveformComponent.h"
#include "processor/PluginProcessor.h"
#include "sidepanel/SidePanelComponent.h"
#include "sidepanel/SidePanelLayout.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace side_panel_layout_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;
namespace sp = quillmarsh::sidepanel;
using Box = juce::Rectangle<int>;

namespace
{
// A docked-size panel on a processor, laid out on a page.
struct PanelOnProcessor
{
    // A new panel starts with empty bounds on the Analyzer page, so both the size and the mode
    // have to be given here before any child's bounds mean anything. The panel itself is never
    // made visible, so tests using this struct ask children for isVisible() and not isShowing().
    explicit PanelOnProcessor (SidePanelMode mode, int w = 400, int h = 250)
    {
        panel.setBounds (0, 0, w, h);
        panel.setMode (mode);
    }

    // Declared before the panel because members are built in this order and destroyed in reverse:
    // the panel takes references to the harness's processor and its tree and must go first.
    ProcessorHarness harness { 2, 2 };
    SidePanelComponent panel { harness.processor().apvts, &harness.processor() };
};
} // namespace

// The boxes are written out as numbers instead of calling sp::sidechainPage, so a change in the
// arithmetic cannot move the expectation along with the result.
TEST (SidePanelLayout, SidechainPageAt400x250PlacesTheChildrenAsWorkedOut)
{
    PanelOnProcessor p (SidePanelMode::Sidechain);
    auto& s = p.panel;

    // The right-hand columns are 72 wide with gaps of 8, so they start at 158, 238 and 318. The
    // frequency header spans two of them: 72 + 8 + 72 = 152. A slider ends at 36 + 120 = 156 and
    // its label follows 4 lower, at 160.
    const struct
    {
        const char* name;
        juce::Component& child;
        Box expected;
    } cases[] = {
        { "sourceLabel", s.sourceLabel, { 16, 23, 118, 16 } },
        { "selfSourceButton", s.selfSourceButton, { 16, 43, 110, 20 } },
        { "extBusSourceButton", s.extBusSourceButton, { 16, 67, 110, 20 } },
        { "filterLabel", s.filterLabel, { 16, 95, 118, 16 } },
        { "filterBypassButton", s.filterBypassButton, { 16, 115, 55, 20 } },
        { "filterHpfButton", s.filterHpfButton, { 79, 115, 55, 20 } },
        { "filterLpfButton", s.filterLpfButton, { 16, 139, 55, 20 } },
        { "filterBothButton", s.filterBothButton, { 79, 139, 55, 20 } },
        { "soloLabel", s.soloLabel, { 16, 167, 118, 16 } },
        { "hpfSoloButton", s.hpfSoloButton, { 16, 187, 55, 20 } },
        { "lpfSoloButton", s.lpfSoloButton, { 79, 187, 55, 20 } },
        { "sidechainDivider", s.sidechainDivider, { 142, 8, 1, 234 } },
        { "freqSectionLabel", s.freqSectionLabel, { 158, 16, 152, 16 } },
        { "hpfFreqSlider", s.hpfFreqSlider, { 158, 36, 72, 120 } },
        { "hpfLabel", s.hpfLabel, { 158, 160, 72, 16 } },
        { "lpfFreqSlider", s.lpfFreqSlider, { 238, 36, 72, 120 } },
        { "lpfLabel", s.lpfLabel, { 238, 160, 72, 16 } },
        { "gainSectionLabel", s.gainSectionLabel, { 318, 16, 72, 16 } },
        { "sidechainGainSlider", s.sidechainGainSlider, { 318, 36, 72, 120 } },
        { "gainLabel", s.gainLabel, { 318, 160, 72, 16 } },
        { "sidechainHelpLabel", s.sidechainHelpLabel, { 158, 194, 218, 40 } },
        { "filterTypeLabel (never placed)", s.filterTypeLabel, { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.child.getBounds(), c.expected) << c.name;

    // These captions are the ones set without any updateLanguage call; the gain header reads just
    // "SIDECHAIN", with the word for the control left to the label under the slider.
    EXPECT_EQ (s.sourceLabel.getText(), "SIDECHAIN SOURCE");
    EXPECT_EQ (s.filterLabel.getText(), "SIDECHAIN FILTER SETTING");
    EXPECT_EQ (s.soloLabel.getText(), "FILTER SOLO");
    EXPECT_EQ (s.freqSectionLabel.getText(), "SIDECHAIN FREQ.");
    EXPECT_EQ (s.gainSectionLabel.getText(), "SIDECHAIN");
    EXPECT_EQ (s.sidechainHelpLabel.getJustificationType().getFlags(), juce::Justification::bottomRight);
}

TEST (SidePanelLayout, ArithmeticEdgeCases)
{
    // A low panel starts the left column above the content area; nothing is clamped.
    const auto low = sp::sidechainPage (400, 116);
    // The left column moves by half of any change in height. Going from 250 to 116 takes away 134,
    // so the header that sat at y 23 goes to 23 - 67 = -44.
    EXPECT_EQ (low.sourceLabel, Box (16, -44, 118, 16));
    // The help text hangs from the bottom instead: its lower edge stays 16 above the panel's, here
    // 116 - 16 = 100, and it is 40 high.
    EXPECT_EQ (low.help.getY(), 100 - 40);

    // At 400 wide the four row buttons share 86-pixel slots when their captions fit.
    const auto fits = sp::utilityPage (400, 250, { 100, 70, 80, 60 });
    // Each slot starts 86 + 4 = 90 after the one before. Fitting is judged on the sum of the
    // widths, not on each caption: 100 + 70 + 80 + 60 = 310 is within 4 x 86 = 344, so the slots
    // are shared although the first caption alone is wider than 86.
    const int xs[] = { 20, 110, 200, 290 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (fits.buttonRow[i], Box (xs[i], 20, 86, 20)) << i;

    // Captions too wide: natural widths from x 20, even past the edge.
    const auto wide = sp::utilityPage (400, 250, { 150, 100, 80, 60 });
    // Here the sum is 150 + 100 + 80 + 60 = 390, over 344, so each button takes its own width with
    // gaps of 4: the second starts at 20 + 150 + 4 = 174.
    EXPECT_EQ (wide.buttonRow[0], Box (20, 20, 150, 20));
    EXPECT_EQ (wide.buttonRow[1], Box (174, 20, 100, 20));
    // The fourth starts at 20 + 150 + 100 + 80 + 3 x 4 = 362 and ends at 422, beyond the 400 of
    // the panel.
    EXPECT_EQ (wide.buttonRow[3], Box (362, 20, 60, 20));

    // A panel at most 40 wide: the three long controls get width 0, the row keeps natural widths.
    const auto narrow = sp::utilityPage (40, 250, { 30, 30, 30, 30 });
    // The width left for these controls is held at 0 and does not go negative, while the button
    // row below is not shortened at all: its second button starts at 20 + 30 + 4 = 54, outside the
    // panel.
    EXPECT_EQ (narrow.themeSlider.getWidth(), 0);
    EXPECT_EQ (narrow.densityCombo.getWidth(), 0);
    EXPECT_EQ (narrow.faderOpacitySlider.getWidth(), 0);
    EXPECT_EQ (narrow.buttonRow[1], Box (54, 20, 30, 20));

    // Utility at 400 x 250: the about block and the (hidden) copyright button.
    const auto u = sp::utilityPage (400, 250, { 100, 70, 80, 60 });
    EXPECT_EQ (u.about, Box (174, 165, 206, 65));
    EXPECT_EQ (u.copyright, Box (174, 205, 100, 16));
    EXPECT_EQ (u.themeSlider, Box (85, 50, 290, 20));

    // The Presets page with H = 60: buttons 1 high, news block and tree 0.
    const auto pr = sp::presetsPage (400, 76);
    // H is the panel's height less 8 at the top and bottom, 76 - 16 = 60. The button keeps a
    // height of 1 when the blocks under it have shrunk to nothing.
    EXPECT_EQ (pr.load, Box (10, 65, 124, 1));
    EXPECT_EQ (pr.newsTitle.getHeight(), 0);
    EXPECT_EQ (pr.tree.getHeight(), 0);

    // The Presets page at the docked size: the news block is 80 high.
    const auto docked = sp::presetsPage (400, 250);
    EXPECT_EQ (docked.newsTitle, Box (13, 115, 374, 16));
    // The two news buttons split the row evenly: 10 + 188 + 4 = 202, and the second ends at 390.
    // The tree takes what is left under the block, from 193 to 193 + 49 = 242, which is 8 above
    // the panel's bottom.
    EXPECT_EQ (docked.visitForum, Box (10, 165, 188, 21));
    EXPECT_EQ (docked.refreshNews, Box (202, 165, 188, 21));
    EXPECT_EQ (docked.tree, Box (8, 193, 384, 49));

    // The view is the panel less 8 on every side. With a panel of 10 x 5 that would be negative
    // both ways, so the size becomes 0 while the corner stays at 8, 8.
    EXPECT_EQ (sp::analyzerView (400, 250), Box (8, 8, 384, 234));
    EXPECT_EQ (sp::analyzerView (10, 5), Box (8, 8, 0, 0));
}

TEST (SidePanelLayout, RealButtonRowCaptionsFitTheDockedPanel)
{
    // Unlike the made-up widths of the edge cases, these are the widths of the real captions, so a
    // longer caption or another font can turn this test red without any change to the layout code.
    const auto widths = sp::naturalButtonRowWidths();
    int sum = 0;
    for (auto w : widths)
    {
        EXPECT_GT (w, 16);
        sum += w;
    }
    // 344 is four slots of 86, the most the row holds at 400 wide before it switches to natural
    // widths. The real buttons below then land on shared slots, the fourth at 20 + 3 x 90 = 290.
    EXPECT_LE (sum, 344) << "the docked row would no longer share equal slots";

    PanelOnProcessor p (SidePanelMode::Utility);
    EXPECT_EQ (p.panel.advancedOnlyToggle.getBounds(), Box (20, 20, 86, 20));
    EXPECT_EQ (p.panel.forumButton.getBounds(), Box (290, 20, 86, 20));
    EXPECT_EQ (p.panel.aboutLabel.getBounds(), Box (174, 165, 206, 65));
}

TEST (SidePanelLayout, NewsWidgetsSitInTheNewsBlockOfThePresetsPage)
{
    PanelOnProcessor p (SidePanelMode::Presets);
    auto& s = p.panel;
    s.setSize (400, 250);
    const auto boxes = sp::presetsPage (400, 250);
    // The news widgets are children of newsPanel, so their own bounds are relative to it. They are
    // converted to the side panel's coordinates, the ones presetsPage works in, before they are
    // compared.
    auto inPanel = [&s] (juce::Component& c) { return s.getLocalArea (&c, c.getLocalBounds()); };

    EXPECT_EQ (s.newsPanel.getParentComponent(), &s);
    EXPECT_EQ (inPanel (s.newsPanel.newsTitleLabel), boxes.newsTitle);
    EXPECT_EQ (inPanel (s.newsPanel.newsContentLabel), boxes.newsContent);
    EXPECT_EQ (inPanel (s.newsPanel.visitForumButton), boxes.visitForum);
    EXPECT_EQ (inPanel (s.newsPanel.refreshNewsButton), boxes.refreshNews);
    // The built-in feed has been read by the time the panel exists.
    EXPECT_TRUE (s.newsPanel.newsTitleLabel.getText().isNotEmpty());
    EXPECT_NE (s.newsPanel.newsContentLabel.getText(), "Loading news...");

    const auto image = s.createComponentSnapshot (s.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (quillmarsh::test::writePng (image, "notices/side-panel-news.png"));
}

// The mode is stored as given, even when no page belongs to it, but the children stay where the
// last real page put them. The size changes after the mode, so a layout run under such a mode is
// covered too.
TEST (SidePanelLayout, ModesWithoutAPageChangeNoBounds)
{
    PanelOnProcessor p (SidePanelMode::Sidechain);
    const auto before = p.panel.hpfFreqSlider.getBounds();
    for (int mode : { 4, -1 })
    {
        p.panel.setMode ((SidePanelMode) mode);
        p.panel.setSize (300, 200);
        EXPECT_EQ (p.panel.hpfFreqSlider.getBounds(), before) << mode;
        EXPECT_EQ ((int) p.panel.currentMode, mode);
    }
}

// Each row lists a widget and its visibility in the six modes, in the order of the modes array; a
// new mode needs a new entry there and a new column in every row.
TEST (SidePanelPages, VisibilityTableForEveryMode)
{
    PanelOnProcessor p (SidePanelMode::Analyzer);
    auto& s = p.panel;

    // Columns: modes 0, 1, 2, 3, 7, -1 each selected after the Sidechain page, so a page
    // that shows nothing leaves that page's widgets as they were.
    const int modes[] = { 0, 1, 2, 3, 7, -1 };
    struct Row
    {
        const char* name;
        juce::Component* widget;
        std::array<bool, 6> shown;
    };
    // The last two columns show that a switch hides some widgets before it picks a page: the solo
    // button and the source header go dark even for modes 7 and -1, while the source button, the
    // slider, the help text and the divider stay on from the Sidechain page.
    const Row rows[] = {
        { "fftVisualizer", s.fftVisualizer.get(), { true, false, false, false, false, false } },
        { "fftVisualizer2", s.fftVisualizer2.get(), { false, false, false, false, false, false } },
        { "panelWaveform", s.panelWaveform.get(), { false, false, false, false, false, false } },
        { "selfSourceButton", &s.selfSourceButton, { false, false, true, false, true, true } },
        { "hpfFreqSlider", &s.hpfFreqSlider, { false, false, true, false, true, true } },
        { "hpfSoloButton", &s.hpfSoloButton, { false, false, true, false, false, false } },
        { "sourceLabel", &s.sourceLabel, { false, false, true, false, false, false } },
        { "sidechainHelpLabel", &s.sidechainHelpLabel, { false, false, true, false, true, true } },
        { "sidechainDivider", &s.sidechainDivider, { false, true, true, false, true, true } },
        { "gainSoloButton", &s.gainSoloButton, { false, false, false, false, false, false } },
        { "highBandSoloButton", &s.highBandSoloButton, { false, false, false, false, false, false } },
        { "themeSlider", &s.themeSlider, { false, false, false, true, false, false } },
        { "densityCombo", &s.densityCombo, { false, false, false, true, false, false } },
        { "advancedOnlyToggle", &s.advancedOnlyToggle, { false, false, false, true, false, false } },
        { "manualButton", &s.manualButton, { false, false, false, true, false, false } },
        { "aboutLabel", &s.aboutLabel, { false, false, false, true, false, false } },
        { "copyrightButton", &s.copyrightButton, { false, false, false, false, false, false } },
    };

    for (size_t m = 0; m < std::size (modes); ++m)
    {
        // Going through the Sidechain page first gives every column the same starting point.
        // Without it the result for 7 and -1 would depend on the mode tested before.
        s.setMode (SidePanelMode::Sidechain);
        s.setMode ((SidePanelMode) modes[m]);
        s.setMode ((SidePanelMode) modes[m]); // twice is the same as once
        EXPECT_EQ ((int) s.currentMode, modes[m]);
        for (const auto& r : rows)
        {
            // The first three widgets are held by pointers that can be null, so the loop stops
            // here before using one.
            ASSERT_NE (r.widget, nullptr) << r.name;
            EXPECT_EQ (r.widget->isVisible(), r.shown[m]) << r.name << " in mode " << modes[m];
        }
    }

    // Never children: the preset widgets.
    EXPECT_EQ (s.loadPresetButton.getParentComponent(), nullptr);
    EXPECT_EQ (s.presetTree.getParentComponent(), nullptr);
    EXPECT_EQ (s.opacityLabel.getParentComponent(), nullptr);
}

// The state before anyone has set a size or a mode. A panel can also be built without a processor:
// it then has no waveform, but still has its analyzer view.
TEST (SidePanelPages, NewPanelIsHiddenOnTheAnalyzerPageWithItsTimerRunning)
{
    ProcessorHarness h;
    SidePanelComponent panel (h.processor().apvts, &h.processor());
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (panel.currentMode, SidePanelMode::Analyzer);
    EXPECT_TRUE (panel.getBounds().isEmpty());
    ASSERT_NE (panel.fftVisualizer, nullptr);
    ASSERT_NE (panel.fftVisualizer2, nullptr);
    ASSERT_NE (panel.panelWaveform, nullptr);
    EXPECT_FALSE (panel.panelWaveform->showOutputWaveform);
    EXPECT_FALSE (panel.panelWaveform->hoverCursorEnabled);

    SidePanelComponent alone (h.processor().apvts, nullptr);
    EXPECT_EQ (alone.panelWaveform, nullptr);
    EXPECT_NE (alone.fftVisualizer, nullptr);
}

// Both views report to the same callback of the panel, which passes on 100 to 10000 with both ends
// included. The values just outside, 99 and 10001, pin the limits.
TEST (SidePanelAnalyzer, TimeWindowForwardingKeepsToItsRange)
{
    ProcessorHarness h;
    SidePanelComponent panel (h.processor().apvts, nullptr);
    std::vector<int> forwarded;

    // The panel's own callback is still empty here. Calling an empty std::function throws, so this
    // loop also proves that the forwarding checks for one first.
    for (auto* view : { panel.fftVisualizer.get(), panel.fftVisualizer2.get() })
        for (int ms : { 100, 10000, 99, 10001, 0, -5 })
            view->onTimeWindowChanged (ms); // nothing set yet: dropped

    panel.onTimeWindowChanged = [&] (int ms) { forwarded.push_back (ms); };
    for (auto* view : { panel.fftVisualizer.get(), panel.fftVisualizer2.get() })
        for (int ms : { 100, 10000, 99, 10001, 0, -5, 500 })
            view->onTimeWindowChanged (ms);

    // Six values: 100, 10000 and 500 from the first view, then the same three from the second.
    // Anything let through in the first loop would not show here, since the recorder was not
    // attached yet.
    EXPECT_EQ (forwarded, (std::vector<int> { 100, 10000, 500, 100, 10000, 500 }));
}

} // namespace side_panel_layout_tests
