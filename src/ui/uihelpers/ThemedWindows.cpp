#include "ui/uihelpers/ThemedWindows.h"

#include <vector>

#include "platform/window/core/WindowData.h"

namespace qc::ui {

void SendToDescendants(wk::HWND h, UINT msg, WPARAM w, LPARAM l) {
    wk::WindowData* d = wk::FindWindowData(h);
    if (!d)
        return;
    const std::vector<wk::HWND> children = d->children;
    for (wk::HWND c : children) {
        if (!wk::IsWindow(c))
            continue;
        wk::SendMessage(c, msg, w, l);
        SendToDescendants(c, msg, w, l);
    }
}

namespace {

std::function<ThemedBorderTheme()>& BorderThemeSource() {
    static std::function<ThemedBorderTheme()> source;
    return source;
}

COLORREF Lighter(int p, COLORREF c) {
    auto up = [p](BYTE v) { return BYTE(v + wk::MulDiv(255 - v, p, 255)); };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

COLORREF Darker(int p, COLORREF c) {
    auto down = [p](BYTE v) { return BYTE(wk::MulDiv(v, 255 - p, 255)); };
    return RGB(down(GetRValue(c)), down(GetGValue(c)), down(GetBValue(c)));
}

} // namespace

void SetThemedBorderTheme(std::function<ThemedBorderTheme()> source) {
    BorderThemeSource() = std::move(source);
}

ThemedBorderTheme GetThemedBorderTheme() {
    return BorderThemeSource() ? BorderThemeSource()() : ThemedBorderTheme{};
}

void ThemedBorderColours(const COLORREF* base, bool autoShade, int shade1, int shade2,
                         COLORREF second, COLORREF& topLeft, COLORREF& bottomRight) {
    if (!base) {
        topLeft = Darker(100, second);
        bottomRight = second;
        return;
    }
    const COLORREF c = *base;
    if (autoShade && c < 0x808080u) {
        bottomRight = shade1 < 0 ? Lighter(-shade1, c) : Darker(shade1, c);
        topLeft = shade2 < 0 ? Lighter(-shade2, c) : Darker(shade2, c);
    } else {
        topLeft = shade1 < 0 ? Darker(-shade1, c) : Lighter(shade1, c);
        bottomRight = shade2 < 0 ? Darker(-shade2, c) : Lighter(shade2, c);
    }
}

} // namespace qc::ui
