/*
 * Connects a project with its resource library in both directions: the project's open, save and
 * lookup calls are passed on to a CResourceLibrary, and that library can ask back for paths,
 * scenes and their objects. Opening and merging share Read, which turns the load context into
 * library options and carries font ids and a cancel back out. A save can be narrowed to one scene
 * by calling MarkResourcesToSave beforehand; SaveLibrary uses that mark up. Scenes reach the
 * library as cached views, which ViewOf makes on demand and drops once the project no longer lists
 * the scene.
 */
#include "model/project/ProjectResourceLibrary.h"

#include <algorithm>
#include <limits>

#include "base/appparams/AppParameters.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/LibraryStorage.h"
#include "model/project/MoveMapBuilder.h"
#include "model/project/ProjectSettings.h"
#include "model/project/SceneSettings.h"

namespace qc::project {

namespace {

// Larger counts are held at 4294967295; a plain cast would keep the low 32 bits and turn
// 4294967296 into 0.
std::uint32_t Clamp32(std::uint64_t n) {
    return std::uint32_t(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// The project's progress dialog as the library's reads and saves step it: one step per resource,
// a cancel seen after the dialog's messages are dispatched.
class ProgressBridge final : public library::IResourceProgress {
public:
    // progress may be null: then no step is shown and no cancel is reported.
    explicit ProgressBridge(IProjectProgress* progress) : m_Progress(progress) {}
    bool WantsText() const override { return false; }
    void SetTextThrottled(const std::string&) override {}
    bool IsCancelled() const override {
        if (!m_Progress)
            return false;
        // Pumping before asking lets a waiting click on Cancel take effect now. It also means that
        // a cancel check can run other message handlers in the middle of a read or save.
        m_Progress->PumpMessages();
        return m_Progress->IsCancelled();
    }
    // Each bridge counts from 0, so the first step shows 1 and every read or save starts its count
    // again.
    void StepIt() override {
        if (m_Progress)
            m_Progress->SetPos(++m_Position);
    }

private:
    IProjectProgress* m_Progress;
    int m_Position = 0;
};

} // namespace

// One scene of the project as the library counts its uses: the objects of its container.
class CProjectResourceLibrary::SceneView final : public library::IResourceScene {
public:
    explicit SceneView(IProjectScene* scene) : m_Scene(scene) {}
    int GetTemplateThumbnailID() const override {
        const CSceneSettings* scene = Settings();
        return scene ? scene->GetTemplateThumbnail() : -1;
    }
    int GetTemplatePreviewID() const override {
        const CSceneSettings* scene = Settings();
        return scene ? scene->GetTemplatePreview() : -1;
    }
    std::vector<CBaseObject*> GetSceneObjects() const override {
        std::vector<CBaseObject*> objects;
        const CSceneSettings* scene = Settings();
        // Empty slots are skipped, so positions in the result can differ from the container's
        // indices. A scene without a container gives an empty list.
        if (CObjectsContainer* container = scene ? scene->GetContainer() : nullptr)
            for (int i = 0; i < container->GetSize(); ++i)
                if (CBaseObject* object = container->GetObjectAt(i))
                    objects.push_back(object);
        return objects;
    }

private:
    // Scenes kept as stored (a kind the program cannot make) have no objects to count.
    const CSceneSettings* Settings() const { return dynamic_cast<const CSceneSettings*>(m_Scene); }

    // Not owned: the view does not keep its scene alive.
    IProjectScene* m_Scene;
};

// m_Project is declared ahead of m_Library and is therefore already set when Create is handed this
// object.
CProjectResourceLibrary::CProjectResourceLibrary(CProjectSettings* project)
    : m_Project(project),
      m_Library(CResourceLibrary::Create(GetApplicationProxyManager(), this, nullptr)) {}

// The library is shared and GetLibrary hands it out, so it can outlive this object.
CProjectResourceLibrary::~CProjectResourceLibrary() {
    // Resources still held elsewhere must not reach back into a project that is going away.
    m_Library->ReleaseAllResources();
}

// Gives the resource back only if this library holds it. Null and objects of another type fail the
// cast and give an empty ref, as does a resource held by a different library.
ResourceRef CProjectResourceLibrary::FindOwnResource(const IResource* resource) const {
    auto* own = dynamic_cast<CResourceObject*>(const_cast<IResource*>(resource));
    if (own && m_Library->ContainsResource(ResourceObjectRef(own)))
        return ResourceRef(own);
    return {};
}

// The library may answer with an equal item it already holds, so callers must go on with the
// returned ref, not the one they passed. Comparing pointers tells the cases apart: addedNew is
// true only when the very object passed in was taken.
ResourceRef CProjectResourceLibrary::AddResource(const ResourceRef& resource, bool* addedNew) {
    *addedNew = false;
    auto* own = dynamic_cast<CResourceObject*>(resource.Get());
    if (!own)
        return {};
    ResourceObjectRef added = m_Library->AddResource(ResourceObjectRef(own), true);
    *addedNew = added.Get() == own;
    return ResourceRef(added.Get());
}

bool CProjectResourceLibrary::Read(CStorageReader& storage, ProjectLoadContext& context,
                                   bool merge) {
    ProgressBridge progress(context.progress);
    library::LibraryLoadOptions options;
    options.cloud = context.cloud;
    options.progress = &progress;
    const bool ok = m_Library->OpenLibrary(storage, options, merge);
    // Ids are copied even if the read failed. Those above the signed 64-bit maximum are dropped,
    // as the cast would make them negative, and SaveLibrary leaves out negative ids.
    for (std::uint64_t id : options.fontIds)
        if (id <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            context.fontIds.push_back(std::int64_t(id));
    // Only a failed read is asked about a cancel, so one that completed is not reported as
    // cancelled. The flag is set here but never cleared.
    if (!ok && progress.IsCancelled())
        context.cancelled = true;
    return ok;
}

bool CProjectResourceLibrary::OpenLibrary(CStorageReader& storage, ProjectLoadContext& context) {
    if (!Read(storage, context, false))
        return false;
    // The points of movement maps are measured again from their projects.
    RebuildMoveMaps(*m_Library);
    return true;
}

bool CProjectResourceLibrary::MergeLibrary(CStorageReader& storage, ProjectLoadContext& context) {
    return Read(storage, context, true);
}

ResourceRef CProjectResourceLibrary::FindResourceByStoredID(int kind, int storedId,
                                                            bool useStored) {
    // The library takes the stored id first and the kind last, the reverse of this interface; all
    // are integers, so a mix-up would still compile.
    return ResourceRef(m_Library->FindResourceByStoredID(storedId, useStored ? 1 : 0, kind).Get());
}

// Taking the marked scene also clears it, so the restriction lasts for one save, even a failing
// one. The next save without a new mark covers the whole project unless the context asks for used
// resources only.
bool CProjectResourceLibrary::SaveLibrary(CStorageWriter& storage, const std::string& filePath,
                                          ProjectSaveContext& context, bool clearModified) {
    ProgressBridge progress(context.progress);
    library::LibrarySaveOptions options;
    options.cloud = context.cloud;
    options.pack = context.pack;
    options.progress = &progress;
    // A save restricted to one scene (a scene file) holds only what that scene uses.
    IProjectScene* scene = std::exchange(m_MarkedScene, nullptr);
    options.onlyUsedResources = context.onlyUsedResources || scene;
    options.packUserFonts = base::GetAppParameterInt("PackFonts", 0) != 0;
    for (const UsedFont& font : context.usedFonts)
        if (font.id >= 0)
            options.usedFonts.push_back({std::uint64_t(font.id), font.description});
    return m_Library->SaveLibrary(filePath, storage, options, ViewOf(scene), clearModified);
}

std::uint32_t CProjectResourceLibrary::GetResourceCount() const {
    return Clamp32(m_Library->GetResourceCount(-1));
}

std::uint32_t CProjectResourceLibrary::GetAnimationFrameCount() const {
    // The library's count is signed. Without raising it to 0 first, -1 would wrap to a huge
    // unsigned value and be reported as 4294967295.
    return Clamp32(
        std::uint64_t(std::max<std::int64_t>(0, m_Library->GetAnimationFrameCount(false))));
}

// The mark stays until the next SaveLibrary or the next call here; null takes it back.
void CProjectResourceLibrary::MarkResourcesToSave(IProjectScene* scene) {
    m_MarkedScene = scene;
    m_Library->MarkResourcesToSave(true, scene ? ViewOf(scene) : nullptr);
}

std::uint32_t CProjectResourceLibrary::GetUsedResourceCount() const {
    return Clamp32(m_Library->GetUsedResourceCount(-1));
}

std::uint32_t CProjectResourceLibrary::GetUsedAnimationFrameCount() const {
    return Clamp32(
        std::uint64_t(std::max<std::int64_t>(0, m_Library->GetAnimationFrameCount(true))));
}

std::string CProjectResourceLibrary::GetProjectFilePath() const {
    return m_Project ? m_Project->GetFilePath() : std::string();
}

std::string CProjectResourceLibrary::GetProxyFolder() const {
    return m_Project ? m_Project->GetProxyPath() : std::string();
}

bool CProjectResourceLibrary::IsAuxiliary() const {
    return m_Project && m_Project->IsAuxiliary();
}

int CProjectResourceLibrary::GetSceneCount() const {
    return m_Project ? int(m_Project->GetScenes().size()) : 0;
}

library::IResourceScene* CProjectResourceLibrary::GetScene(int index) const {
    if (!m_Project || index < 0 || index >= GetSceneCount())
        return nullptr;
    return ViewOf(m_Project->GetScenes()[std::size_t(index)].Get());
}

library::IResourceScene* CProjectResourceLibrary::GetCurrentScene() const {
    return m_Project ? ViewOf(m_Project->GetCurrentScene()) : nullptr;
}

// The returned view belongs to m_Views and lasts only until a later call drops it.
library::IResourceScene* CProjectResourceLibrary::ViewOf(IProjectScene* scene) const {
    if (!scene)
        return nullptr;
    // Views of scenes the project no longer holds are released (a closed scene's view would
    // otherwise stay for the project's life).
    if (m_Project) {
        const auto& scenes = m_Project->GetScenes();
        // The requested scene is exempt, listed or not, because its view is about to be returned.
        // With three views and two scenes removed, asking for the third erases two entries and
        // keeps one.
        std::erase_if(m_Views, [&](const auto& entry) {
            return entry.first != scene &&
                   std::none_of(scenes.begin(), scenes.end(),
                                [&](const auto& held) { return held.Get() == entry.first; });
        });
    }
    // On first use the lookup itself inserts an empty pointer, which is filled below.
    std::unique_ptr<SceneView>& view = m_Views[scene];
    // A view only resolves its scene when asked, so one made for an earlier scene at the same
    // address serves the new one as well.
    if (!view)
        view = std::make_unique<SceneView>(scene);
    return view.get();
}

void InstallProjectResourceLibrary() {
    GetProjectServices().createLibrary = [](CProjectSettings* project) {
        return std::make_shared<CProjectResourceLibrary>(project);
    };
}

} // namespace qc::project
