#pragma once
// The transitions pool of a project file: once per distinct transition, the ids of the objects that
// use it as their mix-in and as their mix-out.
//   - Version 1 embeds each transition's scene ("TransitionScene" + i) and library
//     ("TransitionsLibrary" inside it), and the mix-out partner's scene
//     ("TransitionCachedScene" + i), with "LeftTransitions"/"RightTransitions"/"NodeUID" + i.
//   - Version 2 keeps only the links ("LeftTransitionsV2"/"RightTransitionsV2"/"NodeUIDV2" + i) and
//     a nested project "TransitionsCache" holding copies of the application's transition scenes
//     that the links name.
// A converted project ("V1ToV2") writes both. The scenes (their objects' mix settings) and the
// application (its transitions project and template catalogue) are reached through the interfaces
// below.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/project/Project.h"
#include "model/project/TransitionEntry.h"

namespace qc::project {

// The application's side: its transitions project, template catalogue and scene copies.
class ITransitionServices {
public:
    virtual ~ITransitionServices() = default;
    // Null when the application holds none.
    virtual CProject* GetTransitionsProject() = 0;
    virtual bool HasTemplateCatalogue() const = 0;
    // The full path of the catalogue's template with that NodeUID; nullopt when there is none.
    virtual std::optional<std::string> FindTemplatePath(const std::string& nodeUid) = 0;
    // Opens the template's scene, prepares it for the project and copies it into transitions.
    virtual bool AddTemplateScene(const std::string& path, const std::string& nodeUid,
                                  CProject& project, CProject& transitions) = 0;
    // Copies the scene into the project, keeping its identity (SceneUID).
    virtual bool CopySceneIntoProject(IProjectScene& scene, CProject& to);
    // The descriptor of the template node the scene makes (two-sided with two or more top-level
    // objects); false when the scene makes no node.
    virtual bool MakeTransitionDescriptor(CProject& transitions, const std::string& nodeUid,
                                          IProjectScene& scene, TransitionDescriptor* out);
    // The transition of the descriptor made for the object on a side (0 mix-in, 1 mix-out) of its
    // scene in project; null when it cannot be made.
    virtual ProjectRef InstantiateTransition(CBaseObject& object,
                                             const TransitionDescriptor& descriptor, int side,
                                             CProject& project, IProjectScene& scene) {
        (void)object, (void)descriptor, (void)side, (void)project, (void)scene;
        return {};
    }
};

// The services the installed pool uses (null when none was installed).
ITransitionServices* GetTransitionServices();

// The scene of the project whose SceneUID is uid (with or without regard to case); null if none.
IProjectScene* FindSceneByUid(const CProjectSettings& project, const std::string& uid,
                              bool ignoreCase);

class CTransitionsPool : public ITransitionsPool {
public:
    CTransitionsPool(CProjectSettings* project, ITransitionServices* services)
        : m_Project(project), m_Services(services) {}

    int LoadTransitionsV2(CStorageReader& root, CPropertiesReader& section,
                          ProjectLoadContext& context) override;
    int LoadTransitionLinks(CStorageReader& root, CPropertiesReader& section,
                            ProjectLoadContext& context) override;
    bool LoadTransitions(CStorageReader& root, CPropertiesReader& section,
                         ProjectLoadContext& context) override;
    bool SaveTransitionsV2(CStorageWriter& root, CPropertiesWriter& section,
                           ProjectSaveContext& context) override;
    bool SaveTransitions(CStorageWriter& root, CPropertiesWriter& section,
                         ProjectSaveContext& context) override;

    // given: the entries of a converted version-1 pool (no keys are read then).
    int LoadTransitionsV2(CStorageReader& root, CPropertiesReader& section,
                          ProjectLoadContext& context,
                          const std::vector<TransitionPoolEntry>* given);

    // Reads and writes the pool of this one scene only (a scene file's).
    void LimitToScene(IProjectScene* scene) { m_OnlyScenes = {SceneRef(scene)}; }

private:
    std::vector<TransitionPoolEntry> CollectEntries(bool sameSizeOnly) const;
    const std::vector<SceneRef>& Scenes() const {
        return m_OnlyScenes.empty() ? m_Project->GetScenes() : m_OnlyScenes;
    }

    CProjectSettings* m_Project;
    ITransitionServices* m_Services;
    std::vector<SceneRef> m_OnlyScenes;
};

// Installs the pool into the project services for every project created afterwards (null: the
// stand-in that keeps the stored pool unchanged).
void InstallTransitionsPool(ITransitionServices* services);
// Installs the pool without the application's side: it reads and writes only transitions embedded
// in the project file (version 1), which is how a project made without the application's
// transitions project keeps them. A file whose pool needs the application fails to open.
void InstallEmbeddedTransitionsPool();

} // namespace qc::project
