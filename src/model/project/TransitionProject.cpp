/*
 * Lets a whole project serve as an object's transition. The wrapper holds a reference to the
 * project and answers from its first scene, with an empty or zero result when there is none. A
 * deep copy goes through CloneTransitionProject, which builds a new auxiliary project around a
 * clone of the scene's object 0; if any step there fails, Wrap turns the null project into a null
 * transition.
 */
#include "model/project/TransitionProject.h"

#include "model/objectbase/LayersCollection.h"
#include "model/project/RelinkResources.h"

namespace qc::project {
namespace {

// The first scene of a project as a scene of this program; null when it has none.
CScene* FirstScene(const CProject& project) {
    const auto& scenes = project.GetScenes();
    return scenes.empty() ? nullptr : dynamic_cast<CScene*>(scenes.front().Get());
}

} // namespace

TransitionRef CTransitionProject::Wrap(const ProjectRef& project) {
    if (!project)
        return {};
    return TransitionRef::Adopt(new CTransitionProject(project));
}

std::vector<CBaseObject*> CTransitionProject::GetTopLevelObjects() {
    CScene* scene = FirstScene(*m_Project);
    if (!scene)
        return {};
    return scene->GetContainer()->GetLayersCollection()->GetObjects();
}

TransitionRef CTransitionProject::DeepCopy() const {
    return Wrap(m_Project->CloneTransitionProject());
}

int CTransitionProject::GetFirstSceneTemplateType() const {
    CScene* scene = FirstScene(*m_Project);
    return scene ? scene->GetTemplateType() : 0;
}

std::string CTransitionProject::GetFirstSceneName() const {
    CScene* scene = FirstScene(*m_Project);
    return scene ? scene->GetTitle() : std::string();
}

std::string CTransitionProject::GetFirstSceneUID() const {
    CScene* scene = FirstScene(*m_Project);
    return scene ? scene->GetSceneUID() : std::string();
}

CProject* ProjectOfTransition(ITransitionProject* transition) {
    auto* wrapped = dynamic_cast<CTransitionProject*>(transition);
    return wrapped ? wrapped->GetProject() : nullptr;
}

void CopyObjectResourcesToProject(CBaseObject* object, CProject& project) {
    const std::shared_ptr<IProjectLibrary>& library = project.GetLibrary();
    if (object && library)
        RelinkObjectResources(*library, std::vector<CBaseObject*>{object});
}

ProjectRef CProject::CloneTransitionProject() const {
    CScene* first = FirstScene(*this);
    CBaseObject* object = first ? first->GetContainer()->GetObjectAt(0) : nullptr;
    // An empty scene, or a first object without kind flag 0x2, cannot be cloned as a transition;
    // the caller gets null before a project is created.
    if (!object || !object->HasKindFlag(0x2))
        return {};
    ProjectRef clone = CreateAuxiliaryProject(GetClipboardHandler());
    if (!clone)
        return {};
    SceneHandle scene = CScene::CreateEmpty(clone.Get(), 0);
    if (!scene)
        return {};
    clone->AddScene(scene);
    CObjectsContainer* container = scene->GetContainer();
    container->SetNotify(false);
    container->SetEventor(nullptr);
    first->CopyTo(*scene);
    // The clone keeps the source scene's identifier, because GetFirstSceneUID reports it as the
    // identity of the transition.
    scene->SetSceneUID(first->GetSceneUID());
    ObjectRef copy = ObjectRef::Adopt(object->Clone(0));
    if (!copy)
        return {};
    // The copy's resources are moved to the clone's own library before the object joins the scene,
    // so the clone does not depend on the source project's library.
    CopyObjectResourcesToProject(copy.Get(), *clone);
    if (!container->Add(copy.Get()))
        return {};
    return clone;
}

} // namespace qc::project
