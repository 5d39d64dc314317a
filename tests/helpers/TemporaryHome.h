#pragma once

#include <juce_core/juce_core.h>

namespace quillmarsh::test
{
// A private home folder for the test process, with the XDG folders inside it. Tests never
// read or write the real user's files.
class TemporaryHome
{
public:
    // Creates the folder, points HOME and the XDG variables at it, and removes it at exit.
    static void installForProcess();

    [[nodiscard]] static juce::File root();

    // Empties the folder again (for tests that need a first start).
    static void wipe();
};
} // namespace quillmarsh::test
