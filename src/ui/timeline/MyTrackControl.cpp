/*
 * Adapts the kit's track control to the timeline: it installs the timeline's header and painter,
 * widens what a drag takes along and keeps the hovered joint of two mixed clips. Pointer code
 * passes the result of FindMixZonesAt to SetHoveredJoint, which stores it in m_MixZones and
 * repaints. A paint reaches DrawTrackItem cell by cell, where the clips are planned as a group
 * before any is drawn. The painter can be replaced at any time, so the time-code format is stored
 * here and handed to each new one.
 */
#include "ui/timeline/MyTrackControl.h"

#include "model/objectbase/BaseObject.h"
#include "platform/window/core/Wnd.h"
#include "settings/params/AppParams.h"
#include "ui/timeline/MyTrackHeader.h"
#include "ui/timeline/TrackControlPaintManager.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackControlItem.h"

namespace {

// The window layer reads left and right Ctrl apart.
short AsyncKeyState(int vk) {
    return wk::GetAsyncKeyState(vk);
}

} // namespace

// The key reader is a setting of the timeline module and not of this control, so constructing a
// control sets it for other users too. No format is stored yet, so the first painter gets null.
CMyTrackControl::CMyTrackControl() {
    timeline::SetKeyStateReader(&AsyncKeyState);
    SetReportHeader(new CMyTrackHeader(this));
    ApplyTimelineStyle();
}

// The new painter must be given the stored format here; otherwise a change of style would lose the
// owner's ruler labels.
void CMyTrackControl::ApplyTimelineStyle() {
    auto* painter = new CTrackControlPaintManager(qc::settings::GetAppParams().TimelineStyle);
    painter->SetTimeCodeFormat(m_pTimeCodeFormat);
    SetPaintManager(painter);
}

void CMyTrackControl::SetTimeCodeFormat(const qc::TimeCodeFormat* format) {
    m_pTimeCodeFormat = format;
    if (auto* painter = dynamic_cast<CTrackControlPaintManager*>(GetTrackPaintManager()))
        painter->SetTimeCodeFormat(format);
    // Before the window is created there is nothing to repaint; the painter already has the format
    // by then.
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

// No redraw is asked for, as the control is going away.
CMyTrackControl::~CMyTrackControl() {
    ClearHoveredJoint(false);
}

CMyTrackHeader* CMyTrackControl::GetMyHeader() const {
    return dynamic_cast<CMyTrackHeader*>(GetTrackHeader());
}

// Rows without a cell are left out, so an index in the result need not be the row's index.
std::vector<wk::TrackItem*> CMyTrackControl::GetTrackCells() const {
    std::vector<wk::TrackItem*> cells;
    auto* rows = const_cast<CMyTrackControl*>(this)->GetRows();
    for (int i = 0; i < rows->GetCount(); ++i)
        if (wk::TrackItem* item = GetTrackItem(rows->GetAt(i)->GetRecord()))
            cells.push_back(item);
    return cells;
}

bool CMyTrackControl::IsLinkShownSelected(int link) const {
    // Zero and negative numbers mean no link; without this test unlinked objects would count as
    // linked to one another.
    if (link <= 0)
        return false;
    for (wk::TrackItem* item : GetTrackCells())
        for (int i = 0; i < item->GetBlockCount(); ++i) {
            const auto* block = dynamic_cast<const CMyTrackBlock*>(item->GetBlock(i));
            const CBaseObject* o = block ? block->LinkedObject.Get() : nullptr;
            if (o && o->GetLink() == link && o->IsSelected())
                return true;
        }
    return false;
}

// The kit fills the drag list first, since the extension adds to what is there. The hook is
// skipped when nothing is dragged.
void CMyTrackControl::CollectDraggedBlocks(int dragMode) {
    wk::TrackControl::CollectDraggedBlocks(dragMode);
    timeline::ExtendDraggedBlocks(GetTrackModel(), dragMode, timeline::IsKeyHeld(timeline::kKeyAlt),
                                  GetTrackCells());
    if (GetDragList()->GetCount() > 0)
        timeline::RunDragBeginHook();
}

int CMyTrackControl::GetTrimWithShift() const {
    return qc::settings::GetAppParams().UseShiftForTrimming;
}

timeline::MixZoneHit CMyTrackControl::FindMixZonesAt(int x, int y, wk::ReportRow* row, int tol,
                                                     int vtol) const {
    if (!row)
        row = HitTestRow(POINT{x, y});
    if (!row)
        return {};
    auto* cell = dynamic_cast<CMyTrackControlItem*>(GetTrackItem(row->GetRecord()));
    if (!cell)
        return {};
    auto& model = const_cast<CMyTrackControl*>(this)->GetTrackModel();
    return timeline::FindMixZonesAt(*cell, model, x, y, row->GetRect().bottom, tol, vtol);
}

void CMyTrackControl::SetHoveredJoint(const timeline::MixZoneHit& hit) {
    // A joint is exactly two blocks; a hit with none or one clears the hovered joint.
    if (hit.Blocks.size() != 2) {
        ClearHoveredJoint(true);
        return;
    }
    if (m_MixZones.SetHoveredJoint(hit)) {
        // The next pointer move asks again, so the transition card shows.
        GetToolTipContext()->Reset();
        RedrawControl();
    }
}

void CMyTrackControl::ClearHoveredJoint(bool redraw) {
    // The clearing comes first in the condition, so it happens even when no redraw is wanted or no
    // window exists.
    if (m_MixZones.ClearHoveredJoint() && redraw && m_hWnd)
        RedrawControl();
}

void CMyTrackControl::ClearDraggedMixByOverlap() {
    wk::TrackDragList* list = GetDragList();
    if (list->GetCount() != 1)
        return;
    if (auto* b = dynamic_cast<CMyTrackBlock*>(list->GetAt(0)->pBlock.Get()))
        b->MixByOverlap = FALSE;
}

int CMyTrackControl::DrawTrackItem(wk::TrackItem* item, wk::ReportDrawArgs* args) {
    auto* cell = dynamic_cast<CMyTrackControlItem*>(item);
    wk::TrackPaint* paint = GetTrackPaintManager();
    if (!cell || !args || !args->pDC || !paint)
        return wk::TrackControl::DrawTrackItem(item, args);
    gfx::Canvas& dc = *args->pDC;
    paint->DrawTrackBackground(dc, this, args->rcItem);
    RECT lane = args->rcItem;
    // One pixel row stays free at the top and bottom: an item from 40 to 70 gives a lane from 41
    // to 69.
    lane.top += 1;
    lane.bottom -= 1;
    std::vector<CMyTrackBlock*> clips, keys;
    cell->SplitForPaint(lane.left, lane.top, lane.right, lane.bottom, &clips, &keys);
    const auto plan = timeline::PlanClipPaint(
        clips, [&](CMyTrackBlock* clip) { return GetWaveformDepth(clip, lane); });
    for (const timeline::PlannedBlockPaint& step : plan)
        DrawTimelineBlock(dc, lane, step.Block, step.Context);
    // A separate pass after all clips, so that an overlapping neighbour painted later cannot cover
    // the marks.
    for (CMyTrackBlock* clip : clips) {
        ObjectRef hold = clip->LinkedObject;
        DrawMediaLimits(dc, lane, clip);
    }
    for (CMyTrackBlock* key : keys) {
        timeline::TrackBlockDrawContext context;
        context.Selected = key->IsSelected();
        context.LeftJointAboveWaveform = FALSE;
        context.RightJointAboveWaveform = FALSE;
        DrawTimelineBlock(dc, lane, key, context);
    }
    return 1;
}

BOOL CMyTrackControl::OnMouseWheel(UINT flags, short delta, POINT pt) {
    // The mask keeps Shift (4) and Ctrl (8) and ignores the mouse buttons. Ctrl alone gives 8 and
    // goes to the kit; Ctrl with Shift gives 12 and goes to the owner like a plain wheel.
    if ((flags & 0x0C) == wk::MK_CONTROL)
        return wk::TrackControl::OnMouseWheel(flags, delta, pt);
    wk::NMTrackControl nm;
    nm.nFlags = flags;
    nm.zDelta = delta;
    nm.pt = pt;
    SendNotifyMessage(wk::TRVN_MOUSEWHEEL, &nm.hdr);
    return TRUE;
}
