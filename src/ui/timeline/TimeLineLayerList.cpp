// The timeline manager's answers to its layer list: clicks (with the clean-up of blocks left
// without object), row drags refused for movement rows, rows dropped to reorder layers, files
// dropped on a row, renaming a layer and a row's new height.
#include <algorithm>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/LayersCollection.h"
#include "model/project/Scene.h"
#include "objects/shapes/FreeShapeObject.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ReportColumn.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/BlockEdits.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackControlItem.h"

namespace qc::timeline {

using namespace wk;

namespace {

// Gives back an empty string when there is nothing but blanks. Otherwise the length runs from the
// first to the last kept character: for " Layer 1 " b is 1 and e is 7, so 7 characters are copied.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A row whose blocks may not be dragged between layers: movement objects and points.
bool HoldsMovementBlock(CMyReportRecord* row) {
    // A null row or one without a track item ends the loop at once and answers false, so callers
    // may pass a target that is no row. Blocks without an object are passed over.
    TrackItem* item = row ? row->GetTrackItem() : nullptr;
    for (int i = 0; item && i < item->GetBlockCount(); ++i) {
        auto* b = dynamic_cast<CMyTrackBlock*>(item->GetBlock(i));
        CBaseObject* o = b ? b->LinkedObject.Get() : nullptr;
        if (o && (o->HasKindFlag(kObjMotion) || o->IsClassId(kClassMovePointEffect) ||
                  o->IsClassId(kClassMoveMapEffect)))
            return true;
    }
    return false;
}

} // namespace

// Blocks left without an object (their object went away) leave their rows; an automatic layer
// left empty goes with its row.
void CTimeLineManager::RemoveLeftoverBlocks(bool* removedAny) {
    *removedAny = false;
    CObjectsContainer* c = GetContainer();
    auto* records = m_TrackControl.GetRecords();
    const bool dropLayers = settings::GetAppParams().DelLayerIfAllObjectsDeleted != 0;
    // The index moves on only if the row stayed. After a removal the next row has slipped into
    // position r and would otherwise be skipped.
    for (int r = 0; r < records->GetCount();) {
        auto* row = dynamic_cast<CMyReportRecord*>(records->GetAt(r));
        TrackItem* item = row ? row->GetTrackItem() : nullptr;
        bool removedRow = false;
        if (item)
            for (int i = 0; i < item->GetBlockCount(); ++i) {
                auto* b = dynamic_cast<CMyTrackBlock*>(item->GetBlock(i));
                if (!b || b->LinkedObject || b->BlockIsKey)
                    continue;
                item->RemoveAt(i);
                *removedAny = true;
                CLayerObject* layer = row->GetLayer();
                // The layer goes only if the block was its last one, the setting allows it, the
                // layer is not marked as manually created and there is a scene to change.
                if (item->GetBlockCount() == 0 && dropLayers && layer &&
                    layer->GetManualCreated() == 0 && c && Model().scene) {
                    CBaseObject* owner = c->GetLayerOwner(layer);
                    CLayersCollection* collection = LevelCollection(c, owner);
                    auto& layers = collection->GetLayers();
                    if (auto it = std::find(layers.begin(), layers.end(), layer);
                        it != layers.end())
                        c->RemoveLayerAt(collection, int(it - layers.begin()));
                    records->RemoveAt(r);
                    removedRow = true;
                }
                // At most one block leaves a row per pass. Stopping here also keeps the loop from
                // touching item after its record has been removed.
                break;
            }
        if (!removedRow)
            ++r;
    }
}

// Handles a click by column, then cleans up blocks that lost their object, and only if nothing was
// removed lets go of a selected shape point. Needs a scene, an editor open to changes, timeline
// mode and a row; otherwise it does nothing at all.
void CTimeLineManager::OnLayerListClick(CMyReportRecord* row, int column) {
    if (!Model().scene || !CanEditFromTimeline() || !m_bTimelineMode || !row)
        return;
    if (m_TrackControl.GetLastMouseMessage() == WM_RBUTTONUP)
        return;
    editor::CEditorContext& ctx = editor::GetEditorContext();
    ctx.TimelineHasFocus = 1;
    if (column != kColumnTrack)
        ctx.TimelineLayerRows = ctx.DeleteTimelineLayers = 1;
    switch (column) {
    case kColumnName:
        SelectLayerRow(row, false);
        break;
    case kColumnVisibility:
    case kColumnLock:
        // The columns are passed on as small numbers: 0 visibility, 1 lock, 2 waveform, 3
        // composition. The last argument is true for a click here and false where the right-click
        // handler calls the same method.
        OnLayerColumnClick(row, column == kColumnVisibility ? 0 : 1, true);
        m_pMain->UpdatePropertiesWindow(2);
        m_pScene->RepaintCanvas();
        break;
    case kColumnWaveform:
        SelectLayerRow(row, true);
        OnLayerColumnClick(row, 2, true);
        break;
    case kColumnComposition:
        OnLayerColumnClick(row, 3, true);
        break;
    case kColumnMenu:
        SelectLayerRow(row, true);
        if (row->GetTrackItem() && row->GetTrackItem()->GetBlockCount() > 0)
            ShowLayerObjectMenu(row, false);
        break;
    default:
        break;
    }
    bool removed = false;
    RemoveLeftoverBlocks(&removed);
    // The clicked row may itself be among those just removed, so this branch returns without using
    // row again. The list is filled anew first; duration, selection, objects pane and properties
    // follow.
    if (removed) {
        m_TrackControl.Populate();
        UpdateSceneDuration(true, false, nullptr);
        SelectBlocksOfSelectedObjects(false);
        m_pScene->RebuildObjectsPane(settings::GetAppParams().EnsureVisibleOnOthers != 0);
        m_pMain->UpdatePropertiesWindow(2);
        return;
    }
    // A selected free shape of the row with a selected point lets the point go.
    if (wk::TrackItem* cell = row->GetTrackItem())
        for (int i = 0; i < cell->GetBlockCount(); ++i) {
            auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
            auto* shape = b ? dynamic_cast<CFreeShapeObject*>(b->LinkedObject.Get()) : nullptr;
            if (shape && shape->IsSelected() && shape->GetSelectedPoint() != -1) {
                shape->SetSelectedPoint(-1);
                m_pMain->UpdatePropertiesWindow(2);
                break;
            }
        }
}

// -1 refuses the drag and 0 lets it begin. One movement row among several refuses the whole drag.
// Outside timeline mode the rows are not examined.
LRESULT CTimeLineManager::OnBeginRowDrag(const std::vector<CMyReportRecord*>& rows) {
    if (!CanEditFromTimeline() || Model().moveMapMode)
        return -1;
    if (!m_bTimelineMode)
        return 0;
    return std::any_of(rows.begin(), rows.end(), HoldsMovementBlock) ? -1 : 0;
}

LRESULT CTimeLineManager::OnRowDragOver(CMyReportRecord* row) {
    if (!CanEditFromTimeline() || Model().moveMapMode)
        return -1;
    return m_bTimelineMode && HoldsMovementBlock(row) ? -1 : 0;
}

// Finds the layer a drop between two rows belongs to. Above a row in normal order, or below it
// with the last layer first, the target itself counts; else its neighbour does. For a target at
// index 2, a drop below it in normal order gives index 3, and a drop above it with the last layer
// first gives index 1. Without a target the last row counts if the last layer is first; otherwise
// the answer is -1.
int CTimeLineManager::DropTargetLayer(CMyReportRecord* target, bool above) {
    const bool lastFirst = settings::GetAppParams().TimelineLayerOrder == 1;
    auto* records = m_TrackControl.GetRecords();
    CMyReportRecord* row = nullptr;
    if (target) {
        if (lastFirst != above) {
            row = target;
        } else {
            const int i = records->IndexOf(target) + (lastFirst ? -1 : 1);
            row = dynamic_cast<CMyReportRecord*>(records->GetAt(i));
        }
    } else if (lastFirst) {
        row = dynamic_cast<CMyReportRecord*>(records->GetAt(records->GetCount() - 1));
    }
    CLayerObject* layer = row ? row->GetLayer() : nullptr;
    // The id is returned with bit 0x40000000 set, so id 5 becomes 0x40000005, and -1 says that
    // there is no layer. PointedLayer answers in the same form.
    return layer ? (layer->GetObjectId() | 0x40000000) : -1;
}

int CTimeLineManager::PointedLayer(const RowDrop& drop) {
    // Media join the row under the pointer (the scene window opens a layer beside it only where
    // the row has no room); below the rows, the neighbouring rule of row drops applies.
    CLayerObject* layer = drop.target ? drop.target->GetLayer() : nullptr;
    return layer ? (layer->GetObjectId() | 0x40000000) : DropTargetLayer(drop.target, drop.above);
}

std::optional<int> CTimeLineManager::DropFrame(const RowDrop& drop) {
    // Without Ctrl the scene window places the drop by its own rules (cursor, marked range).
    if (!::timeline::IsKeyHeld(::timeline::kKeyControl))
        return std::nullopt;
    return std::max(0, m_TrackControl.TrackToPosition(drop.point.x));
}

// Tries the kinds of drop in a fixed order: list rows, gallery templates, items dragged from
// panes, then files. The first that applies ends the method, so a row drop never reaches the
// others.
void CTimeLineManager::OnDrop(const RowDrop& drop) {
    m_TrackControl.SetMixZoneDisplay(0x0001, 0x0001); // both off: the exclusion lists empty
    const TimelineModel m = Model();
    CObjectsContainer* c = GetContainer();
    if (!CanEditFromTimeline() || m.moveMapMode || !m_bTimelineMode || !c)
        return;
    const bool lastFirst = settings::GetAppParams().TimelineLayerOrder == 1;
    auto* records = m_TrackControl.GetRecords();
    if (!drop.rows.empty()) {
        CMyReportRecord* target = drop.target;
        bool above = drop.above;
        if (!target) {
            target = dynamic_cast<CMyReportRecord*>(records->GetAt(records->GetCount() - 1));
            above = false;
        }
        // The pointer's above and below follow the rows on screen. With the last layer first the
        // rows run against the layers, so the side is swapped: above a row becomes below its
        // layer.
        if (lastFirst)
            above = !above;
        CLayerObject* targetLayer = target ? target->GetLayer() : nullptr;
        if (!targetLayer)
            return;
        // Undo is recorded after the target is known, so a refused drop leaves no step, and before
        // the loop, because copying layers already changes the scene.
        PushUndo();
        CBaseObject* owner = c->GetLayerOwner(targetLayer);
        std::vector<CLayerObject*> run;
        for (CMyReportRecord* row : drop.rows) {
            CLayerObject* layer = row ? row->GetLayer() : nullptr;
            // A row can carry only a layer id; the container then looks the layer up. Rows that
            // still give none are skipped.
            if (!layer && row)
                layer = c->FindLayerByID(row->GetLayerID());
            // A copy drop takes copies of the rows' layers and their objects.
            if (layer && drop.copy)
                layer = CopyLayerWithObjects(c, owner, layer);
            if (!layer)
                continue;
            // The run has to be in layer order, not row order. With the last layer first, dragged
            // rows X and Y stand for layers Y and X, and inserting at the front turns them round.
            if (lastFirst)
                run.insert(run.begin(), layer);
            else
                run.push_back(layer);
        }
        ReorderLayers(LevelCollection(c, owner), run, targetLayer, above);
        if (CLayersCollection* collection = LevelCollection(c, owner))
            c->ArrangeObjectsByLayers(collection);
        RebuildEffects(true);
        m_pScene->RepaintCanvas();
        m_pScene->RebuildObjectsPane(settings::GetAppParams().EnsureVisibleOnOthers != 0);
        m_pMain->UpdateCommandBars();
        return;
    }
    // Templates from the gallery go to the joint under the point or onto the level.
    if (drop.files.empty() && DropTemplates(drop))
        return;
    if (drop.files.empty() && m_pScene->HasDraggedItems()) {
        // The panes' own items (library resources) go where the pointer let them go.
        POINT screen = drop.point;
        // Only the copy is turned into screen coordinates, because DropFrame below still needs
        // drop.point in the list's own coordinates.
        m_TrackControl.ClientToScreen(&screen);
        m_pScene->DropDraggedItems(screen.x, screen.y, PointedLayer(drop), DropFrame(drop));
        return;
    }
    if (!drop.files.empty()) {
        if (drop.files.size() >= 2 &&
            m_pMain->MessageKey("Messages.OpenSeveralObjects", 0x308) == 2)
            return;
        if (drop.files.size() > 1 && settings::GetAppParams().UseWizardForSeveralObjects) {
            m_pScene->ShowFileWizard(drop.files);
        } else {
            m_pScene->AddFilesToScene(drop.files, PointedLayer(drop), DropFrame(drop));
            m_pScene->RepaintCanvas();
        }
    }
}

void CTimeLineManager::OnLayerNameEdited(CMyReportRecord* row, const std::string& text) {
    if (!m_bTimelineMode || !Model().scene || !row || !row->GetLayer())
        return;
    CLayerObject* layer = row->GetLayer();
    const std::string name = Trim(text);
    // Compared after trimming, so typing blanks around the old name records no undo step and
    // leaves the manual mark alone.
    if (name != layer->GetTitle()) {
        PushUndo(CUndoInfo("Change layer name", UNDO_CHANGE_OBJECT, layer));
        layer->SetTitle(name);
        layer->InvalidateFromHere();
        // RemoveLeftoverBlocks spares layers with this mark, so a layer the user has named stays
        // when its last block goes.
        layer->SetManualCreated(1);
    }
    // The cell may still show the text as typed. Typing "  Intro " gives the title "Intro", and
    // the cell is then set to " Intro", with a single blank in front.
    if (layer->GetTitle() != text)
        if (ReportItem* cell = row->GetCell(kColumnName))
            cell->SetCaption(" " + layer->GetTitle());
}

void CTimeLineManager::OnRowHeightChanged(CMyReportRecord* row, int height) {
    if (!m_bTimelineMode || !row || !row->GetLayer())
        return;
    // The height is stored as it would be at 96 dpi: 60 pixels at 144 dpi become 60 * 96 / 144 =
    // 40. Whole-number division drops the remainder, and the lower bound of 1 avoids dividing by
    // zero.
    const int dpi = std::max(1, Dpi().y);
    row->GetLayer()->SetLayerHeight(height * 96 / dpi);
}

void CTimeLineManager::OnLayerListMouseMove(wk::ReportRow* row, int column, POINT pt) {
    m_TrackControl.SetMixZoneDisplay(0, 0x0001);
    // Code 0x01 is the left mouse button. While it is held, or while mix zones are showing, the
    // hovered joint is left as it is.
    if (::timeline::IsKeyHeld(0x01) || m_TrackControl.IsShowingMixZones())
        return;
    if (column == kColumnTrack && row) {
        // The right click searches with the same reach of 4 by 3 scaled pixels, so the joint that
        // is hovered is the one whose menu opens.
        const ::timeline::MixZoneHit hit =
            m_TrackControl.FindMixZonesAt(pt.x, pt.y, row, ScaleX(4), ScaleY(3));
        m_TrackControl.SetHoveredJoint(hit);
        // Off a joint, a clip still carrying a transition card gets its own card back.
        auto* record = dynamic_cast<CMyReportRecord*>(row->GetRecord());
        auto* cell = record ? dynamic_cast<CMyTrackControlItem*>(record->GetTrackItem()) : nullptr;
        if (cell && hit.Blocks.size() != 2) {
            const wk::TrackBlockArray under = cell->HitTestBlocks(pt, nullptr);
            auto* block = under.empty() ? nullptr : dynamic_cast<CMyTrackBlock*>(under[0]);
            if (block && block->TransitionCardShown) {
                block->UpdateTexts();
                m_TrackControl.GetToolTipContext()->Reset();
            }
        }
        return;
    }
    if (m_TrackControl.HasHoveredJoint())
        m_TrackControl.ClearHoveredJoint(true);
}

namespace {

constexpr unsigned kObjectMenu = 222;

// Expects an object; ShowLayerObjectMenu asks only after it has found exactly one selected block
// that has one.
bool IsMediaClass(const CBaseObject* o) {
    const int c = o->GetClassId();
    return c == 31 || c == 32 || c == 33 || c == 34 || c == 1126;
}

} // namespace

ui::CommandRegistry CTimeLineManager::TimelineMenuRows(const ObjectMenuFacts& f) {
    constexpr unsigned timeline = unsigned(ui::CommandWindow::Timeline);
    // A right click offers what fits the selection; the menu column's menu leaves those out and
    // converts a text only when the row holds a selected one.
    const bool sources = f.rightClick && f.media;
    const bool resources = f.rightClick && f.mediaResources;
    const bool subtitles = f.rightClick && f.subtitle;
    const bool texts = f.rightClick ? f.text : f.rowText;
    // The conditions capture plain copies of the flags, so the rows can be used after f is gone.
    // The first four carry no condition. For the menu column with a selected text in the row, only
    // ID_TEXT_2SHAPE of the other four is offered.
    return {
        {ui::ID_ADD_LAYER, 0, 0, timeline},
        {ui::ID_INSERT_LAYER, 0, 0, timeline},
        {ui::ID_RENAME_LAYER, 0, 0, timeline},
        {ui::ID_SET_TIMELINE_COLOR, 0, 0, timeline},
        {ui::ID_PREVIEW_IN_SOURCES, 0, 0, timeline, [sources] { return sources; }},
        {ui::ID_RESOURCES_WINDOW, 0, 0, timeline, [resources] { return resources; }},
        {ui::ID_SUBTITLES2TEXT, 0, 0, timeline, [subtitles] { return subtitles; }},
        {ui::ID_TEXT_2SHAPE, 0, 0, timeline, [texts] { return texts; }},
    };
}

// Collects facts about the selection, adds the timeline's menu rows to the common object rows and
// lets the scene window show the menu at the mouse pointer. The selection must be up to date
// before the call, since it is read from the track control here.
void CTimeLineManager::ShowLayerObjectMenu(CMyReportRecord* row, bool rightClick) {
    std::vector<CBaseObject*> selected;
    auto* blocks = m_TrackControl.GetSelectedBlocks();
    for (int i = 0; i < blocks->GetCount(); ++i)
        if (auto* b = dynamic_cast<CMyTrackBlock*>(blocks->GetAt(i)); b && b->LinkedObject)
            selected.push_back(b->LinkedObject.Get());
    // Both counts are needed: of two selected blocks, one of them without an object, selected
    // holds one entry although the selection is not single. The check also keeps front() away from
    // an empty list.
    const bool single = blocks->GetCount() == 1 && selected.size() == 1;
    const bool media = single && IsMediaClass(selected.front());
    const bool subtitle = std::any_of(selected.begin(), selected.end(),
                                      [](CBaseObject* o) { return o->IsClassId(kClassSubtitle); });
    const bool text = std::any_of(selected.begin(), selected.end(),
                                  [](CBaseObject* o) { return o->IsClassId(kClassRichText); });
    ObjectMenuFacts facts;
    facts.rightClick = rightClick;
    if (!rightClick) {
        if (wk::TrackItem* cell = row ? row->GetTrackItem() : nullptr)
            for (int i = 0; i < cell->GetBlockCount(); ++i)
                if (auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
                    b && b->LinkedObject && b->LinkedObject->IsClassId(kClassRichText) &&
                    b->LinkedObject->IsSelected())
                    facts.rowText = true;
    } else {
        facts.media = media;
        facts.mediaResources = media || editor::GetEditorContext().SelectionHasMediaResources();
        facts.subtitle = subtitle;
        facts.text = text;
    }
    ui::CommandRegistry rows = ui::ObjectMenuRows();
    rows.Add(TimelineMenuRows(facts));
    POINT screen{};
    wk::GetCursorPos(&screen);
    m_pScene->ShowObjectMenu(kObjectMenu, screen.x, screen.y, rows);
}

// Puts the selection in order and then opens the fitting menu. In the track column a joint comes
// first, then a marker with Ctrl, and last the object menu; in the remaining columns the row is
// selected beforehand.
void CTimeLineManager::OnLayerListRightClick(CMyReportRecord* row, int column, POINT pt) {
    if (!Model().scene || !CanEditFromTimeline() || !m_bTimelineMode)
        return;
    editor::CEditorContext& ctx = editor::GetEditorContext();
    ctx.TimelineHasFocus = 1;
    if (column != kColumnTrack)
        ctx.TimelineLayerRows = ctx.DeleteTimelineLayers = 1;
    // The waveform and composition switches have menus of their own.
    if (row && column == kColumnWaveform) {
        SelectLayerRow(row, true);
        OnLayerColumnClick(row, 2, false);
        return;
    }
    if (row && column == kColumnComposition) {
        OnLayerColumnClick(row, 3, false);
        return;
    }
    if (column == kColumnTrack) {
        auto* cell = row ? dynamic_cast<CMyTrackControlItem*>(row->GetTrackItem()) : nullptr;
        const wk::TrackBlockArray hits =
            cell ? cell->HitTestBlocks(pt, nullptr) : wk::TrackBlockArray{};
        // The joint of two mixed clips has the transition menu.
        wk::ReportRow* shown = nullptr;
        // The joint search wants the displayed row while the handler got its record, so the row is
        // looked up by record first. If no row shows it, there is no joint.
        for (int i = 0; cell && i < m_TrackControl.GetRows()->GetCount(); ++i)
            if (m_TrackControl.GetRows()->GetAt(i)->GetRecord() == row)
                shown = m_TrackControl.GetRows()->GetAt(i);
        const ::timeline::MixZoneHit joint =
            shown ? m_TrackControl.FindMixZonesAt(pt.x, pt.y, shown, ScaleX(4), ScaleY(3))
                  : ::timeline::MixZoneHit{};
        if (joint.Blocks.size() == 2 && joint.Blocks[0] && joint.Blocks[1] &&
            joint.Blocks[0]->LinkedObject && joint.Blocks[1]->LinkedObject) {
            POINT screen{};
            wk::GetCursorPos(&screen);
            // The last argument tells whether the pair came in reverse: blocks at 120 and 80 give
            // true, 80 and 120 give false.
            ShowTransitionMenu(screen, joint.Blocks,
                               joint.Blocks[0]->GetPosition() > joint.Blocks[1]->GetPosition());
            return;
        }
        auto* block = hits.empty() ? nullptr : dynamic_cast<CMyTrackBlock*>(hits.front());
        // Ctrl and a right click on a marker mark: the marker menu of its object's markers.
        if (block && block->MarkerType == kBlockKindMarker && wk::GetKeyState(wk::VK_CONTROL) < 0) {
            const MarkerReference ref = FindMarkerReference(block->LinkedMarker.lock());
            if (ref.found)
                ShowMarkerMenu(ref, true,
                               GetContainer() ? GetContainer()->GetActiveObject() : nullptr);
            // Also left when no marker was found, so Ctrl and a right click on a marker mark never
            // bring up the object menu.
            return;
        }
        // An unselected block becomes the only selection, in the track control and in the scene. A
        // block already selected keeps the others with it, so the menu is built for all of them.
        if (block && block->MarkerType == kBlockKindObject && block->LinkedObject &&
            !m_TrackControl.GetSelectedBlocks()->Contains(block)) {
            m_TrackControl.GetSelectedBlocks()->RemoveAll();
            m_TrackControl.GetSelectedBlocks()->Add(block);
            if (CObjectsContainer* c = GetContainer()) {
                m_pScene->UnselectAll(c);
                m_pScene->SelectObject(c, block->LinkedObject.Get());
            }
            RedrawLayerList();
        }
    } else if (row) {
        SelectLayerRow(row, true);
    }
    ShowLayerObjectMenu(row, true);
}

// ---- the list's notifications ---------------------------------------------------------------

LRESULT CTimeLineManager::OnLayerListNotify(NMHDR* hdr) {
    // -12345 is the answer for codes not dealt with here, and for double clicks that are not meant
    // for a marker. The other cases give 0 or an answer of their own.
    switch (hdr->code) {
    case NM_CLICK: {
        auto* nm = reinterpret_cast<NMReportRecordItem*>(hdr);
        auto* row = nm->pRow ? dynamic_cast<CMyReportRecord*>(nm->pRow->GetRecord()) : nullptr;
        OnLayerListClick(row, nm->pColumn ? nm->pColumn->GetItemIndex() : kColumnTrack);
        return 0;
    }
    case RVN_BEGINDRAG: {
        auto* nm = reinterpret_cast<NMReportDragDrop*>(hdr);
        std::vector<CMyReportRecord*> rows;
        for (int i = 0; nm->pRecords && i < nm->pRecords->GetCount(); ++i)
            rows.push_back(dynamic_cast<CMyReportRecord*>(nm->pRecords->GetAt(i)));
        return OnBeginRowDrag(rows);
    }
    case RVN_DRAGOVER: {
        auto* nm = reinterpret_cast<NMReportDragDrop*>(hdr);
        return OnRowDragOver(dynamic_cast<CMyReportRecord*>(nm->pTargetRecord));
    }
    case RVN_DRAGFEEDBACK: {
        auto* nm = reinterpret_cast<NMReportDragDrop*>(hdr);
        nm->dropEffect = OnDragOverFeedback(nm->pt, nm->dropEffect);
        return 0;
    }
    case RVN_BEFOREDROP: {
        auto* nm = reinterpret_cast<NMReportDragDrop*>(hdr);
        std::string bytes;
        return OnBeforeDrop(nm->pt, nm->pDataObject && nm->pDataObject->GetBytes(CF_HDROP, bytes));
    }
    case RVN_DROP: {
        auto* nm = reinterpret_cast<NMReportDragDrop*>(hdr);
        RowDrop drop;
        drop.target = dynamic_cast<CMyReportRecord*>(nm->pTargetRecord);
        drop.above = nm->bAbove != FALSE;
        drop.copy = nm->dropEffect == DROPEFFECT_COPY;
        drop.point = nm->pt;
        // Entries that are no layer rows are left out here, so a non-empty list truly means
        // dragged rows. OnDrop and the file reading below both rely on that.
        for (int i = 0; nm->pRecords && i < nm->pRecords->GetCount(); ++i)
            if (auto* r = dynamic_cast<CMyReportRecord*>(nm->pRecords->GetAt(i)))
                drop.rows.push_back(r);
        std::string bytes;
        if (drop.rows.empty() && nm->pDataObject && nm->pDataObject->GetBytes(CF_HDROP, bytes))
            ParseDropFiles(bytes, drop.files);
        // Cleared before OnDrop, so that a template drop of an earlier notification cannot alter
        // the effect reported for this one.
        m_bTemplateDropRan = false;
        if (m_pTemplates && nm->pDataObject)
            m_pTemplates->TakeDropData(*nm->pDataObject);
        OnDrop(drop);
        m_pTemplates->DropDone();
        // A template drop that added nothing answers so.
        if (m_bTemplateDropRan && !m_bTemplateDropAdded)
            nm->dropEffect = DROPEFFECT_NONE;
        // The rows were rebuilt from the model: the control inserts nothing.
        return -1;
    }
    case RVN_VALUECHANGED: {
        auto* nm = reinterpret_cast<NMReportRecordItem*>(hdr);
        if (!nm->pColumn || nm->pColumn->GetItemIndex() != kColumnName)
            return 0;
        OnLayerNameEdited(
            nm->pRow ? dynamic_cast<CMyReportRecord*>(nm->pRow->GetRecord()) : nullptr, nm->text);
        return 0;
    }
    case NM_DBLCLK: {
        // Ctrl and a double click on a marker mark: the marker dialog.
        auto* nm = reinterpret_cast<NMReportRecordItem*>(hdr);
        auto* row = nm->pRow ? dynamic_cast<CMyReportRecord*>(nm->pRow->GetRecord()) : nullptr;
        auto* cell = row ? dynamic_cast<CMyTrackControlItem*>(row->GetTrackItem()) : nullptr;
        // GetKeyState is negative while the key is down, so 0 or more means that Ctrl is up.
        if (!cell || wk::GetKeyState(wk::VK_CONTROL) >= 0 || !CanEditFromTimeline())
            return LRESULT(-12345);
        const wk::TrackBlockArray hits = cell->HitTestBlocks(nm->pt, nullptr);
        auto* block = hits.empty() ? nullptr : dynamic_cast<CMyTrackBlock*>(hits.front());
        if (!block || block->MarkerType != kBlockKindMarker)
            return LRESULT(-12345);
        const MarkerReference ref = FindMarkerReference(block->LinkedMarker.lock());
        if (ref.found)
            EditMarker(ref, true, GetContainer() ? GetContainer()->GetActiveObject() : nullptr);
        return 0;
    }
    case NM_RCLICK: {
        auto* nm = reinterpret_cast<NMReportRecordItem*>(hdr);
        auto* row = nm->pRow ? dynamic_cast<CMyReportRecord*>(nm->pRow->GetRecord()) : nullptr;
        OnLayerListRightClick(row, nm->pColumn ? nm->pColumn->GetItemIndex() : kColumnTrack,
                              nm->pt);
        return 0;
    }
    case RVN_MOUSEMOVE: {
        auto* nm = reinterpret_cast<NMReportRecordItem*>(hdr);
        // Here no column is passed as -1 and not as the track column, so a pointer outside the
        // columns clears the hovered joint.
        OnLayerListMouseMove(nm->pRow, nm->pColumn ? nm->pColumn->GetItemIndex() : -1, nm->pt);
        return 0;
    }
    case RVN_ROWHEIGHTCHANGED: {
        auto* nm = reinterpret_cast<NMReportRecordItem*>(hdr);
        auto* row = nm->pRow ? dynamic_cast<CMyReportRecord*>(nm->pRow->GetRecord()) : nullptr;
        if (row)
            OnRowHeightChanged(row, row->GetRowHeight());
        return 0;
    }
    default:
        return LRESULT(-12345);
    }
}

} // namespace qc::timeline
