#pragma once
// A distinct transition of a project as the scenes report it to the transitions pool, and the
// scene's side of the pool.

#include <cstdint>
#include <string>
#include <vector>

#include "base/refcount/BaseUnknown.h"

namespace qc::project {

class CProject;
using ProjectRef = MyMem::TRefPtr<CProject>;

// One distinct transition of a project.
struct TransitionPoolEntry {
    ProjectRef templateProject; // the transition project of the first object that used it
    ProjectRef cachedProject;   // that object's mix-out partner project, or none
    std::string nodeUid;
    std::vector<std::int32_t> mixInIds;
    std::vector<std::int32_t> mixOutIds;
    std::uint8_t side = 0; // 1: made from a mix-in transition
    std::int32_t width = 0, height = 0;
};

// What a transition instance is made from: the template scene's name and whether it has two sides
// (the scene holds two or more top-level objects).
struct TransitionDescriptor {
    std::string nodeUid;
    bool twoSided = false;
};

// The scene's side of the pool (implemented by scenes whose objects carry mix settings).
class ITransitionScene {
public:
    virtual ~ITransitionScene() = default;
    virtual std::string GetSceneUID() const = 0;
    // Adds the transitions of the scene's objects; sameSizeOnly splits entries by frame size.
    virtual void CollectTransitionUsages(std::vector<TransitionPoolEntry>& list,
                                         bool sameSizeOnly) = 0;
    // Version 1: the named objects get copies of the template (and cached) project.
    virtual void ApplyTransitionLinks(const std::vector<std::int32_t>& leftIds,
                                      const std::vector<std::int32_t>& rightIds,
                                      CProject& poolProject, CProject* cacheProject,
                                      const std::string& name) = 0;
    // Version 2: the named objects get instances of the descriptor's transition, made for project.
    virtual void LinkTransition(const std::vector<std::int32_t>& leftIds,
                                const std::vector<std::int32_t>& rightIds,
                                const TransitionDescriptor& descriptor, CProject& project) = 0;
};

} // namespace qc::project
