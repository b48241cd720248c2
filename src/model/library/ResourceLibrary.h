#pragma once
// The store of the media a project uses: eight category lists (images, sounds, videos, animations,
// movement maps, LUTs, multicam clips, telemetry) and a ninth "Unknown" list for resources of type
// -1, an event sink that the resources pane implements, look-ups, adding with reuse of equal media,
// replacing, removing and the passes over all resources.
//
// A library is always shared-owned (Create); resources keep only a weak link to it. Operations that
// make resources take a shared handle from the library itself and raise std::bad_weak_ptr when the
// library is not shared-owned.
//
// Records of kinds the program cannot make are kept as placeholders in a list of their own: no
// look-up, count, cast or removal sees them, but their ObjectIDs stay reserved.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/library/LibraryServices.h"
#include "model/library/ResourceObject.h"
#include "model/objectbase/ModelInterfaces.h"

class CResourceLibrary;
class CStorageReader;
class CStorageWriter;
namespace qc::library {
struct LibrarySaveOptions;
struct LibraryLoadOptions;
} // namespace qc::library

// The resources pane's sink of library events.
class CResourceEventorUI {
public:
    virtual ~CResourceEventorUI() = default;
    virtual void BeginUpdate(CResourceLibrary* /*library*/) {}
    virtual void EndUpdate(CResourceLibrary* /*library*/) {}
    // Returns the row record of the resource, or null.
    virtual MyMem::TRefPtr<MyMem::IBaseUnknown>
    OnResourceAdded(CResourceLibrary* /*library*/, CResourceObject* /*resource*/, int /*flag*/) {
        return {};
    }
    virtual void OnResourceChanged(CResourceLibrary* /*library*/, CResourceObject* /*resource*/) {}
    virtual void OnResourceRemoved(CResourceLibrary* /*library*/, CResourceObject* /*resource*/) {}
    virtual bool IsReady(CResourceLibrary* /*library*/) { return false; }
};

// The application's list of the proxy files that saved projects link to. The library's save hands
// it the project's videos; the proxy manager implements it.
class IProxyManager {
public:
    virtual ~IProxyManager() = default;
    // Recounts which proxies the project's videos in use link to; true when the list changed.
    virtual bool UpdateProjectProxies(const std::string& projectPath,
                                      const std::vector<ResourceObjectRef>& videos) = 0;
    // Writes the list to the file; true when it was written.
    virtual bool SaveProxyInfo(const std::string& path) = 0;
    // A folder that holds proxy files (a project's proxy folder): only proxies inside it are
    // ever deleted.
    virtual void AddProxyFolder(const std::string& /*folder*/) {}
};

// The application's proxy manager (held by the application settings), which the libraries of
// projects are made with; null until one is set.
void SetApplicationProxyManager(IProxyManager* manager);
IProxyManager* GetApplicationProxyManager();

// Makes a resource of one kind bound to a library.
using ResourceFactory =
    std::function<ResourceObjectRef(const std::shared_ptr<CResourceLibrary>& library)>;
// The kinds register themselves here; a kind registered again replaces the earlier factory.
void RegisterResourceKind(int type, ResourceFactory factory);
void UnregisterResourceKind(int type);
bool IsResourceKindRegistered(int type);
// A new resource of the type's class: -1 a plain CResourceObject, 0 to 7 the registered kind,
// every other value the image kind. Empty when the kind is not registered.
ResourceObjectRef CreateResourceObject(int type, const std::shared_ptr<CResourceLibrary>& library);

// The resource as a kind's class when it is of that class (never a placeholder), else empty.
template <class T> MyMem::TRefPtr<T> AsResourceKind(const ResourceObjectRef& resource) {
    return MyMem::TRefPtr<T>(dynamic_cast<T*>(resource.Get()));
}

// Get-or-add result: the resource and whether it was made (or tried to be made) by the call.
struct ResourceAddResult {
    ResourceObjectRef resource;
    bool created = true;
};

class CResourceLibrary : public IResourceLibrary,
                         public std::enable_shared_from_this<CResourceLibrary> {
public:
    // The index of the "Unknown" list.
    static constexpr int kUnknownList = 8;

    static std::shared_ptr<CResourceLibrary> Create(IProxyManager* proxyManager,
                                                    qc::library::IResourceProject* project,
                                                    CResourceEventorUI* sink);
    // Prefer Create: a library that is not shared-owned cannot make resources.
    CResourceLibrary(IProxyManager* proxyManager, qc::library::IResourceProject* project,
                     CResourceEventorUI* sink);
    ~CResourceLibrary() override;
    CResourceLibrary(const CResourceLibrary&) = delete;
    CResourceLibrary& operator=(const CResourceLibrary&) = delete;

    // IResourceLibrary
    bool GetModifiedFlag() const override { return m_nModified != 0; }
    void SetModifiedFlag(bool modified) override { m_nModified = modified ? 1 : 0; }
    CResourceLibrary* GetResourceStore() override { return this; }

    // Category table: display name, caption (localised), English name (types 1 to 7 their entry,
    // -1 "Unknown", any other value entry 0).
    static std::string GetCategoryName(int type);
    static std::string GetCategoryCaption(int type);
    static std::string GetCategoryEnglishName(int type);

    qc::library::IResourceProject* GetProject() const { return m_pProject; }
    IProxyManager* GetProxyManager() const { return m_pProxyManager; }
    void SetEventor(CResourceEventorUI* sink);
    CResourceEventorUI* GetEventor() const { return m_pEventor; }
    int GetPackedFlag() const { return m_nPacked; }
    void SetPackedFlag(int packed) { m_nPacked = packed; }

    // Inserting, adding, replacing.
    void InsertResource(const ResourceObjectRef& resource);
    ResourceObjectRef AddResource(const ResourceObjectRef& resource, bool duplicateTest);
    ResourceObjectRef GetOrAddMoveMap(const std::string& path);
    ResourceObjectRef GetOrAddLUT(const std::string& path);
    ResourceObjectRef CreateEmptyLUT();
    ResourceObjectRef AddResourceFromCloud(const qc::library::ResourceLoadOptions& context,
                                           const std::string& cloudPath, int type);
    void ReplaceResource(const ResourceObjectRef& old, const ResourceObjectRef& replacement);
    // Removes an automatically created resource that no scene of the project uses (this library
    // being the project's).
    bool RemoveIfUnused(const ResourceObjectRef& resource, qc::library::IResourceProject* project);
    void AdoptSceneResources();
    void MarkResourcesToSave(bool onlyUsed, qc::library::IResourceScene* scene);
    void ClearVideoThumbnailCaches(bool releaseFrames, bool dropRequests);
    std::int64_t GetAnimationFrameCount(bool onlyUsed) const;

    // Look-ups.
    ResourceObjectRef FindResourceByID(int objectId, int type) const;
    ResourceObjectRef FindResourceByStoredID(int objectId, int useStored, int type) const;
    ResourceObjectRef FindResourceByFileName(const std::string& name, int type) const;
    ResourceObjectRef FindResourceByUID(const std::string& uid, int type) const;
    ResourceObjectRef FindResourceByRecord(const MyMem::IBaseUnknown* record, int type) const;
    ResourceObjectRef FindLUTByLUTMD5(const std::string& md5) const;
    std::uint64_t GetResourceCount(int type) const;
    ResourceObjectRef GetResourceAt(std::uint64_t index, int type) const;
    std::uint64_t GetUsedResourceCount(int type) const;
    bool HasResources(int type) const;
    bool ContainsResource(const ResourceObjectRef& resource) const;
    // A property-grid item's list of choices: one per resource, its caption and its ObjectID.
    struct Constraint {
        std::string text;
        int data = 0;
        int image = -1;
    };
    void AddResourceConstraints(std::vector<Constraint>* constraints, int type) const;
    void
    AddResourceConstraintsIf(std::vector<Constraint>* constraints, int type,
                             const std::function<bool(const ResourceObjectRef&)>& filter) const;
    int GetNextObjectID() const;

    // Adding.
    ResourceAddResult GetOrAddResource(int type, const std::string& path);
    ResourceAddResult GetOrAddResource(int type, IStream* stream, const std::string& name);
    ResourceObjectRef GetOrAddImage(const std::string& path);
    ResourceObjectRef GetOrAddAudio(const std::string& path);
    ResourceObjectRef GetOrAddVideo(const std::string& path);
    ResourceObjectRef GetOrAddTelemetry(const std::string& path);
    ResourceObjectRef GetOrAddImageFromStream(IStream* stream, const std::string& name);
    ResourceObjectRef AddTypedResource(int type, const ResourceObjectRef& resource,
                                       bool duplicateTest);
    ResourceObjectRef CreateResourceFromFile(int type, const std::string& md5,
                                             const std::string& path);
    ResourceObjectRef CreateResourceFromStream(int type, const std::string& md5, IStream* stream,
                                               const std::string& name);
    void AppendToCategory(int type, const ResourceObjectRef& resource);
    void InsertIntoCategory(int type, std::size_t index, const ResourceObjectRef& resource);

    // Removing and passes.
    void DetachResource(CResourceObject* resource);
    int RemoveResource(const ResourceObjectRef& resource);
    int RemoveResourceByID(int objectId, int type);
    int RemoveFirstUnused(int type);
    void RemoveResources(int type);
    void RemoveAllResources();
    void CountSceneUses(qc::library::IResourceScene* scene);
    int RemoveUnusedResources(int type);
    void RemoveAllUnusedResources();
    void RefreshAllResources();
    void RebuildResourceView();
    void ResetStoredObjectIDs();
    void ReleaseAllResources();

    // The stored library (LibraryStorage.h). The project path is empty for scene files and pools;
    // scene, when given, limits a save of only used resources to that scene.
    bool SaveLibrary(const std::string& projectPath, CStorageWriter& writer,
                     qc::library::LibrarySaveOptions& context, qc::library::IResourceScene* scene,
                     bool clearModified);
    bool OpenLibrary(CStorageReader& reader, qc::library::LibraryLoadOptions& context, bool merge);
    // Writes the packed fonts of the ids into the font cache folder of the name (a GUID text).
    static bool RecoverFonts(CStorageReader& reader, const std::string& name,
                             const std::vector<std::uint64_t>& ids);
    // Re-creates a stored resource of a registered kind, offering to find a medium that moved; a
    // record that opens neither way is kept as a placeholder.
    void AddResourceToLibrary(int type, CStorageReader& storage, std::string& lastFolder,
                              const qc::library::ResourceLoadOptions& options, bool merge);
    // Collects a reopened resource (merge false) or merges it with the duplicate test.
    void TakeOpenedResource(const ResourceObjectRef& resource, bool merge);

    // Placeholders of records whose kind cannot be made.
    void AddPlaceholder(const ResourceObjectRef& placeholder);
    const std::vector<ResourceObjectRef>& GetPlaceholders() const { return m_Placeholders; }

    // The list a type selects for indexing and membership: 1 to 7 their list, -1 "Unknown", any
    // other value list 0.
    static int ListIndexOf(int type);

private:
    using List = std::vector<ResourceObjectRef>;
    // Calls the visitor with the list of one category: 1 to 7 that category, any other value 0.
    void VisitCategory(int type, const std::function<void(List&)>& visitor);
    void VisitCategory(int type, const std::function<void(const List&)>& visitor) const;
    // Type -1: each of the eight categories in table order; any other value as VisitCategory.
    void ForEachCategory(int type, const std::function<void(List&)>& visitor);
    void ForEachCategory(int type, const std::function<void(const List&)>& visitor) const;
    ResourceObjectRef FindFirst(int type,
                                const std::function<bool(const CResourceObject&)>& match) const;
    int RemoveFirst(int type, const std::function<bool(const CResourceObject&)>& match);
    // The first resource of a list equal to a key (MD5 text, or the cached path when either key is
    // empty and the resource is stored as a file).
    static ResourceObjectRef
    FindEqual(const List& list, const std::string& key, const std::string& cachedPath,
              const std::function<std::string(const CResourceObject&)>& keyOf,
              const std::function<bool(const CResourceObject&)>& confirm);
    ResourceObjectRef MakeResource(int type);

    IProxyManager* m_pProxyManager = nullptr;
    CResourceEventorUI* m_pEventor = nullptr;
    qc::library::IResourceProject* m_pProject = nullptr;
    int m_nModified = 0;
    int m_nPacked = 0;
    std::array<List, 9> m_Lists;
    List m_Placeholders;
};
