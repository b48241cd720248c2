/*
 * Holds the data behind a track control: items own blocks by counted reference, blocks and markers
 * point back to their owner, and the model keeps the time range, view port, work area and pixel
 * span. Changes to blocks climb from block to item to TrackModel::Changed, which forwards to the
 * host if one is set. For mouse input, TrackItem hit-tests its blocks, updates the selection and
 * asks the host to start a drag or rubber band or to set the cursor. Loading creates blocks by
 * class name through a registry guarded by a lock.
 */
#include "platform/window/core/TrackModel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/win/Log.h"
#include "platform/window/core/Messages.h"
#include "platform/window/core/Wnd.h"

namespace wk {
namespace {

// Limit for the block count read by DoPropExchange, 1048576; a larger stored count is refused
// before any block is created.
constexpr int kMaxBlocksPerItem = 1 << 20;

// Both functions that touch classes take the lock first; keep that in new code, as registration
// and creation may come from different threads.
struct BlockRegistry {
    std::mutex lock;
    std::map<std::string, TrackBlockFactory> classes;
};

// Built on the first call, so a class can register itself from a static initializer in another
// source file, whatever the order of initialization.
BlockRegistry& Registry() {
    static BlockRegistry r;
    return r;
}

// Gives "Block0" for the first block. Saving and loading both take the name from here, so changing
// it makes stored data unreadable.
std::string BlockSection(int i) {
    return "Block" + std::to_string(i);
}

// A double brought into the int range (NaN: 0).
int ClampToInt(double v) {
    // std::clamp would pass NaN through, since comparisons with it are false, so it is caught
    // first.
    if (std::isnan(v))
        return 0;
    // The clamp comes before the rounding because long has 32 bits on Windows and lround gives no
    // defined result beyond it. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    v = std::clamp(v, double(std::numeric_limits<int>::min()),
                   double(std::numeric_limits<int>::max()));
    return int(std::lround(v));
}

// Keys and the blocks of the list are not obstacles.
std::vector<std::pair<std::int64_t, std::int64_t>>
Obstacles(const TrackItem* item, const TrackBlock* block, const TrackDragList* list) {
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (int i = 0; i < item->GetBlockCount(); ++i) {
        const TrackBlock* b = item->GetBlock(i);
        if (b == block || b->IsKeyBlock() || (list && list->Contains(b)))
            continue;
        // The end is exclusive: a block from 8 to 20 leaves frame 20 free for the next one.
        ranges.emplace_back(b->GetPosition(), b->GetEnd());
    }
    return ranges;
}

} // namespace

// Takes 64 bits so that callers can add positions and lengths without int overflow and bring the
// result into range here.
int ClampTrackPosition(std::int64_t position) {
    return int(std::clamp<std::int64_t>(position, kTrackMinPosition, kTrackMaxPosition));
}

// ---- blocks ---------------------------------------------------------------------------------

TrackBlock::TrackBlock() = default;
TrackBlock::~TrackBlock() = default;

// Null while the block is in no item or its item has no model.
TrackModel* TrackBlock::GetModel() const {
    return m_pItem ? m_pItem->GetModel() : nullptr;
}

void TrackBlock::SetPosition(int position) {
    position = ClampTrackPosition(position);
    // The test is against the remembered position, not m_nPosition, so code that must force a full
    // update has to change the remembered value first, as ExchangeProperties does.
    if (position == m_nRememberedPosition)
        return;
    m_nRememberedPosition = position;
    m_nPosition = position;
    m_nDrawnPosition = position;
    // The end stays inside the position range.
    if (GetEnd() > kTrackMaxPosition)
        m_nLength = int(std::max<std::int64_t>(0, std::int64_t(kTrackMaxPosition) - position));
    if (m_pItem)
        m_pItem->RecalcLayout();
}

void TrackBlock::SetLength(int length) {
    // The minimum wins over a smaller maximum: with a minimum of 10 and a maximum of 5, a length
    // of 7 becomes 10. The room left before kTrackMaxPosition is applied afterwards and wins over
    // both, so a block near the end can be shorter than its minimum.
    std::int64_t l = std::clamp(length, m_nMinLength, std::max(m_nMinLength, m_nMaxLength));
    l = std::min<std::int64_t>(l, std::int64_t(kTrackMaxPosition) - m_nPosition);
    m_nLength = int(std::max<std::int64_t>(0, l));
    if (m_pItem)
        m_pItem->RecalcLayout();
}

void TrackBlock::SetMinLength(int length) {
    m_nMinLength = std::max(0, length);
    // Passing the current length back through SetLength raises it to the new minimum and updates
    // the layout; a length already long enough stays untouched.
    if (m_nLength < m_nMinLength)
        SetLength(m_nLength);
}

void TrackBlock::SetMaxLength(int length) {
    m_nMaxLength = std::max(0, length);
    if (m_nLength > m_nMaxLength)
        SetLength(m_nLength);
}

BOOL TrackBlock::IsLockedOrItemLocked() const {
    return m_bLocked || (m_pItem && m_pItem->IsLocked());
}

void TrackBlock::SetHeightPercent(double fraction) {
    // Negative values become 0 and NaN or infinity becomes 1.0, the same value that loading uses
    // as default. There is no upper limit.
    m_dHeightPercent = std::isfinite(fraction) ? std::max(0.0, fraction) : 1.0;
}

void TrackBlock::SetCuttedLOffset(double ms) {
    m_dCuttedLOffset = std::isfinite(ms) ? ms : 0.0;
}

void TrackBlock::SetCuttedROffset(double ms) {
    m_dCuttedROffset = std::isfinite(ms) ? ms : 0.0;
}

BOOL TrackBlock::IsSelected() const {
    const TrackModel* model = GetModel();
    // Selection is not stored in the block but looked up in the model's list, so a block without a
    // model is never selected.
    return model && model->GetSelectedBlocks()->Contains(this);
}

int TrackBlock::SourceTimeToFrames(double ms) const {
    // One frame counts as one millisecond here; fractions are rounded and NaN gives 0.
    return ClampToInt(ms);
}

double TrackBlock::FramesToSourceTime(int frames) const {
    return double(frames);
}

double TrackBlock::OffsetSourceTime(double baseMs, int frames) const {
    return baseMs + FramesToSourceTime(frames);
}

void TrackBlock::ExchangeProperties(PropExchange* px) {
    // The exchange works on copies, so on loading the raw values reach the members only through
    // the checks below.
    int position = m_nPosition, length = m_nLength, alignment = m_nVerticalAlignment;
    int minLength = m_nMinLength, maxLength = m_nMaxLength;
    BOOL locked = m_bLocked, moving = m_bAllowBlockMoving;
    DWORD color = m_clrBlock;
    double percent = m_dHeightPercent, left = m_dCuttedLOffset, right = m_dCuttedROffset;
    PX_Int(px, "Position", position, 0);
    PX_Int(px, "Length", length, 0);
    PX_Bool(px, "Locked", locked, FALSE);
    PX_DWord(px, "Color", color, RGB(128, 128, 255));
    PX_Int(px, "VerticalAlignment", alignment, 4);
    PX_Double(px, "HeightPercent", percent, 1.0);
    PX_Int(px, "MinLength", minLength, 0);
    PX_Int(px, "MaxLength", maxLength, std::numeric_limits<int>::max());
    PX_Bool(px, "AllowBlockMoving", moving, TRUE);
    PX_Double(px, "CuttedLOffset", left, 0.0);
    PX_Double(px, "CuttedROffset", right, 0.0);
    if (!px->IsLoading())
        return;
    m_bLocked = locked;
    m_clrBlock = color;
    m_nVerticalAlignment = alignment;
    SetHeightPercent(percent);
    m_bAllowBlockMoving = moving;
    SetCuttedLOffset(left);
    SetCuttedROffset(right);
    // The limits are written directly, because their setters would resize the old length.
    // SetLength at the end applies them to the loaded one.
    m_nMinLength = std::max(0, minLength);
    m_nMaxLength = std::max(0, maxLength);
    // Makes the remembered position differ from the loaded one, so SetPosition does not return
    // early: loading 40 stores 41 here, then SetPosition(40) runs in full. The position must come
    // before the length, which is limited by the room behind it.
    m_nRememberedPosition = ClampTrackPosition(std::int64_t(position) + 1);
    SetPosition(position);
    SetLength(length);
}

// ---- markers --------------------------------------------------------------------------------

TrackMarker::TrackMarker() = default;
TrackMarker::~TrackMarker() = default;

void TrackMarker::ExchangeProperties(PropExchange* px) {
    int position = m_nPosition;
    PX_String(px, "Caption", m_strCaption);
    PX_Int(px, "Position", position, 0);
    if (px->IsLoading())
        SetPosition(position);
}

TrackMarkers::~TrackMarkers() {
    RemoveAll();
}

TrackMarker* TrackMarkers::GetAt(int index) const {
    return index >= 0 && index < GetCount() ? m_Markers[size_t(index)].Get() : nullptr;
}

int TrackMarkers::IndexOf(const TrackMarker* marker) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_Markers[size_t(i)].Get() == marker)
            return i;
    return -1;
}

// The list adopts the caller's reference, so a marker fresh from new is handed over and must not
// be released by the caller.
TrackMarker* TrackMarkers::Add(TrackMarker* marker) {
    if (!marker)
        return nullptr;
    marker->m_pModel = m_pModel;
    m_Markers.push_back(qc::TRef<TrackMarker>::Adopt(marker));
    m_pModel->Changed();
    return marker;
}

TrackMarker* TrackMarkers::Add(int position, const std::string& caption) {
    auto* marker = new TrackMarker;
    marker->SetPosition(position);
    marker->SetCaption(caption);
    return Add(marker);
}

BOOL TrackMarkers::Remove(TrackMarker* marker) {
    const int at = IndexOf(marker);
    if (at < 0)
        return FALSE;
    RemoveAt(at);
    return TRUE;
}

void TrackMarkers::RemoveAt(int index) {
    if (index < 0 || index >= GetCount())
        return;
    // Others may still hold a reference, such as a header in the middle of a drag, so the marker
    // must not keep pointing to the model.
    m_Markers[size_t(index)]->m_pModel = nullptr;
    m_Markers.erase(m_Markers.begin() + index);
    m_pModel->Changed();
}

void TrackMarkers::RemoveAll() {
    for (auto& m : m_Markers)
        m->m_pModel = nullptr;
    m_Markers.clear();
    m_pModel->Changed();
}

// ---- drag list and selection ----------------------------------------------------------------

TrackDragEntry* TrackDragList::GetAt(int index) {
    // Points at the entry inside the list, so writing through it changes the stored entry; an
    // index out of range gives null.
    return index >= 0 && index < GetCount() ? &m_Entries[size_t(index)] : nullptr;
}

const TrackDragEntry* TrackDragList::GetAt(int index) const {
    return index >= 0 && index < GetCount() ? &m_Entries[size_t(index)] : nullptr;
}

TrackDragEntry* TrackDragList::Find(const TrackBlock* block) {
    for (TrackDragEntry& e : m_Entries)
        if (e.pBlock.Get() == block)
            return &e;
    return nullptr;
}

BOOL TrackDragList::Contains(const TrackBlock* block) const {
    return std::any_of(m_Entries.begin(), m_Entries.end(),
                       [&](const TrackDragEntry& e) { return e.pBlock.Get() == block; });
}

void TrackDragList::Add(const TrackDragEntry& entry) {
    // Empty entries and blocks already listed are ignored, so the first snapshot of a block is the
    // one kept.
    if (entry.pBlock && !Contains(entry.pBlock.Get()))
        m_Entries.push_back(entry);
}

TrackBlockArray TrackDragList::Blocks() const {
    TrackBlockArray out;
    for (const TrackDragEntry& e : m_Entries)
        out.push_back(e.pBlock.Get());
    return out;
}

TrackBlock* TrackSelectedBlocks::GetAt(int index) const {
    return index >= 0 && index < GetCount() ? m_Blocks[size_t(index)].Get() : nullptr;
}

BOOL TrackSelectedBlocks::Contains(const TrackBlock* block) const {
    return std::any_of(m_Blocks.begin(), m_Blocks.end(),
                       [&](const qc::TRef<TrackBlock>& b) { return b.Get() == block; });
}

void TrackSelectedBlocks::Add(TrackBlock* block) {
    if (block && !Contains(block))
        m_Blocks.emplace_back(block);
}

void TrackSelectedBlocks::Remove(TrackBlock* block) {
    std::erase_if(m_Blocks, [&](const qc::TRef<TrackBlock>& b) { return b.Get() == block; });
}

// Returns a separate array, so a caller can change the selection while walking it.
TrackBlockArray TrackSelectedBlocks::Blocks() const {
    TrackBlockArray out;
    for (const auto& b : m_Blocks)
        out.push_back(b.Get());
    return out;
}

// ---- track item -----------------------------------------------------------------------------

TrackItem::TrackItem() {
    SetEditable(FALSE);
}

TrackItem::~TrackItem() {
    // Blocks can outlive the item through references held by the selection or a drag list, so
    // their back pointers are cleared.
    for (auto& b : m_Blocks)
        b->m_pItem = nullptr;
}

TrackBlock* TrackItem::GetBlock(int index) const {
    return index >= 0 && index < GetBlockCount() ? m_Blocks[size_t(index)].Get() : nullptr;
}

int TrackItem::IndexOf(const TrackBlock* block) const {
    for (int i = 0; i < GetBlockCount(); ++i)
        if (m_Blocks[size_t(i)].Get() == block)
            return i;
    return -1;
}

TrackBlock* TrackItem::Add(TrackBlock* block) {
    if (!block)
        return nullptr;
    qc::TRef<TrackBlock> ref;
    // A block in another item is moved together with its reference, with no extra count. Adding it
    // to the item it is already in moves it to the end, which HitTest treats as topmost.
    if (TrackItem* old = block->m_pItem) {
        const int at = old->IndexOf(block);
        // The block names an owner that does not list it, so there is no reference to take over
        // and nothing is changed.
        if (at == -1)
            return block;
        ref = std::move(old->m_Blocks[size_t(at)]);
        old->m_Blocks.erase(old->m_Blocks.begin() + at);
        old->RecalcLayout();
    } else {
        // A block without an owner comes with the caller's reference, which the item takes over.
        ref = qc::TRef<TrackBlock>::Adopt(block);
    }
    block->m_pItem = this;
    m_Blocks.push_back(std::move(ref));
    RecalcLayout();
    return block;
}

BOOL TrackItem::RemoveAt(int index) {
    if (index < 0 || index >= GetBlockCount())
        return FALSE;
    // The local reference keeps the block alive after the erase, while it is taken out of the
    // selection and its back pointer is cleared. It may be destroyed on return, so a caller
    // needing it afterwards must hold its own reference.
    qc::TRef<TrackBlock> block = std::move(m_Blocks[size_t(index)]);
    m_Blocks.erase(m_Blocks.begin() + index);
    if (m_pModel)
        m_pModel->GetSelectedBlocks()->Remove(block.Get());
    block->m_pItem = nullptr;
    RecalcLayout();
    return TRUE;
}

BOOL TrackItem::Remove(TrackBlock* block) {
    // An unknown block gives index -1, which RemoveAt answers with FALSE.
    return RemoveAt(IndexOf(block));
}

void TrackItem::RemoveAll() {
    while (!m_Blocks.empty())
        RemoveAt(GetBlockCount() - 1);
}

void TrackItem::RecalcLayout() {
    if (m_pModel)
        m_pModel->Changed();
}

int TrackItem::GetLowestPosition() const {
    // The leftmost start NearestGap may pick: the start of the time range, or the lowest position
    // of all for an unbounded item or one without a model.
    return m_bUnbounded || !m_pModel ? kTrackMinPosition : m_pModel->GetTimeLineMin();
}

// Finds a free start near position by searching right (c) and left (d), then taking the shorter
// move. With position 10, length 5 and one range of 8 to 20, c becomes 20 and d becomes 8 - 5 = 3;
// the moves are 10 and 7, so 3 is chosen, or 20 if min is 5.
int TrackItem::NearestGap(int position, int length,
                          std::vector<std::pair<std::int64_t, std::int64_t>> ranges, int min) {
    std::sort(ranges.begin(), ranges.end());
    const std::int64_t b = position, g = std::max(0, length);
    std::int64_t c = b;
    for (const auto& [start, end] : ranges) {
        // Ranges ending at or before c do not matter. The first one starting at or after c + g
        // proves the gap is wide enough, which holds only because the ranges are sorted by start.
        if (end <= c)
            continue;
        if (start >= c + g)
            break;
        c = end;
    }
    std::int64_t d = b;
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        if (it->first >= d + g)
            continue;
        if (it->second <= d)
            break;
        d = it->first - g;
    }
    // Equal distances go left. The minimum only rules out the left result, so a block with nothing
    // in its way stays where it is, even below min.
    const bool dFits = d >= min;
    const std::int64_t chosen = (!dFits || c - b < b - d) ? c : d;
    return ClampTrackPosition(chosen);
}

void TrackItem::AdjustBlockPosition(TrackBlock* block, int) {
    if (!block || block->AllowsOverlap() || block->IsKeyBlock())
        return;
    if (m_pModel && m_pModel->GetBlockDragMode() == kTrackBlockDragFree)
        return;
    // Blocks in the current drag list are no obstacles, since they are moving as well and their
    // present places do not count.
    const int to = NearestGap(block->GetPosition(), block->GetLength(),
                              Obstacles(this, block, m_pModel ? m_pModel->GetDragList() : nullptr),
                              GetLowestPosition());
    if (to != block->GetPosition())
        block->SetPosition(to);
}

// Does the same for a block being dragged, but takes the drag list from the caller instead of the
// model. A true flag leaves the position alone.
void TrackItem::AdjustDraggedBlocks(TrackBlock* block, TrackDragList* list, int, BOOL flag) {
    if (!block || flag || block->IsKeyBlock())
        return;
    if (m_pModel && m_pModel->GetBlockDragMode() == kTrackBlockDragFree)
        return;
    const int to = NearestGap(block->GetPosition(), block->GetLength(),
                              Obstacles(this, block, list), GetLowestPosition());
    if (to != block->GetPosition())
        block->SetPosition(to);
}

TrackBlockArray TrackItem::HitTest(POINT pt) const {
    TrackBlockArray hits;
    // Goes from the last block to the first, so the front of the result is the topmost block;
    // OnClick and OnMouseMove use just that one.
    for (int i = GetBlockCount() - 1; i >= 0; --i) {
        TrackBlock* b = GetBlock(i);
        const RECT r = b->GetRect();
        if (b->IsShown() && pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom)
            hits.push_back(b);
    }
    return hits;
}

int TrackItem::Draw(ReportDrawArgs* args) {
    TrackHost* host = m_pModel ? m_pModel->GetHost() : nullptr;
    return host ? host->DrawTrackItem(this, args) : 0;
}

BOOL TrackItem::OnLButtonDown(ReportClickArgs* args) {
    OnClick(args);
    return TRUE;
}

BOOL TrackItem::OnClick(ReportClickArgs* args) {
    TrackHost* host = m_pModel ? m_pModel->GetHost() : nullptr;
    if (!host || !args)
        return TRUE;
    const POINT pt = args->ptClient;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    TrackSelectedBlocks* sel = m_pModel->GetSelectedBlocks();
    const TrackBlockArray hits = HitTest(pt);
    TrackBlock* q = hits.empty() ? nullptr : hits.front();
    if (!q) {
        // A plain click on empty space clears the selection; with Shift or Ctrl it is kept. The
        // rubber band starts in both cases.
        if (!shift && !ctrl && sel->GetCount() > 0) {
            sel->RemoveAll();
            m_pModel->Notify(TRVN_SELECTEDBLOCKSCHANGED);
        }
        m_pModel->Changed();
        host->StartRubberBand(pt);
        host->NotifyClick(NM_CLICK, args);
        return TRUE;
    }
    // A plain or Shift click on a selected block leaves the selection as it is, so several
    // selected blocks can be dragged together. Ctrl takes the block out, and the null q then
    // prevents a drag.
    if (q->IsSelected()) {
        if (ctrl) {
            sel->Remove(q);
            m_pModel->Notify(TRVN_SELECTEDBLOCKSCHANGED);
            q = nullptr;
        }
    } else {
        if (!shift && !ctrl)
            sel->RemoveAll();
        sel->Add(q);
        m_pModel->Notify(TRVN_SELECTEDBLOCKSCHANGED);
    }
    m_pModel->Changed();
    if (q && !q->IsLockedOrItemLocked()) {
        const RECT r = q->GetRect();
        const int tol = m_pModel->GetEdgeTolerance();
        const bool edges = !q->IsKeyBlock() && q->CanResize();
        // The left edge is tested first and wins on a narrow block: for 100 to 106 with a
        // tolerance of 4, x 103 is near both edges and resizes the left. Key blocks skip both edge
        // tests and can only be moved.
        if (edges && pt.x - tol <= r.left)
            host->StartBlockDrag(q, kTrackDragResizeLeft, pt);
        else if (edges && pt.x + tol >= r.right)
            host->StartBlockDrag(q, kTrackDragResizeRight, pt);
        else if (q->IsAllowBlockMoving())
            host->StartBlockDrag(q, kTrackDragMove, pt);
    }
    host->NotifyClick(NM_CLICK, args);
    return TRUE;
}

void TrackItem::OnMouseMove(POINT point, ReportControl*) {
    TrackHost* host = m_pModel ? m_pModel->GetHost() : nullptr;
    if (!host)
        return;
    const TrackBlockArray hits = HitTest(point);
    if (hits.empty()) {
        host->SetTrackCursor(kTrackCursorNone);
        return;
    }
    TrackBlock* b = hits.front();
    const RECT r = b->GetRect();
    const int tol = m_pModel->GetEdgeTolerance();
    // Uses the same edge conditions as OnClick, so the resize cursor shows where a press would
    // resize. Change both together.
    const bool edge = !b->IsKeyBlock() && b->CanResize() && !b->IsLockedOrItemLocked() &&
                      (point.x - tol <= r.left || point.x + tol >= r.right);
    host->SetTrackCursor(edge ? kTrackCursorResize : kTrackCursorDrag);
}

void TrackItem::DoPropExchange(PropExchange* px) {
    ReportItem::DoPropExchange(px);
    PX_Bool(px, "Locked", m_bLocked, FALSE);
    PX_Bool(px, "Unbounded", m_bUnbounded, FALSE);
    int count = GetBlockCount();
    PX_Int(px, "BlockCount", count, 0);
    if (!px->IsLoading()) {
        for (int i = 0; i < count; ++i) {
            PropExchange* s = px->GetSection(BlockSection(i));
            std::string cls = GetBlock(i)->GetRuntimeClassName();
            PX_String(s, "ClassName", cls);
            GetBlock(i)->ExchangeProperties(s);
        }
        return;
    }
    // The count comes from stored data, so it is checked before it drives the loop.
    if (count < 0 || count > kMaxBlocksPerItem) {
        px->SetError("a block count out of range");
        return;
    }
    // New blocks are collected here first. Any error returns before RemoveAll, so a failed load
    // keeps the item's present blocks, though the flags read above have already been replaced.
    std::vector<qc::TRef<TrackBlock>> loaded;
    for (int i = 0; i < count; ++i) {
        if (!px->HasSection(BlockSection(i))) {
            px->SetError("a block count larger than the blocks present");
            return;
        }
        PropExchange* s = px->GetSection(BlockSection(i));
        std::string cls;
        PX_String(s, "ClassName", cls);
        qc::TRef<TrackBlock> block = qc::TRef<TrackBlock>::Adopt(CreateTrackBlock(cls));
        if (!block) {
            px->SetError("a block of the unknown class \"" + cls + "\"");
            return;
        }
        block->ExchangeProperties(s);
        loaded.push_back(std::move(block));
    }
    if (px->HasError())
        return;
    RemoveAll();
    // Detach gives up the local reference and Add adopts it, so the count stays balanced.
    for (auto& b : loaded)
        Add(b.Detach());
}

// ---- the model ------------------------------------------------------------------------------

TrackModel::TrackModel() = default;

TrackModel::~TrackModel() {
    // With the host cleared, calls to Changed or Notify that arrive while members are being
    // destroyed do nothing.
    m_pHost = nullptr;
}

void TrackModel::SetTimeLineRange(int min, int max) {
    // Swapping keeps min at or below max, which the std::clamp calls in the header depend on.
    if (max < min)
        std::swap(min, max);
    m_nTimeLineMin = ClampTrackPosition(min);
    m_nTimeLineMax = ClampTrackPosition(max);
}

BOOL TrackModel::SetViewPort(double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max))
        return FALSE;
    if (max < min)
        std::swap(min, max);
    const double lo = m_nTimeLineMin, hi = m_nTimeLineMax;
    double width = max - min;
    // A request as wide as the range or wider shows the whole range. Otherwise the width is kept
    // and the window is pushed back inside: in a range of 0 to 100, 90 to 120 becomes 70 to 100.
    if (width >= hi - lo) {
        min = lo;
        max = hi;
    } else {
        if (min < lo)
            min = lo;
        else if (min + width > hi)
            min = hi - width;
        max = min + width;
    }
    m_dViewPortMin = min;
    m_dViewPortMax = max;
    return TRUE;
}

void TrackModel::SetWorkArea(int min, int max) {
    if (max < min)
        std::swap(min, max);
    m_nWorkAreaMin = ClampTrackPosition(min);
    m_nWorkAreaMax = ClampTrackPosition(max);
}

void TrackModel::SetTrackArea(int left, int right) {
    m_nTrackLeft = left;
    m_nTrackRight = std::max(left, right);
}

double TrackModel::FramesPerPixel() const {
    const int track = m_nTrackRight - m_nTrackLeft;
    // Gives 0 while the track has no width, so callers must not divide by it unchecked.
    return track > 0 ? (m_dViewPortMax - m_dViewPortMin) / track : 0.0;
}

// Maps a frame to a client x: with the track at 100 to 300 and a view of 0 to 50, frame 10 gives
// 100 + 10 * 200 / 50 = 140. Frames outside the view give an x outside the track, and without a
// view or track width the left edge is returned.
int TrackModel::PositionToTrack(double frame) const {
    const double view = m_dViewPortMax - m_dViewPortMin;
    const int track = m_nTrackRight - m_nTrackLeft;
    if (view <= 0 || track <= 0 || !std::isfinite(frame))
        return m_nTrackLeft;
    const double x = m_nTrackLeft + (frame - m_dViewPortMin) * track / view;
    return ClampTrackPosition(ClampToInt(x));
}

// The reverse of PositionToTrack, exact only while a frame is at least a pixel wide. With 1000
// frames on 200 pixels, frame 12 lands on pixel 2, which reads back as frame 10.
int TrackModel::TrackToPosition(int x) const {
    const double view = m_dViewPortMax - m_dViewPortMin;
    const int track = m_nTrackRight - m_nTrackLeft;
    if (view <= 0 || track <= 0)
        return ClampToInt(m_dViewPortMin);
    return ClampTrackPosition(ClampToInt(m_dViewPortMin + double(x - m_nTrackLeft) * view / track));
}

void TrackModel::MakeDragEntry(TrackDragEntry* entry, TrackBlock* block, BOOL mark) {
    if (!entry || !block)
        return;
    entry->dCuttedLOffset = block->GetCuttedLOffset();
    entry->dCuttedROffset = block->GetCuttedROffset();
    // Takes the drawn position, not the logical one. The entry is a snapshot of the block at this
    // moment and also holds a reference to it.
    entry->nPosition = block->GetDrawnPosition();
    entry->nLength = block->GetLength();
    entry->rcBlock = block->GetRect();
    entry->pBlock = qc::TRef<TrackBlock>(block);
    if (mark)
        block->SetDragFields(TRUE, FALSE);
}

LRESULT TrackModel::Notify(UINT code, TrackBlock* block, TrackMarker* marker,
                           const TrackBlockArray* blocks) {
    // Without a host the result is 0, the same as a host that returns 0.
    return m_pHost ? m_pHost->NotifyTrack(code, block, marker, blocks) : 0;
}

void TrackModel::Changed() {
    if (m_pHost)
        m_pHost->TrackChanged();
}

// ---- creation by class name -----------------------------------------------------------------

void RegisterTrackBlockClass(const std::string& name, TrackBlockFactory factory) {
    BlockRegistry& r = Registry();
    std::lock_guard lock(r.lock);
    // Registering a name again replaces its earlier factory.
    r.classes[name] = factory;
}

TrackBlock* CreateTrackBlock(const std::string& name) {
    // The built-in names are answered before the registry is asked, so a factory registered under
    // one of them is never called.
    if (name == "TrackBlock")
        return new TrackBlock;
    if (name == "TrackKey")
        return new TrackKey;
    BlockRegistry& r = Registry();
    std::lock_guard lock(r.lock);
    auto it = r.classes.find(name);
    if (it == r.classes.end()) {
        QC_LOG_ERROR("no track block class \"%s\"", name.c_str());
        return nullptr;
    }
    // The factory runs with the lock held, and std::mutex cannot be locked twice by one thread, so
    // a factory must not register classes or create other registered blocks.
    return it->second();
}

} // namespace wk
