#pragma once
// Down-casts of entities and resources by class id (or resource kind). The plain forms return the
// entity itself or null and take no reference; the forms ending in Ref return a handle holding one
// new reference, or an empty handle. Null gives null or an empty handle.

#include "base/refcount/BaseUnknown.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ModelInterfaces.h"

// Class ids of the factory that have no class of their own in this library.
enum : int {
    kClassChart = 35,
    kClassAudioAbstraction = 40,
    kClassDiagramProperties = 3000,
    kClassSeriesProperties = 3001,
};

CBaseObject* AsServicePoint(CDiagramEntity* entity);
CBaseObject* AsMoveMapEffect(CDiagramEntity* entity);
CBaseObject* AsVideoObject(CDiagramEntity* entity);

MyMem::TRefPtr<CBaseObject> AsServicePointRef(CDiagramEntity* entity);
MyMem::TRefPtr<CBaseObject> AsMoveEffectExRef(CDiagramEntity* entity);
MyMem::TRefPtr<CBaseObject> AsVideoObjectRef(CDiagramEntity* entity);
MyMem::TRefPtr<CDiagramEntity> AdvTextObjectRef(CDiagramEntity* entity);
MyMem::TRefPtr<CDiagramEntity> AudioAbstractionObjectRef(CDiagramEntity* entity);
MyMem::TRefPtr<CDiagramEntity> ChartObjectRef(CDiagramEntity* entity);
MyMem::TRefPtr<CDiagramEntity> DiagramPropertiesRef(CDiagramEntity* entity);
MyMem::TRefPtr<CDiagramEntity> FreeShapeObjectRef(CDiagramEntity* entity);
MyMem::TRefPtr<CDiagramEntity> PolylineObjectRef(CDiagramEntity* entity);
MyMem::TRefPtr<CDiagramEntity> SeriesPropertiesRef(CDiagramEntity* entity);
MyMem::TRefPtr<CDiagramEntity> SubtitleObjectRef(CDiagramEntity* entity);

// The resource with one new reference when it is a video resource, else an empty handle.
MyMem::TRefPtr<IResource> AsResourceVideo(IResource* resource);
