/*
 * Turns the trajectories drawn in a movement-map project into a list of points, one per frame.
 * RebuildMoveMaps opens the project behind each map of a library and hands it to BuildMoveMap,
 * which collects the shapes of the first scene, orders them by start time and walks their records
 * from the first key point to the last. Frames without a key point are only counted on the way;
 * the next key point then fills them in on a straight line.
 */
#include "model/project/MoveMapBuilder.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "model/library/FileCache.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceMoveMap.h"
#include "model/objectbase/BaseObject.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"
#include "platform/win/Log.h"

namespace qc::project {

namespace {

// A map holds at most this many points (about 46 hours at 25 frames per second): the frames between
// two shapes come from the file, and a far-away shape must not fill the memory.
constexpr std::int64_t kMaxMapPoints = std::int64_t(1) << 22;

// The shapes of the movement-map project that are drawn along a trajectory.
constexpr int kTrackedShapeClass = kClassFreeShape;

// A shape with its trajectory. The effect pointer is null when the shape has no movement effect or
// the effect offers no point records; it refers to the object held by effectObject and must not
// outlive it.
struct Tracked {
    CBaseObject* shape = nullptr;
    MyMem::TRefPtr<CBaseObject> effectObject; // keeps the effect alive
    const ITrajectoryPoints* effect = nullptr;
};

std::optional<std::size_t> FirstKeyPoint(const ITrajectoryPoints& effect) {
    for (std::size_t i = 0; i < effect.GetPointRecordCount(); ++i)
        if (effect.GetPointRecordType(i) == kKeyPointRecord)
            return i;
    return std::nullopt;
}

// The index is tested before it is lowered, so the unsigned counter ends cleanly at 0 and an empty
// record list is never read.
std::optional<std::size_t> LastKeyPoint(const ITrajectoryPoints& effect) {
    for (std::size_t i = effect.GetPointRecordCount(); i-- > 0;)
        if (effect.GetPointRecordType(i) == kKeyPointRecord)
            return i;
    return std::nullopt;
}

} // namespace

void BuildMoveMap(qc::project::CProjectSettings& project, CResourceMoveMap* map) {
    if (!map)
        return;
    map->SetSrcFrameRate(project.GetFrameRate());
    map->SetSourceSize({project.GetWidth(), project.GetHeight()});
    map->ClearPoints();
    const auto& scenes = project.GetScenes();
    if (scenes.empty())
        return;
    auto* scene = dynamic_cast<qc::project::CSceneSettings*>(scenes.front().Get());
    CObjectsContainer* container = scene ? scene->GetContainer() : nullptr;
    if (!container)
        return;
    container->SetNotify(false);

    std::vector<Tracked> shapes;
    for (int i = 0; i < container->GetSize(); ++i) {
        auto* shape = dynamic_cast<CBaseObject*>(container->GetAt(i));
        if (!shape || shape->GetClassId() != kTrackedShapeClass)
            continue;
        Tracked tracked{shape, shape->GetChildren().FindObjectOfClass(kClassMoveEffectEx), nullptr};
        tracked.effect = dynamic_cast<const ITrajectoryPoints*>(tracked.effectObject.Get());
        shapes.push_back(std::move(tracked));
    }
    // Filling needs the shapes in time order, whatever their order in the container. Shapes with
    // the same start keep their container order.
    std::stable_sort(shapes.begin(), shapes.end(), [](const Tracked& a, const Tracked& b) {
        return a.shape->GetStartTime() < b.shape->GetStartTime();
    });

    // The value shapes.size() means not found and also ends the two searches below. Once a first
    // key point exists, the backward search must find one too, so last is valid and not before
    // first.
    std::size_t first = shapes.size(), last = shapes.size();
    std::size_t k = 0, lastLimit = 0;
    for (std::size_t i = 0; i < shapes.size() && first == shapes.size(); ++i)
        if (shapes[i].effect)
            if (const auto key = FirstKeyPoint(*shapes[i].effect)) {
                first = i;
                k = *key;
            }
    if (first == shapes.size())
        return;
    for (std::size_t i = shapes.size(); i-- > 0 && last == shapes.size();)
        if (shapes[i].effect)
            if (const auto key = LastKeyPoint(*shapes[i].effect)) {
                last = i;
                // One past the last key point, so that no frames are added after it.
                lastLimit = *key + 1;
            }

    // A shape starting at 10 whose first key point is record 3 gives first frame 13.
    map->SetFirstFrame(std::int32_t(shapes[first].shape->GetStartTime() + std::int64_t(k)));
    std::pair<double, double> previous = shapes[first].effect->GetPointPosition(k);
    bool broken = false;
    std::int64_t gap = 0;
    // The frame at which the next shape would have to start to follow without a gap.
    std::int64_t cursor = shapes[first].shape->GetStartTime();
    for (std::size_t i = first; i <= last; ++i) {
        const Tracked& tracked = shapes[i];
        // The cursor stays where it is, so the time of a shape without a trajectory becomes part
        // of the gap before the next one.
        if (!tracked.effect)
            continue;
        const std::int64_t start = tracked.shape->GetStartTime();
        if (start != cursor) {
            gap += start - cursor;
            broken = true;
        }
        cursor = start + tracked.shape->GetDuration();
        // Shapes before the last are walked for their full duration, even past the end of their
        // records, so missing records count as frames to fill. A negative duration must become 0
        // before the cast, which would otherwise make it huge.
        const std::size_t limit =
            i == last ? lastLimit : std::size_t(std::max(0, tracked.shape->GetDuration()));
        const ITrajectoryPoints& effect = *tracked.effect;
        for (std::size_t p = k; p < limit; ++p) {
            if (p < effect.GetPointRecordCount() &&
                effect.GetPointRecordType(p) == kKeyPointRecord) {
                const std::pair<double, double> position = effect.GetPointPosition(p);
                if (broken) {
                    // Turns the number of missing frames into the number of steps between the key
                    // points. With key points at frames 1 and 4, two missing frames make three
                    // steps, and the loop below adds points at 1/3 and 2/3 of the way.
                    ++gap;
                    // The fill adds gap - 1 points and the key point one more, so this is the size
                    // the map would reach. Checking it first keeps a huge gap from being filled at
                    // all; the points added so far stay.
                    if (std::int64_t(map->GetPointCount()) + gap > kMaxMapPoints) {
                        QC_LOG_WARNING("Movement map cut at %i points", int(map->GetPointCount()));
                        return;
                    }
                    for (std::int64_t l = 1; l < gap; ++l) {
                        const double t = double(l) / double(gap);
                        map->AddPoint(2,
                                      {previous.first + (position.first - previous.first) * t,
                                       previous.second + (position.second - previous.second) * t});
                    }
                    gap = 0;
                    broken = false;
                }
                if (std::int64_t(map->GetPointCount()) >= kMaxMapPoints)
                    return;
                map->AddPoint(effect.GetPointRecordType(p), position);
                previous = position;
            } else {
                broken = true;
                ++gap;
            }
        }
        // The starting record applies only to the first shape; later ones are read from record 0.
        k = 0;
    }
}

void RebuildMoveMaps(CResourceLibrary& library) {
    // The movement-map projects opened here rebuild no maps of their own: a map naming its own
    // project (or a cycle of them) would open projects without end.
    static thread_local bool rebuilding = false;
    if (rebuilding)
        return;
    rebuilding = true;
    // Clears the flag on every way out, exceptions included; otherwise this thread would never
    // rebuild a map again.
    struct Reset {
        ~Reset() { rebuilding = false; }
    } reset;
    const std::uint64_t count = library.GetResourceCount(kResourceMoveMap);
    for (std::uint64_t i = 0; i < count; ++i) {
        auto map = AsResourceKind<CResourceMoveMap>(library.GetResourceAt(i, kResourceMoveMap));
        if (!map)
            continue;
        // Comes before the checks below, so a map whose project cannot be opened ends up empty
        // instead of keeping old points.
        map->ClearPoints();
        if (!qc::library::PathFileExists(map->m_strCachedFile))
            continue;
        qc::project::CProjectsManager* manager = qc::project::GetProjectsManager();
        if (!manager)
            continue;
        qc::project::ProjectRef project = manager->CreateProject(false);
        if (!project)
            continue;
        project->SetEditable(false);
        qc::project::ProjectLoadContext context;
        if (project->OpenProject(map->m_strCachedFile, nullptr, context))
            BuildMoveMap(*project, map.Get());
        else
            QC_LOG_WARNING("Movement-map project not opened: %s", map->m_strCachedFile.c_str());
    }
}

} // namespace qc::project
