#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <functional>

namespace quillmarsh
{
// Replaces a file's content whole or not at all: the text goes into a hidden temporary file
// beside the target, every byte of it checked as written, is synced to the disk, checked for
// its size and only then renamed over the target. A write that fails at any point leaves the
// previous file as it was and no temporary file behind.
// A target that is a link (or a chain of links) is written where the links lead, and the links
// stay; the replaced file keeps its permissions (and, where the system allows, its owner and
// group). A file without write permission in its mode is refused, whoever writes: the mode is
// how a user marks a file "do not overwrite", and the rename would otherwise pass over it.
struct AtomicFile
{
    // Why a write did not replace its target: a full disk and a read-only file are told apart,
    // because the user can do something about each that retrying will not.
    enum class Problem
    {
        none,
        diskFull,
        readOnly,
        other
    };

    // Writes the text as UTF-8; the problem and a reason when the target was not replaced.
    [[nodiscard]] static Problem write (const juce::File& target, const juce::String& text, juce::String& error);

    // The same, for callers that only need to know whether it worked.
    [[nodiscard]] static bool writeText (const juce::File& target, const juce::String& text, juce::String& error);

    // Runs after the temporary file is complete and before the rename; returning false
    // abandons the write. Tests use it to stand for a crash at that moment.
    using BeforeReplace = std::function<bool (const juce::File& temporary, const juce::File& target)>;

    // Installs the check; an empty one removes it.
    static void setBeforeReplaceForTesting (BeforeReplace check);

    // The system call that writes the temporary file's bytes (as write(2): bytes written, or -1
    // with errno). Tests install one that writes short, as a nearly full disk does.
    using WriteCall = std::function<ssize_t (int fd, const void* bytes, size_t count)>;

    // Installs the call; an empty one restores write(2).
    static void setWriteCallForTesting (WriteCall call);

    // The temporary file's name never ends in the target's extension, so an interrupted
    // write is never mistaken for a preset; it is never longer than a file name may be, so any
    // target whose own name fits can be written.
    [[nodiscard]] static juce::File temporaryFileFor (const juce::File& target);

    // Whether temporaryFileFor gives that file name to a target whose name ends in the
    // extension (or to one so long that its extension was cut off).
    [[nodiscard]] static bool isTemporaryFileNameFor (const juce::String& fileName, const juce::String& targetExtension);

    // The temporaries in the folder (links passed over) whose names the check accepts: how a
    // caller finds the temporaries of writes that were killed.
    [[nodiscard]] static juce::Array<juce::File> temporariesIn (const juce::File& folder,
                                                                const std::function<bool (const juce::String& fileName)>& check);

    // Whether the write that made this temporary file has ended without it: its name carries
    // the writing process and its machine (the system's machine identity), and that process is
    // gone. A temporary of a process this one cannot see (another machine sharing the home
    // folder, another process namespace, or an older version that named its place without the
    // machine identity, or did not name its process) counts as ended only once it has lain
    // untouched for 24 hours, far longer than any write takes. Another process's live temporary
    // is never taken.
    [[nodiscard]] static bool isLeftByEndedWrite (const juce::File& temporary);

    // Removes those of the temporaries that writes left when they were killed (see
    // isLeftByEndedWrite); the files removed.
    static juce::Array<juce::File> removeEnded (const juce::Array<juce::File>& temporaries);

    // Removes the temporaries that writes of this target left when they were killed; how many.
    // It reads the target's folder: for folders of a few files.
    static int removeEndedTemporariesOf (const juce::File& target);

    // Creates the folder and any missing parents. A folder that another process creates at the
    // same moment is there as asked: success, not "File exists".
    [[nodiscard]] static juce::Result createFolder (const juce::File& folder);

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

    // What removing a file came to, as the call that removes it tells: only "no such file"
    // means it was already gone. The framework's delete answers "done" when its own look at
    // the file fails, with the file still there.
    enum class Removal
    {
        removed,
        missing,
        failed
    };

    // Removes the file (a link itself, never what it leads to; never a folder); a reason when
    // it failed.
    [[nodiscard]] static Removal remove (const juce::File& file, juce::String& error);

    // What a read found. Only a file read whole (or found too large) says anything about what
    // the file holds: a read that failed (out of descriptors or memory, no permission, an I/O
    // error) says nothing about it. A folder, or a pipe, socket or device, is no file to read.
    enum class Reading
    {
        whole,
        missing,
        failed,
        tooLarge,
        folder,
        notAFile
    };

    // Reads a whole file through one open handle until its end, so a file replaced by a rename
    // while it is read is read whole, old or new, never a mix or a short copy. The open never
    // waits (a pipe would wait for a writer for good) and only a regular file is read, links
    // followed. A reason with anything but a whole read; a file that holds more than
    // maximumBytes is too large.
    [[nodiscard]] static Reading read (const juce::File& file, size_t maximumBytes, juce::MemoryBlock& data, juce::String& error);

    // The reason a write gives for a full disk (or an exhausted quota), as the user is told.
    static constexpr const char* diskFullReason = "the disk is full";

    // The reason a write gives for a file whose mode allows no writing.
    static constexpr const char* readOnlyReason = "the file is read-only";

    // Links followed before a write gives up, as the system's own path lookup does.
    static constexpr int maximumLinksFollowed = 40;
};
} // namespace quillmarsh
