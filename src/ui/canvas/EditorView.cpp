// The view hosting the scene canvas: bars, the scroll-mode button, the overlay and their layout.
#include "ui/canvas/EditorView.h"

#include <algorithm>

#include "base/langstrings/LanguageManager.h"
#include "base/resources/ResourceStore.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/params/AppParams.h"

namespace qc::ui {

using namespace wk;

WK_IMPLEMENT_DYNCREATE(CEditorView, wk::Wnd)

// ---- the scroll-mode button
// ----------------------------------------------------------------------

void CScrollModeButton::SetIconName(const std::string& name) {
    // The name can be set before the button has a window; only a live window needs the repaint.
    m_IconName = name;
    if (IsWindow())
        Invalidate();
}

// The button face is painted first, so an empty name, an icon missing from the store or a picture
// that fails to rasterize leaves a plain button rather than stale pixels.
void CScrollModeButton::DrawItem(DRAWITEMSTRUCT* dis) {
    if (!dis || !dis->pCanvas)
        return;
    const RECT r = dis->rcItem;
    const int w = r.right - r.left, h = r.bottom - r.top;
    dis->pCanvas->FillSolidRect(r, wk::GetSysColor(wk::COLOR_BTNFACE));
    // The picture is a square two pixels smaller than the shorter side: an 18 x 18 button gives
    // side 16, drawn at offset 1 in both directions. A button of two pixels or less gets no
    // picture.
    const int side = std::max(0, std::min(w, h) - 2);
    if (side <= 0 || m_IconName.empty())
        return;
    const std::optional<std::string> svg =
        resources::ResourceStore::Current().Load("SVG", m_IconName);
    // The picture is rasterized anew at each draw for the current size, so a new name or size
    // needs no cache to be cleared.
    gfx::Image picture;
    if (svg && RasterizeSvg(*svg, side, side, picture))
        dis->pCanvas->DrawImage(r.left + (w - side) / 2, r.top + (h - side) / 2, picture, nullptr,
                                true);
}

// ---- the view
// --------------------------------------------------------------------------------------

CEditorView::~CEditorView() {
    // The canvas is declared before the bars and so is destroyed after them; without this it would
    // keep pointers to bars that are already gone.
    if (m_pEditor)
        m_pEditor->SetHostScrollBars(nullptr, nullptr);
    // The window goes while the members still exist, because messages sent during its destruction
    // reach WindowProc, which uses them.
    if (IsWindow())
        DestroyWindow();
}

BOOL CEditorView::Create(DWORD style, const RECT& rect, wk::Wnd* parent, UINT id,
                         CDiagramEntityContainer* container) {
    // Stored before CreateEx because WM_CREATE arrives during that call and OnCreate passes the
    // container on to the canvas.
    m_pContainer = container;
    if (!CreateEx(0, "CEditorView", "", style | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    if (!m_pEditor->IsWindow()) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

// Runs inside CreateEx. The children start with empty rectangles and get their places from Layout
// when WM_SIZE comes.
int CEditorView::OnCreate() {
    RECT none{0, 0, 0, 0};
    // The pointer is set only if the control was created, so a null m_pVert or m_pHorz means "no
    // such bar" in Layout and in the scroll handling. Both bars share one id; WindowProc tells
    // them apart by message and window handle.
    if (m_VertBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, none, this, kScrollBarId))
        m_pVert = &m_VertBar;
    if (m_HorzBar.Create(WS_CHILD | WS_VISIBLE, none, this, kScrollBarId))
        m_pHorz = &m_HorzBar;
    if (m_bShowButton) {
        m_Button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, none, this, kScrollModeButtonId);
        auto& lang = base::CLanguageManager::Instance();
        m_ShowAllTip =
            lang.GetStringByKey("Scrollbars.SceneShowAll",
                                "Set scrolbars for all objects inlude visible and invisible");
        m_ShowVisibleTip = lang.GetStringByKey("Scrollbars.SceneShowVisibleOnly",
                                               "Set scrolbars for visible objects only");
        UpdateScrollModeButton();
    }
    // The canvas gets its bars before its window exists, so they are already known while it is
    // being created. A bar that failed is passed as null.
    m_pEditor->SetHostScrollBars(m_pHorz, m_pVert);
    // Returning -1 from WM_CREATE makes the window creation fail, and with it Create.
    if (!m_pEditor->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, m_pContainer))
        return -1;
    if (m_bOverlay)
        m_Overlay.Create(this, true);
    // The view's own bars stay off: the bar controls stand for the canvas's.
    ShowScrollBar(SB_BOTH, FALSE);
    return 0;
}

// The button keeps no mode of its own: picture and tip are both chosen from the setting here, so
// this has to run after each change of EditorScrollMode.
void CEditorView::UpdateScrollModeButton() {
    if (settings::GetAppParams().EditorScrollMode) {
        m_Button.SetIconName("DYNAMICSCROLLOFF");
        m_Button.SetTooltip(m_ShowAllTip);
    } else {
        m_Button.SetIconName("DYNAMICSCROLLON");
        m_Button.SetTooltip(m_ShowVisibleTip);
    }
}

void CEditorView::OnToggleScrollMode() {
    settings::AppParams& params = settings::GetAppParams();
    // The setting is flipped before the canvas recalculates its bars and before the button picks
    // its picture. Whatever nonzero value it held becomes 0.
    params.EditorScrollMode = params.EditorScrollMode ? 0 : 1;
    if (m_pEditor->IsWindow()) {
        m_pEditor->UpdateScrollBars();
        m_pEditor->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    UpdateScrollModeButton();
}

// With an 800 x 600 client area, a 17 pixel system bar and all parts present, b becomes 18: the
// canvas takes 782 x 582, the bars lie along its right and bottom edges, and the button fills the
// 18 x 18 corner at (782, 582).
void CEditorView::Layout(int cx, int cy) {
    int b = GetSystemMetrics(SM_CXVSCROLL);
    if (b % 2)
        ++b;
    const bool button = m_Button.IsWindow() && m_bShowButton;
    const bool vert = m_pVert && m_pVert->IsWindow();
    const bool horz = m_pHorz && m_pHorz->IsWindow();
    if (vert) {
        // The vertical bar runs to the bottom only when neither the horizontal bar nor the button
        // needs the corner.
        const int bottom = horz ? cy - b : (button ? cy - b : cy);
        m_pVert->MoveWindow(cx - b, 0, b, std::max(0, bottom));
    }
    if (horz)
        m_pHorz->MoveWindow(0, cy - b, std::max(0, cx - b), b);
    if (button)
        m_Button.MoveWindow(cx - b, cy - b, b, b);
    // A missing bar gives its strip back to the canvas. The clamp keeps the sizes from going
    // negative when the view is smaller than a bar.
    const int w = std::max(0, vert ? cx - b : cx), h = std::max(0, horz ? cy - b : cy);
    if (m_pEditor->IsWindow())
        m_pEditor->MoveWindow(0, 0, w, h);
    if (m_Overlay.IsWindow())
        m_Overlay.MoveWindow(0, 0, w, h);
}

// The overlay wins as soon as its window exists, even while it is hidden.
wk::Wnd* CEditorView::GetTargetWindow() {
    if (m_Overlay.IsWindow())
        return &m_Overlay;
    return m_pEditor.get();
}

void CEditorView::ShowCanvas(bool hideOverlay) {
    if (!m_Overlay.IsWindow())
        return;
    if (hideOverlay)
        m_Overlay.ShowWindow(SW_HIDE);
    else
        m_pEditor->ShowWindow(SW_SHOW);
}

void CEditorView::ShowOverlay(bool hideCanvas) {
    if (!m_Overlay.IsWindow())
        return;
    if (hideCanvas)
        m_pEditor->ShowWindow(SW_HIDE);
    else
        m_Overlay.ShowWindow(SW_SHOW);
}

LRESULT CEditorView::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_CREATE:
        return OnCreate();
    case WM_SIZE: {
        const LRESULT r = Wnd::WindowProc(msg, w, l);
        Layout(LOWORD(l), HIWORD(l));
        return r;
    }
    // Reporting the background as erased keeps it from being painted under the child windows,
    // which would flicker while resizing.
    case WM_ERASEBKGND:
        return 1;
    // The view does not keep the focus. It clears the timeline flags, if the canvas has a context,
    // and then hands the focus to the canvas.
    case WM_SETFOCUS: {
        const LRESULT r = Wnd::WindowProc(msg, w, l);
        if (m_pEditor->IsWindow()) {
            if (editor::CEditorContext* ctx = m_pEditor->GetEditorContext())
                ctx->ClearTimelineFlags();
            m_pEditor->SetFocus();
        }
        return r;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // For a bar control lParam holds its window handle. Comparing it with the view's own bar
        // keeps scroll messages from other sources away from the canvas.
        const HWND bar = HWND(l);
        const bool horz = msg == WM_HSCROLL;
        wk::ScrollBar* own = horz ? m_pHorz : m_pVert;
        if (own && bar == own->m_hWnd && m_pEditor->IsWindow()) {
            if (horz)
                m_pEditor->OnHScroll(LOWORD(w), HIWORD(w), own);
            else
                m_pEditor->OnVScroll(LOWORD(w), HIWORD(w), own);
        }
        return Wnd::WindowProc(msg, w, l);
    }
    case WM_COMMAND:
        if (LOWORD(w) == kScrollModeButtonId && HIWORD(w) == BN_CLICKED) {
            OnToggleScrollMode();
            return 0;
        }
        break;
    default:
        break;
    }
    return Wnd::WindowProc(msg, w, l);
}

} // namespace qc::ui
