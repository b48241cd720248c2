#pragma once
// The modal player window: an add-on bar on top, the video area with the play list slot, the
// transport bar and (voice-over) the recorder bar, stacked over one file collection. The window
// owns full screen, the idle hiding of the bars and the cursor, the shortcuts "Player", the
// window commands and the closing sequence.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/Dialog.h"
#include "platform/window/core/Shortcuts.h"
#include "ui/canvas/CanvasPresenter.h"
#include "ui/controls/AddonControl.h"
#include "ui/controls/StaticText.h"
#include "ui/player/FileCollection.h"
#include "ui/player/PlayList.h"
#include "ui/player/PlayerControls.h"
#include "ui/player/PlayerPages.h"
#include "ui/player/RecorderControl.h"

namespace qc::ui {

class CJsonWriter;
class CMediaPlayerDlg;

// Window messages of the player.
constexpr UINT WM_PLAYER_CLOSE = wk::WM_USER + 183; // the closing sequence, then the end
// The video page's size notice to the player.
constexpr UINT WM_VIDEO_SIZED = WM_PLAYER_UPDATE_WINDOW;

// Window system commands the window answers.
constexpr UINT kSysMinimize = 0xF020;
constexpr UINT kSysMaximize = 0xF030;
constexpr UINT kSysRestore = 0xF120;

// Hears every player notification after the transport bar handled it, and code 5 at closing.
class CPlayerEvents {
public:
    virtual ~CPlayerEvents() = default;
    virtual void OnPlayerEvent(CMediaPlayerDlg* window, int code, LPARAM lParam) = 0;
};

// The surface the player shows its frames in, with the volume text over it.
class CVideoView : public wk::Page {
public:
    enum : UINT { IDD = 435, IDC_OVERLAY = 1022 };
    CVideoView();
    static const wk::DialogTemplate& Template();

    CMediaPlayerDlg* m_pWindow = nullptr;
    CFileCollection* m_pCollection = nullptr;
    CStaticText m_Overlay;
    media::IVideoPresenter* GetPresenter() const { return m_Presenter.Get(); }
    CCanvasPresenter* GetCanvasPresenter() const { return m_Presenter.Get(); }
    BOOL PreTranslateMessage(wk::MSG* msg) override { return TranslatePageKeys(*this, msg); }

protected:
    void DoDataExchange(wk::DDX* dx) override;
    BOOL OnInitDialog() override;
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnMoved(WPARAM, LPARAM);
    LRESULT OnSized(WPARAM, LPARAM);
    LRESULT OnPresented(WPARAM, LPARAM);
    void OnLButtonDblClk(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnMButtonUp(UINT flags, POINT pt);
    void OnRButtonUp(UINT flags, POINT pt);
    BOOL OnMouseWheel(UINT flags, short delta, POINT pt);

private:
    media::Ref<CCanvasPresenter> m_Presenter;
};

class CVideoViewControl : public wk::Page {
public:
    enum : UINT { IDD = 433 };
    CVideoViewControl();
    static const wk::DialogTemplate& Template();

    void Setup(CMediaPlayerDlg* window, CFileCollection* collection);
    // Shows or hides the pane as the play-list-shown flag says (hidden with the controls).
    void ApplyPlayList();
    bool IsPaneOpen() const { return m_bPaneOpen; }

    CMediaPlayerDlg* m_pWindow = nullptr;
    CFileCollection* m_pCollection = nullptr;
    CVideoView m_View;
    CPlayList m_PlayList; // the play list pane (id 110) at the right of the video
    bool m_bPlayListShown = false;
    BOOL PreTranslateMessage(wk::MSG* msg) override { return TranslatePageKeys(*this, msg); }

protected:
    BOOL OnInitDialog() override;
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);

private:
    void Layout();
    bool m_bPaneOpen = false;
    bool m_bApplying = false;
};

// The transport bar: buttons, position and volume sliders, the times; the owner of the
// collection's notifications.
class CPlayerControl : public wk::Page {
public:
    enum : UINT {
        IDD = 430,
        IDC_PLAY = 1001,
        IDC_STOP = 1002,
        IDC_NEXT = 1004,
        IDC_PREV = 1005,
        IDC_FULLSCREEN = 1006,
        IDC_REPEAT = 1007,
        IDC_SHUFFLE = 1008,
        IDC_PLAYLIST = 1009,
        IDC_POSITION = 1011,
        IDC_VOLUME = 1012,
        IDC_MUTE = 2036,
        IDC_LEFT_TIME = 2263,
        IDC_RIGHT_TIME = 2264,
    };
    static constexpr std::uint32_t kColour1 = 0xFFFFFFFF;
    static constexpr std::uint32_t kColour2 = 0xFFEAEFF3;
    CPlayerControl();
    static const wk::DialogTemplate& Template();

    CMediaPlayerDlg* m_pWindow = nullptr;
    CFileCollection* m_pCollection = nullptr;
    CPlayerEvents* m_pListener = nullptr;
    CStaticText* m_pOverlay = nullptr;
    bool m_bDragging = false;
    CFileposSlider m_Position;
    CVolumeSlider m_Volume;
    CStaticText m_LeftTime, m_RightTime;
    CImageButtonEx m_btnPlayList, m_btnShuffle, m_btnRepeat, m_btnPrev, m_btnStop, m_btnPlay,
        m_btnNext, m_btnMute, m_btnFullScreen;

    // The overlay text of the video page; it shows the volume state at once.
    void SetOverlay(CStaticText* overlay);
    void Notify(int code, LPARAM lParam = 0);
    // The commands the window and the video page run through the bar.
    void PlayPause();
    void BackToStart();
    void ToggleMute();
    void ApplyVolume(int volume);
    void ToggleFullScreen();
    void ShowFullScreenImages();
    void ShowPlayImages(bool playing);
    // The times and the slider at the player's position, within the medium's length.
    void ShowPosition();
    // The context menu at a screen point; the chosen command runs.
    void ShowContextMenu(POINT screen);
    // The popup "Player" as the context menu would show it now.
    wk::Menu BuildContextMenu() const;
    BOOL PreTranslateMessage(wk::MSG* msg) override { return TranslatePageKeys(*this, msg); }

protected:
    void DoDataExchange(wk::DDX* dx) override;
    BOOL OnInitDialog() override;
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    LRESULT OnPlayerNotify(WPARAM, LPARAM);
    LRESULT OnSliderMoving(WPARAM, LPARAM);
    LRESULT OnSliderReleased(WPARAM, LPARAM);
    void OnRButtonUp(UINT flags, POINT pt);
    void OnCommand(UINT id);
    void OnUpdateCommand(wk::CmdUI* ui);

private:
    void ResetTimes();
    void ShowTimes(double position);
    void SizeToVideo();
};

class CMediaPlayerDlg : public wk::Dialog, public IAddonControlOwner {
public:
    enum : UINT { IDD = 431, kTickTimer = 0, kCloseTimer = 1 };
    static constexpr int kIdleTicks = 30;
    // Player null: the collection makes its own.
    explicit CMediaPlayerDlg(media::IPlayer* player, wk::Wnd* parent = nullptr);
    ~CMediaPlayerDlg() override;
    static const wk::DialogTemplate& Template();

    // ---- what an opener sets before DoModal
    bool m_bVoiceOver = false;
    bool m_bFullScreenAtStart = true;
    bool m_bCloseOnLeavingFullScreen = true;
    bool m_bPlayAtStart = false;
    double m_StartPosition = -1.0;
    FileRef m_StartFile;
    // The player is given the start file's source (openers whose player plays it already leave
    // this off).
    bool m_bLoadStartFile = true;

    // ---- state
    bool m_bFullScreen = false;
    bool m_bControlsHidden = false;
    bool m_bClosing = false;
    bool m_bStarted = false;
    int m_nIdleTicks = 0;
    int m_nCaptionTicks = 0;
    int m_nOverlayTicks = -1;
    int m_nCursorCount = 0;
    bool m_bCursorHidden = false;
    POINT m_LastCursor{0, 0};
    RECT m_SavedRect{};
    DWORD m_SavedStyle = 0;

    CFileCollection& GetCollection() { return *m_pCollection; }
    CAddonControl m_AddonBar;
    CVideoViewControl m_VideoArea;
    CPlayerControl m_TransportBar;
    RECT m_TransportSize{};
    // The recorder bar (voice-over mode only) and its measured size.
    std::unique_ptr<CRecorderControl> m_pRecorder;
    RECT m_RecorderSize{};
    CRecorderControl* GetRecorder() const { return m_pRecorder.get(); }
    wk::ShortcutManager m_Shortcuts;

    void SetFullScreen(bool on);
    void ApplyZOrder();
    void Layout();
    void ShowControls(bool show);
    void RestartOverlay() { m_nOverlayTicks = 0; }
    void RestartCaptionCycle() { m_nCaptionTicks = 0; }
    // The caption text shown now.
    std::string GetCaptionText() const;
    void RequestClose();
    void Seek(double deltaMs);
    void StepFrame(int direction);
    void VolumeStep(int delta);
    // Mouse wheel handling by the WheelButton setting.
    void OnWheel(short delta);
    // The window's tick (every 100 ms; tests call it directly too).
    void Tick();
    // The caption cycle's step on a current file (public for tests).
    void AdvanceCaption();
    // "dump ui" members of the open window.
    void Describe(CJsonWriter& w) const;
    // Answers once the player's position passes ms (false after the timeout).
    void WhenPositionPasses(double ms, int timeoutMs, std::function<void(bool)> done);
    void OnPositionNotice();

    // The window open now (null when none).
    static CMediaPlayerDlg* GetOpen();

    // ---- IAddonControlOwner
    bool GetPlayListShown() const override { return m_VideoArea.m_bPlayListShown; }
    void SetPlayListShown(bool shown) override { m_VideoArea.m_bPlayListShown = shown; }
    int GetInfoPageCounter() const override { return m_nCaptionTicks; }
    void SetInfoPageCounter(int counter) override { m_nCaptionTicks = counter; }
    bool HasCurrentMediaItem() const override { return bool(m_pCollection->GetCurrentFile()); }
    void ApplyTopmost() override { ApplyZOrder(); }
    void TogglePlayList() override { m_VideoArea.ApplyPlayList(); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    BOOL PreTranslateMessage(wk::MSG* msg) override;
    // A key the take list acts on itself while it has the focus (its selection moves).
    bool IsTakeListKey(const wk::MSG& msg) const;
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnPlayerNotify(WPARAM, LPARAM);
    LRESULT OnCloseSequence(WPARAM, LPARAM);
    LRESULT OnSysCommand(WPARAM, LPARAM);
    LRESULT OnMoveMessage(WPARAM, LPARAM);
    LRESULT OnDisplayChange(WPARAM, LPARAM);
    void OnTimer(UINT_PTR id);
    void OnClose();
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnMouseWheel(UINT flags, short delta, POINT pt);
    void OnCommand(UINT id);

private:
    void Start();
    // The close's steps: the player stopped and let go, the opener told, the settings saved.
    void CloseDown();
    void SetCursorHidden(bool hidden);
    bool m_bInCloseTimer = false;
    struct Waiter {
        double ms;
        std::chrono::steady_clock::time_point deadline;
        std::function<void(bool)> done;
    };
    std::vector<Waiter> m_Waiters;
    std::unique_ptr<CFileCollection> m_pCollection;
};

// The modal "File information" dialog of a descriptor (opened first when it was not).
class CFileInfo2 : public wk::Dialog {
public:
    enum : UINT { IDD = 418, IDC_TEXT = 1227 };
    CFileInfo2(CFileDesc2& file, wk::Wnd* parent);
    static const wk::DialogTemplate& Template();
    std::string m_Text;

protected:
    BOOL OnInitDialog() override;

private:
    FileRef m_File;
};
void RunFileInfoDialog(CFileDesc2& file, wk::Wnd* parent);

// What keeps the display awake while the bar shows playback (the program installs the screen
// saver reset; none: nothing).
void SetPlayerKeepAwake(std::function<void()> keepAwake);
void KeepPlayerDisplayAwake();

// "Mute" or "Volume: N%" by the Mute and Volume settings.
std::string VolumeOverlayText();

// The frame a playback position (ms) falls in at a frame rate: the whole part of ms × rate / 1000,
// rounded up (1000 ms at 25 fps → 25).
int PlayerFrameOf(double ms, double frameRate);

// Centres a top-level window on the work area of its monitor.
void CenterOnWorkArea(wk::Wnd& window);

// A source shown full screen over a player that already plays it (the converter's preview): the
// window closes when full screen ends; what the user chose is read back.
struct FullScreenPreviewResult {
    int title = 0;      // the disc's current title
    int audioTrack = 0; // the selected audio stream
};
FullScreenPreviewResult RunFullScreenPreview(media::IPlayer* player, media::IMediaFile* file,
                                             const std::string& path, bool wasPlaying,
                                             wk::Wnd* parent);

// Sizing the window to the video, at least minWidth wide (the bars' controls): the rectangle
// kept inside the work area (exposed for tests).
RECT FitWindowToVideo(const RECT& window, int videoWidth, int videoHeight, int barHeight,
                      const RECT& workArea, int minWidth = 0);

} // namespace qc::ui
