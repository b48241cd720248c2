/*
 * Writes a snapshot of the model as members of a JSON object the caller has opened, from the open
 * projects down to key points and tracking records. DescribeModel takes the current project from
 * the projects manager, reaches the current scene and its container through it, and hands the
 * container to DescribeContainer; the two parts that only windows know come from callbacks. Where
 * a step of that path is null, the key is still written, with an empty array or null, so a reader
 * finds the same top-level keys with or without a project.
 */
#include "ui/automation/ModelDescribe.h"

#include <functional>
#include <set>
#include <vector>

#include "formats/multicam/ResourceMulticam.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceMoveMap.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/MarkerObject.h"
#include "model/objectbase/MovementPath.h"
#include "model/params/KeyView.h"
#include "model/project/ProjectFileChoice.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"

namespace qc::ui {
namespace {

// The markers of the scene or of an object (times relative to the holder).
void DescribeMarkers(CJsonWriter& w, const std::vector<MarkerRef>& list) {
    // Writes the array alone, so the caller puts Key() before it. Null references are left out, so
    // the array can be shorter than the list.
    w.Array([&] {
        for (const MarkerRef& m : list)
            if (m)
                w.BeginObject()
                    .String("name", m->m_Name)
                    .Int("time", m->m_StartTime)
                    .Int("visibleArea", m->m_VisibleArea)
                    .EndObject();
    });
}

// The current scene's container: its current time, the opened (active) object, the undo steps,
// the top layers with the ids they list and the markers.
void DescribeContainer(CJsonWriter& w, CObjectsContainer& c) {
    CBaseObject* active = c.GetActiveObject();
    // This object stays open to the end of the function; the arrays below become its members.
    w.BeginObject().Int("currentTime", c.GetCurrentTime());
    if (active)
        w.Int("activeObject", active->GetObjectId()).String("activeTitle", active->GetTitle());
    else
        w.Null("activeObject").Null("activeTitle");
    // The key points of every key-framed number with inner keys, in the scene's objects and
    // their children: {"object", "name", "keys": [[position, stored value], ...]}.
    w.Array("keyedParameters", [&] {
        // Objects already visited. The container's own list and the children lists can lead to the
        // same object; this keeps it to one visit and ends the recursion if children ever form a
        // loop.
        std::set<const CBaseObject*> seen;
        std::function<void(CBaseObject*)> visit = [&](CBaseObject* o) {
            if (!seen.insert(o).second)
                return;
            for (const auto& p : o->GetParameters()) {
                CKeyView k(p.get());
                // A count up to 2 means no inner key: a number with keys at 0, 40 and 100 is
                // listed, one with only 0 and 100 is not.
                if (!p || !k.Numeric() || k.Count() <= 2)
                    continue;
                w.BeginObject().Int("object", o->GetObjectId()).String("name", p->GetKeyName());
                // Double() keeps six significant digits, so a position of 1234567 comes out as
                // 1.23457e+06.
                w.Key("keys").Array([&] {
                    for (int i = 0; i < k.Count(); ++i)
                        w.BeginArray().Double(k.Position(i)).Double(k.StoredValue(i)).EndArray();
                });
                w.EndObject();
            }
            // Children come after their parent's own entries, depth first.
            for (CBaseObject* child : o->GetChildren().GetObjects())
                if (child)
                    visit(child);
        };
        for (int i = 0; i < c.GetSize(); ++i)
            if (CBaseObject* o = c.GetObjectAt(i))
                visit(o);
    });
    w.Int("undoCount", c.GetUndoCount()).Array("layers", [&] {
        for (CLayerObject* layer : c.GetLayersCollection()->GetLayers())
            w.BeginObject()
                .Int("id", layer->GetObjectId())
                .String("title", layer->GetTitle())
                .Bool("visible", layer->IsVisible())
                .Bool("locked", layer->GetUserLock())
                .Bool("waveform", layer->GetWaveform().Show)
                .Int("opacity", layer->GetOwnBlending().Opacity)
                .Int("waveformHeight", layer->GetWaveform().Height)
                .Array("objects",
                       [&] {
                           for (const auto id : layer->GetObjectIds())
                               w.Int(id);
                       })
                .EndObject();
    });
    w.Key("markers");
    DescribeMarkers(w, c.GetLayersCollection()->GetMarkers());
    w.Array("objectMarkers", [&] {
        for (int i = 0; i < c.GetSize(); ++i)
            if (CBaseObject* o = c.GetObjectAt(i); o && !o->GetChildren().GetMarkers().empty()) {
                // Reached only by an object with markers, so an object missing here has none.
                w.BeginObject().Int("object", o->GetObjectId()).Key("markers");
                DescribeMarkers(w, o->GetChildren().GetMarkers());
                w.EndObject();
            }
    });
    // The tracked regions (free shapes with a trajectory) and their per-frame records.
    w.Array("tracking", [&] {
        for (CBaseObject* o : c.GetLayersCollection()->GetObjects()) {
            if (!o->IsClassId(kClassFreeShape))
                continue;
            // If several children match, the last one is used.
            CBaseObject* effect = nullptr;
            for (CBaseObject* child : o->GetChildren().GetObjects())
                if (child->IsClassId(kClassMoveEffectEx))
                    effect = child;
            // The cast gives null both for a missing effect and for one without this interface, so
            // one test covers the two.
            auto* path = dynamic_cast<IMoveEffectPath*>(effect);
            if (!path)
                continue;
            const std::vector<PathFrameRecord>& records = path->GetFrameRecords();
            const std::vector<std::uint8_t>* states = path->GetTrackingStates();
            w.BeginObject()
                .Int("object", o->GetObjectId())
                .Int("start", o->GetStartTime())
                .Int("duration", o->GetDuration())
                .Int("type", path->GetTrackingType())
                .Int("pos", path->GetTrackingPos())
                .Int("lost", path->GetLostDuration())
                .Array("records",
                       [&] {
                           // States are matched to records by index and may be missing or fewer:
                           // with 5 records and 3 states, records 3 and 4 get state 0.
                           for (std::size_t i = 0; i < records.size(); ++i) {
                               const PathFrameRecord& r = records[i];
                               w.BeginObject()
                                   .Int("state",
                                        int(states && i < states->size() ? (*states)[i] : 0))
                                   .Array("rect",
                                          [&] {
                                              // Goes through Double() and not Rect(), whose RECT
                                              // holds integers, so fractions in the corners are
                                              // kept.
                                              w.Double(r.First.x)
                                                  .Double(r.First.y)
                                                  .Double(r.Last.x)
                                                  .Double(r.Last.y);
                                          })
                                   .EndObject();
                           }
                       })
                .EndObject();
        }
    });
    w.EndObject();
}

// A resource's title: its file name without the extension.
std::string ResourceTitle(const std::string& name) {
    // Only the last extension goes: "a.tar.gz" gives "a.tar", while ".cfg" keeps its whole name,
    // since a dot at position 0 starts no extension.
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

// Each callback in parts, if set, must write exactly one value, because its key is already in the
// text when it runs. An unset one is replaced by an empty array.
void DescribeModel(CJsonWriter& w, const ModelDescribeParts& parts) {
    auto* manager = project::GetProjectsManager();
    project::ProjectRef current = manager ? manager->GetProject() : project::ProjectRef();
    w.Array("projects", [&] {
        // Testing manager in the condition leaves the array empty when there is none.
        for (int i = 0; manager && i < manager->GetProjectCount(); ++i)
            if (project::ProjectRef p = manager->GetProjectAt(i))
                w.BeginObject()
                    .String("path", p->GetFilePath())
                    .String("title", p->GetTitle())
                    .Bool("modified", p->IsModified())
                    .Int("kind", p->GetProjectKind())
                    .String("autosave", project::AutoSaveFolderOf(*p))
                    .Bool("no_backup", p->IsCopyOpened())
                    .Bool("current", p == current)
                    .EndObject();
    });
    w.Array("scenes", [&] {
        // Leaves only the lambda; Array() still writes the closing bracket.
        if (!current)
            return;
        project::SceneRef currentScene = current->GetCurrentScene(false);
        for (const project::SceneRef& ref : current->GetScenes())
            if (auto* scene = dynamic_cast<project::CSceneSettings*>(ref.Get()))
                w.BeginObject()
                    .String("name", scene->GetDisplayName())
                    .Bool("enabled", scene->IsEnabled())
                    .Bool("current", ref == currentScene)
                    // A scene without a size of its own has the project's.
                    .Array("size",
                           [&] {
                               // Both sides must be set: a scene with 1920 by 0 takes width and
                               // height from the project, never one from each.
                               const bool own =
                                   scene->GetResolutionX() > 0 && scene->GetResolutionY() > 0;
                               w.Int(own ? scene->GetResolutionX() : current->GetWidth())
                                   .Int(own ? scene->GetResolutionY() : current->GetHeight());
                           })
                    .Double("rate", scene->GetEffectiveFrameRate())
                    .Int("objects", scene->GetObjectCount())
                    .EndObject();
    });
    w.Key("objects");
    if (parts.objects)
        parts.objects(w);
    else
        w.Array([] {});
    // The current project's resources, category by category.
    w.Array("resources", [&] {
        if (!current)
            return;
        auto library = current->GetResourceLibrary();
        CResourceLibrary* store = library ? library->GetResourceStore() : nullptr;
        // A null library ends in a null store, which the loop condition turns into an empty array.
        // Kinds run from 0 to 7.
        for (int kind = 0; store && kind < 8; ++kind)
            for (std::uint64_t i = 0; i < store->GetResourceCount(kind); ++i)
                if (ResourceObjectRef r = store->GetResourceAt(i, kind)) {
                    // Held open so that the optional members below can join it; cloudId, cameras,
                    // firstFrame and points appear only for resources they apply to, while proxy
                    // is written for each one.
                    w.BeginObject()
                        .Int("id", r->m_nObjectID)
                        .Int("kind", kind)
                        .String("name", r->m_strFileName)
                        .String("title", ResourceTitle(r->m_strFileName));
                    // The cloud cell a copy came from (only for one that came from the cloud).
                    if (r->m_nCloudID > 0)
                        w.Int("cloudId", r->m_nCloudID);
                    // The linked proxy file (null without one).
                    const auto* video = dynamic_cast<const CResourceVideo*>(r.Get());
                    // A resource that is no video also ends up with an empty string here, so a
                    // null proxy does not tell the two apart.
                    const std::string proxy = video ? video->GetProxyFile() : std::string();
                    if (proxy.empty())
                        w.Null("proxy");
                    else
                        w.String("proxy", proxy);
                    // A multicam clip's cameras: the camera video's id and its sync offset.
                    if (const auto* clip = dynamic_cast<const formats::CResourceMulticam*>(r.Get()))
                        w.Array("cameras", [&] {
                            for (const formats::MulticamCamera& c : clip->GetCameras())
                                w.Object([&] {
                                    // -1 marks a camera with no resource, so the camera keeps its
                                    // place in the array.
                                    w.Int("resource", c.resource ? c.resource->m_nObjectID : -1);
                                    w.Key("offset").Double(c.syncOffset);
                                });
                        });
                    // A movement map's first frame and points: [x, y, state] each.
                    if (const auto* map = dynamic_cast<const CResourceMoveMap*>(r.Get()))
                        w.Int("firstFrame", map->GetFirstFrame()).Array("points", [&] {
                            for (std::size_t p = 0; p < map->GetPointCount(); ++p) {
                                // Preset, so a point that GetPoint leaves untouched is written as
                                // [0,0,0].
                                std::int32_t state = 0;
                                std::pair<double, double> at;
                                map->GetPoint(p, state, at);
                                w.Array([&] { w.Double(at.first).Double(at.second).Int(state); });
                            }
                        });
                    w.EndObject();
                }
    });
    w.Key("container");
    // A missing project, a current scene of another type and a scene without a container all end
    // as a null container.
    auto* scene =
        current ? dynamic_cast<project::CSceneSettings*>(current->GetCurrentScene(false).Get())
                : nullptr;
    if (CObjectsContainer* c = scene ? scene->GetContainer() : nullptr)
        DescribeContainer(w, *c);
    else
        w.Null();
    w.Key("explorer");
    if (parts.explorer)
        parts.explorer(w);
    else
        w.Array([] {});
}

} // namespace qc::ui
