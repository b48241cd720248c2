// The canvas window's keyboard, object commands, timers, scroll-bar messages, zooming to fit and
// the edit operations with their enabling.
#include <algorithm>
#include <cmath>

#include "model/objectbase/ModelInterfaces.h"
#include "platform/window/core/Menu.h"
#include "ui/canvas/DiagramEditor.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

using namespace wk;
using canvas::RoundToInt;

namespace {
// Arrow keys pass over selected objects that carry this flag, although their boxes still count
// when the move is restrained.
constexpr std::uint64_t kKindEffect = 1024;
constexpr int kClassMotionPoint = 1003;
// One of the three command ids that OnObjectCommand sends on without an undo step.
constexpr UINT kObjectCommand = 114;
// Key codes the canvas handles.
constexpr UINT kVkReturn = 0x0D, kVkEscape = 0x1B, kVkPrior = 0x21, kVkNext = 0x22, kVkLeft = 0x25,
               kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkInsert = 0x2D, kVkDelete = 0x2E,
               kVkAdd = 0x6B, kVkSubtract = 0x6D;
} // namespace

// WM_SIZE and WM_IME_CHAR use raw entries that unpack the parameters themselves. Both return true,
// so the message counts as handled, and OnSizeUpdate calls Default() itself where it needs it. The
// IME entry also sets the result to 0.
WK_BEGIN_MESSAGE_MAP(CDiagramEditor, wk::Wnd)
WK_ON_WM_DESTROY()
WK_ON_WM_PAINT()
WK_ON_MESSAGE(WM_CANVAS_PRESENTED, OnPresentedFrame)
WK_ON_WM_ERASEBKGND()
WK_ON_WM_SETCURSOR()
WK_MAP_ENTRY(::wk::WM_SIZE, 0, 0, 0, Message,
             self_->OnSizeUpdate(UINT(c_.wParam), ::wk::GET_X_LPARAM(c_.lParam),
                                 ::wk::GET_Y_LPARAM(c_.lParam));
             return true;)
WK_ON_WM_HSCROLL()
WK_ON_WM_VSCROLL()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_LBUTTONDBLCLK()
WK_ON_WM_RBUTTONDOWN()
WK_ON_WM_RBUTTONUP()
WK_ON_WM_MBUTTONDOWN()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_MOUSEWHEEL()
WK_ON_WM_KEYDOWN()
WK_ON_WM_KEYUP()
WK_ON_WM_GETDLGCODE()
WK_ON_WM_KILLFOCUS()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_TIMER()
WK_MAP_ENTRY(::wk::WM_IME_CHAR, 0, 0, 0, Message, self_->OnImeChar(wchar_t(c_.wParam));
             c_.result = 0; return true;)
WK_ON_COMMAND(ID_EDIT_CUT, OnEditCut)
WK_ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
WK_ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
WK_ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateCutCopy)
WK_ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateCutCopy)
WK_ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePaste)
WK_ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateUndo)
WK_ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateRedo)
WK_ON_COMMAND_RANGE(100, 200, OnObjectCommand)
WK_END_MESSAGE_MAP()

void CDiagramEditor::OnDestroy() {
    // The timers are stopped and the presenter detached before Default() finishes the destruction,
    // so none of them is left working for a window that is gone.
    if (m_RefreshTimer) {
        KillTimer(m_RefreshTimer);
        m_RefreshTimer = 0;
    }
    if (m_AutoScroll)
        SetAutoScroll(false);
    // The player may keep the presenter: it posts to no window any more.
    if (m_Presenter)
        m_Presenter->Detach();
    Default();
}

// ---- keyboard -----------------------------------------------------------------------------------

POINT CDiagramEditor::KeyboardStep() const {
    // The step is in canvas units, not screen pixels, hence the division by the zoom in the
    // branches without Ctrl. Ctrl takes precedence over grid snapping.
    POINT step{1, 1};
    if (CtrlHeld()) {
        // A sixteenth of the opened group, or of the paper.
        auto* objects = dynamic_cast<IObjectsContainer*>(m_Container);
        if (const CDiagramEntity* active = objects ? objects->GetActiveObject() : nullptr) {
            const CRectD r = active->GetRectF();
            // fabs keeps the step positive when the rectangle's edges are swapped. A group 160
            // wide and 80 high gives a step of 10 by 5.
            step = {RoundToInt(std::fabs(r.right - r.left) / 16),
                    RoundToInt(std::fabs(r.bottom - r.top) / 16)};
        } else {
            const SIZE paper = GetPaperSize();
            step = {paper.cx / 16, paper.cy / 16};
        }
    } else if (m_SnapToGrid) {
        // A grid of 10 at zoom 2 gives a step of 5.
        step = {RoundToInt(m_GridSize.cx / m_Zoom), RoundToInt(m_GridSize.cy / m_Zoom)};
    } else {
        // About one screen pixel: at zoom 0.5 the step is 2 canvas units.
        step = {RoundToInt(1 / m_Zoom), RoundToInt(1 / m_Zoom)};
    }
    // Zooming in can round the step down to 0, as 1 / 4 does at zoom 4, and the arrow key would
    // then do nothing. The step is therefore at least 1 on both axes.
    return {std::max<LONG>(1, step.x), std::max<LONG>(1, step.y)};
}

// The stages run in a fixed order: viewer mode, typing that opens a text object, the text being
// edited, canvas commands, then Escape and zoom. An edited text takes the key and returns, so none
// of the canvas shortcuts below, Escape included, act while editing goes on. Every path ends in
// Default().
void CDiagramEditor::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (m_ViewerMode) {
        Default();
        return;
    }
    const bool ctrl = CtrlHeld(), shift = ShiftHeld();
    // Typing into a text object: a printable character starts editing over the whole text.
    if (m_Container && GetSelectCount() == 1 && !ctrl) {
        richtext::CEditContainer* text = AsText(GetLastSelectedObject());
        if (text && !text->m_editing) {
            BYTE state[256] = {};
            wk::GetKeyboardState(state);
            wchar_t buf[4] = {};
            // A result of 1 means the key gives exactly one character, and values up to 31 are
            // control characters such as Tab, Enter and Backspace. The character is not inserted
            // here: this only selects the text and opens editing, and the same key press then
            // carries on to the check for an edited text below.
            if (wk::ToUnicode(key, 0, state, buf, 4, 0) == 1 && buf[0] > 31) {
                text->SelectAll();
                text->BeginTextEditing();
            }
        }
    }
    if (richtext::CEditContainer* text = EditedText()) {
        // Bit 0 of the result asks for a repaint.
        if (text->OnKeyDown(key, repeat, flags) & 1)
            RepaintNow();
        Default();
        return;
    }
    if (m_AutoScroll)
        SetAutoScroll(false);
    // While the mouse is moving or resizing an object, these commands are ignored, so the keyboard
    // cannot change or delete objects in the middle of a drag.
    if (m_Container && m_InteractMode != InteractMoving && m_InteractMode != InteractResizing) {
        // A nonzero tracking mode narrows the keyboard: arrows act on one object only, and
        // inserting, pasting, reordering and the properties key are switched off.
        const bool tracking = m_Container->GetTrackingMode() != 0;
        if (key == kVkDown || key == kVkUp || key == kVkLeft || key == kVkRight) {
            const POINT step = KeyboardStep();
            double dx = 0, dy = 0;
            if (key == kVkDown)
                dy = step.y;
            else if (key == kVkUp)
                dy = -step.y;
            else if (key == kVkLeft)
                dx = -step.x;
            else
                dx = step.x;
            // The selection is copied first because the loop below may call UnselectAll and select
            // another object. Testing IsSelected while looping would then miss objects.
            std::vector<CDiagramEntity*> selected;
            for (int i = 0; i < m_Container->GetSize(); ++i)
                if (CDiagramEntity* e = m_Container->GetAt(i); e && e->IsSelected())
                    selected.push_back(e);
            std::vector<CRectD> boxes;
            for (CDiagramEntity* e : selected)
                boxes.push_back(e->GetRectF());
            // One pair of deltas is limited against the boxes of all selected objects, so they are
            // moved by the same amount instead of each stopping at the border by itself. The
            // single PushUndo comes before the first object changes, so one undo step covers the
            // whole key press.
            const canvas::RestraintArea area = Restraint();
            if (!shift) {
                canvas::RestrainMoveDelta(area, boxes, dx, dy);
                PushUndo();
            } else {
                PushUndo();
                canvas::RestrainMoveDelta(area, boxes, dx, dy);
            }
            for (CDiagramEntity* e : selected) {
                if (e->HasKindFlags(kKindEffect))
                    continue;
                // Tracking may name another object to act on. That object then becomes the only
                // selected one and takes the place of e for the rest of this pass.
                CDiagramEntity* target = m_Container->SnapToTracking(e, shift ? 1 : 0);
                if (target && target != e) {
                    UnselectAll();
                    SelectObject(target, true);
                    e = target;
                }
                const CRectD r = e->GetRectF();
                if (!shift) {
                    // The new position is made whole: 10.4 moved by 1 gives 11.4 and lands on 11.
                    // With grid snapping, the sum is cut to an integer before it is snapped.
                    double left = std::round(r.left + dx), top = std::round(r.top + dy);
                    if (m_SnapToGrid) {
                        left = canvas::SnapIntToGrid(int(r.left + dx), m_GridSize.cx);
                        top = canvas::SnapIntToGrid(int(r.top + dy), m_GridSize.cy);
                    }
                    // Right and bottom are derived from the new corner, so a move keeps the size:
                    // left 11 with a width of 30.5 gives right 41.5. The rectangle is restrained
                    // again because rounding or snapping may have carried it past the area after
                    // the deltas were limited.
                    double right = left + (r.right - r.left), bottom = top + (r.bottom - r.top);
                    canvas::RestrainRect(area, left, top, right, bottom);
                    // Both rotation calls run while e still has its old rectangle, and the second
                    // receives the corner after restraining. SetEntityRect must stay last.
                    PrepareRotateEffects(e);
                    MoveRotateCentresTo(e, left, top);
                    SetEntityRect(e, {left, top, right, bottom});
                } else if (std::vector<CPointD> corners;
                           e->GetOutline(1.0, r, &corners, 0), corners.size() == 4) {
                    // A turned object: the bottom-right corner moves along its sides.
                    RecenterEffects(e);
                    // A side of practically no length gives a zero vector instead of a division by
                    // zero, so a collapsed object simply does not grow in that direction.
                    const auto unit = [](CPointD from, CPointD to) {
                        const double l = std::hypot(to.x - from.x, to.y - from.y);
                        return l > 1e-9 ? CPointD{(to.x - from.x) / l, (to.y - from.y) / l}
                                        : CPointD{0, 0};
                    };
                    // The bottom side runs from corner 3 to corner 2 and the right side from
                    // corner 1 to corner 2. They give the object's own horizontal and vertical
                    // directions.
                    const CPointD along = unit(corners[3], corners[2]);
                    const CPointD down = unit(corners[1], corners[2]);
                    // For an object turned a quarter clockwise, along is (0, 1) and down is (-1,
                    // 0). Right arrow with a step of 5 then moves the corner 5 down the screen,
                    // which still lengthens the object's own width.
                    const CPointD target{corners[2].x + along.x * dx + down.x * dy,
                                         corners[2].y + along.y * dx + down.y * dy};
                    // When no rectangle comes back, the object keeps its size.
                    if (std::optional<CRectD> sized =
                            OutlineResizeOf(e, corners, HitBottomRight, target))
                        e->SetRect(sized->left, sized->top, sized->right, sized->bottom);
                } else {
                    RecenterEffects(e);
                    // Left and top stay fixed, so Left and Up shrink the object. With grid
                    // snapping both edges are aligned, even the one whose delta is 0.
                    double right = r.right + dx, bottom = r.bottom + dy;
                    if (m_SnapToGrid) {
                        right = canvas::SnapToGrid(right, m_GridSize.cx);
                        bottom = canvas::SnapToGrid(bottom, m_GridSize.cy);
                    }
                    e->SetRect(r.left, r.top, right, bottom);
                }
                m_Container->SetModified(1);
                // In tracking mode only the first selected object that is not an effect is
                // handled.
                if (tracking)
                    break;
            }
            // After a resize the effect keys are updated for every object in the container, not
            // just the selected ones.
            if (shift)
                for (int i = 0; i < m_Container->GetSize(); ++i)
                    UpdateEffectKeysAfterResize(m_Container->GetAt(i));
            UpdateScrollBars();
        } else if (key == kVkDelete) {
            // Shift+Delete cuts and, below, Shift+Insert pastes, as the older Windows shortcuts
            // do.
            if (shift)
                Cut();
            else
                DeleteSelected();
        } else if (key == kVkInsert && !tracking) {
            if (shift)
                Paste();
            else
                Duplicate();
        } else if (key == kVkReturn && ctrl && !tracking) {
            ShowSelectedProperties();
        } else if (ctrl && key == 'A') {
            // Letter keys arrive as virtual key codes equal to the capital letter, so these tests
            // hold whatever the state of Shift or Caps Lock.
            SelectAll();
        } else if (ctrl && key == 'X') {
            Cut();
        } else if (ctrl && key == 'V' && !tracking) {
            Paste();
        } else if (ctrl && key == 'C') {
            Copy();
        } else if (ctrl && key == 'Z') {
            Undo();
        } else if (ctrl && key == 'Y') {
            Redo();
        } else if (key == kVkNext && !tracking) {
            // Page Down and Page Up change the stacking order: one step alone, all the way with
            // Ctrl.
            if (ctrl)
                Bottom();
            else
                Down();
        } else if (key == kVkPrior && !tracking) {
            if (ctrl)
                Front();
            else
                Up();
        }
        RepaintNow();
    }
    // This stands outside the block above, so Escape also works during a mouse move or resize and
    // without a container. It resets the drawing state, the interaction mode, the marker and the
    // pending paste together; leaving one out would let a cancelled action linger.
    if (key == kVkEscape) {
        StopDrawing(false);
        SetInteractMode(InteractNone, 0);
        m_MarkerIndex = -1;
        if (m_Container)
            m_Container->ClearPaste();
        m_IsDrawing = false;
        SetEditorCursor(Cursors() ? Cursors()->m_hArrow : 0);
        RepaintNow();
    } else if (key == kVkAdd) {
        SetZoom(m_Zoom + m_ZoomStep);
    } else if (key == kVkSubtract) {
        SetZoom(m_Zoom - m_ZoomStep);
    }
    Default();
}

void CDiagramEditor::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    (void)key, (void)repeat, (void)flags;
    // Letting go of Ctrl ends the drag of a motion point at once in these two sub-modes, without
    // waiting for the mouse button.
    if (key == VK_CONTROL && m_InteractMode == InteractMoving &&
        (m_InteractSubMode == 20 || m_InteractSubMode == 21) && m_DragObject &&
        m_DragObject->GetClassId() == kClassMotionPoint)
        m_DragObject->EndPointDrag(m_InteractSubMode);
    Default();
}

void CDiagramEditor::OnImeChar(wchar_t ch) {
    // A character is dropped when no text is being edited or the text has no room left.
    if (richtext::CEditContainer* text = EditedText(); text && text->EditRoom() > 0) {
        text->InsertPlainText(std::u16string(1, char16_t(ch)), true);
        RepaintNow();
    }
}

void CDiagramEditor::OnObjectCommand(UINT id) {
    if (!m_Container)
        return;
    // These three commands are sent without an undo step. For the others PushUndo must come before
    // the message, so that it records the state before the change. The flag is also passed on to
    // the objects.
    const bool undo = id != kObjectCommand && id != ID_STANDARD_COPY && id != ID_PROPERTIES;
    if (undo)
        PushUndo();
    m_Container->SendMessageToObjects(int(id), true, nullptr, nullptr, undo);
    RepaintNow();
}

// ---- timers and scrolling -----------------------------------------------------------------------

void CDiagramEditor::OnTimer(UINT_PTR id) {
    // The timer is stopped and set again after the repaint, so the 10 ms wait starts only when
    // this step is done.
    if (m_AutoScroll && id == m_AutoScrollTimer) {
        KillTimer(id);
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(&p);
        // Speed grows with the distance from the anchor: 80 pixels to the right scroll 5 units per
        // tick. Integer division makes distances under 16 pixels a dead zone.
        SetHScrollPos(GetScrollPos(SB_HORZ) + (p.x - m_AutoScrollAnchor.x) / 16);
        SetVScrollPos(GetScrollPos(SB_VERT) + (p.y - m_AutoScrollAnchor.y) / 16);
        RepaintNow();
        m_AutoScrollTimer = SetTimer(kAutoScrollTimerId, 10);
        return;
    }
    if (id == kRefreshTimerId) {
        // The caret of the text being edited blinks; only the text's rectangle is repainted.
        if (m_ViewerMode || m_InteractMode != InteractNone || m_PaintMode != 0)
            return;
        if (richtext::CEditContainer* text = EditedText()) {
            text->m_caretVisible = !text->m_caretVisible;
            // The cache is invalidated so that the redraw shows the new caret state.
            text->InvalidateCache();
            const RECT r = CanvasRectToClientInt(text->GetRectF());
            RedrawWindow(&r, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        return;
    }
    Default();
}

// Turns a scroll-bar message into a target position and hands it to the setter for that bar. Codes
// not listed leave the position as it was.
void CDiagramEditor::ScrollByCode(int bar, UINT code, UINT pos) {
    SCROLLINFO si{};
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(bar, &si, SIF_ALL))
        return;
    int next = si.nPos;
    switch (code) {
    case SB_LINEUP:
        next = std::max(si.nPos - 1, si.nMin);
        break;
    case SB_LINEDOWN:
        next = std::min(si.nPos + 1, si.nMax);
        break;
    case SB_PAGEUP:
        // The page size is converted to int so the difference can go negative and be clamped:
        // position 50 less a page of 100 gives -50, which becomes 0 when nMin is 0.
        next = std::max(si.nPos - int(si.nPage), si.nMin);
        break;
    case SB_PAGEDOWN:
        next = std::min(si.nPos + int(si.nPage), si.nMax);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The position in the message holds only 16 bits, while nTrackPos holds 32 and so is
        // preferred on long ranges. A zero there falls back to the message's value.
        next = si.nTrackPos ? si.nTrackPos : int(pos);
        break;
    case SB_TOP:
        next = si.nMin;
        break;
    case SB_BOTTOM:
        next = si.nMax;
        break;
    default:
        break;
    }
    if (bar == SB_HORZ)
        SetHScrollPos(next);
    else
        SetVScrollPos(next);
    if (m_PaintMode != 2)
        RepaintNow();
}

void CDiagramEditor::OnHScroll(UINT code, UINT pos, wk::Wnd*) {
    ScrollByCode(SB_HORZ, code, pos);
}

void CDiagramEditor::OnVScroll(UINT code, UINT pos, wk::Wnd*) {
    ScrollByCode(SB_VERT, code, pos);
}

// Returns the distance really scrolled, which callers cannot assume to be n. The position is read
// back after setting: from 95 with n = 10, a bar that stops at 100 gives 5.
int CDiagramEditor::ScrollHorizontally(int n) {
    if (!IsWindow())
        return 0;
    // Paper that fits the window at this zoom does not scroll.
    if (GetClientSize().cx >= RoundToInt(GetPaperSize().cx * m_Zoom))
        return 0;
    const int before = GetScrollPos(SB_HORZ);
    SetHScrollPos(before + n);
    const int after = GetScrollPos(SB_HORZ);
    if (after != before)
        RepaintNow();
    return after - before;
}

int CDiagramEditor::ScrollVertically(int n) {
    if (!IsWindow())
        return 0;
    if (GetClientSize().cy >= RoundToInt(GetPaperSize().cy * m_Zoom))
        return 0;
    const int before = GetScrollPos(SB_VERT);
    SetVScrollPos(before + n);
    const int after = GetScrollPos(SB_VERT);
    if (after != before)
        RepaintNow();
    return after - before;
}

void CDiagramEditor::OnSizeUpdate(UINT, int cx, int cy) {
    Default();
    if (m_Presenter)
        m_Presenter->SetTargetSize(cx, cy);
    UpdateScrollBars();
}

// The tighter direction decides. A client area of 800 by 600 and paper of 1600 by 900 give 0.5 and
// 0.67, so 0.5 is used, and a factor of 0.9 makes it 0.45. Empty sizes return early, before they
// can cause a division by zero.
void CDiagramEditor::ZoomToFit(std::optional<double> factor) {
    const SIZE client = GetClientSize(), paper = GetPaperSize();
    if (paper.cx <= 0 || paper.cy <= 0 || client.cx <= 0 || client.cy <= 0)
        return;
    double zoom = std::min(double(client.cx) / paper.cx, double(client.cy) / paper.cy);
    if (factor)
        zoom *= *factor;
    SetZoom(zoom);
}

// This frames the container's content origin and size; the selection is not consulted here.
// Redrawing is off meanwhile so the zoom and the two scroll steps appear as one change.
void CDiagramEditor::ZoomToSelection() {
    if (!m_Container || !IsWindow())
        return;
    SetRedraw(FALSE);
    ZoomAndScrollToRect(m_Container->GetContentOrigin(), GetClientSize());
    SetRedraw(TRUE);
    Repaint();
}

// The zoom must be set first, because the scroll positions are calculated from the new m_Zoom.
void CDiagramEditor::ZoomAndScrollToRect(POINT topLeft, SIZE size) {
    if (!ZoomToContentSize(size))
        return;
    SCROLLINFO si{};
    if (!GetScrollInfo(SB_HORZ, &si, SIF_ALL))
        return;
    const int border =
        GetCanvasSetting(kSettingMarkerSize) + GetCanvasSetting(kSettingExtraMarkerSize);
    // Canvas coordinates become scroll positions here: at zoom 2, a left edge of 100 with a border
    // of 5 scrolls to 190.
    SetHScrollPos(RoundToInt(m_Zoom * (topLeft.x - border)));
    SetVScrollPos(RoundToInt(m_Zoom * (topLeft.y - border)));
}

// Returns false and leaves the zoom alone when there is nothing to fit, which also keeps zero
// sizes out of the division below.
bool CDiagramEditor::ZoomToContentSize(SIZE size) {
    if (!m_Container || GetObjectCount() == 0)
        return false;
    const SIZE content = m_Container->GetContentSize();
    if (content.cx == 0 || content.cy == 0)
        return false;
    const int border =
        GetCanvasSetting(kSettingMarkerSize) + GetCanvasSetting(kSettingExtraMarkerSize);
    // The border is added on both sides so markers at the edge stay visible. Content of 480 by 280
    // with a border of 10 needs 500 by 300; in a window of 1000 by 900 the ratios are 2 and 3, so
    // the zoom becomes 2.
    const double w = content.cx + 2.0 * border, h = content.cy + 2.0 * border;
    SetZoom(std::min(size.cx / w, size.cy / h));
    return true;
}

POINT CDiagramEditor::ScalePointByZoom(POINT p) const {
    return {RoundToInt(m_Zoom * p.x), RoundToInt(m_Zoom * p.y)};
}

// The container's own string comes first, followed by the objects in container order. Exporting
// also clears the modified mark, so it acts as a save.
void CDiagramEditor::ExportStrings(std::vector<std::string>& lines) {
    if (!m_Container)
        return;
    lines.push_back(m_Container->GetString());
    ExportObjectStrings(lines);
    m_Container->SetModified(0);
}

// Empty slots are skipped, so there may be fewer lines than GetObjectCount() reports.
void CDiagramEditor::ExportObjectStrings(std::vector<std::string>& lines) const {
    for (int i = 0; i < GetObjectCount(); ++i)
        if (CDiagramEntity* e = m_Container->GetAt(i))
            lines.push_back(e->GetString());
}

// ---- edit operations ----------------------------------------------------------------------------

void CDiagramEditor::Paste() {
    if (!m_Container)
        return;
    if (IsWindow())
        SetRedraw(FALSE);
    // Files, pictures and text of other programs record their own undo step when they add.
    if (!m_Container->PastesForeignContent())
        PushUndo(m_Container->GetClipboardHandler() ? CUndoInfo("Undo paste objects", 17)
                                                    : CUndoInfo(0));
    // The old selection is cleared after the undo step is recorded and before the paste adds its
    // objects.
    UnselectAll();
    m_Container->Paste();
    if (IsWindow())
        SetRedraw(TRUE);
    UpdateScrollBars();
    Repaint();
}

// Unlike Paste, this records an undo step whatever the content is.
void CDiagramEditor::PasteAt(POINT point) {
    if (!m_Container)
        return;
    PushUndo();
    UnselectAll();
    m_Container->PasteEntities(point);
    UpdateScrollBars();
    Repaint();
}

void CDiagramEditor::Undo() {
    if (!m_Container)
        return;
    m_Container->Undo();
    UpdateScrollBars();
    Repaint();
}

void CDiagramEditor::Redo() {
    if (!m_Container)
        return;
    m_Container->Redo();
    UpdateScrollBars();
    Repaint();
}

// Null objects are ignored, which lets the loops below pass GetAt results unchecked.
void CDiagramEditor::SelectObject(CDiagramEntity* entity, bool select) {
    if (m_Container && entity)
        m_Container->Select(entity, select ? 1 : 0);
}

void CDiagramEditor::SelectAll() {
    for (int i = 0; i < GetObjectCount(); ++i)
        SelectObject(m_Container->GetAt(i), true);
    Repaint();
}

// Unlike SelectAll this does not repaint; callers do so once their own change is complete.
void CDiagramEditor::UnselectAll() {
    for (int i = 0; i < GetObjectCount(); ++i)
        SelectObject(m_Container->GetAt(i), false);
}

// Acts only when exactly one object is selected.
void CDiagramEditor::Up() {
    if (!m_Container || GetSelectCount() != 1)
        return;
    m_Container->Up(GetLastSelectedObject());
    Repaint();
}

void CDiagramEditor::Ungroup(bool asLink) {
    if (!m_Container)
        return;
    if (IsWindow())
        SetRedraw(FALSE);
    PushUndo();
    m_Container->Ungroup(asLink);
    if (IsWindow())
        SetRedraw(TRUE);
    Repaint();
}

void CDiagramEditor::ShowPopup(POINT screenPoint) {
    if (!m_PopupMenu)
        m_PopupMenu = std::make_unique<CDiagramMenu>();
    const std::vector<MenuItem>& items = m_PopupMenu->Show(this);
    // A menu service, when there is one, takes over the whole display, and the window layer's menu
    // is not built.
    if (IMenuService* menus = GetMenuService()) {
        menus->TrackPopup(items, screenPoint, nullptr);
        return;
    }
    // The window layer's menu: the chosen command comes back to this window.
    wk::Menu menu;
    // An id of 0 marks a separator, and disabled items are shown grayed.
    for (const MenuItem& item : items)
        menu.AppendMenu(item.id == 0 ? MF_SEPARATOR : (item.enabled ? MF_STRING : MF_GRAYED),
                        UINT(item.id), item.text);
    if (IsWindow())
        menu.TrackPopupMenu(TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, this);
}

void CDiagramEditor::OnUpdateCutCopy(wk::CmdUI* ui) {
    ui->Enable(HasSelection());
}

// Without a container the item is disabled; the undo and redo items below follow the same pattern.
void CDiagramEditor::OnUpdatePaste(wk::CmdUI* ui) {
    ui->Enable(m_Container && m_Container->IsPasteAvailable());
}

void CDiagramEditor::OnUpdateUndo(wk::CmdUI* ui) {
    ui->Enable(m_Container && m_Container->CanUndo());
}

void CDiagramEditor::OnUpdateRedo(wk::CmdUI* ui) {
    ui->Enable(m_Container && m_Container->CanRedo());
}

} // namespace qc::ui
