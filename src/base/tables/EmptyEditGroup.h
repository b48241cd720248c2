#pragma once
// The edit group of every object that belongs to none: an object's edit-group reference points at
// it from the start and is pointed back at it when its group is dissolved. It is never filled.
// User-interface thread only.

#include <vector>

class CBaseObject;

namespace qc::tables {

const std::vector<CBaseObject*>& EmptyEditGroup();

} // namespace qc::tables
