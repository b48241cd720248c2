#pragma once
// The project's resource library: the program's CResourceLibrary seen through the interface the
// project's open and save use. The project is the library's owner (its file path, scenes and
// current scene); each scene is shown to the library as the objects of its container.

#include <map>
#include <memory>

#include "model/library/ResourceLibrary.h"
#include "model/project/ProjectServices.h"

namespace qc::project {

class CProjectResourceLibrary final : public IProjectLibrary, private library::IResourceProject {
public:
    // project: the owner (not owned); null for a library without a project.
    explicit CProjectResourceLibrary(CProjectSettings* project);
    ~CProjectResourceLibrary() override;

    // IResourceLibrary
    bool GetModifiedFlag() const override { return m_Library->GetModifiedFlag(); }
    void SetModifiedFlag(bool modified) override { m_Library->SetModifiedFlag(modified); }
    ResourceRef FindOwnResource(const IResource* resource) const override;
    ResourceRef AddResource(const ResourceRef& resource, bool* addedNew) override;
    CResourceLibrary* GetResourceStore() override { return m_Library.get(); }

    // IProjectLibrary
    bool OpenLibrary(CStorageReader& storage, ProjectLoadContext& context) override;
    bool MergeLibrary(CStorageReader& storage, ProjectLoadContext& context) override;
    ResourceRef FindResourceByStoredID(int kind, int storedId, bool useStored) override;
    void ResetStoredObjectIDs() override { m_Library->ResetStoredObjectIDs(); }
    bool SaveLibrary(CStorageWriter& storage, const std::string& filePath,
                     ProjectSaveContext& context, bool clearModified) override;
    std::uint32_t GetResourceCount() const override;
    std::uint32_t GetAnimationFrameCount() const override;
    void MarkResourcesToSave(IProjectScene* scene) override;
    std::uint32_t GetUsedResourceCount() const override;
    std::uint32_t GetUsedAnimationFrameCount() const override;
    void RebuildResourceView() override { m_Library->RebuildResourceView(); }
    void DetachEventor() override { m_Library->SetEventor(nullptr); }

    const std::shared_ptr<CResourceLibrary>& GetLibrary() const { return m_Library; }
    // How many per-scene views the library holds now.
    std::size_t CountSceneViews() const { return m_Views.size(); }

private:
    class SceneView;

    // library::IResourceProject
    std::string GetProjectFilePath() const override;
    std::string GetProxyFolder() const override;
    bool IsAuxiliary() const override;
    int GetSceneCount() const override;
    library::IResourceScene* GetScene(int index) const override;
    library::IResourceScene* GetCurrentScene() const override;

    library::IResourceScene* ViewOf(IProjectScene* scene) const;
    bool Read(CStorageReader& storage, ProjectLoadContext& context, bool merge);

    CProjectSettings* m_Project;
    std::shared_ptr<CResourceLibrary> m_Library;
    // The scene the last MarkResourcesToSave limited the next save to (null: the whole project).
    IProjectScene* m_MarkedScene = nullptr;
    mutable std::map<const IProjectScene*, std::unique_ptr<SceneView>> m_Views;
};

// Makes every project created afterwards hold a CProjectResourceLibrary.
void InstallProjectResourceLibrary();

} // namespace qc::project
