// Pictures of the side panel's pages, its message window and a hint over it, written under
// build/looks/side-panel/ for people to look at; each also checks a few pixels that matter.

#include "sidepanel/SidePanelFixtures.h"

#include "helpers/BuildPaths.h"
#include "helpers/PixelProbe.h"

#include "displays/FFTVisualizer.h"
#include "settings/GlobalSettings.h"
#include "settings/HintSystem.h"
#include "settings/ThemeTypes.h"

#include <gtest/gtest.h>

#include <cmath>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace side_panel_looks_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
// The folder is created before the write so that a fresh build directory works. The result is that
// of writePng, which the tests assert on.
bool writeLook (const juce::Image& image, const juce::String& name)
{
    juce::File (build_paths::binaryDir()).getChildFile ("looks/side-panel").createDirectory();
    return writePng (image, "side-panel/" + name);
}

// A docked-size panel, shown, on a page, in a language (-1 keeps the construction captions).
juce::Image pictureOf (SidePanelComponent& panel, SidePanelMode mode, int language = -1)
{
    // The language comes last because laying out a page can set its captions again; with the order
    // reversed a Korean picture could come out in English.
    panel.setBounds (0, 0, 400, 250);
    panel.setVisible (true);
    panel.setMode (mode);
    if (language >= 0)
        panel.updateLanguage (language);
    return renderComponent (panel);
}

// Pixels of a picture that are neither the panel's background nor black: drawn texts and controls.
int drawnPixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Brightness is the largest colour channel. The background 0xFF10104A has 0x4A = 74 of 255,
    // about 0.29, so it falls below 0.5 as black does, and only light text and controls are
    // counted. Points outside the picture read as transparent black and add nothing.
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                ++n;
    return n;
}
} // namespace

TEST (SidePanelLooks, AnalyzerPage)
{
    ProcessorHarness h;
    SidePanelComponent panel (h.processor().apvts, &h.processor());
    panel.setBounds (0, 0, 400, 250);
    panel.setVisible (true);

    // A tone and a sweep of harmonics, fed as the processor would, analysed by the view's timer.
    std::vector<float> in (512), out (512);
    // The phase runs on across blocks, so the tones have no jumps at the joins. The input is a
    // steady 1000 Hz at 0.5; the output has it at 0.25 plus 5000 Hz at 0.2, so the two curves
    // differ. 160 blocks of 512 samples make about 1.7 seconds at 48000.
    double phase = 0.0;
    for (int block = 0; block < 160; ++block)
    {
        for (size_t i = 0; i < in.size(); ++i, phase += 1.0)
        {
            in[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * phase / 48000.0);
            out[i] = in[i] * 0.5f + 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 5000.0 * phase / 48000.0);
        }
        // Messages are pumped between blocks because the view analyses on a timer, which runs on
        // this same thread and would get no turn while the loop pushes.
        panel.fftVisualizer->pushSamples (in.data(), out.data(), (int) in.size(), 48000.0);
        pumpMessages (4);
    }
    pumpMessages (100);

    const auto image = pictureOf (panel, SidePanelMode::Analyzer);
    ASSERT_TRUE (writeLook (image, "analyzer.png"));
    const auto theme = getThemeAccentColour (GlobalSettings::getInstance().globalTheme);
    // The first point is on the left edge halfway down. The second is in the 8-pixel margin above
    // the view, which starts at y 8, so no curve can cover it.
    EXPECT_EQ (image.getPixelAt (0, 125), theme) << "the theme border";
    EXPECT_EQ (image.getPixelAt (200, 4), juce::Colour (0xFF10104A)) << "the panel's background around the view";
}

TEST (SidePanelLooks, SidechainPageInEnglishAndKorean)
{
    ProcessorHarness h;
    auto& p = h.processor();
    // Set before the panel is built, so that the processor already holds this state when the panel
    // first reads it.
    p.sidechainFilterOff = false;
    p.sidechainHpfOnly = true;
    p.setSidechainHpfFreq (180.0f);
    p.sidechainLevelDb = 3.5f;

    SidePanelComponent panel (p.apvts, &p);
    const auto english = pictureOf (panel, SidePanelMode::Sidechain);
    ASSERT_TRUE (writeLook (english, "sidechain.png"));
    // The divider is one pixel wide at x 142. The expected colour is mid grey at alpha 0x80 over
    // the background, worked out here as a blend of 128 / 255.
    EXPECT_EQ (english.getPixelAt (142, 120), juce::Colour (0xFF10104A).interpolatedWith (juce::Colour (0xFF808080), 0x80 / 255.0f))
        << "the divider strip";
    EXPECT_GT (drawnPixelsIn (english, panel.sourceLabel.getBounds()), 20) << "the source header draws";

    // Korean while the page shows: the headers and buttons in Korean until the next layout.
    const auto korean = pictureOf (panel, SidePanelMode::Sidechain, 1);
    ASSERT_TRUE (writeLook (korean, "sidechain-korean.png"));
    EXPECT_GT (drawnPixelsIn (korean, panel.sourceLabel.getBounds()), 20) << "Korean glyphs, not nothing";
    // Trimming 4 from each side leaves out the button's outline, so the pixels counted come from
    // the caption.
    EXPECT_GT (drawnPixelsIn (korean, panel.filterBypassButton.getBounds().reduced (4)), 10);
    panel.updateLanguage (0);
}

TEST (SidePanelLooks, UtilityPageInEnglishAndKorean)
{
    ProcessorHarness h;
    SidePanelComponent panel (h.processor().apvts, &h.processor());
    // Set explicitly because pictureOf leaves the captions alone when it is given no language.
    panel.updateLanguage (0);
    const auto english = pictureOf (panel, SidePanelMode::Utility);
    ASSERT_TRUE (writeLook (english, "utility.png"));
    EXPECT_GT (drawnPixelsIn (english, panel.aboutLabel.getBounds()), 100) << "the about text draws";
    EXPECT_FALSE (panel.copyrightButton.isVisible());

    const auto korean = pictureOf (panel, SidePanelMode::Utility, 1);
    ASSERT_TRUE (writeLook (korean, "utility-korean.png"));
    EXPECT_GT (drawnPixelsIn (korean, panel.densityLabel.getBounds()), 20) << "Korean glyphs, not nothing";
    EXPECT_GT (drawnPixelsIn (korean, panel.advancedOnlyToggle.getBounds().reduced (3)), 10);
    panel.updateLanguage (0);
}

TEST (SidePanelLooks, MessageWindow)
{
    // Declared first so that it is released last, after the panel and its message window are gone.
    DisplayLock displayLock;
    ProcessorHarness h;
    SidePanelComponent panel (h.processor().apvts, &h.processor());
    panel.showWelcomePopup ("Manual", "Could not open manual page", "Please visit:\nhttps://tarnwicklab.com/quillmarsh-manual/");
    pumpMessages (50);
    ASSERT_NE (panel.welcomePopup, nullptr);

    auto& content = *panel.welcomePopup->getContentComponent();
    // The content's area is converted to window coordinates, so the picture leaves out the title
    // bar and frame, and the point 5, 100 below counts from the content's corner.
    const auto image = panel.welcomePopup->createComponentSnapshot (panel.welcomePopup->getLocalArea (&content, content.getLocalBounds()));
    ASSERT_TRUE (writeLook (image, "message-window.png"));
    EXPECT_EQ (image.getPixelAt (5, 100), juce::Colour (0xff0a0a2a));
    panel.closeWelcomePopup();
}

TEST (SidePanelLooks, HintOverTheUtilityPage)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    ProcessorHarness h;
    auto& p = h.processor();
    // The caller owns the editor that createEditorIfNeeded returns. It must leave through
    // closeEditor at the end, since the processor has to drop its pointer to it before it is
    // deleted.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    editor->setSize (1000, 600);
    placeOnScreen (*editor);
    editor->addToDesktop (0);
    editor->setVisible (true);

    SidePanelComponent panel (p.apvts, &p);
    editor->addAndMakeVisible (panel);
    // This puts the panel at 580, 150, which leaves 20 to its right and 200 below it inside the
    // editor for the hint.
    panel.setBounds (1000 - 420, 600 - 450, 400, 250);
    panel.setMode (SidePanelMode::Utility);
    pumpUntil ([&panel] { return panel.densityCombo.isShowing(); });

    auto& hints = HintSystem::getInstance();
    hints.setEnabled (true);
    // The pointer goes to an empty corner first, so that the next move really enters the combo box
    // even if the pointer happened to rest there already.
    input.moveTo (*editor, { 10, 10 });
    input.moveTo (panel.densityCombo, panel.densityCombo.getLocalBounds().getCentre());
    pumpUntil ([&hints] { return hints.getCurrentTooltip() != nullptr; }, 2000);
    ASSERT_NE (hints.getCurrentTooltip(), nullptr);

    // The panel and the hint are joined into one area with a margin of 10, then cut to the editor
    // so the picture has no empty edges.
    const auto area = panel.getBounds().getUnion (hints.getCurrentTooltip()->getBounds()).expanded (10).getIntersection (editor->getLocalBounds());
    const auto image = editor->createComponentSnapshot (area);
    ASSERT_TRUE (writeLook (image, "hint.png"));

    // The pointer leaves the combo box before the hint is hidden, or the hint could come back.
    // HintSystem is shared by the whole program, so it is switched off again for the tests that
    // follow.
    input.moveTo (*editor, { 10, 10 });
    hints.hideCurrentTooltip();
    hints.setEnabled (false);
    editor->removeChildComponent (&panel);
    closeEditor (p, editor);
}

TEST (SidePanelLooks, BorderFollowsTheStoredThemeOnEveryPaint)
{
    auto& settings = GlobalSettings::getInstance();
    // The settings object is shared by the whole program, so the theme is put back at the end. The
    // checks in the loop are EXPECT, not ASSERT, so a failure still reaches that line.
    const int before = settings.globalTheme;
    ProcessorHarness h;
    // One panel serves all the themes, so a colour picked up once at construction would fail from
    // the second theme on.
    SidePanelComponent panel (h.processor().apvts, &h.processor());

    for (int theme : { 0, 6, 9, 42 })
    {
        settings.globalTheme = theme; // changed anywhere, without telling the panel
        const auto image = pictureOf (panel, SidePanelMode::Utility);
        // The expected colour comes from the same lookup, so the test does not fix what 42 maps
        // to, only that the border agrees. The points are on the left and right edges, x 0 and
        // 399.
        EXPECT_EQ (image.getPixelAt (0, 200), getThemeAccentColour (theme)) << theme;
        EXPECT_EQ (image.getPixelAt (399, 200), getThemeAccentColour (theme)) << theme;
    }
    settings.globalTheme = before;
}

} // namespace side_panel_looks_tests
