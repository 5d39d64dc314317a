/*
 * Picks texts by number: a language index selects a table of hover hints, and a mode or factor
 * selects one caption out of an already filled record. For hints, getHintTexts first settles the
 * index, detail::hintEntries then hands back a view of that language's constant table, and a loop
 * copies the table into a fresh HintTexts through member pointers. The caption functions copy
 * nothing and only return references into the record they are given.
 */
#include "settings/LanguageManager.h"

#include "settings/LanguageManagerHintTables.h"

namespace LanguageManager
{
// The order has to follow LanguageIndex, since the position is the index: languageNames[3] is "CN"
// because Chinese is 3. The strings are built during static initialisation, so a static object in
// another source file must not read them while it is being constructed itself.
const std::array<juce::String, numLanguages> languageNames { "EN", "KR", "JP", "CN", "ES", "FR" };

// The result refers into texts, so the record has to outlive it. Passing the temporary of a
// getUITexts call leaves the reference dangling once that full expression ends, unless the string
// is copied within it.
const juce::String& ambienceCaption (const UITexts& texts, int ambienceMode) noexcept
{
    switch (ambienceMode)
    {
        case 1:  return texts.ambienceS;
        case 2:  return texts.ambienceM;
        // Mode 0 lands here together with every value other than 1 and 2, so an unexpected mode
        // reads as Off.
        default: return texts.ambienceOff;
    }
}

// Returns a reference into texts under the same lifetime rule as ambienceCaption. The argument is
// the factor itself, not a position in a list: 4 selects oversample4x, while 3 has no case and
// gives oversample0x.
const juce::String& oversamplingCaption (const UITexts& texts, int oversamplingFactor) noexcept
{
    switch (oversamplingFactor)
    {
        case 2:  return texts.oversample2x;
        case 4:  return texts.oversample4x;
        // Factor 1, meaning no oversampling, has no case of its own and is answered here along
        // with any unknown factor.
        default: return texts.oversample0x;
    }
}

namespace detail
{
// Returns a view and copies no text. The spans cover constant tables that live as long as the
// program, so the caller frees nothing and may keep the result.
std::span<const HintEntry> hintEntries (int languageIndex) noexcept
{
    switch (languageIndex)
    {
        case Korean:   return koreanHintEntries();
        case Japanese: return japaneseHintEntries();
        case Chinese:  return chineseHintEntries();
        case Spanish:  return spanishHintEntries();
        case French:   return frenchHintEntries();
        // Covers English itself and also keeps the function defined for an invalid index, although
        // getHintTexts has already replaced such an index before it calls.
        default:       return englishHintEntries();
    }
}
} // namespace detail

// Builds a new record on each call, converting every text of the table again, so a caller that
// needs several hints does better to keep one record than to call once per hint.
HintTexts getHintTexts (int languageIndex)
{
    // The recursion goes one level deep at most, because English is 0 and passes the check. An
    // index of 6 fails it directly, and -1 fails because it becomes a very large unsigned value.
    if (! isValidLanguageIndex (languageIndex))
        return getHintTexts (English);

    // All members start as empty strings, and those without a table entry stay that way: with
    // Chinese, miniFull is still empty on return.
    HintTexts texts;
    // Each entry names its own target member, so the order of a table does not matter, and if a
    // member were listed twice the later text would win. The expression reads entry.member first
    // and then applies it to texts. The conversion has to go through fromUTF8 because the tables
    // hold text beyond ASCII, which the plain char constructor of juce::String does not accept.
    for (const auto& entry : detail::hintEntries (languageIndex))
        texts.*entry.member = juce::String::fromUTF8 (entry.utf8);

    return texts;
}
} // namespace LanguageManager
