// The option lists that unfold above their buttons: opening the language list, and what a
// choice in the language, oversampling and ambience lists does.

#include "editor/PluginEditor.h"

#include "displays/FFTVisualizer.h"
#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "processor/PluginProcessor.h"
#include "settings/LanguageManager.h"

namespace
{
constexpr int dropdownRowPitch = 25;
constexpr int dropdownPadding = 10;
constexpr int dropdownWidth = 120;
} // namespace

void PluginEditor::handleLanguageButtonClick()
{
    auto& list = *languageDropdown;
    if (! list.isOpen)
    {
        const int height = dropdownRowPitch * list.items.size() + dropdownPadding;
        list.setBounds (languageButton.getX(), languageButton.getY() - height, dropdownWidth, height);
        addAndMakeVisible (list);
        list.isOpen = true;
        list.setVisible (true);
        list.toFront (false);
    }
    else
    {
        list.isOpen = false;
        list.setVisible (false);
        removeChildComponent (&list);
    }
}
