#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "presets/ABSlotStore.h"
#include "settings/ThemeManager.h"
#include "engine/AudioThreadLog.h"
#include "engine/GateMath.h"
#include "engine/RealtimeMailbox.h"
#include "engine/RealtimeViewLink.h"
#include "engine/TransportState.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class WaveformComponent;
class FFTVisualizer;

// How the A-Gain stage shapes the signal once the fader is open ("L", "S", "O").
enum AGainMode : int
{
    AGainLinear = 0,
    AGainSaturation = 1,
    AGainOverdrive = 2
};

// The ambience reverb setting ("OFF", "S", "M").
enum AmbienceMode : int
{
    AmbienceOff = 0,
    AmbienceSmall = 1,
    AmbienceMedium = 2
};

// Processor settings kept beside each A/B comparison slot.
struct SlotExtras
{
    std::atomic<int> waveformTimeWindow { 1000 };
    bool bypass = false;
    bool reverse = false;
    bool envButtonState = true;
    bool faderButtonState = false;
    bool faderIsAdvanced = false;
    // The name of the preset the slot's settings were (empty: none); message thread only.
    juce::String presetName;
    // The settings were no preset's (the preset they came from had gone).
    bool noPreset = false;
};

namespace CommercialOptimization
{
// Drops the framework's cached typefaces once the message thread is free to do so.
void enableMemoryOptimization();
}

// The plug-in's audio processor: parameters, the gate engine, its feeds to the displays,
// the sidechain key, saved state and the host's program list.
class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    [[nodiscard]] static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Sidechain key source and filters.
    void applySidechainSelection (int source);
    void updateSidechainParameterFromSelection (int source);
    void setSidechainHpfFreq (float hz);
    void setSidechainLpfFreq (float hz);

    // Puts the gate back to rest with the fader at the "range" level, from the next block on.
    void updateParameters();

    // Host programs.
    void registerFactoryPresetsAsNativePresets();

    // Ambience reverb settings, applied by the audio thread at the start of its next block.
    void setAmbienceParameters (const juce::Reverb::Parameters& parameters);
    [[nodiscard]] juce::Reverb::Parameters getAmbienceParameters() const { return ambienceParameters; }
    // An ambience choice ("OFF", "S", "M"): the mode and its reverb settings, whose wet level
    // replaces the one the AMBIENCE knob had set. Message thread.
    void setAmbienceMode (int mode);

    // Writes out log lines that the audio thread queued (message thread).
    void flushAudioThreadLog();

    // Whether the host has the plug-in switched off (LV2's enabled port), which bypasses the
    // sound whatever "bypass" says; any thread may ask.
    [[nodiscard]] bool isSwitchedOffByHost() const noexcept { return switchedOffByHost.load (std::memory_order_relaxed); }

private:
    // Declared before every other member, so it is the last to go: see ~PluginProcessor.
    std::optional<juce::MessageManagerLock> messageThreadHeld;

public:
    // The parameter tree: 35 host parameters addressed by ID.
    juce::AudioProcessorValueTreeState apvts;

    std::atomic<float> currentGain { 1.0f };
    std::atomic<bool> isAttacking { false };
    std::atomic<bool> isReleasing { false };
    double preparedSampleRate = 44100.0;
    int lastSidePanelMode = 0;
    bool faderIsAdvanced = false;
    bool envButtonState = false;
    bool faderButtonState = false;
    // The span the waveform display draws, in ms; the constructor starts it at "timeWindow".
    std::atomic<int> waveformTimeWindow { 0 };
    std::atomic<bool> reverseMode { false };
    std::atomic<bool> sidechainSoloMode { false };
    std::atomic<bool> selfKeySolo { true };
    std::atomic<bool> extKeySolo { false };
    std::atomic<bool> busKeySolo { false };
    juce::AudioBuffer<float> mainInputBuffer;
    juce::AudioBuffer<double> mainInputBufferDouble;
    juce::AudioBuffer<float> sidechainInputBuffer;
    juce::AudioBuffer<double> sidechainInputBufferDouble;
    quillmarsh::RealtimeViewLink<WaveformComponent> waveformComponent;
    std::atomic<int> currentDetectionMode { 1 };
    std::atomic<int> currentSidechainSource { 0 };
    juce::dsp::IIR::Filter<float> selfKeyHpf, selfKeyLpf;
    juce::dsp::IIR::Filter<double> selfKeyHpfDouble, selfKeyLpfDouble;
    juce::dsp::IIR::Filter<float> extKeyHpf, extKeyLpf;
    juce::dsp::IIR::Filter<double> extKeyHpfDouble, extKeyLpfDouble;
    std::atomic<float> sidechainLevelDb { 0.0f };
    std::atomic<float> sidechainHpfCutoff { 20.0f };
    std::atomic<float> sidechainLpfCutoff { 20000.0f };
    std::atomic<bool> sidechainHpfOnly { false };
    std::atomic<bool> sidechainLpfOnly { false };
    std::atomic<bool> sidechainFilterOff { true };
    std::vector<float> rmsRing;
    int rmsRingIndex = 0;
    int rmsRingSize = quillmarsh::gate::rmsRingLength;
    bool autoBufferEnabled = true;
    bool autoDensityEnabled = true;
    // Written by the side panel on the message thread, read when the host saves the state.
    std::atomic<int> currentBufferSize { 256 };
    bool advancedOnlyFlag = false;
    ThemeManager themeManager;
    int currentDensity = 1;
    std::map<juce::String, juce::ValueTree> presetCache;
    juce::CriticalSection nativePresetMutex;
    std::atomic<int> currentProgram { 0 };
    int oversamplingFactor = 1;
    std::atomic<int> aGainMode { AGainLinear };
    std::atomic<int> ambienceMode { AmbienceOff };
    std::atomic<bool> isHolding { false };
    float rampElapsedMs = 0.0f;
    float holdElapsedMs = 0.0f;
    float releaseMs = 0.0f;
    std::atomic<float> inputLevel { 0.0f };
    std::atomic<float> outputLevel { 0.0f };
    std::atomic<float> aGainLevel { 0.0f };
    std::atomic<float> aGainBlend { 0.0f };
    bool aboveThreshold = false;
    std::int64_t aboveThresholdStart = 0;
    std::int64_t meterSampleCount = 0;
    std::atomic<float> lastAboveThresholdMs { 0.0f };
    std::atomic<float> peakHoldLevel { 0.0f };
    int peakHoldCountdown = 0;
    quillmarsh::RealtimeViewLink<FFTVisualizer> analyzerFFT;
    quillmarsh::RealtimeViewLink<FFTVisualizer> sidechainFFT;
    quillmarsh::RealtimeViewLink<FFTVisualizer> popupAnalyzerFFT;
    quillmarsh::RealtimeViewLink<FFTVisualizer> popupSidechainFFT;
    bool busExists = false;
    bool lastBusExists = false;
    bool lastHasValidBuffer = false;
    bool hasValidBuffer = false;
    bool updatingSidechainParameter = false;
    SlotExtras slotAExtras;
    SlotExtras slotBExtras;
    std::atomic<int> activationCounter { 0 };
    juce::Reverb ambienceReverb;

    //==============================================================================
    // Presets and A/B slots (PluginProcessorPresets.cpp). Message thread only.

    // Applies a preset of the library, chosen by name, to the parameters (through the
    // parameter objects, so host, engine and saved state agree) and the editor's settings.
    void loadPreset (const juce::String& presetName);

    // The name of the preset that runs (empty: none), kept here alone: editors read it, and
    // every change that sets what runs names it (a load, a save under a name, undo, A/B, a
    // paste, a host program change, a restored session). It outlives the editor, so a reopened
    // one names it and steps and saves from it. Any thread but the audio thread.
    void setCurrentPresetName (const juce::String& name);
    [[nodiscard]] juce::String getCurrentPresetName() const;
    // What runs is no preset's state (the preset it was is gone): no name is shown for it, not
    // even "Default", which an empty name means for a new instance. A name set later ends it.
    void setRunsNoPreset();
    [[nodiscard]] bool runsNoPreset() const;

    // Capture the current core values and settings into slot A or B of this instance.
    void saveCurrentStateToSlotA();
    void saveCurrentStateToSlotB();

    // Apply slot A or B back; an empty slot changes nothing.
    void loadStateFromSlotA();
    void loadStateFromSlotB();

    // This instance's two slot trees; slotAExtras and slotBExtras hold the settings beside them.
    ABSlotStore abSlots;

    // Brings the open editor's detection switch into line with "detect" during a slot
    // recall; the editor installs it. Called only while an editor is open.
    std::function<void (juce::AudioProcessorEditor&)> onSyncDetectionSwitch;

    // Shows restored ambience and A-Gain settings on the open editor; the editor installs it.
    // Called on the message thread after a restore.
    std::function<void()> onSoundSettingsRestored;
    //==============================================================================

    // Largest number of samples the engine processes in one go; longer host blocks are
    // processed in pieces of this size.
    static constexpr int maxSubBlockSize = 8192;

private:
    // Read by the editor and the state calls, which a host may make from any thread.
    mutable juce::CriticalSection currentPresetNameLock;
    mutable juce::String currentPresetName;
    mutable bool noPresetRuns = false;
    // A program change the host made (on whatever thread, the audio thread too) names its
    // program: the index is left here without a lock and taken up at the next read of the name.
    mutable std::atomic<int> programToName { -1 };
    template <typename T> struct EngineState;
    template <typename T> struct BlockValues;
    struct ParameterHandles;
    struct KeyFilterSet;

    template <typename T>
    void processBlockImpl (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi);
    template <typename T>
    void processSubBlock (juce::AudioBuffer<T>& buffer, int startSample, int numSamples, BlockValues<T>& values);
    template <typename T>
    void processBlockBypassedImpl (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi);
    template <typename T>
    EngineState<T>& engineState() noexcept;

    void applyPendingAudioThreadRequests();
    void designKeyFilters (bool highPass, bool lowPass, bool applyNow);
    void applyKeySourceFromParameter();
    void resetDSPStateSafely();
    void runMessageThreadWork();
    // Shows a bypass change on the open editor's BYPASS button; defined beside createEditor
    // so the processor's own files never include the editor.
    void handBypassToEditor (bool on);
    // Switches the open editor into or out of its mini layout; defined beside createEditor.
    void handMiniModeToEditor (bool mini);
    // Tells the host that the program or the parameters changed, from the message thread and
    // never inside the calling thread's own call; the rest of the work pending then goes too.
    void requestHostDisplayUpdate();
    // Message thread: the host hears the values the last program changes set.
    void reportProgramValuesToHost();
    // Whether the parameter tree (what the engine plays and a saved state holds) has the value
    // the parameter object holds.
    [[nodiscard]] bool treeHolds (const juce::RangedAudioParameter& param) const;
    // A saved state holds the program values that the host and the tree have yet to hear.
    void writeUnheardProgramValues (juce::ValueTree& state) const;
    // Before a restore: the parameter objects take back what the tree holds, so the restored
    // values are the ones that go out.
    void dropUnheardProgramValues();
    // What the message thread must do whenever it runs, before any notification (log lines,
    // retired hand-over objects).
    void runMessageThreadHousekeeping();

    // Host formats (PluginProcessorHosts.cpp). Whether the host's bypass switch reaches the
    // processor as processBlockBypassed calls (LV2's enabled port) rather than as "bypass".
    [[nodiscard]] bool hostBypassIsTheEnabledPort() const noexcept;
    // Audio thread: records a switch of the host's bypass for the message-thread pump.
    void noteHostSwitch (bool switchedOff) noexcept;
    // Message thread: the host switched the plug-in on again with a restored "bypass" that
    // an earlier version saved from the host's switch; it goes off, inside a change gesture.
    void clearBypassSavedFromHostSwitch();
    // After a restore: whether "bypass" may be the host's switch as an earlier version saved it.
    void noteRestoredBypass (bool savedWithOwnBypass);
    // After a restore: the ambience and A-Gain's mode a state carries, held to legal values.
    void restoreSoundSettings (const juce::XmlElement& root);
    // Tells the host every parameter's value, for hosts that learn values only from reports.
    void reportEveryValueToHost();
    const juce::StringArray& programNames();
    void refreshWaveformWindow();
    // Whether the displays run as with a playing transport (a stand-alone app or a host
    // without a transport counts as playing; a host that reports only changes keeps its last
    // report); asked on the audio thread, once per block.
    [[nodiscard]] bool hostIsPlaying();
    // Audio thread, every block, engine or bypassed: records the host's play state and hands
    // it to the display (when one is linked), so its feeds and repaints follow the transport.
    void followHostTransport (WaveformComponent* display);

    std::unique_ptr<ParameterHandles> parameters;
    std::unique_ptr<EngineState<float>> floatEngine;
    std::unique_ptr<EngineState<double>> doubleEngine;

    // Coefficient sets and reverb settings on their way to the audio thread.
    juce::CriticalSection keyFilterDesignLock;
    std::unique_ptr<KeyFilterSet> designedKeyFilters; // the newest design, message side
    quillmarsh::RealtimeMailbox<KeyFilterSet> keyFilterMailbox;
    quillmarsh::RealtimeMailbox<juce::Reverb::Parameters> reverbMailbox;
    juce::Reverb::Parameters ambienceParameters;

    // Requests from other threads that the engine applies at the start of its next block.
    std::atomic<bool> gateResetRequested { false };
    std::atomic<float> pendingFaderLevel { 1.0f };
    std::atomic<float> pendingReleaseRescale { -1.0f };

    // What threads other than the message thread leave for the message-thread pump.
    std::atomic<bool> hostPlaying { false };
    std::atomic<int> pendingBypassUpdate { -1 };
    std::atomic<int> pendingMiniModeUpdate { -1 };
    std::atomic<bool> pendingWindowRefresh { false };
    std::atomic<bool> pendingHostDisplayUpdate { false };
    std::atomic<bool> pendingRestoreCallbacks { false };
    std::atomic<bool> pendingProgramReport { false };
    // The program values (one bit each, "reverse" last) that the last program changes changed.
    std::atomic<juce::uint32> programValuesToReport { 0 };
    // Those of them set, during a host's call on the message thread, in the parameter objects
    // alone: the tree, the engine, the listeners and the host hear of them from the pump.
    std::atomic<juce::uint32> programValuesUnheard { 0 };
    std::atomic<bool> pendingOldBypassClear { false };

    // Audio thread only: whether the last block came while the host had the plug-in off.
    bool hostSwitchedOff = false;
    // The same for other threads (the editor shows it).
    std::atomic<bool> switchedOffByHost { false };
    // A restored "bypass" that is on, from a state of a version that wrote the host's switch
    // into it: it goes off at the host's next switch on, unless the plug-in runs first with
    // the switch on or "bypass" changes.
    std::atomic<bool> restoredBypassMayBeHosts { false };
    // Audio thread only: the host's last report of its transport.
    quillmarsh::engine::TransportMemory transportMemory;

    // Room prepared for the input copies; a block that needs more is not processed.
    int preparedCopyChannels = 0;
    int preparedCopySamples = 0;

    // The host's program list, fixed for the life of the instance once known.
    juce::StringArray programList;

    quillmarsh::AudioThreadLog audioThreadLog;
    std::unique_ptr<juce::Timer> messageThreadPump;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
