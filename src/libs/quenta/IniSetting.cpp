#include "libs/quenta/IniSetting.h"

#include <QDialog>

namespace {

IniSettingAnswerer& answerer()
{
    static IniSettingAnswerer current;
    return current;
}

}  // namespace

void SetIniSettingAnswerer(IniSettingAnswerer a)
{
    answerer() = std::move(a);
}

int IniSetting(const char* path)
{
    (void)path;
    return 0;
}
