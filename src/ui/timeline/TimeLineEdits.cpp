// The timeline manager's edits from the tracks: blocks written back to their objects as they are
// moved, resized and dropped on other rows (one undo step per drag), the temporary layers of a
// drag, the deferred write-back and duration change, marker drags, the selection sync and the
// block commands.
#include <algorithm>
#include <climits>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/MarkerObject.h"
#include "model/objectbase/MixChain.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/win/Log.h"
#include "platform/window/core/DpiScale.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/dialogs/OrderSettings.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/BlockEdits.h"
#include "ui/timelinecore/MixZones.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackControlItem.h"
#include "ui/timelinecore/MyTrackMarker.h"
#include "ui/timelinecore/TimelineFinders.h"

namespace qc::timeline {

using namespace wk;

namespace {

// __FILE__ and __LINE__ expand here, so they point at this helper; the function argument is what
// tells the callers apart in the log.
void LogAt(int level, const char* function, const std::string& text) {
    ::qc::log::WriteText(::qc::log::Level(level), __FILE__, __LINE__, function, text);
}

// Accepts null and answers false, so callers can pass a linked object unchecked.
bool IsPathPoint(const CBaseObject* o) {
    return o && (o->IsClassId(kClassMovePointEffect) || o->IsClassId(kClassMoveMapEffect));
}

bool IsMedia(const CBaseObject* o) {
    return o && (o->HasKindFlag(kObjVideo) || o->HasKindFlag(kObjAudioVisualisation) ||
                 o->IsClassId(kClassAudio));
}

} // namespace

// ---- helpers ------------------------------------------------------------------------------------

CMyTrackBlock* CTimeLineManager::BlockOfKind(const CBaseObject* object, bool key) {
    return FindTrackBlockOfKind(*m_TrackControl.GetRecords(), object, key);
}

// The block commands below hand this to CLayerArrangement as its callback, so that the blocks
// follow the starts it works out. An object without a block of this class is skipped.
void CTimeLineManager::MoveBlockTo(CBaseObject* object, int start) {
    if (auto* block = dynamic_cast<CMyTrackBlock*>(FindTrackBlock(object)))
        block->SetPosition(start);
}

// Without a container no step is taken and nothing reports it; RecordDragUndo therefore compares
// the undo count before and after.
void CTimeLineManager::PushUndo(const std::optional<CUndoInfo>& description) {
    if (CObjectsContainer* c = GetContainer())
        m_pScene->PushUndo(c, description);
}

// The id is queued before the message is posted, so the handler finds it. Without a window it
// stays queued until ShowPendingMessages next runs.
void CTimeLineManager::PostMessageId(UINT id) {
    m_PendingMessages.push_back(id);
    if (GetSafeHwnd())
        PostMessage(kMsgShowPending, 0, 0);
}

void CTimeLineManager::ShowPendingMessages() {
    // The queue is swapped for an empty one before the first box opens. A message box runs its own
    // message loop, and an id queued meanwhile would otherwise change the vector being walked.
    for (UINT id : std::exchange(m_PendingMessages, {}))
        m_pMain->MessageBoxId(id, 0x30);
}

void CTimeLineManager::ArmBlockTimers(int delay, int lo, int hi) {
    // OnBlocksChanged calls this while it holds the same mutex, so the mutex has to be recursive.
    std::lock_guard lock(m_TimelineMutex);
    // A long wait gets an earlier quick timer as well. A delay of 300 with limits 0 and 500 starts
    // the quick timer at 150 and the main one at 300; a delay of 100 starts just the main one. The
    // test uses the delay before it is clamped, so 7000 with limits 50 and 5000 gives 150 and
    // 5000.
    if (delay > 200)
        StartTimer(kTimerQuickBlocks, 150);
    StartTimer(kTimerBlocks, UINT(std::clamp(delay, lo, hi)));
}

void CTimeLineManager::ReleaseDragLists() {
    m_DraggedObjects.clear();
    m_TempLayers.clear();
}

// The drag's undo step, taken before the first placement of the drag changes anything: the rows
// the dragged blocks come from.
void CTimeLineManager::RecordDragUndo() {
    // The flag makes this a single step per drag, however often the hook is called;
    // OnEndDragBlocks and OnDragDone clear it for the next one.
    if (m_bDragUndoRecorded || !m_bTimelineMode || !CanEditFromTimeline() || !Model().scene)
        return;
    auto* list = m_TrackControl.GetDragList();
    if (list->GetCount() == 0)
        return;
    // CUndoInfo gets the address of m_DragRows, so the list must be complete before PushUndo
    // below. Each layer id is entered once, even when several dragged blocks come from the same
    // row.
    m_DragRows.LayerIds.clear();
    for (int i = 0; i < list->GetCount(); ++i) {
        TrackBlock* block = list->GetAt(i) ? list->GetAt(i)->pBlock.Get() : nullptr;
        CMyReportRecord* row =
            block ? FindBlockRecord(*m_TrackControl.GetRecords(), block) : nullptr;
        CLayerObject* layer = row ? row->GetLayer() : nullptr;
        if (layer && std::find(m_DragRows.LayerIds.begin(), m_DragRows.LayerIds.end(),
                               layer->GetObjectId()) == m_DragRows.LayerIds.end())
            m_DragRows.LayerIds.push_back(layer->GetObjectId());
    }
    m_bDragUndoRecorded = true;
    m_DraggedObjects.clear();
    CObjectsContainer* c = GetContainer();
    const int before = c ? c->GetUndoCount() : 0;
    PushUndo(CUndoInfo("Drag track blocks", UNDO_DRAG_TRACK_BLOCKS, &m_DragRows));
    // Remembers the count that belongs to this drag's step: 4 before and 5 after stores 5. If the
    // push added nothing, -1 is stored, and OnDragDone then discards no step. It also discards
    // none when the count has moved on since.
    m_nDragUndoCount = c && c->GetUndoCount() > before ? c->GetUndoCount() : -1;
    // From here on OnTrackBlockChanged sets the flag as soon as a block is written, which is how
    // OnDragDone tells a real drag from a mere press.
    m_bDragChanged = false;
}

// ---- one block changed --------------------------------------------------------------------------

void CTimeLineManager::OnTrackBlockChanged(CMyTrackBlock* block) {
    // Carries one block's new place over to the model: first its times, then its layer if it sits
    // on another row, or else the order within the layer. The scene is told once, at the end,
    // whether the change is visible.
    const TimelineModel m = Model();
    if (!CanEditFromTimeline() || !m_bTimelineMode || !m.scene || !block || !block->LinkedObject)
        return;
    m_bDragChanged = true;
    CObjectsContainer* c = m.scene->GetContainer();
    // The object is taken from a local copy of the link, so changes to the block's own link during
    // the call do not alter which object is handled.
    ObjectRef hold = block->LinkedObject;
    CBaseObject* O = hold.Get();
    // A change that arrives without a recorded drag step takes a plain one here. It must come
    // before WriteBlockToObject, or the step would already hold the new times.
    if (!m_bDragUndoRecorded) {
        m_bDragUndoRecorded = true;
        PushUndo();
        m_DraggedObjects.clear();
    }
    // Objects that may change rows are gathered once each for OnEndDragBlocks, which passes the
    // state of their final layer on to them.
    if (block->CanDragThroughRows() &&
        std::none_of(m_DraggedObjects.begin(), m_DraggedObjects.end(),
                     [O](const ObjectRef& r) { return r.Get() == O; }))
        m_DraggedObjects.push_back(hold);

    MovePointLinks links;
    // Lets WriteBlockToObject look up blocks of other objects through BlockOfKind without knowing
    // the timeline manager.
    links.blockOfKind = [this](const CBaseObject* o, bool key) { return BlockOfKind(o, key); };
    bool visible = WriteBlockToObject(block, O, m.moveMapMode, links);

    if (block->CanDragThroughRows() && c) {
        auto* records = m_TrackControl.GetRecords();
        CMyReportRecord* row = FindBlockRecord(*records, block);
        // R is the layer of the row the block now sits on, Q the layer the model still has for the
        // object. If they differ, the block was dropped on another row and the model must follow.
        CLayerObject* R = row ? row->GetLayer() : nullptr;
        CLayerObject* Q = c->GetLayerOfObject(O);
        if (row && R && R != Q) {
            // The old row is looked up from Q before the move. It is null when the object had no
            // layer, and then there are no old marks to remove.
            CMyReportRecord* old = Q ? FindLayerRow(*records, Q) : nullptr;
            // A missing source layer is logged but does not stop the work: the marks still go to
            // the new row.
            if (MoveObjectToLayer(c, O, R) == kLayerMovedWithoutSource)
                LogAt(5, "CTimeLineManager::OnTrackBlockChanged",
                      "OnTrackBlockChanged: can't find layer: " + std::to_string(O->GetObjectId()));
            if (old)
                old->RemoveObjectMarks(O);
            row->AddObjectMarks(O);
            // Picked up by OnEndDragBlocks, which repaints the canvas and rebuilds the objects
            // pane once for the whole drag and not at each step.
            m_bLayersChanged = true;
            visible = true;
        } else if (block->MarkerType == kBlockKindObject) {
            // The ids are copied before the layer is arranged, so the two orders can be compared.
            // If 7, 9 becomes 9, 7, the layer counts as changed although no object left it.
            const std::vector<std::int32_t> before = Q ? Q->GetObjectIds() : std::vector<int>{};
            if (CLayersCollection* holder = HolderCollection(c, O))
                c->ArrangeObjectsByLayers(holder);
            if (Q && Q->GetObjectIds() != before)
                m_bLayersChanged = true;
            if (TrackItem* item = block->GetItem())
                for (int i = 0; i < item->GetBlockCount(); ++i) {
                    auto* b = dynamic_cast<CMyTrackBlock*>(item->GetBlock(i));
                    // The marks owned by this object lie on the same track item as its block, so
                    // walking that item finds those that must move along.
                    if (!b || b->OwnerObject.Get() != O)
                        continue;
                    // The sync call stands left of the "or" on purpose: with the operands swapped,
                    // a visible that is already true would skip the call and leave the mark where
                    // it was.
                    if (b->MarkerType == kBlockKindMarker)
                        visible = b->SyncObjectMarker(this, true) || visible;
                    else if (b->MarkerType == kBlockKindCutFragment && IsMedia(O))
                        visible = b->SyncCutFragment(this, true) || visible;
                }
        }
    }
    m_pScene->ObjectChanged(O, visible);
}

// ---- selection ----------------------------------------------------------------------------------

void CTimeLineManager::SelectRowsOfSelectedBlocks() {
    // Adds to the row selection without clearing it, so a caller that wants just these rows clears
    // first, as OnBlockSelectionChanged does. A block without a record ends its inner loop at
    // once.
    auto* selected = m_TrackControl.GetSelectedBlocks();
    auto* rows = m_TrackControl.GetRows();
    for (int i = 0; i < selected->GetCount(); ++i) {
        CMyReportRecord* record = FindBlockRecord(*m_TrackControl.GetRecords(), selected->GetAt(i));
        for (int r = 0; record && r < rows->GetCount(); ++r)
            if (rows->GetAt(r)->GetRecord() == record)
                m_TrackControl.GetSelectedRows()->Add(rows->GetAt(r));
    }
}

void CTimeLineManager::SelectRowsOfLayers(const std::vector<CLayerObject*>& layers) {
    // Replaces the row selection. Rows without a layer are passed over, and an empty list leaves
    // no row selected.
    m_TrackControl.GetSelectedRows()->Clear();
    auto* rows = m_TrackControl.GetRows();
    for (int i = 0; i < rows->GetCount(); ++i)
        if (auto* r = dynamic_cast<CMyReportRecord*>(rows->GetAt(i)->GetRecord());
            r && r->GetLayer() &&
            std::find(layers.begin(), layers.end(), r->GetLayer()) != layers.end())
            m_TrackControl.GetSelectedRows()->Add(rows->GetAt(i));
    RedrawLayerList();
}

bool CTimeLineManager::AddLayerRow(CLayerObject* layer, int /*row*/) {
    if (!layer)
        return false;
    // The rows follow the level's layer order, which already holds the layer where it belongs.
    RebuildTimeline();
    // Without a control window no row can be expected, so a missing row still counts as success.
    // With a window it means the layer could not be shown, and the result is false.
    if (!FindLayerRow(*m_TrackControl.GetRecords(), layer))
        return !m_TrackControl.GetSafeHwnd();
    SelectRowsOfLayers({layer});
    return true;
}

void CTimeLineManager::OnBlockSelectionChanged() {
    // The focus is moved before the checks below, so it reaches the track control even when there
    // is no scene to update.
    if (m_TrackControl.GetSafeHwnd() && GetFocus() != &m_TrackControl)
        m_TrackControl.SetFocus();
    const TimelineModel m = Model();
    CObjectsContainer* c = GetContainer();
    if (!m_bTimelineMode || !m.scene || !c)
        return;
    editor::CEditorContext& ctx = editor::GetEditorContext();
    ctx.TimelineHasFocus = 0;
    ctx.TimelineLayerRows = 1;
    ctx.DeleteTimelineLayers = 0;
    // Held until EndUpdate below, so the many selection changes are not shown one by one. An early
    // return added in between would leave the control locked.
    m_TrackControl.BeginUpdate();
    auto* selected = m_TrackControl.GetSelectedBlocks();
    std::vector<CBaseObject*> shown;
    CollectBlockObjects(shown);
    // Groups are gathered in a first pass and applied in a second, because a member may stand in
    // the container before the object that brings its group in.
    std::vector<int> groups;
    // The whole container is walked, not just the shown objects, so that those no longer selected
    // on the tracks lose their selection in the model too.
    for (int i = 0; i < c->GetSize(); ++i) {
        CBaseObject* o = c->GetObjectAt(i);
        if (!o)
            continue;
        const bool on = std::find(shown.begin(), shown.end(), o) != shown.end();
        c->Select(o, on ? 1 : 0);
        // Group numbers start at 1; lower values mean the object has no group and pulls nothing
        // else in.
        if (on && o->GetGroup() >= 1 &&
            std::find(groups.begin(), groups.end(), o->GetGroup()) == groups.end())
            groups.push_back(o->GetGroup());
    }
    UpdatePathTabs();
    m_pMain->UpdatePropertiesWindow(2);
    m_pScene->UpdateRibbonGroups();
    // Selecting one member of a group selects the whole group.
    if (!groups.empty())
        for (int i = 0; i < c->GetSize(); ++i) {
            CBaseObject* o = c->GetObjectAt(i);
            if (!o || std::find(groups.begin(), groups.end(), o->GetGroup()) == groups.end())
                continue;
            c->Select(o, 1);
            if (TrackBlock* b = FindTrackBlock(o))
                selected->Add(b);
        }
    // The rows are derived last, after the group members' blocks have joined the selection, so the
    // rows of those members are selected as well.
    m_TrackControl.GetSelectedRows()->Clear();
    SelectRowsOfSelectedBlocks();
    m_TrackControl.EndUpdate();
    RedrawLayerList();
    m_pScene->RepaintCanvas();
}

// Selects or clears a row's blocks, then brings the selection of the model's objects in line. The
// result is true when a level tab was set for a single object; SelectLayerRow uses it to decide
// whether to cut the tabs back.
bool CTimeLineManager::SelectLayerObjects(CMyReportRecord* row, bool select) {
    CObjectsContainer* c = GetContainer();
    if (!row || !c)
        return false;
    auto* selected = m_TrackControl.GetSelectedBlocks();
    std::vector<int> groups;
    if (TrackItem* item = row->GetTrackItem())
        for (int i = 0; i < item->GetBlockCount(); ++i) {
            auto* b = dynamic_cast<CMyTrackBlock*>(item->GetBlock(i));
            if (!b)
                continue;
            if (b->MarkerType == kBlockKindObject && b->LinkedObject) {
                CBaseObject* o = b->LinkedObject.Get();
                // Points of a movement path are not selected along with their row; a point that
                // was selected before is taken out.
                if (select && !IsPathPoint(o))
                    selected->Add(b);
                else
                    selected->Remove(b);
                if (o->GetGroup() >= 1)
                    groups.push_back(o->GetGroup());
            } else if (!select) {
                // Marks and blocks without an object are cleared with the row, but selecting the
                // row does not add them.
                selected->Remove(b);
            }
        }
    // Collected after the blocks above have changed, so this is the new selection and not the one
    // before the click.
    std::vector<CBaseObject*> objects;
    CollectBlockObjects(objects);
    CBaseObject* level = c->GetActiveObject();
    bool tabSet = false;
    // A tab control without a current tab reports a negative index, which is treated as the first
    // tab, as is a missing window.
    const int cur = std::max(0, m_LevelTabs.GetSafeHwnd() ? m_LevelTabs.GetCurSel() : 0);
    for (int i = 0; i < c->GetSize(); ++i) {
        CBaseObject* o = c->GetObjectAt(i);
        if (!o)
            continue;
        const bool mine = std::find(objects.begin(), objects.end(), o) != objects.end();
        // Motion objects of this row are selected with it even when no selected block stands for
        // them.
        if (mine || (o->HasKindFlag(kObjMotion) && FindLayerRecord(o) == row)) {
            c->Select(o, 1);
            // The next tab is offered for exactly one selected object, and just when it is a
            // direct child of the opened level; with two or more there is no single level to open.
            if (objects.size() == 1 && mine && o->GetParentObject() == level) {
                SetNextLevelTab(o, cur);
                tabSet = true;
            }
        } else {
            const bool grouped =
                std::find(groups.begin(), groups.end(), o->GetGroup()) != groups.end();
            // An object outside the row stays selected only as a member of a group met on the row,
            // and then its block joins the track selection. Everything else is deselected.
            c->Select(o, grouped ? 1 : 0);
            if (grouped)
                if (TrackBlock* b = FindTrackBlock(o))
                    selected->Add(b);
        }
    }
    return tabSet;
}

void CTimeLineManager::SelectLayerRow(CMyReportRecord* row, bool exclusive) {
    if (!row)
        return;
    auto* rows = m_TrackControl.GetRows();
    ReportRow* shown = nullptr;
    // A record need not be displayed, so shown can stay null; the objects are selected all the
    // same and just the row highlight is left out.
    for (int i = 0; i < rows->GetCount(); ++i)
        if (rows->GetAt(i)->GetRecord() == row)
            shown = rows->GetAt(i);
    bool tabSet;
    // An exclusive choice clears rows and blocks first and then selects this row. Otherwise the
    // row selection is taken as it already stands, and the row's blocks are made to match it.
    if (exclusive) {
        m_TrackControl.GetSelectedRows()->Clear();
        m_TrackControl.GetSelectedBlocks()->RemoveAll();
        if (shown)
            m_TrackControl.GetSelectedRows()->Select(shown);
        tabSet = SelectLayerObjects(row, true);
    } else {
        std::vector<CLayerObject*> layers;
        const int n = GetSelectedLayers(&layers);
        const bool on = std::find(layers.begin(), layers.end(), row->GetLayer()) != layers.end();
        // If this row is now the sole selected one, blocks left from an earlier choice on other
        // rows would linger, so they are dropped first.
        if (on && n == 1)
            m_TrackControl.GetSelectedBlocks()->RemoveAll();
        tabSet = SelectLayerObjects(row, on);
    }
    // With no single object to open, the tabs behind the current one no longer belong to the
    // selection: at current tab 1 the count becomes 2.
    if (!tabSet && m_LevelTabs.GetSafeHwnd())
        SetTabCount(m_LevelTabs.GetCurSel() + 1);
    m_pMain->UpdatePropertiesWindow(2);
    m_pScene->UpdateRibbonGroups();
    RedrawLayerList();
    m_pScene->RepaintCanvas();
}

// ---- marker drags -------------------------------------------------------------------------------

namespace {

// The owner may be null; the callers then count the marker's time from zero.
struct FoundMarker {
    CBaseObject* owner = nullptr;
    MarkerRef marker;
};

// Gives nothing when the container or track marker is null, when the track marker has no record,
// or when the search from the active object does not find that record. Callers then leave the
// marker alone.
std::optional<FoundMarker> FindModelMarker(CObjectsContainer* c, CMyTrackMarker* track) {
    if (!c || !track)
        return std::nullopt;
    MarkerRef record = track->LockMarkerRecord();
    if (!record)
        return std::nullopt;
    auto hit = c->GetLayersCollection()->FindMarkerFromObject(c->GetActiveObject(), record);
    if (!hit)
        return std::nullopt;
    return FoundMarker{hit->Owner.Get(), hit->Marker};
}

} // namespace

// With a null record every track marker that has a record is recoloured. With a given one the loop
// stops at the first match.
void CTimeLineManager::RecolorTrackMarkers(TrackControl& track, const CMarkerObject* only) {
    auto* markers = track.GetMarkers();
    for (int i = 0; i < markers->GetCount(); ++i) {
        auto* m = dynamic_cast<CMyTrackMarker*>(markers->GetAt(i));
        // Markers of another class, and those whose record is gone, yield an empty reference and
        // keep their colour.
        MarkerRef record = m ? m->LockMarkerRecord() : MarkerRef();
        if (!record || (only && record.get() != only))
            continue;
        m->SetBackColor(MarkerRecordColor(*record, m_pPalette.get()));
        if (only)
            break;
    }
}

void CTimeLineManager::RefreshMarkerColors() {
    if (!Model().scene)
        return;
    // Markers appear in two places, on the control's own marker list and as blocks on the rows,
    // and both have to be recoloured.
    RecolorTrackMarkers(m_TrackControl, nullptr);
    for (TrackItem* cell : m_TrackControl.GetTrackCells())
        for (int i = 0; i < cell->GetBlockCount(); ++i) {
            auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
            MarkerRef record =
                b && b->MarkerType == kBlockKindMarker ? b->LinkedMarker.lock() : MarkerRef();
            // A colour index of -1 means no colour was chosen for the marker, so the block keeps
            // the one it has.
            if (record && record->m_ColorIndex != -1)
                b->SetColor(MarkerRecordColor(*record, m_pPalette.get()));
        }
    RedrawLayerList();
}

void CTimeLineManager::OnMarkerDragStart(CMyTrackMarker* marker) {
    // Set ahead of the checks: it tells OnMarkerMoved that the next move is the first of a drag
    // and has to record an undo step.
    m_bMarkerMovePending = true;
    const TimelineModel m = Model();
    if (!CanEditFromTimeline() || !m_bTimelineMode || !m.project || !m.scene ||
        !m_pSceneEndMarker || !marker || marker == m_pSceneEndMarker)
        return;
    CObjectsContainer* c = m.scene->GetContainer();
    auto found = FindModelMarker(c, marker);
    if (!found)
        return;
    // Three time bases meet here. With the opened level starting at 1000, a marker at 50 has the
    // scene time 1050; if its owner starts at 1020, the record stores 30, so that the marker moves
    // along with its owner.
    const int T = marker->GetPosition() + GetOpenedLevelStart();
    found->marker->m_StartTime = T - int(found->owner ? found->owner->GetAbsoluteStartTime() : 0);
    marker->SetGlobalTime(T);
    // With Ctrl held the drag previews the playback position and sets the flag that
    // OnMarkerDragEnd waits for. Without it the cursor is simply placed at the marker.
    if (::timeline::IsKeyHeld(::timeline::kKeyControl)) {
        UpdatePlaybackPosition(true, marker->GetPosition(), false);
        m_bMarkerPreview = true;
    } else {
        SetCursorPosition(this, 1, marker->GetPosition());
    }
}

void CTimeLineManager::OnMarkerMoved(CMyTrackMarker* marker) {
    const TimelineModel m = Model();
    if (!CanEditFromTimeline() || !m_bTimelineMode || !m.project || !m.scene ||
        !m_pSceneEndMarker || !marker)
        return;
    if (marker == m_pSceneEndMarker) {
        // For the end marker just the caption changes at once. The duration itself is not written
        // here; the timer is started instead, so that a running drag does not change the scene at
        // each step.
        std::lock_guard lock(m_TimelineMutex);
        StartTimer(kTimerDuration, 500);
        const int position = marker->GetPosition();
        marker->SetPosition(position);
        marker->SetCaption(FormatTimeCode(GetTimeCodeFormat(), position, true));
        return;
    }
    CObjectsContainer* c = m.scene->GetContainer();
    auto found = FindModelMarker(c, marker);
    if (!found)
        return;
    // True on the first move of a drag only. It is kept in a local because the member is cleared
    // below, and the undo step must be taken before m_StartTime is written.
    const bool record = m_bMarkerMovePending;
    if (record)
        PushUndo();
    const int T = marker->GetPosition() + GetOpenedLevelStart();
    // The same reckoning as at the start of the drag: scene time less the owner's absolute start,
    // or the scene time itself when there is no owner.
    found->marker->m_StartTime = T - int(found->owner ? found->owner->GetAbsoluteStartTime() : 0);
    marker->SetGlobalTime(T);
    if (record)
        c->SetModified(1);
    m_bMarkerMovePending = false;
    if (::timeline::IsKeyHeld(::timeline::kKeyControl)) {
        UpdatePlaybackPosition(true, marker->GetPosition(), false);
        m_bMarkerPreview = true;
    } else {
        SetCursorPosition(this, 1, marker->GetPosition());
    }
}

void CTimeLineManager::OnMarkerDragEnd() {
    // Without a Ctrl preview during the drag there is nothing to finish.
    if (!m_bMarkerPreview)
        return;
    m_bMarkerPreview = false;
    // The last call passes true where the preview calls passed false, with the cursor's own
    // position and not the marker's.
    UpdatePlaybackPosition(true, m_TrackControl.GetTimeLinePosition(), true);
}

// ---- drags --------------------------------------------------------------------------------------

void CTimeLineManager::OnTrackActionBegin() {
    auto& p = settings::GetAppParams();
    // In mode 0 one unlocked selected block with a link number above 0 is enough to switch to mode
    // 1 for this action, hence the break. OnDragDone sets the mode back from the settings.
    if (p.TimeLineBlockDragMode == 0) {
        auto* selected = m_TrackControl.GetSelectedBlocks();
        for (int i = 0; i < selected->GetCount(); ++i) {
            auto* b = dynamic_cast<CMyTrackBlock*>(selected->GetAt(i));
            if (b && !b->IsLocked() && b->LinkedObject && b->LinkedObject->GetLink() > 0) {
                m_TrackControl.GetTrackModel().SetBlockDragMode(1);
                break;
            }
        }
    }
    // Paired with EndTimelineAction in OnDragDone, which reads the same setting.
    m_pScene->BeginTimelineAction(p.UseWaveformThread != 0);
}

void CTimeLineManager::OnBeginDragBlocks(const TrackBlockArray* blocks) {
    const TimelineModel m = Model();
    // The drag's undo step may already be taken (the drag-begin hook runs first).
    m_DraggedObjects.clear();
    m_TempLayers.clear();
    // If the step was already taken, the ids in m_DragRows belong to it and must stay; otherwise
    // they are left from before and are cleared.
    if (!m_bDragUndoRecorded)
        m_DragRows.LayerIds.clear();
    if (m_pScene->IsPlaying())
        return;
    if (m_pScene->IsBuilding() || m_pScene->IsBusy() || !m_bTimelineMode ||
        m_TrackControl.GetSelectedBlocks()->GetCount() < 1 || !m.scene)
        return;
    const int n = blocks ? int(blocks->size()) : 0;
    // A single dragged block with mix settings is marked to mix by overlap while Alt is held.
    // OnDragDone or ApplyBlockChanges takes the mark off again.
    auto altRule = [&] {
        if (n != 1)
            return;
        auto* b = dynamic_cast<CMyTrackBlock*>((*blocks)[0]);
        if (b && b->LinkedObject && b->LinkedObject->GetMixSettings() &&
            ::timeline::IsKeyHeld(::timeline::kKeyAlt))
            b->MixByOverlap = TRUE;
    };
    // The Alt rule applies with or without temporary layers, so it is also run on this early way
    // out.
    if (!settings::GetAppParams().AddTempLayersWhileDragging) {
        altRule();
        return;
    }
    // Each source row is listed once, however many of its blocks are dragged, because one
    // temporary layer is made per row below.
    std::vector<CMyReportRecord*> rows;
    auto* records = m_TrackControl.GetRecords();
    for (int i = 0; i < n; ++i) {
        TrackBlock* b = (*blocks)[std::size_t(i)];
        if (!b || !b->CanDragThroughRows())
            continue;
        CMyReportRecord* row = FindBlockRecord(*records, b);
        if (row && std::find(rows.begin(), rows.end(), row) == rows.end()) {
            rows.push_back(row);
            if (CLayerObject* layer = row->GetLayer())
                if (std::find(m_DragRows.LayerIds.begin(), m_DragRows.LayerIds.end(),
                              layer->GetObjectId()) == m_DragRows.LayerIds.end())
                    m_DragRows.LayerIds.push_back(layer->GetObjectId());
        }
    }
    altRule();
    // If no dragged block may change rows, temporary layers would have no use.
    if (rows.empty())
        return;
    // The step must be taken before the first temporary layer is created; otherwise undoing the
    // drag would bring those layers back.
    if (!m_bDragUndoRecorded) {
        m_bDragUndoRecorded = true;
        PushUndo(CUndoInfo("Drag track blocks", UNDO_DRAG_TRACK_BLOCKS, &m_DragRows));
    }
    CObjectsContainer* c = m.scene->GetContainer();
    CBaseObject* level = c ? c->GetActiveObject() : nullptr;
    const bool lastFirst = settings::GetAppParams().TimelineLayerOrder == 1;
    // Blocks dragged from two different rows give two temporary layers, each made from its source
    // layer. A row without a layer, or a layer that could not be made, is passed over.
    for (CMyReportRecord* row : rows) {
        CLayerObject* source = row->GetLayer();
        if (!source)
            continue;
        CLayerObject* layer = CreateTemporaryLayer(c, level, source, lastFirst);
        if (!layer)
            continue;
        // The list keeps the new layers until the end of the drag, when OnEndDragBlocks finds out
        // which of them are still empty.
        m_TempLayers.push_back(LayerRef::Adopt(layer));
        auto* copy = new CMyReportRecord(m_pPalette.get(), layer, layer, Dpi().y);
        ShowCompositionCaption(copy);
        m_TrackControl.AddRecord(copy);
    }
    // Done once after the loop, so that the new records show up together.
    m_TrackControl.Populate();
}

void CTimeLineManager::OnBlocksMoved() {
    const TimelineModel m = Model();
    if (!CanEditFromTimeline() || !m_bTimelineMode || m.moveMapMode)
        return;
    // The limits 0 and 500 keep the wait after a drop short whatever the setting says: 800 becomes
    // 500.
    ArmBlockTimers(settings::GetAppParams().CalcDelayDropTMB, 0, 500);
}

void CTimeLineManager::OnBlocksChanged(const TrackBlockArray* blocks) {
    const TimelineModel m = Model();
    if (!CanEditFromTimeline() || !m_bTimelineMode || m.moveMapMode)
        return;
    // ArmBlockTimers below takes the same mutex again on this thread, which the recursive mutex
    // allows.
    std::lock_guard lock(m_TimelineMutex);
    ArmBlockTimers(settings::GetAppParams().CalcDelayDragTMB, 50, 5000);
    CObjectsContainer* c = GetContainer();
    if (!c)
        return;
    // A copy is extended with the layers the blocks are on now, so the list that goes with the
    // undo step is not altered. Source and target layers are then arranged once each.
    std::vector<int> layers = m_DragRows.LayerIds;
    for (std::size_t i = 0; blocks && i < blocks->size(); ++i) {
        auto* b = dynamic_cast<CMyTrackBlock*>((*blocks)[i]);
        CLayerObject* layer =
            b && b->LinkedObject ? c->GetLayerOfObject(b->LinkedObject.Get()) : nullptr;
        if (layer && std::find(layers.begin(), layers.end(), layer->GetObjectId()) == layers.end())
            layers.push_back(layer->GetObjectId());
    }
    for (int id : layers)
        c->ArrangeLayerObjectsByID(id);
}

bool CTimeLineManager::OnEndDragBlocks() {
    const bool hadUndo = m_bDragUndoRecorded;
    // The drag state is reset before the checks, so that the next drag starts with its own undo
    // step even when this one returns early.
    m_DragRows.LayerIds.clear();
    m_bDragUndoRecorded = false;
    const TimelineModel m = Model();
    if (!CanEditFromTimeline() || !m_bTimelineMode || m.moveMapMode)
        return false;
    (void)hadUndo;
    // Noted before any row is removed, as the list is populated afresh further down and the
    // selection is then put back by layer.
    std::vector<CLayerObject*> keepSelected;
    GetSelectedLayers(&keepSelected);
    CObjectsContainer* c = m.scene ? m.scene->GetContainer() : nullptr;
    if (c) {
        // The member is emptied before the loop, so an object added by one of the calls goes into
        // a new list and does not disturb this walk.
        for (ObjectRef& ref : std::exchange(m_DraggedObjects, {})) {
            CBaseObject* o = ref.Get();
            // The object takes on the visibility and lock of the layer it ended up on, and media
            // also that layer's waveform settings. An object without a layer keeps its own.
            if (CLayerObject* layer = c->GetLayerOfObject(o)) {
                layer->SetShown(layer->IsVisible() ? 1 : 0, o);
                layer->SetLocked(layer->GetUserLock(), o);
                if (IsMedia(o))
                    layer->ApplyWaveformSettings(o);
            }
            m_pScene->ObjectChanged(o, false);
        }
    }
    bool removedAny = false;
    if (c) {
        std::vector<CLayerObject*> temporary;
        // Plain pointers are enough, since m_TempLayers holds its references until
        // ReleaseDragLists runs in OnDragDone.
        for (const LayerRef& l : m_TempLayers)
            temporary.push_back(l.Get());
        const auto removed =
            RemoveEmptyLayers(c, c->GetActiveObject(), temporary,
                              settings::GetAppParams().DelLayerIfAllObjectsDeleted);
        auto* records = m_TrackControl.GetRecords();
        // The rows go with their layers, or the list would keep records for layers the model has
        // dropped.
        for (CLayerObject* layer : removed)
            if (CMyReportRecord* row = FindLayerRow(*records, layer))
                records->RemoveRecord(row);
        removedAny = !removed.empty();
        // The temporary layers that stay continue the numbering without gaps.
        std::vector<CLayerObject*> kept;
        // What was created less what was removed: these temporary layers received a block and stay
        // as normal rows.
        for (CLayerObject* l : temporary)
            if (std::find(removed.begin(), removed.end(), l) == removed.end())
                kept.push_back(l);
        if (!temporary.empty()) {
            // The new titles are written to the model first and then copied into the name cells.
            // With three layers made and one removed, two are renamed and the count passed is
            // still 3.
            RenameTemporaryLayers(c, kept, int(temporary.size()));
            for (CLayerObject* l : kept)
                if (CMyReportRecord* row = FindLayerRow(*records, l))
                    if (auto* cell = row->GetCell(kColumnName))
                        cell->SetCaption(" " + l->GetTitle());
        }
    }
    if (removedAny) {
        // Populating can change the scroll place, so the top row is noted first and set again
        // afterwards.
        const int top = m_TrackControl.GetTopRowIndex();
        m_TrackControl.Populate();
        auto* rows = m_TrackControl.GetRows();
        for (int i = 0; i < rows->GetCount(); ++i) {
            auto* rec = dynamic_cast<CMyReportRecord*>(rows->GetAt(i)->GetRecord());
            // Selected again by layer and not by index, because the removal has shifted the rows.
            if (rec && std::find(keepSelected.begin(), keepSelected.end(), rec->GetLayer()) !=
                           keepSelected.end())
                m_TrackControl.GetSelectedRows()->Add(rows->GetAt(i));
        }
        // The old top row may be past the end now: 10 with 8 rows left becomes 7, and with no rows
        // it becomes 0.
        m_TrackControl.SetTopRow(std::clamp(top, 0, std::max(0, rows->GetCount() - 1)));
    }
    // Covers both ways the layers can have changed: empty ones removed here, or objects moved or
    // reordered by OnTrackBlockChanged during the drag.
    if (removedAny || m_bLayersChanged) {
        m_pScene->RepaintCanvas();
        m_pScene->RebuildObjectsPane(settings::GetAppParams().EnsureVisibleOnOthers != 0);
    }
    m_bLayersChanged = false;
    ArmBlockTimers(settings::GetAppParams().CalcDelayDropTMB, 0, 500);
    return true;
}

void CTimeLineManager::OnDragDone() {
    m_pScene->EndTimelineAction(settings::GetAppParams().UseWaveformThread != 0);
    // A press on a block that moved nothing leaves no undo step behind.
    if (CObjectsContainer* c = GetContainer();
        c && m_nDragUndoCount >= 0 && !m_bDragChanged && c->GetUndoCount() == m_nDragUndoCount)
        c->DiscardLastUndo();
    // Back to "no step to discard", so that a later press cannot take an older count for its own.
    m_nDragUndoCount = -1;
    m_bDragUndoRecorded = false;
    ReleaseDragLists();
    // The overlap rule was set for a single dragged block, so it is taken off under the same
    // condition.
    if (m_TrackControl.GetSelectedBlocks()->GetCount() == 1)
        if (auto* b = dynamic_cast<CMyTrackBlock*>(m_TrackControl.GetSelectedBlocks()->GetAt(0)))
            b->MixByOverlap = FALSE;
    // The rows' mixes follow the objects' final times once more (each drag step placed the
    // blocks against the times the step before wrote).
    std::vector<TrackItem*> cells;
    // The track items are noted before the flush, each one once, so that a row with several
    // selected blocks is adjusted a single time.
    auto* selected = m_TrackControl.GetSelectedBlocks();
    for (int i = 0; i < selected->GetCount(); ++i)
        if (TrackItem* item = selected->GetAt(i) ? selected->GetAt(i)->GetItem() : nullptr;
            item && std::find(cells.begin(), cells.end(), item) == cells.end())
            cells.push_back(item);
    // Pending writes must reach the objects first; the adjustment below would otherwise work from
    // times that are still to change.
    FlushDeferredActions();
    for (TrackItem* cell : cells)
        cell->AdjustBlockPosition(nullptr, kTrackDragMove);
    // Undoes the switch to mode 1 that OnTrackActionBegin may have made for linked blocks.
    m_TrackControl.GetTrackModel().SetBlockDragMode(settings::GetAppParams().TimeLineBlockDragMode);
    if (settings::GetAppParams().EditorScrollMode)
        m_pScene->RecalcCanvasScrollBars();
    // A rebuild of the rows asked for during the drag is carried out now, last of all. The flag is
    // cleared before the call, so a new request made inside it is not lost.
    if (std::exchange(m_bRepopulate, false))
        m_TrackControl.Populate();
}

// ---- the deferred actions -----------------------------------------------------------------------

void CTimeLineManager::ApplyBlockChanges(bool full) {
    // The hook runs before the scene is checked, so it is told even when there is nothing to write
    // back.
    if (OnApplyBlockChanges)
        OnApplyBlockChanges(full);
    const TimelineModel m = Model();
    if (!m.scene)
        return;
    auto* selected = m_TrackControl.GetSelectedBlocks();
    std::vector<CBaseObject*> changed;
    std::vector<CBaseObject*> paths;
    for (int i = 0; i < selected->GetCount(); ++i) {
        auto* b = dynamic_cast<CMyTrackBlock*>(selected->GetAt(i));
        if (!b || !b->LinkedObject)
            continue;
        CBaseObject* o = b->LinkedObject.Get();
        CBaseObject* parent = o->GetParentObject();
        // Several selected points can share one path; the path is entered once and refreshed after
        // the loop, when the new times of its points are in.
        if (IsPathPoint(o) && parent && parent->IsClassId(kClassMoveEffectEx) &&
            std::find(paths.begin(), paths.end(), parent) == paths.end())
            paths.push_back(parent);
        // A block that may overlap gives its object just the start, and the object's duration
        // stays as it is. The others write start and length together. Equal values are skipped, so
        // an untouched object is not set again.
        if (b->AllowsOverlap()) {
            if (b->GetPosition() != o->GetStartTime())
                o->SetStartTimeThunk(b->GetPosition());
        } else if (b->GetPosition() != o->GetStartTime() || b->GetLength() != o->GetDuration()) {
            o->SetStartAndDuration(b->GetPosition(), b->GetLength());
        }
        // An audio effect has its waveform refreshed through the parent, whose sound it alters;
        // without a parent the object itself is refreshed.
        if (o->HasKindFlag(kObjAudioEffect) && parent)
            parent->RefreshWaveform();
        else
            o->RefreshWaveform();
        // Every selected block with an object is entered here, even if its times already matched.
        changed.push_back(o);
    }
    for (CBaseObject* path : paths) {
        path->RefreshCurves();
        path->InvalidateFromHere();
    }
    // The full pass also settles the scene duration and positions and repaints the canvas. The
    // quick pass stops at the properties window and the command bars, which keeps it light.
    if (full && selected->GetCount() > 0) {
        if (UpdateSceneDuration(true, !changed.empty(), &changed))
            RedrawLayerList();
        m_pMain->UpdatePropertiesWindow(-2);
        if (CObjectsContainer* c = m.scene->GetContainer())
            c->UpdateAllPositions();
        m_pScene->RepaintCanvas();
    }
    m_pMain->UpdatePropertiesWindow(2);
    m_pMain->UpdateCommandBars();
    // The overlap rule has to last while a block timer is running or the drag goes on, as a later
    // pass still depends on it. It is cleared once everything is at rest.
    if (selected->GetCount() == 1 && !m_Timers[kTimerBlocks] && !m_Timers[kTimerQuickBlocks] &&
        !m_TrackControl.IsDraggingBlocks())
        if (auto* b = dynamic_cast<CMyTrackBlock*>(selected->GetAt(0)))
            b->MixByOverlap = FALSE;
}

void CTimeLineManager::ApplyDurationEdit() {
    if (OnApplyDurationEdit)
        OnApplyDurationEdit();
    const TimelineModel m = Model();
    if (!m.scene || !m_pSceneEndMarker)
        return;
    // Taken before the marker, the duration or a mix chain is touched, so that one undo brings
    // them back together.
    PushUndo();
    CObjectsContainer* c = m.scene->GetContainer();
    const TimeCodeFormat format = GetTimeCodeFormat();
    std::vector<CBaseObject*> changed;
    const int tab = m_LevelTabs.GetSafeHwnd() ? m_LevelTabs.GetCurSel() : 0;
    CBaseObject* level = c ? c->GetActiveObject() : nullptr;
    int value = m_pSceneEndMarker->GetPosition();
    // On the first tab, or with no opened level, the marker stands for the end of the scene; on a
    // later tab it stands for the end of the opened object.
    if (tab <= 0 || !level) {
        if (value < 1) {
            // Shown once the timeline lock is let go (not nested in this timer action).
            PostMessageId(24048);
            value = 1;
        }
        // Placed even when the value did not change, so that a marker dragged to 0 jumps back to
        // 1, the shortest duration allowed.
        PlaceSceneEndMarker(value);
        if (value != m.scene->GetDuration())
            m.scene->SetDuration(value, true, nullptr);
    } else {
        // The mix chain gets the value by address and may alter it, which is why the lower limit
        // is checked after this call and not before.
        if (level->HasMix())
            ChangeDurationInMixChain(c, nullptr, &value, level);
        if (value < 1) {
            PostMessageId(24013);
            value = 1;
        }
        PlaceSceneEndMarker(value);
        if (value != level->GetDuration()) {
            level->SetDurationSimple(value);
            std::vector<CBaseObject*> moved;
            // A false result means the collection did not deal with the level, so the level is
            // entered as changed here. Objects it moved are added after that without duplicates.
            if (!CLayersCollection::SetObjectDuration(HolderCollection(c, level), level, this,
                                                      &moved))
                changed.push_back(level);
            for (CBaseObject* o : moved)
                if (std::find(changed.begin(), changed.end(), o) == changed.end())
                    changed.push_back(o);
        }
    }
    (void)format;
    UpdateSceneDuration(true, !changed.empty(), &changed);
    // The children's waveforms depend on the level they lie in, so they are refreshed after its
    // duration is set.
    if (level)
        for (CBaseObject* child : level->GetChildren().GetObjects())
            if (child)
                child->RefreshWaveform();
    RedrawLayerList();
    m_pMain->UpdatePropertiesWindow(-2);
    m_pMain->UpdateCommandBars();
}

// ---- block commands -----------------------------------------------------------------------------

bool CTimeLineManager::BeginBlockCommand(int minimum) {
    if (m_TrackControl.GetSelectedBlocks()->GetCount() < minimum) {
        // The message follows the minimum: one text for commands that need two blocks, another for
        // those content with one.
        m_pMain->MessageBoxId(minimum > 1 ? 24051 : 24050, 0x101);
        return false;
    }
    // Edits still waiting on a timer are written first, so that they do not fall into the
    // command's own undo step or overwrite its result later.
    FlushDeferredActions();
    // True promises a container, so the commands may use GetContainer after it without a check.
    return GetContainer() != nullptr;
}

void CTimeLineManager::FinishBlockCommand(const std::vector<CBaseObject*>& changed) {
    CObjectsContainer* c = GetContainer();
    if (!c)
        return;
    // The layers are put in order before the duration is worked out from them. The current time is
    // set after both, so that the level is evaluated with its new arrangement.
    if (CLayersCollection* collection = LevelCollection(c, c->GetActiveObject()))
        c->ArrangeObjectsByLayers(collection);
    UpdateSceneDuration(true, !changed.empty(), &changed);
    RedrawLayerList();
    c->SetCurrentTimeInActive(m_TrackControl.GetTimeLinePosition(), true);
    m_pMain->UpdatePropertiesWindow(2);
}

namespace {

// Keeps the order of the selection; marks without a linked object are left out.
std::vector<CBaseObject*> SelectedObjects(wk::TrackSelectedBlocks* selected) {
    std::vector<CBaseObject*> out;
    for (int i = 0; i < selected->GetCount(); ++i)
        if (auto* b = dynamic_cast<CMyTrackBlock*>(selected->GetAt(i)); b && b->LinkedObject)
            out.push_back(b->LinkedObject.Get());
    return out;
}

} // namespace

void CTimeLineManager::OnMoveBlocks() {
    if (!BeginBlockCommand(1))
        return;
    // Comes after BeginBlockCommand, so a refused command leaves no step and the flushed edits are
    // already part of the state that is saved.
    PushUndo();
    CLayerArrangement arrangement(GetContainer(),
                                  [this](CBaseObject* o, int s) { MoveBlockTo(o, s); });
    MoveBlocksToCursor(
        arrangement, SelectedObjects(m_TrackControl.GetSelectedBlocks()),
        m_TrackControl.GetTimeLinePosition(), [](CLayerObject* layer, int cursor, int offset) {
            (void)cursor, (void)offset;
            // The decision depends on the layer's objects alone; the cursor and the offset are
            // offered but not needed.
            return CanKeepMixOverlaps(layer->GetTmpObjects(), layer->ResolveObjects());
        });
    FinishBlockCommand(arrangement.Changed());
}

void CTimeLineManager::OnAlignBlocks() {
    if (!BeginBlockCommand(1))
        return;
    PushUndo();
    CLayerArrangement arrangement(GetContainer(),
                                  [this](CBaseObject* o, int s) { MoveBlockTo(o, s); });
    // Aligning does not go through FinishBlockCommand: it arranges the level itself below, reports
    // a change in any case and repaints the canvas, but does not set the current time.
    AlignObjects(arrangement, SelectedObjects(m_TrackControl.GetSelectedBlocks()),
                 m_TrackControl.GetTimeLinePosition());
    CObjectsContainer* c = GetContainer();
    if (CLayersCollection* collection = LevelCollection(c, c->GetActiveObject()))
        c->ArrangeObjectsByLayers(collection);
    UpdateSceneDuration(true, true, &arrangement.Changed());
    m_pScene->RepaintCanvas();
    m_pMain->UpdatePropertiesWindow(2);
}

void CTimeLineManager::OnSetBlocksOrder() {
    if (!BeginBlockCommand(2))
        return;
    PushUndo();
    CLayerArrangement arrangement(GetContainer(),
                                  [this](CBaseObject* o, int s) { MoveBlockTo(o, s); });
    // Block order: by block start.
    auto* selected = m_TrackControl.GetSelectedBlocks();
    std::vector<CMyTrackBlock*> blocks;
    for (int i = 0; i < selected->GetCount(); ++i)
        if (auto* b = dynamic_cast<CMyTrackBlock*>(selected->GetAt(i)); b && b->LinkedObject)
            blocks.push_back(b);
    // The selection order depends on how the blocks were picked, so they are sorted by start. The
    // sort is stable: two blocks with the same start keep their selection order.
    std::stable_sort(blocks.begin(), blocks.end(), [](CMyTrackBlock* a, CMyTrackBlock* b) {
        return a->GetPosition() < b->GetPosition();
    });
    std::vector<CBaseObject*> objects;
    for (CMyTrackBlock* b : blocks)
        objects.push_back(b->LinkedObject.Get());
    SetObjectsOrder(arrangement, objects);
    FinishBlockCommand(arrangement.Changed());
}

void CTimeLineManager::OnSetOrderWithOffset() {
    if (!BeginBlockCommand(2))
        return;
    ui::COrderSettings dialog(this);
    dialog.m_Format = GetTimeCodeFormat();
    auto* selected = m_TrackControl.GetSelectedBlocks();
    for (int i = 0; i < selected->GetCount(); ++i) {
        auto* b = dynamic_cast<CMyTrackBlock*>(selected->GetAt(i));
        if (!b || !b->LinkedObject)
            continue;
        CBaseObject* o = b->LinkedObject.Get();
        // Movement effects and their points are not offered in the dialog, so a selection of two
        // blocks can still yield fewer than two entries.
        if (o->IsClassId(kClassMoveEffectEx) || o->IsClassId(kClassMovePointEffect))
            continue;
        dialog.m_Entries.push_back({b, o, o->GetTitle(), o->GetDuration(), o->GetStartTime(), 0});
    }
    // The count is checked before the dialog, so that it does not open for too few entries, and
    // again after it, because the list may have been shortened there. The undo step follows, so
    // cancelling leaves none.
    if (dialog.m_Entries.size() < 2 || dialog.DoModal() != IDOK || dialog.m_Entries.size() < 2)
        return;
    PushUndo();
    std::vector<OrderEntry> entries;
    // Built from the dialog's list and not from the selection, so the order and offsets set there
    // are the ones that apply.
    for (const auto& e : dialog.m_Entries)
        entries.push_back(
            {const_cast<CBaseObject*>(static_cast<const CBaseObject*>(e.object)), e.offset});
    CLayerArrangement arrangement(GetContainer(),
                                  [this](CBaseObject* o, int s) { MoveBlockTo(o, s); });
    SetOrderWithOffsets(arrangement, entries, dialog.m_nCommonStart);
    FinishBlockCommand(arrangement.Changed());
    m_pScene->RepaintCanvas();
}

namespace {

// Both ends belong to the range. The callers rely on the numeric order of the command ids, so an
// id given a value inside a range is routed with it.
bool InRanges(UINT id, std::initializer_list<std::pair<UINT, UINT>> ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [id](const auto& r) { return id >= r.first && id <= r.second; });
}

} // namespace

bool CTimeLineManager::OnTimelineCommand(UINT id) {
    // The handlers are asked in turn and the first to accept the id ends the search. An id that
    // two of them know therefore goes to the earlier one.
    if (RouteKeyEditorCommand(id) || OnZoomOrWorkAreaCommand(id) || OnCursorKeyCommand(id) ||
        OnWaveformCommand(id) || OnCompositionMode(id) || OnTransitionCommand(id))
        return true;
    if (id == ui::ID_QUICK_MARKER || id == ui::ID_TIMELINE_CREATE_MARKER) {
        OnMarkerCommand(id);
        return true;
    }
    editor::IEditorOperations& ops = editor::GetEditorContext().Ops();
    if (InRanges(id, {{ui::ID_ADD_LAYER, ui::ID_RENAME_LAYER},
                      {ui::ID_LAYOUT_LEFT_ALIGN, ui::ID_PROPERTIES},
                      {ui::ID_LAYOUT_HCENTER_ALIGN, ui::ID_LAYOUT_VCENTER_ALIGN},
                      {ui::ID_LAYOUT_ALIGN_MODE, ui::ID_LAYOUT_MAKE_SAME_POS_SIZE},
                      {ui::ID_LAYOUT_MAKE_SAME_WIDTH, ui::ID_LAYOUT_MAKE_SAME_HEIGHT}})) {
        // The rename id closes the first range but is handled by the timeline itself; the rest go
        // to the scene.
        if (id != ui::ID_RENAME_LAYER) {
            m_pScene->LayerOrAlignCommand(id);
            return true;
        }
        // "Rename layer": the name of the first selected layer row is edited in place.
        auto* selected = m_TrackControl.GetSelectedRows();
        ReportRow* row = selected->GetCount() > 0 ? selected->GetAt(0) : nullptr;
        if (row && row->GetRecord())
            m_TrackControl.EditItem(row, m_TrackControl.GetColumns()->Find(kColumnName));
        // The command counts as handled even when no row is selected, so it is not passed on to
        // anyone else.
        return true;
    }
    if (InRanges(id, {{ui::ID_FADE_IN, 35039},
                      {ui::ID_BRIGHTNESS_CONTRAST_GAMMA, ui::ID_SOLARIZE},
                      {ui::ID_FLIP, ui::ID_3D_TO_2D},
                      {ui::ID_STACK_BLUR, ui::ID_DELOGO},
                      {ui::ID_EDIT_OBJECTS_SEQUENCE, ui::ID_PAINT_BRUSH},
                      {ui::ID_FIRE, ui::ID_SEGMENTATION},
                      {ui::ID_CROP, ui::ID_BLUR_BACKGROUND},
                      {ui::ID_CHART_PROPERTIES_DIAGRAM, ui::ID_CHART_PROPERTIES_SERIES},
                      {ui::ID_EQUALIZE_HISTOGRAM, ui::ID_DUOTONE},
                      {ui::ID_LENS_FLARE, ui::ID_GOD_RAYS},
                      {ui::ID_GATE, ui::ID_CHANNEL_REMAPPING}})) {
        // Object commands go to the editor's operations, which work on more than the timeline.
        ops.OnObjectCommand(id);
        return true;
    }
    switch (id) {
    case ui::ID_SET_TIMELINE_COLOR:
        OnSetTimelineColor();
        return true;
    case ui::ID_PREVIEW_OBJECTS:
        ops.BuildSelectionProject(0);
        return true;
    case ui::ID_PREVIEW_IN_SOURCES: {
        bool several = false;
        // Works for a single object; with several selected, or none, nothing happens, but the
        // command still counts as handled.
        if (CBaseObject* o = GetFirstSelectedObject(*m_TrackControl.GetSelectedBlocks(), &several);
            o && !several)
            ops.PreviewInSources(o);
        return true;
    }
    case ui::ID_STANDARD_REDO:
        m_pScene->Redo();
        return true;
    case ui::ID_STANDARD_PASTE:
    case ui::ID_STANDARD_SELECTALL:
    case ui::ID_SAME_SIZE_AS_PARENT:
    case ui::ID_SET_THE_ORIGINAL_SIZE:
    case ui::ID_SET_WIDTH_BY_ASPECT:
    case ui::ID_SET_HEIGHT_BY_ASPECT:
        m_pScene->CanvasCommand(id);
        return true;
    default:
        break;
    }
    switch (id) {
    case ui::ID_TIMELINE_MOVE_BLOCKS:
        OnMoveBlocks();
        return true;
    case ui::ID_TIMELINE_ALIGN_BLOCKS:
        OnAlignBlocks();
        return true;
    case ui::ID_TIMELINE_SET_BLOCKS_ORDER:
        OnSetBlocksOrder();
        return true;
    case ui::ID_TIMELINE_SET_ORDER_WITH_OFFSET:
        OnSetOrderWithOffset();
        return true;
    default:
        // False tells the caller that the timeline has no use for this id.
        return false;
    }
}

} // namespace qc::timeline
