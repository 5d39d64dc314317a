#include "hosts/JackServer.h"

#include "hosts/TestHostRun.h"

#include <unistd.h>

namespace quillmarsh::test
{
namespace
{
constexpr int serverWaitSeconds = 10;
constexpr int serverWaitTimeoutMs = 15000;

// Unique per process and call.
std::string uniqueServerName()
{
    static int counter = 0;
    return "quillmarsh-test-" + std::to_string (::getpid()) + "-" + std::to_string (++counter);
}
} // namespace

std::string JackServer::program (const std::string& name)
{
    return SpawnedProcess::findProgram (name).value_or (std::string());
}

JackServer::JackServer (const juce::File& folder)
{
    const auto jackdPath = program ("jackd"), waitPath = program ("jack_wait");
    if (jackdPath.empty() || waitPath.empty())
    {
        failure = "jackd or jack_wait is missing: install the Debian package jackd2";
        return;
    }

    const auto server = uniqueServerName();
    environment = { "JACK_DEFAULT_SERVER=" + server, "JACK_NO_START_SERVER=1",
                    "HOME=" + folder.getFullPathName().toStdString(),
                    "LV2_PATH=" + builtBundle (HostedFormat::lv2).getParentDirectory().getFullPathName().toStdString() };

    jackd = std::make_unique<SpawnedProcess> (SpawnedProcess::Spec {
        { jackdPath, "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "512" },
        environment, folder.getChildFile ("jackd-out.txt"), folder.getChildFile ("jackd-err.txt") });
    if (! jackd->started())
    {
        failure = jackd->startError();
        return;
    }

    SpawnedProcess waitForServer ({ { waitPath, "-w", "-s", server, "-t", std::to_string (serverWaitSeconds) },
                                    environment, folder.getChildFile ("wait-out.txt"), folder.getChildFile ("wait-err.txt") });
    const auto waited = waitForServer.waitForExit (serverWaitTimeoutMs);
    if (! (waited && waited->succeeded()))
        failure = "the JACK server did not come up: " + folder.getChildFile ("jackd-err.txt").loadFileAsString();
}

JackServer::~JackServer()
{
    if (jackd != nullptr)
        jackd->stop();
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
} // namespace quillmarsh::test
