#pragma once

#include <juce_events/juce_events.h>

namespace quillmarsh
{
// On X11 the framework takes events from its display connection only when the connection's
// socket has data to read. An X call made on the message thread outside that (the pointer's
// position, the keyboard focus, a window's property) reads whatever events have arrived into
// the connection's own queue while it waits for its answer, and leaves the socket empty: those
// events then wait for the next one to arrive, which does not come while the mouse rests. A
// Return in an open list, or the click on a box's OK, was kept back that way until the next
// movement. While one of these lives, the queue is looked at on a short timer, and events
// waiting there wake the loop with one small event of its own, after which it reads them all.
class X11QueueWake : private juce::Timer
{
public:
    X11QueueWake();
    ~X11QueueWake() override;

    // True when events wait in the connection's queue with nothing on its socket to wake the
    // loop for them (the timer's test; no X request is made).
    [[nodiscard]] static bool eventsWaitInTheQueue();

private:
    void timerCallback() override;

    // An input-only window of this program's that nothing shows: the waking event is sent to it.
    unsigned long wakeWindow = 0;
    unsigned long wakeType = 0;

    static constexpr int lookEveryMs = 10;

    JUCE_DECLARE_NON_COPYABLE (X11QueueWake)
};
} // namespace quillmarsh
