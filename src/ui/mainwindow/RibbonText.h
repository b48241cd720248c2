#pragma once
// The ribbon's Font and Paragraph groups: executing a control edits the selected texts (one undo
// step per action); the update handler shows their formatting; the font family, style and face
// boxes and the recently used fonts. It is given the services (the recent fonts) and the frame
// whose command bars hold the controls.

#include <string>
#include <vector>

#include "platform/window/core/Wnd.h"

namespace qc::fonts {
class CFontFace;
class CFontFamily;
class CFontStyle;
} // namespace qc::fonts

namespace qc::ui {

class IMainWindowFrame;
struct MainWindowServices;

class CRibbonText {
public:
    CRibbonText(const MainWindowServices& services, IMainWindowFrame& frame)
        : m_Services(services), m_Frame(frame) {}

    void OnTextFormatNotify(UINT id, wk::NMHDR* header, LRESULT* result);
    void OnTextPreset(UINT id);
    void OnUpdateTextFormat(wk::CmdUI* ui);
    // Family, style and character set of the one selected text in their three boxes.
    void UpdateTextStyleCombo();
    void FillFontFamilyBox();
    void FillFontStyleBox(const fonts::CFontFamily* family);
    void SelectFontStyleItem(const fonts::CFontStyle* style);
    void FillFontFaceBox(const fonts::CFontStyle* style);
    void SelectFontFaceItem(const fonts::CFontFace* face);
    // The font gallery's recent section from the list (oldest first): newest first below its
    // label.
    void RebuildRecentFonts(const std::vector<std::string>& recent);

    // Off while an edit box's typed value applies: the update handlers leave the boxes alone.
    bool m_bSyncEditBoxes = true;

private:
    const MainWindowServices& m_Services;
    IMainWindowFrame& m_Frame;
    // The family whose styles fill the font style box, and the style whose faces fill the face
    // box (entries of the installed font list).
    const fonts::CFontFamily* m_pFontStyleFamily = nullptr;
    const fonts::CFontStyle* m_pFontFaceStyle = nullptr;
};

} // namespace qc::ui
