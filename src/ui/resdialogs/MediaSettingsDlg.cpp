// The sound and the video settings dialogs: the player with its seek slider, position text, play
// and mute buttons and volume control, over the resource's media file.
#include <algorithm>
#include <cmath>

#include "base/valueformat/ValueFormat.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceVideo.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/Player.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/appsettings/PlayerAudio.h"
#include "settings/appsettings/PlayerAudioAdapter.h"
#include "ui/canvas/CanvasPresenter.h"
#include "ui/controls/DialogKit.h"
#include "ui/icons/IconLoader.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"
#include "ui/scene/SceneAdding.h"

namespace qc::ui {
namespace {

constexpr const char* kSoundLogSource = "ResourceLibrary\\SettingsDlg\\SoundSettingsDlg";
constexpr const char* kVideoLogSource = "ResourceLibrary\\SettingsDlg\\VideoSettingsDlg";
// The dialog's own messages take the two values after WM_RES_POSITION, so these must stay free of
// other uses.
constexpr UINT WM_RES_END = WM_RES_POSITION + 1;
constexpr UINT WM_VIEW_PAINTED = WM_RES_POSITION + 2;
constexpr COLORREF kVolumeBarColor = 0x8A943E;

// The media layer's player behind the dialogs.
class CMediaDialogPlayer final : public IDialogPlayer {
public:
    // The parameter is moved into m_Player first, so the later initialisers read the member and
    // not the emptied parameter. Advise waits for the body, when the sink and the cookie exist.
    explicit CMediaDialogPlayer(media::Ref<media::IPlayer> player)
        : m_Player(std::move(player)), m_Output(OutputOf(m_Player.Get())),
          m_Audio(m_Player.Get(), m_Output.Get()), m_Sink(media::MakeRef<Sink>()) {
        (void)m_Player->Advise(media::IID_IPlayerEvents, m_Sink.Get(), &m_Cookie);
    }
    ~CMediaDialogPlayer() override { Close(); }

    bool HasAudioOutput() override { return m_Output != nullptr; }
    void ApplyAudio(int volume, bool mute) override {
        settings::ApplyPlayerAudioSettings(&m_Audio, volume, mute);
    }
    bool AttachVideo(void* presenter) override {
        return settings::AttachPlayerToWindow(&m_Audio, presenter, {11, 0, 1});
    }
    bool SetSource(media::Object* source) override {
        return SUCCEEDED(m_Player->SetSource(source));
    }
    // A failed query reads as state 0, which the dialog treats as nothing to show a position for.
    int GetState() override {
        std::int32_t state = 0;
        return SUCCEEDED(m_Player->GetState(&state)) ? state : 0;
    }
    double GetPosition() override {
        double ms = 0;
        return SUCCEEDED(m_Player->GetPosition(&ms)) ? ms : 0;
    }
    void Start(int mode) override { (void)m_Player->Start(mode); }
    void Pause() override { (void)m_Player->Pause(); }
    void Stop() override { (void)m_Player->Stop(); }
    void Seek(double ms) override { (void)m_Player->Seek(ms); }
    void SetEventHandler(std::function<void(int, double)> handler) override {
        m_Sink->Set(std::move(handler));
    }
    // May be called repeatedly: the dialog's Stop and the destructors all come here, and the flag
    // lets the first call alone do the work. The sink is emptied before the player is touched, and
    // since Set takes the sink's lock it waits for an event that is being handled on another
    // thread.
    void Close() override {
        if (m_Closed)
            return;
        m_Closed = true;
        m_Sink->Set({});
        (void)m_Player->Unadvise(m_Cookie);
        (void)m_Player->Close();
    }

private:
    class Sink final : public media::IEventSink {
    public:
        void* Query(const GUID& iid) override {
            MEDIA_ANSWER(media::IEventSink);
            return Object::Query(iid);
        }
        // The handler runs under the lock, so it must not replace the handler or close the player
        // from inside, which would lock the same mutex twice. The first argument is passed on as a
        // number; a missing or non-numeric one becomes 0.
        media::Result Invoke(std::int32_t id, std::span<media::Value> args,
                             std::span<const bool>) override {
            std::lock_guard l(m_Lock);
            if (m_Handler)
                m_Handler(id, args.empty() ? 0.0 : args[0].AsDouble().value_or(0.0));
            return S_OK;
        }
        void Set(std::function<void(int, double)> handler) {
            std::lock_guard l(m_Lock);
            m_Handler = std::move(handler);
        }

    private:
        std::mutex m_Lock;
        std::function<void(int, double)> m_Handler;
    };
    // Runs while the members are being initialised, hence static. An empty result is what makes
    // HasAudioOutput answer false.
    static media::Ref<media::IPlayerAudioOutput> OutputOf(media::IPlayer* player) {
        media::Ref<media::Object> object;
        if (player && SUCCEEDED(player->GetAudioOutput(object)))
            return media::Query<media::IPlayerAudioOutput>(object);
        return {};
    }

    // The order of these members matters: m_Output is obtained from m_Player, and m_Audio is built
    // from raw pointers to both, so it has to come after them and is destroyed before them.
    media::Ref<media::IPlayer> m_Player;
    media::Ref<media::IPlayerAudioOutput> m_Output;
    settings::CPlayerAudioAdapter m_Audio;
    media::Ref<Sink> m_Sink;
    // Advise fills this in; Unadvise needs it to end the same subscription.
    std::uint32_t m_Cookie = 0;
    bool m_Closed = false;
};

// A local static is built at first use, so the factory can be set before other static objects are
// ready.
DialogPlayerFactory& Factory() {
    static DialogPlayerFactory factory;
    return factory;
}

// Builds both player dialogs from one layout. The caller picks the variant, and the controls
// differ in their vertical offset and in the part above the player row.
wk::DialogTemplate PlayerTemplate(const char* caption, bool video) {
    wk::DialogTemplate t;
    t.caption = caption;
    t.size = video ? SIZE{400, 260} : SIZE{300, 90};
    if (video)
        t.style |= wk::WS_THICKFRAME;
    // Top of the player row, to which the rows below are relative: for video the bottom buttons
    // span 205 + 30 = 235 to 249, for sound 60 to 74, each inside its dialog's height.
    const int controls = video ? 205 : 30;
    t.items = {
        dlg::Button(IDC_RES_PLAY, "", RECT{7, controls, 27, controls + 16}, wk::BS_OWNERDRAW),
        dlg::Item(IDC_RES_SLIDER, wk::kStaticClass, RECT{31, controls + 2, 190, controls + 14}),
        dlg::Label(IDC_RES_POSITION, "00:00/00:00", RECT{194, controls + 4, 240, controls + 14}),
        dlg::Button(IDC_RES_MUTE, "", RECT{244, controls, 262, controls + 16}, wk::BS_OWNERDRAW),
        dlg::Item(IDC_RES_VOLUME, wk::kStaticClass, RECT{264, controls + 2, 293, controls + 14}),
        dlg::Button(IDC_RES_IMPORT, "Import...", RECT{7, controls + 30, 57, controls + 44}),
        dlg::Button(IDC_RES_EXPORT, "Export...", RECT{62, controls + 30, 112, controls + 44}),
        dlg::Button(wk::IDOK, "OK", RECT{186, controls + 30, 236, controls + 44},
                    wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{243, controls + 30, 293, controls + 44}),
    };
    // This static is a placeholder: AttachView destroys it and gives its id to the real video
    // view.
    if (video)
        t.items.push_back(dlg::Item(IDC_RES_VIDEO, wk::kStaticClass, RECT{7, 7, 240, 200}));
    else {
        t.items.push_back(dlg::Label(0xFFFF, "Title:", RECT{7, 9, 40, 19}));
        t.items.push_back(dlg::EditBox(IDC_RES_TITLE, RECT{42, 7, 293, 21}));
    }
    return t;
}

} // namespace

// A drawn button showing one of the program's SVG pictures.
class CIconButton : public wk::Button {
public:
    // The face is filled first, which wipes the former icon after a change of name. Without an
    // icon the button stays a plain face. The picture is centred: 16 pixels in a width of 28 start
    // at (28 - 16) / 2 = 6.
    void DrawItem(wk::DRAWITEMSTRUCT* dis) override {
        gfx::Canvas& dc = *dis->pCanvas;
        dc.FillRect(dis->rcItem, gfx::Brush::Solid(wk::GetSysColor(wk::COLOR_BTNFACE)));
        if (m_Icon) {
            const gfx::Image picture = m_Icon->Render(wk::ImageNormal);
            if (!picture.IsNull())
                dc.DrawImage(
                    dis->rcItem.left + (dis->rcItem.right - dis->rcItem.left - picture.Width()) / 2,
                    dis->rcItem.top + (dis->rcItem.bottom - dis->rcItem.top - picture.Height()) / 2,
                    picture, nullptr, true);
        }
    }
    void SetIconName(const std::string& name) {
        // The icon is 16 pixels at 96 dpi and grows with the screen: at 144 dpi it is 24.
        m_Icon = LoadSvgIcon(name, wk::MulDiv(16, wk::Dpi().x, 96));
        if (GetSafeHwnd())
            Invalidate(TRUE);
    }

private:
    std::unique_ptr<wk::Icon> m_Icon;
};

// Affects players created from now on; dialogs that already exist keep theirs. An empty factory
// brings back the media layer's player.
void SetDialogPlayerFactory(DialogPlayerFactory factory) {
    Factory() = std::move(factory);
}

// The caller owns the result and must be ready for null: a player that can't be created is logged
// and the dialog still opens, so the dialog's methods test m_Player before they use it.
std::unique_ptr<IDialogPlayer> CreateDialogPlayer(const char* logSource) {
    if (Factory())
        return Factory()(logSource);
    media::Ref<media::IPlayer> player;
    const media::Result hr = media::create(media::CLSID_Player, player);
    // Success without an object is treated as a failure too.
    if (FAILED(hr) || !player) {
        ::qc::log::Write(::qc::log::Error, logSource, 0, __PRETTY_FUNCTION__,
                         "Create interface fail: 0x%.8X", unsigned(hr));
        return nullptr;
    }
    return std::make_unique<CMediaDialogPlayer>(std::move(player));
}

// ---- the shared player dialog ---------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CPlayerResourceDlg, CPaneResourceDlg)
WK_ON_BN_CLICKED(IDC_RES_PLAY, OnPlayPause)
WK_ON_BN_CLICKED(IDC_RES_MUTE, OnMute)
WK_ON_MESSAGE(WM_RES_POSITION, OnPositionMessage)
WK_ON_MESSAGE(WM_RES_END, OnEndMessage)
WK_ON_MESSAGE(WM_CONTROL_CHANGING, OnControlDragged)
WK_ON_MESSAGE(WM_CONTROL_FINAL, OnControlFinal)
WK_END_MESSAGE_MAP()

CPlayerResourceDlg::CPlayerResourceDlg(UINT templateId, wk::Wnd* parent, const char* logSource,
                                       bool withPane)
    : CPaneResourceDlg(templateId, parent), m_Player(CreateDialogPlayer(logSource)),
      m_PlayButton(std::make_unique<CIconButton>()), m_MuteButton(std::make_unique<CIconButton>()),
      m_bWithPane(withPane) {}

// The event helper is detached before the player closes, because the player's handler holds its
// own reference to the helper and could otherwise still call into a dialog that is going away.
CPlayerResourceDlg::~CPlayerResourceDlg() {
    if (m_Events)
        m_Events->Detach();
    if (m_Player)
        m_Player->Close();
}

// Any id other than the play button's means the mute button. The name is also kept in a member,
// next to the picture on the button.
void CPlayerResourceDlg::ShowIcon(UINT id, const std::string& name) {
    (id == IDC_RES_PLAY ? m_PlayIcon : m_MuteIcon) = name;
    (id == IDC_RES_PLAY ? *m_PlayButton : *m_MuteButton).SetIconName(name);
}

// The order counts: the controls are attached to their windows, then set up, then the events and
// the video view are connected, and the resource is opened last, since opening starts playback and
// its events and frames need somewhere to go.
BOOL CPlayerResourceDlg::OnInitDialog() {
    if (m_bWithPane)
        CPaneResourceDlg::OnInitDialog();
    else
        CResourceSettingsDlg::OnInitDialog();
    if (wk::HWND play = GetDlgItemHwnd(IDC_RES_PLAY))
        m_PlayButton->SubclassWindow(play);
    if (wk::HWND mute = GetDlgItemHwnd(IDC_RES_MUTE))
        m_MuteButton->SubclassWindow(mute);
    if (wk::HWND slider = GetDlgItemHwnd(IDC_RES_SLIDER))
        m_Slider.SubclassWindow(slider);
    if (wk::HWND volume = GetDlgItemHwnd(IDC_RES_VOLUME))
        m_Volume.SubclassWindow(volume);
    const int dpi = wk::Dpi().x;
    // Sizes are given for 96 dpi and scaled: a thumb width of 6 becomes 9 at 144 dpi.
    m_Slider.SetThumbWidth(wk::MulDiv(6, dpi, 96));
    m_Slider.SetThumbHeight(wk::MulDiv(10, dpi, 96));
    m_Slider.SetChannelHeight(wk::MulDiv(7, dpi, 96));
    m_Slider.SetMarkersVisible(FALSE);
    // A provisional range; OpenResourceInPlayer replaces it with the resource's length when there
    // is a resource.
    m_Slider.SetRange(0, 1000);
    m_Slider.SetLimitToSelection(FALSE);
    m_Slider.SetSelection(0, 0);
    m_Slider.SetFillToPos(TRUE);
    m_Volume.SetLevelColor(kVolumeBarColor);
    m_Volume.SetTrackHeight(wk::MulDiv(14, dpi, 96));
    m_Volume.SetRange(0, 100);
    m_Volume.SetPos(m_nVolume);
    m_Volume.SetEnabled(m_Player && m_Player->HasAudioOutput() ? TRUE : FALSE);
    ShowIcon(IDC_RES_PLAY, "PLAYSVG");
    ShowIcon(IDC_RES_MUTE, "MUTE1SVG");
    if (m_MuteButton->GetSafeHwnd())
        m_MuteButton->SetCheck(m_bMute ? 1 : 0);
    if (m_Player) {
        m_Player->ApplyAudio(m_nVolume, m_bMute);
        m_Events = media::MakeRef<CEventsHelper<CPlayerResourceDlg>>(this);
        // The event just posts a message, so the controls change in the dialog's own message
        // handling. Taking m_Lock here could block for good: Stop holds m_Lock while
        // SetEventHandler waits for the running event to finish. Position updates are skipped
        // while the dialog is hidden.
        m_Events->Register(1, [](CPlayerResourceDlg& d, std::span<media::Value>) -> HRESULT {
            if (d.GetSafeHwnd() && d.IsWindowVisible())
                d.PostMessage(WM_RES_POSITION, 0, 0);
            return S_OK;
        });
        // Posted even when the dialog is hidden, unlike the position, because the end comes once
        // and the play button must show it later.
        m_Events->Register(3, [](CPlayerResourceDlg& d, std::span<media::Value>) -> HRESULT {
            if (d.GetSafeHwnd())
                d.PostMessage(WM_RES_END, 0, 0);
            return S_OK;
        });
        // The handler keeps the sink; once the dialog detached it, events do nothing.
        media::Ref<CEventsHelper<CPlayerResourceDlg>> events = m_Events;
        // Wraps the number as a one-element argument list for the helper. The value lives on the
        // stack, so it is valid during the call alone.
        m_Player->SetEventHandler([events](int id, double ms) {
            media::Value arg(ms);
            events->Invoke(id, std::span<media::Value>(&arg, 1));
        });
        // Comes before the source is set, so that the first frames already have a presenter.
        AttachView();
    }
    OpenResourceInPlayer();
    return TRUE;
}

// Used at start-up and again after a new resource is shown. Without a player the slider still gets
// its range.
void CPlayerResourceDlg::OpenResourceInPlayer() {
    if (!m_Resource)
        return;
    // One slider step is 100 ms: a duration of 65400 ms gives an end of 654. The upper clamp keeps
    // the conversion within int, the lower one keeps a negative duration from reversing the range.
    const int end = int(std::clamp(m_Resource->GetDuration() / 100.0, 0.0, 2.0e9));
    m_Slider.SetRange(0, end);
    m_Slider.SetPos(0);
    if (!m_Player)
        return;
    // A borrowed pointer: the overrides keep its file in m_File. When it is null or refused,
    // playback doesn't start.
    media::Object* source = MediaSourceOf(*m_Resource);
    if (source && m_Player->SetSource(source))
        m_Player->Start(-1);
}

// Both values are in milliseconds; without a resource the duration counts as zero.
std::string CPlayerResourceDlg::PositionText(double ms) const {
    const double duration = m_Resource ? m_Resource->GetDuration() : 0.0;
    return FormatDurationFromDouble(ms) + "/" + FormatDurationFromDouble(duration);
}

// State 1 leads to a pause, any other state to a start from where the slider stands.
void CPlayerResourceDlg::OnPlayPause() {
    std::lock_guard lock(m_Lock);
    if (m_bClosing || !m_Player)
        return;
    if (m_Player->GetState() == 1) {
        ShowIcon(IDC_RES_PLAY, "PLAYSVG");
        m_Player->Pause();
        return;
    }
    ShowIcon(IDC_RES_PLAY, "PAUSESVG");
    // The sound settings are applied again before each start from this button.
    m_Player->ApplyAudio(m_nVolume, m_bMute);
    const double position = m_Player->GetPosition();
    // Compared in slider steps, so a difference within one step causes no seek: 12340 ms is step
    // 123 and matches a slider at 123. With the slider at 200 the player is sent to 20000 ms.
    if (int(position / 100) != m_Slider.m_nPos)
        m_Player->Seek(double(m_Slider.m_nPos) * 100.0);
    m_Player->Start(0);
}

void CPlayerResourceDlg::OnPositionChanged() {
    std::lock_guard lock(m_Lock);
    if (m_bClosing)
        return;
    // State 0 resets the text and leaves the slider alone.
    if (!m_Resource || !m_Player || m_Player->GetState() == 0) {
        SetDlgItemText(IDC_RES_POSITION, "00:00/00:00");
        return;
    }
    // While the user drags, OnControlDragged writes the text and the thumb belongs to the mouse;
    // an update here would pull it back. OnControlFinal ends this.
    if (m_bDragging)
        return;
    const double position = m_Player->GetPosition();
    SetDlgItemText(IDC_RES_POSITION, PositionText(position));
    m_Slider.SetPos(int(position / 100));
}

void CPlayerResourceDlg::OnEndOfPlayback() {
    std::lock_guard lock(m_Lock);
    if (m_bClosing)
        return;
    ShowIcon(IDC_RES_PLAY, "PLAYSVG");
    // Puts the thumb at the full duration instead of the last reported position, which may lie a
    // little before it.
    if (m_Resource)
        m_Slider.SetPos(int(m_Resource->GetDuration() / 100));
}

LRESULT CPlayerResourceDlg::OnPositionMessage(WPARAM, LPARAM) {
    OnPositionChanged();
    return 0;
}

LRESULT CPlayerResourceDlg::OnEndMessage(WPARAM, LPARAM) {
    OnEndOfPlayback();
    return 0;
}

// Both the slider and the volume control send this message; the window handle in the first
// parameter tells them apart.
LRESULT CPlayerResourceDlg::OnControlDragged(WPARAM w, LPARAM) {
    std::lock_guard lock(m_Lock);
    if (m_bClosing)
        return 0;
    if (wk::HWND(w) == m_Slider.GetSafeHwnd()) {
        // From here the text follows the thumb, but the player keeps its place until the drag
        // ends, so one drag causes a single seek.
        m_bDragging = true;
        if (m_Player && m_Player->GetState() != 0)
            SetDlgItemText(IDC_RES_POSITION, PositionText(double(m_Slider.m_nPos) * 100.0));
    } else if (wk::HWND(w) == m_Volume.GetSafeHwnd()) {
        // Volume changes are heard at once, step by step. While muted they are ignored, and OnMute
        // reads the control again when the sound comes back.
        if (!m_bMute) {
            m_nVolume = m_Volume.m_nPos;
            if (m_Player)
                m_Player->ApplyAudio(m_nVolume, m_bMute);
        }
    }
    return 0;
}

// Ends a slider drag. The volume needs nothing here, because OnControlDragged has already applied
// each change.
LRESULT CPlayerResourceDlg::OnControlFinal(WPARAM w, LPARAM) {
    std::lock_guard lock(m_Lock);
    if (m_bClosing)
        return 0;
    if (wk::HWND(w) == m_Slider.GetSafeHwnd()) {
        if (m_Player)
            m_Player->Seek(double(m_Slider.m_nPos) * 100.0);
        // Cleared after the seek, so the next position update starts from the new place.
        m_bDragging = false;
    }
    return 0;
}

void CPlayerResourceDlg::OnMute() {
    std::lock_guard lock(m_Lock);
    if (m_bClosing)
        return;
    m_bMute = !m_bMute;
    m_Volume.SetEnabled(m_bMute ? FALSE : TRUE);
    ShowIcon(IDC_RES_MUTE, m_bMute ? "MUTE2SVG" : "MUTE1SVG");
    // The volume is kept apart from the mute flag, so muting at 70 and unmuting returns to 70.
    m_nVolume = m_Volume.m_nPos;
    if (m_Player)
        m_Player->ApplyAudio(m_nVolume, m_bMute);
}

void CPlayerResourceDlg::PauseForImport() {
    std::lock_guard lock(m_Lock);
    if (m_Player && !m_bClosing)
        m_Player->Pause();
}

// Shuts playback down before the base class finishes. The lock is held for the player's part and
// released before the base Stop is called.
void CPlayerResourceDlg::Stop() {
    {
        std::lock_guard lock(m_Lock);
        // The sink goes first: nothing that still arrives reaches the dialog.
        if (m_Events)
            m_Events->Detach();
        if (m_Player) {
            // Drops the player's copy of the handler and with it the reference to the event
            // helper.
            m_Player->SetEventHandler({});
            m_Player->Stop();
            m_Player->Close();
        }
        // Released after the player has closed, since the player may read from this file until
        // then.
        m_File = {};
        // Messages posted earlier can still be waiting in the queue; their handlers see this flag
        // and return.
        m_bClosing = true;
    }
    if (m_bWithPane)
        CPaneResourceDlg::Stop();
    else
        CResourceSettingsDlg::Stop();
}

// ---- the sound dialog -----------------------------------------------------------------------

CSoundSettingsDlg::CSoundSettingsDlg(wk::Wnd* parent)
    : CPlayerResourceDlg(IDD_SOUND_SETTINGS, parent, kSoundLogSource, false) {
    // The base class was given just the id, so the template has to be registered before the dialog
    // is run.
    dlg::EnsureTemplate(IDD_SOUND_SETTINGS, [] { return PlayerTemplate("Audio settings", false); });
}

BOOL CSoundSettingsDlg::OnInitDialog() {
    CPlayerResourceDlg::OnInitDialog();
    // The title control exists once the base class has initialised the dialog.
    SetDlgItemText(IDC_RES_TITLE, DefaultTitle());
    return TRUE;
}

std::string CSoundSettingsDlg::GetEditedTitle() const {
    return GetDlgItemText(IDC_RES_TITLE);
}

void CSoundSettingsDlg::ShowTitle(const std::string& title, bool) {
    SetDlgItemText(IDC_RES_TITLE, title);
}

const char* CSoundSettingsDlg::FileFilter() const {
    // A static string, so the returned pointer stays valid after the call. Video files are offered
    // beside audio files, joined by the filter separator.
    static const std::string filter = AudioFilterText() + "|" + VideoFilterText();
    return filter.c_str();
}

ResourceObjectRef CSoundSettingsDlg::NewResource(const std::shared_ptr<CResourceLibrary>& library) {
    return ResourceObjectRef::Adopt(new CResourceAudio(library));
}

bool CSoundSettingsDlg::LoadNew(CResourceObject& resource, const std::string& path) {
    return resource.LoadFromFile(path);
}

// After an import the new resource takes the same way into the player as the first one did.
void CSoundSettingsDlg::ShowResource() {
    OpenResourceInPlayer();
}

void CSoundSettingsDlg::RefreshResourceOnOK() {
    RefreshStream();
}

// A resource of another type, or none, is left alone.
void CSoundSettingsDlg::RefreshStream() {
    if (auto* audio = dynamic_cast<CResourceAudio*>(m_Resource.Get()))
        audio->AssignStream(true);
}

// Returns a raw pointer that the caller doesn't own. m_File keeps the descriptor while the player
// works with the source, until Stop lets it go or another resource takes its place.
media::Object* CSoundSettingsDlg::MediaSourceOf(CResourceObject& resource) {
    auto* audio = dynamic_cast<CResourceAudio*>(&resource);
    if (!audio)
        return nullptr;
    // The descriptor is made on demand, when the resource has none yet. It can still be null
    // afterwards, and then there is no source.
    if (!audio->GetFileDesc())
        audio->AssignStream(false);
    m_File = audio->GetFileDesc();
    return m_File ? m_File->GetSourceMediaFile().Get() : nullptr;
}

// ---- the video dialog -----------------------------------------------------------------------

// The video view: the player's frames drawn through the canvas presenter.
class CVideoSettingsDlg::View : public wk::Wnd {
public:
    // Empty until AttachView has created the window, because the presenter is built with the
    // window's handle. The methods here therefore test it.
    media::Ref<CCanvasPresenter> held;
    // Points at the dialog's own callback member, so a callback set later is seen without telling
    // the view.
    std::function<void()>* onPainted = nullptr;

protected:
    WK_DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnPaint() {
        wk::PaintCanvas dc(this);
        RECT client{};
        GetClientRect(&client);
        // Black shows wherever no frame is drawn, such as before the first one. The background is
        // not erased separately, so this fill has to cover the whole client area.
        dc.FillRect(client, gfx::Brush::Solid(RGB(0, 0, 0)));
        if (held) {
            held->SetTargetSize(client.right, client.bottom);
            // Posted instead of called, because the paint canvas is still open here. Nothing is
            // posted when no frame was drawn or nobody listens.
            if (held->Draw(dc) && onPainted && *onPainted)
                PostMessage(WM_VIEW_PAINTED, 0, 0);
        }
    }
    LRESULT OnPresented(WPARAM, LPARAM) {
        // Leaves the drawing to the next paint, so several frames that arrive before it lead to
        // one drawing.
        Invalidate(FALSE);
        return 0;
    }
    // After the paint has reached the screen.
    LRESULT OnPainted(WPARAM, LPARAM) {
        if (onPainted && *onPainted)
            (*onPainted)();
        return 0;
    }
    // The window can get its first size while it is being created, when there is no presenter yet;
    // AttachView passes the size on afterwards.
    void OnSize(UINT, int cx, int cy) {
        if (held)
            held->SetTargetSize(cx, cy);
    }
};

WK_BEGIN_MESSAGE_MAP(CVideoSettingsDlg::View, wk::Wnd)
WK_ON_WM_ERASEBKGND()
WK_ON_WM_PAINT()
WK_ON_WM_SIZE()
WK_ON_MESSAGE(WM_CANVAS_PRESENTED, OnPresented)
WK_ON_MESSAGE(WM_VIEW_PAINTED, OnPainted)
WK_END_MESSAGE_MAP()

CVideoSettingsDlg::CVideoSettingsDlg(wk::Wnd* parent)
    : CPlayerResourceDlg(IDD_VIDEO_SETTINGS, parent, kVideoLogSource, true),
      m_View(std::make_unique<View>()) {
    m_View->onPainted = &m_OnFramePainted;
    dlg::EnsureTemplate(IDD_VIDEO_SETTINGS, [] { return PlayerTemplate("Video settings", true); });
}

// The view belongs to this class and is destroyed before the base destructor runs, so waiting for
// the base to close the player would be too late. The player closes first, then the presenter lets
// go of the view.
CVideoSettingsDlg::~CVideoSettingsDlg() {
    if (m_Player)
        m_Player->Close();
    if (m_View && m_View->held)
        m_View->held->Detach();
}

wk::Wnd& CVideoSettingsDlg::GetVideoView() {
    return *m_View;
}

// Swaps the placeholder for the real view and connects it to the player. OnInitDialog calls this
// when there is a player; without one the view has no window.
void CVideoSettingsDlg::AttachView() {
    wk::HWND placeholder = GetDlgItemHwnd(IDC_RES_VIDEO);
    RECT r{};
    if (placeholder) {
        wk::GetWindowRect(placeholder, &r);
        ScreenToClient(&r);
        // The view takes over the same id, so the placeholder has to go before a lookup by id
        // could find the wrong window.
        wk::DestroyWindow(placeholder);
    }
    RECT client{};
    GetClientRect(&client);
    r.left = 8;
    r.top = 8;
    // Leaves room for the side pane: a client width of 800 with a pane of 200 gives 800 - 16 - 200
    // = 584.
    r.right = client.right - 16 - GetPaneSize().cx;
    if (wk::Wnd* play = GetDlgItem(IDC_RES_PLAY)) {
        RECT p{};
        play->GetWindowRect(&p);
        ScreenToClient(&p);
        // The view ends 6 pixels above the play button. Without that button the placeholder's
        // bottom edge stays in use.
        r.bottom = p.top - 6;
    }
    m_View->Create("CVideoView", "", wk::WS_CHILD | wk::WS_VISIBLE, r, this, IDC_RES_VIDEO);
    m_View->held = media::MakeRef<CCanvasPresenter>(m_View->GetSafeHwnd());
    m_View->held->SetTargetSize(r.right - r.left, r.bottom - r.top);
    // Waits until the view has a window, because LayoutContent moves the view just in that case.
    PlaceChildren();
    // The cast to the interface comes before the pointer turns into void*, since afterwards its
    // type is lost and can't be adjusted. A refusal is logged and the dialog goes on.
    if (m_Player &&
        !m_Player->AttachVideo(static_cast<media::IVideoPresenter*>(m_View->held.Get())))
        QC_LOG_WARNING("The video view takes no renderer");
}

void CVideoSettingsDlg::LayoutContent(const RECT& area) {
    // The player's row keeps to the bottom; the view takes the rest.
    const int rowTop = area.bottom - 28;
    // Controls that don't exist are skipped. Each one is 24 pixels high and starts at rowTop.
    auto row = [&](UINT id, int left, int right) {
        if (wk::Wnd* w = GetDlgItem(id))
            w->MoveWindow(RECT{left, rowTop, right, rowTop + 24});
    };
    // The slider takes the width that is left, the rest is measured from the right edge. With an
    // area from 8 to 600 the slider spans 42 to 410, the text 416 to 506, mute 512 to 538 and
    // volume 542 to 600.
    const int right = area.right;
    row(IDC_RES_PLAY, area.left, area.left + 28);
    row(IDC_RES_SLIDER, area.left + 34, right - 190);
    row(IDC_RES_POSITION, right - 184, right - 94);
    row(IDC_RES_MUTE, right - 88, right - 62);
    row(IDC_RES_VOLUME, right - 58, right);
    // Before AttachView has run the view has no window to move.
    if (m_View && m_View->GetSafeHwnd())
        m_View->MoveWindow(RECT{area.left, area.top, right, rowTop - 6});
}

const char* CVideoSettingsDlg::FileFilter() const {
    return VideoFilterText().c_str();
}

ResourceObjectRef CVideoSettingsDlg::NewResource(const std::shared_ptr<CResourceLibrary>& library) {
    return ResourceObjectRef::Adopt(new CResourceVideo(library));
}

// The load with two arguments is reached through the video class, so a resource of another type
// counts as a failed load.
bool CVideoSettingsDlg::LoadNew(CResourceObject& resource, const std::string& path) {
    auto* video = dynamic_cast<CResourceVideo*>(&resource);
    return video && video->LoadFromFile(path, true);
}

void CVideoSettingsDlg::ShowResource() {
    OpenResourceInPlayer();
}

void CVideoSettingsDlg::RefreshStream() {
    if (auto* video = dynamic_cast<CResourceVideo*>(m_Resource.Get()))
        video->AssignStream(true, true);
}

// Works as in the sound dialog: the descriptor is made when missing and held in m_File while the
// player uses the returned pointer.
media::Object* CVideoSettingsDlg::MediaSourceOf(CResourceObject& resource) {
    auto* video = dynamic_cast<CResourceVideo*>(&resource);
    if (!video)
        return nullptr;
    if (!video->GetFileDesc())
        video->AssignStream(false, false);
    m_File = video->GetFileDesc();
    return m_File ? m_File->GetSourceMediaFile().Get() : nullptr;
}

// ---- the pane's entry ----------------------------------------------------------------------

namespace {
// Runs one dialog and carries its outcome into the library. What happened is judged by IsReplaced
// and IsModified; the dialog's result is simply passed back.
template <class Dialog>
INT_PTR RunAndApply(const ResourceObjectRef& resource, const project::ProjectRef& project,
                    wk::Wnd* parent) {
    Dialog d(parent);
    d.SetResource(resource, project);
    const INT_PTR result = d.DoModal();
    // Holding the library here keeps it alive through the calls below. A resource without a
    // library has nothing to update.
    const std::shared_ptr<CResourceLibrary> library = resource->GetLibrary();
    if (!library)
        return result;
    // A replacement counts when it is a different object from the one the dialog was opened with;
    // otherwise the library's listener, if there is one, is told about the original.
    if (d.IsReplaced() && d.GetResource() && d.GetResource() != resource) {
        library->ReplaceResource(resource, d.GetResource());
    } else if (CResourceEventorUI* sink = library->GetEventor()) {
        sink->OnResourceChanged(library.get(), resource.Get());
    }
    // Follows the replacement, so the resource named here is the one the dialog ended with and the
    // library already holds it.
    if (d.IsModified()) {
        library->SetModifiedFlag(true);
        if (CResourceEventorUI* sink = library->GetEventor())
            sink->OnResourceChanged(library.get(), d.GetResource().Get());
    }
    return result;
}
} // namespace

// Picks the dialog by the object type: 0 image, 1 sound, 2 video. A null resource or another type
// opens nothing and answers as if cancelled, so RunAndApply can use the resource without a test.
INT_PTR ShowResourceSettings(const ResourceObjectRef& resource, const project::ProjectRef& project,
                             wk::Wnd* parent) {
    if (!resource)
        return wk::IDCANCEL;
    switch (resource->GetObjectType()) {
    case 0:
        return RunAndApply<CImageSettingsDlg>(resource, project, parent);
    case 1:
        return RunAndApply<CSoundSettingsDlg>(resource, project, parent);
    case 2:
        return RunAndApply<CVideoSettingsDlg>(resource, project, parent);
    default:
        return wk::IDCANCEL;
    }
}

} // namespace qc::ui
