#pragma once
// The windows a build for playback or export works with, as the model sees them: the scene
// window's canvas, its player and the timeline's selection. The windows implement these; a build
// without a window is given none.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/project/ProjectContexts.h"
#include "platform/media/core/Object.h"
#include "platform/win/RefCounted.h"
#include "platform/win/WinTypes.h"

class CFileDesc;
class IFileDescProfileManager;

namespace qc::project {

class CProject;
class CScene;

// The canvas window of the scene window.
class IPlaybackCanvas {
public:
    virtual ~IPlaybackCanvas() = default;
    virtual double GetZoom() const = 0;
    virtual SIZE GetClientSize() const = 0;
    // The horizontal and vertical scroll positions, and the canvas offsets inside the window.
    virtual POINT GetScrollPosition() const = 0;
    virtual POINT GetCanvasOffset() const { return {0, 0}; }
    // 0 editing, 1 playback in another window, 2 playback in this window.
    virtual void SetPaintMode(int mode) = 0;
    virtual void Repaint() {}
};

// The timeline's selected area in frames, relative to the opened object.
class ITimelineSelection {
public:
    virtual ~ITimelineSelection() = default;
    virtual std::pair<int, int> GetSelectedArea() const = 0;
};

// The player object a play source is given to (the media layer's player).
class IPlaybackPlayer {
public:
    virtual ~IPlaybackPlayer() = default;
    // The media source (IMediaSource) to play.
    virtual void SetSource(media::Object* source) = 0;
};

// The scene window's own player: where its playback starts (frames) and the file it plays.
class IScenePlayerWindow {
public:
    virtual ~IScenePlayerWindow() = default;
    virtual int GetPlaybackStart() const = 0;
    virtual void SetPlaybackStart(int frame) = 0;
    virtual IPlaybackPlayer* GetPlayer() = 0;
    virtual void SetFileDesc(qc::TRef<CFileDesc> file) = 0;
};

// What the scene window hands to a build.
struct PlaybackViewContext {
    IPlaybackCanvas* canvas = nullptr;
    ITimelineSelection* timeline = nullptr;
    IScenePlayerWindow* sceneWindow = nullptr;
};

// The file emulator: a project (or one of its scenes) served as a media source. The model reaches
// it through this interface; the media layer registers the factory.
class IProjectFileEmulator {
public:
    virtual ~IProjectFileEmulator() = default;
    virtual void SetProject(CProject* project) = 0;
    // scene null: the project's scenes in turn.
    virtual void SetScene(CScene* scene) = 0;
    // 3 the canvas area on the surrounding colour, 4 the same clipped to the frame.
    virtual void SetBackgroundDrawingMode(int mode) = 0;
    virtual void SetPreviewQuality(int quality) = 0;
    // The `DropFramesInPlayer` setting; the emulator keeps it + 1 within 1 to 3.
    virtual void SetDropFrames(int value) = 0;
    // The visible canvas area (size and scroll position), the canvas zoom and the surrounding
    // colour.
    virtual void SetFormat(int width, int height, int x, int y, double zoom,
                           std::uint32_t colour) = 0;
    // The emulator as a media source (IMediaSource with its IMediaFile). The source keeps the
    // emulator alive: the wrapper may be released once the source is handed on.
    virtual media::Ref<media::Object> GetMediaSource() = 0;
};

class IFileEmulatorFactory {
public:
    virtual ~IFileEmulatorFactory() = default;
    // Null when no emulator can be made.
    virtual std::unique_ptr<IProjectFileEmulator> CreateFileEmulator() = 0;
};
// The program's factory (null: none, builds that need an emulator fail with result 5).
void SetFileEmulatorFactory(IFileEmulatorFactory* factory);
IFileEmulatorFactory* GetFileEmulatorFactory();

// One file of a voice-over recording: its path, its span on the scene timeline (ms) and the
// recorder's three times of it (an integer time and two double times).
struct RecordedItem {
    std::string path;
    double startMs = 0, endMs = 0;
    std::int64_t time = 0;
    double firstTime = 0, secondTime = 0;
};

class IVoiceRecorder {
public:
    virtual ~IVoiceRecorder() = default;
    // Opens the configured recording device; false when it is not found.
    virtual bool InitRecorder() = 0;
    virtual std::vector<RecordedItem> GetRecordedItems() const = 0;
};

// What the player window of a build is given.
struct PlayerWindowSetup {
    CProject* project = nullptr;
    CScene* scene = nullptr; // null: all scenes
    IPlaybackPlayer* player = nullptr;
    qc::TRef<CFileDesc> file;
    IVoiceRecorder* recorder = nullptr;
    bool recording = false;
    double startMs = 0;
    // The player keeps the timeline in step (one scene plays).
    bool followTimeline = false;
};

// The modal windows and program services a build uses (the user interface installs them).
class IPlaybackServices {
public:
    virtual ~IPlaybackServices() = default;
    // The caller's progress dialog over the parent window, showing the text.
    virtual std::unique_ptr<IProjectProgress> ShowProgress(std::intptr_t parentWindow,
                                                           const std::string& text) = 0;
    virtual std::unique_ptr<IVoiceRecorder> CreateRecorder() = 0;
    // The settings dialog with only the voice-recorder page; true when closed with OK.
    virtual bool ShowRecorderSettings() = 0;
    // The media layer's player object; null when it cannot be made.
    virtual std::unique_ptr<IPlaybackPlayer> CreatePlayer() = 0;
    // Runs the player window modally.
    virtual void RunPlayerWindow(const PlayerWindowSetup& setup) = 0;
    // The output profile manager every playback file description is created on.
    virtual IFileDescProfileManager* GetConverterEngine() = 0;
    // Closes every source file the converter engine holds.
    virtual void CloseAllConverterFiles() {}
};
void SetPlaybackServices(IPlaybackServices* services);
IPlaybackServices* GetPlaybackServices();

} // namespace qc::project
