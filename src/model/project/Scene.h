#pragma once
// One scene of a project: its settings, the objects container that owns its object tree, and the
// scene file (".vscn"): the scene alone with the resources it uses, read back into a project.

#include <string>
#include <vector>

#include "model/project/SceneSettings.h"

namespace qc::project {

// The format id and signature of a scene file's root section.
constexpr FMTID kSceneFileFmtid{
    0x7A66758D, 0x7A3A, 0x41C5, {0x85, 0xC8, 0x00, 0xCB, 0x1B, 0x54, 0x9B, 0x64}};
constexpr std::int32_t kSceneFileSignature = std::int32_t(0x7DB840D9);

class CScene;
using SceneHandle = MyMem::TRefPtr<CScene>;

class CScene : public CSceneSettings {
public:
    static SceneHandle Create(CProjectSettings* project, CDiagramClipboardHandler* source,
                              std::uint8_t sizeArg);
    static SceneHandle CreateEmpty(CProjectSettings* project, std::uint8_t sizeArg);

    bool IsModified() const override;
    void SetModified(int modified) override;
    void SetDuration(int frames, bool shiftLayers,
                     const std::vector<CBaseObject*>* changed) override;
    // The latest end over the objects (1 without objects).
    int ComputeObjectsDuration(const std::vector<CBaseObject*>* changed) override;
    virtual bool OpenSceneStorage(CStorageReader& storage, ProjectLoadContext* context);
    virtual bool SaveSceneStorage(CStorageWriter& storage, ProjectSaveContext* context);

    // Reads a scene file into this scene; false (file untouched) on any failure or a cancel.
    bool OpenScene(const std::string& path, ProjectLoadContext* context);
    // Writes the scene file beside the path and replaces the path only by a completely written
    // file.
    bool SaveScene(const std::string& path, ProjectSaveContext* context);
    using CSceneSettings::OpenScene;
    using CSceneSettings::SaveScene;

    ObjectRef GetObjectByID(int id) const;
    ObjectRef GetObjectAt(int index) const;

    // ---- IProjectScene
    bool Load(CStorageReader& storage, ProjectLoadContext& context) override {
        return OpenSceneStorage(storage, &context);
    }
    bool Save(CStorageWriter& storage, ProjectSaveContext& context) override {
        return SaveSceneStorage(storage, &context);
    }
    void ClearChangedFlag() override { m_Container->SetEditedSinceSave(false); }

private:
    CScene(CProjectSettings* project, CDiagramClipboardHandler* source, bool prepare)
        : CSceneSettings(project, source, prepare) {}
    bool WriteSceneFile(CStorageWriter& root, ProjectSaveContext& context);
    bool ReadSceneFile(CStorageReader& root, ProjectLoadContext& context);
};

// Lets projects create and read their scenes as CScene (the default once installed).
void InstallSceneFactory();

} // namespace qc::project
