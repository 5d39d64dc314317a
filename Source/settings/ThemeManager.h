#pragma once

#include "settings/ThemeTypes.h"

#include <functional>

// Theme and advanced-only state that outlives any editor: the processor holds it by
// value, and an open editor installs the two callbacks so that changes reach its window.
struct ThemeManager
{
    std::function<void (bool)> onAdvancedOnlyChanged;
    std::function<void (ThemeType)> onThemeChanged;
    ThemeType currentTheme = Theme0;
    bool advancedOnly = false;
};
