// The A/B comparison slots and stepping to the previous or next preset.

#include "editor/PluginEditor.h"

#include "displays/WaveformComponent.h"
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"

#include <unordered_map>
#include <unordered_set>

namespace
{
void log (const juce::String& line) { juce::Logger::writeToLog (line); }

constexpr juce::uint32 slotAActiveColour = 0xff4a90e2;
constexpr juce::uint32 slotBActiveColour = 0xffe24a4a;
constexpr juce::uint32 slotFilledColour = 0xff2a2a2a;
constexpr juce::uint32 slotEmptyColour = 0xff1a1a1a;
} // namespace

//==============================================================================
void PluginEditor::saveCurrentPresetToSlot()
{
    try
    {
        if (currentSlotIsA)
        {
            audioProcessor.saveCurrentStateToSlotA();
            slotAInitialised = true;
            log ("Current state saved to A slot");
        }
        else
        {
            audioProcessor.saveCurrentStateToSlotB();
            slotBInitialised = true;
            log ("Current state saved to B slot");
        }
        updateABButtons();
    }
    catch (const std::exception& e)
    {
        log ("Failed to save current state to slot: " + juce::String (e.what()));
    }
}

void PluginEditor::updateABButtons()
{
    slotAButton.setToggleState (currentSlotIsA, juce::dontSendNotification);
    slotBButton.setToggleState (! currentSlotIsA, juce::dontSendNotification);

    // The active button is drawn toggled on: its on-colours must carry the slot's colour too, or
    // both buttons look alike whichever slot is active.
    const auto paint = [] (juce::TextButton& button, juce::uint32 fill, juce::Colour text) {
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (fill));
        button.setColour (juce::TextButton::textColourOffId, text);
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (fill));
        button.setColour (juce::TextButton::textColourOnId, text);
    };
    const auto inactive = [&paint] (juce::TextButton& button, bool filled) {
        paint (button, filled ? slotFilledColour : slotEmptyColour, filled ? juce::Colours::white : juce::Colours::grey);
    };

    if (currentSlotIsA)
    {
        paint (slotAButton, slotAActiveColour, juce::Colours::white);
        inactive (slotBButton, slotBInitialised);
    }
    else
    {
        paint (slotBButton, slotBActiveColour, juce::Colours::white);
        inactive (slotAButton, slotAInitialised);
    }
    slotAButton.repaint();
    slotBButton.repaint();
}

void PluginEditor::refreshAfterSlotLoad()
{
    if (waveform != nullptr)
    {
        const juce::ScopedLock lock (waveform->bufferLock);
        waveform->updateWindowSize();
    }

    // REVERSE shows the recalled reverse setting, with its colours.
    const bool reverse = audioProcessor.reverseMode.load();
    reverseButton.setToggleState (reverse, juce::dontSendNotification);
    updateReverseButtonColors (reverse);
    advancedButton.setToggleState (audioProcessor.faderButtonState, juce::dontSendNotification);
    if (waveform != nullptr)
    {
        focusButton.setToggleState (waveform->focusMode.load(), juce::dontSendNotification);
        freezeButton.setToggleState (false, juce::dontSendNotification);
    }
    updateKnobVisibility (audioProcessor.faderIsAdvanced);
}

void PluginEditor::handleSlotAClick()
{
    try
    {
        const ScopedEditorWrite writing (*this);
        bool load = true;
        if (currentSlotIsA)
        {
            audioProcessor.saveCurrentStateToSlotA();
            slotAInitialised = true;
        }
        else
        {
            audioProcessor.saveCurrentStateToSlotB();
            slotBInitialised = true;
            currentSlotIsA = true;
            if (! slotAInitialised)
            {
                // First visit: A takes the live settings; nothing is loaded.
                audioProcessor.saveCurrentStateToSlotA();
                slotAInitialised = true;
                load = false;
            }
        }
        if (load)
        {
            audioProcessor.loadStateFromSlotA();
            refreshAfterSlotLoad();
        }
        updateABButtons();
        log ("Switched to Slot A successfully");
    }
    catch (...)
    {
        log ("Slot A switch failed - staying in current state");
    }
}

void PluginEditor::handleSlotBClick()
{
    try
    {
        const ScopedEditorWrite writing (*this);
        bool load = true;
        if (! currentSlotIsA)
        {
            audioProcessor.saveCurrentStateToSlotB();
            slotBInitialised = true;
        }
        else
        {
            audioProcessor.saveCurrentStateToSlotA();
            slotAInitialised = true;
            currentSlotIsA = false;
            if (! slotBInitialised)
            {
                audioProcessor.saveCurrentStateToSlotB();
                slotBInitialised = true;
                load = false;
            }
        }
        if (load)
        {
            audioProcessor.loadStateFromSlotB();
            refreshAfterSlotLoad();
        }
        updateABButtons();
        log ("Switched to Slot B successfully");
    }
    catch (...)
    {
        log ("Slot B switch failed - staying in current state");
    }
}

void PluginEditor::handleCopySlotClick()
{
    try
    {
        if (currentSlotIsA)
        {
            audioProcessor.saveCurrentStateToSlotB();
            slotBInitialised = true;
            log ("Copied A slot state to B slot");
        }
        else
        {
            audioProcessor.saveCurrentStateToSlotA();
            slotAInitialised = true;
            log ("Copied B slot state to A slot");
        }
        updateABButtons();
    }
    catch (const std::exception& e)
    {
        log ("Failed to copy between slots: " + juce::String (e.what()));
    }
}

//==============================================================================
void PluginEditor::loadNextPreset() { stepPreset (true); }

void PluginEditor::loadPreviousPreset() { stepPreset (false); }

void PluginEditor::stepPreset (bool forward)
{
    const juce::String prefix = forward ? "loadNextPreset: " : "loadPreviousPreset: ";
    auto& library = PresetManager::getInstance();

    const auto factoryNames = library.getFactoryPresetNames();
    const auto userNames = library.getUserPresetNames();
    const bool hasFactory = ! factoryNames.isEmpty();
    static const juce::StringArray builtIn { "Default", "Vocal Gate", "Drum Gate" };
    juce::StringArray list = hasFactory ? factoryNames : builtIn;

    // A name is one preset, whichever file or entry stores it: a name stored twice (two files,
    // or a file and a list entry) is one row, so that stepping moves on rather than loading
    // the same preset again.
    {
        std::unordered_set<juce::String> userRows;
        for (const auto& name : userNames)
            if (userRows.insert (name).second)
                list.add (name);
    }
    if (list.isEmpty())
        return;

    log (prefix + "Total presets: " + juce::String (list.size()));
    log (prefix + "Factory presets: " + factoryNames.joinIntoString (", "));
    log (prefix + "User presets: " + userNames.joinIntoString (", "));

    auto current = currentLoadedPresetName.trim();
    if (current.isEmpty())
    {
        current = presetDropdown.getText().trim();
        if (current.startsWith (currentRowLeadIn))
            current = current.substring (currentRowLeadIn.length()).trim();
    }
    if (current.isEmpty() || current == "Default preset")
        current = "Default";
    log (prefix + "Current preset name: '" + current + "'");
    log (prefix + "currentLoadedPresetName: '" + currentLoadedPresetName + "'");

    // The row the last step reached while it still holds the current name; else the row of
    // exactly that name; else the first that matches it ignoring case and spaces.
    int index = -1;
    if (juce::isPositiveAndBelow (presetStepIndex, list.size()) && list[presetStepIndex].trim() == current)
        index = presetStepIndex;
    for (int i = 0; index < 0 && i < list.size(); ++i)
        if (list[i].trim() == current)
            index = i;
    for (int i = 0; index < 0 && i < list.size(); ++i)
        if (list[i].trim().equalsIgnoreCase (current))
            index = i;
    if (index >= 0)
    {
        log (prefix + "Found current preset at index " + juce::String (index) + ": '" + list[index] + "'");
    }
    else
    {
        log (prefix + "Current preset not found, starting from index 0");
        index = 0;
    }

    // Looked up once per step, not once per row tried: the library's spelling of each factory
    // name (its factory lookup is exact), and each user name's file from one reading of the
    // folders.
    std::unordered_map<juce::String, juce::String> factoryByLowerName;
    for (const auto& f : factoryNames)
        factoryByLowerName.emplace (f.trim().toLowerCase(), f);
    const auto userFiles = library.userPresetFilesByName();

    // Entries that cannot be loaded (a preset in a folder no loader reads, a name the library
    // no longer holds) are stepped past, at most once around the list.
    const int n = list.size();
    int at = index;
    for (int attempt = 0; attempt < n; ++attempt)
    {
        at = forward ? (at + 1 < n ? at + 1 : 0) : (at == 0 ? n - 1 : at - 1);
        const auto target = list[at].trim();
        log (prefix + (forward ? "Moving to next preset at index " : "Moving to previous preset at index ") + juce::String (at)
             + ": '" + target + "'");

        const auto factory = factoryByLowerName.find (target.toLowerCase());
        const auto factoryName = factory != factoryByLowerName.end() ? factory->second : juce::String();
        const bool isFactory = hasFactory ? factoryName.isNotEmpty() : builtIn.contains (target);

        bool loaded = false;
        if (isFactory && factoryName.isNotEmpty())
        {
            log (prefix + "Loading as Factory preset: " + target);
            loaded = tryLoadFactoryPreset (factoryName);
        }
        else if (canLoadUserPreset (target, userFiles))
        {
            log (prefix + "Loading as User preset: " + target);
            loaded = tryHandlePresetSelection (target);
        }
        else
        {
            log (prefix + "Passing over a preset that cannot be loaded: " + target);
        }

        // Only a preset that took effect becomes the current one.
        if (loaded)
        {
            currentLoadedPresetName = target;
            presetStepIndex = at;
            presetDropdown.setText (target, juce::dontSendNotification);
            setupPresetDropdown();
            return;
        }
    }

    log (prefix + "No preset in the list could be loaded");
}
