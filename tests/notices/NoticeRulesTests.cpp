// The rules of the notice channel without a network: reply conversions and caps, the
// redirect rule, and the pop-up gate against a real settings file.

#include "notices/NoticePopups.h"
#include "notices/NoticeReply.h"
#include "platform/HttpFetch.h"

#include "controls/ModernMessageDialog.h"

#include "helpers/BuildPaths.h"
#include "helpers/LogCapture.h"
#include "helpers/PixelProbe.h"

#include <gtest/gtest.h>

#include <optional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace notice_rules_tests
{

using namespace quillmarsh;
using namespace quillmarsh::notices;

namespace
{
// 3,600,000 ms. The gate cases are written as multiples of it, such as -25 * hourMs for a showing
// 25 hours ago.
constexpr juce::int64 hourMs = 3600 * 1000;

// Builds a notice with just an id, a title and the two flags. Either flag makes it eligible for a
// pop-up; with both off it appears in the list only.
ServerMessage flagged (const char* id, bool update, bool important = false)
{
    ServerMessage m;
    m.id = id;
    m.title = juce::String ("Title ") + id;
    m.isUpdate = update;
    m.isImportant = important;
    return m;
}
} // namespace

TEST (NoticeReply, ConvertsEachFieldAsTheReplyTableSays)
{
    // Mixes types on purpose: numbers, texts and booleans stand where another type is expected,
    // and each is converted instead of making the whole reply invalid. A success of 1 counts as
    // true.
    const auto reply = parseReply (R"({"success":1,"messages":[
        {"id":7,"title":12.5,"content":true,"link":"https://example.com/a b","date":"2025-09-20",
         "isUpdate":"yes","isImportant":0,"priority":"9"},
        "not an object",
        {"priority":1e12},
        {"priority":-3000000000.5}]})");

    ASSERT_EQ (reply.status, ReplyStatus::ok);
    // All four elements count, the bare text too: an element that cannot be read becomes an empty
    // notice and is not skipped.
    ASSERT_EQ (reply.messages.size(), 4u);
    const auto& m = reply.messages[1]; // 1e12 stops at the top of the range and sorts first
    // 1e12 is far above 2,147,483,647. It has to be limited before the conversion, since turning a
    // double that is out of range into an int is undefined in C++. The last check covers the lower
    // end with -3000000000.5.
    EXPECT_EQ (reply.messages[0].priority, std::numeric_limits<int>::max());
    EXPECT_EQ (m.id, "7");
    EXPECT_EQ (m.title, "12.5");
    EXPECT_EQ (m.content, "1");
    EXPECT_EQ (m.link, "") << "white space in an address: refused";
    EXPECT_EQ (m.date, "2025-09-20");
    // The text "yes" counts as true and the number 0 as false. The priority is given as the text
    // "9" and read as 9.
    EXPECT_TRUE (m.isUpdate);
    EXPECT_FALSE (m.isImportant);
    EXPECT_EQ (m.priority, 9);
    EXPECT_EQ (reply.messages[2], ServerMessage {}) << "an element that is not an object gives an empty notice";
    EXPECT_EQ (reply.messages[3].priority, std::numeric_limits<int>::min());
}

TEST (NoticeReply, CapsNoticesAndFieldLengths)
{
    // 5000 characters exceed each of the field limits checked below. Priority 1 keeps this notice
    // at the front of the sorted list, as the others have none and count as 0.
    const std::string longText (5000, 'x');
    std::string body = R"({"success":true,"messages":[{"priority":1,"id":")" + longText + R"(","title":")" + longText
                       + R"(","content":")" + longText + R"(","date":")" + longText + R"(","link":"https://example.com/)"
                       + longText + R"("})";
    // 150 more notices make 151 in all, more than the list may hold.
    for (int i = 0; i < 150; ++i)
        body += R"(,{"title":"more"})";
    body += "]}";

    const auto reply = parseReply (juce::String (body));
    ASSERT_EQ (reply.status, ReplyStatus::ok);
    ASSERT_EQ ((int) reply.messages.size(), limits::maxNotices);
    const auto& m = reply.messages.front();
    EXPECT_EQ (m.id.length(), limits::maxIdLength);
    EXPECT_EQ (m.title.length(), limits::maxTitleLength);
    EXPECT_EQ (m.content.length(), limits::maxContentLength);
    EXPECT_EQ (m.date.length(), limits::maxDateLength);
    // The address has 20 + 5000 = 5020 characters. A shortened one would point somewhere else, so
    // a link is kept whole or not at all, unlike the texts above.
    EXPECT_EQ (m.link, "") << "a link over 2048 characters is dropped, not cut";
}

TEST (NoticeReply, DeepNestingIsRejectedBeforeTheRecursiveParser)
{
    // A million levels would overflow the stack of juce::JSON::parse.
    const auto deep = juce::String::repeatedString ("[", 1000000);
    // The nesting is measured by a plain scan before parsing, so the test returns a status here
    // instead of crashing.
    EXPECT_EQ (parseReply (deep).status, ReplyStatus::invalidJson);
    EXPECT_EQ (parseReply ("{\"success\":true,\"messages\":[],\"x\":\"" + deep + "\"}").status, ReplyStatus::ok)
        << "brackets inside a text do not nest";
    // The escaped quote does not end the text, so the four brackets after it do not count. What
    // remains is the object and two arrays, three levels, which is not deeper than 3. The next
    // line has four levels and is.
    EXPECT_FALSE (nestsDeeperThan (R"({"a":"\"[[[[","b":[[]]})", 3));
    EXPECT_TRUE (nestsDeeperThan ("[[[[]]]]", 3));
}

TEST (NoticeReply, NumbersTooLongForTheParserAreRejectedBeforeIt)
{
    // juce::JSON::parse multiplies an integer's digits into 64 bits and an exponent's into 32
    // bits without a check: the 19th, or the exponent's 10th, digit can overflow, which is
    // undefined behaviour.
    const struct
    {
        const char* json;
        // The rule goes by the count of digits, not by the value: 7777777777777777777 would fit
        // into 64 bits but has 19 digits and is refused. For an integer 18 digits pass, for an
        // exponent 9. Digits after the point are not limited, but those before it are, as with
        // 12345678901234567890.5.
        bool refused;
    } cases[] = {
        { R"({"success":true,"messages":[],"n":123456789012345678})", false },   // 18 digits
        { R"({"success":true,"messages":[],"n":-7777777777777777777})", true },  // 19 digits
        { R"({"success":true,"messages":[[[[7777777777777777777777777777]]]]})", true },
        { R"({"success":true,"messages":[],"n":12345678901234567890.5})", true }, // read before its fraction
        { R"({"success":true,"messages":[],"n":0.12345678901234567890123})", false },
        { R"({"success":true,"messages":[],"n":1e-123456789})", false },
        { R"({"success":true,"messages":[],"n":1E+1234567890})", true },
        { R"({"success":true,"messages":[],"n":2.5e-12345678901234567890})", true },
        { R"({"success":true,"messages":[],"n":"12345678901234567890123"})", false }, // a text
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (holdsNumberTooLongToRead (c.json), c.refused) << c.json;
        // Ties the scan to the parser's front door: what the scan refuses must come back as
        // invalid JSON, and the other bodies, valid in themselves, must not.
        EXPECT_EQ (parseReply (c.json).status == ReplyStatus::invalidJson, c.refused) << c.json;
    }
}

TEST (NoticeReply, RejectionsKeepTheirLogLines)
{
    EXPECT_EQ (parseReply ("").status, ReplyStatus::invalidJson);
    // A lone number is valid JSON, but a reply must be an object at its top level, so it gets the
    // same status as an empty body.
    EXPECT_EQ (parseReply ("42").status, ReplyStatus::invalidJson);
    // A missing success flag counts as false. The flag is judged before the list, so the empty
    // messages array does not help here.
    EXPECT_EQ (parseReply (R"({"messages":[]})").status, ReplyStatus::unsuccessful);
    EXPECT_EQ (parseReply (R"({"success":0,"messages":[]})").status, ReplyStatus::unsuccessful);
    EXPECT_EQ (parseReply (R"({"success":true})").status, ReplyStatus::noMessagesArray);
    // The same text is expected in the log by the NoMessagesArray case of the fetch tests, so a
    // change of wording has to be made in both.
    EXPECT_EQ (logLineFor (ReplyStatus::noMessagesArray), "Server messages: No messages array in response");
}

TEST (NoticeReply, SortsByPriorityHighestFirst)
{
    std::vector<ServerMessage> list (5);
    // Unsorted, with a negative value and a zero: negative priorities belong after 0 and are not
    // treated as missing.
    const int priorities[] = { 1, 5, -2, 3, 0 };
    for (size_t i = 0; i < list.size(); ++i)
        list[i].priority = priorities[i];
    sortByPriority (list);
    std::vector<int> order;
    for (const auto& m : list)
        order.push_back (m.priority);
    EXPECT_EQ (order, (std::vector<int> { 5, 3, 1, 0, -2 }));
}

//==============================================================================
struct RedirectCase
{
    const char* from;
    const char* location;
    // No value means that the redirect is refused; otherwise the full address that is to be asked
    // next.
    std::optional<const char*> expected;
};

TEST (NoticeRedirects, FollowOnlyWebAddressesAndNeverLeaveHttps)
{
    // From https a plain http target is refused, also when the scheme is in capitals, while http
    // may move up to https. A target that starts with // takes over the scheme of the page it came
    // from. Relative ones keep host and port, steps above the root stop at the root, and a bare
    // query keeps the path. An empty target, a missing host and white space are refused.
    const RedirectCase cases[] = {
        { "https://a.example/x/y", "https://b.example/z", "https://b.example/z" },
        { "https://a.example/x/y", "http://b.example/z", std::nullopt },
        { "https://a.example/x/y", "HTTP://b.example/z", std::nullopt },
        { "https://a.example/x/y", "//b.example/z", "https://b.example/z" },
        { "http://a.example/x/y", "https://b.example/z", "https://b.example/z" },
        { "http://a.example/x/y", "http://b.example/z", "http://b.example/z" },
        { "http://a.example/x/y", "//b.example/z", "http://b.example/z" },
        { "https://a.example/x/y", "/z?q=1", "https://a.example/z?q=1" },
        { "https://a.example/x/y", "z", "https://a.example/x/z" },
        { "https://a.example/x/y/", "../../../z", "https://a.example/z" },
        { "https://a.example:8443/x/y", "./z", "https://a.example:8443/x/z" },
        { "https://a.example/x/y", "?page=2", "https://a.example/x/y?page=2" },
        { "https://a.example/x", "ftp://a.example/z", std::nullopt },
        { "https://a.example/x", "file:///etc/passwd", std::nullopt },
        { "https://a.example/x", "javascript:alert(1)", std::nullopt },
        { "https://a.example/x", "https:///nohost", std::nullopt },
        { "https://a.example/x", "https://b.example/a b", std::nullopt },
        { "https://a.example/x", "", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + c.location);
        const auto resolved = HttpFetch::resolveRedirect (c.from, c.location);
        // Stops the case when one side has a value and the other has not. After it, a resolved
        // address guarantees that c.expected may be dereferenced too.
        ASSERT_EQ (resolved.has_value(), c.expected.has_value());
        if (resolved.has_value())
        {
            EXPECT_EQ (*resolved, juce::String (*c.expected));
        }
    }
}

//==============================================================================
// The gate against a settings file of its own.
class NoticePopupGate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "NoticeGate";
        options.filenameSuffix = "settings";
        options.folderName = folder.getFullPathName();
        // The file is named outright, so it and not the options decides where the settings are
        // stored. The tests thereby stay away from the user's own settings.
        file = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("gate.settings"), options);
    }

    juce::TemporaryFile temp;
    // Built from temp, so it must be declared after it: members are initialised in the order of
    // their declaration.
    juce::File folder = temp.getFile();
    std::unique_ptr<juce::PropertiesFile> file;
    // Fixed once per test. The stored times are offsets from it and the gate is asked with the
    // same value, which is what makes the case of exactly 24 hours exact.
    const juce::int64 now = juce::Time::currentTimeMillis();
};

// One state of the settings file together with a list of notices, and what the gate must make of
// them.
struct GateCase
{
    const char* name;
    std::optional<juce::int64> storedOffsetMs; // stored time relative to now; nothing stored when empty
    std::optional<const char*> storedSignature;
    std::vector<ServerMessage> messages;
    // Expected of both steps: decidePopups must report it, and claimPopups must then grant or
    // refuse the showing accordingly.
    bool due;
    int dialogs;
};

TEST_F (NoticePopupGate, ShowsAChangedSetOnceADay)
{
    // The signature of this set is "u,i,"; the plain notice is not eligible and leaves no trace in
    // it.
    const std::vector<ServerMessage> set { flagged ("u", true), flagged ("plain", false), flagged ("i", false, true) };
    // A showing needs a changed signature and, if a time is stored, at least 24 hours since then:
    // exactly 24 pass, 2 do not, and a time in the future does not either. If the last eligible
    // notice vanishes, the signature changes from "u," to an empty one, which is due with no
    // dialogs, so the stored signature is brought up to date. On a first run an empty signature is
    // no change.
    const GateCase cases[] = {
        { "first run, eligible notices", std::nullopt, std::nullopt, set, true, 2 },
        { "first run, nothing eligible", std::nullopt, std::nullopt, { flagged ("plain", false) }, false, 0 },
        { "2 hours after a showing, changed set", -2 * hourMs, "old,", set, false, 0 },
        { "25 hours after, same set", -25 * hourMs, "u,i,", set, false, 0 },
        { "25 hours after, changed set", -25 * hourMs, "old,", set, true, 2 },
        { "exactly 24 hours after", -24 * hourMs, "old,", set, true, 2 },
        { "stored time in the future", 5 * hourMs, "old,", set, false, 0 },
        { "25 hours after, eligible notice vanished", -25 * hourMs, "u,", { flagged ("plain", false) }, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one file, so what the previous one claimed has to go first.
        file->clear();
        if (c.storedOffsetMs.has_value())
            file->setValue (lastCheckTimeKey, juce::String (now + *c.storedOffsetMs));
        if (c.storedSignature.has_value())
            file->setValue (popupShownKey, juce::String (*c.storedSignature));

        // Deciding must not write anything. If it stored the signature already, the claim right
        // after it would find nothing new and the due cases would fail.
        const auto decision = decidePopups (c.messages, file.get(), now);
        EXPECT_EQ (decision.due, c.due);
        EXPECT_EQ ((int) decision.dialogs.size(), c.dialogs);

        // The claim checks signature and time against the file again instead of relying on the
        // decision, as another editor may have claimed the showing in between.
        const auto claimed = claimPopups (decision.signature, file.get(), now);
        EXPECT_EQ (claimed, c.due);
        if (c.due)
        {
            EXPECT_EQ (file->getValue (popupShownKey, "unset"), decision.signature);
            EXPECT_EQ (file->getValue (lastCheckTimeKey), juce::String (now));
            EXPECT_FALSE (claimPopups (decision.signature, file.get(), now)) << "a second editor shows nothing";
        }
    }
}

TEST_F (NoticePopupGate, SavesAtOnceAndLogsTheShowing)
{
    quillmarsh::test::LogCapture log;
    // Nothing is stored yet, so the claim succeeds on a fresh file.
    ASSERT_TRUE (claimPopups ("u,", file.get(), now));
    EXPECT_TRUE (log.contains ("Server messages: New messages detected, popups shown globally"));
    // The claim has saved by itself; the test does not call a save of its own.
    EXPECT_FALSE (file->needsToBeSaved());

    // A second object reads the file from disk, so the values found are the written ones and not
    // those held in memory by the first.
    juce::PropertiesFile reread (file->getFile(), juce::PropertiesFile::Options {});
    EXPECT_EQ (reread.getValue (popupShownKey), "u,");
    EXPECT_EQ (reread.getValue (lastCheckTimeKey), juce::String (now));
}

TEST (NoticePopups, WithoutASettingsFileEveryReplyShowsAndNothingIsStored)
{
    const std::vector<ServerMessage> set { flagged ("u", true) };
    const auto now = juce::Time::currentTimeMillis();
    // Without a file there is no earlier signature or time to compare with, so the gate has
    // nothing to hold a showing back.
    EXPECT_TRUE (decidePopups (set, nullptr, now).due);
    EXPECT_TRUE (claimPopups ("u,", nullptr, now));
    // The same claim a second time is granted again, whereas with a settings file the repeat is
    // refused.
    EXPECT_TRUE (claimPopups ("u,", nullptr, now));
}

TEST (NoticePopups, SignatureListsEligibleIdsInListOrder)
{
    // The ids keep the order of the list and are not sorted: 5 stays before 42. The notice without
    // a flag is left out, and without any eligible notice the signature is empty.
    EXPECT_EQ (popupSignature ({ flagged ("5", true), flagged ("x", false), flagged ("42", false, true) }), "5,42,");
    EXPECT_EQ (popupSignature ({ flagged ("x", false) }), "");
}

TEST (NoticePopups, DialogPicture)
{
    ServerMessage m;
    m.id = "7";
    m.title = "Quillmarsh 1.0.5 is available";
    m.content = "A faster gate, two new factory presets\nand fixes for the sidechain page.";
    m.link = "https://tarnwicklab.com/quillmarsh-1-0-5/";
    m.isUpdate = true;
    // The picture is made from the request the notice code itself builds, so title, texts and
    // address go the same way as for a fetched notice.
    const auto request = dialogRequestFor (m);

    ModernMessageDialog dialog (request.title, request.message, request.linkText, request.address);
    // The button for the link depends on the address: it is there for this notice and must be
    // missing for the one without a link below.
    EXPECT_TRUE (dialog.isShowingButton (ModernMessageDialog::ButtonKind::visitLink));
    // Made before the first picture is written, so that a fresh build folder does not make the
    // test fail.
    juce::File (quillmarsh::test::build_paths::binaryDir()).getChildFile ("looks/notices").createDirectory();
    ASSERT_TRUE (quillmarsh::test::writePng (quillmarsh::test::renderComponent (dialog), "notices/notice-dialog.png"));

    // The update flag has to be cleared, as a notice with both flags gets the update title and the
    // warning sign would not be drawn.
    m.isUpdate = false;
    m.isImportant = true;
    m.link = {};
    const auto important = dialogRequestFor (m);
    ModernMessageDialog notice (important.title, important.message, important.linkText, important.address);
    EXPECT_FALSE (notice.isShowingButton (ModernMessageDialog::ButtonKind::visitLink));
    const auto image = quillmarsh::test::renderComponent (notice);
    ASSERT_TRUE (quillmarsh::test::writePng (image, "notices/notice-dialog-important.png"));
    // The warning sign before the title is drawn (a glyph, not an empty box outline).
    EXPECT_GT (quillmarsh::test::brightestNear (image, { 58.0f, 30.0f }, 3), 0.6f);
}

} // namespace notice_rules_tests
