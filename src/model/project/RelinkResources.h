#pragma once
// Giving copied objects resources of their new project: every resource slot of every object in the
// tree takes a copy of its resource filed in the target library (which hands back an equal
// resource it already holds), level by level without recursion.

#include <vector>

class CBaseObject;
class IResourceLibrary;

namespace qc::project {

// Re-links the objects of the list, then their children's lists, each list after the whole level
// of its parent; an empty slot stays empty. Returns the nesting depth reached (0: no children).
int RelinkObjectResources(IResourceLibrary& library, const std::vector<CBaseObject*>& objects);
// The same for the children of one object.
int RelinkObjectResources(IResourceLibrary& library, CBaseObject* object);

} // namespace qc::project
