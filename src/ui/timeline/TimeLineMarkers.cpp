// Markers made at the time cursor: on the selected blocks' objects when they come from the
// timeline, otherwise on the opened level or the scene.
#include <algorithm>
#include <climits>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/MarkerObject.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackMarker.h"

namespace qc::timeline {

namespace {
int StartOf(const CBaseObject* object) {
    return object ? int(std::clamp<std::int64_t>(object->GetAbsoluteStartTime(), INT_MIN, INT_MAX))
                  : 0;
}
} // namespace

bool CTimeLineManager::CreateMarker(bool quick, CBaseObject* level, bool fromTimeline) {
    CObjectsContainer* c = GetContainer();
    if (!c)
        return false;
    // Without the marker dialog here, only the quick form makes a marker.
    if (!quick)
        return false;
    std::vector<CBaseObject*> targets;
    if (fromTimeline && !m_bCursorMenuOpen) {
        CollectBlockObjects(targets);
        std::erase_if(targets, [](CBaseObject* o) { return o->IsClassId(kClassMovePointEffect); });
    } else if (!fromTimeline && level) {
        targets.push_back(level);
    }
    const int T = c->GetCurrentTime();
    MarkerRef record = MakeSharedMarker();
    record->m_StartTime = T;
    record->m_Name = c->MakeUniqueMarkerName();
    record->m_VisibleArea = !targets.empty() && fromTimeline ? 1 : 0;
    record->m_ColorIndex = m_nLastMarkerColor;
    c->Snapshot(std::nullopt);

    if (!targets.empty() && record->m_VisibleArea != 0) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            CBaseObject* o = targets[i];
            MarkerRef own = i == 0 ? record : CloneMarker(record);
            own->m_StartTime = T - StartOf(o);
            o->AddMarker(own);
            if (CMyReportRecord* row = FindLayerRecord(o))
                row->AddMarkerMark(own, o);
        }
    } else {
        CBaseObject* holder = record->m_VisibleArea != 0 ? level : nullptr;
        record->m_StartTime = T - StartOf(holder);
        auto* marker = CMyTrackMarker::NewTrackMarker();
        marker->SetMarkerRecord(record);
        if (holder != c->GetActiveObject())
            marker->SetIsInherited(1);
        AddTrackMarker(marker, T, T - StartOf(c->GetActiveObject()));
        if (holder)
            holder->AddMarker(record);
        else
            c->GetLayersCollection()->GetMarkers().push_back(record);
    }
    RefreshMarkerColors();
    c->SetModified(1);
    RedrawLayerList();
    return true;
}

} // namespace qc::timeline
