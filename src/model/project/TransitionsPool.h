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

namespace qc::project {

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
    virtual bool CopySceneIntoProject(IProjectScene& scene, CProject& to) = 0;
    virtual bool MakeTransitionDescriptor(CProject& transitions, const std::string& nodeUid,
                                          IProjectScene& scene, TransitionDescriptor* out) = 0;
};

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

private:
    std::vector<TransitionPoolEntry> CollectEntries(bool sameSizeOnly) const;

    CProjectSettings* m_Project;
    ITransitionServices* m_Services;
};

// Installs the pool into the project services for every project created afterwards (null: the
// stand-in that keeps the stored pool unchanged).
void InstallTransitionsPool(ITransitionServices* services);

} // namespace qc::project
