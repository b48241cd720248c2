#pragma once
// The private copy a duplicate renders: a project and scene of its own holding the copy. A copy
// of a scene is shared by the duplicates of that scene, so its rendering is serialised.

#include <mutex>

#include "model/objectbase/BaseObject.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"

struct DuplicateSource {
    MyMem::TRefPtr<qc::project::CProject> project;
    qc::project::CScene* scene = nullptr; // owned by the project
    ObjectRef copy;
    const qc::project::CScene* sharedScene = nullptr;
    std::mutex renderMutex;

    ~DuplicateSource() {
        copy.Reset();
        if (project)
            project->RemoveAllScenes();
    }
};

// Drops the shared copy of a scene (the scene changed).
void ForgetSharedSceneCopy(const qc::project::CScene* scene);
