#include "presets/NewPresetManager.h"

#include "platform/UserFolders.h"

#include "presets/NewPresetManagerFormat.h"
#include "util/AtomicFile.h"
#include "util/PathStatus.h"
#include "util/ProcessLock.h"
#include "util/SafeXml.h"
#include "util/UnreadableFile.h"

#include <exception>

using namespace quillmarsh::newpresets;

namespace
{
const char* const factoryFileName = "Quillmarsh_FactoryPresets.xml";
const char* const userFileName = "UserPresets.xml";

// Inside a plug-in bundle this is the folder of the plug-in's own binary.
juce::File executableFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::ValueTree makeDefaultPreset()
{
    juce::ValueTree preset (presetType);
    preset.setProperty (nameProperty, "Default", nullptr);
    preset.setProperty (categoryProperty, "Factory", nullptr);
    preset.setProperty (timestampProperty, juce::Time::currentTimeMillis(), nullptr);

    juce::ValueTree values (parametersType);
    for (const auto& [id, value] : { std::pair { "gateThreshold", 0.5 }, { "gateAttack", 0.1 }, { "gateRelease", 0.1 } })
    {
        juce::ValueTree entry (entryType);
        entry.setProperty (idProperty, id, nullptr);
        entry.setProperty (valueProperty, value, nullptr);
        values.appendChild (entry, nullptr);
    }

    preset.appendChild (values, nullptr);
    return preset;
}

void replaceChildren (juce::ValueTree& target, const juce::ValueTree& source)
{
    for (int i = target.getNumChildren(); --i >= 0;)
        target.removeChild (i, nullptr);

    for (const auto& child : source)
        target.appendChild (child.createCopy(), nullptr);
}

// What makes a file "the same" for the purpose of not repeating its log line.
juce::String fileSignature (const juce::File& file, const juce::String& error)
{
    return juce::String (file.getLastModificationTime().toMilliseconds()) + ":" + juce::String (file.getSize()) + ":"
         + error;
}
} // namespace

NewPresetManager::Locations NewPresetManager::defaultLocations()
{
    return { executableFolder().getChildFile (factoryFileName), quillmarsh::UserFolders::documentsFolder().getChildFile (userFileName) };
}

NewPresetManager::NewPresetManager() : NewPresetManager (defaultLocations()) {}

NewPresetManager::NewPresetManager (Locations where) : locations (std::move (where))
{
    createDefaultPresets();
    loadFactoryPresets();
    loadUserPresets();
}

void NewPresetManager::createDefaultPresets()
{
    factoryPresets.appendChild (makeDefaultPreset(), nullptr);
    juce::Logger::writeToLog ("Default factory presets created");
}

void NewPresetManager::loadFactoryPresets()
{
    try
    {
        const auto& file = locations.factoryFile;
        // Only a file that is not there means the built-in set; a failed look is the read's to tell.
        if (file != juce::File() && ! quillmarsh::PathStatus::of (file).isMissing())
        {
            loadPresetsFromFile (factoryPresets, file);
        }
        else
        {
            factoryPresets.removeAllChildren (nullptr);
            createDefaultPresets();
        }

        juce::Logger::writeToLog ("Factory presets loaded: " + juce::String (factoryPresets.getNumChildren()));
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Failed to load factory presets: " + juce::String (e.what()));
    }
}

void NewPresetManager::loadUserPresets()
{
    try
    {
        // Only a file that is not there leaves the set alone in silence; any other failure is told.
        const auto file = getUserPresetsFile();
        if (! quillmarsh::PathStatus::of (file).isMissing())
            loadPresetsFromFile (userPresets, file);

        juce::Logger::writeToLog ("User presets loaded: " + juce::String (userPresets.getNumChildren()));
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Failed to load user presets: " + juce::String (e.what()));
    }
}

juce::File NewPresetManager::getUserPresetsFile() const
{
    return locations.userFile;
}

juce::ValueTree NewPresetManager::readPresetsFile (const juce::File& file, juce::String& error, bool* missing, bool* damaged) const
{
    const auto document = quillmarsh::SafeXml::readFile (file);
    error = document.error;
    if (missing != nullptr)
        *missing = document.state == quillmarsh::SafeXml::FileDocument::State::missing;
    if (damaged != nullptr)
        *damaged = document.state == quillmarsh::SafeXml::FileDocument::State::damaged;
    if (document.root == nullptr)
        return {};

    juce::ValueTree presets ("PRESETS");
    readPresets (*document.root, presets);
    return presets;
}

void NewPresetManager::reportUnreadable (const juce::File& file, const juce::String& error)
{
    auto& reported = reportedUnreadableFiles[file.getFullPathName()];
    const auto signature = fileSignature (file, error);
    if (reported == signature)
        return;

    reported = signature;
    juce::Logger::writeToLog ("Failed to parse XML file: " + file.getFullPathName());
}

void NewPresetManager::loadPresetsFromFile (juce::ValueTree& target, const juce::File& file)
{
    try
    {
        juce::String error;
        const auto presets = readPresetsFile (file, error);
        if (! presets.isValid())
            return reportUnreadable (file, error);

        reportedUnreadableFiles.erase (file.getFullPathName());
        replaceChildren (target, presets);
        juce::Logger::writeToLog ("Presets loaded from file: " + file.getFullPathName());
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Failed to load presets from file: " + juce::String (e.what()));
    }
}

bool NewPresetManager::saveUserPreset (const juce::ValueTree& preset)
{
    lastFailure.clear();
    // Each failure is kept, as the user is told it.
    const auto failed = [this] (const juce::String& why) {
        lastFailure = why;
        juce::Logger::writeToLog ("Failed to save preset: " + why);
        return false;
    };
    try
    {
        if (! preset.isValid())
        {
            juce::Logger::writeToLog ("Invalid preset data");
            lastFailure = "the preset holds no data";
            return false;
        }

        const auto name = preset[nameProperty].toString();
        if (name.isEmpty())
        {
            juce::Logger::writeToLog ("Preset name is empty");
            lastFailure = "the preset has no name";
            return false;
        }

        // Another editor, in this host or another, may have written the file since this one
        // read it: start from what the file holds now, and read, change and write as one step
        // across processes, or one process's rename lands between another's read and write.
        // A file that cannot be read is left alone rather than replaced.
        const auto file = getUserPresetsFile();
        // The lock file lies beside the file: the folder is made first (a failure shows in the write).
        [[maybe_unused]] const auto folderMade = quillmarsh::AtomicFile::createFolder (file.getParentDirectory());
        quillmarsh::AtomicFile::removeEndedTemporariesOf (file);
        const quillmarsh::ProcessLock lock (quillmarsh::ProcessLock::lockFileFor (file));
        if (lock.problem().isNotEmpty())
            return failed (lock.problem());
        if (! lock.isHeld() && ! lock.isUnavailable())
            return failed ("another program kept " + file.getFullPathName() + " busy");

        // Only a file that is not there starts the set empty: whether it is there is the
        // read's answer, as a check that failed for another reason would pass for "not there".
        // A file read whole that is not a preset set is kept aside, never replaced, and the set
        // held here starts it anew; one that could not be read at all may hold every preset.
        juce::String error;
        bool missing = false, damaged = false;
        auto merged = readPresetsFile (file, error, &missing, &damaged);
        if (missing)
            merged = juce::ValueTree ("PRESETS");
        else if (damaged)
        {
            const auto keptAs = quillmarsh::UnreadableFile::keepAside (file);
            if (keptAs == juce::File())
                return failed (file.getFullPathName() + " cannot be read (" + error + ") and could not be kept aside");
            juce::Logger::writeToLog ("User presets file could not be read; kept as: " + keptAs.getFullPathName());
            merged = juce::ValueTree ("PRESETS");
            for (const auto& held : userPresets)
                merged.appendChild (held.createCopy(), nullptr);
        }
        else if (! merged.isValid())
            return failed (file.getFullPathName() + " cannot be read (" + error + ")");

        replacePreset (merged, preset);
        if (! savePresetsToFile (merged, file))
            return false;

        replaceChildren (userPresets, merged);
        juce::Logger::writeToLog ("Preset saved: " + name);
        return true;
    }
    catch (const std::exception& e)
    {
        return failed (e.what());
    }
}

bool NewPresetManager::savePresetsToFile (const juce::ValueTree& presets, const juce::File& file)
{
    const auto fail = [this, &file] (const juce::String& why) {
        juce::Logger::writeToLog ("Failed to save presets to file: " + why + ": " + file.getFullPathName());
        lastFailure = "could not write " + file.getFullPathName() + ": " + why;
        return false;
    };

    try
    {
        // Never write what the reader would then refuse.
        const auto text = writePresets (presets)->toString();
        if (text.getNumBytesAsUTF8() > quillmarsh::SafeXml::defaultMaxBytes)
            return fail ("too large");

        if (const auto made = quillmarsh::AtomicFile::createFolder (file.getParentDirectory()); made.failed())
            return fail (made.getErrorMessage().isNotEmpty() ? made.getErrorMessage() : juce::String ("no folder"));

        // Written to a temporary file and moved into place: the file is whole or unchanged.
        juce::String error;
        if (! quillmarsh::AtomicFile::writeText (file, text, error))
            return fail (error);

        return true;
    }
    catch (const std::exception& e)
    {
        return fail (e.what());
    }
}
