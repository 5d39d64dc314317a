/*
 * Starts an Xvfb on a free display number and points DISPLAY at it until the object is destroyed.
 * The constructor tries numbers in turn, and takes a server only once its lock file names the
 * process just started and its socket accepts a connection. It returns with either a running
 * server or a reason in failure.
 */
#include "hosts/OwnDisplay.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillmarsh::test
{
namespace
{
constexpr int firstNumber = 400;
constexpr int numbersToTry = 200;
constexpr int startWaitMs = 30000;
constexpr int startPollMs = 10;

// Xvfb writes its process ID into its display number's lock file once it holds the number.
[[nodiscard]] bool holdsNumber (int number, pid_t pid)
{
    const auto lock = juce::File ("/tmp/.X" + juce::String (number) + "-lock");
    // The file pads the number with blanks, hence the trim. A missing file reads as 0, which
    // matches no server started here.
    return lock.loadFileAsString().trim().getIntValue() == (int) pid;
}

// A server takes clients once its socket accepts a connection: it holds its number before that.
[[nodiscard]] bool acceptsClients (int number)
{
    const auto path = "/tmp/.X11-unix/X" + std::to_string (number);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf (address.sun_path, sizeof (address.sun_path), "%s", path.c_str());
    // Close-on-exec keeps the probe socket out of programs started meanwhile.
    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    close (fd);
    return connected;
}
} // namespace

OwnDisplay::OwnDisplay (int width, int height, const juce::File& folder)
{
    const auto program = SpawnedProcess::findProgram ("Xvfb");
    if (! program)
    {
        failure = "Xvfb is missing: install the Debian package xvfb";
        return;
    }

    // Tests run many at once: each tries numbers from its own start until it holds one.
    const int start = firstNumber + (int) (getpid() % numbersToTry);
    for (int attempt = 0; attempt < numbersToTry && server == nullptr; ++attempt)
    {
        // Wraps within 400 to 599: process 12345 starts at 545, and its attempt 55 gives 400 +
        // (145 + 55) % 200 = 400.
        const int number = firstNumber + (start - firstNumber + attempt) % numbersToTry;
        // With -noreset the server does not reset when its last client leaves, as the connection
        // probe does at once.
        auto candidate = std::make_unique<SpawnedProcess> (SpawnedProcess::Spec {
            { *program, ":" + std::to_string (number), "-screen", "0",
              std::to_string (width) + "x" + std::to_string (height) + "x24", "-nolisten", "tcp", "-noreset" },
            {},
            folder.getChildFile ("xvfb-out.txt"),
            folder.getChildFile ("xvfb-err.txt") });
        // A program that cannot be started would fail on the other numbers too, so the search
        // ends.
        if (! candidate->started())
        {
            failure = candidate->startError();
            return;
        }
        // A server that finds its number taken exits, which ends the wait early and moves on to
        // the next number.
        for (int waited = 0; waited < startWaitMs && candidate->isRunning(); waited += startPollMs)
        {
            // The lock is checked first, since another test's server could answer on this socket.
            if (holdsNumber (number, candidate->processId()) && acceptsClients (number))
            {
                server = std::move (candidate);
                break;
            }
            juce::Thread::sleep (startPollMs);
        }
        if (server == nullptr)
            candidate->stop();
        else
        {
            // The old value is copied before setenv, which may invalidate the pointer.
            const auto* current = std::getenv ("DISPLAY");
            hadPrevious = current != nullptr;
            previous = hadPrevious ? juce::String (current) : juce::String();
            setenv ("DISPLAY", (":" + juce::String (number)).toRawUTF8(), 1);
        }
    }
    if (server == nullptr)
        failure = "no Xvfb of " + juce::String (width) + "x" + juce::String (height) + " could start";
}

OwnDisplay::~OwnDisplay()
{
    if (server == nullptr)
        return;
    // An unset DISPLAY is put back as unset, not as an empty one.
    if (hadPrevious)
        setenv ("DISPLAY", previous.toRawUTF8(), 1);
    else
        unsetenv ("DISPLAY");
    server->stop();
}
} // namespace quillmarsh::test
