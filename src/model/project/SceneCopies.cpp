#include "model/project/SceneCopies.h"

#include "model/entities/DiagramClipboardHandler.h"
#include "model/objectbase/LayersCollection.h"

namespace qc::project {

SceneHandle CopySceneIntoProject(CProject* project, CScene* source, bool withIdentity) {
    if (!project || !source)
        return {};
    SceneRef added = project->AddNewScene();
    auto* scene = dynamic_cast<CScene*>(added.Get());
    if (!scene)
        return {};
    source->CopyTo(*scene);
    CObjectsContainer& from = *source->GetContainer();
    CObjectsContainer& to = *scene->GetContainer();
    to.TakeNotifyFlag();
    const auto& objects = from.GetLayersCollection()->GetObjects();
    if (!objects.empty()) {
        CDiagramClipboardHandler clipboard;
        clipboard.SetSelectPasted(false);
        clipboard.Copy(&from, std::vector<CDiagramEntity*>(objects.begin(), objects.end()));
        clipboard.Paste(&to, std::nullopt);
    }
    if (withIdentity) {
        scene->SetOwnFrameRate(source->GetOwnFrameRate());
        scene->SetOwnResolution(source->GetResolutionX(), source->GetResolutionY());
        scene->SetSceneUID(source->GetSceneUID());
        scene->SetTitle(source->GetTitle());
        scene->SetDescription(source->GetDescription());
    }
    return SceneHandle(scene);
}

TemplateSceneNode MakeTemplateNodeForScene(CProject* project, const std::string& sceneName,
                                           CScene* scene) {
    TemplateSceneNode node;
    SceneHandle found(scene);
    if (!found && project)
        found = SceneHandle(dynamic_cast<CScene*>(project->FindSceneByUID(sceneName).Get()));
    if (!found || found->GetContainer()->GetSize() == 0)
        return node;
    node.ok = true;
    node.name = sceneName;
    node.title = found->GetTitle();
    node.type = found->GetTemplateType();
    node.description = found->GetDescription();
    node.notStylePreset = node.type != 2;
    node.severalObjects = found->GetContainer()->GetLayersCollection()->GetObjects().size() >= 2;
    node.scene = found;
    return node;
}

} // namespace qc::project
