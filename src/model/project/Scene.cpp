#include "model/project/Scene.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "base/appparams/AppParameters.h"
#include "model/project/Project.h"
#include "platform/win/Log.h"

namespace qc::project {
namespace {

// Sets the container's loading mark for one read.
struct LoadingMark {
    CObjectsContainer& container;
    explicit LoadingMark(CObjectsContainer& c) : container(c) { container.SetLoading(true); }
    ~LoadingMark() { container.SetLoading(false); }
};

} // namespace

SceneHandle CScene::Create(CProjectSettings* project, CDiagramClipboardHandler* source,
                           std::uint8_t) {
    return SceneHandle::Adopt(new CScene(project, source, true));
}

SceneHandle CScene::CreateEmpty(CProjectSettings* project, std::uint8_t) {
    return SceneHandle::Adopt(new CScene(project, nullptr, false));
}

void InstallSceneFactory() {
    GetProjectServices().createScene = [](CProjectSettings* project,
                                          CDiagramClipboardHandler* clipboard,
                                          std::uint8_t creation) -> SceneRef {
        SceneHandle scene = CScene::Create(project, clipboard, creation);
        return SceneRef::Assign(scene.Get());
    };
}

bool CScene::IsModified() const {
    return CSceneSettings::IsModified() || m_Container->IsEditedSinceSave();
}

void CScene::SetModified(int modified) {
    CSceneSettings::SetModified(modified);
    if (modified)
        m_Container->SetModified(1);
}

void CScene::SetDuration(int frames, bool shiftLayers, const std::vector<CBaseObject*>* changed) {
    CSceneSettings::SetDuration(std::max(frames, 1), shiftLayers, changed);
}

int CScene::ComputeObjectsDuration(const std::vector<CBaseObject*>*) {
    int end = 0;
    for (int i = 0; i < m_Container->GetSize(); ++i)
        if (const CBaseObject* object = m_Container->GetObjectAt(i))
            end = std::max<int>(end, object->GetStartTime() + object->GetDuration());
    return end > 0 ? end : 1;
}

ObjectRef CScene::GetObjectByID(int id) const {
    return m_Container->GetObjectByIDCounted(id);
}

ObjectRef CScene::GetObjectAt(int index) const {
    return m_Container->GetAtCounted(index);
}

bool CScene::OpenSceneStorage(CStorageReader& storage, ProjectLoadContext* context) {
    const bool settings = CSceneSettings::OpenScene(storage, context);
    if (!settings)
        return false;
    CLoadContext load;
    const bool objects = m_Container->Load(storage, &load);
    if (load.Cancelled && context)
        context->cancelled = true;
    return objects && !load.Cancelled;
}

bool CScene::SaveSceneStorage(CStorageWriter& storage, ProjectSaveContext* context) {
    const bool settings = CSceneSettings::SaveScene(storage, context);
    CSaveContext save;
    save.KeepModified = context && context->keepModified;
    const bool objects = m_Container->Save(storage, &save);
    return settings && objects;
}

// ---- Scene files
// ---------------------------------------------------------------------------------------------

bool CScene::ReadSceneFile(CStorageReader& root, ProjectLoadContext& context) {
    CPropertiesReader section = root.OpenProperties(kSceneFileFmtid);
    std::int32_t signature = 0;
    const bool packed = m_Project && !section.IsPropertiesFailed() &&
                        section.ReadInt("signature", &signature) &&
                        signature == kSceneFileSignature;
    if (!packed) {
        section.CloseProperties();
        LoadingMark mark(*m_Container);
        return OpenSceneStorage(root, &context);
    }
    std::int32_t counts[3] = {};
    section.ReadIntDef("TotalObjectsCount", &counts[0], 0);
    section.ReadIntDef("ObjectInScenes", &counts[1], 0);
    section.ReadIntDef("ResourceObjects", &counts[2], 0);
    section.CloseProperties();

    CStorageReader libraryStorage = root.OpenStorage("ObjectLibrary");
    if (libraryStorage.IsFailed())
        return false;
    const std::shared_ptr<IProjectLibrary>& library = m_Project->GetLibrary();
    if (!library)
        return false;
    library->ResetStoredObjectIDs();
    if (!library->MergeLibrary(libraryStorage, context))
        return false;

    CStorageReader sceneStorage = root.OpenStorage("Scene");
    if (sceneStorage.IsFailed())
        return false;
    bool result;
    {
        LoadingMark mark(*m_Container);
        result = OpenSceneStorage(sceneStorage, &context);
    }
    library->ResetStoredObjectIDs();

    if (result && !context.missingFonts.empty()) {
        const std::string folder = GetProjectHost().GetDataFolder() + "FileCache/Fonts/" +
                                   m_Project->GetProjectUID() + "/";
        int installed = 0;
        for (const MissingFont& font : context.missingFonts)
            if (GetProjectHost().InstallPrivateFont(folder + std::to_string(font.id) + ".font"))
                ++installed;
        if (installed > 0) {
            m_Project->RecoverProjectFonts(context);
        } else {
            std::erase_if(context.fontIds, [&](std::int64_t id) {
                return std::none_of(context.missingFonts.begin(), context.missingFonts.end(),
                                    [&](const MissingFont& f) { return f.id == id; });
            });
            GetProjectHost().ShowFontRecovery(m_Project->GetProjectUID(), libraryStorage, context);
        }
    }
    return result;
}

bool CScene::OpenScene(const std::string& path, ProjectLoadContext* given) {
    ProjectLoadContext local;
    ProjectLoadContext& context = given ? *given : local;
    if (!path.empty())
        QC_LOG_INFO("Open scene: %s", path.c_str());
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    if (root.IsFailed())
        return false;
    const bool result = ReadSceneFile(root, context) && !context.cancelled;
    root.Close();
    return result;
}

bool CScene::WriteSceneFile(CStorageWriter& root, ProjectSaveContext& context) {
    if (!m_Project) {
        if (!SaveSceneStorage(root, &context)) {
            QC_LOG_ERROR("Scene saving fail: %s", GetTitle().c_str());
            return false;
        }
        return true;
    }
    CPropertiesWriter w = root.CreateProperties(kSceneFileFmtid);
    if (w.IsPropertiesFailed())
        return false;
    const CProjectSettings::ObjectCounts counts =
        m_Project->CountObjects(context.onlyUsedResources, this);
    w.UpdateResult(w.WriteInt("signature", kSceneFileSignature));
    w.UpdateResult(w.WriteInt("IsComplete", 1));
    w.UpdateResult(w.WriteUInt("TotalObjectsCount", counts.total));
    w.UpdateResult(w.WriteUInt("ObjectInScenes", counts.objects));
    w.UpdateResult(w.WriteUInt("ResourceObjects", counts.resources));

    CStorageWriter sceneStorage = root.CreateStorage("Scene");
    if (sceneStorage.IsFailed() || !SaveSceneStorage(sceneStorage, &context)) {
        QC_LOG_ERROR("Scene saving fail: %s", GetTitle().c_str());
        w.CloseProperties();
        return false;
    }
    sceneStorage.Close();

    CStorageWriter libraryStorage = root.CreateStorage("ObjectLibrary");
    if (!libraryStorage.IsFailed() && m_Project->GetLibrary()) {
        if (context.progress) {
            context.progress->SetPos(0);
            context.progress->SetRange(int(counts.resources));
        }
        m_Project->GetLibrary()->MarkResourcesToSave(this);
        if (!m_Project->GetLibrary()->SaveLibrary(libraryStorage, m_Project->GetFilePath(), context,
                                                  false)) {
            QC_LOG_ERROR("Scene Library saving fail");
            w.CloseProperties();
            return false;
        }
    }
    libraryStorage.Close();
    const bool result = w.GetResult();
    w.CloseProperties();
    return result;
}

bool CScene::SaveScene(const std::string& path, ProjectSaveContext* given) {
    ProjectSaveContext local;
    ProjectSaveContext& context = given ? *given : local;
    const std::string side = SavingSidePath(path);
    ::unlink(side.c_str());
    const bool recordStreams = base::GetAppParameterInt("SaveInUnixCompatibleMode", 0) != 0;
    CStorageWriter root = CStorageWriter::CreateFileStorage(side, true, recordStreams);
    if (root.IsFailed())
        return false;
    bool result = WriteSceneFile(root, context);
    result = root.Commit() && result;
    root.Close();
    // The scene file is replaced only by a completely written one.
    if (result)
        result = ::rename(side.c_str(), path.c_str()) == 0;
    if (!result)
        ::unlink(side.c_str());
    return result;
}

} // namespace qc::project
