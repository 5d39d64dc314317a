/*
 * Computes the rectangles for the side panel's pages from its width and height, without touching a
 * component. Each page function first takes the content inset off the size, then derives columns
 * and rows from what remains, and passes each rectangle through box(), so intermediate sizes may
 * go negative. The utility page also needs the natural widths of its four buttons, which are
 * measured separately from fixed captions and handed in. No state is kept, so equal input gives
 * equal boxes.
 */
#include "sidepanel/SidePanelLayout.h"

#include "platform/FontPicker.h"

#include <cmath>

namespace quillmarsh::sidepanel
{
namespace
{
constexpr double leftPartShare = 0.35;
constexpr double aboutOffsetShare = 0.4;
constexpr int buttonRowPadding = 16;
constexpr float buttonRowFontHeight = 12.0f;

int inner (int size) noexcept { return juce::jmax (size - contentInset, 0); }
// The floor of 24 keeps W3 - 24 in utilityPage() from going negative, and with it the offset of
// the about block.
int innerAtLeast (int size) noexcept { return juce::jmax (size - contentInset, smallestUtilitySpan); }
} // namespace

Box analyzerView (int width, int height) noexcept
{
    return box (margin, margin, inner (width), inner (height));
}

// The left part takes 35 percent of the inner width and the right part holds three slider columns.
// For a 620 by 420 panel W is 604, H is 404, L is 211 and lc is 195. The right part starts at rx
// 235 with columns 120 wide, at x 235, 363 and 491.
SidechainBoxes sidechainPage (int width, int height) noexcept
{
    const int W = inner (width), H = inner (height);
    const int L = (int) (leftPartShare * (double) W);
    const int lc = juce::jmax (L - 16, 0);
    // Centres the left block, which is 204 high, in the inner height: H 404 gives 100. Below 204
    // the offset turns negative and the block moves up past the top edge.
    const int yo = (H - 204) / 2;
    const int bw = lc - 8, hw = bw / 2;
    const int rx = L + 24;
    const int rw = juce::jmax (W - L - 16, 0) - 16;
    const int cw = rw / 3;
    const int gx = rx + 2 * cw + 16;

    SidechainBoxes b;
    b.sourceLabel = box (16, yo + 8, lc, 16);
    b.selfSource = box (16, yo + 28, bw, 20);
    b.extBusSource = box (16, yo + 52, bw, 20);
    b.filterLabel = box (16, yo + 80, lc, 16);
    b.bypass = box (16, yo + 100, hw, 20);
    // The second column starts at hw + 24: the left edge of 16, one button width and a gap of 8.
    b.hpf = box (hw + 24, yo + 100, hw, 20);
    b.lpf = box (16, yo + 124, hw, 20);
    b.both = box (hw + 24, yo + 124, hw, 20);
    b.soloLabel = box (16, yo + 152, lc, 16);
    b.hpfSolo = box (16, yo + 172, hw, 20);
    b.lpfSolo = box (hw + 24, yo + 172, hw, 20);
    b.divider = box (lc + 24, 8, 1, H);
    b.freqSection = box (rx, 16, 2 * cw + 8, 16);
    b.hpfSlider = box (rx, 36, cw, 120);
    b.hpfLabel = box (rx, 160, cw, 16);
    b.lpfSlider = box (rx + cw + 8, 36, cw, 120);
    b.lpfLabel = box (rx + cw + 8, 160, cw, 16);
    b.gainSection = box (gx, 16, cw, 16);
    b.gainSlider = box (gx, 36, cw, 120);
    b.gainLabel = box (gx, 160, cw, 16);
    b.help = box (rx, H - 40, rw, 40);
    return b;
}

UtilityBoxes utilityPage (int width, int height, const std::array<int, 4>& naturalWidths) noexcept
{
    const int W3 = innerAtLeast (width), H3 = innerAtLeast (height);
    UtilityBoxes b;

    int sum = 0;
    for (auto w : naturalWidths)
        sum += w;

    // The gaps of 4 are not part of the division. At width 416 W3 is 400, available is 360 and
    // each slot is 90, so x runs 20, 114, 208, 302 and the row ends at 392, still inside W3.
    const int available = W3 - 40;
    const int n = (int) naturalWidths.size();
    int x = 20;
    for (int i = 0; i < n; ++i)
    {
        // Too narrow for equal slots: each keeps its natural width, even past the edge.
        const int w = sum > available ? naturalWidths[(size_t) i] : available / n;
        b.buttonRow[(size_t) i] = box (x, 20, w, 20);
        x += w + 4;
    }

    const int c = (int) (aboutOffsetShare * (double) (W3 - 24));
    b.themeLabel = box (20, 50, 60, 20);
    b.themeSlider = box (85, 50, W3 - 94, 20);
    b.bufferLabel = box (20, 75, 65, 26);
    b.bufferCombo = box (90, 75, 80, 26);
    b.densityLabel = box (180, 75, 65, 26);
    b.densityCombo = box (250, 75, W3 - 264, 26);
    b.faderOpacityLabel = box (20, 111, 125, 26);
    b.faderOpacitySlider = box (150, 111, W3 - 154, 26);
    b.copyright = box (c + 30, H3 - 29, 100, 16);
    b.about = box (c + 30, H3 - 69, W3 - c - 34, 65);
    return b;
}

// Measures the caption as a single line and rounds up before adding the padding, so a fraction of
// a pixel can't cut off the text: 40.2 becomes 41 and then 57.
int naturalButtonWidth (const juce::String& caption)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (makeFont (FontOptions (buttonRowFontHeight)), caption, 0.0f, 0.0f);
    return (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth()) + buttonRowPadding;
}

std::array<int, 4> naturalButtonRowWidths()
{
    std::array<int, 4> widths {};
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = naturalButtonWidth (buttonRowCaptions[i]);
    return widths;
}

// Cuts strips off the top, each taking its wanted height or whatever is left, so a low panel
// starves the lower strips first. With H 400 the strips of 30, 25, 30 and 20 leave 295, of which
// the news block takes 80 and the tree 215. With H 100 the fourth strip gets 15 and nothing
// remains for news or tree.
PresetsBoxes presetsPage (int width, int height) noexcept
{
    const int W = inner (width), H = inner (height);
    const int a1 = juce::jmin (H, 30);
    const int a2 = juce::jmin (H - a1, 25);
    const int y3 = margin + a1 + a2;
    const int a3 = juce::jmin (H - a1 - a2, 30);
    const int c1 = W / 3;
    // Integer division leaves a remainder, which goes to the third button: W 400 gives slots of
    // 133, 133 and 134.
    const int c2 = juce::jmin (W - c1, W / 3);
    const int y4 = y3 + a3;
    const int a4 = juce::jmin (H - a1 - a2 - a3, 20);
    const int r5 = H - a1 - a2 - a3 - a4;
    const int y5 = y4 + a4;
    const int a5 = juce::jmin (r5, 80);
    const int b1 = juce::jmin (a5, 20);
    const int b2 = juce::jmin (a5 - b1, 30);
    const int b3 = juce::jmin (a5 - b1 - b2, 25);

    PresetsBoxes b;
    b.presetsLabel = box (8, 8, W, a1);
    b.nameEditor = box (8, 13 + a1, W, a2 - 10);
    b.load = box (10, y3 + 2, c1 - 4, a3 - 4);
    b.save = box (10 + c1, y3 + 2, c2 - 4, a3 - 4);
    b.remove = box (10 + c1 + c2, y3 + 2, W - c1 - c2 - 4, a3 - 4);
    b.spacer = box (8, y4, W, a4);
    b.newsTitle = box (13, y5 + 2, W - 10, b1 - 4);
    b.newsContent = box (13, y5 + b1 + 2, W - 10, b2 - 4);
    b.visitForum = box (10, y5 + b1 + b2 + 2, W / 2 - 4, b3 - 4);
    b.refreshNews = box (10 + W / 2, y5 + b1 + b2 + 2, W - W / 2 - 4, b3 - 4);
    b.newsBlock = box (8, y5, W, a5);
    b.tree = box (8, y5 + a5, W, r5 - a5);
    return b;
}
} // namespace quillmarsh::sidepanel
