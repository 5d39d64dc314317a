/*
 * Runs the test host as a child process, keeps what it printed, and picks the facts a test needs
 * out of that text; helpers for test folders and float WAV files stand beside it. runTestHost
 * sends both output streams to files, waits until the process ends or goes quiet, and only then
 * loads them into a TestHostRun. The reading methods use those stored lines alone, so they can be
 * called in any order. A host that didn't start leaves no lines, and the reason in errors.
 */
#include "hosts/TestHostRun.h"

#include "helpers/BuildPaths.h"
#include "helpers/TemporaryHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quillmarsh::test
{
namespace
{
// A run is stopped only once it has printed no step for this long: a long run that keeps
// going is never cut short by a busy machine.
constexpr int testHostQuietLimitMs = 120000;
constexpr int floatBits = 32; // JUCE writes 32-bit WAV data as IEEE float
constexpr int summaryErrorLines = 8;
} // namespace

juce::String formatArgument (HostedFormat format)
{
    return format == HostedFormat::vst3 ? "vst3" : "lv2";
}

juce::File builtBundle (HostedFormat format)
{
    return juce::File (format == HostedFormat::vst3 ? build_paths::vst3Bundle() : build_paths::lv2Bundle());
}

std::vector<TestHostRun::Parameter> TestHostRun::parameters() const
{
    std::vector<Parameter> result;
    for (const auto& line : lines)
    {
        if (! line.startsWith ("parameter "))
            continue;
        // The quotes keep a name with spaces in one token, so parameter 3 gain "Output Gain" 0.5
        // gives five fields. They stay in the token, hence unquoted below.
        const auto fields = juce::StringArray::fromTokens (line, " ", "\"");
        if (fields.size() != 5)
            continue;
        result.push_back ({ fields[1].getIntValue(), fields[2], fields[3].unquoted(), fields[4].getFloatValue() });
    }
    return result;
}

std::optional<float> TestHostRun::valueOf (const juce::String& id) const
{
    for (const auto& p : parameters())
        if (p.id == id)
            return p.value;
    return std::nullopt;
}

juce::String TestHostRun::lineStartingWith (const juce::String& prefix) const
{
    for (const auto& line : lines)
        if (line.startsWith (prefix))
            return line;
    return {};
}

std::map<juce::String, juce::String> TestHostRun::heard (const juce::String& step) const
{
    std::map<juce::String, juce::String> result;
    // The space at the end keeps step 1 from also matching the lines of step 10.
    const auto prefix = "heard " + step + " ";
    for (const auto& line : lines)
    {
        if (! line.startsWith (prefix) || line == prefix + "nothing")
            continue;
        const auto fields = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (prefix, false, false), " ", "");
        juce::StringArray folded;
        // Field 0 is the parameter ID, the rest are its events. For begin value=0.2 value=0.4 end,
        // the numbers are cut off and the second value is dropped because the last kept event is
        // one already, which gives begin value end.
        for (int i = 1; i < fields.size(); ++i)
        {
            const auto event = fields[i].upToFirstOccurrenceOf ("=", false, false);
            if (! (event == "value" && folded.size() > 0 && folded[folded.size() - 1] == "value"))
                folded.add (event);
        }
        result[fields[0]] = folded.joinIntoString (" ");
    }
    return result;
}

juce::String TestHostRun::summary() const
{
    auto errorLines = juce::StringArray::fromLines (errors);
    // With 20 lines the first 12 go; with 5 the count is -3, which removes nothing.
    errorLines.removeRange (0, errorLines.size() - summaryErrorLines);
    // The host's own verdict on the state, which it prints rather than logs.
    juce::StringArray verdict;
    for (const auto& line : lines)
        if (line.startsWith ("state mismatch ") || line.startsWith ("state round trip:"))
            verdict.add (line);
    return "test host: " + status.describe() + "\n" + verdict.joinIntoString ("\n", 0) + (verdict.isEmpty() ? "" : "\n")
           + "standard error ends with:\n" + errorLines.joinIntoString ("\n");
}

TestHostRun runTestHost (HostedFormat format, const juce::StringArray& options, const juce::File& folder)
{
    SpawnedProcess::Spec spec;
    spec.arguments = { build_paths::testHost(), formatArgument (format).toStdString(),
                       builtBundle (format).getFullPathName().toStdString() };
    for (const auto& o : options)
        spec.arguments.push_back (o.toStdString());
    spec.standardOutput = folder.getChildFile ("testhost-out.txt");
    spec.standardError = folder.getChildFile ("testhost-err.txt");

    TestHostRun run;
    SpawnedProcess process (spec);
    if (! process.started())
    {
        run.errors = process.startError();
        return run;
    }

    std::optional<ExitStatus> status;
    // Starting at -1 makes the first round run, as a file size is never negative. Each round notes
    // the size and waits up to the quiet limit; another follows only if the file has grown since.
    // Output on standard error alone doesn't count as progress.
    for (juce::int64 printed = -1; ! status && spec.standardOutput.getSize() != printed;)
    {
        printed = spec.standardOutput.getSize();
        status = process.waitForExit (testHostQuietLimitMs);
    }
    run.status = status ? *status : process.stop();
    run.lines = juce::StringArray::fromLines (spec.standardOutput.loadFileAsString());
    run.errors = spec.standardError.loadFileAsString();
    // Added at the end, so summary, which keeps the last lines, still shows it.
    if (! status)
        run.errors << "\n(stopped after printing nothing for a long while)";
    return run;
}

juce::File freshTestFolder (const juce::String& name)
{
    auto folder = TemporaryHome::root().getChildFile ("host-tests").getChildFile (name);
    // Files of an earlier run must not be read as this one's. A second call with the same name
    // empties the folder again.
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

void writeFloatWav (const juce::File& file, const Signal<float>& signal, double sampleRate)
{
    const int channels = (int) signal.size();
    // The first channel sets the length, so every other channel must have at least as many
    // samples.
    const int samples = channels > 0 ? (int) signal[0].size() : 0;
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, signal[(size_t) ch].data(), samples);

    // JUCE opens an existing file at its end, so old contents would stay in front of the new data.
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream == nullptr ? nullptr : wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, floatBits, {}, 0));
    jassert (writer != nullptr);
    if (writer == nullptr)
        return;
    stream.release(); // the writer owns it now
    writer->writeFromAudioSampleBuffer (buffer, 0, samples);
}

Signal<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The true flag has JUCE delete the stream if it can't make a reader from it, so ownership is
    // given up here.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    Signal<float> signal ((size_t) buffer.getNumChannels());
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        signal[(size_t) ch].assign (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());
    return signal;
}
} // namespace quillmarsh::test
