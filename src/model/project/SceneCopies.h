#pragma once
// Scenes moved between projects: a scene copied with its objects into another project, and a scene
// described as a node of the template tree (what a transition instance is made from).

#include <string>

#include "model/project/Project.h"

namespace qc::project {

// A new scene of the project with the source's settings and copies of all its objects; with
// identity also its frame rate, resolution, SceneUID, title and description. Null without a
// project or a source.
SceneHandle CopySceneIntoProject(CProject* project, CScene* source, bool withIdentity);

// A scene as a node of the template tree.
struct TemplateSceneNode {
    bool ok = false;
    std::string name, title, description;
    int type = 0;
    bool notStylePreset = false; // the type is not 2
    SceneHandle scene;
    bool severalObjects = false; // two or more top-level objects
};
// scene null: the project's scene whose SceneUID is the name (case ignored). Not ok when there is
// no such scene or it holds no objects.
TemplateSceneNode MakeTemplateNodeForScene(CProject* project, const std::string& sceneName,
                                           CScene* scene);

} // namespace qc::project
