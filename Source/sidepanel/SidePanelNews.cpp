// The news panel on the side panel's Presets page: its texts come from the news feed, which
// is built with the news panel.

#include "sidepanel/SidePanelComponent.h"

void SidePanelComponent::updateNewsDisplay()
{
    // No news feed yet: the news labels keep their texts.
}
