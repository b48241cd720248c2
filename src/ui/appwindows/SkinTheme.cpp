/*
 * Turns the skin and ribbon style ids from the settings into names and colours, and applies them
 * to the program. The free functions are plain lookups without state. InitSkin and InitTheme read
 * the chosen id through the global settings pointer, look it up and write the result back into the
 * settings; InitTheme also changes the system colours and the drawing theme. Within InitTheme the
 * system colours are switched first, because the settings' colours and parts of the palette are
 * then read from them.
 */
#include "ui/appwindows/SkinTheme.h"

#include <algorithm>
#include <cctype>

#include "platform/win/Log.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/Theme.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/appwindows/AppWindows.h"

namespace qc::ui {

namespace {
// Brightness with weights that add up to 1000, compared with 128 * 1000 to avoid the division.
// 0x212421 gives 34761 and is dark; 0xF0F0F0 gives 240000 and is light.
bool IsDarkColor(COLORREF c) {
    return GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114 < 128000;
}

// The sizes are compared first, which also keeps std::equal from reading past the end of b. The
// casts matter because tolower is undefined for negative char values.
bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

std::string SkinIniName(int appSkin) {
    switch (appSkin) {
    case 34790:
        return {};
    case 34791:
        return "NormalBlue.ini";
    case 34792:
        return "NormalBlack2.ini";
    case 34793:
    case 34794:
        return "NormalSilver.ini";
    // Any id not listed, 34795 among them, gets the black skin; only 34790 means no skin.
    default:
        return "NormalBlack.ini";
    }
}

// Strips a leading "Normal" and then the last extension: "NormalBlack2.ini" becomes "Black2.ini"
// and then "Black2". A name with neither part comes back unchanged.
std::string SkinPaletteName(const std::string& iniName) {
    std::string name = iniName;
    if (name.rfind("Normal", 0) == 0)
        name = name.substr(6);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name = name.substr(0, dot);
    return name;
}

// Only the part after the last slash is compared, so "b.CJSTYLES" finds "/s/B.cjstyles". The first
// match in list order wins.
std::string ChooseSkinFile(const std::vector<std::string>& files, const std::string& usedSkin) {
    for (const std::string& f : files) {
        const size_t slash = f.find_last_of('/');
        if (SameNoCase(slash == std::string::npos ? f : f.substr(slash + 1), usedSkin))
            return f;
    }
    return files.empty() ? std::string() : files.front();
}

// Cases that set only the name keep the struct's defaults, so themeColors stays false and the
// colour fields must not be used.
StyleTheme ThemeForStyle(int ribbonStyle) {
    StyleTheme t;
    switch (ribbonStyle) {
    case 35612:
        t.iniName = "OFFICE2007BLUE_INI";
        break;
    case 35613:
        t.iniName = "OFFICE2007SILVER_INI";
        break;
    case 35614:
        t.iniName = "OFFICE2007AQUA_INI";
        break;
    case 35615:
        t.iniName = "OFFICE2010BLACK_INI";
        break;
    case 35616:
        t.iniName = "OFFICE2010BLUE_INI";
        break;
    case 35617:
        t.iniName = "OFFICE2010SILVER_INI";
        break;
    case 35618:
        // The values follow the field order of StyleTheme: name, paint theme, theme code,
        // themeColors, text, back, accent. Colours are COLORREF, blue in the high byte and red in
        // the low one, so the accent 0x969600 has equal blue and green and no red.
        t = {"OFFICE2016PUBLISHERBLACK_INI", 12, 12, true, 0xF1F1F1, 0x212421, 0x969600};
        break;
    case 35619:
        t = {"OFFICE2016PUBLISHERDARKGRAY_INI", 12, 12, true, 0x0A0A0A, 0xF0F0F0, 0x969600};
        break;
    case 35620:
        t = {"OFFICE2016PUBLISHERWHITE_INI", 12, 12, true, 0x1E1E1E, 0xFFFFFF, 0x969600};
        break;
    default:
        t.iniName = "OFFICE2007BLACK_INI";
        break;
    }
    return t;
}

void CAppWindows::InitSkin() {
    settings::CAppSettings* app = settings::GetAppSettingsPointer();
    if (!app)
        return;
    const int skin = app->GetParams().AppSkin;
    const std::string ini = SkinIniName(skin);
    QC_LOG_INFO("Init skin (%i, %s): start", skin, ini.c_str());
    // A skin is a palette of the kit's theme; without one the style's palette stays.
    app->m_SkinLoaded = !ini.empty();
    // An empty name clears the palette name, so one left from an earlier skin does not stay
    // behind.
    m_strSkinPalette = ini.empty() ? std::string() : SkinPaletteName(ini);
    QC_LOG_INFO("Init skin: done");
}

// Can be called again after each style change: every value is set anew and nothing is carried over
// from the style before.
void CAppWindows::InitTheme() {
    settings::CAppSettings* app = settings::GetAppSettingsPointer();
    if (!app)
        return;
    const int style = app->GetParams().RibbonStyle;
    const StyleTheme t = ThemeForStyle(style);
    // A dark style darkens every pane, dialog and native widget with the ribbon, so the whole
    // window shows one scheme; any other keeps the light system colours.
    const bool dark = t.themeColors && IsDarkColor(t.back);
    if (dark)
        wk::SetDarkSysColors(t.back, t.text);
    else if (wk::HasDarkSysColors())
        wk::ResetSysColors();
    // Read after the switch above, so these are the dark values for a dark style and the restored
    // light ones otherwise. They stay in force only for a style without colours of its own.
    app->m_TextColor = GetSystemColor(settings::SystemColor::ButtonText);
    app->m_GrayTextColor = GetSystemColor(settings::SystemColor::GrayText);
    app->m_BackColor = app->m_AccentColor = GetSystemColor(settings::SystemColor::ButtonFace);
    app->m_ThemeCode = t.themeCode;
    app->m_UseThemeColors = t.themeColors;
    if (t.themeColors) {
        app->m_TextColor = t.text;
        app->m_BackColor = t.back;
        app->m_AccentColor = t.accent;
    }
    // Made after m_BackColor has its final value; made earlier, it would keep the system's button
    // face.
    app->m_BackBrush = gfx::Brush::Solid(app->m_BackColor);
    QC_LOG_INFO("Init style (%i, %s): start", style, t.iniName.c_str());
    // The drawn controls take the style's colours.
    wk::ThemePalette palette = wk::Theme::DefaultPalette();
    if (t.themeColors) {
        palette[wk::ThemeColor::Window] = t.back;
        palette[wk::ThemeColor::WindowText] = t.text;
        palette[wk::ThemeColor::HeaderFace] = t.back;
        palette[wk::ThemeColor::HeaderText] = t.text;
    }
    // dark implies themeColors, so t.text holds a real colour here. The other entries come from
    // the system colours that were darkened above.
    if (dark) {
        palette[wk::ThemeColor::GrayText] = wk::GetSysColor(wk::COLOR_GRAYTEXT);
        palette[wk::ThemeColor::HighlightInactive] = wk::GetSysColor(wk::COLOR_BTNSHADOW);
        palette[wk::ThemeColor::HighlightInactiveText] = t.text;
        palette[wk::ThemeColor::HeaderBorder] = wk::GetSysColor(wk::COLOR_BTNSHADOW);
        palette[wk::ThemeColor::GridLine] = wk::GetSysColor(wk::COLOR_3DLIGHT);
        palette[wk::ThemeColor::DropMarker] = t.text;
        palette[wk::ThemeColor::ToolTipBack] = wk::GetSysColor(wk::COLOR_INFOBK);
        palette[wk::ThemeColor::ToolTipText] = t.text;
        palette[wk::ThemeColor::ToolTipBorder] = wk::GetSysColor(wk::COLOR_BTNHIGHLIGHT);
    }
    // The palette is stored under the style's id before that id is selected.
    wk::Theme::Get().SetPalette(style, palette);
    wk::Theme::Get().SetStyle(style);
    app->m_ThemeInitialized = true;
    QC_LOG_INFO("Init style: done");
}

} // namespace qc::ui
