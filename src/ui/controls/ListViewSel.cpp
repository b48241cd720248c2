/*
 * Lets list rows take their look from the objects behind them and passes dropped files to the
 * parent. During drawing, OnCustomDraw first asks for a call per item, then reads the CSelection
 * in the row's data and overrides what its flags mark as set.
 */
#include "ui/controls/ListViewSel.h"

#include "platform/window/core/DataExchange.h"
#include "ui/controls/StaticText.h"

namespace qc::ui {

// Drawing looks at the flag, not at the font, so both are set together.
void CSelection::SetFont(const std::string& face, int height, int weight) {
    m_Font = MakeFont(face, height, weight);
    m_bFontSet = true;
}

void CSelection::ResetFont() {
    m_Font = gfx::Font{};
    m_bFontSet = false;
}

WK_BEGIN_MESSAGE_MAP(CListViewSel, wk::ListCtrl)
WK_ON_WM_DESTROY()
WK_ON_WM_DROPFILES()
WK_ON_NOTIFY_REFLECT(wk::NM_CUSTOMDRAW, OnCustomDraw)
WK_END_MESSAGE_MAP()

void CListViewSel::PreSubclassWindow() {
    wk::DragAcceptFiles(m_hWnd, TRUE);
}

void CListViewSel::OnDestroy() {
    wk::DragAcceptFiles(m_hWnd, FALSE);
    Default();
}

// SendMessage returns after the parent has handled the message, so a parent that needs the list
// later must copy it.
void CListViewSel::OnDropFiles(const std::vector<std::string>& paths) {
    // The parent gets the same list; the paths are data for it, never commands.
    if (wk::Wnd* parent = GetParent())
        parent->SendMessage(wk::WM_DROPFILES, reinterpret_cast<WPARAM>(&paths), 0);
    Default();
}

void CListViewSel::OnCustomDraw(wk::NMHDR* hdr, LRESULT* result) {
    auto* cd = reinterpret_cast<wk::NMLVCUSTOMDRAW*>(hdr);
    *result = wk::CDRF_DODEFAULT;
    if (cd->nmcd.dwDrawStage == wk::CDDS_PREPAINT) {
        *result = wk::CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (cd->nmcd.dwDrawStage != wk::CDDS_ITEMPREPAINT)
        return;
    // Row data must be null, which keeps the list's own look, or the address of a CSelection.
    const auto* item = reinterpret_cast<const CSelection*>(cd->nmcd.lItemlParam);
    if (!item)
        return;
    const int row = int(cd->nmcd.dwItemSpec);
    // -1 means not asked yet; rows without colours of their own skip the query.
    int selected = -1; // asked for once, when first needed
    auto isSelected = [&] {
        if (selected < 0)
            selected = (GetItemState(row, wk::LVIS_SELECTED) & wk::LVIS_SELECTED) ? 1 : 0;
        return selected == 1;
    };
    if (item->m_bTextColorSet) {
        cd->clrText = isSelected() ? item->m_clrSelectedText : item->m_clrText;
        *result = wk::CDRF_NEWFONT;
    }
    if (item->m_bBackgroundSet) {
        cd->clrTextBk = isSelected() ? item->m_clrSelectedBackground : item->m_clrBackground;
        *result = wk::CDRF_NEWFONT;
    }
    if (item->m_bFontSet) {
        cd->font = &item->m_Font;
        *result = wk::CDRF_NEWFONT;
    }
}

} // namespace qc::ui
