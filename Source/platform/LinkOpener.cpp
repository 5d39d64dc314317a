#include "platform/LinkOpener.h"

#include <cerrno>
#include <mutex>

#if JUCE_LINUX || JUCE_BSD
 #include <cstring>
 #include <fcntl.h>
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
// that closes on exec tells whether the program really started.
bool launchDetached (const juce::StringArray& command)
{
    if (command.isEmpty())
        return false;

    const auto executable = command[0].startsWithChar ('/') ? command[0] : findOnPath (command[0]);
    if (executable.isEmpty())
    {
        juce::Logger::writeToLog ("LinkOpener - program not found: " + command[0]);
        return false;
    }

    // Everything the children use is prepared before fork: after it only exec, write and _exit run.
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

    const auto child = fork();
    if (child < 0)
    {
        close (startReport[0]);
        close (startReport[1]);
        return false;
    }

    if (child == 0)
    {
        close (startReport[0]);
        const auto grandchild = fork();
        if (grandchild == 0)
        {
            execv (path.c_str(), argv.data());
            const int error = errno;
            [[maybe_unused]] const auto written = write (startReport[1], &error, sizeof (error));
            _exit (127);
        }
        _exit (grandchild < 0 ? 1 : 0);
    }

    close (startReport[1]);

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}

    // Empty when exec succeeded; an error number when it failed.
    int execError = 0;
    ssize_t got = 0;
    do
        got = read (startReport[0], &execError, sizeof (execError));
    while (got < 0 && errno == EINTR);
    close (startReport[0]);

    if (got > 0)
    {
        juce::Logger::writeToLog ("LinkOpener - could not start " + command[0] + ": " + juce::String (strerror (execError)));
        return false;
    }

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
#else
bool launchDetached (const juce::StringArray& command)
{
    if (command.size() < 2)
        return false;

    // Elsewhere the framework's own platform calls open links and folders without a shell.
    const auto& target = command[1];
    if (juce::File::isAbsolutePath (target))
        return juce::File (target).startAsProcess();
    return juce::URL (target).launchInDefaultBrowser();
}
#endif

bool launch (const juce::StringArray& command)
{
    LinkOpener::Launcher launcher;
    {
        auto& slot = launcherSlot();
        const std::lock_guard<std::mutex> guard (slot.lock);
        launcher = slot.override;
    }

    return launcher ? launcher (command) : launchDetached (command);
}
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

void LinkOpener::setLauncherForTesting (Launcher launcher)
{
    auto& slot = launcherSlot();
    const std::lock_guard<std::mutex> guard (slot.lock);
    slot.override = std::move (launcher);
}
} // namespace quillmarsh
