// Focus mode and the display's pointer input: point drags that set the gate's parameters,
// sideways drags, Ctrl+wheel for the buffered span and a double click for the visible span.

#include "displays/WaveformComponent.h"

#include "controls/Cursors.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace wf = quillmarsh::waveform;

namespace
{
// The parameters a point drag may change; gestures open and close on all of them together.
constexpr const char* gateParameterIds[] = { "threshold", "range", "attack", "hold", "release", "curve" };

constexpr int wheelStepMs = 50;
constexpr int shortestTimeWindowMs = 100;
constexpr int longestTimeWindowMs = 1200;
constexpr float smallestWheelDelta = 0.1f;
constexpr int doubleClickTimeWindowMs = 1000;
} // namespace

std::array<juce::AudioParameterFloat*, 6> WaveformComponent::gateParameters() const
{
    std::array<juce::AudioParameterFloat*, 6> parameters {};
    for (size_t i = 0; i < parameters.size(); ++i)
        parameters[i] = findGateParameter (gateParameterIds[i]);
    return parameters;
}

void WaveformComponent::endOpenGestures()
{
    // Each gesture ends as it goes; those the drag never wrote to send nothing.
    for (auto& gesture : pointDragGestures)
        gesture.reset();
    gestureActive = false;
}

//==============================================================================
void WaveformComponent::setFocusMode (bool on)
{
    focusMode = on;
    // A drag still held when focus mode goes (undo, the mini-mode toggle) must not leave the
    // host believing the parameters are still being touched.
    if (! on)
        endOpenGestures();

    juce::Logger::writeToLog (on ? "Focus mode activated - fader parameters locked"
                                 : "Focus mode deactivated - fader parameters unlocked");
    repaint();
}

void WaveformComponent::updateFaderControlPointsPosition()
{
    const float width = (float) getWidth(), height = (float) getHeight();
    if (! focusMode || width <= 0.0f || height <= 0.0f)
        return;

    bool keysValid = false;
    std::array<juce::Point<float>, 7> keys {};
    {
        const juce::ScopedLock sl (traceKeyPointsLock);
        keysValid = traceKeyPointsValid;
        if (keysValid)
            keys = traceKeyPoints;
    }

    std::array<juce::Point<float>, wf::numControlPoints> positions;
    if (keysValid)
    {
        // Attack start, attack peak, hold end, mid-release and release end.
        positions = { keys[0], keys[1], keys[3], keys[5], keys[4] };
    }
    else
    {
        const wf::GateShape copies { faderThreshold, faderRange, faderAttack, faderHold, faderRelease, faderCurve };
        positions = wf::fallbackControlPoints (copies, timeWindowMs, width, height);
    }

    faderControlPoints.clear();
    for (int id = 0; id < wf::numControlPoints; ++id)
        faderControlPoints.push_back ({ positions[(size_t) id].x, positions[(size_t) id].y, id, true });
}

bool WaveformComponent::handleFocusModeFaderPointControl (int delta, int pointId, bool horizontal)
{
    if (! focusMode)
        return false;

    const auto parameters = gateParameters();
    if (! gestureActive)
    {
        for (size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i] != nullptr)
            {
                pointDragGestures[i] = std::make_unique<quillmarsh::ChangeGesture> (*parameters[i]);
                pointDragGestures[i]->actionStarted();
            }
        gestureActive = true;
    }

    // Drags write nothing unless all six exist: a point moves several of them together.
    if (std::any_of (parameters.begin(), parameters.end(), [] (auto* p) { return p == nullptr; }) || pointId < 0 || pointId >= wf::numControlPoints)
        return false;

    const auto edit = wf::pointDragEdit (pointId, horizontal);
    if (! edit)
        return false;

    const auto index = (size_t) std::distance (std::begin (gateParameterIds),
                                               std::find_if (std::begin (gateParameterIds), std::end (gateParameterIds),
                                                             [&] (const char* id) { return std::strcmp (edit->parameterId, id) == 0; }));
    auto* parameter = parameters[index];
    const float current = rawParameterOr (edit->parameterId, parameter->get());
    const float target = juce::jlimit (edit->minimum, edit->maximum, current + wf::dragStep (delta, pointId, horizontal) * edit->stepScale);

    const auto& range = parameter->getNormalisableRange();
    pointDragGestures[index]->write (range.convertTo0to1 (range.getRange().clipValue (target)));
    return true;
}

//==============================================================================
void WaveformComponent::mouseEnter (const juce::MouseEvent&) {}

void WaveformComponent::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void WaveformComponent::mouseDown (const juce::MouseEvent& e)
{
    lastDragPosition = e.getPosition();
    dragAxisLocked = false;
    dragAxisHorizontal = false;

    if (focusMode)
    {
        updateFaderControlPointsPosition();
        const auto press = e.position;
        for (const auto& point : faderControlPoints)
        {
            if (! point.visible || press.getDistanceFrom ({ point.x, point.y }) > wf::pointHitRadius)
                continue;

            // Gestures a lost release left open end before a new drag can open them again.
            endOpenGestures();
            draggedPointId = point.id;
            isDraggingPoint = true;
            updateFaderControlPointsPosition();
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
            return;
        }
    }

    draggedPointId = -1;
    isDraggingPoint = false;
    if (! draggingHandCursorMade)
    {
        draggingHandCursor = quillmarsh::looks::makeDraggingHandCursor();
        draggingHandCursorMade = true;
    }
    setMouseCursor (draggingHandCursor);
}

void WaveformComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    const int dx = position.x - lastDragPosition.x;
    const int dy = position.y - lastDragPosition.y;

    if (lastDragPosition.x == 0 || lastDragPosition.y == 0)
    {
        lastDragPosition = position;
        return;
    }

    if (focusMode && isDraggingPoint && draggedPointId >= 0)
    {
        bool changed = false;
        const auto apply = [this, &changed] (int component, bool horizontal) {
            changed = handleFocusModeFaderPointControl (component, draggedPointId, horizontal) || changed;
        };

        if (draggedPointId == 3)
        {
            // The curve point edits one thing at a time: its drag picks an axis once one leads.
            if (! dragAxisLocked)
            {
                if ((float) std::abs (dx) > (float) std::abs (dy) + wf::axisLockMargin)
                    dragAxisLocked = dragAxisHorizontal = true;
                else if ((float) std::abs (dy) > (float) std::abs (dx) + wf::axisLockMargin)
                {
                    dragAxisLocked = true;
                    dragAxisHorizontal = false;
                }
            }

            if (! dragAxisLocked)
            {
                if (dy != 0)
                    apply (dy, false);
                else if (dx != 0)
                    apply (dx, true);
            }
            else if (dragAxisHorizontal && dx != 0)
                apply (dx, true);
            else if (! dragAxisHorizontal && dy != 0)
                apply (dy, false);
        }
        else
        {
            if (dx != 0)
                apply (dx, true);
            if (dy != 0)
                apply (dy, false);
        }

        lastDragPosition = position;
        if (changed)
        {
            updateFaderControlPointsPosition();
            repaint();
        }
        return;
    }

    if (focusMode)
    {
        lastDragPosition = position;
        if (std::abs (dx) >= 1)
        {
            dragOffset += (float) dx;
            needsRepaint = true;
            repaint();
        }
        return;
    }

    if (dx != 0)
    {
        dragOffset += (float) dx;
        if (! isPlaying)
            juce::Logger::writeToLog ("Normal mode: waveform and fader trace synced to " + juce::String (dragOffset));
    }
    lastDragPosition = position;
    needsRepaint = true;
    repaint();
}

void WaveformComponent::mouseUp (const juce::MouseEvent&)
{
    if (isDraggingPoint)
        endOpenGestures();

    if (isDraggingPoint && draggedPointId >= 0)
    {
        bounceActive = true;
        bouncePointId = draggedPointId;
        bounceOffset = 0.0f;
        bounceVelocity = wf::bounceStartVelocity;
    }

    lastDragPosition = {};
    draggedPointId = -1;
    isDraggingPoint = false;
    dragAxisLocked = false;
    dragAxisHorizontal = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void WaveformComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    // Only the visible span: the buffers keep their size.
    processor.waveformTimeWindow = doubleClickTimeWindowMs;
    needsRepaint = true;
    postRepaint();
    if (onTimeWindowChanged)
        onTimeWindowChanged (doubleClickTimeWindowMs);
}

void WaveformComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Wheel events stay here either way: the parent never scrolls under the display.
    if (! e.mods.isCtrlDown() || std::abs (wheel.deltaY) < smallestWheelDelta)
        return;

    int newSpan = 0;
    try
    {
        // Never waits: while the audio thread or a drawing copy holds the lock the step is dropped.
        const juce::ScopedTryLock tryLock (bufferLock);
        if (! tryLock.isLocked())
            return;

        newSpan = juce::jlimit (shortestTimeWindowMs, longestTimeWindowMs, timeWindowMs + (wheel.deltaY > 0 ? wheelStepMs : -wheelStepMs));
        if (newSpan == timeWindowMs)
            return;

        // Only the display's own state under the lock; resizing never allocates.
        timeWindowMs = newSpan;
        updateWindowSize();
        needsRepaint = true;
    }
    catch (...)
    {
        juce::Logger::writeToLog ("WaveformComponent::mouseWheelMove - Exception caught and handled");
        return;
    }

    // The host is told with the lock free: its notification and listeners run on this thread,
    // and the audio thread takes the lock every block.
    try
    {
        if (onTimeWindowChanged)
            onTimeWindowChanged (newSpan);
    }
    catch (...)
    {
        juce::Logger::writeToLog ("onTimeWindowChanged callback failed");
    }

    if (isShowing())
        repaint();
}
