/*
 * Copies scenes and their objects between projects and applies one scene to another as a template.
 * A plain copy carries settings and objects over through a clipboard. A template application first
 * clears what an earlier one left in the target, then clones the template's objects, converting
 * times by frame rate and rectangles by frame size. The clones are tagged and given their
 * resources before they are inserted, because insertion changes the ids that links between
 * duplicates rely on. With a separate receiver scene the clones go there, and the target gets a
 * single duplicate object showing it.
 */
#include "model/project/SceneCopies.h"

#include <algorithm>
#include <cmath>

#include "model/entities/DiagramClipboardHandler.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"

namespace qc::project {

// Returns null without a project or source, or when the project's new scene is not a CScene. The
// objects go through a local clipboard, skipped for an empty scene, and are pasted unselected.
// With withIdentity, the source's UID, texts, frame rate and resolution are written last, over
// whatever CopyTo left.
SceneHandle CopySceneIntoProject(CProject* project, CScene* source, bool withIdentity) {
    if (!project || !source)
        return {};
    SceneRef added = project->AddNewScene();
    auto* scene = dynamic_cast<CScene*>(added.Get());
    if (!scene)
        return {};
    source->CopyTo(*scene);
    CObjectsContainer& from = *source->GetContainer();
    CObjectsContainer& to = *scene->GetContainer();
    to.TakeNotifyFlag();
    const auto& objects = from.GetLayersCollection()->GetObjects();
    if (!objects.empty()) {
        CDiagramClipboardHandler clipboard;
        clipboard.SetSelectPasted(false);
        clipboard.Copy(&from, std::vector<CDiagramEntity*>(objects.begin(), objects.end()));
        clipboard.Paste(&to, std::nullopt);
    }
    if (withIdentity) {
        scene->SetOwnFrameRate(source->GetOwnFrameRate());
        scene->SetOwnResolution(source->GetResolutionX(), source->GetResolutionY());
        scene->SetSceneUID(source->GetSceneUID());
        scene->SetTitle(source->GetTitle());
        scene->SetDescription(source->GetDescription());
    }
    return SceneHandle(scene);
}

// A scene passed in wins; sceneName is then only copied into the node. Without one, the name is
// looked up as a scene UID. If nothing is found or the container is empty, the node comes back
// with its defaults, so ok must be checked before the other fields are used.
TemplateSceneNode MakeTemplateNodeForScene(CProject* project, const std::string& sceneName,
                                           CScene* scene) {
    TemplateSceneNode node;
    SceneHandle found(scene);
    if (!found && project)
        found = SceneHandle(dynamic_cast<CScene*>(project->FindSceneByUID(sceneName).Get()));
    if (!found || found->GetContainer()->GetSize() == 0)
        return node;
    node.ok = true;
    node.name = sceneName;
    node.title = found->GetTitle();
    node.type = found->GetTemplateType();
    node.description = found->GetDescription();
    node.notStylePreset = node.type != 2;
    node.severalObjects = found->GetContainer()->GetLayersCollection()->GetObjects().size() >= 2;
    node.scene = found;
    return node;
}

} // namespace qc::project

namespace qc::project {

namespace {

// SetTemplateIds takes all four values at once, so the object's present effect UID and duration
// are passed back in to survive the tagging.
void Tag(CBaseObject* object, const std::string& uid, const std::string& group) {
    object->SetTemplateIds(uid, group, object->GetEffectUID(), object->GetEffectDuration());
    object->SetCreationSource(kCreatedByTemplate);
}

// Lists the object first, then its descendants depth first. The pointers are raw, so the caller
// has to keep the tree alive while it uses the list.
void CollectTree(CBaseObject* object, std::vector<CBaseObject*>& out) {
    out.push_back(object);
    for (CBaseObject* child : object->GetChildren().GetObjects())
        CollectTree(child, out);
}

// Gives 0 for a scene without project settings, which ApplySceneTemplate then rejects as a rate.
double RateOf(const CScene& scene) {
    const CProjectSettings* settings = scene.GetProjectSettings();
    return settings ? settings->GetFrameRate() : 0.0;
}

} // namespace

bool ApplySceneTemplate(CScene* target, CScene* receiver, CScene* templ, bool takeDuration) {
    if (!target || !templ || !target->GetProjectSettings())
        return false;
    const double tf = RateOf(*templ), pf = RateOf(*target);
    // The negated comparisons also reject NaN. Both rates are divisors below, and this check comes
    // before anything is changed.
    if (!(tf > 0) || !std::isfinite(tf) || !(pf > 0) || !std::isfinite(pf))
        return false;
    CProjectSettings& project = *target->GetProjectSettings();
    const CProjectSettings* source = templ->GetProjectSettings();
    // A template without a usable size counts as having the project's size, which makes the scale
    // 1. From 1280 to 1920 pixels wide, sx is 1.5.
    const double tw = source && source->GetWidth() > 0 ? source->GetWidth() : project.GetWidth();
    const double th = source && source->GetHeight() > 0 ? source->GetHeight() : project.GetHeight();
    const double sx = tw > 0 ? project.GetWidth() / tw : 1.0;
    const double sy = th > 0 ? project.GetHeight() / th : 1.0;
    const int dm = templ->GetDuration();
    auto converted = [&](double templateFrames) {
        // Rounds up, to at least one frame: 10 frames at 30 fps become 8.33 and so 9 at 25 fps.
        // The 1e-9 keeps floating-point noise above a whole result from adding a frame.
        return std::max(1, int(std::ceil(templateFrames / tf * pf - 1e-9)));
    };

    // 1. The receiver.
    const bool separate = receiver && receiver != target;
    CScene* into = separate ? receiver : target;
    if (separate) {
        templ->CopyTo(*receiver);
        receiver->SetEnabled(0);
        receiver->SetDuration(converted(dm), false, nullptr);
    }
    // 2. The tag.
    const std::string uid = target->GetSceneUID();
    const std::string group =
        target->GetTemplateGroup().empty() ? kEmptyStyleTag : target->GetTemplateGroup();

    // 3. What an earlier application put into the target goes; the first object after it keeps
    // the drawing place.
    CObjectsContainer& box = *target->GetContainer();
    int place = -1;
    {
        const auto removalFlags = box.GetRemovalFlags();
        box.SetRemovalFlags(removalFlags.first, true);
        // A copy of the list, since RemoveObjects changes the container while the loop runs.
        const std::vector<CBaseObject*> top = box.GetLayersCollection()->GetObjects();
        bool removedBefore = false;
        for (CBaseObject* object : top) {
            if (object->GetStyleUID() == group) {
                box.RemoveObjects({object});
                removedBefore = true;
                continue;
            }
            // Only the first survivor after a removed object counts. place stays -1 when nothing
            // was removed or nothing follows it.
            if (removedBefore && place == -1) {
                CLayerObject* layer =
                    IsLayersMode()
                        ? box.GetLayersCollection()->GetLayerByObjectID(object->GetObjectId())
                        : nullptr;
                place = layer ? (layer->GetObjectId() | kPositionNewLayer) : object->GetObjectId();
            }
        }
        box.SetRemovalFlags(removalFlags.first, removalFlags.second);
    }

    // 4. Durations.
    int dt = target->GetDuration();
    if (takeDuration) {
        dt = converted(dm);
        target->SetDuration(dt, false, nullptr);
        if (!separate) {
            target->SetAutomatic(templ->IsAutomatic() ? 1 : 0);
            target->SetBackgroundColor(templ->GetBackgroundColor());
            target->SetUseParentColor(templ->GetUseParentColor() ? 1 : 0);
            target->SetTransparentLevel(templ->GetTransparentLevel());
            target->SetAudioVolume(templ->GetAudioVolume());
        }
    }
    // The template's end in seconds less the target's: times linked to the end move back by it,
    // so they stay at the target's end.
    const double shift = dm / tf - dt / pf;

    // 5. The copies.
    std::vector<ObjectRef> copies;
    for (CBaseObject* object : templ->GetContainer()->GetLayersCollection()->GetObjects()) {
        ObjectRef copy;
        object->CloneInto(&copy, 0);
        if (!copy)
            continue;
        double s = object->GetStartTime() / tf;
        double e = (double(object->GetStartTime()) + object->GetDuration()) / tf;
        const auto [startLink, endLink] = object->GetCreationLinks();
        if (startLink == 1)
            s -= shift;
        if (endLink == 1)
            e -= shift;
        const int start = int(std::lround(s * pf));
        // The remainder left by rounding the start is carried into the end before that is rounded;
        // the length is then kept to at least one frame.
        const int end = int(std::lround(s * pf - start + e * pf));
        copy->SetStartAndDuration(start, std::max(1, end - start));
        const CRectD r = copy->GetRectF();
        copy->SetRect(r.left * sx, r.top * sy, r.right * sx, r.bottom * sy);
        copy->SetParentContainer(nullptr);
        copies.push_back(copy);
    }

    // 6. Tags, container and resources of every copied object.
    CObjectsContainer& dest = *into->GetContainer();
    CResourceLibrary* library =
        project.GetLibrary() ? project.GetLibrary()->GetResourceStore() : nullptr;
    std::vector<CBaseObject*> all;
    for (const ObjectRef& copy : copies)
        CollectTree(copy.Get(), all);
    // Descendants need the tag, container and resources too, so this runs over whole trees.
    // Without a library only the resource part is skipped.
    for (CBaseObject* object : all) {
        Tag(object, uid, group);
        object->SetParentContainer(&dest);
        if (!library)
            continue;
        for (int i = 0; i < object->GetResourceCount(); ++i) {
            ResourceRef resource = object->GetResource(i);
            auto* own = dynamic_cast<CResourceObject*>(resource.Get());
            if (!own)
                continue;
            ResourceObjectRef entered = library->AddResource(ResourceObjectRef::Assign(own), true);
            // The library may answer with a different object than the one offered; the slot is
            // then pointed at the library's.
            if (entered && entered.Get() != own)
                object->SetResource(i, ResourceRef(entered.Get()));
        }
    }
    // 7. Duplicates of copied objects remember their source among the copies.
    std::vector<std::pair<CBaseObject*, CBaseObject*>> duplicateLinks;
    // Must run before step 8, while the copies still carry the ids their source links refer to. If
    // a duplicate names 7 and the copy with id 7 becomes 21 on insertion, step 9 writes 21.
    // Duplicates whose source was not copied are left alone.
    for (CBaseObject* object : all) {
        const int id = object->GetSourceObjectId();
        if (id < 0 || object->GetDuplicateSourceType() != 1)
            continue;
        for (CBaseObject* candidate : all)
            if (candidate != object && candidate->GetObjectId() == id) {
                duplicateLinks.emplace_back(object, candidate);
                break;
            }
    }
    // 8. Insertion (new ids).
    const int at = separate ? -1 : place;
    // Only the top-level copies are inserted; their children come along inside them.
    for (const ObjectRef& copy : copies)
        dest.InsertObject(copy.Get(), nullptr, at);
    // 9.
    for (auto [duplicate, source] : duplicateLinks)
        duplicate->SetSourceObjectId(source->GetObjectId());

    // 10. The target shows the receiver through a duplicate object.
    if (separate) {
        ObjectRef shown;
        CreateObjectByClassIDInto(&shown, 2);
        if (shown) {
            shown->SetTitle(receiver->GetTitle());
            shown->SetStartAndDuration(0, std::max(1, dt));
            // Links only the end, so the shown object follows the target's end while its start
            // stays at 0.
            shown->SetCreationLinks(0, 1);
            shown->SetRelativeRect(0, 0, 1, 1);
            shown->SetRect(0, 0, project.GetWidth(), project.GetHeight());
            shown->SetParentContainer(&box);
            Tag(shown.Get(), uid, group);
            // Duplicates find the scene they show by its name.
            shown->SetDuplicatedScene(receiver->GetSceneName());
            box.InsertObject(shown.Get(), nullptr, place);
        }
    }
    // 11.
    box.RebuildFlatList();
    if (separate)
        dest.RebuildFlatList();
    return true;
}

} // namespace qc::project
