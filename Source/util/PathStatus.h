#pragma once

#include <juce_core/juce_core.h>

namespace quillmarsh
{
// What is at a path, as one look at it tells. The framework's checks (exists, isDirectory,
// getSize) answer "no" when the look itself fails, and a shared file taken for missing that
// way is replaced with only what this process holds: here only "no such file" (or "not a
// folder" on the way to it, a folder that is missing) means missing, and any other failure
// says nothing of what the path holds.
struct PathStatus
{
    enum class Kind
    {
        missing,
        file,   // a regular file
        folder,
        other,      // a pipe, socket or device; a link, when links are not followed
        unknown,    // the look failed: see error
        notLookedAt // no look was made: nothing is known, and nothing failed
    };

    Kind kind = Kind::notLookedAt;
    int error = 0;         // the system's error code, when unknown
    juce::int64 size = 0;  // bytes, of a file
    juce::int64 modifiedMs = 0;

    // The path's status, following links as a read does, or of the link itself.
    [[nodiscard]] static PathStatus of (const juce::File& path);
    [[nodiscard]] static PathStatus ofLinkItself (const juce::File& path);

    [[nodiscard]] bool isMissing() const noexcept { return kind == Kind::missing; }
    [[nodiscard]] bool isFile() const noexcept { return kind == Kind::file; }
    [[nodiscard]] bool isFolder() const noexcept { return kind == Kind::folder; }

    // Why the path could not be looked at, naming it; empty when it could.
    [[nodiscard]] juce::String problem (const juce::File& path) const;
};

// Whether an error code of a call on a path means that nothing is there.
[[nodiscard]] bool meansMissing (int code) noexcept;
} // namespace quillmarsh
