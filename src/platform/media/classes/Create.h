#pragma once
// media::create: makes an object of the layer by class id and asks it for an interface.
// Unknown or unbuilt classes give REGDB_E_CLASSNOTREG (0x80040154); an object without the interface
// gives E_NOINTERFACE. Either way the out handle is null.

#include "platform/media/core/Object.h"

namespace media {

Result create(const CLSID& clsid, Ref<Object>& object);

template <class I> Result create(const CLSID& clsid, Ref<I>& object) {
    object.Reset();
    Ref<Object> o;
    Result r = create(clsid, o);
    if (FAILED(r))
        return r;
    object = Query<I>(o);
    return object ? S_OK : E_NOINTERFACE;
}

} // namespace media
