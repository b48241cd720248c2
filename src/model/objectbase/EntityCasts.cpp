/*
 * Turns a general entity or resource pointer into a more specific one after checking its class id
 * or kind. Two helpers do the work: one yields a plain object pointer, the other a counted handle
 * to the entity, and the public functions supply the class id. The object forms ending in Ref wrap
 * the plain result, so both forms accept the same entities.
 */
#include "model/objectbase/EntityCasts.h"

namespace {

// The id is compared first and the dynamic_cast then confirms the C++ type, so an entity that
// carries the id without being a CBaseObject gives null and not a wrong pointer.
CBaseObject* ObjectOfClass(CDiagramEntity* entity, int id) {
    return IsClassIdOf(entity, id) ? dynamic_cast<CBaseObject*>(entity) : nullptr;
}

// The handle keeps the general entity type, so the id alone decides here and no C++ cast is made.
// A mismatch passes null on, which leaves the handle empty with no count changed.
MyMem::TRefPtr<CDiagramEntity> EntityRefOfClass(CDiagramEntity* entity, int id) {
    return MyMem::TRefPtr<CDiagramEntity>::Assign(IsClassIdOf(entity, id) ? entity : nullptr);
}

} // namespace

CBaseObject* AsServicePoint(CDiagramEntity* entity) {
    return ObjectOfClass(entity, kClassControlPoint);
}
CBaseObject* AsMoveMapEffect(CDiagramEntity* entity) {
    return ObjectOfClass(entity, kClassMoveMapEffect);
}
CBaseObject* AsVideoObject(CDiagramEntity* entity) {
    return ObjectOfClass(entity, kClassVideo);
}

MyMem::TRefPtr<CBaseObject> AsServicePointRef(CDiagramEntity* entity) {
    return MyMem::TRefPtr<CBaseObject>::Assign(AsServicePoint(entity));
}
MyMem::TRefPtr<CBaseObject> AsMoveEffectExRef(CDiagramEntity* entity) {
    return MyMem::TRefPtr<CBaseObject>::Assign(ObjectOfClass(entity, kClassMoveEffectEx));
}
MyMem::TRefPtr<CBaseObject> AsVideoObjectRef(CDiagramEntity* entity) {
    return MyMem::TRefPtr<CBaseObject>::Assign(AsVideoObject(entity));
}
MyMem::TRefPtr<CDiagramEntity> AdvTextObjectRef(CDiagramEntity* entity) {
    return EntityRefOfClass(entity, kClassRichText);
}
MyMem::TRefPtr<CDiagramEntity> AudioAbstractionObjectRef(CDiagramEntity* entity) {
    return EntityRefOfClass(entity, kClassAudioAbstraction);
}
MyMem::TRefPtr<CDiagramEntity> ChartObjectRef(CDiagramEntity* entity) {
    return EntityRefOfClass(entity, kClassChart);
}
MyMem::TRefPtr<CDiagramEntity> DiagramPropertiesRef(CDiagramEntity* entity) {
    return EntityRefOfClass(entity, kClassDiagramProperties);
}
MyMem::TRefPtr<CDiagramEntity> FreeShapeObjectRef(CDiagramEntity* entity) {
    return EntityRefOfClass(entity, kClassFreeShape);
}
MyMem::TRefPtr<CDiagramEntity> PolylineObjectRef(CDiagramEntity* entity) {
    return EntityRefOfClass(entity, kClassPolyline);
}
MyMem::TRefPtr<CDiagramEntity> SeriesPropertiesRef(CDiagramEntity* entity) {
    return EntityRefOfClass(entity, kClassSeriesProperties);
}
MyMem::TRefPtr<CDiagramEntity> SubtitleObjectRef(CDiagramEntity* entity) {
    return EntityRefOfClass(entity, kClassSubtitle);
}

// The null test must come first, because GetKind is called on the resource. Resources are told
// apart by kind and not by class id, and the handle keeps the interface type.
MyMem::TRefPtr<IResource> AsResourceVideo(IResource* resource) {
    return MyMem::TRefPtr<IResource>::Assign(
        resource && resource->GetKind() == IResource::kVideo ? resource : nullptr);
}
