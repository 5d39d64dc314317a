/*
 * Runs a small panel that lists factory and user presets in one combo box and loads, saves or
 * deletes the chosen one. Opening the box rereads the names through refreshKeepingChoice, and each
 * button handler starts from chosenName, which turns the selected row back into a name. Loading
 * passes a ValueTree from the preset manager to the processor, while saving builds one from the
 * live parameters with presetStateFrom. Row ids and listedNames must stay in step with the box, so
 * fillPresetList sets them together. Library work runs inside guarded, which turns exceptions into
 * log lines.
 */
#include "presets/PresetUtilityComponent.h"

#include "processor/PluginProcessor.h"
#include "processor/PluginProcessorPresets.h"
#include "presets/PresetManager.h"
#include "platform/FontPicker.h"
#include "util/LogLine.h"

#include <exception>

namespace quillmarsh::presetutility
{
namespace
{
constexpr int margin = 10;
constexpr int titleHeight = 20;
constexpr int rowGap = 5;
constexpr int comboHeight = 25;
constexpr int buttonRowHeight = 25;
constexpr int buttonGap = 2;
} // namespace

PanelLayout panelLayout (int width, int height) noexcept
{
    // Each slice takes at most what is left, so nothing gets a negative size.
    auto area = juce::Rectangle<int> (margin, margin, juce::jmax (0, width - 2 * margin), juce::jmax (0, height - 2 * margin));

    PanelLayout layout;
    layout.title = area.removeFromTop (titleHeight);
    area.removeFromTop (rowGap);
    // At height 50 the area is 30 high: the title takes 20, the gap 5, the box the last 5, and the
    // buttons get height 0.
    layout.comboBox = area.removeFromTop (comboHeight);
    area.removeFromTop (rowGap);

    auto row = area.removeFromTop (buttonRowHeight);
    // The gaps are not deducted here, so they come out of the last button. With width 320 and
    // three buttons, the row is 300 and each share 100; after two gaps of 2, the last button gets
    // 96.
    const int buttonWidth = row.getWidth() / PanelLayout::buttonCount;

    for (size_t i = 0; i < layout.buttons.size(); ++i)
    {
        if (i > 0)
            row.removeFromLeft (buttonGap);
        layout.buttons[i] = row.removeFromLeft (buttonWidth);
    }

    return layout;
}

// Builds a flat "PRESET" tree with one property per parameter, keyed by its paramID. Values are
// the plain ones from the parameter tree, not normalised to 0..1.
juce::ValueTree presetStateFrom (juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree state ("PRESET");

    for (auto* parameter : parameters.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        // Null means the processor's parameter is not managed by this tree, so it has no value
        // here to store.
        const auto* raw = parameters.getRawParameterValue (ranged->paramID);
        if (raw == nullptr)
            continue;

        // Stored presets read switches ("reverse") as flags, never as numbers.
        if (dynamic_cast<const juce::AudioParameterBool*> (ranged) != nullptr)
            state.setProperty (ranged->paramID, raw->load() > 0.5f, nullptr);
        else
            state.setProperty (ranged->paramID, (double) raw->load(), nullptr);
    }

    return state;
}
} // namespace quillmarsh::presetutility

namespace
{
constexpr const char* titleText = "Preset Utility";
constexpr float titleFontHeight = 14.0f;

constexpr juce::uint32 utilityBackgroundColour = 0xFF2D2D2D;
constexpr juce::uint32 utilityOutlineColour = 0xFF555555;
constexpr float utilityOutlineThickness = 1.0f;

using quillmarsh::logging::log;

// Runs one of the panel's actions; an exception ends it with one line and leaves the panel usable.
template <typename Action>
void guarded (const char* errorPrefix, Action&& action)
{
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        log (errorPrefix + juce::String (e.what()));
    }
    catch (...)
    {
        // The explicit juce::String is needed because two plain character pointers cannot be
        // joined with +.
        log (errorPrefix + juce::String ("unknown exception"));
    }
}
} // namespace

PresetUtilityComponent::PresetUtilityComponent (PresetManager& library, juce::AudioProcessorValueTreeState& parameters)
    : presetManager (library), apvts (parameters)
{
    setLookAndFeel (&fontLook);

    titleLabel.setText (titleText, juce::dontSendNotification);
    titleLabel.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (titleFontHeight).bold()));
    titleLabel.setJustificationType (juce::Justification::centred);

    // Gives the box its prompt row even if the refresh at the end of the constructor ends in a
    // caught exception.
    presetComboBox.addItem (promptText, promptId);
    presetComboBox.setSelectedId (promptId);
    // Another host may have saved or deleted presets since the list was filled.
    presetComboBox.onOpening = [this] { refreshKeepingChoice(); };

    loadButton.onClick = [this] { loadChosenPreset(); };
    saveButton.onClick = [this] { saveChosenPreset(); };
    deleteButton.onClick = [this] { deleteChosenPreset(); };

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (presetComboBox);
    for (auto* button : buttonsInRowOrder())
        addAndMakeVisible (*button);

    refreshPresetList();
}

PresetUtilityComponent::~PresetUtilityComponent()
{
    // The components must let go of fontLook before it is destroyed as a member.
    setLookAndFeel (nullptr);
}

// The one source of button order: index i here matches layout.buttons[i] in resized. Callers
// dereference every entry, so none may be null.
std::array<juce::TextButton*, quillmarsh::presetutility::PanelLayout::buttonCount> PresetUtilityComponent::buttonsInRowOrder()
{
    return { &loadButton, &saveButton, &deleteButton };
}

// Refills the list unconditionally and returns to the prompt row, dropping the current choice.
void PresetUtilityComponent::refreshPresetList()
{
    guarded ("Error refreshing preset list: ", [this] {
        fillPresetList (presetNamesNow());
        presetComboBox.setSelectedId (promptId);
        log ("Preset list refreshed");
    });
}

void PresetUtilityComponent::refreshKeepingChoice()
{
    guarded ("Error refreshing preset list: ", [this] {
        const auto names = presetNamesNow();
        // An unchanged list leaves the box and its selection untouched.
        if (names == listedNames)
            return;

        // Must be read before fillPresetList, which clears the selection.
        const auto chosen = chosenName();
        fillPresetList (names);
        // Looks the choice up by name because its row may have moved. A name listed twice resolves
        // to its first row, and a vanished one gives -1 and falls back to the prompt.
        const auto row = chosen.isEmpty() ? -1 : names.indexOf (chosen);
        presetComboBox.setSelectedId (row >= 0 ? promptId + 1 + row : promptId, juce::dontSendNotification);
        log ("Preset list refreshed");
    });
}

juce::StringArray PresetUtilityComponent::presetNamesNow() const
{
    // A name present in both lists is listed twice; an empty name cannot be a row.
    auto names = presetManager.getFactoryPresetNames();
    names.addArray (presetManager.getUserPresetNames());
    // Passing false keeps names made only of spaces. Filtering here, before ids are assigned,
    // keeps array index and row id aligned.
    names.removeEmptyStrings (false);
    return names;
}

void PresetUtilityComponent::fillPresetList (const juce::StringArray& names)
{
    presetComboBox.clear (juce::dontSendNotification);
    presetComboBox.addItem (promptText, promptId);
    // Name i gets id promptId + 1 + i, so the first name sits just after the prompt;
    // refreshKeepingChoice relies on the same formula.
    for (int i = 0; i < names.size(); ++i)
        presetComboBox.addItem (names[i], promptId + 1 + i);
    listedNames = names;
}

juce::String PresetUtilityComponent::chosenName() const
{
    const int id = presetComboBox.getSelectedId();
    // Covers both the prompt row and id 0, which ComboBox returns when nothing is selected.
    if (id <= promptId)
        return {};

    return presetComboBox.getItemText (presetComboBox.indexOfItemId (id));
}

// A user entry sharing a factory name also counts as factory, so saving and deleting refuse either
// row.
bool PresetUtilityComponent::isFactoryPreset (const juce::String& name) const
{
    // The library compares names exactly; so does the merge that would drop a user entry
    // stored under a factory name at the next start.
    return presetManager.getFactoryPresetNames().contains (name);
}

void PresetUtilityComponent::loadChosenPreset()
{
    const auto name = chosenName();
    if (name.isEmpty())
    {
        log ("No preset selected");
        return;
    }

    guarded ("Error loading preset: ", [this, &name] {
        auto* processor = dynamic_cast<PluginProcessor*> (&apvts.processor);
        juce::ValueTree state;

        // The processor type is checked first, so the library is not asked when the state could
        // not be applied. On failure the processor is left unchanged.
        if (processor == nullptr || ! presetManager.loadPreset (name, state))
        {
            log ("Failed to load preset: " + name);
            return;
        }

        quillmarsh::presets::applyPresetState (*processor, state);
        processor->updateParameters();
        // Comes last so the host is told to refresh after the new values are in place.
        processor->updateHostDisplay();
        log ("Preset loaded: " + name);
    });
}

// Writes the current parameters under the name chosen in the list; no new name can be entered
// here.
void PresetUtilityComponent::saveChosenPreset()
{
    const auto name = chosenName();
    if (name.isEmpty())
    {
        log ("No preset selected for saving");
        return;
    }

    guarded ("Error saving preset: ", [this, &name] {
        if (isFactoryPreset (name))
        {
            log ("Failed to save preset: " + name + " - factory presets cannot be modified");
            return;
        }

        const bool saved = presetManager.savePreset (name, quillmarsh::presetutility::presetStateFrom (apvts));
        log ((saved ? "Preset saved: " : "Failed to save preset: ") + name);
    });
}

void PresetUtilityComponent::deleteChosenPreset()
{
    const auto name = chosenName();
    if (name.isEmpty())
    {
        log ("No preset selected for deletion");
        return;
    }

    guarded ("Error deleting preset: ", [this, &name] {
        if (isFactoryPreset (name))
        {
            log ("Failed to delete preset: " + name + " - factory presets cannot be deleted");
            return;
        }

        const bool deleted = presetManager.deletePreset (name);
        log ((deleted ? "Preset deleted: " : "Failed to delete preset: ") + name);
        // Runs after a failed deletion too, so the choice returns to the prompt either way. It has
        // its own guard, so a refresh error is logged as such and not as a deletion error.
        refreshPresetList();
    });
}

void PresetUtilityComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (utilityBackgroundColour));
    g.setColour (juce::Colour (utilityOutlineColour));
    g.drawRect (getLocalBounds().toFloat(), utilityOutlineThickness);
}

void PresetUtilityComponent::resized()
{
    const auto layout = quillmarsh::presetutility::panelLayout (getWidth(), getHeight());
    titleLabel.setBounds (layout.title);
    presetComboBox.setBounds (layout.comboBox);

    const auto buttons = buttonsInRowOrder();
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (layout.buttons[i]);
}
