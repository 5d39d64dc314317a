#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>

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

    // An opener started by revealFolderAndWatch, watched from the message thread until it ends.
    // Deleting the watch stops it: its callback is then never called.
    class Watch : private juce::Timer
    {
    public:
        ~Watch() override;

        // Whether the opener has ended and whenEnded has been told.
        [[nodiscard]] bool hasEnded() const noexcept { return outcome.has_value() && whenEnded == nullptr; }

    private:
        friend class LinkOpener;
        Watch (int statusPipe, std::optional<bool> knownOutcome, std::function<void (bool opened)> whenEnded);
        void timerCallback() override;

        int statusPipe = -1; // the waiter's report of the opener's exit status; -1 once known
        std::optional<bool> outcome;
        std::function<void (bool)> whenEnded;

        JUCE_DECLARE_NON_COPYABLE (Watch)
    };

    // As revealFolder, then calls whenEnded on the message thread with whether the opener ended
    // well: it may start and then fail (xdg-open with no file browser set up exits 3). Nothing
    // waits on the message thread; keep the watch as long as the answer is wanted.
    [[nodiscard]] static std::unique_ptr<Watch> revealFolderAndWatch (const juce::File& folder,
                                                                      std::function<void (bool opened)> whenEnded);

    // Starts a program with its arguments (element 0 is the program) and reports whether it started.
    using Launcher = std::function<bool (const juce::StringArray& command)>;

    // Replaces the launcher; an empty one restores the system's.
    static void setLauncherForTesting (Launcher launcher);

    static constexpr const char* openerProgram = "xdg-open";
};
} // namespace quillmarsh
