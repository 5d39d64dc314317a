// The real editor fetching its notices from a server on 127.0.0.1: the ticker, one pop-up,
// closes before, during and after a request, many open/close cycles and unreachable servers.

#include "editor/PluginEditor.h"
#include "notices/NoticePopups.h"
#include "platform/HttpFetch.h"
#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"

#include "helpers/EditorHarness.h"
#include "helpers/LaunchRecorder.h"
#include "helpers/LocalHttpServer.h"
#include "helpers/LogCapture.h"
#include "helpers/MessagePump.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace notice_editor_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;
using Reply = LocalHttpServer::Reply;

namespace
{
constexpr int settleMs = 300;
constexpr int firstReplyDelayMs = 400;
// Only ends a hung run: a reply held for the editor's second start, or a first delivery, waits
// no longer, however slow the machine.
constexpr int holdLimitMs = 20000;
const juce::String secondStartSkipped ("Server messages: Thread already running, skipping initialization");
const juce::String noticeLink ("https://tarnwicklab.com/quillmarsh-2-1/");

// Priorities 1, 5 and 3 arrive unsorted; only the update is a pop-up.
const std::string threeNotices = R"({"success":true,"messages":[
  {"id":"n1","title":"Tip of the week","content":"Hold Alt and click a knob to reset it","priority":1},
  {"id":"u1","title":"Quillmarsh 2.1","content":"A new version is ready with faster meters",
   "link":"https://tarnwicklab.com/quillmarsh-2-1/","isUpdate":true,"priority":5},
  {"id":"n2","title":"Forum","content":"Presets from users are in the forum","priority":3}]})";

class NoticeEditor : public ::testing::Test
{
protected:
    NoticeEditor()
        : server ([this] (const std::string& path)
                  {
                      if (path == "/held")
                      {
                          held = true;
                          release.wait (20000);
                          answeredAt = juce::Time::getMillisecondCounter();
                      }
                      if (path == "/slow")
                          juce::Thread::sleep (20);
                      // Still running at the editor's first tick, so the second start meets it.
                      if (path == "/notices" && replyWaitsForTheSecondStart)
                          for (int waited = 0; ! log.contains (secondStartSkipped) && waited < holdLimitMs && ! release.wait (1); ++waited)
                          {
                          }
                      else if (path == "/notices")
                          juce::Thread::sleep (firstReplyDelayMs);
                      return Reply::json (threeNotices);
                  })
    {
    }

    ~NoticeEditor() override
    {
        release.signal(); // a held request ends before the server goes
    }

    void SetUp() override
    {
        ASSERT_TRUE (server.isListening());
        HttpFetch::setEndpointForTesting (server.address ("/notices"));
        // The server holds a reply until what a test waits for has happened: the fetch's own
        // limits only end a hung run, or a slow machine's reply would be cut off mid-wait.
        HttpFetch::setTimeoutsForTesting (holdLimitMs, 2 * holdLimitMs);
        if (auto* file = GlobalSettings::getInstance().propertiesFile.get())
        {
            file->removeValue (notices::popupShownKey);
            file->removeValue (notices::lastCheckTimeKey);
        }
    }

    void TearDown() override { HttpFetch::resetForTesting(); }

    [[nodiscard]] static juce::String storedSignature()
    {
        auto* file = GlobalSettings::getInstance().propertiesFile.get();
        return file != nullptr ? file->getValue (notices::popupShownKey) : juce::String();
    }

    std::atomic<bool> held { false };
    // The reply waits until the editor's second start has met the running fetch, however slowly it comes.
    std::atomic<bool> replyWaitsForTheSecondStart { false };
    std::atomic<juce::uint32> answeredAt { 0 };
    juce::WaitableEvent release { true };
    // Before the server, whose replies read it until the server has stopped.
    LogCapture log;
    LocalHttpServer server;
};
} // namespace

TEST_F (NoticeEditor, TickerScrollsTheNoticesAndOnePopupShows)
{
    replyWaitsForTheSecondStart = true;
    EditorHarness open;
    auto& editor = open.editor();
    auto& ticker = editor.scrollingMessageLabel;

    ASSERT_TRUE (pumpUntil ([&] { return editor.activeDialog != nullptr; }, holdLimitMs));
    pumpMessages (settleMs);

    EXPECT_EQ (server.requestCount(), 1) << "the delayed initialisation's start meets the running one";
    EXPECT_TRUE (log.contains (secondStartSkipped));
    ASSERT_EQ (editor.serverMessages.size(), 3u);
    EXPECT_EQ (editor.serverMessages[0].id, "u1");
    EXPECT_EQ (ticker.messageText,
               "[Server] Quillmarsh 2.1: A new version is ready with faster meters | "
               "[Server] Forum: Presets from users are in the forum | "
               "[Server] Tip of the week: Hold Alt and click a knob to reset it");
    EXPECT_FALSE (editor.messageDisplayLabel.isVisible());
    EXPECT_TRUE (log.contains ("Server messages: Successfully loaded 3 messages"));
    EXPECT_EQ (storedSignature(), "u1,");

    // The ticker moves one step per tick.
    ASSERT_GT (ticker.getMessageTextWidth(), ticker.getWidth());
    const float before = ticker.scrollOffset;
    EXPECT_TRUE (pumpUntil ([&] { return ticker.scrollOffset < before; }));

    // Half way through, so the picture shows the text running across the whole ticker.
    ticker.scrollOffset = (float) ticker.getWidth() * 0.3f;
    ticker.repaint();
    pumpMessages (20);
    EXPECT_TRUE (writePng (editor.createComponentSnapshot ({ 0, 0, editor.getWidth(), 40 }, true, 2.0f),
                           "notices/ticker.png"));

    // The one pop-up: the update, its footer and its own address for "Visit Link".
    auto& dialog = *editor.activeDialog;
    ASSERT_TRUE (dialog.isOnDesktop());
    EXPECT_EQ (dialog.getTitle(), juce::String::fromUTF8 ("\xf0\x9f\x94\x84 Update Available"));
    EXPECT_EQ (dialog.getMessage(), "Quillmarsh 2.1\n\nA new version is ready with faster meters");
    EXPECT_EQ (dialog.getLink(), "Visit our forum for more information:\n" + noticeLink);
    EXPECT_EQ (dialog.getLinkAddress(), noticeLink);
    EXPECT_TRUE (writePng (renderComponent (dialog, 2.0f), "notices/popup.png"));

    {
        LaunchRecorder launches;
        XTestInput input;
        ASSERT_TRUE (input.isAvailable());
        const auto& visit = dialog.getButton (ModernMessageDialog::ButtonKind::visitLink);
        ASSERT_TRUE (visit.isShowing());
        input.click (const_cast<juce::TextButton&> (visit), visit.getLocalBounds().getCentre());
        ASSERT_EQ (launches.commands.size(), 1u);
        EXPECT_TRUE (launches.commands[0].contains (noticeLink)) << launches.commands[0].joinIntoString (" ");

        const auto& close = dialog.getButton (ModernMessageDialog::ButtonKind::close);
        input.click (const_cast<juce::TextButton&> (close), close.getLocalBounds().getCentre());
    }
    EXPECT_TRUE (pumpUntil ([&] { return editor.activeDialog == nullptr; }, holdLimitMs));
}

TEST_F (NoticeEditor, PeriodicStartAsksAgainAndTheSameSetPopsUpNoMore)
{
    replyWaitsForTheSecondStart = true;
    EditorHarness open;
    auto& editor = open.editor();
    ASSERT_TRUE (pumpUntil ([&] { return editor.serverMessages.size() == 3 && ! editor.isMessageThreadRunning; }, holdLimitMs));
    pumpMessages (settleMs);
    editor.activeDialog.reset();
    ASSERT_EQ (server.requestCount(), 1);

    // 1800 ticks in a row complete the shared counter exactly once.
    for (int i = 0; i < notices::messageCheckTicks; ++i)
        editor.countTickForNoticeFetch();
    ASSERT_TRUE (pumpUntil ([&] { return server.requestCount() == 2 && ! editor.isFetchingMessages; }, holdLimitMs));
    pumpMessages (settleMs);

    EXPECT_TRUE (editor.activeDialog == nullptr) << "shown less than 24 hours ago";
    EXPECT_TRUE (log.contains ("Server messages: No new messages or already shown, popups skipped"));
    EXPECT_EQ (editor.serverMessages.size(), 3u);
}

TEST_F (NoticeEditor, ClosedWithinTenMillisecondsMakesNoRequest)
{
    ProcessorHarness harness;
    std::unique_ptr<juce::AudioProcessorEditor> editor (harness.processor().createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<PluginEditor*> (editor.get()), nullptr);
    editor.reset();

    pumpMessages (settleMs);
    EXPECT_EQ (server.requestCount(), 0);
}

TEST_F (NoticeEditor, ClosingWhileTheServerHoldsTheRequestReturnsAtOnceAndTheLateReplyTouchesNothing)
{
    HttpFetch::setEndpointForTesting (server.address ("/held"));
    HttpFetch::setTimeoutsForTesting (10000, 20000);
    const auto signatureBefore = storedSignature();

    EditorHarness open;
    ASSERT_TRUE (pumpUntil ([&] { return held.load(); }, holdLimitMs));

    const auto closeStart = juce::Time::getMillisecondCounter();
    open.close();
    const auto closedAt = juce::Time::getMillisecondCounter();
    EXPECT_EQ (answeredAt.load(), 0u) << "the destructor returned before the server answered";
    EXPECT_LT (closedAt - closeStart, 5000u);

    release.signal();
    // The cancelled fetch ends on its own thread, however late: nothing it could log comes after.
    EXPECT_TRUE (pumpUntil ([&] { return log.contains ("Server messages: Fetch cancelled"); }, holdLimitMs));
    pumpMessages (settleMs);
    EXPECT_EQ (storedSignature(), signatureBefore);
    EXPECT_FALSE (log.contains ("Server messages: Successfully loaded 3 messages"));

    // The worker is free again: the next editor gets its notices.
    HttpFetch::setEndpointForTesting (server.address ("/notices"));
    EditorHarness next;
    EXPECT_TRUE (pumpUntil ([&] { return next.editor().serverMessages.size() == 3; }, holdLimitMs));
}

TEST_F (NoticeEditor, TwentyOpenAndCloseCycles)
{
    HttpFetch::setEndpointForTesting (server.address ("/slow"));
    for (int i = 0; i < 20; ++i)
    {
        ProcessorHarness harness;
        std::unique_ptr<juce::AudioProcessorEditor> editor (harness.processor().createEditorIfNeeded());
        // Closed before the deferred start, mid-request and after the reply, in turn.
        pumpMessages ((i % 4) * 25);
        editor.reset();
        pumpMessages (5);
    }
    pumpMessages (settleMs);
    EXPECT_LE (server.requestCount(), 20);
    EXPECT_FALSE (log.contains ("Server messages: Could not start fetch thread"));

    EditorHarness last;
    EXPECT_TRUE (pumpUntil ([&] { return last.editor().serverMessages.size() == 3; }, holdLimitMs));
}

TEST_F (NoticeEditor, UnreachableServerShowsNoDialogAndClosesCleanly)
{
    // Only addresses on this machine: a host name would go to the system's name resolver.
    for (const auto& endpoint : { "http://127.0.0.1:" + juce::String (LocalHttpServer::closedPort()) + "/notices",
                                  juce::String ("http://127.0.0.1:0/notices") })
    {
        SCOPED_TRACE (endpoint);
        log.clear();
        HttpFetch::setEndpointForTesting (endpoint);
        EditorHarness open;
        auto& editor = open.editor();
        ASSERT_TRUE (pumpUntil ([&] { return ! editor.isMessageThreadRunning && ! editor.isFetchingMessages; }, holdLimitMs));
        pumpMessages (100);

        EXPECT_TRUE (editor.activeDialog == nullptr);
        EXPECT_TRUE (editor.serverMessages.empty());
        EXPECT_TRUE (editor.scrollingMessageLabel.messageText.isEmpty());
        EXPECT_TRUE (log.contains ("Server messages: Failed to create input stream (status: 0)"));

        const auto closeStart = juce::Time::getMillisecondCounter();
        open.close();
        EXPECT_LT (juce::Time::getMillisecondCounter() - closeStart, 2000u);
    }
    EXPECT_EQ (server.requestCount(), 0);
}

} // namespace notice_editor_tests
