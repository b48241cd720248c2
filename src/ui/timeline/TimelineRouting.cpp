// The commands the timeline window hands on to the canvas editor, the scene window and the editor
// context, the cutting and cursor-to-block commands, and the states of the commands it passes on:
// the canvas editor decides them while the timeline may edit (nothing plays, is built or keeps
// the editor busy), otherwise they are disabled.

#include <algorithm>
#include <iterator>

#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "platform/window/core/CommandBars.h"
#include "ui/commands/CommandIds.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/TimelineFinders.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::timeline {
namespace {

template <std::size_t N> bool Contains(const UINT (&ids)[N], UINT id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Commands whose state the canvas editor decides while the timeline may edit: layers and
// alignment, preview and the resource commands, the edit commands, grouping and linking, the
// object commands, the timeline-window and cursor-to-block items, quick styles, the effects.
// clang-format off
constexpr UINT kCanvasRuled[] = {
    ui::ID_ADD_LAYER, ui::ID_INSERT_LAYER, ui::ID_RENAME_LAYER, ui::ID_LAYOUT_LEFT_ALIGN,
    ui::ID_LAYOUT_RIGHT_ALIGN, ui::ID_LAYOUT_TOP_ALIGN, ui::ID_LAYOUT_BOTTOM_ALIGN,
    ui::ID_LAYOUT_MAKE_SAME_SIZE, ui::ID_LAYOUT_UP, ui::ID_LAYOUT_DOWN, ui::ID_LAYOUT_FRONT,
    ui::ID_LAYOUT_BOTTOM, ui::ID_PROPERTIES, ui::ID_LAYOUT_HCENTER_ALIGN,
    ui::ID_LAYOUT_VCENTER_ALIGN, ui::ID_LAYOUT_ALIGN_MODE, ui::ID_LAYOUT_MAKE_SAME_POS_SIZE,
    ui::ID_LAYOUT_MAKE_SAME_WIDTH, ui::ID_LAYOUT_MAKE_SAME_HEIGHT, ui::ID_PREVIEW_OBJECTS,
    ui::ID_PREVIEW_IN_SOURCES, ui::ID_RESOURCES_WINDOW, ui::ID_OBJECTS_EXPLORER, ui::ID_BROWSE2,
    ui::ID_STANDARD_UNDO, ui::ID_STANDARD_REDO, ui::ID_STANDARD_CUT, ui::ID_STANDARD_COPY,
    ui::ID_STANDARD_PASTE, ui::ID_STANDARD_DELETE, ui::ID_STANDARD_SELECTALL,
    ui::ID_DELETE_TIME_AREA, ui::ID_INSERT_TIME_AREA, ui::ID_LAYOUT_GROUPING_GROUPOBJECTS,
    ui::ID_LAYOUT_GROUPING_UNGROUPOBJECTS, ui::ID_LAYOUT_GROUPING_LINKOBJECTS,
    ui::ID_LAYOUT_GROUPING_UNLINKOBJECTS, ui::ID_DUPLICATE, ui::ID_CUTTINGANDSPLITTING,
    ui::ID_CONVERTTOSPRITE, ui::ID_CONVERT_TO_MOVEMENT_PATH, ui::ID_WITHIN_OBJECTS_RESOLUTION,
    ui::ID_SAME_SIZE_AS_PARENT, ui::ID_SET_THE_ORIGINAL_SIZE, ui::ID_CROPPING,
    ui::ID_SET_WIDTH_BY_ASPECT, ui::ID_SET_HEIGHT_BY_ASPECT, ui::ID_CANCEL_CROPPING,
    ui::ID_AUTO_CROPPING, ui::ID_CREATE_MOVEMENT_MAP, ui::ID_TEXT_2SHAPE, ui::ID_TEXT_2CURVE,
    ui::ID_TEXT_2TPOINT, ui::ID_TEXT_2TEXT, ui::ID_IMPORT_GOPRO_TELEMETRY, ui::ID_TIMELINE_WINDOW,
    ui::ID_CURSOR_TO_BLOCK_START, ui::ID_CURSOR_TO_BLOCK_END, ui::ID_QUICKSTYLES_TOOL,
};
// clang-format on

bool IsCanvasRuled(UINT id) {
    return Contains(kCanvasRuled, id) || ui::IsEffectMenuCommand(id);
}

// The canvas editor's commands with the same id.
// clang-format off
constexpr UINT kCanvasCommands[] = {
    ui::ID_STANDARD_CUT, ui::ID_STANDARD_COPY, ui::ID_STANDARD_DELETE, ui::ID_OBJECTS_EXPLORER,
    ui::ID_DUPLICATE, ui::ID_CUTTINGANDSPLITTING, ui::ID_CONVERTTOSPRITE,
    ui::ID_CONVERT_TO_MOVEMENT_PATH, ui::ID_WITHIN_OBJECTS_RESOLUTION, ui::ID_CROPPING,
    ui::ID_CANCEL_CROPPING, ui::ID_AUTO_CROPPING, ui::ID_CREATE_MOVEMENT_MAP, ui::ID_TEXT_2SHAPE,
    ui::ID_TEXT_2CURVE, ui::ID_TEXT_2TPOINT, ui::ID_TEXT_2TEXT, ui::ID_IMPORT_GOPRO_TELEMETRY,
    ui::ID_TIMELINE_WINDOW, ui::ID_OPEN_LEVEL, ui::ID_SUBTITLES2TEXT,
};
// clang-format on

bool IsCanvasCommand(UINT id) {
    return Contains(kCanvasCommands, id);
}

bool IsCuttingCommand(UINT id) {
    return id == ui::ID_CUTTING || id == ui::ID_SPLITTING ||
           (id >= ui::ID_CUTTING_START && id <= ui::ID_CUT_OUT_CONTENT);
}

constexpr UINT kCutFragment = ui::ID_CUTTING;
constexpr UINT kMessageSelectBlocks = 24050;
constexpr UINT kOpenLevel = ui::ID_OPEN_LEVEL;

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
    // A command of the objects' context menu the timeline runs itself.
    if (TimelineMenuRows({}).Run(id, ui::CommandWindow::Timeline))
        return true;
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
    case ui::ID_RESOURCES_WINDOW:
        ops.RevealSelectedResources();
        return true;
    case ui::ID_BROWSE2:
        ops.ShowSelectedSourceFiles();
        return true;
    case ui::ID_STANDARD_UNDO:
        OnUndo();
        return true;
    case ui::ID_TIMELINE_DELETE:
        // The Delete key: the canvas editor's delete.
        m_pScene->CanvasCommand(ui::ID_STANDARD_DELETE);
        return true;
    case ui::ID_STANDARD_CREATESCREENSHOT:
        m_pCutting->CreateScreenshot();
        return true;
    case ui::ID_LAYOUT_GROUPING_GROUPOBJECTS:
    case ui::ID_LAYOUT_GROUPING_UNGROUPOBJECTS:
    case ui::ID_LAYOUT_GROUPING_LINKOBJECTS:
    case ui::ID_LAYOUT_GROUPING_UNLINKOBJECTS:
        m_pScene->SceneCommand(id);
        return true;
    case ui::ID_SYNCH_WITH_KEY_EDITOR:
        OnKeyEditorWorkArea();
        return true;
    case ui::ID_CURSOR_TO_BLOCK_START:
        OnCursorToBlockStart();
        return true;
    case ui::ID_CURSOR_TO_BLOCK_END:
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
    if (id == ui::ID_SPLITTING)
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
    if (id == ui::ID_QUICKSTYLES_TOOL) {
        OnUpdateQuickStyles(ui);
        return true;
    }
    if (id == kOpenLevel) {
        if (m_pScene->IsPlaying() || m_pScene->IsBuilding() || Model().moveMapMode ||
            !m_pScene->UpdateCanvasCommand(ui))
            ui->Enable(FALSE);
        return true;
    }
    if (id >= ui::ID_CURSOR_NEXT_FRAME && id <= ui::ID_CURSOR_POSITION) {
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
