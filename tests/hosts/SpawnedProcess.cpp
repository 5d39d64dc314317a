/*
 * Starts a child with posix_spawn, feeds its standard input and collects how it ended. The
 * constructor does all the setup and either leaves a positive pid or fills in the start error, so
 * callers check started() first. waitForExit, isRunning and stop share the stored exit status: a
 * child can be reaped only once, so the first successful wait keeps the result for later calls.
 * The destructor closes the input and then stops a child not yet known to have ended.
 */
#include "hosts/SpawnedProcess.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillmarsh::test
{
namespace
{
constexpr int pollIntervalMs = 10;
constexpr mode_t outputFileMode = 0644;

// Splits a waitpid status: a child returning 2 gives exited with code 2, while one ended by
// SIGKILL gives signal 9 and leaves exited false and code -1.
[[nodiscard]] ExitStatus decode (int status)
{
    ExitStatus s;
    if (WIFEXITED (status))
    {
        s.exited = true;
        s.code = WEXITSTATUS (status);
    }
    else if (WIFSIGNALED (status))
    {
        s.signal = WTERMSIG (status);
    }
    return s;
}

// Our environment with the given NAME=value entries added or replaced.
[[nodiscard]] std::vector<std::string> mergedEnvironment (const std::vector<std::string>& overrides)
{
    // Keyed by the text before the first '=', so an override added later replaces the inherited
    // entry instead of leaving two with one name.
    std::map<std::string, std::string> byName;
    const auto add = [&byName] (const std::string& entry) {
        byName[entry.substr (0, entry.find ('='))] = entry;
    };
    for (char** e = environ; *e != nullptr; ++e)
        add (*e);
    for (const auto& entry : overrides)
        add (entry);

    std::vector<std::string> merged;
    for (const auto& [name, entry] : byName)
        merged.push_back (entry);
    return merged;
}

// The result points into the given strings, which must outlive it unchanged. The closing null
// marks the end of the list for posix_spawn.
[[nodiscard]] std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}
} // namespace

juce::String ExitStatus::describe() const
{
    if (exited)
        return "exit code " + juce::String (code);
    return "killed by signal " + juce::String (signal) + " (" + juce::String (::strsignal (signal)) + ")";
}

SpawnedProcess::SpawnedProcess (const Spec& spec)
{
    if (spec.arguments.empty())
    {
        error = "no program given";
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);

    int childStdin = -1;
    if (spec.withStandardInput)
    {
        // A socket rather than a pipe: writing to a child that died gives an error, not SIGPIPE.
        int ends[2];
        if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        {
            error = "socketpair failed";
            posix_spawn_file_actions_destroy (&actions);
            return;
        }
        stdinFd = ends[0];
        childStdin = ends[1];
        posix_spawn_file_actions_adddup2 (&actions, childStdin, STDIN_FILENO);
    }
    else
    {
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }

    const auto out = spec.standardOutput.getFullPathName().toStdString();
    const auto err = spec.standardError.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, outputFileMode);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, outputFileMode);

    // Named copies, because argv and envp point into them until posix_spawn returns.
    auto arguments = spec.arguments;
    auto environment = mergedEnvironment (spec.environment);
    auto argv = pointersTo (arguments);
    auto envp = pointersTo (environment);

    const int result = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    // The child has its own duplicate. Were this end kept open here, a write after the child's
    // death would not fail.
    if (childStdin >= 0)
        ::close (childStdin);

    // posix_spawn returns the error number itself rather than setting errno. Resetting pid keeps
    // started() false.
    if (result != 0)
    {
        pid = -1;
        error = "cannot start " + juce::String (spec.arguments[0]) + ": " + juce::String (::strerror (result));
        closeStandardInput();
    }
}

SpawnedProcess::~SpawnedProcess()
{
    closeStandardInput();
    if (started() && ! finished)
        stop();
}

bool SpawnedProcess::isRunning()
{
    return started() && ! waitForExit (0).has_value();
}

std::optional<ExitStatus> SpawnedProcess::waitForExit (int timeoutMs)
{
    if (finished || ! started())
        return finished;

    // The status is checked before the deadline, so a timeout of 0 still polls once, which
    // isRunning relies on.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            finished = decode (status);
            return finished;
        }
        if (juce::Time::getMillisecondCounter() >= deadline)
            return std::nullopt;
        juce::Thread::sleep (pollIntervalMs);
    }
}

bool SpawnedProcess::writeToStandardInput (const std::string& text)
{
    if (stdinFd < 0)
        return false;
    // MSG_NOSIGNAL turns a closed far end into a false result; a partial write also counts as
    // failure.
    return ::send (stdinFd, text.data(), text.size(), MSG_NOSIGNAL) == (ssize_t) text.size();
}

void SpawnedProcess::closeStandardInput()
{
    if (stdinFd >= 0)
        ::close (stdinFd);
    // Makes a second close harmless and later writes return false.
    stdinFd = -1;
}

ExitStatus SpawnedProcess::stop (int graceMs)
{
    if (! started())
        return {};

    if (! finished)
    {
        ::kill (pid, SIGTERM);
        if (! waitForExit (graceMs))
        {
            ::kill (pid, SIGKILL);
            // This wait can block without a timeout because SIGKILL cannot be caught or ignored.
            int status = 0;
            ::waitpid (pid, &status, 0);
            finished = decode (status);
        }
    }
    // Set on every path here: by an earlier wait, within the grace period, or after SIGKILL.
    return *finished;
}

std::optional<std::string> SpawnedProcess::findProgram (const std::string& name)
{
    const char* path = std::getenv ("PATH");
    if (path == nullptr)
        return std::nullopt;

    for (const auto& folder : juce::StringArray::fromTokens (path, ":", ""))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile (juce::String (name));
        if (::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName().toStdString();
    }
    return std::nullopt;
}
} // namespace quillmarsh::test
