// The message and confirm dialog: size, rows, icon and buttons by table, callbacks and
// their order, owners that destroy or replace it, header dragging, and its desktop window.

#include "controls/ModernMessageDialog.h"
#include "controls/DialogLayout.h"
#include "helpers/DisplayLock.h"
#include "helpers/DialogResponder.h"
#include "helpers/LaunchRecorder.h"
#include "helpers/MessagePump.h"
#include "helpers/MouseEvents.h"
#include "helpers/PixelProbe.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace message_dialog_tests
{

using namespace quillmarsh::test;
using Kind = ModernMessageDialog::ButtonKind;
namespace layout = quillmarsh::dialog;

namespace
{
const juce::Colour accent { 0xFF4A9EFF };

juce::String linesOf (int count)
{
    // The lines are joined without a break at the end. A closing break would count as one more
    // line, as the line table below shows, and every height derived from the count would be off by
    // one.
    juce::StringArray lines;
    for (int i = 0; i < count; ++i)
        lines.add ("line " + juce::String (i + 1));
    return lines.joinIntoString ("\n");
}

// A confirm dialog as its owner sets one up.
std::unique_ptr<ModernMessageDialog> makeConfirm (const juce::String& title, const juce::String& confirmText,
                                                  const juce::String& cancelText = {})
{
    // The order matters. The constructor sets up a plain message, so mode and captions have to be
    // in place before setupButtons chooses the visible buttons, their default captions and their
    // colours. The size does not change, so resized is called by hand to move the buttons to the
    // confirm layout.
    auto dialog = std::make_unique<ModernMessageDialog> (title, "Really?", juce::String());
    dialog->confirmMode = true;
    dialog->confirmButton.setButtonText (confirmText);
    dialog->cancelButton.setButtonText (cancelText);
    dialog->setupButtons();
    dialog->resized();
    return dialog;
}
} // namespace

TEST (DialogLayout, HeightsByLineCount)
{
    struct Case { int lines; int height; };
    // The height is 180 + 20 per line, held between 240 and 400. Three lines give exactly 240 and
    // four give 260; eleven give 400, and from there on it no longer grows.
    const Case cases[] = { { 0, 240 }, { 1, 240 }, { 3, 240 }, { 4, 260 }, { 10, 380 }, { 11, 400 }, { 40, 400 } };
    for (const auto& c : cases)
        EXPECT_EQ (layout::heightForLines (c.lines), c.height) << c.lines;
}

TEST (DialogLayout, LinesOfMessageAndLink)
{
    struct Case { juce::String message, link; int lines; };
    // A carriage return with a line feed is one break, a carriage return alone is one too, and a
    // break at the end opens another line. An empty text counts as no line, not as one. Message
    // and link are counted apart and added: 8 + 4 = 12.
    const Case cases[] = {
        { "", "", 0 },
        { "one", "", 1 },
        { "a\nb\nc", "", 3 },
        { "a\r\nb", "", 2 },
        { "a\rb\rc", "", 3 },
        { "ends with a break\n", "", 2 },
        { "a\nb", "https://example.com", 3 },
        { linesOf (8), "1\n2\n3\n4", 12 },
        { "", "https://example.com", 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (layout::countTextLines (c.message, c.link), c.lines) << c.message.quoted() << " + " << c.link.quoted();
}

TEST (DialogLayout, ButtonRowsAtTheDialogsWidth)
{
    // The row is built from the right: 480 - 20 - 90 = 370 for the right button, and the left one
    // ends where it begins, 370 - 90 = 280. The top is always 50 above the bottom edge: 240 - 50 =
    // 190.
    const auto confirm = layout::buttonRow (layout::ButtonSet::confirm, 480, 240);
    EXPECT_EQ (confirm.right, juce::Rectangle<int> (370, 190, 90, 30));
    EXPECT_EQ (confirm.left, juce::Rectangle<int> (280, 190, 90, 30));

    // The two buttons have different widths here, 80 for the right one and 100 for the left: 480 -
    // 20 - 80 = 380, then 380 - 100 = 280.
    const auto withLink = layout::buttonRow (layout::ButtonSet::messageWithLink, 480, 400);
    EXPECT_EQ (withLink.right, juce::Rectangle<int> (380, 350, 80, 30));
    EXPECT_EQ (withLink.left, juce::Rectangle<int> (280, 350, 100, 30));

    const auto plain = layout::buttonRow (layout::ButtonSet::message, 480, 260);
    EXPECT_EQ (plain.right, juce::Rectangle<int> (380, 210, 80, 30));
    // With a single button the left area has to be empty, so that a caller can tell there is
    // nothing to place there.
    EXPECT_TRUE (plain.left.isEmpty());

    // A narrow dialog shares what room there is, from the right.
    const auto narrow = layout::buttonRow (layout::ButtonSet::confirm, 150, 240);
    // The right button keeps its full width: 150 - 20 - 90 = 40. The left one gets what remains
    // between the margin at 20 and that edge, 20 pixels instead of 90, and neither leaves the
    // dialog.
    EXPECT_EQ (narrow.right, juce::Rectangle<int> (40, 190, 90, 30));
    EXPECT_EQ (narrow.left, juce::Rectangle<int> (20, 190, 20, 30));

    // Both areas start at 50 and end 20 before the right edge: 480 - 50 - 20 = 410.
    EXPECT_EQ (layout::messageRow (14, 480), juce::Rectangle<int> (50, 350, 410, 20));
    EXPECT_EQ (layout::linkArea (0, 480), juce::Rectangle<int> (50, 80, 410, 40));
}

TEST (DialogLayout, IconChoiceByTitle)
{
    struct Case { const char* title; juce::String icon; juce::uint32 disc; };
    // Built from its code point, U+2713, because a juce::String made from a plain char literal
    // expects ASCII only.
    const auto check = juce::String::charToString ((juce::juce_wchar) 0x2713);
    // Signs of failure are looked for before signs of success, so "Failed - not Saved" is red
    // although it contains "Saved". Case counts: "an error happened" does not match "Error" and
    // falls back to the information icon.
    const Case cases[] = {
        { "Preset Saved", check, 0xFF2ECC71 },
        { "Success", check, 0xFF2ECC71 },
        { "Failed - not Saved", "!", 0xFFE74C3C },
        { "Delete Preset", "!", 0xFFE74C3C },
        { "Error", "!", 0xFFE74C3C },
        { "Important notice", "!", 0xFFFFA500 },
        { "Update available", "!", 0xFFFFA500 },
        { "an error happened", "i", accent.getARGB() },
        { "", "i", accent.getARGB() },
    };

    for (const auto& c : cases)
    {
        // The accent is handed in and comes back as the disc colour when no word in the title
        // matches.
        const auto icon = layout::iconForTitle (c.title, accent);
        EXPECT_EQ (icon.text, c.icon) << c.title;
        EXPECT_EQ (icon.disc.getARGB(), c.disc) << c.title;
    }
}

TEST (MessageDialog, SizeFollowsTheTextRows)
{
    struct Case { juce::String message, link; int height; };
    // The height comes from message and link together: 2 + 1 lines still fit in 240, while 8 + 4 =
    // 12 lines reach the limit of 400.
    const Case cases[] = {
        { "", "", 240 }, { linesOf (3), "", 240 }, { linesOf (4), "", 260 }, { linesOf (11), "", 400 },
        { linesOf (2), "https://example.com", 240 }, { linesOf (8), "a\nb\nc\nd", 400 },
    };

    for (const auto& c : cases)
    {
        // Checked straight after construction: size, staying on top and opaqueness must be settled
        // before the dialog is shown.
        ModernMessageDialog dialog ("Info", c.message, c.link);
        EXPECT_EQ (dialog.getWidth(), 480);
        EXPECT_EQ (dialog.getHeight(), c.height) << c.message.quoted();
        EXPECT_TRUE (dialog.isAlwaysOnTop());
        EXPECT_TRUE (dialog.isOpaque());
    }
}

TEST (MessageDialog, VisitLinkOnlyForAnAddressTheOpenerAccepts)
{
    struct Case { const char* link; bool shown; };
    // The text as a whole must be an http or https address once the space around it is removed. An
    // address inside a sentence does not count, nor does "http" somewhere after another scheme,
    // and characters such as quotes or "$(" make it refused.
    const Case cases[] = {
        { "", false },
        { "see the forum", false },
        { "https://tarnwicklab.com/news?id=4", true },
        { "http://example.com", true },
        { "  https://example.com/x  ", true },          // surrounding space is not part of the address
        { "Read more at https://example.com", false },  // not an address as a whole
        { "https://example.com/$(reboot)\"", false },
        { "javascript:alert(1)//http", false },
        { "file:///etc/passwd#http", false },
    };

    for (const auto& c : cases)
    {
        ModernMessageDialog dialog ("News", "Hello", c.link);
        // Whatever the link, a message can always be closed, and the two confirm buttons stay
        // away.
        EXPECT_TRUE (dialog.isShowingButton (Kind::close)) << c.link;
        EXPECT_EQ (dialog.isShowingButton (Kind::visitLink), c.shown) << c.link;
        EXPECT_FALSE (dialog.isShowingButton (Kind::confirm));
        EXPECT_FALSE (dialog.isShowingButton (Kind::cancel));

        // The close button keeps its place whether or not the link button is there: 480 - 20 - 80
        // = 380. Its top is taken from the actual height, which may vary with the text.
        const auto expectedClose = juce::Rectangle<int> (380, dialog.getHeight() - 50, 80, 30);
        EXPECT_EQ (dialog.getButton (Kind::close).getBounds(), expectedClose) << c.link;
        if (c.shown)
        {
            EXPECT_EQ (dialog.getButton (Kind::visitLink).getBounds(),
                       juce::Rectangle<int> (280, dialog.getHeight() - 50, 100, 30));
        }
    }
}

TEST (MessageDialog, VisitLinkOpensTheAddressAndKeepsTheDialog)
{
    // Has to exist before the button is pressed, since it collects the commands that opening an
    // address leads to.
    LaunchRecorder launches;
    ModernMessageDialog dialog ("News", "Hello", "https://tarnwicklab.com/a b");
    EXPECT_FALSE (dialog.isShowingButton (Kind::visitLink)); // white space inside: refused

    // The line break at the end is trimmed, so the dialog accepts the link and the command below
    // carries the address without it.
    ModernMessageDialog good ("News", "Hello", "https://tarnwicklab.com/news\n");
    int closes = 0;
    good.onClose = [&] { ++closes; };
    ASSERT_TRUE (good.press (Kind::visitLink));

    // Stops here if nothing was launched, because the next line reads the first entry.
    ASSERT_EQ (launches.commands.size(), 1u);
    // The program and the address are separate arguments, so the address is passed on whole and
    // not split or read as part of a command line.
    EXPECT_EQ (launches.commands[0], juce::StringArray ({ "xdg-open", "https://tarnwicklab.com/news" }));
    // Visiting the link is no answer to the dialog: it stays open and onClose is not called.
    EXPECT_EQ (closes, 0);
}

TEST (MessageDialog, ButtonColoursByCaption)
{
    struct Case { const char* caption; const char* shown; juce::uint32 fill, onFill; };
    // The match on "Delete" minds the case, so "delete" keeps the accent colour. An empty caption
    // is shown as "OK".
    const Case cases[] = {
        { "Delete", "Delete", 0xFFE74C3C, 0xFFEB695C },
        { "Delete Preset", "Delete Preset", 0xFFE74C3C, 0xFFEB695C },
        { "delete", "delete", 0xFF4A9EFF, 0xFF68AEFF },
        { "", "OK", 0xFF4A9EFF, 0xFF68AEFF },
        { "Save", "Save", 0xFF4A9EFF, 0xFF68AEFF },
    };

    for (const auto& c : cases)
    {
        // The title is "Delete Preset" in every row, so the red fill can only come from the
        // caption of the button.
        auto dialog = makeConfirm ("Delete Preset", c.caption);
        const auto& confirm = dialog->getButton (Kind::confirm);
        EXPECT_EQ (confirm.getButtonText(), c.shown);
        EXPECT_EQ (confirm.findColour (juce::TextButton::buttonColourId).getARGB(), c.fill) << c.caption;
        EXPECT_EQ (confirm.findColour (juce::TextButton::buttonOnColourId).getARGB(), c.onFill) << c.caption;
        EXPECT_EQ (confirm.findColour (juce::TextButton::textColourOffId), juce::Colours::white);

        const auto& cancel = dialog->getButton (Kind::cancel);
        // makeConfirm was given no cancel text, so this is the caption that setupButtons fills in.
        EXPECT_EQ (cancel.getButtonText(), "Cancel");
        EXPECT_EQ (cancel.findColour (juce::TextButton::buttonColourId).getARGB(), 0xFF4A4A4Au);
        EXPECT_EQ (cancel.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xFF5A5A5Au);
        EXPECT_EQ (cancel.findColour (juce::TextButton::textColourOffId).getARGB(), 0xFFE0E0E0u);

        EXPECT_FALSE (dialog->isShowingButton (Kind::close));
        // Cancel takes the right-hand place of the row and confirm the left one, so a new caption
        // or colour must not make them trade places.
        EXPECT_EQ (cancel.getBounds(), juce::Rectangle<int> (370, 190, 90, 30));
        EXPECT_EQ (confirm.getBounds(), juce::Rectangle<int> (280, 190, 90, 30));
    }

    ModernMessageDialog message ("Info", "", "https://example.com");
    EXPECT_EQ (message.getButton (Kind::close).findColour (juce::TextButton::buttonColourId).getARGB(), 0xFF4A4A4Au);
    EXPECT_EQ (message.getButton (Kind::visitLink).findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xFF68AEFFu);
}

TEST (MessageDialog, CallbacksInOrder)
{
    struct Case { Kind pressed; bool confirmMode; const char* expected; };
    // The result is always reported before the close, as an owner may destroy the dialog in
    // onClose. Closing a plain message reports no result at all.
    const Case cases[] = {
        { Kind::confirm, true, "result:1 close " },
        { Kind::cancel, true, "result:0 close " },
        { Kind::close, false, "close " },
    };

    for (const auto& c : cases)
    {
        auto dialog = c.confirmMode ? makeConfirm ("Delete Preset", "Delete")
                                    : std::make_unique<ModernMessageDialog> ("Info", "Hi", juce::String());
        // Both callbacks write to the same string, so one comparison covers which of them ran, how
        // often, with what value and in what order.
        juce::String calls;
        dialog->onResult = [&] (bool ok) { calls << "result:" << (int) ok << " "; };
        dialog->onClose = [&] { calls << "close "; };
        ASSERT_TRUE (dialog->press (c.pressed));
        EXPECT_EQ (calls, c.expected);
    }

    // Empty callbacks are skipped.
    auto quiet = makeConfirm ("Delete Preset", "Delete");
    EXPECT_TRUE (quiet->press (Kind::confirm));
    // A button that is not shown cannot be pressed: press returns false instead of running its
    // callback.
    EXPECT_FALSE (quiet->press (Kind::close)); // not shown in confirm mode
}

TEST (MessageDialog, OwnerMayDestroyTheDialogFromItsCallbacks)
{
    // A real click, as the framework delivers it, on a dialog that onClose destroys.
    auto dialog = makeConfirm ("Delete Preset", "Delete");
    bool result = false;
    dialog->onResult = [&] (bool ok) { result = ok; };
    // The reset destroys the dialog, its button and this very callback while the click is still
    // being handled. After calling onClose the dialog must not touch its members again.
    dialog->onClose = [&] { dialog.reset(); };
    // getButton returns a const reference. The dialog itself is not const, so casting that away to
    // click the button is allowed.
    auto& confirm = const_cast<juce::TextButton&> (dialog->getButton (Kind::confirm));
    // triggerClick only posts the click; it is carried out once messages are pumped, so the dialog
    // still exists when this call returns.
    confirm.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
    // Kept in a local variable, so it can still be read after the dialog is gone.
    EXPECT_TRUE (result);

    // An owner that shows a new dialog from onResult replaces the old one: the old dialog's
    // onClose must not close the new one.
    std::unique_ptr<ModernMessageDialog> current = makeConfirm ("Delete Preset", "Delete");
    int closes = 0;
    // The assignment destroys the dialog whose press is still running. The line after it uses the
    // lambda's capture once more, so the callback has to outlive the dialog that held it, and
    // press has to notice the deletion before it goes on to onClose.
    current->onResult = [&] (bool)
    {
        current = std::make_unique<ModernMessageDialog> ("Preset Deleted", "Done", juce::String());
        current->onClose = [&] { current.reset(); };
    };
    // If this ran after the replacement, it would reset the new dialog, because it captures the
    // owner's variable and not the old dialog. The count and the null check below would both show
    // it.
    current->onClose = [&] { ++closes; current.reset(); };
    current->press (Kind::confirm);
    // An assertion and not an expectation, since the title is read through the pointer next.
    ASSERT_NE (current, nullptr);
    EXPECT_EQ (current->getTitle(), "Preset Deleted");
    EXPECT_EQ (closes, 0);
}

TEST (MessageDialog, DraggedOnlyByItsHeader)
{
    struct Case { float pressY; bool moves; };
    // The edge lies between 59.4 and 59.6, which fits a header of 60 pixels compared with the
    // rounded position: 59 is inside, 60 is not.
    const Case cases[] = { { 10.0f, true }, { 59.4f, true }, { 59.6f, false }, { 120.0f, false } };

    for (const auto& c : cases)
    {
        ModernMessageDialog dialog ("Info", "Hi", juce::String());
        // A start away from the origin shows that the drag adds to the position and does not
        // replace it.
        dialog.setTopLeftPosition (100, 100);
        const juce::Point<float> down { 200.0f, c.pressY };
        // The press decides whether a drag may move the dialog, so it has to come first, and the
        // drag event carries the same starting point.
        dialog.mouseDown (mouseEventAt (dialog, down));
        dialog.mouseDrag (mouseEventAt (dialog, down + juce::Point<float> (15.0f, 25.0f), down, 1, true));

        // The drag is 15 across and 25 down, so the dialog goes from (100, 100) to (115, 125), or
        // stays where it was.
        EXPECT_EQ (dialog.getPosition(), c.moves ? juce::Point<int> (115, 125) : juce::Point<int> (100, 100)) << c.pressY;
        EXPECT_EQ (dialog.getHeight(), 240);
    }
}

TEST (MessageDialog, TestResponderAnswersInPlaceOfAPerson)
{
    // Must be in place before the dialog is shown, because showCentredOn behaves differently while
    // a responder exists: the dialog gets its position but no window.
    DialogResponder responder (Kind::cancel);

    auto dialog = makeConfirm ("Delete Preset", "Delete");
    // Starts at -1 so that a missing answer is not mistaken for cancel, which gives 0.
    int result = -1;
    dialog->onResult = [&] (bool ok) { result = ok ? 1 : 0; };
    dialog->onClose = [&] { dialog.reset(); };
    dialog->showCentredOn ({ 100, 100, 1000, 600 });

    ASSERT_NE (dialog, nullptr); // answered later, once the owner has finished showing it
    EXPECT_FALSE (dialog->isOnDesktop());
    // Half of 1000 by 600, added to the corner at (100, 100), gives (600, 400).
    EXPECT_EQ (dialog->getBounds().getCentre(), juce::Point<int> (600, 400));

    EXPECT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
    EXPECT_EQ (result, 0);
    // The single entry also shows that the dialog was answered only once.
    EXPECT_EQ (responder.titles, juce::StringArray ("Delete Preset"));
}

TEST (MessageDialog, PaintsHeaderBodyAndIcon)
{
    // Two message lines and one link line make three, so the height is 240. The title selects the
    // red icon.
    ModernMessageDialog dialog ("Delete Preset", "First line\nSecond line", "https://example.com");
    const auto image = renderComponent (dialog);
    EXPECT_EQ (argbAt (image, 240, 50), 0xFF3A3A3Au);                         // header
    // The buttons end 20 above the bottom edge, so a point 10 above it lies in the margin and
    // shows the plain body; the same goes for the right-hand side below.
    EXPECT_EQ (argbAt (image, 10, dialog.getHeight() - 10), 0xFF2A2A2Au);     // body
    EXPECT_EQ (argbAt (image, 23, 30), 0xFFE74C3Cu);                          // red icon disc
    EXPECT_EQ (argbAt (image, 470, dialog.getHeight() - 10), 0xFF2A2A2Au);
}

// On a real desktop: temporary, above the others, centred on its owner, gone with onClose.
TEST (MessageDialogDesktop, ShowsAsATemporaryWindowAndClosesFromOnClose)
{
    const quillmarsh::test::DisplayLock turn; // its window must not cover another test's while that one clicks
    auto dialog = std::make_unique<ModernMessageDialog> ("Info", "On the desktop", juce::String());
    dialog->onClose = [&] { dialog.reset(); };
    dialog->showCentredOn ({ 0, 0, 1000, 600 });

    // Without a window there is no peer, and the checks that follow would have nothing to read.
    ASSERT_TRUE (dialog->isOnDesktop());
    auto* peer = dialog->getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_NE (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary, 0);
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_TRUE (dialog->isAlwaysOnTop());
    EXPECT_EQ (dialog->getScreenBounds().getCentre(), juce::Point<int> (500, 300));
    // Gives the window time to appear and settle before the click is sent.
    pumpMessages (50);

    auto& close = const_cast<juce::TextButton&> (dialog->getButton (Kind::close));
    close.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
    // The desktop is shared by the whole process, so this also relies on other tests having
    // removed their own windows.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0);
}

// A notice's dialog shows a footer line above its address; the button opens the address alone.
TEST (MessageDialog, VisitLinkOpensTheSeparateAddressOnly)
{
    LaunchRecorder launches;
    const juce::String footer = "Visit our forum for more information:\nhttps://tarnwicklab.com/notice/7";

    // Without a separate address the link text has to serve as one. This footer has words and a
    // line break before the address, so it is refused as a whole.
    ModernMessageDialog withoutAddress ("Update Available", "Hello", footer);
    EXPECT_FALSE (withoutAddress.isShowingButton (Kind::visitLink)) << "footer plus address is no address";

    // The fourth argument is what the button opens, while the third is only shown; getLink still
    // returns the text shown.
    ModernMessageDialog notice ("Update Available", "Hello", footer, juce::String ("https://tarnwicklab.com/notice/7"));
    EXPECT_EQ (notice.getLink(), footer);
    ASSERT_TRUE (notice.press (Kind::visitLink));
    ASSERT_EQ (launches.commands.size(), 1u);
    EXPECT_EQ (launches.commands[0], juce::StringArray ({ "xdg-open", "https://tarnwicklab.com/notice/7" }));

    // The separate address passes the same check as a link text, so being handed over on its own
    // does not make it acceptable.
    for (const auto* refused : { "", "javascript:alert(1)//http", "https://example.com/a b", "file:///etc/passwd" })
    {
        ModernMessageDialog dialog ("Important Notice", "Hello", footer, juce::String (refused));
        EXPECT_FALSE (dialog.isShowingButton (Kind::visitLink)) << refused;
        EXPECT_FALSE (dialog.press (Kind::visitLink));
    }
    // Still the one launch from the notice above: none of the refused addresses got as far as a
    // command.
    EXPECT_EQ (launches.commands.size(), 1u);
}

} // namespace message_dialog_tests
