// The commands the timeline window hands on to the canvas editor, the scene window and the editor
// context, the cutting and cursor-to-block commands, and the states of the commands it passes on:
// the canvas editor decides them while the timeline may edit (nothing plays, is built or keeps
// the editor busy), otherwise they are disabled.

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "platform/window/core/CommandBars.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/TimelineFinders.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::timeline {
namespace {

using Ranges = std::initializer_list<std::pair<UINT, UINT>>;

bool InAny(UINT id, Ranges ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [id](const auto& r) { return id >= r.first && id <= r.second; });
}

// Commands whose state the canvas editor decides while the timeline may edit: layers and
// alignment, preview and the resource commands, the edit commands, grouping and linking, the
// object commands, the timeline-window and cursor-to-block items, quick styles, the effects.
bool IsCanvasRuled(UINT id) {
    return InAny(id,
                 {{22001, 22003}, {22073, 22082}, {22097, 22098}, {22105, 22106}, {22108, 22109},
                  {22024, 22028}, {22060, 22068}, {22083, 22084}, {24500, 24501}, {24602, 24603},
                  {24606, 24607}, {24612, 24612}, {26050, 26050}, {26224, 26224}, {26226, 26228},
                  {35592, 35593}, {35660, 35660}, {35704, 35707}, {35759, 35759}, {34983, 34985},
                  {22260, 22260}}) ||
           ui::IsEffectMenuCommand(id);
}

// The canvas editor's commands with the same id.
bool IsCanvasCommand(UINT id) {
    return InAny(id, {{22062, 22063},
                      {22065, 22065},
                      {22027, 22027},
                      {24602, 24603},
                      {24606, 24607},
                      {24612, 24612},
                      {26226, 26226},
                      {35592, 35593},
                      {35660, 35660},
                      {35704, 35707},
                      {35759, 35759},
                      {34983, 34983},
                      {35534, 35534},
                      {35697, 35697}});
}

bool IsCuttingCommand(UINT id) {
    return id == 24604 || id == 24605 || (id >= 24609 && id <= 24611);
}

constexpr UINT kCutFragment = 24604;
constexpr UINT kMessageSelectBlocks = 24050;
constexpr UINT kOpenLevel = 35534;

} // namespace

// ---- the editor context's defaults --------------------------------------------------------------

void IEditorCuttingPort::RunCuttingCommand(unsigned id) {
    editor::GetEditorContext().RunCuttingCommand(int(id));
}

void IEditorCuttingPort::SplitAtCursor() {
    editor::GetEditorContext().SplitIntoParts();
}

void IEditorCuttingPort::CreateScreenshot() {
    editor::GetEditorContext().CreateScreenshot({false, false});
}

// ---- commands -----------------------------------------------------------------------------------

bool CTimeLineManager::OnRoutedCommand(UINT id) {
    if (IsCuttingCommand(id)) {
        OnCutCommand(id);
        return true;
    }
    if (IsCanvasCommand(id)) {
        m_pScene->CanvasCommand(id);
        return true;
    }
    editor::IEditorOperations& ops = editor::GetEditorContext().Ops();
    switch (id) {
    case 22026:
        ops.RevealSelectedResources();
        return true;
    case 22028:
        ops.ShowSelectedSourceFiles();
        return true;
    case 22060:
        OnUndo();
        return true;
    case 35000:
        // The Delete key: the canvas editor's delete.
        m_pScene->CanvasCommand(22065);
        return true;
    case 22069:
        m_pCutting->CreateScreenshot();
        return true;
    case 22083:
    case 22084:
    case 24500:
    case 24501:
        m_pScene->SceneCommand(id);
        return true;
    case 34767:
        OnKeyEditorWorkArea();
        return true;
    case 34984:
        OnCursorToBlockStart();
        return true;
    case 34985:
        OnCursorToBlockEnd();
        return true;
    default:
        return false;
    }
}

void CTimeLineManager::OnUndo() {
    m_pScene->Undo();
}

void CTimeLineManager::OnCutCommand(UINT id) {
    if (m_TrackControl.GetSelectedBlocks()->GetCount() == 0) {
        m_pMain->MessageBoxId(kMessageSelectBlocks, 0x101);
        return;
    }
    // The operations read the objects: blocks dragged a moment ago are written back first.
    FlushDeferredActions();
    if (id == 24605)
        m_pCutting->SplitAtCursor();
    else
        m_pCutting->RunCuttingCommand(id);
}

void CTimeLineManager::OnCursorToBlockStart() {
    MoveCursorToSelectedBlock(false);
}

void CTimeLineManager::OnCursorToBlockEnd() {
    MoveCursorToSelectedBlock(true);
}

void CTimeLineManager::MoveCursorToSelectedBlock(bool end) {
    wk::TrackSelectedBlocks& selected = *m_TrackControl.GetSelectedBlocks();
    if (!m_bTimelineMode || selected.GetCount() != 1)
        return;
    FlushDeferredActions();
    CBaseObject* object = GetFirstSelectedObject(selected, nullptr);
    if (!object || !Model().scene)
        return;
    // The object's frames in the opened level.
    const int start = int(object->GetAbsoluteStartTime()) - GetOpenedLevelStart();
    SetCursorPosition(this, 2, end ? start + object->GetDuration() : start);
    ScrollCursorIntoView(0);
    m_TrackControl.RedrawControl();
}

void CTimeLineManager::OnKeyEditorWorkArea() {
    IKeyEditorPage* page = GetKeyEditorPage();
    const std::optional<std::pair<int, int>> area = page ? page->GetPageWorkArea() : std::nullopt;
    if (!m_bTimelineMode || !Model().scene || !area || !m_TrackControl.GetSafeHwnd())
        return;
    // Page frames to absolute frames, then to the opened level's.
    const int origin = page->GetTimeOrigin(), level = GetOpenedLevelStart();
    const int start = area->first + origin - level, end = area->second + origin - level;
    m_TrackControl.SetWorkArea(start, end);
    SetWorkArea(start, end, false);
    UpdateWorkAreaPanes();
    m_TrackControl.Invalidate(FALSE);
}

// ---- states -------------------------------------------------------------------------------------

void CTimeLineManager::OnUpdateQuickStyles(wk::CmdUI* ui) {
    if (!CanEditFromTimeline() || !m_pScene->UpdateCanvasCommand(ui))
        ui->Enable(FALSE);
}

bool CTimeLineManager::OnUpdateRoutedCommand(wk::CmdUI* ui) {
    const UINT id = ui->m_nID;
    if (id == kCutFragment && ui->m_pControl) {
        // The split button's pop-up: the cutting menu, once.
        wk::CommandBar* popup = ui->m_pControl->GetCommandBar();
        if (!popup || popup->GetControlCount() == 0) {
            popup = ui->m_pControl->CreatePopupBar();
            if (std::optional<wk::Menu> menu = ui::LoadMenuResource(kCutFragment))
                if (wk::Menu* items = menu->GetSubMenu(0))
                    popup->LoadMenu(*items);
        }
        // Its state is the window's rule for the cutting commands.
        return false;
    }
    if (id == 22260) {
        OnUpdateQuickStyles(ui);
        return true;
    }
    if (id == kOpenLevel) {
        if (m_pScene->IsPlaying() || m_pScene->IsBuilding() || Model().moveMapMode ||
            !m_pScene->UpdateCanvasCommand(ui))
            ui->Enable(FALSE);
        return true;
    }
    if (id >= 34986 && id <= 35007) {
        ui->Enable(CanEditFromTimeline());
        return true;
    }
    if (!IsCanvasRuled(id))
        return false;
    if (!CanEditFromTimeline() || !m_pScene->UpdateCanvasCommand(ui))
        ui->Enable(FALSE);
    return true;
}

} // namespace qc::timeline
