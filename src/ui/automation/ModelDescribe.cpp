#include "ui/automation/ModelDescribe.h"

#include <functional>
#include <set>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/MarkerObject.h"
#include "model/params/KeyView.h"
#include "model/project/ProjectFileChoice.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"

namespace qc::ui {
namespace {

// The markers of the scene or of an object (times relative to the holder).
void DescribeMarkers(CJsonWriter& w, const std::vector<MarkerRef>& list) {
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
    w.BeginObject().Int("currentTime", c.GetCurrentTime());
    if (active)
        w.Int("activeObject", active->GetObjectId()).String("activeTitle", active->GetTitle());
    else
        w.Null("activeObject").Null("activeTitle");
    // The key points of every key-framed number with inner keys, in the scene's objects and
    // their children: {"object", "name", "keys": [[position, stored value], ...]}.
    w.Array("keyedParameters", [&] {
        std::set<const CBaseObject*> seen;
        std::function<void(CBaseObject*)> visit = [&](CBaseObject* o) {
            if (!seen.insert(o).second)
                return;
            for (const auto& p : o->GetParameters()) {
                CKeyView k(p.get());
                if (!p || !k.Numeric() || k.Count() <= 2)
                    continue;
                w.BeginObject().Int("object", o->GetObjectId()).String("name", p->GetKeyName());
                w.Key("keys").Array([&] {
                    for (int i = 0; i < k.Count(); ++i)
                        w.BeginArray().Double(k.Position(i)).Double(k.StoredValue(i)).EndArray();
                });
                w.EndObject();
            }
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
                w.BeginObject().Int("object", o->GetObjectId()).Key("markers");
                DescribeMarkers(w, o->GetChildren().GetMarkers());
                w.EndObject();
            }
    });
    w.EndObject();
}

} // namespace

void DescribeModel(CJsonWriter& w, const ModelDescribeParts& parts) {
    auto* manager = project::GetProjectsManager();
    project::ProjectRef current = manager ? manager->GetProject() : project::ProjectRef();
    w.Array("projects", [&] {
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
        if (!current)
            return;
        project::SceneRef currentScene = current->GetCurrentScene(false);
        for (const project::SceneRef& ref : current->GetScenes())
            if (auto* scene = dynamic_cast<project::CSceneSettings*>(ref.Get()))
                w.BeginObject()
                    .String("name", scene->GetDisplayName())
                    .Bool("enabled", scene->IsEnabled())
                    .Bool("current", ref == currentScene)
                    .Array("size",
                           [&] { w.Int(scene->GetResolutionX()).Int(scene->GetResolutionY()); })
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
        for (int kind = 0; store && kind < 8; ++kind)
            for (std::uint64_t i = 0; i < store->GetResourceCount(kind); ++i)
                if (ResourceObjectRef r = store->GetResourceAt(i, kind))
                    w.BeginObject()
                        .Int("id", r->m_nObjectID)
                        .Int("kind", kind)
                        .String("name", r->m_strFileName)
                        .EndObject();
    });
    w.Key("container");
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
