// The timeline's cursor and work-area keys and the keyboard routing of its shortcuts.

#include <algorithm>
#include <cmath>

#include "model/container/ObjectsContainer.h"
#include "model/params/KeyView.h"
#include "model/project/MoveMapBuilder.h"
#include "model/project/Project.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/DpiScale.h"
#include "ui/commands/CommandIds.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/KeyEditorRules.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackMarker.h"
#include "ui/timelinecore/TimelineFinders.h"

namespace qc::timeline {
namespace {
// Objects that carry a movement path in a movement-map project.
constexpr std::uint64_t kObjMovementPath = 0x200000;
} // namespace

// Gives the length of a second in whole frames, rounded up, for the one-second steps. The rate is
// cut to thousandths and a remainder adds one frame: 29.97 gives 29970, so 29 + 1 = 30, while 25
// gives exactly 25. The result is at least 1, so a zero rate still moves the cursor.
int CTimeLineManager::SecondFrames() const {
    const TimelineModel m = Model();
    const double rate = m.project ? m.project->GetFrameRate() : m_TimeCodeFormat.frameRate;
    const long long r = (long long)(rate * 1000.0);
    return std::max(1, int(r / 1000 + (r % 1000 != 0 ? 1 : 0)));
}

// Returns false for ids that belong elsewhere and for a manager not in timeline mode, and true
// once the command is taken, even if nothing could be done. Button ids are first mapped to their
// key commands, so the later tests see one set of ids.
bool CTimeLineManager::OnCursorKeyCommand(UINT id) {
    // The cursor buttons step like their keys.
    switch (id) {
    case 7016:
        id = ui::ID_CURSOR_PREVIOUS_SECOND;
        break;
    case 7017:
        id = ui::ID_CURSOR_PREVIOUS_FRAME;
        break;
    case 7018:
        id = ui::ID_CURSOR_NEXT_FRAME;
        break;
    case 7019:
        id = ui::ID_CURSOR_NEXT_SECOND;
        break;
    case 7015:
        id = ui::ID_GOTO_PREVIOUS_KEY;
        break;
    case 7020:
        id = ui::ID_GOTO_NEXT_KEY;
        break;
    default:
        break;
    }
    // These four commands need a search for neighbouring edges. They are named one by one because
    // the range test below does not have to cover them.
    const bool edgeCommand = id == ui::ID_GOTO_PREVIOUS_KEY || id == ui::ID_GOTO_NEXT_KEY ||
                             id == ui::ID_WORK_AREA_START_TO_PREVIOUS_EDGE ||
                             id == ui::ID_WORK_AREA_END_TO_NEXT_EDGE;
    // The range test relies on the numeric order of the command ids: an id placed between
    // ID_CURSOR_NEXT_FRAME and ID_TIMELINE_ZOOM_OUT is taken here and reported as handled.
    if (((id < ui::ID_CURSOR_NEXT_FRAME || id > ui::ID_TIMELINE_ZOOM_OUT) && !edgeCommand &&
         id != ui::ID_CURSOR_POSITION) ||
        !m_bTimelineMode)
        return false;
    // Pending actions run before the container, the duration and the cursor are read, so the
    // values below reflect their outcome.
    FlushDeferredActions();
    CObjectsContainer* container = GetContainer();
    if (!container || !Model().scene)
        return true;
    // Zooming leaves early, so it neither rewrites the work area nor sets the cursor.
    if (id == ui::ID_TIMELINE_ZOOM_IN || id == ui::ID_TIMELINE_ZOOM_OUT)
        return OnZoomOrWorkAreaCommand(id == ui::ID_TIMELINE_ZOOM_IN ? 7001 : 7002);
    const int c = container->GetLocalTime();
    const int e = LevelDuration();
    const int s = SecondFrames();
    int cursor = c;
    int ws = m_TrackControl.GetWorkAreaMin(), we = m_TrackControl.GetWorkAreaMax();
    TNeighbourEdges edges;
    if (edgeCommand) {
        edges = FindCursorEdges(id, c);
        // A side without an edge falls back to the level's start or end. This also keeps the
        // dereferences in the switch valid, as only the edge commands reach them.
        edges.previous = edges.previous.value_or(0);
        edges.next = edges.next.value_or(e);
    }
    // Steps back without going below 0: from 10 by 25 gives 0, from 26 by 25 gives 1.
    const auto back = [](int v, int by) { return v - by < 1 ? 0 : v - by; };
    switch (id) {
    case ui::ID_CURSOR_NEXT_FRAME:
        cursor = std::min(c + 1, e);
        break;
    case ui::ID_CURSOR_NEXT_SECOND:
        cursor = std::min(c + s, e);
        break;
    case ui::ID_CURSOR_PREVIOUS_FRAME:
        cursor = back(c, 1);
        break;
    case ui::ID_CURSOR_PREVIOUS_SECOND:
        cursor = back(c, s);
        break;
    // Steps to the right stop at the level's duration, so an end already there stays put.
    case ui::ID_WORK_AREA_END_NEXT_FRAME:
        we = std::min(we + 1, e);
        break;
    case ui::ID_WORK_AREA_END_NEXT_SECOND:
        we = std::min(we + s, e);
        break;
    case ui::ID_WORK_AREA_START_PREVIOUS_FRAME:
        ws = back(ws, 1);
        break;
    case ui::ID_WORK_AREA_START_PREVIOUS_SECOND:
        ws = back(ws, s);
        break;
    case ui::ID_WORK_AREA_START_TO_BEGIN:
        ws = 0;
        break;
    case ui::ID_WORK_AREA_END_TO_END:
        we = e;
        break;
    case ui::ID_CURSOR_TO_BEGIN:
        cursor = 0;
        break;
    case ui::ID_CURSOR_TO_END:
        cursor = e;
        break;
    case ui::ID_WORK_AREA_START_TO_PREVIOUS_EDGE:
        ws = *edges.previous;
        break;
    case ui::ID_WORK_AREA_END_TO_NEXT_EDGE:
        we = *edges.next;
        break;
    case ui::ID_GOTO_PREVIOUS_KEY:
        cursor = *edges.previous;
        break;
    case ui::ID_GOTO_NEXT_KEY:
        cursor = *edges.next;
        break;
    case ui::ID_CURSOR_POSITION:
        // Cancelled: the cursor stays (and comes back from where the dialog previewed).
        cursor = RunCursorPositionDialog(c, e).value_or(c);
        break;
    default:
        break;
    }
    // The area is written for cursor commands too, with the values read above, so one path serves
    // both kinds of command.
    m_TrackControl.SetWorkArea(ws, we);
    m_TrackControl.Invalidate(FALSE);
    OnWorkAreaChanged();
    // Runs even when the cursor is unchanged, because a cancelled position dialog may have left it
    // on a previewed frame.
    SetCursorPosition(this, 2, cursor);
    const bool centre = id == ui::ID_GOTO_PREVIOUS_KEY || id == ui::ID_GOTO_NEXT_KEY ||
                        id == ui::ID_CURSOR_POSITION;
    // Jumps and the dialog scroll with mode 0 whether or not the cursor moved. Plain steps use
    // mode 1 and only after a real move, so work-area commands leave the view alone.
    if (centre)
        ScrollCursorIntoView(0);
    else if (cursor != c)
        ScrollCursorIntoView(1);
    return true;
}

// Reads the cursor back from the track control, so callers set the position first. The mode is
// passed on to the range calculation.
void CTimeLineManager::ScrollCursorIntoView(int mode) {
    {
        // Visibility is judged in pixels, with the cursor's track position held against the track
        // area, while the scroll range below is worked out from timeline positions.
        const RECT col = m_TrackControl.GetTrackArea();
        const bool inView =
            IsTimeCursorInView(m_TrackControl.PositionToTrack(m_TrackControl.GetTimeLinePosition()),
                               col.left, col.right, wk::Dpi().x);
        const TScrollRange r = ComputeCursorScrollRange(
            inView, m_TrackControl.GetTimeLinePosition(), m_TrackControl.GetTimeLineMin(),
            m_TrackControl.GetTimeLineMax(), m_TrackControl.GetViewPortMin(),
            m_TrackControl.GetViewPortMax(), mode);
        if (r.scroll)
            SetViewPort(r.start, r.end, true, false);
    }
}

// Gathers candidate frames into one unsorted list and lets FindNeighbourEdges pick those around
// the cursor. Either side of the result may be empty, so the caller supplies the fallback.
TNeighbourEdges CTimeLineManager::FindCursorEdges(UINT id, int cursor) {
    std::vector<int> edges;
    const bool backwards =
        id == ui::ID_GOTO_PREVIOUS_KEY || id == ui::ID_WORK_AREA_START_TO_PREVIOUS_EDGE;
    if (!Model().moveMapMode) {
        // With blocks selected the markers are left out of the search; without a selection they
        // compete with the block edges.
        const bool anySelected = m_TrackControl.GetSelectedBlocks()->GetCount() > 0;
        edges = CollectBlockEdges(*m_TrackControl.GetRecords(), anySelected);
        if (!anySelected) {
            const TNeighbourEdges marks = NeighbourMarkerEdges(cursor);
            for (const auto& m : {marks.previous, marks.next})
                if (m)
                    edges.push_back(*m);
        }
        return FindNeighbourEdges(edges, cursor);
    }
    // A movement map: the paths' ends, and where the path that holds the cursor changes its
    // points' kind.
    bool inside = false;
    CObjectsContainer* container = GetContainer();
    // Without a container the loop does not run and the markers alone decide.
    for (int i = 0; container && i < container->GetSize(); ++i) {
        CBaseObject* o = container->GetObjectAt(i);
        if (!o || !o->HasKindFlag(kObjMovementPath))
            continue;
        const int s = o->GetStartTime(), end = s + o->GetDuration();
        edges.push_back(s);
        edges.push_back(end);
        // The end that counts as inside depends on the direction. For a path from 100 to 200 with
        // the cursor at 200, going back treats the path as holding the cursor, so its inner
        // changes can be reached; going forward does not, and a path starting at 200 holds it
        // instead.
        const bool holds = backwards ? s < cursor && cursor <= end : s <= cursor && cursor < end;
        // Only the first path found to hold the cursor adds its inner changes; later ones add just
        // their two ends.
        if (inside || !holds)
            continue;
        inside = true;
        for (CBaseObject* child : o->GetChildren().GetObjects()) {
            auto* points = dynamic_cast<project::ITrajectoryPoints*>(child);
            if (!child || !child->IsClassId(kClassMoveEffectEx) || !points)
                continue;
            // One entry per point record, in record order.
            std::vector<std::uint8_t> flags(points->GetPointRecordCount());
            for (std::size_t k = 0; k < flags.size(); ++k)
                flags[k] = points->GetPointRecordType(k);
            // The flags are placed from the path object's start but over the child's own duration.
            // The break then limits the search to the first matching child.
            AddTrajectoryFlagEdges(flags, s, child->GetDuration(), &edges);
            break;
        }
    }
    const TNeighbourEdges marks = NeighbourMarkerEdges(cursor);
    for (const auto& m : {marks.previous, marks.next})
        if (m)
            edges.push_back(*m);
    return FindNeighbourEdges(edges, cursor);
}

TNeighbourEdges CTimeLineManager::NeighbourMarkerEdges(int cursor) {
    // The timeline's markers; the scene-end mark is not one of them.
    std::vector<int> marks;
    wk::TrackMarkers& markers = *m_TrackControl.GetMarkers();
    for (int i = 0; i < markers.GetCount(); ++i)
        if (markers.GetAt(i) != m_pSceneEndMarker)
            marks.push_back(markers.GetAt(i)->GetPosition());
    return FindNeighbourEdges(marks, cursor);
}

// The key editor's manager passes the request to its linked timeline manager, which owns the
// cursor being moved. Without that link it carries on with its own track control.
void CTimeLineManager::MoveCursorToKeyPoint(CBaseObject* object, CBaseParameter* parameter,
                                            UINT command) {
    if (!m_bTimelineMode && m_pTimeLineManager) {
        m_pTimeLineManager->MoveCursorToKeyPoint(object, parameter, command);
        return;
    }
    CObjectsContainer* container = GetContainer();
    if (!container || !Model().scene || !object || !parameter)
        return;
    FlushDeferredActions();
    // The key view is opened after the pending actions have run, so the positions include their
    // changes.
    CKeyView keys(parameter);
    std::vector<double> positions;
    for (int i = 0; i < keys.Count(); ++i)
        positions.push_back(keys.Position(i));
    // The object's frames in the opened level.
    const int start = int(object->GetAbsoluteStartTime()) - GetOpenedLevelStart();
    // The start is relative to the opened level, as the container's local time is: an absolute
    // start of 500 in a level opened at 200 gives 300. Any command other than ID_GOTO_NEXT_KEY
    // searches backwards.
    const int cursor = KeyPointCursorTarget(
        positions, parameter->GetChangingMode(), start, object->GetDuration(),
        object->GetKeyFrameSpan(), container->GetLocalTime(), command == ui::ID_GOTO_NEXT_KEY);
    m_TrackControl.Invalidate(FALSE);
    OnWorkAreaChanged();
    SetCursorPosition(this, 2, cursor);
    ScrollCursorIntoView(0);
}

// The order of the tests matters: Ctrl with Shift must come before Shift alone, or zooming would
// resize rows. Ctrl alone has no branch and goes on to the Z test and the scrolling.
void CTimeLineManager::OnTrackMouseWheel(UINT flags, short delta) {
    if (!m_bTimelineMode)
        return;
    const bool ctrl = (flags & wk::MK_CONTROL) != 0, shift = (flags & wk::MK_SHIFT) != 0;
    if (ctrl && shift) {
        OnZoomOrWorkAreaCommand(delta >= 120 ? 7001 : 7002);
        return;
    }
    CMyTrackControl& t = m_TrackControl;
    if (shift) {
        bool changed = false;
        auto* rows = t.GetSelectedRows();
        const int dpi = std::max(1, wk::Dpi().y);
        for (int i = 0; rows && i < rows->GetCount(); ++i) {
            auto* record = dynamic_cast<CMyReportRecord*>(rows->GetAt(i)->GetRecord());
            CLayerObject* layer = record ? record->GetLayer() : nullptr;
            if (!layer)
                continue;
            // A stored height of 0 counts as 20, the lower limit below.
            const int old = layer->GetLayerHeight() == 0 ? 20 : layer->GetLayerHeight();
            // A wheel delta of 120 changes the height by 2: 60 becomes 58, and a delta of -120
            // makes it 62. At 20 a further positive delta has no effect.
            const int height = std::clamp(old - delta / 60, 20, 256);
            layer->SetLayerHeight(height);
            // The layer keeps its height in units of 96 DPI and only the row is scaled: 40 at 144
            // DPI gives a row of 60.
            record->SetRowHeight(height * dpi / 96);
            changed = true;
        }
        if (changed)
            t.AdjustLayout();
        t.RedrawControl();
        return;
    }
    // A negative key state means the key is held down.
    if (wk::GetKeyState('Z') < 0) {
        OnZoomOrWorkAreaCommand(delta >= 120 ? 7001 : 7002);
        return;
    }
    const ui::TViewRange r =
        ui::WheelScrollRange({int(t.GetViewPortMin()), int(t.GetViewPortMax())}, t.GetTimeLineMin(),
                             t.GetTimeLineMax(), delta);
    t.SetViewPort(r.start, r.end);
}

namespace {

// An edit box keeps the keys typed into it: a plain edit (the ruler's time edit among them) or
// the edit of a bar's control.
bool IsEditWindow(wk::HWND h) {
    if (!h)
        return false;
    // Two tests are needed: the first finds edits wrapped by an Edit object, the second recognises
    // others by their window class.
    if (dynamic_cast<wk::Edit*>(wk::Wnd::FromHandle(h)))
        return true;
    const wk::WindowData* d = wk::FindWindowData(h);
    return d && d->className == wk::kEditClass;
}

} // namespace

// Offers a key in a fixed order: a focused edit box, the command bars' shortcuts, the main
// window's shortcuts, then the dialog. TRUE means the message was consumed.
BOOL CTimeLineManager::PreTranslateMessage(wk::MSG* msg) {
    using namespace wk;
    // Ctrl ends the Shift-click range of the ruler.
    if (m_bAnchorActive && GetKeyState(VK_CONTROL) < 0)
        m_bAnchorActive = false;
    App* app = App::Get();
    const HWND focus = app ? app->GetFocus() : 0;
    const bool key = msg->message >= WM_KEYDOWN && msg->message <= 0x109;
    if (key) {
        const int vk = int(msg->wParam);
        // Tab, Return and Escape go on to the shortcut and dialog handling even from an edit box.
        // For other keys FALSE leaves the message to the edit, so typing a letter cannot start a
        // command.
        if (vk != VK_TAB && vk != VK_RETURN && vk != VK_ESCAPE && IsEditWindow(focus))
            return FALSE;
    }
    if (m_pCommandBars && m_pScene->HasCanvas()) {
        // The range also ends when the focus leaves the tracks.
        if (m_bAnchorActive && focus != m_TrackControl.GetSafeHwnd())
            m_bAnchorActive = false;
        // Keys typed on the canvas are the canvas's.
        if (key && !m_pScene->IsCanvasWindow(focus) &&
            (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) {
            BYTE modifiers = 0;
            if (GetKeyState(VK_CONTROL) < 0)
                modifiers |= FCONTROL;
            if (GetKeyState(VK_SHIFT) < 0)
                modifiers |= FSHIFT;
            if (GetKeyState(VK_MENU) < 0)
                modifiers |= FALT;
            // Only key-down messages get here, so the matching character and key-up messages do
            // not run the command again. A result of 0 means no shortcut matched, and the key goes
            // on to the main window.
            if (const UINT command = m_pCommandBars->GetShortcutManager().TranslateKey(
                    UINT(msg->wParam), modifiers)) {
                // The command runs to its end before TRUE is returned, and the key is then not
                // dispatched any further.
                SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
                return TRUE;
            }
        }
    }
    if (key && m_pMain->TranslateShortcut(*msg))
        return TRUE;
    return Dialog::PreTranslateMessage(msg);
}

} // namespace qc::timeline
