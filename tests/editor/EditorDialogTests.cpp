// The editor's message and confirm dialogs: one at a time, a replaced one never answers,
// requests from any thread and after the close; the side panel's information box and the
// agreement page.

#include "helpers/AlertResponder.h"
#include "helpers/EditorHarness.h"
#include "helpers/LaunchRecorder.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include "platform/WebAddresses.h"

#include <gtest/gtest.h>

#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace editor_dialog_tests
{

namespace
{
using quillmarsh::test::AlertResponder;
using quillmarsh::test::EditorHarness;
using quillmarsh::test::LaunchRecorder;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;
using quillmarsh::test::XTestInput;

// The message and confirm dialogs on the desktop now.
std::vector<ModernMessageDialog*> dialogsOnScreen()
{
    // Plain pointers into the desktop's list, owned elsewhere. Use them before pumping messages
    // again, since a dialog may be deleted then.
    std::vector<ModernMessageDialog*> found;
    auto& desktop = juce::Desktop::getInstance();
    // Walks the real desktop windows instead of asking the editor, so a dialog the editor has lost
    // track of is found too. Hidden ones are skipped.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* d = dynamic_cast<ModernMessageDialog*> (desktop.getComponent (i)))
            if (d->isVisible())
                found.push_back (d);
    return found;
}

TEST (EditorDialogs, ASecondRequestReplacesTheFirstCentredOnTheEditor)
{
    EditorHarness open;
    auto& e = open.editor();
    e.showModernMessageDialog ("First", "one", {});
    e.showModernMessageDialog ("Second", "two", quillmarsh::web::homePage);
    // Waits for the title, not just for a dialog, because the first request may still be the one
    // showing. The short pump after it gives a leftover window time to go.
    ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr && e.activeDialog->getTitle() == "Second"; }));
    pumpMessages (20);

    const auto shown = dialogsOnScreen();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0], e.activeDialog.get());
    EXPECT_EQ (shown[0]->getLink(), quillmarsh::web::homePage);
    const auto centre = e.getScreenBounds().getCentre();
    // Halving odd sizes rounds, so the two centres may lie a pixel apart.
    EXPECT_LE (shown[0]->getScreenBounds().getCentre().getDistanceFrom (centre), 1);
    ASSERT_NE (shown[0]->getPeer(), nullptr);
    // The style flags are bits in one integer: the temporary bit must be set and the title bar bit
    // clear.
    EXPECT_NE (shown[0]->getPeer()->getStyleFlags() & juce::ComponentPeer::windowIsTemporary, 0);
    EXPECT_EQ (shown[0]->getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar, 0);

    // Close ends it through the editor's close callback.
    EXPECT_TRUE (e.activeDialog->press (ModernMessageDialog::ButtonKind::close));
    // No messages are pumped after the press, so the editor must let go of the dialog within that
    // call.
    EXPECT_EQ (e.activeDialog, nullptr);
    EXPECT_TRUE (dialogsOnScreen().empty());
}

TEST (EditorDialogs, AReplacedConfirmNeverAnswers)
{
    EditorHarness open;
    auto& e = open.editor();
    int answers = 0;
    // Counts any answer, yes or no: being replaced must not be reported as a refusal either.
    e.showModernConfirmDialog ("Delete?", "Really?", "Delete", "Keep", [&] (bool) { ++answers; });
    e.showModernMessageDialog ("Note", "replaces it", {});
    ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr && e.activeDialog->getTitle() == "Note"; }));
    EXPECT_FALSE (e.activeDialog->confirmMode);
    e.activeDialog->press (ModernMessageDialog::ButtonKind::close);
    // An answer posted to the message loop would arrive during this pump, before the count is
    // checked.
    pumpMessages (30);
    EXPECT_EQ (answers, 0);
}

TEST (EditorDialogs, ConfirmCaptionsAndARealClickAnswerOnce)
{
    EditorHarness open;
    auto& e = open.editor();
    std::vector<bool> answers;

    // The confirm caption is left empty on purpose: the button must then fall back to "OK", while
    // the given "Keep" is used as it is.
    e.showModernConfirmDialog ("Overwrite?", "A preset of that name exists.", "", "Keep", [&] (bool b) { answers.push_back (b); });
    ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr && e.activeDialog->isShowing(); }));
    EXPECT_TRUE (e.activeDialog->confirmMode);
    EXPECT_EQ (e.activeDialog->getButton (ModernMessageDialog::ButtonKind::confirm).getButtonText(), "OK");
    EXPECT_EQ (e.activeDialog->getButton (ModernMessageDialog::ButtonKind::cancel).getButtonText(), "Keep");
    pumpMessages (60);
    EXPECT_TRUE (quillmarsh::test::writePng (quillmarsh::test::renderComponent (*e.activeDialog), "editor/confirm-dialog.png"));

    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    // These references are good only up to the click; the answer closes the dialog, so nothing
    // below may touch them.
    auto& dialog = *e.activeDialog;
    auto& confirm = dialog.getButton (ModernMessageDialog::ButtonKind::confirm);
    input.click (dialog, dialog.getLocalPoint (&confirm, confirm.getLocalBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return ! answers.empty(); }));
    // Pumps on after the first answer so that a second one would show up in the size check.
    pumpMessages (30);
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_TRUE (answers[0]);
    EXPECT_EQ (e.activeDialog, nullptr);
}

TEST (EditorDialogs, RequestsFromAnotherThreadAndAfterTheCloseAreSafe)
{
    {
        // The inner scope closes the editor while its dialog is still open; the check after it
        // expects the dialog to be gone as well.
        EditorHarness open;
        auto& e = open.editor();
        std::thread worker ([&] { e.showModernMessageDialog ("From a thread", "fetched", {}); });
        // The message thread is blocked here, so the request must return without waiting for it;
        // otherwise the two would wait for each other for ever.
        worker.join();
        ASSERT_TRUE (pumpUntil ([&] { return e.activeDialog != nullptr; }));
        EXPECT_EQ (e.activeDialog->getTitle(), "From a thread");
    }
    EXPECT_TRUE (dialogsOnScreen().empty());

    EditorHarness open;
    int answers = 0;
    // Both requests are made and the editor closed without pumping in between, so they may still
    // be queued when it goes. The pump after the close lets them run, and they must neither open a
    // window nor answer.
    open.editor().showModernConfirmDialog ("Late", "queued", "Yes", "No", [&] (bool) { ++answers; });
    open.editor().showModernMessageDialog ("Late too", "queued", {});
    open.close();
    pumpMessages (60);
    EXPECT_TRUE (dialogsOnScreen().empty());
    EXPECT_EQ (answers, 0);
}

TEST (EditorDialogs, SidePanelInformationForEachMode)
{
    EditorHarness open;
    auto& e = open.editor();
    AlertResponder responder;

    struct Case
    {
        int mode;
        const char* name;
    };
    // 7 matches none of the named modes and is cast in to reach the "Unknown" text.
    for (const auto c : { Case { 0, "Analyzer" }, Case { 2, "Sidechain" }, Case { 3, "Utility" }, Case { 7, "Unknown" } })
    {
        e.currentPanelMode = (SidePanelMode) c.mode;
        // The responder keeps every box it has seen, so the old size is also the index of the box
        // this pass opens.
        const int before = responder.titles.size();
        e.showSidePanelInfo();
        ASSERT_TRUE (pumpUntil ([&] { return responder.titles.size() > before; }));
        EXPECT_EQ (responder.titles[before], "SidePanel Debug Info");
        EXPECT_EQ (responder.buttons[before], "OK");
        EXPECT_EQ (responder.icons.back(), juce::MessageBoxIconType::InfoIcon);

        const auto& s = e.sidePanel;
        // Positions are read from the live components, but "Visible: No", "Enabled: Yes" and 1000
        // x 600 are fixed: the test relies on a freshly opened editor with its side panel closed.
        const juce::String expected = juce::String ("SidePanel Information:\n\n") + "Visible: No\nEnabled: Yes\n"
                                      + "Position: (" + juce::String (s.getX()) + ", " + juce::String (s.getY()) + ")\n"
                                      + "Size: " + juce::String (s.getWidth()) + " x " + juce::String (s.getHeight()) + "\n"
                                      + "Current Mode: " + c.name + "\n" + "Parent Bounds: (" + juce::String (e.getX()) + ", "
                                      + juce::String (e.getY()) + ") 1000 x 600\n" + "Relative Position: ("
                                      + juce::String (s.getX() - e.getX()) + ", " + juce::String (s.getY() - e.getY()) + ")\n";
        EXPECT_EQ (responder.messages[before], expected) << c.mode;
    }
    // The loop leaves the mode at 7; a real one is put back before the editor is torn down.
    e.currentPanelMode = SidePanelMode::Analyzer;
}

TEST (EditorDialogs, BoxesOfAClosedEditorGoWithIt)
{
    EditorHarness open;
    auto& e = open.editor();
    e.showSidePanelInfo();
    // The key opens a second box, so closing has to deal with more than one.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('r')));
    ASSERT_TRUE (pumpUntil ([&] { return EditorAlerts::openWindows().size() == 2; }));
    open.close();
    // Checked right after the close with no pumping, so the boxes must go as part of it. One left
    // modal would keep blocking input to other windows.
    EXPECT_TRUE (EditorAlerts::openWindows().isEmpty());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (EditorDialogs, AgreementPageOpensThroughTheLinkOpener)
{
    EditorHarness open;
    // Set up before the page is requested, so the launch is recorded here.
    LaunchRecorder launches;
    open.editor().showCopyrightPopup();
    ASSERT_EQ (launches.commands.size(), 1u);
    // The command is a list of separate words, with the address as a single argument.
    EXPECT_EQ (launches.commands[0], juce::StringArray ("xdg-open", quillmarsh::web::agreementPage));
}
} // namespace

} // namespace editor_dialog_tests
