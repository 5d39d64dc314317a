#pragma once

#include "hosts/SpawnedProcess.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace quillmarsh::test
{
// A window manager (openbox) on the test's display for as long as it lives, as every desktop has one.
class WindowManager
{
public:
    explicit WindowManager (const juce::File& folder);
    ~WindowManager();

    juce::String failure; // empty once the manager runs

    // Its process, which the test host may stop for a while (--stop-process) as a busy machine
    // keeps it from handling the clicks it holds.
    [[nodiscard]] int processId() const { return process != nullptr ? (int) process->processId() : 0; }

private:
    // A running manager names its check window on the root window.
    [[nodiscard]] bool awaitManaging();

    std::unique_ptr<SpawnedProcess> process;

    JUCE_DECLARE_NON_COPYABLE (WindowManager)
};
} // namespace quillmarsh::test
