#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

// The editor's layout arithmetic: every rectangle comes from the editor's width and height
// alone, in integer pixels with divisions truncating toward zero.
namespace quillmarsh::editorlayout
{
inline constexpr int numKnobSlots = 14;
inline constexpr int knobSize = 60;
inline constexpr int designRowWidth = 880; // the width at which the knob pitch is exactly 60
inline constexpr int aGainSlot = 10;
inline constexpr int rowATop = 10;
inline constexpr int rowAHeight = 15;
inline constexpr int rowBHeight = 20;
inline constexpr int topBarHeight = 30;
inline constexpr int sidePanelFromBottom = 450;
inline constexpr int miniLayoutHeight = 180;

// Horizontal gap added to the knob pitch; negative below the design width.
[[nodiscard]] constexpr int knobStep (int w) noexcept { return (w - designRowWidth) / 13; }
[[nodiscard]] constexpr int knobPitch (int w) noexcept { return knobSize + knobStep (w); }
// Every slot advances the x, also a hidden knob's: it leaves a gap.
[[nodiscard]] constexpr int nominalKnobX (int w, int slot) noexcept { return 20 + slot * knobPitch (w); }

struct KnobSlot
{
    juce::Rectangle<int> label, knob;
};

// The full layout's slot: x clamped into the editor, the row 118 above the bottom.
[[nodiscard]] inline KnobSlot fullKnobSlot (int w, int h, int slot) noexcept
{
    const int x = juce::jmax (juce::jmin (nominalKnobX (w, slot), w - knobSize), 0);
    const int top = juce::jmax (h - 118, 0);
    return { { x, top + 3, knobSize, 18 }, { x, top + 21, knobSize, knobSize } };
}

[[nodiscard]] constexpr int miniKnobTop (int h) noexcept { return (h - 85) / 2; }

// The mini layout's slot: centred vertically, never clamped.
[[nodiscard]] inline KnobSlot miniKnobSlot (int w, int h, int slot) noexcept
{
    const int x = nominalKnobX (w, slot);
    const int top = miniKnobTop (h);
    return { { x, top + 3, knobSize, 20 }, { x, top + 25, knobSize, knobSize } };
}

// The small A-Gain mode toggle over the A-GAIN knob's lower right corner.
[[nodiscard]] inline juce::Rectangle<int> aGainToggleFull (int w, int h) noexcept
{
    return { 10 * knobStep (w) + 666, h - 51, 12, 14 };
}

[[nodiscard]] inline juce::Rectangle<int> aGainToggleMini (int w, int h) noexcept
{
    return { 10 * knobStep (w) + 666, miniKnobTop (h) + 69, 12, 14 };
}

[[nodiscard]] inline juce::Rectangle<int> waveformBounds (int w, int h) noexcept
{
    return { 0, 30, w, (int) ((double) (h - 150) * 0.98) };
}

// Row A, left part, in the order mini, undo, A, B, copy, dropdown, previous, next, preset menu.
inline constexpr int numRowAItems = 9;
[[nodiscard]] inline std::array<juce::Rectangle<int>, numRowAItems> rowALeft (bool mini) noexcept
{
    constexpr int xs[numRowAItems] = { 10, 65, 110, 145, 180, 215, 340, 360, 380 };
    constexpr int widths[numRowAItems] = { 50, 40, 30, 30, 30, 120, 20, 20, 80 };
    std::array<juce::Rectangle<int>, numRowAItems> r;
    for (int i = 0; i < numRowAItems; ++i)
        r[(size_t) i] = { xs[i], rowATop, widths[i], rowAHeight };
    if (mini)
        r[7].setX (365); // the mini pass moves "next" by five pixels
    return r;
}

[[nodiscard]] inline juce::Rectangle<int> productNameBounds (int w) noexcept { return { w - 140, 10, 120, 20 }; }

// The ticker fills the gap from the next-preset button (+10) up to the product name (-10).
[[nodiscard]] inline juce::Rectangle<int> tickerBounds (int w) noexcept
{
    const int x0 = 360 + 20 + 10;
    return { x0, 10, productNameBounds (w).getX() - x0 - 10, 20 };
}

[[nodiscard]] inline juce::Rectangle<int> sidePanelBounds (int w, int h) noexcept { return { w - 420, h - sidePanelFromBottom, 400, 250 }; }
[[nodiscard]] inline juce::Rectangle<int> presetTreeBounds (int w) noexcept { return { w - 220, 35, 200, 300 }; }

// Focus mode's gate graph: right of the middle, or left of the docked side panel while that
// shows and the usual place would cover it, so every control of the panel stays in reach.
inline constexpr int gateGraphSize = 240;
inline constexpr int gateGraphRightOffset = 290;
inline constexpr int gateGraphPanelGap = 10;
[[nodiscard]] inline juce::Rectangle<int> gateGraphBounds (int w, int h, bool panelShown) noexcept
{
    const juce::Rectangle<int> usual { w - gateGraphRightOffset, (h - gateGraphSize) / 2, gateGraphSize, gateGraphSize };
    const auto panel = sidePanelBounds (w, h);
    if (! panelShown || ! usual.intersects (panel))
        return usual;
    return usual.withX (juce::jmax (0, panel.getX() - gateGraphPanelGap - gateGraphSize));
}

// Row B, right-hand group: utility, ambience, oversampling, sidechain, analyzer, language, hint.
inline constexpr int numRowBRightItems = 7;
[[nodiscard]] inline std::array<juce::Rectangle<int>, numRowBRightItems> rowBRight (int w, int h) noexcept
{
    constexpr int offsets[numRowBRightItems] = { 410, 355, 270, 185, 130, 75, 45 };
    constexpr int widths[numRowBRightItems] = { 50, 80, 80, 50, 50, 25, 35 };
    std::array<juce::Rectangle<int>, numRowBRightItems> r;
    for (int i = 0; i < numRowBRightItems; ++i)
        r[(size_t) i] = { w - offsets[i], h - 30, widths[i], rowBHeight };
    return r;
}

// Row B, left part: bypass, basic/advanced, reverse, focus, freeze.
inline constexpr int numRowBLeftItems = 5;
[[nodiscard]] inline juce::Rectangle<int> rowBLeft (int h, int index) noexcept
{
    return { 140 + 76 * index, h - 30, 72, rowBHeight };
}

[[nodiscard]] inline juce::Rectangle<int> reverseCaptionBounds (int h) noexcept { return { 10, h - 30, 120, 20 }; }

// Read-out triples: 0 peak hold, 1 signal time, 2 detection. Each is two lines: the value with
// its unit beside it, then the title under them, so that neither is drawn over the other. The
// titles end before the waveform's own labels (the level scale and the knee caption, which
// stand left of the trigger marker at 30 % of the width).
struct ReadOut
{
    juce::Rectangle<int> value, unit, title;
};

inline constexpr int readOutCount = 3;
inline constexpr int readOutLeft = 20;
inline constexpr int readOutTop = 40;
inline constexpr int readOutValueWidth = 84;
inline constexpr int readOutValueHeight = 22;
inline constexpr int readOutUnitGap = 4;
inline constexpr int readOutUnitWidth = 50;
inline constexpr int readOutUnitHeight = 14;
inline constexpr int readOutTitleHeight = 16;
inline constexpr int readOutRowGap = 4;
inline constexpr int readOutTitleWidth = 180;
inline constexpr int readOutMinimumTitleWidth = 60;
inline constexpr int waveformLabelsClearance = 120; // from the trigger marker back to the knee caption's start

[[nodiscard]] inline ReadOut readOutBounds (int index, int w) noexcept
{
    const int top = readOutTop + index * (readOutValueHeight + readOutTitleHeight + readOutRowGap);
    const int marker = (int) ((float) w * 0.3f);
    const int titleWidth = juce::jlimit (readOutMinimumTitleWidth, readOutTitleWidth, marker - waveformLabelsClearance - readOutLeft);
    // The unit's baseline meets the value's.
    const int unitTop = top + readOutValueHeight - readOutUnitHeight - 2;
    return { { readOutLeft, top, readOutValueWidth, readOutValueHeight },
             { readOutLeft + readOutValueWidth + readOutUnitGap, unitTop, readOutUnitWidth, readOutUnitHeight },
             { readOutLeft, top + readOutValueHeight, titleWidth, readOutTitleHeight } };
}
// The plate under all three read-outs, a few pixels beyond their boxes.
inline constexpr int readOutPlateMargin = 6;
[[nodiscard]] inline juce::Rectangle<int> readOutPlateBounds (int w) noexcept
{
    auto plate = readOutBounds (0, w).value;
    for (int i = 0; i < readOutCount; ++i)
    {
        const auto r = readOutBounds (i, w);
        plate = plate.getUnion (r.value).getUnion (r.unit).getUnion (r.title);
    }
    return plate.expanded (readOutPlateMargin);
}

// A floating window of the mini mode keeps its place when that lies in the screen's work area
// clear of the editor and of the other open windows; otherwise it goes to the clear spot nearest
// to that place, flush with the work area's edges or a gap beside the editor or an open window.
// Where no spot is clear it takes the one that covers the least of the other windows, then of
// the editor: a window opened over another hides it.
// Given the windows still closed (as large as this one, at most two), a window leaves room for
// them to open later a gap apart from everything, where the work area allows: it goes to the
// nearest spot a gap apart that does, even when its own place is clear.
inline constexpr int floatingWindowGap = 8;
inline constexpr int floatingWindowsLookedAhead = 2;

namespace floating
{
[[nodiscard]] inline bool spaced (juce::Rectangle<int> r, const juce::Array<juce::Rectangle<int>>& others, juce::Rectangle<int> screen)
{
    const auto around = r.expanded (floatingWindowGap);
    return screen.contains (r) && std::none_of (others.begin(), others.end(), [&] (const auto& o) { return around.intersects (o); });
}

// Spots in line with `own`, flush with the work area's edges or a gap beside another window, and,
// for a window that leaves room for `room` more in a row, that many windows and gaps further in.
template <typename Visit>
inline bool anySpot (juce::Rectangle<int> screen, const juce::Array<juce::Rectangle<int>>& others, juce::Rectangle<int> own, int room,
                     Visit&& visit)
{
    const int w = own.getWidth(), h = own.getHeight();
    juce::Array<int> xs { own.getX() }, ys { own.getY() };
    for (int k = 0; k <= room; ++k)
    {
        const int dx = k * (w + floatingWindowGap), dy = k * (h + floatingWindowGap);
        xs.addArray ({ screen.getX() + dx, screen.getRight() - w - dx });
        ys.addArray ({ screen.getY() + dy, screen.getBottom() - h - dy });
        for (const auto& o : others)
        {
            xs.addArray ({ o.getRight() + floatingWindowGap + dx, o.getX() - floatingWindowGap - w - dx });
            ys.addArray ({ o.getBottom() + floatingWindowGap + dy, o.getY() - floatingWindowGap - h - dy });
        }
    }
    for (const auto x : xs)
        for (const auto y : ys)
            if (visit (juce::Rectangle<int> (x, y, w, h)))
                return true;
    return false;
}

// Whether `count` more windows of w x h can still open, each a gap apart from everything.
[[nodiscard]] inline bool roomFor (int count, const juce::Array<juce::Rectangle<int>>& others, int w, int h, juce::Rectangle<int> screen)
{
    if (count <= 0)
        return true;
    return anySpot (screen, others, screen.withSize (w, h), 0, [&] (juce::Rectangle<int> r) {
        if (! spaced (r, others, screen))
            return false;
        auto more = others;
        more.add (r);
        return roomFor (count - 1, more, w, h, screen);
    });
}
} // namespace floating

[[nodiscard]] inline juce::Rectangle<int> floatingWindowBounds (juce::Rectangle<int> usual,
                                                                const juce::Array<juce::Rectangle<int>>& open,
                                                                juce::Rectangle<int> editor,
                                                                juce::Rectangle<int> screen,
                                                                int stillClosed = 0)
{
    const auto onScreen = usual.constrainedWithin (screen);
    const int w = onScreen.getWidth(), h = onScreen.getHeight();
    const auto covered = [] (juce::Rectangle<int> r, juce::Rectangle<int> o) -> juce::int64 {
        const auto common = r.getIntersection (o);
        return (juce::int64) common.getWidth() * common.getHeight();
    };
    const auto coversWindows = [&] (juce::Rectangle<int> r) {
        juce::int64 area = 0;
        for (const auto& o : open)
            area += covered (r, o);
        return area;
    };
    const auto distance = [&onScreen] (juce::Rectangle<int> r) {
        const auto d = r.getPosition() - onScreen.getPosition();
        return (juce::int64) d.x * d.x + (juce::int64) d.y * d.y;
    };

    auto obstacles = open;
    obstacles.add (editor);
    if (const int later = juce::jlimit (0, floatingWindowsLookedAhead, stillClosed); later > 0)
    {
        const auto leavesRoom = [&] (juce::Rectangle<int> r) {
            auto withIt = obstacles;
            withIt.add (r);
            return floating::spaced (r, obstacles, screen) && floating::roomFor (later, withIt, w, h, screen);
        };
        if (leavesRoom (onScreen))
            return onScreen;
        std::optional<juce::Rectangle<int>> nearest;
        floating::anySpot (screen, obstacles, onScreen, later, [&] (juce::Rectangle<int> r) {
            if ((! nearest || distance (r) < distance (*nearest)) && leavesRoom (r))
                nearest = r;
            return false;
        });
        if (nearest)
            return *nearest;
    }

    const auto clear = [&] (juce::Rectangle<int> r) { return coversWindows (r) == 0 && covered (r, editor) == 0; };
    if (clear (onScreen))
        return onScreen;

    juce::Array<int> xs { onScreen.getX(), screen.getX(), screen.getRight() - w };
    juce::Array<int> ys { onScreen.getY(), screen.getY(), screen.getBottom() - h };
    for (const auto& o : obstacles)
    {
        xs.addArray ({ o.getRight() + floatingWindowGap, o.getX() - floatingWindowGap - w, o.getX(), o.getRight() - w });
        ys.addArray ({ o.getBottom() + floatingWindowGap, o.getY() - floatingWindowGap - h, o.getY(), o.getBottom() - h });
    }

    // A spot that leaves a gap to every other window beats one that touches one.
    const auto touches = [&] (juce::Rectangle<int> r) { return ! floating::spaced (r, obstacles, screen); };
    // Least covered first (the other windows before the editor), then spaced, then nearest.
    const auto better = [&] (juce::Rectangle<int> a, juce::Rectangle<int> b) {
        const auto key = [&] (juce::Rectangle<int> r) {
            return std::make_tuple (coversWindows (r), covered (r, editor), touches (r), distance (r));
        };
        return key (a) < key (b);
    };

    auto best = onScreen;
    for (const auto x : xs)
        for (const auto y : ys)
            if (const juce::Rectangle<int> r (x, y, w, h); screen.contains (r) && better (r, best))
                best = r;
    return best;
}

// The info window opens over the editor, centred on it where the editor is on the screen, kept
// in the work area with room above it for the title bar the window manager adds.
inline constexpr int titleBarRoom = 32;
[[nodiscard]] inline juce::Rectangle<int> infoWindowBounds (juce::Rectangle<int> editorOnScreen, int width, int height,
                                                            juce::Rectangle<int> screen) noexcept
{
    return juce::Rectangle<int> (width, height)
        .withCentre (editorOnScreen.getCentre())
        .constrainedWithin (screen.withTrimmedTop (titleBarRoom));
}

// How far the window may be resized, per layout. Below the design row width the knobs overlap;
// the read-out titles need their room (the longest, in Spanish, squeezed as far as its label
// allows), and they get the room left of the waveform's labels at 30 % of the width; below the
// full layout's smallest height the docked side panel would reach into the top bar. The mini
// layout keeps its own height at the top of any taller window, so it may be as short as that
// and as tall as the full layout.
inline constexpr int readOutTitleRoom = 150;
[[nodiscard]] constexpr int smallestWidthForTitleRoom (int room) noexcept
{
    const int marker = room + waveformLabelsClearance + readOutLeft; // 0.3 of the width, at least
    return (marker * 10 + 2) / 3;
}
inline constexpr int smallestFullWidth = juce::jmax (designRowWidth, smallestWidthForTitleRoom (readOutTitleRoom));
inline constexpr int smallestFullHeight = sidePanelFromBottom + topBarHeight;
inline constexpr int smallestMiniWidth = designRowWidth;
inline constexpr int smallestMiniHeight = miniLayoutHeight;
inline constexpr int largestWidth = 3840;
inline constexpr int largestHeight = 2160;

struct SizeLimits
{
    int minimumWidth, minimumHeight, maximumWidth, maximumHeight;
};

[[nodiscard]] constexpr SizeLimits sizeLimits (bool mini) noexcept
{
    return mini ? SizeLimits { smallestMiniWidth, smallestMiniHeight, largestWidth, largestHeight }
                : SizeLimits { smallestFullWidth, smallestFullHeight, largestWidth, largestHeight };
}

// An option list unfolds above its button, its bottom edge on the button's top edge. It never
// leaves the window: where there is no room above (the mini layout), it is pushed down, and
// should it then cover its button, it stands beside the button instead, so the button can
// still fold it away.
[[nodiscard]] inline juce::Rectangle<int> optionListBounds (juce::Rectangle<int> button, int width, int height,
                                                           int windowWidth, int windowHeight) noexcept
{
    const auto clampX = [&] (int x) { return juce::jmax (0, juce::jmin (x, windowWidth - width)); };
    const int y = juce::jmax (0, juce::jmin (button.getY() - height, windowHeight - height));
    juce::Rectangle<int> list { clampX (button.getX()), y, width, height };
    if (! list.intersects (button))
        return list;

    const int besideY = juce::jmax (0, juce::jmin (button.getBottom() - height, windowHeight - height));
    const int leftX = button.getX() - width;
    return { leftX >= 0 ? leftX : clampX (button.getRight()), besideY, width, height };
}
} // namespace quillmarsh::editorlayout
