// The option lists that unfold above their buttons: opening the language list, and what a
// choice in the language, oversampling and ambience lists does.

#include "editor/PluginEditor.h"
#include "editor/EditorLayout.h"

#include "processor/PluginProcessor.h"

namespace
{
constexpr int dropdownRowPitch = 25;
constexpr int dropdownPadding = 10;
constexpr int dropdownWidth = 120;
} // namespace

void PluginEditor::handleLanguageButtonClick()
{
    handleOptionListButtonClick (languageDropdown.get(), languageButton);
}

void PluginEditor::handleOptionListButtonClick (AccordionDropdown* list, juce::Button& button)
{
    if (list == nullptr)
        return;

    if (list->isOpen)
    {
        closeOptionList (*list);
        return;
    }

    const int height = dropdownRowPitch * list->items.size() + dropdownPadding;
    list->setBounds (quillmarsh::editorlayout::optionListBounds (button.getBounds(), dropdownWidth, height, getWidth(),
                                                                 getHeight()));
    optionListsPlacedIn = getLocalBounds();
    list->setVisible (true);
    addAndMakeVisible (*list);
    list->isOpen = true;
    list->toFront (false);
}

void PluginEditor::closeOptionList (AccordionDropdown& list)
{
    list.isOpen = false;
    list.setVisible (false);
    if (auto* parent = list.getParentComponent())
        parent->removeChildComponent (&list);
}

void PluginEditor::closeOptionLists()
{
    for (auto* list : { languageDropdown.get(), oversamplingDropdown.get(), ambienceDropdown.get() })
        if (list != nullptr && list->isOpen)
            closeOptionList (*list);
}

void PluginEditor::chooseLanguage (int row)
{
    // The settings store announces the language; every open editor relabels from its callback.
    GlobalSettings::getInstance().setGlobalLanguageIndex (row);
}

void PluginEditor::chooseOversampling (int row)
{
    audioProcessor.oversamplingFactor = row == 1 ? 2 : row == 2 ? 4 : 1;
    updateOversamplingButtonText();
}

void PluginEditor::chooseAmbience (int row)
{
    // The processor hands the choice's reverb settings to the audio thread at its next block.
    audioProcessor.setAmbienceMode (row);
    // The choice replaces the knob's wet level, so the knob shows the new one at once.
    showAmbienceWetLevel();
    updateAmbienceButtonText();
}
