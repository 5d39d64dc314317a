#pragma once

#include "notices/NoticePopups.h"
#include "notices/NoticeReply.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quillmarsh
{
class HttpFetch;
}

// How an editor uses the notice channel:
// - construction: channel = std::make_shared<NoticeChannel> (messageServerUrl,
//   postingTo (*this, &Editor::receiveNotices)); scheduleDeferredStart (*this, channel);
// - delayed initialisation: initializeServerMessageSystem (channel);
// - each timer tick after it: if (countMessageCheckTick()) startPeriodicFetch (channel);
// - receiveNotices (message thread, open editor only): take delivery.messages as the list,
//   show each of dialogsToShow (delivery, settings file, now) and refresh the ticker;
// - destructor: set isEditorClosing, then channel->close() (cancels, never waits).
namespace quillmarsh::notices
{
// What one successful reply hands to its editor: the new list and the pop-ups, by value, so
// the fetch never touches the editor's members.
struct NoticeDelivery
{
    std::vector<ServerMessage> messages; // sorted; replaces the editor's list
    bool popupsDue = false;              // the pop-up rule let this set through
    juce::String popupSignature;
    std::vector<DialogRequest> dialogs;
};

// Called on the fetch worker with each delivery; the editor's callback posts it on.
using DeliveryCallback = std::function<void (NoticeDelivery)>;

// The notice state that an editor and its fetches share. The editor holds it for its life; a
// fetch holds it until it ends, so a late fetch finds it intact, sees it closed and delivers
// nothing.
class NoticeChannel
{
public:
    NoticeChannel (juce::String serverAddress, DeliveryCallback deliveryCallback);

    // Set while a start-once fetch is queued or running.
    std::atomic<bool> isMessageThreadRunning { false };
    // Claimed by a fetch for its request and parse.
    std::atomic<bool> isFetchingMessages { false };

    // The configured endpoint (the editor's messageServerUrl); the environment may replace it.
    const juce::String messageServerUrl;

    // The editor is going: no more deliveries, and the running request is cancelled. Never waits.
    void close();
    [[nodiscard]] bool isClosed() const noexcept { return closed.load(); }

    // Hands a delivery to the editor's callback unless the channel has been closed.
    void deliver (NoticeDelivery delivery);

    // The request in flight, so close() and the worker's shutdown can cancel it.
    void setActiveRequest (HttpFetch* request);
    void cancelActiveRequest();

private:
    const DeliveryCallback deliveryCallback;
    std::atomic<bool> closed { false };
    std::mutex requestLock;
    HttpFetch* activeRequest = nullptr;

    JUCE_DECLARE_NON_COPYABLE (NoticeChannel)
};

//==============================================================================
// Message thread: the deferred start and the delayed initialisation's start. Starts one fetch
// unless one is queued or running; the flag it sets is cleared when that fetch ends.
void initializeServerMessageSystem (const std::shared_ptr<NoticeChannel>& channel);

// Message thread: the periodic start (every 1800 editor ticks); nothing while a fetch is active.
void startPeriodicFetch (const std::shared_ptr<NoticeChannel>& channel);

// The process-wide tick counter of the periodic start, one for all editors: true on the tick
// that completes 1800 (the counter then starts again).
[[nodiscard]] bool countMessageCheckTick();
inline constexpr int messageCheckTicks = 1800;

// The fetch itself (on the worker): request, checks, parse, pop-up rule, delivery.
void fetchMessagesFromServer (NoticeChannel& channel);

// The parse of a reply body, as the fetch runs it (on the worker).
void parseServerResponse (NoticeChannel& channel, const juce::String& response);

// Message thread, in the editor's receiving call: the dialogs to show for a delivery (empty
// when none are due or another editor has shown them); records the showing in the settings.
[[nodiscard]] std::vector<DialogRequest> dialogsToShow (const NoticeDelivery& delivery, juce::PropertiesFile* settings,
                                                        juce::int64 nowMs);

//==============================================================================
// The delivery callback an editor installs: posts each delivery to the message thread, where it
// reaches the editor only while it exists and is not closing. Editor needs an atomic
// `isEditorClosing` and a member function taking a NoticeDelivery.
template <typename Editor>
[[nodiscard]] DeliveryCallback postingTo (Editor& editor, void (Editor::*receive) (NoticeDelivery))
{
    return [safe = juce::Component::SafePointer<Editor> (&editor), receive] (NoticeDelivery delivery)
    {
        juce::MessageManager::callAsync ([safe, receive, delivery = std::move (delivery)]() mutable
        {
            if (auto* target = safe.getComponent(); target != nullptr && ! target->isEditorClosing)
                (target->*receive) (std::move (delivery));
        });
    };
}

// The deferred start an editor schedules at construction (10 ms later).
inline constexpr int deferredStartDelayMs = 10;

template <typename Editor>
void scheduleDeferredStart (Editor& editor, std::shared_ptr<NoticeChannel> channel, int delayMs = deferredStartDelayMs)
{
    juce::Timer::callAfterDelay (delayMs, [safe = juce::Component::SafePointer<Editor> (&editor), channel = std::move (channel)]
    {
        if (auto* target = safe.getComponent(); target != nullptr && ! target->isEditorClosing && ! channel->isClosed())
            initializeServerMessageSystem (channel);
    });
}

//==============================================================================
// Tests: make the worker refuse to start, as a system out of threads would.
void failWorkerStartsForTesting (bool shouldFail);

// Tests: whether the process-wide worker exists and runs.
[[nodiscard]] bool isWorkerRunningForTesting();
} // namespace quillmarsh::notices
