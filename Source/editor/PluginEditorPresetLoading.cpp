// Loading factory, user and default presets into the parameters, each as one undo step.

#include "editor/PluginEditor.h"

#include "displays/WaveformComponent.h"
#include "presets/NewPresetController.h"
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"
#include "util/LogLine.h"

namespace
{
using quillmarsh::logging::log;

// Rows of the dropdown that no user load takes as a preset's name.
bool isNotAPresetName (const juce::String& name)
{
    // The match is exact and case-sensitive, so "save preset" still counts as a name while "Save
    // preset" does not. Both callers trim the text first, since a trailing space would let a menu
    // row through.
    static const juce::StringArray actions { "Save preset", "Save as...", "Delete preset..." };
    return actions.contains (name) || name.startsWith ("Current:")
           || name == juce::String::fromUTF8 ("\xf0\x9f\x8f\xad Factory Presets");
}

// Defaults a preset's missing gate values take, per loader.
constexpr float factoryThreshold = -12.0f, factoryRange = -75.0f, factoryRelease = 100.0f;
// These match what buildCoreParameters writes when a parameter is absent (threshold -20, range 0,
// release 50), so a value missing at save or at load comes out the same. Change both places
// together.
constexpr float userThreshold = -20.0f, userRange = 0.0f, userRelease = 50.0f;

// A message names a few presets and counts the rest: a whole library would not fit in it.
constexpr int presetsNamedInAMessage = 3;

// Five names A to E give "Available presets: A, B, C and 2 more."; three or fewer are all listed
// with no count, and an empty list gives "Available presets: none."
[[nodiscard]] juce::String availablePresetsText (const juce::StringArray& names)
{
    juce::StringArray named;
    for (int i = 0; i < juce::jmin (names.size(), presetsNamedInAMessage); ++i)
        named.add (names[i]);
    auto text = "Available presets: " + (named.isEmpty() ? juce::String ("none") : named.joinIntoString (", "));
    if (const int rest = names.size() - named.size(); rest > 0)
        text << " and " << rest << " more";
    return text + ".";
}
} // namespace

//==============================================================================
void PluginEditor::loadFactoryPreset (const juce::String& name)
{
    // The result can be dropped because the called method has already dealt with a failure, by
    // loading the default preset or by showing a dialog.
    [[maybe_unused]] const bool loaded = tryLoadFactoryPreset (name);
}

// True means the named preset itself was loaded. False covers both the fall back to the default
// preset and an exception, so a caller stepping through presets can tell that the name did not
// load.
bool PluginEditor::tryLoadFactoryPreset (const juce::String& name)
{
    try
    {
        // Preview ends before the undo step is taken and before any value is written, so neither
        // happens while preview mode is still on.
        if (isPreviewMode)
        {
            exitPreviewMode();
            log ("Preview mode exited before loading factory preset");
        }

        juce::ValueTree tree;
        // The preset is read into a separate tree first. Nothing in the editor changes until the
        // read has succeeded, so a failed read adds no undo step for this name.
        const bool found = PresetManager::getInstance().loadFactoryPreset (name, tree);
        if (found)
        {
            log ("Factory preset data loaded successfully, applying parameters...");
            // One step back to the settings before the load.
            saveUndoState();
            {
                const ScopedEditorWrite writing (*this);
                writePresetValues (tree, factoryThreshold, factoryRange, factoryRelease);
                // The order matters: the parameters hold the new values by now, the processor
                // takes them up next, and only then are the controls and the graph refreshed from
                // them.
                audioProcessor.updateParameters();
                audioProcessor.updateHostDisplay();
                updateUIFromParametersComplete();
                updateKnobVisibility (audioProcessor.faderIsAdvanced);
                log ("UI updated from factory preset parameters");
                updateFaderGraphFromParameters();
                log ("Fader graph updated from factory preset");
                if (waveform != nullptr)
                {
                    waveform->repaint();
                    log ("Waveform repainted for factory preset");
                }

                // The release knob keeps its full range and callback and shows the parameter.
                if (const auto* release = audioProcessor.apvts.getRawParameterValue ("release"))
                    rel1Knob.setValue (release->load(), juce::dontSendNotification);
                // The knob above is set without a notification, so showing the value does not come
                // back as a user's edit of the release parameter.
                rel1Knob.setTextValueSuffix (" ms");
                releaseLabel.setText ("RELEASE", juce::dontSendNotification);
                // The name goes with the values: the state shown from now on is the preset.
                currentLoadedPresetName = name;
            }

            setupPresetDropdown();
            log ("Factory preset loaded: " + name);
        }
        else
        {
            log ("Failed to load factory preset, using default: " + name);
            // No undo step is saved on this branch, because loadDefaultPreset takes its own once
            // it has values to write.
            loadDefaultPreset();
            nameWhatRuns ("Default");
            setupPresetDropdown();
        }

        // From here on both outcomes share the same ending: preview display off, then the slot
        // takes whatever settings are now in place.
        updateKnobsPreviewMode (false);
        log ("Preview mode completely disabled for loaded factory preset");
        saveCurrentPresetToSlot();
        return found;
    }
    catch (const std::exception& e)
    {
        // Exceptions stop here and become a dialog plus a false result, so callers need no handler
        // of their own for a failed load.
        log ("loadFactoryPreset exception: " + juce::String (e.what()));
        showModernMessageDialog ("Load Failed", "An error occurred while loading the factory preset:\n\n" + juce::String (e.what()), {});
    }
    catch (...)
    {
        log ("loadFactoryPreset unknown exception");
        showModernMessageDialog ("Load Failed", "An unknown error occurred while loading the factory preset.", {});
    }
    return false;
}

//==============================================================================
void PluginEditor::handlePresetSelection (const juce::String& presetName)
{
    [[maybe_unused]] const bool loaded = tryHandlePresetSelection (presetName);
}

bool PluginEditor::tryHandlePresetSelection (const juce::String& presetName)
{
    log ("Loading preset: " + presetName);
    // The file is looked up once and handed on, so the load reads the very file that was found for
    // the name.
    return tryLoadUserPresetFrom (presetName, findUserPresetFile (presetName));
}

bool PluginEditor::tryLoadUserPresetFrom (const juce::String& presetName, const juce::File& file)
{
    // A default-constructed File means the lookup found no file of its own for the name. The name
    // may still be an entry of the library's list or of the second store, which tryLoadUserPreset
    // asks.
    if (file == juce::File())
        return tryLoadUserPreset (presetName);

    juce::ValueTree values;
    if (PresetManager::getInstance().loadUserPresetFile (presetName, file, values))
    {
        loadPresetFromValueTree (presetName, values);
        return true;
    }
    // No file stores the name any more: its row goes, as for a preset deleted elsewhere.
    if (dropVanishedPreset (presetName))
        return false;
    // The file could not be loaded, yet the preset was not dropped as vanished. The load by name
    // is the last attempt, and it reports its own failure in a dialog.
    return tryLoadUserPreset (presetName);
}

juce::File PluginEditor::findUserPresetFile (const juce::String& name) const
{
    // The preset's own file: a category folder first, then the user presets folder itself.
    return PresetManager::getInstance().findUserPresetFile (name);
}

// Nothing is loaded or reported here. A false result does not prove that tryLoadUserPreset would
// fail, since that method also tries newPresetController.
bool PluginEditor::canLoadUserPreset (const juce::String& name) const
{
    // The preset's own file or an entry of the library's list: the step list is built from
    // these two, so the second store is not asked.
    if (isNotAPresetName (name.trim()))
        return false;
    return presetLibraryIndex.userFileOf (name) != juce::File() || presetLibraryIndex.isListEntry (name.trim());
}

void PluginEditor::loadPresetFromValueTree (const juce::String& presetName, const juce::ValueTree& values)
{
    // The values were read by the caller, so this step is only taken for a load that goes ahead.
    // It must come before the first write, or undo would return to the new preset.
    saveUndoState();
    {
        const ScopedEditorWrite writing (*this);
        writePresetValues (values, userThreshold, userRange, userRelease);
        refreshAfterPresetWrite();
        currentLoadedPresetName = presetName;
    }
    // The slot is filled after the writing scope, when values and name both belong to the new
    // preset; earlier it could pair the old name with new values.
    saveCurrentPresetToSlot();
    log ("Preset loaded from ValueTree: " + presetName);
    setupPresetDropdown();
}

void PluginEditor::loadUserPreset (const juce::String& presetName)
{
    [[maybe_unused]] const bool loaded = tryLoadUserPreset (presetName);
}

// Two sources are tried in turn: the second store, then the preset library. A menu row returns
// false with only a log line, while a name that neither source can load also gets a dialog.
bool PluginEditor::tryLoadUserPreset (const juce::String& presetName)
{
    const auto name = presetName.trim();
    if (isNotAPresetName (name))
    {
        log ("Action menu item or invalid preset name detected: " + name);
        return false;
    }

    if (newPresetController != nullptr)
    {
        // The second store writes the values itself: one undo step, holding the settings from before.
        auto before = captureUndoState();
        bool loaded = false;
        {
            const ScopedEditorWrite writing (*this);
            // A false result falls through to the library below. The state captured before the
            // attempt is then simply discarded, so a failed attempt leaves no undo step behind.
            loaded = newPresetController->loadPreset (name);
        }
        if (loaded)
        {
            // The counter is read after the scope above has closed, so this method's own write is
            // not mistaken for an outer one.
            if (editorWritingValues == 0) // an outer writer keeps its own step
                recordUndoState (std::move (before));
            log ("User preset loaded using new system: " + name);
            return true;
        }
    }

    if (isPreviewMode)
    {
        exitPreviewMode();
        log ("Preview mode exited before loading user preset");
    }

    // The entry itself first: sorting every name only to find one would cost a large list
    // its size at every load.
    auto& library = PresetManager::getInstance();
    juce::ValueTree tree;
    if (! library.loadPreset (name, tree))
    {
        const auto names = library.getPresetNames();
        // The list is only fetched after a failure, to choose the message: a listed name exists
        // but could not be read, an unlisted one is not there at all.
        if (names.contains (name))
        {
            log ("Failed to load preset parameters for: " + name);
            showModernMessageDialog ("Load Failed", "Failed to load user preset: " + presetName + "\n\nPlease check if the preset exists.", {});
            return false;
        }

        log ("Preset not found: " + name);
        // The log gets every name, while the dialog below gets the shortened text.
        log ("Available presets: " + names.joinIntoString (", "));
        showModernMessageDialog ("Load Failed", "Preset not found: " + name + "\n\n" + availablePresetsText (names), {});
        return false;
    }

    saveUndoState();
    {
        const ScopedEditorWrite writing (*this);
        writePresetValues (tree, userThreshold, userRange, userRelease);
        refreshAfterPresetWrite();
        currentLoadedPresetName = name;
    }
    setupPresetDropdown();
    saveCurrentPresetToSlot();
    log ("User preset loaded successfully: " + name);
    return true;
}

//==============================================================================
void PluginEditor::loadDefaultPreset()
{
    if (newPresetController != nullptr)
    {
        auto before = captureUndoState();
        bool loaded = false;
        {
            const ScopedEditorWrite writing (*this);
            loaded = newPresetController->loadPreset ("Default");
        }
        if (loaded)
        {
            // As in tryLoadUserPreset, the step is recorded only after success and only when no
            // caller is writing, so a load nested in a larger change does not split it into two
            // undo steps.
            if (editorWritingValues == 0) // an outer writer keeps its own step
                recordUndoState (std::move (before));
            log ("Default preset loaded using new system");
            return;
        }
    }

    if (isPreviewMode)
    {
        exitPreviewMode();
        log ("Preview mode exited before loading default preset");
    }

    auto& library = PresetManager::getInstance();
    const auto factoryNames = library.getFactoryPresetNames();
    const auto userNames = library.getUserPresetNames();
    log ("loadDefaultPreset: Factory presets: " + factoryNames.joinIntoString (", "));
    log ("loadDefaultPreset: User presets: " + userNames.joinIntoString (", "));

    // Trims and ignores case, so a preset listed as " default " counts as present.
    const auto hasDefault = [] (const juce::StringArray& names) {
        for (const auto& n : names)
            if (n.trim().equalsIgnoreCase ("Default"))
                return true;
        return false;
    };

    juce::ValueTree tree;
    // A factory preset wins when both lists hold the name; the user's one is only read when the
    // factory list has none.
    if (hasDefault (factoryNames))
    {
        log ("loadDefaultPreset: Found Default in Factory presets");
        if (! library.loadFactoryPreset ("Default", tree))
        {
            log ("Failed to load default preset parameters");
            showModernMessageDialog ("Load Failed", "Failed to load default preset.\n\nPlease check if the preset exists.", {});
            return;
        }
        log ("Default factory preset data loaded successfully, applying parameters...");
    }
    else if (hasDefault (userNames))
    {
        log ("loadDefaultPreset: Found Default in User presets");
        if (! library.loadPreset ("Default", tree))
        {
            log ("Failed to load default preset parameters");
            showAlertBox (juce::MessageBoxIconType::WarningIcon, "Load Failed",
                          "Failed to load default preset.\n\nPlease check if the preset exists.");
            return;
        }
    }
    else
    {
        log ("loadDefaultPreset: Default preset not found in any list");
        showModernMessageDialog ("Load Failed", "Default preset not found.\n\nPlease check if the preset exists.", {});
        return;
    }

    // Every failure above has returned by now, leaving the settings, the current name and the undo
    // history as they were.
    saveUndoState();
    {
        const ScopedEditorWrite writing (*this);
        // The factory fallbacks apply even when the values came from a user preset: a missing
        // threshold becomes -12 here, where tryLoadUserPreset would give -20.
        writePresetValues (tree, factoryThreshold, factoryRange, factoryRelease);
        refreshAfterPresetWrite();
        currentLoadedPresetName = "Default";
    }
    setupPresetDropdown();
    saveCurrentPresetToSlot();
    log ("Default preset loaded successfully");
}
