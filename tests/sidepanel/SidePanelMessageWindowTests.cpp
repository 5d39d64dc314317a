// The side panel's message window: both sizes and their children, replacement, and OK, X,
// Escape and Visit Forum through real pointer and key events.

#include "sidepanel/SidePanelFixtures.h"

#include "helpers/LaunchRecorder.h"
#include "helpers/LogCapture.h"
#include "platform/WebAddresses.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace side_panel_message_window_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;
using Box = juce::Rectangle<int>;

namespace
{
// The tests compare this with the whole captured log, so wording, count and order all matter: one
// extra line from opening or closing a window fails them.
constexpr const char* closedLine = "Welcome popup closed successfully";

// Looks at direct children only. For each child the component name is tried before the button
// text, and the first match in child order wins. It returns nullptr when nothing matches, which
// the short window's test uses to prove that a child is absent.
juce::Component* childNamedOrTexted (juce::Component& content, const juce::String& nameOrText)
{
    for (auto* c : content.getChildren())
    {
        if (c->getName() == nameOrText)
            return c;
        if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == nameOrText)
            return c;
    }
    return nullptr;
}

// Counts visible dialog windows of the whole process, not just this panel's, so a window left
// behind by another test would show up here. A window hidden by Escape still exists but is not
// counted.
int dialogWindowsOnDesktop()
{
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)); w != nullptr && w->isVisible())
            ++n;
    return n;
}

struct SidePanelMessageWindow : ::testing::Test
{
    void showManualMessage()
    {
        // The non-empty third argument selects the tall layout with the detail text and Visit
        // Forum. An empty one gives the short layout.
        panel.showWelcomePopup ("Manual", "Could not open manual page", juce::String ("Please visit:\n") + web::manualPage);
        pumpUntil ([this] { return panel.welcomePopup != nullptr && panel.welcomePopup->isShowing(); });
        pumpMessages (50);
    }

    juce::Component& content() { return *panel.welcomePopup->getContentComponent(); }
    // For children that must exist. To check that one is absent, call childNamedOrTexted and
    // compare with nullptr.
    juce::Component& child (const juce::String& nameOrText)
    {
        auto* c = childNamedOrTexted (content(), nameOrText);
        EXPECT_NE (c, nullptr) << nameOrText;
        return *c;
    }

    // Members are destroyed in reverse order, so being first keeps the lock held until the panel
    // and any window it still has open are gone.
    DisplayLock displayLock; // the windows sit in the middle of a shared display
    ProcessorHarness harness;
    // Borrows the harness's processor and parameters, so it has to stay declared after the harness
    // and die before it.
    SidePanelComponent panel { harness.processor().apvts, &harness.processor() };
    // Declared after the panel, so its lifetime covers neither the panel's construction nor its
    // destruction. The tests see only what happens in their own bodies.
    LogCapture log;
};
} // namespace

TEST_F (SidePanelMessageWindow, WithDetailHasFiveChildrenInARow)
{
    showManualMessage();
    auto& w = *panel.welcomePopup;
    EXPECT_TRUE (panel.isWelcomePopupOpen);
    EXPECT_EQ (w.getName(), "Manual");
    EXPECT_TRUE (w.isCurrentlyModal());
    EXPECT_TRUE (w.isAlwaysOnTop());
    EXPECT_FALSE (w.isResizable());
    EXPECT_EQ (content().getLocalBounds(), Box (0, 0, 440, 220));
    EXPECT_EQ (w.getBackgroundColour(), juce::Colour (0xff0a0a2a));

    EXPECT_EQ (child ("message").getBounds(), Box (20, 20, 400, 40));
    EXPECT_EQ (child ("detail").getBounds(), Box (20, 70, 400, 80));
    EXPECT_EQ (dynamic_cast<juce::Label&> (child ("detail")).getText(), juce::String ("Please visit:\n") + web::manualPage);
    EXPECT_EQ (child ("X").getBounds(), Box (400, 10, 30, 30));
    EXPECT_EQ (child ("OK").getBounds(), Box (250, 170, 80, 30));
    // The two buttons form one centred row: 120 + 20 gap + 80 = 220 wide, which leaves (440 - 220)
    // / 2 = 110 on each side. That puts Visit Forum at 110 to 230 and OK at 250 to 330.
    EXPECT_EQ (child ("Visit Forum").getBounds(), Box (110, 170, 120, 30));
    EXPECT_FALSE (child ("OK").getBounds().intersects (child ("Visit Forum").getBounds()));
    // Message, detail, X, OK and Visit Forum. The total catches a child that was added without a
    // check of its own.
    EXPECT_EQ (content().getNumChildComponents(), 5);
}

TEST_F (SidePanelMessageWindow, WithoutDetailIsShort)
{
    panel.showWelcomePopup ("Note", "Hello", {});
    pumpMessages (50);
    // The detail takes up 90 pixels, its height of 80 plus a gap of 10. Without it the height
    // falls from 220 to 130 and OK moves up from 170 to 80.
    EXPECT_EQ (content().getLocalBounds(), Box (0, 0, 440, 130));
    EXPECT_EQ (content().getNumChildComponents(), 3);
    EXPECT_EQ (child ("OK").getBounds(), Box (170, 80, 80, 30));
    EXPECT_EQ (childNamedOrTexted (content(), "Visit Forum"), nullptr);
    EXPECT_EQ (childNamedOrTexted (content(), "detail"), nullptr);
}

TEST_F (SidePanelMessageWindow, ReplacesAnOpenOne)
{
    showManualMessage();
    panel.showWelcomePopup ("Second", "Again", {});
    pumpMessages (50);
    EXPECT_EQ (dialogWindowsOnDesktop(), 1);
    EXPECT_EQ (panel.welcomePopup->getName(), "Second");
    // One line for two messages: replacing the first window logs its closing, and opening either
    // one logs nothing.
    EXPECT_EQ (log.lines(), juce::StringArray (closedLine));
}

TEST_F (SidePanelMessageWindow, OkAndXCloseAndDelete)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    for (const char* button : { "OK", "X" })
    {
        // Each round expects exactly one line, so the OK round's line must be gone before the X
        // round starts.
        log.clear();
        showManualMessage();
        // This reference points into the window that the click deletes, so nothing after the click
        // may use it.
        auto& b = child (button);
        input.click (b, b.getLocalBounds().getCentre());
        pumpUntil ([this] { return panel.welcomePopup == nullptr; }, 2000);
        EXPECT_EQ (panel.welcomePopup, nullptr) << button;
        EXPECT_FALSE (panel.isWelcomePopupOpen) << button;
        EXPECT_EQ (dialogWindowsOnDesktop(), 0) << button;
        EXPECT_EQ (log.lines().size(), 1) << button;

        panel.closeWelcomePopup(); // nothing left to close: no second line
        EXPECT_EQ (log.lines().size(), 1) << button;
    }
}

TEST_F (SidePanelMessageWindow, VisitForumOpensTheNoticePage)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";
    // Has to exist before the click, so that the command the click starts is recorded.
    LaunchRecorder launches;

    showManualMessage();
    auto& forum = child ("Visit Forum");
    input.click (forum, forum.getLocalBounds().getCentre());
    pumpUntil ([this] { return panel.welcomePopup == nullptr; }, 2000);

    // An assertion that stops the test, because the next line indexes the first command.
    ASSERT_EQ (launches.commands.size(), 1u);
    EXPECT_EQ (launches.commands[0], juce::StringArray ({ "xdg-open", web::forumNoticePage }));
    EXPECT_EQ (panel.welcomePopup, nullptr);
    EXPECT_FALSE (panel.isWelcomePopupOpen);
}

TEST_F (SidePanelMessageWindow, EscapeHidesUntilTheNextMessage)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    showManualMessage();
    auto& w = *panel.welcomePopup;
    input.moveTo (w, { 50, 50 });
    // A key press needs both kinds of focus: X sends it to the window that has the input focus,
    // and JUCE then passes it to the component that has the keyboard focus.
    input.focus (w);
    w.grabKeyboardFocus();
    input.key (XK_Escape);
    // Waits for invisibility and not for a null pointer, since Escape leaves the window object
    // alive. That is also why w can still be used below.
    pumpUntil ([&w] { return ! w.isVisible(); }, 2000);

    EXPECT_FALSE (w.isVisible());
    EXPECT_FALSE (w.isCurrentlyModal());
    // A hidden message still counts as open to the panel. The flag and the pointer are reset when
    // the window is closed, not when it is hidden.
    EXPECT_TRUE (panel.isWelcomePopupOpen);
    EXPECT_NE (panel.welcomePopup, nullptr);

    // Drops whatever was logged so far, so the one line expected below can only come from the next
    // message replacing the hidden window. That call also ends the life of w, so the later checks
    // go through the panel.
    log.clear();
    panel.showWelcomePopup ("Next", "Shown", {});
    pumpMessages (30);
    EXPECT_EQ (log.lines(), juce::StringArray (closedLine));
    EXPECT_EQ (dialogWindowsOnDesktop(), 1);
    EXPECT_EQ (panel.welcomePopup->getName(), "Next");
}

TEST_F (SidePanelMessageWindow, PanelDestroyedWhileOpenTakesTheWindowAlong)
{
    // Declared outside the inner block so that the processor outlives the panel, which is
    // destroyed at the block's end with its window still open.
    ProcessorHarness h;
    {
        auto other = std::make_unique<SidePanelComponent> (h.processor().apvts, &h.processor());
        other->showWelcomePopup ("Manual", "Could not open manual page", "Please visit:\nsomewhere");
        pumpMessages (30);
        EXPECT_EQ (dialogWindowsOnDesktop(), 1);
    }
    pumpMessages (30);
    EXPECT_EQ (dialogWindowsOnDesktop(), 0);
    // A modal entry left behind would keep blocking input to other windows after its own window
    // had gone.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

} // namespace side_panel_message_window_tests
