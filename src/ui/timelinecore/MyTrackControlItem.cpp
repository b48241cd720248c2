/*
 * Answers pointer input, plans paint order and places clips for one row of timeline blocks. Clicks
 * and mouse moves go through HitTestBlocks and HitTestEdge; a click then updates the model's
 * selection before it asks the host for a drag. Placement enters at AdjustBlockPosition, which
 * uses PlaceByOverlap, PlaceOwn or the base class, and at AdjustDraggedBlocks, which tries
 * PlaceAltChain before PlaceInGap. These steps read positions from the blocks and mix lengths from
 * their linked objects. PlanClipPaint relies on clips sorted by drawn position, the order in which
 * SplitForPaint leaves them.
 */
#include "ui/timelinecore/MyTrackControlItem.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <optional>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/MixChain.h"
#include "ui/timelinecore/MyTrackBlock.h"

WK_IMPLEMENT_REPORT_DYNCREATE(CMyTrackControlItem)

namespace timeline {

namespace {

short NoKeyHeld(int) {
    return 0;
}

// The static starts at NoKeyHeld, and SetKeyStateReader replaces null with that same function, so
// IsKeyHeld can call the reader without a null test.
KeyStateReader& KeyReader() {
    static KeyStateReader reader = &NoKeyHeld;
    return reader;
}

std::function<int()>& MaxMixReader() {
    static std::function<int()> reader;
    return reader;
}

} // namespace

void SetKeyStateReader(KeyStateReader reader) {
    KeyReader() = reader ? reader : &NoKeyHeld;
}

bool IsKeyHeld(int vk) {
    return (KeyReader()(vk) & 0x8000) != 0;
}

void SetMaxMixDurationReader(std::function<int()> reader) {
    MaxMixReader() = std::move(reader);
}

int GetMaxMixDuration() {
    return MaxMixReader() ? MaxMixReader()() : -1;
}

void SetMixDurations(CBaseObject* object, std::optional<int> in, std::optional<int> out) {
    if (object)
        object->SetMix(in, out);
}

// Walks neighbouring pairs from left to right and emits each clip once with a snapshot of the
// shared context. A selected clip overlapped by an unselected successor is held back and emitted
// right after it, so it is painted on top: with A selected and B not, the result is B, A.
std::vector<PlannedBlockPaint> PlanClipPaint(const std::vector<CMyTrackBlock*>& clips,
                                             const std::function<int(CMyTrackBlock*)>& depthOf) {
    std::vector<PlannedBlockPaint> out;
    const std::size_t n = clips.size();
    if (n == 0)
        return out;
    // Depths are fetched on first use and kept here because the loop overwrites them: a negative
    // clip in an overlapping pair takes the negated depth of its neighbour, and later steps must
    // see that value.
    std::vector<std::optional<int>> depths(n);
    auto depth = [&](std::size_t i) -> int& {
        if (!depths[i])
            depths[i] = depthOf ? depthOf(clips[i]) : 0;
        return *depths[i];
    };
    auto overlaps = [&](std::size_t a, std::size_t b) {
        // Clips that only touch do not overlap: after a clip at 0 with length 100, one at 99
        // overlaps and one at 100 does not. The 64-bit sum keeps a late position from overflowing.
        return clips[b]->GetDrawnPosition() <
               std::int64_t(clips[a]->GetDrawnPosition()) + clips[a]->GetLength();
    };
    auto negativeBefore = [&](std::size_t i) {
        return i > 0 && depths[i - 1] && *depths[i - 1] < 0;
    };
    TrackBlockDrawContext ctx; // shared, as one paint context is
    // One slot is enough. A clip is held back only when its successor is unselected, and an
    // unselected clip is never held back itself, so the slot is emptied before another clip can
    // claim it.
    std::optional<std::size_t> deferred;
    BOOL deferredCovered = FALSE;
    bool lastPairShared = false;
    auto paintDeferred = [&](std::size_t c) {
        if (!deferred)
            return;
        const std::size_t d = *deferred;
        ctx.Selected = TRUE;
        ctx.WaveformDepth = depth(d);
        ctx.RightZoneShared = TRUE;
        ctx.LeftStripCovered = deferredCovered;
        if (depth(d) < 0) {
            ctx.RightJointAboveWaveform = depth(c) >= 0 ? TRUE : FALSE;
            ctx.LeftJointAboveWaveform = negativeBefore(d) ? FALSE : TRUE;
        } else {
            ctx.LeftJointAboveWaveform = TRUE;
            ctx.RightJointAboveWaveform = TRUE;
        }
        out.push_back({clips[d], ctx});
        deferred.reset();
    };
    for (std::size_t i = 0; i + 1 < n; ++i) {
        CMyTrackBlock* c = clips[i];
        CMyTrackBlock* next = clips[i + 1];
        // Keeps the depth from before the pair adjustment below. The covered test needs the sign
        // the clip had here, while WaveformDepth takes the adjusted value.
        const int d = depth(i);
        ctx.RightZoneShared = FALSE;
        ctx.LeftJointAboveWaveform = TRUE;
        ctx.RightJointAboveWaveform = TRUE;
        const bool overlap = overlaps(i, i + 1);
        if (overlap) {
            int& dn = depth(i + 1);
            if (depth(i) < 0) {
                // Depths -1 and 30 become -30 and 30, and the right zone is shared. Depths -1 and
                // -1 become 1 and -1, and the right joint is not above the waveform. The reference
                // dn stays valid because the vector is not resized.
                depth(i) = -dn;
                if (dn > 0)
                    ctx.RightZoneShared = TRUE;
                if (dn < 0)
                    ctx.RightJointAboveWaveform = FALSE;
                if (negativeBefore(i))
                    ctx.LeftJointAboveWaveform = FALSE;
            } else if (dn < 0) {
                // The mirrored case: depths 30 and -1 leave the next clip at -30, which it carries
                // into its own turn.
                dn = -depth(i);
            }
        }
        // Saved separately because paintDeferred may set RightZoneShared for a held-back clip
        // before the last clip needs to know about this pair.
        lastPairShared = ctx.RightZoneShared != FALSE;
        const bool hasPrevious = i > 0;
        const BOOL covered = d < 0 && !(hasPrevious && depths[i - 1] && *depths[i - 1] < 0);
        if (overlap && c->IsSelected() && !next->IsSelected()) {
            deferred = i;
            deferredCovered = covered && hasPrevious &&
                              (clips[i - 1]->IsSelected() ||
                               (depth(i) < 0 && depths[i - 1] && *depths[i - 1] >= 1));
            continue;
        }
        ctx.Selected = c->IsSelected();
        // The exception matters for a clip that came in negative and turned positive: with
        // overlapping depths -1 and -1, d is -1 but depth(i) is 1, so a selected clip gets FALSE
        // although covered may be TRUE.
        ctx.LeftStripCovered = (!deferred && c->IsSelected() && depth(i) > 0) ? FALSE : covered;
        ctx.WaveformDepth = depth(i);
        out.push_back({c, ctx});
        paintDeferred(i);
    }
    const std::size_t last = n - 1;
    CMyTrackBlock* l = clips[last];
    const int dl = depth(last);
    ctx.LeftJointAboveWaveform = (dl < 0 && negativeBefore(last)) ? FALSE : TRUE;
    ctx.RightZoneShared = FALSE;
    if (n == 1)
        ctx.RightJointAboveWaveform = TRUE;
    ctx.Selected = l->IsSelected();
    ctx.WaveformDepth = dl;
    if (!deferred && l->IsSelected() && dl > 0)
        ctx.LeftStripCovered = FALSE;
    else
        ctx.LeftStripCovered = (n >= 2 && dl < 0 && !lastPairShared) ? TRUE : FALSE;
    out.push_back({l, ctx});
    // A selected next-to-last clip can still be held back here, since its successor is only
    // painted outside the loop.
    paintDeferred(last);
    return out;
}

} // namespace timeline

namespace {

// The list control's click notification.
constexpr UINT kNotifyClick = UINT(-2);

using timeline::GetMaxMixDuration;
using timeline::IsKeyHeld;
using timeline::SetMixDurations;

CMyTrackBlock* AsMy(wk::TrackBlock* b) {
    return dynamic_cast<CMyTrackBlock*>(b);
}

CBaseObject* ObjectOf(const wk::TrackBlock* b) {
    auto* my = dynamic_cast<const CMyTrackBlock*>(b);
    return my ? my->LinkedObject.Get() : nullptr;
}

bool HasMixSettings(const CBaseObject* o) {
    return o && o->GetMixSettings();
}

std::int64_t DrawnEnd(const wk::TrackBlock* b) {
    return std::int64_t(b->GetDrawnPosition()) + b->GetLength();
}

std::int64_t ObjectEnd(const CBaseObject* o) {
    return std::int64_t(o->GetStartTime()) + o->GetDuration();
}

int ClampInt(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// Sets a position even when it equals the one the block remembers (the drawn one may differ).
void MoveBlock(wk::TrackBlock* b, std::int64_t position) {
    const int to = wk::ClampTrackPosition(position);
    // The remembered value is first made to differ from the target: moving to 50 stores 0, moving
    // to 0 stores 1.
    b->SetRememberedPosition(to == 0 ? 1 : 0);
    b->SetPosition(to);
}

// The result is the length of the common part, 0 when the spans touch, and minus the gap
// otherwise: 0..100 with 80..150 gives 20, and 0..100 with 130..150 gives -30.
std::int64_t Overlap(std::int64_t s1, std::int64_t e1, std::int64_t s2, std::int64_t e2) {
    return std::min(e1, e2) - std::max(s1, s2);
}

// Blocks that a clip placed by overlap is set against.
bool IsObstacle(const wk::TrackBlock* b) {
    return !b->IsKeyBlock() || b->AllowsOverlap();
}

} // namespace

// Scans in row order and stops once two unlocked clips are found. A key block that is reached
// first is returned alone, even when locked, because its test precedes the lock test. For two
// clips, preferred settles the choice; failing that, a selected clip goes before an unselected
// one, then the one drawn earlier.
wk::TrackBlockArray CMyTrackControlItem::HitTestBlocks(POINT pt,
                                                       const wk::TrackBlock* preferred) const {
    wk::TrackBlock* first = nullptr;
    wk::TrackBlock* second = nullptr;
    for (int i = 0; i < GetBlockCount(); ++i) {
        wk::TrackBlock* b = GetBlock(i);
        const RECT r = b->GetRect();
        if (!b->IsShown() || pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom)
            continue;
        if (b->IsKeyBlock())
            return {b};
        if (b->IsLockedOrItemLocked())
            continue;
        if (!first) {
            first = b;
            continue;
        }
        second = b;
        break;
    }
    if (!first)
        return {};
    if (!second)
        return {first};
    if (preferred == first)
        return {first};
    if (preferred == second)
        return {second};
    if (first->IsSelected() != second->IsSelected())
        return first->IsSelected() ? wk::TrackBlockArray{first, second}
                                   : wk::TrackBlockArray{second, first};
    if (second->GetDrawnPosition() < first->GetDrawnPosition())
        return {second, first};
    return {first, second};
}

// The left edge is tested first and so wins on narrow blocks: with edges 100 and 106 and tolerance
// 4, x = 103 counts as left. On a block at 100..200 the zones reach inwards to 104 and 196.
CMyTrackControlItem::EdgeHit CMyTrackControlItem::HitTestEdge(const wk::TrackBlock* block, int x,
                                                              int tolerance) {
    if (!block || block->IsKeyBlock())
        return {};
    const RECT r = block->GetRect();
    if (std::int64_t(x) - tolerance <= r.left)
        return {true, true};
    if (std::int64_t(x) + tolerance >= r.right)
        return {true, false};
    return {};
}

namespace {

const wk::TrackBlock* OnlySelected(wk::TrackModel* model) {
    if (!model || model->GetSelectedBlocks()->GetCount() != 1)
        return nullptr;
    return model->GetSelectedBlocks()->GetAt(0);
}

int Width(const wk::TrackBlock* b) {
    const RECT r = b->GetRect();
    return r.right - r.left;
}

} // namespace

// The tests follow the same priorities as OnClick: the right control key, or a narrow block in a
// multiple selection, means a move even over an edge. Sizes scale with the DPI, so at 144 the edge
// zone is 6 pixels and the narrow limit 15.
int CMyTrackControlItem::CursorAt(POINT pt, int dpi) const {
    const int scale = dpi > 0 ? dpi : 96;
    const wk::TrackBlockArray hits = HitTestBlocks(pt, OnlySelected(GetModel()));
    if (hits.empty())
        return wk::kTrackCursorNone;
    if (IsKeyHeld(timeline::kKeyRightControl))
        return wk::kTrackCursorDrag;
    const int narrow = 10 * scale / 96;
    if (GetModel() && GetModel()->GetSelectedBlocks()->GetCount() >= 2)
        for (wk::TrackBlock* b : hits)
            if (Width(b) < narrow)
                return wk::kTrackCursorDrag;
    for (wk::TrackBlock* b : hits)
        if (HitTestEdge(b, pt.x, 4 * scale / 96).OnEdge)
            return wk::kTrackCursorResize;
    return wk::kTrackCursorDrag;
}

void CMyTrackControlItem::OnMouseMove(POINT point, wk::ReportControl*) {
    wk::TrackHost* host = GetModel() ? GetModel()->GetHost() : nullptr;
    if (!host)
        return;
    const int cursor = CursorAt(point, m_nDpi);
    if (cursor != wk::kTrackCursorNone)
        host->SetTrackCursor(cursor);
}

// The selection is settled before any drag starts, because the later steps depend on it: the
// narrow-block test counts a block added by this same click, and a block that was just deselected
// must not be dragged.
BOOL CMyTrackControlItem::OnClick(wk::ReportClickArgs* args) {
    wk::TrackModel* model = GetModel();
    wk::TrackHost* host = model ? model->GetHost() : nullptr;
    if (!host || !args)
        return TRUE;
    const POINT pt = args->ptClient;
    const bool shift = IsKeyHeld(timeline::kKeyShift);
    const bool ctrl = IsKeyHeld(timeline::kKeyControl);
    const bool leftCtrl = IsKeyHeld(timeline::kKeyLeftControl);
    const bool rightCtrl = IsKeyHeld(timeline::kKeyRightControl);
    const int tol = Scaled(4);
    wk::TrackSelectedBlocks* sel = model->GetSelectedBlocks();
    const wk::TrackBlockArray hits = HitTestBlocks(pt, OnlySelected(model));
    // HitTestBlocks skips locked clips, so a single locked hit is a key block; it is treated like
    // empty space. Shift or the left control key keeps the current selection.
    if (hits.empty() || (hits.size() == 1 && hits[0]->IsLockedOrItemLocked())) {
        if (!shift && !leftCtrl && sel->GetCount() > 0) {
            sel->RemoveAll();
            model->Notify(wk::TRVN_SELECTEDBLOCKSCHANGED);
        }
        model->Changed();
        host->StartRubberBand(pt);
        host->NotifyClick(kNotifyClick, args);
        return TRUE;
    }
    wk::TrackBlock* q = hits[0];
    EdgeHit e = HitTestEdge(q, pt.x, tol);
    if (hits.size() == 2) {
        const EdgeHit e0 = hits[0]->IsKeyBlock() ? EdgeHit{} : HitTestEdge(hits[0], pt.x, tol);
        const EdgeHit e1 = hits[1]->IsKeyBlock() ? EdgeHit{} : HitTestEdge(hits[1], pt.x, tol);
        // With the right control key, the first hit is taken if its edge is under the pointer,
        // otherwise the clip drawn earlier. Without that key, a clip hit on its edge beats one hit
        // in its middle, so an edge can be grabbed inside an overlap.
        if (rightCtrl) {
            if (e0.OnEdge) {
                q = hits[0];
            } else {
                q = hits[0]->GetDrawnPosition() < hits[1]->GetDrawnPosition() ? hits[0] : hits[1];
            }
        } else {
            q = e0.OnEdge ? hits[0] : (e1.OnEdge ? hits[1] : hits[0]);
        }
        e = q == hits[0] ? e0 : e1;
    }
    if (q->IsSelected()) {
        // Control removes a selected block and clears q, so no drag follows. On an edge the block
        // stays selected and can still be resized.
        if (!e.OnEdge && ctrl) {
            sel->Remove(q);
            model->Notify(wk::TRVN_SELECTEDBLOCKSCHANGED);
            q = nullptr;
        }
    } else {
        if (!shift && !ctrl)
            sel->RemoveAll();
        sel->Add(q);
        model->Notify(wk::TRVN_SELECTEDBLOCKSCHANGED);
    }
    model->Changed();
    if (q) {
        // In a selection of two or more, a block this narrow is mostly edge zone, so pressing it
        // moves it instead of resizing it. Moves ask IsAllowBlockMoving first; resizes do not.
        const bool narrowMove = sel->GetCount() >= 2 && Width(q) < Scaled(10);
        if (rightCtrl || narrowMove) {
            if (q->IsAllowBlockMoving())
                host->StartBlockDrag(q, wk::kTrackDragMove, pt);
        } else if (e.OnEdge) {
            host->StartBlockDrag(
                q, e.LeftEdge ? wk::kTrackDragResizeLeft : wk::kTrackDragResizeRight, pt);
        } else if (q->IsAllowBlockMoving()) {
            host->StartBlockDrag(q, wk::kTrackDragMove, pt);
        }
    }
    host->NotifyClick(kNotifyClick, args);
    return TRUE;
}

// Appends to both lists without clearing them, so the caller should pass them empty. A block whose
// end only touches the left or right limit still counts as visible. Blocks outside get their
// rectangle here because the hit tests read it.
void CMyTrackControlItem::SplitForPaint(int left, int top, int right, int bottom,
                                        std::vector<CMyTrackBlock*>* clips,
                                        std::vector<CMyTrackBlock*>* keys) {
    wk::TrackModel* model = GetModel();
    for (int i = 0; i < GetBlockCount(); ++i) {
        CMyTrackBlock* b = AsMy(GetBlock(i));
        if (!b)
            continue;
        const int x1 = model ? model->PositionToTrack(b->GetDrawnPosition()) : 0;
        const int x2 = model ? model->PositionToTrack(double(DrawnEnd(b))) : 0;
        if (x2 < left || x1 > right) {
            b->SetRect(RECT{x1, top, x2, bottom});
            continue;
        }
        if (!b->BlockIsKey && b->LinkedObject)
            clips->push_back(b);
        else
            keys->push_back(b);
    }
    std::stable_sort(clips->begin(), clips->end(), [](CMyTrackBlock* a, CMyTrackBlock* b) {
        return a->GetDrawnPosition() < b->GetDrawnPosition();
    });
}

// ---- placement ----

void CMyTrackControlItem::AdjustBlockPosition(wk::TrackBlock* block, int dragMode) {
    // A null block stands for the whole row: no block is moved, and the mixes are derived from the
    // objects' current times.
    if (!block) {
        std::vector<CMyTrackBlock*> mixed;
        for (int i = 0; i < GetBlockCount(); ++i)
            if (CMyTrackBlock* b = AsMy(GetBlock(i)); b && HasMixSettings(b->LinkedObject.Get()))
                mixed.push_back(b);
        if (mixed.empty())
            return;
        std::stable_sort(mixed.begin(), mixed.end(), [](CMyTrackBlock* a, CMyTrackBlock* b) {
            return a->GetDrawnPosition() < b->GetDrawnPosition();
        });
        // Overlaps become mixes; a side mixed with nothing (an opening or closing transition of
        // its own) keeps its length.
        for (std::size_t i = 1; i < mixed.size(); ++i) {
            CBaseObject* q = mixed[i - 1]->LinkedObject.Get();
            CBaseObject* o = mixed[i]->LinkedObject.Get();
            // For q at 0..100 and o starting at 80 the overlap passed is 20; a gap gives a
            // negative number. Each pair writes only its facing sides, so a middle clip gets its
            // mix-in in one round and its mix-out in the next.
            const NeighbourMixes m = MixesOfNeighbours(*q, *o, ObjectEnd(q) - o->GetStartTime());
            SetMixDurations(o, m.NextIn, std::nullopt);
            SetMixDurations(q, std::nullopt, m.PreviousOut);
        }
        return;
    }
    CMyTrackBlock* clip = AsMy(block);
    if (!clip) {
        wk::TrackItem::AdjustBlockPosition(block, dragMode);
        return;
    }
    bool collision = false;
    // A false result means the clip already rests in an acceptable place. Otherwise PlaceOwn
    // finishes the job, with collision set so that it sorts by drawn positions and does not gather
    // a chain.
    if (clip->MixByOverlap && !clip->BlockIsKey) {
        if (!PlaceByOverlap(clip))
            return;
        collision = true;
    }
    CBaseObject* object = clip->LinkedObject.Get();
    const bool altResize =
        HasMixSettings(object) && dragMode != wk::kTrackDragMove && IsKeyHeld(timeline::kKeyAlt);
    if (!collision && !altResize && !clip->AllowsOverlap()) {
        wk::TrackItem::AdjustBlockPosition(block, dragMode);
        return;
    }
    PlaceOwn(clip, dragMode, collision);
}

// True when the clip's overlaps are not single mixes and the general placement must run.
bool CMyTrackControlItem::PlaceByOverlap(CMyTrackBlock* clip) {
    const int maxMix = GetMaxMixDuration();
    const bool maxInForce = maxMix > 0;
    const int len = clip->GetLength();
    // These stay fixed during the scan, so the inside and covering tests judge the position on
    // entry, even after MoveBlock has changed the clip.
    const std::int64_t s0 = clip->GetDrawnPosition(), e0 = s0 + len;
    const int startX = GetModel() ? GetModel()->GetDragStartPoint().x : 0;
    for (int i = 0; i < GetBlockCount(); ++i) {
        wk::TrackBlock* o = GetBlock(i);
        if (o == clip || !IsObstacle(o))
            continue;
        const std::int64_t os = o->GetDrawnPosition(), oe = DrawnEnd(o);
        CBaseObject* oObject = ObjectOf(o);
        const bool oMix = HasMixSettings(oObject);
        const bool fromLeft = startX < o->GetRect().left;
        // A clip inside an o with mix settings is pushed 1 past the edge on the side the drag came
        // from, which turns it into a partial overlap for the limits below. With o at 100..200 and
        // length 40, a drag from the left gives 99..139, one from the right 161..201.
        if (s0 >= os && e0 <= oe) {
            // Wholly inside o.
            if (oMix)
                MoveBlock(clip, fromLeft ? os - 1 : oe + 1 - len);
            else if (fromLeft && os - len >= 0)
                MoveBlock(clip, os - len);
            else
                MoveBlock(clip, oe);
        } else if (s0 <= os && e0 >= oe) {
            // Covering o.
            if (startX <= o->GetRect().left) {
                // The covering case also ends in a partial overlap when o has mix settings: with o
                // at 100..140 and length 100, a drag from the left ends the clip at 139, one from
                // the right starts it at 101.
                if (oMix)
                    MoveBlock(clip, oe - 1 - len);
                else if (os - len >= 0)
                    MoveBlock(clip, os - len);
                else
                    MoveBlock(clip, oe);
            } else {
                MoveBlock(clip, oMix ? os + 1 : oe);
            }
        }
        if (!AsMy(o) || !oObject)
            continue;
        // Read again because the cases above may have moved the clip.
        const std::int64_t cur = clip->GetDrawnPosition(), curEnd = cur + len;
        std::optional<std::int64_t> target;
        if (os < cur) {
            std::int64_t minStart = oe;
            if (oMix) {
                // The clip must stay clear of o's own mix-in and within the maximum. For o at
                // 0..100 with mix-in 10 and maximum 30, the start may not be below max(10, 70) =
                // 70, so a clip at 50 moves to 70 and overlaps by 30.
                minStart = os + oObject->GetLeftMix();
                if (maxInForce)
                    minStart = std::max(minStart, oe - maxMix);
            }
            if (minStart >= 0 && cur < minStart)
                target = minStart;
        } else {
            std::int64_t maxEnd = os;
            if (oMix) {
                // Mirrors the left side: for o at 200..300 with mix-out 10 and maximum 30, the end
                // is limited to min(290, 230) = 230, so a clip at 190..250 moves to 170.
                maxEnd = oe - oObject->GetRightMix();
                if (maxInForce)
                    maxEnd = std::min(maxEnd, os + maxMix);
            }
            if (maxEnd - len >= 0 && curEnd > maxEnd)
                target = maxEnd - len;
        }
        if (!target)
            continue;
        bool blocked = false;
        const bool right = *target > cur;
        // Before the move, the target is tried against the other blocks. A partial overlap with a
        // clip without mix settings, or one that is too deep, cancels it. Full containment is
        // passed over here and caught by the final check if it remains.
        if (oMix && (right || maxInForce)) {
            const std::int64_t ts = *target, te = ts + len;
            for (int k = 0; k < GetBlockCount() && !blocked; ++k) {
                wk::TrackBlock* w = GetBlock(k);
                CBaseObject* wObject = ObjectOf(w);
                if (w == clip || w == o || !IsObstacle(w) || !wObject)
                    continue;
                const std::int64_t ov = Overlap(ts, te, w->GetDrawnPosition(), DrawnEnd(w));
                if (ov <= 0 || ov >= w->GetLength() || ov >= len)
                    continue;
                if (!HasMixSettings(wObject)) {
                    blocked = true;
                } else if (right) {
                    blocked = ov >= std::min<std::int64_t>(
                                        w->GetLength() - wObject->GetRightMix() - 1, maxMix);
                } else {
                    blocked = ov >= std::min<std::int64_t>(
                                        w->GetLength() - wObject->GetLeftMix() - 1, maxMix);
                }
            }
        }
        if (!blocked)
            MoveBlock(clip, *target);
        // The scan ends at the first neighbour that asked for a move, whether or not it was made;
        // the check below judges the remaining overlaps.
        break;
    }
    // Is what is left a single mix on each side?
    const std::int64_t cs = clip->GetDrawnPosition(), ce = cs + len;
    if (cs < 0)
        return true;
    const wk::TrackBlock* left = nullptr;
    const wk::TrackBlock* right = nullptr;
    for (int i = 0; i < GetBlockCount(); ++i) {
        wk::TrackBlock* n = GetBlock(i);
        if (n == clip || !IsObstacle(n))
            continue;
        const std::int64_t ns = n->GetDrawnPosition(), ne = DrawnEnd(n);
        if (Overlap(cs, ce, ns, ne) <= 0)
            continue;
        if (!HasMixSettings(ObjectOf(n)))
            return true;
        // Accepts at most one partial overlap on each side. A neighbour that contains the clip,
        // lies inside it or shares an edge with it falls through to the last branch.
        if (ns < cs && ne > cs && ne < ce) {
            if (left)
                return true;
            left = n;
        } else if (ns > cs && ns < ce && ne > ce) {
            if (right)
                return true;
            right = n;
        } else {
            return true;
        }
    }
    // The two neighbours must not meet inside the clip: for a clip at 50..150 with the right one
    // starting at 120, a left one ending at 80 is fine, but one ending at 130 would put three
    // clips at the same place.
    return left && right && DrawnEnd(left) > right->GetDrawnPosition();
}

void CMyTrackControlItem::PlaceOwn(CMyTrackBlock* clip, int dragMode, bool collision) {
    std::vector<CMyTrackBlock*> list;
    for (int i = 0; i < GetBlockCount(); ++i) {
        wk::TrackBlock* b = GetBlock(i);
        CMyTrackBlock* my = AsMy(b);
        if (my && my->BlockIsKey)
            continue;
        if (!my || !my->LinkedObject) {
            wk::TrackItem::AdjustBlockPosition(clip, dragMode);
            return;
        }
        list.push_back(my);
    }
    // PlaceMovedChain finds partners by their drop positions, so the list is sorted that way
    // unless a collision is being resolved.
    std::stable_sort(list.begin(), list.end(), [collision](CMyTrackBlock* a, CMyTrackBlock* b) {
        return collision ? a->GetDrawnPosition() < b->GetDrawnPosition()
                         : a->GetDropPosition() < b->GetDropPosition();
    });
    if (dragMode != wk::kTrackDragMove)
        PlaceResized(clip, dragMode, IsKeyHeld(timeline::kKeyAlt));
    else
        PlaceMovedChain(clip, list, collision);
}

void CMyTrackControlItem::PlaceResized(CMyTrackBlock* clip, int dragMode, bool alt) {
    CBaseObject* object = clip->LinkedObject.Get();
    MixNeighbours n;
    // Without an owner list or neighbours, the base class places the block, and the mixes are then
    // only fitted to its new length, as the span 0..length.
    if (!object || !object->GetOwnerList() || !object->FindMixNeighbours(&n)) {
        wk::TrackItem::AdjustBlockPosition(clip, dragMode);
        if (object)
            RefitMixesToSpan(object, nullptr, nullptr, 0, clip->GetLength(), [&] {
                if (GetModel())
                    GetModel()->Notify(wk::TRVN_BLOCKCHANGED, clip);
            });
        return;
    }
    const int maxMix = GetMaxMixDuration();
    std::int64_t f = clip->GetDrawnPosition();
    std::int64_t g = f + clip->GetLength();
    CBaseObject* p = n.Previous ? n.Previous : n.PreviousNearest;
    CBaseObject* next = n.Next ? n.Next : n.NextNearest;
    if (p) {
        // The closest the clip may start after p's start. For p at 0..100 and a maximum of 30 this
        // is 70, which keeps the overlap at 30 or less; without a maximum, p's own mix-in is kept
        // clear. At least 1 keeps the two starts apart.
        const std::int64_t a = std::max<std::int64_t>(
            1, maxMix > 0 ? std::int64_t(p->GetDuration()) - maxMix : p->GetLeftMix());
        // An overlap is allowed when FindMixNeighbours reported Previous or when Alt is held;
        // otherwise the clip may start no earlier than p's end.
        if (n.Previous || alt)
            f = std::max(f, p->GetStartTime() + a);
        else
            f = std::max(f, ObjectEnd(p));
        // Keeps the clip's end beyond p's end, so that a resize cannot tuck the clip inside p.
        g = std::max(g, ObjectEnd(p) + 1);
    }
    // These limits are applied after those of p, so they win when both cannot hold. The span can
    // then turn negative, which is why the length is floored at 0 below.
    if (next) {
        const std::int64_t b = std::max<std::int64_t>(
            1, maxMix > 0 ? std::int64_t(next->GetDuration()) - maxMix : next->GetRightMix());
        if (n.Next || alt)
            g = std::min(g, ObjectEnd(next) - b);
        else
            g = std::min(g, std::int64_t(next->GetStartTime()));
        f = std::min(f, std::int64_t(next->GetStartTime()) - 1);
    }
    // As in a split: overlaps become mixes, two sides of one mix pulled apart are cleared, and a
    // side mixed with nothing (the clip's own opening or closing transition, or a neighbour's)
    // keeps its length, cut down to the clip's.
    RefitMixesToSpan(object, p, next, f, g, [&] {
        if (GetModel())
            GetModel()->Notify(wk::TRVN_BLOCKCHANGED, clip);
    });
    if (f != clip->GetDrawnPosition())
        MoveBlock(clip, f);
    if (g - f != clip->GetLength())
        clip->SetLength(ClampInt(std::max<std::int64_t>(0, g - f)));
}

// Gathers the clips mixed with the dragged one on either side into a chain, then shifts the chain
// as a unit past the clips it overlaps. In a collision the chain is the clip alone.
void CMyTrackControlItem::PlaceMovedChain(CMyTrackBlock* clip,
                                          const std::vector<CMyTrackBlock*>& list, bool collision) {
    const auto at = std::find(list.begin(), list.end(), clip);
    if (at == list.end()) {
        wk::TrackItem::AdjustBlockPosition(clip, wk::kTrackDragMove);
        return;
    }
    struct Slot {
        std::int64_t start, end;
        CMyTrackBlock* block;
    };
    std::deque<Slot> chain{{clip->GetDrawnPosition(), DrawnEnd(clip), clip}};
    const std::size_t index = std::size_t(at - list.begin());
    auto mixIn = [](CMyTrackBlock* b) { return b->LinkedObject->GetLeftMix(); };
    auto mixOut = [](CMyTrackBlock* b) { return b->LinkedObject->GetRightMix(); };
    if (!collision) {
        if (int g = mixIn(clip); g > 0) {
            std::int64_t t = std::int64_t(clip->GetDrawnPosition()) + g;
            for (std::size_t k = index; k-- > 0;) {
                CMyTrackBlock* x = list[k];
                // A partner must end exactly where the mix does and have the same length on its
                // facing side: for a clip at 80 with mix-in 20, it must end at 100 with mix-out
                // 20. The walk then continues from that partner's own mix-in.
                if (std::int64_t(x->GetDropPosition()) + x->GetLength() != t || mixOut(x) != g)
                    continue;
                const std::int64_t end = chain.front().start + g;
                chain.push_front({end - x->GetLength(), end, x});
                t = chain.front().start + mixIn(x);
                g = mixIn(x);
                if (g < 1)
                    break;
            }
        }
        if (int h = mixOut(clip); h >= 1) {
            std::int64_t m = DrawnEnd(clip) - h;
            for (std::size_t k = index + 1; k < list.size(); ++k) {
                CMyTrackBlock* y = list[k];
                if (y->GetDropPosition() != m || mixIn(y) != h)
                    continue;
                const std::int64_t start = chain.back().end - h;
                chain.push_back({start, start + y->GetLength(), y});
                m = chain.back().end - mixOut(y);
                h = mixOut(y);
                if (h < 1)
                    break;
            }
        }
    }
    std::int64_t l = chain.front().start, t = chain.back().end, shift = 0;
    for (CMyTrackBlock* x : list) {
        if (std::any_of(chain.begin(), chain.end(), [x](const Slot& s) { return s.block == x; }))
            continue;
        // Each overlapped outsider pushes the span to its own end, so later ones are tested
        // against the new place. A chain at 50..150 meeting 0..60 goes to 60..160, then meeting
        // 155..200 goes to 200..300, a total shift of 150.
        if (x->GetDrawnPosition() < t && DrawnEnd(x) > l) {
            shift += DrawnEnd(x) - l;
            // t must be computed before l changes, since the span's length is taken from the old
            // l.
            t = DrawnEnd(x) + (t - l);
            l = DrawnEnd(x);
        }
    }
    if (shift == 0)
        return;
    // A colliding clip is not pushed along the row; it goes back to its object's start time.
    if (collision) {
        MoveBlock(clip, clip->LinkedObject->GetStartTime());
        return;
    }
    for (const Slot& s : chain)
        MoveBlock(s.block, s.start + shift);
}

void CMyTrackControlItem::AdjustDraggedBlocks(wk::TrackBlock* block, wk::TrackDragList* list,
                                              int dragMode, BOOL flag) {
    CMyTrackBlock* p = AsMy(block);
    if (!p || p->IsKeyBlock())
        return;
    CBaseObject* o = p->LinkedObject.Get();
    if (dragMode == wk::kTrackDragMove && HasMixSettings(o) && IsKeyHeld(timeline::kKeyAlt) &&
        o->GetOwnerList() && list && PlaceAltChain(p, list, flag))
        return;
    PlaceInGap(p, list);
}

// The Alt drag of a selected chain; false when the general placement must run instead.
bool CMyTrackControlItem::PlaceAltChain(CMyTrackBlock* p, wk::TrackDragList* list, BOOL flag) {
    CBaseObject* o = p->LinkedObject.Get();
    MixChain chain;
    BuildMixChain(o, &chain, true);
    // Only the counts are compared: the drag list must be as long as the mix chain, which must
    // have at least two members.
    if (chain.Members.size() < 2 || int(chain.Members.size()) != list->GetCount())
        return false;
    for (int i = 0; i < list->GetCount(); ++i) {
        const wk::TrackDragEntry* e = list->GetAt(i);
        const std::int64_t from = e->pBlock->GetDrawnPosition(), to = from + p->GetLength();
        for (int k = 0; k < GetBlockCount(); ++k) {
            CMyTrackBlock* b = AsMy(GetBlock(k));
            if (!b || !b->LinkedObject || b->IsKeyBlock() || list->Contains(b))
                continue;
            // With flag unset, clips that have mix settings do not stand in the way, so only those
            // without them can reject the chain here.
            if (!flag && HasMixSettings(b->LinkedObject.Get()))
                continue;
            if (b->GetDrawnPosition() >= from && b->GetDrawnPosition() <= to)
                return false;
        }
    }
    auto blockOf = [this](const CBaseObject* object) -> CMyTrackBlock* {
        for (int k = 0; k < GetBlockCount(); ++k)
            if (CMyTrackBlock* b = AsMy(GetBlock(k));
                b && b->MarkerType == kBlockKindObject && b->LinkedObject.Get() == object)
                return b;
        return nullptr;
    };
    MixNeighbours n;
    o->FindMixNeighbours(&n);
    if (o == chain.Members.front()) {
        CBaseObject* before = n.Previous ? n.Previous : n.PreviousNearest;
        if (!before) {
            MoveBlock(p, std::max(0, p->GetPosition()));
            return true;
        }
        CMyTrackBlock* nb = HasMixSettings(before) ? blockOf(before) : nullptr;
        if (!nb)
            return false;
        // Takes the largest lower limit, so that p starts after nb's start and mix-in, and p's
        // mix-out begins after nb's end. For nb at 0..100 with mix-in 10, length 60 and mix-out
        // 20, the limits are 1, 11 and 61, so p moves from 40 to 61.
        const std::int64_t to = std::max<std::int64_t>(
            {std::int64_t(nb->GetDrawnPosition()) + 1,
             std::int64_t(nb->GetDrawnPosition()) + before->GetLeftMix() + 1,
             DrawnEnd(nb) + o->GetRightMix() - p->GetLength() + 1, p->GetPosition()});
        if (to != p->GetPosition())
            MoveBlock(p, to);
        return true;
    }
    if (o == chain.Members.back()) {
        CBaseObject* after = n.Next ? n.Next : n.NextNearest;
        if (!after)
            return true;
        CMyTrackBlock* nb = HasMixSettings(after) ? blockOf(after) : nullptr;
        if (!nb)
            return false;
        // The mirror image, taking the smallest upper limit. For nb at 200..300 with mix-out 10,
        // length 60 and mix-in 20, the limits are 199, 229 and 179, so p moves from 190 to 179.
        const std::int64_t to = std::min<std::int64_t>(
            {std::int64_t(nb->GetPosition()) - 1,
             nb->GetEnd() - after->GetRightMix() - p->GetLength() - 1,
             std::int64_t(nb->GetPosition()) - o->GetLeftMix() - 1, p->GetPosition()});
        if (to != p->GetPosition())
            MoveBlock(p, to);
        return true;
    }
    // An inner member has chain partners on both sides, so it is accepted where it stands.
    return true;
}

// Drops the clip into the gap nearest to its position. Drawn positions are first brought back to
// the stored ones, and a row holding any block of another type is left to the base class.
void CMyTrackControlItem::PlaceInGap(CMyTrackBlock* p, wk::TrackDragList* list) {
    bool foreign = false;
    for (int i = 0; i < GetBlockCount(); ++i) {
        wk::TrackBlock* b = GetBlock(i);
        if (AsMy(b))
            b->SetDrawnPosition(b->GetPosition());
        else
            foreign = true;
    }
    if (foreign) {
        wk::TrackItem::AdjustDraggedBlocks(p, list, wk::kTrackDragMove, FALSE);
        return;
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (int i = 0; i < GetBlockCount(); ++i) {
        wk::TrackBlock* b = GetBlock(i);
        // Key blocks and the blocks dragged along do not occupy space, so the clip may land on
        // them.
        if (b != p && !b->IsKeyBlock() && !(list && list->Contains(b)))
            ranges.emplace_back(b->GetPosition(), b->GetEnd());
    }
    const int to = NearestGap(p->GetPosition(), p->GetLength(), std::move(ranges), 0);
    if (to != p->GetPosition())
        MoveBlock(p, to);
}
