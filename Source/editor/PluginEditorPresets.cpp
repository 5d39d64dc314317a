// The preset bar's set-up, the preset dropdown, how stored values reach the parameters, the
// undo history and the editor's own message and confirm dialogs.

#include "editor/PluginEditor.h"

#include "displays/WaveformComponent.h"
#include "engine/GateMath.h"
#include "platform/UserFolders.h"
#include "presets/NewPresetController.h"
#include "presets/PresetFolderReadings.h"
#include "presets/PresetManager.h"
#include "presets/PresetValues.h"
#include "processor/PluginProcessor.h"
#include "settings/HintSystem.h"
#include "settings/LanguageManager.h"
#include "util/LogLine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
constexpr size_t maximumUndoSteps = 10;
constexpr int currentRowId = 1;
constexpr juce::uint32 slotButtonOnColour = 0xff404040;

using quillmarsh::logging::log;

const juce::String& star() { static const auto s = juce::String::fromUTF8 ("\xe2\x98\x85 "); return s; }
const juce::String& factoryHeading()
{
    static const auto s = juce::String::fromUTF8 ("\xf0\x9f\x8f\xad Factory Presets");
    return s;
}
const juce::String& folderMark() { static const auto s = juce::String::fromUTF8 ("\xf0\x9f\x93\x81 "); return s; }
const juce::String& factoryCheck() { static const auto s = juce::String::fromUTF8 ("\xe2\x9c\x93 Factory"); return s; }

const juce::StringArray& actionRows()
{
    static const juce::StringArray rows { "Save preset", "Save as...", "Delete preset...", "Open Presets Folder",
                                          "Restore Factory Presets" };
    return rows;
}

// What a factory restore tells the user: a partial one as the failure it is, with how many
// presets were written and, when that stopped it, that the disk is full.
juce::String factoryRestoreMessage (const quillmarsh::presets::FactoryExport& restored, int languageIndex)
{
    if (restored.complete())
        return "Factory presets have been restored successfully.";

    juce::String message = "Failed to restore factory presets.";
    if (restored.total == 0)
        return message;

    const auto texts = LanguageManager::getFileMessageTexts (languageIndex);
    message << "\n\n"
            << texts.factoryPresetsWritten.replace ("%written%", juce::String (restored.written))
                   .replace ("%total%", juce::String (restored.total));
    if (restored.problem == quillmarsh::presets::SaveProblem::diskFull)
        message << "\n" << texts.factoryDiskFull;
    return message;
}

// A value stored in a snapshot of the parameter tree: its PARAM child's "value", or a
// property of the tree itself for trees that hold values as properties.
juce::var storedValue (const juce::ValueTree& state, const juce::Identifier& id)
{
    if (state.hasProperty (id))
        return state.getProperty (id);
    const auto child = state.getChildWithProperty ("id", id.toString());
    return child.isValid() ? child.getProperty ("value") : juce::var();
}

// The gate values an undo writes back, with the value each takes when a snapshot lacks it.
constexpr std::pair<const char*, float> undoneGateValues[] = {
    { "threshold", -12.0f }, { "range", -75.0f }, { "attack", 1.0f },  { "hold", 50.0f },
    { "release", 100.0f },   { "curve", 0.0f },   { "knee", 0.0f },    { "hysteresis", 0.0f },
    { "accent", 0.0f },      { "actGain", 0.0f }, { "inputGain", 0.0f }, { "outputGain", 0.0f },
};
// The switch values an undo writes back beside them.
constexpr const char* undoneSwitchValues[] = { "reverse", "saturation", "bypass", "detect" };

// Whether an undo of one snapshot would bring back what the other holds: the values and
// switches it writes back (the time, the preset name shown and the processor's own detection
// code, which follows "detect", are no change the user makes).
// Values the host holds (a lane in Play) may be left out: it writes them back whatever is restored.
bool restoresTheSame (const PluginEditor::UndoState& a, const PluginEditor::UndoState& b,
                      const std::function<bool (const juce::String&)>& heldByHost = {})
{
    const auto differs = [&] (const char* id) {
        return storedValue (a.state, id) != storedValue (b.state, id) && ! (heldByHost && heldByHost (id));
    };
    for (const auto& [id, fallback] : undoneGateValues)
        if (differs (id))
            return false;
    for (const auto* id : undoneSwitchValues)
        if (differs (id))
            return false;
    return a.bypassOn == b.bypassOn && a.reverseOn == b.reverseOn && a.focusOn == b.focusOn && a.freezeOn == b.freezeOn
           && a.faderButtonState == b.faderButtonState && a.faderIsAdvanced == b.faderIsAdvanced
           && a.aGainMode == b.aGainMode && a.analyzerOn == b.analyzerOn && a.sidechainOn == b.sidechainOn;
}

// The name the dropdown's first row shows: "Default" where no preset is named (or where the
// name is a text of the menu itself).
juce::String nameInCurrentRow (const juce::String& name)
{
    static const juce::StringArray notAName { "Default preset", factoryCheck(), "User", factoryHeading(), "Save preset",
                                              "Save as...", "Delete preset..." };
    const auto current = name.trim();
    if (current.isEmpty() || notAName.contains (current) || current.startsWith ("Current:"))
        return "Default";
    return current;
}

// A parameter's value in a state tree as the parameter holds it (0 to 1): a host writes these,
// and two trees are compared in them whatever the parameter's units.
const juce::Identifier parameterIdProperty ("id");
float normalisedIn (const juce::RangedAudioParameter& parameter, const juce::ValueTree& state)
{
    const auto value = storedValue (state, parameter.paramID);
    return parameter.convertTo0to1 (value.isVoid() ? parameter.convertFrom0to1 (parameter.getDefaultValue()) : (float) value);
}

// Values a host writes back are the values it read: equal but for float rounding.
constexpr float sameValueTolerance = 1.0e-5f;
bool sameValue (float a, float b) { return std::abs (a - b) <= sameValueTolerance; }

int switchPositionForCode (int code)
{
    switch (code)
    {
        case 3: return 3;
        case 4: return 4;
        case 5: return 5;
        case 40: return 2;
        default: return 1;
    }
}
} // namespace

//==============================================================================
PluginEditor::InstancePresetName& PluginEditor::InstancePresetName::operator= (const juce::String& name)
{
    processor.setCurrentPresetName (name);
    return *this;
}

juce::String PluginEditor::InstancePresetName::get() const { return processor.getCurrentPresetName(); }

void PluginEditor::InstancePresetName::setNoPreset() { processor.setRunsNoPreset(); }

bool PluginEditor::InstancePresetName::namesNoPreset() const { return processor.runsNoPreset(); }

void PluginEditor::nameWhatRuns (const juce::String& name)
{
    currentLoadedPresetName = name;
    if (seenUndoStateIsShown)
    {
        seenUndoState.presetName = name;
        seenUndoState.noPreset = false;
    }
}

void PluginEditor::nameNoPresetRuns()
{
    currentLoadedPresetName.setNoPreset();
    if (seenUndoStateIsShown)
    {
        seenUndoState.presetName = {};
        seenUndoState.noPreset = true;
    }
}

juce::String PluginEditor::nameShownAsCurrent() const
{
    return currentLoadedPresetName.namesNoPreset() ? juce::String() : nameInCurrentRow (currentLoadedPresetName.get());
}

bool PluginEditor::libraryListsPreset (const juce::String& name)
{
    auto& index = presetLibraryIndex;
    index.refreshIfChanged (PresetManager::getInstance());
    return index.userFileOf (name) != juce::File() || index.isListEntry (name) || index.rowOf (name.trim()) >= 0;
}

void PluginEditor::followInstancePresetName()
{
    const int row = presetDropdown.indexOfItemId (currentRowId);
    if (row >= 0 && presetDropdown.getItemText (row) != currentRowLeadIn + nameShownAsCurrent())
        setupPresetDropdown();
}

void PluginEditor::setupPresetDropdown()
{
    auto& index = presetLibraryIndex;
    index.refreshIfChanged (PresetManager::getInstance());

    const auto current = nameShownAsCurrent();

    const auto installCallbacks = [this] {
        presetDropdown.onChange = [this] { handlePresetDropdownSelection(); };
        presetDropdown.removeListener (this);
        presetDropdown.addListener (this);
    };

    // Nothing the rows were built from has changed, or one preset was added to the top folder:
    // only the first row's name can differ besides that preset's own row.
    if (presetDropdownBuiltFrom == index.generation() || addNewTopFolderRow())
    {
        presetDropdown.changeItemText (currentRowId, currentRowLeadIn + current);
        presetDropdown.setSelectedId (currentRowId, juce::dontSendNotification);
        installCallbacks();
        return;
    }

    presetDropdown.clear (juce::dontSendNotification);
    presetDropdownRowNames.clear();
    presetDropdownFirstTopRowId = presetDropdownTopRows = 0;
    const auto addPresetRow = [this] (const juce::String& text, int rowId, const juce::String& name) {
        presetDropdown.addItem (text, rowId);
        presetDropdownRowNames[rowId] = name;
    };
    // A name that several files of one folder store (another program copied one preset's file
    // over another's) is one preset to load: one row, which says so.
    const auto severalFiles = LanguageManager::getFileMessageTexts (languageIndex).nameInSeveralFiles;
    const auto addFolderRows = [&] (const juce::StringArray& names, const juce::String& indent,
                                    const std::function<juce::String (const juce::String&)>& markFor, int& rowId) {
        std::unordered_map<juce::String, int> files;
        for (const auto& name : names)
            ++files[name];
        for (const auto& name : names)
        {
            auto& count = files[name];
            if (count == 0)
                continue;
            addPresetRow (indent + markFor (name) + name + (count > 1 ? " " + severalFiles.replace ("%count%", juce::String (count)) : juce::String()),
                          rowId++, name);
            count = 0;
        }
    };

    int id = currentRowId;
    presetDropdown.addItem (currentRowLeadIn + current, id++);
    presetDropdown.setSelectedId (currentRowId, juce::dontSendNotification);

    presetDropdown.addSeparator();
    presetDropdown.addItem (factoryHeading(), id++);
    presetDropdown.setItemEnabled (id - 1, false);
    const auto& factoryNames = index.factoryNames();
    if (factoryNames.isEmpty())
    {
        presetDropdown.addItem ("  (No factory presets)", id++);
        presetDropdown.setItemEnabled (id - 1, false);
    }
    for (const auto& name : factoryNames)
        presetDropdown.addItem ("  " + name, id++);
    presetDropdown.addSeparator();

    // Only favourites that name a preset get a row, so the rows stay as few as the presets.
    const auto& favourites = index.favourites();
    if (! favourites.isEmpty())
    {
        presetDropdown.addItem (star() + "Favorites", id++);
        presetDropdown.setItemEnabled (id - 1, false);
        for (const auto& name : favourites)
            addPresetRow ("  " + star() + name, id++, name);
        presetDropdown.addSeparator();
    }

    const std::unordered_set<juce::String> favouriteSet (favourites.begin(), favourites.end());
    const auto markFor = [&favouriteSet] (const juce::String& name) { return favouriteSet.count (name) != 0 ? star() : juce::String(); };
    const auto& categories = index.categories();
    if (categories.isEmpty() && ! index.hasUserPresets())
    {
        presetDropdown.addItem ("(No user presets)", id++);
        presetDropdown.setItemEnabled (id - 1, false);
    }
    else
    {
        for (int c = 0; c < categories.size(); ++c)
        {
            presetDropdown.addItem (folderMark() + categories[c], id++);
            presetDropdown.setItemEnabled (id - 1, false);
            addFolderRows (index.namesInCategory (c), "  ", markFor, id);
        }
        presetDropdownFirstTopRowId = id;
        addFolderRows (index.topLevelNames(), {}, markFor, id);
        presetDropdownTopRows = id - presetDropdownFirstTopRowId;
    }

    presetDropdown.addSeparator();
    for (const auto& action : actionRows())
        presetDropdown.addItem (action, id++);

    presetDropdownBuiltFrom = index.generation();
    installCallbacks();
}

bool PluginEditor::addNewTopFolderRow()
{
    const auto& index = presetLibraryIndex;
    const int at = index.topLevelNameAddedSince (presetDropdownBuiltFrom);
    // Each top-folder file had a row of its own (no name stored twice) and there was one to
    // place the new row beside; otherwise the rows are built again.
    auto* menu = presetDropdown.getRootMenu();
    if (at < 0 || presetDropdownTopRows == 0 || at > presetDropdownTopRows || presetDropdownTopRows != index.topLevelNames().size() - 1
        || menu == nullptr)
        return false;

    // The new row takes the id of the row whose place it takes, and every row after it moves
    // one id on, as a rebuild would number them.
    const int newId = presetDropdownFirstTopRowId + at;
    const auto& name = index.topLevelNames()[at];
    std::vector<juce::PopupMenu::Item*> items;
    for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
        items.push_back (&it.getItem());
    // Before the row now at its place, or after the folder's last row.
    const int neighbourId = at < presetDropdownTopRows ? newId : newId - 1;
    const auto neighbour = std::find_if (items.begin(), items.end(), [neighbourId] (const auto* item) { return item->itemID == neighbourId; });
    if (neighbour == items.end())
        return false;
    const auto place = (size_t) std::distance (items.begin(), neighbour) + (at < presetDropdownTopRows ? 0 : 1);

    menu->addItem (juce::PopupMenu::Item (name).setID (newId));
    items.clear();
    for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
        items.push_back (&it.getItem());
    auto added = std::move (*items.back());
    for (auto i = items.size() - 1; i > place; --i)
    {
        *items[i] = std::move (*items[i - 1]);
        if (items[i]->itemID != 0)
            ++items[i]->itemID;
    }
    *items[place] = std::move (added);

    // The names by row id move on with their rows.
    std::vector<decltype (presetDropdownRowNames)::node_type> movedNames;
    for (auto row = presetDropdownRowNames.lower_bound (newId); row != presetDropdownRowNames.end();)
        movedNames.push_back (presetDropdownRowNames.extract (row++));
    for (auto& moved : movedNames)
    {
        ++moved.key();
        presetDropdownRowNames.insert (presetDropdownRowNames.end(), std::move (moved));
    }
    presetDropdownRowNames.emplace (newId, name);
    ++presetDropdownTopRows;
    presetDropdownBuiltFrom = index.generation();
    return true;
}

void PluginEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &presetDropdown)
        handlePresetDropdownSelection();
}

bool PluginEditor::dropVanishedPreset (const juce::String& name, const juce::String& title, const juce::String& message)
{
    auto& index = presetLibraryIndex;
    index.refreshIfChanged (PresetManager::getInstance());
    // A file deleted so lately that its folder's stamps have not moved yet; one that could not
    // be looked at may still be there.
    if (const auto file = index.userFileOf (name); file != juce::File() && quillmarsh::presets::isGone (file))
    {
        quillmarsh::presets::forgetPresetFile (file);
        index.forget();
        index.refreshIfChanged (PresetManager::getInstance());
    }
    // Still listed from a folder the index keeps no file for (below a category folder): there,
    // not vanished.
    if (libraryListsPreset (name))
        return false;

    log ("Preset no longer in the library: " + name);
    // What runs is no preset of the library now: the dropdown names none, and "Save preset"
    // writes no file under the gone name.
    if (currentLoadedPresetName.trim() == name.trim())
        nameNoPresetRuns();
    setupPresetDropdown();
    // Renamed, overwritten by another preset's copy or deleted: all the editor can see is that no file holds it.
    showModernMessageDialog (title,
                             message.isNotEmpty() ? message
                                                  : LanguageManager::getFileMessageTexts (languageIndex).presetGoneElsewhere.replace ("%name%", name),
                             {});
    return true;
}

void PluginEditor::handlePresetDropdownSelection()
{
    const int id = presetDropdown.getSelectedId();
    if (id < currentRowId)
        return;

    const auto text = presetDropdown.getText();
    log ("Preset selected: " + text + " (ID: " + juce::String (id) + ")");
    if (id == currentRowId)
        return;

    const auto backToCurrentRow = [this] { presetDropdown.setSelectedId (currentRowId, juce::dontSendNotification); };

    if (text == factoryHeading() || text == "  (No factory presets)")
    {
        backToCurrentRow();
        return;
    }

    if (actionRows().contains (text))
    {
        backToCurrentRow();
        if (text == "Save preset")
        {
            savePreset();
            setupPresetDropdown();
        }
        else if (text == "Save as...")
        {
            savePresetAs();
        }
        else if (text == "Delete preset...")
        {
            deletePreset();
        }
        else if (text == "Open Presets Folder")
        {
            // Without a file browser (none starts, or the opener finds none and fails) the user
            // is still told where the presets are.
            presetsFolderOpening = PresetManager::getInstance().openPresetsFolder ([this] (bool opened) {
                if (opened || isEditorClosing.load())
                    return;
                const auto folder = quillmarsh::UserFolders::userPresetsFolder().getFullPathName();
                log ("Open Presets Folder: could not open " + folder);
                showAlertBox (juce::MessageBoxIconType::WarningIcon, "Open Presets Folder",
                              "Could not open presets folder.\n\nPlease open:\n" + folder);
            });
        }
        else
        {
            const auto restored = PresetManager::getInstance().exportFactoryPresets();
            showAlertBox (restored.complete() ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
                          "Restore Factory Presets", factoryRestoreMessage (restored, languageIndex));
            setupPresetDropdown();
        }
        return;
    }

    // A user preset's row loads that preset by its own name, whatever marks or spaces the name
    // holds (a row whose whole text is an action's ran that action above).
    if (const auto row = presetDropdownRowNames.find (id); row != presetDropdownRowNames.end())
    {
        const auto name = row->second;
        if (PresetManager::getInstance().getFactoryPresetNames().contains (name))
            loadFactoryPreset (name);
        else if (! dropVanishedPreset (name))
            handlePresetSelection (name);
        backToCurrentRow();
        return;
    }

    auto name = text.replace (star(), {}).trim().replace ("  ", {}).trim();
    if (name.isEmpty() || name.startsWith (folderMark()) || name == "(No user presets)" || name == factoryHeading())
    {
        backToCurrentRow();
        return;
    }

    if (PresetManager::getInstance().getFactoryPresetNames().contains (name))
        loadFactoryPreset (name);
    else
        handlePresetSelection (name);

    backToCurrentRow();
}

//==============================================================================
float PluginEditor::presetValueToFloat (const juce::var& value, float defaultValue) const
{
    double number = 0.0;
    if (value.isDouble() || value.isInt() || value.isInt64())
        number = (double) value;
    else if (value.isString())
        number = value.toString().getDoubleValue();
    else if (value.isBool())
        number = (bool) value ? 1.0 : 0.0;
    else
        return defaultValue;

    // "nan", "inf" or a number too large for a float would poison the parameter.
    const auto result = (float) number;
    return std::isfinite (result) ? result : defaultValue;
}

void PluginEditor::applyPresetValue (const juce::String& parameterID, const juce::var& value, float defaultValue)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (audioProcessor.apvts.getParameter (parameterID));
    if (parameter == nullptr)
        return;
    // A load tells the host only of the values it changes.
    quillmarsh::presets::setParameterIfChanged (*parameter, presetValueToFloat (value, defaultValue), defaultValue);
}

bool PluginEditor::presetValueToBool (const juce::var& value, bool defaultValue) const
{
    if (value.isBool())
        return (bool) value;
    if (value.isInt() || value.isInt64())
        return (int) value != 0;
    if (value.isDouble())
        return (float) (double) value != 0.0f;
    if (value.isString())
    {
        const auto text = value.toString().trim().toLowerCase();
        return text == "true" || text == "1" || text == "yes";
    }
    return defaultValue;
}

void PluginEditor::writePresetValues (const juce::ValueTree& values, float thresholdDefault, float rangeDefault,
                                      float releaseDefault)
{
    const std::pair<const char*, float> gateValues[] = {
        { "threshold", thresholdDefault }, { "range", rangeDefault }, { "attack", 1.0f },    { "hold", 50.0f },
        { "release", releaseDefault },     { "curve", 0.0f },         { "knee", 0.0f },      { "hysteresis", 0.0f },
        { "accent", 0.0f },                { "actGain", 0.0f },       { "inputGain", 0.0f }, { "outputGain", 0.0f },
    };
    for (const auto& [id, fallback] : gateValues)
        applyPresetValue (id, storedValue (values, id), fallback);

    auto& apvts = audioProcessor.apvts;
    if (apvts.getParameter ("detect") != nullptr)
    {
        applyPresetValue ("detect", storedValue (values, "detect"), 0.0f);
        audioProcessor.currentDetectionMode = quillmarsh::gate::detectModeFor (apvts.getRawParameterValue ("detect")->load()).code;
    }
    if (apvts.getParameter ("reverse") != nullptr)
    {
        const bool reverse = presetValueToBool (storedValue (values, "reverse"), false);
        applyPresetValue ("reverse", reverse ? 1.0f : 0.0f, 0.0f);
        audioProcessor.reverseMode = reverse;
    }
    applyPresetValue ("saturation", storedValue (values, "saturation"), 0.0f);
    applyPresetValue ("bypass", presetValueToBool (storedValue (values, "bypass"), false) ? 1.0f : 0.0f, 0.0f);
}

void PluginEditor::refreshAfterPresetWrite()
{
    audioProcessor.updateParameters();
    audioProcessor.updateHostDisplay();
    updateUIFromParametersComplete();
    updateKnobVisibility (audioProcessor.faderIsAdvanced);
    updateFaderGraphFromParameters();
    if (waveform != nullptr)
        waveform->repaint();
}

//==============================================================================
void PluginEditor::saveUndoState()
{
    // Values the editor writes itself are one step, taken by the writer.
    if (editorWritingValues > 0)
        return;

    try
    {
        // A host's writing back after an UNDO, not yet seen, belongs to the state shown.
        followHostPutBack();
        // With nothing else under way, the state shown is the one to keep: some handlers run
        // after their button has flipped, and a capture then holds a state nobody saw.
        if (! noteChangeStarting())
            recordUndoState (captureUndoState());
    }
    catch (const std::exception& e)
    {
        log ("Save undo state exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        log ("Save undo state unknown exception");
    }
}

PluginEditor::UndoState PluginEditor::captureUndoState (const juce::ValueTree& parameters)
{
    UndoState snapshot;
    snapshot.state = parameters.isValid() ? parameters.createCopy() : audioProcessor.apvts.copyState();
    snapshot.presetName = currentLoadedPresetName.get();
    snapshot.noPreset = currentLoadedPresetName.namesNoPreset();
    snapshot.timestamp = juce::Time::currentTimeMillis();
    snapshot.bypassOn = bypassButton.getToggleState();
    snapshot.reverseOn = reverseButton.getToggleState();
    snapshot.focusOn = focusButton.getToggleState();
    snapshot.freezeOn = freezeButton.getToggleState();
    snapshot.faderButtonState = audioProcessor.faderButtonState;
    snapshot.faderIsAdvanced = audioProcessor.faderIsAdvanced;
    snapshot.currentDetectionMode = audioProcessor.currentDetectionMode.load();
    snapshot.aGainMode = audioProcessor.aGainMode.load();
    snapshot.analyzerOn = analyzerButton.getToggleState();
    snapshot.sidechainOn = sidechainButton.getToggleState();
    return snapshot;
}

bool PluginEditor::recordUndoState (UndoState snapshot)
{
    // The settled state after one change is the state before the next: kept once, it is one
    // step, and the history holds as many changes as it can. It goes by the newer name (a save
    // under a name names the same values anew).
    if (! undoHistory.empty() && restoresTheSame (undoHistory.back(), snapshot))
    {
        undoHistory.back().presetName = snapshot.presetName;
        undoHistory.back().noPreset = snapshot.noPreset;
        return false;
    }

    undoHistory.push_back (std::move (snapshot));
    // Ten changes back from what runs now, which the newest snapshot usually holds.
    const bool newestRunsNow = restoresTheSame (undoHistory.back(), captureUndoState());
    while (undoHistory.size() > maximumUndoSteps + (newestRunsNow ? 1 : 0))
        undoHistory.erase (undoHistory.begin());
    log ("Undo state saved: " + undoHistory.back().presetName);
    return true;
}

bool PluginEditor::noteChangeStarting()
{
    if (! seenUndoStateIsShown || editorWritingValues > 0 || ! seenUndoState.state.isValid())
        return false;
    seenUndoStateIsShown = false;
    // A change of its own starts: what the host writes from now on is no putting back.
    valuesBeforeUndo.clear();
    seenUndoStateKeptForChange = recordUndoState (seenUndoState);
    return true;
}

void PluginEditor::noteStateSeen (UndoState shown)
{
    seenUndoState = std::move (shown);
    seenUndoStateIsShown = true;
    seenUndoStateKeptForChange = false;
}

void PluginEditor::rememberValuesBeforeUndo (const juce::ValueTree& before)
{
    valuesBeforeUndo.clear();
    const auto after = audioProcessor.apvts.copyState();
    for (const auto& entry : before)
    {
        const auto id = entry.getProperty (parameterIdProperty).toString();
        if (auto* parameter = audioProcessor.apvts.getParameter (id))
            if (const auto was = normalisedIn (*parameter, before); was != normalisedIn (*parameter, after))
                valuesBeforeUndo[id] = was;
    }
}

PluginEditor::ChangeSinceShown PluginEditor::changeSinceShown (const juce::ValueTree& live) const
{
    bool putBack = false;
    for (const auto& entry : live)
    {
        const auto id = entry.getProperty (parameterIdProperty).toString();
        auto* parameter = audioProcessor.apvts.getParameter (id);
        if (parameter == nullptr)
            continue;
        const auto now = normalisedIn (*parameter, live);
        if (sameValue (now, normalisedIn (*parameter, seenUndoState.state)))
            continue;
        const auto before = valuesBeforeUndo.find (id);
        if (before == valuesBeforeUndo.end() || ! sameValue (now, before->second))
            return ChangeSinceShown::other;
        putBack = true;
    }
    return putBack ? ChangeSinceShown::hostPutBack : ChangeSinceShown::none;
}

bool PluginEditor::followHostPutBack()
{
    if (valuesBeforeUndo.empty() || ! seenUndoStateIsShown || editorWritingValues > 0 || ! seenUndoState.state.isValid())
        return false;

    auto live = audioProcessor.apvts.copyState();
    switch (changeSinceShown (live))
    {
        case ChangeSinceShown::other:
            // The user's (or the host's) own change: the undone state it leaves is a step.
            valuesBeforeUndo.clear();
            return false;
        case ChangeSinceShown::none:
            // Already taken as shown (the knob and the parameter both report one write).
            return true;
        case ChangeSinceShown::hostPutBack:
            break;
    }

    // Each value is put back once; the state with it is what the user now sees and hears.
    for (auto it = valuesBeforeUndo.begin(); it != valuesBeforeUndo.end();)
    {
        auto* parameter = audioProcessor.apvts.getParameter (it->first);
        it = parameter != nullptr && sameValue (normalisedIn (*parameter, live), it->second) ? valuesBeforeUndo.erase (it) : std::next (it);
    }
    tickCaches.parametersState = live;
    noteStateSeen (captureUndoState (live));
    log ("Undo: the host put back what it holds");
    return true;
}

bool PluginEditor::lanesAloneChanged (const juce::ValueTree& other, bool orNothing) const
{
    if (! other.isValid())
        return false;
    // The parameters' own values: the tree takes a change only after its listeners have run.
    bool changed = false;
    for (auto* processorParameter : audioProcessor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processorParameter);
        if (parameter == nullptr || sameValue (parameter->getValue(), normalisedIn (*parameter, other)))
            continue;
        if (! hostLanes.holds (*parameter))
            return false;
        changed = true;
    }
    return changed || orNothing;
}

bool PluginEditor::followHostLanes()
{
    if (editorWritingValues > 0 || ! seenUndoState.state.isValid())
        return false;

    auto live = audioProcessor.apvts.copyState();
    // A late report of a move already taken as shown (the knob follows its parameter later)
    // changes nothing; the switches and modes beside the parameters are compared as they are.
    const bool shownStill = seenUndoStateIsShown && restoresTheSame (captureUndoState (seenUndoState.state), seenUndoState);
    if (lanesAloneChanged (seenUndoState.state, shownStill))
    {
        // Only the lanes moved since the state shown: with their values it is still that state,
        // and a change that kept it as a step (a drag the lane wrote over) has left nothing to undo.
        if (! seenUndoStateIsShown && seenUndoStateKeptForChange && ! undoHistory.empty()
            && undoHistory.back().timestamp == seenUndoState.timestamp)
            undoHistory.pop_back();
        undoPending = false;
        pendingUndoArm = false;
        undoDebounceTimer->stopTimer();
        tickCaches.parametersState = live;
        noteStateSeen (captureUndoState (live));
        return true;
    }
    if (! lanesAloneChanged (stateWhenArmed))
        return false;
    // A change of the user's is under way or settled beside the lanes: their moves do not put
    // its snapshot off, and once it is kept, the state with their values is the state shown.
    if (! undoPending.load() && ! pendingUndoArm.load() && ! knobDragging.load())
        noteStateSeen (captureUndoState (live));
    tickCaches.parametersState = live;
    stateWhenArmed = live;
    return true;
}

void PluginEditor::undoLastAction()
{
    // A snapshot of what runs now (the settled state after the last change) would change
    // nothing: one undo goes back to the state before that change.
    const auto now = captureUndoState();
    while (! undoHistory.empty() && restoresTheSame (undoHistory.back(), now))
        undoHistory.pop_back();
    // Nor would one that differs only where the host's lanes hold, which they take back at once;
    // the last one left is still brought back rather than none.
    while (undoHistory.size() > 1 && restoresTheSame (undoHistory.back(), now, [this] (const juce::String& id) {
               auto* parameter = audioProcessor.apvts.getParameter (id);
               return parameter != nullptr && hostLanes.holds (*parameter);
           }))
        undoHistory.pop_back();

    if (undoHistory.empty())
    {
        log ("No undo history available");
        showAlertBox (juce::MessageBoxIconType::InfoIcon, "Undo", "No previous state to undo.");
        return;
    }

    try
    {
        const auto snapshot = undoHistory.back();
        undoHistory.pop_back();
        const auto& state = snapshot.state;
        // A change still waiting for its settled snapshot is what this undo takes back: its
        // snapshot, taken after the undo, would hold the undone state as a step of its own.
        undoPending = false;
        undoDebounceTimer->stopTimer();

        const ScopedEditorWrite writing (*this);
        for (const auto& [id, fallback] : undoneGateValues)
            applyPresetValue (id, storedValue (state, id), fallback);

        const bool reverse = presetValueToBool (storedValue (state, "reverse"), false);
        if (audioProcessor.apvts.getParameter ("reverse") != nullptr)
        {
            applyPresetValue ("reverse", reverse ? 1.0f : 0.0f, 0.0f);
            audioProcessor.reverseMode = reverse;
        }
        applyPresetValue ("saturation", storedValue (state, "saturation"), 0.0f);
        applyPresetValue ("bypass", presetValueToBool (storedValue (state, "bypass"), false) ? 1.0f : 0.0f, 0.0f);

        bypassButton.setToggleState (snapshot.bypassOn, juce::dontSendNotification);
        reverseButton.setToggleState (snapshot.reverseOn, juce::dontSendNotification);
        focusButton.setToggleState (snapshot.focusOn, juce::dontSendNotification);
        freezeButton.setToggleState (snapshot.freezeOn, juce::dontSendNotification);
        analyzerButton.setToggleState (snapshot.analyzerOn, juce::dontSendNotification);
        sidechainButton.setToggleState (snapshot.sidechainOn, juce::dontSendNotification);

        audioProcessor.faderButtonState = snapshot.faderButtonState;
        audioProcessor.faderIsAdvanced = snapshot.faderIsAdvanced;
        advancedButton.setToggleState (snapshot.faderButtonState, juce::dontSendNotification);
        updateKnobVisibility (snapshot.faderIsAdvanced);

        auto detect = presetValueToFloat (storedValue (state, "detect"), 0.0f);
        if (detect < 1.0f || detect > 5.0f)
            detect = (float) switchPositionForCode (snapshot.currentDetectionMode);
        audioProcessor.currentDetectionMode = snapshot.currentDetectionMode;
        if (audioProcessor.apvts.getParameter ("detect") != nullptr)
        {
            applyPresetValue ("detect", detect, 1.0f);
            detectionSwitch.setValue (detect, juce::dontSendNotification);
        }

        audioProcessor.aGainMode = snapshot.aGainMode;
        static const char* const captions[] = { "L", "S", "O" };
        if (snapshot.aGainMode >= 0 && snapshot.aGainMode <= 2
            && aGainModeButton.getButtonText() != captions[snapshot.aGainMode])
        {
            aGainModeButton.setButtonText (captions[snapshot.aGainMode]);
            aGainModeButton.repaint();
        }
        updateActGainKnobForMode (snapshot.aGainMode, juce::dontSendNotification);

        audioProcessor.reverseMode = snapshot.reverseOn;
        if (waveform != nullptr)
        {
            waveform->setReverseMode (snapshot.reverseOn);
            waveform->setFocusMode (snapshot.focusOn);
        }
        followFocusModeWithGateGraph();

        // What runs now goes by the name it had then (none where it had none, or where that
        // preset has gone since).
        if (snapshot.noPreset || (snapshot.presetName.isNotEmpty() && ! libraryListsPreset (snapshot.presetName)))
            currentLoadedPresetName.setNoPreset();
        else
            currentLoadedPresetName = snapshot.presetName;
        audioProcessor.updateParameters();
        audioProcessor.updateHostDisplay();
        setupPresetDropdown();

        updateUIFromParametersComplete();
        updateFaderGraphFromParameters();
        if (waveform != nullptr)
            waveform->repaint();
        saveCurrentPresetToSlot();
        rememberValuesBeforeUndo (now.state);
        log ("Undo successful: " + snapshot.presetName);
    }
    catch (const std::exception& e)
    {
        log ("Undo exception: " + juce::String (e.what()));
        showAlertBox (juce::MessageBoxIconType::WarningIcon, "Undo Failed",
                      "An error occurred while undoing: " + juce::String (e.what()));
    }
    catch (...)
    {
        log ("Undo unknown exception");
        showAlertBox (juce::MessageBoxIconType::WarningIcon, "Undo Failed",
                      "An unknown error occurred while undoing.");
    }
}

