#pragma once
// Class registry: objects are made by class id. A class that is unknown or not built here gives
// REGDB_E_CLASSNOTREG (0x80040154) and no object, so callers' "Create interface fail" paths keep
// working. The classes of the layer are listed in platform/media/classes; RegisterClass adds or
// replaces one.

#include <functional>

#include "platform/media/core/Object.h"

namespace media {

using ClassFactory = std::function<Ref<Object>()>;

// A null factory removes the class.
void RegisterClass(const CLSID& clsid, ClassFactory factory);
// The registered factory of a class, or an empty one.
ClassFactory FindClass(const CLSID& clsid);

} // namespace media
