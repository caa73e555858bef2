#pragma once

#include <utility>

#include "libs/quenta/IniSetting.h"

// Answers the option dialog with a test's answerer for the guard's
// lifetime; after it the dialog runs modally again.
class ScopedIniSettingAnswerer {
public:
    explicit ScopedIniSettingAnswerer(IniSettingAnswerer answerer)
    {
        SetIniSettingAnswerer(std::move(answerer));
    }
    ~ScopedIniSettingAnswerer() { SetIniSettingAnswerer(nullptr); }

    ScopedIniSettingAnswerer(const ScopedIniSettingAnswerer&) = delete;
    ScopedIniSettingAnswerer& operator=(const ScopedIniSettingAnswerer&) = delete;
};
