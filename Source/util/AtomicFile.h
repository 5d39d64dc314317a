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
    // write is never mistaken for a preset; it is never longer than a file name may be, so any
    // target whose own name fits can be written.
    [[nodiscard]] static juce::File temporaryFileFor (const juce::File& target);

    // The longest file name, in UTF-8 bytes, that the file systems the product runs on accept.
    static constexpr int maximumFileNameBytes = 255;

    // The longest start of the text that fits in that many UTF-8 bytes; a character is never
    // cut in two.
    [[nodiscard]] static juce::String leadingUtf8Bytes (const juce::String& text, int maximumBytes);

    enum class Claim
    {
        created,
        alreadyExists,
        failed
    };

    // Creates the file empty, only when no file of that name exists: of two processes that
    // claim one name at the same moment, exactly one gets it.
    [[nodiscard]] static Claim createNew (const juce::File& file, juce::String& error);
};
} // namespace quillmarsh
