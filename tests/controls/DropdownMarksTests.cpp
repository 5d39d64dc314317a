// The preset dropdown's marks: the factory and folder pictographs come from the pictograph
// face, the star and the check mark from the text face, and an open pop-up menu draws them all.

#include "helpers/MessagePump.h"
#include "helpers/PixelProbe.h"
#include "helpers/ScreenPlacement.h"
#include "helpers/XTestInput.h"

#include "controls/CustomComboBoxLookAndFeel.h"
#include "controls/LookRules.h"
#include "platform/FontPicker.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace dropdown_marks_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
const auto factoryMark = juce::String::charToString ((juce::juce_wchar) 0x1F3ED);
const auto folderMark = juce::String::charToString ((juce::juce_wchar) 0x1F4C1);
const auto star = juce::String::charToString ((juce::juce_wchar) 0x2605);
const auto check = juce::String::charToString ((juce::juce_wchar) 0x2713);
const auto unassigned = juce::String::charToString ((juce::juce_wchar) 0x10FFFD);

[[nodiscard]] juce::Path glyphPath (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

// A face draws a character when its outline is there and is not the face's missing-glyph shape.
[[nodiscard]] bool drawsCharacter (const juce::Font& font, const juce::String& character)
{
    const auto drawn = glyphPath (font, character);
    return ! drawn.isEmpty() && drawn.getBounds() != glyphPath (font, unassigned).getBounds();
}
} // namespace

TEST (DropdownMarks, OnlyALeadingFactoryOrFolderMarkIsSplitOff)
{
    struct Case { juce::String text, indent, mark, rest; };
    const Case cases[] = {
        { factoryMark + " Factory Presets", {}, factoryMark, " Factory Presets" },
        { folderMark + " Drums", {}, folderMark, " Drums" },
        { "  " + folderMark + " Drums", "  ", folderMark, " Drums" },
        { star + " Favorites", {}, {}, star + " Favorites" },
        { "  " + star + " Lead", {}, {}, "  " + star + " Lead" },
        { check + " Factory", {}, {}, check + " Factory" },
        { "Current: " + factoryMark, {}, {}, "Current: " + factoryMark },
        { {}, {}, {}, {} },
        { "   ", {}, {}, "   " },
    };
    for (const auto& c : cases)
    {
        const auto split = looks::splitLeadingMark (c.text);
        EXPECT_EQ (split.indent, c.indent) << c.text;
        EXPECT_EQ (split.mark, c.mark) << c.text;
        EXPECT_EQ (split.rest, c.rest) << c.text;
    }
}

TEST (DropdownMarks, EachMarkHasAFaceThatDrawsIt)
{
    ASSERT_EQ (FontPicker::symbolFamily(), "Symbola") << "fonts-symbola is in the package list";
    const auto symbol = makeSymbolFont (FontOptions (15.0f));
    const auto text = makeFont (FontOptions (15.0f));
    EXPECT_EQ (symbol.getTypefaceName(), "Symbola");
    EXPECT_EQ (text.getTypefaceName(), "DejaVu Sans");

    EXPECT_TRUE (drawsCharacter (symbol, factoryMark));
    EXPECT_TRUE (drawsCharacter (symbol, folderMark));
    EXPECT_TRUE (drawsCharacter (text, star));
    EXPECT_TRUE (drawsCharacter (text, check));
    EXPECT_TRUE (drawsCharacter (text, "A"));

    // The text face has no pictographs: that is why they take the pictograph face.
    EXPECT_FALSE (drawsCharacter (text, factoryMark));
    EXPECT_FALSE (drawsCharacter (text, folderMark));
}

TEST (DropdownMarks, RowsWithAMarkDrawTheMarkAndTheirText)
{
    CustomComboBoxLookAndFeel look;
    constexpr int width = 220, height = 24;

    // The same row drawn with and without its mark differs only where the mark goes.
    const auto draw = [&] (const juce::String& rowText)
    {
        return renderWith (width, height, [&] (juce::Graphics& g) {
            look.drawPopupMenuItem (g, { 0, 0, width, height }, false, true, false, false, false, rowText, {}, nullptr, nullptr);
        });
    };

    const auto columnHasInk = [] (const juce::Image& image, int x)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                return true;
        return false;
    };

    const auto marked = draw (factoryMark + " Factory Presets");
    const auto plain = draw ("Factory Presets");

    // The mark: bright pixels in the first 14 pixels after the row's indent.
    int markColumns = 0;
    for (int x = 12; x < 26; ++x)
        markColumns += columnHasInk (marked, x) ? 1 : 0;
    EXPECT_GE (markColumns, 8);

    // The text follows the mark instead of starting at the indent.
    EXPECT_TRUE (columnHasInk (plain, 13));
    int inkAfterMark = 0;
    for (int x = 40; x < 120; ++x)
        inkAfterMark += columnHasInk (marked, x) ? 1 : 0;
    EXPECT_GT (inkAfterMark, 40);

    // The ideal width counts the mark in the face it is drawn with.
    int idealWidth = 0, idealHeight = 0, plainWidth = 0;
    look.getIdealPopupMenuItemSize (factoryMark + " Factory Presets", false, height, idealWidth, idealHeight);
    look.getIdealPopupMenuItemSize ("Factory Presets", false, height, plainWidth, idealHeight);
    EXPECT_GT (idealWidth, plainWidth + 10);
}

TEST (DropdownMarks, PictureOfTheOpenDropdownWithItsMarks)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    CustomComboBoxLookAndFeel look;
    struct Window : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF2C2C2C)); }
    } window;
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setColour (juce::ComboBox::textColourId, juce::Colours::white);

    const juce::StringArray rows {
        "Current: Piano",
        factoryMark + " Factory Presets",
        "Default",
        "Vocal Gate",
        star + " Favorites",
        "  " + star + " Lead",
        folderMark + " Drums",
        "  " + star + " Kick",
        "  Snare",
        "My Preset",
        check + " Factory",
        "Save preset",
        "Save as...",
    };
    int id = 1;
    for (const auto& row : rows)
    {
        if (row == "My Preset" || row == "Save preset" || row.startsWith (factoryMark) || row.startsWith (star + " "))
            box.addSeparator();
        box.addItem (row, id);
        const bool heading = row.startsWith (factoryMark) || row.startsWith (folderMark) || row == star + " Favorites";
        box.setItemEnabled (id, ! heading);
        ++id;
    }
    box.setSelectedId (7, juce::dontSendNotification); // the folder heading, to show the mark in the box too

    window.addAndMakeVisible (box);
    box.setBounds (20, 20, 240, 28);
    // With room for the menu below.
    window.setBounds (placedOnScreen (300, 80));
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (false);
    ASSERT_TRUE (pumpUntil ([&] { return window.isShowing(); }));
    pumpMessages (50);

    const auto boxPicture = renderComponent (box, 2.0f);

    // A person's click opens the pop-up menu; a moved pointer lights a row.
    input.click (box, box.getLocalBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return box.isPopupActive(); }));
    // A safe pointer: a menu deletes itself when another window takes the keyboard focus.
    juce::Component::SafePointer<juce::Component> popup;
    ASSERT_TRUE (pumpUntil ([&] {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &window && c->isShowing() && c->getHeight() > 200)
                popup = c;
        return popup != nullptr;
    }));
    pumpMessages (100);
    ASSERT_NE (popup, nullptr) << "the menu closed";
    input.moveTo (*popup, { popup->getWidth() / 2, popup->getHeight() - 20 });
    pumpMessages (100);
    ASSERT_NE (popup, nullptr) << "the menu closed";

    const auto menuPicture = renderComponent (*popup, 2.0f);
    box.hidePopup();
    pumpMessages (50);
    window.removeFromDesktop();

    const auto sheet = renderWith (juce::jmax (menuPicture.getWidth(), boxPicture.getWidth()) + 40,
                                   menuPicture.getHeight() + boxPicture.getHeight() + 60, [&] (juce::Graphics& g) {
                                       g.fillAll (juce::Colour (0xFF2C2C2C));
                                       g.drawImageAt (boxPicture, 20, 20);
                                       g.drawImageAt (menuPicture, 20, boxPicture.getHeight() + 40);
                                   });
    EXPECT_TRUE (writePng (sheet, "preset-workflow/marks.png"));
    box.setLookAndFeel (nullptr);
}

} // namespace dropdown_marks_tests
