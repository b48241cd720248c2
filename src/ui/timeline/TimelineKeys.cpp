// The timeline's cursor and work-area keys and the keyboard routing of its shortcuts.

#include <algorithm>
#include <cmath>

#include "model/container/ObjectsContainer.h"
#include "model/project/Project.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/DpiScale.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/KeyEditorRules.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/TimelineFinders.h"

namespace qc::timeline {

int CTimeLineManager::SecondFrames() const {
    const TimelineModel m = Model();
    const double rate = m.project ? m.project->GetFrameRate() : m_TimeCodeFormat.frameRate;
    const long long r = (long long)(rate * 1000.0);
    return std::max(1, int(r / 1000 + (r % 1000 != 0 ? 1 : 0)));
}

bool CTimeLineManager::OnCursorKeyCommand(UINT id) {
    // The cursor buttons step like their keys.
    switch (id) {
    case 7016:
        id = 34989;
        break;
    case 7017:
        id = 34988;
        break;
    case 7018:
        id = 34986;
        break;
    case 7019:
        id = 34987;
        break;
    default:
        break;
    }
    if (id < 34986 || id > 34999 || !m_bTimelineMode)
        return false;
    FlushDeferredActions();
    CObjectsContainer* container = GetContainer();
    if (!container || !Model().scene)
        return true;
    if (id == 34998 || id == 34999)
        return OnZoomOrWorkAreaCommand(id == 34998 ? 7001 : 7002);
    const int c = container->GetLocalTime();
    const int e = LevelDuration();
    const int s = SecondFrames();
    int cursor = c;
    int ws = m_TrackControl.GetWorkAreaMin(), we = m_TrackControl.GetWorkAreaMax();
    const auto back = [](int v, int by) { return v - by < 1 ? 0 : v - by; };
    switch (id) {
    case 34986:
        cursor = std::min(c + 1, e);
        break;
    case 34987:
        cursor = std::min(c + s, e);
        break;
    case 34988:
        cursor = back(c, 1);
        break;
    case 34989:
        cursor = back(c, s);
        break;
    case 34990:
        we = std::min(we + 1, e);
        break;
    case 34991:
        we = std::min(we + s, e);
        break;
    case 34992:
        ws = back(ws, 1);
        break;
    case 34993:
        ws = back(ws, s);
        break;
    case 34994:
        ws = 0;
        break;
    case 34995:
        we = e;
        break;
    case 34996:
        cursor = 0;
        break;
    case 34997:
        cursor = e;
        break;
    default:
        break;
    }
    m_TrackControl.SetWorkArea(ws, we);
    m_TrackControl.Invalidate(FALSE);
    OnWorkAreaChanged();
    SetCursorPosition(this, 2, cursor);
    if (cursor != c) {
        const RECT col = m_TrackControl.GetTrackArea();
        const bool inView =
            IsTimeCursorInView(m_TrackControl.PositionToTrack(m_TrackControl.GetTimeLinePosition()),
                               col.left, col.right, wk::Dpi().x);
        const TScrollRange r = ComputeCursorScrollRange(
            inView, m_TrackControl.GetTimeLinePosition(), m_TrackControl.GetTimeLineMin(),
            m_TrackControl.GetTimeLineMax(), m_TrackControl.GetViewPortMin(),
            m_TrackControl.GetViewPortMax(), 1);
        if (r.scroll)
            SetViewPort(r.start, r.end, true, false);
    }
    return true;
}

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
            const int old = layer->GetLayerHeight() == 0 ? 20 : layer->GetLayerHeight();
            const int height = std::clamp(old - delta / 60, 20, 256);
            layer->SetLayerHeight(height);
            record->SetRowHeight(height * dpi / 96);
            changed = true;
        }
        if (changed)
            t.AdjustLayout();
        t.RedrawControl();
        return;
    }
    if (wk::GetKeyState('Z') < 0) {
        OnZoomOrWorkAreaCommand(delta >= 120 ? 7001 : 7002);
        return;
    }
    const ui::TViewRange r =
        ui::WheelScrollRange({int(t.GetViewPortMin()), int(t.GetViewPortMax())}, t.GetTimeLineMin(),
                             t.GetTimeLineMax(), delta);
    t.SetViewPort(r.start, r.end);
}

BOOL CTimeLineManager::PreTranslateMessage(wk::MSG* msg) {
    using namespace wk;
    if (msg->message >= WM_KEYDOWN && msg->message <= 0x109) {
        const int key = int(msg->wParam);
        App* app = App::Get();
        const HWND focus = app ? app->GetFocus() : 0;
        if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE && focus &&
            dynamic_cast<Edit*>(Wnd::FromHandle(focus)))
            return FALSE;
        if (m_pCommandBars && m_bTimelineMode &&
            (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) {
            BYTE modifiers = 0;
            if (GetKeyState(VK_CONTROL) < 0)
                modifiers |= FCONTROL;
            if (GetKeyState(VK_SHIFT) < 0)
                modifiers |= FSHIFT;
            if (GetKeyState(VK_MENU) < 0)
                modifiers |= FALT;
            if (const UINT command =
                    m_pCommandBars->GetShortcutManager().TranslateKey(UINT(key), modifiers)) {
                SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
                return TRUE;
            }
        }
    }
    return Dialog::PreTranslateMessage(msg);
}

} // namespace qc::timeline
