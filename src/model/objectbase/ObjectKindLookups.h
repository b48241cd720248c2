#pragma once
// The object-kind look-ups that take an object: each forwards to the class-id form of the kind
// table with the object's class id (a null object counts as a class id without a row).

#include <cstdint>
#include <utility>

#include "base/objectkinds/ObjectKinds.h"

class CBaseObject;

std::int32_t GetObjectKindGroup(const CBaseObject* object);
std::int32_t GetObjectKindIcon(const CBaseObject* object);
std::pair<qc::base::COLORREF_T, qc::base::COLORREF_T>
GetObjectTimelineColors(const CBaseObject* object);
