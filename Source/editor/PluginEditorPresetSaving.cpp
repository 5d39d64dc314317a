// Saving the settings as a user preset, "Save as..." with its name window, and deleting.

#include "editor/PluginEditor.h"

#include "editor/EditorAlerts.h"
#include "presets/NewPresetController.h"
#include "presets/NewPresetUI.h"
#include "presets/PresetFolderReadings.h"
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"
#include "settings/LanguageManager.h"
#include "util/LogLine.h"

namespace
{
using quillmarsh::logging::log;

// The name the dropdown's first row shows, without its "Current: " prefix.
juce::String nameFromDropdown (const juce::ComboBox& dropdown)
{
    auto text = dropdown.getText().trim();
    if (text.startsWith (PluginEditor::currentRowLeadIn))
        text = text.substring (PluginEditor::currentRowLeadIn.length()).trim();
    return text;
}

bool matchesIgnoringCase (const juce::StringArray& names, const juce::String& name)
{
    for (const auto& n : names)
        if (n.trim().equalsIgnoreCase (name))
            return true;
    return false;
}

// Where a user preset file stores a name (ignoring case): its category ("" for the top
// folder) and the name as stored, categories first, as loading finds it.
struct StoredPreset
{
    bool found = false;
    juce::String category, storedName;
};

// What a failed save tells the user: a full disk, a busy library or a read-only file is said
// as such, since checking permissions or retrying at once would not help with the first; any
// other cause is named, as a failed delete names it.
juce::String saveFailureText (const juce::String& name, const juce::String& otherwise, int languageIndex)
{
    switch (PresetManager::getInstance().lastSaveProblem())
    {
        case quillmarsh::presets::SaveProblem::diskFull:
            return "Failed to save preset: the disk is full.\n\nFree some space on the disk, then save again.\n"
                   "Presets saved before are kept as they were.";
        case quillmarsh::presets::SaveProblem::busy:
            return "Failed to save preset: another program is saving presets at this moment.\n\nPlease try again.";
        case quillmarsh::presets::SaveProblem::readOnly:
            return LanguageManager::getFileMessageTexts (languageIndex).presetReadOnly;
        case quillmarsh::presets::SaveProblem::none:
        case quillmarsh::presets::SaveProblem::other:
            break;
    }
    if (const auto cause = PresetManager::getInstance().lastProblemCause(); cause.isNotEmpty())
        return "Failed to save preset '" + name + "':\n\n" + cause + ".";
    return otherwise;
}

// What a failed delete, which removed no file, tells the user: why.
juce::String deleteFailureText (const juce::String& name, quillmarsh::presets::SaveProblem problem, const juce::String& cause)
{
    using quillmarsh::presets::SaveProblem;
    auto text = "Failed to delete preset '" + name + "'";
    if (problem == SaveProblem::busy)
        text << ": another program is saving presets at this moment.\n\nPlease try again.";
    else if (problem == SaveProblem::diskFull)
        text << ": the disk is full.\n\nFree some space on the disk, then delete again.";
    else if (cause.isNotEmpty())
        text << ":\n\n" << cause << ".";
    else
        text << ".";
    return text;
}

// What a delete that removed files and then stopped tells the user: what it deleted first, then
// why a file of the name may be left.
juce::String partDeletionText (const juce::String& name, quillmarsh::presets::SaveProblem problem, const juce::String& cause,
                               const juce::Array<juce::File>& removed)
{
    juce::StringArray paths;
    for (const auto& file : removed)
        paths.add (file.getFullPathName());
    auto text = "Preset '" + name + "' was deleted from " + paths.joinIntoString (", ")
                + ".\n\nThe delete stopped there, so another file may still store the preset: ";
    if (problem == quillmarsh::presets::SaveProblem::busy)
        text << "another program is saving presets at this moment.";
    else
        text << (cause.isNotEmpty() ? cause : juce::String ("the rest of the preset folders could not be read")) << ".";
    return text + "\n\nIf it is still listed, delete it again.";
}

StoredPreset findStoredPreset (PresetManager& library, const juce::String& name)
{
    auto places = library.getPresetCategories();
    places.add ({});
    const auto wanted = name.trim();
    for (const auto& category : places)
        for (const auto& stored : library.getPresetsInCategoryFileBased (category))
            if (stored.trim().equalsIgnoreCase (wanted))
                return { true, category, stored };
    return {};
}
} // namespace

//==============================================================================
juce::ValueTree PluginEditor::buildCoreParameters (bool saveAsOrder) const
{
    juce::ValueTree tree ("CORE_PARAMETERS");
    const auto setNumber = [this, &tree] (const char* id, double missing) {
        const auto* raw = audioProcessor.apvts.getRawParameterValue (id);
        tree.setProperty (id, raw != nullptr ? (double) raw->load() : missing, nullptr);
    };
    const std::pair<const char*, double> throughDetect[] = {
        { "threshold", -20.0 }, { "range", 0.0 }, { "attack", 1.0 }, { "hold", 50.0 },     { "release", 50.0 },
        { "curve", 0.0 },       { "knee", 0.0 },  { "hysteresis", 0.0 }, { "accent", 0.0 }, { "actGain", 0.0 },
        { "detect", 0.0 },
    };
    for (const auto& [id, missing] : throughDetect)
        setNumber (id, missing);

    const bool reverse = reverseButton.getToggleState();
    if (saveAsOrder)
        tree.setProperty ("reverse", reverse, nullptr);
    setNumber ("inputGain", 0.0);
    setNumber ("outputGain", 0.0);
    if (! saveAsOrder)
        tree.setProperty ("reverse", reverse, nullptr);
    log (juce::String (saveAsOrder ? "SavePresetWithName" : "SavePreset") + ": Reverse parameter = "
         + (reverse ? "true" : "false") + " (from button state)");
    tree.setProperty ("category", "User", nullptr);
    return tree;
}

bool PluginEditor::writeUserPresetFile (const juce::String& name, const juce::ValueTree& tree)
{
    auto& library = PresetManager::getInstance();
    const auto stored = findStoredPreset (library, name);
    if (! stored.found)
        return library.savePresetToFile (name, tree, {});

    // Over an existing preset: its own file in its own folder, under the spelling asked for.
    if (! library.savePresetToFile (name, tree, stored.category))
        return false;
    if (stored.storedName != name)
        [[maybe_unused]] const bool removed = library.deletePresetFile (stored.storedName, stored.category);
    return true;
}

//==============================================================================
void PluginEditor::savePreset()
{
    // The second store only saves a name chosen in its own panel.
    if (newPresetController != nullptr && newPresetController->presetUI != nullptr
        && newPresetController->presetUI->selectedPresetName.isNotEmpty())
    {
        newPresetController->savePreset (newPresetController->presetUI->selectedPresetName);
        return;
    }

    try
    {
        auto name = currentLoadedPresetName.trim();
        if ((name.isEmpty() && ! currentLoadedPresetName.namesNoPreset()) || name.startsWith ("Current:"))
            name = nameFromDropdown (presetDropdown);
        log ("savePreset: Extracted preset name = '" + name + "'");

        static const juce::StringArray notAUserPreset { "Default preset", juce::String::fromUTF8 ("\xe2\x9c\x93 Factory"),
                                                        "User", "Factory", "Save preset", "Save as...", "Delete preset..." };
        if (name.isEmpty() || notAUserPreset.contains (name) || name.startsWith ("Current:"))
        {
            showModernMessageDialog ("Cannot Save",
                                     "Please select a user preset to save, or use 'Save as...' from the preset menu to create a new preset.", {});
            return;
        }

        if (matchesIgnoringCase (PresetManager::getInstance().getFactoryPresetNames(), name))
        {
            showModernMessageDialog ("Cannot Save", "Factory presets cannot be modified. Please use 'Save as...' to create a new user preset.", {});
            return;
        }

        if (const auto problem = quillmarsh::presets::problemWithName (name); problem.isNotEmpty())
        {
            showModernMessageDialog ("Cannot Save", problem, {});
            return;
        }

        // The folders are listed once before the write and once after it, not by every step.
        const quillmarsh::presets::PresetFolderSnapshot oneReading;
        const auto tree = buildCoreParameters (false);
        if (writeUserPresetFile (name, tree))
        {
            log ("Preset saved successfully: " + name);
            setupPresetDropdown();
            // The same box as after "Save as...": one "OK", which Return answers too.
            showAlertBox (juce::MessageBoxIconType::InfoIcon, "Preset Saved", "Preset '" + name + "' has been saved successfully.");
        }
        else
        {
            showModernMessageDialog ("Save Failed", saveFailureText (name, "Failed to save preset.\n\nPlease check file permissions.", languageIndex), {});
        }
    }
    catch (const std::exception& e)
    {
        log ("Save preset exception: " + juce::String (e.what()));
        showModernMessageDialog ("Save Failed", "An error occurred while saving the preset: " + juce::String (e.what()), {});
    }
    catch (...)
    {
        log ("Save preset unknown exception");
        showModernMessageDialog ("Save Failed", "An unknown error occurred while saving the preset.", {});
    }
}

void PluginEditor::savePresetWithName (const juce::String& name)
{
    try
    {
        // The folders are listed once before the write and once after it, not by every step.
        const quillmarsh::presets::PresetFolderSnapshot oneReading;
        const auto tree = buildCoreParameters (true);
        if (writeUserPresetFile (name, tree))
        {
            log ("Preset saved as: " + name);
            nameWhatRuns (name);
            setupPresetDropdown();
            saveUndoState();
            showAlertBox (juce::MessageBoxIconType::InfoIcon, "Preset Saved",
                          "Preset '" + name + "' has been saved successfully.");
        }
        else
        {
            showAlertBox (juce::MessageBoxIconType::WarningIcon, "Save Failed",
                          saveFailureText (name, "Failed to save preset. Please try again.", languageIndex));
        }
    }
    catch (const std::exception& e)
    {
        log ("Exception in savePresetWithName: " + juce::String (e.what()));
        showAlertBox (juce::MessageBoxIconType::WarningIcon, "Save Error",
                      "An error occurred while saving the preset: " + juce::String (e.what()));
    }
    catch (...)
    {
        log ("Exception in savePresetWithName: unknown");
        showAlertBox (juce::MessageBoxIconType::WarningIcon, "Save Error",
                      "An unknown error occurred while saving the preset.");
    }
}

//==============================================================================
juce::String PluginEditor::problemWithNewPresetName (const juce::String& name)
{
    if (const auto problem = quillmarsh::presets::problemWithName (name); problem.isNotEmpty())
        return problem;

    // Texts that the dropdown, save and next/previous read as something other than a preset:
    // a preset of such a name would run an action from its row, or could never be saved again
    // or shown as current.
    static const juce::StringArray menuTexts { "Default preset", juce::String::fromUTF8 ("\xe2\x9c\x93 Factory"), "User", "Factory",
                                               "Save preset", "Save as...", "Delete preset...", "Open Presets Folder",
                                               "Restore Factory Presets", juce::String::fromUTF8 ("\xf0\x9f\x8f\xad Factory Presets") };
    if (menuTexts.contains (name) || name.startsWith ("Current:"))
        return "This name is used by the preset menu. Please choose a different name.";

    return {};
}

void PluginEditor::savePresetAs()
{
    auto suggested = currentLoadedPresetName.trim();
    if (suggested.isEmpty())
        suggested = nameFromDropdown (presetDropdown);
    if (suggested.isEmpty() || suggested == "Default preset" || suggested == "Default" || suggested.startsWith ("Current:"))
        suggested = "My Preset";

    makeWayForModalWindow();
    EditorAlerts::showPresetNameWindow (suggested, *this, [safe = SafePointer<PluginEditor> (this)] (int result, const juce::String& typed) {
        if (result != 1 || safe == nullptr || safe->isEditorClosing.load())
            return;

        const auto name = typed.trim();
        if (const auto problem = problemWithNewPresetName (name); problem.isNotEmpty())
        {
            safe->showAlertBox (juce::MessageBoxIconType::WarningIcon, "Invalid Name", problem);
            return;
        }

        auto& library = PresetManager::getInstance();
        if (matchesIgnoringCase (library.getFactoryPresetNames(), name))
        {
            safe->showAlertBox (juce::MessageBoxIconType::WarningIcon, "Invalid Name",
                                "Cannot use a factory preset name. Please choose a different name.");
            return;
        }

        const bool exists = matchesIgnoringCase (library.getUserPresetNames(), name);
        juce::MessageManager::callAsync ([safe, name, exists] {
            if (safe == nullptr || safe->isEditorClosing.load())
                return;
            safe->savePresetAsWithName (name, exists);
        });
    });
}

void PluginEditor::savePresetAsWithName (const juce::String& name, bool exists)
{
    // The name is answered: a name window some host's event loop kept open would stay modal
    // under the outcome's box, and the editor would take no click once that box is closed.
    EditorAlerts::dismissNameWindowsFor (*this);

    if (! exists)
    {
        savePresetWithName (name);
        return;
    }

    makeWayForModalWindow();
    EditorAlerts::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Preset Exists",
                                   "A preset with the name '" + name + "' already exists.\n\nDo you want to overwrite it?",
                                   "Overwrite", "Cancel", this, [safe = SafePointer<PluginEditor> (this), name] (int result) {
                                       if (result == 1 && safe != nullptr && ! safe->isEditorClosing.load())
                                           safe->savePresetWithName (name);
                                   });
}

//==============================================================================
void PluginEditor::deletePreset()
{
    const auto userNames = PresetManager::getInstance().getUserPresetNames();

    // The current preset's own name is taken as it stands: marks and double spaces are only
    // stripped from texts that come from the dropdown's rows.
    auto name = currentLoadedPresetName.trim();
    const bool ownName = name.isNotEmpty() && userNames.contains (name);
    // With no preset running, the dropdown's first row names none to take.
    if (! ownName && ! currentLoadedPresetName.namesNoPreset())
    {
        if (name.isEmpty() || name.startsWith ("Current:"))
            name = nameFromDropdown (presetDropdown);
        if (name.startsWith (currentRowLeadIn))
            name = name.substring (currentRowLeadIn.length()).trim();
        name = name.replace (juce::String::fromUTF8 ("\xe2\x98\x85 "), {})
                   .replace (juce::String::fromUTF8 ("\xf0\x9f\x93\x81 "), {})
                   .replace ("  ", " ")
                   .trim();
    }
    log ("deletePreset: Extracted preset name = '" + name + "'");

    static const juce::StringArray notAPreset { "Save preset", "Save as...", "Delete preset...",
                                                juce::String::fromUTF8 ("\xf0\x9f\x8f\xad Factory Presets"), "(No user presets)" };
    if (name.isEmpty() || (! ownName && notAPreset.contains (name)))
    {
        showModernMessageDialog ("Cannot Delete", "Please select a user preset to delete.", {});
        return;
    }

    juce::String matched = ownName ? name : juce::String();
    for (const auto& entry : userNames)
        if (matched.isEmpty() && entry.trim().equalsIgnoreCase (name))
        {
            matched = entry;
            break;
        }
    // Not a user preset now: a factory one, or one that another program renamed or removed
    // since it was listed, whose row then goes as a load's does.
    const auto goneText = LanguageManager::getFileMessageTexts (languageIndex).presetGoneElsewhere.replace ("%name%", name);
    if (matched.isEmpty())
    {
        if (! matchesIgnoringCase (PresetManager::getInstance().getFactoryPresetNames(), name)
            && dropVanishedPreset (name, "Cannot Delete", goneText))
            return;
        showModernMessageDialog ("Cannot Delete", "Factory presets cannot be deleted.", {});
        return;
    }

    showModernConfirmDialog ("Delete Preset", "Are you sure you want to delete preset '" + name + "'?\n\nThis action cannot be undone.",
                             "Delete", "Cancel", [safe = SafePointer<PluginEditor> (this), name, matched, goneText] (bool confirmed) {
                                 if (! confirmed || safe == nullptr || safe->isEditorClosing.load())
                                     return;

                                 log ("Deleting user preset: " + name);
                                 auto& library = PresetManager::getInstance();
                                 // A name is one preset: every file that stores it goes, or the
                                 // next file of that name would be on show in its place.
                                 const auto files = library.deleteEveryPresetFile (matched);
                                 const auto root = library.getUserPresetsDirectory();
                                 for (const auto& file : files.removed)
                                     log ("Preset deleted from " + (file.getParentDirectory() == root ? juce::String ("root directory")
                                                                    : "category: " + file.getParentDirectory().getFileName()));
                                 // A place that may store it could not be looked at, or a file that stores
                                 // it stays: the list entry going alone would be reported as the preset
                                 // deleted while a file still stores it.
                                 if (! files.complete())
                                 {
                                     log ("Failed to delete preset: " + name + ": " + files.problem);
                                     safe->setupPresetDropdown();
                                     if (! files.removed.isEmpty())
                                         safe->showModernMessageDialog ("Preset File Deleted",
                                                                        partDeletionText (name, files.kind, files.problem, files.removed), {});
                                     else
                                         safe->showModernMessageDialog ("Delete Failed", deleteFailureText (name, files.kind, files.problem), {});
                                     return;
                                 }
                                 bool deleted = ! files.removed.isEmpty();
                                 if (! deleted && library.deletePreset (matched))
                                 {
                                     log ("Preset deleted using legacy system");
                                     deleted = true;
                                 }
                                 const auto listProblem = library.lastSaveProblem();
                                 // Changed or deleted by another program since it was listed.
                                 if (! deleted && listProblem == quillmarsh::presets::SaveProblem::none
                                     && safe->dropVanishedPreset (matched, "Delete Failed", goneText))
                                     return;
                                 if (! deleted)
                                 {
                                     log ("Failed to delete preset: " + name);
                                     safe->showModernMessageDialog ("Delete Failed",
                                                                    deleteFailureText (name, listProblem, library.lastProblemCause()), {});
                                     return;
                                 }

                                 // The deleted preset's values run until "Default" is loaded, and
                                 // an undo step kept from them names no preset.
                                 safe->nameNoPresetRuns();
                                 safe->setupPresetDropdown();
                                 safe->loadDefaultPreset();
                                 log ("Preset deletion completed: " + name);
                             });
}
