// The timer loop, the parameter listener, and the sync of controls and displays.

#include "editor/PluginEditor.h"
#include "editor/EditorMeters.h"
#include "editor/FaderTrace.h"

#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "displays/WaveformMath.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
namespace meters = quillmarsh::editormeters;

// Each new arm restarts this wait, so changes that follow each other by less than 500 ms lead to
// one timeout, after the last of them.
constexpr int undoDebounceMs = 500;
// Counted in timer ticks, not milliseconds, so the blink's pace follows the timer's rate while its
// total length follows the clock.
constexpr int blinkStepTicks = 15;
// Checked only on a blink step, so the blink ends on the first step at or after 2000 ms, not at
// that exact moment.
constexpr juce::int64 blinkLengthMs = 2000;
constexpr juce::int64 previewTextLengthMs = 1000;
// The distance is taken from the cached level, not the previous reading, so a slow drift still
// gets through: from 0.5000, a reading of 0.5006 is held back, but 0.5012 is taken.
constexpr float levelCacheThreshold = 0.001f;
constexpr juce::uint32 reverseOnColour = 0xFFFF6B35;

// The IDs whose change moves the fader graph; plain literals, so the audio thread's first
// look builds nothing on the heap.
constexpr const char* faderGraphIds[] = { "threshold", "range", "attack",     "hold",  "release",
                                          "curve",     "hysteresis", "accent", "detect" };

// An exact, case-sensitive match. "knee", "inputGain" and "outputGain" are not in the list, so a
// change to them leaves the graph alone.
[[nodiscard]] bool shapesFaderGraph (const juce::String& id)
{
    return std::any_of (std::begin (faderGraphIds), std::end (faderGraphIds), [&id] (const char* f) { return id == f; });
}

[[nodiscard]] juce::String timerOnOff (bool on) { return on ? "ON" : "OFF"; }
} // namespace

//==============================================================================
void PluginEditor::timerCallback()
{
    // Until initialisation is done a tick does nothing else, so the steps of runTick() can rely on
    // it having finished.
    if (! isInitialised)
    {
        performDelayedInitialization();
        return;
    }
    runTick();
}

// One pass over everything the editor polls. The order matters: flags left by the parameter
// listener are taken first, the cached levels are refreshed before the knob rings use them, and
// the parameter tree is compared near the end, once any flagged undo step has been armed.
void PluginEditor::runTick()
{
    if (isPreviewMode)
        runPreviewTimeouts();

    // A failure in the ticker text must not cost the rest of the tick, so it is dropped here.
    try
    {
        scrollTicker();
    }
    catch (...)
    {
    }

    // Work the parameter listener left from other threads.
    if (pendingUndoArm.exchange (false) && ! knobDragging.load())
        armUndoDebounce();
    // exchange() reads and clears the flag in one step. Several changes between two ticks cost one
    // refresh, and a change that arrives just after the exchange sets the flag again for the next
    // tick.
    if (pendingFaderGraphRefresh.exchange (false))
    {
        if (waveform != nullptr)
            waveform->needsRepaint = true;
        updateFaderGraphFromParameters();
    }

    followProcessorSampleRate();

    if (std::abs (audioProcessor.inputLevel.load() - cachedInputLevel) > levelCacheThreshold)
        cachedInputLevel = audioProcessor.inputLevel.load();
    if (std::abs (audioProcessor.outputLevel.load() - cachedOutputLevel) > levelCacheThreshold)
        cachedOutputLevel = audioProcessor.outputLevel.load();

    // Without a display nothing counts as playing, so the level meters drop to zero.
    const bool playing = waveform != nullptr && waveform->isPlaying.load();
    updateKnobRings (playing);
    updateLevelMeters (playing);
    updateLevelDisplayValues();
    followDetectionMode();
    followFocusModeWithGateGraph();
    showHostSwitchOnBypass();
    watchParameterState();
    followInstancePresetName();

    countTickForNoticeFetch();
}

// Ends the two timed effects of a preview, the REVERSE blink and the value text on the knobs. Both
// are measured against the same clock reading, but only the blink is tied to the step counter.
void PluginEditor::runPreviewTimeouts()
{
    const auto now = previewClock();
    // The old value is compared before the increment: the counter reads 0 on the first tick and 14
    // on the fifteenth, which is the one that passes.
    if (previewBlinkCounter++ >= blinkStepTicks - 1)
    {
        previewBlinkCounter = 0;
        if (reverseBlinkActive)
        {
            // A message thread too busy to step within the two seconds still shows the blink once.
            if (now - reverseBlinkStartMs >= blinkLengthMs && reverseBlinkShown)
            {
                // The toggle is set silently so that ending the blink does not act like a click.
                // Both fill colours become grey, which makes the button look the same whatever its
                // toggle state.
                reverseBlinkActive = false;
                reverseBlinkOn = false;
                reverseButton.setToggleState (false, juce::dontSendNotification);
                reverseButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkgrey);
                reverseButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkgrey);
                reverseButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
                reverseButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
                reverseButton.repaint();
                juce::Logger::writeToLog ("Preview mode: Reverse button blinking ended - forced to OFF");
            }
            else
            {
                reverseBlinkOn = ! reverseBlinkOn;
                // Latches once the orange phase has been set and stays true through later grey
                // phases. The end test above needs it to know that the blink was shown at all.
                reverseBlinkShown = reverseBlinkShown || reverseBlinkOn;
                reverseButton.setColour (juce::TextButton::buttonColourId,
                                         reverseBlinkOn ? juce::Colours::orange : juce::Colours::darkgrey);
                reverseButton.repaint();
            }
        }
    }

    // Checked on each preview tick, outside the step counter, so the text can end between two
    // blink steps. Clearing the flag makes the knob loop run once only.
    if (previewTextActive && now - previewTextStartMs >= previewTextLengthMs)
    {
        previewTextActive = false;
        for (auto* knob : { &thresholdKnob, &rangeKnob, &attackKnob, &holdKnob, &rel1Knob, &curveKnob, &kneeKnob,
                            &hysteresisKnob, &inputGainKnob, &outputGainKnob })
        {
            knob->showPreviewValue = false;
            knob->repaint();
        }
        juce::Logger::writeToLog ("Preview value text display ended - back to live values");
    }
}

void PluginEditor::scrollTicker()
{
    scrollingMessageLabel.advanceScroll();
}

// Does two separate jobs each tick: rebuilds the display's buffers when the rate has changed, and
// links the display to the processor again when that link is gone.
void PluginEditor::followProcessorSampleRate()
{
    if (waveform == nullptr)
        return;

    // A host that prepares (again) after the editor opened: the view follows the new rate,
    // and a release that unlinked the view is undone.
    const int rate = (int) audioProcessor.getSampleRate();
    if (rate != waveform->sampleRate)
    {
        // Held over the new rate, the three resizes and the window update together, so code that
        // takes the same lock cannot meet buffers of mixed lengths. The lock is re-entrant, so
        // taking it again on this thread does not block.
        const juce::ScopedLock sl (waveform->bufferLock);
        waveform->sampleRate = rate;
        // The delay is derived from the rate but capped, which bounds the buffer length at very
        // high rates.
        const int delay = juce::jmin (quillmarsh::waveform::alignmentDelayFor ((double) rate),
                                      quillmarsh::waveform::maximumAlignmentDelay);
        // Input, output and fader trace get the same delay length, which keeps the three in step
        // with each other.
        for (auto* line : { &waveform->inputDelayLine, &waveform->outputDelayLine, &waveform->pendingFaderTrace })
            line->resize (delay);
        waveform->updateWindowSize();
    }
    // A rate of 0 means the processor has not been given one yet, so linking waits for a later
    // tick.
    if (rate > 0 && ! audioProcessor.waveformComponent.isLinked())
        audioProcessor.waveformComponent = waveform;
}

// Each ring has its own entry in tickCaches holding the value it last moved to. A ring is
// repainted only when the new value is far enough from that entry, which keeps steady levels from
// causing paints.
void PluginEditor::updateKnobRings (bool playing)
{
    // The drawn level is limited to 0..1, but the cache is limited only from below: 1.3 draws as
    // 1.0 and is cached as 1.3, while -0.2 is drawn and cached as 0. An exception skips this one
    // ring and leaves the others running.
    const auto moveRing = [] (KnobWithMeter& knob, float value, float& cache) {
        try
        {
            if (! meters::ringShouldMove (value, cache))
                return;
            knob.meterLevel = juce::jlimit (0.0f, 1.0f, value);
            knob.repaint();
            cache = juce::jmax (value, 0.0f);
        }
        catch (...)
        {
        }
    };

    const auto* inputGain = audioProcessor.apvts.getRawParameterValue ("inputGain");
    const float inputGainDb = inputGain != nullptr ? inputGain->load() : 0.0f;
    // The null pointer tells inputRing() that there is no gain parameter, which differs from a
    // gain of 0 dB.
    const float input = meters::inputRing (playing, cachedInputLevel, inputGain != nullptr ? &inputGainDb : nullptr);
    const float output = meters::outputRing (playing, cachedOutputLevel);

    moveRing (inputGainKnob, input, tickCaches.input);
    moveRing (thresholdKnob, input, tickCaches.threshold);

    const float blend = audioProcessor.aGainBlend.load();
    // Non-finite values are left out before the comparison, so the ring keeps its last good
    // position.
    if (std::isfinite (blend) && std::isfinite (tickCaches.hysteresis) && std::abs (blend - tickCaches.hysteresis) > meters::ringThreshold)
    {
        tickCaches.hysteresis = juce::jlimit (0.0f, 1.0f, blend);
        hysteresisKnob.meterLevel = tickCaches.hysteresis;
        hysteresisKnob.repaint();
    }

    moveRing (outputGainKnob, output, tickCaches.output);

    const float aGain = audioProcessor.aGainLevel.load();
    if (std::isfinite (aGain))
    {
        // The gain is mapped to ring units first, so the threshold below measures movement on the
        // ring and not in the gain itself.
        const float v = meters::actGainRing (aGain);
        if (std::isfinite (tickCaches.actGainOutput) && std::abs (v - tickCaches.actGainOutput) > meters::actGainRingThreshold)
        {
            actGainKnob.meterLevel = v;
            tickCaches.actGainOutput = v;
            actGainKnob.repaint();
        }
    }

    if (const auto* detect = audioProcessor.apvts.getRawParameterValue ("detect"))
    {
        const float d = detect->load();
        // Repainted when the ring moves only: a steady ring costs a knob paint 20 times a second.
        if (std::isfinite (d) && meters::detectRing (d) != detectionSwitch.meterLevel)
        {
            detectionSwitch.meterLevel = meters::detectRing (d);
            detectionSwitch.repaint();
        }
    }
}

// Works from the live levels, not the cached ones the rings use. A non-finite level leaves its
// meter where it was, and the gain reduction meter needs both levels to be finite.
void PluginEditor::updateLevelMeters (bool playing)
{
    if (! playing)
    {
        for (auto* m : { &inputMeterSlider, &outputMeterSlider, &gainReductionMeterSlider })
            m->setMeterLevel (0.0f);
        return;
    }

    const float in = audioProcessor.inputLevel.load();
    const float out = audioProcessor.outputLevel.load();
    if (std::isfinite (in))
        inputMeterSlider.setMeterLevel (meters::levelMeter (in));
    if (std::isfinite (out))
        outputMeterSlider.setMeterLevel (meters::levelMeter (out));
    if (std::isfinite (in) && std::isfinite (out))
        gainReductionMeterSlider.setMeterLevel (meters::gainReductionMeter (in, out));
}

void PluginEditor::updateLevelDisplayValues()
{
    // The read-out names what the switch shows, so the two agree before any audio has run.
    const auto step = detectionStepFromParameter();
    // The test asks whether a step is present, not whether it is non-zero, so step 0 is still
    // used. The processor's published mode is only the fallback for a missing or non-finite
    // parameter.
    const auto detection = meters::detectionReadOut (step ? meters::detectionCodeForStep (*step)
                                                          : audioProcessor.currentDetectionMode.load());
    detectionValueLabel.setText (detection.value, juce::dontSendNotification);
    detectionUnitLabel.setText (detection.unit, juce::dontSendNotification);

    const auto peak = meters::peakHoldReadOut (audioProcessor.peakHoldLevel.load());
    peakHoldValueLabel.setText (peak.value, juce::dontSendNotification);
    peakHoldUnitLabel.setText (peak.unit, juce::dontSendNotification);

    const auto time = meters::signalTimeReadOut (audioProcessor.lastAboveThresholdMs.load());
    signalTimeValueLabel.setText (time.value, juce::dontSendNotification);
    signalTimeUnitLabel.setText (time.unit, juce::dontSendNotification);
}

void PluginEditor::followDetectionMode()
{
    // The switch follows "detect" itself: the processor publishes its mode code only when a
    // block runs, so before any audio that code still names the first step.
    const auto step = detectionStepFromParameter();
    // Comparing with the last step seen means the switch is written only when the parameter moves,
    // not on each tick.
    if (! step || *step == tickCaches.detectionStep)
        return;
    // Silent, so following the parameter does not write it back.
    detectionSwitch.setValue ((double) *step, juce::dontSendNotification);
    tickCaches.detectionStep = *step;
}

// Gives no step when the parameter is missing or not finite; converting NaN or infinity to int
// would be undefined. The conversion cuts off the fraction, so 1.9 gives step 1.
std::optional<int> PluginEditor::detectionStepFromParameter() const
{
    const auto* detect = audioProcessor.apvts.getRawParameterValue ("detect");
    if (detect == nullptr || ! std::isfinite (detect->load()))
        return std::nullopt;
    return (int) detect->load();
}

// Compares the whole parameter tree with the copy from the tick before. When a change arms the
// debounce, the next tick finds equal trees, but undoPending is set, so the state noted before the
// change stays in place as the one to go back to.
void PluginEditor::watchParameterState()
{
    auto state = audioProcessor.apvts.copyState();
    if (state.isEquivalentTo (tickCaches.parametersState))
    {
        // Nothing changing: this is what the user sees. A change already under way, or one
        // the parameter listener has only flagged, keeps the state shown before it.
        if (! undoPending.load() && ! pendingUndoArm.load() && ! knobDragging.load() && editorWritingValues == 0)
            noteStateSeen (captureUndoState (state));
        return;
    }
    // Stored even when the editor is writing values itself. Otherwise the next tick after the
    // write would take the editor's own change for a new one and arm an undo step.
    tickCaches.parametersState = state;
    if (editorWritingValues == 0)
        armUndoDebounce();
}

// Covers three stages of a change: a step already due, one flagged from another thread and waiting
// for the tick, and one in the parameters that no tick has compared yet.
bool PluginEditor::isUndoSnapshotPending()
{
    // The debounce timer itself keeps running after its snapshot; undoPending tells whether one is due.
    return undoPending.load() || pendingUndoArm.load()
           || ! audioProcessor.apvts.copyState().isEquivalentTo (tickCaches.parametersState);
}

void PluginEditor::armUndoDebounce()
{
    // The order counts, because the tests stop at the first true one: during the editor's own
    // writes neither host check is called, and followHostLanes() runs only when
    // followHostPutBack() returned false.
    if (editorWritingValues > 0 || followHostPutBack() || followHostLanes())
        return;
    noteChangeStarting();
    // Taken again on every arm, so during a run of changes it holds the state at the latest arm,
    // not the first.
    stateWhenArmed = audioProcessor.apvts.copyState();
    undoPending = true;
    // Starts the wait afresh: a change at 0 ms and another at 300 ms give a timeout at about 800
    // ms, not at 500 ms.
    undoDebounceTimer->stopTimer();
    undoDebounceTimer->startTimer (undoDebounceMs);
}

//==============================================================================
void PluginEditor::parameterChanged (const juce::String& parameterID, float)
{
    const bool faderShape = shapesFaderGraph (parameterID);

    // Off the message thread nothing but two atomics of the editor's own: the tick arms the
    // debounce, marks the display dirty and refreshes the graph. (The editor's pointer to the
    // display is itself message-thread state.)
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // A change made during a knob drag raises no flag. The test for the editor's own writes is
        // not made here but in armUndoDebounce(), when the tick acts on the flag.
        if (! knobDragging.load())
            pendingUndoArm = true;
        if (faderShape)
            pendingFaderGraphRefresh = true;
        return;
    }

    if (! knobDragging.load() && editorWritingValues == 0)
        armUndoDebounce();
    // Only the dirty mark is set inside the listener call; the rebuild of the graph is posted and
    // runs after the call has returned.
    if (faderShape && waveform != nullptr)
        waveform->needsRepaint = true;
    if (faderShape)
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PluginEditor> (this)] {
            if (safe != nullptr && ! safe->isEditorClosing.load())
                safe->updateFaderGraphFromParameters();
        });
}

//==============================================================================
void PluginEditor::updateUIFromParametersComplete()
{
    // Brings the controls in line with the parameters, silently, so that setting a control does
    // not write its parameter again.
    auto& apvts = audioProcessor.apvts;
    const auto raw = [&apvts] (const char* id) { return apvts.getRawParameterValue (id); };

    if (const auto* reverse = raw ("reverse"))
    {
        const bool on = reverse->load() > 0.5f;
        reverseButton.setToggleState (on, juce::dontSendNotification);
        audioProcessor.reverseMode = on;
        updateReverseButtonColors (on);
        syncReverseButtonWithDSP();

        // Read again because the value can have moved since the first read, through the sync call
        // or the host. If it now differs from the button, the parameter wins here.
        const bool dsp = reverse->load() > 0.5f;
        if (dsp != reverseButton.getToggleState())
        {
            juce::Logger::writeToLog ("syncReverseButtonFromDSP: DSP changed - DSP: " + timerOnOff (dsp) + ", Button: "
                                      + timerOnOff (reverseButton.getToggleState()) + " - Updating button");
            reverseButton.setToggleState (dsp, juce::dontSendNotification);
            audioProcessor.reverseMode = dsp;
            updateReverseButtonColors (dsp);
            juce::Logger::writeToLog ("syncReverseButtonFromDSP: Button forced to " + timerOnOff (dsp));
        }
    }

    if (const auto* bypass = raw ("bypass"))
        bypassButton.setToggleState (bypass->load() > 0.5f, juce::dontSendNotification);

    if (waveform != nullptr)
    {
        // Focus has no parameter in this method: the display's flag is the source, and FREEZE is
        // put back to off each time.
        focusButton.setToggleState (waveform->focusMode.load(), juce::dontSendNotification);
        freezeButton.setToggleState (false, juce::dontSendNotification);
    }

    const std::pair<KnobWithMeter*, const char*> knobs[] = {
        { &thresholdKnob, "threshold" }, { &rangeKnob, "range" },     { &attackKnob, "attack" },
        { &holdKnob, "hold" },           { &rel1Knob, "release" },    { &curveKnob, "curve" },
        { &kneeKnob, "knee" },           { &hysteresisKnob, "hysteresis" }, { &accentKnob, "accent" },
        { &actGainKnob, "actGain" },     { &detectionSwitch, "detect" }, { &inputGainKnob, "inputGain" },
        { &outputGainKnob, "outputGain" },
    };
    // A knob whose parameter does not exist keeps its present value.
    for (auto [knob, id] : knobs)
    {
        if (const auto* value = raw (id))
        {
            // The raw value is in the parameter's own units, not 0..1, so it goes to the knob
            // unconverted.
            knob->setValue (value->load(), juce::dontSendNotification);
            if (knob == &kneeKnob)
                juce::Logger::writeToLog ("updateUIFromParametersComplete: Knee knob set to " + juce::String (value->load()));
        }
    }

    updateKnobVisibility (audioProcessor.faderIsAdvanced);
    updateLevelDisplayValues();
    repaint();
    audioProcessor.updateParameters();
}

// Both fill colours and both text colours get the same value, so the look depends on the argument
// alone, even when it is called before the toggle state has changed.
void PluginEditor::updateReverseButtonColors (bool on)
{
    const auto fill = on ? juce::Colour (reverseOnColour) : juce::Colours::darkgrey;
    const auto text = on ? juce::Colours::black : juce::Colours::white;
    reverseButton.setColour (juce::TextButton::buttonColourId, fill);
    reverseButton.setColour (juce::TextButton::buttonOnColourId, fill);
    reverseButton.setColour (juce::TextButton::textColourOffId, text);
    reverseButton.setColour (juce::TextButton::textColourOnId, text);
}

// Here the button wins: with the parameter at 0.0 and the button on, 1.0 is written to the
// parameter. Set the button to the wanted state before calling this.
void PluginEditor::syncReverseButtonWithDSP()
{
    const auto* reverse = audioProcessor.apvts.getRawParameterValue ("reverse");
    if (reverse == nullptr)
        return;

    const bool dsp = reverse->load() > 0.5f;
    const bool button = reverseButton.getToggleState();
    if (dsp == button)
    {
        juce::Logger::writeToLog ("syncReverseButtonWithDSP: Already in sync - DSP: " + timerOnOff (dsp) + ", Button: " + timerOnOff (button));
        return;
    }

    juce::Logger::writeToLog ("syncReverseButtonWithDSP: Mismatch detected - DSP: " + timerOnOff (dsp) + ", Button: "
                              + timerOnOff (button) + " - Forcing sync");
    // A whole gesture, so host, engine and saved session agree; the processor's listener
    // sets the engine's reverse flag from it.
    {
        const ScopedEditorWrite writing (*this);
        writeParameterIfChanged ("reverse", button ? 1.0f : 0.0f);
    }
    juce::Logger::writeToLog ("syncReverseButtonWithDSP: DSP parameter forced to " + juce::String (button ? "1.0" : "0.0"));
}

// Takes the value in the parameter's own units and compares in normalised form, so an unchanged
// value opens no gesture and reaches no host. False means either no such parameter or nothing to
// change.
bool PluginEditor::writeParameterIfChanged (const juce::String& id, float value)
{
    auto* param = audioProcessor.apvts.getParameter (id);
    if (param == nullptr)
        return false;
    const float normalised = param->convertTo0to1 (value);
    if (param->getValue() == normalised)
        return false;
    writeAsOneGesture (*param, normalised);
    return true;
}

// Expects a value already normalised to 0..1. The set must stand between begin and end, so that a
// host recording automation sees one complete edit.
void PluginEditor::writeAsOneGesture (juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

//==============================================================================
void PluginEditor::updateFaderGraphFromParameters()
{
    if (waveform == nullptr)
        return;

    try
    {
        // The fallback is used only when a parameter does not exist, so the graph can still be
        // drawn.
        const auto read = [this] (const char* id, float fallback) {
            const auto* v = audioProcessor.apvts.getRawParameterValue (id);
            return v != nullptr ? v->load() : fallback;
        };
        // Read once into locals, so the trace, the control points and the log lines all describe
        // the same set of values.
        const float threshold = read ("threshold", -20.0f), range = read ("range", 0.0f), attack = read ("attack", 1.0f),
                    hold = read ("hold", 50.0f), release = read ("release", 50.0f), curve = read ("curve", 0.0f);

        // The trace is built from the threshold alone and is set in every mode; the other values
        // reach the display only through the focus branch below.
        waveform->setPreviewFaderTrace (quillmarsh::fadertrace::buildTrace (threshold));

        if (waveform->focusMode.load())
        {
            waveform->faderThreshold = threshold;
            waveform->faderRange = range;
            waveform->faderAttack = attack;
            waveform->faderHold = hold;
            waveform->faderRelease = release;
            waveform->faderCurve = curve;
            waveform->updateFaderControlPointsPosition();
            juce::Logger::writeToLog ("Updated fader control points from parameters: threshold=" + juce::String (threshold)
                                      + ", range=" + juce::String (range) + ", attack=" + juce::String (attack)
                                      + ", hold=" + juce::String (hold) + ", release=" + juce::String (release));
        }

        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PluginEditor> (this)] {
            // The display is tested again because it can be gone by the time the posted call runs,
            // even if the editor is still there.
            if (safe != nullptr && safe->waveform != nullptr)
                safe->waveform->repaint();
        });

        juce::Logger::writeToLog ("Fader graph updated from parameters: threshold=" + juce::String (threshold)
                                  + "dB, range=" + juce::String (range) + "dB, attack=" + juce::String (attack)
                                  + "ms, hold=" + juce::String (hold) + "ms, release=" + juce::String (release) + "ms");
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Failed to update fader graph from parameters");
    }
}

// Reads the knobs, not the parameters, so the knobs must be up to date first. It does nothing
// while the graph is hidden, which is why showGateGraph() makes it visible before posting this
// call.
void PluginEditor::updateGateGraphParameters()
{
    if (waveform == nullptr || ! waveform->focusMode.load() || gateGraph == nullptr || ! gateGraph->isVisible())
        return;
    gateGraph->updateParameters ((float) thresholdKnob.getValue(), (float) rangeKnob.getValue(),
                                 (float) attackKnob.getValue(), (float) holdKnob.getValue(), (float) rel1Knob.getValue(),
                                 (float) curveKnob.getValue());
}
