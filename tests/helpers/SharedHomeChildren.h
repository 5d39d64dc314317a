#pragma once

#include "helpers/TemporaryHome.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace quillmarsh::test
{
// Other processes of this test program, started on one child test each and working in this
// process's temporary home, as hosts with the plug-in open share the user's home folder.
namespace shared_home
{
// Tells a child the home folder it works in; the child test skips itself without it.
constexpr const char* homeVariable = "QUILLMARSH_SHARED_HOME";
// Tells a child its number or name.
constexpr const char* roleVariable = "QUILLMARSH_SHARED_HOME_ROLE";
// Children started together wait for this file, so that their work overlaps.
constexpr const char* startFileName = "start-children";
// How long a child or the parent waits for the other before it gives up.
constexpr int patienceMs = 30000;

// The home folder a child was started in, and its role; empty when not started as a child.
[[nodiscard]] inline juce::String homeOfChild() { return juce::String (std::getenv (homeVariable)); }
[[nodiscard]] inline juce::String roleOfChild() { return juce::String (std::getenv (roleVariable)); }

// Points this (child) process's folders at the given home, as the parent process has them.
inline void useHome (const juce::File& home)
{
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_DOCUMENTS_DIR");
}

// Waits until the file exists; false when it did not come in time.
[[nodiscard]] inline bool waitForFile (const juce::File& file)
{
    for (int waited = 0; ! file.exists(); ++waited)
    {
        if (waited >= patienceMs)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// The library's lines would only bury a child's result line.
struct SilentLog : juce::Logger
{
    SilentLog() { juce::Logger::setCurrentLogger (this); }
    ~SilentLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String&) override {}
};

// Starts the child test `filter` once per role, in this process's home.
struct Children
{
    Children (const char* filter, const juce::StringArray& roles)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        ::setenv (homeVariable, TemporaryHome::root().getFullPathName().toRawUTF8(), 1);
        for (const auto& role : roles)
        {
            ::setenv (roleVariable, role.toRawUTF8(), 1);
            auto& process = processes.emplace_back (std::make_unique<juce::ChildProcess>());
            started = process->start (juce::StringArray { self.getFullPathName(), juce::String ("--gtest_filter=") + filter },
                                      juce::ChildProcess::wantStdOut)
                      && started;
        }
        ::unsetenv (homeVariable);
        ::unsetenv (roleVariable);
    }

    // Lets children waiting for the start file go.
    static void start() { ASSERT_TRUE (TemporaryHome::root().getChildFile (startFileName).create().wasOk()); }

    // Collects what each printed, checking that each ended well.
    juce::StringArray finish()
    {
        juce::StringArray outputs;
        for (auto& process : processes)
        {
            outputs.add (process->readAllProcessOutput());
            EXPECT_TRUE (process->waitForProcessToFinish (2 * patienceMs)) << outputs.joinIntoString ("\n");
            EXPECT_EQ (process->getExitCode(), 0u) << outputs.joinIntoString ("\n");
        }
        return outputs;
    }

    std::vector<std::unique_ptr<juce::ChildProcess>> processes;
    bool started = true;
};
} // namespace shared_home
} // namespace quillmarsh::test
