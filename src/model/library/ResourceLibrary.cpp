/*
 * Keeps a project's media in per-type lists and brings new media in from files, cloud nodes,
 * scenes or ready-made objects. Resources are made by factories in a process-wide registry, get an
 * owner link and an ObjectID on insertion, and are then announced to the event sink. Look-ups by
 * path or MD5 come before creation, so equal media can be reused. Replacing rewires the scene
 * objects before the old entry leaves its list. The usage count on each resource is shared scratch
 * state: the saving and removal passes reset it and then recount the scenes.
 */
#include "model/library/ResourceLibrary.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include "base/digest/Hashes.h"
#include "base/langstrings/LanguageManager.h"
#include "model/library/FileCache.h"
#include "model/objectbase/BaseObject.h"
#include "platform/win/Text.h"

using qc::base::CLanguageManager;
using qc::text::EqualsNoCase;
using qc::text::Format;

using namespace qc::library;

namespace {

// One entry of the process-wide category table.
struct Category {
    std::string name;    // display name
    std::string caption; // starts as the caption key
    std::string english; // filled when the table is localised
};

// The order must match the indexes that CategoryOf works out: entries 0 to 7 go by type, and the
// last must stay at kUnknownList. The table is built on first use and changed once, by the
// localising step.
std::array<Category, 9>& Categories() {
    static std::array<Category, 9> table{{
        {"Images", "MetaInfo.ImageRes", ""},
        {"Sounds", "MetaInfo.AudioRes", ""},
        {"Videos", "MetaInfo.VideoRes", ""},
        {"Animations", "MetaInfo.AnimationRes", ""},
        {"Movement maps", "MetaInfo.MoveMapRes", ""},
        {"LUTs", "MetaInfo.LUTRes", ""},
        {"Multicam clips", "MetaInfo.MulticamRes", ""},
        {"Telemetry", "MetaInfo.TelemetryRes", ""},
        {"Unknown", "MetaInfo.UnknownRes", ""},
    }};
    return table;
}

std::once_flag g_localised;

// Once per process: the English names keep the names as built, the captions become the language
// texts of their keys. The display names stay as built until the resources pane's menu exists.
void LocaliseResourceCategories() {
    std::call_once(g_localised, [] {
        auto& table = Categories();
        for (int i = 0; i < kResourceCategoryCount; ++i) {
            table[i].english = table[i].name;
            std::string text;
            // A missing or empty translation leaves the key itself as the caption.
            if (CLanguageManager::Instance().TryGetStringByKey(table[i].caption, text) &&
                !text.empty())
                table[i].caption = text;
        }
    });
}

// Maps every int to a valid entry: 3 gives entry 3, -1 gives entry 8, and 0, 9 or -5 give entry 0.
const Category& CategoryOf(int type) {
    const int index =
        type == -1 ? CResourceLibrary::kUnknownList : (type >= 1 && type <= 7 ? type : 0);
    return Categories()[std::size_t(index)];
}

// A sink whose handlers do nothing stands in for a null one, so the library can call m_pEventor
// without testing it. It holds no state, so libraries can share it.
CResourceEventorUI& DefaultEventor() {
    static CResourceEventorUI sink;
    return sink;
}

std::mutex& KindsMutex() {
    static std::mutex mutex;
    return mutex;
}
// A function-local static is built on first call, so a kind can register during static
// initialisation whatever the order of the source files. Hold KindsMutex while using the returned
// map.
std::map<int, ResourceFactory>& Kinds() {
    static std::map<int, ResourceFactory> kinds;
    return kinds;
}

} // namespace

// ---- kinds
// ---------------------------------------------------------------------------------------

void RegisterResourceKind(int type, ResourceFactory factory) {
    std::lock_guard lock(KindsMutex());
    Kinds()[type] = std::move(factory);
}

void UnregisterResourceKind(int type) {
    std::lock_guard lock(KindsMutex());
    Kinds().erase(type);
}

bool IsResourceKindRegistered(int type) {
    std::lock_guard lock(KindsMutex());
    return Kinds().count(type) != 0;
}

ResourceObjectRef CreateResourceObject(int type, const std::shared_ptr<CResourceLibrary>& library) {
    // The plain class needs no factory, so this type works even with an empty registry.
    if (type == kResourceUnknown)
        return ResourceObjectRef::Adopt(new CResourceObject(library));
    // The factory is copied under the lock and run after it is released. The mutex is not
    // recursive, so a factory that called back into the registry under the lock would deadlock;
    // the copy also survives an unregistration by another thread.
    ResourceFactory factory;
    {
        std::lock_guard lock(KindsMutex());
        auto it = Kinds().find(type >= 1 && type <= 7 ? type : kResourceImage);
        if (it == Kinds().end())
            return {};
        factory = it->second;
    }
    return factory(library);
}

namespace {
// Not owned: whoever sets the manager must keep it alive while it is in use. The atomic makes the
// pointer exchange itself free of data races, nothing more.
std::atomic<IProxyManager*> g_proxyManager{nullptr};
} // namespace

void SetApplicationProxyManager(IProxyManager* manager) {
    g_proxyManager = manager;
}
IProxyManager* GetApplicationProxyManager() {
    return g_proxyManager;
}

// ---- life --------------------------------------------------------------------------------------

std::shared_ptr<CResourceLibrary> CResourceLibrary::Create(IProxyManager* proxyManager,
                                                           IResourceProject* project,
                                                           CResourceEventorUI* sink) {
    return std::make_shared<CResourceLibrary>(proxyManager, project, sink);
}

// The first library made in the process localises the category table; until then captions are
// still keys and the English names are empty.
CResourceLibrary::CResourceLibrary(IProxyManager* proxyManager, IResourceProject* project,
                                   CResourceEventorUI* sink)
    : m_pProxyManager(proxyManager), m_pEventor(sink ? sink : &DefaultEventor()),
      m_pProject(project) {
    LocaliseResourceCategories();
}

// By now the shared ownership has ended, so shared_from_this would raise std::bad_weak_ptr;
// nothing reached from here may make or insert resources. The Unknown list and the placeholders
// are emptied after the release pass.
CResourceLibrary::~CResourceLibrary() {
    ReleaseAllResources();
    m_Lists[kUnknownList].clear();
    m_Placeholders.clear();
}

std::string CResourceLibrary::GetCategoryName(int type) {
    return CategoryOf(type).name;
}
std::string CResourceLibrary::GetCategoryCaption(int type) {
    return CategoryOf(type).caption;
}
std::string CResourceLibrary::GetCategoryEnglishName(int type) {
    return CategoryOf(type).english;
}

void CResourceLibrary::SetEventor(CResourceEventorUI* sink) {
    m_pEventor = sink ? sink : &DefaultEventor();
}

ResourceObjectRef CResourceLibrary::MakeResource(int type) {
    // Raises std::bad_weak_ptr for a library that is not shared-owned.
    std::shared_ptr<CResourceLibrary> self = shared_from_this();
    return CreateResourceObject(type, self);
}

// ---- inserting and adding
// ------------------------------------------------------------------------

void CResourceLibrary::InsertResource(const ResourceObjectRef& resource) {
    if (!resource || resource->IsCameraClip() || resource->IsPlaceholder())
        return;
    // The owner link comes first: for a library that is not shared-owned it raises before the
    // lists or the ObjectID change.
    resource->SetOwnerWeak(shared_from_this());
    resource->m_nObjectID = GetNextObjectID();
    AppendToCategory(resource->GetObjectType(), resource);
    // The sink may return no row record, in which case the resource keeps the one it had.
    if (auto record = m_pEventor->OnResourceAdded(this, resource.Get(), 1))
        resource->SetListRecord(record);
    m_nModified = 1;
}

ResourceObjectRef CResourceLibrary::AddResource(const ResourceObjectRef& resource,
                                                bool duplicateTest) {
    if (!resource || resource->IsPlaceholder())
        return {};
    const int type = resource->GetObjectType();
    switch (type) {
    case kResourceImage:
    case kResourceAudio:
    case kResourceVideo:
        // These three kinds ask for the duplicate test whatever the caller passed; only LUTs and
        // telemetry follow the argument.
        return AddTypedResource(type, resource, true);
    case kResourceLUT:
    case kResourceTelemetry:
        return AddTypedResource(type, resource, duplicateTest);
    case kResourceAnimation:
        // A failed preparation returns an empty reference before anything is inserted. On success
        // the file name is overwritten, while movement maps and multicam clips get a stock name
        // only when theirs is empty.
        if (!resource->PrepareForLibrary())
            return {};
        resource->m_strFileName = "Animation resource";
        InsertResource(resource);
        return resource;
    case kResourceMoveMap:
    case kResourceMulticam:
        if (type == kResourceMulticam && !resource->PrepareForLibrary())
            return {};
        if (resource->m_strFileName.empty())
            resource->m_strFileName =
                type == kResourceMoveMap ? "MoveMap resource" : "Multicam resource";
        InsertResource(resource);
        return resource;
    default:
        return {};
    }
}

ResourceObjectRef CResourceLibrary::GetOrAddMoveMap(const std::string& path) {
    // Reuse goes by cached path without regard to case. Resources kept in a stream are passed
    // over, since their path does not identify a file.
    for (const ResourceObjectRef& r : m_Lists[kResourceMoveMap])
        if (!r->m_bObjectInStream && EqualsNoCase(r->m_strCachedFile, path))
            return r;
    return CreateResourceFromFile(kResourceMoveMap, {}, path);
}

ResourceObjectRef CResourceLibrary::GetOrAddLUT(const std::string& path) {
    const List& luts = m_Lists[kResourceLUT];
    // With no LUT to compare against, the file is not hashed here and an empty MD5 is handed on.
    if (!luts.empty()) {
        const std::string md5 = qc::hashes::GetFileMD5(path, false);
        for (const ResourceObjectRef& r : luts) {
            // When either MD5 is empty the two cannot be compared, so the cached path decides.
            // Otherwise equal MD5 texts match, except for neutral LUTs, which are not reused this
            // way.
            if (r->m_strMD5.empty() || md5.empty()) {
                if (!r->m_bObjectInStream && EqualsNoCase(r->m_strCachedFile, path))
                    return r;
            } else if (!r->IsNeutral() && EqualsNoCase(r->m_strMD5, md5)) {
                return r;
            }
        }
        return CreateResourceFromFile(kResourceLUT, md5, path);
    }
    return CreateResourceFromFile(kResourceLUT, {}, path);
}

ResourceObjectRef CResourceLibrary::CreateEmptyLUT() {
    ResourceObjectRef lut = MakeResource(kResourceLUT);
    if (!lut)
        return {};
    lut->m_strMD5 = kEmptyLutMD5;
    lut->m_bEmptyLUT = 1;
    // Takes the lowest free number: with "Empty lut 1.cube" and "Empty lut 3.cube" present, the
    // new one becomes "Empty lut 2.cube".
    for (int n = 1;; ++n) {
        const std::string candidate = Format("%s %d.cube", "Empty lut", n);
        if (!FindFirst(kResourceLUT, [&](const CResourceObject& r) {
                return EqualsNoCase(r.m_strFileName, candidate);
            })) {
            lut->m_strFileName = candidate;
            break;
        }
    }
    lut->AssignNeutralLUT();
    // Every empty LUT carries the same kEmptyLutMD5, so the duplicate test is switched off to let
    // several of them exist side by side.
    return AddTypedResource(kResourceLUT, lut, false);
}

ResourceObjectRef CResourceLibrary::AddResourceFromCloud(const ResourceLoadOptions& context,
                                                         const std::string& cloudPath, int type) {
    IResourceCloudClient* cloud = context.cloudClient;
    if (!cloud)
        return {};
    const auto node = cloud->ResolveCloudPath(cloudPath);
    if (!node || !node->cellId)
        return {};
    const std::string text =
        ProgressTextWithName(node->name, "Net.DownloadingProgress", "Downloading %.0f%%");
    if (context.progress)
        context.progress->SetTextThrottled(text);
    const std::string folder = GetFileCacheFolder(true);
    if (folder.empty())
        return {};
    // The node's name is remote text: only a plain file name is used, inside the cache.
    auto downloaded = CResourceObject::DownloadCloudMedia(text, node->name, node->cellId, folder,
                                                          nullptr, context);
    if (!downloaded)
        return {};
    // The MD5 of the content picks the cache folder, so the path depends on what was downloaded
    // and not only on the node's name.
    const std::string md5 = CResourceObject::GetFileMD5ForType(type, *downloaded);
    const auto md5Folder = GetMediaCacheFolder(md5, true);
    const auto name = GetFileNameWithExtension(*downloaded);
    std::error_code ec;
    if (!md5Folder || !name) {
        std::filesystem::remove(*downloaded, ec);
        return {};
    }
    const std::string target = *md5Folder + *name;
    // A file already at the target is kept and the fresh download is dropped. After a successful
    // rename the remove below finds nothing, and the error code keeps either call from throwing.
    if (!PathFileExists(target))
        std::filesystem::rename(*downloaded, target, ec);
    std::filesystem::remove(*downloaded, ec);
    ResourceAddResult added = GetOrAddResource(type, target);
    // No new resource came of the file, so the cached copy may be surplus. It is deleted only if
    // neither the resource found nor one in the eight categories has it as its cached file.
    if (!added.resource || !added.created) {
        // A file that another resource holds open stays; Linux removes only the name.
        bool inUse = false;
        ForEachCategory(-1, [&](const List& list) {
            for (const ResourceObjectRef& r : list)
                inUse = inUse || (r != added.resource && r->m_strCachedFile == target);
        });
        if (!inUse && !(added.resource && added.resource->m_strCachedFile == target))
            std::filesystem::remove(target, ec);
    }
    // A resource that already has a cloud id keeps it, even when found through another node.
    if (added.resource && added.resource->m_nCloudID == 0)
        added.resource->m_nCloudID = node->cellId;
    return added.resource;
}

// Puts the replacement in the old resource's place, both in the scenes and in the list. An empty
// replacement clears the objects' slots and just removes the old resource; an empty old one
// changes nothing.
void CResourceLibrary::ReplaceResource(const ResourceObjectRef& old,
                                       const ResourceObjectRef& replacement) {
    if (m_pProject) {
        for (int s = 0; s < m_pProject->GetSceneCount(); ++s) {
            IResourceScene* scene = m_pProject->GetScene(s);
            if (!scene)
                continue;
            for (CBaseObject* object : scene->GetSceneObjects()) {
                for (int k = 0; k < object->GetResourceCount(); ++k) {
                    if (object->GetResource(k).Get() != old.Get() || !old)
                        continue;
                    // The waveforms are invalidated while the old resource is still set; the
                    // source is reopened and the cache dropped once the new one is in the slot.
                    object->InvalidateWaveforms(0);
                    object->SetResource(k, ResourceRef(replacement));
                    object->ReOpenSourceFile(1);
                    object->InvalidateCache();
                }
            }
        }
    }
    if (!old)
        return;
    m_nModified = 1;
    // The row record, ObjectID and UID are read before the removal and handed to the replacement,
    // so whatever refers to the resource by them now finds the new one.
    auto record = old->GetListRecord();
    const int objectId = old->m_nObjectID;
    const std::string uid = old->GetResourceUID();
    old->SetListRecord({});
    const int index = RemoveResource(old);
    if (!replacement)
        return;
    replacement->SetListRecord(record);
    replacement->m_nObjectID = objectId;
    replacement->SetResourceUID(uid);
    // The replacement takes the old list position, or the front when the removal reported -1. A
    // replacement of unknown type goes into no category list.
    if (replacement->GetObjectType() != kResourceUnknown)
        InsertIntoCategory(replacement->GetObjectType(), index == -1 ? 0 : std::size_t(index),
                           replacement);
    m_pEventor->OnResourceChanged(this, replacement.Get());
}

bool CResourceLibrary::RemoveIfUnused(const ResourceObjectRef& resource,
                                      IResourceProject* project) {
    if (!resource || !resource->IsAutoRemovable())
        return false;
    // The count is cleared so that only uses found by this pass matter. Other resources' counts
    // are not cleared here, so do not read them as fresh afterwards. With a null project nothing
    // is counted and the resource is removed.
    resource->m_nUsageCount = 0;
    if (project)
        for (int s = 0; s < project->GetSceneCount(); ++s)
            CountSceneUses(project->GetScene(s));
    if (resource->m_nUsageCount != 0)
        return false;
    RemoveResource(resource);
    return true;
}

void CResourceLibrary::AdoptSceneResources() {
    IResourceScene* scene = m_pProject ? m_pProject->GetCurrentScene() : nullptr;
    if (!scene)
        return;
    // The early return stands before this call, so BeginUpdate is not left without its EndUpdate.
    m_pEventor->BeginUpdate(this);
    for (CBaseObject* object : scene->GetSceneObjects()) {
        for (int k = 0; k < object->GetResourceCount(); ++k) {
            ResourceRef used = object->GetResource(k);
            auto* resource = dynamic_cast<CResourceObject*>(used.Get());
            // The membership test runs for each slot, so a resource used by several objects is
            // inserted once. The cast skips empty slots and resources of other classes.
            if (resource && !ContainsResource(ResourceObjectRef(resource)))
                InsertResource(ResourceObjectRef(resource));
        }
    }
    m_pEventor->EndUpdate(this);
}

// Marks through the usage count: 1 on everything when all is to be saved, otherwise 0 followed by
// a count over the given scene, or over all scenes when it is null. Resources in the Unknown list
// are not touched.
void CResourceLibrary::MarkResourcesToSave(bool onlyUsed, IResourceScene* scene) {
    ForEachCategory(-1, [&](List& list) {
        for (ResourceObjectRef& r : list)
            r->m_nUsageCount = onlyUsed ? 0 : 1;
    });
    if (!onlyUsed || !m_pProject)
        return;
    if (scene) {
        CountSceneUses(scene);
        return;
    }
    for (int s = 0; s < m_pProject->GetSceneCount(); ++s)
        CountSceneUses(m_pProject->GetScene(s));
}

void CResourceLibrary::ClearVideoThumbnailCaches(bool releaseFrames, bool dropRequests) {
    for (ResourceObjectRef& r : m_Lists[kResourceVideo])
        r->ClearTimelineThumbnails(releaseFrames, dropRequests);
}

// With onlyUsed set, the result depends on the usage counts left by an earlier pass, so run one
// such as MarkResourcesToSave first. Two animations of 10 and 20 frames, only the first used, give
// 10.
std::int64_t CResourceLibrary::GetAnimationFrameCount(bool onlyUsed) const {
    std::int64_t count = 0;
    for (const ResourceObjectRef& r : m_Lists[kResourceAnimation])
        if (!onlyUsed || r->m_nUsageCount != 0)
            count += r->GetFrameCount();
    return count;
}

void CResourceLibrary::AddPlaceholder(const ResourceObjectRef& placeholder) {
    if (placeholder)
        m_Placeholders.push_back(placeholder);
}
