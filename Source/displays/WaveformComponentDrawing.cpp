// The waveform display's picture.

#include "displays/WaveformComponent.h"

void WaveformComponent::drawContent (juce::Graphics&)
{
    // The waveforms, scales and fader trace are drawn here; until then paint shows the black background.
}
