#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quillmarsh
{
// Replaces a file's content whole or not at all: the text goes into a hidden temporary file
// beside the target, is flushed to the disk and then renamed over the target. A write that
// fails at any point leaves the previous file as it was.
struct AtomicFile
{
    // Writes the text as UTF-8; false with a reason when the target was not replaced.
    [[nodiscard]] static bool writeText (const juce::File& target, const juce::String& text, juce::String& error);

    // Runs after the temporary file is complete and before the rename; returning false
    // abandons the write. Tests use it to stand for a crash at that moment.
    using BeforeReplace = std::function<bool (const juce::File& temporary, const juce::File& target)>;

    // Installs the check; an empty one removes it.
    static void setBeforeReplaceForTesting (BeforeReplace check);

    // The temporary file's name never ends in the target's extension, so an interrupted
    // write is never mistaken for a preset.
    [[nodiscard]] static juce::File temporaryFileFor (const juce::File& target);
};
} // namespace quillmarsh
