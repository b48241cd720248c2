/*
 * Spreads one colour change over an object and its edit group. ObjectAndGroup builds the list,
 * ForEachHeld walks it while holding references, and Visit narrows the walk to objects with
 * parameters of their own. The LUT and interpolation setters run through Visit and release the LUT
 * tables after the new value is in place. Invalidation uses ForEachHeld directly, so it also
 * reaches members without parameters.
 */
#include "ui/colorpages/EditGroupColour.h"

#include <algorithm>

#include "formats/lut/ResourceLUT.h"
#include "model/objectbase/BaseEffectsParams.h"

namespace qc::ui {

std::vector<CBaseObject*> ObjectAndGroup(CBaseObject* object) {
    std::vector<CBaseObject*> out;
    if (!object)
        return out;
    out.push_back(object);
    // The search drops nulls, repeats and the object itself: for object a with the group b, a, c,
    // b the result is a, b, c.
    for (CBaseObject* o : object->GetEditGroup())
        if (o && std::find(out.begin(), out.end(), o) == out.end())
            out.push_back(o);
    return out;
}

namespace {

// The object and its members, each held while the visit runs; a member that left the group
// before its turn (an earlier visit removed it) is skipped.
template <typename F> void ForEachHeld(CBaseObject* object, F&& step) {
    // References to the whole list are taken before the first step, because a step may change the
    // group or release a member.
    std::vector<ObjectRef> held;
    for (CBaseObject* o : ObjectAndGroup(object))
        held.emplace_back(o);
    for (const ObjectRef& o : held) {
        // The object is exempt from the membership test, as its own group need not list it. The
        // group is read again at each turn to see removals made by earlier steps.
        if (o.Get() != object) {
            const std::vector<CBaseObject*>& group = object->GetEditGroup();
            if (std::find(group.begin(), group.end(), o.Get()) == group.end())
                continue;
        }
        step(*o);
    }
}

template <typename F> void Visit(CBaseObject* object, F&& write) {
    ForEachHeld(object, [&](CBaseObject& o) {
        if (CBaseEffectsParams* params = o.GetBaseEffectsParams())
            write(o, *params);
    });
}

} // namespace

void InvalidateObjectAndGroup(CBaseObject* object) {
    ForEachHeld(object, [](CBaseObject& o) { o.InvalidateFromHere(); });
}

MyMem::TRefPtr<formats::CResourceLUT> AsResourceLUT(IResource* resource) {
    if (!resource || resource->GetKind() != IResource::kLut)
        return {};
    // A failed cast gives a null pointer, the same answer as a wrong kind.
    return MyMem::TRefPtr<formats::CResourceLUT>(dynamic_cast<formats::CResourceLUT*>(resource));
}

void SetObjectLUT(CBaseObject* object, IResource* resource) {
    const MyMem::TRefPtr<formats::CResourceLUT> lut = AsResourceLUT(resource);
    const ResourceRef value(lut.Get());
    Visit(object, [&](CBaseObject&, CBaseEffectsParams& p) {
        p.SetLut(value);
        p.ReleaseLUTTables();
    });
}

void ClearObjectLUT(CBaseObject* object) {
    Visit(object, [](CBaseObject&, CBaseEffectsParams& p) {
        p.SetLut(ResourceRef());
        p.ReleaseLUTTables();
    });
}

void SetObjectInterpolation1D(CBaseObject* object, std::optional<int> value) {
    Visit(object, [&](CBaseObject&, CBaseEffectsParams& p) {
        // This tests whether a value is present, not whether it is nonzero: an override of 0 is
        // still set as an override.
        if (value)
            p.SetLUTInterop1D(*value);
        else
            p.ClearLUTInterop1D();
        p.ReleaseLUTTables();
    });
}

void SetObjectInterpolation3D(CBaseObject* object, std::optional<int> value) {
    Visit(object, [&](CBaseObject&, CBaseEffectsParams& p) {
        if (value)
            p.SetLUTInterop3D(*value);
        else
            p.ClearLUTInterop3D();
        p.ReleaseLUTTables();
    });
}

bool EqualDoubleVectors(const std::vector<double>& a, const std::vector<double>& b) {
    return a == b; // element by element, so a NaN never equals itself
}

} // namespace qc::ui
