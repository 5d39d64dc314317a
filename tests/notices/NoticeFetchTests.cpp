// The notice fetch through a real HTTP server on 127.0.0.1: replies good and bad, redirects,
// limits, log lines, the delivered list, the pop-up bookkeeping and the dialog requests.

#include "notices/NoticeFetch.h"
#include "platform/HttpFetch.h"
#include "platform/WebAddresses.h"
#include "settings/GlobalSettings.h"

#include "helpers/LocalHttpServer.h"
#include "helpers/LogCapture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <optional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace notice_fetch_tests
{

using namespace quillmarsh;
using namespace quillmarsh::notices;
using namespace quillmarsh::test;
using Reply = LocalHttpServer::Reply;

namespace
{
// The two short limits apply to the cases marked Limits::shortTimeouts. Together with the margin
// below they bound such a fetch: it must be over in less than 2000 + 1500 = 3500 ms.
constexpr int testConnectionTimeoutMs = 1000;
constexpr int testDeadlineMs = 2000;
constexpr int failureMarginMs = 1500; // a loaded machine is slow to tear a request down
// Limits no reply of a loaded machine runs out: no shorter than the test's own time limit, so
// only a server that never answers ends such a fetch.
constexpr int patientTimeoutMs = 5 * 60 * 1000;
// 10,485,760 bytes, 160 times the 65536 that the expected log line names, so the limit has to cut
// in long before the body is complete.
constexpr size_t bigReplyBytes = 10 * 1024 * 1024;

// Sorted by priority the ids come out as b (5), x (4), 42 (3), f (2.9 cut to 2), a (1), the entry
// without an id (0) and n (-1). Entries b, 42 and f carry a flag, which makes three dialogs.
// Changing an entry here means changing goodIds, the dialog counts and the signature "b,42,f,"
// further down.
const std::string goodReply = R"json({"success":true,"messages":[
    {"id":"a","title":"Low","content":"one","priority":1},
    {"id":"b","title":"High","content":"five","priority":5,"isUpdate":true,"link":"https://example.com/update"},
    {"id":42,"title":"Mid","priority":3,"isImportant":1,"link":"javascript:alert(1)"},
    {"id":"n","title":"Negative","priority":-1},
    {"id":"f","title":"Fraction","priority":2.9,"isUpdate":true,"isImportant":true},
    {"title":"Missing fields"},
    {"id":"x","title":"Extra","priority":4,"unknown":[1,2,3]}
]})json";

std::string nested (int depth)
{
    // The object around the brackets adds a level of its own: nested (2) gives [[]] as the
    // messages and three levels in all. With depth 30 the outermost array is the message list and
    // its one element is an array, not an object, so it is delivered as one notice with an empty
    // id.
    return "{\"success\":true,\"messages\":" + std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']') + "}";
}

// The server's routes: every reply of the table by path.
Reply route (const std::string& path)
{
    if (path == "/good") return Reply::json (goodReply);
    if (path == "/empty") return Reply::json (R"({"success":true,"messages":[]})");
    if (path == "/empty-body") return Reply::json ("");
    // The reply carries a notice on purpose: if the success flag were ignored, it would be
    // delivered and the case would fail.
    if (path == "/false") return Reply::json (R"({"success":false,"messages":[{"id":"z","title":"No"}]})");
    if (path == "/no-array") return Reply::json (R"({"success":true,"messages":{"id":"z"}})");
    if (path == "/malformed") return Reply::json (R"({"success":true,"messages":[{"id":"a",)");
    if (path == "/array") return Reply::json (R"([{"success":true}])");
    // 100000 bytes exceed the 65536 byte limit, so this reply is turned away by its size, before
    // its nesting counts. The nesting rule has its own two routes below.
    if (path == "/deep") return Reply::json (std::string (100000, '['));
    if (path == "/too-deep") return Reply::json (nested (33));
    if (path == "/deep-enough") return Reply::json (nested (30));
    // Both paths send the same oversized body. One announces its length and the other does not, so
    // the size limit has to hold without relying on the header.
    if (path == "/big" || path == "/big-unannounced")
    {
        auto r = Reply::json ("");
        r.paddingBytes = bigReplyBytes;
        r.sendContentLength = path == "/big";
        return r;
    }
    if (path == "/slow")
    {
        auto r = Reply::json (goodReply);
        r.pace = Reply::Pace::trickle;
        return r;
    }
    if (path == "/silent")
    {
        Reply r;
        r.pace = Reply::Pace::silent;
        return r;
    }
    // The body is the good reply, so the status alone can keep its seven notices from being
    // loaded.
    if (path == "/error500") return Reply::json (goodReply, 500);
    if (path.rfind ("/hop/", 0) == 0)
    {
        // "/hop/" is five characters long, so the rest is the number of redirects still to come.
        // /hop/5 leads through 4, 3, 2 and 1 to /good, which is five redirects; /hop/6 needs a
        // sixth and goes over the limit. The rest must be a number, as std::stoi throws otherwise.
        const int left = std::stoi (path.substr (5));
        return Reply::redirect (left <= 1 ? "/good" : "/hop/" + std::to_string (left - 1));
    }
    // Resolved against /relative/deeper/, the two steps up lead to the root and so to /good. The
    // next route gives a bare name, which replaces the last part of its own path.
    if (path == "/relative/deeper/start") return Reply::redirect ("../../good", 301);
    if (path == "/relative-name") return Reply::redirect ("good", 307);
    if (path == "/to-ftp") return Reply::redirect ("ftp://127.0.0.1/notices.json");
    if (path == "/to-file") return Reply::redirect ("file:///etc/passwd");

    // Paths without a route end here. The body is HTML so that a fetch that tried to parse it
    // would log an invalid JSON line, which the NotFound case forbids.
    Reply notFound;
    notFound.status = 404;
    notFound.body = "<html>not here</html>";
    return notFound;
}

// With closedPort the case's path is asked on a port from LocalHttpServer::closedPort() instead of
// the running server, which gives a fetch that gets no connection.
enum class Endpoint { server, closedPort };

// The limits a case's fetch runs under. Only the cases about replies that never complete get the
// short ones, which they run out of whatever the machine's pace; every other case waits for its
// reply however late a busy machine's server gives it (a redirect's hop answered later than the
// connection timeout was taken for no answer).
enum class Limits { patient, shortTimeouts };

// One row of the table below. The last three fields have defaults, so a row can stop after
// deliveredIds when it expects no dialogs, uses the server and runs under the patient limits.
struct FetchCase
{
    // Also becomes the last part of the test's name through the generator at
    // INSTANTIATE_TEST_SUITE_P, so it must be unique and made of letters, digits or underscores,
    // as GoogleTest demands.
    const char* name;
    const char* path;
    // Each text is compared with the start of a line, so a row may leave off a changing end such
    // as a length.
    std::vector<juce::String> logLines;     // lines that must appear, in this order
    std::vector<juce::String> absentLines;  // lines that must not appear
    // No value and an empty list mean different things: std::nullopt expects that the callback is
    // not called, while an empty vector expects one delivery without notices, as in EmptyList.
    std::optional<std::vector<juce::String>> deliveredIds; // list order, when a list is delivered
    int dialogs = 0;
    Endpoint endpoint = Endpoint::server;
    Limits limits = Limits::patient;

    // Names the case in test listings.
    friend void PrintTo (const FetchCase& c, std::ostream* os) { *os << c.name; }
};

const juce::String fetchingPrefix = "Server messages: Fetching from ";
// Left open after "status: " so that a row can add the rest: "0)" when no status arrived, "302)"
// when a redirect was not followed. SlowReply adds nothing and so accepts whichever status the
// fetch reports.
const juce::String failedPrefix = "Server messages: Failed to create input stream (status: ";

std::vector<FetchCase> fetchCases()
{
    // The ids of goodReply by falling priority. The empty one belongs to the entry without an id,
    // whose priority counts as 0 and so stands between 1 and -1.
    const std::vector<juce::String> goodIds { "b", "x", "42", "f", "a", "", "n" };
    // The rows are positional, so a new field of FetchCase belongs at its end or every row shifts.
    // In the redirect rows that end at /good the full list must arrive, just as without a
    // redirect; a refused redirect or one too many must leave status 302 in the log and deliver
    // nothing.
    return {
        { "GoodReply", "/good",
          { "Server messages: Connection successful, status code: 200", "Server messages: Received response length: ",
            "Server messages: Successfully loaded 7 messages" },
          { "Server messages: No new messages or already shown, popups skipped" }, goodIds, 3 },
        { "EmptyList", "/empty",
          { "Server messages: No new messages or already shown, popups skipped", "Server messages: Successfully loaded 0 messages" },
          {}, std::vector<juce::String> {}, 0 },
        { "EmptyBody", "/empty-body", { "Server messages: Empty response from server (status: 200)" }, {}, std::nullopt },
        { "SuccessFalse", "/false", { "Server messages: Server returned success=false or invalid response" }, {}, std::nullopt },
        { "NoMessagesArray", "/no-array", { "Server messages: No messages array in response" }, {}, std::nullopt },
        { "MalformedJson", "/malformed", { "Server messages: Invalid JSON response" }, {}, std::nullopt },
        { "TopLevelArray", "/array", { "Server messages: Invalid JSON response" }, {}, std::nullopt },
        { "HundredThousandBrackets", "/deep", { "Server messages: Response too large (more than 65536 bytes), nothing parsed" },
          {}, std::nullopt },
        { "NestedTooDeep", "/too-deep", { "Server messages: Invalid JSON response" }, {}, std::nullopt },
        { "NestedWithinLimit", "/deep-enough", { "Server messages: Successfully loaded 1 messages" }, {}, std::vector<juce::String> { "" } },
        { "TenMegabytesWithLength", "/big", { "Server messages: Response too large (more than 65536 bytes), nothing parsed" },
          { "Server messages: Received response length: " }, std::nullopt },
        { "TenMegabytesWithoutLength", "/big-unannounced",
          { "Server messages: Response too large (more than 65536 bytes), nothing parsed" }, {}, std::nullopt },
        { "SlowReply", "/slow", { failedPrefix }, { "Server messages: Received response length: " }, std::nullopt, 0,
          Endpoint::server, Limits::shortTimeouts },
        { "NeverAnswers", "/silent", { failedPrefix + "0)" }, { "Server messages: HTTP error code: " }, std::nullopt, 0,
          Endpoint::server, Limits::shortTimeouts },
        { "NotFound", "/nowhere",
          { "Server messages: Connection successful, status code: 404", "Server messages: HTTP error code: 404" },
          { "Server messages: Invalid JSON response" }, std::nullopt },
        { "ServerErrorWithJson", "/error500",
          { "Server messages: Connection successful, status code: 500", "Server messages: HTTP error code: 500" },
          { "Server messages: Successfully loaded " }, std::nullopt },
        { "OneRedirect", "/hop/1", { "Server messages: Successfully loaded 7 messages" }, {}, goodIds, 3 },
        { "FiveRedirects", "/hop/5", { "Server messages: Successfully loaded 7 messages" }, {}, goodIds, 3 },
        { "SixRedirects", "/hop/6",
          { failedPrefix + "302)", "Server messages: HTTP error code: 302", "Server messages: more than 5 redirects" },
          {}, std::nullopt },
        { "RelativeRedirect", "/relative/deeper/start", { "Server messages: Successfully loaded 7 messages" }, {}, goodIds, 3 },
        { "RelativeNameRedirect", "/relative-name", { "Server messages: Successfully loaded 7 messages" }, {}, goodIds, 3 },
        { "RedirectToFtp", "/to-ftp", { failedPrefix + "302)", "Server messages: redirect refused: ftp://127.0.0.1/notices.json" },
          {}, std::nullopt },
        { "RedirectToFile", "/to-file", { failedPrefix + "302)", "Server messages: redirect refused: file:///etc/passwd" },
          {}, std::nullopt },
        { "ClosedPort", "/good", { failedPrefix + "0)" }, { "Server messages: HTTP error code: " }, std::nullopt, 0,
          Endpoint::closedPort },
    };
}

// Lines of the log that start with each expected text, in order.
bool containsInOrder (const juce::StringArray& lines, const std::vector<juce::String>& expected)
{
    int from = 0;
    for (const auto& e : expected)
    {
        bool found = false;
        for (; from < lines.size() && ! found; ++from)
            found = lines[from].startsWith (e);
        if (! found)
            return false;
    }
    return true;
}

// Used for lines that must be absent. Matching the start means "Received response length: " rules
// out that line with any number behind it.
bool containsPrefix (const juce::StringArray& lines, const juce::String& prefix)
{
    for (const auto& l : lines)
        if (l.startsWith (prefix))
            return true;
    return false;
}

// Throws when there is no settings file, so that a missing one ends the test with a message
// instead of a null dereference.
juce::PropertiesFile& settingsFile()
{
    auto* file = GlobalSettings::getInstance().propertiesFile.get();
    if (file == nullptr)
        throw std::runtime_error ("no settings file");
    return *file;
}

// The pop-up gate reads both values, so both must go: a signature or time left by an earlier case
// could make the same reply count as already shown. The later check that the signature reads
// "unset" also relies on this.
void clearPopupKeys()
{
    settingsFile().removeValue (popupShownKey);
    settingsFile().removeValue (lastCheckTimeKey);
    settingsFile().saveIfNeeded();
}

// Collects what the fetch hands over, as an editor's callback would receive it.
struct DeliveryRecorder
{
    std::mutex lock;
    std::vector<NoticeDelivery> deliveries;

    // The returned function keeps a pointer to this recorder, so the recorder must outlive the
    // channel that holds it. The tests declare the recorder first, and locals are destroyed in
    // reverse order.
    DeliveryCallback callback()
    {
        return [this] (NoticeDelivery d)
        {
            const std::lock_guard<std::mutex> guard (lock);
            deliveries.push_back (std::move (d));
        };
    }
};

// Runs each row with a server, a log capture and a recorder of its own. The timeouts and the
// endpoint are static settings of HttpFetch and shared by all tests of the process, which is why
// they are set before each case and reset after it.
class NoticeFetchTable : public ::testing::TestWithParam<FetchCase>
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no case is judged against
        // a server that does not listen.
        ASSERT_TRUE (server.isListening());
        if (GetParam().limits == Limits::shortTimeouts)
            HttpFetch::setTimeoutsForTesting (testConnectionTimeoutMs, testDeadlineMs);
        else
            HttpFetch::setTimeoutsForTesting (patientTimeoutMs, patientTimeoutMs);
        clearPopupKeys();
    }

    // Without this the endpoint and the limits of the last case would still be in force for
    // whichever test runs next.
    void TearDown() override { HttpFetch::resetForTesting(); }

    LocalHttpServer server { route };
    LogCapture log;
};
} // namespace

TEST_P (NoticeFetchTable, LogsDeliversAndRecordsAsTheReplyDeserves)
{
    const auto& c = GetParam();
    juce::String endpoint = server.address (c.path);
    // The address is built by hand here because server.address() would name the port that does
    // answer.
    if (c.endpoint == Endpoint::closedPort)
        endpoint = "http://127.0.0.1:" + juce::String (LocalHttpServer::closedPort()) + c.path;
    HttpFetch::setEndpointForTesting (endpoint);

    DeliveryRecorder recorder;
    // The channel gets the configured address, but the endpoint set for testing takes precedence
    // over it, so the request goes to the local server. It must therefore be set before the fetch
    // starts.
    NoticeChannel channel (web::messageServer, recorder.callback());

    const auto started = juce::Time::getMillisecondCounter();
    // Called directly on the test's thread rather than through the channel's own thread, so the
    // log, the recorder and the elapsed time can be checked right after it returns.
    fetchMessagesFromServer (channel);
    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - started);

    const auto lines = log.lines();
    EXPECT_TRUE (containsInOrder (lines, { fetchingPrefix + endpoint })) << lines.joinIntoString ("\n");
    EXPECT_TRUE (containsInOrder (lines, c.logLines)) << lines.joinIntoString ("\n");
    for (const auto& absent : c.absentLines)
        EXPECT_FALSE (containsPrefix (lines, absent)) << absent << "\n" << lines.joinIntoString ("\n");
    // Cases under the patient limits are not timed, since those limits run for five minutes.
    if (c.limits == Limits::shortTimeouts)
    {
        EXPECT_LT (elapsed, testDeadlineMs + failureMarginMs);
    }
    // The flag must be down again after every outcome, failures included.
    EXPECT_FALSE (channel.isFetchingMessages);

    // A failed fetch must not call back at all, not even with an empty list. The checks further
    // down need a delivery, so the case ends here.
    if (! c.deliveredIds.has_value())
    {
        EXPECT_TRUE (recorder.deliveries.empty());
        return;
    }

    // Has to stop the test on failure: front() on an empty vector is undefined.
    ASSERT_EQ (recorder.deliveries.size(), 1u);
    const auto& delivery = recorder.deliveries.front();
    std::vector<juce::String> ids;
    for (const auto& m : delivery.messages)
        ids.push_back (m.id);
    EXPECT_EQ (ids, *c.deliveredIds);
    EXPECT_EQ ((int) delivery.dialogs.size(), c.dialogs);

    // The showing is recorded only when the delivery reaches an open editor.
    EXPECT_EQ (settingsFile().getValue (popupShownKey, "unset"), "unset");
    // Taken once and handed to dialogsToShow, so that the stored time can be compared exactly a
    // few lines down.
    const auto now = juce::Time::currentTimeMillis();
    const auto shown = dialogsToShow (delivery, &settingsFile(), now);
    EXPECT_EQ ((int) shown.size(), c.dialogs);
    // When no pop-ups are due, as with the empty list, there is no showing to record and the two
    // keys are not checked.
    if (delivery.popupsDue)
    {
        EXPECT_EQ (settingsFile().getValue (popupShownKey), delivery.popupSignature);
        EXPECT_EQ (settingsFile().getValue (lastCheckTimeKey), juce::String (now));
    }
}

// The generator uses the row's name, so a failing case is listed with GoodReply or SixRedirects at
// its end instead of an index.
INSTANTIATE_TEST_SUITE_P (Notice, NoticeFetchTable, ::testing::ValuesIn (fetchCases()),
                          [] (const ::testing::TestParamInfo<FetchCase>& param) { return std::string (param.param.name); });

TEST (NoticeFetch, GoodReplyConvertsEveryFieldAndAsksForThreeDialogs)
{
    LocalHttpServer server { route };
    HttpFetch::setTimeoutsForTesting (patientTimeoutMs, patientTimeoutMs);
    HttpFetch::setEndpointForTesting (server.address ("/good"));
    clearPopupKeys();
    LogCapture log;

    DeliveryRecorder recorder;
    // The channel's own address is empty; the endpoint set for testing supplies the one that is
    // asked.
    NoticeChannel channel ({}, recorder.callback());
    fetchMessagesFromServer (channel);
    // Reset before the first ASSERT: a failing one leaves the function at once, and the overrides
    // would then stay on for the tests that follow.
    HttpFetch::resetForTesting();

    ASSERT_EQ (recorder.deliveries.size(), 1u);
    const auto& d = recorder.deliveries.front();
    ASSERT_EQ (d.messages.size(), 7u);
    EXPECT_EQ (d.messages[0].title, "High");
    EXPECT_EQ (d.messages[0].link, "https://example.com/update");
    // Indexes follow the sorted list, not the reply: 0 is b, 1 is x, 2 is 42, 3 is f, 4 is a, 5 is
    // the entry without an id and 6 is n.
    EXPECT_EQ (d.messages[2].priority, 3);
    EXPECT_TRUE (d.messages[2].isImportant);
    EXPECT_EQ (d.messages[2].link, "") << "an address LinkOpener refuses is dropped";
    // 2.9 is cut, not rounded. Rounded to 3 it would tie with notice 42.
    EXPECT_EQ (d.messages[3].priority, 2);
    EXPECT_EQ (d.messages[5].priority, 0);
    EXPECT_EQ (d.messages[5].title, "Missing fields");
    EXPECT_EQ (d.messages[6].priority, -1);
    // Each flagged id is followed by a comma, the last one too, in the order of the sorted list.
    EXPECT_EQ (d.popupSignature, "b,42,f,");
    ASSERT_TRUE (d.popupsDue);

    ASSERT_EQ (d.dialogs.size(), 3u);
    // The title holds characters outside ASCII, which juce::String takes reliably from UTF-8 bytes
    // through fromUTF8 and not from a plain literal.
    EXPECT_EQ (d.dialogs[0].title, juce::String::fromUTF8 ("\xf0\x9f\x94\x84 Update Available"));
    EXPECT_EQ (d.dialogs[0].message, "High\n\nfive");
    EXPECT_EQ (d.dialogs[0].linkText, "Visit our forum for more information:\nhttps://example.com/update");
    EXPECT_EQ (d.dialogs[0].address, "https://example.com/update");
    EXPECT_EQ (d.dialogs[1].title, juce::String::fromUTF8 ("\xe2\x9a\xa0\xef\xb8\x8f Important Notice"));
    // Notice 42 has no content, so the message is the title alone, without the blank line that
    // parts title and content in the first dialog.
    EXPECT_EQ (d.dialogs[1].message, "Mid");
    // The address was dropped during conversion, so the text ends at the colon and the dialog gets
    // no address to open.
    EXPECT_EQ (d.dialogs[1].linkText, "Visit our forum for more information:");
    EXPECT_EQ (d.dialogs[1].address, "");
    EXPECT_EQ (d.dialogs[2].title, d.dialogs[0].title) << "both flags give the update title";
}

TEST (NoticeFetch, SwitchedOffMakesNoRequest)
{
    LocalHttpServer server { route };
    HttpFetch::setEndpointForTesting ("off");
    LogCapture log;
    DeliveryRecorder recorder;
    // The channel holds a working address on purpose. If "off" were ignored, the request would
    // reach this server and show in its count.
    auto channel = std::make_shared<NoticeChannel> (server.address ("/good"), recorder.callback());

    // Both ways in are tried: the start of the system, which must not leave a thread running, and
    // a direct fetch.
    initializeServerMessageSystem (channel);
    fetchMessagesFromServer (*channel);
    HttpFetch::resetForTesting();

    EXPECT_EQ (server.requestCount(), 0);
    EXPECT_FALSE (channel->isMessageThreadRunning);
    EXPECT_TRUE (log.contains ("Server messages: Notice server switched off, nothing fetched"));
}

TEST (NoticeFetch, EnvironmentVariableWinsOverTheConfiguredAddress)
{
    // The test main sets it to "off" before anything else runs.
    EXPECT_STREQ (std::getenv (HttpFetch::serverVariable), "off");
    // "off" turns into an empty address, which stands for no fetch at all.
    EXPECT_EQ (HttpFetch::effectiveEndpoint (web::messageServer), "");

    ::setenv (HttpFetch::serverVariable, "http://127.0.0.1:1/messages", 1);
    // The order of precedence, strongest first: the endpoint set for testing, the environment
    // variable, the configured address. Each step here adds a stronger source and expects it to
    // win.
    EXPECT_EQ (HttpFetch::effectiveEndpoint (web::messageServer), "http://127.0.0.1:1/messages");
    HttpFetch::setEndpointForTesting ("http://127.0.0.1:2/x");
    EXPECT_EQ (HttpFetch::effectiveEndpoint (web::messageServer), "http://127.0.0.1:2/x");
    // The override is lifted, and the variable then goes back to "off". The environment belongs to
    // the whole process, so later tests would otherwise see the address set here.
    HttpFetch::resetForTesting();
    ::setenv (HttpFetch::serverVariable, "off", 1);
}

//==============================================================================
// The request layer's own limits, without the notice code around it.
TEST (NoticeHttp, DeadlineEndsAReplyThatNeverComes)
{
    LocalHttpServer server { route };
    // The limits are the connection timeout, the deadline for the whole request, the number of
    // redirects and the body size. The connection timeout is ten times the deadline, so an end
    // after about a second can come from the deadline alone.
    HttpFetch request ({ 10000, 1000, 5, 64 * 1024 });
    const auto started = juce::Time::getMillisecondCounter();
    const auto result = request.get (server.address ("/silent"));
    const auto elapsed = juce::Time::getMillisecondCounter() - started;

    EXPECT_EQ (result.outcome, HttpFetch::Outcome::deadlineExpired);
    EXPECT_EQ (result.status, 0);
    // The lower bound shows that the request really waited. It allows 100 ms below the deadline
    // for coarse timers; the upper bound is 1000 + 1500 = 2500 ms.
    EXPECT_GE (elapsed, 900u);
    EXPECT_LT (elapsed, 1000u + (juce::uint32) failureMarginMs);
}

TEST (NoticeHttp, CancelFromAnotherThreadEndsTheRequestAtOnce)
{
    LocalHttpServer server { route };
    // Both time limits are far above the one second allowed below, so neither can be what ends the
    // request.
    HttpFetch request ({ 10000, 20000, 5, 64 * 1024 });
    std::optional<HttpFetch::Result> result;
    // The thread writes result, and the test reads it after join(), so the two need no lock.
    std::thread fetching ([&] { result = request.get (server.address ("/silent")); });

    const auto asked = juce::Time::getMillisecondCounter();
    // Waits until the server has seen the request, for 5 seconds at most. Cancelling earlier would
    // test a request that had not yet gone out.
    while (server.requestCount() == 0 && juce::Time::getMillisecondCounter() - asked < 5000)
        juce::Thread::sleep (5);
    ASSERT_EQ (server.requestCount(), 1);

    const auto started = juce::Time::getMillisecondCounter();
    request.cancel();
    fetching.join();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->outcome, HttpFetch::Outcome::cancelled);

    // The path would answer at once, so the outcome comes from the earlier cancel. Another fetch
    // needs a new HttpFetch object.
    EXPECT_EQ (request.get (server.address ("/good")).outcome, HttpFetch::Outcome::cancelled) << "a cancelled fetch stays cancelled";
}

// libcurl is loaded at the first request; a system without a whole one gets a failed request,
// where the framework would call through a null pointer.
TEST (NoticeHttp, WithoutAWholeLibcurlNothingIsAskedAndTheRequestFails)
{
    LocalHttpServer server { route };
    // Two ways to lack the library: no file can be loaded under the given names, or a file loads
    // but does not hold the functions looked up in it.
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "no library by any of the names", { "libquillmarsh-no-such-curl.so", "libquillmarsh-no-such-curl.so.4" } },
        { "a library without curl's functions", { "libz.so.1" } },
    };
    for (const auto& [what, names] : cases)
    {
        // Set before the request is made, because the library is looked up at the first request.
        // The reset after it restores the usual names even when the checks below fail.
        HttpFetch::setCurlLibraryNamesForTesting (names);
        HttpFetch request;
        const auto result = request.get (server.address ("/good"));
        HttpFetch::resetForTesting();

        EXPECT_EQ (result.outcome, HttpFetch::Outcome::connectionFailed) << what;
        EXPECT_TRUE (result.error.contains ("libcurl")) << what << ": " << result.error;
        EXPECT_EQ (server.requestCount(), 0) << what;
    }

    // A failed load must not be remembered: with the usual names back, a new request works. The
    // count of 1 also confirms that neither failed case reached the server.
    HttpFetch request;
    EXPECT_EQ (request.get (server.address ("/good")).outcome, HttpFetch::Outcome::ok) << "the system's libcurl is found";
    EXPECT_EQ (server.requestCount(), 1);
}

TEST (NoticeHttp, NonWebAddressesAreNeverAsked)
{
    HttpFetch request;
    // Two foreign schemes, a name without a scheme and an empty address. All are refused by their
    // form, so the test needs no server.
    for (const auto* address : { "file:///etc/passwd", "ftp://127.0.0.1/x", "notices.json", "" })
        EXPECT_EQ (request.get (address).outcome, HttpFetch::Outcome::addressRefused) << address;
}

} // namespace notice_fetch_tests
