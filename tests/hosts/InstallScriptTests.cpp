// scripts/install-and-run.sh as a user runs it after a build, with the package and build steps
// standing in for themselves: it asks to build only what it installs and starts, installs both
// bundles under HOME keeping the build's file times, as the README says, and the last thing it
// says is that hosts must rescan, also with the stand-alone app started and logging.

#include "hosts/TestHostRun.h"
#include "helpers/BuildPaths.h"
#include "helpers/DisplayLock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <utility>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace install_script_tests
{

namespace
{
using namespace quillmarsh::test;

constexpr int scriptTimeoutMs = 60000;
constexpr int appStartTimeoutMs = 30000;
constexpr int appLogPollMs = 200;
const juce::String rescanNotice = "Rescan plug-ins in every host now";

// A copy of the script in a folder of its own, beside steps that install and build nothing
// (the build the tests run from is already there); the build step writes down the targets it
// was asked for, one a line, in build-targets.txt beside it.
juce::File scriptBesideStandIns (const juce::File& root)
{
    const auto scripts = root.getChildFile ("scripts");
    scripts.createDirectory();
    const auto script = scripts.getChildFile ("install-and-run.sh");
    juce::File (build_paths::sourceDir()).getChildFile ("scripts/install-and-run.sh").copyFileTo (script);
    struct StandIn
    {
        const char* name;
        const char* body;
    };
    for (const auto& standIn : { StandIn { "install-packages.sh", "exit 0\n" },
                                 StandIn { "build.sh", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/build-targets.txt\"\n" } })
    {
        const auto file = scripts.getChildFile (standIn.name);
        file.replaceWithText (juce::String ("#!/usr/bin/env bash\n") + standIn.body, false, false, "\n");
        file.setExecutePermission (true);
    }
    return script;
}

// The script as a user starts it, with HOME and the folder for logs under the test's folder.
SpawnedProcess::Spec scriptRun (const juce::File& script, const juce::File& folder, bool launch)
{
    const auto path = [] (const juce::File& f) { return f.getFullPathName().toStdString(); };
    std::vector<std::string> environment { "HOME=" + path (folder.getChildFile ("home")),
                                           "XDG_STATE_HOME=" + path (folder.getChildFile ("state")),
                                           "QUILLMARSH_BUILD_DIR=" + std::string (build_paths::binaryDir()) };
    if (! launch)
        environment.push_back ("QUILLMARSH_NO_LAUNCH=1");
    return { { "/bin/bash", path (script) }, environment, folder.getChildFile ("out.txt"), folder.getChildFile ("err.txt") };
}

[[nodiscard]] juce::String lastLineOf (const juce::File& file)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString().trimEnd());
    return lines.isEmpty() ? juce::String() : lines[lines.size() - 1];
}

// Every command ninja would run to build the targets from nothing.
[[nodiscard]] juce::String buildCommandsFor (const juce::StringArray& targets)
{
    const auto ninja = SpawnedProcess::findProgram ("ninja");
    if (! ninja)
        return {};
    const auto folder = freshTestFolder ("install-script-commands");
    std::vector<std::string> arguments { *ninja, "-C", build_paths::binaryDir(), "-t", "commands" };
    for (const auto& t : targets)
        arguments.push_back (t.toStdString());
    const auto output = folder.getChildFile ("commands.txt");
    SpawnedProcess run ({ arguments, {}, output, folder.getChildFile ("err.txt") });
    const auto ended = run.waitForExit (scriptTimeoutMs);
    return ended && ended->succeeded() ? output.loadFileAsString() : juce::String();
}

// The modification time of a file to the nanosecond, as a host's scan compares it.
struct timespec modifiedAt (const juce::File& file)
{
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mtim;
}
} // namespace

TEST (InstallScript, InstallsKeepingTheBuildsTimesAndEndsByAskingForARescan)
{
    const auto folder = freshTestFolder ("install-script");
    const auto home = folder.getChildFile ("home");
    home.createDirectory();
    const auto script = scriptBesideStandIns (folder.getChildFile ("root"));
    const auto output = folder.getChildFile ("out.txt");

    SpawnedProcess run (scriptRun (script, folder, false));
    ASSERT_TRUE (run.started()) << run.startError();
    const auto ended = run.waitForExit (scriptTimeoutMs);
    ASSERT_TRUE (ended && ended->succeeded()) << folder.getChildFile ("err.txt").loadFileAsString();

    struct Installed
    {
        const char* built;     // under the build's artefacts
        const char* installed; // under HOME
    };
    for (const auto& i : { Installed { "VST3/Quillmarsh.vst3/Contents/x86_64-linux/Quillmarsh.so",
                                       ".vst3/Quillmarsh.vst3/Contents/x86_64-linux/Quillmarsh.so" },
                           Installed { "LV2/Quillmarsh.lv2/libQuillmarsh.so", ".lv2/Quillmarsh.lv2/libQuillmarsh.so" },
                           Installed { "LV2/Quillmarsh.lv2/manifest.ttl", ".lv2/Quillmarsh.lv2/manifest.ttl" } })
    {
        const auto built = juce::File (build_paths::artefactsDir()).getChildFile (i.built);
        const auto installed = home.getChildFile (i.installed);
        ASSERT_TRUE (built.existsAsFile()) << i.built;
        ASSERT_TRUE (installed.existsAsFile()) << i.installed;
        EXPECT_EQ (installed.getSize(), built.getSize()) << i.installed;
        const auto a = modifiedAt (built), b = modifiedAt (installed);
        EXPECT_TRUE (a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec) << i.installed << " is newer than the build";
    }

    const auto last = lastLineOf (output);
    EXPECT_TRUE (last.startsWith (rescanNotice)) << "last line: " << last;

    // It builds only what it installs and starts; the test command builds the rest.
    juce::StringArray targets;
    targets.addLines (script.getSiblingFile ("build-targets.txt").loadFileAsString().trim());
    targets.sort (false);
    EXPECT_EQ (targets.joinIntoString (" "), "Quillmarsh_LV2 Quillmarsh_Standalone Quillmarsh_VST3");
    const auto commands = buildCommandsFor (targets);
    ASSERT_TRUE (commands.contains ("Standalone/Quillmarsh")) << "ninja does not build the app for " << targets.joinIntoString (" ");
    for (const auto* notForUsers : { "/tests/", "/benchmarks/", "QuillmarshTestHost", "gtest" })
        EXPECT_FALSE (commands.contains (notForUsers)) << "building the product builds " << notForUsers;

    // The README tells people who copy by hand to copy as the script does.
    const auto readme = juce::File (build_paths::sourceDir()).getChildFile ("README.md").loadFileAsString();
    const auto copyCommand = script.loadFileAsString().fromFirstOccurrenceOf ("\ncp ", false, false).upToFirstOccurrenceOf (" ", false, false);
    ASSERT_TRUE (copyCommand.startsWith ("-")) << "the script copies with: " << copyCommand;
    EXPECT_TRUE (readme.contains ("`cp " + copyCommand + "`")) << "the README does not say cp " << copyCommand;
    EXPECT_TRUE (readme.containsIgnoreCase ("rescan plug-ins in each host"));
}

// Started as a user starts it, the script ends by starting the stand-alone app: the app's start-up
// log goes to a file, with one line for its hover hints, and the rescan notice stays the last
// thing on the terminal.
TEST (InstallScript, TheRescanNoticeStaysLastWhileTheAppStarts)
{
    const DisplayLock turn; // the app's window must not land in another test's screenshot
    const auto folder = freshTestFolder ("install-script-launch");
    folder.getChildFile ("home").createDirectory();
    const auto script = scriptBesideStandIns (folder.getChildFile ("root"));
    const auto appLog = folder.getChildFile ("state/Quillmarsh/standalone.log");

    SpawnedProcess app (scriptRun (script, folder, true));
    ASSERT_TRUE (app.started()) << app.startError();
    const auto hintSummaries = [&appLog] {
        juce::StringArray lines;
        lines.addLines (appLog.loadFileAsString());
        int summaries = 0, perHint = 0;
        for (const auto& line : lines)
        {
            summaries += line.endsWith (" hints registered") ? 1 : 0;
            perHint += line.startsWith ("HintSystem::addHint") ? 1 : 0;
        }
        return std::pair { summaries, perHint };
    };
    for (int waited = 0; waited < appStartTimeoutMs && hintSummaries().first == 0 && app.isRunning(); waited += appLogPollMs)
        juce::Thread::sleep (appLogPollMs);

    EXPECT_TRUE (app.isRunning()) << folder.getChildFile ("err.txt").loadFileAsString();
    const auto [summaries, perHint] = hintSummaries();
    EXPECT_EQ (summaries, 1) << appLog.loadFileAsString().substring (0, 2000);
    EXPECT_EQ (perHint, 0);
    app.stop();

    const auto output = folder.getChildFile ("out.txt").loadFileAsString();
    const auto last = lastLineOf (folder.getChildFile ("out.txt"));
    EXPECT_TRUE (last.startsWith (rescanNotice)) << "last line: " << last;
    EXPECT_TRUE (output.contains (appLog.getFullPathName())) << "the script does not say where the app's log is";
    EXPECT_TRUE (folder.getChildFile ("err.txt").loadFileAsString().isEmpty());
}

} // namespace install_script_tests
