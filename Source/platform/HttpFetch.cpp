/*
 * Fetches one web address within limits of time, size and redirects, and reports how it ended.
 * get() starts a watchdog thread for the deadline and loops over single requests: fetchOnce()
 * makes one, and resolveRedirect() decides where the next may go. A cancel and the deadline work
 * alike: each raises an atomic flag, then cancels the stream registered under streamLock. No
 * request starts unless libcurl can be loaded. Test overrides for the endpoint, the timeouts and
 * the library names are shared by the process under one mutex.
 */
#include "platform/HttpFetch.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>

namespace quillmarsh
{
namespace
{
constexpr int readChunkBytes = 8192;

// An unset optional means the product's own value, so an empty endpoint or an empty list of names
// is still a real override.
struct TestOverrides
{
    std::mutex lock;
    std::optional<juce::String> endpoint;
    std::optional<int> connectionTimeoutMs;
    std::optional<int> deadlineMs;
    std::optional<juce::StringArray> curlNames;
};

TestOverrides& overrides()
{
    static TestOverrides o;
    return o;
}

juce::String schemeOf (const juce::String& address)
{
    const auto colon = address.indexOfChar (':');
    // Covers both no colon (-1) and a colon in first place (0).
    if (colon <= 0)
        return {};

    const auto scheme = address.substring (0, colon);
    // A scheme starts with a letter, so a path such as "/a:b" yields no scheme and is treated as
    // relative.
    if (! juce::CharacterFunctions::isLetter (scheme[0]) || ! scheme.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-"))
        return {};
    return scheme.toLowerCase();
}

bool isWebScheme (const juce::String& scheme)
{
    return scheme == "http" || scheme == "https";
}

// "scheme://authority" and the rest (path, query, fragment) of an absolute web address.
struct SplitAddress
{
    juce::String origin, rest;
};

std::optional<SplitAddress> splitWebAddress (const juce::String& address)
{
    const auto scheme = schemeOf (address);
    if (! isWebScheme (scheme) || address.substring (scheme.length() + 1, scheme.length() + 3) != "//")
        return std::nullopt;

    const auto authorityStart = scheme.length() + 3;
    auto authorityEnd = address.length();
    for (const auto stop : { '/', '?', '#' })
    {
        const auto at = address.indexOfChar (authorityStart, stop);
        if (at >= 0)
            authorityEnd = juce::jmin (authorityEnd, at);
    }

    if (authorityEnd == authorityStart)
        return std::nullopt;

    return SplitAddress { scheme + "://" + address.substring (authorityStart, authorityEnd), address.substring (authorityEnd) };
}

// Removes "." and ".." segments of a path as relative references require.
juce::String removeDotSegments (const juce::String& path)
{
    // Splitting "/a/b" gives an empty piece, "a" and "b". That leading empty piece becomes the
    // first slash again when the pieces are joined.
    juce::StringArray segments;
    segments.addTokens (path, "/", {});
    juce::StringArray kept;
    for (int i = 0; i < segments.size(); ++i)
    {
        const auto& s = segments[i];
        const bool last = i == segments.size() - 1;
        if (s == ".")
        {
            // The empty piece keeps the closing slash: "/a/." becomes "/a/", still a folder.
            if (last)
                kept.add ({});
            continue;
        }
        if (s == "..")
        {
            // The first piece is never removed, so ".." cannot climb above the root: "/../c"
            // becomes "/c", and "/a/b/../c" becomes "/a/c".
            if (kept.size() > 1)
                kept.remove (kept.size() - 1);
            if (last)
                kept.add ({});
            continue;
        }
        kept.add (s);
    }

    auto result = kept.joinIntoString ("/");
    // An empty path comes out as "/", so a redirect to a bare host gets a proper path.
    return result.startsWithChar ('/') ? result : "/" + result;
}

// Applies removeDotSegments to the path part only (before any query or fragment).
juce::String normalisePath (const juce::String& rest)
{
    // Dots after the path must survive: "/a/../b?x=../y" becomes "/b?x=../y".
    auto pathEnd = rest.length();
    for (const auto stop : { '?', '#' })
    {
        const auto at = rest.indexOfChar (stop);
        if (at >= 0)
            pathEnd = juce::jmin (pathEnd, at);
    }
    return removeDotSegments (rest.substring (0, pathEnd)) + rest.substring (pathEnd);
}

bool isRedirectStatus (int status)
{
    // Other 3xx replies, such as 304, count as final answers and reach the caller with their
    // status.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

//==============================================================================
// The framework's curl back end is built to load libcurl at its first request rather than with
// the program (see CMakeLists.txt): linked, libcurl and the two dozen libraries it needs (TLS,
// Kerberos, LDAP) were mapped, relocated and initialised by every host that loaded the plug-in,
// whether it ever asked for a notice or not. The back end tries these names in this order and,
// finding none or one without a function it uses, calls through a null pointer. A request checks
// the same first, by the same names, and fails as one nothing answered.
const char* const curlLibraryNames[] = { "libcurl.so", "libcurl.so.4", "libcurl.so.3" };
const char* const curlFunctionsUsed[] = {
    "curl_easy_init", "curl_easy_setopt", "curl_easy_cleanup", "curl_easy_getinfo",
    "curl_multi_add_handle", "curl_multi_cleanup", "curl_multi_fdset", "curl_multi_info_read",
    "curl_multi_init", "curl_multi_perform", "curl_multi_remove_handle", "curl_multi_timeout",
    "curl_slist_append", "curl_slist_free_all", "curl_version_info"
};

// Opens the first of the names that loads, as the back end does, and checks its functions; the
// handle it returns, or null.
void* openCurl (const juce::StringArray& names, int flags)
{
    void* library = nullptr;
    for (const auto& name : names)
        if ((library = ::dlopen (name.toRawUTF8(), flags)) != nullptr)
            break;

    // Only the first library that loads is checked. If it lacks a function, the later names are
    // not tried, because the back end would stop at the same library.
    if (library != nullptr)
        for (const auto* function : curlFunctionsUsed)
            if (::dlsym (library, function) == nullptr)
            {
                ::dlclose (library);
                return nullptr;
            }
    return library;
}

// Whether the back end will find a whole libcurl. Once found it stays loaded for the process's
// life (RTLD_NODELETE), so the back end's own open by the same name finds the same library, and
// the TLS libraries' state is not unmapped at exit under whatever still points at it.
bool curlAvailable()
{
    {
        auto& o = overrides();
        const std::lock_guard<std::mutex> guard (o.lock);
        // This branch returns before the remembered result below is touched, so a test's names
        // neither use nor change it.
        if (o.curlNames.has_value())
        {
            auto* library = openCurl (*o.curlNames, RTLD_NOW | RTLD_LOCAL);
            if (library != nullptr)
                ::dlclose (library);
            return library != nullptr;
        }
    }

    static std::mutex lock;
    static bool found = false;
    const std::lock_guard<std::mutex> guard (lock);
    // Only success is remembered. After a failure the next request searches again, so a libcurl
    // installed meanwhile is found without a restart.
    if (! found)
    {
        juce::StringArray names;
        for (const auto* name : curlLibraryNames)
            names.add (name);
        found = openCurl (names, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) != nullptr;
    }
    return found;
}
} // namespace

//==============================================================================
struct HttpFetch::Single
{
    bool stopped = false;  // cancel() or the deadline ended it
    bool answered = false; // a complete response came back
    bool tooLarge = false;
    int status = 0;
    // Filled only for a redirect status that came with a Location; get() takes a non-empty value
    // as the order to go on.
    juce::String location;
    juce::MemoryOutputStream body;
    juce::String error;
};

HttpFetch::HttpFetch (Limits limitsToUse) : limits (limitsToUse) {}

HttpFetch::~HttpFetch() = default;

void HttpFetch::cancel()
{
    // The flag is raised before the stream is looked up, while fetchOnce() registers its stream
    // before reading the flag, so one of the two sides notices the other. Nothing lowers the flag
    // again: a cancelled object stays cancelled.
    cancelled = true;
    const std::lock_guard<std::mutex> guard (streamLock);
    // Holding streamLock keeps the stream alive during this call, since fetchOnce() must take the
    // same lock to unregister it before it is destroyed.
    if (activeStream != nullptr)
        activeStream->cancel();
}

HttpFetch::Result HttpFetch::get (const juce::String& address)
{
    Result result;
    result.finalAddress = address;

    if (cancelled)
    {
        result.outcome = Outcome::cancelled;
        result.error = "cancelled";
        return result;
    }

    // The overall deadline: a watchdog cancels the stream, however the transfer is stuck.
    std::mutex watchLock;
    std::condition_variable watchSignal;
    bool finished = false;
    std::atomic<bool> expired { false };

    std::thread watchdog;
    try
    {
        // The thread uses the locals of get() by reference, so every path after its start must
        // reach the join below.
        watchdog = std::thread ([&]
        {
            std::unique_lock<std::mutex> lock (watchLock);
            // The predicate is also checked before waiting, so a request that finished before this
            // thread got here is not missed.
            if (watchSignal.wait_for (lock, std::chrono::milliseconds (limits.deadlineMs), [&] { return finished; }))
                return;

            expired = true;
            // watchLock is released before streamLock is taken, so this thread never holds both.
            lock.unlock();
            const std::lock_guard<std::mutex> guard (streamLock);
            if (activeStream != nullptr)
                activeStream->cancel();
        });
    }
    catch (const std::system_error& e)
    {
        // Without a watchdog there would be no deadline, so no request is made; the outcome stays
        // at its default, connectionFailed.
        result.error = "could not start the deadline watch: " + juce::String (e.what());
        return result;
    }

    auto current = address;

    // The watchdog started once above, so the deadline covers the whole chain and not each
    // request. With maxRedirects at 5, up to six requests are made, and a redirect in the sixth
    // reply ends the loop.
    for (int redirects = 0;; ++redirects)
    {
        if (! isWebScheme (schemeOf (current)))
        {
            result.outcome = Outcome::addressRefused;
            result.error = "not an http(s) address: " + current;
            break;
        }

        const auto single = fetchOnce (current, expired);

        // Stored before the outcome is known, so a failed result still tells the last status and
        // address.
        result.status = single->status;
        result.finalAddress = current;

        // Must come first: a stopped transfer usually looks unanswered as well and would be
        // reported as a failed connection.
        if (single->stopped)
        {
            // If both flags are up, the cancel wins over the deadline.
            result.outcome = cancelled ? Outcome::cancelled : Outcome::deadlineExpired;
            result.error = cancelled ? "cancelled" : "no complete reply within " + juce::String (limits.deadlineMs) + " ms";
            break;
        }

        if (! single->answered)
        {
            result.outcome = Outcome::connectionFailed;
            result.error = single->error;
            break;
        }

        if (single->location.isNotEmpty())
        {
            if (redirects >= limits.maxRedirects)
            {
                result.outcome = Outcome::tooManyRedirects;
                result.error = "more than " + juce::String (limits.maxRedirects) + " redirects";
                break;
            }

            const auto next = resolveRedirect (current, single->location);
            if (! next.has_value())
            {
                result.outcome = Outcome::addressRefused;
                result.error = "redirect refused: " + single->location;
                break;
            }
            current = *next;
            continue;
        }

        if (single->tooLarge)
        {
            result.outcome = Outcome::bodyTooLarge;
            result.error = "more than " + juce::String (limits.maxBodyBytes) + " bytes";
            break;
        }

        result.outcome = Outcome::ok;
        // The cast to int fits, because the body is no larger than maxBodyBytes here, itself an
        // int.
        result.body = juce::String::createStringFromData (single->body.getData(), (int) single->body.getDataSize());
        break;
    }

    {
        // Changing the flag under watchLock keeps it from falling between the watchdog's check and
        // its wait, where the notification would be lost and the join would last until the
        // deadline.
        const std::lock_guard<std::mutex> lock (watchLock);
        finished = true;
    }
    watchSignal.notify_all();
    // A std::thread destroyed while still joinable ends the process, and the mutexes it uses are
    // about to go.
    watchdog.join();
    return result;
}

std::unique_ptr<HttpFetch::Single> HttpFetch::fetchOnce (const juce::String& address, const std::atomic<bool>& expired)
{
    const auto stopRequested = [&] { return cancelled.load() || expired.load(); };
    auto single = std::make_unique<Single>();

    if (! curlAvailable())
    {
        single->error = "libcurl could not be loaded, so no request was made";
        single->stopped = stopRequested();
        return single;
    }

    juce::WebInputStream stream { juce::URL (address), false };
    // With no redirects followed by the framework, a 3xx reply comes back here and get() can apply
    // its own rule to the Location.
    stream.withConnectionTimeout (limits.connectionTimeoutMs).withNumRedirectsToFollow (0);
    {
        const std::lock_guard<std::mutex> guard (streamLock);
        activeStream = &stream;
    }

    // Registered first, then checked: a cancel() or the deadline after this point reaches the stream.
    if (! stopRequested())
    {
        const bool connected = stream.connect (nullptr);
        // JUCE reports -1 for a request cancelled before any answer: nothing answered.
        single->status = juce::jmax (0, stream.getStatusCode());

        if (connected && single->status > 0 && ! stopRequested())
        {
            // A redirect status without a Location leaves this empty, and the reply is then read
            // as a final one.
            if (isRedirectStatus (single->status))
                single->location = stream.getResponseHeaders()["Location"].trim();

            if (single->location.isEmpty())
            {
                // A declared length over the cap is refused before a byte is read. JUCE gives -1
                // for an unknown length, which passes here and leaves the cap to the loop.
                single->tooLarge = stream.getTotalLength() > limits.maxBodyBytes;

                juce::HeapBlock<char> buffer (readChunkBytes);
                while (! single->tooLarge && ! stopRequested() && ! stream.isExhausted())
                {
                    const auto n = stream.read (buffer.get(), readChunkBytes);
                    // Zero or less means the end or an error; isError() below tells them apart.
                    if (n <= 0)
                        break;
                    single->body.write (buffer.get(), (size_t) n);
                    // Checked after each chunk, so memory stays bounded: with a cap of 65536 bytes
                    // at most 73728 are held before the loop ends. A body of exactly the cap is
                    // accepted.
                    single->tooLarge = single->body.getDataSize() > (size_t) limits.maxBodyBytes;
                }
            }

            // An oversized body or a redirect is left partly unread on purpose, so the stream's
            // error state only decides for a body read to its end.
            single->answered = single->tooLarge || single->location.isNotEmpty() || ! stream.isError();
            if (! single->answered)
                single->error = "the reply was cut off";
        }
        else if (! stopRequested())
        {
            single->error = "no answer from " + address;
        }
    }

    {
        // The stream is a local of this function and must be unregistered before it goes; the lock
        // also waits for a cancel that is just using it.
        const std::lock_guard<std::mutex> guard (streamLock);
        activeStream = nullptr;
    }
    // Read last, so a stop that arrives after the final byte still counts and get() discards the
    // body.
    single->stopped = stopRequested();
    return single;
}

std::optional<juce::String> HttpFetch::resolveRedirect (const juce::String& fromAddress, const juce::String& location)
{
    const auto from = splitWebAddress (fromAddress);
    const auto loc = location.trim();
    if (! from.has_value() || loc.isEmpty())
        return std::nullopt;

    // The ends are already trimmed, so this refuses spaces and control characters inside the
    // address.
    for (auto p = loc.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c <= ' ' || c == 0x7f)
            return std::nullopt;

    juce::String target;
    if (schemeOf (loc).isNotEmpty())
    {
        const auto split = splitWebAddress (loc);
        // Another scheme, such as "mailto:", or a missing host ends here.
        if (! split.has_value())
            return std::nullopt;
        target = split->origin + normalisePath (split->rest);
    }
    else if (loc.startsWith ("//"))
    {
        return resolveRedirect (fromAddress, schemeOf (fromAddress) + ":" + loc);
    }
    else if (loc.startsWithChar ('/'))
    {
        target = from->origin + normalisePath (loc);
    }
    else
    {
        auto basePath = from->rest.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
        if (loc.startsWithChar ('?') || loc.startsWithChar ('#'))
            return from->origin + (basePath.isEmpty() ? juce::String ("/") : basePath) + loc;

        // The last path segment is replaced: from "/a/b", "c" gives "/a/c", while "../c" gives
        // "/a/../c" and then "/c".
        const auto directory = basePath.upToLastOccurrenceOf ("/", true, false);
        target = from->origin + normalisePath ((directory.isEmpty() ? juce::String ("/") : directory) + loc);
    }

    // Checked on the finished target, so it holds for absolute and relative forms alike; going
    // from http up to https is allowed.
    if (schemeOf (fromAddress) == "https" && schemeOf (target) != "https")
        return std::nullopt;

    return target;
}

juce::String HttpFetch::effectiveEndpoint (const juce::String& configuredAddress)
{
    juce::String chosen = configuredAddress;
    {
        auto& o = overrides();
        const std::lock_guard<std::mutex> guard (o.lock);
        // A test's endpoint comes before the environment, and the environment before the
        // configured address. A variable that is set but empty counts as not set.
        if (o.endpoint.has_value())
            chosen = *o.endpoint;
        else if (const char* fromEnvironment = std::getenv (serverVariable); fromEnvironment != nullptr && *fromEnvironment != 0)
            chosen = juce::String::fromUTF8 (fromEnvironment).trim();
    }

    // The off word works from each of these sources, in upper or lower case.
    return chosen.equalsIgnoreCase (serverOff) ? juce::String() : chosen;
}

// The constructor takes these as its default argument and keeps them const, so an override reaches
// only objects made after it. The redirect and body limits keep their defaults.
HttpFetch::Limits HttpFetch::currentLimits()
{
    Limits limits;
    auto& o = overrides();
    const std::lock_guard<std::mutex> guard (o.lock);
    if (o.connectionTimeoutMs.has_value())
        limits.connectionTimeoutMs = *o.connectionTimeoutMs;
    if (o.deadlineMs.has_value())
        limits.deadlineMs = *o.deadlineMs;
    return limits;
}

void HttpFetch::setEndpointForTesting (const juce::String& address)
{
    auto& o = overrides();
    const std::lock_guard<std::mutex> guard (o.lock);
    o.endpoint = address;
}

void HttpFetch::setTimeoutsForTesting (int connectionTimeoutMs, int deadlineMs)
{
    auto& o = overrides();
    const std::lock_guard<std::mutex> guard (o.lock);
    o.connectionTimeoutMs = connectionTimeoutMs;
    o.deadlineMs = deadlineMs;
}

void HttpFetch::setCurlLibraryNamesForTesting (const juce::StringArray& names)
{
    auto& o = overrides();
    const std::lock_guard<std::mutex> guard (o.lock);
    o.curlNames = names;
}

void HttpFetch::resetForTesting()
{
    auto& o = overrides();
    const std::lock_guard<std::mutex> guard (o.lock);
    o.endpoint.reset();
    o.connectionTimeoutMs.reset();
    o.deadlineMs.reset();
    // Later requests go back to the framework's names and to whatever curlAvailable() has
    // remembered for them.
    o.curlNames.reset();
}
} // namespace quillmarsh
