#pragma once
// What the resource library needs of the parts of the program around it: the project and its scenes
// (for use counts, replacements and relocating files), the progress display and the cloud store of
// an open or a save, the store of thumbnail icons and the application's data folder. The project,
// the dialogs and the cloud client implement these interfaces; tests use small fakes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/Stream.h"

class CBaseObject;
namespace qc::pixel {
class CBufferedImage;
}
using qc::pixel::CBufferedImage;

namespace qc::library {

// One scene as the library sees it.
class IResourceScene {
public:
    virtual ~IResourceScene() = default;
    // The ObjectIDs of the images the scene settings keep as template thumbnail and preview (-1:
    // none).
    virtual int GetTemplateThumbnailID() const = 0;
    virtual int GetTemplatePreviewID() const = 0;
    // The objects of the scene's objects container, in index order.
    virtual std::vector<CBaseObject*> GetSceneObjects() const = 0;
};

// The project that owns a library.
class IResourceProject {
public:
    virtual ~IResourceProject() = default;
    // The project file's full path (empty for a project not saved yet).
    virtual std::string GetProjectFilePath() const = 0;
    // The project's folder for proxy files (empty: none).
    virtual std::string GetProxyFolder() const { return {}; }
    // Hidden projects that open templates and scene files.
    virtual bool IsAuxiliary() const = 0;
    virtual int GetSceneCount() const = 0;
    virtual IResourceScene* GetScene(int index) const = 0;
    virtual IResourceScene* GetCurrentScene() const = 0;
};

// The progress display of an open or a save.
class IResourceProgress {
public:
    virtual ~IResourceProgress() = default;
    // True while the display is shown and its clock has moved since its last text.
    virtual bool WantsText() const = 0;
    virtual void SetTextThrottled(const std::string& text) = 0;
    virtual bool IsCancelled() const = 0;
    // Moves the display on by one item.
    virtual void StepIt() {}
};

// Called with the bytes done and the bytes in all; returns true to stop the transfer.
using TransferProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// The cloud file store as the resources use it.
class IResourceCloudClient {
public:
    virtual ~IResourceCloudClient() = default;
    struct Node {
        std::int64_t id = 0;     // the node's id
        std::int64_t cellId = 0; // the stored content it names
        std::string name;        // the node's name as the store gives it (outside text)
    };
    virtual std::optional<Node> ResolveCloudPath(const std::string& cloudPath) = 0;
    virtual bool HasCellNode(std::int64_t cellId) = 0;
    virtual bool DownloadContent(std::int64_t cellId, const std::string& targetPath,
                                 const TransferProgress& progress) = 0;
    // Folders: the remembered folder of a resource type, the base folder, a child found by name
    // or made; 0 means none.
    virtual std::int64_t GetRememberedFolder(int type) = 0;
    virtual void RememberFolder(int type, std::int64_t folder) = 0;
    virtual std::int64_t GetBaseFolder() = 0;
    virtual std::int64_t FindFirstNode(std::int64_t parent, const std::string& name) = 0;
    virtual std::int64_t CreateCloudFolder(std::int64_t parent, const std::string& name) = 0;
    // The name itself when the folder holds no node of that name, else a numbered variant; empty
    // when none can be found.
    virtual std::string MakeFreeName(std::int64_t folder, const std::string& name) = 0;
    // A new node sharing the content of a stored cell; false when it cannot be made.
    virtual bool CopyPhisCloudFile(std::int64_t cellId, std::int64_t folder,
                                   const std::string& name) = 0;
    // Uploads and returns the new node's cell id, or nothing.
    virtual std::optional<std::int64_t> UploadCloudStream(IStream* stream, std::int64_t folder,
                                                          const std::string& name,
                                                          const TransferProgress& progress) = 0;
    virtual std::optional<std::int64_t> UploadCloudFile(const std::string& path,
                                                        std::int64_t folder,
                                                        const std::string& name,
                                                        const TransferProgress& progress) = 0;
};

// What an open of a project or scene file hands to each resource it reads.
struct ResourceLoadOptions {
    bool cloud = false; // missing media may be fetched from the cloud
    IResourceProgress* progress = nullptr;
    IResourceCloudClient* cloudClient = nullptr;
};

// What a save hands to each resource it writes.
struct ResourceSaveOptions {
    bool cloud = false; // media go to the cloud instead of into the file
    bool pack = false;  // media of file-based resources are copied into the file
    IResourceProgress* progress = nullptr;
    IResourceCloudClient* cloudClient = nullptr;
};

// The store of thumbnail icons: one id per picture, kept for the program's life.
class IResourceIconStore {
public:
    virtual ~IResourceIconStore() = default;
    // Takes the picture over (it is left empty) and returns its id (never -1).
    virtual int AddIcon(CBufferedImage& picture) = 0;
};

// The store the resources add their icons to. Until one is installed, an in-memory store that keeps
// the pictures serves.
std::shared_ptr<IResourceIconStore> GetResourceIconStore();
void SetResourceIconStore(std::shared_ptr<IResourceIconStore> store);

// The application's data folder (ends in "/"); the file cache lives below it. Until set it is the
// user's data folder of the program.
std::string GetAppDataFolder();
void SetAppDataFolder(std::string folder);

} // namespace qc::library
