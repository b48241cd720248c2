#pragma once
// The project's settings: everything a project file stores at its top level (identity and
// versions, folders, metadata, thumbnail, password hash, output and audio format, the ordered
// scenes, the remembered object defaults), and the reading and writing of the root section with
// every sub-storage directly below the root storage.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/refcount/BaseUnknown.h"
#include "base/xmp/ProjectMetaTags.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/project/ProjectContexts.h"
#include "model/project/ProjectServices.h"
#include "model/project/StoredParts.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/PropertyBag.h"

class CDiagramClipboardHandler;

namespace qc::keyed {
class Field;
}

namespace qc::project {

// The format id of the project's root section.
constexpr FMTID kProjectSettingsFmtid{
    0xBB419701, 0x82F8, 0x419C, {0xBD, 0x16, 0xC3, 0x87, 0x3F, 0xD9, 0x51, 0xE0}};
constexpr std::int32_t kProjectSignature = std::int32_t(0xF448D147u);
// The version this program writes.
constexpr const char* kProjectAppVersion = "10,2,3,680";
// Largest number of entries of a stored list kept only as keys (the older transitions pool) that an
// open walks by index; lists kept as sub-storages are bounded by the sub-storages present.
constexpr std::int32_t kMaxStoredListEntries = 100000;
// The ranges stored numbers of projects and scenes are brought into as they are read, before any
// arithmetic: sizes in pixels, frames per second, samples per second, channels, the transparency
// level in percent and a scene's length in frames (24 hours at 120 frames per second).
constexpr std::int32_t kMaxStoredFrameSize = 16384;
constexpr double kMaxStoredFrameRate = 1000.0;
constexpr std::uint32_t kMaxStoredSampleRate = 768000;
constexpr std::int32_t kMaxStoredChannels = 32;
constexpr std::int32_t kMaxStoredLevel = 100;
constexpr std::int32_t kMaxSceneDuration = 24 * 3600 * 120;
// The most scenes a stored project may hold: an open of a file with more scene sub-storages
// fails before any scene is made.
constexpr std::size_t kMaxProjectScenes = 1000;

// "10,2,3,680" -> 0x000A0002000302A8: up to four comma-separated parts, 16 bits each, first part
// highest; missing parts are 0.
std::uint64_t ParseProjectVersion(const std::string& text);

// The proxy folder as stored: a path inside the data folder (compared without regard to case) is
// stored as "%AppDataPath%\" followed by the rest; on reading the placeholder becomes the data
// folder again.
std::string AbbreviateAppDataPath(const std::string& path, const std::string& dataFolder);
std::string ExpandAppDataPath(const std::string& stored, const std::string& dataFolder);

// Whether the text has the form of a GUID without braces: 8-4-4-4-12 hexadecimal digits.
bool IsGuidShaped(const std::string& text);

// Whether the root storage holds a completely saved project: its root section opens, "signature"
// matches and "IsComplete" (missing counts as 0) is non-zero. uid receives "ProjectUID".
bool ReadProjectHeader(CStorageReader& root, std::string* uid);

class CProjectSettings : public MyMem::IBaseUnknown, public IProject {
public:
    explicit CProjectSettings(CDiagramClipboardHandler* clipboard);
    ~CProjectSettings() override;
    CProjectSettings(const CProjectSettings&) = delete;
    CProjectSettings& operator=(const CProjectSettings&) = delete;

    // Resets the settings of a new project; with pickFileName a free "Project %i.vproj" in the
    // projects folder is chosen.
    virtual void InitDefaults(bool pickFileName);
    virtual bool IsModified() const;
    virtual void SetModified(bool modified) { m_Modified = modified; }
    // The project's own modified flag, without its scenes and library.
    bool GetModifiedFlag() const { return m_Modified; }

    // Reads the root section and every sub-storage below it; isComplete (when given) receives
    // "IsComplete" (1 when missing).
    bool OpenProject(CStorageReader& root, int* isComplete, ProjectLoadContext& context);
    bool SaveProject(CStorageWriter& root, const std::string& filePath,
                     ProjectSaveContext& context);
    // Fonts that came back: re-enumerates the families and lets the waiting text objects retry.
    void RecoverProjectFonts(ProjectLoadContext& context);

    struct ObjectCounts {
        std::uint32_t objects = 0;
        std::uint32_t resources = 0;
        std::uint32_t total = 0;
    };
    // The counts as the project and the scene files store them.
    static std::vector<keyed::Field> CountFields(ObjectCounts& counts);
    // scene null: all scenes.
    ObjectCounts CountObjects(bool onlyUsedResources, IProjectScene* scene) const;
    int NextObjectID() { return ++m_ObjectIDCounter; }
    void UpdateAudioFormat();
    // Every scene's objects drop their waveforms (the project refreshes the visible ones).
    virtual void RefreshWaveforms() {}

    // ---- Setters: each stores the value and marks the project modified where it says.
    void SetChannels(int channels);            // then the audio format and the waveforms
    void SetFrequency(int frequency);          // then the audio format and the waveforms
    void SetFrameRate(double rate);            // no rescaling (CProject::ChangeFrameRate does that)
    void SetResolution(int width, int height); // no rescaling (CProject::ChangeResolution)
    void SetDevice(int device);                // marks only a change
    void SetPreviewQuality(int quality);       // marks only a change
    // Marks only a different text (case counts); the folder stops being the default one.
    void SetVideoFolder(const std::string& folder);
    void SetAuthor(std::string text) { Store(m_Meta.author, std::move(text)); }
    void SetPublisher(std::string text) { Store(m_Meta.publisher, std::move(text)); }
    void SetCopyright(std::string text) { Store(m_Meta.copyright, std::move(text)); }
    void SetDescription(std::string text) { Store(m_Meta.description, std::move(text)); }
    void SetKeywords(std::string text) { Store(m_Meta.keywords, std::move(text)); }
    void SetTitle(std::string text) { Store(m_Meta.title, std::move(text)); }
    // "Date": seconds since 1970.
    void SetCreationDate(std::int64_t time) { Store(m_Meta.creationTime, time); }
    void SetSaveDate(bool save) { Store(m_Meta.useProjectDate, save); }
    void SetProjectType(std::int32_t type) { Store(m_Values.projectType, type); }
    void SetAudioVolume(double volume) { Store(m_Values.audioVolume, volume); }
    void SetBackgroundColor(std::uint32_t color) { Store(m_Values.backgroundColor, color); }
    void SetTransparentLevel(std::int32_t level) { Store(m_Values.transparentLevel, level); }
    // The thumbnail stream (shared) with its size.
    void SetThumbnail(IStreamPtr stream, std::int32_t width, std::int32_t height);
    // The paths of the project file; neither marks the project modified.
    void SetFilePath(std::string path) { m_Meta.filePath = std::move(path); }
    void SetCloudPath(std::string path) { m_CloudPath = std::move(path); }

    // ---- IProject
    int GetNextObjectID() override { return NextObjectID(); }
    double GetFrameRate() const override { return m_Meta.frameRate; }
    int GetWidth() const override { return m_Meta.width; }
    int GetHeight() const override { return m_Meta.height; }
    std::shared_ptr<IResourceLibrary> GetResourceLibrary() const override { return m_Library; }

    // ---- Members
    const std::shared_ptr<IProjectLibrary>& GetLibrary() const { return m_Library; }
    void SetLibrary(std::shared_ptr<IProjectLibrary> library) { m_Library = std::move(library); }
    CDiagramClipboardHandler* GetClipboardHandler() const { return m_Clipboard; }
    const std::vector<SceneRef>& GetScenes() const { return m_Scenes; }
    void AddScene(SceneRef scene) { m_Scenes.push_back(std::move(scene)); }
    IProjectScene* GetCurrentScene() const { return m_CurrentScene.Get(); }
    void SetCurrentScene(SceneRef scene) { m_CurrentScene = std::move(scene); }
    const std::vector<ObjectRef>& GetObjectDefaults() const { return m_ObjectDefaults; }
    void AddObjectDefault(ObjectRef object) { m_ObjectDefaults.push_back(std::move(object)); }
    const std::deque<std::string>& GetExportStrings() const { return m_ExportStrings; }
    void SetExportStrings(std::deque<std::string> strings) { m_ExportStrings = std::move(strings); }
    // The edit lists the export window keeps with the project; never written to the file.
    const TEditLists& GetEditLists() const { return m_EditLists; }
    void SetEditLists(TEditLists lists) { m_EditLists = std::move(lists); }
    xmp::ProjectMetaTags& GetMetaTagsBlock() { return m_Meta; }
    const xmp::ProjectMetaTags& GetMetaTagsBlock() const { return m_Meta; }
    const media::Ref<media::IAudioFormat>& GetAudioFormat() const { return m_AudioFormat; }
    // The documents a build hands to the encoders: 0 metadata (re-created by every build), 1
    // spherical video and 2 stereoscopic (each created once).
    media::Ref<media::IPropertyBag>& PlaybackDocument(int index) {
        return m_Documents[std::size_t(index)];
    }
    const media::Ref<media::IPropertyBag>& PlaybackDocument(int index) const {
        return m_Documents[std::size_t(index)];
    }

    const std::string& GetFilePath() const { return m_Meta.filePath; }
    const std::string& GetCloudPath() const { return m_CloudPath; }
    const std::string& GetTitle() const { return m_Meta.title; }
    const std::string& GetProjectUID() const { return m_ProjectUID; }
    void SetProjectUID(std::string uid) { m_ProjectUID = std::move(uid); }
    const std::string& GetInitedAppVersion() const override { return m_InitedAppVersion; }
    void SetInitedAppVersion(std::string version);
    std::uint64_t GetVersionNumber() const { return m_VersionNumber; }
    int GetObjectIDCounter() const { return m_ObjectIDCounter; }
    const std::string& GetVideoFolder() const { return m_VideoFolder; }
    const std::string& GetProxyPath() const { return m_ProxyPath; }
    // Marks the project only for a different text (case counts).
    void SetProxyPath(const std::string& path);
    const std::string& GetPassword() const { return m_Password; }
    // Takes the hash of the metadata password (never the password itself; never logged).
    void SetPassword(std::string hash) {
        m_Password = std::move(hash);
        m_Modified = true;
    }
    int GetPoolVersion() const { return m_PoolVersion; }
    void SetPoolVersion(int version) { m_PoolVersion = version; }
    bool GetV1ToV2() const { return m_V1ToV2 != 0; }
    void SetV1ToV2(bool converted) { m_V1ToV2 = converted ? 1 : 0; }
    int GetChannels() const { return m_Meta.channels; }
    int GetFrequency() const { return int(m_Meta.sampleRate); }

    bool IsEditable() const { return m_Editable; }
    void SetEditable(bool editable) { m_Editable = editable; }
    bool IsCopyOpened() const { return m_CopyOpened; }
    void SetCopyOpened(bool copyOpened) { m_CopyOpened = copyOpened; }
    bool IsAuxiliary() const { return m_Auxiliary; }
    void SetAuxiliary(bool auxiliary) { m_Auxiliary = auxiliary; }

    // The process-wide counter of new projects (0 at start).
    static int GetProjectCounter();
    static void ResetProjectCounter();

    // The values of the root section that no other member holds, public for the key table.
    struct RootValues {
        std::int32_t projectType = 0;
        std::int32_t saveMeta = 1;
        std::int32_t useDefaultVideoFolder = 1;
        std::uint32_t backgroundColor = 0;
        std::int32_t transparentLevel = 100;
        std::int32_t dstDevice = 0;
        std::int32_t previewQuality = 0;
        double audioVolume = 0.0;
    };
    RootValues& Values() { return m_Values; }
    const RootValues& Values() const { return m_Values; }

protected:
    std::vector<SceneRef>& MutableScenes() { return m_Scenes; }
    std::vector<ObjectRef>& MutableObjectDefaults() { return m_ObjectDefaults; }
    SceneRef& CurrentSceneRef() { return m_CurrentScene; }
    std::string& MutableFilePath() { return m_Meta.filePath; }
    std::string& MutableCloudPath() { return m_CloudPath; }

private:
    template <class T, class V> void Store(T& member, V&& value) {
        member = std::forward<V>(value);
        m_Modified = true;
    }
    // What the root section holds beside the members: values made for the file, and values read
    // back through their own checks.
    struct StoredRootValues {
        std::string initedVersion, videoFolder, proxyPath;
        bool hasInitedVersion = false, hasVideoFolder = false;
        ObjectCounts counts;
    };
    // The root section's plain keys, in the order they are written: from "InitedAppVersion" to
    // "ExportXMP" (the thumbnail's size follows), then from "ThumbnailTitle" to "Channels".
    std::vector<keyed::Field> RootHeadFields(StoredRootValues& values);
    std::vector<keyed::Field> RootTailFields();
    bool ReadObjectDefaults(CStorageReader& root, CPropertiesReader& section);
    void WriteObjectDefaults(CStorageWriter& root, CPropertiesWriter& section);
    void InstallMissingFonts(CStorageReader& root, ProjectLoadContext& context);
    std::string DefaultProxyPath() const;

    CDiagramClipboardHandler* m_Clipboard;
    std::shared_ptr<IProjectLibrary> m_Library;
    std::unique_ptr<ITransitionsPool> m_Pool;
    media::Ref<media::IAudioFormat> m_AudioFormat;
    std::array<media::Ref<media::IPropertyBag>, 3> m_Documents;
    bool m_Editable = true;
    bool m_CopyOpened = false;
    bool m_Auxiliary = false;
    std::int32_t m_ObjectIDCounter = 0;
    bool m_Modified = false;
    std::vector<SceneRef> m_Scenes;
    std::vector<ObjectRef> m_ObjectDefaults;
    // Remembered objects of classes the factory cannot create, saved back under their class id.
    std::vector<StoredObjectDefault> m_StoredDefaults;
    std::deque<std::string> m_ExportStrings;
    TEditLists m_EditLists;
    xmp::ProjectMetaTags m_Meta{true};
    std::string m_CloudPath;
    SceneRef m_CurrentScene;
    int m_PoolVersion = 2;
    std::int32_t m_V1ToV2 = 0;
    std::string m_ProjectUID;
    std::string m_InitedAppVersion = kProjectAppVersion;
    std::uint64_t m_VersionNumber = 0x000A0002000302A8ull;
    std::string m_VideoFolder;
    std::string m_ProxyPath;
    std::string m_Password; // the hash of the metadata password, never logged
    RootValues m_Values;
};

} // namespace qc::project
