#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quillmarsh
{
// Opens web links in the default browser and folders in the file browser. On Linux it
// starts xdg-open with an argument list, never through a shell, and only ever hands it an
// absolute http(s) address or an existing folder's absolute path. Tests replace the
// launcher with a recorder.
class LinkOpener
{
public:
    // An absolute "http://" or "https://" address with a host, free of white space, quotes
    // and control characters.
    [[nodiscard]] static bool isAcceptableWebLink (const juce::String& address);

    // Opens an acceptable address; false when it is refused or the opener could not start.
    static bool openWebLink (const juce::String& address);

    // Shows an existing folder in the file browser; false for anything else or on failure.
    static bool revealFolder (const juce::File& folder);

    // Starts a program with its arguments (element 0 is the program) and reports whether it started.
    using Launcher = std::function<bool (const juce::StringArray& command)>;

    // Replaces the launcher; an empty one restores the system's.
    static void setLauncherForTesting (Launcher launcher);

    static constexpr const char* openerProgram = "xdg-open";
};
} // namespace quillmarsh
