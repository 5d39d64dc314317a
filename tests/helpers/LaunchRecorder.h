#pragma once

#include "platform/LinkOpener.h"

#include <vector>

namespace quillmarsh::test
{
// Replaces the link and folder opener while it lives: records each command instead of
// starting a program.
class LaunchRecorder
{
public:
    explicit LaunchRecorder (bool reportStarted = true)
    {
        LinkOpener::setLauncherForTesting ([this, reportStarted] (const juce::StringArray& command)
                                           {
                                               commands.push_back (command);
                                               return reportStarted;
                                           });
    }

    ~LaunchRecorder() { LinkOpener::setLauncherForTesting ({}); }

    std::vector<juce::StringArray> commands;

    LaunchRecorder (const LaunchRecorder&) = delete;
    LaunchRecorder& operator= (const LaunchRecorder&) = delete;
};
} // namespace quillmarsh::test
