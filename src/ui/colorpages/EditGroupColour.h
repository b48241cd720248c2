#pragma once
// Writers the colour pages share: one change applied to an object and then, in list order, to each
// member of its edit group, each held by a counted reference during the visit. Only objects with
// their own base colour parameters are written (the shared default record never changes); a null
// object does nothing.

#include <optional>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ModelInterfaces.h"

namespace qc::formats {
class CResourceLUT;
}

namespace qc::ui {

// The object, then each further member of its edit group once (null: none).
std::vector<CBaseObject*> ObjectAndGroup(CBaseObject* object);
void InvalidateObjectAndGroup(CBaseObject* object);
// The resource as a LUT resource with a reference taken, or null when it is none.
MyMem::TRefPtr<formats::CResourceLUT> AsResourceLUT(IResource* resource);
// The LUT (null unless the resource is a LUT) replaces each one's LUT; prepared tables dropped.
void SetObjectLUT(CBaseObject* object, IResource* resource);
void ClearObjectLUT(CBaseObject* object);
// The interpolation override of each one; no value removes it (the program's default applies).
void SetObjectInterpolation1D(CBaseObject* object, std::optional<int> value);
void SetObjectInterpolation3D(CBaseObject* object, std::optional<int> value);
// Same length and every pair equal (a NaN never equals).
bool EqualDoubleVectors(const std::vector<double>& a, const std::vector<double>& b);

} // namespace qc::ui
