// The repairs a scene of an older program version needs while it is opened: object ids that
// change on opening, scenes without layer entities, and waveform settings kept on the objects.

#include <algorithm>
#include <functional>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"

namespace {

// Each object of the collection in order, then recursively each object's own collection.
void ForEachInTree(CLayersCollection& collection, const std::function<void(CBaseObject*)>& visit) {
    // Both loops walk the live list, so the visitor must not add or remove objects of this
    // collection. Siblings are all visited before the first descent.
    for (CBaseObject* object : collection.GetObjects())
        visit(object);
    for (CBaseObject* object : collection.GetObjects())
        ForEachInTree(object->GetChildren(), visit);
}

// Objects that pass hand their waveform to the layer built for them; the others leave the layer's
// waveform untouched.
bool TakesWaveform(const CBaseObject* object) {
    return object->IsClassId(kClassVideo) || object->IsClassId(kClassAudio) ||
           object->HasKindFlag(kObjAudioEffect | kObjAudioVisualisation);
}

} // namespace

void CObjectsContainer::RemapLoadedIds(CLayersCollection& collection) {
    // Through the negated new id, so that ids which swap places never meet.
    ForEachInTree(collection, [](CBaseObject* object) {
        // Take loaded ids 5 and 8 whose new ids are 8 and 5. This pass turns 5 into -8 and 8 into
        // -5, the next one -8 into 8 and -5 into 5. Going directly, 5 to 8 and then 8 to 5 would
        // leave both at 5.
        if (object->GetLoadedId() != object->GetObjectId())
            object->RemapObjectId(object->GetLoadedId(), -object->GetObjectId());
    });
    // Has to wait until the first pass has covered the whole tree. Loaded ids stay unchanged until
    // here, as the same comparison picks the objects again.
    ForEachInTree(collection, [](CBaseObject* object) {
        if (object->GetLoadedId() != object->GetObjectId()) {
            object->RemapObjectId(-object->GetObjectId(), object->GetObjectId());
            // Consumed: a later opening into the same container must not move these again.
            object->SetLoadedId(object->GetObjectId());
        }
    });
}

// Gives each object a layer of its own, except that move points share one and move maps another.
// Visibility, lock and blending pass to the layer, and the object is reset so that they do not
// apply twice. In a shared layer the last object's values win.
void CObjectsContainer::BuildLayersForObjects(CLayersCollection& collection, CBaseObject* parent) {
    CLayerObject* pointLayer = nullptr;
    CLayerObject* mapLayer = nullptr;
    for (CBaseObject* object : collection.GetObjects()) {
        CLayerObject** shared = object->IsClassId(kClassMovePointEffect) ? &pointLayer
                                : object->IsClassId(kClassMoveMapEffect) ? &mapLayer
                                                                         : nullptr;
        CLayerObject* layer = shared ? *shared : nullptr;
        if (!layer) {
            // If no layer can be created, the object keeps its own settings and is skipped.
            layer = dynamic_cast<CLayerObject*>(CreateObjectByClassID(kClassLayer));
            if (!layer)
                continue;
            AttachObject(layer, parent, false);
            collection.GetLayers().push_back(layer);
            if (shared)
                *shared = layer;
        }
        layer->SetVisible(object->CDiagramEntity::IsVisible() ? 1 : 0);
        object->SetVisible(1);
        layer->SetUserLock(object->GetUserLock());
        object->SetUserLock(0);
        if (TakesWaveform(object))
            layer->GetWaveform() = object->GetWaveform();
        BlendingSettings blending = object->GetOwnBlending();
        // Objects are left with mode 102 below, so a layer must not inherit it and gets 100
        // instead.
        if (blending.Mode == 102)
            blending.Mode = 100;
        layer->SetOwnBlending(blending);
        object->SetOwnBlending(BlendingSettings{102, 0, 0, 1, 0, 1000});
        layer->GetObjectIds().push_back(object->GetObjectId());
    }
    for (CBaseObject* object : collection.GetObjects())
        BuildLayersForObjects(object->GetChildren(), object);
}

// The last showing object in the layer's id order supplies the settings, but the search ends at
// the first showing video. If none shows, layer and objects stay as they are.
void CObjectsContainer::SpreadWaveformSettings(CLayersCollection& collection) {
    auto& objects = collection.GetObjects();
    for (CLayerObject* layer : collection.GetLayers()) {
        const WaveformSettings* taken = nullptr;
        for (int id : layer->GetObjectIds()) {
            bool video = false;
            for (CBaseObject* object : objects)
                if (object->IsObjectId(id) && object->GetWaveform().Show) {
                    taken = &object->GetWaveform();
                    video = video || object->IsClassId(kClassVideo);
                }
            if (video)
                break;
        }
        if (!taken)
            continue;
        // Copied, because the pointer leads into one of the objects that the loop below
        // overwrites.
        const WaveformSettings values = *taken;
        layer->GetWaveform() = values;
        for (CBaseObject* object : objects)
            if (layer->HasObjectId(object->GetObjectId()))
                object->GetWaveform() = values;
    }
    for (CBaseObject* object : objects)
        SpreadWaveformSettings(object->GetChildren());
}
