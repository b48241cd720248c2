/*
 * Helpers that keep no state between calls: a test whether an object and its linked objects can
 * take curve edits, two popup menus, a repaint of child windows, and lookups for captions and an
 * owner window. The menus only show commands; handling them is left to the page passed in as their
 * owner.
 */
#include "ui/colorpages/CurvePagesCommon.h"

#include <cctype>

#include "base/langstrings/LanguageManager.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "platform/window/core/Menu.h"
#include "ui/controls/DialogKit.h"
#include "ui/controls/PopupHandler.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {

namespace {

bool HasColorGradingSettings(const CBaseObject* object) {
    return object && object->GetBaseEffectsParams() != nullptr;
}

} // namespace

bool AcceptsCurvesObject(CBaseObject* object, bool acceptEffects, int classA, int classB) {
    if (!object)
        return false;
    const int id = object->GetClassId();
    // The class ids count only while acceptEffects is set; an object of another class then still
    // qualifies through its own parameters.
    const bool effect = acceptEffects && (id == classA || id == classB);
    if (!effect && !HasColorGradingSettings(object))
        return false;
    // The object may be listed in its own group and is skipped there, since an effect accepted by
    // class would otherwise fail the parameter test. Linked objects get no such exception by
    // class.
    for (CBaseObject* linked : object->GetEditGroup())
        if (linked && linked != object && !HasColorGradingSettings(linked))
            return false;
    return true;
}

void TrackCurvePointMenu(wk::Wnd* page, POINT screen) {
    wk::Menu menu;
    menu.AppendMenu(wk::MF_STRING, kCmdInsertPoint, dlg::Str(28750, "Insert point"));
    menu.AppendMenu(wk::MF_STRING, kCmdRemovePoint, dlg::Str(28751, "Remove point"));
    menu.AppendMenu(wk::MF_STRING, kCmdRemoveAllPoints, dlg::Str(28752, "Remove all points"));
    menu.TrackPopupMenu(wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON, screen.x, screen.y, page);
}

void ShowCurveTemplateMenu(wk::Wnd* page) {
    std::optional<wk::Menu> menu = LoadMenuResource(262);
    if (!menu)
        return;
    wk::Menu* popup = menu->GetSubMenu(0);
    if (!popup)
        return;
    POINT pt{};
    wk::GetCursorPos(&pt);
    popup->TrackPopupMenu(wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON, pt.x, pt.y, page);
}

void InvalidateChildren(wk::Wnd& window) {
    for (wk::HWND child : window.GetChildren())
        wk::InvalidateRect(child, nullptr, FALSE);
}

std::string ColorPageText(const char* english) {
    std::string key = "ColorPages.";
    // "Reset angle" gives the key "ColorPages.Resetangle". Texts that differ only in spaces or in
    // punctuation other than a colon share one key. The cast keeps isalnum defined for bytes above
    // 127.
    for (const char* c = english; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            key += *c;
        else if (*c == ':')
            key += "Label";
    return dlg::Key(key, english);
}

wk::Wnd* GetMainWindowOr(wk::Wnd* fallback) {
    wk::Wnd* main = GetMainWindow();
    return main ? main : fallback;
}

} // namespace qc::ui
