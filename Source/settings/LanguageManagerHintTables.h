#pragma once

#include "settings/LanguageManager.h"

#include <span>

// The hint texts of each language as (member, UTF-8 text) pairs; a member a language does
// not fill has no entry. One file per language keeps each table readable on its own.
namespace LanguageManager::detail
{
struct HintEntry
{
    juce::String HintTexts::* member;
    const char* utf8;
};

[[nodiscard]] std::span<const HintEntry> englishHintEntries() noexcept;
[[nodiscard]] std::span<const HintEntry> koreanHintEntries() noexcept;
[[nodiscard]] std::span<const HintEntry> japaneseHintEntries() noexcept;
[[nodiscard]] std::span<const HintEntry> chineseHintEntries() noexcept;
[[nodiscard]] std::span<const HintEntry> spanishHintEntries() noexcept;
[[nodiscard]] std::span<const HintEntry> frenchHintEntries() noexcept;

// The table of a valid language index.
[[nodiscard]] std::span<const HintEntry> hintEntries (int languageIndex) noexcept;
} // namespace LanguageManager::detail
