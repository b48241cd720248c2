#include "ui/timeline/MyTrackControl.h"

#include "platform/window/core/Wnd.h"
#include "settings/params/AppParams.h"
#include "ui/timeline/MyTrackHeader.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackControlItem.h"

namespace {

// The window layer reads left and right Ctrl apart.
short AsyncKeyState(int vk) {
    return wk::GetAsyncKeyState(vk);
}

} // namespace

CMyTrackControl::CMyTrackControl() {
    timeline::SetKeyStateReader(&AsyncKeyState);
    SetReportHeader(new CMyTrackHeader(this));
}

CMyTrackControl::~CMyTrackControl() {
    ClearHoveredJoint(false);
}

CMyTrackHeader* CMyTrackControl::GetMyHeader() const {
    return dynamic_cast<CMyTrackHeader*>(GetTrackHeader());
}

std::vector<wk::TrackItem*> CMyTrackControl::GetTrackCells() const {
    std::vector<wk::TrackItem*> cells;
    auto* rows = const_cast<CMyTrackControl*>(this)->GetRows();
    for (int i = 0; i < rows->GetCount(); ++i)
        if (wk::TrackItem* item = GetTrackItem(rows->GetAt(i)->GetRecord()))
            cells.push_back(item);
    return cells;
}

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

BOOL CMyTrackControl::OnMouseWheel(UINT flags, short delta, POINT pt) {
    if ((flags & 0x0C) == wk::MK_CONTROL)
        return wk::TrackControl::OnMouseWheel(flags, delta, pt);
    wk::NMTrackControl nm;
    nm.nFlags = flags;
    nm.zDelta = delta;
    nm.pt = pt;
    SendNotifyMessage(wk::TRVN_MOUSEWHEEL, &nm.hdr);
    return TRUE;
}
