// QuillmarshTestHost: loads the built VST3 or LV2 through JUCE's plug-in hosting, renders a
// WAV file through it, and prints its parameters, its programs and a state round trip.

#include "CommandLine.h"
#include "HostLock.h"
#include "ParameterMap.h"
#include "PluginLoader.h"
#include "TrafficLog.h"
#include "XInput.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/types.h>

using namespace quillmarsh::testhost;

namespace
{
constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr int outputBitsPerSample = 32; // JUCE writes 32-bit WAV data as IEEE float
constexpr double transportBpm = 120.0;
constexpr float roundTripTolerance = 1.0e-5f;
constexpr int programSettleMs = 300;
constexpr int printedDigits = 7;
constexpr int maximumNameLength = 1024; // whole names; hosts may ask for fewer characters
constexpr int editorOpenSettleMs = 1500;  // the plug-in's editor builds itself in two stages
constexpr int filePollMs = 10;      // --await-file: how often the file is looked for
constexpr int fileGiveUpMs = 60000; // and when it is given up
constexpr int gestureSettleMs = 400;
constexpr int editorScreenMargin = 20; // from the top left of the screen's user area
constexpr int stoppedSettleMs = 2000; // longer than the display's widest window of 1200 ms
constexpr double pulsePeriodSeconds = 0.3; // --pulses: one burst of sine in every period
constexpr double pulseLengthSeconds = 0.1;
// --await-value: how near counts as the value (a parameter's steps), how often and how long it looks.
constexpr float valueTolerance = 1.0e-4f;
constexpr int valuePollMs = 10;
constexpr int valueGiveUpMs = 60000;
constexpr int logPollMs = 2;

// Reports a running (or stopped) transport whose position follows the rendered samples: in
// every block, or only in a block where it changed (as LV2 hosts send time:Position). Read on
// the audio thread while the main thread may stop the transport.
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        const bool nowPlaying = playing.load();
        if (reportsOnlyChanges && lastReported.exchange (nowPlaying ? 1 : 0) == (nowPlaying ? 1 : 0))
            return {};

        PositionInfo info;
        info.setIsPlaying (nowPlaying);
        info.setBpm (transportBpm);
        info.setTimeInSamples (position.load());
        info.setTimeInSeconds ((double) position.load() / sampleRate);
        return info;
    }

    double sampleRate = Options::defaultSampleRate;
    std::atomic<juce::int64> position { 0 };
    std::atomic<bool> playing { true };
    bool reportsOnlyChanges = false;

private:
    mutable std::atomic<int> lastReported { -1 }; // none yet
};

struct Failure
{
    juce::String message;
};

[[nodiscard]] juce::String formatValue (float value)
{
    std::ostringstream s;
    s << std::setprecision (printedDigits) << value;
    return s.str();
}

[[nodiscard]] juce::AudioBuffer<float> readWav (const juce::File& file, double expectedRate)
{
    // The framework's reader takes a stream that is there: a file that cannot be opened is said so.
    auto stream = file.createInputStream();
    if (stream == nullptr)
        throw Failure { "cannot open the WAV file " + file.getFullPathName() + (file.exists() ? "" : ": there is no such file") };
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        throw Failure { "cannot read the WAV file " + file.getFullPathName() };
    if (reader->sampleRate != expectedRate)
        throw Failure { file.getFileName() + " has " + juce::String (reader->sampleRate) + " Hz, not " + juce::String (expectedRate) };

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream == nullptr ? nullptr
                          : wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(),
                                                 outputBitsPerSample, {}, 0));
    if (writer == nullptr)
        throw Failure { "cannot write the WAV file " + file.getFullPathName() };
    stream.release(); // the writer owns it now
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        throw Failure { "cannot write the WAV file " + file.getFullPathName() };
}

[[nodiscard]] juce::AudioChannelSet channelSetFor (int channels)
{
    return juce::AudioChannelSet::canonicalChannelSet (channels);
}

// Bus layout (the sidechain bus only with a key), precision, transport and prepareToPlay.
void prepareInstance (juce::AudioPluginInstance& instance, const Options& options, int mainChannels, int keyChannels,
                      TransportPlayHead& playHead)
{
    auto layout = instance.getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        throw Failure { "the plug-in has no main input or output bus" };
    layout.inputBuses.getReference (0) = channelSetFor (mainChannels);
    layout.outputBuses.getReference (0) = channelSetFor (mainChannels);
    if (layout.inputBuses.size() > 1)
        layout.inputBuses.getReference (1) = keyChannels > 0 ? channelSetFor (keyChannels) : juce::AudioChannelSet::disabled();
    else if (keyChannels > 0)
        throw Failure { "the plug-in has no sidechain bus" };

    bool accepted = instance.setBusesLayout (layout);

    // A plug-in whose sidechain bus cannot be switched off gets silence there, as in a DAW.
    if (! accepted && keyChannels == 0 && layout.inputBuses.size() > 1)
    {
        layout.inputBuses.getReference (1) = instance.getBus (true, 1)->getLastEnabledLayout();
        accepted = instance.setBusesLayout (layout);
    }

    if (! accepted)
        throw Failure { "the plug-in refuses " + juce::String (mainChannels) + " main channels with "
                        + juce::String (keyChannels) + " sidechain channels" };

    if (options.doublePrecision)
    {
        if (! instance.supportsDoublePrecisionProcessing())
            throw Failure { "this plug-in format does not offer double precision processing" };
        instance.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
    }

    playHead.sampleRate = options.sampleRate;
    playHead.position = 0;
    playHead.playing = options.transport != TransportKind::stopped;
    playHead.reportsOnlyChanges = options.transport == TransportKind::rollsThenStops;
    instance.setPlayHead (options.transport == TransportKind::none ? nullptr : &playHead);
    instance.setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    instance.prepareToPlay (options.sampleRate, options.blockSize);
}

// Runs the input (and key) through the plug-in in blocks, as a host's audio callback does.
template <typename T>
[[nodiscard]] juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                               const juce::AudioBuffer<float>& key, int blockSize, TransportPlayHead& playHead)
{
    const int total = input.getNumSamples();
    const int mainChannels = instance.getChannelCountOfBus (true, 0);
    const int keyChannels = instance.getBusCount (true) > 1 ? instance.getChannelCountOfBus (true, 1) : 0;
    const int outChannels = instance.getChannelCountOfBus (false, 0);

    juce::AudioBuffer<float> output (outChannels, total);
    juce::AudioBuffer<T> buffer (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    const auto copyIn = [&] (const juce::AudioBuffer<float>& source, int bus, int channels, int start, int n) {
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* dst = buffer.getWritePointer (instance.getChannelIndexInProcessBlockBuffer (true, bus, ch));
            const auto* src = source.getReadPointer (juce::jmin (ch, source.getNumChannels() - 1));
            for (int i = 0; i < n && start + i < source.getNumSamples(); ++i)
                dst[i] = static_cast<T> (src[start + i]);
        }
    };

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        copyIn (input, 0, mainChannels, start, n);
        if (keyChannels > 0 && key.getNumChannels() > 0)
            copyIn (key, 1, keyChannels, start, n);

        midi.clear();
        instance.processBlock (buffer, midi);
        playHead.position += n;

        for (int ch = 0; ch < outChannels; ++ch)
        {
            const auto* src = buffer.getReadPointer (instance.getChannelIndexInProcessBlockBuffer (false, 0, ch));
            auto* dst = output.getWritePointer (ch, start);
            for (int i = 0; i < n; ++i)
                dst[i] = static_cast<float> (src[i]);
        }
    }
    return output;
}

[[nodiscard]] juce::AudioBuffer<float> renderWithPrecision (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                                            const juce::AudioBuffer<float>& key, const Options& options,
                                                            TransportPlayHead& playHead)
{
    return options.doublePrecision ? render<double> (instance, input, key, options.blockSize, playHead)
                                   : render<float> (instance, input, key, options.blockSize, playHead);
}

// One silent block: LV2 plug-ins report their parameter values to the host only from run().
void settle (juce::AudioPluginInstance& instance, const Options& options, TransportPlayHead& playHead)
{
    juce::AudioBuffer<float> silence (instance.getChannelCountOfBus (true, 0), options.blockSize);
    silence.clear();
    juce::ignoreUnused (renderWithPrecision (instance, silence, {}, options, playHead));
}

void applySettings (const ParameterLayoutTable& layout, const ParameterMap& map, const Options& options, HostLock* hostLock)
{
    for (const auto& s : options.settings)
    {
        const int index = layout.indexOf (s.id);
        if (index < 0)
            throw Failure { "unknown parameter ID \"" + s.id + "\"" };

        const auto& range = layout[index].getNormalisableRange();
        if (s.value < range.start || s.value > range.end)
            throw Failure { "value " + formatValue (s.value) + " is outside the range of \"" + s.id + "\"" };

        callIntoPlugin (hostLock, "parameter set", [&] { map.setValue (index, s.value); });
    }
}

void printParameters (const ParameterLayoutTable& layout, const ParameterMap& map)
{
    for (int i = 0; i < layout.size(); ++i)
        std::cout << "parameter " << i << " " << layout[i].getParameterID() << " \""
                  << map.hosted (i).getName (maximumNameLength) << "\" " << formatValue (map.valueOf (i)) << "\n";
}

void printPrograms (juce::AudioPluginInstance& instance)
{
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        std::cout << "program " << i << " " << instance.getProgramName (i) << "\n";
}

// Whether two readings of a parameter agree, as the state round trip judges them.
[[nodiscard]] bool sameValue (float before, float after)
{
    return std::abs (before - after) <= roundTripTolerance * juce::jmax (1.0f, std::abs (before));
}

// A fresh instance holding the state the given instance saves now, with the values its host sees.
struct RestoredCopy
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<ParameterMap> map;
    TransportPlayHead playHead;
};

[[nodiscard]] std::unique_ptr<RestoredCopy> restoreIntoFreshInstance (PluginLoader& loader, const ParameterLayoutTable& layout,
                                                                      const Options& options, juce::AudioPluginInstance& instance,
                                                                      int mainChannels, int keyChannels)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);

    juce::String error;
    auto copy = std::make_unique<RestoredCopy>();
    copy->instance = loader.createInstance (options.sampleRate, options.blockSize, error);
    if (copy->instance == nullptr)
        throw Failure { "cannot create a second instance: " + error };

    prepareInstance (*copy->instance, options, mainChannels, keyChannels, copy->playHead);
    copy->instance->setStateInformation (state.getData(), (int) state.getSize());
    settle (*copy->instance, options, copy->playHead);

    copy->map = std::make_unique<ParameterMap> (layout, options.format, *copy->instance);
    if (! copy->map->isValid())
        throw Failure { copy->map->getError() };
    return copy;
}

// A plug-in reports values it changed itself (a program) from its own message thread, in its own
// time: the host's loop runs until it has heard every value the plug-in's state holds, and gives
// up only after a long while (the comparison then tells which values never came).
void awaitHostHearsState (const ParameterLayoutTable& layout, const ParameterMap& map, const ParameterMap& restored)
{
    const auto agrees = [&] {
        for (int i = 0; i < layout.size(); ++i)
            if (! sameValue (map.valueOf (i), restored.valueOf (i)))
                return false;
        return true;
    };
    for (int waited = 0; ! agrees() && waited < valueGiveUpMs; waited += valuePollMs)
        pumpMessages (valuePollMs);
}

// Compares every parameter the host sees with those of the fresh instance restored from the state.
[[nodiscard]] bool compareWithRestored (const ParameterLayoutTable& layout, const ParameterMap& map, RestoredCopy& copy)
{
    int differing = 0;
    for (int i = 0; i < layout.size(); ++i)
    {
        const float before = map.valueOf (i);
        const float after = copy.map->valueOf (i);
        std::cout << "restored " << layout[i].getParameterID() << " " << formatValue (after) << "\n";
        if (! sameValue (before, after))
        {
            ++differing;
            std::cout << "state mismatch " << layout[i].getParameterID() << " " << formatValue (before) << " "
                      << formatValue (after) << "\n";
        }
    }
    copy.map.reset();
    copy.instance->releaseResources();

    if (differing == 0)
        std::cout << "state round trip: all " << layout.size() << " parameters match\n";
    else
        std::cout << "state round trip: " << differing << " of " << layout.size() << " parameters differ\n";
    return differing == 0;
}

// Damages a state block: truncates it, flips bits in it or replaces its body with noise.
void damage (juce::MemoryBlock& block, int round, juce::Random& random)
{
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    switch (round % 3)
    {
        case 0:
            block.setSize ((size_t) random.nextInt ((int) block.getSize() + 1));
            break;
        case 1:
            for (int flip = 0; flip < 8 && block.getSize() > 0; ++flip)
                bytes[random.nextInt ((int) block.getSize())] ^= (juce::uint8) (1 << random.nextInt (8));
            break;
        default:
            for (size_t i = juce::jmin<size_t> (8, block.getSize()); i < block.getSize(); ++i)
                bytes[i] = (juce::uint8) random.nextInt (256);
            break;
    }
}

// JUCE's LV2 host keeps a plug-in's state as Turtle text around the plug-in's own block
// (JUCE's base-64 form, "size.characters"). Only that block is damaged: a broken Turtle
// document would test the host's parser, not the plug-in.
juce::MemoryBlock damageLv2State (const juce::MemoryBlock& hostState, int round, juce::Random& random)
{
    const auto text = hostState.toString();
    const int key = text.indexOf ("StateString");
    const int open = key >= 0 ? text.indexOfChar (key, '"') : -1;
    const int close = open >= 0 ? text.indexOfChar (open + 1, '"') : -1;
    if (close < 0)
        return hostState;

    juce::MemoryBlock inner;
    inner.fromBase64Encoding (text.substring (open + 1, close));
    damage (inner, round, random);
    const auto damaged = text.substring (0, open + 1) + inner.toBase64Encoding() + text.substring (close);
    return { damaged.toRawUTF8(), damaged.getNumBytesAsUTF8() };
}

// The plug-in's own state block ("VC2!", length, text, zero byte) with other text, keeping
// whatever the format's wrapper stored behind it.
juce::MemoryBlock withStateText (const juce::MemoryBlock& pluginBlock, const juce::String& text)
{
    constexpr int headerBytes = 8;
    const auto* bytes = static_cast<const char*> (pluginBlock.getData());
    if (pluginBlock.getSize() < (size_t) headerBytes)
        throw Failure { "the plug-in's state block is too short" };

    const auto oldLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto restAt = juce::jmin (pluginBlock.getSize(), headerBytes + oldLength + 1);

    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write (bytes, 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.write (bytes + restAt, pluginBlock.getSize() - restAt);
    out.flush();
    return block;
}

// Hands the plug-in the given XML text as its saved state, inside the container its format's
// host keeps around the plug-in's own block.
void restoreStateText (juce::AudioPluginInstance& instance, const Options& options)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto text = options.stateText.loadFileAsString();

    juce::MemoryBlock replaced;
    if (options.format == PluginFormatKind::vst3)
    {
        auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
        juce::MemoryBlock inner;
        if (component == nullptr || ! inner.fromBase64Encoding (component->getAllSubText()))
            throw Failure { "the host's VST3 state has no component block" };
        component->deleteAllTextElements();
        component->addTextElement (withStateText (inner, text).toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (*head, replaced);
    }
    else
    {
        const auto turtle = hostState.toString();
        const int key = turtle.indexOf ("StateString");
        const int open = key >= 0 ? turtle.indexOfChar (key, '"') : -1;
        const int close = open >= 0 ? turtle.indexOfChar (open + 1, '"') : -1;
        juce::MemoryBlock inner;
        if (close < 0 || ! inner.fromBase64Encoding (turtle.substring (open + 1, close)))
            throw Failure { "the host's LV2 state has no plug-in block" };
        const auto changed = turtle.substring (0, open + 1) + withStateText (inner, text).toBase64Encoding() + turtle.substring (close);
        replaced = { changed.toRawUTF8(), changed.getNumBytesAsUTF8() };
    }

    instance.setStateInformation (replaced.getData(), (int) replaced.getSize());
    std::cout << "state text restored: " << options.stateText.getFileName() << "\n";
}

// A host's session file: the host's state block as it is, written by one run and restored
// by another, so a state crosses from one process to the next.
void saveHostState (juce::AudioPluginInstance& instance, const juce::File& file)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    if (! file.replaceWithData (state.getData(), state.getSize()))
        throw Failure { "cannot write the state to " + file.getFullPathName() };
    std::cout << "state saved: " << file.getFileName() << " " << (int) state.getSize() << " bytes\n";
}

void restoreHostState (juce::AudioPluginInstance& instance, const juce::File& file)
{
    juce::MemoryBlock state;
    if (! file.loadFileAsData (state) || state.isEmpty())
        throw Failure { "cannot read a state from " + file.getFullPathName() };
    instance.setStateInformation (state.getData(), (int) state.getSize());
    std::cout << "state restored: " << file.getFileName() << "\n";
}

// Hands the plug-in damaged copies of its own state, processing a block after each: a
// plug-in must survive whatever a damaged session file holds.
void fuzzState (juce::AudioPluginInstance& instance, const Options& options, TransportPlayHead& playHead)
{
    juce::MemoryBlock good;
    instance.getStateInformation (good);
    juce::Random random (options.stateFuzzRounds);

    juce::AudioBuffer<float> block (instance.getChannelCountOfBus (true, 0), options.blockSize);
    for (int round = 0; round < options.stateFuzzRounds; ++round)
    {
        juce::MemoryBlock damaged (good);
        if (options.format == PluginFormatKind::lv2)
            damaged = damageLv2State (good, round, random);
        else
            damage (damaged, round, random);
        instance.setStateInformation (damaged.getData(), (int) damaged.getSize());

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, random.nextFloat() - 0.5f);
        juce::ignoreUnused (renderWithPrecision (instance, block, {}, options, playHead));
    }
    std::cout << "state fuzz: " << options.stateFuzzRounds << " damaged states survived\n";
}

void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! image.isValid() || ! stream.openedOk() || ! png.writeImageToStream (image, stream))
        throw Failure { "cannot write the screen under the editor to " + file.getFullPathName() };
}

// The host's own switch, as a host's on/off button sets it while audio runs.
void switchHostBypass (juce::AudioPluginInstance& instance, bool off)
{
    auto* bypass = instance.getBypassParameter();
    if (bypass == nullptr)
        throw Failure { "the plug-in offers the host no bypass switch" };
    bypass->setValue (off ? 1.0f : 0.0f);
}

// The processes that --stop-process stopped: each goes on again when the run ends, however it ends.
class StoppedProcesses
{
public:
    StoppedProcesses() = default;
    ~StoppedProcesses()
    {
        for (const auto id : ids)
            ::kill (id, SIGCONT);
    }

    // Stops the process, or lets it go on; false when it cannot be signalled.
    [[nodiscard]] bool signal (int id, bool stop)
    {
        if (::kill (id, stop ? SIGSTOP : SIGCONT) != 0)
            return false;
        if (stop)
            ids.insert (id);
        else
            ids.erase (id);
        return true;
    }

private:
    std::set<pid_t> ids;

    JUCE_DECLARE_NON_COPYABLE (StoppedProcesses)
};

// Runs the host's loop until it hears the parameter at the step's value; a failure after a long while.
void awaitValue (const ParameterMap& map, int index, const InputStep& step)
{
    const auto heardIt = [&] {
        return std::abs (map.valueOf (index) - step.value) <= valueTolerance * juce::jmax (1.0f, std::abs (step.value));
    };
    for (int waited = 0; ! heardIt(); waited += valuePollMs)
    {
        if (waited >= valueGiveUpMs)
            throw Failure { step.text + " stayed at " + formatValue (map.valueOf (index)) + ", never " + formatValue (step.value) };
        pumpMessages (valuePollMs);
    }
}

// Runs the host's loop until the plug-in's log, this process's standard error, holds more lines
// with the step's text than the count given, and gives the new count; a failure after a long while.
[[nodiscard]] int awaitLogLine (const InputStep& step, int seen)
{
    std::cerr.flush();
    const juce::File log ("/proc/self/fd/2");
    const auto count = [&] {
        int lines = 0;
        for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
            lines += line.contains (step.text) ? 1 : 0;
        return lines;
    };
    for (int waited = 0;; waited += logPollMs)
    {
        if (const int now = count(); now > seen)
            return now;
        if (waited >= valueGiveUpMs)
            throw Failure { "the plug-in never logged \"" + step.text + "\" again" };
        pumpMessages (logPollMs);
    }
}

// Without a window manager the X server refuses some window properties; that is no failure.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

// Opens the plug-in's editor as a host does, inside the screen whatever its size, so that
// pointer events in the editor land on it.
[[nodiscard]] std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& instance,
                                                                      std::optional<juce::Point<int>> at)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return nullptr;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int>();
    editor->setTopLeftPosition (area.getTopLeft() + at.value_or (juce::Point<int> (editorScreenMargin, editorScreenMargin)));
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->toFront (false);
    pumpMessages (editorOpenSettleMs);

    // JUCE's LV2 hosting now and then leaves the plug-in's window inside a frame of one pixel
    // until that window changes size; a one-pixel change and back lets the frame follow.
    const auto opened = editor->getBounds();
    editor->setSize (opened.getWidth(), opened.getHeight() + 1);
    pumpMessages (gestureSettleMs);
    editor->setBounds (opened);
    pumpMessages (gestureSettleMs);
    return editor;
}

// The host's index of the program shown under the name (hosts order an LV2's presets their own way).
[[nodiscard]] std::optional<int> programNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        if (instance.getProgramName (i) == name)
            return i;
    return std::nullopt;
}

// A lane in Play: before every block the host writes the parameter as its automation does,
// moving by a step each block and back to its start every few seconds (a flat lane with no
// step). Started on the main thread, written on the audio thread.
class HostLane
{
public:
    void start (int layoutIndex, float value, float step)
    {
        index = -1;
        from = value;
        perBlock = step;
        blocks = 0;
        index = layoutIndex;
    }

    void writeBeforeBlock (const ParameterMap& map)
    {
        if (const int lane = index.load(); lane >= 0)
            map.setValue (lane, from.load() + perBlock.load() * (float) (blocks++ % blocksPerSweep));
    }

private:
    static constexpr int blocksPerSweep = 400;
    std::atomic<int> index { -1 };
    std::atomic<float> from { 0.0f }, perBlock { 0.0f };
    std::atomic<int> blocks { 0 };
};

// Opens the plug-in's editor as a host does while another thread keeps processing audio,
// performs the input steps on it, and closes it again.
void runEditorSession (juce::AudioPluginInstance& instance, const Options& options, int mainChannels, TransportPlayHead& playHead,
                       const ParameterLayoutTable& layout, const ParameterMap& map, HostLock* hostLock)
{
    XSetErrorHandler (ignoreXErrors);
    std::unique_ptr<XInput> input;
    try
    {
        input = std::make_unique<XInput>();
    }
    catch (const std::exception& e)
    {
        throw Failure { e.what() };
    }

    // Listening starts before the editor opens: opening it must tell the host nothing.
    std::unique_ptr<TrafficLog> traffic;
    if (options.logTraffic)
        traffic = std::make_unique<TrafficLog> (layout, map);

    std::atomic<bool> playing { true };
    std::atomic<bool> sounding { true };
    HostLane lane;
    std::thread audio ([&] {
        // One channel for every input and output of every bus: an LV2 instance's key bus is
        // always on, and a channel missing here would reach the plug-in as a null port.
        juce::AudioBuffer<float> block (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()),
                                        options.blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        juce::int64 rendered = 0;
        const auto pulsePeriod = (juce::int64) (pulsePeriodSeconds * options.sampleRate);
        const auto pulseLength = (juce::int64) (pulseLengthSeconds * options.sampleRate);
        const auto blockMs = (int) std::ceil (1000.0 * options.blockSize / options.sampleRate);
        while (playing.load())
        {
            block.clear();
            for (int i = 0; i < options.blockSize && sounding.load(); ++i, ++rendered, phase += 0.05)
            {
                if (options.pulses && rendered % pulsePeriod >= pulseLength)
                    continue;
                for (int ch = 0; ch < mainChannels; ++ch)
                    block.setSample (instance.getChannelIndexInProcessBlockBuffer (true, 0, ch), i, (float) (0.5 * std::sin (phase)));
            }
            lane.writeBeforeBlock (map);
            instance.processBlock (block, midi);
            playHead.position += options.blockSize;
            std::this_thread::sleep_for (std::chrono::milliseconds (blockMs));
        }
    });
    const auto stopAudio = [&] {
        playing = false;
        audio.join();
    };

    auto editor = openEditor (instance, options.editorAt);
    if (editor == nullptr)
    {
        stopAudio();
        throw Failure { "the plug-in opened no editor" };
    }
    std::cout << "editor " << editor->getWidth() << "x" << editor->getHeight() << "\n";
    if (traffic != nullptr)
        traffic->printAndClear ("0");

    // Stopped with silence behind: a display that kept running would scroll it in.
    bool transportStopped = false;
    const auto stopTransport = [&] {
        playHead.playing = false;
        sounding = false;
        transportStopped = true;
        pumpMessages (stoppedSettleMs);
    };

    int stepNumber = 0;
    std::map<juce::String, int> logLinesSeen;
    StoppedProcesses stopped;
    for (const auto& step : options.steps)
    {
        ++stepNumber;
        if (step.kind == InputStep::Kind::closeEditor)
        {
            editor.reset();
        }
        else if (step.kind == InputStep::Kind::stopProcess || step.kind == InputStep::Kind::continueProcess)
        {
            if (! stopped.signal (step.processId, step.kind == InputStep::Kind::stopProcess))
            {
                editor.reset();
                stopAudio();
                throw Failure { "cannot signal process " + juce::String (step.processId) };
            }
        }
        else if (step.kind == InputStep::Kind::awaitLog)
        {
            try
            {
                logLinesSeen[step.text] = awaitLogLine (step, logLinesSeen[step.text]);
            }
            catch (const Failure&)
            {
                editor.reset();
                stopAudio();
                throw;
            }
        }
        else if (step.kind == InputStep::Kind::stopTransport)
        {
            stopTransport();
        }
        else if (step.kind == InputStep::Kind::hostOff || step.kind == InputStep::Kind::hostOn
                 || step.kind == InputStep::Kind::grab)
        {
            try
            {
                if (step.kind != InputStep::Kind::grab)
                    switchHostBypass (instance, step.kind == InputStep::Kind::hostOff);
                else if (editor == nullptr)
                    throw Failure { "grab needs an open editor" };
                else
                    writePng (input->grabOnceDrawn (editor->getScreenBounds()), juce::File (step.text));
            }
            catch (const Failure&)
            {
                editor.reset();
                stopAudio();
                throw;
            }
        }
        else if (step.kind == InputStep::Kind::hostProgram)
        {
            const auto program = programNamed (instance, step.text);
            if (! program)
            {
                editor.reset();
                stopAudio();
                throw Failure { "there is no program named " + step.text };
            }
            chooseProgram (instance, options.format, *program, hostLock);
        }
        else if (step.kind == InputStep::Kind::restoreState || step.kind == InputStep::Kind::hostWrite
                 || step.kind == InputStep::Kind::hostLane || step.kind == InputStep::Kind::awaitValue)
        {
            try
            {
                if (step.kind == InputStep::Kind::restoreState)
                {
                    restoreHostState (instance, juce::File (step.text));
                }
                else
                {
                    const int index = layout.indexOf (step.text);
                    if (index < 0)
                        throw Failure { "unknown parameter ID \"" + step.text + "\"" };
                    if (step.kind == InputStep::Kind::hostWrite)
                        callIntoPlugin (hostLock, "parameter set", [&] { map.setValue (index, step.value); });
                    else if (step.kind == InputStep::Kind::hostLane)
                        lane.start (index, step.value, step.toValue);
                    else
                        awaitValue (map, index, step);
                }
            }
            catch (const Failure&)
            {
                editor.reset();
                stopAudio();
                throw;
            }
        }
        else if (step.kind == InputStep::Kind::awaitFile)
        {
            // The editor keeps running while another program changes what it shows.
            for (int waited = 0; ! juce::File (step.text).exists(); waited += filePollMs)
            {
                if (waited >= fileGiveUpMs)
                {
                    editor.reset();
                    stopAudio();
                    throw Failure { "no file " + step.text + " came" };
                }
                pumpMessages (filePollMs);
            }
        }
        else if (step.kind == InputStep::Kind::reopenEditor)
        {
            if (editor == nullptr)
                editor = openEditor (instance, options.editorAt);
            if (editor == nullptr)
            {
                stopAudio();
                throw Failure { "the plug-in opened no editor the second time" };
            }
        }
        else
        {
            try
            {
                input->perform (step, editor.get());
            }
            catch (const std::exception& e)
            {
                editor.reset();
                stopAudio();
                throw Failure { e.what() };
            }
        }
        pumpMessages (options.stepSettleMs);
        // Flushed, so a caller sees each step done while the run goes on.
        std::cout << describe (step) << std::endl;
        if (traffic != nullptr)
            traffic->printAndClear (juce::String (stepNumber));
    }

    juce::Image screen;
    if (editor != nullptr)
    {
        // The host's window follows the size the editor asks for (mini mode).
        std::cout << "editor after gestures " << editor->getWidth() << "x" << editor->getHeight() << "\n";
        if (options.transport == TransportKind::rollsThenStops && ! transportStopped)
        {
            stopTransport();
            std::cout << "transport stopped\n";
        }
        if (options.screenshot != juce::File())
        {
            pumpMessages (gestureSettleMs); // the displays draw what the gestures and the audio changed
            screen = input->grabOnceDrawn (editor->getScreenBounds());
        }
    }

    editor.reset();
    pumpMessages (gestureSettleMs);
    stopAudio();
    std::cout << "editor closed\n";
    if (traffic != nullptr)
        traffic->printAndClear ("close");

    if (options.screenshot != juce::File())
    {
        writePng (screen, options.screenshot);
        std::cout << "screenshot " << screen.getWidth() << "x" << screen.getHeight() << "\n";
    }
}

[[nodiscard]] int run (const Options& options)
{
    const ParameterLayoutTable layout;
    PluginLoader loader (options.format, options.plugin);

    juce::String error;
    auto instance = loader.createInstance (options.sampleRate, options.blockSize, error);
    if (instance == nullptr)
        throw Failure { "cannot load the plug-in: " + error };

    juce::AudioBuffer<float> input, key;
    if (! options.printOnly)
    {
        input = readWav (options.input, options.sampleRate);
        if (options.sidechain != juce::File())
            key = readWav (options.sidechain, options.sampleRate);
    }

    const int mainChannels = options.printOnly ? instance->getChannelCountOfBus (true, 0) : input.getNumChannels();
    const int keyChannels = key.getNumChannels();

    TransportPlayHead playHead;
    prepareInstance (*instance, options, mainChannels, keyChannels, playHead);

    const ParameterMap map (layout, options.format, *instance);
    if (! map.isValid())
        throw Failure { map.getError() };

    std::unique_ptr<HostLock> hostLock;
    if (options.hostLock)
        hostLock = std::make_unique<HostLock> (*instance, options.format == PluginFormatKind::lv2 ? instance->getBypassParameter() : nullptr);

    // After prepareToPlay, so every format applies them at the same point: before the first block.
    auto program = options.program;
    if (options.programName.isNotEmpty())
    {
        program = programNamed (*instance, options.programName);
        if (! program)
            throw Failure { "there is no program named " + options.programName };
    }
    if (program)
    {
        if (*program >= instance->getNumPrograms())
            throw Failure { "there is no program " + juce::String (*program) };
        std::unique_ptr<TrafficLog> traffic;
        if (options.logTraffic)
            traffic = std::make_unique<TrafficLog> (layout, map);
        chooseProgram (*instance, options.format, *program, hostLock.get());

        // A plug-in may report the program's values to its host from the message loop, as it
        // would in a DAW; let those reports arrive before anything reads the values.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (programSettleMs);
        if (traffic != nullptr)
            traffic->printAndClear ("program");
    }
    applySettings (layout, map, options, hostLock.get());
    if (options.hostBypass)
    {
        switchHostBypass (*instance, true);
        std::cout << "host bypass: on\n";
    }
    if (options.restoreState != juce::File())
    {
        restoreHostState (*instance, options.restoreState);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (programSettleMs);
    }
    if (options.stateText != juce::File())
    {
        // The settings reach some formats only with the next block: they go first.
        settle (*instance, options, playHead);
        restoreStateText (*instance, options);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (programSettleMs);
    }

    if (options.openEditor)
    {
        runEditorSession (*instance, options, mainChannels, playHead, layout, map, hostLock.get());
        settle (*instance, options, playHead);
    }
    if (options.printOnly)
    {
        settle (*instance, options, playHead);
    }
    else
    {
        const auto output = renderWithPrecision (*instance, input, key, options, playHead);
        writeWav (options.output, output, options.sampleRate);

        // An LV2 plug-in answers the host's switch from its own message thread, and its
        // answer reaches the host with the next block.
        if (options.hostBypass)
        {
            juce::Thread::sleep (programSettleMs);
            settle (*instance, options, playHead);
        }
    }

    if (options.hostBypass && options.hostSwitchOn)
    {
        instance->getBypassParameter()->setValue (0.0f);
        std::cout << "host bypass: off\n";
        settle (*instance, options, playHead);
        juce::Thread::sleep (programSettleMs);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (programSettleMs);
        settle (*instance, options, playHead);
    }

    if (options.saveState != juce::File())
        saveHostState (*instance, options.saveState);

    // The values are read once the host has heard them all; then the saved state must hold each one.
    auto restored = restoreIntoFreshInstance (loader, layout, options, *instance, mainChannels, keyChannels);
    awaitHostHearsState (layout, map, *restored->map);
    printParameters (layout, map);
    printPrograms (*instance);
    const bool stateMatches = compareWithRestored (layout, map, *restored);
    restored.reset();
    if (options.stateFuzzRounds > 0)
        fuzzState (*instance, options, playHead);
    instance->releaseResources();
    std::cout.flush();
    return stateMatches ? exitSuccess : exitFailure;
}
} // namespace

int main (int argc, char* argv[])
{
    // The plug-ins this host loads ask no notice server off this machine, unless told where.
    ::setenv ("QUILLMARSH_MESSAGE_SERVER", "off", 0);

    // The hosting code needs a message manager on this thread.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseCommandLine (arguments);
    if (parsed.error.isNotEmpty())
    {
        std::cerr << "error: " << parsed.error << "\n" << usageText();
        return exitUsage;
    }

    try
    {
        return run (parsed.options);
    }
    catch (const Failure& failure)
    {
        std::cout.flush();
        std::cerr << "error: " << failure.message << "\n";
        return exitFailure;
    }
}
