// scripts/install-and-run.sh as a user runs it after a build, with the package and build steps
// standing in for themselves: it installs both bundles under HOME keeping the build's file
// times, as the README says, and the last thing it says is that hosts must rescan.

#include "hosts/TestHostRun.h"
#include "helpers/BuildPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace install_script_tests
{

namespace
{
using namespace quillmarsh::test;

constexpr int scriptTimeoutMs = 60000;

// A copy of the script in a folder of its own, beside steps that install and build nothing
// (the build the tests run from is already there).
juce::File scriptBesideStandIns (const juce::File& root)
{
    const auto scripts = root.getChildFile ("scripts");
    scripts.createDirectory();
    const auto script = scripts.getChildFile ("install-and-run.sh");
    juce::File (build_paths::sourceDir()).getChildFile ("scripts/install-and-run.sh").copyFileTo (script);
    for (const auto* standIn : { "install-packages.sh", "build.sh" })
    {
        const auto file = scripts.getChildFile (standIn);
        file.replaceWithText ("#!/usr/bin/env bash\nexit 0\n", false, false, "\n");
        file.setExecutePermission (true);
    }
    return script;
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

    SpawnedProcess run ({ { "/bin/bash", script.getFullPathName().toStdString() },
                          { "HOME=" + home.getFullPathName().toStdString(),
                            "QUILLMARSH_BUILD_DIR=" + std::string (build_paths::binaryDir()), "QUILLMARSH_NO_LAUNCH=1" },
                          output, folder.getChildFile ("err.txt") });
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

    juce::StringArray lines;
    lines.addLines (output.loadFileAsString().trimEnd());
    ASSERT_FALSE (lines.isEmpty());
    const auto last = lines[lines.size() - 1];
    EXPECT_TRUE (last.containsIgnoreCase ("rescan") && last.containsIgnoreCase ("host")) << "last line: " << last;

    // The README tells people who copy by hand to copy as the script does.
    const auto readme = juce::File (build_paths::sourceDir()).getChildFile ("README.md").loadFileAsString();
    const auto copyCommand = script.loadFileAsString().fromFirstOccurrenceOf ("\ncp ", false, false).upToFirstOccurrenceOf (" ", false, false);
    ASSERT_TRUE (copyCommand.startsWith ("-")) << "the script copies with: " << copyCommand;
    EXPECT_TRUE (readme.contains ("`cp " + copyCommand + "`")) << "the README does not say cp " << copyCommand;
    EXPECT_TRUE (readme.containsIgnoreCase ("rescan plug-ins in each host"));
}

} // namespace install_script_tests
