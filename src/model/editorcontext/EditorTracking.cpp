/*
 * Follows a region's shape through the frames of a scene with an object tracker and stores the
 * rectangle found for a frame in the region's trajectory. AnalyzeTracking picks the region under
 * the cursor, lets one of the two range finders choose the starting record and the frame limits,
 * then renders frame after frame into one shared image that the tracker reads. TrackingKeys is a
 * view on the records and states owned by the movement effect, so its writes change the trajectory
 * directly. Limits are half-open in the direction of travel: the frame `end` itself is not
 * analysed.
 */
#include "model/editorcontext/EditorTracking.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/appparams/AppParameters.h"
#include "model/container/ContainerHelpers.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/objectbase/BaseObject.h"
#include "pixel/image/BufferedImage.h"
#include "platform/media/classes/Create.h"

namespace qc::editor {

namespace {

TrackerFactory& Factory() {
    // A function-local static is built on first use, so the factory can be set regardless of the
    // order in which other statics are initialised.
    static TrackerFactory factory;
    return factory;
}

media::Result MakeTracker(media::Ref<media::IObjectTracker>& tracker) {
    if (const TrackerFactory& f = Factory())
        return f(tracker);
    return media::create(media::CLSID_ObjectTracker, tracker);
}

bool IsBackward(int command) {
    return command == kCmdStepBackward || command == kCmdAnalyzeBackward;
}
bool IsStep(int command) {
    return command == kCmdStepForward || command == kCmdStepBackward;
}

TrackingKey RecordOf(const PathFrameRecord& r, std::uint8_t state) {
    return {state, r.First.x, r.First.y, r.Last.x, r.Last.y, r.Intermediate};
}
// The state has no place in a path record and is dropped here; callers store it in the parallel
// state list.
PathFrameRecord RecordFrom(const TrackingKey& k) {
    return {{k.x1, k.y1}, {k.x2, k.y2}, k.points};
}

// The key at `index` of the region's list, else the region's rectangle.
TrackingKey KeyOrRectangle(CBaseObject* region, const TrackingKeys& keys, int index) {
    // The fallback rectangle carries the tracked state, so a frame without a record passes the
    // state test in FindAnalysisStepRange.
    return keys.Has(index) ? keys.At(index) : RegionRectangle(region);
}

} // namespace

bool IsAnalysisCommand(int command) {
    // The range test relies on the step and analyze commands having consecutive values, 22345 to
    // 22348.
    return command == kCmdStartAnalysis || command == kCmdContinueAnalysis ||
           (command >= kCmdStepForward && command <= kCmdAnalyzeBackward);
}

TrackingKeys::TrackingKeys(IMoveEffectPath* path) : m_path(path) {
    if (path) {
        m_records = path->EditFrameRecords();
        m_states = path->EditTrackingStates();
        // Brings the states to the length of the records: missing ones become not analysed,
        // surplus ones are cut off. The other methods index both lists with one number and depend
        // on this.
        if (m_records && m_states)
            m_states->resize(m_records->size(), kKeyNotAnalysed);
    }
}

TrackingKeys TrackingKeys::Of(CBaseObject* region) {
    CBaseObject* effect =
        region ? container::FirstChildOfClass(region, kClassMoveEffectEx) : nullptr;
    // Casting a null effect gives null, so a region without the effect yields an empty view that
    // tests false.
    return TrackingKeys(dynamic_cast<IMoveEffectPath*>(effect));
}

TrackingKey TrackingKeys::At(int index) const {
    // There is no range check here; callers must have tested Has(index).
    return RecordOf((*m_records)[std::size_t(index)], (*m_states)[std::size_t(index)]);
}

void TrackingKeys::Put(int index, const TrackingKey& key) {
    // An index beyond the end is ignored rather than padded, so callers that may leave a gap call
    // Reach(index - 1, ...) first.
    if (!*this || index < 0 || std::size_t(index) > size())
        return;
    if (std::size_t(index) == size()) {
        m_records->push_back(RecordFrom(key));
        m_states->push_back(key.state);
    } else {
        (*m_records)[std::size_t(index)] = RecordFrom(key);
        (*m_states)[std::size_t(index)] = key.state;
    }
}

void TrackingKeys::Reach(int index, const TrackingKey& fill) {
    if (!*this)
        return;
    // With 2 records, Reach(4) appends three, for indexes 2 to 4. A negative index adds nothing,
    // which lets callers pass index - 1 for the first frame.
    while (index >= 0 && size() <= std::size_t(index)) {
        m_records->push_back(RecordFrom(fill));
        m_states->push_back(kKeyNotAnalysed);
    }
}

void TrackingKeys::SetState(int index, std::uint8_t state) {
    if (Has(index))
        (*m_states)[std::size_t(index)] = state;
}

TrackingKey RegionRectangle(const CBaseObject* region) {
    return {kKeyTracked,        region->GetLeft(),   region->GetTop(),
            region->GetRight(), region->GetBottom(), {}};
}

std::int32_t TrackerTypeCode(int index) {
    static constexpr std::int32_t kCodes[8] = {6, 7, 4, 2, 3, 6, 6, 6};
    return index >= 0 && index < 8 ? kCodes[index] : media::kTrackerDefault;
}

// A run from the region ignores the cursor: it starts on the region's first frame with record 0,
// or with the rectangle if there is none. A region from 100 to 150 gives first 100 and end 150, so
// frames 101 to 149 are tracked.
int FindAnalysisStartRange(CBaseObject* region, CBaseObject*, TrackingKey& key, int& first,
                           int& end, int, int) {
    const TrackingKeys keys = TrackingKeys::Of(region);
    key = RegionRectangle(region);
    if (keys.Has(0))
        key = keys.At(0);
    first = region->GetStartTime();
    end = int(region->GetEndTime());
    return kRangeAnalyse;
}

// Chooses the start from the cursor and the states of nearby records. `end` must come in holding
// the region's end, because a continuous forward run leaves it untouched. A single step narrows it
// so that one frame lies between first and end.
int FindAnalysisStepRange(CBaseObject* region, CBaseObject* following, TrackingKey& key, int& first,
                          int& end, int command, int current) {
    const bool step = IsStep(command);
    const int start = region->GetStartTime();
    TrackingKeys keys = TrackingKeys::Of(region);
    if (IsBackward(command)) {
        // One before the region's start, so that a backward run still analyses the start frame.
        end = start - 1;
        first = current;
        key = KeyOrRectangle(region, keys, current - start);
        // The region's end frame has no record of its own. The start shape comes from record 0 of
        // the adjoining region; the caller passes the region itself when there is no such
        // neighbour.
        if (current == region->GetEndTime()) {
            if (!following || following == region)
                return kRangeNothing;
            const TrackingKeys next = TrackingKeys::Of(following);
            if (!next)
                return kTrackingFailed;
            key = KeyOrRectangle(following, next, 0);
            // From first 150 the limit is 148, so 149 is the one frame tracked.
            if (step)
                end = first - 2;
            return kRangeAnalyse;
        }
        if (keys.IsKeyframe(current - start)) {
            if (step)
                end = first - 2;
            return kRangeAnalyse;
        }
        return kRangeNothing;
    }
    const int at = current - start;
    // A starting key is the region's first frame or a tracked record whose predecessor is not
    // tracked. The run then begins on the cursor frame itself; otherwise it begins one frame
    // earlier and computes the cursor frame anew.
    const bool startingKey = current == start || (keys.IsKeyframe(at) && !keys.IsKeyframe(at - 1));
    first = startingKey ? current : current - 1;
    key = KeyOrRectangle(region, keys, first - start);
    if (startingKey) {
        if (!step)
            return kRangeAnalyse;
        // A single step on a starting key needs no tracker: it marks the record as tracked and
        // returns, and AnalyzeTracking moves the cursor on.
        key.state = kKeyTracked;
        if (keys && first - start < region->GetDuration())
            keys.Put(first - start, key);
        return kRangeNothing;
    }
    if (key.state == kKeyTracked) {
        // With the cursor at 120, first is 119 and end 121, so the step analyses frame 120.
        if (step)
            end = first + 2;
        return kRangeAnalyse;
    }
    return kRangeNothing;
}

void SetTrackerFactory(TrackerFactory factory) {
    Factory() = std::move(factory);
}

const std::vector<double>& CheckedRegionValues(const media::RegionArray& array,
                                               std::int32_t count) {
    const bool doubles =
        array.type == media::kArrayR8 ||
        (array.type == media::kArrayDispatch && (array.features & media::kArrayHaveIid) != 0);
    if (!doubles)
        throw std::invalid_argument("region array of another element type");
    // The sign is tested first because a negative count would turn into a huge unsigned number. A
    // point takes two doubles, so 4 points need 8 values.
    if (count < 0 || array.values.size() < std::size_t(count) * 2)
        throw std::invalid_argument("region array shorter than its count");
    // The reference points into `array`, which must outlive its use.
    return array.values;
}

// ---- the analysis run

namespace {

// The regions of the scene (free shapes) in container order.
std::vector<CBaseObject*> RegionsOf(CObjectsContainer& c) {
    std::vector<CBaseObject*> regions;
    for (CBaseObject* o : c.GetLayersCollection()->GetObjects())
        if (o->IsClassId(kClassFreeShape))
            regions.push_back(o);
    return regions;
}

// At a shared border the direction decides: with regions 0 to 50 and 50 to 80, frame 50 belongs to
// the second one forward and to the first one backward. The second pass accepts both borders, for
// a cursor on an outer edge.
CBaseObject* RegionAt(const std::vector<CBaseObject*>& regions, int f, bool backward) {
    for (CBaseObject* r : regions) {
        const std::int64_t s = r->GetStartTime(), e = r->GetEndTime();
        if (backward ? (s < f && f <= e) : (s <= f && f < e))
            return r;
    }
    for (CBaseObject* r : regions)
        if (r->GetStartTime() <= f && f <= r->GetEndTime())
            return r;
    return nullptr;
}

// A region starting at or after the frame wins even over a closer earlier one: at 100, a region
// from 150 is taken before one that ended at 90. Distance to either border counts when none starts
// later.
CBaseObject* NearestRegion(const std::vector<CBaseObject*>& regions, int f) {
    CBaseObject* best = nullptr;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (CBaseObject* r : regions)
        if (r->GetStartTime() >= f && r->GetStartTime() - f < bestDistance) {
            best = r;
            bestDistance = r->GetStartTime() - f;
        }
    if (best)
        return best;
    for (CBaseObject* r : regions) {
        const std::int64_t d = std::min(std::llabs(r->GetStartTime() - std::int64_t(f)),
                                        std::llabs(r->GetEndTime() - std::int64_t(f)));
        if (d < bestDistance) {
            best = r;
            bestDistance = d;
        }
    }
    return best;
}

std::int64_t SteadyMilliseconds() {
    // The steady clock does not jump when the system time is changed; its values are meaningful as
    // differences.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Finite(const std::vector<double>& v, std::size_t n) {
    for (std::size_t i = 0; i < n && i < v.size(); ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

// Runs one tracking command and returns 0 when it ended normally, including a run that was
// cancelled, lost its object or had nothing to do. The kRangeNothing answer of a range finder is
// turned into 0 here; 8 and 9 report failures before the first tracked frame.
int CEditorContext::AnalyzeTracking(int command) {
    if (Ports.focusMainWindow)
        Ports.focusMainWindow();
    auto now = [this] { return Ports.tickCount ? Ports.tickCount() : SteadyMilliseconds(); };
    std::int64_t lastCheck = now();
    const bool backward = IsBackward(command);
    const int step = backward ? -1 : 1;
    const bool single = IsStep(command);

    media::Ref<media::IObjectTracker> tracker;
    if (FAILED(MakeTracker(tracker)) || !tracker)
        return kTrackerMissing;
    // The run pumps messages: it holds its own references to what it works on.
    const project::ProjectRef project = m_Project;
    const project::SceneRef scene = m_Scene;
    CObjectsContainer* c = m_Container;
    if (!project || !scene || !c)
        return kTrackingFailed;
    const std::vector<CBaseObject*> regions = RegionsOf(*c);
    if (regions.empty())
        return kTrackingFailed;
    IEditorTimeline* timeline = GetTimeline();
    const int f = timeline ? timeline->GetCursorTime() : c->GetCurrentTime();

    auto moveCursor = [&](int t) {
        if (t < 0 || t > c->GetDuration())
            return;
        c->SetCurrentTime(t, true);
        if (timeline)
            timeline->MoveCursor(t);
    };

    CBaseObject* found = RegionAt(regions, f, backward);
    // The start command may jump to the nearest region. Elsewhere a step outside the regions just
    // moves the cursor, and a continuous run does nothing.
    if (!found) {
        if (command == kCmdStartAnalysis)
            found = NearestRegion(regions, f);
        if (!found && command == kCmdStartAnalysis)
            return kTrackingFailed;
        if (!found) {
            if (single)
                moveCursor(f + step);
            return kRangeAnalyse;
        }
    }
    const ObjectRef region = ObjectRef::Assign(found);
    if (!container::FirstChildOfClass(found, kClassMoveEffectEx))
        return kTrackingFailed;
    TrackingKeys keys = TrackingKeys::Of(found);
    if (!keys)
        return kTrackingFailed;

    // Comes before the range finders because FindAnalysisStepRange may already write a record.
    c->Snapshot(std::nullopt);
    const int start = found->GetStartTime();
    const int duration = found->GetDuration();
    int end = int(found->GetEndTime());
    // The region itself stands for "no neighbour", which FindAnalysisStepRange tests for.
    ObjectRef following = region;
    if (backward)
        for (CBaseObject* r : regions)
            if (r->GetStartTime() == end) {
                following = ObjectRef::Assign(r);
                break;
            }

    TrackingKey key;
    int first = f;
    const int prepared =
        command == kCmdStartAnalysis
            ? FindAnalysisStartRange(found, following.Get(), key, first, end, command, f)
            : FindAnalysisStepRange(found, following.Get(), key, first, end, command, f);
    if (prepared == kRangeNothing) {
        if (single)
            moveCursor(f + step);
        return kRangeAnalyse;
    }
    if (prepared != kRangeAnalyse)
        return prepared;

    if (FAILED(tracker->Reset()))
        return kTrackingFailed;
    CBufferedImage image;
    if (!image.Create(project->GetWidth(), project->GetHeight(), 32, true))
        return kTrackingFailed;

    std::vector<double> region0;
    std::int32_t count = 0;
    if (!key.points.empty()) {
        // With extra points the list is the two stored corners followed by the points, hence the
        // count of points plus 2.
        region0 = {key.x1, key.y1, key.x2, key.y2};
        for (const CPointD& p : key.points) {
            region0.push_back(p.x);
            region0.push_back(p.y);
        }
        count = std::int32_t(key.points.size() + 2);
    } else {
        // A plain rectangle goes in as four corners in turn: (10,20) to (50,60) becomes 10,20,
        // 50,20, 50,60, 10,60. Values 0, 1 and 4, 5 are thus opposite corners, as read back in the
        // loop.
        region0 = {key.x1, key.y1, key.x2, key.y1, key.x2, key.y2, key.x1, key.y2};
        count = 4;
    }

    // The region is hidden while the frame is drawn, so that its own shape does not appear in the
    // picture being tracked.
    auto drawFrame = [&](int time, bool hideRegion) {
        c->SetCurrentTimeInActive(time, false);
        if (hideRegion)
            found->SetVisible(0);
        c->PrepareObjects(&image, 1.0, -1, true, false, false, true, true);
        if (hideRegion)
            found->SetVisible(1);
    };
    c->SetCurrentTimeInActive(first, false);
    if (timeline)
        timeline->MoveCursor(first);
    drawFrame(first, true);
    // The tracker receives this buffer once and TrackNext takes no picture, so later frames must
    // be drawn into the same image, and it must stay alive and unresized for the whole run.
    const std::uint8_t* pixels = image.GetBits();
    if (FAILED(tracker->SetFrameBuffer(image.Width(), image.Height(), image.Stride(), pixels)) ||
        FAILED(tracker->SetRegion(region0, count)) ||
        FAILED(tracker->Start(-1, TrackerTypeCode(keys.TrackingType()))))
        return kTrackingFailed;

    // Keeps writes within the region's own frames: a backward run that starts on the region's end
    // has index equal to duration there and stores no record for it.
    auto inside = [&](int index) { return index >= 0 && index < duration; };
    if (backward && inside(first - start))
        keys.Reach(first - start, key);
    key.state = kKeyTracked;
    if (inside(first - start)) {
        // Put cannot leave a gap: for index 20 in an empty list, Reach adds records 0 to 19 and
        // Put appends the next.
        keys.Reach(first - start - 1, key);
        keys.Put(first - start, key);
    }

    // Counts lost frames in a row, since a found frame resets the counter. With a limit of 3 the
    // third one ends the run; with 0 the first one does.
    const int limit = keys.LostLimit();
    TrackingKey last = key;
    int w = first + step;
    int lost = 0;
    for (; w != end && w >= 0; w += step) {
        drawFrame(w, true);
        const int index = w - start;
        // Any answer other than S_OK counts as a lost frame, while a failing GetRegion or an empty
        // array ends the run.
        bool gotRegion = tracker->TrackNext() == S_OK;
        std::int32_t answered = 0;
        media::RegionArray array;
        if (gotRegion) {
            if (FAILED(tracker->GetRegion(&answered, &array)) || array.values.empty())
                break;
            const std::vector<double>& v = CheckedRegionValues(array, answered);
            if (answered >= 4 && !Finite(v, 8))
                gotRegion = false; // a non-finite answer counts as lost
            else if (answered >= 4 && (!single || w + step == end)) {
                TrackingKey now{kKeyTracked, v[0], v[1], v[4], v[5], key.points};
                if (inside(index)) {
                    keys.Reach(index - 1, key);
                    keys.Put(index, now);
                }
                if (lost > 0) {
                    // Index of the last frame found before the gap. With start 100, frames 111 and
                    // 112 lost and 113 found, it is 113 - 3 - 100 = 10.
                    const int firstIndex = w - (lost + 1) * step - start;
                    // `last` steps in when that frame has no record here, as when a backward run
                    // began on the region's end.
                    const TrackingKey from = keys.Has(firstIndex) ? keys.At(firstIndex) : last;
                    for (int i = 1; i <= lost; ++i) {
                        // Spreads the gap evenly: with two lost frames t is 1/3 and 2/3, so x1
                        // going from 30 to 60 gives 40 and 50. These records keep the lost state
                        // although their rectangles are filled in.
                        const double t = double(i) / double(lost + 1);
                        TrackingKey mid = now;
                        mid.state = kKeyLost;
                        mid.x1 = from.x1 + (now.x1 - from.x1) * t;
                        mid.y1 = from.y1 + (now.y1 - from.y1) * t;
                        mid.x2 = from.x2 + (now.x2 - from.x2) * t;
                        mid.y2 = from.y2 + (now.y2 - from.y2) * t;
                        for (std::size_t p = 0; p < mid.points.size() && p < from.points.size();
                             ++p) {
                            mid.points[p].x =
                                from.points[p].x + (now.points[p].x - from.points[p].x) * t;
                            mid.points[p].y =
                                from.points[p].y + (now.points[p].y - from.points[p].y) * t;
                        }
                        const int at = firstIndex + i * step;
                        if (inside(at) && keys.Has(at))
                            keys.Put(at, mid);
                    }
                }
                last = now;
                lost = 0;
            }
        }
        if (!gotRegion) {
            ++lost;
            // A lost frame holds the last known shape until a later find replaces it by
            // interpolation.
            TrackingKey gone = last;
            gone.state = kKeyLost;
            if (inside(index)) {
                keys.Reach(index - 1, key);
                keys.Put(index, gone);
            }
            if (lost >= limit)
                break;
            // Skips the redraw and message check below, so these follow found frames; the limit
            // bounds how long that can last.
            continue;
        }
        c->SetModified(1);
        if (timeline) {
            timeline->MoveCursor(w);
            timeline->RefreshReport();
        }
        RedrawCanvas(this);
        // Messages are pumped at most about twice a second, which keeps the run cancellable
        // without slowing every frame.
        if (now() - lastCheck > 500) {
            lastCheck = now();
            const bool escape = Ports.pumpMessages ? Ports.pumpMessages() : false;
            if (escape || !TrackingRunning.load())
                break;
        }
    }

    // A non-zero parameter puts the cursor back where the run began.
    if (base::GetAppParameterInt("SceneEndToStart", 0) != 0) {
        moveCursor(f);
    } else if (backward) {
        // After reaching the limit before start 100, w is 99 and the cursor lands on 100. If the
        // run stopped with 109, 108 and 107 lost, 107 + 3 - 1 puts it on 109, the first lost
        // frame.
        moveCursor(single || lost == 0 ? w + 1 : w + lost - 1);
    } else {
        // Likewise, 111 to 113 lost gives 113 + 1 - 3 = 111. A completed step has w one past the
        // analysed frame, so the cursor advances.
        moveCursor(!single && lost > 0 ? w + 1 - lost : w);
    }
    return kRangeAnalyse;
}

} // namespace qc::editor
