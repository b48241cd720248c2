#include "ui/propertygrid/CustomItemButton.h"

#include "platform/win/Log.h"

namespace qc::ui {

namespace {

constexpr UINT kButtonId = 100;

} // namespace

WK_BEGIN_MESSAGE_MAP(CInplaceButton, wk::ThemedButton)
WK_ON_CONTROL_REFLECT(wk::BN_CLICKED, OnClicked)
WK_ON_WM_SETCURSOR()
WK_END_MESSAGE_MAP()

void CInplaceButton::OnClicked() {
    if (m_pRow)
        m_pRow->OnButtonClicked();
}

LRESULT CInplaceButton::OnSetCursor(wk::Wnd*, UINT, UINT) {
    wk::SetCursor(wk::LoadCursor(wk::IDC_HAND));
    return TRUE;
}

CCustomItemButton::CCustomItemButton(const std::string& caption, int wholeRow, int latch)
    : TGridRow(caption), m_Button(this), m_nWholeRow(wholeRow), m_nLatch(latch) {
    wk::PGItem::SetFlags(0);
    m_Font.face = "Tahoma";
    m_Font.height = (12 * wk::Dpi().y + 48) / 96;
}

CCustomItemButton::~CCustomItemButton() {
    if (m_Button.GetSafeHwnd())
        m_Button.DestroyWindow();
}

RECT CCustomItemButton::ButtonRect() const {
    RECT r = wk::PGItem::GetItemRect();
    if (m_nWholeRow) {
        r.left += 14 * GetIndent() * wk::Dpi().x / 96;
        r.bottom -= 1;
        return r;
    }
    return wk::PGItem::GetValueRect();
}

void CCustomItemButton::CreateButton(bool show) {
    wk::PGView* view = wk::PGItem::GetView();
    const RECT row = view ? view->GetItemRect(this) : RECT{};
    if (!view || IsRectEmpty(&row)) {
        if (m_Button.GetSafeHwnd())
            m_Button.DestroyWindow();
        return;
    }
    const RECT r = ButtonRect();
    if (!m_Button.GetSafeHwnd()) {
        m_Button.Create(wk::PGItem::GetCaption(), wk::WS_CHILD | (show ? wk::WS_VISIBLE : 0), r,
                        view, kButtonId);
        if (!m_Button.GetSafeHwnd()) {
            QC_LOG_ERROR("CCustomItemButton error: l=%i, t=%i, r=%i, b=%i, m_pGrid=%p, "
                         "m_pGridHandle=%p, m_wndFont=%p",
                         int(r.left), int(r.top), int(r.right), int(r.bottom),
                         static_cast<void*>(view),
                         reinterpret_cast<void*>(uintptr_t(view->GetSafeHwnd())),
                         static_cast<void*>(&m_Font));
            return;
        }
        m_Button.SetFlatStyle(TRUE);
        m_Button.SetFont(m_Font, TRUE);
    } else {
        m_Button.ShowWindow(show ? wk::SW_SHOW : wk::SW_HIDE);
    }
    if ((m_Button.GetChecked() != FALSE) != (m_nLatch == 0))
        m_Button.SetChecked(m_nLatch == 0);
    m_Button.MoveWindow(r, TRUE);
    m_Button.Invalidate();
}

void CCustomItemButton::OnLayoutInList(bool shown, const RECT&) {
    m_bInList = shown;
    CreateButton(shown);
}

void CCustomItemButton::SetCheck(int latch) {
    m_nLatch = latch;
    if (m_Button.GetSafeHwnd())
        m_Button.SetChecked(latch == 0);
}

void CCustomItemButton::OnButtonClicked() {
    wk::PGItemRef hold(this);
    SetCheck(m_nLatch == 1 ? 0 : 1);
    OnValueChanged(wk::PGItem::GetValue());
}

} // namespace qc::ui
