#pragma once
// What the two curves pages share: their menu commands, which objects they edit, the point menu,
// the template menu and the repaint of a page's children.

#include <string>

#include "model/objectbase/BaseObject.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

// The point menu (strings 28750..28752) and the template menu (menu resource 262).
enum : UINT {
    kCmdInsertPoint = 7220,
    kCmdRemovePoint = 7221,
    kCmdRemoveAllPoints = 7222,
    kCmdSavePreset = 34769,
    kCmdLoadPreset = 34770,
    kCmdDeletePreset = 34771,
};

// The object carries colour-grading settings, or (when correction effects are accepted) is one
// of the two effect classes; in both cases every linked object carries colour-grading settings.
bool AcceptsCurvesObject(CBaseObject* object, bool acceptEffects, int classA, int classB);
// The point menu at a screen point, its commands sent to the page.
void TrackCurvePointMenu(wk::Wnd* page, POINT screen);
// Menu 262's first popup at the cursor, its commands sent to the page.
void ShowCurveTemplateMenu(wk::Wnd* page);
// Invalidates every direct child of the window, without erasing.
void InvalidateChildren(wk::Wnd& window);
// A caption of the colour pages' templates in the user's language: the text under the key
// "ColorPages." + the English text's letters and digits ("Label" for a colon), else the English
// text.
std::string ColorPageText(const char* english);
// The main window, else the given one (owner of the file dialogs and message boxes).
wk::Wnd* GetMainWindowOr(wk::Wnd* fallback);

} // namespace qc::ui
