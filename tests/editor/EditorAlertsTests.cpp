// The editor's seam for the framework's message boxes and the preset-name window: what each
// box says, answers through the test responder and through real clicks and keys, boxes closed
// with their owner, and pictures of the name window and of an overwrite question.

#include "helpers/AlertResponder.h"
#include "helpers/EditorHarness.h"
#include "helpers/FreeDescriptors.h"
#include "helpers/MessagePump.h"
#include "helpers/PixelProbe.h"
#include "helpers/ScreenPlacement.h"
#include "helpers/SharedHomeChildren.h"
#include "helpers/XTestInput.h"

#include "editor/EditorAlerts.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace editor_alerts_tests
{

using namespace quillmarsh::test;
using Kind = EditorAlerts::Kind;

namespace
{
// An owner window standing in for the editor.
struct Owner : juce::Component
{
    Owner()
    {
        setOpaque (true);
        setBounds (placedOnScreen (560, 400));
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF2C2C2C)); }
    void show()
    {
        addToDesktop (0);
        setVisible (true);
        toFront (false);
        pumpUntil ([this] { return isShowing(); });
        pumpMessages (50);
    }
};

struct Answers
{
    std::vector<int> results;
    juce::StringArray names;
};

juce::TextButton* buttonCaptioned (juce::Component& window, const juce::String& caption)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == caption)
            return button;
    return nullptr;
}

const juce::String overwriteQuestion = "A preset with the name 'Lead' already exists.\n\nDo you want to overwrite it?";
} // namespace

TEST (EditorAlerts, TestsReadEachBoxAndAnswerIt)
{
    Owner owner;
    Answers answers;

    {
        AlertResponder responder (1);
        EditorAlerts::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Preset Exists", overwriteQuestion,
                                       "Overwrite", "Cancel", &owner, [&] (int r) { answers.results.push_back (r); });
        EditorAlerts::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Invalid Name", "Preset name cannot be empty.");
        EXPECT_TRUE (answers.results.empty()) << "answered only after the caller has returned";

        ASSERT_TRUE (pumpUntil ([&] { return responder.titles.size() == 2; }));
        EXPECT_EQ (responder.kinds, (std::vector<Kind> { Kind::okCancel, Kind::message }));
        EXPECT_EQ (responder.icons, (std::vector<juce::MessageBoxIconType> { juce::MessageBoxIconType::QuestionIcon,
                                                                             juce::MessageBoxIconType::WarningIcon }));
        EXPECT_EQ (responder.titles, juce::StringArray ({ "Preset Exists", "Invalid Name" }));
        EXPECT_EQ (responder.messages[0], overwriteQuestion);
        EXPECT_EQ (responder.messages[1], "Preset name cannot be empty.");
        EXPECT_EQ (responder.buttons, juce::StringArray ({ "Overwrite|Cancel", "OK" }));
        EXPECT_EQ (answers.results, std::vector<int> { 1 });
        EXPECT_TRUE (EditorAlerts::openWindows().isEmpty());
    }

    {
        AlertResponder responder (0);
        EditorAlerts::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Preset Exists", overwriteQuestion,
                                       "Overwrite", "Cancel", &owner, [&] (int r) { answers.results.push_back (r); });
        ASSERT_TRUE (pumpUntil ([&] { return answers.results.size() == 2; }));
        EXPECT_EQ (answers.results.back(), 0);
    }

    // The name window: its field starts with the suggestion; the typed text comes back as is.
    {
        AlertResponder responder (1, juce::String ("  Lead  "));
        EditorAlerts::showPresetNameWindow ("My Preset", owner, [&] (int r, const juce::String& name)
                                            {
                                                answers.results.push_back (r);
                                                answers.names.add (name);
                                            });
        ASSERT_TRUE (pumpUntil ([&] { return answers.names.size() == 1; }));
        EXPECT_EQ (responder.kinds, std::vector<Kind> { Kind::nameInput });
        EXPECT_EQ (responder.icons, std::vector<juce::MessageBoxIconType> { juce::MessageBoxIconType::QuestionIcon });
        EXPECT_EQ (responder.titles[0], "Save Preset As");
        EXPECT_EQ (responder.messages[0], "Enter preset name:");
        EXPECT_EQ (responder.buttons[0], "OK|Cancel");
        EXPECT_EQ (responder.fields[0], "My Preset");
        EXPECT_EQ (answers.results.back(), 1);
        EXPECT_EQ (answers.names[0], "  Lead  ");
    }

    // A box answered once never answers again.
    {
        AlertResponder responder (std::nullopt);
        int calls = 0;
        auto box = EditorAlerts::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Preset Exists", overwriteQuestion,
                                                  "Overwrite", "Cancel", &owner, [&] (int) { ++calls; });
        ASSERT_TRUE (pumpUntil ([&] { return responder.titles.size() == 1; }));
        ASSERT_NE (box, nullptr);
        box->answer (1);
        EXPECT_EQ (box, nullptr);
        pumpMessages (30);
        EXPECT_EQ (calls, 1);
    }
}

TEST (EditorAlerts, BoxesOfAnOwnerThatGoesAwayCloseWithoutAnswering)
{
    AlertResponder responder (std::nullopt); // leaves every box open
    auto editor = std::make_unique<Owner>();
    Owner other;
    int answered = 0;

    auto name = EditorAlerts::showPresetNameWindow ("My Preset", *editor, [&] (int, const juce::String&) { ++answered; });
    auto question = EditorAlerts::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Preset Exists", overwriteQuestion,
                                                   "Overwrite", "Cancel", editor.get(), [&] (int) { ++answered; });
    auto unowned = EditorAlerts::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Invalid Name", "Preset name cannot be empty.");
    auto others = EditorAlerts::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Delete Preset", "Delete?", "Delete",
                                                 "Cancel", &other, [&] (int) { ++answered; });
    ASSERT_TRUE (pumpUntil ([&] { return responder.titles.size() == 4; }));
    EXPECT_EQ (EditorAlerts::openWindows().size(), 4);

    EditorAlerts::dismissAllFor (*editor);
    editor.reset();
    pumpMessages (50);

    EXPECT_EQ (name, nullptr);
    EXPECT_EQ (question, nullptr);
    EXPECT_NE (unowned, nullptr);
    EXPECT_NE (others, nullptr);
    EXPECT_EQ (answered, 0);

    others->answer (0);
    unowned->answer (0);
    EXPECT_EQ (answered, 1);
    EXPECT_TRUE (EditorAlerts::openWindows().isEmpty());
}

TEST (EditorAlerts, RealClicksAndKeysAnswerBoxesOnTheScreen)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    Owner owner;
    owner.show();

    // The overwrite question: a real click on "Overwrite" answers 1, once.
    std::vector<int> results;
    auto question = EditorAlerts::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Preset Exists", overwriteQuestion,
                                                   "Overwrite", "Cancel", &owner, [&] (int r) { results.push_back (r); });
    ASSERT_TRUE (pumpUntil ([&] { return question != nullptr && question->isShowing(); }));
    EXPECT_TRUE (question->isCurrentlyModal());
    pumpMessages (50);
    auto* overwrite = buttonCaptioned (*question, "Overwrite");
    ASSERT_NE (overwrite, nullptr);
    input.click (*overwrite, overwrite->getLocalBounds().getCentre());
    EXPECT_TRUE (pumpUntil ([&] { return question == nullptr; }));
    pumpMessages (50);
    EXPECT_EQ (results, std::vector<int> { 1 });

    // The name window: 400 by 200 over the owner, always on top, no native title bar; the
    // suggested name is selected, so typing replaces it; Return answers 1 with the text.
    Answers answers;
    const auto onName = [&] (int r, const juce::String& n)
    {
        answers.results.push_back (r);
        answers.names.add (n);
    };
    auto window = EditorAlerts::showPresetNameWindow ("My Preset", owner, onName);
    ASSERT_TRUE (pumpUntil ([&] { return window != nullptr && window->isShowing(); }));
    EXPECT_EQ (window->getScreenBounds().getCentre(), owner.getScreenBounds().getCentre());
    EXPECT_EQ (window->getWidth(), 400);
    EXPECT_EQ (window->getHeight(), 200);
    EXPECT_TRUE (window->isAlwaysOnTop());
    ASSERT_NE (window->getPeer(), nullptr);
    EXPECT_EQ (window->getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar, 0);
    EXPECT_EQ (window->getFieldText(), "My Preset");

    writePng (renderComponent (*window, 2.0f), "preset-workflow/name-window.png");

    input.focus (*window);
    pumpMessages (50);
    for (const int key : { XK_l, XK_e, XK_a, XK_d })
        input.key ((unsigned long) key);
    EXPECT_TRUE (pumpUntil ([&] { return window != nullptr && window->getFieldText() == "lead"; }))
        << window->getFieldText();
    input.key (XK_Return);
    EXPECT_TRUE (pumpUntil ([&] { return window == nullptr; }));
    pumpMessages (50);
    EXPECT_EQ (answers.results, std::vector<int> { 1 });
    EXPECT_EQ (answers.names, juce::StringArray ("lead"));

    // Escape cancels with 0.
    window = EditorAlerts::showPresetNameWindow ("My Preset", owner, onName);
    ASSERT_TRUE (pumpUntil ([&] { return window != nullptr && window->isShowing(); }));
    input.focus (*window);
    pumpMessages (50);
    input.key (XK_Escape);
    EXPECT_TRUE (pumpUntil ([&] { return window == nullptr; }));
    pumpMessages (50);
    EXPECT_EQ (answers.results, (std::vector<int> { 1, 0 }));

    // Closed with its owner while on the screen: gone, and no answer.
    window = EditorAlerts::showPresetNameWindow ("My Preset", owner, onName);
    ASSERT_TRUE (pumpUntil ([&] { return window != nullptr && window->isShowing(); }));
    EditorAlerts::dismissAllFor (owner);
    EXPECT_EQ (window, nullptr);
    pumpMessages (100);
    EXPECT_EQ (answers.results.size(), 2u);
    EXPECT_FALSE (owner.isCurrentlyBlockedByAnotherModalComponent());
}

// Keys a busy message loop hands over before the calls it had posted when the name window
// opened: what those calls do afterwards must leave the typed name as it is.
TEST (EditorAlerts, NameTypedBeforeTheOpeningsPostedCallsRunIsKept)
{
    const DisplayLock turn;
    Owner owner;
    owner.show();
    auto window = EditorAlerts::showPresetNameWindow ("My Preset", owner, [] (int, const juce::String&) {});
    ASSERT_NE (window, nullptr);
    juce::TextEditor* field = nullptr;
    for (auto* child : window->getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
            field = box;
    ASSERT_NE (field, nullptr);
    for (const auto c : juce::String ("lead"))
        field->keyPressed (juce::KeyPress (c, {}, c));

    // Posted last, so it runs after everything the opening posted.
    bool postedCallsRan = false;
    juce::MessageManager::callAsync ([&postedCallsRan] { postedCallsRan = true; });
    ASSERT_TRUE (pumpUntil ([&] { return postedCallsRan; }));

    EXPECT_EQ (window->getFieldText(), juce::String ("lead"));
    EditorAlerts::dismissAllFor (owner);
}

TEST (EditorAlerts, PictureOfAnOverwriteQuestionWithAKoreanName)
{
    AlertResponder responder (std::nullopt);
    Owner owner;
    const auto name = juce::String::fromUTF8 ("\xeb\xb3\xb4\xec\xbb\xac \xea\xb2\x8c\xec\x9d\xb4\xed\x8a\xb8"); // 보컬 게이트
    auto box = EditorAlerts::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Preset Exists",
                                              "A preset with the name '" + name + "' already exists.\n\nDo you want to overwrite it?",
                                              "Overwrite", "Cancel", &owner, [] (int) {});
    ASSERT_TRUE (pumpUntil ([&] { return responder.titles.size() == 1; }));
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (responder.messages[0].contains (name));

    const auto image = renderComponent (*box, 2.0f);
    EXPECT_TRUE (writePng (image, "preset-workflow/preset-exists-korean.png"));
    box->answer (0);
}

// Drawing a box again draws its text as it was wrapped the first time, without wrapping it anew.
TEST (EditorAlerts, ABoxWrapsItsTextOncePerSize)
{
    AlertResponder responder (std::nullopt);
    Owner owner;
    auto box = EditorAlerts::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Cannot Save",
                                                  "Factory presets cannot be modified. Please use 'Save as...' to create a new user preset.",
                                                  "OK", &owner);
    ASSERT_TRUE (pumpUntil ([&] { return responder.titles.size() == 1; }));
    ASSERT_NE (box, nullptr);

    const auto first = renderComponent (*box);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (sameImages (renderComponent (*box), first));
    EXPECT_EQ (box->getTextWrappings(), 1);
    box->answer (0);
}

// A host with the editor open runs out of file descriptors, and "Save as" fails: the "Save Failed"
// box is the process's first framework box, and its constructor measures its text in the
// framework's own faces before the box has its look; the process crashed there on a face it
// could not open. The box is built and says the save failed.
TEST (EditorAlerts, OutOfFileDescriptorsTheSaveFailedBoxIsBuilt)
{
    shared_home::Children child ("EditorAlertsChild.SavesAsOutOfFileDescriptors", { "host" });
    ASSERT_TRUE (child.started);
    const auto output = child.finish().joinIntoString ("\n");
    EXPECT_TRUE (output.contains ("out of descriptors: yes")) << output;
    EXPECT_TRUE (output.contains ("box: Save Failed")) << output;
}

// Runs only as a child of the test above.
TEST (EditorAlertsChild, SavesAsOutOfFileDescriptors)
{
    if (shared_home::homeOfChild().isEmpty())
        GTEST_SKIP() << "started by EditorAlerts.OutOfFileDescriptorsTheSaveFailedBoxIsBuilt";
    EditorHarness harness;
    auto& editor = harness.editor();
    pumpMessages (100);
    AlertResponder alerts (1);

    const auto ranOut = quillmarsh::test::runOutOfDescriptors();
    ASSERT_TRUE (ranOut.has_value());
    const auto before = ranOut->before;
    const bool outOfDescriptors = ranOut->outOfDescriptors;

    editor.savePresetWithName ("New One");
    const bool answered = pumpUntil ([&] { return alerts.titles.size() == 1; });
    ASSERT_EQ (::setrlimit (RLIMIT_NOFILE, &before), 0);
    std::printf ("out of descriptors: %s\nbox: %s\n", outOfDescriptors ? "yes" : "no",
                 answered ? alerts.titles[0].toRawUTF8() : "none");
    std::fflush (stdout);
}

} // namespace editor_alerts_tests
