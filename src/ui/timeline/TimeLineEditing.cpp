// What the editor context's cutting, splitting and trimming operations ask of the timeline.

#include <algorithm>

#include "model/container/ObjectsContainer.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace qc::timeline {

void CTimeLineManager::GetSelectedBlockObjects(std::vector<CBaseObject*>& out) {
    CollectBlockObjects(out);
}

int CTimeLineManager::GetCursorTime() const {
    // What acts at the cursor acts at the scene's time: a seek still on its way is made first.
    auto* self = const_cast<CTimeLineManager*>(this);
    // The seek changes the timeline, which a const method may not do, hence the cast above.
    // Reading the position first would return the time before the seek.
    if (m_bSeekPending)
        self->ApplyDeferredSeek();
    return self->m_TrackControl.GetTimeLinePosition();
}

void CTimeLineManager::MoveCursor(int time) {
    SetCursorPosition(this, 0, time);
}

// Gives the range in scene time as SetSelectedRange stored it, not the level's own time that the
// track control holds. Both pointers must be valid.
bool CTimeLineManager::GetSelectedRange(int* start, int* end) const {
    *start = m_WorkAreaStart;
    *end = m_WorkAreaEnd;
    return true;
}

void CTimeLineManager::SetSelectedRange(int start, int end) {
    // The members keep scene time while the control counts from the start of the opened level:
    // with a level starting at 100, a range of 150 to 250 reaches the control as 50 to 150.
    const int level = GetOpenedLevelStart();
    m_WorkAreaStart = start;
    m_WorkAreaEnd = end;
    m_TrackControl.SetWorkArea(start - level, end - level);
    UpdateWorkAreaPanes();
}

void CTimeLineManager::UpdateTrackBlock(CBaseObject* object) {
    if (auto* block = dynamic_cast<CMyTrackBlock*>(FindTrackBlock(object)))
        block->SyncWithObject(this, false, kNoPreviousEnd);
}

void CTimeLineManager::SelectTrackBlock(CBaseObject* object, bool select) {
    wk::TrackBlock* block = FindTrackBlock(object);
    if (!block)
        return;
    if (select)
        m_TrackControl.GetSelectedBlocks()->Add(block);
    else
        m_TrackControl.GetSelectedBlocks()->Remove(block);
}

void CTimeLineManager::RefreshSceneDuration() {
    UpdateSceneDuration(false, true, nullptr);
}

void CTimeLineManager::RefreshReport() {
    m_TrackControl.RedrawControl();
}

void CTimeLineManager::RebuildZoneMarks(CBaseObject* object) {
    // The old marks go first, since adding alone would leave them beside the new ones. An object
    // without a layer row is skipped.
    if (CMyReportRecord* record = FindLayerRecord(object)) {
        record->RemoveObjectMarks(object);
        record->AddObjectMarks(object);
    }
}

} // namespace qc::timeline
