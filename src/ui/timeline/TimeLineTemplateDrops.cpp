// Templates dragged from the gallery over the tracks: the feedback while they move, whether the
// drop is taken, and what a drop does by what the template is: a transition goes to the overlap
// of two clips or to the start or end of the clip under the point, an effect template gives its
// effects to the clip under the point (or the opened level), and a template of objects adds them
// at the drop's time. A drop that cannot be made says why.
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/messages/Message.h"
#include "model/container/ObjectsContainer.h"
#include "model/project/Project.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DpiScale.h"
#include "settings/params/AppParams.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackControlItem.h"

namespace qc::timeline {

using namespace wk;

namespace {

constexpr int kShowOn = 0x0101, kOnlySelectedOff = 0x0001;
// The refusals: an information box with OK (the message flags: OK, the information title and
// icon).
constexpr unsigned kRefusalFlags = msg::kOk | 0x0300;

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

CMyTrackBlock* CTimeLineManager::BlockAtPoint(POINT pt, CMyReportRecord* row) {
    auto* cell = row ? dynamic_cast<CMyTrackControlItem*>(row->GetTrackItem()) : nullptr;
    if (!cell)
        return nullptr;
    const wk::TrackBlockArray under = cell->HitTestBlocks(pt, nullptr);
    for (wk::TrackBlock* b : under)
        if (auto* block = dynamic_cast<CMyTrackBlock*>(b); block && block->LinkedObject)
            return block;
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
    if (FirstApplicable(templates, LevelId() == -1))
        return DROPEFFECT_COPY;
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

void CTimeLineManager::GiveSideItsLength(CBaseObject& object, BlockSide side) {
    const bool start = side == BlockSide::Start;
    if ((start ? object.GetLeftMix() : object.GetRightMix()) > 0)
        return;
    // A side without a mix shows no transition: it takes the default transition length (at
    // most the clip less a frame), as part of the step that set the transition.
    const TimelineModel m = Model();
    const double rate = m.project ? m.project->GetFrameRate() : 0.0;
    if (!(rate > 0.0) || object.GetDuration() < 2)
        return;
    const double ms = settings::GetAppParams().DefTransitionDuration;
    const int frames =
        std::clamp(int(std::ceil(ms * rate / 1000.0 - 1e-9)), 1, object.GetDuration() - 1);
    if (start)
        object.SetMix(frames, std::nullopt);
    else
        object.SetMix(std::nullopt, frames);
    object.InvalidateFromHere();
    UpdateTrackBlock(&object);
    m_TrackControl.RedrawControl();
}

bool CTimeLineManager::DropTemplates(const RowDrop& drop) {
    m_bTemplateDropAdded = false;
    const std::vector<DraggedTemplate> templates = DraggedTemplates();
    if (templates.empty())
        return false;
    m_bTemplateDropRan = true;
    const DraggedTemplate& first = templates.front();
    const ::timeline::MixZoneHit hit =
        m_TrackControl.FindMixZonesAt(drop.point.x, drop.point.y, nullptr, ScaleX(4), ScaleY(3));
    if (first.FitsTracks() && first.applicable && IsJoint(hit)) {
        CMyTrackBlock* a = hit.Blocks[0];
        CMyTrackBlock* b = hit.Blocks[1];
        // The pair goes in time order.
        if (a->GetPosition() > b->GetPosition())
            std::swap(a, b);
        m_bTemplateDropAdded = m_pTemplates->ApplyTemplateToPair(
            a->LinkedObject.Get(), b->LinkedObject.Get(), first.IsTransition() ? 1 : 2);
        return true;
    }
    CMyTrackBlock* block = BlockAtPoint(drop.point, drop.target);
    if (first.IsTransition()) {
        if (!first.applicable)
            return true;
        // A clip's mix zone says its side; elsewhere on a clip the half under the point does.
        CMyTrackBlock* onto = hit.Blocks.size() == 1 ? hit.Blocks[0] : block;
        if (!onto || !onto->LinkedObject) {
            m_pMain->MessageKey("Messages.TemplateTransitionPlace", kRefusalFlags);
            return true;
        }
        BlockSide side = BlockSide::End;
        if (hit.Blocks.size() == 1)
            side = hit.Sides[0] == 1 ? BlockSide::Start : BlockSide::End;
        else
            side = drop.point.x < m_TrackControl.PositionToTrack(onto->GetPosition() +
                                                                 onto->GetLength() / 2.0)
                       ? BlockSide::Start
                       : BlockSide::End;
        CBaseObject* object = onto->LinkedObject.Get();
        m_bTemplateDropAdded = m_pTemplates->ApplyTemplateToSide(object, side);
        if (m_bTemplateDropAdded)
            GiveSideItsLength(*object, side);
        return true;
    }
    // After the level's objects when the point lies right of the middle of the level.
    const int middle =
        (m_TrackControl.PositionToTrack(0) + m_TrackControl.PositionToTrack(LevelDuration())) / 2;
    const int placement = drop.point.x > middle ? 1 : 0;
    CBaseObject* target = block ? block->LinkedObject.Get() : nullptr;
    const bool effects =
        first.role == TemplateRole::Effect || (first.role == TemplateRole::Either && target);
    if (effects && !target && LevelId() == -1) {
        // An effect needs an object: off the clips at scene level there is none.
        m_pMain->MessageKey("Messages.TemplateEffectTarget", kRefusalFlags);
        return true;
    }
    if (effects && target) {
        // The clip under the point takes the effects from its start; a transition-like effect
        // takes the side of the clip the point lies in.
        const int side = drop.point.x < m_TrackControl.PositionToTrack(block->GetPosition() +
                                                                       block->GetLength() / 2.0)
                             ? 0
                             : 1;
        m_bTemplateDropAdded = PlaceDraggedTemplates(target, -1, side, 0);
        return true;
    }
    // The template's objects begin at the drop's frame, on the row under the point (an effect
    // template off the clips goes into the opened level).
    const int at = std::max(0, m_TrackControl.TrackToPosition(drop.point.x));
    m_bTemplateDropAdded =
        PlaceDraggedTemplates(nullptr, DropTargetLayer(drop.target, drop.above), placement, at);
    return true;
}

} // namespace qc::timeline
