#pragma once

#include "notices/NoticeReply.h"
#include "settings/GlobalSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace quillmarsh::notices
{
// The settings keys of the pop-up bookkeeping, shared by every instance through the settings file.
inline constexpr const char* popupShownKey = GlobalSettings::noticePopupShownKey;
inline constexpr const char* lastCheckTimeKey = GlobalSettings::noticeLastCheckTimeKey;
inline constexpr double popupIntervalHours = 24.0;

// One pop-up the editor is asked to show: the dialog's texts and the address its button opens.
struct DialogRequest
{
    juce::String title;
    juce::String message;
    juce::String linkText;
    juce::String address; // the notice's own address, empty when it has none

    bool operator== (const DialogRequest&) const = default;
};

// The ids of the update and important notices in list order, each followed by a comma.
[[nodiscard]] juce::String popupSignature (const std::vector<ServerMessage>& sortedMessages);

// Whether a showing at storedMs is less than 24 hours before nowMs (a stored time in the future
// counts as recent, as a clock set back would have it).
[[nodiscard]] bool isWithinPopupInterval (juce::int64 nowMs, juce::int64 storedMs);

[[nodiscard]] DialogRequest dialogRequestFor (const ServerMessage& message);

struct PopupDecision
{
    bool due = false; // the rule lets the pop-ups through
    juce::String signature;
    std::vector<DialogRequest> dialogs; // one per eligible notice, highest priority first
};

// The pop-up rule against the stored bookkeeping (settings may be null: no file open).
[[nodiscard]] PopupDecision decidePopups (const std::vector<ServerMessage>& sortedMessages,
                                          juce::PropertiesFile* settings, juce::int64 nowMs);

// On the message thread, once a decided set reaches an open editor: stores the signature and the
// time (each saved at once) and says whether to show the dialogs. Another editor may have shown
// pop-ups since the decision; then nothing is stored and nothing is to be shown.
[[nodiscard]] bool claimPopups (const juce::String& signature, juce::PropertiesFile* settings, juce::int64 nowMs);
} // namespace quillmarsh::notices
