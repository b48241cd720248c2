#pragma once
// The open project: its settings plus what only a live project has (file and cloud paths, the time
// of the last save) and the two file operations. Saving replaces the project file only by a file
// that was written completely, marked complete and read back:
//   - the project is written into the side file ".<name>.saving" beside it, marked complete in a
//     second pass and checked in a third, up to three attempts;
//   - the previous file then becomes "<file>.bak" through a hard link (a copy where links are
//     refused), so the file itself never disappears;
//   - only then is the side file renamed over the project file and the folder flushed.
// A failed save removes the side file and leaves the file and its backup as they were. Cloud
// projects are written to a private temporary file, uploaded under a temporary name and only then
// rotated into place.
//
// Owns: its settings, its scenes (one reference each; a scene owns its objects container) and its
// resource library. Undo: the project keeps no undo stack; each scene's container keeps the undo
// of its objects. A change of resolution keeps the first size and the objects' rectangles, so
// that further changes scale from them and not from rounded values, until
// DropResolutionSnapshot. Results: OpenProject is true when the file was read (a false open may
// leave part of it read); SaveProject is true when the file on disk is the new one, and on false
// the file on disk is as it was.

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/filedesc/FileDesc.h"
#include "model/params/GridItem.h"
#include "model/project/PlaybackHosts.h"
#include "model/project/ProjectSettings.h"
#include "model/project/Scene.h"

namespace qc::project {

// The steps of a save at which a test can fail the step or stop the process.
enum class SaveStep {
    CreateStorage,   // before the side file is created
    WriteSettings,   // the project is written (failing it fails the writer)
    CloseWritten,    // after the written side file was closed
    ReopenForUpdate, // before each open that marks the file complete
    WriteComplete,   // "IsComplete" 1 is written (failing it fails the write)
    ReopenForCheck,  // before each read-only open that checks the file
    Check,           // the check of the written file (failing it fails the check)
    Backup,          // before the backup link is made
    Rename,          // before the side file replaces the project file
    Upload,          // cloud: before the upload (failing it fails the upload)
    Rotate,          // cloud: before the uploaded node takes the project's name
};
// Returns false to fail the step. Null: no hook.
using SaveStepHook = std::function<bool(SaveStep step, const std::string& path)>;
void SetSaveStepHook(SaveStepHook hook);

// "\\.\zarnik_cloud\<folder node id>\<name>" and its parts.
bool IsCloudPath(const std::string& path);
std::string MakeCloudPath(std::int64_t folderId, const std::string& name);

// The side file a save of the path writes before it replaces the path.
std::string SavingSidePath(const std::string& path);

// Whether memory is below the program's relief threshold (the lowest of its memory thresholds).
bool IsMemoryStillLow();

// Over a table of {label, value} rows ended by a null label: the index of the last row, counted
// from row 1, whose value does not exceed the value; 0 when row 1 already exceeds it.
struct RateRow {
    const char* label;
    int value;
};
int FindRateRow(const RateRow* table, int value);

class CProject : public CProjectSettings {
public:
    // library empty: a new stand-in library (the library part installs its own factory).
    CProject(std::shared_ptr<IProjectLibrary> library, CDiagramClipboardHandler* clipboard,
             bool pickFileName);
    static MyMem::TRefPtr<CProject> Create(std::shared_ptr<IProjectLibrary> library,
                                           CDiagramClipboardHandler* clipboard, bool pickFileName);
    static MyMem::TRefPtr<CProject> CreateNew(CDiagramClipboardHandler* clipboard,
                                              bool pickFileName);

    void InitDefaults(bool pickFileName) override;

    bool OpenProject(const std::string& path, int* isComplete, ProjectLoadContext& context);
    bool SaveProject(const std::string& path, ProjectSaveContext& context);
    using CProjectSettings::OpenProject;
    using CProjectSettings::SaveProject;

    // For a project with a local file that is not auxiliary: last save time and the file's
    // last-access time become now.
    void TouchLastAccess();
    bool HasFilePath() const { return m_HasFilePath; }
    bool IsCloudProject() const { return m_HasCloudPath; }
    std::time_t GetLastSaveTime() const { return m_LastSaveTime; }
    void SetLastSaveTime(std::time_t time) { m_LastSaveTime = time; }
    int GetProjectKind() const { return m_ProjectKind; }
    void SetProjectKind(int kind) { m_ProjectKind = kind; }

    // The export meta tags: the project's block with the per-export choices applied.
    void GetMetaTags(xmp::ProjectMetaTags& tags) const;
    void ReleaseMediaCaches(bool byDistance);
    void ResetVideoSources();
    void ClearScenesChangedFlags();

    // ---- Scene list (ProjectScenes.cpp). Scenes are handed out with a reference of their own.
    SceneRef GetScene(int index) const;
    // SceneUID compared without regard to case.
    SceneRef FindSceneByUID(const std::string& uid) const;
    // SceneUID compared with regard to case; -1 when none.
    int FindSceneIndex(const std::string& uid, SceneRef* scene = nullptr) const;
    // Unless heldOnly, the first scene when none is current.
    SceneRef GetCurrentScene(bool heldOnly) const;
    using CProjectSettings::GetCurrentScene;
    // A scene of another project (or none) leaves no scene current.
    void SetCurrentScene(IProjectScene* scene);
    // scene null: a new scene of the project's size and default length. Either way the scene gets
    // the first free title "Scene N" counting from the number of scenes, and joins the list.
    SceneRef AddScene(const SceneHandle& scene);
    SceneRef AddNewScene() { return AddScene(SceneHandle{}); }
    // The application's transitions project, or none when the pool version is 1.
    CProject* GetTransitionsProject() const;
    using CProjectSettings::AddScene;
    void RemoveScene(IProjectScene* scene);
    void RemoveAllScenes();
    void MoveSceneUp(IProjectScene* scene);
    void MoveSceneDown(IProjectScene* scene);

    // ---- Project-wide changes
    // rateKey: frames per second x 1001. False when the user declined.
    bool ChangeFrameRate(int rateKey, bool doNotAsk, bool rescaleObjects);
    void ScaleSceneTiming(CScene& scene, double ratio, double newRate, double oldRate);
    // oldSize (when given) replaces the project's size as the size changed from, and is cleared.
    // False when the user declined.
    bool ChangeResolution(SIZE* oldSize, SIZE newSize, double shiftX, double shiftY, bool doNotAsk);
    void DropResolutionSnapshot();
    // Lets the objects that follow an audio or video object (and every duplicate object) know that
    // it changed. scene null: only the duplicates.
    void NotifyDependentObjects(IProjectScene* scene, CBaseObject* changed);
    void RefreshWaveforms() override;
    // With `UseDefaultObjectSettings` on: remembers a copy of the object's settings per class, and
    // gives a new object the remembered settings of its class.
    void RememberObjectDefaults(CBaseObject* object);
    void ApplyObjectDefaults(CBaseObject* object);
    bool HasResolutionSnapshot() const { return m_Snapshot.taken; }

    // ---- Playback and export (ProjectBuild.cpp)
    // Build modes.
    enum BuildMode : int {
        kBuildExport = 0,
        kBuildScenePreview = 1,
        kBuildCurrentScene = 3,
        kBuildWholeProject = 4,
        kBuildVoiceOver = 5,
        kBuildExportScene = 7,
    };
    // Build results.
    enum BuildResult : int {
        kBuildDone = 0,
        kBuildCancelled = 1, // left without an error to report
        kBuildRecordingCancelled = 2,
        kBuildNoScene = 3,
        kBuildNoConverter = 4,
        kBuildNoPlayer = 5,
    };
    // Switches the scenes of the mode into play mode and hands the project on: to the scene
    // window's player (1) or to a modal player window. An export build leaves the built project
    // (or current scene) for the caller to attach to its export window. parentWindow 0: no
    // progress dialog.
    int BuildProject(int mode, const PlaybackViewContext* view, std::intptr_t parentWindow);
    struct PlaySource {
        qc::TRef<CFileDesc> file;
        int error = 0;
    };
    // The play source of the current scene (or the project) for a player: the emulator, or with
    // `SceneAreaPlay` and a timeline selection a range player over it.
    PlaySource InitPlayMode(bool withSceneWindow, const PlaybackViewContext* view,
                            IPlaybackPlayer* player);
    int InitSceneWindowPlayMode(const PlaybackViewContext* view);
    // Leaves play mode after a build of the mode.
    void ReloadChangedResources(int mode, const PlaybackViewContext* view);

    struct RecordedTake {
        std::string path;
        double startMs = 0, endMs = 0;
        double cutStartMs = 0, cutEndMs = 0;
    };
    const std::vector<RecordedTake>& GetRecordedTakes() const { return m_RecordedTakes; }
    void SetRecordedTakes(std::vector<RecordedTake> takes) { m_RecordedTakes = std::move(takes); }
    std::vector<std::pair<std::string, std::string>>& PendingResourceChanges() {
        return m_PendingResourceChanges;
    }
    std::uint64_t GetUsedFeatures() const { return m_UsedFeatures; }

    // A new auxiliary project of one scene holding a copy of the first scene's first object, when
    // that object is a transition's content (kind bit 0x2), with its resources copied into the new
    // library; null otherwise or when the copy cannot be inserted.
    MyMem::TRefPtr<CProject> CloneTransitionProject() const;

    // ---- The properties window's item states, by content key (kept while the project is open,
    // never saved): the top row and, per grid item in depth-first order, whether it was expanded
    // and selected, matched by the item's path.
    struct PropertiesItemState {
        int expanded = 0;
        int selected = 0;
        std::string path;
    };
    struct PropertiesListState {
        int topIndex = 0;
        std::vector<PropertiesItemState> items;
    };
    std::map<int, PropertiesListState>& GetPropertiesListStates() { return m_PropertiesStates; }

    // ---- The project's page of the properties window (ProjectGrid.cpp)
    // The rows the page keeps until the next fill, in the order they are made.
    struct PropertyItems {
        GridItemRef category, audioCategory;
        GridItemRef filePath, proxyPath, title, author, publisher, copyright, creationDate,
            description, saveMeta, moreMeta, password, removePassword, device, sceneSize, width,
            height, frameRate, backgroundColor, opacity, channels, frequency, audioVolume;
    };
    void FillPropertyGrid(IGrid* grid);
    void OnPropertyChanged(PropertyChangeNotice& notice);
    // The scene-size, frame-rate, frequency and channel choices of the device item's device.
    void FillDeviceLists();
    // The first preset of the device equal to the width and height items, else the last one.
    void SelectResolutionPreset();
    void ClearPropertyItems();
    const PropertyItems& GetPropertyItems() const { return m_PropertyItems; }

private:
    struct ObjectRect {
        ObjectRef object;
        CRectD rect;
    };
    struct SceneRects {
        SceneHandle scene;
        std::vector<ObjectRect> objects;
    };
    struct ResolutionSnapshot {
        bool taken = false;
        SIZE size{};
        std::vector<SceneRects> scenes;
    } m_Snapshot;

    bool SaveLocal(const std::string& path, ProjectSaveContext& context, bool backupDue);
    bool WriteVerified(const std::string& side, const std::string& path,
                       ProjectSaveContext& context);
    bool SaveToCloud(const std::string& path, ProjectSaveContext& context, bool backupDue);
    void AfterSave(const std::string& local, const std::string& cloudPath,
                   const ProjectSaveContext& context);

    std::vector<RecordedTake> m_RecordedTakes;
    std::vector<std::pair<std::string, std::string>> m_PendingResourceChanges;
    std::uint64_t m_UsedFeatures = 0;
    int m_ProjectKind = 0;
    std::time_t m_LastSaveTime = 0;
    bool m_HasFilePath = false;
    bool m_HasCloudPath = false;
    std::map<int, PropertiesListState> m_PropertiesStates;
    PropertyItems m_PropertyItems;
    void UpdatePasswordItems();
    void ApplyDeviceChange(int device);
};
using ProjectRef = MyMem::TRefPtr<CProject>;

// A project that only serves as a container (templates, scene files, previews).
ProjectRef CreateAuxiliaryProject(CDiagramClipboardHandler* clipboard);
// Opens the file read-only: whether it is a complete project, with its "ProjectUID".
bool ReadProjectFileHeader(const std::string& path, std::string* uid);
// The "ProjectUID" of a project file, read without opening the project (complete or not); false
// when the file is not a project or holds no UID.
bool ReadProjectUID(const std::string& path, std::string& uid);

} // namespace qc::project
