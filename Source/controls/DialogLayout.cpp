/*
 * Works out the contents and geometry of a message dialog without touching any component:
 * splitting and wrapping text, choosing an icon and a button colour, and placing the window, rows
 * and buttons. Line counts tie the parts together, since the same number of rows has to drive both
 * the dialog's height and the link's position. Text measuring is passed in as a function, so
 * wrapping follows whatever font the caller draws with.
 */
#include "controls/DialogLayout.h"

#include "controls/TextMatching.h"

namespace quillmarsh::dialog
{
namespace
{
constexpr int margin = 20;
constexpr int buttonHeight = 30;
constexpr int buttonRowFromBottom = 50;
constexpr int confirmButtonWidth = 90;
constexpr int closeButtonWidth = 80;
constexpr int visitLinkButtonWidth = 100;
constexpr int textLeft = 50;
constexpr int textRightMargin = 20;
constexpr int messageTop = 70;
constexpr int linkTop = 80;
constexpr int linkHeight = 40;
} // namespace

juce::StringArray splitLines (const juce::String& text)
{
    juce::StringArray lines;
    // Blank lines between breaks are kept as empty entries, so they still take up a row; an empty
    // text gives no lines at all.
    lines.addLines (text);
    return lines;
}

int countTextLines (const juce::String& message, const juce::String& link)
{
    auto n = splitLines (message).size();
    if (link.isNotEmpty())
        n += splitLines (link).size();
    return n;
}

// Fills each row greedily with whole words. With one unit per character and a width of 5, "ab cde
// fghijkl" becomes "ab", "cde f", "ghijk" and "l": the last word fits no row, so it starts in the
// space left and is cut. A line that fits is returned untouched, even when empty, but an overlong
// line of spaces gives no rows.
juce::StringArray wrapLine (const juce::String& line, float maxWidth, const std::function<float (const juce::String&)>& measure)
{
    juce::StringArray rows;
    if (measure (line) <= maxWidth)
    {
        rows.add (line);
        return rows;
    }

    juce::String row;
    const auto fits = [&] (const juce::String& text) { return measure (text) <= maxWidth; };
    const auto finishRow = [&] {
        rows.add (row.trimEnd());
        row.clear();
    };
    auto rest = line.getCharPointer();
    while (! rest.isEmpty())
    {
        // The next word with the spaces before it.
        auto end = rest;
        while (! end.isEmpty() && end.isWhitespace())
            ++end;
        while (! end.isEmpty() && ! end.isWhitespace())
            ++end;
        const juce::String piece (rest, end);
        rest = end;

        if (fits (row + piece))
        {
            row += piece;
            continue;
        }
        // The spaces before the word are dropped along with the break, so the new row starts at
        // its left edge.
        if (row.isNotEmpty() && fits (piece.trimStart()))
        {
            finishRow();
            row = piece.trimStart();
            continue;
        }
        // Too long for a row of its own: it breaks between characters.
        for (auto c : (row.isEmpty() ? piece.trimStart() : piece))
        {
            const auto longer = row + juce::String::charToString (c);
            // An empty row accepts its first character even if that alone is too wide. Otherwise
            // an extremely narrow width would produce empty rows.
            if (row.isNotEmpty() && ! fits (longer))
            {
                finishRow();
                if (! juce::CharacterFunctions::isWhitespace (c))
                    row = juce::String::charToString (c);
                continue;
            }
            row = longer;
        }
    }
    if (row.trim().isNotEmpty())
        rows.add (row.trimEnd());
    return rows;
}

juce::Rectangle<int> placedOnScreen (juce::Rectangle<int> dialog, juce::Rectangle<int> ownerArea,
                                     juce::Rectangle<int> screenArea) noexcept
{
    // Centring comes first, then the move on screen, so an owner near an edge cannot push the
    // dialog off it. A dialog larger than the reduced area is shrunk to fit.
    return dialog.withCentre (ownerArea.getCentre()).constrainedWithin (screenArea.reduced (screenMargin));
}

int heightForLines (int lines) noexcept
{
    // The text height is limited at both ends before the fixed part is added, so zero lines still
    // get minimumRows and a long message stops growing the dialog.
    return juce::jmin (juce::jmax (lines, minimumRows) * rowHeight, maximumTextHeight) + chromeHeight;
}

Icon iconForTitle (const juce::String& title, juce::Colour accent)
{
    // The first match wins, so the order ranks the groups: "Update Failed" gets the error mark,
    // not the update one.
    if (containsAny (title, { "Delete", "Failed", "Error" }))
        return { "!", juce::Colour (errorColour) };
    if (containsAny (title, { "Update", "Important" }))
        return { "!", juce::Colour (updateColour) };
    if (containsAny (title, { "Saved", "Success" }))
        return { juce::String::charToString ((juce::juce_wchar) 0x2713), juce::Colour (successColour) };
    return { "i", accent };
}

juce::Colour confirmFill (const juce::String& caption, juce::Colour accent)
{
    // The match is case-sensitive: "Delete preset" gets the error colour, "delete" the accent.
    return caption.contains ("Delete") ? juce::Colour (errorColour) : accent;
}

ButtonRow buttonRow (ButtonSet set, int w, int h) noexcept
{
    const auto top = h - buttonRowFromBottom;
    const auto rowWidth = w - 2 * margin;

    // The right button gets its width first and the left one takes what remains. In confirm at w =
    // 400 the right spans 290 to 380 and the left 200 to 290, edge to edge. At w = 150 the right
    // keeps its 90 and the left shrinks to 20. For message, left keeps its default value.
    const auto rightLimit = set == ButtonSet::confirm ? confirmButtonWidth : closeButtonWidth;
    const auto rightWidth = juce::jmin (rowWidth, rightLimit);

    ButtonRow row;
    row.right = { w - margin - rightWidth, top, rightWidth, buttonHeight };

    if (set != ButtonSet::message)
    {
        const auto remaining = rowWidth - rightWidth;
        const auto leftWidth = juce::jmin (remaining, set == ButtonSet::confirm ? confirmButtonWidth : visitLinkButtonWidth);
        row.left = { margin + remaining - leftWidth, top, leftWidth, buttonHeight };
    }

    return row;
}

juce::Rectangle<int> messageRow (int index, int w) noexcept
{
    return { textLeft, messageTop + rowHeight * index, w - textLeft - textRightMargin, rowHeight };
}

juce::Rectangle<int> linkArea (int messageLines, int w) noexcept
{
    // linkTop is 10 more than messageTop, so the link starts 10 below the last message row. The
    // count must include wrapped rows, or the link would overlap the text.
    return { textLeft, linkTop + rowHeight * messageLines, w - textLeft - textRightMargin, linkHeight };
}
} // namespace quillmarsh::dialog
