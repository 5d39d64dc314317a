// What the copy and paste boxes tell a person, in every language, and how the framework's alert
// boxes look: the icon in its own column beside the title, never under it.

#include "helpers/BuildPaths.h"
#include "helpers/AlertResponder.h"
#include "helpers/EditorHarness.h"
#include "helpers/GlyphRecorder.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include "editor/EditorAlerts.h"
#include "settings/GlobalSettings.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace shortcut_text_and_alert_look_tests
{

namespace
{
using quillmarsh::test::AlertResponder;
using quillmarsh::test::EditorHarness;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;
using quillmarsh::test::XTestInput;

// A spot of the editor's own background, clear of every child in the full layout.
const juce::Point<int> backgroundSpot { 500, 588 };

struct EnglishAfterwards
{
    ~EnglishAfterwards() { GlobalSettings::getInstance().setGlobalLanguageIndex (0); }
};
} // namespace

// Ctrl is the key on this system; the boxes say so whatever the language.
TEST (ShortcutTexts, CopyAndPasteBoxesNameTheKeyThatWorksInEveryLanguage)
{
    const EnglishAfterwards english;
    for (int language = 0; language < 6; ++language)
    {
        GlobalSettings::getInstance().setGlobalLanguageIndex (language);
        EditorHarness open;
        auto& e = open.editor();
        XTestInput input;
        ASSERT_TRUE (input.isAvailable());
        input.focus (e);
        input.click (e, backgroundSpot);
        AlertResponder alerts;

        input.key (XK_v, { XK_Control_L });
        input.key (XK_c, { XK_Control_L });
        ASSERT_TRUE (pumpUntil ([&] { return alerts.messages.size() == 2; })) << "language " << language;
        EXPECT_EQ (alerts.titles, juce::StringArray ("No Parameters", "Parameters Copied"));
        EXPECT_EQ (alerts.messages[0], "No parameters have been copied. Use Ctrl+C to copy current parameters.");
        EXPECT_EQ (alerts.messages[1], "Current parameters have been copied.\nUse Ctrl+V to paste.");
        for (const auto& m : alerts.messages)
            EXPECT_FALSE (m.contains ("Cmd")) << "language " << language << ": " << m;
    }
}

// R tells how to reset one knob: a click with Alt held (a double click opens the value box), in
// the editor's language, every letter drawn from a face that has it.
TEST (ShortcutTexts, TheResetHelpNamesAltClickInEveryLanguage)
{
    const EnglishAfterwards english;
    struct Case
    {
        const char* code;
        const char* gesture;
        const char* doubleClick;
    };
    const Case cases[] = {
        { "en", "Alt+click a knob", "double" },       { "ko", "노브를 Alt+클릭", "더블" },
        { "ja", "ノブを Alt+クリック", "ダブル" },    { "zh", "Alt+单击旋钮", "双击" },
        { "es", "Alt+clic en una perilla", "doble" }, { "fr", "Alt+clic sur un bouton", "double" },
    };

    EditorHarness open;
    auto& e = open.editor();
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    input.focus (e);
    constexpr int cellWidth = 680, cellHeight = 240;
    juce::Image sheet (juce::Image::ARGB, cellWidth * 2, cellHeight * 3, true);
    for (int language = 0; language < 6; ++language)
    {
        const auto& c = cases[language];
        SCOPED_TRACE (c.code);
        GlobalSettings::getInstance().setGlobalLanguageIndex (language);
        pumpMessages (60);
        ASSERT_EQ (e.languageIndex, language);
        input.click (e, backgroundSpot);
        input.key (XK_r);
        ASSERT_TRUE (pumpUntil ([] { return EditorAlerts::openWindows().size() == 1; }));
        pumpMessages (50);
        auto box = EditorAlerts::openWindows()[0];
        ASSERT_NE (box.getComponent(), nullptr);
        EXPECT_EQ (box->getTitle(), "Reset Parameter");
        const auto message = box->getMessage();
        EXPECT_TRUE (message.contains (juce::String::fromUTF8 (c.gesture))) << message;
        EXPECT_FALSE (message.containsIgnoreCase (juce::String::fromUTF8 (c.doubleClick))) << message;

        // Read back what the box draws: every letter of the message, none a blank box.
        juce::Image image;
        const auto drawn = quillmarsh::test::paintNotingGlyphs (*box, image);
        const auto read = drawn.text (box->getTitle() + message + "OK");
        EXPECT_TRUE (read.contains (message.removeCharacters (" \n"))) << read;
        juce::Graphics (sheet).drawImageAt (image, (language % 2) * cellWidth, (language / 2) * cellHeight);
        box->answer (0);
        pumpMessages (50);
    }
    juce::File (quillmarsh::test::build_paths::binaryDir()).getChildFile ("looks/real-use-3").createDirectory();
    EXPECT_TRUE (quillmarsh::test::writePng (sheet, "real-use-3/reset-help-six-languages.png"));
}

// The R help's box breaks its lines where the text does, and where it must wrap a line it
// leaves no word alone: read back line by line from what the box draws, in every language.
TEST (ShortcutTexts, TheResetHelpLeavesNoWordAloneOnALine)
{
    const EnglishAfterwards english;
    EditorHarness open;
    auto& e = open.editor();
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    input.focus (e);
    juce::File (quillmarsh::test::build_paths::binaryDir()).getChildFile ("looks/real-use-4").createDirectory();
    const char* const codes[] = { "en", "ko", "ja", "zh", "es", "fr" };

    for (int language = 0; language < 6; ++language)
    {
        SCOPED_TRACE (codes[language]);
        GlobalSettings::getInstance().setGlobalLanguageIndex (language);
        pumpMessages (60);
        input.click (e, backgroundSpot);
        input.key (XK_r);
        ASSERT_TRUE (pumpUntil ([] { return EditorAlerts::openWindows().size() == 1; }));
        pumpMessages (50);
        auto box = EditorAlerts::openWindows()[0];
        ASSERT_NE (box.getComponent(), nullptr);
        const auto title = box->getTitle(), message = box->getMessage();

        // The box's own text only: its button draws on another origin.
        juce::Image image (juce::Image::ARGB, box->getWidth(), box->getHeight(), true);
        quillmarsh::test::DrawnGlyphs drawn;
        {
            quillmarsh::test::GlyphRecorder recorder (image, drawn);
            juce::Graphics g (recorder);
            static_cast<juce::Component&> (*box).paint (g); // the framework keeps its own paint protected
        }
        // The layout draws the spaces' glyphs too: left out, with the lines they alone made.
        juce::StringArray read;
        for (const auto& line : drawn.lines (title + message))
            if (line.removeCharacters (" ").isNotEmpty())
                read.add (line.removeCharacters (" "));
        ASSERT_FALSE (read.isEmpty());
        EXPECT_EQ (read[0], title.removeCharacters (" "));
        read.remove (0);

        // Each of the text's own lines, as the box drew it: in one piece, or in pieces none of
        // which is a single word much shorter than the line (a lone word).
        for (const auto& own : juce::StringArray::fromLines (message))
        {
            SCOPED_TRACE (own.toStdString());
            const auto whole = own.removeCharacters (" ");
            int at = 0; // characters of own consumed, spaces included
            juce::String joined;
            while (joined.length() < whole.length() && ! read.isEmpty())
            {
                const auto piece = read[0];
                read.remove (0);
                joined += piece;
                // Where the piece starts and ends in the line itself.
                while (at < own.length() && own[at] == ' ')
                    ++at;
                int end = at;
                for (int taken = 0; end < own.length() && taken < piece.length(); ++end)
                    taken += own[end] == ' ' ? 0 : 1;
                const auto span = own.substring (at, end);
                at = end;
                const bool wrapped = piece.length() < whole.length();
                EXPECT_FALSE (wrapped && ! span.containsChar (' ') && span.length() * 4 < own.length())
                    << "\"" << span << "\" alone on a line";
            }
            EXPECT_EQ (joined, whole);
        }
        EXPECT_TRUE (read.isEmpty()) << read.joinIntoString ("|");

        if (language == 0 || language == 1)
        {
            EXPECT_TRUE (quillmarsh::test::writePng (quillmarsh::test::renderComponent (*box),
                                                     juce::String ("real-use-4/reset-help-") + codes[language] + ".png"));
        }
        box->answer (0);
        pumpMessages (50);
    }
}

TEST (AlertLook, TheIconStaysInItsColumnLeftOfTheTitle)
{
    EditorHarness open;
    auto& e = open.editor();
    XTestInput input;
    input.focus (e);
    input.click (e, backgroundSpot);

    // The box a person gets from Ctrl+C, then one with the warning sign.
    input.key (XK_c, { XK_Control_L });
    ASSERT_TRUE (pumpUntil ([] { return EditorAlerts::openWindows().size() == 1; }));
    auto info = EditorAlerts::openWindows()[0];
    auto warning = EditorAlerts::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Paste Failed",
                                                      "An error occurred while pasting parameters: out of memory", "OK", &e);
    pumpMessages (100);

    for (auto [box, name] : { std::pair (info, "alert-info.png"), std::pair (warning, "alert-warning.png") })
    {
        ASSERT_NE (box.getComponent(), nullptr);
        const auto image = quillmarsh::test::renderComponent (*box);
        juce::File (quillmarsh::test::build_paths::binaryDir()).getChildFile ("looks/real-use").createDirectory();
        EXPECT_TRUE (quillmarsh::test::writePng (image, juce::String ("real-use/") + name));

        // The icon's pixels: coloured, and far from the box's own background; the buttons'
        // row at the bottom is left out.
        const auto background = box->findColour (juce::AlertWindow::backgroundColourId);
        const auto distance = [] (juce::Colour a, juce::Colour b) {
            return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
        };
        juce::Rectangle<int> icon;
        for (int y = 3; y < image.getHeight() - 60; ++y)
            for (int x = 3; x < image.getWidth() - 3; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getSaturation() > 0.35f && distance (c, background) > 60)
                    icon = icon.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : icon.getUnion ({ x, y, 1, 1 });
            }
        EXPECT_GT (icon.getWidth(), 30) << name;
        EXPECT_GT (icon.getX(), 3) << name << ": the whole icon shows, not clipped at the box's edge";
        EXPECT_GT (icon.getY(), 3) << name;
        EXPECT_LT (icon.getRight(), 76) << name << ": the icon ends before the title's column";

        // Title letters start right of the icon's column.
        int titleInk = 0, inkLeftOfColumn = 0;
        for (int y = 30; y < 50; ++y)
            for (int x = 2; x < image.getWidth() - 2; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.8f && image.getPixelAt (x, y).getSaturation() < 0.2f)
                    ++(x >= 80 ? titleInk : inkLeftOfColumn);
        EXPECT_GT (titleInk, 40) << name;
        EXPECT_EQ (inkLeftOfColumn, 0) << name;
    }
    EditorAlerts::dismissAllFor (e);
}

} // namespace shortcut_text_and_alert_look_tests
