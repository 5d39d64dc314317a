// Focus mode and the waveform display's pointer input, driven by real pointer events (XTest) on
// a display on the desktop, with a real processor whose parameters a recording listener watches.

#include "displays/WaveformComponent.h"
#include "helpers/MessagePump.h"
#include "helpers/MouseEvents.h"
#include "helpers/ProcessorHarness.h"
#include "helpers/RecordingLogger.h"
#include "helpers/ScreenPlacement.h"
#include "helpers/XTestInput.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace waveform_input_tests
{

using namespace quillmarsh::test;

namespace
{
const char* const gateIds[] = { "threshold", "range", "attack", "hold", "release", "curve" };

class TickableDisplay : public WaveformComponent
{
public:
    using WaveformComponent::WaveformComponent;
    void tick() { timerCallback(); }
};

// Counts the pointer events that reached the display, so an action that another test's window
// caught (the X display is shared) can be repeated.
struct EventCounter : juce::MouseListener
{
    int downs = 0, ups = 0, wheels = 0, doubleClicks = 0;
    juce::Point<int> lastDrag;
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    void mouseDrag (const juce::MouseEvent& e) override { lastDrag = e.getPosition(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    void mouseDoubleClick (const juce::MouseEvent&) override { ++doubleClicks; }
};

// The display's parent: wheel events that reach it were passed on by the display.
struct Host : juce::Component
{
    int wheelEvents = 0;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelEvents; }
};

// What the host would hear of the six gate parameters: gestures and values, in order.
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    explicit GestureRecorder (PluginProcessor& p)
    {
        for (const auto* id : gateIds)
        {
            auto* parameter = p.apvts.getParameter (id);
            parameter->addListener (this);
            watched.push_back (parameter);
            names[parameter->getParameterIndex()] = id;
        }
    }

    ~GestureRecorder() override
    {
        for (auto* parameter : watched)
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override { add (index, "value"); }
    void parameterGestureChanged (int index, bool starting) override { add (index, starting ? "begin" : "end"); }

    // One parameter's events with repeated values counted once.
    [[nodiscard]] juce::String of (const juce::String& id) const
    {
        juce::StringArray out;
        for (const auto& e : events)
            if (e.upToFirstOccurrenceOf (":", false, false) == id)
            {
                const auto kind = e.fromFirstOccurrenceOf (":", false, false);
                if (out.isEmpty() || out[out.size() - 1] != kind || kind != "value")
                    out.add (kind);
            }
        return out.joinIntoString (",");
    }

    void add (int index, const char* kind) { events.add (names[index] + ":" + kind); }

    std::vector<juce::AudioProcessorParameter*> watched;
    std::map<int, juce::String> names;
    juce::StringArray events;
};

// A display of the editor's size on the desktop in focus mode, its fader trace drawn from a
// gate with threshold -20, range -40, attack 10, hold 50, release 100 over a 1000 ms span.
struct FocusFixture
{
    explicit FocusFixture (float hold = 50.0f)
    {
        harness.prepare (48000.0, 512);
        const std::pair<const char*, float> settings[] = { { "threshold", -20.0f }, { "range", -40.0f }, { "attack", 10.0f },
                                                           { "hold", hold }, { "release", 100.0f }, { "curve", 0.0f } };
        for (const auto& [id, value] : settings)
            harness.set (id, value);
        harness.processor().waveformTimeWindow = 1000;

        display = std::make_unique<TickableDisplay> (harness.processor());
        {
            const juce::ScopedLock sl (display->bufferLock);
            display->sampleRate = 48000;
            display->updateWindowSize();
            const std::vector<float> silence ((size_t) display->windowSamples, 0.0f), open ((size_t) display->windowSamples, 1.0f);
            display->inputBuffer.assign (silence.data(), display->windowSamples);
            display->faderTraceBuffer.assign (open.data(), display->windowSamples);
        }
        display->setFocusMode (true);
        display->addMouseListener (&events, false);

        display->setBounds (0, 0, 1000, 441);
        host.setBounds (placedOnScreen (1000, 441));
        host.addAndMakeVisible (*display);
        host.addToDesktop (0);
        host.setVisible (true);
        host.toFront (false);
        pumpUntil ([this] {
            const juce::ScopedLock sl (display->traceKeyPointsLock);
            return host.isShowing() && display->traceKeyPointsValid;
        });
        pumpMessages (50);
    }

    ~FocusFixture()
    {
        input.release();
        if (display != nullptr)
            display->removeMouseListener (&events);
        host.removeFromDesktop();
    }

    juce::Point<int> point (int id)
    {
        display->updateFaderControlPointsPosition();
        const auto& p = display->faderControlPoints[(size_t) id];
        return { juce::roundToInt (p.x), juce::roundToInt (p.y) };
    }

    float value (const char* id) { return harness.get (id); }

    // The pointer, with the display raised over any window another test opened since.
    XTestInput& pointer()
    {
        host.toFront (false);
        return input;
    }

    // Repeats an action until the display has seen its event; a window of another test may
    // have been over the display for a moment.
    bool reached (const std::function<void()>& action, const int& counter, const std::function<void()>& undo = {})
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            const int before = counter;
            pointer();
            action();
            // A loaded machine may take a while to hand the event over.
            if (pumpUntil ([&] { return counter > before; }, 1500))
                return true;
            if (undo)
                undo();
            pumpMessages (200);
        }
        return false;
    }

    // Presses (and holds) the button over a point of the display.
    bool press (juce::Point<int> at)
    {
        return reached ([&] { input.press (*display, at); }, events.downs, [this] { input.release(); });
    }

    // One notch at a time, each repeated until it arrives.
    bool wheel (juce::Point<int> at, int notches, std::initializer_list<unsigned long> keys = {})
    {
        for (int i = 0; i < std::abs (notches); ++i)
            if (! reached ([&] { input.wheel (*display, at, notches > 0 ? 1 : -1, keys); }, events.wheels))
                return false;
        return true;
    }

    // Moves with the button held; returns once the display has seen the last position.
    bool drag (juce::Point<int> to, int steps = 1)
    {
        input.dragTo (*display, to, steps);
        return pumpUntil ([&] { return events.lastDrag == to; });
    }

    bool release()
    {
        const int before = events.ups;
        input.release();
        return pumpUntil ([&] { return events.ups > before; });
    }

    bool doubleClick (juce::Point<int> at)
    {
        return reached ([&] { input.doubleClick (*display, at); }, events.doubleClicks);
    }

    XTestInput input;
    EventCounter events;
    ProcessorHarness harness;
    Host host;
    std::unique_ptr<TickableDisplay> display;
};

bool cursorIs (juce::Component& c, juce::MouseCursor::StandardCursorType type)
{
    return c.getMouseCursor() == juce::MouseCursor (type);
}
} // namespace

//==============================================================================
TEST (WaveformFocusInput, PressNearTwoPointsTakesTheLowerId)
{
    FocusFixture f (20.0f); // hold end 30 pixels right of the attack peak
    ASSERT_TRUE (f.pointer().isAvailable());
    const auto p1 = f.point (1), p2 = f.point (2);
    ASSERT_LT (p1.getDistanceFrom (p2), 50.0f);

    ASSERT_TRUE (f.press ((p1 + p2) / 2));
    EXPECT_TRUE (f.display->isDraggingPoint);
    EXPECT_EQ (f.display->draggedPointId, 1);
    EXPECT_TRUE (cursorIs (*f.display, juce::MouseCursor::PointingHandCursor));
    ASSERT_TRUE (f.release());
    EXPECT_FALSE (f.display->isDraggingPoint);
    EXPECT_TRUE (cursorIs (*f.display, juce::MouseCursor::NormalCursor));

    ASSERT_TRUE (f.press ({ 700, 40 }));
    EXPECT_EQ (f.display->draggedPointId, -1) << "far from every point";
    EXPECT_TRUE (f.display->getMouseCursor() == f.display->draggingHandCursor);
    EXPECT_FALSE (cursorIs (*f.display, juce::MouseCursor::NormalCursor));
}

TEST (WaveformFocusInput, DiagonalDragOfTheAttackPointWithGestures)
{
    FocusFixture f;
    GestureRecorder recorder (f.harness.processor());
    const auto p1 = f.point (1);

    ASSERT_TRUE (f.press (p1));
    EXPECT_TRUE (recorder.events.isEmpty()) << "gestures open with the first drag step, not the press";

    ASSERT_TRUE (f.drag (p1 + juce::Point<int> (4, -4), 1));
    EXPECT_NEAR (f.value ("attack"), 10.0f + 6.24f, 0.01f);
    EXPECT_NEAR (f.value ("threshold"), -20.0f + 6.24f, 0.01f);
    ASSERT_TRUE (f.release());

    EXPECT_EQ (recorder.of ("attack"), "begin,value,end");
    EXPECT_EQ (recorder.of ("threshold"), "begin,value,end");
    for (const auto* id : { "range", "hold", "release", "curve" })
        EXPECT_EQ (recorder.of (id), "") << id << ": the drag left it alone, the host hears nothing";
    EXPECT_TRUE (f.display->bounceActive) << "the released point bounces";
    EXPECT_EQ (f.display->bouncePointId, 1);
}

TEST (WaveformFocusInput, CurvePointLocksToTheFirstClearAxis)
{
    FocusFixture f;
    const auto p3 = f.point (3);

    // 3 right and 1 down: horizontal (3 > 1 + 1.5), so only the release moves, also afterwards.
    ASSERT_TRUE (f.press (p3));
    ASSERT_TRUE (f.drag (p3 + juce::Point<int> (3, 1), 1));
    EXPECT_NEAR (f.value ("release"), 100.0f + 3.0f * 1.03f * 5.0f, 0.01f);
    EXPECT_NEAR (f.value ("curve"), 0.0f, 1.0e-4f);
    ASSERT_TRUE (f.drag (p3 + juce::Point<int> (3, 11), 1));
    EXPECT_NEAR (f.value ("curve"), 0.0f, 1.0e-4f) << "a vertical move after the lock changes nothing";
    ASSERT_TRUE (f.release());

    // 2 right and 1 down decides nothing: the vertical pixel edits the curve.
    const auto again = f.point (3);
    ASSERT_TRUE (f.press (again));
    ASSERT_TRUE (f.drag (again + juce::Point<int> (2, 1), 1));
    EXPECT_NEAR (f.value ("curve"), -1.0f * 1.01f * 1.5f * 0.15f, 0.01f) << "the parameter keeps steps of 0.01";
    EXPECT_NEAR (f.value ("release"), 100.0f + 3.0f * 1.03f * 5.0f, 0.01f);
}

TEST (WaveformFocusInput, ReleaseDragStopsAtOneSecond)
{
    FocusFixture f;
    const auto p4 = f.point (4);
    ASSERT_TRUE (f.press (p4));
    ASSERT_TRUE (f.drag (p4 + juce::Point<int> (300, 0), 6));
    ASSERT_TRUE (f.release());
    EXPECT_FLOAT_EQ (f.value ("release"), 1000.0f) << "the drag's limit, short of the parameter's 1500 ms";
}

TEST (WaveformFocusInput, SwitchingFocusOffMidDragEndsTheGestures)
{
    FocusFixture f;
    GestureRecorder recorder (f.harness.processor());
    const auto p1 = f.point (1);
    ASSERT_TRUE (f.press (p1));
    ASSERT_TRUE (f.drag (p1 + juce::Point<int> (6, 0), 1));
    ASSERT_TRUE (f.display->gestureActive);

    f.display->setFocusMode (false);
    EXPECT_FALSE (f.display->gestureActive);
    EXPECT_EQ (recorder.of ("attack"), "begin,value,end");
    for (const auto* id : gateIds)
        EXPECT_TRUE (recorder.of (id).isEmpty() || recorder.of (id).endsWith ("end")) << id << ": " << recorder.of (id);

    ASSERT_TRUE (f.release());
    for (const auto* id : gateIds)
    {
        const auto events = juce::StringArray::fromTokens (recorder.of (id), ",", "");
        EXPECT_EQ (events.indexOf ("end"), events.size() - 1) << id << " ends once: " << recorder.of (id);
    }
}

TEST (WaveformFocusInput, DestroyingTheDisplayMidDragEndsTheGestures)
{
    FocusFixture f;
    GestureRecorder recorder (f.harness.processor());
    const auto p2 = f.point (2);
    ASSERT_TRUE (f.press (p2));
    ASSERT_TRUE (f.drag (p2 + juce::Point<int> (0, -5), 1));
    ASSERT_TRUE (f.display->gestureActive);

    f.display.reset();
    EXPECT_EQ (recorder.of ("threshold"), "begin,value,end");
    for (const auto* id : gateIds)
        EXPECT_TRUE (recorder.of (id).isEmpty() || recorder.of (id).endsWith ("end")) << id << ": " << recorder.of (id);
}

TEST (WaveformFocusInput, DragsAwayFromPointsShiftThePicture)
{
    FocusFixture f;
    RecordingLogger log;
    ASSERT_TRUE (f.press ({ 700, 40 }));
    ASSERT_TRUE (f.drag ({ 740, 40 }, 4));
    ASSERT_TRUE (f.release());
    EXPECT_FLOAT_EQ (f.display->dragOffset, 40.0f);
    EXPECT_EQ (log.countStartingWith ("Normal mode:"), 0);

    // Outside focus mode while stopped the shift is logged.
    f.display->setFocusMode (false);
    f.display->isPlaying = false;
    ASSERT_TRUE (f.press ({ 700, 40 }));
    ASSERT_TRUE (f.drag ({ 690, 40 }, 1));
    ASSERT_TRUE (f.release());
    EXPECT_FLOAT_EQ (f.display->dragOffset, 30.0f);
    EXPECT_EQ (log.count ("Normal mode: waveform and fader trace synced to 30"), 1);
}

// After a point is released the display asks for repaints only while the bounce shows.
TEST (WaveformFocusInput, BounceEndsAndRepaintsStop)
{
    FocusFixture f;
    const auto p0 = f.point (0);
    ASSERT_TRUE (f.press (p0));
    ASSERT_TRUE (f.drag (p0 + juce::Point<int> (0, -3), 1));
    ASSERT_TRUE (f.release());
    ASSERT_TRUE (f.display->bounceActive);

    int ticks = 0;
    while (f.display->bounceActive && ticks < 1000)
    {
        f.display->tick();
        ++ticks;
    }
    EXPECT_LE (ticks, 140) << "the hops of a released point last about 136 ticks";
    EXPECT_EQ (f.display->bouncePointId, -1);
    EXPECT_EQ (f.display->bounceOffset, 0.0f);

    f.display->tick(); // takes a mark the last step left
    for (int i = 0; i < 100; ++i)
    {
        f.display->tick();
        ASSERT_FALSE (f.display->needsRepaint) << "tick " << i;
    }
}

//==============================================================================
TEST (WaveformWheel, CtrlWheelStepsTheBufferedSpanWithTheLockFree)
{
    FocusFixture f;
    auto& d = *f.display;
    ASSERT_EQ (d.timeWindowMs, 500);

    std::vector<int> spans;
    bool callbackCouldLock = false;
    d.onTimeWindowChanged = [&] (int ms) {
        spans.push_back (ms);
        // Host code run from here may take the lock on another thread: it must be free.
        std::thread ([&] {
            callbackCouldLock = d.bufferLock.tryEnter();
            if (callbackCouldLock)
                d.bufferLock.exit();
        }).join();
    };

    // With the audio thread holding the lock the step is dropped, never waited for.
    {
        std::mutex m;
        std::condition_variable cv;
        bool held = false, done = false;
        std::thread audio ([&] {
            const juce::ScopedLock sl (d.bufferLock);
            std::unique_lock lk (m);
            held = true;
            cv.notify_all();
            cv.wait (lk, [&] { return done; });
        });
        {
            std::unique_lock lk (m);
            cv.wait (lk, [&] { return held; });
        }
        EXPECT_TRUE (f.wheel ({ 700, 40 }, 1, { XK_Control_L })); // the audio thread must be let go either way
        {
            const std::scoped_lock lk (m);
            done = true;
        }
        cv.notify_all();
        audio.join();
    }
    EXPECT_EQ (d.timeWindowMs, 500);
    EXPECT_TRUE (spans.empty());

    ASSERT_TRUE (f.wheel ({ 700, 40 }, 1, { XK_Control_L }));
    EXPECT_EQ (d.timeWindowMs, 550);
    EXPECT_EQ (d.windowSamples, 26400) << "the buffers follow the new span at once";
    EXPECT_EQ (spans, std::vector<int> { 550 });
    EXPECT_TRUE (callbackCouldLock);

    ASSERT_TRUE (f.wheel ({ 700, 40 }, -2, { XK_Control_L }));
    EXPECT_EQ (d.timeWindowMs, 450);

    // Without Ctrl nothing changes, and the parent never sees the wheel either way.
    ASSERT_TRUE (f.wheel ({ 700, 40 }, 1));
    EXPECT_EQ (d.timeWindowMs, 450);
    EXPECT_EQ (f.host.wheelEvents, 0);
}

TEST (WaveformWheel, LimitsAndAFailingCallback)
{
    FocusFixture f;
    auto& d = *f.display;
    {
        const juce::ScopedLock sl (d.bufferLock);
        d.timeWindowMs = 1200;
    }
    int calls = 0;
    d.onTimeWindowChanged = [&] (int) { ++calls; throw std::runtime_error ("host refused"); };
    RecordingLogger log;

    ASSERT_TRUE (f.wheel ({ 700, 40 }, 1, { XK_Control_L }));
    EXPECT_EQ (d.timeWindowMs, 1200);
    EXPECT_EQ (calls, 0) << "nothing changed at the upper limit";

    ASSERT_TRUE (f.wheel ({ 700, 40 }, -1, { XK_Control_L }));
    EXPECT_EQ (d.timeWindowMs, 1150) << "the new span stays";
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (log.count ("onTimeWindowChanged callback failed"), 1);
}

TEST (WaveformWheel, DoubleClickSetsOnlyTheVisibleSpan)
{
    FocusFixture f;
    auto& d = *f.display;
    f.harness.processor().waveformTimeWindow = 500;
    std::vector<int> spans;
    d.onTimeWindowChanged = [&] (int ms) { spans.push_back (ms); };

    ASSERT_TRUE (f.doubleClick ({ 700, 40 }));
    EXPECT_EQ (f.harness.processor().waveformTimeWindow.load(), 1000);
    EXPECT_EQ (d.timeWindowMs, 500) << "the buffers keep their span";
    EXPECT_EQ (spans, std::vector<int> { 1000 });
}

//==============================================================================
// A tree without one of the six: nothing is written, so the host hears nothing.
TEST (WaveformFocusInput, MissingParameterDragsWriteNothing)
{
    struct WithoutHold : TickableDisplay
    {
        using TickableDisplay::TickableDisplay;
        juce::AudioParameterFloat* findGateParameter (const juce::String& id) const override
        {
            return id == "hold" ? nullptr : WaveformComponent::findGateParameter (id);
        }
    };

    ProcessorHarness harness;
    harness.prepare (48000.0, 512);
    WithoutHold display (harness.processor());
    display.setBounds (0, 0, 1000, 441);
    display.focusMode = true;
    GestureRecorder recorder (harness.processor());
    const float attackBefore = harness.get ("attack");

    EXPECT_FALSE (display.handleFocusModeFaderPointControl (10, 1, true));
    EXPECT_FLOAT_EQ (harness.get ("attack"), attackBefore);
    EXPECT_TRUE (display.gestureActive);
    EXPECT_EQ (recorder.of ("attack"), "");
    EXPECT_EQ (recorder.of ("hold"), "");

    display.isDraggingPoint = true;
    display.draggedPointId = 1;
    display.mouseUp (mouseEventAt (display, { 10.0f, 10.0f }));
    EXPECT_FALSE (display.gestureActive);
    EXPECT_EQ (recorder.of ("attack"), "");

    display.focusMode = false;
    EXPECT_FALSE (display.handleFocusModeFaderPointControl (10, 1, true)) << "outside focus mode";
}

} // namespace waveform_input_tests
