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

namespace qc::project {

// The tag written on every object a template application creates ("StyleUID" of a target
// without a "TemplateGroup"), and the "CreationSource" value of those objects.
constexpr const char* kEmptyStyleTag = "_empty_style_";
constexpr int kCreatedByTemplate = 3;

// Copies a template scene into a scene of the user's project: every object's times go from the
// template project's frame rate to the target's, its rectangle from the template's frame size to
// the receiver's, and each created object is tagged with the target's identity, so a second
// application first removes what the first one put there and takes its place in the drawing
// order. With a receiver, the template's objects go there (the receiver is disabled and takes the
// template's scene settings) and the target gets one duplicate object showing the receiver over
// the whole frame; without one they go into the target itself. takeDuration: the target takes
// the template's length. False (nothing changed) when a scene is missing or the template's rate
// is not positive.
bool ApplySceneTemplate(CScene* target, CScene* receiver, CScene* templ, bool takeDuration);

} // namespace qc::project
