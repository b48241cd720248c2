/*
 * Answers questions about the timeline by scanning its rows, blocks, markers and selection, and
 * works out ranges, steps and cursor targets from plain values. The row searches share two
 * helpers: RowAt turns a report record into a timeline row or null, and FindBlock runs a test over
 * the blocks of one row. For cursor jumps, edges are first collected into an unsorted list and
 * then FindNeighbourEdges picks the closest on each side. Nothing is cached, so each call reads
 * the rows as they are, and the pointers handed out are borrowed from the model.
 */
#include "ui/timelinecore/TimelineFinders.h"

#include <algorithm>
#include <cmath>

#include "model/params/BaseParameter.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

// Takes a null row or a row without a track and finds nothing, so callers can pass the result of a
// cast unchecked.
template <class F> CMyTrackBlock* FindBlock(const CMyReportRecord* row, F&& match) {
    wk::TrackItem* track = row ? row->GetTrackItem() : nullptr;
    if (!track)
        return nullptr;
    for (int i = 0; i < track->GetBlockCount(); ++i)
        if (auto* block = dynamic_cast<CMyTrackBlock*>(track->GetBlock(i)); block && match(block))
            return block;
    return nullptr;
}

CMyReportRecord* RowAt(const wk::ReportRecords& records, int i) {
    return dynamic_cast<CMyReportRecord*>(records.GetAt(i));
}

} // namespace

// The object is compared by pointer, so a null object matches blocks that have no linked object.
CMyTrackBlock* FindBlockInRows(const wk::ReportRecords& records, const CBaseObject* object,
                               bool keyMode, bool wantKey) {
    for (int i = 0; i < records.GetCount(); ++i)
        if (CMyTrackBlock* b = FindBlock(RowAt(records, i), [&](CMyTrackBlock* block) {
                if (block->LinkedObject.Get() != object)
                    return false;
                return keyMode ? bool(block->BlockIsKey) == wantKey
                               : block->MarkerType == kBlockKindObject;
            }))
            return b;
    return nullptr;
}

CMyTrackBlock* FindTrackBlock(const wk::ReportRecords& records, const CBaseObject* object) {
    return FindBlockInRows(records, object, false, false);
}

CMyTrackBlock* FindTrackBlockOfKind(const wk::ReportRecords& records, const CBaseObject* object,
                                    bool wantKey) {
    return FindBlockInRows(records, object, true, wantKey);
}

// Compares the block by its index in each row's track, so it also finds blocks that are not
// timeline blocks.
CMyReportRecord* FindBlockRecord(const wk::ReportRecords& records, const wk::TrackBlock* block) {
    for (int i = 0; i < records.GetCount(); ++i) {
        CMyReportRecord* row = RowAt(records, i);
        if (row && row->GetTrackItem() && row->GetTrackItem()->IndexOf(block) >= 0)
            return row;
    }
    return nullptr;
}

CMyReportRecord* FindLayerRow(const wk::ReportRecords& records, const CLayerObject* layer) {
    for (int i = 0; i < records.GetCount(); ++i)
        if (CMyReportRecord* row = RowAt(records, i); row && row->GetLayer() == layer)
            return row;
    return nullptr;
}

CMyReportRecord* FindLayerRecord(const wk::ReportRecords& records, const CBaseObject* object) {
    if (!object || object->IsClassId(kClassMovePointEffect) ||
        object->IsClassId(kClassMoveMapEffect))
        return nullptr;
    for (int i = 0; i < records.GetCount(); ++i) {
        CMyReportRecord* row = RowAt(records, i);
        if (!row)
            continue;
        // A movement path counts as found when the row's layer lists its id, even if no block in
        // the row links to it; otherwise the block test below still applies.
        if (object->IsClassId(kClassMoveEffectEx) && row->GetLayer() &&
            row->GetLayer()->HasObjectId(object->GetObjectId()))
            return row;
        if (FindBlock(row, [&](CMyTrackBlock* b) {
                return b->LinkedObject.Get() == object && b->MarkerType == kBlockKindObject;
            }))
            return row;
    }
    return nullptr;
}

void FindNeighbourMarkers(const wk::TrackMarkers& markers, int frame, std::optional<int>* previous,
                          std::optional<int>* next) {
    // Cleared first, so that a side without a marker comes back empty and not with the caller's
    // old value. Both pointers must be valid.
    previous->reset();
    next->reset();
    for (int i = 0; i < markers.GetCount(); ++i) {
        const int p = markers.GetAt(i)->GetPosition();
        if (p < frame && (!*previous || p > **previous))
            *previous = p;
        if (p > frame && (!*next || p < **next))
            *next = p;
    }
}

// Counts the object itself as the first: n = 1 returns it, n = 2 its parent, n = 3 the parent of
// that. A chain that ends sooner gives null.
CBaseObject* GetNthParent(CBaseObject* object, int n) {
    for (int i = 1; i < n && object; ++i)
        object = object->GetParentObject();
    return object;
}

// several is optional and is written even when the first block turns out not to be a timeline
// block and null is returned.
CMyTrackBlock* GetFirstSelectedBlock(const wk::TrackSelectedBlocks& selected, bool* several) {
    if (several)
        *several = selected.GetCount() > 1;
    return dynamic_cast<CMyTrackBlock*>(selected.GetAt(0));
}

CBaseObject* GetFirstSelectedObject(const wk::TrackSelectedBlocks& selected, bool* several) {
    CMyTrackBlock* block = GetFirstSelectedBlock(selected, several);
    return block ? block->LinkedObject.Get() : nullptr;
}

CLayerObject* GetSelectedLayer(wk::ReportModel& report, const wk::TrackSelectedBlocks& selected,
                               bool alsoFromBlock) {
    wk::ReportSelectedRows* rows = report.GetSelectedRows();
    if (rows->GetCount() > 0) {
        auto* row = dynamic_cast<CMyReportRecord*>(rows->GetAt(0)->GetRecord());
        // A selected row without a layer does not end the search; the selected block may still
        // supply one.
        if (row && row->GetLayer())
            return row->GetLayer();
    }
    if (!alsoFromBlock || selected.GetCount() == 0)
        return nullptr;
    CMyReportRecord* row = FindBlockRecord(*report.GetRecords(), selected.GetAt(0));
    return row ? row->GetLayer() : nullptr;
}

// Appends to layers without clearing it, and with a null pointer only counts. Rows without a layer
// are left out of both, so the count can be below the number of selected rows.
int GetSelectedLayers(wk::ReportModel& report, std::vector<CLayerObject*>* layers) {
    wk::ReportSelectedRows* rows = report.GetSelectedRows();
    if (layers)
        layers->reserve(layers->size() + rows->GetCount());
    int count = 0;
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto* row = dynamic_cast<CMyReportRecord*>(rows->GetAt(i)->GetRecord());
        if (!row || !row->GetLayer())
            continue;
        ++count;
        if (layers)
            layers->push_back(row->GetLayer());
    }
    return count;
}

// The object is that of the first object block in the first selected row; key, cut and marker
// blocks are passed over.
CBaseObject* GetSelectedRowObject(wk::ReportModel& report, bool* several) {
    wk::ReportSelectedRows* rows = report.GetSelectedRows();
    if (several)
        *several = rows->GetCount() > 1;
    if (rows->GetCount() == 0)
        return nullptr;
    auto* row = dynamic_cast<CMyReportRecord*>(rows->GetAt(0)->GetRecord());
    CMyTrackBlock* block =
        FindBlock(row, [](CMyTrackBlock* b) { return b->MarkerType == kBlockKindObject; });
    return block ? block->LinkedObject.Get() : nullptr;
}

// The display name stands in when the qualified caption is empty. A null entity leaves type and
// title empty, a null parameter leaves the second line empty.
std::string FormatKeyEditorTabTooltip(const CDiagramEntity* entity,
                                      const CBaseParameter* parameter) {
    std::string name;
    if (parameter) {
        name = parameter->GetQualifiedCaption();
        if (name.empty())
            name = parameter->GetDisplayName();
    }
    return (entity ? entity->GetType() : std::string()) + ": \"" +
           (entity ? entity->GetTitle() : std::string()) + "\"\n" + name;
}

// Adds a tenth and two frames of room behind the content, except in a movement map project, which
// is fitted exactly: a length of 300 ends at 332, or at 300.
bool ComputeFitRange(const TFitRangeInput& in, TFitRange* out) {
    *out = TFitRange{};
    const double factor = in.movementMapProject ? 1.0 : 1.1;
    const int margin = in.movementMapProject ? 0 : 2;
    auto endOf = [&](std::int64_t length) {
        const double e = margin + std::trunc(double(length) * factor);
        // Clamped while still a double, because converting an out-of-range double to int is
        // undefined.
        return int(std::clamp(e, double(INT32_MIN), double(INT32_MAX)));
    };
    // Zero stays in the range: an earliest start of 40 gives 0, one of -20 gives -20.
    const int sceneStart = std::min(in.sceneEarliestStart, 0);
    if (in.wholeScene) {
        out->start = sceneStart;
        out->end = endOf(in.sceneDuration);
        return true;
    }
    const CBaseObject* o = in.editedObject;
    if (!o)
        return false;
    std::int64_t length = 0;
    // Mode 1 shows the object on the scene's time axis, so the range must reach the later of the
    // scene's end and the object's end. An object at 90 with 300 frames in a 300 frame scene gives
    // a length of 390. The other modes use the object's own time and leave the offset at 0.
    if (in.scaleMode == 1) {
        out->offset =
            int(std::clamp<std::int64_t>(o->GetAbsoluteStartTime(), INT32_MIN, INT32_MAX));
        out->start = sceneStart;
        length = std::max<std::int64_t>(in.sceneDuration,
                                        std::int64_t(out->offset) + o->GetContentDuration());
    } else {
        out->start = std::min(o->GetEarliestChildStart(), 0);
        length = o->GetContentDuration();
    }
    out->end = endOf(length);
    return true;
}

// Counting starts at 1 for the scene level, so an object without a parent has depth 2 and its
// child 3.
int GetObjectDepth(const CBaseObject* object) {
    int depth = 1;
    for (; object; object = object->GetParentObject())
        ++depth;
    return depth;
}

// With 3 tabs, stepping deeper from 1 selects 2, and from 2 selects nothing and returns 3. When
// select is set, result stays 0, so select has to be checked first.
TLevelTabStep StepLevelTab(int current, int count, int direction) {
    TLevelTabStep step;
    if (direction == 1) {
        if (current + 1 < count)
            step.select = current + 1;
        else
            step.result = count;
    } else if (direction == 0) {
        if (current >= 1)
            step.select = current - 1;
        else
            step.result = current;
    } else {
        step.result = current;
    }
    return step;
}

// Sorts the clips by start and walks them in pairs: p is the previous clip with its start s and
// end e, and margin is how far p overlaps the one before it. Each clip must begin at or after s +
// margin, which keeps three clips from sharing a frame. With clips at 0..100 and 80..200 the
// margin is 20, so a third clip starting at 90 fails and one at 100 passes this test.
bool CanKeepMixOverlaps(const std::vector<CBaseObject*>& moved,
                        const std::vector<CBaseObject*>& layerObjects) {
    if (std::none_of(moved.begin(), moved.end(), [](CBaseObject* o) { return o && o->HasMix(); }))
        return false;
    std::vector<CBaseObject*> all;
    // An object may be in both lists and must enter once; a second copy would be tested against
    // itself as an overlap.
    for (CBaseObject* o : moved)
        if (o && std::find(all.begin(), all.end(), o) == all.end())
            all.push_back(o);
    for (CBaseObject* o : layerObjects)
        if (o && std::find(all.begin(), all.end(), o) == all.end())
            all.push_back(o);
    std::stable_sort(all.begin(), all.end(), [](CBaseObject* a, CBaseObject* b) {
        return a->GetStartTime() < b->GetStartTime();
    });
    // Not empty here: the test at the top found at least one non-null moved object with a mix.
    CBaseObject* p = all.front();
    std::int64_t s = p->GetStartTime(), e = s + p->GetDuration();
    std::int64_t margin = p->GetLeftMix();
    for (CBaseObject* x : all) {
        const std::int64_t xs = x->GetStartTime(), ye = xs + x->GetDuration();
        // The first round compares the front clip with itself, so a front clip with a left mix
        // above zero fails: nothing lies before it to mix with.
        if (xs < s + margin)
            return false;
        if (xs < e) {
            // Recorded end minus duration gives the start of x on the recorded side; clips that
            // overlap by start and duration must overlap there too.
            if (!(p->GetRecordedEnd() > std::int64_t(x->GetRecordedEnd()) - x->GetDuration()))
                return false;
            // An overlapping clip must start and end later than p, so one lying inside another is
            // refused. The exception for the front clip lets its round against itself pass.
            if (!((xs > s && ye > e) || p == all.front()))
                return false;
        }
        if (x != p) {
            // Needs the old e, so it has to come before p, s and e move on to x.
            margin = std::max<std::int64_t>(e - xs, 0);
            p = x;
            s = xs;
            e = ye;
        }
    }
    return true;
}

bool IsTimeCursorInView(int cursorPixel, int columnLeft, int columnRight, int dpi) {
    // Integer division rounds down: 7 px at 96 DPI, 10 at 144.
    const int margin = 7 * dpi / 96;
    return columnLeft <= cursorPixel - margin && cursorPixel + margin <= columnRight;
}

// Keeps the length of the visible range and only moves it. For a view of 0..100 and a cursor at
// 250, mode 0 gives 200..300.
TScrollRange ComputeCursorScrollRange(bool inView, int cursor, int lo, int hi, double viewMin,
                                      double viewMax, int mode) {
    TScrollRange r;
    if (inView)
        return r;
    const int a = int(viewMin), b = int(viewMax);
    const int length = b - a;
    // Only lo limits this mode; the end may pass hi.
    if (mode == 0) {
        r.start = std::max(cursor - length / 2, lo);
        r.end = r.start + length;
    } else if (cursor > a) {
        // Cursor to the right: it becomes the left edge of the new page, unless hi stops the page
        // earlier. View 0..100 with the cursor at 150 gives 150..250, or 100..200 when hi is 200.
        r.end = std::min(cursor + length, hi);
        r.start = r.end - length;
    } else {
        // Cursor to the left: it becomes the right edge, so view 500..600 with the cursor at 450
        // gives 350..450.
        r.start = std::max(cursor - length, lo);
        r.end = r.start + length;
    }
    r.scroll = true;
    return r;
}

// The list is in row order, not sorted, and may hold the same frame several times;
// FindNeighbourEdges copes with both.
std::vector<int> CollectBlockEdges(const wk::ReportRecords& records, bool anySelected) {
    std::vector<int> edges;
    for (int i = 0; i < records.GetCount(); ++i) {
        CMyReportRecord* row = RowAt(records, i);
        wk::TrackItem* track = row ? row->GetTrackItem() : nullptr;
        for (int k = 0; track && k < track->GetBlockCount(); ++k) {
            auto* block = dynamic_cast<CMyTrackBlock*>(track->GetBlock(k));
            if (!block || (!block->LinkedObject && !block->OwnerObject))
                continue;
            // Cut fragments and markers can count without being selected themselves: their owner's
            // selection decides, provided KeyVisibility is not 0.
            if (anySelected && !block->IsSelected()) {
                const bool mark = block->MarkerType == kBlockKindCutFragment ||
                                  block->MarkerType == kBlockKindMarker;
                CBaseObject* owner = block->OwnerObject.Get();
                if (!mark || block->KeyVisibility == 0 || !owner || !owner->IsSelected())
                    continue;
            }
            edges.push_back(block->GetPosition());
            if (block->MarkerType == kBlockKindObject)
                edges.push_back(block->GetPosition() + block->GetLength());
        }
    }
    return edges;
}

// With start 10 and an effect of 10 frames, flags 0, 1, 1 give 11 for the change and 13 for the
// end of the list. An effect of 2 frames gives only 11.
void AddTrajectoryFlagEdges(const std::vector<std::uint8_t>& flags, int start, int effectDuration,
                            std::vector<int>* edges) {
    const int count = int(flags.size());
    const int n = std::min(count, effectDuration);
    for (int i = 1; i < n; ++i)
        if (flags[i] != flags[i - 1])
            edges->push_back(start + i);
    // The n > 0 test guards the index for an empty list or an effect without length. When the list
    // is shorter than the effect, n equals count and this is its last flag.
    if (n > 0 && flags[n - 1] == 1 && count < effectDuration)
        edges->push_back(start + count);
}

// An edge at the cursor itself is skipped on both sides, so repeating a jump moves on: edges 90,
// 30, 150 with the cursor at 90 give 30 and 150.
TNeighbourEdges FindNeighbourEdges(const std::vector<int>& edges, int cursor) {
    TNeighbourEdges out;
    for (int e : edges) {
        if (e < cursor && (!out.previous || e > *out.previous))
            out.previous = e;
        if (e > cursor && (!out.next || e < *out.next))
            out.next = e;
    }
    return out;
}

// Positions are fractions of span: 0.25 of 300 from start 90 is frame 165. They need not be
// sorted, as every visited key is compared with the best so far.
int KeyPointCursorTarget(const std::vector<double>& positions, int mode, int start, int duration,
                         int span, int cursor, bool next) {
    const int n = int(positions.size());
    // Constant and linear parameters only show their ends; one key is visited once.
    const int step = mode > 1 ? 1 : std::max(1, n - 1);
    std::optional<int> before, after;
    // With 5 keys the step is 4 in modes up to 1, so only keys 0 and 4 are visited. Without keys
    // the loop is skipped and the object's start or last frame is returned.
    for (int i = 0; i < n; i += step) {
        const long long f = start + std::llround(positions[i] * span);
        const int frame = int(std::clamp<long long>(f, INT32_MIN, INT32_MAX));
        if (frame < cursor && (!before || frame > *before))
            before = frame;
        if (frame > cursor && (!after || frame < *after))
            after = frame;
    }
    if (next)
        return after ? *after : start + duration - 1;
    return before ? *before : start;
}
