/*
 * Works out which blocks belong together through equal mixes or shared links, and keeps the
 * display state of the mix zones. ExtendDraggedBlocks grows the model's drag list, first by mix
 * chains and then by links. FindMixZonesAt turns a pointer position into a hit of up to two
 * blocks, which SetHoveredJoint takes as the hovered joint when there are exactly two. The
 * exclusion lists are rebuilt from the selection and decide whether the only-selected display can
 * be switched on. Blocks and objects are held by plain pointers, so the state does not keep them
 * alive.
 */
#include "ui/timelinecore/MixZones.h"

#include <algorithm>

#include "model/objectbase/BaseObject.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace timeline {

namespace {

// The function-local static is built on first use, so a hook can be set from any static
// initializer.
std::function<void()>& DragBeginHook() {
    static std::function<void()> hook;
    return hook;
}

// Null for marks and for blocks without an object, so callers can use LinkedObject unchecked.
CMyTrackBlock* ObjectBlock(wk::TrackBlock* b) {
    auto* my = dynamic_cast<CMyTrackBlock*>(b);
    return my && my->LinkedObject && my->MarkerType == kBlockKindObject ? my : nullptr;
}

// The item's clip blocks (with objects) sorted by their objects' start.
std::vector<CMyTrackBlock*> ClipsByStart(const wk::TrackItem* cell, bool withKeys) {
    std::vector<CMyTrackBlock*> out;
    for (int i = 0; i < cell->GetBlockCount(); ++i)
        if (CMyTrackBlock* b = ObjectBlock(cell->GetBlock(i)); b && (withKeys || !b->BlockIsKey))
            out.push_back(b);
    // A stable sort keeps blocks with equal starts in the cell's own order, which makes the
    // neighbour tests repeatable.
    std::stable_sort(out.begin(), out.end(), [](CMyTrackBlock* a, CMyTrackBlock* b) {
        return a->LinkedObject->GetStartTime() < b->LinkedObject->GetStartTime();
    });
    return out;
}

// The distinct track cells of blocks, in the blocks' order.
std::vector<wk::TrackItem*> CellsOf(const wk::TrackBlockArray& blocks) {
    std::vector<wk::TrackItem*> cells;
    for (wk::TrackBlock* b : blocks)
        if (b->GetItem() && std::find(cells.begin(), cells.end(), b->GetItem()) == cells.end())
            cells.push_back(b->GetItem());
    return cells;
}

void AddToDrag(wk::TrackModel& model, wk::TrackBlock* block) {
    wk::TrackDragEntry entry;
    wk::TrackModel::MakeDragEntry(&entry, block, TRUE);
    model.GetDragList()->Add(entry);
}

} // namespace

void SetDragBeginHook(std::function<void()> hook) {
    DragBeginHook() = std::move(hook);
}

void RunDragBeginHook() {
    if (DragBeginHook())
        DragBeginHook()();
}

// The link pass runs second and reads the list as the chain pass left it, so partners linked to a
// newly added chain member come along too.
void ExtendDraggedBlocks(wk::TrackModel& model, int dragMode, bool altHeld,
                         const std::vector<wk::TrackItem*>& rows) {
    wk::TrackDragList* list = model.GetDragList();
    if (dragMode == wk::kTrackDragMove && !altHeld) {
        for (wk::TrackItem* cell : CellsOf(list->Blocks())) {
            const std::vector<CMyTrackBlock*> sorted = ClipsByStart(cell, true);
            if (sorted.size() < 2)
                continue;
            // Each run [begin, end) is a chain in which a clip's mix-out equals the next clip's
            // mix-in. With mix-outs 10, 10, 0 and mix-ins 0, 10, 8 the first two clips form a
            // chain and the third starts a new one.
            std::size_t begin = 0;
            while (begin < sorted.size()) {
                std::size_t end = begin + 1;
                while (end < sorted.size()) {
                    // Two zero mixes are equal as well but form no joint, hence the test for a
                    // value above 0.
                    const int in = sorted[end]->LinkedObject->GetLeftMix();
                    if (in <= 0 || in != sorted[end - 1]->LinkedObject->GetRightMix())
                        break;
                    ++end;
                }
                const bool anySelected = std::any_of(
                    sorted.begin() + std::ptrdiff_t(begin), sorted.begin() + std::ptrdiff_t(end),
                    [](CMyTrackBlock* b) { return b->IsSelected() != FALSE; });
                if (end - begin >= 2 && anySelected)
                    for (std::size_t k = begin; k < end; ++k)
                        if (!list->Contains(sorted[k]))
                            AddToDrag(model, sorted[k]);
                begin = end;
            }
        }
    }
    // A copy, because AddToDrag grows the list during the loop. Blocks added here need no visit of
    // their own: they share the link that brought them in.
    const wk::TrackBlockArray before = list->Blocks();
    for (wk::TrackBlock* dragged : before) {
        CMyTrackBlock* my = ObjectBlock(dragged);
        const int link = my ? my->LinkedObject->GetLink() : 0;
        if (link <= 0)
            continue;
        for (wk::TrackItem* cell : rows) {
            if (!cell)
                continue;
            for (int i = 0; i < cell->GetBlockCount(); ++i) {
                auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
                if (b && b->LinkedObject && b->LinkedObject->GetLink() == link &&
                    !list->Contains(b))
                    AddToDrag(model, b);
            }
        }
    }
}

MixZoneHit FindMixZonesAt(const wk::TrackItem& cell, const wk::TrackModel& model, int x, int y,
                          int rowBottom, int tol, int vtol) {
    MixZoneHit hit;
    for (int i = 0; i < cell.GetBlockCount() && hit.Blocks.size() < 2; ++i) {
        auto* b = dynamic_cast<CMyTrackBlock*>(cell.GetBlock(i));
        if (!b || !b->LinkedObject || !b->LinkedObject->HasMix())
            continue;
        CBaseObject* o = b->LinkedObject.Get();
        const RECT r = b->GetRect();
        // With a top of 100, a row bottom of 130 and a vtol of 5, y from 105 to 125 counts.
        if (y < std::min(rowBottom, r.top + vtol) || y > std::max(r.top, rowBottom - vtol))
            continue;
        const std::int64_t p = b->GetDrawnPosition(), n = b->GetLength();
        // For a block from x 100 to 300 whose mix-in ends at 140, a tol of 3 gives 103 to 137. The
        // mix-out range below mirrors this at the right edge, and both stay within the block.
        const int inFrom = r.left + tol;
        const int inTo =
            std::min<int>(r.right, model.PositionToTrack(double(p + o->GetLeftMix())) - tol);
        const int outFrom =
            std::max<int>(r.left, model.PositionToTrack(double(p + n - o->GetRightMix())) + tol);
        const int outTo = r.right - tol;
        const bool inZone = x >= inFrom && x <= inTo;
        const bool outZone = x >= outFrom && x <= outTo;
        if (!inZone && !outZone)
            continue;
        if (o->IsSelected())
            ++hit.SelectedCount;
        // The index is the number of blocks so far, so the side must be stored before the block is
        // pushed. Where both zones overlap, the mix-in side wins.
        hit.Sides[hit.Blocks.size()] = inZone ? 1 : 0;
        hit.Blocks.push_back(b);
    }
    return hit;
}

// 0x0101 switches a setting on, 0x0001 switches it off and 0 leaves it alone.
void CMixZoneState::SetMixZoneDisplay(int show, int onlySelected) {
    const bool showApplies = (show & 0xFF) != 0, onlyApplies = (onlySelected & 0xFF) != 0;
    const bool showValue = ((show >> 8) & 0xFF) != 0, onlyValue = ((onlySelected >> 8) & 0xFF) != 0;
    if (showApplies) {
        m_bShow = showValue;
        if (!onlyApplies)
            return;
        if (!showValue && !onlyValue) {
            m_MixIn.clear();
            m_MixOut.clear();
            return;
        }
    }
    // Switching this on takes effect only with a non-empty exclusion list, so
    // UpdateMixZoneExclusions has to run first.
    if (onlyApplies)
        m_bOnlySelected = onlyValue && (!m_MixIn.empty() || !m_MixOut.empty());
}

// Walks each row in time order; open means the previous clip was selected and its mix-out may lead
// into this one. For three selected clips A, B and C joined by mixes of 10, A enters the mix-in
// list, B keeps the run open, and C, having no mix-out, enters the mix-out list.
void CMixZoneState::UpdateMixZoneExclusions(const wk::TrackSelectedBlocks& selected) {
    m_MixIn.clear();
    m_MixOut.clear();
    if (selected.GetCount() < 2)
        return;
    bool pairFound = false;
    for (wk::TrackItem* cell : CellsOf(selected.Blocks())) {
        const std::vector<CMyTrackBlock*> sorted = ClipsByStart(cell, false);
        if (sorted.size() < 2)
            continue;
        bool open = false;
        CMyTrackBlock* previous = nullptr;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            CMyTrackBlock* b = sorted[i];
            CBaseObject* o = b->LinkedObject.Get();
            const bool isSelected = b->IsSelected() != FALSE;
            if (open && isSelected) {
                pairFound = true;
                if (o->GetRightMix() == 0 || i + 1 == sorted.size()) {
                    m_MixOut.push_back(o);
                    open = false;
                }
            } else if (open) {
                // An unselected clip ends the run, so the clip before it was the last selected
                // one.
                open = false;
                if (previous && previous->LinkedObject->GetRightMix() > 0)
                    m_MixOut.push_back(previous->LinkedObject.Get());
            } else if (isSelected && o->HasMix()) {
                m_MixIn.push_back(o);
                open = o->GetRightMix() > 0;
            }
            previous = b;
        }
    }
    // A lone selected clip also enters the lists above. Without two selected neighbours in at
    // least one row nothing is excluded; one such pair keeps the entries of all rows.
    if (!pairFound) {
        m_MixIn.clear();
        m_MixOut.clear();
    }
}

bool CMixZoneState::SetHoveredJoint(const MixZoneHit& hit) {
    if (hit.Blocks.size() != 2)
        return ClearHoveredJoint();
    // The same pair again leaves the cards unbuilt and reports no change, so pointer moves inside
    // a joint cost little.
    if (hit.Blocks[0] == m_pLeft && hit.Blocks[1] == m_pRight)
        return false;
    hit.Blocks[0]->BuildTransitionTooltip(hit.Sides[0] != 0);
    hit.Blocks[1]->BuildTransitionTooltip(hit.Sides[1] != 0);
    m_nSide = hit.Sides[0];
    m_pLeft = hit.Blocks[0];
    m_pRight = hit.Blocks[1];
    return true;
}

bool CMixZoneState::ClearHoveredJoint() {
    const bool was = m_pLeft != nullptr;
    m_pLeft = m_pRight = nullptr;
    return was;
}

// The two blocks of a joint report opposite sides. The null test keeps a null block from matching
// the empty pointers of a cleared joint.
std::pair<bool, int> CMixZoneState::GetJointSide(const CMyTrackBlock* block) const {
    if (block && block == m_pLeft)
        return {true, m_nSide};
    if (block && block == m_pRight)
        return {true, m_nSide ? 0 : 1};
    return {false, 0};
}

} // namespace timeline
