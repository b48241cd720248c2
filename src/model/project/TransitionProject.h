#pragma once
// A project that an object holds as its mix-in or mix-out transition: an auxiliary project whose
// first scene holds the transition's content, its first top-level object the root of it.

#include <vector>

#include "model/objectbase/ModelInterfaces.h"
#include "model/project/Project.h"

namespace qc::project {

class CTransitionProject final : public ITransitionProject {
public:
    // Null for a null project.
    static TransitionRef Wrap(const ProjectRef& project);
    CProject* GetProject() const { return m_Project.Get(); }

    std::vector<CBaseObject*> GetTopLevelObjects() override;
    // The project reduced to its transition (CProject::CloneTransitionProject).
    TransitionRef DeepCopy() const override;
    int GetFirstSceneTemplateType() const override;
    std::string GetFirstSceneName() const override;
    std::string GetFirstSceneUID() const override;

private:
    explicit CTransitionProject(ProjectRef project) : m_Project(std::move(project)) {}
    ProjectRef m_Project;
};

// The project behind an object's transition; null when the transition is not a project.
CProject* ProjectOfTransition(ITransitionProject* transition);

// Gives the object and its children, recursively, copies of their resources taken into the
// project's library in place of the resources they held.
void CopyObjectResourcesToProject(CBaseObject* object, CProject& project);

} // namespace qc::project
