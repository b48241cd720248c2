#include "ui/propertygrid/CustomPropertyGrid.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/window/core/App.h"
#include "ui/propertygrid/CustomItemButton.h"
#include "ui/propertygrid/InplaceButtons.h"

namespace qc::ui {
namespace {

POINT PointOf(LPARAM l) {
    return POINT{wk::GET_X_LPARAM(l), wk::GET_Y_LPARAM(l)};
}

int ScaleX(int v) {
    return (v * wk::Dpi().x + 48) / 96;
}
int ScaleY(int v) {
    return (v * wk::Dpi().y + 48) / 96;
}

// Lines of the text when its words are set on lines at most width pixels wide (a word longer than
// a line takes one of its own).
int WrappedLines(const gfx::Font& font, const std::string& text, int width) {
    if (width <= 0 || gfx::MeasureText(font, text).cx <= width)
        return 1;
    int lines = 1;
    std::string line;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty())
            continue;
        const std::string longer = line.empty() ? word : line + " " + word;
        if (line.empty() || gfx::MeasureText(font, longer).cx <= width) {
            line = longer;
        } else {
            ++lines;
            line = word;
        }
    }
    return lines;
}

} // namespace

int CCustomPropertyGridView::CaptionRowHeight(int lines) const {
    if (lines <= 1)
        return 0;
    const int line = gfx::MeasureText(GetFont(), "Ag").cy;
    return std::max(GetRowHeight(), lines * line + ScaleY(6));
}

void CCustomPropertyGridView::FitCaptionRows() {
    wk::PropertyGrid* grid = GetGrid();
    if (!grid || !GetSafeHwnd())
        return;
    constexpr int kMaxLines = 3;
    const gfx::Font font = GetFont();
    const int divider = GetDividerPos();
    // A dragged divider measures every caption at every width it passes: the old widths go.
    if (m_CaptionLines.size() > 4096)
        m_CaptionLines.clear();
    std::vector<int> own;
    for (int lines = 2; lines <= kMaxLines; ++lines)
        own.push_back(CaptionRowHeight(lines));
    const std::function<void(wk::PGItem*)> fit = [&](wk::PGItem* item) {
        for (int i = 0; i < item->GetChildCount(); ++i)
            fit(item->GetChild(i));
        if (item->IsCategory() || item->GetHostedWindow() || dynamic_cast<CCustomItemButton*>(item))
            return;
        const int height = item->GetHeight();
        if (height != 0 && std::find(own.begin(), own.end(), height) == own.end())
            return; // a row that sets its own height
        const int width = divider - item->GetIndent() * ScaleX(14) - ScaleX(6);
        auto key = std::make_pair(item->GetCaption(), width);
        auto found = m_CaptionLines.find(key);
        if (found == m_CaptionLines.end())
            found = m_CaptionLines
                        .emplace(std::move(key), WrappedLines(font, item->GetCaption(), width))
                        .first;
        const int wanted = CaptionRowHeight(std::min(found->second, kMaxLines));
        if (wanted != height)
            item->SetHeight(wanted);
    };
    for (int i = 0; i < grid->GetCategoryCount(); ++i)
        if (wk::PGItem* category = grid->GetCategory(i))
            fit(category);
}

CCustomPropertyGridView::~CCustomPropertyGridView() {
    if (m_nDragTimer && GetSafeHwnd())
        KillTimer(kDragTimer);
}

LRESULT CCustomPropertyGridView::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_PAINT:
        FitCaptionRows();
        break;
    case wk::WM_LBUTTONDOWN:
        if (OnPress(PointOf(l)))
            return 0;
        break;
    case wk::WM_MOUSEMOVE:
        if (OnMove(PointOf(l)))
            return 0;
        break;
    case wk::WM_LBUTTONUP:
        if (OnRelease(w, PointOf(l)))
            return 0;
        break;
    case wk::WM_CAPTURECHANGED:
        if (m_nPressedItem >= 0 && wk::HWND(l) != m_hWnd) {
            const int index = m_nPressedItem;
            m_nPressedItem = -1;
            EndDrag(index);
        }
        break;
    case wk::WM_SETCURSOR:
        if (LOWORD(l) == wk::HTCLIENT && OnSetCursor())
            return TRUE;
        break;
    case wk::WM_TIMER:
        if (w == kDragTimer) {
            OnCommitTimer();
            return 0;
        }
        break;
    case wk::WM_MOUSEWHEEL:
        // A wheel over the focused edit of a time row steps its time.
        if (wk::PGItem* item = GetSelectedItem()) {
            wk::Edit* edit = item->GetInplaceEdit();
            if (edit && wk::Wnd::GetFocus() == edit)
                for (int i = 0; i < item->GetInplaceControlCount(); ++i)
                    if (auto* spin =
                            dynamic_cast<CDummyInplaceSpinButton*>(item->GetInplaceControl(i))) {
                        spin->Step(short(HIWORD(w)));
                        return TRUE;
                    }
        }
        break;
    case wk::WM_DESTROY:
        if (m_nDragTimer) {
            KillTimer(kDragTimer);
            m_nDragTimer = 0;
        }
        break;
    default:
        break;
    }
    return wk::PGView::WindowProc(msg, w, l);
}

bool CCustomPropertyGridView::OnPress(POINT pt) {
    const int divider = GetDividerPos();
    if (GetCount() > 0 && pt.x >= divider - ScaleX(4) && pt.x <= divider + ScaleX(2))
        return false; // the divider is the kit's
    wk::PGItem* item = ItemFromPoint(pt);
    if (!item || !item->CanDragValue())
        return false;
    const int part = item->HitTestDragPart(this, pt);
    if (part < 0)
        return false;
    m_nDragPart = part;
    wk::GetCursorPos(&m_ptAnchor);
    SetFocus();
    for (int i = 0; i < item->GetInplaceControlCount(); ++i)
        if (auto* spin = dynamic_cast<wk::PGInplaceSpin*>(item->GetInplaceControl(i)))
            spin->Hide();
    m_nPressedItem = item->GetIndex();
    m_bDragging = false;
    SetCapture();
    return true;
}

bool CCustomPropertyGridView::OnMove(POINT pt) {
    if (m_nPressedItem < 0) {
        wk::PGItem* item = ItemFromPoint(pt);
        if (item && item->CanDragValue() && !m_bDragging)
            if (wk::HCURSOR c = item->GetDragCursor(this, pt))
                wk::SetCursor(c);
        return false;
    }
    wk::PGItem* item = GetItem(m_nPressedItem);
    if (!item)
        return true;
    wk::PGItemRef hold(item);
    POINT now{};
    wk::GetCursorPos(&now);
    const int dx = now.x - m_ptAnchor.x, dy = now.y - m_ptAnchor.y;
    if (m_bDragging && dx == 0 && dy == 0)
        return true;
    if (!m_bDragging) {
        if (std::abs(dx) <= ScaleX(2) && std::abs(dy) <= ScaleY(2))
            return true;
        m_bDragging = true;
        while (wk::ShowCursor(FALSE) >= 0) {
        }
        if (GetSelectedItem() != item)
            SetCurSel(item);
    }
    item->DragValue(m_nDragPart, dx, dy);
    m_nDragTimer = SetTimer(kDragTimer, kDragTimerMs);
    wk::SetCursorPos(m_ptAnchor.x, m_ptAnchor.y);
    Invalidate(FALSE);
    return true;
}

bool CCustomPropertyGridView::EndDrag(int index) {
    if (m_nDragTimer) {
        KillTimer(kDragTimer);
        m_nDragTimer = 0;
    }
    if (!m_bDragging)
        return false;
    wk::SetCursorPos(m_ptAnchor.x, m_ptAnchor.y);
    while (wk::ShowCursor(TRUE) < 0) {
    }
    wk::PGItem* item = index >= 0 ? GetItem(index) : nullptr;
    if (!item)
        return true;
    wk::PGItemRef hold(item); // the commit may rebuild the grid
    item->DragValue(-1, 0, 0);
    item->OnValueChanged(item->GetValue());
    if (item->GetView() == this)
        item->Redraw();
    return true;
}

bool CCustomPropertyGridView::OnRelease(WPARAM flags, POINT pt) {
    if (m_nPressedItem < 0)
        return false;
    const int index = m_nPressedItem;
    m_nPressedItem = -1;
    if (GetCapture() == this)
        wk::ReleaseCapture();
    if (EndDrag(index))
        return true;
    // A click: the kit's press runs now (selecting the row and putting its edit under the point),
    // then its release.
    if (wk::PGItem* item = ItemFromPoint(pt); item && item->CanDragValue()) {
        SetFocus();
        if (GetFocus() != this)
            return true;
    }
    const LPARAM l = wk::MAKELPARAM(pt.x, pt.y);
    wk::PGView::WindowProc(wk::WM_LBUTTONDOWN, flags | wk::MK_LBUTTON, l);
    wk::PGView::WindowProc(wk::WM_LBUTTONUP, flags, l);
    return true;
}

bool CCustomPropertyGridView::OnSetCursor() {
    POINT pt{};
    wk::GetCursorPos(&pt);
    ScreenToClient(&pt);
    wk::PGItem* item = ItemFromPoint(pt);
    if (!item || !item->CanDragValue())
        return false;
    const wk::HCURSOR c = item->GetDragCursor(this, pt);
    if (!c)
        return false;
    wk::SetCursor(c);
    return true;
}

void CCustomPropertyGridView::OnCommitTimer() {
    KillTimer(kDragTimer);
    m_nDragTimer = 0;
    wk::PGItem* item = m_nPressedItem >= 0 ? GetItem(m_nPressedItem) : nullptr;
    if (!item)
        return;
    wk::PGItemRef hold(item);
    item->OnValueChanged(item->GetValue());
}

void CCustomPropertyGrid::SetPaintManager(const wk::PGPaintManager& paint) {
    StorePaintManager(paint);
    if (GetSafeHwnd())
        SetWindowPos(nullptr, 0, 0, 0, 0,
                     wk::SWP_FRAMECHANGED | wk::SWP_NOMOVE | wk::SWP_NOSIZE | wk::SWP_NOZORDER |
                         wk::SWP_NOACTIVATE);
}

} // namespace qc::ui
