/*
 * Lays an editor page, which is a window of its own, over the grid row that hosts it. Pages come
 * from the function given to SetCurvePageSource. A row attaches its page to its own object and
 * data, then places and shows the window, when it is laid out or drawn while not yet shown. Rows
 * can share a page, so a row detaches it only while the row's own object is still the attached
 * one.
 */
#include "ui/propertygrid/CurvePageRows.h"

#include "platform/window/core/DpiScale.h"

namespace qc::ui {

namespace {

std::function<ICurvePage*(int, int)>& PageSource() {
    static std::function<ICurvePage*(int, int)> source;
    return source;
}

RECT WholeRowFromIndent(const wk::PGItem& item) {
    RECT r = item.GetItemRect();
    // Each indent level takes 14 scaled pixels: at 100 % scaling, level 2 starts 28 pixels in.
    // UpdatePageWindow uses the same offset.
    r.left += item.GetIndent() * wk::ScaleX(14);
    r.bottom -= 1;
    return r;
}

} // namespace

void SetCurvePageSource(std::function<ICurvePage*(int page, int mode)> source) {
    PageSource() = std::move(source);
}

ICurvePage* FindCurvePage(int page, int mode) {
    return PageSource() ? PageSource()(page, mode) : nullptr;
}

CCurvePageItem::CCurvePageItem(ICurvePage* page, const GridPageRowSpec& spec)
    : TGridRow<wk::PGItem>(std::string()), m_pPage(page), m_pPageData(spec.data),
      m_pEffect(spec.object), m_nPage(spec.page), m_nMode(spec.mode),
      m_nWindowHeight(spec.windowHeight), m_nRowHeight(spec.rowHeight) {
    SetFlags(0);
    // A negative height is replaced before SetHeight; without a page the row gets height 0.
    if (m_nRowHeight < 0)
        m_nRowHeight = m_pPage ? m_pPage->GetPageHeight() : 0;
    SetHeight(m_nRowHeight);
}

CCurvePageItem::~CCurvePageItem() {
    if (m_pPage && m_pEffect && m_pPage->GetAttachedObject() == m_pEffect.Get())
        m_pPage->AttachObject(nullptr, nullptr);
}

int CCurvePageItem::GetPageWindowHeight() const {
    return m_nWindowHeight >= 0 ? m_nWindowHeight : m_nRowHeight;
}

RECT CCurvePageItem::GetValueRect() const {
    return WholeRowFromIndent(*this);
}

void CCurvePageItem::UpdatePageWindow(bool show) {
    if (!m_pPage)
        return;
    wk::Wnd* window = m_pPage->GetPageWindow();
    const RECT r = GetItemRect();
    if (!show || IsRectEmpty(&r) || IsHiddenOrParentHidden()) {
        // Only the object this row attached is let go: another row may hold the page by now.
        if (m_bShown && m_pPage->GetAttachedObject() == m_pEffect.Get()) {
            m_pPage->AttachObject(nullptr, nullptr);
            if (window && window->GetSafeHwnd())
                window->ShowWindow(wk::SW_HIDE);
        }
        m_bShown = false;
        return;
    }
    if (!window || !window->GetSafeHwnd())
        return;
    const int x = r.left + GetIndent() * wk::ScaleX(14);
    m_pPage->AttachObject(m_pEffect.Get(), m_pPageData);
    // The window's height may differ from the row's, so a tall page can reach over the rows below.
    window->SetWindowPos(nullptr, x, r.top, r.right - x, GetPageWindowHeight(),
                         wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
    window->ShowWindow(wk::SW_SHOW);
    m_pPage->InvalidateChildWindows();
    m_bShown = true;
}

bool CCurvePageItem::OnDrawItemValue(wk::PGDrawContext&, const RECT&) {
    // Covers a row that is drawn before a layout has shown its page.
    if (!m_bShown)
        UpdatePageWindow(true);
    return true;
}

void CCurvePageItem::OnLayoutInList(bool shown, const RECT&) {
    UpdatePageWindow(shown);
}

bool CCurvePageItem::OnLButtonDown(UINT, POINT) {
    return true; // the page takes the clicks; the grid's selection stays
}

CNullItemDialog::CNullItemDialog(int rowHeight) : TGridRow<wk::PGItem>(std::string()) {
    SetFlags(0);
    SetHeight(rowHeight);
}

RECT CNullItemDialog::GetValueRect() const {
    return WholeRowFromIndent(*this);
}

bool CNullItemDialog::OnDrawItemValue(wk::PGDrawContext&, const RECT&) {
    return true;
}

bool CNullItemDialog::OnLButtonDown(UINT, POINT) {
    return true;
}

} // namespace qc::ui
