/*
 * Converts a window placement to the text "left,top,right,bottom,maximized" and back, and keeps
 * that text in the application's profile under the caller's key.
 */
#include "platform/window/core/WindowPlacement.h"

#include <cstdio>

#include "platform/window/core/App.h"

namespace wk {

namespace {
constexpr const char* kEntry = "WindowPlacement";
constexpr int kLimit = 100000;
} // namespace

std::string FormatWindowPlacement(const WindowPlacement& p) {
    char text[96];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", p.normal.left, p.normal.top, p.normal.right,
                  p.normal.bottom, p.maximized ? 1 : 0);
    return text;
}

bool ParseWindowPlacement(const std::string& text, WindowPlacement& out) {
    int l = 0, t = 0, r = 0, b = 0, m = 0, used = 0;
    // %n gives the number of characters read, and comparing it with the length rejects trailing
    // text: "0,0,300,200,1x" yields five numbers, but used is 13 of 14.
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d,%d%n", &l, &t, &r, &b, &m, &used) != 5 ||
        used != int(text.size()))
        return false;
    // Empty and inverted rectangles are refused too; out is written only after every check has
    // passed.
    if (r <= l || b <= t || l < -kLimit || t < -kLimit || r > kLimit || b > kLimit ||
        (m != 0 && m != 1))
        return false;
    out.normal = RECT{l, t, r, b};
    out.maximized = m == 1;
    return true;
}

bool LoadWindowPlacement(const std::string& key, WindowPlacement& out) {
    App* app = App::Get();
    if (!app)
        return false;
    const std::string text = app->GetProfileString(key, kEntry);
    return !text.empty() && ParseWindowPlacement(text, out);
}

bool SaveWindowPlacement(const std::string& key, const WindowPlacement& placement) {
    App* app = App::Get();
    return app && app->WriteProfileString(key, kEntry, FormatWindowPlacement(placement));
}

} // namespace wk
