/*
 * Plays a range of a project scene inside a page embedded in a larger dialog. PlayScene turns the
 * scene into a media source, works out the range in milliseconds of the scene and hands the source
 * to the player. The player's events come back as posted messages, from which OnPlayerEvent moves
 * the time, the slider and the icons, and restarts a loop. Positions are kept in scene time, and
 * m_Offset converts them to what the slider shows. StopPreview has to run before another scene is
 * opened, and OnDestroy takes the player apart. The reduced twin at the end shares all this
 * without the navigation buttons.
 */
#include "ui/wizards/PreviewFileWizard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "base/valueformat/ValueFormat.h"
#include "model/container/ObjectsContainer.h"
#include "model/project/PlaybackHosts.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/appsettings/PlayerAudio.h"
#include "settings/appsettings/PlayerAudioAdapter.h"
#include "settings/catalogue/TemplateInstances.h"
#include "settings/params/AppParams.h"
#include "ui/canvas/CanvasPresenter.h"
#include "ui/controls/DialogKit.h"
#include "ui/controls/DrawnControl.h"
#include "ui/icons/IconLoader.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

constexpr const char* kLogSource = "SettingsDlg\\FileSequenceWizard\\PreviewFileWizard";
constexpr const char* kLogSourceBG = "SettingsDlg\\BackgroundTemplates\\PreviewFileWizardBG";
constexpr COLORREF kVolumeColor = RGB(62, 148, 138);
// The same grey that CVideo fills with before the first picture, so the player's background and
// the empty window match.
constexpr std::uint32_t kBackground = 0x303030;

// Sizes are in dialog units. The message, progress bar and download controls lie over the video's
// rectangle, because ShowTemplateDownload shows them in its place.
wk::DialogTemplate PageTemplate() {
    using namespace dlg;
    using P = CPreviewFileWizard;
    wk::DialogTemplate t;
    t.size = SIZE{226, 140};
    t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
    // The buttons given this style are those that OnInitDialog shows only for a full page with an
    // owner.
    const DWORD hidden = wk::BS_PUSHBUTTON;
    t.items = {
        Item(P::kVideo, wk::kStaticClass, RECT{1, 1, 225, 112}),
        Item(P::kSlider, wk::kStaticClass, RECT{2, 114, 224, 122}),
        Button(P::kPlay, Key("TimelineToolbar.PlayDesc", "Play"), RECT{2, 124, 16, 138}),
        Button(P::kStop, Key("FileWizard.Stop", "Stop"), RECT{17, 124, 31, 138}),
        Button(P::kLoop, Key("TimelineToolbar.LoopDesc", "Loop"), RECT{33, 124, 47, 138}, hidden),
        Button(P::kPlayAll, Key("FileWizard.PlayAll", "Play all"), RECT{48, 124, 62, 138}, hidden),
        Button(P::kPrevious, Key("FileWizard.Prev", "Previous"), RECT{64, 124, 78, 138}, hidden),
        Button(P::kNext, Key("FileWizard.Next", "Next"), RECT{79, 124, 93, 138}, hidden),
        Button(P::kRepeat, Key("FileWizard.Repeat", "Repeat"), RECT{95, 124, 109, 138}, hidden),
        Label(P::kTime, "00:00/00:00", RECT{112, 127, 168, 136}, wk::SS_RIGHT),
        Button(P::kMute, Str(27233, "Mute"), RECT{170, 124, 184, 138}, hidden),
        Item(P::kVolume, wk::kStaticClass, RECT{186, 126, 224, 136}),
        Label(P::kMessage, "", RECT{10, 40, 216, 52}, wk::SS_CENTER),
        Item(P::kProgress, wk::kProgressClass, RECT{60, 56, 166, 64}),
        Button(P::kRedownload, "", RECT{106, 68, 120, 82}),
        Item(P::kDownloadLink, wk::kHyperLinkClass, RECT{93, 86, 133, 94}),
        Item(P::kLineH, wk::kStaticClass, RECT{0, 139, 226, 140}, wk::WS_BORDER),
        Item(P::kLineV, wk::kStaticClass, RECT{0, 0, 1, 140}, wk::WS_BORDER),
    };
    return t;
}

// Scales a size meant for 96 dpi to the current one: at 144 dpi, 16 becomes 24.
int Px(int v) {
    return wk::MulDiv(v, wk::Dpi().x, 96);
}

// The time text of the page: position / duration.
std::string TimeText(double position, double duration) {
    return FormatDurationFromDouble(position) + "/" + FormatDurationFromDouble(duration);
}

} // namespace

// The video window: the player presents through its presenter, the window draws the newest
// picture (dark grey before the first).
class CPreviewFileWizard::CVideo : public wk::Wnd {
public:
    // Null until OnInitDialog has created the window, as the presenter is built from its handle.
    // Painting and sizing therefore test it.
    media::Ref<CCanvasPresenter> presenter;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint() {
        wk::PaintCanvas dc(this);
        RECT r{};
        GetClientRect(&r);
        if (!presenter || !presenter->Draw(dc))
            dc.FillRect(r, gfx::Brush::Solid(RGB(0x30, 0x30, 0x30)));
    }
    // Reports the background as done, so that it isn't painted between two pictures, which would
    // flicker.
    BOOL OnEraseBkgnd() { return TRUE; }
    // Only marks the window for painting. When several pictures arrive before the next paint, they
    // end in one drawing of the newest.
    LRESULT OnPresented(WPARAM, LPARAM) {
        Invalidate(FALSE);
        return 0;
    }
    void OnSize(UINT, int cx, int cy) {
        // The size message sent while the window is being created finds no presenter yet;
        // OnInitDialog passes the size on itself afterwards.
        if (presenter)
            presenter->SetTargetSize(cx, cy);
    }
};

WK_BEGIN_MESSAGE_MAP(CPreviewFileWizard::CVideo, wk::Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_ERASEBKGND()
WK_ON_WM_SIZE()
WK_ON_MESSAGE(WM_CANVAS_PRESENTED, OnPresented)
WK_END_MESSAGE_MAP()

WK_BEGIN_MESSAGE_MAP(CPreviewFileWizard, wk::Dialog)
WK_ON_BN_CLICKED(CPreviewFileWizard::kPlay, OnPlayPause)
WK_ON_BN_CLICKED(CPreviewFileWizard::kStop, OnStopButton)
WK_ON_BN_CLICKED(CPreviewFileWizard::kLoop, OnLoop)
WK_ON_BN_CLICKED(CPreviewFileWizard::kPlayAll, OnPlayAll)
WK_ON_BN_CLICKED(CPreviewFileWizard::kPrevious, OnPrevious)
WK_ON_BN_CLICKED(CPreviewFileWizard::kNext, OnNext)
WK_ON_BN_CLICKED(CPreviewFileWizard::kRepeat, OnRepeat)
WK_ON_BN_CLICKED(CPreviewFileWizard::kMute, OnMute)
WK_ON_BN_CLICKED(CPreviewFileWizard::kRedownload, OnDownload)
WK_ON_BN_CLICKED(CPreviewFileWizard::kDownloadLink, OnDownload)
WK_ON_MESSAGE(CPreviewFileWizard::kMsgPlayerEvent, OnPlayerEvent)
WK_ON_MESSAGE(CPreviewFileWizard::kMsgRelayout, OnRelayout)
WK_ON_MESSAGE(WM_CONTROL_CHANGING, OnControlChanging)
WK_ON_MESSAGE(WM_CONTROL_FINAL, OnControlFinal)
WK_ON_WM_SIZE()
WK_ON_MESSAGE(wk::WM_MOVE, OnMoveMessage)
WK_ON_WM_DESTROY()
WK_END_MESSAGE_MAP()

std::function<media::Ref<media::IPlayer>()>& CPreviewFileWizard::PlayerFactory() {
    // A factory set here takes the place of the built-in player. It is read in the page's
    // constructor, so it has to be set before the page is made.
    static std::function<media::Ref<media::IPlayer>()> factory;
    return factory;
}

// Frame 50 at 25 frames per second is 2000 ms. A rate of zero or less gives 0 instead of a
// division by zero.
double CPreviewFileWizard::FrameTime(int frame, double rate) {
    return rate > 0 ? double(frame) * 1000.0 / rate : 0;
}

// The reverse of FrameTime, rounded up to the next whole frame. The product counts thousandths of
// a frame: 2000 ms at 25 is 50000, frame 50, while 2010 ms is 50250, frame 51. Cutting it to an
// integer drops anything finer, so a tiny rounding error above a whole frame doesn't add one.
int CPreviewFileWizard::TimeFrame(double ms, double rate) {
    const auto n = static_cast<std::int64_t>(ms * rate + 0.00000001);
    return int(n / 1000 + (n % 1000 != 0 ? 1 : 0));
}

CPreviewFileWizard::CPreviewFileWizard()
    : CPreviewFileWizard(false, kLogSource, "CPreviewFileWizard::CPreviewFileWizard") {}

CPreviewFileWizard::CPreviewFileWizard(bool reduced, const char* logSource, const char* logOwner)
    : wk::Dialog(IDD_PREVIEW_FILE_WIZARD), m_bReduced(reduced), m_LogSource(logSource),
      m_pVideo(std::make_unique<CVideo>()) {
    // The template has to be registered under the id before a dialog with that id is created.
    dlg::EnsureTemplate(IDD_PREVIEW_FILE_WIZARD, PageTemplate);
    media::Ref<media::IPlayer> player;
    media::Result hr = S_OK;
    if (PlayerFactory())
        player = PlayerFactory()();
    else
        hr = media::create(media::CLSID_Player, player);
    // A factory may return nothing without an error code, in which case E_FAIL is logged. The page
    // then stays without a player, and the methods that need one test m_pPlayer.
    if (FAILED(hr) || !player) {
        ::qc::log::Write(::qc::log::Error, m_LogSource, 0, logOwner,
                         "Create interface fail: 0x%.8X", unsigned(FAILED(hr) ? hr : E_FAIL));
        return;
    }
    m_pPlayer = std::move(player);
    media::Ref<media::Object> output;
    // The player may have no audio output. m_pAudio then stays empty and OnInitDialog disables the
    // volume control.
    if (SUCCEEDED(m_pPlayer->GetAudioOutput(output)))
        m_pAudio = media::Query<media::IPlayerAudioOutput>(output);
    ApplyAudio();
}

CPreviewFileWizard::~CPreviewFileWizard() {
    // Covers a page whose window was never created, since the player exists from the constructor
    // on. After a normal window destruction this is a second run that finds the player already
    // gone.
    OnDestroy();
}

CCanvasPresenter* CPreviewFileWizard::GetPresenter() const {
    return m_pVideo->presenter.Get();
}

// Volume and mute belong to the program's parameters, not to the page. They are applied again
// before playback so that a change made elsewhere is picked up.
void CPreviewFileWizard::ApplyAudio() {
    if (!m_pPlayer)
        return;
    const auto& p = settings::GetAppParams();
    settings::CPlayerAudioAdapter adapter(m_pPlayer.Get(), m_pAudio.Get());
    settings::ApplyPlayerAudioSettings(&adapter, p.Volume, p.Mute != 0);
}

BOOL CPreviewFileWizard::OnInitDialog() {
    // While this is set, OnSize leaves the download controls alone and OnPlayerEvent ignores its
    // messages, as the controls they use aren't ready.
    m_bInitialising = true;
    wk::Dialog::OnInitDialog();
    const std::string suffix = GetIconThemeSuffix();
    m_PlayIcon = "PLAYSVG" + suffix;
    m_PauseIcon = "PAUSESVG" + suffix;
    m_SoundOnIcon = "MUTE1SVG" + suffix;
    m_SoundOffIcon = "MUTE2SVG" + suffix;
    // The slider: a thin channel filled up to the position, no end markers.
    if (wk::HWND slider = GetDlgItemHwnd(kSlider))
        m_Slider.SubclassWindow(slider);
    m_Slider.SetThumbWidth(Px(6));
    m_Slider.SetThumbHeight(Px(10));
    m_Slider.SetChannelHeight(Px(7));
    m_Slider.SetMarkersVisible(FALSE);
    // A placeholder range; PlayScene sets the real one in tenths of a second.
    m_Slider.SetRange(0, 1000);
    m_Slider.SetSelection(0, 0);
    m_Slider.SetLimitToSelection(FALSE);
    m_Slider.SetFillToPos(TRUE);

    wk::DDX dx(this, false);
    struct Picture {
        CXTPButtonEx* button;
        UINT id;
        std::string icon;
    };
    const Picture pictures[] = {
        {&m_btnPlay, kPlay, m_PlayIcon},
        {&m_btnStop, kStop, (m_bReduced ? "STOP_SVG" : "SLIDESHOW_STOP") + suffix},
        {&m_btnLoop, kLoop, "LOOPPLAY" + suffix},
        {&m_btnPlayAll, kPlayAll, "SLIDESHOW_PLAYALL" + suffix},
        {&m_btnPrevious, kPrevious, "MOVETOBEGIN" + suffix},
        {&m_btnNext, kNext, "MOVETOEND" + suffix},
        {&m_btnRepeat, kRepeat, "LOOPSTARTPLAY" + suffix},
        {&m_btnMute, kMute, settings::GetAppParams().Mute ? m_SoundOffIcon : m_SoundOnIcon},
        {&m_btnRedownload, kRedownload, "REDOWNLOAD_TEMPLATE"},
    };
    const SIZE icon{Px(16), Px(16)};
    for (const Picture& p : pictures) {
        wk::DDX_Control(&dx, p.id, *p.button);
        // An item without a window is passed over, so its icon and caption aren't touched.
        if (!p.button->GetSafeHwnd())
            continue;
        // The captions are the tooltips (the twin shows none).
        if (m_bReduced)
            p.button->SetWindowText("");
        else
            MoveCaptionToTooltip(p.button);
        p.button->SetSvgIcon(icon, p.icon);
    }
    m_bMuteIcon = settings::GetAppParams().Mute != 0;
    SetPlayIcon(true);

    if (wk::HWND volume = GetDlgItemHwnd(kVolume))
        m_Volume.SubclassWindow(volume);
    m_Volume.SetLevelColor(kVolumeColor);
    m_Volume.SetTrackHeight(Px(14));
    m_Volume.SetRange(0, 100);
    m_Volume.SetEnabled(m_pAudio ? TRUE : FALSE);

    if (wk::HWND progress = GetDlgItemHwnd(kProgress)) {
        m_Progress.SubclassWindow(progress);
        m_Progress.SetRange32(0, 100);
        m_Progress.SetPos(0);
    }

    // The video window takes the static's place.
    RECT r{};
    if (wk::HWND placeholder = GetDlgItemHwnd(kVideo)) {
        // The rectangle must be read before the placeholder is destroyed, and comes in screen
        // coordinates, hence the conversion. The new window takes over the id kVideo, so the
        // resize rule and the showing and hiding by id reach it.
        wk::GetWindowRect(placeholder, &r);
        ScreenToClient(&r);
        wk::DestroyWindow(placeholder);
    }
    m_pVideo->Create("CPreviewFileWizardVideo", "", wk::WS_CHILD | wk::WS_VISIBLE, r, this, kVideo);
    m_pVideo->presenter = media::MakeRef<CCanvasPresenter>(m_pVideo->GetSafeHwnd());
    m_pVideo->presenter->SetTargetSize(r.right - r.left, r.bottom - r.top);

    // The four numbers say how far the left, top, right and bottom edges follow the page's growth.
    // The video grows both ways, the slider stays at the bottom and widens, the buttons keep to
    // the lower left, and the time and volume to the lower right.
    SetResize(kVideo, 0, 0, 1, 1);
    SetResize(kSlider, 0, 1, 1, 1);
    SetResize(kLineH, 0, 1, 1, 1);
    SetResize(kLineV, 0, 0, 0, 1);
    for (UINT id : {kPlay, kStop, kLoop, kPlayAll, kPrevious, kNext, kRepeat})
        SetResize(id, 0, 1, 0, 1);
    for (UINT id : {kTime, kVolume, kMute})
        SetResize(id, 1, 1, 1, 1);

    if (m_pPlayer) {
        m_pEvents = media::MakeRef<CEventsHelper<CPreviewFileWizard>>(this);
        // Player threads: only a posted message while the page's window exists.
        for (const auto& [event, code] :
             {std::pair{media::kPlayerEventPosition, 0}, std::pair{media::kPlayerEventState, 1},
              std::pair{media::kPlayerEventEnd, 2}}) {
            // The codes reach OnPlayerEvent as its WPARAM: 0 for the position, 1 for a change of
            // state, 2 for the end.
            const int posted = code;
            m_pEvents->Register(event, [posted](CPreviewFileWizard& p, std::span<media::Value>) {
                if (p.GetSafeHwnd())
                    p.PostMessage(kMsgPlayerEvent, WPARAM(posted), 0);
                return S_OK;
            });
        }
        // A failure is only logged and the page still opens. The cookie filled in here is what
        // OnDestroy needs to unsubscribe from the player.
        if (!settings::SetUpEmbeddedPlayer(
                m_pPlayer.Get(), m_pAudio.Get(),
                static_cast<media::IVideoPresenter*>(m_pVideo->presenter.Get()), m_pEvents.Get(),
                &m_nCookie, kBackground))
            QC_LOG_WARNING("The preview page takes no renderer");
    }
    const auto& p = settings::GetAppParams();
    // Mute is shown as a volume of 0, while the stored volume stays as it was for when the sound
    // comes back.
    m_Volume.SetPos(p.Mute ? 0 : p.Volume);
    ApplyAudio();

    for (UINT id : {kMessage, kProgress, kRedownload, kDownloadLink})
        dlg::Show(*this, id, false);
    // Without an owner there are no items to step through, so the navigation buttons stay hidden.
    const bool navigation = m_pOwner && !m_bReduced;
    for (UINT id : {kLoop, kPlayAll, kPrevious, kNext, kRepeat, kMute})
        dlg::Show(*this, id, navigation);
    if (navigation) {
        // While this button is disabled, UpdateNavigationButtons keeps Previous and Next disabled
        // too.
        dlg::Enable(*this, kPlayAll, false);
        UpdateNavigationButtons(-1);
    }
    SetDlgItemText(kDownloadLink, dlg::Key("Multicam.Download", "Download"));
    SetDlgItemText(kMessage, dlg::Key("Multicam.Error1", "The template file is missing."));
    m_bInitialising = false;
    return TRUE;
}

// Cancel in the embedded page is passed to the top-level window as its own Cancel command. The
// base method isn't called, because it would end only the page and leave its host open without it.
void CPreviewFileWizard::OnCancel() {
    wk::Wnd* top = GetTopLevelParent();
    if (top && top != this && top->GetSafeHwnd())
        top->PostMessage(wk::WM_COMMAND, wk::IDCANCEL, 0);
}

// The order matters. The flag makes messages already posted do nothing, and detaching the events
// keeps the player's threads from reaching the page. Only then is the player stopped, separated
// from its source and closed, and last the presenter lets go of the window. It may run twice, so
// each step tests what is left.
void CPreviewFileWizard::OnDestroy() {
    m_bInitialising = true;
    if (m_pEvents)
        m_pEvents->Detach();
    if (m_pPlayer) {
        (void)m_pPlayer->Stop();
        (void)m_pPlayer->SetSource(nullptr);
        if (m_nCookie)
            (void)m_pPlayer->Unadvise(m_nCookie);
        m_nCookie = 0;
        (void)m_pPlayer->Close();
    }
    if (m_pVideo && m_pVideo->presenter)
        m_pVideo->presenter->Detach();
    m_Source.Reset();
    m_pPlayer = {};
    m_pAudio = {};
}

// True shows the play icon, which means that nothing is playing now. The names are kept in members
// because the icon changes with the player's state.
void CPreviewFileWizard::SetPlayIcon(bool play) {
    m_bPlayIcon = play;
    if (m_btnPlay.GetSafeHwnd())
        m_btnPlay.SetSvgIcon(SIZE{Px(16), Px(16)}, play ? m_PlayIcon : m_PauseIcon);
}

void CPreviewFileWizard::SetMuteIcon(bool muted) {
    m_bMuteIcon = muted;
    if (m_btnMute.GetSafeHwnd())
        m_btnMute.SetSvgIcon(SIZE{Px(16), Px(16)}, muted ? m_SoundOffIcon : m_SoundOnIcon);
}

// Without a player the answer is "stopped", so callers that turn away a stopped player need no
// further test.
int CPreviewFileWizard::PlayerState() const {
    std::int32_t state = media::kPlayerStopped;
    if (m_pPlayer)
        (void)m_pPlayer->GetState(&state);
    return state;
}

double CPreviewFileWizard::PlayerPosition() const {
    double ms = 0;
    if (m_pPlayer)
        (void)m_pPlayer->GetPosition(&ms);
    return ms;
}

// The position counts from the start of the shown range, not of the scene. The text is set only
// when it differs, as position events come often and each change repaints the label.
void CPreviewFileWizard::ShowTime(double position) {
    const std::string text = TimeText(position, m_Duration);
    if (GetSafeHwnd() && GetDlgItemText(kTime) != text)
        SetDlgItemText(kTime, text);
}

void CPreviewFileWizard::Start(int mode) {
    if (!m_pPlayer)
        return;
    // Playing again from the range's end starts at the range's start.
    if (mode == media::kStartPlay && m_bRangeEnded) {
        (void)m_pPlayer->Seek(m_RangeStart);
        // Cleared so that ReachedRangeEnd can notice the end again on the new run.
        m_bRangeEnded = false;
    }
    (void)m_pPlayer->Start(mode);
}

// Builds a media source that renders the scene as if it were a file. On failure it returns false
// and leaves m_Source as StopPreview left it, which is empty.
bool CPreviewFileWizard::OpenSource(project::CProject& project, project::CScene& scene,
                                    bool reducedQuality, bool scaledSize) {
    project::IFileEmulatorFactory* factory = project::GetFileEmulatorFactory();
    std::unique_ptr<project::IProjectFileEmulator> emulator =
        factory ? factory->CreateFileEmulator() : nullptr;
    if (!emulator)
        return false;
    emulator->SetProject(&project);
    emulator->SetScene(&scene);
    // Reduced quality: frames at most 360 lines high.
    double scale = 1.0;
    if (reducedQuality) {
        emulator->SetPreviewQuality(3);
        // A 1920 x 1080 project gets a scale of 1/3 and so a size of 640 x 360; one of 360 lines
        // or fewer keeps its size. The quality is lowered either way.
        if (scaledSize && project.GetHeight() > 360)
            scale = 360.0 / project.GetHeight();
    }
    m_PreviewSize = SIZE{std::max(1, int(std::lround(project.GetWidth() * scale))),
                         std::max(1, int(std::lround(project.GetHeight() * scale)))};
    media::Ref<media::Object> source = emulator->GetMediaSource();
    if (!source) {
        ::qc::log::Write(::qc::log::Error, m_LogSource, 0, "CPreviewFileWizard::PlayScene",
                         "Create interface fail: 0x%.8X", unsigned(E_FAIL));
        return false;
    }
    // A project served as a file starts serving when it is opened.
    if (auto file = media::Query<media::IMediaFile>(source)) {
        media::Ref<media::IPropertyBag> open = media::CreatePropertyBag();
        (void)open->Put("DefaultColorSpace", 0, media::Value(std::int32_t(0x8000001C)));
        (void)open->Put("Operation", 0, media::Value(std::int32_t(1)));
        (void)file->Command(media::kFileCommandOpen, open.Get(), nullptr);
    }
    // Set last, because the other methods take a filled m_Source to mean that there is something
    // to play.
    m_Source = source;
    return true;
}

// The player lets go of the source before the page drops its own reference. The duration returns
// to 0, so the time text doesn't go on showing the old length.
void CPreviewFileWizard::ReleaseSource() {
    if (m_pPlayer && m_Source)
        (void)m_pPlayer->SetSource(nullptr);
    m_Source.Reset();
    m_Cuts.clear();
    m_Duration = 0;
}

// Start, length and endFrame are in frames; endFrame counts only with play-all. A false return
// leaves the page stopped and without a source. On success the player is cued at the range, and
// only a transition preview on the full page starts to play by itself.
bool CPreviewFileWizard::PlayScene(project::CProject* project, project::CScene* scene, int start,
                                   int length, bool transitionMode, bool scaled, int endFrame) {
    // Comes first because the old scene has to leave play mode while m_pScene still points to it.
    StopPreview();
    m_bTransitionMode = transitionMode;
    if (!project || !scene || project->GetFrameRate() <= 0)
        return false;
    m_Rate = project->GetFrameRate();
    // The twin always takes the reduced quality (its frame size only when scaled).
    const bool reduced = m_bReduced || !transitionMode || scaled;
    // On the full page the smaller frame size goes with the reduced quality. The twin passes its
    // own wish for the size, as its quality is reduced in every case.
    if (!OpenSource(*project, *scene, reduced, m_bReduced ? scaled : reduced))
        return false;
    // Plain pointers that keep nothing alive: the caller has to hold the project and the scene
    // until StopPreview.
    m_pProject = project;
    m_pScene = scene;

    // The range and its cuts (ms of the scene).
    const bool playAll = !m_bReduced && endFrame >= 1 && m_bPlayAll;
    // At least one frame, so that the clamp below has a valid upper bound even for an empty scene.
    const int sceneFrames = std::max(1, scene->GetDuration());
    start = std::clamp(start, 0, sceneFrames - 1);
    // Play-all shows the whole sequence up to the end frame; otherwise the length from start.
    int frames = playAll ? std::min(endFrame, sceneFrames) : length;
    // A length below 1 or past the scene's end means "to the end": start 200 and length 100 in a
    // scene of 250 frames give 50.
    if (!playAll && (frames < 1 || start + frames > sceneFrames))
        frames = sceneFrames - start;
    m_Duration = FrameTime(frames, m_Rate);
    // For start 50 and length 100 in 250 frames at 25 per second, the range is 2000 to 6000 ms,
    // its length 4000 and the scene's end 10000.
    const double n = FrameTime(start, m_Rate);
    const double o = n + m_Duration;
    m_SceneEnd = FrameTime(sceneFrames, m_Rate);
    // Each cut is a start and a length, not a start and an end. With the same numbers they are 0
    // for 2000 ms and 6000 for 4000 ms.
    m_Cuts.clear();
    if (!playAll) {
        if (start >= 1)
            m_Cuts.emplace_back(0.0, n);
        if (start + frames < sceneFrames)
            m_Cuts.emplace_back(o, m_SceneEnd - o);
    }
    // With play-all the range ends with the scene, so ReachedRangeEnd never steps in and the end
    // is left to the player. The offset of 0 makes the slider count from the scene's start.
    m_RangeStart = playAll ? 0.0 : n;
    m_RangeEnd = playAll ? m_SceneEnd : o;
    m_Offset = playAll ? 0.0 : n;
    m_bRangeEnded = false;

    m_bRepeatArmed = false;
    if (!m_bReduced)
        m_btnLoop.SetChecked(IsLoop());
    // One slider step is 100 ms, so a range of 4000 ms has 40 steps. The handlers multiply by 100
    // to get back.
    m_Slider.SetRange(0, int(m_Duration / 100));
    m_Slider.SetPos(0);

    if (!m_bReduced) {
        // Has its counterpart in StopPreview, which looks at this flag. The twin never enters play
        // mode.
        scene->BeginPlayMode(project::kPlayScenePreview, nullptr, nullptr, nullptr);
        m_bPlayModeEntered = true;
    }
    if (m_pVideo->presenter)
        m_pVideo->presenter->Reset();
    if (m_pPlayer) {
        // The emulator renders at the preview quality's size itself: the player takes its
        // frames as they come and fits them into the video window.
        if (project->GetChannels() >= 1) {
            media::AudioFormatInfo audio;
            audio.channels = project->GetChannels();
            audio.sampleRate = project->GetFrequency();
            (void)m_pPlayer->SetAudioOutputFormat(media::CreateAudioFormat(audio).Get());
        }
        (void)m_pPlayer->SetSource(m_Source.Get());
        (void)m_pPlayer->Start(media::kStartCue);
        (void)m_pPlayer->Seek(m_RangeStart > 0 ? m_RangeStart : 0);
        // Play-all moves to the chosen start and waits there, while a transition starts at once.
        // In the remaining cases the player stays cued at the range's start until Play is pressed.
        if (playAll) {
            (void)m_pPlayer->Seek(n);
            UpdateNavigationButtons(-1);
        } else if (!m_bReduced && transitionMode && n < o) {
            SetPlayIcon(false);
            ApplyAudio();
            (void)m_pPlayer->Start(media::kStartPlay);
        }
    }
    ShowTime(playAll ? n : 0);
    if (!m_bReduced) {
        // A transition preview has no items to repeat or step through, so these buttons are off
        // for it.
        dlg::Enable(*this, kRepeat, !transitionMode);
        dlg::Enable(*this, kPrevious, !transitionMode && m_bPlayAll);
        dlg::Enable(*this, kNext, !transitionMode && m_bPlayAll);
    }
    return true;
}

// Can be called at any time, also with nothing playing. It brings the player's controls back if
// the download message was showing, ends play mode and releases the source.
void CPreviewFileWizard::StopPreview() {
    if (!m_bReduced)
        ShowTemplateDownload(false);
    m_bRepeatArmed = false;
    if (m_pPlayer)
        (void)m_pPlayer->Stop();
    // The counterpart of BeginPlayMode in PlayScene; clearing the flag keeps a second StopPreview
    // from doing it again.
    if (m_bPlayModeEntered) {
        if (m_pOwner && m_pOwner->GetWizardScene())
            m_pOwner->GetWizardScene()->ReloadChangedResources(project::kPlayScenePreview);
        else if (m_pScene)
            m_pScene->ReloadChangedResources(project::kPlayScenePreview);
        m_bPlayModeEntered = false;
    }
    ReleaseSource();
    // Cleared only now, because the branch above may still need the scene.
    m_pScene = nullptr;
    m_pProject = nullptr;
    SetPlayIcon(true);
    if (m_Slider.GetSafeHwnd())
        m_Slider.SetPos(0);
}

// Also called by OnPlayerEvent to restart a loop. Playing goes through Start, which first returns
// to the range's start if the end had been reached.
void CPreviewFileWizard::OnPlayPause() {
    if (!m_Source || !m_pPlayer)
        return;
    if (PlayerState() == media::kPlayerPlaying) {
        SetPlayIcon(true);
        (void)m_pPlayer->Pause();
        return;
    }
    SetPlayIcon(false);
    ApplyAudio();
    Start(media::kStartPlay);
}

void CPreviewFileWizard::OnStopButton() {
    m_bRepeatArmed = false;
    // The twin has no loop button, so Stop is what ends its loop. The full page keeps the loop
    // switched on and only disarms the restart.
    if (m_bReduced)
        m_bLoop[0] = false;
    if (!m_pPlayer)
        return;
    // Stopping alone isn't enough: MoveTo, OnRepeat and the slider ignore a stopped player. The
    // cue start makes it ready again, and the seek puts it at the range's start.
    SetPlayIcon(true);
    (void)m_pPlayer->Stop();
    (void)m_pPlayer->Start(media::kStartCue);
    if (m_Source)
        (void)m_pPlayer->Seek(m_RangeStart);
    m_bRangeEnded = false;
}

void CPreviewFileWizard::OnLoop() {
    // Transitions and ordinary previews remember their loop setting separately, transitions in
    // slot 1. The twin uses slot 0.
    bool& flag = m_bLoop[m_bTransitionMode ? 1 : 0];
    flag = !flag;
    m_bRepeatArmed = flag;
    m_btnLoop.SetChecked(flag);
}

void CPreviewFileWizard::OnPlayAll() {
    m_bPlayAll = !m_bPlayAll;
    m_btnPlayAll.SetChecked(m_bPlayAll);
    UpdateNavigationButtons(-1);
    // PlayScene reads m_bPlayAll when it works out the range, so the switch takes effect only once
    // the owner starts the preview again.
    if (m_Source && m_pPlayer && m_pOwner)
        m_pOwner->StartPreview();
}

// A frame of -1 means "ask the player where it is". Callers that have just sought pass the target
// frame instead.
void CPreviewFileWizard::UpdateNavigationButtons(int frame) {
    if (m_bReduced || !GetSafeHwnd())
        return;
    const std::vector<IPreviewFileWizardOwner::Item> items =
        m_pOwner ? m_pOwner->GetFrameLineObjects() : std::vector<IPreviewFileWizardOwner::Item>{};
    // With no items, or with blocks selected, there is nothing definite to step to, so all three
    // buttons go off.
    if (!m_pOwner || items.empty() || m_pOwner->HasSelectedBlocks()) {
        for (UINT id : {kPrevious, kNext, kRepeat})
            dlg::Enable(*this, id, false);
        return;
    }
    dlg::Enable(*this, kRepeat, true);
    const wk::Wnd* playAll = GetDlgItem(kPlayAll);
    if (!m_bPlayAll || !playAll || !playAll->IsWindowEnabled()) {
        dlg::Enable(*this, kPrevious, false);
        dlg::Enable(*this, kNext, false);
        return;
    }
    if (frame == -1)
        frame = TimeFrame(PlayerPosition(), m_Rate);
    const IPreviewFileWizardOwner::Item& last = items.back();
    dlg::Enable(*this, kPrevious, frame > 0);
    // The last place Next can reach. For a last item at 200 with length 100 and a transition of 25
    // it is 275, where the transition starts; without a transition it is the item's start, 200.
    // OnNext uses the same points.
    const int limit =
        last.transition > 0 ? last.start + last.duration - last.transition : last.start;
    dlg::Enable(*this, kNext, frame < limit);
}

// The target frame is handed on to the buttons, since the position read back right after a seek
// could still be the old one.
void CPreviewFileWizard::MoveTo(int frame) {
    if (PlayerState() == media::kPlayerStopped)
        return;
    (void)m_pPlayer->Seek(FrameTime(frame, m_Rate));
    m_bRangeEnded = false;
    UpdateNavigationButtons(frame);
}

// Goes to the item before the one being played, relying on the items being in order of their
// starts. With starts at 0, 100 and 200, frame 150 goes to 0 and frame 250 to 100.
void CPreviewFileWizard::OnPrevious() {
    if (!m_pOwner || !m_pPlayer || !m_Source)
        return;
    const auto items = m_pOwner->GetFrameLineObjects();
    if (items.empty())
        return;
    const int f = TimeFrame(PlayerPosition(), m_Rate);
    const auto& last = items.back();
    // Inside the last item's transition, Previous first returns to that item's own start, as Next
    // counts the transition as a stop of its own.
    if (last.transition > 0 && f >= last.start + last.duration - last.transition) {
        MoveTo(last.start);
        return;
    }
    for (std::size_t i = items.size(); i-- > 0;)
        if (items[i].start <= f) {
            // The first item has none before it, so the jump goes to its own start.
            MoveTo(items[i == 0 ? 0 : i - 1].start);
            return;
        }
}

// Goes to the first item that starts after the current frame. Past the last start, the beginning
// of the last item's transition is the one stop left, and beyond that nothing happens.
void CPreviewFileWizard::OnNext() {
    if (!m_pOwner || !m_pPlayer || !m_Source)
        return;
    const auto items = m_pOwner->GetFrameLineObjects();
    if (items.empty())
        return;
    const int f = TimeFrame(PlayerPosition(), m_Rate);
    for (const auto& item : items)
        if (item.start > f) {
            MoveTo(item.start);
            return;
        }
    const auto& last = items.back();
    const int transitionStart = last.start + last.duration - last.transition;
    if (last.transition > 0 && transitionStart > f)
        MoveTo(transitionStart);
}

void CPreviewFileWizard::OnRepeat() {
    if (!m_pOwner || !m_pPlayer || !m_Source)
        return;
    const auto items = m_pOwner->GetFrameLineObjects();
    if (items.empty())
        return;
    const IPreviewFileWizardOwner::Item* target = nullptr;
    // With play-all the item is found from the playing position, otherwise the owner names the one
    // being previewed.
    if (m_bPlayAll) {
        const int f = TimeFrame(PlayerPosition(), m_Rate);
        // An item's transition isn't counted as part of it: start 100, length 50 and transition 10
        // cover frames 100 to 139. A position that fits no item falls to the last one.
        for (const auto& item : items)
            if (f >= item.start && f < item.start + item.duration - item.transition) {
                target = &item;
                break;
            }
        if (!target)
            target = &items.back();
    } else {
        const int index = m_pOwner->GetPreviewedItem();
        if (index >= 0 && index < int(items.size()))
            target = &items[std::size_t(index)];
    }
    if (!target || PlayerState() == media::kPlayerStopped)
        return;
    UpdateNavigationButtons(target->start);
    (void)m_pPlayer->Seek(m_bPlayAll ? FrameTime(target->start, m_Rate) : m_RangeStart);
    // The player is started directly here, not through Start, so the mark of a reached end is
    // cleared by hand.
    m_bRangeEnded = false;
    SetPlayIcon(false);
    (void)m_pPlayer->Start(media::kStartPlay);
}

void CPreviewFileWizard::OnMute() {
    auto& p = settings::GetAppParams();
    p.Mute = p.Mute ? 0 : 1;
    m_Volume.SetPos(p.Mute ? 0 : p.Volume);
    SetMuteIcon(p.Mute != 0);
    ApplyAudio();
}

LRESULT CPreviewFileWizard::OnControlChanging(WPARAM w, LPARAM) {
    if (wk::HWND(w) == m_Slider.GetSafeHwnd()) {
        // Dragging only changes the time shown; the seek waits for OnControlFinal. Meanwhile
        // m_bDragging keeps the position events from pulling the thumb back.
        if (m_Source && m_pPlayer && PlayerState() != media::kPlayerStopped) {
            m_bDragging = true;
            ShowTime(double(m_Slider.m_nPos) * 100.0);
        }
        return 0;
    }
    if (!m_pAudio && !m_pPlayer)
        return 0;
    auto& p = settings::GetAppParams();
    // Moving the volume control switches mute off. At 0 the icon shows the sound as off, though
    // Mute itself stays 0.
    p.Mute = 0;
    p.Volume = m_Volume.m_nPos;
    ApplyAudio();
    SetMuteIcon(p.Volume <= 0);
    return 0;
}

LRESULT CPreviewFileWizard::OnControlFinal(WPARAM w, LPARAM) {
    if (wk::HWND(w) != m_Slider.GetSafeHwnd())
        return OnControlChanging(w, 0);
    // The slider counts from the range's start, so m_Offset is added to get scene time: step 15
    // with an offset of 2000 seeks to 3500 ms.
    if (m_Source && m_pPlayer && PlayerState() != media::kPlayerStopped) {
        (void)m_pPlayer->Seek(m_Offset + double(m_Slider.m_nPos) * 100.0);
        m_bRangeEnded = false;
        m_bDragging = false;
    }
    return 0;
}

bool CPreviewFileWizard::ReachedRangeEnd(double sceneMs) {
    if (!m_Source || m_bRangeEnded || sceneMs + 0.5 < m_RangeEnd || m_RangeEnd >= m_SceneEnd)
        return false;
    // The trailing cut: the range ends here, as the composition's end would.
    (void)m_pPlayer->Pause();
    m_bRangeEnded = true;
    return true;
}

// Runs on the window's thread, as the player's threads only post to it. By the time a message is
// handled the player may have moved on, so state and position are read afresh and the message
// carries just the code.
LRESULT CPreviewFileWizard::OnPlayerEvent(WPARAM code, LPARAM) {
    if (m_bInitialising || !m_pPlayer)
        return 0;
    const bool loop = IsLoop();
    if (code == 0) {
        int frame = -1;
        if (!m_Source) {
            SetDlgItemText(kTime, "0 / 0");
        } else if (PlayerState() != media::kPlayerStopped) {
            const double sceneMs = PlayerPosition();
            if (ReachedRangeEnd(sceneMs)) {
                // Posted so that the range's end takes the same path below as an end reported by
                // the player.
                PostMessage(kMsgPlayerEvent, 2, 0);
            }
            if (!m_bDragging) {
                const double shown = std::clamp(sceneMs - m_Offset, 0.0, m_Duration);
                // The position can lie a little outside the range, so it is clamped before it
                // reaches the time and the slider.
                ShowTime(shown);
                m_Slider.SetPos(int(shown / 100));
                if (m_pOwner)
                    frame = TimeFrame(sceneMs, m_Rate);
            }
        } else {
            SetDlgItemText(kTime, "0 / 0");
        }
        // The owner's frame line is told which frame is playing only for play-all without a
        // transition; -1 stands for no frame.
        if (m_pOwner && !m_bReduced)
            if (wk::HWND line = m_pOwner->GetFrameLineWindow())
                wk::PostMessage(line, kMsgPlayedFrame,
                                WPARAM(m_bPlayAll && !m_bTransitionMode ? frame : -1),
                                LPARAM(line));
        return 0;
    }
    const int state = PlayerState();
    if (code == 1) {
        if (state == media::kPlayerPaused) {
            SetPlayIcon(true);
            if (!m_bReduced && m_bRepeatArmed && loop && m_Source)
                OnPlayPause();
        }
        return 0;
    }
    // The end of the range (or of the scene).
    if (state != media::kPlayerPlaying) {
        SetPlayIcon(true);
        if (m_bReduced) {
            if (m_bLoop[0] && m_Source) {
                // At the scene's own end ReachedRangeEnd hasn't set this. Without it Start
                // wouldn't seek, and the loop wouldn't go back to the range's start.
                m_bRangeEnded = true;
                OnPlayPause();
            }
        } else if (state == media::kPlayerPaused && loop && m_Source) {
            // The same mark for the full page, which loops only from a paused player and by the
            // flag of the current kind of preview.
            m_bRangeEnded = true;
            OnPlayPause();
        }
    }
    UpdateNavigationButtons(-1);
    return 0;
}

// Plays transition templates and items that carry a transition; anything else just stops the
// preview. A template whose scene can't be loaded turns the page into the download view.
void CPreviewFileWizard::PreviewTemplate(const catalogue::TemplateRef& item) {
    if (!item || (item->m_Type != catalogue::kTemplateTypeTransition && !item->m_Transition)) {
        StopPreview();
        m_MissingTemplate.clear();
        return;
    }
    catalogue::TemplateScene loaded = catalogue::LoadTemplateScene(*item, 0);
    auto* scene = dynamic_cast<project::CScene*>(loaded.scene.Get());
    if (loaded.project && scene) {
        if (CObjectsContainer* container = scene->GetContainer())
            container->SetActiveObject(nullptr, false, false);
        if (m_pOwner)
            m_pOwner->PrepareTemplatePreview(*loaded.project, *scene);
        // PlayScene keeps only plain pointers, so these references are what holds the loaded
        // project and scene while they play.
        m_TemplateProject = loaded.project;
        m_TemplateScene = loaded.scene;
        PlayScene(loaded.project.Get(), scene, 0, scene->GetDuration(), true, false, -1);
        return;
    }
    // The name is what OnDownload later searches for and downloads.
    m_MissingTemplate = item->GetName();
    ShowTemplateDownload(true);
}

// Swaps two groups of controls, the player's and the download's, which share the same area. The
// download group comes up only when the name of a missing template is known. The twin and a page
// without an owner never swap.
void CPreviewFileWizard::ShowTemplateDownload(bool show) {
    if (!m_pOwner || m_bReduced || !GetSafeHwnd())
        return;
    show = show && !m_MissingTemplate.empty();
    for (UINT id : {kVideo, kTime, kSlider, kPlay, kStop, kVolume, kLoop, kPlayAll, kPrevious,
                    kNext, kRepeat, kMute})
        dlg::Show(*this, id, !show);
    for (UINT id : {kMessage, kRedownload, kProgress, kDownloadLink})
        dlg::Show(*this, id, show);
    if (show) {
        dlg::Enable(*this, kProgress, true);
        dlg::Enable(*this, kDownloadLink, true);
        LayoutDownloadControls();
        Invalidate(TRUE);
    }
}

void CPreviewFileWizard::OnDownload() {
    ISourceTemplates* pane = m_pOwner ? m_pOwner->GetTemplateSource() : nullptr;
    if (!pane || m_MissingTemplate.empty())
        return;
    // A template is ready when the pane knows it, the lowest bit of its state is set and its file
    // exists. The error code overload turns a failing disk check into "not ready" instead of an
    // exception.
    const auto ready = [&]() -> catalogue::TemplateRef {
        catalogue::TemplateRef t = pane->FindTemplate(m_MissingTemplate);
        std::error_code ec;
        if (t && (t->m_State & 1) && std::filesystem::exists(t->GetFullPath(), ec))
            return t;
        return {};
    };
    // The template may have arrived since the message was shown, in which case no download is
    // started.
    if (catalogue::TemplateRef t = ready()) {
        PreviewTemplate(t);
        return;
    }
    pane->StartDownload(m_MissingTemplate);
    m_bMarquee = true;
    // Waits at most 101 rounds of 50 ms, about five seconds. If the download takes longer, the
    // download view stays and the button can be pressed again.
    for (int i = 0; i < 101 && !pane->IsDownloadDone(); ++i) {
        // When set, this function replaces the sleep in each round.
        if (downloadWait)
            downloadWait();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        UpdateWindow();
        // Keeps the page painting and responding during the wait, which means that its other
        // handlers can run in the middle of this loop.
        wk::PumpMessages(GetSafeHwnd());
    }
    m_bMarquee = false;
    if (m_Progress.GetSafeHwnd())
        m_Progress.SetPos(0);
    // Being done doesn't prove that the file is there, so ready() is asked once more. If it fails,
    // the page goes on showing the message.
    if (pane->IsDownloadDone())
        if (catalogue::TemplateRef t = ready())
            PreviewTemplate(t);
}

// Stacks the four controls around the middle of the page. At 96 dpi and 300 pixels of height the
// middle is 150, and their tops are 120, 142, 156 and 184, so none overlaps the next.
void CPreviewFileWizard::LayoutDownloadControls() {
    RECT c{};
    GetClientRect(&c);
    const int w = c.right - c.left, mid = (c.bottom - c.top) / 2;
    const auto place = [&](UINT id, int width, int height, int top) {
        if (wk::Wnd* item = GetDlgItem(id))
            item->MoveWindow((w - width) / 2, top, width, height, FALSE);
    };
    place(kMessage, w, Px(18), mid - Px(30));
    place(kProgress, std::min(w, Px(160)), Px(10), mid - Px(8));
    place(kRedownload, Px(24), Px(24), mid + Px(6));
    place(kDownloadLink, Px(80), Px(16), mid + Px(34));
}

void CPreviewFileWizard::OnSize(UINT type, int cx, int cy) {
    wk::Dialog::OnSize(type, cx, cy);
    // The download controls have no resize rule, so they are placed by hand after each change of
    // size.
    if (!m_bInitialising && m_pOwner && !m_bReduced)
        LayoutDownloadControls();
    // The player is told by a posted message, so it hears of the new size after the current
    // resizing has been dealt with.
    if (GetSafeHwnd())
        PostMessage(kMsgRelayout);
}

// The player is told that its window moved, and the message then goes on to the default handling.
LRESULT CPreviewFileWizard::OnMoveMessage(WPARAM, LPARAM) {
    if (m_pPlayer)
        (void)m_pPlayer->OnWindowNotice(media::kNoticeMove, 0, 0);
    return Default();
}

LRESULT CPreviewFileWizard::OnRelayout(WPARAM, LPARAM) {
    if (m_pPlayer)
        (void)m_pPlayer->OnWindowNotice(media::kNoticeSize, 0, 0);
    return 0;
}

// ---- the templates dialog's twin

CPreviewFileWizardBG::CPreviewFileWizardBG()
    : CPreviewFileWizard(true, kLogSourceBG, "CPreviewFileWizardBG::CPreviewFileWizardBG") {}

// Unlike a transition on the full page, this only cues the scene: playback waits for OnPlayPause.
// The scene is always treated as an ordinary preview, and fullSize keeps the project's frame size.
bool CPreviewFileWizardBG::PlayScene(project::CProject* project, project::CScene* scene, int start,
                                     int length, bool fullSize, bool loop) {
    StopPreview();
    if (!GetSafeHwnd())
        return false;
    if (!CPreviewFileWizard::PlayScene(project, scene, start, length, false, !fullSize, -1))
        return false;
    // Set only after the base call, because StopPreview clears it. The counter then goes up for a
    // scene that really opened.
    m_bLoop[0] = loop;
    ++m_nPlays;
    return true;
}

void CPreviewFileWizardBG::StopPreview() {
    // Cleared before the player stops, so that an end message still in the queue can't start the
    // loop again.
    m_bLoop[0] = false;
    CPreviewFileWizard::StopPreview();
}

void CPreviewFileWizardBG::Done() {
    StopPreview();
}

} // namespace qc::ui
