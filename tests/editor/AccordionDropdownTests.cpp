// The option lists that unfold above the language, oversampling and ambience buttons: their
// geometry, presses in rows and margins, the hover highlight and opening and closing, with
// real pointer events on a window of the X display.

#include "helpers/MessagePump.h"
#include "helpers/MouseEvents.h"
#include "helpers/PixelProbe.h"
#include "helpers/ScreenPlacement.h"
#include "helpers/XTestInput.h"

#include "controls/InstalledFontLook.h"
#include "editor/AccordionDropdown.h"

#include <gtest/gtest.h>

#include <optional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace accordion_dropdown_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
const juce::StringArray ambienceRows { "OFF", "S", "M" };
const juce::StringArray languageRows { "EN", "KR", "JP", "CN", "ES", "FR" };
constexpr juce::uint32 hoverFill = 0xFF404040;

// A stand-in for the editor: a dark window with one button that opens and closes its list,
// as the editor's click handlers do.
struct ListHost : juce::Component
{
    explicit ListHost (const juce::StringArray& rows, const juce::String& caption = "AMBIENCE OFF")
        : list (std::make_unique<AccordionDropdown> ("Ambience", rows))
    {
        button.setButtonText (caption);
        button.setLookAndFeel (&look);
        button.onClick = [this] { list->toggleAbove (*this, button.getBounds()); };
        addAndMakeVisible (button);
        button.setBounds (60, 170, 110, 22);
        setOpaque (true);
    }

    ~ListHost() override { button.setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF2C2C2C)); }

    // On the display while the test's XTestInput holds the display's turn.
    void show()
    {
        setBounds (placedOnScreen (260, 200));
        addToDesktop (0);
        setVisible (true);
        toFront (false);
        pumpUntil ([this] { return isShowing(); });
        pumpMessages (50);
    }

    looks::InstalledFontLook look;
    juce::TextButton button;
    std::unique_ptr<AccordionDropdown> list;
};

[[nodiscard]] int hoverRowsLit (AccordionDropdown& list)
{
    const auto image = renderComponent (list);
    int lit = 0;
    for (int i = 0; i < list.items.size(); ++i)
    {
        // Left of the text's start would be covered by glyphs; the row's right end is free.
        const auto row = accordion::rowBounds (i, list.getWidth());
        if (image.getPixelAt (row.getRight() - 3, row.getCentreY()).getARGB() == hoverFill)
            ++lit;
    }
    return lit;
}

[[nodiscard]] int litRow (AccordionDropdown& list)
{
    const auto image = renderComponent (list);
    for (int i = 0; i < list.items.size(); ++i)
    {
        const auto row = accordion::rowBounds (i, list.getWidth());
        if (image.getPixelAt (row.getRight() - 3, row.getCentreY()).getARGB() == hoverFill)
            return i;
    }
    return -1;
}
} // namespace

TEST (ShellAccordion, GeometryOfRowsAndOfAListOpenedAboveItsButton)
{
    EXPECT_EQ (accordion::listHeight (3), 85);
    EXPECT_EQ (accordion::listHeight (6), 160);
    EXPECT_EQ (accordion::rowBounds (0, 120), juce::Rectangle<int> (5, 5, 110, 20));
    EXPECT_EQ (accordion::rowBounds (2, 120), juce::Rectangle<int> (5, 55, 110, 20));

    struct Case { int y; int row; };
    const Case presses[] = { { 0, 0 }, { 4, 0 }, { 5, 0 }, { 29, 0 }, { 30, 1 }, { 54, 1 }, { 55, 2 }, { 79, 2 }, { 80, 3 }, { 84, 3 } };
    for (const auto& c : presses)
        EXPECT_EQ (accordion::rowAt (c.y), c.row) << c.y;

    EXPECT_EQ (accordion::boundsAbove ({ 300, 500, 60, 20 }, 6), juce::Rectangle<int> (300, 340, 120, 160));

    // A new list is closed, hidden and without a choice callback.
    AccordionDropdown list ("Language", languageRows);
    EXPECT_FALSE (list.isOpen);
    EXPECT_FALSE (list.isVisible());
    EXPECT_FALSE (static_cast<bool> (list.onSelect));
    EXPECT_EQ (list.title, "Language");
    EXPECT_EQ (list.items, languageRows);

    // Closed, it draws nothing.
    list.setSize (120, 160);
    const auto image = renderComponent (list);
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (ShellAccordion, RealClicksOpenUpwardAndChooseByRowOrMargin)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    ListHost host (ambienceRows);
    std::vector<int> chosen;
    host.list->onSelect = [&] (int row) { chosen.push_back (row); };
    host.show();

    // Each case: the button opens the list, one press at a height inside it.
    struct Case { const char* where; int y; std::optional<int> row; };
    const Case cases[] = {
        { "top margin", 2, 0 },
        { "row 0", 15, 0 },
        { "gap below row 0", 27, 0 },
        { "row 1", 40, 1 },
        { "row 2", 65, 2 },
        { "bottom margin", 82, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        chosen.clear();
        input.click (host, host.button.getBounds().getCentre());
        ASSERT_TRUE (pumpUntil ([&] { return host.list->isOpen; }));

        auto& list = *host.list;
        EXPECT_EQ (list.getParentComponent(), &host);
        EXPECT_TRUE (list.isVisible());
        EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (60, 170 - 85, 120, 85)) << "bottom edge on the button's top";
        EXPECT_FALSE (list.hasKeyboardFocus (true));

        input.click (list, { 60, c.y });
        pumpMessages (30);

        if (c.row)
        {
            EXPECT_EQ (chosen, std::vector<int> { *c.row });
            EXPECT_FALSE (list.isOpen);
            EXPECT_FALSE (list.isVisible());
            EXPECT_EQ (list.getParentComponent(), nullptr);
        }
        else
        {
            EXPECT_TRUE (chosen.empty());
            EXPECT_TRUE (list.isOpen) << "a press in the bottom margin leaves the list open";
            EXPECT_EQ (list.getParentComponent(), &host);

            // A second click on the button folds it.
            input.click (host, host.button.getBounds().getCentre());
            EXPECT_TRUE (pumpUntil ([&] { return ! list.isOpen; }));
            EXPECT_EQ (list.getParentComponent(), nullptr);
            EXPECT_TRUE (chosen.empty());
        }
    }

    // The list stays open while the user clicks elsewhere in the window.
    input.click (host, host.button.getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return host.list->isOpen; }));
    input.click (host, { 240, 190 });
    EXPECT_TRUE (host.list->isOpen);
    host.list->close();
}

TEST (ShellAccordion, HighlightFollowsTheMouseOnlyAfterItMovesIn)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    ListHost host (ambienceRows);
    host.show();

    // Opened by a click, with the pointer still on the button: no row is lit.
    input.click (host, host.button.getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return host.list->isOpen; }));
    auto& list = *host.list;
    EXPECT_EQ (hoverRowsLit (list), 0);

    for (int row = 0; row < 3; ++row)
    {
        input.moveTo (list, accordion::rowBounds (row, list.getWidth()).getCentre());
        EXPECT_TRUE (pumpUntil ([&] { return litRow (list) == row; })) << row;
        EXPECT_EQ (hoverRowsLit (list), 1);
    }

    // In a margin no row is lit; out of the list neither.
    input.moveTo (list, { 60, 82 });
    EXPECT_TRUE (pumpUntil ([&] { return hoverRowsLit (list) == 0; }));
    input.moveTo (list, { 60, 40 });
    EXPECT_TRUE (pumpUntil ([&] { return litRow (list) == 1; }));
    input.moveTo (host, { 240, 190 });
    EXPECT_TRUE (pumpUntil ([&] { return hoverRowsLit (list) == 0; }));
    EXPECT_EQ (list.hoverPosition, juce::Point<int> (-1, -1));

    // Reopened later, it again waits for the mouse before lighting a row.
    input.moveTo (list, { 60, 15 });
    EXPECT_TRUE (pumpUntil ([&] { return litRow (list) == 0; }));
    input.click (host, host.button.getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return ! list.isOpen; }));
    input.click (host, host.button.getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return list.isOpen; }));
    EXPECT_EQ (hoverRowsLit (list), 0);
    list.close();
}

TEST (ShellAccordion, AListWithoutAChoiceCallbackStillFolds)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    ListHost host (languageRows, "EN");
    host.show();

    input.click (host, host.button.getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return host.list->isOpen; }));
    EXPECT_EQ (host.list->getHeight(), 160);
    EXPECT_EQ (host.list->getBottom(), host.button.getY());

    input.click (*host.list, { 60, 5 + 25 * 4 + 10 });
    EXPECT_TRUE (pumpUntil ([&] { return ! host.list->isOpen; }));
    EXPECT_EQ (host.list->getParentComponent(), nullptr);
}

TEST (ShellAccordion, AChoiceThatDestroysTheListIsSafe)
{
    ListHost host (ambienceRows);
    host.setSize (360, 300);
    host.list->openAbove (host, host.button.getBounds());
    host.list->onSelect = [&] (int) { host.list.reset(); };

    auto& list = *host.list;
    list.mouseDown (mouseEventAt (list, { 60.0f, 40.0f }));
    EXPECT_EQ (host.list, nullptr);
    EXPECT_EQ (host.getNumChildComponents(), 1);
}

TEST (ShellAccordion, PictureOfAnOpenListWithAHighlightedRow)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    ListHost host (ambienceRows);
    host.show();
    input.click (host, host.button.getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return host.list->isOpen; }));
    input.moveTo (*host.list, { 60, 40 });
    ASSERT_TRUE (pumpUntil ([&] { return litRow (*host.list) == 1; }));

    EXPECT_TRUE (writePng (renderComponent (host, 2.0f), "editor/ambience-list.png"));

    // Each row's text is drawn: light pixels inside every row.
    const auto image = renderComponent (*host.list);
    for (int i = 0; i < 3; ++i)
    {
        const auto row = accordion::rowBounds (i, host.list->getWidth());
        float brightest = 0.0f;
        for (int x = row.getX(); x < row.getX() + 30; ++x)
            for (int y = row.getY(); y < row.getBottom(); ++y)
                brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
        EXPECT_GT (brightest, 0.8f) << ambienceRows[i];
    }
    host.list->close();
}

} // namespace accordion_dropdown_tests
