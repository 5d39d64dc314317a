#pragma once

#include <juce_core/juce_core.h>

namespace quillmarsh
{
// A file the program could not read is moved out of the way rather than deleted or
// overwritten, so the user can still repair it: it keeps its name followed by
// ".unreadable-", the time and, when that name is taken, a number.
struct UnreadableFile
{
    // The file's new place, or an invalid file when it could not be moved.
    [[nodiscard]] static juce::File keepAside (const juce::File& file);

    // Keeps a copy of a file that is still read, under its name followed by the marker, the
    // time and, when that name is taken, a number; an invalid file when it could not be copied,
    // and then, when `why` is given, the reason, naming the file or name that failed.
    [[nodiscard]] static juce::File keepCopy (const juce::File& file, const juce::String& marker, juce::String* why = nullptr);

    // Removes the copies kept with that marker beside the file, all but the newest `keep`.
    static void removeOldCopies (const juce::File& file, const juce::String& marker, int keep);

    // Tests fix the time new names are made of, so the names a test occupies cannot slip away;
    // a default-constructed time returns them to the clock.
    static void setTimeForTesting (juce::Time time);
};
} // namespace quillmarsh
