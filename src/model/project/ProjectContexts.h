#pragma once
// The records a caller fills for one project save or one project open, handed down through every
// writer or reader below, and the interfaces of the services they carry: the caller's progress
// dialog, the cloud client and the text objects that wait for a missing font.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/refcount/BaseUnknown.h"
#include "platform/win/FontTypes.h"

namespace qc::project {

// The progress dialog of the caller (shown while a project opens or saves).
class IProjectProgress {
public:
    virtual ~IProjectProgress() = default;
    virtual void SetPos(int pos) = 0;
    virtual void SetRange(int range) = 0;
    // The share of the bar the next part fills: its base position and its step.
    virtual void SetBase(int base) = 0;
    virtual void SetStep(double step) = 0;
    virtual bool IsCancelled() const = 0;
    // Dispatches the window messages waiting for the dialog (a press of its cancel button).
    virtual void PumpMessages() {}
};

// A node of the cloud store (a file or a folder).
struct CloudNode {
    std::int64_t id = 0;
    std::string name;
};
using CloudNodePtr = std::shared_ptr<CloudNode>;

// The cloud client as the project's file operations use it. Its credentials stay inside it.
class ICloudClient {
public:
    virtual ~ICloudClient() = default;
    // The folder node id and the file name of a pseudo-path; nullopt when a folder is not found.
    virtual std::optional<std::pair<std::int64_t, std::string>>
    ResolveCloudPath(const std::string& path) = 0;
    virtual CloudNodePtr FindCloudFileByPath(const std::string& path) = 0;
    virtual CloudNodePtr CreateCloudFileByPath(const std::string& path) = 0;
    virtual bool DeleteCloudFileByPath(const std::string& path) = 0;
    virtual bool MoveCloudFileByPath(const std::string& from, const std::string& to) = 0;
    virtual void SetCurrentNode(const CloudNodePtr& node) = 0;
    virtual bool UploadContent(const std::string& localPath, const std::string& mimeType,
                               const CloudNodePtr& node) = 0;
    virtual bool DownloadCloudFile(const CloudNodePtr& node, const std::string& localPath) = 0;
    virtual bool DeleteCloudFile(const CloudNodePtr& node) = 0;
};

// A text object whose font was missing when its project opened.
class IFontWaitingObject : public MyMem::IBaseUnknown {
public:
    // Tries the font again; an object that still misses it puts itself and the font back into the
    // context (through the load context it is given).
    virtual void RecoverFont(struct ProjectLoadContext& context) = 0;
};

struct UsedFont {
    std::int64_t id = 0;
    LOGFONTW description{};
};

struct ProjectSaveContext {
    bool cloud = false;
    bool pack = false;
    bool onlyUsedResources = false;
    IProjectProgress* progress = nullptr;
    std::shared_ptr<ICloudClient> cloudClient;
    std::vector<UsedFont> usedFonts;
    bool noBackup = false;
    bool keepPath = false;
    bool keepModified = false;
    bool withProjectData = false;
};

struct MissingFont {
    std::int64_t id = 0;
    std::string name;
};

// A bit of ProjectLoadContext::sceneCreation: the scenes prepare their frames without threads of
// their own (the templates' projects, read for their objects and styles, dozens at start-up).
inline constexpr std::uint8_t kSceneCreationWithoutThreads = 0x80;

struct ProjectLoadContext {
    bool cloud = false;
    // Set: the file is read beside other programs reading it (an installed template), not
    // exclusively.
    bool sharedRead = false;
    IProjectProgress* progress = nullptr;
    std::shared_ptr<ICloudClient> cloudClient;
    // Set: only the scene with this SceneUID is taken.
    std::optional<std::string> sceneUid;
    // Handed to every scene the open creates.
    std::uint8_t sceneCreation = 0;
    // The load value the scene reader keeps for the font recovery.
    int loadValue = 0;
    // Fonts: the ids the project uses, those still missing and the text objects waiting for one.
    std::vector<std::int64_t> fontIds;
    std::vector<MissingFont> missingFonts;
    std::vector<MyMem::TRefPtr<IFontWaitingObject>> waitingTextObjects;
    bool auxiliary = false;
    bool fontsReenumerated = false;
    // Set: text objects give missing fonts the installed stand-in without listing them.
    bool replaceFonts = false;
    // Set by a reader that was cancelled in the progress dialog; the open then fails.
    bool cancelled = false;
};

} // namespace qc::project
