// The LV2 bundle's Turtle files are written at build time by loading the plug-in once. That
// run must never touch the user's files nor connect to an X display, and its program list is
// the compiled-in factory presets in the plug-in's order.

#include "hosts/SpawnedProcess.h"
#include "hosts/TestHostRun.h"

#include "presets/PresetManager.h"
#include "helpers/BuildPaths.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace lv2_bundle_tests
{

using namespace quillmarsh::test;

namespace
{
juce::StringArray presetLabels (const juce::File& manifest)
{
    // Presets are written as "<uri:presetN>" blocks, each with one rdfs:label, in order.
    juce::StringArray labels;
    juce::StringArray lines;
    lines.addLines (manifest.loadFileAsString());
    for (const auto& line : lines)
        if (line.trim().startsWith ("rdfs:label"))
            labels.add (line.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false));
    return labels;
}

juce::StringArray filesUnder (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        names.add (f.getRelativePathFrom (folder) + ":" + juce::String (f.getSize()) + ":"
                   + juce::String (f.getLastModificationTime().toMilliseconds()));
    names.sort (false);
    return names;
}

// A copy of the plug-in library in a bundle folder of its own under folder; no file when it
// cannot be copied.
juce::File libraryCopyIn (const juce::File& folder)
{
    const auto bundle = folder.getChildFile ("Quillmarsh.lv2");
    bundle.createDirectory();
    const auto library = bundle.getChildFile (juce::File (build_paths::lv2Library()).getFileName());
    return juce::File (build_paths::lv2Library()).copyFileTo (library) ? library : juce::File();
}

// The helper run on that copy with these environment entries, its output kept in folder.
SpawnedProcess::Spec helperRun (const juce::File& folder, const juce::File& library, std::vector<std::string> environment)
{
    SpawnedProcess::Spec spec;
    spec.arguments = { build_paths::lv2Helper(), library.getFullPathName().toStdString() };
    spec.environment = std::move (environment);
    spec.standardOutput = folder.getChildFile ("out.txt");
    spec.standardError = folder.getChildFile ("err.txt");
    return spec;
}
} // namespace

TEST (Lv2Bundle, ShippedManifestListsTheFactoryPresetsInOrder)
{
    const auto labels = presetLabels (builtBundle (HostedFormat::lv2).getChildFile ("manifest.ttl"));
    EXPECT_EQ (labels, PresetManager::getInstance().getFactoryPresetNames());
    ASSERT_FALSE (labels.isEmpty());
    EXPECT_EQ (labels[0], "Default");
}

TEST (Lv2Bundle, WritingTheManifestLeavesTheUsersFilesAlone)
{
    // A user home with settings and a preset list of its own.
    const auto folder = freshTestFolder ("manifest-run");
    const auto home = folder.getChildFile ("home");
    home.getChildFile (".config/Quillmarsh/presets.xml")
        .replaceWithText ("<PRESETS><PRESET name=\"Zeta\" category=\"Drums\" threshold=\"-3\"/></PRESETS>");
    home.getChildFile ("Documents/Quillmarsh/Presets/User/Zeta.qmp").replaceWithText ("<PRESET name=\"Zeta\"/>");
    const auto before = filesUnder (home);

    const auto library = libraryCopyIn (folder);
    ASSERT_TRUE (library.existsAsFile());
    const auto spec = helperRun (folder, library,
                                 { "HOME=" + home.getFullPathName().toStdString(),
                                   "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString(),
                                   "XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName().toStdString() });
    SpawnedProcess helper (spec);
    ASSERT_TRUE (helper.started()) << helper.startError();
    const auto status = helper.waitForExit (60000);
    ASSERT_TRUE (status.has_value());
    EXPECT_TRUE (status->succeeded()) << status->describe() << "\n" << spec.standardError.loadFileAsString();

    EXPECT_EQ (filesUnder (home), before);
    EXPECT_EQ (presetLabels (library.getSiblingFile ("manifest.ttl")), PresetManager::getInstance().getFactoryPresetNames());
}

TEST (Lv2Bundle, WritingTheManifestConnectsToNoXDisplay)
{
    // The build runs the helper beside the tests' X servers, and one that ended while the
    // helper was connected to it ended the build. A listening socket of our own stands for the
    // display the environment names: X clients connect first to its abstract socket.
    const int server = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE (server, 0) << std::strerror (errno);
    int display = -1;
    for (int number = 4000; number < 5000 && display < 0; ++number)
    {
        const auto name = "/tmp/.X11-unix/X" + std::to_string (number);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy (address.sun_path + 1, name.data(), name.size()); // sun_path[0] == 0: abstract
        const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + name.size());
        if (! juce::File (name).exists() && ::bind (server, reinterpret_cast<const sockaddr*> (&address), length) == 0)
            display = number;
    }
    ASSERT_GE (display, 0) << "no free display number to stand in for";
    ASSERT_EQ (::listen (server, 4), 0) << std::strerror (errno);

    const auto folder = freshTestFolder ("manifest-display");
    const auto library = libraryCopyIn (folder);
    ASSERT_TRUE (library.existsAsFile());
    const auto spec = helperRun (folder, library, { "DISPLAY=:" + std::to_string (display) });
    SpawnedProcess helper (spec);
    ASSERT_TRUE (helper.started()) << helper.startError();

    // Until the helper ends or connects: a connection is never answered, so a helper that made
    // one would wait for the server's greeting for good.
    bool connected = false;
    std::optional<ExitStatus> status;
    while (! status.has_value() && ! connected)
    {
        pollfd waiting { server, POLLIN, 0 };
        connected = ::poll (&waiting, 1, 50) > 0;
        status = helper.waitForExit (0);
    }
    ::close (server);
    EXPECT_FALSE (connected) << "the helper connected to the X display its environment named";
    if (! status.has_value())
        status = helper.stop();
    EXPECT_TRUE (status->succeeded()) << status->describe() << "\n" << spec.standardError.loadFileAsString();
    EXPECT_EQ (presetLabels (library.getSiblingFile ("manifest.ttl")), PresetManager::getInstance().getFactoryPresetNames());
}

} // namespace lv2_bundle_tests
