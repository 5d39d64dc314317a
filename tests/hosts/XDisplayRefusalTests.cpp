// A test that needs the X display waits while the display refuses it, as an X server starting
// itself over refuses every connection for a moment (xvfb-run's does whenever its last client has
// left, and on a busy machine that moment is long), then passes.

#include "hosts/OwnDisplay.h"
#include "hosts/SpawnedProcess.h"
#include "hosts/TestHostRun.h"
#include "helpers/BuildPaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace x_display_refusal_tests
{

namespace
{
using namespace quillmarsh::test;

// More refusals than any fixed number of quick tries outlasts.
constexpr int refusals = 40;
// Display numbers no X server of this machine's tests takes.
constexpr int firstNumber = 700, numbersToTry = 200;
// Only for a child that hangs: on a busy machine one whole run of a host's test through the relay
// has taken more than three minutes.
constexpr int childRunMs = 500000;

// Binds a listening socket at the abstract address of display `number` (where X clients on Linux
// look first); -1 when another holds it.
int listenAsDisplay (int number)
{
    const auto path = "/tmp/.X11-unix/X" + std::to_string (number);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path + 1, path.data(), path.size());
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind (fd, reinterpret_cast<const sockaddr*> (&address), (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + path.size())) == 0
        && ::listen (fd, SOMAXCONN) == 0)
        return fd;
    if (fd >= 0)
        ::close (fd);
    return -1;
}

int connectToDisplay (int number)
{
    const auto path = "/tmp/.X11-unix/X" + std::to_string (number);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path, path.data(), path.size());
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
        return fd;
    if (fd >= 0)
        ::close (fd);
    return -1;
}

// A display of its own number that closes the first connections as soon as it has taken them, as
// a server starting itself over does, and passes every later one on to a real display.
class RefusingDisplay
{
public:
    RefusingDisplay (int realNumber, int toRefuse) : real (realNumber), left (toRefuse)
    {
        const int start = firstNumber + (int) (::getpid() % numbersToTry);
        for (int i = 0; i < numbersToTry && listener < 0; ++i)
            listener = listenAsDisplay (number = firstNumber + (start - firstNumber + i) % numbersToTry);
        if (listener >= 0 && ::pipe2 (stopPipe, O_CLOEXEC) == 0)
            relay = std::thread ([this] { run(); });
    }

    ~RefusingDisplay()
    {
        if (relay.joinable())
        {
            [[maybe_unused]] const auto written = ::write (stopPipe[1], "x", 1);
            relay.join();
            ::close (stopPipe[0]);
            ::close (stopPipe[1]);
        }
        if (listener >= 0)
            ::close (listener);
        for (const auto& [fd, side] : sides)
            ::close (fd);
    }

    [[nodiscard]] bool listens() const { return relay.joinable(); }
    [[nodiscard]] std::string name() const { return ":" + std::to_string (number); }
    [[nodiscard]] int stillToRefuse() const { return left.load(); }

private:
    // One end of a relayed connection: the other end's descriptor and what waits to be written
    // to this one.
    struct Side
    {
        int peer = -1;
        std::string waiting;
    };

    // What one side may have waiting before the relay stops reading from the other.
    static constexpr std::size_t waitingCap = 1 << 20;

    // Never blocks on a write. It once wrote each read whole with a blocking write: a client
    // (jalv's window toolkit) busy writing a long request to the relay stopped reading, the relay
    // stood in a write to it, and neither read again; on a busy machine, where the server's
    // replies and events pile up, that hung the client for good.
    void run()
    {
        for (;;)
        {
            std::vector<pollfd> watched { { stopPipe[0], POLLIN, 0 }, { listener, POLLIN, 0 } };
            for (const auto& [fd, side] : sides)
            {
                short events = 0;
                if (sides.at (side.peer).waiting.size() < waitingCap)
                    events |= POLLIN;
                if (! side.waiting.empty())
                    events |= POLLOUT;
                watched.push_back ({ fd, events, 0 });
            }
            if (::poll (watched.data(), watched.size(), -1) < 0)
                continue;
            if (watched[0].revents != 0)
                return;
            if (watched[1].revents != 0)
                take();
            for (std::size_t i = 2; i < watched.size(); ++i)
                if (watched[i].revents != 0 && sides.count (watched[i].fd) != 0 && ! serve (watched[i].fd, watched[i].revents))
                    end (watched[i].fd);
        }
    }

    void take()
    {
        const int client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            return;
        if (left > 0)
        {
            --left;
            ::close (client);
            return;
        }
        const int server = connectToDisplay (real);
        if (server < 0 || ::fcntl (server, F_SETFL, ::fcntl (server, F_GETFL) | O_NONBLOCK) != 0)
        {
            ::close (client);
            if (server >= 0)
                ::close (server);
            return;
        }
        sides[client].peer = server;
        sides[server].peer = client;
    }

    // Reads what `fd` sent into its peer's queue and writes what waits for it; false once either
    // end has closed or failed.
    bool serve (int fd, short revents)
    {
        auto& side = sides.at (fd);
        auto& peer = sides.at (side.peer);
        if ((revents & POLLIN) != 0)
        {
            char buffer[65536];
            const auto got = ::read (fd, buffer, sizeof (buffer));
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                return false;
            if (got > 0)
                peer.waiting.append (buffer, (std::size_t) got);
        }
        else if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        {
            return false;
        }
        return flush (side.peer) && flush (fd);
    }

    // Writes as much of what waits for `fd` as it takes now.
    bool flush (int fd)
    {
        auto& waiting = sides.at (fd).waiting;
        while (! waiting.empty())
        {
            const auto n = ::write (fd, waiting.data(), waiting.size());
            if (n < 0)
                return errno == EAGAIN || errno == EINTR;
            waiting.erase (0, (std::size_t) n);
        }
        return true;
    }

    // An end on either side ends both.
    void end (int fd)
    {
        const int peer = sides.at (fd).peer;
        sides.erase (fd);
        sides.erase (peer);
        ::close (fd);
        ::close (peer);
    }

    const int real;
    std::atomic<int> left;
    int number = -1, listener = -1;
    int stopPipe[2] { -1, -1 };
    std::map<int, Side> sides; // both ends of every relayed connection
    std::thread relay;
};

TEST (DisplayRefusal, ATestThatNeedsTheDisplayWaitsWhileTheDisplayRefusesIt)
{
    const auto folder = freshTestFolder ("display-refusal");
    const OwnDisplay display (1280, 1024, folder);
    ASSERT_TRUE (display.failure.isEmpty()) << display.failure;
    const auto realNumber = juce::String (std::getenv ("DISPLAY")).fromFirstOccurrenceOf (":", false, false).getIntValue();
    const auto unitTests = juce::File (build_paths::binaryDir()).getChildFile ("tests/QuillmarshTests");
    const auto hostTests = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // Tests that need the display: real input through XTest, and a host's editor read off the screen.
    const std::pair<juce::File, const char*> tests[] {
        { unitTests, "RealInput.ClicksDragsWheelAndKeysReachAWindow" },
        { hostTests, "JalvEditor.BypassStaysOnOnceClicked" },
    };

    for (const auto& [program, test] : tests)
    {
        const RefusingDisplay refusing (realNumber, refusals);
        ASSERT_TRUE (refusing.listens()) << "no free display number for the refusing display";
        const auto output = folder.getChildFile (juce::String (test) + ".txt");
        // On the refusing display alone: ctest's resource would point the child at another.
        SpawnedProcess child ({ { program.getFullPathName().toStdString(), std::string ("--gtest_filter=") + test },
                                { "DISPLAY=" + refusing.name(), "CTEST_RESOURCE_GROUP_COUNT=0" },
                                output,
                                output });
        ASSERT_TRUE (child.started()) << child.startError();
        const auto ended = child.waitForExit (childRunMs);
        ASSERT_TRUE (ended.has_value()) << test << " did not end";
        EXPECT_TRUE (ended->succeeded()) << test << " " << ended->describe() << ":\n" << output.loadFileAsString();
        EXPECT_EQ (refusing.stillToRefuse(), 0) << test << " never asked as often as the display refused";
    }
}
} // namespace
} // namespace x_display_refusal_tests
