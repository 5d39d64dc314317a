// Processor object and lifecycle, bus layouts and the sidechain key.

#include "processor/PluginProcessorEngine.h"

#include "displays/FFTVisualizer.h"
#include "displays/WaveformComponent.h"
#include "engine/AmbienceSettings.h"
#include "engine/KeyFilterDesign.h"
#include "platform/FontPicker.h"

#include <iostream>

using quillmarsh::AudioThreadLog;

namespace
{
constexpr double maxSampleRate = 192000.0;
constexpr int messagePumpIntervalMs = 30;
constexpr int minimumCopyChannels = 4; // stereo main bus plus stereo sidechain

// The 17 parameters the processor listens to, in registration order, and "reverse",
// which the engine's reverse flag follows.
const char* const listenedParameterIds[] = {
    "threshold", "range", "attack", "hold", "release", "curve", "knee", "hysteresis", "accent",
    "inputGain", "outputGain", "bypass", "timeWindow", "theme", "vertexDensity", "faderOpacity",
    "sidechainSource", "reverse", "miniMode"
};

void clearTypefaceCacheQuietly()
{
    try
    {
        juce::Typeface::clearTypefaceCache();
        quillmarsh::makeFrameworkDefaultFaces();
    }
    catch (...)
    {
    }
}

void postTypefaceCacheClear()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->hasStopMessageBeenSent())
        return;

    juce::MessageManager::callAsync ([] { clearTypefaceCacheQuietly(); });
}

// JUCE's LV2 wrapper copies every input port, connected or not, and JUCE-based hosts pass
// null for the ports of a disabled bus. Declaring the key bus active in the LV2 build makes
// its ports mandatory, so hosts always connect them (a silent key is the same as none).
[[nodiscard]] bool sidechainEnabledByDefault()
{
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_LV2;
}

[[nodiscard]] float rangeLevelFrom (const std::atomic<float>* range)
{
    if (range == nullptr)
        return 1.0f;
    return quillmarsh::gate::decibelsToGain (range->load());
}
} // namespace

namespace CommercialOptimization
{
void enableMemoryOptimization()
{
    postTypefaceCacheClear();
}
} // namespace CommercialOptimization

// Runs, on the message thread, what other threads could only record: log lines, retired
// hand-over objects and user-interface updates requested by parameter changes.
class ProcessorMessagePump final : public juce::Timer
{
public:
    explicit ProcessorMessagePump (std::function<void()> work) : callback (std::move (work))
    {
        startTimer (messagePumpIntervalMs);
    }

    ~ProcessorMessagePump() override { stopTimer(); }

    void timerCallback() override { callback(); }

private:
    std::function<void()> callback;
};

//==============================================================================
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), sidechainEnabledByDefault())),
      apvts (*this, nullptr, "Parameters", createParameterLayout()),
      parameters (std::make_unique<ParameterHandles> (apvts)),
      floatEngine (std::make_unique<EngineState<float>>()),
      doubleEngine (std::make_unique<EngineState<double>>())
{
    // Every key filter starts as a second-order pass-through, so later designs never change
    // the filter order (which would reallocate filter memory on the audio thread).
    {
        auto initial = std::make_unique<KeyFilterSet>();
        initial->highPass = initial->lowPass = quillmarsh::keyfilter::makePassThrough<float>();
        initial->highPassDouble = initial->lowPassDouble = quillmarsh::keyfilter::makePassThrough<double>();
        for (auto* f : { &selfKeyHpf, &selfKeyLpf, &extKeyHpf, &extKeyLpf })
        {
            f->coefficients = initial->highPass;
            f->reset();
        }
        for (auto* f : { &selfKeyHpfDouble, &selfKeyLpfDouble, &extKeyHpfDouble, &extKeyLpfDouble })
        {
            f->coefficients = initial->highPassDouble;
            f->reset();
        }
        designedKeyFilters = std::make_unique<KeyFilterSet> (*initial);
        keyFilterMailbox.replaceWhileStopped (std::move (initial));
    }

    // The settings of the "OFF" choice: the AMBIENCE knob shows the wet level that a choice of
    // "S" or "M" then runs with. The tuning comes after them, since it also settles the
    // reverb's gain ramps on these settings: otherwise the first choice of "S" or "M" would
    // glide in from the framework's own defaults.
    ambienceParameters = quillmarsh::ambience::settingsFor (AmbienceOff, quillmarsh::ambience::defaultWetLevel);
    ambienceReverb.setParameters (ambienceParameters);
    ambienceReverb.setSampleRate (44100.0);

    // The display's time span is the "timeWindow" parameter's from the start, so recalling a
    // slot captured before either changed writes nothing.
    if (const auto* timeWindow = apvts.getRawParameterValue ("timeWindow"))
        waveformTimeWindow = (int) timeWindow->load();

    CommercialOptimization::enableMemoryOptimization();

    try
    {
        for (const auto* id : listenedParameterIds)
        {
            try
            {
                apvts.addParameterListener (id, this);
            }
            catch (...)
            {
                juce::Logger::writeToLog ("Failed to add parameter listener for: " + juce::String (id));
            }
        }

        if (apvts.getParameter ("sidechainSource") != nullptr)
        {
            applyKeySourceFromParameter();
        }
        else
        {
            selfKeySolo = true;
            extKeySolo = false;
            busKeySolo = false;
            currentSidechainSource = 0;
        }

        rmsRing.assign ((size_t) rmsRingSize, 0.0f);
        rmsRingIndex = 0;

        registerFactoryPresetsAsNativePresets();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("PluginProcessor constructor exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("PluginProcessor constructor unknown exception");
    }

    if (rmsRing.size() != (size_t) rmsRingSize)
        rmsRing.assign ((size_t) rmsRingSize, 0.0f);

    messageThreadPump = std::make_unique<ProcessorMessagePump> ([this] { runMessageThreadWork(); });
}

PluginProcessor::~PluginProcessor()
{
    // JUCE's LV2 wrapper runs a message thread of its own while no editor is open, and hosts
    // free an instance on theirs. The parameter tree's timer and the message pump run on that
    // thread; one of their callbacks could still be going while their objects go. Held from here
    // until the last member has gone, the message thread is between messages, and once released
    // it finds neither timer any more.
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        wrapperType == wrapperType_LV2 && messages != nullptr && ! messages->isThisTheMessageThread()
        && ! messages->hasStopMessageBeenSent())
        messageThreadHeld.emplace();

    messageThreadPump.reset();

    for (const auto* id : listenedParameterIds)
        apvts.removeParameterListener (id, this);

    analyzerFFT.reset();
    sidechainFFT.reset();
    popupAnalyzerFFT.reset();
    popupSidechainFFT.reset();
    waveformComponent.reset();
    currentGain = 1.0f;
    reverseMode = false;
    sidechainSoloMode = false;
    selfKeySolo = false;
    extKeySolo = false;
    busKeySolo = false;

    audioThreadLog.flush();

    try
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            clearTypefaceCacheQuietly();
        }
        else
        {
            postTypefaceCacheClear();
            juce::Thread::sleep (5);
        }

        postTypefaceCacheClear();
        juce::Thread::sleep (20);
    }
    catch (...)
    {
    }
}

const juce::String PluginProcessor::getName() const
{
    return "Quillmarsh";
}

//==============================================================================
void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    if (! (sampleRate > 0.0 && sampleRate <= maxSampleRate) || samplesPerBlock < 1)
    {
        quillmarsh::writeLineToStandardError ("PluginProcessor::prepareToPlay - Invalid parameters: sampleRate="
                                              + juce::String (sampleRate) + ", samplesPerBlock="
                                              + juce::String (samplesPerBlock));
        return;
    }

    try
    {
        try
        {
            isAttacking = false;
            isReleasing = false;
            isHolding = false;
            rampElapsedMs = 0.0f;
            holdElapsedMs = 0.0f;
            inputLevel = 0.0f;
            outputLevel = 0.0f;
            aGainBlend = 0.0f;
            peakHoldLevel = 0.0f;
            peakHoldCountdown = 0;
            lastAboveThresholdMs = 0.0f;
            aboveThreshold = false;
            aboveThresholdStart = 0;
            meterSampleCount = 0;
            gateResetRequested = false;
            pendingReleaseRescale = -1.0f;

            quillmarsh::writeLineToStandardError ("PluginProcessor::prepareToPlay - Parameters initialized for VST3 activation");

            const int counter = ++activationCounter;
            resetDSPStateSafely();
            quillmarsh::writeLineToStandardError ("PluginProcessor::prepareToPlay - VST3 ACTIVATED (Counter: "
                                                  + juce::String (counter) + ")");
        }
        catch (const std::exception& e)
        {
            juce::Logger::writeToLog ("PluginProcessor::prepareToPlay parameter initialization exception: " + juce::String (e.what()));
        }
        catch (...)
        {
            juce::Logger::writeToLog ("PluginProcessor::prepareToPlay parameter initialization unknown exception");
        }

        currentGain = rangeLevelFrom (parameters->range);
        preparedSampleRate = sampleRate;

        // Room for the largest block piece and the largest layout, so the audio thread never
        // has to allocate.
        preparedCopyChannels = juce::jmax (minimumCopyChannels, getTotalNumInputChannels());
        preparedCopySamples = maxSubBlockSize;
        for (auto* b : { &mainInputBuffer, &sidechainInputBuffer })
        {
            b->setSize (preparedCopyChannels, preparedCopySamples, false, true, false);
            b->setSize (0, 0, false, false, true);
        }
        for (auto* b : { &mainInputBufferDouble, &sidechainInputBufferDouble })
        {
            b->setSize (preparedCopyChannels, preparedCopySamples, false, true, false);
            b->setSize (0, 0, false, false, true);
        }

        selfKeyHpf.reset();
        selfKeyLpf.reset();
        extKeyHpf.reset();
        extKeyLpf.reset();
        designKeyFilters (true, true, true);

        // A fresh or restored instance listens to the source its parameter names, and runs
        // reversed exactly when "reverse" is on.
        applyKeySourceFromParameter();
        if (auto* reverse = apvts.getRawParameterValue ("reverse"))
            reverseMode = reverse->load() > 0.5f;

        reportEveryValueToHost();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("PluginProcessor::prepareToPlay exception: " + juce::String (e.what()));
        isAttacking = false;
        isReleasing = false;
        isHolding = false;
        currentGain = 1.0f;
    }
    catch (...)
    {
        juce::Logger::writeToLog ("PluginProcessor::prepareToPlay unknown exception");
        isAttacking = false;
        isReleasing = false;
        isHolding = false;
        currentGain = 1.0f;
    }
}

void PluginProcessor::releaseResources()
{
    try
    {
        const int counter = ++activationCounter;
        quillmarsh::writeLineToStandardError ("PluginProcessor::releaseResources - VST3 DEACTIVATED (Counter: "
                                              + juce::String (counter) + ")");
    }
    catch (...)
    {
    }

    waveformComponent.reset();
    analyzerFFT.reset();

    currentGain = 1.0f;
    sidechainSoloMode = false;
    isAttacking = false;
    isReleasing = false;
    inputLevel = 0.0f;
    outputLevel = 0.0f;

    // Only what tells no one: a host may hold its own locks around this call.
    if (juce::MessageManager::existsAndIsCurrentThread())
        runMessageThreadHousekeeping();
}

void PluginProcessor::resetDSPStateSafely()
{
    if (const auto display = waveformComponent.use())
    {
        display->setIsPlaying (false);
        {
            const juce::ScopedLock sl (display->bufferLock);
            display->forceRepaint();
        }
        quillmarsh::writeLineToStandardError ("PluginProcessor::resetDSPStateSafely - VST3 ACTIVATED - WaveformComponent state reset");
    }
}

//==============================================================================
bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (in != out)
        return false;

    if (in != juce::AudioChannelSet::mono() && in != juce::AudioChannelSet::stereo())
        return false;

    if (getBusCount (true) >= 2)
    {
        const auto sc = layouts.inputBuses.size() >= 2 ? layouts.getChannelSet (true, 1) : juce::AudioChannelSet();
        if (! sc.isDisabled() && sc != juce::AudioChannelSet::mono() && sc != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

//==============================================================================
// Sidechain key source.
void PluginProcessor::applyKeySourceFromParameter()
{
    if (auto* source = apvts.getRawParameterValue ("sidechainSource"))
    {
        const int v = (int) source->load();
        selfKeySolo = v == 0;
        extKeySolo = v == 1;
        busKeySolo = v == 2;
        currentSidechainSource = v;
    }
}

void PluginProcessor::applySidechainSelection (int source)
{
    selfKeySolo = source == 0;
    extKeySolo = source == 1;
    busKeySolo = source == 2;
    currentSidechainSource = source;

    // Only a flag: the display's own timer redraws it, whichever thread called us.
    if (const auto display = waveformComponent.use())
        display->forceRepaint();
}

void PluginProcessor::updateSidechainParameterFromSelection (int source)
{
    const bool previous = updatingSidechainParameter;
    updatingSidechainParameter = true;

    struct Restore
    {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore { updatingSidechainParameter, previous };

    if (auto* param = apvts.getParameter ("sidechainSource"))
    {
        param->beginChangeGesture();
        param->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, param->convertTo0to1 ((float) source)));
        param->endChangeGesture();
    }
}

void PluginProcessor::setSidechainHpfFreq (float hz)
{
    sidechainHpfCutoff = hz;
    designKeyFilters (true, false, false);
}

void PluginProcessor::setSidechainLpfFreq (float hz)
{
    sidechainLpfCutoff = hz;
    designKeyFilters (false, true, false);
}

void PluginProcessor::designKeyFilters (bool highPass, bool lowPass, bool applyNow)
{
    namespace kf = quillmarsh::keyfilter;

    const juce::ScopedLock sl (keyFilterDesignLock);
    const double rate = preparedSampleRate;
    auto set = std::make_unique<KeyFilterSet> (*designedKeyFilters);

    if (highPass)
    {
        set->highPass = kf::makeHighPass<float> (rate, sidechainHpfCutoff.load());
        set->highPassDouble = kf::makeHighPass<double> (rate, sidechainHpfCutoff.load());
    }
    if (lowPass)
    {
        set->lowPass = kf::makeLowPass<float> (rate, sidechainLpfCutoff.load());
        set->lowPassDouble = kf::makeLowPass<double> (rate, sidechainLpfCutoff.load());
    }

    *designedKeyFilters = *set;

    // During activation the audio thread is stopped: the filters take the design at once,
    // and the mailbox keeps the set alive as the one in use.
    if (applyNow)
    {
        selfKeyHpf.coefficients = extKeyHpf.coefficients = set->highPass;
        selfKeyLpf.coefficients = extKeyLpf.coefficients = set->lowPass;
        selfKeyHpfDouble.coefficients = extKeyHpfDouble.coefficients = set->highPassDouble;
        selfKeyLpfDouble.coefficients = extKeyLpfDouble.coefficients = set->lowPassDouble;
        keyFilterMailbox.replaceWhileStopped (std::move (set));
    }
    else
    {
        keyFilterMailbox.post (std::move (set));
    }
}

void PluginProcessor::setAmbienceParameters (const juce::Reverb::Parameters& p)
{
    ambienceParameters = p;
    reverbMailbox.post (std::make_unique<juce::Reverb::Parameters> (p));
}

void PluginProcessor::setAmbienceMode (int mode)
{
    ambienceMode = quillmarsh::ambience::legalMode (mode);
    setAmbienceParameters (quillmarsh::ambience::settingsFor (ambienceMode.load(), quillmarsh::ambience::defaultWetLevel));
}

//==============================================================================
void PluginProcessor::updateParameters()
{
    const float level = rangeLevelFrom (parameters->range);
    isAttacking = false;
    isReleasing = false;
    isHolding = false;
    currentGain = level;
    pendingFaderLevel = level;
    gateResetRequested = true;
}

bool PluginProcessor::hostIsPlaying()
{
    // JUCE's LV2 wrapper hands out a position only in a block that brought the host's
    // time:Position, so there every position is a report of the host's transport.
    return transportMemory.countsAsPlaying (getPlayHead(), wrapperType == wrapperType_LV2);
}

void PluginProcessor::flushAudioThreadLog()
{
    audioThreadLog.flush();
}

void PluginProcessor::runMessageThreadHousekeeping()
{
    audioThreadLog.flush();
    {
        const juce::ScopedLock sl (keyFilterDesignLock);
        keyFilterMailbox.collectRetired();
    }
    reverbMailbox.collectRetired();
}

void PluginProcessor::runMessageThreadWork()
{
    runMessageThreadHousekeeping();

    if (pendingOldBypassClear.exchange (false))
        clearBypassSavedFromHostSwitch();

    const int bypassUpdate = pendingBypassUpdate.exchange (-1);
    if (bypassUpdate >= 0)
        handBypassToEditor (bypassUpdate == 1);

    const int miniModeUpdate = pendingMiniModeUpdate.exchange (-1);
    if (miniModeUpdate >= 0)
        handMiniModeToEditor (miniModeUpdate == 1);

    if (pendingWindowRefresh.exchange (false))
        refreshWaveformWindow();

    // The program's values first: the display update that follows tells of their program.
    if (pendingProgramReport.exchange (false))
        reportProgramValuesToHost();

    if (pendingHostDisplayUpdate.exchange (false))
        updateHostDisplay();

    if (pendingRestoreCallbacks.exchange (false))
    {
        if (themeManager.onThemeChanged)
            themeManager.onThemeChanged (themeManager.theme());
        if (onSoundSettingsRestored)
            onSoundSettingsRestored();
    }
}

void PluginProcessor::refreshWaveformWindow()
{
    if (auto display = waveformComponent.lock())
    {
        const juce::ScopedLock sl (display->bufferLock);
        display->updateWindowSize();
    }
}
