// The preview pane of the conversion panel: the selected source played through a player of its
// own, shaped like the output (its formats, aspect correction and crop).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/valueformat/ValueFormat.h"
#include "media/profiles/FormatLimitations.h"
#include "media/profiles/ProfileManager.h"
#include "model/filedesc/FileDesc.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/win/Log.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/appsettings/PlayerAudio.h"
#include "settings/appsettings/PlayerAudioAdapter.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/canvas/CanvasPresenter.h"
#include "ui/controls/DialogKit.h"
#include "ui/converter/ConverterPages.h"
#include "ui/converter/ConverterPanel.h"
#include "ui/converter/ConverterTexts.h"
#include "ui/converter/ConverterWindow.h"
#include "ui/converter/ExportRun.h"
#include "ui/icons/IconLoader.h"
#include "ui/player/PlayerWindow.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {

namespace {

constexpr UINT kTime = 1018, kSlider = 1089, kPlay = 2255, kStop = 1031, kFullScreen = 1136,
               kRatioX = 1091, kRatioY = 1092, kAspect = 1090, kCrop = 1093, kVideo = 2264,
               kVolumeBar = 2291, kLineV = 1314, kLineH = 1313;
constexpr const char* kLogSource = "_Tessalon\\Panels\\Converter\\FilePreview";
constexpr std::uint32_t kBackground = 0x303030;
// A COLORREF keeps blue in its high byte, so this is red 0x3E, green 0x94, blue 0x8A.
constexpr COLORREF kVolumeColor = 0x8A943E;

wk::DialogTemplate PreviewTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{451, 177};
    t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
    const DWORD list = wk::CBS_DROPDOWNLIST | wk::WS_TABSTOP | wk::WS_VSCROLL;
    t.items = {
        dlg::Label(1216, "Select image's aspect ratio:", RECT{6, 4, 100, 13}),
        dlg::Item(kAspect, wk::kComboBoxClass, RECT{6, 2, 150, 16}, list),
        dlg::Label(1217, "Ratio X:", RECT{154, 4, 184, 13}),
        dlg::EditBox(kRatioX, RECT{186, 2, 210, 14}),
        dlg::Label(1218, "Ratio Y:", RECT{214, 4, 244, 13}),
        dlg::EditBox(kRatioY, RECT{246, 2, 270, 14}),
        dlg::Label(1219, "Crop scale:", RECT{300, 4, 350, 13}, wk::SS_RIGHT),
        dlg::EditBox(kCrop, RECT{352, 2, 430, 14}),
        dlg::Item(kVideo, wk::kStaticClass, RECT{6, 18, 445, 150}),
        dlg::Button(kPlay, "", RECT{6, 156, 24, 172}, wk::BS_OWNERDRAW),
        dlg::Button(kStop, "", RECT{26, 156, 44, 172}, wk::BS_OWNERDRAW),
        dlg::Button(kFullScreen, "", RECT{46, 156, 64, 172}, wk::BS_OWNERDRAW),
        dlg::Item(kSlider, wk::kStaticClass, RECT{68, 158, 320, 170}),
        dlg::Label(kTime, "00:00/00:00", RECT{322, 160, 380, 170}, wk::SS_RIGHT),
        dlg::Item(kVolumeBar, wk::kStaticClass, RECT{384, 158, 445, 170}),
        dlg::Item(kLineH, wk::kStaticClass, RECT{0, 176, 451, 177}, wk::WS_BORDER),
        dlg::Item(kLineV, wk::kStaticClass, RECT{0, 0, 1, 177}, wk::WS_BORDER),
    };
    return t;
}

// A drawn button with one of the program's SVG pictures.
class CPictureButton : public wk::Button {
public:
    // The face colour is filled first, so a button whose icon failed to load still paints a plain
    // background. The picture is centred: 16 wide in an item 24 wide, it starts (24 - 16) / 2 = 4
    // from the left.
    void DrawItem(wk::DRAWITEMSTRUCT* dis) override {
        gfx::Canvas& dc = *dis->pCanvas;
        dc.FillRect(dis->rcItem, gfx::Brush::Solid(wk::GetSysColor(wk::COLOR_BTNFACE)));
        if (!m_Icon)
            return;
        const gfx::Image picture = m_Icon->Render(wk::ImageNormal);
        if (!picture.IsNull())
            dc.DrawImage(
                dis->rcItem.left + (dis->rcItem.right - dis->rcItem.left - picture.Width()) / 2,
                dis->rcItem.top + (dis->rcItem.bottom - dis->rcItem.top - picture.Height()) / 2,
                picture, nullptr, true);
    }
    // Loads the picture at 16 pixels scaled to the display, so 24 at 144 dpi. If that name yields
    // no icon, the part from the last underscore on is cut off and the rest is tried: "STOP_SVG"
    // falls back to "STOP". GetPicture returns the name asked for even when both fail.
    void SetPicture(const std::string& name) {
        m_strName = name;
        m_Icon = LoadSvgIcon(name, wk::MulDiv(16, wk::Dpi().x, 96));
        if (!m_Icon && name.find('_') != std::string::npos)
            m_Icon = LoadSvgIcon(name.substr(0, name.rfind("_")), wk::MulDiv(16, wk::Dpi().x, 96));
        if (GetSafeHwnd())
            Invalidate(TRUE);
    }
    const std::string& GetPicture() const { return m_strName; }

private:
    std::unique_ptr<wk::Icon> m_Icon;
    std::string m_strName;
};

CPictureButton& Pictured(std::vector<std::unique_ptr<CPictureButton>>& buttons, std::size_t i) {
    return *buttons[i];
}

std::string ThemeSuffix() {
    return "";
}

} // namespace

// The video window: the player draws through its presenter; a double click goes full screen.
class CFilePreview::CView : public wk::Wnd {
public:
    explicit CView(CFilePreview& owner) : m_Owner(owner) {}
    media::Ref<CCanvasPresenter> presenter;
    // Holds the button objects in the order play, stop, full screen. SetPlayIcon and OnInitDialog
    // address them by index, so the order of creation matters; the list is empty until
    // OnInitDialog fills it.
    std::vector<std::unique_ptr<CPictureButton>> buttons;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint() {
        wk::PaintCanvas dc(this);
        RECT r{};
        GetClientRect(&r);
        // With no frame to draw, the client area must still be filled here, because OnEraseBkgnd
        // suppresses the usual erasing.
        if (!presenter || !presenter->Draw(dc))
            dc.FillRect(r, gfx::Brush::Solid(RGB(0x30, 0x30, 0x30)));
    }
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnLButtonDblClk(UINT, POINT) { m_Owner.ShowFullScreen(); }
    LRESULT OnPresented(WPARAM, LPARAM) {
        Invalidate(FALSE);
        return 0;
    }
    void OnSize(UINT, int cx, int cy) {
        // The presenter is made after the window, so a size message during creation finds none;
        // OnInitDialog sets the first target size itself.
        if (presenter)
            presenter->SetTargetSize(cx, cy);
    }

private:
    CFilePreview& m_Owner;
};

WK_BEGIN_MESSAGE_MAP(CFilePreview::CView, wk::Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_ERASEBKGND()
WK_ON_WM_LBUTTONDBLCLK()
WK_ON_WM_SIZE()
WK_ON_MESSAGE(WM_CANVAS_PRESENTED, OnPresented)
WK_END_MESSAGE_MAP()

WK_BEGIN_MESSAGE_MAP(CFilePreview, wk::Dialog)
WK_ON_BN_CLICKED(kPlay, OnPlayButton)
WK_ON_BN_CLICKED(kStop, OnStopButton)
WK_ON_BN_CLICKED(kFullScreen, OnFullScreenButton)
WK_ON_CBN_SELCHANGE(kAspect, OnAspectChanged)
WK_ON_EN_CHANGE(kCrop, OnCropChanged)
WK_ON_MESSAGE(WM_PREVIEW_POSITION, OnPositionMessage)
WK_ON_MESSAGE(WM_PREVIEW_RESIZED, OnResized)
WK_ON_MESSAGE(WM_CONTROL_CHANGING, OnSliderChanging)
WK_ON_MESSAGE(WM_CONTROL_FINAL, OnSliderFinal)
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

CFilePreview::CFilePreview()
    : wk::Dialog(IDD_FILE_PREVIEW), m_pView(std::make_unique<CView>(*this)) {
    dlg::EnsureTemplate(IDD_FILE_PREVIEW, PreviewTemplate);
    media::Ref<media::IPlayer> player;
    const media::Result hr = media::create(media::CLSID_Player, player);
    // A failure leaves m_pPlayer null and the pane still opens. The methods that use the player
    // test for that, so new ones must do so too.
    if (FAILED(hr) || !player) {
        ::qc::log::Write(::qc::log::Error, kLogSource, 0, "CFilePreview::CFilePreview",
                         "Create interface fail: 0x%.8X", unsigned(hr));
        return;
    }
    UsePlayer(std::move(player));
}

CFilePreview::~CFilePreview() {
    ReleasePlayer();
}

// Takes over the player and looks up its audio output, clearing the old one first so that m_pAudio
// can't belong to a previous player. The presenter and event sink are connected in OnInitDialog,
// so the player has to be given before the dialog is created.
void CFilePreview::UsePlayer(media::Ref<media::IPlayer> player) {
    m_pPlayer = std::move(player);
    m_pAudio = {};
    if (!m_pPlayer)
        return;
    media::Ref<media::Object> output;
    if (SUCCEEDED(m_pPlayer->GetAudioOutput(output)))
        m_pAudio = media::Query<media::IPlayerAudioOutput>(output);
    ApplyAudio();
}

// Draws a frame that comes from outside the player, leaving playback alone. Returns false if the
// object is no video frame, the presenter doesn't exist yet or a size isn't positive, which also
// guards the divisions below.
bool CFilePreview::ShowConversionFrame(media::Object* object) {
    auto frame = media::Query<media::IVideoFrame>(object);
    if (!frame || !m_pView || !m_pView->presenter)
        return false;
    std::int32_t tw = 0, th = 0;
    m_pView->presenter->GetTargetSize(&tw, &th);
    const std::int32_t fw = frame->GetWidth(), fh = frame->GetHeight();
    if (tw <= 0 || th <= 0 || fw <= 0 || fh <= 0)
        return false;
    // The whole frame, as large as the window allows, in the middle.
    std::int32_t w = tw, h = std::int32_t(std::int64_t(tw) * fh / fw);
    // In a 400x300 window a 1920x1080 frame gets h = 400 * 1080 / 1920 = 225, which fits and
    // starts at y = 37. A 1080x1920 frame would get h = 711, so the height becomes 300 and the
    // width 300 * 1080 / 1920 = 168. The products are 64-bit because two large sizes could
    // overflow 32 bits.
    if (h > th) {
        h = th;
        w = std::int32_t(std::int64_t(th) * fw / fh);
    }
    const RECT dest{(tw - w) / 2, (th - h) / 2, (tw - w) / 2 + w, (th - h) / 2 + h};
    // Paints the bars around the picture, where parts of an earlier, differently shaped frame
    // could otherwise remain.
    m_pView->presenter->Clear(0x303030);
    return SUCCEEDED(m_pView->presenter->Present(frame.Get(), 0, dest));
}

// Null until OnInitDialog has made the presenter.
CCanvasPresenter* CFilePreview::GetPresenter() const {
    return m_pView->presenter.Get();
}

BOOL CFilePreview::Attach(const PageContext& context, wk::Wnd* over) {
    m_Context = context;
    // Over the panel's slot; without a panel (tests) inside the given window.
    if (!Create(IDD_FILE_PREVIEW, context.panel ? static_cast<wk::Wnd*>(context.panel) : over))
        return FALSE;
    // The pane is a child of the panel, not of the slot it covers, so the slot's screen rectangle
    // is converted to the panel's client coordinates before the move.
    if (over && context.panel) {
        RECT r{};
        over->GetWindowRect(&r);
        context.panel->ScreenToClient(&r);
        MoveWindow(r);
    }
    ShowWindow(wk::SW_SHOW);
    return TRUE;
}

// Reads volume and mute from the program-wide settings at the time of the call. PlayPause calls it
// before starting, so a volume changed elsewhere in the meantime takes effect then.
void CFilePreview::ApplyAudio() {
    if (!m_pPlayer)
        return;
    const auto& p = settings::GetAppParams();
    settings::CPlayerAudioAdapter adapter(m_pPlayer.Get(), m_pAudio.Get());
    settings::ApplyPlayerAudioSettings(&adapter, p.Volume, p.Mute != 0);
}

BOOL CFilePreview::OnInitDialog() {
    // While this is set, the change handlers and position messages return early, so setting up the
    // controls isn't taken for user input.
    m_bInitializing = true;
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kAspect, m_cmbAspect);
    const int dpi = wk::Dpi().x;
    if (wk::HWND slider = GetDlgItemHwnd(kSlider))
        m_Slider.SubclassWindow(slider);
    m_Slider.SetThumbWidth(wk::MulDiv(6, dpi, 96));
    m_Slider.SetThumbHeight(wk::MulDiv(10, dpi, 96));
    m_Slider.SetChannelHeight(7);
    m_Slider.SetMarkersVisible(FALSE);
    m_Slider.SetRange(0, 1000);
    m_Slider.SetSelection(0, 0);
    m_Slider.SetLimitToSelection(FALSE);
    m_Slider.SetFillToPos(TRUE);
    if (wk::HWND crop = GetDlgItemHwnd(kCrop))
        m_Crop.SubclassWithSpin(crop, 4);
    m_Crop.SetSuffix(" %");
    m_Crop.SetRange(0, 100);
    m_Crop.SetPos(0);
    // The ratio fields are hidden but still in use: ApplyOutputFormat writes their texts and
    // Describe reads them back.
    for (UINT id : {1216u, 1217u, 1218u, unsigned(kRatioX), unsigned(kRatioY)})
        dlg::Show(*this, id, false);
    for (UINT id : {kPlay, kStop, kFullScreen}) {
        auto button = std::make_unique<CPictureButton>();
        if (wk::HWND h = GetDlgItemHwnd(id))
            button->SubclassWindow(h);
        m_pView->buttons.push_back(std::move(button));
    }
    SetPlayIcon(true);
    Pictured(m_pView->buttons, 1).SetPicture("STOP_SVG");
    Pictured(m_pView->buttons, 2).SetPicture("FULLSCREEN_SVG");
    if (wk::HWND volume = GetDlgItemHwnd(kVolumeBar))
        m_Volume.SubclassWindow(volume);
    m_Volume.SetLevelColor(kVolumeColor);
    m_Volume.SetTrackHeight(wk::MulDiv(14, dpi, 96));
    m_Volume.SetRange(0, 100);
    m_Volume.SetPos(100);
    m_Volume.SetEnabled(m_pAudio ? TRUE : FALSE);

    // The video window takes the static's place.
    RECT r{};
    // The template's static serves to lay out the video area. Its rectangle is taken in client
    // coordinates before it is destroyed, and the view is created under the same id, so kVideo
    // names the view from then on.
    if (wk::HWND placeholder = GetDlgItemHwnd(kVideo)) {
        wk::GetWindowRect(placeholder, &r);
        ScreenToClient(&r);
        wk::DestroyWindow(placeholder);
    }
    m_pView->Create("CPreviewVideo", "", wk::WS_CHILD | wk::WS_VISIBLE, r, this, kVideo);
    m_pView->presenter = media::MakeRef<CCanvasPresenter>(m_pView->GetSafeHwnd());
    m_pView->presenter->SetTargetSize(r.right - r.left, r.bottom - r.top);

    SetResize(kVideo, 0, 0, 1, 1);
    for (UINT id : {kPlay, kStop, kFullScreen})
        SetResize(id, 0, 1, 0, 1);
    SetResize(kSlider, 0, 1, 1, 1);
    SetResize(kTime, 1, 1, 1, 1);
    SetResize(kVolumeBar, 1, 1, 1, 1);
    SetResize(kLineV, 0, 0, 0, 1);
    SetResize(kLineH, 0, 1, 1, 1);

    if (m_pPlayer) {
        m_pEvents = media::MakeRef<CEventsHelper<CFilePreview>>(this);
        // Player threads: only a posted message, or the icon flag read on the UI thread.
        m_pEvents->Register(media::kPlayerEventPosition,
                            [](CFilePreview& p, std::span<media::Value>) -> HRESULT {
                                // The posted code tells the events apart in OnPositionMessage: 2
                                // for a new position, 3 for the end of the source.
                                if (p.GetSafeHwnd())
                                    p.PostMessage(WM_PREVIEW_POSITION, 2, 0);
                                return S_OK;
                            });
        m_pEvents->Register(media::kPlayerEventEnd,
                            [](CFilePreview& p, std::span<media::Value>) -> HRESULT {
                                p.m_bPlayIcon = true;
                                if (p.GetSafeHwnd())
                                    p.PostMessage(WM_PREVIEW_POSITION, 3, 0);
                                return S_OK;
                            });
        // Connects the presenter and the event sink to the player. The cookie filled in here is
        // what ReleasePlayer later passes to Unadvise. A failure is logged and the pane stays
        // open.
        if (!settings::SetUpEmbeddedPlayer(
                m_pPlayer.Get(), m_pAudio.Get(),
                static_cast<media::IVideoPresenter*>(m_pView->presenter.Get()), m_pEvents.Get(),
                &m_nCookie, kBackground))
            QC_LOG_WARNING("The preview takes no renderer");
    }
    const auto& p = settings::GetAppParams();
    // A muted player shows its bar at 0, while the stored volume is left as it is.
    m_Volume.SetPos(p.Mute ? 0 : p.Volume);
    ApplyAudio();
    m_bInitializing = false;
    return TRUE;
}

// True means that the button offers play, so nothing is playing. The flag is recorded even before
// the buttons exist.
void CFilePreview::SetPlayIcon(bool play) {
    m_bPlayIcon = play;
    if (!m_pView->buttons.empty())
        Pictured(m_pView->buttons, 0)
            .SetPicture(play ? "PLAYSVG" + ThemeSuffix() : "PAUSESVG" + ThemeSuffix());
}

// Without a player the result is kPlayerStopped, so callers can treat a missing player as a
// stopped one.
int CFilePreview::PlayerState() const {
    std::int32_t state = media::kPlayerStopped;
    if (m_pPlayer)
        (void)m_pPlayer->GetState(&state);
    return state;
}

// Takes the current video stream's duration and falls back to the first audio stream when the
// current video index is out of range, as in a file with sound alone. The result is 0 without a
// file or a usable stream.
double CFilePreview::Duration() const {
    CFileDesc* file = m_Context.manager ? m_Context.manager->GetFile(m_nPreviewed) : nullptr;
    if (!file)
        return 0;
    const auto& streams = file->m_MediaInfo.VideoStreams;
    if (file->m_nCurrentVideoStream >= 0 && file->m_nCurrentVideoStream < int(streams.size()))
        return streams[std::size_t(file->m_nCurrentVideoStream)].Duration;
    const auto& audio = file->m_MediaInfo.AudioStreams;
    return audio.empty() ? 0 : audio.front().Duration;
}

std::string CFilePreview::TimeText(double position) const {
    return FormatDurationFromDouble(position) + "/" + FormatDurationFromDouble(Duration());
}

// Choosing the index already previewed does nothing, so a reload needs Reset first. m_nPreviewed
// has to change before the calls below, because Duration and ApplyOutputFormat look the file up
// through it.
void CFilePreview::SetFile(int index) {
    if (index == m_nPreviewed)
        return;
    m_nPreviewed = index;
    const double duration = Duration();
    // One slider step stands for 100 units of the player's position: a duration of 90500 gives a
    // range of 0 to 905. The clamp comes before the conversion, since a double beyond the range of
    // int must not be cast to it.
    m_Slider.SetRange(0, int(std::clamp(duration / 100.0, 0.0, 2.0e9)));
    m_Slider.SetPos(0);
    // Sets the formats while the player is stopped and before the new source. Nothing is restored,
    // as the old position belongs to the previous file.
    ApplyOutputFormat(false);
    CFileDesc* file = m_Context.manager ? m_Context.manager->GetFile(index) : nullptr;
    if (m_pPlayer && file && file->m_pMediaFile) {
        if (SUCCEEDED(m_pPlayer->SetSource(file->m_pMediaFile.Get())))
            (void)m_pPlayer->Start(media::kStartCue);
    }
    SetDlgItemText(kTime, FormatDuration(0) + "/" + FormatDurationFromDouble(duration));
}

// Does nothing if the player gives no render settings or they offer no frame converter; the value
// stays in the field either way.
void CFilePreview::SetCropOnPlayer(int crop) {
    if (!m_pPlayer)
        return;
    media::Ref<media::Object> render;
    if (SUCCEEDED(m_pPlayer->GetRenderSettings(render)))
        if (auto converter = media::Query<media::IFrameConverter>(render))
            converter->SetOption(media::kRenderCropScale, crop);
}

// Brings the player and the top row in line with the output profile of the previewed file, or of
// the joined file when there is none. The player is stopped for the change of formats, then the
// aspect list, ratio texts and crop field are rebuilt. With `restore` the earlier state and
// position are put back; without it the player stays stopped and the caller has to start it.
void CFilePreview::ApplyOutputFormat(bool restore) {
    profiles::CProfileManager* manager = m_Context.manager;
    CFileDesc* desc = manager ? manager->GetFile(m_nPreviewed) : nullptr;
    if (!desc && manager)
        desc = manager->m_pJoinedFile;
    media::Ref<media::IPropertyBag> profile;
    if (desc && desc->m_pDstFileDesc)
        profile = desc->m_pDstFileDesc->MakeOutputProfile(true);
    // Stays 0x0 when the profile has no video format, so sizes of an earlier output don't linger.
    m_nWidth = m_nHeight = 0;
    // Fetches the format of the first entry in the given stream list. Any failure on the way gives
    // an empty reference, which the interface queries below turn into a skipped step.
    auto formatOf = [&](const char* list) -> media::Ref<media::Object> {
        media::Ref<media::IPropertyBag> entry;
        media::Value value;
        if (!profile || FAILED(profile->GetChild(list, 0, 0, entry)) || !entry ||
            FAILED(entry->Get(media::keys::AVFormat, 0, value)))
            return {};
        return media::Ref<media::Object>(value.AsObject());
    };
    media::Ref<media::Object> videoObject = formatOf("VideoStreamInfo");
    auto video = media::Query<media::IVideoFormat>(videoObject.Get());
    if (video) {
        const media::VideoFormatInfo info = video->GetInfo();
        m_nWidth = info.width;
        m_nHeight = info.height;
    }
    // Filled in before the Stop below, which would lose them; they are used again at the end when
    // restoring.
    std::int32_t state = media::kPlayerStopped;
    double position = 0;
    if (m_pPlayer) {
        (void)m_pPlayer->GetPosition(&position);
        (void)m_pPlayer->GetState(&state);
        (void)m_pPlayer->Stop();
        // An export whose run leaves the frame to the project plays the project's frames.
        CExportRun* run = m_Context.owner && m_Context.owner->IsExportMode()
                              ? m_Context.owner->GetPagesRun()
                              : nullptr;
        if (video && !(run && run->IsAttached() && run->LeavesFrameOpen()))
            (void)m_pPlayer->SetVideoOutputFormat(videoObject.Get());
        media::Ref<media::Object> audioObject = formatOf("AudioStreamInfo");
        if (media::Query<media::IAudioFormat>(audioObject.Get()))
            (void)m_pPlayer->SetAudioOutputFormat(audioObject.Get());
    }

    // The aspect corrections the format allows, and the profile's.
    m_cmbAspect.ResetContent();
    int mode = 0;
    if (manager) {
        const profiles::FormatLimitations limits = manager->GetFormatLimitations();
        const profiles::LimitationEntry* entry =
            manager->FindLimitationEntry(-1, limits.AspectLimitations);
        mode = manager->GetAspectIndex(manager->GetProfile(-1).Get());
        if (entry)
            for (int i = 0; i < entry->count; ++i) {
                // The mode is kept as item data because the allowed list may skip modes. With a
                // list of 0, 3, 4, mode 4 gets text 21104 and sits at index 2.
                const int at = m_cmbAspect.AddString(Text(21100 + UINT(entry->list[i])));
                m_cmbAspect.SetItemData(at, entry->list[i]);
            }
    }
    // A mode that isn't in the list selects the first item, and an empty list selects none.
    int selected = 0;
    for (int i = 0; i < m_cmbAspect.GetCount(); ++i)
        if (int(m_cmbAspect.GetItemData(i)) == mode)
            selected = i;
    m_cmbAspect.SetCurSel(m_cmbAspect.GetCount() > 0 ? selected : -1);
    std::string rx = "0", ry = "0";
    bool cropOn = true;
    // Mode 2 takes the output's own size, so a 1280x720 output gives 1280 and 720; modes 3 to 5
    // have fixed ratios. The others leave 0 and 0 and switch the crop field off.
    switch (mode) {
    case 2:
        rx = std::to_string(m_nWidth);
        ry = std::to_string(m_nHeight);
        break;
    case 3:
        rx = "16";
        ry = "9";
        break;
    case 4:
        rx = "4";
        ry = "3";
        break;
    case 5:
        rx = "221";
        ry = "100";
        break;
    default:
        cropOn = false;
        break;
    }
    SetDlgItemText(kRatioX, rx);
    SetDlgItemText(kRatioY, ry);
    const bool any = m_Context.profiles && m_Context.profiles->GetFileCount() > 0;
    dlg::Enable(*this, kAspect, any);
    m_Slider.EnableWindow(any);
    m_Crop.EnableWindow(any && cropOn);
    if (!any)
        m_nCropShown = 0;
    // Writing the field can raise its change notification, which would reach OnCropChanged as if
    // the user had typed; the flag keeps it out.
    m_bInitializing = true;
    m_Crop.SetPos(m_nCropShown);
    m_bInitializing = false;
    SetCropOnPlayer(m_nCropShown);
    // A player that was playing plays on; a paused or stopped one is cued. The seek follows the
    // start in both cases.
    if (restore && m_pPlayer) {
        (void)m_pPlayer->Start(state == media::kPlayerPlaying ? media::kStartPlay
                                                              : media::kStartCue);
        (void)m_pPlayer->Seek(position);
    }
}

// The icon switches with the click, without waiting for the player; the end event turns it back
// through OnPositionMessage.
void CFilePreview::PlayPause() {
    if (m_nPreviewed < 0 || !m_pPlayer)
        return;
    if (PlayerState() == media::kPlayerPlaying) {
        Pause();
        return;
    }
    SetPlayIcon(false);
    ApplyAudio();
    (void)m_pPlayer->Start(media::kStartPlay);
}

void CFilePreview::Pause() {
    if (m_pPlayer && PlayerState() == media::kPlayerPlaying) {
        SetPlayIcon(true);
        (void)m_pPlayer->Pause();
    }
}

// Cues the source again after stopping, because the slider handlers ignore a player in the stopped
// state and position messages then show 00:00/00:00.
void CFilePreview::Stop() {
    SetPlayIcon(true);
    if (!m_pPlayer)
        return;
    (void)m_pPlayer->Stop();
    (void)m_pPlayer->Start(media::kStartCue);
}

// Unlike Stop, this leaves the player stopped and forgets the file: with m_nPreviewed at -1, the
// next SetFile loads even the same index again.
void CFilePreview::Reset() {
    SetPlayIcon(true);
    if (m_pPlayer)
        (void)m_pPlayer->Stop();
    m_nPreviewed = -1;
    m_Slider.SetPos(0);
    if (m_pView->presenter)
        m_pView->presenter->Reset();
    SetDlgItemText(kTime, "00:00/00:00");
}

// The event sink is detached first, so player threads can't call into the pane while the rest is
// taken down. Unadvise needs the player still open, hence its place before Close, and the
// references go last. m_bInitializing stays set, which keeps late position messages out. A second
// call finds no player and skips that part.
void CFilePreview::ReleasePlayer() {
    m_bInitializing = true;
    if (m_pEvents)
        m_pEvents->Detach();
    if (m_pPlayer) {
        (void)m_pPlayer->Stop();
        if (m_nCookie)
            (void)m_pPlayer->Unadvise(m_nCookie);
        m_nCookie = 0;
        (void)m_pPlayer->Close();
    }
    if (m_pView->presenter)
        m_pView->presenter->Detach();
    m_pPlayer = {};
    m_pAudio = {};
}

// Lends the pane's own player to the full-screen window and takes it back afterwards. The player
// is paused first, and on return it is attached again to the pane's presenter with the pane's
// background, since the full-screen run draws elsewhere. Needs a previewed file with an opened
// media file.
void CFilePreview::ShowFullScreen() {
    CFileDesc* file = m_Context.manager ? m_Context.manager->GetFile(m_nPreviewed) : nullptr;
    if (!m_pPlayer || !file || !file->m_pMediaFile)
        return;
    const bool playing = PlayerState() == media::kPlayerPlaying;
    if (playing)
        (void)m_pPlayer->Pause();
    settings::SetPlayerBackground(m_pPlayer.Get(), 0);
    const int audioBefore = file->m_nCurrentAudioStream;
    const FullScreenPreviewResult result = RunFullScreenPreview(
        m_pPlayer.Get(), file->m_pMediaFile.Get(), file->m_FileName, playing, GetTopLevelParent());
    settings::SetPlayerBackground(m_pPlayer.Get(), kBackground);
    settings::CPlayerAudioAdapter adapter(m_pPlayer.Get(), m_pAudio.Get());
    settings::AttachPlayerToWindow(
        &adapter, static_cast<media::IVideoPresenter*>(m_pView->presenter.Get()), {11, 0, 1});
    if (PlayerState() == media::kPlayerStopped)
        (void)m_pPlayer->Start(media::kStartCue);
    m_pView->Invalidate(FALSE);
    if (result.audioTrack != audioBefore && result.audioTrack >= 0) {
        // State and position are read before the question and the track change. Whatever the
        // answer, a player that wasn't stopped is then cued, moved back to that position and, if
        // it was playing, started again.
        const int state = PlayerState();
        double position = 0;
        (void)m_pPlayer->GetPosition(&position);
        const INT_PTR answer = TaskMessageBoxSimple(nullptr, Text(23062), Text(20002), 1286, this);
        if (answer == wk::IDYES && m_Context.panel) {
            // With a panel the change goes through its track box and handler, as if picked there;
            // without one it is set on the file directly.
            m_Context.panel->GetAudioTrackBox().SetCurSel(result.audioTrack);
            m_Context.panel->OnAudioTrackChanged();
        } else if (answer == wk::IDYES) {
            file->SetAudioTrack(result.audioTrack);
        }
        if (state != media::kPlayerStopped) {
            (void)m_pPlayer->Start(media::kStartCue);
            (void)m_pPlayer->Seek(position);
            if (state == media::kPlayerPlaying)
                (void)m_pPlayer->Start(media::kStartPlay);
        }
    }
    // Asked afresh, since the full-screen run and the track change may both have left the player
    // in another state than before.
    const int state = PlayerState();
    if (state == media::kPlayerStopped) {
        (void)m_pPlayer->Start(media::kStartCue);
        SetPlayIcon(true);
    } else {
        SetPlayIcon(state != media::kPlayerPlaying);
    }
    m_Volume.SetPos(settings::GetAppParams().Volume);
}

// Writes the chosen aspect into the current profile and lets the new settings reach the player.
// Position and state are read before the player is stopped, so a running preview continues from
// the same place.
void CFilePreview::OnAspectChanged() {
    if (m_bInitializing || !m_Context.manager)
        return;
    profiles::CProfileManager& manager = *m_Context.manager;
    media::Ref<media::IPropertyBag> profile = manager.GetProfile(-1);
    const int sel = m_cmbAspect.GetCurSel();
    if (!profile || sel < 0)
        return;
    const int mode = int(m_cmbAspect.GetItemData(sel));
    // Choosing the mode already in force must not stop and rebuild the preview.
    if (mode == manager.GetAspectIndex(profile.Get()))
        return;
    manager.SetAspect(profile.Get(), mode);
    manager.ApplyOutputSettings(true);
    std::int32_t state = PlayerState();
    double position = 0;
    if (m_pPlayer) {
        (void)m_pPlayer->GetPosition(&position);
        (void)m_pPlayer->Stop();
    }
    if (m_Context.panel)
        m_Context.panel->RefreshOutputInfo();
    else
        ApplyOutputFormat(false);
    if (m_pPlayer) {
        (void)m_pPlayer->Seek(position);
        if (state == media::kPlayerPlaying)
            (void)m_pPlayer->Start(media::kStartPlay);
    }
}

// Applies the crop to the preview and remembers it in m_nCropShown, from which ApplyOutputFormat
// later refills the field. Edits without a file or a current source are ignored.
void CFilePreview::OnCropChanged() {
    if (m_bInitializing || !m_Context.profiles || m_Context.profiles->GetFileCount() == 0 ||
        !m_Context.CurrentSource())
        return;
    const int value = m_Crop.GetPos();
    if (value == m_nCropShown)
        return;
    m_nCropShown = value;
    SetCropOnPlayer(value);
    // Paused: the frame is drawn again at once.
    if (m_pPlayer && PlayerState() != media::kPlayerPlaying) {
        // Seeking to the position already reached makes the player deliver that frame again with
        // the new crop.
        double position = 0;
        (void)m_pPlayer->GetPosition(&position);
        (void)m_pPlayer->Seek(position);
    }
}

// Receives on the UI thread what the player's threads posted. The end code is handled even while
// the pane is initializing; position codes are dropped then, and also in export mode without a
// project.
LRESULT CFilePreview::OnPositionMessage(WPARAM code, LPARAM) {
    if (code == 3) {
        SetPlayIcon(true);
        return 0;
    }
    if (m_bInitializing)
        return 0;
    if (m_Context.owner && m_Context.owner->IsExportMode() && !m_Context.Project())
        return 0;
    const int state = PlayerState();
    if (m_nPreviewed >= 0 && m_pPlayer && state != media::kPlayerStopped) {
        // During a drag the time and thumb follow the user, so the player's position must not
        // overwrite them.
        if (m_bDragging)
            return 0;
        double position = 0;
        (void)m_pPlayer->GetPosition(&position);
        const std::string text = TimeText(position);
        // Positions may arrive more often than the shown time changes; comparing first avoids
        // needless repaints of the label.
        if (GetDlgItemText(kTime) != text)
            SetDlgItemText(kTime, text);
        m_Slider.SetPos(int(position / 100));
        return 0;
    }
    SetDlgItemText(kTime, "00:00/00:00");
    return 0;
}

// Both bars send this message, with the sender's window handle in w. A volume change is stored and
// applied at once, while moving the time slider just previews the target time; the seek waits for
// OnSliderFinal.
LRESULT CFilePreview::OnSliderChanging(WPARAM w, LPARAM) {
    if (wk::HWND(w) == m_Volume.GetSafeHwnd()) {
        auto& p = settings::GetAppParams();
        // Moving the volume bar also lifts the mute.
        p.Mute = 0;
        p.Volume = m_Volume.m_nPos;
        base::SaveAppSetting(nullptr, &p.Mute, -1);
        base::SaveAppSetting(nullptr, &p.Volume, -1);
        ApplyAudio();
        return 0;
    }
    if (wk::HWND(w) == m_Slider.GetSafeHwnd() && m_nPreviewed >= 0 && m_pPlayer &&
        PlayerState() != media::kPlayerStopped) {
        m_bDragging = true;
        // Slider position 123 is shown as the time for 12300, the value OnSliderFinal would seek
        // to.
        SetDlgItemText(kTime, FormatDuration(std::int64_t(m_Slider.m_nPos) * 100) + "/" +
                                  FormatDurationFromDouble(Duration()));
    }
    return 0;
}

LRESULT CFilePreview::OnSliderFinal(WPARAM w, LPARAM) {
    // The end of a volume change takes the same path as a step of it, so the last value is stored
    // too.
    if (wk::HWND(w) == m_Volume.GetSafeHwnd())
        return OnSliderChanging(w, 0);
    if (wk::HWND(w) == m_Slider.GetSafeHwnd() && m_nPreviewed >= 0 && m_pPlayer &&
        PlayerState() != media::kPlayerStopped) {
        (void)m_pPlayer->Seek(double(m_Slider.m_nPos) * 100.0);
        m_bDragging = false;
    }
    return 0;
}

LRESULT CFilePreview::OnPresented(WPARAM, LPARAM) {
    return 0;
}

// Arrives as a posted message, so the player hears of the new size after the resizing that caused
// it has been handled. It is skipped while bit 0x1 of the owner's activity is set.
LRESULT CFilePreview::OnResized(WPARAM, LPARAM) {
    if (m_pPlayer && m_Context.owner && (m_Context.owner->GetActivity() & 0x1) == 0)
        (void)m_pPlayer->OnWindowNotice(1, 0, 0);
    return 0;
}

void CFilePreview::OnSize(UINT type, int cx, int cy) {
    wk::Dialog::OnSize(type, cx, cy);
    // The top row shares the width: the aspect box on the left half, the crop scale on the right.
    RECT box{};
    if (wk::Wnd* aspect = GetDlgItem(kAspect)) {
        box = aspect->GetRectInParent();
        const int height = box.bottom - box.top;
        // At 96 dpi and a width of 800, half is 400: the aspect box ends at 384 and the crop field
        // with its up-down button takes min(110, 200) = 110, from 684 to 794. The lower bounds of
        // 40 keep both usable in a narrow pane.
        const int half = cx / 2;
        aspect->MoveWindow(
            RECT{box.left, box.top, std::max(box.left + 40, half - 16), box.top + height});
        const int editWidth = std::min(wk::MulDiv(110, wk::Dpi().x, 96), std::max(40, half / 2));
        if (wk::Wnd* crop = GetDlgItem(kCrop)) {
            const RECT c = crop->GetRectInParent();
            // The field's up-down button follows it, at its right edge.
            int spinWidth = 0;
            if (m_Crop.GetSafeHwnd() && m_Crop.GetSpin().GetSafeHwnd()) {
                const RECT s = m_Crop.GetSpin().GetRectInParent();
                spinWidth = int(s.right - s.left);
            }
            // The edit field gives up the button's width, so field and button together end at cx -
            // 6; with a 16 wide button the field stops at 778 in the example above.
            crop->MoveWindow(RECT{cx - 6 - editWidth, c.top, cx - 6 - spinWidth, c.bottom});
            if (spinWidth > 0)
                m_Crop.PlaceSpin();
        }
        if (wk::Wnd* label = GetDlgItem(1219)) {
            const RECT l = label->GetRectInParent();
            // The label keeps its width and ends left of the field: 800 - 10 - 110 - 16 = 664, so
            // a 60 wide label starts at 604. It may not start before half + 4, which keeps it
            // clear of the aspect box.
            const int right = cx - 10 - editWidth - wk::MulDiv(16, wk::Dpi().x, 96);
            label->MoveWindow(
                RECT{std::max(half + 4, right - int(l.right - l.left)), l.top, right, l.bottom});
        }
    }
    if (GetSafeHwnd())
        PostMessage(WM_PREVIEW_RESIZED, 0, 0);
}

// Writes the pane's visible state as one JSON object. The controls' getters aren't const, hence
// the cast; nothing is changed through it. Without a selection the aspect mode is -1.
void CFilePreview::Describe(CJsonWriter& w) const {
    auto& self = const_cast<CFilePreview&>(*this);
    w.BeginObject();
    w.Int("index", m_nPreviewed);
    w.Int("state", PlayerState());
    w.String("time", GetDlgItemText(kTime));
    int lo = 0, hi = 0;
    self.m_Slider.GetRange(lo, hi);
    w.Key("slider")
        .BeginObject()
        .Int("min", lo)
        .Int("max", hi)
        .Int("pos", self.m_Slider.m_nPos)
        .Bool("enabled", self.m_Slider.IsWindowEnabled() != FALSE)
        .EndObject();
    w.Key("aspect_items").BeginArray();
    for (int i = 0; i < self.m_cmbAspect.GetCount(); ++i)
        w.String(self.m_cmbAspect.GetLBText(i));
    w.EndArray();
    const int sel = self.m_cmbAspect.GetCurSel();
    w.Int("aspect_mode", sel >= 0 ? int(self.m_cmbAspect.GetItemData(sel)) : -1);
    w.String("ratio_x", GetDlgItemText(kRatioX));
    w.String("ratio_y", GetDlgItemText(kRatioY));
    w.Int("crop", self.m_Crop.GetSafeHwnd() ? self.m_Crop.GetPos() : 0);
    w.Bool("crop_enabled", self.m_Crop.GetSafeHwnd() && self.m_Crop.IsWindowEnabled());
    w.Bool("play_icon", m_bPlayIcon);
    w.Int("volume", self.m_Volume.m_nPos);
    w.Bool("player", m_pPlayer != nullptr);
    double presented = 0;
    // False when there is no presenter or it has no presented time; the time is then written as 0,
    // so "presented" has to be read along with it.
    const bool shown = m_pView->presenter && m_pView->presenter->GetPresentedTime(&presented);
    w.Bool("presented", shown);
    w.Double("presented_ms", shown ? presented : 0.0);
    double position = 0;
    if (m_pPlayer)
        (void)m_pPlayer->GetPosition(&position);
    w.Double("position", position);
    w.Int("video_window", m_pView->GetSafeHwnd());
    w.EndObject();
}

} // namespace qc::ui
