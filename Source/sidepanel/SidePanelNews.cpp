// The news block on the side panel's Presets page; its feed and widgets are the news panel's.

#include "sidepanel/SidePanelComponent.h"

void SidePanelComponent::updateNewsDisplay()
{
    newsPanel.updateNewsDisplay();
}
