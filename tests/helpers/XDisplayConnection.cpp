#include "helpers/XDisplayConnection.h"

#include <X11/Xlib.h>

#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

namespace quillmarsh::test
{
namespace
{
// How long a display may refuse every connection before it counts as unusable, and the pause
// between tries: a server starting itself over on a busy machine takes a second or more.
constexpr int refusingAtMostSeconds = 60;
constexpr auto retryPause = std::chrono::milliseconds (20);

// The number of a display on this machine (":3", ":3.0", "unix:3"); none for any other.
std::optional<int> localDisplayNumber (std::string name)
{
    if (name.rfind ("unix:", 0) == 0)
        name.erase (0, std::strlen ("unix"));
    if (name.size() < 2 || name[0] != ':')
        return std::nullopt;
    const auto digits = name.substr (1, name.find ('.') - 1); // up to the screen, if one is named
    if (digits.empty() || digits.find_first_not_of ("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi (digits);
}

// Whether a server takes connections at the display's socket, at its path or at the abstract
// address of the same name (a Linux server listens at both). A server starting itself over keeps
// listening: only a display with no server at all fails here.
bool serverListens (int number)
{
    const auto path = "/tmp/.X11-unix/X" + std::to_string (number);
    for (const std::size_t offset : { std::size_t (0), std::size_t (1) })
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy (address.sun_path + offset, path.data(), path.size());
        const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + offset + path.size());
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return true; // cannot tell: the connection is tried again
        const bool connected = ::connect (fd, reinterpret_cast<const sockaddr*> (&address), length) == 0;
        ::close (fd);
        if (connected)
            return true;
    }
    return false;
}

// A server starting itself over closes a connection it has just taken, and Xlib's first request
// on it then raises SIGPIPE, which would end the whole test program rather than fail this try.
// The signal is held for this thread while it opens the display, and one its own write raised is
// taken before the thread's mask is put back.
class PipeSignalHeld
{
public:
    PipeSignalHeld()
    {
        sigemptyset (&pipeSignal);
        sigaddset (&pipeSignal, SIGPIPE);
        sigset_t pending;
        sigemptyset (&pending);
        pendingBefore = sigpending (&pending) == 0 && sigismember (&pending, SIGPIPE) == 1;
        pthread_sigmask (SIG_BLOCK, &pipeSignal, &previousMask);
    }

    ~PipeSignalHeld()
    {
        sigset_t pending;
        sigemptyset (&pending);
        if (! pendingBefore && sigpending (&pending) == 0 && sigismember (&pending, SIGPIPE) == 1)
        {
            const timespec noWait {};
            while (sigtimedwait (&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {}
        }
        pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
    }

    PipeSignalHeld (const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator= (const PipeSignalHeld&) = delete;

private:
    sigset_t pipeSignal {}, previousMask {};
    bool pendingBefore = false;
};
} // namespace

XDisplayConnection::XDisplayConnection()
{
    const auto* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
    {
        cause = "needs an X display: DISPLAY is not set (run under xvfb-run)";
        return;
    }
    const auto number = localDisplayNumber (name);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (refusingAtMostSeconds);
    const auto open = [name]
    {
        const PipeSignalHeld held;
        return XOpenDisplay (name);
    };
    while ((display = open()) == nullptr)
    {
        if (number && ! serverListens (*number))
        {
            cause = std::string ("needs an X display: no X server listens at ") + name;
            return;
        }
        if (std::chrono::steady_clock::now() >= giveUp)
        {
            cause = std::string ("needs an X display: ") + name + " refused every connection for "
                    + std::to_string (refusingAtMostSeconds) + " s";
            return;
        }
        std::this_thread::sleep_for (retryPause);
    }
}

XDisplayConnection::~XDisplayConnection()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

const XDisplayConnection& XDisplayConnection::forThisProcess()
{
    static const XDisplayConnection connection;
    return connection;
}
} // namespace quillmarsh::test
