// Markers made at the time cursor: on the selected blocks' objects when they come from the
// timeline, otherwise on the opened level or the scene; edited in the marker dialog (which may
// move them between the objects and the level), removed one by one or by holder, and the marker
// menu of the ruler and the rows.
#include <algorithm>
#include <climits>
#include <utility>

#include "base/appparams/AppParameters.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Menu.h"
#include "settings/params/AppParams.h"
#include "ui/dialogs/MarkerSettingsDlg.h"
#include "ui/uihelpers/MenuResource.h"

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/MarkerObject.h"
#include "ui/commands/CommandIds.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackMarker.h"

namespace qc::timeline {

namespace {
// Absolute start of an object, clamped to the int range because the object's own time is 64 bits
// wide. Null stands for the scene and gives 0, so a time less StartOf(holder) works for both kinds
// of holder: at time 120 an object starting at 100 stores 20, while the scene stores 120.
int StartOf(const CBaseObject* object) {
    return object ? int(std::clamp<std::int64_t>(object->GetAbsoluteStartTime(), INT_MIN, INT_MAX))
                  : 0;
}
// Marker commands closer together than this are one press (a held key, a double press).
constexpr std::uint64_t kMarkerRepeatMs = 250;
} // namespace

// A clock set in m_MarkerClock wins over the backend's; with no app or no backend the time is 0.
std::uint64_t CTimeLineManager::MarkerClockNow() const {
    if (m_MarkerClock)
        return m_MarkerClock();
    wk::App* app = wk::App::Get();
    return app && app->GetBackend() ? app->GetBackend()->NowMs() : 0;
}

// Asks without recording: m_LastMarkerCommand stays as it is, so calling this never lengthens the
// window. After a command at 1000 it is true at 1249 and false at 1250. A clock reading below the
// last one gives false, which also keeps the unsigned difference from wrapping.
bool CTimeLineManager::InMarkerRepeatWindow() const {
    const std::uint64_t now = MarkerClockNow();
    return m_LastMarkerCommand && now >= *m_LastMarkerCommand &&
           now - *m_LastMarkerCommand < kMarkerRepeatMs;
}

void CTimeLineManager::OnMarkerCommand(UINT id) {
    const std::uint64_t now = MarkerClockNow();
    // Every call counts as the last one, the dropped ones too.
    const std::optional<std::uint64_t> last = std::exchange(m_LastMarkerCommand, now);
    // As dropped calls move the window too, a key repeating every 100 ms makes one marker however
    // long it is held; the next needs a pause of at least 250 ms.
    if (last && now >= *last && now - *last < kMarkerRepeatMs)
        return;
    // Markers are made while the scene plays too, not while a project is built or the editor is
    // busy (the commands are disabled then).
    CObjectsContainer* c = GetContainer();
    if (!c || m_pScene->IsBuilding() || m_pScene->IsBusy())
        return;
    // 7022 asks in the marker dialog, unless the scene plays.
    const bool quick = id == ui::ID_QUICK_MARKER || m_pScene->IsPlaying();
    if (!m_bTimelineMode) {
        // The key editor: on the shown page's object, which takes its marker frames again.
        IKeyEditorPage* page = GetKeyEditorPage();
        if (page && page->GetPageObject()) {
            CreateMarker(quick, page->GetPageObject(), false);
            page->RefreshMarkerFrames();
        }
        return;
    }
    CreateMarker(quick, c->GetActiveObject(), true);
}

// Gathers the target objects, fills one record at the cursor's time, takes the undo step or runs
// the dialog, then files the record with its holder and shows it. Returns false without adding a
// marker when there is no container or the dialog ends with anything but OK.
bool CTimeLineManager::CreateMarker(bool quick, CBaseObject* level, bool fromTimeline) {
    CObjectsContainer* c = GetContainer();
    if (!c)
        return false;
    std::vector<CBaseObject*> targets;
    // While the cursor menu is open the selected blocks are passed over, so the marker goes to the
    // level or the scene instead.
    if (fromTimeline && !m_bCursorMenuOpen) {
        CollectBlockObjects(targets);
        std::erase_if(targets, [](CBaseObject* o) { return o->IsClassId(kClassMovePointEffect); });
    } else if (!fromTimeline && level) {
        targets.push_back(level);
    }
    // At the time the cursor shows: a seek still on its way is made first.
    if (m_bSeekPending)
        ApplyDeferredSeek();
    // Read only after the pending seek has been applied, since that seek may change it.
    const int T = c->GetCurrentTime();
    MarkerRef record = MakeSharedMarker();
    // Absolute time for as long as the dialog has the record; it is made relative to the holder's
    // start only when the record is filed below.
    record->m_StartTime = T;
    record->m_Name = c->MakeUniqueMarkerName();
    // 1 sends the marker to objects, 0 to the list of the layers collection. This is only the
    // starting choice: the dialog works on the same record and the value is read again after it.
    record->m_VisibleArea = !targets.empty() && fromTimeline ? 1 : 0;
    record->m_ColorIndex = ui::GetLastMarkerColorIndex();
    if (quick) {
        c->Snapshot(std::nullopt);
    } else {
        // The dialog records its own step when it ends with OK.
        std::array<std::uint32_t, 8> colors{};
        if (RunMarkerDialog(record, colors) != wk::IDOK)
            return false;
        CopyPaletteToScene(colors);
    }

    // Tested after the dialog on purpose: if the user moved the marker off the objects there, the
    // gathered targets are ignored.
    if (!targets.empty() && record->m_VisibleArea != 0) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            CBaseObject* o = targets[i];
            // The first object takes the record itself and each further one a clone, because the
            // stored start differs per object: at T = 150, objects starting at 100 and 130 store
            // 50 and 20.
            MarkerRef own = i == 0 ? record : CloneMarker(record);
            own->m_StartTime = T - StartOf(o);
            o->AddMarker(own);
            // An object without a layer row still keeps its marker; only the mark on the row is
            // left out.
            if (CMyReportRecord* row = FindLayerRecord(o))
                row->AddMarkerMark(own, o);
        }
    } else {
        CBaseObject* holder = record->m_VisibleArea != 0 ? level : nullptr;
        record->m_StartTime = T - StartOf(holder);
        auto* marker = CMyTrackMarker::NewTrackMarker();
        marker->SetMarkerRecord(record);
        // A marker held by something other than the opened level, such as a scene marker seen from
        // inside an object, is flagged as inherited.
        if (holder != c->GetActiveObject())
            marker->SetIsInherited(1);
        // Two times are passed: the absolute one, and the one counted from the start of the opened
        // level.
        AddTrackMarker(marker, T, T - StartOf(c->GetActiveObject()));
        if (holder)
            holder->AddMarker(record);
        else
            c->GetLayersCollection()->GetMarkers().push_back(record);
    }
    RefreshMarkerColors();
    RebuildPageMarkers();
    c->SetModified(1);
    RedrawLayerList();
    return true;
}

// The dialog edits the shared record in place, so callers see the new values in their own
// reference. The colours are copied back whatever the result, so a caller must check for IDOK
// before using them. When m_MarkerDialog is set it is asked instead of showing the window.
INT_PTR CTimeLineManager::RunMarkerDialog(const MarkerRef& record,
                                          std::array<std::uint32_t, 8>& colors) {
    if (m_MarkerDialog)
        return m_MarkerDialog(record, colors);
    const TimelineModel m = Model();
    ui::CMarkerSettingsDlg dlg(this);
    dlg.m_Format = GetTimeCodeFormat();
    dlg.m_pScene = m.scene;
    dlg.m_pMarker = record;
    const INT_PTR result = dlg.DoModal();
    colors = dlg.m_Colors;
    return result;
}

void CTimeLineManager::CopyPaletteToScene(const std::array<std::uint32_t, 8>& colors) {
    const TimelineModel m = Model();
    if (!m.scene)
        return;
    for (int i = 0; i < 8; ++i)
        m.scene->SetMarkerColor(i, colors[size_t(i)]);
}

// Looks the record up in the layers collection. Found with a null holder means the marker is in
// the collection's own list, so test found, not holder, to learn whether the marker exists.
CTimeLineManager::MarkerReference
CTimeLineManager::FindMarkerReference(const MarkerRef& record) const {
    MarkerReference ref;
    CObjectsContainer* c = GetContainer();
    if (!c || !record)
        return ref;
    auto hit = c->GetLayersCollection()->FindMarker(nullptr, record);
    if (!hit)
        return ref;
    ref.found = true;
    ref.holder = hit->Owner.Get();
    ref.marker = record;
    return ref;
}

// Takes away what shows the record, both ruler markers and marks in the track cells, but leaves
// the record in its holder's list; callers erase it there themselves.
void CTimeLineManager::RemoveMarkerViews(const MarkerRef& record) {
    auto* markers = m_TrackControl.GetMarkers();
    // Runs backwards so that a removal does not shift the entries still to be visited. The same
    // holds for the block loop below.
    for (int i = markers->GetCount() - 1; i >= 0; --i) {
        auto* m = dynamic_cast<CMyTrackMarker*>(markers->GetAt(i));
        if (m && m != m_pSceneEndMarker && m->LockMarkerRecord() == record)
            markers->RemoveAt(i);
    }
    for (wk::TrackItem* cell : m_TrackControl.GetTrackCells())
        for (int i = cell->GetBlockCount() - 1; i >= 0; --i) {
            auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
            if (b && b->MarkerType == kBlockKindMarker && b->LinkedMarker.lock() == record)
                cell->Remove(b);
        }
}

namespace {
// The list that owns a holder's markers, with null meaning the collection's list. The pointer
// leads into the live list, so changes through it change the model.
std::vector<MarkerRef>* HolderList(CObjectsContainer* c, CBaseObject* holder) {
    return holder ? &holder->GetChildren().GetMarkers() : &c->GetLayersCollection()->GetMarkers();
}
} // namespace

// Runs the dialog on a placed marker. Delete goes on to RemoveMarker, any other result but OK ends
// here, and OK refreshes the views and moves the record if its m_VisibleArea changed.
void CTimeLineManager::EditMarker(const MarkerReference& ref, bool shownAsMark,
                                  CBaseObject* level) {
    CObjectsContainer* c = GetContainer();
    // An own reference keeps the record alive while it is erased from one list and not yet in the
    // next.
    const MarkerRef record = ref.marker;
    if (!c || !record)
        return;
    // Must be read before the dialog, which overwrites the field in the same record.
    const int before = record->m_VisibleArea;
    std::array<std::uint32_t, 8> colors{};
    const INT_PTR result = RunMarkerDialog(record, colors);
    if (result == ui::kDeleteMarker) {
        RemoveMarker(ref);
        return;
    }
    if (result != wk::IDOK)
        return;
    CopyPaletteToScene(colors);
    const TimelineModel m = Model();
    auto* markers = m_TrackControl.GetMarkers();
    for (int i = 0; i < markers->GetCount(); ++i)
        if (auto* t = dynamic_cast<CMyTrackMarker*>(markers->GetAt(i));
            t && t->LockMarkerRecord() == record)
            t->UpdateFromRecord(m.project);
    if (record->m_VisibleArea != before) {
        std::vector<MarkerRef>* from = HolderList(c, ref.holder);
        std::erase(*from, record);
        RemoveMarkerViews(record);
        CBaseObject* holder = record->m_VisibleArea != 0 && level ? level : nullptr;
        // Back to absolute time before the holder changes: a marker at 20 in an object starting at
        // 100 is at 120, and the scene then stores 120. It has to be worked out before m_StartTime
        // is overwritten.
        const int S = StartOf(ref.holder) + record->m_StartTime;
        record->m_StartTime = S - StartOf(holder);
        CBaseObject* opened = c->GetActiveObject();
        // An object other than the opened level shows its marker as a mark on its layer row; the
        // opened level and the scene show theirs as a track marker.
        if (record->m_VisibleArea != 0 && level && level != opened) {
            if (CMyReportRecord* row = FindLayerRecord(level))
                row->AddMarkerMark(record, level);
        } else {
            (void)shownAsMark; // a kept track marker is made again from the record
            auto* marker = CMyTrackMarker::NewTrackMarker();
            marker->SetMarkerRecord(record);
            if (holder != opened)
                marker->SetIsInherited(1);
            AddTrackMarker(marker, S, S - StartOf(opened));
        }
        HolderList(c, holder)->push_back(record);
    }
    RefreshMarkerColors();
    RebuildPageMarkers();
    c->SetModified(1);
    RedrawLayerList();
}

void CTimeLineManager::RemoveMarker(const MarkerReference& ref) {
    CObjectsContainer* c = GetContainer();
    if (!c || !ref.marker)
        return;
    c->Snapshot(std::nullopt);
    // Matches this one record, so the clones CreateMarker gave to other objects stay.
    std::erase(*HolderList(c, ref.holder), ref.marker);
    RemoveMarkerViews(ref.marker);
    RebuildPageMarkers();
    c->SetModified(1);
    RedrawLayerList();
}

void CTimeLineManager::RemoveAllMarkers(const MarkerReference& ref, bool shownAsMarks) {
    CObjectsContainer* c = GetContainer();
    // An unfound reference must stop here: its null holder would be taken for the collection, and
    // that list would be cleared.
    if (!c || !ref.found)
        return;
    c->Snapshot(std::nullopt);
    m_TrackControl.BeginUpdate();
    std::vector<MarkerRef>* list = HolderList(c, ref.holder);
    if (shownAsMarks) {
        for (wk::TrackItem* cell : m_TrackControl.GetTrackCells())
            for (int i = cell->GetBlockCount() - 1; i >= 0; --i) {
                auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
                // The holder is tested for null first, as a mark whose linked object is gone would
                // otherwise compare equal to a null holder.
                if (b && b->MarkerType == kBlockKindMarker && ref.holder &&
                    b->LinkedObject.Get() == ref.holder)
                    cell->Remove(b);
            }
    } else {
        // The views go before the list is cleared, since the loop finds them through the records
        // in it.
        for (const MarkerRef& record : *list)
            RemoveMarkerViews(record);
    }
    list->clear();
    RebuildPageMarkers();
    m_TrackControl.EndUpdate();
    c->SetModified(1);
    RedrawLayerList();
}

void CTimeLineManager::ShowMarkerMenu(const MarkerReference& ref, bool shownAsMark,
                                      CBaseObject* level) {
    std::optional<wk::Menu> menu = ui::LoadMenuResource(kMarkerMenu);
    wk::Menu* popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!popup || !GetSafeHwnd())
        return;
    auto& params = settings::GetAppParams();
    popup->CheckMenuItem(kMarkerMenuHideOutOfDuration,
                         params.HideMarkersOutOfDuration ? wk::MF_CHECKED : wk::MF_UNCHECKED);
    POINT at{};
    wk::GetCursorPos(&at);
    // Its small ids are answered here while it is open, not by the windows up the route.
    m_bMarkerMenuOpen = true;
    // TPM_RETURNCMD hands the choice back as the return value, so the commands run from the switch
    // below; closing the menu without a choice gives 0 and changes nothing.
    const UINT id = UINT(popup->TrackPopupMenu(wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON |
                                                   wk::TPM_RETURNCMD | wk::TPM_NONOTIFY,
                                               at.x, at.y, this));
    m_bMarkerMenuOpen = false;
    switch (id) {
    case kMarkerMenuEdit:
        EditMarker(ref, shownAsMark, level);
        break;
    case kMarkerMenuRemove:
        RemoveMarker(ref);
        break;
    case kMarkerMenuRemoveAll:
        RemoveAllMarkers(ref, shownAsMark);
        break;
    case kMarkerMenuHideOutOfDuration: {
        params.HideMarkersOutOfDuration = params.HideMarkersOutOfDuration ? 0 : 1;
        base::SaveAppSetting(nullptr, &params.HideMarkersOutOfDuration, -1);
        RedrawLayerList();
        break;
    }
    default:
        break;
    }
}

// Brings the marker rulers of the key editor pages in line with the model by removing their
// CMyTrackMarker entries and adding them again; entries of other types stay. A page without an
// object ends up with none.
void CTimeLineManager::RebuildPageMarkers() {
    CObjectsContainer* c = GetContainer();
    for (IKeyEditorPage* page : GetKeyEditorPages()) {
        wk::TrackControl* ruler = page ? page->GetMarkerRuler() : nullptr;
        if (!ruler)
            continue;
        auto* markers = ruler->GetMarkers();
        for (int i = markers->GetCount() - 1; i >= 0; --i)
            if (dynamic_cast<CMyTrackMarker*>(markers->GetAt(i)))
                markers->RemoveAt(i);
        if (CBaseObject* object = page->GetPageObject(); c && object) {
            AddMarkersOfLevels(*ruler, object, page->GetTimeOrigin());
            RecolorTrackMarkers(*ruler, nullptr);
        }
        if (ruler->GetSafeHwnd())
            ruler->RedrawControl();
        page->RefreshMarkerFrames();
    }
}

} // namespace qc::timeline
