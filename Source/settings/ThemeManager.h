#pragma once

#include "settings/ThemeTypes.h"

#include <atomic>
#include <functional>

// Theme and advanced-only state that outlives any editor: the processor holds it by
// value, and an open editor installs the two callbacks so that changes reach its window.
struct ThemeManager
{
    std::function<void (bool)> onAdvancedOnlyChanged;
    std::function<void (ThemeType)> onThemeChanged;
    // A state restore writes it on the host's thread while the editor reads it.
    std::atomic<int> currentTheme { Theme0 };
    bool advancedOnly = false;

    [[nodiscard]] ThemeType theme() const noexcept { return (ThemeType) currentTheme.load(); }
};
