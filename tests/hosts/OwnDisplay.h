#pragma once

#include "hosts/SpawnedProcess.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace quillmarsh::test
{
// An X server (Xvfb) of a given screen size for one test, made the display of this process and
// of the programs it starts for as long as it lives: a screen size some users have, whatever the
// size of the display the test was given.
class OwnDisplay
{
public:
    OwnDisplay (int width, int height, const juce::File& folder);
    ~OwnDisplay();

    juce::String failure; // empty once the server runs and is this process's display

private:
    std::unique_ptr<SpawnedProcess> server;
    juce::String previous;
    bool hadPrevious = false;

    JUCE_DECLARE_NON_COPYABLE (OwnDisplay)
};
} // namespace quillmarsh::test
