// Debian's jalv, a host that is not built on JUCE, runs the shipped LV2 under a private JACK
// server and lists its controls.

#include "hosts/TestHostRun.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

using namespace quillmarsh::test;

namespace
{
constexpr int serverWaitSeconds = 10;
constexpr int serverWaitTimeoutMs = 15000;
constexpr int jalvReadyTimeoutMs = 20000;
constexpr int jalvExitTimeoutMs = 10000;

// Unique per process and call, so parallel ctest runs never share a JACK server.
std::string uniqueServerName()
{
    static int counter = 0;
    return "quillmarsh-test-" + std::to_string (::getpid()) + "-" + std::to_string (++counter);
}

bool waitForText (const juce::File& file, const juce::String& text, SpawnedProcess& process, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (file.loadFileAsString().contains (text))
            return true;
        if (! process.isRunning())
            return file.loadFileAsString().contains (text);
        juce::Thread::sleep (50);
    }
    return false;
}

TEST (JalvSmoke, RunsTheLv2AndListsItsControls)
{
    std::map<std::string, std::string> programs;
    for (const auto* name : { "jackd", "jack_wait", "jalv" })
    {
        const auto path = SpawnedProcess::findProgram (name);
        ASSERT_TRUE (path.has_value()) << name << " is missing: install the Debian packages jalv and jackd2";
        programs[name] = *path;
    }

    const auto folder = freshTestFolder ("jalv");
    const auto server = uniqueServerName();
    // No client may start a server of its own: it would outlive the test.
    const std::vector<std::string> environment { "JACK_DEFAULT_SERVER=" + server, "JACK_NO_START_SERVER=1",
                                                 "HOME=" + folder.getFullPathName().toStdString(),
                                                 "LV2_PATH=" + builtBundle (HostedFormat::lv2).getParentDirectory().getFullPathName().toStdString() };

    SpawnedProcess jackd ({ { programs["jackd"], "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "512" },
                            environment, folder.getChildFile ("jackd-out.txt"), folder.getChildFile ("jackd-err.txt") });
    ASSERT_TRUE (jackd.started()) << jackd.startError();

    SpawnedProcess waitForServer ({ { programs["jack_wait"], "-w", "-s", server, "-t", std::to_string (serverWaitSeconds) },
                                    environment, folder.getChildFile ("wait-out.txt"), folder.getChildFile ("wait-err.txt") });
    const auto waited = waitForServer.waitForExit (serverWaitTimeoutMs);
    ASSERT_TRUE (waited && waited->succeeded()) << "the JACK server did not come up: "
                                                << folder.getChildFile ("jackd-err.txt").loadFileAsString();

    const auto jalvOut = folder.getChildFile ("jalv-out.txt");
    SpawnedProcess::Spec jalvSpec { { programs["jalv"], "-n", "quillmarsh-smoke", QUILLMARSH_LV2_URI },
                                    environment, jalvOut, folder.getChildFile ("jalv-err.txt") };
    jalvSpec.withStandardInput = true;
    SpawnedProcess jalv (jalvSpec);
    ASSERT_TRUE (jalv.started()) << jalv.startError();

    // jalv shows its prompt once the plug-in runs in the JACK graph.
    ASSERT_TRUE (waitForText (jalvOut, "\n> ", jalv, jalvReadyTimeoutMs))
        << jalvOut.loadFileAsString() << folder.getChildFile ("jalv-err.txt").loadFileAsString();

    // The listing is flushed when jalv leaves at the end of its input.
    ASSERT_TRUE (jalv.writeToStandardInput ("controls\n"));
    jalv.closeStandardInput();
    const auto jalvEnded = jalv.waitForExit (jalvExitTimeoutMs);
    const auto jalvStatus = jalvEnded ? *jalvEnded : jalv.stop();
    jackd.stop();
    EXPECT_TRUE (jalvEnded && jalvStatus.exited) << "jalv: " << jalvStatus.describe();

    const auto listing = jalvOut.loadFileAsString();
    PluginProcessor reference;
    for (auto* p : reference.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->getParameterID();
        EXPECT_TRUE (listing.contains ("_" + id + " = ")) << "jalv does not list \"" << id << "\":\n" << listing;
    }
}
} // namespace
