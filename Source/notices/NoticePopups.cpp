/*
 * Decides which notices are worth a pop-up and uses two stored settings to hold repeats back.
 * decidePopups builds a signature from the eligible ids and asks mayShow whether the set may go
 * out; claimPopups asks mayShow again at showing time and records the signature and time only if
 * it still agrees. Both steps have to work from the same signature format and settings keys, or a
 * shown set would look new.
 */
#include "notices/NoticePopups.h"

namespace quillmarsh::notices
{
namespace
{
constexpr double millisecondsToSeconds = 0.001;
constexpr double secondsPerHour = 3600.0;

const juce::String& updateTitle()
{
    static const auto text = juce::String::fromUTF8 ("\xf0\x9f\x94\x84 Update Available");
    return text;
}

const juce::String& importantTitle()
{
    static const auto text = juce::String::fromUTF8 ("\xe2\x9a\xa0\xef\xb8\x8f Important Notice");
    return text;
}

constexpr const char* footerLine = "Visit our forum for more information:";

juce::int64 storedTime (juce::PropertiesFile* settings)
{
    // Read as 64 bits because milliseconds since 1970 do not fit an int. Zero means no record,
    // which lies far outside the interval.
    return settings != nullptr ? settings->getValue (lastCheckTimeKey, "0").getLargeIntValue() : 0;
}

bool isEligible (const ServerMessage& m)
{
    return m.isUpdate || m.isImportant;
}

// The gate of both the fetch's decision and the editor's claim.
bool mayShow (const juce::String& signature, juce::PropertiesFile* settings, juce::int64 nowMs)
{
    if (isWithinPopupInterval (nowMs, storedTime (settings)))
        return false;
    // A missing record reads as an empty string, so a list without eligible notices is not due on
    // fresh settings.
    return settings == nullptr || settings->getValue (popupShownKey, {}) != signature;
}
} // namespace

// Ids 7 and 9 give "7,9,"; if a priority change swaps them, "9,7," counts as a new set.
juce::String popupSignature (const std::vector<ServerMessage>& sortedMessages)
{
    juce::String signature;
    for (const auto& m : sortedMessages)
        if (isEligible (m))
            signature << m.id << ",";
    return signature;
}

bool isWithinPopupInterval (juce::int64 nowMs, juce::int64 storedMs)
{
    // A difference of 82,800,000 ms is 23 hours and still inside; 90,000,000 ms is 25 hours and
    // outside.
    const double hours = (double) (nowMs - storedMs) * millisecondsToSeconds / secondsPerHour;
    return hours < popupIntervalHours;
}

DialogRequest dialogRequestFor (const ServerMessage& message)
{
    DialogRequest request;
    // A notice with both flags set gets the update title.
    request.title = message.isUpdate ? updateTitle() : importantTitle();
    request.message = message.title;
    if (message.content.isNotEmpty())
        request.message << "\n\n" << message.content;
    request.linkText = footerLine;
    if (message.link.isNotEmpty())
        request.linkText << "\n" << message.link;
    request.address = message.link;
    return request;
}

PopupDecision decidePopups (const std::vector<ServerMessage>& sortedMessages, juce::PropertiesFile* settings, juce::int64 nowMs)
{
    PopupDecision decision;
    decision.signature = popupSignature (sortedMessages);
    decision.due = mayShow (decision.signature, settings, nowMs);

    if (decision.due)
        for (const auto& m : sortedMessages)
            if (isEligible (m))
                decision.dialogs.push_back (dialogRequestFor (m));

    return decision;
}

bool claimPopups (const juce::String& signature, juce::PropertiesFile* settings, juce::int64 nowMs)
{
    if (settings == nullptr)
        return true; // nothing to record: shown at every reply, as without a settings file

    if (! mayShow (signature, settings, nowMs))
        return false;

    // The signature holds back this same set until another is recorded; the time holds back a
    // different set for 24 hours.
    settings->setValue (popupShownKey, signature);
    settings->saveIfNeeded();
    settings->setValue (lastCheckTimeKey, juce::String (nowMs));
    settings->saveIfNeeded();
    juce::Logger::writeToLog ("Server messages: New messages detected, popups shown globally");
    return true;
}
} // namespace quillmarsh::notices
