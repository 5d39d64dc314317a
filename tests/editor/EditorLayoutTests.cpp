// The editor's layout arithmetic at the design size, at the width where the knob pitch is
// exactly 60, below it (slots overlap and clamp) and in the mini layout.

#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace editor_layout_tests
{

namespace
{
namespace layout = quillmarsh::editorlayout;
using R = juce::Rectangle<int>;

TEST (EditorLayout, KnobRowSlotsByWidthAndHeight)
{
    struct Case
    {
        int w, h, slot;
        R label, knob;
    };
    const Case cases[] = {
        // 1000 x 600: pitch 69, labels at 485, knobs at 503; the last slot at 917.
        { 1000, 600, 0, { 20, 485, 60, 18 }, { 20, 503, 60, 60 } },
        { 1000, 600, 10, { 710, 485, 60, 18 }, { 710, 503, 60, 60 } },
        { 1000, 600, 13, { 917, 485, 60, 18 }, { 917, 503, 60, 60 } },
        // 880: pitch exactly 60.
        { 880, 600, 13, { 800, 485, 60, 18 }, { 800, 503, 60, 60 } },
        // 700: step -13 (truncated), pitch 47; a slot past the right edge is clamped to w - 60.
        { 700, 600, 13, { 631, 485, 60, 18 }, { 631, 503, 60, 60 } },
        { 700, 600, 2, { 114, 485, 60, 18 }, { 114, 503, 60, 60 } },
        // Very narrow: clamped to 0; very low: top clamped to 0.
        { 50, 600, 5, { 0, 485, 60, 18 }, { 0, 503, 60, 60 } },
        { 1000, 100, 1, { 89, 3, 60, 18 }, { 89, 21, 60, 60 } },
    };
    for (const auto& c : cases)
    {
        const auto slot = layout::fullKnobSlot (c.w, c.h, c.slot);
        EXPECT_EQ (slot.label, c.label) << c.w << "x" << c.h << " slot " << c.slot;
        EXPECT_EQ (slot.knob, c.knob) << c.w << "x" << c.h << " slot " << c.slot;
    }
}

TEST (EditorLayout, MiniKnobRowIsCentredAndNeverClamped)
{
    struct Case
    {
        int w, slot;
        R label, knob;
    };
    const Case cases[] = {
        { 1000, 0, { 20, 50, 60, 20 }, { 20, 72, 60, 60 } },
        { 1000, 13, { 917, 50, 60, 20 }, { 917, 72, 60, 60 } },
        { 700, 13, { 631, 50, 60, 20 }, { 631, 72, 60, 60 } },
    };
    for (const auto& c : cases)
    {
        const auto slot = layout::miniKnobSlot (c.w, 180, c.slot);
        EXPECT_EQ (slot.label, c.label) << c.w << " slot " << c.slot;
        EXPECT_EQ (slot.knob, c.knob) << c.w << " slot " << c.slot;
    }
    // At 700 the mini rule lets slot 13 run at its nominal x, the full rule too (it fits).
    EXPECT_EQ (layout::nominalKnobX (700, 13), 631);
    EXPECT_EQ (layout::nominalKnobX (600, 13), 20 + 13 * (60 + (600 - 880) / 13));
    EXPECT_EQ (layout::fullKnobSlot (600, 600, 13).knob.getX(), 527);
}

TEST (EditorLayout, AGainToggleSitsOnTheAGainKnobsCorner)
{
    struct Case
    {
        int w, h;
        bool mini;
        R expected;
    };
    const Case cases[] = {
        { 1000, 600, false, { 756, 549, 12, 14 } },
        { 880, 600, false, { 666, 549, 12, 14 } },
        { 700, 600, false, { 536, 549, 12, 14 } },
        { 1000, 180, true, { 756, 116, 12, 14 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.mini ? layout::aGainToggleMini (c.w, c.h) : layout::aGainToggleFull (c.w, c.h), c.expected)
            << c.w << "x" << c.h;
        // The toggle sits over the A-GAIN knob's lower right corner (46, 46 in; 46, 44 in mini).
        const auto knob = c.mini ? layout::miniKnobSlot (c.w, c.h, layout::aGainSlot).knob
                                 : layout::fullKnobSlot (c.w, c.h, layout::aGainSlot).knob;
        EXPECT_EQ (c.expected.getPosition() - knob.getPosition(), juce::Point<int> (46, c.mini ? 44 : 46)) << c.w << "x" << c.h;
    }
}

TEST (EditorLayout, RowsAndReadOuts)
{
    const auto full = layout::rowALeft (false);
    const auto mini = layout::rowALeft (true);
    EXPECT_EQ (full[0], R (10, 10, 50, 15));  // MINI
    EXPECT_EQ (full[5], R (215, 10, 120, 15)); // preset dropdown
    EXPECT_EQ (full[7], R (360, 10, 20, 15));  // next
    EXPECT_EQ (mini[7], R (365, 10, 20, 15));  // next, mini pass
    EXPECT_EQ (full[8], R (380, 10, 80, 15));  // preset menu

    struct Case
    {
        int w, h;
        R ticker, product, utility, hint, bypass, freeze, sidePanel, tree;
    };
    const Case cases[] = {
        { 1000, 600, { 390, 10, 460, 20 }, { 860, 10, 120, 20 }, { 590, 570, 50, 20 }, { 955, 570, 35, 20 },
          { 140, 570, 72, 20 }, { 444, 570, 72, 20 }, { 580, 150, 400, 250 }, { 780, 35, 200, 300 } },
        { 880, 600, { 390, 10, 340, 20 }, { 740, 10, 120, 20 }, { 470, 570, 50, 20 }, { 835, 570, 35, 20 },
          { 140, 570, 72, 20 }, { 444, 570, 72, 20 }, { 460, 150, 400, 250 }, { 660, 35, 200, 300 } },
        { 700, 600, { 390, 10, 160, 20 }, { 560, 10, 120, 20 }, { 290, 570, 50, 20 }, { 655, 570, 35, 20 },
          { 140, 570, 72, 20 }, { 444, 570, 72, 20 }, { 280, 150, 400, 250 }, { 480, 35, 200, 300 } },
        { 1000, 180, { 390, 10, 460, 20 }, { 860, 10, 120, 20 }, { 590, 150, 50, 20 }, { 955, 150, 35, 20 },
          { 140, 150, 72, 20 }, { 444, 150, 72, 20 }, { 580, -270, 400, 250 }, { 780, 35, 200, 300 } },
    };
    for (const auto& c : cases)
    {
        const auto rowB = layout::rowBRight (c.w, c.h);
        EXPECT_EQ (layout::tickerBounds (c.w), c.ticker) << c.w;
        EXPECT_EQ (layout::productNameBounds (c.w), c.product) << c.w;
        EXPECT_EQ (rowB[0], c.utility) << c.w << "x" << c.h;
        EXPECT_EQ (rowB[6], c.hint) << c.w << "x" << c.h;
        EXPECT_EQ (layout::rowBLeft (c.h, 0), c.bypass) << c.h;
        EXPECT_EQ (layout::rowBLeft (c.h, 4), c.freeze) << c.h;
        EXPECT_EQ (layout::sidePanelBounds (c.w, c.h), c.sidePanel) << c.w << "x" << c.h;
        EXPECT_EQ (layout::presetTreeBounds (c.w), c.tree) << c.w;
    }

    EXPECT_EQ (layout::waveformBounds (1000, 600), R (0, 30, 1000, 441));
    EXPECT_EQ (layout::waveformBounds (880, 600), R (0, 30, 880, 441));

    // Each read-out is the value with its unit, then its title underneath: nothing of one
    // triple lies over another's, and the titles end before the waveform's labels.
    const R readOuts[3][3] = { { { 20, 40, 84, 22 }, { 108, 46, 50, 14 }, { 20, 62, 160, 16 } },
                               { { 20, 82, 84, 22 }, { 108, 88, 50, 14 }, { 20, 104, 160, 16 } },
                               { { 20, 124, 84, 22 }, { 108, 130, 50, 14 }, { 20, 146, 160, 16 } } };
    for (int i = 0; i < layout::readOutCount; ++i)
    {
        const auto r = layout::readOutBounds (i, 1000);
        EXPECT_EQ (r.value, readOuts[i][0]) << i;
        EXPECT_EQ (r.unit, readOuts[i][1]) << i;
        EXPECT_EQ (r.title, readOuts[i][2]) << i;
    }
    for (const int w : { 1000, 880, 700, 400 })
    {
        juce::Array<R> boxes;
        for (int i = 0; i < layout::readOutCount; ++i)
        {
            const auto r = layout::readOutBounds (i, w);
            boxes.addArray ({ r.value, r.unit, r.title });
            EXPECT_LE (r.title.getRight(), juce::jmax ((int) (0.3f * (float) w) - 100, 80)) << w;
        }
        for (int a = 0; a < boxes.size(); ++a)
            for (int b = a + 1; b < boxes.size(); ++b)
                EXPECT_FALSE (boxes[a].intersects (boxes[b])) << w << ": " << a << " and " << b;
    }
}

// At each layout's smallest size nothing overlaps and the read-out titles have their room;
// narrower or shorter, something would not (the knob pitch, truncated, drops below 60 at 867).
TEST (EditorLayout, SmallestSizesAreWhole)
{
    const auto full = layout::sizeLimits (false);
    const auto mini = layout::sizeLimits (true);
    EXPECT_EQ (full.minimumWidth, 967);
    EXPECT_EQ (full.minimumHeight, 480);
    EXPECT_EQ (mini.minimumWidth, 880);
    EXPECT_EQ (mini.minimumHeight, 180);
    EXPECT_EQ (full.maximumHeight, mini.maximumHeight) << "a host that keeps a tall window keeps it in mini mode";

    struct Case
    {
        int w, h;
        bool whole;
    };
    const Case cases[] = { { 967, 480, true }, { 966, 480, false }, { 967, 479, false }, { 880, 180, true }, { 867, 180, false } };
    for (const auto& c : cases)
    {
        const bool miniCase = c.h == layout::miniLayoutHeight;
        bool whole = layout::knobPitch (c.w) >= layout::knobSize
                     && layout::nominalKnobX (c.w, layout::numKnobSlots - 1) + layout::knobSize <= c.w
                     && layout::rowBLeft (c.h, miniCase ? 1 : 3).getRight() < layout::rowBRight (c.w, c.h)[0].getX();
        if (! miniCase)
            whole = whole && layout::readOutBounds (0, c.w).title.getWidth() >= layout::readOutTitleRoom
                    && layout::sidePanelBounds (c.w, c.h).getY() >= layout::topBarHeight;
        EXPECT_EQ (whole, c.whole) << c.w << "x" << c.h;
    }
}
} // namespace

// Mini mode's floating windows (400 x 300) opened one after another beside a mini editor: each
// lies in the work area and covers neither another open one nor the editor where room allows,
// and where the work area has room for all three a gap apart (a laptop's 1366 x 768), each
// leaves that gap to the editor and to every other.
TEST (EditorLayout, FloatingWindowsOpenClearOfEachOtherAndTheEditorWithinTheWorkArea)
{
    const R usual (400, 300, 400, 300);
    struct Case
    {
        const char* name;
        R screen, editor;
        int windows;
        bool roomForGaps;
    };
    const Case cases[] = {
        { "laptop, editor near the corner", { 0, 0, 1366, 768 }, { 20, 20, 1000, 180 }, 3, true },
        { "laptop with a panel, editor lower", { 0, 30, 1366, 738 }, { 180, 80, 1000, 180 }, 3, true },
        { "desktop, editor over the usual place", { 0, 0, 1920, 1080 }, { 300, 250, 1000, 180 }, 3, true },
        { "second screen to the right", { 1920, 0, 1280, 1024 }, { 2000, 40, 1000, 180 }, 3, true },
        { "small screen, no room for gaps", { 0, 0, 1024, 600 }, { 0, 0, 1000, 180 }, 3, false },
    };
    for (const auto& c : cases)
    {
        juce::Array<R> open;
        for (int i = 0; i < c.windows; ++i)
        {
            const auto placed = layout::floatingWindowBounds (usual.withPosition (c.screen.getPosition() + usual.getPosition()),
                                                              open, c.editor, c.screen, c.windows - 1 - i);
            const auto around = placed.expanded (c.roomForGaps ? layout::floatingWindowGap : 0);
            EXPECT_TRUE (c.screen.contains (placed)) << c.name << " window " << i << " " << placed.toString();
            if (c.roomForGaps)
            {
                EXPECT_FALSE (around.intersects (c.editor)) << c.name << " window " << i << " " << placed.toString();
            }
            for (const auto& o : open)
                EXPECT_FALSE (around.intersects (o)) << c.name << " window " << i << " " << placed.toString() << " by " << o.toString();
            EXPECT_EQ (placed.getWidth(), usual.getWidth());
            EXPECT_EQ (placed.getHeight(), usual.getHeight());
            open.add (placed);
        }
    }

    // A window the user moved to a clear spot stays there; with no room left it covers the
    // editor rather than another window.
    const R screen (0, 0, 1366, 768), editor (20, 20, 1000, 180);
    EXPECT_EQ (layout::floatingWindowBounds ({ 900, 420, 400, 300 }, {}, editor, screen), R (900, 420, 400, 300));
    const juce::Array<R> crowded { R (0, 468, 400, 300), R (450, 468, 400, 300), R (900, 468, 400, 300) };
    const auto last = layout::floatingWindowBounds (usual, crowded, editor, screen);
    for (const auto& o : crowded)
        EXPECT_FALSE (last.intersects (o)) << last.toString();
    EXPECT_TRUE (last.intersects (editor)) << last.toString();
    EXPECT_TRUE (screen.contains (last)) << last.toString();
}

// The info window (400 x 500) opens centred over the editor where the editor is on the screen,
// with room above it in the work area for its title bar.
TEST (EditorLayout, InfoWindowOpensOverTheEditorOnTheScreen)
{
    struct Case
    {
        const char* name;
        R editor, screen, window;
    };
    const Case cases[] = {
        { "away from the corner", { 160, 90, 1000, 600 }, { 0, 0, 1920, 1080 }, { 460, 140, 400, 500 } },
        { "at the top left", { 0, 0, 1000, 600 }, { 0, 0, 1280, 1024 }, { 300, 50, 400, 500 } },
        { "hanging past the right edge", { 1100, 100, 1000, 600 }, { 0, 0, 1366, 768 }, { 966, 150, 400, 500 } },
        { "partly above the screen", { 200, -400, 1000, 600 }, { 0, 0, 1366, 768 }, { 500, layout::titleBarRoom, 400, 500 } },
        { "mini, near the bottom", { 100, 700, 1000, 180 }, { 0, 0, 1366, 768 }, { 400, 268, 400, 500 } },
        { "second screen", { 2200, 200, 1000, 600 }, { 1920, 0, 1920, 1080 }, { 2500, 250, 400, 500 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (layout::infoWindowBounds (c.editor, 400, 500, c.screen), c.window) << c.name;
}

} // namespace editor_layout_tests
