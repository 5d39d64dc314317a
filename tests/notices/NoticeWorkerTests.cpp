// Fetches on the process-wide worker, reaching an editor only through posted calls: starts,
// flags, closing mid-request, a refused start, the periodic counter and a framework shutdown
// in the middle of a request.

#include "notices/NoticeFetch.h"
#include "platform/HttpFetch.h"
#include "platform/WebAddresses.h"
#include "settings/GlobalSettings.h"

#include "helpers/LocalHttpServer.h"
#include "helpers/LogCapture.h"
#include "helpers/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace notice_worker_tests
{

using namespace quillmarsh;
using namespace quillmarsh::notices;
using namespace quillmarsh::test;
using Reply = LocalHttpServer::Reply;

namespace
{
// The parent test sets this in the environment its child inherits. An ordinary run also reaches
// the child test, which skips itself when the variable is absent.
constexpr const char* childVariable = "QUILLMARSH_NOTICE_SHUTDOWN_CHILD";
// How long tests go on pumping messages to give an unwanted second request or late delivery the
// chance to show itself.
constexpr int settleMs = 300;

// Its parts return in the expectations: the id is stored as "u1,", and title and content become
// the dialog text "Hello\n\nWorld".
const std::string oneUpdate = R"({"success":true,"messages":[{"id":"u1","title":"Hello","content":"World","isUpdate":true}]})";

// Two behaviours chosen by path: "/hold" leaves the request unanswered, so a test can act in the
// middle of it, and other paths get the single update.
Reply serve (const std::string& path)
{
    if (path == "/hold")
    {
        Reply r;
        r.pace = Reply::Pace::silent;
        return r;
    }
    return Reply::json (oneUpdate);
}

// Stands in for the editor: the members the notice code relies on, and the receiving call.
class StandInEditor : public juce::Component
{
public:
    explicit StandInEditor (const juce::String& endpoint)
        : channel (std::make_shared<NoticeChannel> (endpoint, postingTo (*this, &StandInEditor::receiveNotices)))
    {
    }

    // The channel is shared and can outlive the editor while a fetch holds it, so it has to be
    // closed here; otherwise a late reply could still be meant for a destroyed component.
    ~StandInEditor() override
    {
        isEditorClosing = true;
        channel->close();
    }

    void receiveNotices (NoticeDelivery delivery)
    {
        serverMessages = std::move (delivery.messages);
        shownDialogs = dialogsToShow (delivery, GlobalSettings::getInstance().propertiesFile.get(), juce::Time::currentTimeMillis());
        // Counted after the messages and dialogs are stored, because tests wait for this count and
        // then read them.
        ++deliveries;
    }

    std::atomic<bool> isEditorClosing { false };
    std::shared_ptr<NoticeChannel> channel;
    std::vector<ServerMessage> serverMessages;
    std::vector<DialogRequest> shownDialogs;
    int deliveries = 0;
};

class NoticeWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // its server.
        ASSERT_TRUE (server.isListening());
        HttpFetch::setEndpointForTesting (server.address ("/notices"));
        HttpFetch::setTimeoutsForTesting (1000, 2000);
        // The settings belong to the whole process, so the "u1," stored by one test would
        // otherwise still be there for the next and affect which dialogs are due.
        if (auto* file = GlobalSettings::getInstance().propertiesFile.get())
        {
            file->removeValue (popupShownKey);
            file->removeValue (lastCheckTimeKey);
        }
    }

    // These switches are process-wide too. TearDown also runs after a failed ASSERT, so a forced
    // start failure does not leak into later tests.
    void TearDown() override
    {
        failWorkerStartsForTesting (false);
        HttpFetch::resetForTesting();
    }

    LocalHttpServer server { serve };
    LogCapture log;
};
} // namespace

TEST_F (NoticeWorker, DeferredStartDeliversToTheOpenEditorOnTheMessageThread)
{
    StandInEditor editor (web::messageServer);
    scheduleDeferredStart (editor, editor.channel);
    initializeServerMessageSystem (editor.channel); // the delayed initialisation's second start

    // Waits for the delivery and for the cleared flag, since the test relies on both and not on
    // their order.
    ASSERT_TRUE (pumpUntil ([&] { return editor.deliveries == 1 && ! editor.channel->isMessageThreadRunning; }));
    pumpMessages (settleMs);

    EXPECT_EQ (server.requestCount(), 1) << "the second start is refused while the first runs";
    EXPECT_TRUE (log.contains ("Server messages: Thread already running, skipping initialization"));
    ASSERT_EQ (editor.serverMessages.size(), 1u);
    EXPECT_EQ (editor.serverMessages[0].title, "Hello");
    ASSERT_EQ (editor.shownDialogs.size(), 1u);
    EXPECT_EQ (editor.shownDialogs[0].message, "Hello\n\nWorld");
    EXPECT_EQ (GlobalSettings::getInstance().propertiesFile->getValue (popupShownKey), "u1,");
    EXPECT_FALSE (editor.channel->isFetchingMessages);
}

TEST_F (NoticeWorker, EditorClosedWithinTenMillisecondsMakesNoRequest)
{
    {
        // The inner scope destroys the editor before any message is pumped, so the deferred start
        // can come due only after the closing.
        StandInEditor editor (web::messageServer);
        scheduleDeferredStart (editor, editor.channel);
    }
    pumpMessages (settleMs);
    EXPECT_EQ (server.requestCount(), 0);
}

TEST_F (NoticeWorker, ClosingMidRequestReturnsAtOnceAndTheLateReplyTouchesNothing)
{
    HttpFetch::setEndpointForTesting (server.address ("/hold"));
    // Far longer than the 500 ms allowed below, so a quick end of the request must come from the
    // closing and not from a timeout.
    HttpFetch::setTimeoutsForTesting (10000, 20000);
    auto editor = std::make_unique<StandInEditor> (web::messageServer);
    // The test's own reference keeps the flags readable after the editor is gone. It is also the
    // one owner that use_count may still report at the end.
    const auto channel = editor->channel;
    initializeServerMessageSystem (channel);
    // Closing earlier could cancel the fetch before it connects; the request must have reached the
    // server first.
    ASSERT_TRUE (pumpUntil ([&] { return server.requestCount() == 1; }));

    const auto started = juce::Time::getMillisecondCounter();
    editor.reset();
    // The server would hold the request for ever; a loaded machine still closes well within this.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 500u) << "closing never waits for the network";

    ASSERT_TRUE (pumpUntil ([&] { return ! channel->isFetchingMessages && ! channel->isMessageThreadRunning; }));
    EXPECT_TRUE (log.contains ("Server messages: Fetch cancelled"));
    EXPECT_EQ (channel.use_count(), 1) << "the worker let go of the closed editor's state";
}

TEST_F (NoticeWorker, TwentyOpenCloseCyclesLeaveNothingRunning)
{
    for (int i = 0; i < 20; ++i)
    {
        StandInEditor editor (web::messageServer);
        scheduleDeferredStart (editor, editor.channel);
        // Even cycles close after about 5 ms and odd ones after about 30. The ten even ones should
        // ask nothing and the ten odd ones at most once, which gives the limit of 10 requests
        // below.
        pumpMessages (i % 2 == 0 ? 5 : 30);
    }
    pumpMessages (settleMs);
    EXPECT_FALSE (log.contains ("Server messages: Could not start fetch thread"));
    EXPECT_LE (server.requestCount(), 10) << "editors closed before their deferred start ask nothing";
}

TEST_F (NoticeWorker, UnreachableEndpointsDeliverNothing)
{
    // Only addresses on this machine: a host name would go to the system's name resolver.
    for (const auto& endpoint : { "http://127.0.0.1:" + juce::String (LocalHttpServer::closedPort()) + "/x",
                                  juce::String ("http://127.0.0.1:0/x") })
    {
        HttpFetch::setEndpointForTesting (endpoint);
        StandInEditor editor (web::messageServer);
        initializeServerMessageSystem (editor.channel);
        ASSERT_TRUE (pumpUntil ([&] { return ! editor.channel->isMessageThreadRunning; }));
        // The flag may clear before a posted delivery is handled, so pumping goes on a little
        // before the count is checked.
        pumpMessages (50);
        EXPECT_EQ (editor.deliveries, 0);
    }
    EXPECT_TRUE (log.contains ("Server messages: Failed to create input stream (status: 0)"));
}

TEST_F (NoticeWorker, RefusedStartClearsTheFlagSoALaterStartWorks)
{
    StandInEditor editor (web::messageServer);
    failWorkerStartsForTesting (true);
    initializeServerMessageSystem (editor.channel);
    EXPECT_TRUE (log.contains ("Server messages: Could not start fetch thread"));
    // A flag left set would make later starts be skipped as already running. It is checked without
    // pumping, so the refusal has to be complete when the call returns.
    EXPECT_FALSE (editor.channel->isMessageThreadRunning);

    failWorkerStartsForTesting (false);
    initializeServerMessageSystem (editor.channel);
    EXPECT_TRUE (pumpUntil ([&] { return editor.deliveries == 1; }));
}

TEST_F (NoticeWorker, PeriodicStartWaitsWhileAFetchIsActive)
{
    StandInEditor editor (web::messageServer);
    // Set by hand to imitate a running fetch. The periodic start heeds this flag, whereas
    // initializeServerMessageSystem is held back by isMessageThreadRunning.
    editor.channel->isFetchingMessages = true;
    startPeriodicFetch (editor.channel);
    pumpMessages (100);
    EXPECT_EQ (server.requestCount(), 0);

    editor.channel->isFetchingMessages = false;
    startPeriodicFetch (editor.channel);
    EXPECT_TRUE (pumpUntil ([&] { return editor.deliveries == 1; }));
    EXPECT_FALSE (editor.channel->isMessageThreadRunning) << "the periodic start leaves that flag alone";
}

TEST (NoticeSchedule, EveryEighteenHundredthTickStartsAFetch)
{
    // The counter is shared by the process and may stand anywhere, so this runs it to its next
    // hit. From there messageCheckTicks - 1 ticks must say no and the following one yes: with
    // 1800, that is 1799 and then the 1800th.
    while (! countMessageCheckTick()) {}
    for (int i = 1; i < messageCheckTicks; ++i)
        ASSERT_FALSE (countMessageCheckTick()) << i;
    EXPECT_TRUE (countMessageCheckTick());
}

//==============================================================================
TEST (NoticeShutdown, FrameworkShutdownMidRequestExitsCleanly)
{
    // The program starts itself again because the shutdown destroys framework objects of the whole
    // process, which the other tests here still need.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    ::setenv (childVariable, "1", 1);
    juce::ChildProcess child;
    const bool started = child.start (juce::StringArray { self.getFullPathName(), "--gtest_filter=NoticeShutdownChild.*" },
                                      juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    ::unsetenv (childVariable);
    ASSERT_TRUE (started);

    // Reading comes before waiting: it lasts until the child closes its output, and a child
    // blocked on a full pipe could not exit. The 30 seconds below therefore count from the end of
    // the output.
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (30000)) << output;
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // The exit code is 0 for a skipped test as well, so the two printed lines prove that the child
    // really got through the request and the shutdown.
    EXPECT_TRUE (output.contains ("request held by the server")) << output;
    EXPECT_TRUE (output.contains ("framework shut down")) << output;
}

// Runs only as the child of the test above: shuts the framework down, as a host unloading
// the plug-in would, while the worker waits for a server that never answers.
TEST (NoticeShutdownChild, ShutsDownWhileTheServerHoldsTheRequest)
{
    if (std::getenv (childVariable) == nullptr)
        GTEST_SKIP() << "started by NoticeShutdown.FrameworkShutdownMidRequestExitsCleanly";

    LocalHttpServer server { serve };
    HttpFetch::setEndpointForTesting (server.address ("/hold"));
    auto channel = std::make_shared<NoticeChannel> (web::messageServer, [] (NoticeDelivery) {});
    initializeServerMessageSystem (channel);
    ASSERT_TRUE (pumpUntil ([&] { return server.requestCount() == 1; }));
    // std::endl flushes, so the parent gets this line even if the process dies during the
    // shutdown.
    std::cout << "request held by the server" << std::endl;

    const auto started = juce::Time::getMillisecondCounter();
    // Deletes the framework's registered shutdown objects while the request is still held. Once it
    // returns, the worker must have ended and cleared its flag, without waiting for a reply.
    juce::DeletedAtShutdown::deleteAll();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);
    EXPECT_FALSE (isWorkerRunningForTesting());
    EXPECT_FALSE (channel->isMessageThreadRunning);
    std::cout << "framework shut down" << std::endl;
}

} // namespace notice_worker_tests
