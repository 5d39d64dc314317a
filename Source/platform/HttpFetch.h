#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace quillmarsh
{
// One HTTP(S) GET with the limits a background request of a plug-in needs: a connection
// timeout, an overall deadline (a trickling reply cannot hold the caller), a cap on the body,
// redirects followed here rather than by curl (at most a few, http and https only, never from
// https down to http) and a cancel() that another thread may call at any time.
class HttpFetch
{
public:
    struct Limits
    {
        int connectionTimeoutMs = 10000;
        int deadlineMs = 20000;
        int maxRedirects = 5;
        int maxBodyBytes = 64 * 1024;
    };

    enum class Outcome
    {
        ok,               // a final response (any status), body within the cap
        connectionFailed, // no response: refused, unresolved, timed out before an answer
        tooManyRedirects,
        addressRefused,   // not http(s), or a Location that leaves https for http
        bodyTooLarge,
        deadlineExpired,
        cancelled
    };

    struct Result
    {
        Outcome outcome = Outcome::connectionFailed;
        int status = 0;         // the last status seen, 0 when nothing answered
        juce::String body;      // only for Outcome::ok
        juce::String finalAddress;
        juce::String error;     // what went wrong, for the log

        [[nodiscard]] bool succeeded() const noexcept { return outcome == Outcome::ok; }
    };

    explicit HttpFetch (Limits limits = currentLimits());
    ~HttpFetch();

    // Blocks the calling thread until the reply is in, the deadline passes or cancel() is called.
    [[nodiscard]] Result get (const juce::String& address);

    // Stops a running or a future get() from any thread; get() then returns Outcome::cancelled.
    void cancel();

    [[nodiscard]] bool isCancelled() const noexcept { return cancelled.load(); }

    // The redirect rule: the absolute address a Location leads to from a page, or nothing when
    // it must not be followed (not http(s), https to http, unreadable).
    [[nodiscard]] static std::optional<juce::String> resolveRedirect (const juce::String& fromAddress,
                                                                      const juce::String& location);

    //==============================================================================
    // Where the notice requests go. A user's copy asks the maker's server; the environment
    // variable below points every process that tests, benchmarks or builds the plug-in at
    // a server of its own on this machine, or switches the requests off.
    static constexpr const char* serverVariable = "QUILLMARSH_MESSAGE_SERVER";
    static constexpr const char* serverOff = "off";

    // The address to ask instead of the configured one, or empty for no request at all.
    [[nodiscard]] static juce::String effectiveEndpoint (const juce::String& configuredAddress);

    // The limits of product requests (or the ones tests set).
    [[nodiscard]] static Limits currentLimits();

    // Tests point the requests at their own server and shorten the limits; reset restores both.
    static void setEndpointForTesting (const juce::String& address);
    static void setTimeoutsForTesting (int connectionTimeoutMs, int deadlineMs);
    // The names libcurl is looked for by, in place of the framework's, as on a system without it.
    static void setCurlLibraryNamesForTesting (const juce::StringArray& names);
    static void resetForTesting();

private:
    struct Single;
    // One request without following redirects; `expired` is the deadline watch's flag.
    std::unique_ptr<Single> fetchOnce (const juce::String& address, const std::atomic<bool>& expired);

    const Limits limits;
    std::atomic<bool> cancelled { false };
    std::mutex streamLock; // guards activeStream against a cancel() from another thread
    juce::WebInputStream* activeStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE (HttpFetch)
};
} // namespace quillmarsh
