// The A/B comparison slots and stepping to the previous or next preset.

#include "editor/PluginEditor.h"

#include "displays/WaveformComponent.h"
#include "presets/PresetFolderReadings.h"
#include "presets/PresetManager.h"
#include "processor/PluginProcessor.h"
#include "util/LogLine.h"

namespace
{
using quillmarsh::logging::log;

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
    // The slot's settings run under the name they had.
    setupPresetDropdown();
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
    // The folders are listed once for the whole step, its load and the dropdown's rebuild.
    const quillmarsh::presets::PresetFolderSnapshot oneReading;
    auto& index = presetLibraryIndex;
    index.refreshIfChanged (PresetManager::getInstance());

    auto current = currentLoadedPresetName.trim();
    if (current.isEmpty() && ! currentLoadedPresetName.namesNoPreset())
    {
        current = presetDropdown.getText().trim();
        if (current.startsWith (currentRowLeadIn))
            current = current.substring (currentRowLeadIn.length()).trim();
    }
    if (current.isEmpty() || current == "Default preset")
        current = "Default";

    // The index read again in the middle of a step (a file it names has gone, or a load that
    // failed changed the library) starts the step over from the new reading, once.
    constexpr int readingsPerStep = 2;
    for (int reading = 0; reading < readingsPerStep; ++reading)
    {
        const auto readingUsed = index.generation();
        const auto& list = index.stepList();
        const int n = list.size();
        if (n == 0)
            return;

        // The row the last step reached while it still holds the current name; else the row of
        // exactly that name; else the first that matches it ignoring case and spaces. Not found:
        // the step starts from the first row.
        const bool stepIndexHolds = juce::isPositiveAndBelow (presetStepIndex, n) && list[presetStepIndex].trim() == current;
        const int from = stepIndexHolds ? presetStepIndex : index.rowOf (current);
        int at = juce::jmax (from, 0);

        // Entries that cannot be loaded (a preset in a folder no loader reads, a name the library
        // no longer holds) are stepped past, at most once around the list.
        bool startOver = false;
        for (int attempt = 0; attempt < n && ! startOver; ++attempt)
        {
            at = forward ? (at + 1 < n ? at + 1 : 0) : (at == 0 ? n - 1 : at - 1);
            const auto target = list[at].trim();

            // Copies: a load may read the library again, and the index with it.
            const auto factoryName = index.factorySpellingAt (at);
            const bool isFactory = index.hasFactoryPresets() ? factoryName.isNotEmpty()
                                                             : PresetLibraryIndex::standInFactoryNames().contains (target);

            bool loaded = false;
            if (isFactory && factoryName.isNotEmpty())
            {
                loaded = tryLoadFactoryPreset (factoryName);
            }
            else if (index.isStoredAt (at) && canLoadUserPreset (target))
            {
                const auto file = index.userFileOf (target);
                if (file != juce::File() && quillmarsh::presets::isGone (file))
                {
                    quillmarsh::presets::forgetPresetFile (file);
                    index.forget();
                    index.refreshIfChanged (PresetManager::getInstance());
                    startOver = true;
                    continue;
                }
                log ("Loading preset: " + target);
                loaded = tryLoadUserPresetFrom (target, file);
            }

            // Only a preset that took effect becomes the current one.
            if (loaded)
            {
                log (prefix + "'" + current + "'" + (from >= 0 ? "" : " (not in the list)") + " to '" + target + "', entry "
                     + juce::String (at + 1) + " of " + juce::String (n)
                     + (attempt > 0 ? ", past " + juce::String (attempt) + " that could not be loaded" : juce::String()));
                nameWhatRuns (target);
                presetStepIndex = at;
                setupPresetDropdown();
                return;
            }

            startOver = index.generation() != readingUsed;
        }

        if (! startOver)
        {
            log (prefix + "none of the " + juce::String (n) + " presets in the list could be loaded");
            return;
        }
    }
    log (prefix + "the preset library changed during the step; no preset was loaded");
}
