// The LV2 bundle's Turtle files are written at build time by loading the plug-in once. That
// run must never touch the user's files, and its program list is the compiled-in factory
// presets in the plug-in's order.

#include "hosts/SpawnedProcess.h"
#include "hosts/TestHostRun.h"

#include "presets/PresetManager.h"
#include "helpers/BuildPaths.h"

#include <gtest/gtest.h>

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

    // A copy of the plug-in library in a bundle folder of its own.
    const auto bundle = folder.getChildFile ("Quillmarsh.lv2");
    bundle.createDirectory();
    const auto library = bundle.getChildFile (juce::File (build_paths::lv2Library()).getFileName());
    ASSERT_TRUE (juce::File (build_paths::lv2Library()).copyFileTo (library));

    SpawnedProcess::Spec spec;
    spec.arguments = { build_paths::lv2Helper(), library.getFullPathName().toStdString() };
    spec.environment = { "HOME=" + home.getFullPathName().toStdString(),
                         "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString(),
                         "XDG_DATA_HOME=" + home.getChildFile (".local/share").getFullPathName().toStdString() };
    spec.standardOutput = folder.getChildFile ("out.txt");
    spec.standardError = folder.getChildFile ("err.txt");
    SpawnedProcess helper (spec);
    ASSERT_TRUE (helper.started()) << helper.startError();
    const auto status = helper.waitForExit (60000);
    ASSERT_TRUE (status.has_value());
    EXPECT_TRUE (status->succeeded()) << status->describe() << "\n" << spec.standardError.loadFileAsString();

    EXPECT_EQ (filesUnder (home), before);
    EXPECT_EQ (presetLabels (bundle.getChildFile ("manifest.ttl")), PresetManager::getInstance().getFactoryPresetNames());
}

} // namespace lv2_bundle_tests
