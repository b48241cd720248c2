#pragma once
// What the project needs of the parts of the model that it holds or that hold it: its scenes, its
// resource library, the transitions pool, the program's folders and fonts, and the main window.
// Those parts implement these interfaces and install their factories; until they do, the stand-ins
// of StoredParts.h keep what a file stores for them unchanged.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/refcount/BaseUnknown.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/project/ProjectContexts.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

class CDiagramClipboardHandler;

namespace qc::project {

class CProjectSettings;
class CProject;

// One scene of a project as the project's file operations see it.
class IProjectScene : public MyMem::IBaseUnknown {
public:
    // Reads the scene from its sub-storage; false when it could not be read.
    virtual bool Load(CStorageReader& storage, ProjectLoadContext& context) = 0;
    virtual bool Save(CStorageWriter& storage, ProjectSaveContext& context) = 0;
    virtual std::string GetTitle() const = 0;
    virtual void SetTitle(std::string /*title*/) {}
    // The scene's SceneUID (empty for a scene kept as stored).
    virtual std::string GetSceneUID() const { return {}; }
    // The handle of the scene's item in the main window's scene tree.
    virtual std::intptr_t GetTreeItem() const { return m_TreeItem; }
    virtual void SetTreeItem(std::intptr_t item) { m_TreeItem = item; }
    virtual bool IsModified() const = 0;
    // The number of objects of the scene's container.
    virtual std::uint32_t GetObjectCount() const = 0;
    // The event flag (notify changes) of the scene's container.
    virtual void SetNotifyChanges(bool notify) = 0;
    virtual void ReleaseMediaCaches(bool /*current*/, bool /*byDistance*/) {}
    virtual void ResetVideoSources() {}
    // Clears the container's mark of a recorded undo snapshot.
    virtual void ClearChangedFlag() {}

private:
    std::intptr_t m_TreeItem = 0;
};
using SceneRef = MyMem::TRefPtr<IProjectScene>;

// The project's resource library as the project's file operations see it.
class IProjectLibrary : public IResourceLibrary {
public:
    virtual bool OpenLibrary(CStorageReader& storage, ProjectLoadContext& context) = 0;
    // Merges a packed library (a scene file's) into this one: stored ids then name its resources.
    virtual bool MergeLibrary(CStorageReader& storage, ProjectLoadContext& context) {
        return OpenLibrary(storage, context);
    }
    // The resource read with this stored id; null when none matches.
    virtual ResourceRef FindResourceByStoredID(int /*kind*/, int /*storedId*/, bool /*useStored*/) {
        return {};
    }
    // Every resource forgets the id it was read with.
    virtual void ResetStoredObjectIDs() {}
    // scene null: the whole project.
    virtual bool SaveLibrary(CStorageWriter& storage, const std::string& filePath,
                             ProjectSaveContext& context, bool clearModified) = 0;
    // Counts: all resources, the frames of the animation resources, and after MarkResourcesToSave
    // (scene null: all scenes) the same for the marked ones.
    virtual std::uint32_t GetResourceCount() const = 0;
    virtual std::uint32_t GetAnimationFrameCount() const = 0;
    virtual void MarkResourcesToSave(IProjectScene* scene) = 0;
    virtual std::uint32_t GetUsedResourceCount() const = 0;
    virtual std::uint32_t GetUsedAnimationFrameCount() const = 0;
    // The event sink of the library (the resources pane): ready, and the view rebuilt.
    virtual void NotifyReady() {}
    virtual void RebuildResourceView() {}
    // Leaves the library without UI events (auxiliary projects).
    virtual void DetachEventor() {}
};

// The transitions pool of a project (kept in the root section and beside the scenes).
class ITransitionsPool {
public:
    virtual ~ITransitionsPool() = default;
    // -1 error, 0 no version-2 pool, 1 read.
    virtual int LoadTransitionsV2(CStorageReader& root, CPropertiesReader& section,
                                  ProjectLoadContext& context) = 0;
    // 0 when no link was read.
    virtual int LoadTransitionLinks(CStorageReader& root, CPropertiesReader& section,
                                    ProjectLoadContext& context) = 0;
    virtual bool LoadTransitions(CStorageReader& root, CPropertiesReader& section,
                                 ProjectLoadContext& context) = 0;
    virtual bool SaveTransitionsV2(CStorageWriter& root, CPropertiesWriter& section,
                                   ProjectSaveContext& context) = 0;
    virtual bool SaveTransitions(CStorageWriter& root, CPropertiesWriter& section,
                                 ProjectSaveContext& context) = 0;
};

// The program around the project: folders, fonts and dialogs.
class IProjectHost {
public:
    virtual ~IProjectHost() = default;
    // The application data folder (ends in "/"): the root of "FileCache/".
    virtual std::string GetDataFolder() const = 0;
    // The folder new projects are named in (ends in "/").
    virtual std::string GetProjectsFolder() const = 0;
    // The configured default video folder (may not exist).
    virtual std::string GetDefaultVideoFolder() const = 0;
    virtual bool InstallPrivateFont(const std::string& path) = 0;
    virtual void ReenumerateFonts() {}
    // The font-recovery dialog, shown modally.
    virtual void ShowFontRecovery(const std::string& /*projectUid*/, CStorageReader& /*library*/,
                                  ProjectLoadContext& /*context*/) {}
};

// The main window as the projects manager tells it of the current project.
class IProjectWindow {
public:
    virtual ~IProjectWindow() = default;
    // project null: no project is current.
    virtual void OnCurrentProjectChanged(CProject* project) = 0;
};

// The movement-map resource edited in the projects manager's movement-map mode.
class IMoveMapResource : public MyMem::IBaseUnknown {
public:
    virtual bool LoadFromFile(const std::string& path) = 0;
};

// Factories the later parts install (null restores the stand-in).
using SceneFactory = std::function<SceneRef(
    CProjectSettings* project, CDiagramClipboardHandler* clipboard, std::uint8_t creation)>;
using LibraryFactory = std::function<std::shared_ptr<IProjectLibrary>(CProjectSettings* project)>;
using TransitionsPoolFactory =
    std::function<std::unique_ptr<ITransitionsPool>(CProjectSettings* project)>;

struct ProjectServices {
    SceneFactory createScene;
    LibraryFactory createLibrary;
    TransitionsPoolFactory createTransitionsPool;
    IProjectHost* host = nullptr; // null: the application parameters and fontconfig
};

// The program's services (one set per process; tests install fakes and restore them).
ProjectServices& GetProjectServices();
IProjectHost& GetProjectHost();
// The host used while none is installed.
IProjectHost& GetDefaultProjectHost();

} // namespace qc::project
