#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillmarsh::test
{
// How a child process ended.
struct ExitStatus
{
    bool exited = false; // false: ended by a signal
    int code = -1;
    int signal = 0;

    [[nodiscard]] bool succeeded() const { return exited && code == 0; }
    [[nodiscard]] juce::String describe() const;
};

// A child process started without a shell (posix_spawn), its output going to files. It is
// stopped by its process ID when the object goes, so a failing test leaves nothing behind.
class SpawnedProcess
{
public:
    struct Spec
    {
        std::vector<std::string> arguments;  // arguments[0] is the program
        std::vector<std::string> environment; // NAME=value entries added to or replacing ours
        juce::File standardOutput, standardError;
        bool withStandardInput = false; // otherwise stdin reads /dev/null
    };

    explicit SpawnedProcess (const Spec& spec);
    ~SpawnedProcess();

    [[nodiscard]] bool started() const { return pid > 0; }
    [[nodiscard]] pid_t processId() const { return pid; }
    [[nodiscard]] const juce::String& startError() const { return error; }
    [[nodiscard]] bool isRunning();

    // The exit status, or nothing when the process still runs after the timeout.
    [[nodiscard]] std::optional<ExitStatus> waitForExit (int timeoutMs);

    bool writeToStandardInput (const std::string& text);
    void closeStandardInput();

    // SIGTERM, then SIGKILL once the grace period is over; always reaps the child.
    ExitStatus stop (int graceMs = defaultGraceMs);

    // The full path of a program on PATH, or nothing.
    [[nodiscard]] static std::optional<std::string> findProgram (const std::string& name);

    static constexpr int defaultGraceMs = 3000;

private:
    pid_t pid = -1;
    int stdinFd = -1;
    std::optional<ExitStatus> finished;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (SpawnedProcess)
};
} // namespace quillmarsh::test
