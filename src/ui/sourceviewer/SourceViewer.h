#pragma once
// The source viewer beside the editor: a canvas, the source page's track strip under it, a band
// for the active page's buttons and a message area with a download offer. The source page
// (CSourcePane) previews one item at a time - a resource of the project's library, a catalogue
// template or a whole scene - by putting it into a scene of its own auxiliary preview project and
// playing that scene through the media player, which presents its frames on the viewer's canvas.
//
// Threads: everything runs on the UI thread; the player's events arrive on its threads through
// the event sink and are only posted to the page as message 1204 (0 progress, 2 end).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/library/ResourceObject.h"
#include "model/project/Project.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/Shortcuts.h"
#include "platform/window/core/TrackControl.h"
#include "settings/catalogue/EffectTemplate.h"
#include "settings/catalogue/TemplateInstances.h"
#include "ui/canvas/EditorView.h"
#include "ui/controls/Volume.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/sourceviewer/SourcePlayer.h"
#include "ui/sourceviewer/SourceViewMath.h"
#include "ui/uihelpers/EventsHelper.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {

class CJsonWriter;
class CSourceViewerPane;

// Templates and ids.
constexpr UINT kSourceViewerTemplate = 578, kSourcePageTemplate = 584;
constexpr UINT kSourceBackgroundMenu = 598;
constexpr UINT kSourceTrackId = 2359, kSourceMessageId = 2360, kSourceDownloadLinkId = 2364,
               kSourceProgressId = 1189, kSourceDownloadButtonId = 2259, kSourceCanvasId = 2010;
constexpr UINT kSourcePageButton = 2250, kSourcePlayButton = 2255, kSourceMuteButton = 2036,
               kSourceVolume = 2291, kSourceSettingsButton = 2253;
constexpr UINT WM_SOURCE_PLAYER_NOTIFY = 1204;
constexpr UINT ID_SOURCE_PAGE_SOURCES = 23121, ID_SOURCE_PAGE_MULTICAM = 23122;
constexpr UINT kMulticamPageButton = 2249, kMulticamGridButton = 2251,
               kMulticamSplitButton = 2253; // 2253..2255: video and audio, video, audio
constexpr UINT ID_SOURCE_BACKGROUND_AUTO = 35750, ID_SOURCE_BACKGROUND_TRANSPARENT = 35751,
               ID_SOURCE_BACKGROUND_CUSTOM = 35752, ID_SOURCE_BACKGROUND_MORE = 34884;
// Track heights (pixels at 96 dpi).
constexpr int kSourceTrackSmall = 52, kSourceTrackTall = 128;

// The templates pane as the viewer uses it for a download (filled by the templates pane).
class ISourceTemplates {
public:
    virtual ~ISourceTemplates() = default;
    virtual catalogue::TemplateRef FindTemplate(const std::string& name) = 0;
    // Clears the download queue, queues the name and starts the synchronisation.
    virtual void StartDownload(const std::string& name) = 0;
    // Set by the synchronisation thread when it is done.
    virtual bool IsDownloadDone() = 0;
};

// The template services the source page calls: opening a template's scene and making its
// objects for a scene of the preview (null: the catalogue's own).
class ISourceTemplateServices {
public:
    virtual ~ISourceTemplateServices() = default;
    virtual catalogue::TemplateScene LoadTemplateScene(const catalogue::CEffectTemplate& t) = 0;
    virtual catalogue::TemplateResult ApplyTemplate(const catalogue::CEffectTemplate& t,
                                                    const catalogue::TemplateScene& opened,
                                                    const catalogue::ApplyRequest& request) = 0;
};

// The multicam page as the viewer drives it (the program installs it; none: a blank page).
class ISourceMulticamPage {
public:
    virtual ~ISourceMulticamPage() = default;
    virtual void Activate(bool show) = 0;
    virtual void OnTimer() = 0;
    virtual void CheckMulticamChanged() = 0;
    virtual void OnLayoutCommand(UINT id) = 0;
    // The waveform commands 35700 (show), 35701 (hide) and 35702 of the page's settings menu.
    virtual void OnSettingsCommand(UINT id) = 0;
    virtual void Done() = 0;
    // "multicam_pane" for the automation channel.
    virtual void Describe(CJsonWriter& w) const = 0;
};

// The preview project's scenes by position.
enum SourceScene : int {
    kSceneImage = 0,
    kSceneVideo = 1,
    kSceneSound = 2,
    kSceneMulticam = 3,
    kSceneLut = 4,
    kSceneAnimation = 5,
    kSceneText = 6,
    kSceneAudioEffect = 7,
};

// Keeps the display on while a visible preview plays (the program installs the scene preview's;
// null: nothing).
void SetSourceDisplayAwake(std::function<void()> keepAwake);

// Small helpers over the model the page uses.
bool SourceResourceHasAlpha(CResourceObject* resource);
std::vector<ResourceObjectRef> SourceMulticamCameras(CResourceObject& clip);
void SetSourceParameter(CBaseObject* object, const char* key, std::int32_t value);
void SetSourceColor(CBaseObject* object, const char* key, std::uint32_t value);

// The viewer's canvas: the editor's canvas with its paper-to-client mapping open to the viewer.
class CSourceCanvas : public CEditor {
public:
    using CDiagramEditor::CanvasToClient;
};

class CSourcePane : public wk::Dialog, public CObjectsContainerEventor {
public:
    CSourcePane();
    ~CSourcePane() override;

    BOOL CreatePage(CSourceViewerPane* owner);
    BOOL OnInitDialog() override;
    void Done();

    // ---- what is previewed
    void ShowResource(const ResourceObjectRef& resource, bool force);
    void ShowTemplate(const catalogue::TemplateRef& t);
    void ShowScene(const project::SceneRef& scene, bool redraw);
    void OnResourceChanged(const ResourceObjectRef& resource);
    void CheckResource();
    void RefreshResource();
    void OnShow(bool shown);
    void Refresh();
    void ReleaseSources();
    void ResetPreview();
    void ClearPreview();
    void ShowEmpty();
    // flags: force (low byte), show (second byte).
    void PreviewResource(int flags, bool redraw);
    void PreviewTemplate(int flags);
    bool HasContent(bool resource) const { return resource ? bool(m_Resource) : bool(m_Template); }
    const ResourceObjectRef& GetResource() const { return m_Resource; }
    const catalogue::TemplateRef& GetTemplate() const { return m_Template; }
    const project::SceneRef& GetScene() const { return m_Scene; }

    // ---- messages
    void ShowMessage(const std::string& text);
    void ShowError(int n, const catalogue::TemplateRef& t);
    int GetMessageState() const { return m_nMessageState; }

    // ---- playback
    bool StartPreview(project::IProjectScene* scene, bool autoplay);
    void StopPreview(bool redraw);
    void PausePreview();
    void ResumePreview(bool fromStart, bool refresh);
    void PlayCurrent(bool autoplay);
    void PlayChosen();
    void TogglePlay();
    // Rewinds to the first frame and plays what the pane holds (a host's fresh preview).
    void PlayFromStart();
    bool IsPlaying() const { return m_bPlaying; }
    bool IsReady() const { return m_bReady; }
    ISourcePlayer* GetPlayer() const { return m_Player.get(); }
    bool HasPlayer() const { return m_bHasPlayer; }

    // ---- cursor, range and track
    int MoveCursor(int frame, bool onlyVisible);
    int StepCursor(int amount, bool byFrames, bool onlyVisible);
    void SeekTo(int frame);
    void ScheduleSeek();
    bool IsSeekPending() const { return m_bSeekPending; }
    void SetRange(int frames, int cursor);
    void SetSelection(int frames, std::optional<std::pair<int, int>> range = std::nullopt);
    void SetWorkAreaFromSelection();
    void ZoomTrack(bool in);
    void ShowWholeRange();
    void ShowTrack(bool shown);
    void SetTrackHeight(int height);
    int GetTrackHeight() const { return m_nTrackHeight; }
    wk::TrackControl& GetTrack() { return m_Track; }
    std::recursive_mutex& GetTrackMutex() { return m_TrackMutex; }
    void OnTrackNotify(UINT code);
    // The track's one row: a block of the previewed object over the length (frames), captioned with
    // the object's file name; the object's waveform is shown when asked.
    void AddTrackBlock(CBaseObject* object, int length, bool showWaveform);
    void RemoveTrackBlocks();
    int GetTrackBlockCount() const;

    // ---- transport
    void SetEnabled(bool enabled);
    void ShowTransport(bool shown);
    void EnableTransport(bool play, bool mute);
    void UpdateButtons(bool play, bool mute);
    void ToggleMute();
    void OnVolumeMoved(int level);
    void UpdateVolume();
    int GetAppliedVolume() const { return m_nAppliedVolume; }
    CVolume& GetVolumeControl() { return m_Volume; }

    // ---- background
    void ApplyBackground(project::IProjectScene* scene);
    void SetCheckerboard(bool on);
    void OnBackgroundCommand(UINT id);

    // ---- project
    project::IProjectScene* SelectScene(int index);
    void SetPreviewScene(project::IProjectScene* scene, bool redraw);
    project::IProjectScene* GetCurrentScene() const;
    double GetFrameRate() const;
    void ApplyProjectFormat(const project::CProject& source, SIZE size);
    void AttachContainer(CObjectsContainer* container);
    void UpdateEmulatorFormat();
    bool IsOpened() const { return m_bOpened; }
    bool IsLimited() const { return m_bLimited; }
    project::CProject* GetPreviewProject() const { return m_Preview.Get(); }
    project::IProjectScene* GetPlayingScene() const { return m_pPlayingScene; }

    // The preview project without "sources.vproj": four scenes (image, video, sound and spectrum,
    // empty); false (and no scenes) when a step fails.
    static bool BuildFallbackProject(project::CProject& project);
    // The preview project's path: "Templates/sources.vproj" beside the program, unless a test set
    // another (empty restores it).
    static std::string TemplateProjectPath();
    static void SetTemplateProjectPath(std::string path);

    void SetTemplateServices(ISourceTemplateServices* services) { m_pTemplateServices = services; }

    // ---- CObjectsContainerEventor: the preview containers' notifications are ignored
    void OnContainerEventEx(int, CBaseObject*, const std::vector<CBaseObject*>*,
                            std::intptr_t) override {}

    // For the automation channel: members of "source_viewer".
    void Describe(CJsonWriter& w) const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    friend class CSourceViewerPane;
    bool OpenPreviewProject();
    void InitTrack();
    void PlayFrom(int frame);
    // StartPreview's play graph, also for a pane whose sources project is closed.
    bool StartScenePlayback(project::IProjectScene* scene, bool autoplay);
    void SetSourceState(double durationMs, std::optional<std::pair<int, int>> workArea, bool show);
    bool RememberedPlay() const;
    void OnPlayerNotify(WPARAM code);
    void OnSeekTimer();
    void PauseCaching(bool pause);
    void LayoutButtons();
    CBaseObject* ObjectTitled(project::IProjectScene* scene, const std::string& title) const;
    void BuildMulticamGrid(CObjectsContainer* container, CResourceObject* clip);
    bool SkipPreview(int flags) const;
    // PreviewTemplate's steps once the template's scene is open.
    void PreviewOpenedTemplate(const catalogue::TemplateScene& opened);

    project::ProjectRef m_Preview;
    catalogue::TemplateRef m_Template;
    bool m_bOpened = false;
    bool m_bHasPlayer = false;
    bool m_bLimited = true;
    bool m_bKeepTrack = false;
    CSourceViewerPane* m_pOwner = nullptr;
    bool m_bPlaying = false;
    bool m_bTemplatePlayChosen = false, m_bTemplatePlay = false;
    bool m_bResourcePlayChosen = false, m_bResourcePlay = false;
    bool m_bScenePlayChosen = false, m_bScenePlay = false;
    wk::TrackControl m_Track;
    CXTPButtonEx m_btnSettings, m_btnPage, m_btnPlay, m_btnMute;
    int m_nMessageState = 0;
    ResourceObjectRef m_Resource;
    project::SceneRef m_Scene;
    ResourceObjectRef m_PlaceholderVideo, m_PlaceholderImage, m_PlaceholderPicture;
    bool m_bInitialising = false;
    std::unique_ptr<ISourcePlayer> m_Player;
    CEventsHolder<CSourcePane> m_Events;
    sourceview::FollowState m_Follow;
    UINT_PTR m_nSeekTimer = 0;
    std::string m_PlayIcon, m_StopIcon, m_UnmutedIcon, m_MutedIcon;
    CVolume m_Volume;
    bool m_bSeekPending = false;
    int m_nPendingFrame = 0;
    int m_nTrackHeight = 0;
    bool m_bReady = false;
    std::vector<bool> m_SavedEnables;
    bool m_bGalleryColorChosen = false;
    std::uint32_t m_GalleryColor = 0;
    std::recursive_mutex m_TrackMutex;
    std::atomic<bool> m_bCachingPaused{false};
    int m_nAppliedVolume = 0;
    bool m_bTrackShown = false;
    project::IProjectScene* m_pPlayingScene = nullptr;
    ISourceTemplateServices* m_pTemplateServices = nullptr;
    // The scene window the play graph is built for (the viewer's canvas) and its player.
    struct PlayHost;
    std::unique_ptr<PlayHost> m_PlayHost;
};

class CSourceViewerPane : public wk::Dialog {
public:
    CSourceViewerPane();
    ~CSourceViewerPane() override;

    BOOL CreatePane(wk::Wnd* parent, int mode = 0);
    BOOL OnInitDialog() override;
    void Done();

    void SetActivePage(int page);
    bool IsSourcePageActive() const { return m_nActivePage == 1; }
    bool IsSourcePageShown() const;
    bool IsDialogMode() const { return m_nMode == 2 || m_nMode == 3; }
    bool IsShowingDialogMessage() const;
    int GetMode() const { return m_nMode; }
    void SetEnabled(bool enabled, bool refresh);
    void PauseOrResume(bool pause);
    void ShowResource(const ResourceObjectRef& resource);
    void ShowSelectedResource(const std::vector<ResourceObjectRef>& resources);
    void RefreshResource();
    void ShowTemplate(const catalogue::TemplateRef& t);
    void ShowScene(const project::SceneRef& scene, bool redraw);
    void Reset();
    void HideMessage();
    void ShowDownloadControls(bool shown);
    UINT PageMenu(const RECT& screen);
    void Layout(bool forceTrack);
    // Resource selection notices (mode 0): 33333 shows, 33334 re-previews.
    void OnResourceSignal(const ResourceObjectRef& resource, int code);
    // Navigation and transport commands routed to the source page; true when used.
    bool OnNavigationCommand(UINT id);

    // The download of the template named by the last error 1, waiting in 50 ms rounds (at most
    // 101) on a timer while the window keeps painting.
    void StartTemplateDownload();
    bool IsDownloadWaiting() const { return m_nDownloadRounds >= 0; }
    int GetDownloadRounds() const { return m_nDownloadRounds; }
    void SetTemplates(ISourceTemplates* templates) { m_pTemplates = templates; }
    ISourceTemplates* GetTemplatesPane() const { return m_pTemplates; }
    const std::string& GetDownloadName() const { return m_DownloadName; }

    CSourcePane& GetSourcePage() { return m_SourcePage; }
    void SetMulticamPage(ISourceMulticamPage* page) { m_pMulticam = page; }
    ISourceMulticamPage* GetMulticamPage() const { return m_pMulticam; }
    void StartMulticamTimer(UINT ms);
    void StopMulticamTimer();
    // Checks the split button of "MulticamSplittingMode" (also after the main window's commands).
    void UpdateSplitButtons() { UpdateMulticamButtons(); }
    CEditorView& GetCanvasView() { return m_View; }
    CSourceCanvas* GetCanvas() const { return m_pCanvas; }
    editor::CEditorContext& GetEditorContext() { return m_Context; }
    wk::Static& GetMessage() { return m_Message; }
    CObjectsContainer* GetEmptyContainer() const { return m_EmptyContainer.get(); }

    // Answers once the player's position passed ms while playing (true), or when it stops
    // playing or the time runs out (false).
    void WhenPositionPasses(double ms, int timeoutMs, std::function<void(bool)> done);

    // The shortcuts again after they were changed (Esc kept for the preview toggle).
    void ReloadShortcuts() { SetupShortcuts(); }

    // "source_viewer" {window, canvas, paper, page, shows, playing, cursor, range, message} (or
    // under another key).
    void Describe(CJsonWriter& w, const char* key = "source_viewer") const;
    // The newest viewer of a dialog (modes 2 and 3) that has a window, or null.
    static CSourceViewerPane* GetDialogViewer();

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL PreTranslateMessage(wk::MSG* msg) override;

private:
    friend class CSourcePane;
    void SwitchPage(int page);
    // The "Timeline" shortcut table (223) and Esc for the preview toggle.
    void SetupShortcuts();
    void OnResizeTimer();
    void OnDownloadTick();

    editor::CEditorContext m_Context;
    CEditorView m_View;
    CSourceCanvas* m_pCanvas = nullptr;
    std::unique_ptr<CObjectsContainer> m_EmptyContainer;
    ISourceTemplates* m_pTemplates = nullptr;
    CThemedFrame<CSourcePane> m_SourcePage;
    wk::Static m_Message;
    wk::HyperLink m_DownloadLink;
    std::string m_DownloadName;
    int m_nMode = 0;
    bool m_bInitialised = false;
    int m_nActivePage = 1;
    UINT_PTR m_nResizeTimer = 0;
    wk::Progress m_Progress;
    CXTPButtonEx m_btnDownload;
    // The multicam page's band until that page is built: its page button alone (back to the
    // source page through the page menu).
    CXTPButtonEx m_btnMulticamPage;
    bool m_bCommandHandled = false;
    ISourceMulticamPage* m_pMulticam = nullptr;
    bool m_bMulticamTimer = false;
    // The multicam page's strip: what a cut replaces (video and audio, video, audio) and the grid
    // layout's menu.
    CXTPButtonEx m_btnSplit[3], m_btnGrid;
    void UpdateMulticamButtons();
    void MulticamLayoutMenu();
    wk::ShortcutManager m_Shortcuts;
    int m_nDownloadRounds = -1;
    struct PositionWaiter {
        double ms;
        std::chrono::steady_clock::time_point deadline;
        std::function<void(bool)> done;
    };
    std::vector<PositionWaiter> m_PositionWaiters;
    void CheckPositionWaiters();
};

} // namespace qc::ui
