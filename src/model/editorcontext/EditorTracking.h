#pragma once
// Motion tracking of a movement-map scene: the regions (free shapes, class 13) each carry a
// trajectory (class 1002) with one key record per frame of the region. The analysis run feeds the
// object tracker the scene's frames and stores the rectangles it finds; the two range finders
// choose the record, first frame and end frame a run starts from.

#include <cstdint>
#include <functional>
#include <vector>

#include "model/objectbase/MovementPath.h"
#include "platform/media/analysis/ObjectTracker.h"

class CBaseObject;

namespace qc::editor {

// Tracking commands.
enum TrackingCommand : int {
    kCmdAddTrackingKeyframe = 22312,
    kCmdStartAnalysis = 22313,
    kCmdContinueAnalysis = 22314,
    kCmdCancelMapEditing = 22316,
    kCmdApplyMapEditing = 22317,
    kCmdInvalidateArea = 22340,
    kCmdStepForward = 22345,
    kCmdStepBackward = 22346,
    kCmdAnalyzeForward = 22347,
    kCmdAnalyzeBackward = 22348,
};
bool IsAnalysisCommand(int command);

// Results of the range finders and of a run.
constexpr int kRangeAnalyse = 0;
constexpr int kRangeNothing = 255;
constexpr int kTrackingFailed = 8;
constexpr int kTrackerMissing = 9;

// Key record states.
constexpr std::uint8_t kKeyNotAnalysed = 0;
constexpr std::uint8_t kKeyTracked = 1;
constexpr std::uint8_t kKeyLost = 2;

struct TrackingKey {
    std::uint8_t state = kKeyNotAnalysed;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::vector<CPointD> points;
    bool operator==(const TrackingKey&) const = default;
};

// The key list of a region's trajectory: records and their states side by side (the states are
// kept as long as the records).
class TrackingKeys {
public:
    // Null path: no movement effect.
    explicit TrackingKeys(IMoveEffectPath* path);
    static TrackingKeys Of(CBaseObject* region);
    explicit operator bool() const { return m_records && m_states; }
    std::size_t size() const { return m_records ? m_records->size() : 0; }
    bool Has(int index) const { return index >= 0 && std::size_t(index) < size(); }
    TrackingKey At(int index) const;
    bool IsKeyframe(int index) const { return Has(index) && At(index).state == kKeyTracked; }
    // Replaces record `index`, or appends it when the list is one shorter.
    void Put(int index, const TrackingKey& key);
    // The list reaches index `index`: new records copy `fill` with state 0.
    void Reach(int index, const TrackingKey& fill);
    void SetState(int index, std::uint8_t state);
    int TrackingType() const { return m_path ? m_path->GetTrackingType() : 0; }
    int LostLimit() const { return m_path ? m_path->GetLostDuration() : 0; }

private:
    IMoveEffectPath* m_path = nullptr;
    std::vector<PathFrameRecord>* m_records = nullptr;
    std::vector<std::uint8_t>* m_states = nullptr;
};

// The region's own rectangle as a tracked record.
TrackingKey RegionRectangle(const CBaseObject* region);

// The tracker code for a tracking-type index; any index outside 0..7 uses the default.
std::int32_t TrackerTypeCode(int index);

// The range of a run from the region (22313), and of the step and continue commands; `following`
// is the object after the region (backward runs continue into it). 0, 255 or 8.
int FindAnalysisStartRange(CBaseObject* region, CBaseObject* following, TrackingKey& key,
                           int& first, int& end, int command, int currentFrame);
int FindAnalysisStepRange(CBaseObject* region, CBaseObject* following, TrackingKey& key, int& first,
                          int& end, int command, int currentFrame);

// Makes the object tracker (media::create by default; tests install a double; null restores).
using TrackerFactory = std::function<media::Result(media::Ref<media::IObjectTracker>&)>;
void SetTrackerFactory(TrackerFactory factory);

// The region array as the tracker answered it, as doubles: an array reported as dispatch with
// the interface-id flag counts as doubles; another element type, or fewer values than `count`
// points, throws std::invalid_argument.
const std::vector<double>& CheckedRegionValues(const media::RegionArray& array, std::int32_t count);

} // namespace qc::editor
