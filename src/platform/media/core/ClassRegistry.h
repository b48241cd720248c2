#pragma once
// Class registry: objects are made by class id. A class that is unknown or not built here gives
// REGDB_E_CLASSNOTREG (0x80040154) and no object, so callers' "Create interface fail" paths keep
// working. The classes of the layer are listed in platform/media/classes; RegisterClass adds or
// replaces one.

#include <functional>

#include "platform/media/core/Object.h"

namespace media {

using ClassFactory = std::function<Ref<Object>()>;

// A null factory removes the class (a built-in one too, until it is registered again).
void RegisterClass(const CLSID& clsid, ClassFactory factory);
// The registered factory of a class, or else the built-in class list's, or an empty one.
ClassFactory FindClass(const CLSID& clsid);

// The list of the classes the layer builds in (platform/media/classes installs it when linked), so
// that code of this folder can make objects of libraries it does not link.
using BuiltInMaker = Ref<Object> (*)();
using BuiltInClasses = BuiltInMaker (*)(const CLSID& clsid);
void SetBuiltInClasses(BuiltInClasses list);
// A new object of a class: S_OK, REGDB_E_CLASSNOTREG or E_OUTOFMEMORY.
Result CreateClass(const CLSID& clsid, Ref<Object>& object);

} // namespace media
