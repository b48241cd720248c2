// The timeline bars' play, work-area, time-mode and preview-quality commands and their states.

#include <algorithm>
#include <climits>

#include "base/langstrings/LanguageManager.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/project/Project.h"
#include "platform/win/Log.h"
#include "platform/window/core/CommandBars.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/KeyEditorRules.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace qc::timeline {
namespace {

// The quality items of the timeline bar's and of the keys bar's "Preview" pop-up: qualities 1 to
// 6, then 0 (the sources' own).
constexpr UINT kTimelineQualities[] = {
    ui::ID_TIMELINE_QUALITY_144P,    ui::ID_TIMELINE_QUALITY_240P, ui::ID_TIMELINE_QUALITY_360P,
    ui::ID_TIMELINE_QUALITY_480P,    ui::ID_TIMELINE_QUALITY_720P, ui::ID_TIMELINE_QUALITY_1080P,
    ui::ID_TIMELINE_QUALITY_ORIGINAL};
// The position in the table carries the meaning, so the order must match the table above: 7202 is
// quality 1, 7207 is quality 6 and 7208 is quality 0.
constexpr UINT kKeysQualities[] = {7202, 7203, 7204, 7205, 7206, 7207, 7208};
constexpr UINT kTimelinePreview = ui::ID_TIMELINE_PREVIEW_QUALITY,
               kKeysPreview = ui::ID_KEYS_PREVIEW_QUALITY;
// Language string used as the preview button's caption when the quality is 0.
constexpr UINT kOriginalString = 20060;

// The quality an item stands for, or -1 when the id is not a quality item.
int QualityOf(UINT id) {
    // The tables are walked through plain pointers, which do not carry their length, so the 7 here
    // must follow the tables' size.
    for (const UINT* table : {kTimelineQualities, kKeysQualities})
        for (int i = 0; i < 7; ++i)
            if (table[i] == id)
                return i == 6 ? 0 : i + 1;
    return -1;
}

// The reverse of QualityOf for one bar's table. A value outside 1 to 6 selects the last item, so
// the index stays within the table.
UINT QualityItem(const UINT* table, int quality) {
    return quality >= 1 && quality <= 6 ? table[quality - 1] : table[6];
}

void LogPlayer(const char* text) {
    ::qc::log::WriteText(::qc::log::Level(4), __FILE__, __LINE__,
                         "CTimeLineManager::OnPlayerControls", text);
}

} // namespace

// Sorts a bar command to its handler and returns whether it was taken. The range tests depend on
// the ids of a group being consecutive, and they come before the switch, so an id inside a range
// never reaches it.
bool CTimeLineManager::OnBarCommand(UINT id) {
    if ((id >= ui::ID_TIMELINE_PLAY && id <= ui::ID_TIMELINE_LOOP) || id == ui::ID_KEYS_PLAY) {
        OnPlayerControls(id);
        return true;
    }
    if ((id >= kTimelinePreview && id <= ui::ID_TIMELINE_QUALITY_ORIGINAL) ||
        (id >= kKeysPreview && id <= 7208)) {
        OnPreviewQuality(id);
        return true;
    }
    switch (id) {
    case ui::ID_TIMELINE_PREVIOUS_SCALE:
        if (m_bTimelineMode)
            OnRestoreView();
        // In the key editor's manager the command is reported as not taken.
        return m_bTimelineMode;
    case ui::ID_TIMELINE_SHOW_TIME_FRAME:
    case ui::ID_KEYS_SHOW_TIME_FRAME:
        ApplyTimeMode(true);
        return true;
    case ui::ID_TIMELINE_SHOW_PROXY:
        OnToggleProxy();
        return true;
    case kVolumeExpandId:
        OnToggleVolumeBar();
        return m_bTimelineMode;
    case ui::ID_TIMELINE_START_WORK_AREA:
    case ui::ID_TIMELINE_MOVE_WORK_AREA:
    case ui::ID_TIMELINE_SET_WORK_AREA:
        OnWorkAreaBarCommand(id);
        // Reported as taken even if the handler finds no scene or no selected object and changes
        // nothing.
        return true;
    default:
        return false;
    }
}

// Commands are dropped while another one is running here or the scene is busy or building.
// m_bPlayerCommand guards against re-entry, since toggling playback may lead back into this
// method.
void CTimeLineManager::OnPlayerControls(UINT id) {
    if (m_bPlayerCommand || m_pScene->IsBusy() || m_pScene->IsBuilding())
        return;
    m_bPlayerCommand = true;
    auto& p = settings::GetAppParams();
    switch (id) {
    case ui::ID_TIMELINE_PLAY:
    case ui::ID_KEYS_PLAY:
        // Leaves through break rather than return, so that the guard is still cleared at the end.
        if (!m_pScene->HasMediaPlayer()) {
            LogPlayer("m_MediaPlayer == nullptr");
            break;
        }
        // The scene window stops a playing scene, or builds the preview and plays it.
        if (!m_pScene->IsPlaying())
            FlushDeferredActions();
        m_pScene->TogglePlayback();
        break;
    case ui::ID_TIMELINE_LOCK_AREA:
        // This and the next two toggles only change the stored setting; mute is also applied to
        // the player at once.
        p.SceneAreaPlay = !p.SceneAreaPlay;
        break;
    case ui::ID_TIMELINE_RETURN_CURSOR:
        p.SceneEndToStart = !p.SceneEndToStart;
        break;
    case ui::ID_TIMELINE_LOOP:
        p.SceneLoopPlay = !p.SceneLoopPlay;
        break;
    case ui::ID_TIMELINE_MUTE:
        p.SceneMutePlay = !p.SceneMutePlay;
        m_pScene->ApplyPlayerAudio(p.SceneVolume, p.SceneMutePlay != 0);
        UpdateMuteButton();
        break;
    default:
        break;
    }
    // Each case must reach this line. A return from inside the switch would leave the flag set and
    // block later player commands.
    m_bPlayerCommand = false;
}

void CTimeLineManager::OnWorkAreaBarCommand(UINT id) {
    if (!m_bTimelineMode || !m_TrackControl.GetSafeHwnd() || !Model().scene)
        return;
    CMyTrackControl& t = m_TrackControl;
    if (id == ui::ID_TIMELINE_SET_WORK_AREA) {
        // The work area spans the selected blocks' objects.
        std::optional<int> lo, hi;
        auto* selected = t.GetSelectedBlocks();
        for (int i = 0; i < selected->GetCount(); ++i) {
            auto* block = dynamic_cast<CMyTrackBlock*>(selected->GetAt(i));
            CBaseObject* o = block ? block->LinkedObject.Get() : nullptr;
            if (!o)
                continue;
            const int s = o->GetStartTime();
            // End times are 64-bit and the work area takes int, so the value is clamped instead of
            // wrapping round.
            const int e = int(std::clamp<std::int64_t>(o->GetEndTime(), INT_MIN, INT_MAX));
            // Widens the span to cover the objects seen so far: 10 to 40 and 30 to 90 give 10 to
            // 90, including any gap between objects.
            lo = lo ? std::min(*lo, s) : s;
            hi = hi ? std::max(*hi, e) : e;
        }
        // Both bounds are set together, so testing one is enough. With no linked object selected
        // the work area stays as it was.
        if (!lo)
            return;
        t.SetWorkArea(*lo, *hi);
        SetWorkArea(*lo, *hi, false);
        UpdateWorkAreaPanes();
    } else {
        // The other two commands work out the new area from the current one, the cursor position
        // and the timeline's maximum.
        const ui::TViewRange area =
            ui::WorkAreaCommand(int(id), {t.GetWorkAreaMin(), t.GetWorkAreaMax()},
                                t.GetTimeLinePosition(), t.GetTimeLineMax());
        t.SetWorkArea(area.start, area.end);
        OnWorkAreaChanged();
        if (id == ui::ID_TIMELINE_MOVE_WORK_AREA)
            RedrawLayerList();
    }
    t.Invalidate(FALSE);
}

void CTimeLineManager::OnToggleProxy() {
    auto& p = settings::GetAppParams();
    p.ShowProxy = !p.ShowProxy;
    // The setting is flipped even without a container; only applying it to objects needs one.
    if (CObjectsContainer* container = GetContainer())
        editor::GetEditorContext().ApplyProxySetting(container, p.ShowProxy != 0, false);
}

// With toggle set it switches between mode 0 and the time code; without it, it only brings an
// active time code in line with the chosen format. The key editor's manager hands the call to the
// timeline's, which passes the resulting mode back below.
void CTimeLineManager::ApplyTimeMode(bool toggle) {
    if (!m_bTimelineMode && m_pTimeLineManager) {
        m_pTimeLineManager->ApplyTimeMode(toggle);
        return;
    }
    // The stored format is shifted by one because 0 is the mode with the time code off: format 0
    // becomes mode 1.
    const int timeCode = settings::GetAppParams().TimeFormat + 1;
    int& mode = m_TimeCodeFormat.mode;
    if (toggle)
        mode = mode > 0 ? 0 : timeCode;
    else if (mode != 0)
        mode = timeCode;
    // The key editor's manager gets the finished mode directly. Calling its ApplyTimeMode would
    // come straight back here through its timeline link.
    if (m_pKeyEditorManager && m_pKeyEditorManager != this) {
        m_pKeyEditorManager->m_TimeCodeFormat.mode = mode;
        for (IKeyEditorWindow* w : m_pKeyEditorManager->GetKeyEditorWindows())
            w->Repaint();
    }
    if (Model().scene)
        UpdatePlaybackPosition(true, m_TrackControl.GetTimeLinePosition(), true);
    if (m_TrackControl.GetSafeHwnd())
        m_TrackControl.RedrawControl();
    if (toggle)
        m_pMain->RefreshPropertyValues();
}

void CTimeLineManager::OnPreviewQuality(UINT id) {
    project::CProject* project = Model().project;
    if (!project)
        return;
    // The button itself starts the preview and its items only store a quality. An id within the
    // range but in neither table gives -1 and changes nothing.
    if (id == kTimelinePreview || id == kKeysPreview)
        m_pMain->RunPreview();
    else if (const int quality = QualityOf(id); quality >= 0)
        project->SetPreviewQuality(quality);
    if (m_pCommandBars)
        m_pCommandBars->RecalcFrameLayout();
}

// Sets the state of the preview buttons and quality items of both bars, and returns false for
// other ids so that they can be handled elsewhere.
bool CTimeLineManager::OnUpdatePreviewQuality(wk::CmdUI* ui) {
    const UINT id = ui->m_nID;
    const bool preview = id == kTimelinePreview || id == kKeysPreview;
    const int itemQuality = QualityOf(id);
    if (!preview && itemQuality < 0)
        return false;
    // Disables the control and leaves before the check mark and caption are touched, so both keep
    // their last state during playback or building.
    if (m_pScene->IsPlaying() || m_pScene->IsBuilding() || m_pScene->IsBusy()) {
        ui->Enable(FALSE);
        return true;
    }
    const project::CProject* project = Model().project;
    if (!project) {
        ui->Enable(TRUE);
        return true;
    }
    const int quality = project->Values().previewQuality;
    ui->Enable(!project->GetScenes().empty());
    if (!preview) {
        // Both bars are compared with the same project value, so their marks agree.
        ui->SetCheck(itemQuality == quality ? 1 : 0);
        return true;
    }
    // The button shows the caption of the marked item of its own bar (else of the other).
    std::string caption;
    if (quality == 0) {
        caption = base::CLanguageManager::Instance().GetStringById(kOriginalString, "Original");
    } else if (m_pCommandBars) {
        const UINT* own = id == kTimelinePreview ? kTimelineQualities : kKeysQualities;
        const UINT* other = id == kTimelinePreview ? kKeysQualities : kTimelineQualities;
        // The button's own bar is searched first. The first item found ends the search, even if
        // its caption is empty.
        for (const UINT* table : {own, other})
            if (wk::BarControl* item = m_pCommandBars->FindControl(QualityItem(table, quality))) {
                caption = item->GetCaption();
                break;
            }
    }
    // An empty caption keeps the current text, and an equal one is not set again, which spares
    // needless changes when the state is updated repeatedly.
    if (!caption.empty() && ui->m_pControl && ui->m_pControl->GetCaption() != caption)
        ui->m_pControl->SetCaption(caption);
    return true;
}

} // namespace qc::timeline
