/*
 * Runs a JACK server with the dummy driver for a test and drives it through JACK's command-line
 * tools. The constructor takes a lock shared between processes, starts jackd under a name of its
 * own and returns once jack_wait succeeds; otherwise the reason is left in failure, to be checked
 * before anything else is called. Port listing and connecting run the tools in the same
 * environment as jackd, which is how they reach this server. The destructor stops jackd before it
 * gives up the lock.
 */
#include "hosts/JackServer.h"

#include "hosts/TestHostRun.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quillmarsh::test
{
namespace
{
constexpr int serverWaitSeconds = 10;
constexpr int serverWaitTimeoutMs = 15000;
constexpr int toolTimeoutMs = 10000;

// Unique per process and call.
std::string uniqueServerName()
{
    // The process id keeps processes apart, the counter the servers within one: process 4242 gets
    // quillmarsh-test-4242-1, then quillmarsh-test-4242-2.
    static int counter = 0;
    return "quillmarsh-test-" + std::to_string (::getpid()) + "-" + std::to_string (++counter);
}
} // namespace

std::string JackServer::program (const std::string& name)
{
    return SpawnedProcess::findProgram (name).value_or (std::string());
}

JackServer::JackServer (const juce::File& testFolder) : folder (testFolder)
{
    const auto jackdPath = program ("jackd"), waitPath = program ("jack_wait");
    if (jackdPath.empty() || waitPath.empty())
    {
        failure = "jackd or jack_wait is missing: install the Debian package jackd2";
        return;
    }

    // Held until the destructor closes it; another process waits in flock until then. O_CLOEXEC
    // keeps jackd and the tools from inheriting the descriptor, which would hold the lock past
    // that close.
    turn = ::open ("/tmp/quillmarsh-test-jack-servers.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (turn >= 0)
        ::flock (turn, LOCK_EX);

    const auto server = uniqueServerName();
    // Clients that name no server go to this one, and none starts a server by itself when it finds
    // none.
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

    // A loaded machine can take longer than any one wait to start the server: it is waited for
    // as long as jackd runs, and only a jackd that ended has failed.
    for (;;)
    {
        // jack_wait gives up by itself after 10 s, so the 15 s limit below only ends one that
        // hangs.
        SpawnedProcess waitForServer ({ { waitPath, "-w", "-s", server, "-t", std::to_string (serverWaitSeconds) },
                                        environment, folder.getChildFile ("wait-out.txt"), folder.getChildFile ("wait-err.txt") });
        const auto waited = waitForServer.waitForExit (serverWaitTimeoutMs);
        if (waited && waited->succeeded())
            return;
        if (! jackd->isRunning())
            break;
    }
    failure = "the JACK server did not come up: " + folder.getChildFile ("jackd-err.txt").loadFileAsString()
              + folder.getChildFile ("wait-err.txt").loadFileAsString();
}

std::optional<juce::String> JackServer::runTool (const std::vector<std::string>& arguments) const
{
    // Numbered so that no run overwrites another's output within the process: jack-tool-1.txt with
    // jack-tool-1.err.txt, then jack-tool-2.txt.
    static int runs = 0;
    const auto output = folder.getChildFile ("jack-tool-" + juce::String (++runs) + ".txt");
    auto command = arguments;
    command[0] = program (arguments[0]);
    if (command[0].empty())
        return std::nullopt;
    SpawnedProcess tool ({ command, environment, output, output.withFileExtension ("err.txt") });
    const auto ended = tool.waitForExit (toolTimeoutMs);
    if (! (ended && ended->succeeded()))
        return std::nullopt;
    return output.loadFileAsString();
}

juce::StringArray JackServer::ports() const
{
    // A failed jack_lsp gives an empty list, the same as a server without ports, so waitForPort
    // simply asks again.
    juce::StringArray lines;
    if (const auto listed = runTool ({ "jack_lsp" }))
        lines.addLines (*listed);
    lines.removeEmptyStrings();
    return lines;
}

juce::String JackServer::portEndingWith (const juce::String& end) const
{
    for (const auto& port : ports())
        if (port.endsWith (end))
            return port;
    return {};
}

bool JackServer::waitForPort (const juce::String& name, int timeoutMs) const
{
    // The deadline is looked at only after a listing, so even a timeout of 0 checks once for the
    // port.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! ports().contains (name))
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (100);
    }
    return true;
}

bool JackServer::connect (const juce::String& from, const juce::String& to) const
{
    // An empty name, as portEndingWith returns for no match, fails here without running the tool.
    return from.isNotEmpty() && to.isNotEmpty()
           && runTool ({ "jack_connect", from.toStdString(), to.toStdString() }).has_value();
}

JackServer::~JackServer()
{
    if (jackd != nullptr)
        jackd->stop();
    if (turn >= 0)
        ::close (turn); // and with it the lock
}

bool waitForText (const juce::File& file, const juce::String& text, SpawnedProcess& process, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (file.loadFileAsString().contains (text))
            return true;
        // Reads once more, since the process may have written the text between the read above and
        // its end.
        if (! process.isRunning())
            return file.loadFileAsString().contains (text);
        juce::Thread::sleep (50);
    }
    return false;
}
} // namespace quillmarsh::test
