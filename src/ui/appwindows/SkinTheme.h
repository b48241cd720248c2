#pragma once
// The program's look: the skin chosen by `AppSkin` and the command-bar style chosen by
// `RibbonStyle`, both over the window kit's theme palettes.

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace qc::ui {

// The skin file's INI name of an `AppSkin` command; empty for "Don't use skin" (34790).
std::string SkinIniName(int appSkin);
// The palette a skin INI name stands for ("NormalSilver.ini" -> "Silver").
std::string SkinPaletteName(const std::string& iniName);
// The skin file of that name (ignoring case), else the first; empty without files.
std::string ChooseSkinFile(const std::vector<std::string>& files, const std::string& usedSkin);

struct StyleTheme {
    std::string iniName;
    int paintTheme = 6, themeCode = 0;
    bool themeColors = false; // false: the system's colours
    COLORREF text = 0, back = 0, accent = 0;
};
// The values of a `RibbonStyle` command (35610-35620); other ids take the classic black style.
StyleTheme ThemeForStyle(int ribbonStyle);

} // namespace qc::ui
