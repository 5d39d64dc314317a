/*
 * Fetches server notices on one shared background thread and hands the parsed result to the
 * channel that asked. The start functions queue a job; the worker downloads, parses, decides about
 * popups and calls the channel's delivery callback on its own thread. Jobs hold the channel by
 * shared pointer, so it outlives its fetch. Closing and shutdown set their flag first and cancel
 * second, while a fetch registers its request first and checks the flags second, so neither side
 * misses the other. dialogsToShow makes the last check before popups appear.
 */
#include "notices/NoticeFetch.h"

#include "platform/HttpFetch.h"
#include "settings/GlobalSettings.h"
#include "util/LogLine.h"

#include <deque>

namespace quillmarsh::notices
{
namespace
{
// Upper limit of one idle wait; a posted job or the shutdown ends it early through wake.
constexpr int idleWaitMs = 1000;
constexpr int shutdownWaitMs = 30000; // far beyond a cancelled request's few milliseconds

using quillmarsh::logging::log;

bool isSuccessStatus (int status)
{
    return status >= 200 && status <= 299;
}

// While this is set, post refuses a job before queueing it.
std::atomic<bool> workerStartsFail { false };

// The one thread of the process that runs notice requests, one after the other. It lives
// until the framework shuts down (the host unloading the plug-in), which cancels the running
// request and joins the thread before the code it runs can go away.
class NoticeWorker : private juce::Thread, public juce::DeletedAtShutdown
{
public:
    struct Job
    {
        std::shared_ptr<NoticeChannel> channel;
        bool clearsThreadRunning = false; // a start-once fetch
    };

    NoticeWorker() : juce::Thread ("Quillmarsh notices") {}

    ~NoticeWorker() override
    {
        // The exit flag goes first: a fetch that registers its request after the cancel below then
        // finds the flag set and cancels itself.
        signalThreadShouldExit();
        {
            // cancelActiveRequest takes the channel's requestLock while this lock is held, so code
            // that holds requestLock must not ask for this one.
            const std::lock_guard<std::mutex> guard (lock);
            if (running != nullptr)
                running->cancelActiveRequest();
        }
        wake.signal();
        stopThread (shutdownWaitMs);

        // The thread has been stopped, so the queue is walked without the lock. Jobs that never
        // ran still clear their channel's flag; otherwise initializeServerMessageSystem would go
        // on skipping that channel.
        for (auto& job : queue)
            finishJob (job);

        // JUCE's singleton needs this in the destructor, or getInstance would go on returning the
        // deleted worker.
        clearSingletonInstance();
    }

    // The false lets getInstance create a new worker after this one was deleted.
    JUCE_DECLARE_SINGLETON (NoticeWorker, false)

    // False when the thread cannot be started.
    bool post (Job job)
    {
        if (workerStartsFail || threadShouldExit())
            return false;

        {
            const std::lock_guard<std::mutex> guard (lock);
            // Queued before the thread starts, so a new thread finds the job on its first pass.
            queue.push_back (std::move (job));
        }

        if (! isThreadRunning() && ! startThread())
        {
            // Takes the job out again, so that a later start does not run a fetch whose caller was
            // told it failed.
            const std::lock_guard<std::mutex> guard (lock);
            queue.pop_back();
            return false;
        }

        wake.signal();
        return true;
    }

    [[nodiscard]] bool isRunning() const { return isThreadRunning(); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            Job job;
            {
                // Taking the job and noting its channel in running happen under one lock, so the
                // destructor finds it in one place or the other.
                const std::lock_guard<std::mutex> guard (lock);
                if (! queue.empty())
                {
                    job = std::move (queue.front());
                    queue.pop_front();
                    running = job.channel;
                }
            }

            // No channel means the queue was empty. A signal sent before the wait is kept by the
            // event and ends it at once, and one signal can cover several jobs, because the loop
            // empties the queue before it waits again.
            if (job.channel == nullptr)
            {
                wake.wait (idleWaitMs);
                continue;
            }

            // A channel closed while its job was queued is skipped, yet finishJob still runs for
            // it.
            if (! job.channel->isClosed() && ! threadShouldExit())
                fetchMessagesFromServer (*job.channel);

            finishJob (job);
            // The local job still holds the channel, so this reset does not destroy it while the
            // lock is held.
            const std::lock_guard<std::mutex> guard (lock);
            running.reset();
        }
    }

    static void finishJob (Job& job)
    {
        if (job.clearsThreadRunning && job.channel != nullptr)
            job.channel->isMessageThreadRunning = false;
    }

    std::mutex lock;
    std::deque<Job> queue;
    std::shared_ptr<NoticeChannel> running;
    juce::WaitableEvent wake;

    JUCE_DECLARE_NON_COPYABLE (NoticeWorker)
};

JUCE_IMPLEMENT_SINGLETON (NoticeWorker)

bool postJob (NoticeWorker::Job job)
{
    auto* worker = NoticeWorker::getInstance();
    return worker != nullptr && worker->post (std::move (job));
}

bool isSwitchedOff (const NoticeChannel& channel)
{
    return HttpFetch::effectiveEndpoint (channel.messageServerUrl).isEmpty();
}

juce::PropertiesFile* sharedSettingsFile()
{
    return GlobalSettings::getInstance().propertiesFile.get();
}

void logFailedRequest (int status)
{
    log ("Server messages: Failed to create input stream (status: " + juce::String (status) + ")");
    // Status 503 gets both lines; status 0, or a success status on a request that failed, gets
    // just the first.
    if (status != 0 && ! isSuccessStatus (status))
        log ("Server messages: HTTP error code: " + juce::String (status));
}
} // namespace

//==============================================================================
NoticeChannel::NoticeChannel (juce::String serverAddress, DeliveryCallback deliveryCallbackToUse)
    : messageServerUrl (std::move (serverAddress)), deliveryCallback (std::move (deliveryCallbackToUse))
{
}

void NoticeChannel::close()
{
    // Does not wait for the fetch to end; calls to deliver that start after this drop what they
    // are given.
    closed = true;
    cancelActiveRequest();
}

void NoticeChannel::deliver (NoticeDelivery delivery)
{
    // Runs the callback on the calling thread, which for a queued job is the worker and not the
    // message thread.
    if (! isClosed() && deliveryCallback)
        deliveryCallback (std::move (delivery));
}

void NoticeChannel::setActiveRequest (HttpFetch* request)
{
    const std::lock_guard<std::mutex> guard (requestLock);
    activeRequest = request;
}

void NoticeChannel::cancelActiveRequest()
{
    // The lock stays held during cancel, so the fetch cannot unregister the request and destroy it
    // halfway through.
    const std::lock_guard<std::mutex> guard (requestLock);
    if (activeRequest != nullptr)
        activeRequest->cancel();
}

//==============================================================================
void initializeServerMessageSystem (const std::shared_ptr<NoticeChannel>& channel)
{
    if (channel->isMessageThreadRunning || channel->isFetchingMessages)
    {
        log ("Server messages: Thread already running, skipping initialization");
        return;
    }

    if (isSwitchedOff (*channel))
    {
        log ("Server messages: Notice server switched off, nothing fetched");
        return;
    }

    // Set before posting: the worker may finish the job and clear the flag before postJob returns,
    // and setting it afterwards would leave it true with nothing running.
    channel->isMessageThreadRunning = true;
    if (! postJob ({ channel, true }))
    {
        // Otherwise the flag would block every later start of this editor.
        channel->isMessageThreadRunning = false;
        log ("Server messages: Could not start fetch thread");
    }
}

void startPeriodicFetch (const std::shared_ptr<NoticeChannel>& channel)
{
    if (channel->isFetchingMessages || channel->isMessageThreadRunning || isSwitchedOff (*channel))
        return;

    // The false leaves isMessageThreadRunning alone; a periodic job is marked only by
    // isFetchingMessages, once its fetch begins.
    if (! postJob ({ channel, false }))
        log ("Server messages: Could not start fetch thread");
}

bool countMessageCheckTick()
{
    // One count shared by all callers. If messageCheckTicks were 3, the calls would return false,
    // false, true: the counter is compared at 0, 1 and 2, and at 2 it reaches 3 - 1 and starts
    // over.
    static int messageCheckCounter = 0;
    if (messageCheckCounter++ >= messageCheckTicks - 1)
    {
        messageCheckCounter = 0;
        return true;
    }
    return false;
}

void fetchMessagesFromServer (NoticeChannel& channel)
{
    // exchange tests and claims the flag in one step, so only one of two simultaneous fetches for
    // a channel goes on. The other must leave the flag alone, since it belongs to the first.
    if (channel.isFetchingMessages.exchange (true))
    {
        log ("Server messages: Fetch already in progress, skipping");
        return;
    }

    // Exceptions stop here so that the flag is cleared at the end and the worker can go on to its
    // next job.
    try
    {
        const auto endpoint = HttpFetch::effectiveEndpoint (channel.messageServerUrl);
        if (endpoint.isEmpty())
        {
            log ("Server messages: Notice server switched off, nothing fetched");
        }
        else
        {
            log ("Server messages: Fetching from " + endpoint);

            HttpFetch request;
            channel.setActiveRequest (&request);
            // Registered first, then checked: a close or a shutdown after this point cancels it.
            if (channel.isClosed() || juce::Thread::currentThreadShouldExit())
                request.cancel();
            const auto result = request.get (endpoint);
            // Unregistered while the request still exists. This waits out a cancel in progress,
            // after which cancelActiveRequest can no longer reach the local object.
            channel.setActiveRequest (nullptr);

            using Outcome = HttpFetch::Outcome;
            if (result.outcome == Outcome::cancelled)
            {
                log ("Server messages: Fetch cancelled");
            }
            else if (result.outcome == Outcome::ok || result.outcome == Outcome::bodyTooLarge)
            {
                log ("Server messages: Connection successful, status code: " + juce::String (result.status));

                // The status is judged before the size, so an oversized error page is logged as an
                // HTTP error.
                if (! isSuccessStatus (result.status))
                    log ("Server messages: HTTP error code: " + juce::String (result.status));
                else if (result.outcome == Outcome::bodyTooLarge)
                    log ("Server messages: Response too large (" + result.error + "), nothing parsed");
                else if (result.body.isEmpty())
                    log ("Server messages: Empty response from server (status: " + juce::String (result.status) + ")");
                else
                {
                    log ("Server messages: Received response length: " + juce::String (result.body.length()));
                    parseServerResponse (channel, result.body);
                }
            }
            else
            {
                logFailedRequest (result.status);
                log ("Server messages: " + result.error);
            }
        }
    }
    catch (const std::exception& e)
    {
        log ("Server messages error: " + juce::String (e.what()));
    }
    catch (...)
    {
        log ("Server messages: Unknown error occurred");
    }

    channel.isFetchingMessages = false;
}

void parseServerResponse (NoticeChannel& channel, const juce::String& response)
{
    try
    {
        auto reply = parseReply (response);
        if (reply.status != ReplyStatus::ok)
        {
            log (logLineFor (reply.status));
            return;
        }

        auto decision = decidePopups (reply.messages, sharedSettingsFile(), juce::Time::currentTimeMillis());
        // Not being due holds back the popups, not the delivery: the messages still go to the
        // channel.
        if (! decision.due)
            log ("Server messages: No new messages or already shown, popups skipped");

        // Counted now because the messages are moved away before the last log line needs the
        // number.
        const auto count = reply.messages.size();
        NoticeDelivery delivery;
        delivery.messages = std::move (reply.messages);
        delivery.popupsDue = decision.due;
        delivery.popupSignature = decision.signature;
        delivery.dialogs = std::move (decision.dialogs);
        channel.deliver (std::move (delivery));

        log ("Server messages: Successfully loaded " + juce::String ((juce::int64) count) + " messages");
    }
    catch (const std::exception& e)
    {
        log ("Server messages parse error: " + juce::String (e.what()));
    }
    catch (...)
    {
        log ("Server messages: Unknown parse error");
    }
}

std::vector<DialogRequest> dialogsToShow (const NoticeDelivery& delivery, juce::PropertiesFile* settings, juce::int64 nowMs)
{
    // The decision was made earlier, during the fetch, so the popups are claimed at the moment of
    // showing. A delivery that was not due never reaches claimPopups and so claims nothing.
    if (! delivery.popupsDue || ! claimPopups (delivery.popupSignature, settings, nowMs))
        return {};
    return delivery.dialogs;
}

void failWorkerStartsForTesting (bool shouldFail)
{
    workerStartsFail = shouldFail;
}

bool isWorkerRunningForTesting()
{
    // Looks without creating, so that asking does not itself bring a worker into being.
    auto* worker = NoticeWorker::getInstanceWithoutCreating();
    return worker != nullptr && worker->isRunning();
}
} // namespace quillmarsh::notices
