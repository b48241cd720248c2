#pragma once
// A list control whose rows carry their own text colour, background and font, each with a colour
// for the selected state. A row's data value points at a CSelection that holds them: model objects
// shown in such lists derive from CSelection and so decide how their row looks. Files dropped on
// the list go on to its parent.

#include <string>

#include "platform/window/core/Controls.h"

namespace qc::ui {

class CSelection {
public:
    virtual ~CSelection() = default;
    // A font of the face (31 characters at most), height and weight for the row.
    void SetFont(const std::string& face, int height, int weight);
    void ResetFont();
    void ResetTextColor() { m_bTextColorSet = false; }

    // Owners set the colours and flags directly.
    bool m_bTextColorSet = false;
    COLORREF m_clrText = 0;
    COLORREF m_clrSelectedText = 0;
    bool m_bBackgroundSet = false;
    COLORREF m_clrBackground = RGB(255, 255, 255);
    COLORREF m_clrSelectedBackground = RGB(255, 255, 255);
    bool m_bFontSet = false;
    gfx::Font m_Font;
};

class CListViewSel : public wk::ListCtrl {
protected:
    WK_DECLARE_MESSAGE_MAP()
    void PreSubclassWindow() override;
    void OnDestroy();
    void OnDropFiles(const std::vector<std::string>& paths);
    void OnCustomDraw(wk::NMHDR* hdr, LRESULT* result);
};

} // namespace qc::ui
