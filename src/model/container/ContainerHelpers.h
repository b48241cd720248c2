#pragma once
// Small helpers shared by the container's source files.

#include "base/appparams/AppParameters.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"

namespace qc::container {

inline int Setting(const char* name, int fallback) {
    return qc::base::GetAppParameterInt(name, fallback);
}

inline bool IsMotionPoint(const CBaseObject* o) {
    return o && (o->IsClassId(kClassMovePointEffect) || o->IsClassId(kClassMoveMapEffect));
}

inline CBaseObject* FirstChildOfClass(CBaseObject* parent, int classId) {
    for (CBaseObject* c : parent->GetChildren().GetObjects())
        if (c->IsClassId(classId))
            return c;
    return nullptr;
}

// Clears the container link of an object, its sub-tree and its layers.
inline void DetachFromContainer(CBaseObject* object) {
    object->SetParentContainer(nullptr);
    for (CBaseObject* c : object->GetChildren().GetObjects())
        DetachFromContainer(c);
    for (CLayerObject* l : object->GetChildren().GetLayers())
        l->SetParentContainer(nullptr);
}

} // namespace qc::container
