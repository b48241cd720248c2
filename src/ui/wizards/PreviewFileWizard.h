#pragma once
// The file wizards' preview page: a video window, a position slider, a time text and a transport
// bar playing one range of a scene through a media player of its own. The scene is never handed
// to the player as it is: the project is served by a file emulator that renders that scene alone,
// and the page keeps playback inside the range it shows (the leading and trailing cuts).
//
// With an owner (the file wizard) the page also offers navigation among the wizard's objects, a
// play-all mode, repeat, loop, mute and the download of a missing template, and reports the played
// frame to the owner's frame line. Without one it is a plain player.
//
// `CPreviewFileWizardBG` is the templates dialog's reduced twin on the same template: no owner,
// one loop flag given by each preview, no play mode, and a preview that opens paused.
//
// Threads: everything runs on the UI thread; the player's events only post message 1204.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/media/core/Player.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "settings/catalogue/EffectTemplate.h"
#include "ui/controls/SliderEx3.h"
#include "ui/controls/Volume.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/uihelpers/EventsHelper.h"

namespace qc::ui {

class CCanvasPresenter;
class ISourceTemplates;

constexpr UINT IDD_PREVIEW_FILE_WIZARD = 250;

// What the page asks of the file wizard that owns it.
class IPreviewFileWizardOwner {
public:
    virtual ~IPreviewFileWizardOwner() = default;
    // One object of the wizard's frame line, in start order (frames).
    struct Item {
        int start = 0, duration = 0, transition = 0;
    };
    virtual std::vector<Item> GetFrameLineObjects() = 0;
    // Transitions selected on the frame line (navigation is offered only without).
    virtual bool HasSelectedBlocks() = 0;
    // The index of the object the timeline wizard previews (-1 none).
    virtual int GetPreviewedItem() = 0;
    // The frame line's window (it hears the played frame); 0 none.
    virtual wk::HWND GetFrameLineWindow() = 0;
    virtual project::CProject* GetWizardProject() = 0;
    virtual project::CScene* GetWizardScene() = 0;
    // The templates pane a missing template is downloaded through (null: none).
    virtual ISourceTemplates* GetTemplateSource() = 0;
    // The timeline wizard builds its preview again (the play-all mode changed).
    virtual void StartPreview() = 0;
    // The wizard prepares a template scene before it is previewed.
    virtual void PrepareTemplatePreview(project::CProject& project, project::CScene& scene) = 0;
};

class CPreviewFileWizard : public wk::Dialog {
public:
    enum : UINT {
        kVideo = 2264,
        kSlider = 1089,
        kTime = 1018,
        kPlay = 2255,
        kStop = 1031,
        kLoop = 1034,
        kPlayAll = 1035,
        kPrevious = 1005,
        kNext = 1004,
        kRepeat = 1007,
        kMute = 2036,
        kVolume = 2291,
        kMessage = 2360,
        kProgress = 1189,
        kRedownload = 2259,
        kDownloadLink = 2364,
        kLineH = 1313,
        kLineV = 1314,
    };
    // Posted after a resize (the player lays its video out again) and by the event sink.
    static constexpr UINT kMsgRelayout = wk::WM_USER + 177;
    static constexpr UINT kMsgPlayerEvent = wk::WM_USER + 180;
    // Posted to the frame line with the played frame.
    static constexpr UINT kMsgPlayedFrame = wk::WM_USER;

    CPreviewFileWizard();
    ~CPreviewFileWizard() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    // Escape on the page reaches the dialog the page sits in.
    void OnCancel() override;

    void SetOwner(IPreviewFileWizardOwner* owner) { m_pOwner = owner; }
    IPreviewFileWizardOwner* GetOwner() const { return m_pOwner; }

    // Shows the range of the scene from start for length frames (to endFrame in play-all mode when
    // endFrame >= 1). transitionMode: a transition or template (plays at once); scaled: reduced
    // preview quality. False when nothing could be opened.
    bool PlayScene(project::CProject* project, project::CScene* scene, int start, int length,
                   bool transitionMode, bool scaled, int endFrame);
    void StopPreview();
    // A transition template of the catalogue, or its download offer when its file is missing.
    void PreviewTemplate(const catalogue::TemplateRef& item);
    // frame -1: the player's position.
    void UpdateNavigationButtons(int frame);
    void ShowTemplateDownload(bool show);

    // ---- commands (public for the automation channel and the tests)
    void OnPlayPause();
    void OnStopButton();
    void OnLoop();
    void OnPlayAll();
    void OnPrevious();
    void OnNext();
    void OnRepeat();
    void OnMute();
    void OnDownload();
    LRESULT OnPlayerEvent(WPARAM code, LPARAM);
    LRESULT OnControlChanging(WPARAM w, LPARAM);
    LRESULT OnControlFinal(WPARAM w, LPARAM);

    // ---- state
    media::IPlayer* GetPlayer() const { return m_pPlayer.Get(); }
    bool HasComposition() const { return bool(m_Source); }
    double GetDuration() const { return m_Duration; }
    // The cuts of the current preview: (position, length) pairs in ms of the scene.
    const std::vector<std::pair<double, double>>& GetCuts() const { return m_Cuts; }
    bool IsTransitionMode() const { return m_bTransitionMode; }
    bool IsPlayAll() const { return m_bPlayAll; }
    bool IsLoop() const { return m_bLoop[m_bTransitionMode ? 1 : 0]; }
    bool IsRepeatArmed() const { return m_bRepeatArmed; }
    bool IsPlayModeEntered() const { return m_bPlayModeEntered; }
    bool IsPlayIconShown() const { return m_bPlayIcon; }
    bool IsMuteIconShown() const { return m_bMuteIcon; }
    const std::string& GetMissingTemplate() const { return m_MissingTemplate; }
    SIZE GetPreviewSize() const { return m_PreviewSize; }
    CSliderEx3& GetSlider() { return m_Slider; }
    CVolume& GetVolume() { return m_Volume; }
    CCanvasPresenter* GetPresenter() const;
    // Milliseconds of a frame and the frame of a time (the page's rounding).
    static double FrameTime(int frame, double rate);
    static int TimeFrame(double ms, double rate);

    // ---- seams
    // Makes the page's player (default: the media layer's); set before construction.
    static std::function<media::Ref<media::IPlayer>()>& PlayerFactory();
    // One wait of the template download (default: 50 ms of sleep).
    std::function<void()> downloadWait;

protected:
    WK_DECLARE_MESSAGE_MAP()
    // The reduced twin of the templates dialog.
    CPreviewFileWizard(bool reduced, const char* logSource, const char* logOwner);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnMoveMessage(WPARAM, LPARAM);
    void OnDestroy();
    LRESULT OnRelayout(WPARAM, LPARAM);
    void SetPlayIcon(bool play);
    void SetMuteIcon(bool muted);
    void ApplyAudio();
    int PlayerState() const;
    double PlayerPosition() const;
    void ShowTime(double position);
    void Start(int mode);
    // Keeps playback inside the range: true when the position reached the range's end.
    bool ReachedRangeEnd(double sceneMs);
    // Opens the emulator's source for the scene; false when none.
    bool OpenSource(project::CProject& project, project::CScene& scene, bool reducedQuality,
                    bool scaledSize);
    void ReleaseSource();
    void LayoutDownloadControls();
    void MoveTo(int frame);

    const bool m_bReduced;
    const char* m_LogSource;
    IPreviewFileWizardOwner* m_pOwner = nullptr;
    media::Ref<media::IPlayer> m_pPlayer;
    media::Ref<media::IPlayerAudioOutput> m_pAudio;
    media::Ref<CEventsHelper<CPreviewFileWizard>> m_pEvents;
    std::uint32_t m_nCookie = 0;
    // The composition: the emulator's source the player plays, and its range.
    media::Ref<media::Object> m_Source;
    project::CProject* m_pProject = nullptr;
    project::CScene* m_pScene = nullptr;
    double m_Duration = 0;
    double m_RangeStart = 0, m_RangeEnd = 0, m_SceneEnd = 0;
    double m_Offset = 0; // scene ms at the composition's 0
    std::vector<std::pair<double, double>> m_Cuts;
    double m_Rate = 25;
    SIZE m_PreviewSize{0, 0};
    bool m_bInitialising = true;
    bool m_bTransitionMode = false;
    bool m_bRepeatArmed = false;
    bool m_bDragging = false;
    bool m_bLoop[2] = {false, false};
    bool m_bPlayModeEntered = false;
    bool m_bPlayAll = false;
    bool m_bPlayIcon = true, m_bMuteIcon = false;
    bool m_bRangeEnded = false;
    bool m_bMarquee = false;
    std::string m_MissingTemplate;
    // The template scene previewed (its own project).
    project::ProjectRef m_TemplateProject;
    project::SceneHandle m_TemplateScene;
    std::string m_PlayIcon, m_PauseIcon, m_SoundOnIcon, m_SoundOffIcon;
    class CVideo;
    std::unique_ptr<CVideo> m_pVideo;
    CSliderEx3 m_Slider;
    CVolume m_Volume;
    CXTPButtonEx m_btnPlay, m_btnStop, m_btnLoop, m_btnPlayAll, m_btnPrevious, m_btnNext,
        m_btnRepeat, m_btnMute, m_btnRedownload;
    wk::Progress m_Progress;
};

// The templates dialog's preview: one loop flag set by each preview, opened paused, never in play
// mode.
class CPreviewFileWizardBG : public CPreviewFileWizard {
public:
    CPreviewFileWizardBG();
    // Shows the scene from start for length frames (its end when length < 1); fullSize: the
    // project's own frame size, else the reduced quality's. The loop flag restarts playback at
    // every end until stop.
    bool PlayScene(project::CProject* project, project::CScene* scene, int start, int length,
                   bool fullSize, bool loop);
    // Stops and releases the preview (also clears the loop flag).
    void StopPreview();
    bool IsLooping() const { return m_bLoop[0]; }
    // How many previews were started.
    int GetPlays() const { return m_nPlays; }
    // The scene shown (null: none).
    project::CScene* GetPreviewScene() const { return m_Source ? m_pScene : nullptr; }
    void Done();

private:
    int m_nPlays = 0;
};

} // namespace qc::ui
