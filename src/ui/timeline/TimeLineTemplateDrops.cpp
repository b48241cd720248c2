// Templates dragged from the gallery over the tracks: the feedback while they move, whether the
// drop is taken, and where they go when dropped (the meeting point of two clips or the level).
#include <utility>

#include "model/container/ObjectsContainer.h"
#include "platform/window/core/DpiScale.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace qc::timeline {

using namespace wk;

namespace {

constexpr int kShowOn = 0x0101, kOnlySelectedOff = 0x0001;

bool IsJoint(const ::timeline::MixZoneHit& hit) {
    return hit.Blocks.size() == 2;
}

} // namespace

std::vector<DraggedTemplate> CTimeLineManager::DraggedTemplates() {
    const TimelineModel m = Model();
    if (!m_bTimelineMode || !m_pSceneEndMarker || !m.project || !m.scene ||
        !m_pTemplates->HasEditorPage())
        return {};
    return m_pTemplates->GetDraggedTemplates();
}

const DraggedTemplate*
CTimeLineManager::FirstApplicable(const std::vector<DraggedTemplate>& templates, bool sceneLevel) {
    for (const DraggedTemplate& t : templates)
        if (t.applicable && !(sceneLevel && t.makesEffect))
            return &t;
    return nullptr;
}

DWORD CTimeLineManager::OnDragOverFeedback(POINT pt, DWORD effect) {
    const std::vector<DraggedTemplate> templates = DraggedTemplates();
    if (templates.empty())
        return effect;
    const DraggedTemplate& first = templates.front();
    if (first.FitsTracks() && first.applicable) {
        m_TrackControl.SetMixZoneDisplay(kShowOn, kOnlySelectedOff);
        const ::timeline::MixZoneHit hit =
            m_TrackControl.FindMixZonesAt(pt.x, pt.y, nullptr, ScaleX(4), ScaleY(3));
        m_TrackControl.SetHoveredJoint(hit);
        if (IsJoint(hit))
            return DROPEFFECT_COPY;
    }
    if (const DraggedTemplate* t = FirstApplicable(templates, LevelId() == -1))
        return t->type == 2 ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    return effect;
}

LRESULT CTimeLineManager::OnBeforeDrop(POINT pt, bool hasFiles) {
    const std::vector<DraggedTemplate> templates = DraggedTemplates();
    if (!templates.empty()) {
        const DraggedTemplate& first = templates.front();
        if (first.FitsTracks() && first.applicable &&
            IsJoint(m_TrackControl.FindMixZonesAt(pt.x, pt.y, nullptr, ScaleX(4), ScaleY(3))))
            return 1;
        return FirstApplicable(templates, LevelId() == -1) ? 1 : 0;
    }
    if (m_pScene->HasDraggedItems())
        return 1;
    return hasFiles ? 1 : 0;
}

bool CTimeLineManager::DropTemplates(const RowDrop& drop) {
    const std::vector<DraggedTemplate> templates = DraggedTemplates();
    if (templates.empty())
        return false;
    const DraggedTemplate& first = templates.front();
    if (first.FitsTracks() && first.applicable) {
        ::timeline::MixZoneHit hit = m_TrackControl.FindMixZonesAt(drop.point.x, drop.point.y,
                                                                   nullptr, ScaleX(4), ScaleY(3));
        if (IsJoint(hit)) {
            CMyTrackBlock* a = hit.Blocks[0];
            CMyTrackBlock* b = hit.Blocks[1];
            // The pair goes in time order.
            if (a->GetPosition() > b->GetPosition())
                std::swap(a, b);
            m_pTemplates->ApplyTemplateToPair(a->LinkedObject.Get(), b->LinkedObject.Get(),
                                              first.type == 2 ? 1 : 2);
            return true;
        }
    }
    // After the level's objects when the point lies right of the middle of the level.
    const int middle =
        (m_TrackControl.PositionToTrack(0) + m_TrackControl.PositionToTrack(LevelDuration())) / 2;
    // The level's drop is the manager's own placing of templates.
    ApplyDraggedTemplates(drop.point, DropTargetLayer(drop.target, drop.above),
                          drop.point.x > middle ? 1 : 0);
    return true;
}

} // namespace qc::timeline
