#include "platform/LinkOpener.h"

#include <cerrno>
#include <mutex>
#include <utility>

#if JUCE_LINUX || JUCE_BSD
 #include <cstring>
 #include <csignal>
 #include <fcntl.h>
 #include <poll.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace quillmarsh
{
namespace
{
constexpr int maximumAddressLength = 2048;

struct LauncherSlot
{
    std::mutex lock;
    LinkOpener::Launcher override;
};

LauncherSlot& launcherSlot()
{
    static LauncherSlot slot;
    return slot;
}

bool isForbiddenCharacter (juce::juce_wchar c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || juce::CharacterFunctions::isWhitespace (c)
           || c == 0x2028 || c == 0x2029 || c == 0xA0 || c == 0xFEFF
           || c == '"' || c == '\'' || c == '`' || c == '\\' || c == '<' || c == '>';
}

bool isHostCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '-' || c == '.' || c == '_' || c > 0x7F;
}

bool isAcceptableHost (const juce::String& hostAndPort)
{
    auto host = hostAndPort;
    juce::String port;

    if (host.startsWithChar ('['))
    {
        const auto close = host.indexOfChar (']');
        if (close < 2)
            return false;
        port = host.substring (close + 1);
        if (! host.substring (1, close).containsOnly ("0123456789abcdefABCDEF:."))
            return false;
        host = host.substring (0, close + 1);
    }
    else
    {
        const auto colon = host.indexOfChar (':');
        if (colon >= 0)
        {
            port = host.substring (colon);
            host = host.substring (0, colon);
        }

        if (host.isEmpty() || host.startsWithChar ('-') || host.startsWithChar ('.'))
            return false;
        for (auto p = host.getCharPointer(); ! p.isEmpty();)
            if (! isHostCharacter (p.getAndAdvance()))
                return false;
    }

    if (port.isEmpty())
        return true;

    // ":" followed by 1 to 5 digits.
    constexpr int maximumPortDigits = 5;
    const auto digits = port.substring (1);
    return port.startsWithChar (':') && digits.isNotEmpty() && digits.length() <= maximumPortDigits
           && digits.containsOnly ("0123456789");
}

#if JUCE_LINUX || JUCE_BSD
juce::String findOnPath (const juce::String& program)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");
    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile (program);
        if (candidate.existsAsFile() && candidate.hasReadAccess() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName();
    }
    return {};
}

// Starts the program detached: an intermediate child starts it and exits at once, so the
// program is never left as a zombie of the host and the caller never waits for it. A pipe
// that closes on exec tells whether the program really started. With a status pipe asked for,
// a waiter between the two waits for the program and writes its exit status into that pipe;
// the waiter belongs to init once the intermediate child is gone, so nothing of the host waits.
bool launchDetached (const juce::StringArray& command, int* statusPipe = nullptr)
{
    if (command.isEmpty())
        return false;

    const auto executable = command[0].startsWithChar ('/') ? command[0] : findOnPath (command[0]);
    if (executable.isEmpty())
    {
        juce::Logger::writeToLog ("LinkOpener - program not found: " + command[0]);
        return false;
    }

    // Everything the children use is prepared before fork: after it only exec, fork, waitpid,
    // signal, write and _exit run.
    std::vector<std::string> storage;
    storage.reserve ((size_t) command.size());
    for (const auto& argument : command)
        storage.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    const auto path = executable.toStdString();

    int startReport[2];
    if (pipe2 (startReport, O_CLOEXEC) != 0)
        return false;

    int status[2] = { -1, -1 };
    if (statusPipe != nullptr && pipe2 (status, O_CLOEXEC) != 0)
    {
        close (startReport[0]);
        close (startReport[1]);
        return false;
    }

    const auto startProgram = [&] {
        execv (path.c_str(), argv.data());
        const int error = errno;
        [[maybe_unused]] const auto written = write (startReport[1], &error, sizeof (error));
        _exit (127);
    };

    const auto child = fork();
    if (child < 0)
    {
        for (const int fd : { startReport[0], startReport[1], status[0], status[1] })
            if (fd >= 0)
                close (fd);
        return false;
    }

    if (child == 0)
    {
        close (startReport[0]);
        if (status[0] >= 0)
            close (status[0]);
        const auto next = fork();
        if (next == 0 && status[1] < 0)
            startProgram();
        if (next == 0)
        {
            // The waiter: the host may ignore its children's ends, which would leave none to wait for.
            signal (SIGCHLD, SIG_DFL);
            const auto program = fork();
            if (program == 0)
                startProgram();
            close (startReport[1]);
            int ended = 0;
            pid_t waited = -1;
            while ((waited = waitpid (program, &ended, 0)) < 0 && errno == EINTR) {}
            const int code = program < 0 || waited < 0 ? -1
                           : WIFEXITED (ended)          ? WEXITSTATUS (ended)
                                                        : 128 + WTERMSIG (ended);
            [[maybe_unused]] const auto written = write (status[1], &code, sizeof (code));
            _exit (0);
        }
        _exit (next < 0 ? 1 : 0);
    }

    close (startReport[1]);
    if (status[1] >= 0)
        close (status[1]);

    int childStatus = 0;
    while (waitpid (child, &childStatus, 0) < 0 && errno == EINTR) {}

    // Empty when exec succeeded; an error number when it failed.
    int execError = 0;
    ssize_t got = 0;
    do
        got = read (startReport[0], &execError, sizeof (execError));
    while (got < 0 && errno == EINTR);
    close (startReport[0]);

    const bool started = got <= 0 && WIFEXITED (childStatus) && WEXITSTATUS (childStatus) == 0;
    if (got > 0)
        juce::Logger::writeToLog ("LinkOpener - could not start " + command[0] + ": " + juce::String (strerror (execError)));

    if (status[0] >= 0)
    {
        if (started)
            *statusPipe = status[0];
        else
            close (status[0]);
    }
    return started;
}

// Whether the waiter has reported: the opener's exit status once it has, nothing before.
std::optional<int> readExitStatus (int statusPipe)
{
    pollfd ready { statusPipe, POLLIN, 0 };
    if (poll (&ready, 1, 0) <= 0)
        return std::nullopt;
    int code = -1;
    ssize_t got = 0;
    do
        got = read (statusPipe, &code, sizeof (code));
    while (got < 0 && errno == EINTR);
    // A waiter gone without a word counts as a failed opener.
    return got == (ssize_t) sizeof (code) ? code : -1;
}
#else
std::optional<int> readExitStatus (int) { return -1; }

bool launchDetached (const juce::StringArray& command, int* statusPipe = nullptr)
{
    if (statusPipe != nullptr)
        *statusPipe = -1;
    if (command.size() < 2)
        return false;

    // Elsewhere the framework's own platform calls open links and folders without a shell.
    const auto& target = command[1];
    if (juce::File::isAbsolutePath (target))
        return juce::File (target).startAsProcess();
    return juce::URL (target).launchInDefaultBrowser();
}
#endif

LinkOpener::Launcher launcherOverride()
{
    auto& slot = launcherSlot();
    const std::lock_guard<std::mutex> guard (slot.lock);
    return slot.override;
}

bool launch (const juce::StringArray& command)
{
    const auto launcher = launcherOverride();
    return launcher ? launcher (command) : launchDetached (command);
}

constexpr int exitStatusPollMs = 100;
} // namespace

bool LinkOpener::isAcceptableWebLink (const juce::String& address)
{
    if (address.isEmpty() || address.length() > maximumAddressLength)
        return false;

    for (auto p = address.getCharPointer(); ! p.isEmpty();)
        if (isForbiddenCharacter (p.getAndAdvance()))
            return false;

    juce::String rest;
    if (address.startsWithIgnoreCase ("https://"))
        rest = address.substring (8);
    else if (address.startsWithIgnoreCase ("http://"))
        rest = address.substring (7);
    else
        return false;

    auto authority = rest.upToFirstOccurrenceOf ("/", false, false)
                         .upToFirstOccurrenceOf ("?", false, false)
                         .upToFirstOccurrenceOf ("#", false, false);

    // Anything before the last "@" is user information, not the host.
    if (authority.containsChar ('@'))
        authority = authority.fromLastOccurrenceOf ("@", false, false);

    return isAcceptableHost (authority);
}

bool LinkOpener::openWebLink (const juce::String& address)
{
    if (! isAcceptableWebLink (address))
    {
        juce::Logger::writeToLog ("LinkOpener::openWebLink - refused an address that is not an absolute http(s) link");
        return false;
    }

    return launch ({ openerProgram, address });
}

bool LinkOpener::revealFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
    {
        juce::Logger::writeToLog ("LinkOpener::revealFolder - not a folder: " + folder.getFullPathName());
        return false;
    }

    // An absolute path never reads as an option of the opener.
    return launch ({ openerProgram, folder.getFullPathName() });
}

std::unique_ptr<LinkOpener::Watch> LinkOpener::revealFolderAndWatch (const juce::File& folder, std::function<void (bool)> whenEnded)
{
    const auto refused = [&whenEnded] { return std::unique_ptr<Watch> (new Watch (-1, false, std::move (whenEnded))); };
    if (! folder.isDirectory())
    {
        juce::Logger::writeToLog ("LinkOpener::revealFolder - not a folder: " + folder.getFullPathName());
        return refused();
    }

    const juce::StringArray command { openerProgram, folder.getFullPathName() };
    if (const auto launcher = launcherOverride())
        return std::unique_ptr<Watch> (new Watch (-1, launcher (command), std::move (whenEnded)));

    int statusPipe = -1;
    if (! launchDetached (command, &statusPipe))
        return refused();
    // Where no exit status can be watched, the start is all there is to tell.
    if (statusPipe < 0)
        return std::unique_ptr<Watch> (new Watch (-1, true, std::move (whenEnded)));
    return std::unique_ptr<Watch> (new Watch (statusPipe, std::nullopt, std::move (whenEnded)));
}

LinkOpener::Watch::Watch (int pipe, std::optional<bool> knownOutcome, std::function<void (bool)> callback)
    : statusPipe (pipe), outcome (knownOutcome), whenEnded (std::move (callback))
{
    // A known outcome is told from the message loop too, never inside the caller's call.
    startTimer (outcome.has_value() ? 1 : exitStatusPollMs);
}

static void closeStatusPipe (int& statusPipe)
{
#if JUCE_LINUX || JUCE_BSD
    if (statusPipe >= 0)
        close (statusPipe);
#endif
    statusPipe = -1;
}

LinkOpener::Watch::~Watch()
{
    stopTimer();
    closeStatusPipe (statusPipe);
}

void LinkOpener::Watch::timerCallback()
{
    if (! outcome.has_value())
    {
        const auto code = readExitStatus (statusPipe);
        if (! code.has_value())
            return;
        closeStatusPipe (statusPipe);
        outcome = *code == 0;
        if (*code != 0)
            juce::Logger::writeToLog ("LinkOpener - " + juce::String (openerProgram) + " ended with status " + juce::String (*code));
    }

    stopTimer();
    // The callback may delete this watch.
    if (const auto callback = std::exchange (whenEnded, nullptr))
        callback (*outcome);
}

void LinkOpener::setLauncherForTesting (Launcher launcher)
{
    auto& slot = launcherSlot();
    const std::lock_guard<std::mutex> guard (slot.lock);
    slot.override = std::move (launcher);
}
} // namespace quillmarsh
