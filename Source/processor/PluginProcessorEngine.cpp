// The gate engine: block frame, input copies, detector, state machine, output chain and
// the per-sample meters and display feeds.

#include "processor/PluginProcessorEngine.h"

#include "displays/FFTVisualizer.h"
#include "displays/WaveformComponent.h"
#include "engine/LevelCompare.h"

#include <algorithm>
#include <cmath>

namespace gate = quillmarsh::gate;
using quillmarsh::AudioThreadLog;

namespace
{
// Size of the pointer table on the stack in processSubBlock. processBlockImpl turns away a buffer
// with more channels before any piece is processed, so raising the host limit alone would not make
// the engine handle wider layouts.
constexpr int maxEngineChannels = 32;
// Layouts outside 1 to 64 channels end the block before the transport is followed. A buffer of 33
// to 64 channels still gets its play state recorded, then leaves with its audio unchanged.
constexpr int maxHostChannels = 64;
constexpr int maxInputBusesForKey = 10;
// About -60 dBFS. At or below this peak the main input counts as silence and its copy is zeroed,
// so this value decides which quiet passages reach the detector and the gated output.
constexpr double silentBlockPeak = 0.001;
constexpr double keySignalFloor = 0.000001;
// Applied once per sample, so the fall time depends on the sample rate: a level halves in about
// 693 samples, which is roughly 16 ms at 44.1 kHz and 7 ms at 96 kHz.
constexpr float meterDecay = 0.999f;
constexpr float outputMeterFallDecay = 0.95f;
constexpr float faderOpenForOutputMeter = 0.001f;
// The read-out's title promises 3000 ms of hold before the decay, at every sample rate.
constexpr double peakHoldSeconds = 3.0;
constexpr float peakHoldDecay = 0.9999f;
// Sets the stride of the key scan, not an exact count: 512 samples give a step of 8 and 64 looks,
// while 100 samples give a step of 1 and look at every sample.
constexpr int keyScanPoints = 64;

// Process-wide "already said" flags of the two long-block messages, one pair per precision.
template <typename T>
struct LongBlockNotices
{
    static inline std::atomic<bool> loggedLargeBuffer { false };
    static inline std::atomic<bool> loggedLargeCopy { false };
};

std::atomic<bool> loggedUnpreparedLayout { false };

template <typename T>
[[nodiscard]] T magnitude (T x) noexcept { return std::abs (x); }

// Per sample, the largest finite |x * gain| over the channels (0 when none is finite). A
// product that is not finite is left out, which is the same as counting it as 0.
template <typename T>
void largestFiniteScaled (T* const* channels, int numChannels, int start, int count, float gain, float* out) noexcept
{
    // Starting at 0 gives silence for zero channels. The caller checks the channel pointers first
    // and keeps count within the size of the trace array it passes as out.
    std::fill (out, out + count, 0.0f);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const T* src = channels[ch] + start;
        for (int i = 0; i < count; ++i)
        {
            const float v = std::abs (static_cast<float> (src[i]) * gain);
            // The comparison is false for NaN as well as for infinity, so one test catches both.
            // Without it a single bad sample would spoil the trace value.
            out[i] = juce::jmax (out[i], v <= std::numeric_limits<float>::max() ? v : 0.0f);
        }
    }
}
} // namespace

// Gives each per-sample array room for the largest piece at construction, so processSubBlock can
// index them from 0 to n - 1 without allocating on the audio thread. A new array used there needs
// adding to one of these lists.
template <typename T>
PluginProcessor::EngineState<T>::EngineState()
{
    const auto size = (size_t) PluginProcessor::maxSubBlockSize;
    for (auto* v : { &traceInput, &traceOutput, &traceFader, &traceKey, &analyzerIn, &analyzerOut, &keyIn, &keyOut,
                     &levelOf, &faderOf, &targetOf, &outPeak })
        v->assign (size, 0.0f);
    for (auto* v : { &keyPeak, &chainGain, &accentMul })
        v->assign (size, T (0));
}

// Picks the engine that matches the sample type, and must stand before the first use in the
// templates below. It dereferences the pointer unchecked, so both engines have to exist before the
// first block arrives.
template <>
PluginProcessor::EngineState<float>& PluginProcessor::engineState<float>() noexcept { return *floatEngine; }

template <>
PluginProcessor::EngineState<double>& PluginProcessor::engineState<double>() noexcept { return *doubleEngine; }

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockImpl (buffer, midi);
}

void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processBlockImpl (buffer, midi);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockBypassedImpl (buffer, midi);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processBlockBypassedImpl (buffer, midi);
}

//==============================================================================
// Hand-overs from other threads, taken at the start of a block.
void PluginProcessor::applyPendingAudioThreadRequests()
{
    // The self and external filters take the same designs but remain separate filter objects, each
    // with its own running state. Float and double sets are swapped together, so a change of
    // precision finds the newest design in place.
    keyFilterMailbox.takeNewest ([this] (const KeyFilterSet& set) {
        selfKeyHpf.coefficients = set.highPass;
        extKeyHpf.coefficients = set.highPass;
        selfKeyLpf.coefficients = set.lowPass;
        extKeyLpf.coefficients = set.lowPass;
        selfKeyHpfDouble.coefficients = set.highPassDouble;
        extKeyHpfDouble.coefficients = set.highPassDouble;
        selfKeyLpfDouble.coefficients = set.lowPassDouble;
        extKeyLpfDouble.coefficients = set.lowPassDouble;
    });

    reverbMailbox.takeNewest ([this] (const juce::Reverb::Parameters& p) { ambienceReverb.setParameters (p); });

    // exchange takes the request and clears it in one step, so a reset asked for during this code
    // is kept for the next block. The acquire side lets the relaxed read of the fader level below
    // see what was written before a releasing set of the flag.
    if (gateResetRequested.exchange (false, std::memory_order_acq_rel))
    {
        isAttacking.store (false, std::memory_order_relaxed);
        isReleasing.store (false, std::memory_order_relaxed);
        isHolding.store (false, std::memory_order_relaxed);
        rampElapsedMs = 0.0f;
        holdElapsedMs = 0.0f;
        currentGain.store (pendingFaderLevel.load (std::memory_order_relaxed), std::memory_order_relaxed);
        // Drops a waiting release change too: the gate is now at rest, so there is no release
        // position left to rescale.
        pendingReleaseRescale.store (-1.0f, std::memory_order_relaxed);
    }

    // A "release" change during a release keeps the release's relative position.
    const float newRelease = pendingReleaseRescale.exchange (-1.0f, std::memory_order_acq_rel);
    // Here -1 means no change is waiting, while 0 is a real new time. releaseMs still holds the
    // last processed piece's value: 50 ms into a 200 ms release, a change to 400 ms moves the
    // position to 100 ms, still a quarter of the way. The test for a positive releaseMs prevents a
    // division by zero.
    if (newRelease >= 0.0f && isReleasing.load (std::memory_order_relaxed) && releaseMs > 0.0f)
        rampElapsedMs = rampElapsedMs / releaseMs * newRelease;
}

//==============================================================================
template <typename T>
void PluginProcessor::processBlockImpl (juce::AudioBuffer<T>& buffer, juce::MidiBuffer&)
{
    // Filter states, smoothed levels and decaying meters shrink towards zero in silence. Flushing
    // denormals for the whole call keeps those tiny numbers from slowing the audio thread.
    juce::ScopedNoDenormals noDenormals;

    // Back from the host's switch (only ever set where the host bypasses through blocks).
    if (hostBypassIsTheEnabledPort())
        noteHostSwitch (false);

    const int n = buffer.getNumSamples();
    // An empty block has already recorded the host's switch above, but leaves the waiting
    // hand-overs for the next block that has samples.
    if (n <= 0)
        return;

    // An exception must not escape into the host's audio callback, so whatever is thrown in here
    // ends with a silent block rather than a half-processed one.
    try
    {
        applyPendingAudioThreadRequests();

        // The length test comes first, so a block of normal size never uses up the one-time flag.
        if (n > maxSubBlockSize && ! LongBlockNotices<T>::loggedLargeBuffer.exchange (true))
            audioThreadLog.post (AudioThreadLog::Line (AudioThreadLog::Sink::standardError)
                                 << "processBlockImpl: buffer exceeds commercial guideline (" << n
                                 << " samples) - processing in-place");

        auto& es = engineState<T>();
        const auto display = waveformComponent.use();

        const int totalIn = getTotalNumInputChannels();
        const int totalOut = getTotalNumOutputChannels();
        const int bufferChannels = buffer.getNumChannels();
        const int mainBusChannels = juce::jmin (getChannelCountOfBus (true, 0), bufferChannels);
        auto* const* channels = buffer.getArrayOfWritePointers();

        // The input as it arrives, before any check can stop the block.
        if (display)
        {
            // Read here as well as into the block values below, because this feed runs ahead of
            // the checks that may end the block.
            const float inGain = gate::decibelsToGain (ParameterHandles::read (parameters->inputGain, 0.0f));
            const bool pointersValid = std::all_of (channels, channels + juce::jmax (0, mainBusChannels),
                                                    [] (auto* p) { return p != nullptr; });
            // Fed in pieces because traceInput holds maxSubBlockSize values: 20000 samples go out
            // as 8192, 8192 and 3616.
            for (int start = 0; start < n && pointersValid; start += maxSubBlockSize)
            {
                const int count = juce::jmin (maxSubBlockSize, n - start);
                largestFiniteScaled (channels, mainBusChannels, start, count, inGain, es.traceInput.data());
                display->pushMainInputSamples (es.traceInput.data(), count);
            }
        }

        const auto inRange = [] (int v, int lo, int hi) { return v >= lo && v <= hi; };
        if (! inRange (totalIn, 1, maxHostChannels) || ! inRange (totalOut, 1, maxHostChannels)
            || ! inRange (bufferChannels, 1, maxHostChannels))
            return;

        // Runs before the narrower channel check below, so the displays follow the transport even
        // for a layout the engine leaves unprocessed.
        followHostTransport (display.get());

        // Read once for the whole host block, so the pieces of a long block share one set of gains
        // and thresholds and cannot step apart at a piece boundary.
        BlockValues<T> bv;
        bv.bypassed = ParameterHandles::read (parameters->bypass, 0.0f) > 0.5f;

        if (inRange (totalIn, 1, maxEngineChannels) && n > maxSubBlockSize
            && ! LongBlockNotices<T>::loggedLargeCopy.exchange (true))
            audioThreadLog.post (AudioThreadLog::Line()
                                 << "Main buffer copy: buffer exceeds guideline (" << n << " samples) - continuing");

        bv.mainOutputOn = ParameterHandles::read (parameters->mainOutput, 1.0f) > 0.5f;
        bv.aGainLinear = gate::decibelsToGain (ParameterHandles::read (parameters->actGain, 0.0f));
        bv.drive = gate::saturationDrive (ParameterHandles::read (parameters->saturation, 0.0f));
        // Divisor that normalises the saturation curve: a sample of 1 becomes tanh(drive) /
        // tanh(drive) = 1, so full scale stays at full scale whatever the drive. Computed once
        // here to spare a tanh per sample.
        bv.tanhDrive = std::tanh (bv.drive);
        bv.inputGainLinear = gate::decibelsToGain (ParameterHandles::read (parameters->inputGain, 0.0f));
        bv.outputGainLinear = gate::decibelsToGain (ParameterHandles::read (parameters->outputGain, 0.0f));
        bv.accentDb = ParameterHandles::read (parameters->accent, 0.0f);
        bv.accentLinear = gate::decibelsToGain (bv.accentDb);
        // An accent gain that is not finite, not positive, or tenfold (+20 dB) and above is
        // treated as no accent. The test must use the linear gain, since that is what multiplies
        // the samples.
        bv.accentUsable = std::isfinite (bv.accentLinear) && bv.accentLinear > 0.0f && bv.accentLinear < 10.0f;
        bv.threshold = ParameterHandles::read (parameters->threshold, -12.0f);
        bv.range = ParameterHandles::read (parameters->range, 0.0f);
        bv.hysteresis = ParameterHandles::read (parameters->hysteresis, 0.0f);

        // Past this point the number of buffer channels fits the pointer table in processSubBlock,
        // which does not check it again.
        if (! inRange (bufferChannels, 1, maxEngineChannels))
            return;

        // The main bus and every output channel must be real; a missing key channel only
        // means that no key bus is connected.
        for (int ch = 0; ch < juce::jmax (mainBusChannels, juce::jmin (totalOut, bufferChannels)); ++ch)
            if (channels[ch] == nullptr)
                return;

        for (int start = 0; start < n; start += maxSubBlockSize)
            processSubBlock (buffer, start, juce::jmin (maxSubBlockSize, n - start), bv);
    }
    catch (...)
    {
        buffer.clear();
    }
}

//==============================================================================
template <typename T>
void PluginProcessor::processSubBlock (juce::AudioBuffer<T>& buffer, int startSample, int n, BlockValues<T>& bv)
{
    // One piece runs in a fixed order: key state, input copies, rectified key, gate chunks, output
    // chain, meters, displays. The copies come first because the output chain overwrites the
    // host's channels in place. isDouble selects the members of matching precision at compile
    // time.
    constexpr bool isDouble = std::is_same_v<T, double>;
    auto& es = engineState<T>();
    auto& mainCopy = [this]() -> juce::AudioBuffer<T>& {
        if constexpr (isDouble) return mainInputBufferDouble; else return mainInputBuffer;
    }();
    auto& keyCopy = [this]() -> juce::AudioBuffer<T>& {
        if constexpr (isDouble) return sidechainInputBufferDouble; else return sidechainInputBuffer;
    }();
    auto& hpfSelf = [this]() -> juce::dsp::IIR::Filter<T>& { if constexpr (isDouble) return selfKeyHpfDouble; else return selfKeyHpf; }();
    auto& lpfSelf = [this]() -> juce::dsp::IIR::Filter<T>& { if constexpr (isDouble) return selfKeyLpfDouble; else return selfKeyLpf; }();
    auto& hpfExt = [this]() -> juce::dsp::IIR::Filter<T>& { if constexpr (isDouble) return extKeyHpfDouble; else return extKeyHpf; }();
    auto& lpfExt = [this]() -> juce::dsp::IIR::Filter<T>& { if constexpr (isDouble) return extKeyLpfDouble; else return extKeyLpf; }();

    const int totalIn = getTotalNumInputChannels();
    const int totalOut = getTotalNumOutputChannels();
    const int bufferChannels = buffer.getNumChannels();
    const int mainBusChannels = juce::jmin (getChannelCountOfBus (true, 0), bufferChannels);

    // Pointers are shifted to the start of this piece, so everything below indexes from 0 to n -
    // 1. Missing channels stay null, which the key check and the meters test for.
    T* hostChannels[maxEngineChannels] {};
    {
        auto* const* raw = buffer.getArrayOfWritePointers();
        for (int ch = 0; ch < bufferChannels; ++ch)
            hostChannels[ch] = raw[ch] != nullptr ? raw[ch] + startSample : nullptr;
    }

    //--------------------------------------------------------------------------
    // Sidechain state.
    const bool selfKey = selfKeySolo.load (std::memory_order_relaxed);
    const int numInputBuses = getBusCount (true);
    int keyChannels = 0;
    int keyOffset = 0;
    if (numInputBuses >= 2)
    {
        // The key bus lies behind the main bus in the same buffer. With stereo main and stereo key
        // the offset is 2, and 2 + 2 channels fit a 4-channel buffer; with only 3 channels
        // delivered, the key counts as absent.
        keyOffset = getChannelIndexInProcessBlockBuffer (true, 1, 0);
        keyChannels = getChannelCountOfBus (true, 1);
        if (keyOffset < 0 || keyOffset + keyChannels > bufferChannels)
            keyChannels = 0;
        // Setting keyChannels to 0 also ends this loop, so one null channel discards the whole key
        // bus.
        for (int ch = 0; ch < keyChannels; ++ch)
            if (hostChannels[keyOffset + ch] == nullptr)
                keyChannels = 0; // a disconnected bus: no key
    }
    T* const* keyHost = hostChannels + keyOffset;

    busExists = ! selfKey && numInputBuses >= 2 && numInputBuses <= maxInputBusesForKey
                && keyChannels >= 1 && keyChannels <= maxEngineChannels && n >= 1 && n <= maxSubBlockSize;
    hasValidBuffer = false;
    if (busExists)
    {
        // Looks at spaced samples, which is enough here: in this method the flag steers the log
        // line, the repaint and the key spectrum. The detector works from the key copy, which has
        // its own full scan.
        const int step = juce::jmax (1, n / keyScanPoints);
        for (int ch = 0; ch < keyChannels && ! hasValidBuffer; ++ch)
            for (int i = 0; i < n; i += step)
                if (std::abs ((double) keyHost[ch][i]) > silentBlockPeak)
                {
                    hasValidBuffer = true;
                    break;
                }
    }

    // Acting on changes alone keeps the log queue from receiving a line every block.
    if (busExists != lastBusExists || hasValidBuffer != lastHasValidBuffer)
    {
        lastBusExists = busExists;
        lastHasValidBuffer = hasValidBuffer;
        audioThreadLog.post (AudioThreadLog::Line() << "Sidechain state changed - busExists: " << busExists
                                                    << ", hasValidBuffer: " << hasValidBuffer << " (waveform continues)");
        if (const auto display = waveformComponent.use())
            display->forceRepaint();
    }

    //--------------------------------------------------------------------------
    // Input copies, in room prepared beforehand.
    const int keyCopyChannels = (selfKey || numInputBuses < 2 || keyChannels == 0) ? 0 : keyChannels;
    // Growing the copies would allocate on the audio thread, so a piece beyond the prepared room
    // is left as the host delivered it. Returning here also leaves the gate state and meters
    // untouched, because they are written back further down.
    if (totalIn > preparedCopyChannels || keyCopyChannels > preparedCopyChannels || n > preparedCopySamples)
    {
        if (! loggedUnpreparedLayout.exchange (true))
            audioThreadLog.post (AudioThreadLog::Line() << "processBlockImpl: block of " << n << " samples with "
                                                        << totalIn << " input channels arrived without prepareToPlay - left unprocessed");
        return;
    }

    // The last argument keeps the existing allocation, so within the prepared room this changes
    // only the reported size. Contents are not preserved, and every channel is filled or cleared
    // below.
    if (mainCopy.getNumChannels() != totalIn || mainCopy.getNumSamples() != n)
        mainCopy.setSize (totalIn, n, false, false, true);

    // Main channels that exist both in the buffer and in the copy. Copy channels from m upwards,
    // such as those of a key bus, are zeroed.
    const int m = juce::jmin (mainBusChannels, totalIn);
    T blockPeak = 0;
    for (int ch = 0; ch < m; ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (hostChannels[ch], n);
        blockPeak = juce::jmax (blockPeak, std::abs (range.getStart()), std::abs (range.getEnd()));
    }

    // Decided once per piece for the whole main bus: one channel above the floor keeps the quieter
    // ones too. At or below it the copy is silent, so the detector hears nothing and the gated
    // output, which is built from the copy, is silent as well.
    const bool mainAudible = m >= 1 && (double) blockPeak > silentBlockPeak;
    for (int ch = 0; ch < totalIn; ++ch)
    {
        if (mainAudible && ch < m)
            mainCopy.copyFrom (ch, 0, hostChannels[ch], n);
        else
            juce::FloatVectorOperations::clear (mainCopy.getWritePointer (ch), n);
    }

    if (keyCopyChannels == 0)
    {
        // A copy with zero channels is how the code below recognises that there is no key;
        // keyLength then becomes 0.
        if (keyCopy.getNumChannels() != 0)
            keyCopy.setSize (0, keyCopy.getNumSamples(), false, false, true);
    }
    else
    {
        if (keyCopy.getNumChannels() != keyCopyChannels || keyCopy.getNumSamples() != n)
            keyCopy.setSize (keyCopyChannels, n, false, false, true);

        // With neither external key switch on, the flag stays false and the key copy is cleared,
        // so the detector sees silence although a key bus is connected. The floor is about -120
        // dBFS, far below the one for the main input.
        bool keyHasSignal = false;
        if (extKeySolo.load (std::memory_order_relaxed) || busKeySolo.load (std::memory_order_relaxed))
            for (int ch = 0; ch < keyCopyChannels && ! keyHasSignal; ++ch)
                for (int i = 0; i < n; ++i)
                    if (std::abs ((double) keyHost[ch][i]) > keySignalFloor)
                    {
                        keyHasSignal = true;
                        break;
                    }

        for (int ch = 0; ch < keyCopyChannels; ++ch)
        {
            if (keyHasSignal)
                keyCopy.copyFrom (ch, 0, keyHost[ch], n);
            else
                juce::FloatVectorOperations::clear (keyCopy.getWritePointer (ch), n);
        }
    }

    //--------------------------------------------------------------------------
    // Block constants of the detector and the state machine.
    const auto settings = gate::GateSettings::from (bv.threshold,
                                                    ParameterHandles::read (parameters->knee, 0.0f),
                                                    bv.hysteresis, bv.range,
                                                    ParameterHandles::read (parameters->attack, 1.0f),
                                                    ParameterHandles::read (parameters->hold, 50.0f),
                                                    ParameterHandles::read (parameters->release, 50.0f),
                                                    ParameterHandles::read (parameters->curve, 0.0f));
    const gate::LevelThresholds thresholds (settings);
    const float sampleRate = static_cast<float> (getSampleRate() > 0.0 ? getSampleRate() : preparedSampleRate);
    const float msPerSample = 1000.0f / sampleRate;
    // Kept for the next block, where a waiting release change is scaled against it.
    releaseMs = settings.releaseMs;
    const auto mode = gate::detectModeFor (ParameterHandles::read (parameters->detect, 1.0f));
    currentDetectionMode.store (mode.code, std::memory_order_relaxed);
    const bool rmsMode = mode.mode >= 3;

    const bool useSelf = selfKey;
    const bool filtersOff = sidechainFilterOff.load (std::memory_order_relaxed);
    const bool hpfOnly = sidechainHpfOnly.load (std::memory_order_relaxed);
    const bool lpfOnly = sidechainLpfOnly.load (std::memory_order_relaxed);
    const bool reverse = reverseMode.load (std::memory_order_relaxed);

    const float keyLevelSetting = sidechainLevelDb.load (std::memory_order_relaxed);
    // The gain is recomputed only when the setting differs from the last one, which saves a
    // conversion per piece. The exact comparison is intended; the target gain and the fader trace
    // below are cached in the same way.
    if (keyLevelSetting != es.lastKeyLevelDb)
    {
        es.lastKeyLevelDb = keyLevelSetting;
        es.lastKeyGain = gate::keyGainFor (keyLevelSetting);
    }
    const T keyGain = static_cast<T> (es.lastKeyGain);

    const auto display = waveformComponent.use();
    const auto analyzer = analyzerFFT.use();
    const auto popupAnalyzer = popupAnalyzerFFT.use();
    const auto keyAnalyzer = sidechainFFT.use();

    const int keyLength = keyCopy.getNumChannels() > 0 ? keyCopy.getNumSamples() : 0;

    //--------------------------------------------------------------------------
    // The rectified key of every sample: the loudest channel of the main copy or of the key copy.
    T* keyPeak = es.keyPeak.data();
    // Channels are merged by their largest absolute value rather than summed, so opposite
    // polarities cannot cancel: -0.5 and 0.5 give 0.5, not 0.
    if (useSelf && m > 0)
    {
        juce::FloatVectorOperations::abs (keyPeak, mainCopy.getReadPointer (0), n);
        for (int ch = 1; ch < m; ++ch)
        {
            const T* src = mainCopy.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
                keyPeak[i] = juce::jmax (keyPeak[i], std::abs (src[i]));
        }
    }
    else if (! useSelf && keyLength > 0)
    {
        const int len = juce::jmin (n, keyLength);
        juce::FloatVectorOperations::abs (keyPeak, keyCopy.getReadPointer (0), len);
        for (int ch = 1; ch < keyCopy.getNumChannels(); ++ch)
        {
            const T* src = keyCopy.getReadPointer (ch);
            for (int i = 0; i < len; ++i)
                keyPeak[i] = juce::jmax (keyPeak[i], std::abs (src[i]));
        }
        // Clears the tail the key copy does not cover, since the array still holds values from an
        // earlier piece.
        juce::FloatVectorOperations::clear (keyPeak + len, n - len);
    }
    else
    {
        // No usable key source means a level of 0 for the whole piece, not a fallback to the other
        // source.
        juce::FloatVectorOperations::clear (keyPeak, n);
    }

    // The filters work on the rectified peak, not on the waveform, and every call advances their
    // state. Call this at most once per sample and in order. High-pass-only wins if both
    // single-filter flags are set, and only the external key gets make-up gain.
    const auto filtered = [&] (T p) -> T {
        if (filtersOff)
            return p;
        if (hpfOnly)
            return useSelf ? hpfSelf.processSample (p) : T (gate::externalKeySingleFilterMakeup) * hpfExt.processSample (p);
        if (lpfOnly)
            return useSelf ? lpfSelf.processSample (p) : T (gate::externalKeySingleFilterMakeup) * lpfExt.processSample (p);
        return useSelf ? lpfSelf.processSample (hpfSelf.processSample (p))
                       : T (gate::externalKeyBandPassMakeup) * lpfExt.processSample (hpfExt.processSample (p));
    };

    //--------------------------------------------------------------------------
    // Detector and state machine, one chunk at a time; the chunk results are spread over
    // per-sample arrays for the output chain and the meters.
    gate::GateState st;
    // The state machine runs on a local copy, which is written back after the meters, so other
    // threads see the state as it stands at the end of a piece rather than chunk by chunk.
    st.attacking = isAttacking.load (std::memory_order_relaxed);
    st.holding = isHolding.load (std::memory_order_relaxed);
    st.releasing = isReleasing.load (std::memory_order_relaxed);
    st.rampElapsedMs = rampElapsedMs;
    st.holdElapsedMs = holdElapsedMs;
    st.previousGainDb = es.previousGainDb;

    float fader = currentGain.load (std::memory_order_relaxed);
    const bool accentPossible = bv.accentDb > gate::accentOnThresholdDb && bv.accentUsable;
    const T accentGain = static_cast<T> (bv.accentLinear);
    const bool wantFaderTrace = static_cast<bool> (display);
    float lastLinearLevel = 0.0f;

    T* chainGain = es.chainGain.data();
    T* accentMul = es.accentMul.data();
    float* levelOf = es.levelOf.data();
    float* faderOf = es.faderOf.data();
    float* targetOf = es.targetOf.data();

    // Chunks start afresh with every piece, so the last may be short: at a chunk length of 32, 100
    // samples split into 32, 32, 32 and 4. The gate is therefore given the real duration len *
    // msPerSample, which keeps its times right.
    for (int start = 0; start < n; start += mode.chunkLength)
    {
        const int end = juce::jmin (n, start + mode.chunkLength);
        const int len = end - start;

        T L = 0;
        if (! rmsMode)
        {
            if (filtersOff)
            {
                // max(p * k) == max(p) * k for k >= 0: scaling once gives the same value.
                T p = 0;
                for (int i = start; i < end; ++i)
                    p = juce::jmax (p, keyPeak[i]);
                L = p > 0 ? p * keyGain : T (0);
            }
            else
            {
                // Every sample must pass the filter one by one, so the shortcut above does not
                // apply. L starts at 0, so negative filter output is ignored, and samples of
                // exactly 0 do not advance the filter.
                for (int i = start; i < end; ++i)
                    if (const T p = keyPeak[i]; p > 0)
                        L = juce::jmax (L, filtered (p) * keyGain);
            }
        }
        else
        {
            for (int i = start; i < end; ++i)
            {
                const T p = keyPeak[i];
                const T v = p > 0 ? filtered (p) * keyGain : T (0);
                // The ring carries on across chunks and blocks, so the RMS window can span more
                // than one chunk. It takes the value after filter and key gain, and rmsRingSize
                // must not exceed the vector's size.
                rmsRing[(size_t) rmsRingIndex] = static_cast<float> (v);
                if (++rmsRingIndex == rmsRingSize)
                    rmsRingIndex = 0;
            }

            // The mean covers the non-zero entries alone. With 0.3 and 0.4 in an otherwise empty
            // ring the result is sqrt((0.09 + 0.16) / 2), about 0.354, undiluted by the zeros. An
            // empty count yields 0 instead of dividing by zero.
            double sum = 0.0;
            int count = 0;
            for (const float e : rmsRing)
            {
                if (e != 0.0f)
                {
                    const float square = e * e;
                    sum += (double) square;
                    ++count;
                }
            }
            const T rms = count > 0 ? static_cast<T> (std::sqrt (sum / count)) : T (0);

            // Maps the mode to its own smoothing state: mode 3 uses slot 0 and mode 4 slot 1. The
            // peak holds start one lower because mode 3 has none.
            const int slot = mode.mode - 3;
            if (mode.mode == 3)
            {
                // One smoothing step per chunk, not per sample, so the chunk length sets its
                // speed. From 0 towards a steady RMS of 1 the level goes 0.15, then 0.2775.
                es.smoothedRms[0] = T (0.85) * es.smoothedRms[0] + (T (1) - T (0.85)) * rms;
                L = es.smoothedRms[0];
            }
            else
            {
                const T decay = mode.mode == 4 ? T (0.98) : T (0.99);
                const T k = mode.mode == 4 ? T (0.9) : T (0.95);
                auto& held = es.peakHold[(size_t) slot - 1];
                // Rises at once and falls by a fixed share per chunk, 2 % in mode 4 and 1 %
                // otherwise. The smoothing after it softens the jumps.
                held = rms > held ? rms : held * decay;
                es.smoothedRms[(size_t) slot] = k * es.smoothedRms[(size_t) slot] + (T (1) - k) * held;
                L = es.smoothedRms[(size_t) slot];
            }
        }

        const float levelF = static_cast<float> (L);
        // The input gain is applied to the level here for either key source, so it also shifts an
        // external key against the thresholds. The meters use levelF, which is without it.
        const float linearLevel = bv.inputGainLinear * levelF;
        const gate::ChunkLevel level (linearLevel, thresholds);
        lastLinearLevel = linearLevel;

        // Advances the local gate state by this chunk's duration and returns the target gain for
        // it. It must run exactly once per chunk, in order, because the elapsed times accumulate
        // in st.
        const auto step = gate::stepGate (st, settings, level, (float) len * msPerSample, reverse);

        if (step.gainDb != es.lastTargetDb)
        {
            es.lastTargetDb = step.gainDb;
            es.lastTargetGain = gate::decibelsToGain (step.gainDb);
        }
        const float G = es.lastTargetGain;
        // The fader's next value follows from its last one and the target, one step per chunk; it
        // is carried to the next piece through currentGain.
        fader = gate::nextFaderGain (fader, G);

        const T eff = static_cast<T> (gate::effectiveGainFor (fader, bv.aGainLinear));
        const T accent = (step.accentActive && accentPossible) ? accentGain : T (1);
        // One result per chunk is spread over its samples, so the output chain and meters can run
        // plain per-sample loops without knowing about chunks.
        for (int i = start; i < end; ++i)
        {
            chainGain[i] = eff;
            accentMul[i] = accent;
            levelOf[i] = levelF;
            faderOf[i] = fader;
            targetOf[i] = G;
        }

        if (wantFaderTrace)
        {
            // Places the gain change relative to the threshold, mirrored within the range in
            // reverse. With threshold -12, range -40 and a step gain of -10 dB, the trace sits at
            // -22 dB normally and at -42 dB in reverse.
            const float faderDb = reverse ? bv.threshold + bv.range - step.gainDb : bv.threshold + step.gainDb;
            if (faderDb != es.lastTraceDb)
            {
                es.lastTraceDb = faderDb;
                es.lastTraceValue = gate::decibelsToGain (faderDb);
            }
            std::fill (es.traceFader.begin() + start, es.traceFader.begin() + end, es.lastTraceValue);
        }

        // Above-threshold timer: the level only changes at chunk starts.
        const bool above = level.aboveOpen (settings);
        // Times are kept as absolute sample positions: meterSampleCount is the start of this piece
        // and start the offset within it. Opening at 4800 and closing at 9600 at 48 kHz publishes
        // 100 ms, and nothing is published while the level is still above.
        if (above && ! aboveThreshold)
        {
            aboveThreshold = true;
            aboveThresholdStart = meterSampleCount + start;
        }
        else if (! above && aboveThreshold)
        {
            aboveThreshold = false;
            lastAboveThresholdMs.store ((float) (meterSampleCount + start - aboveThresholdStart) * 1000.0f / sampleRate,
                                        std::memory_order_relaxed);
        }
    }

    currentGain.store (fader, std::memory_order_relaxed);
    {
        const gate::ChunkLevel last (lastLinearLevel, thresholds);
        // Taken from the last chunk of the piece only. It is 0 unless hysteresis is clearly
        // negative and the level lies above the close threshold.
        aGainBlend.store (bv.hysteresis < -0.001f && last.db() > settings.closeThresholdDb
                              ? gate::hysteresisBlend (last.db(), settings.closeThresholdDb, bv.hysteresis)
                              : 0.0f,
                          std::memory_order_relaxed);
    }

    //--------------------------------------------------------------------------
    // Output chain.
    const int satMode = aGainMode.load (std::memory_order_relaxed);
    const bool saturate = satMode == AGainSaturation || satMode == AGainOverdrive;
    const bool reverbOn = ambienceMode.load (std::memory_order_relaxed) > 0 && ! bv.bypassed;
    const T inGain = static_cast<T> (bv.inputGainLinear);
    const T outGain = static_cast<T> (bv.outputGainLinear);
    const float drive = bv.drive;
    const float tanhDrive = bv.tanhDrive;

    // The order matters: input gain and gate gain drive the saturation, output gain follows it,
    // and the limit comes before the accent. A limited 0.8 with an accent of 1.5 reaches 1.2 and
    // is clamped to 1. The tanh runs in float for both precisions.
    const auto shape = [=] (T s, T gain, T accent) -> T {
        T y = s * inGain * gain;
        if (saturate)
            y = static_cast<T> (std::tanh (static_cast<float> (y) * drive) / tanhDrive);
        y = y * outGain;
        y = gate::limitToFullScale (y);
        // After the limit |y| <= 1, so one clamp covers the accent's own limit.
        return juce::jlimit (T (-1), T (1), y * accent);
    };

    if (reverbOn)
    {
        // The reverb is one mono instance fed channel by channel, sample by sample.
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < totalOut; ++ch)
            {
                // The output is built from the copy, not the host channel, which earlier writes
                // may have replaced. processMono changes wet in place while y stays dry, so the
                // display trace shows the sound before the reverb.
                const T y = shape (mainCopy.getReadPointer (ch)[i], chainGain[i], accentMul[i]);
                float wet = static_cast<float> (y);
                ambienceReverb.processMono (&wet, 1);
                hostChannels[ch][i] = static_cast<T> (wet);
                if (ch == 0)
                    es.traceOutput[(size_t) i] = static_cast<float> (y);
            }
    }
    else
    {
        for (int ch = 0; ch < totalOut; ++ch)
        {
            const T* src = mainCopy.getReadPointer (ch);
            T* dst = hostChannels[ch];

            // In bypass the host's samples get the input and output gain but no gate, saturation,
            // limit or accent. The detector above has run as usual, so the gate's state is current
            // when bypass ends, and the trace still shows the gated signal.
            if (bv.bypassed)
            {
                // The bypass path starts from the host's own input, so quiet passages pass too.
                if (ch == 0 && display)
                    for (int i = 0; i < n; ++i)
                        es.traceOutput[(size_t) i] = static_cast<float> (shape (src[i], chainGain[i], accentMul[i]));
                for (int i = 0; i < n; ++i)
                    dst[i] = dst[i] * inGain * outGain;
            }
            else if (saturate)
            {
                for (int i = 0; i < n; ++i)
                    dst[i] = shape (src[i], chainGain[i], accentMul[i]);
            }
            else
            {
                for (int i = 0; i < n; ++i)
                {
                    T y = src[i] * inGain * chainGain[i];
                    y = y * outGain;
                    // NaN and infinity fail the comparison and become 0, which a clamp alone would
                    // not ensure. The limit precedes the accent, as in the shared shaping
                    // function.
                    y = (std::abs (y) <= std::numeric_limits<T>::max()) ? juce::jlimit (T (-1), T (1), y) : T (0);
                    dst[i] = juce::jlimit (T (-1), T (1), y * accentMul[i]);
                }
            }

            if (ch == 0 && display && ! bv.bypassed)
                for (int i = 0; i < n; ++i)
                    es.traceOutput[(size_t) i] = static_cast<float> (dst[i]);
        }
    }

    //--------------------------------------------------------------------------
    // Meters, sample by sample.
    {
        // Must follow the output chain: by now the host channels hold the processed samples, and
        // those are what this peak measures.
        float* outPeak = es.outPeak.data();
        const int meterChannels = juce::jmin (totalIn, bufferChannels);
        std::fill (outPeak, outPeak + n, 0.0f);
        for (int ch = 0; ch < meterChannels; ++ch)
            if (const T* src = hostChannels[ch])
                for (int i = 0; i < n; ++i)
                    outPeak[i] = juce::jmax (outPeak[i], std::abs (static_cast<float> (src[i])));

        // The meters run on local copies and are published once per piece, which avoids atomic
        // traffic per sample.
        float inLevel = inputLevel.load (std::memory_order_relaxed);
        float outLevel = outputLevel.load (std::memory_order_relaxed);
        float aLevel = aGainLevel.load (std::memory_order_relaxed);
        float peakHeld = peakHoldLevel.load (std::memory_order_relaxed);
        int countdown = peakHoldCountdown;
        const int peakHoldSamples = juce::roundToInt (preparedSampleRate * peakHoldSeconds);
        const T* copy0 = mainCopy.getReadPointer (0);
        const float aGainLinear = bv.aGainLinear;

        for (int i = 0; i < n; ++i)
        {
            const float levelF = levelOf[i];
            inLevel = juce::jmax (levelF, inLevel * meterDecay);
            // With the fader practically closed the meter ignores the output and falls much
            // faster, halving in about 14 samples instead of about 693.
            outLevel = faderOf[i] > faderOpenForOutputMeter ? juce::jmax (outPeak[i], outLevel * meterDecay)
                                                            : outLevel * outputMeterFallDecay;
            // Fed only while the fader is at full gain or above, from the first channel of the
            // copy times the A-Gain; input gain is not included.
            aLevel = faderOf[i] >= 1.0f ? juce::jmax (std::abs (static_cast<float> (copy0[i]) * aGainLinear), aLevel * meterDecay)
                                        : aLevel * meterDecay;

            // Only a strictly higher level restarts the hold, so an equal one does not extend it.
            // At 48 kHz the countdown is 144000 samples, after which the value decays a little
            // with each sample.
            if (levelF > peakHeld)
            {
                peakHeld = levelF;
                countdown = peakHoldSamples;
            }
            else if (countdown > 0)
            {
                --countdown;
            }
            else
            {
                peakHeld = peakHeld * peakHoldDecay;
            }
        }

        inputLevel.store (inLevel, std::memory_order_relaxed);
        outputLevel.store (outLevel, std::memory_order_relaxed);
        aGainLevel.store (aLevel, std::memory_order_relaxed);
        peakHoldLevel.store (peakHeld, std::memory_order_relaxed);
        peakHoldCountdown = countdown;
        // Advanced after the chunk loop, because the above-threshold timer treats it as the
        // position of this piece's first sample.
        meterSampleCount += n;
    }

    // Hand the gate state back.
    isAttacking.store (st.attacking, std::memory_order_relaxed);
    isHolding.store (st.holding, std::memory_order_relaxed);
    isReleasing.store (st.releasing, std::memory_order_relaxed);
    rampElapsedMs = st.rampElapsedMs;
    holdElapsedMs = st.holdElapsedMs;
    es.previousGainDb = st.previousGainDb;

    //--------------------------------------------------------------------------
    // Display feeds. Channel by channel over the piece, so the loops vectorise; every value is
    // formed exactly as it would be sample by sample.
    if (display)
    {
        float* traceKey = es.traceKey.data();
        // The key trace is the first key channel, signed and before filter and key gain. With the
        // self key, or with no key, it is a flat zero line.
        const int fromKey = (! useSelf && keyLength > 0) ? juce::jmin (n, keyLength) : 0;
        if (fromKey > 0)
        {
            const T* key0 = keyCopy.getReadPointer (0);
            for (int i = 0; i < fromKey; ++i)
                traceKey[i] = static_cast<float> (key0[i]);
        }
        std::fill (traceKey + fromKey, traceKey + n, 0.0f);
        display->pushEngineSamples (es.traceOutput.data(), es.traceFader.data(), traceKey, n);
    }

    // The loudest channel's sample, sign kept, so the spectrum shows the real tone.
    const auto keepLoudest = [n] (float* loudest, const T* src, auto scaled) {
        // The target array must be zeroed before the first channel. From -0.5 and 0.3 it keeps
        // -0.5, and on a tie the earlier channel stays.
        for (int i = 0; i < n; ++i)
        {
            const float x = scaled (static_cast<float> (src[i]));
            loudest[i] = std::abs (x) > std::abs (loudest[i]) ? x : loudest[i];
        }
    };

    if (analyzer || popupAnalyzer)
    {
        float* in = es.analyzerIn.data();
        float* out = es.analyzerOut.data();
        std::fill (in, in + n, 0.0f);
        const float inputGain = bv.inputGainLinear;
        for (int ch = 0; ch < totalIn; ++ch)
            keepLoudest (in, mainCopy.getReadPointer (ch), [inputGain] (float x) { return x * inputGain; });

        // The gain test also keeps the division below from meeting zero. The curve uses the gate's
        // target gain, not the fader that moves towards it.
        if (bv.mainOutputOn && bv.outputGainLinear > 0.0f)
        {
            const float outputGain = bv.outputGainLinear;
            for (int i = 0; i < n; ++i)
                out[i] = in[i] * targetOf[i] / outputGain;
        }
        else
        {
            std::fill (out, out + n, 0.0f);
        }

        if (analyzer)
            analyzer->pushSamples (in, out, n, sampleRate);
        if (popupAnalyzer)
            popupAnalyzer->pushSamples (in, out, n, sampleRate);
    }

    if (keyAnalyzer)
    {
        float* keyIn = es.keyIn.data();
        float* keyOut = es.keyOut.data();
        std::fill (keyIn, keyIn + n, 0.0f);
        const auto unscaled = [] (float x) { return x; };
        // The self key comes from the cleaned main copy, while an external key is read directly
        // from the host's channels, and only when the spaced scan found signal. Otherwise zeros
        // are pushed and the display still moves on.
        if (useSelf)
            for (int ch = 0; ch < totalIn; ++ch)
                keepLoudest (keyIn, mainCopy.getReadPointer (ch), unscaled);
        else if (hasValidBuffer)
            for (int ch = 0; ch < keyChannels; ++ch)
                keepLoudest (keyIn, keyHost[ch], unscaled);

        for (int i = 0; i < n; ++i)
            keyOut[i] = keyIn[i] * targetOf[i];
        keyAnalyzer->pushSamples (keyIn, keyOut, n, sampleRate);
    }
}

//==============================================================================
void PluginProcessor::followHostTransport (WaveformComponent* display)
{
    const bool playing = hostIsPlaying();
    // Stored ahead of the display test, so the play state is recorded with no display linked too.
    hostPlaying.store (playing, std::memory_order_relaxed);
    if (display != nullptr)
    {
        display->setIsPlaying (playing);
        display->applyEngineWindowLimits();
    }
}

//==============================================================================
template <typename T>
void PluginProcessor::processBlockBypassedImpl (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi)
{
    // This path takes no hand-overs and does not run the gate or its meters: new filter designs,
    // reverb settings and resets wait for the next engine block, and the gate resumes from where
    // it stood.
    midi.clear();

    if (hostBypassIsTheEnabledPort())
        noteHostSwitch (true);

    // Switched off by the host, the display still scrolls while the transport rolls and holds
    // when it stops; a report of a host that tells only changes is kept for the blocks after.
    const auto display = waveformComponent.use();
    // Done before the length check, so even an empty block updates the play state.
    followHostTransport (display.get());

    const int n = buffer.getNumSamples();
    if (n <= 0)
        return;

    // The same two gains as in the engine's own bypass branch, so the level does not depend on
    // which way the plug-in is bypassed.
    const T inGain = static_cast<T> (gate::decibelsToGain (ParameterHandles::read (parameters->inputGain, 0.0f)));
    const T outGain = static_cast<T> (gate::decibelsToGain (ParameterHandles::read (parameters->outputGain, 0.0f)));
    const int channels = buffer.getNumChannels();
    const int totalIn = juce::jmin (getTotalNumInputChannels(), channels);
    const int totalOut = juce::jmin (getTotalNumOutputChannels(), channels);
    auto* const* data = buffer.getArrayOfWritePointers();

    // A missing input channel ends the call before anything is written, leaving the buffer as it
    // came. Missing extra outputs are skipped one by one at the end.
    for (int ch = 0; ch < totalIn; ++ch)
        if (data[ch] == nullptr)
            return;

    auto& es = engineState<T>();

    for (int start = 0; start < n; start += maxSubBlockSize)
    {
        const int count = juce::jmin (maxSubBlockSize, n - start);

        if (display)
        {
            // Has to run before the gains are applied in place below, since both traces are
            // calculated from the untouched input. Values that are not finite are left out of the
            // peaks.
            for (int i = 0; i < count; ++i)
            {
                float in = 0.0f, out = 0.0f;
                for (int ch = 0; ch < totalIn; ++ch)
                {
                    const T x = data[ch][start + i];
                    const float a = std::abs (static_cast<float> (x * inGain));
                    const float b = std::abs (static_cast<float> (x * inGain * outGain));
                    if (std::isfinite (a)) in = juce::jmax (in, a);
                    if (std::isfinite (b)) out = juce::jmax (out, b);
                }
                es.traceInput[(size_t) i] = in;
                es.traceOutput[(size_t) i] = out;
            }
            display->pushBypassedSamples (es.traceInput.data(), es.traceOutput.data(), count);
        }

        for (int ch = 0; ch < juce::jmin (totalIn, totalOut); ++ch)
            for (int i = start; i < start + count; ++i)
                data[ch][i] = data[ch][i] * inGain * outGain;
    }

    // Output channels without a matching input may hold leftover data from the host, so they are
    // silenced over the full block. With mono in and stereo out, the second channel is cleared.
    for (int ch = totalIn; ch < totalOut; ++ch)
        if (data[ch] != nullptr)
            juce::FloatVectorOperations::clear (data[ch], n);
}

// The template bodies live in this source file, so both precisions are instantiated here for other
// source files to link against. That includes the EngineState constructor, which is needed
// wherever the engines are created.
template void PluginProcessor::processBlockImpl<float> (juce::AudioBuffer<float>&, juce::MidiBuffer&);
template void PluginProcessor::processBlockImpl<double> (juce::AudioBuffer<double>&, juce::MidiBuffer&);
template struct PluginProcessor::EngineState<float>;
template struct PluginProcessor::EngineState<double>;
