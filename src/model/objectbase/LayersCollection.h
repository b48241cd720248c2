#pragma once
// CLayersCollection: one level of the object tree (a scene's top level or an object's children):
// its layers in drawing order (index 0 drawn first), its objects in list order and its markers. The
// owner adds and releases the layers and objects; the collection only holds the lists. Look-ups
// through the tree walk this level's items first, then each object's own collection, depth first;
// the first hit wins. The duration operations re-time and push the objects of a layer.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/refcount/BaseUnknown.h"
#include "model/objectbase/MarkerObject.h"
#include "model/objectbase/ModelInterfaces.h"

class CBaseObject;
class CLayerObject;

class CLayersCollection {
public:
    using ObjectList = std::vector<CBaseObject*>;
    using LayerList = std::vector<CLayerObject*>;

    LayerList& GetLayers() { return m_Layers; }
    const LayerList& GetLayers() const { return m_Layers; }
    ObjectList& GetObjects() { return m_Objects; }
    const ObjectList& GetObjects() const { return m_Objects; }
    std::vector<MarkerRef>& GetMarkers() { return m_Markers; }
    const std::vector<MarkerRef>& GetMarkers() const { return m_Markers; }

    // The first layer of the tree whose id list holds the object id.
    CLayerObject* GetLayerByObjectID(int objectId) const;
    // The layer whose own object id is the given one.
    CLayerObject* FindLayerByID(int layerId) const;
    void CollectLayersInTree(LayerList* out) const;
    int CountLayersInTree() const;
    // This level only; with a reference for the caller.
    MyMem::TRefPtr<CBaseObject> FindObjectOfClass(int classId) const;
    bool HasMarkerNamed(const std::string& name) const;

    // The marker's owning object (null for this level) and the marker, in tree order.
    struct MarkerHit {
        MyMem::TRefPtr<CBaseObject> Owner;
        MarkerRef Marker;
    };
    std::optional<MarkerHit> FindMarker(const CBaseObject* owner, const MarkerRef& marker) const;
    // Searches the starting object's markers, then its ancestors'; without one, this level's.
    std::optional<MarkerHit> FindMarkerFromObject(CBaseObject* start,
                                                  const MarkerRef& marker) const;
    // The same for the marker a time line item shows; absent when the item shows none.
    std::optional<MarkerHit> FindMarker(const CBaseObject* owner, const ITimelineItem* item) const;
    std::optional<MarkerHit> FindMarkerFromObject(CBaseObject* start,
                                                  const ITimelineItem* item) const;

    // The first object of this level (other than skip) on the layer whose span meets (a, b).
    MyMem::TRefPtr<CBaseObject> FindOverlappingObjectOnLayer(const CLayerObject* layer,
                                                             const CBaseObject* skip,
                                                             std::int64_t a, std::int64_t b) const;
    // The layer's scratch list from the list, in the layer's id order; unknown ids are logged.
    static void FillTmpObjectsByLayersOrder(CLayerObject* layer, const ObjectList& objects);

    // After the object's span changed, pushes the overlapping objects that follow it on its layer;
    // appends the object and every moved object to out. True when any object overlapped.
    static bool SetObjectDuration(CLayersCollection* collection, CBaseObject* object,
                                  ITimelineTrackControl* track, std::vector<CBaseObject*>* out);
    // Re-times the time-linked objects of every layer after the owner's duration changed by delta.
    static void AdjustToOwnerDuration(CLayersCollection* collection, int delta,
                                      const std::vector<CBaseObject*>* changing = nullptr);

private:
    LayerList m_Layers;
    ObjectList m_Objects;
    std::vector<MarkerRef> m_Markers;
};

// Appends every object of this level with the class id; true when out is not empty afterwards.
bool CollectEntitiesOfClass(const CLayersCollection& level, std::vector<CBaseObject*>* out,
                            int classId);
// The object with the id among the list, else depth first among the listed objects' children.
CBaseObject* FindObjectInTree(const CLayersCollection::ObjectList& list, int objectId);
MyMem::TRefPtr<CBaseObject> FindObjectInTreeRef(const CLayersCollection::ObjectList& list,
                                                int objectId);
// The object (of the list or below) whose own collection holds the layer.
CBaseObject* FindLayerOwner(const CLayersCollection::ObjectList& list, const CLayerObject* layer);
// The object (of the list or below) whose children include the object.
CBaseObject* FindParentObject(const CLayersCollection::ObjectList& list, const CBaseObject* object);

// Free frames after (before) the time up to the next (back to the previous) object on the
// object's layer; a mixed neighbour gives room only when partner is true.
int GetFreeTimeAfter(const CBaseObject* object, std::int64_t time, bool partner);
int GetFreeTimeBefore(const CBaseObject* object, std::int64_t time, bool partner);
int GetFreeTimeAfter(const CBaseObject* object, bool partner);
int GetFreeTimeBefore(const CBaseObject* object, bool partner);

// The application's default marker colour index (the settings set it; 0 until then).
int GetDefaultMarkerColorIndex();
void SetDefaultMarkerColorIndex(int index);
// Frames from milliseconds: ceil((trunc(ms * rate + 1e-8)) / 1000).
std::int64_t FramesFromMilliseconds(double ms, double frameRate);
// Adds the resource's media markers to the target's markers.
void ImportResourceMarkers(IProject* project, const IMarkerPalette* palette, CBaseObject* target,
                           const IResource* resource);

// A cut zone: mode 0 the beginning up to end, 1 everything from start on, 2 [start, end).
struct CutZone {
    int Mode = 2;
    std::int32_t Start = 0;
    std::int32_t End = 0;
};
// Removes the markers a cut of the zone deletes and moves later ones; returns the new end.
std::vector<MarkerRef>::iterator RemoveMarkersInZone(std::vector<MarkerRef>& markers,
                                                     const CutZone& zone);
