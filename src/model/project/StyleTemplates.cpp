/*
 * Puts style presets onto selected objects or takes them off, and expands the template catalogue
 * with two variants per eligible template. ApplyStyleTemplate resolves the preset number, removes
 * matching effects, then clones the preset's object, tags the clone's effects and moves them over.
 * Those tags are what a later call matches to recognise and remove the effects.
 * MakeTemplateVariants is independent of this; it works under the catalogue's lock and uses state
 * bits to leave existing variants alone.
 */
#include "model/project/StyleTemplates.h"

#include <algorithm>

#include "base/langstrings/LanguageManager.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/LayerObject.h"

namespace qc::project {

namespace {
constexpr std::uint64_t kStyleTarget = 256;
constexpr int kCreatedByPreset = 2;

// Takes the effect off the object; in layers mode its id leaves the layer that lists it and a
// layer left empty goes.
void RemoveEffect(CObjectsContainer& container, CBaseObject* object, CBaseObject* effect) {
    // This reference keeps the effect alive until the function returns, whatever RemoveChild
    // releases.
    const ObjectRef hold = ObjectRef::Assign(effect);
    if (IsLayersMode())
        if (CLayerObject* layer = object->GetChildren().GetLayerByObjectID(effect->GetObjectId())) {
            std::erase(layer->GetObjectIds(), effect->GetObjectId());
            if (layer->GetObjectIds().empty())
                container.RemoveLayer(layer);
        }
    object->RemoveChild(effect);
}

// Returns a separate list, so callers can remove effects from the object while looping over the
// result.
std::vector<CBaseObject*> Effects(CBaseObject* object) {
    std::vector<CBaseObject*> out;
    for (CBaseObject* child : object->GetChildren().GetObjects())
        if (child && child->HasKindFlag(kObjEffect))
            out.push_back(child);
    return out;
}
} // namespace

void TagTemplateEffects(CBaseObject* tree, const std::string& presetId, const std::string& group) {
    if (!tree)
        return;
    for (CBaseObject* child : tree->GetChildren().GetObjects()) {
        if (!child)
            continue;
        if (child->HasKindFlag(kObjEffect)) {
            child->SetTemplateIds(presetId, group, child->GetEffectUID(),
                                  child->GetEffectDuration());
            child->SetCreationSource(kCreatedByPreset);
        }
        TagTemplateEffects(child, presetId, group);
    }
}

void CollectMixTransitionIds(const CBaseObject* object, std::vector<std::string>& ids) {
    const MixSettings* mix = object ? object->GetMixSettings() : nullptr;
    if (!mix)
        return;
    // A transition's identifier is its scene's; one kept without it goes by the name the object
    // linked it under.
    const auto add = [&](const TransitionRef& transition, const std::string& name) {
        if (!transition)
            return;
        std::string id = transition->GetFirstSceneUID();
        if (id.empty())
            id = name;
        if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    add(mix->LeftTransition, mix->LeftName);
    add(mix->RightTransition, mix->RightName);
}

// Returns a reference to the pointer itself, so the application installs its object by assigning
// to the call's result. Nothing here deletes that object.
IStylePresetProjects*& StylePresetProjects() {
    static IStylePresetProjects* presets = nullptr;
    return presets;
}

// For example, 1 gives project 0, scene 0; 9999 gives project 0, scene 9998; 10000 gives project
// 1, scene 0; and 20500 gives project 2, scene 500. On false the outputs are left untouched.
bool ResolvePresetNumber(int number, int* project, int* index) {
    if (number <= 0)
        return false;
    if (number < 10000)
        *project = 0, *index = number - 1;
    else if (number < 20000)
        *project = 1, *index = number - 10000;
    else
        *project = 2, *index = number - 20000;
    return true;
}

bool ApplyStyleTemplate(const std::vector<CBaseObject*>& selected, int presetNumber,
                        CObjectsContainer* container, bool pushUndo,
                        IStylePresetProjects* presets) {
    if (!container)
        return false;
    StylePreset preset;
    bool havePreset = false;
    int project = 0, index = 0;
    if (ResolvePresetNumber(presetNumber, &project, &index))
        havePreset =
            presets && presets->GetPresetScene(project, index, &preset) && preset.FirstObject;
    // Number 0 goes on without a preset, which means removal only. Any other number without a
    // usable scene stops here, before an object is touched; the caller cannot tell this false from
    // "active object unchanged".
    if (!havePreset && presetNumber != 0) {
        container->RebuildFlatList();
        return false;
    }
    if (!havePreset)
        preset.Group = kEmptyStyleGroup;
    else if (preset.Group.empty())
        preset.Group = kEmptyStyleGroup;
    bool snapshotTaken = false, activeChanged = false;
    const bool layers = IsLayersMode();
    for (CBaseObject* object : selected) {
        if (!object || !object->HasKindFlag(kStyleTarget))
            continue;
        // One snapshot serves the whole selection. It is taken at the first eligible object,
        // before its effects are touched, even if nothing changes afterwards.
        if (pushUndo && !snapshotTaken) {
            container->Snapshot();
            snapshotTaken = true;
        }
        bool applied = false, changed = false, removedBefore = false;
        // Where the preset goes: before the first effect that stays after a removal (in layers
        // mode: a layer of its own before that effect's layer); at the end otherwise.
        int pastePosition = -1;
        // With effects A, B, C, D and only B removed, C sets the paste position and the preset
        // goes before it. If only D is removed, no effect stays after it and the position remains
        // -1, the end. Once set, the position is kept through later removals.
        for (CBaseObject* effect : Effects(object)) {
            // Checked before the removal below, because the effect may be gone afterwards. A match
            // stops the paste further down, so applying the same preset a second time does not put
            // it back.
            if (havePreset && effect->GetFilterUID() == preset.SceneUID)
                applied = true;
            const bool remove = havePreset ? effect->GetStyleUID() == preset.Group
                                           : effect->GetCreationSource() == kCreatedByPreset;
            if (remove) {
                RemoveEffect(*container, object, effect);
                removedBefore = changed = true;
                continue;
            }
            if (removedBefore && pastePosition == -1) {
                if (!layers)
                    pastePosition = effect->GetObjectId();
                else if (CLayerObject* layer =
                             object->GetChildren().GetLayerByObjectID(effect->GetObjectId()))
                    pastePosition = layer->GetObjectId() | kPositionNewLayer;
            }
            removedBefore = false;
        }
        if (havePreset && !applied) {
            ObjectRef clone;
            preset.FirstObject->CloneInto(&clone, 0);
            if (clone) {
                clone->SetStartAndDuration(0, object->GetDuration());
                const CRectD r = object->GetRectF();
                clone->SetRect(r.left, r.top, r.right, r.bottom);
                // Tagging is done while the effects are still in the clone, so each one arrives
                // with the ids that the removal test above looks for.
                TagTemplateEffects(clone.Get(), preset.SceneUID, preset.Group);
                // New layers that go after their reference take the effects last first, so
                // that they keep their order.
                std::vector<CBaseObject*> incoming = Effects(clone.Get());
                if (pastePosition != -1 && (pastePosition & kPositionNewLayer) &&
                    container->PastesInReverse())
                    std::reverse(incoming.begin(), incoming.end());
                for (CBaseObject* effect : incoming) {
                    // Keeps the effect alive between leaving the clone and being attached to the
                    // object.
                    const ObjectRef hold = ObjectRef::Assign(effect);
                    clone->RemoveChild(effect);
                    if (container->AttachEffect(object, effect, pastePosition))
                        changed = true;
                }
            }
        }
        if (changed) {
            object->InvalidateCache(true);
            if (object == container->GetActiveObject())
                activeChanged = true;
        }
    }
    container->RebuildFlatList();
    return activeChanged;
}

namespace {

struct Variant {
    std::string Postfix;
    std::string Suffix;
};

// Extends the name in each language and both ids, then visits the children. A node of type 0 or
// with the fixed bit keeps its names and ids, yet its children are still visited.
void MarkVariant(TemplateNode& node, const Variant& v) {
    if (node.Type != 0 && !(node.State & kTemplateStateFixed)) {
        node.State |= kTemplateStateVariant;
        for (auto& [language, name] : node.Names)
            name += v.Postfix;
        node.Ids[0] += v.Suffix;
        node.Ids[1] += v.Suffix;
    }
    for (TemplateNode& child : node.Children)
        MarkVariant(child, v);
}

} // namespace

void MakeTemplateVariants(TemplateCatalogue& catalogue, bool softFirst) {
    auto& texts = base::CLanguageManager::Instance();
    const Variant soft{" " + texts.GetStringByKey("Templates.PostfixStronger", "soft"), "~5"};
    const Variant sharp{" " + texts.GetStringByKey("Templates.PostfixStrong", "sharp"), "~0"};
    const Variant& first = softFirst ? soft : sharp;
    const Variant& second = softFirst ? sharp : soft;
    std::lock_guard<std::mutex> lock(catalogue.Lock);
    std::vector<TemplateNode> result;
    // A node yields at most three entries: itself and two copies.
    result.reserve(catalogue.Nodes.size() * 3);
    for (std::size_t i = 0; i < catalogue.Nodes.size(); ++i) {
        TemplateNode& node = catalogue.Nodes[i];
        // A node followed by its variants already (a second run) is not varied again.
        const bool varied = i + 1 < catalogue.Nodes.size() &&
                            (catalogue.Nodes[i + 1].State & kTemplateStateVariant);
        const bool make = !(node.State & (kTemplateStateFixed | kTemplateStateVariant)) && !varied;
        // The original goes first, unchanged. With softFirst set, a plain node of nonzero type
        // with id "t1" followed by a fixed node "t2" becomes "t1", "t1~5", "t1~0", "t2".
        result.push_back(node);
        if (!make)
            continue;
        TemplateNode a = node, b = node;
        MarkVariant(a, first);
        MarkVariant(b, second);
        // A copy is never copied again, whatever its type.
        a.State |= kTemplateStateVariant;
        b.State |= kTemplateStateVariant;
        result.push_back(std::move(a));
        result.push_back(std::move(b));
    }
    catalogue.Nodes = std::move(result);
}

} // namespace qc::project
