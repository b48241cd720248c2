/*
 * Runs the cutting and splitting dialog over a descriptor's cut areas and markers. The ruler and
 * m_Cuts work on one shared model: buttons, keys and list pages meet in OnCommand, m_Cuts makes
 * the edit, and AfterEdit stores it, reopens the player on the new output and refreshes the views.
 * Cursor moves reach the player through m_Cuts.seek, and player events move the cursor in turn.
 * For a timeline object the panel also draws the ruler's row, waiting on a timer for thumbnails
 * and waveform peaks made in the background. Closing by either button passes through Finish, which
 * writes the lists back once.
 */
#include "ui/converter/EditorPanel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "audio/reader/WaveformCache.h"
#include "base/appbase/ApplicationBase.h"
#include "base/langstrings/LanguageManager.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/filedesc/FileDesc.h"
#include "model/filedesc/MediaInfoText.h"
#include "model/library/ResourceVideo.h"
#include "model/library/TimelineThumbnailCache.h"
#include "model/objectbase/BaseObject.h"
#include "model/project/ProjectServices.h"
#include "model/project/ProjectSettings.h"
#include "model/renderingthreads/RenderingThreads.h"
#include "objects/mediaedits/CutSplitPanel.h"
#include "objects/mediaedits/MediaAudioSource.h"
#include "objects/video/VideoObject.h"
#include "pixel/resize/ImageResize.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/Frames.h"
#include "platform/win/Log.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/WindowPlacement.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/controls/DialogKit.h"
#include "ui/controls/GradientSlider.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/converter/AudioExport.h"
#include "ui/converter/EditorPages.h"
#include "ui/converter/EditorStoryboard.h"
#include "ui/converter/ScreenShot.h"
#include "ui/dialogs/CuttingSplittingSettings.h"
#include "ui/icons/IconLoader.h"
#include "ui/player/EmbeddedPlayer.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {

namespace {

// A null handle, or one without a window object behind it, counts as not visible, so callers can
// pass the result of GetDlgItem straight in.
bool Visible(wk::HWND h) {
    const wk::Wnd* w = h ? wk::Wnd::FromHandle(h) : nullptr;
    return w && w->IsWindowVisible();
}
// The window or one of its ancestors is the panel.
bool Within(wk::HWND panel, wk::HWND h) {
    for (; h; h = wk::GetParent(h))
        if (h == panel)
            return true;
    return false;
}

// Runs every 50 ms while m_Cuts holds back a seek during a selection change; OnTimer stops it when
// nothing is held back any more.
constexpr UINT_PTR kSeekTimer = 1;
constexpr UINT_PTR kFrameTimer = 2; // a frame the storyboard waits for may have come in
// An object of this class is drawn as sound alone even when the panel is not in audio mode.
constexpr int kAudioClassId = 32;

// The tips of the panel's controls (title "Information").
constexpr std::tuple<UINT, UINT, const char*> kTips[] = {
    {IDC_ED_PLAY, 21164, "Play the video"},
    {IDC_ED_NEXT_FRAME, 21166, "Move to the following frame"},
    {IDC_ED_PREV_FRAME, 21167, "Move to the previous frame"},
    {IDC_ED_NEXT_SEC, 21168, "Move to the following second"},
    {IDC_ED_PREV_SEC, 21169, "Move to the previous second"},
    {IDC_ED_HOME, 21170, "Move to the beginning of the video"},
    {IDC_ED_END, 21171, "Move to the end of the video"},
    {IDC_ED_ADD_MARKER, 21186,
     "Add marker. Markers can be used for splitting the files to fragments, also for creating "
     "chapters in DVD"},
    {IDC_ED_DELETE_MARKER, 21187, "Delete marker"},
    {IDC_ED_START_SEL, 21189, "Set the starting point of selection"},
    {IDC_ED_END_SEL, 21190, "Set the last point of selection"},
    {IDC_ED_CUT, 21180,
     "Cut the area from the video. The cut area will not exist in the output video"},
    {IDC_ED_RESTORE, 21181, "Delete the cut area"},
    {IDC_ED_EXPORT_AUDIO, 21183, "Export audio from the video"},
    {IDC_ED_SCREENSHOT, 21185, "Create the screenshot"},
    {IDC_ED_EXPORT_IMAGE, 21184, "Export separate image"},
};

// The buttons' icons ("SVG" resources); the transport buttons show their icon alone.
struct ButtonIcon {
    UINT id;
    const char* name;
    // The caption is cleared only after the icon has been set, so a transport button whose icon
    // does not load still shows its text, such as "|<".
    bool iconOnly;
};
// The icons of the play and storyboard buttons are starting values: ShowPlaying and
// ShowStoryboardButton change them with the state.
constexpr ButtonIcon kButtonIcons[] = {
    {IDC_ED_ADD_MARKER, "FLAG", false},
    {IDC_ED_DELETE_MARKER, "DELETE_FLAG", false},
    {IDC_ED_CUT, "CUTSVG", false},
    {IDC_ED_RESTORE, "RESTORESVG", false},
    {IDC_ED_START_SEL, "TESSALONSTART_TRIM", false},
    {IDC_ED_END_SEL, "TESSALONEND_TRIM", false},
    {IDC_ED_EXPORT_IMAGE, "EXPORT_IMAGES", false},
    {IDC_ED_EXPORT_AUDIO, "EXPORT_AUDIO", false},
    {IDC_ED_PLAY, "PLAYSVG", false},
    {IDC_ED_HOME, "TOHOME", true},
    {IDC_ED_PREV_SEC, "PREVSEC", true},
    {IDC_ED_PREV_FRAME, "PREVFRAME", true},
    {IDC_ED_NEXT_FRAME, "NEXTFRAME", true},
    {IDC_ED_NEXT_SEC, "NEXTSEC", true},
    {IDC_ED_END, "TOEND", true},
    {IDC_ED_SCREENSHOT, "EXPORT_IMAGE_SVG", false},
    {IDC_ED_STORYBOARD, "HIDECONTENTON", false},
    {IDC_ED_APPLY, "APPLYSVG", false},
};

// Controls audio mode hides: the video, the pages and the export buttons.
constexpr UINT kAudioHidden[] = {IDC_ED_VIDEO,           IDC_ED_EXPORT_IMAGE, IDC_ED_SCREENSHOT,
                                 IDC_ED_EXPORT_AUDIO,    IDC_ED_TABS,         IDD_EDITOR_ZONES_PAGE,
                                 IDD_EDITOR_MARKERS_PAGE};

// A waiting picture: a ring of twelve dots with the numbered one lit.
void DrawWaitingPicture(gfx::Canvas& dc, const RECT& cell, int fullWidth, int number,
                        COLORREF fill) {
    // The fill comes before the size test, so a cell too small for the ring is still painted over.
    dc.FillSolidRect(cell, fill);
    const int h = cell.bottom - cell.top;
    // The ring is laid out for the uncut width and then clipped to the cell. A cell cut off at the
    // row's edge therefore shows the left part of its ring and not a smaller ring.
    const int side = std::min(fullWidth, h);
    if (side <= 4)
        return;
    const int left = cell.left + (fullWidth - side) / 2, top = cell.top + (h - side) / 2;
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(cell);
    const double c = side / 2.0, radius = side * 0.36;
    const int dot = std::max(1, side / 16);
    for (int i = 0; i < 12; ++i) {
        // The dots are 30 degrees apart; dot 0 is at the top and the numbers run clockwise, so dot
        // 3 is at the right.
        const double a = i * 3.14159265358979 / 6.0;
        const int x = left + int(std::lround(c + radius * std::sin(a)));
        const int y = top + int(std::lround(c - radius * std::cos(a)));
        // The distance from the lit dot, going clockwise; adding 12 keeps the value from going
        // negative for numbers up to 11. With number 2, dot 2 gets 0 and is white (255), dot 3
        // gets 1 and the grey 110 + 10 * 11 / 2 = 165, and dot 1 gets 11 and the grey 115.
        const int lit = (i - number + 12) % 12;
        const BYTE v = BYTE(lit == 0 ? 255 : 110 + 10 * (12 - lit) / 2);
        dc.FillSolidRect(RECT{x - dot, y - dot, x + dot, y + dot}, RGB(v, v, v));
    }
    dc.RestoreDC(saved);
}

// A frame of the cache stretched into a cell (a cell cut at the row's edge shows the frame's
// left part).
void DrawFrameInCell(gfx::Canvas& dc, const ClipDrawCell& cell, const std::uint8_t* pixels,
                     int width, int height, int rowBytes) {
    const int h = cell.cell.bottom - cell.cell.top;
    if (!pixels || width <= 0 || height <= 0 || h <= 0 || cell.fullWidth <= 0)
        return;
    // The whole frame is scaled to the full cell first and cut afterwards, so that a partly shown
    // cell keeps the proportions of its neighbours. With a full width of 80 and 30 pixels left in
    // the row, the frame is scaled to 80 and its columns 0 to 29 are drawn.
    gfx::Image out;
    if (!out.Create(cell.fullWidth, h))
        return;
    qc::pixel::ResizeSpecRecord record{};
    const bool ok =
        qc::pixel::ResizeImage(&record, pixels, rowBytes, {width, height}, out.Bits(), out.Stride(),
                               {cell.fullWidth, h}, qc::pixel::kInterLinear);
    // The record is released before the result is looked at, so a failed resize gives it back too.
    qc::pixel::FreeResizeSpec(&record);
    if (!ok)
        return;
    const RECT part{0, 0, std::max<LONG>(1, cell.cell.right - cell.cell.left), h};
    dc.DrawImage(cell.cell.left, cell.cell.top, out, &part);
}

// The joined output's length in ms (0 without a joiner or with nothing joined).
double JoinedLength(CDstFileDesc& desc) {
    // A failed call counts as length 0, whatever it left in ms, so callers can decide with a plain
    // "> 0".
    double ms = 0;
    if (media::IMediaSource* source = desc.GetJoinerSource())
        if (FAILED(source->GetTotalDuration(-1, &ms)))
            ms = 0;
    return ms;
}
// The panel whose initialization ran last, not owned. OnDestroy and the destructor clear it only
// while it still names their own panel, so closing one panel does not wipe out another that was
// opened after it.
CTessalonQuillcut* g_pOpen = nullptr;

// The labels for the ruler, the split and the tabs only mark places. The ruler is attached to its
// label, the split label becomes the slider or is destroyed, and MakePages replaces the tabs label
// with the real tab row under the same id. The player is created over the video control in the
// same way.
wk::DialogTemplate EditorTemplate() {
    wk::DialogTemplate t;
    t.caption = dlg::Str(24603, "Cutting and splitting");
    t.size = SIZE{800, 262};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME;
    t.items = {
        dlg::Button(IDC_ED_ADD_MARKER, "Add marker", RECT{4, 4, 70, 18}),
        dlg::Button(IDC_ED_DELETE_MARKER, "Delete marker", RECT{72, 4, 138, 18}),
        dlg::Button(IDC_ED_CUT, "Cut region", RECT{140, 4, 206, 18}),
        dlg::Button(IDC_ED_RESTORE, "Restore region", RECT{208, 4, 274, 18}),
        dlg::Button(IDC_ED_START_SEL, dlg::Str(21151, "Start selection"), RECT{276, 4, 342, 18}),
        dlg::Button(IDC_ED_END_SEL, dlg::Str(21152, "End selection"), RECT{344, 4, 410, 18}),
        dlg::Button(IDC_ED_EXPORT_IMAGE, "Export Image...", RECT{412, 4, 484, 18}),
        dlg::Label(IDC_ED_RULER, "", RECT{4, 22, 404, 160}),
        dlg::Label(IDC_ED_SPLIT, "", RECT{406, 22, 414, 160}),
        dlg::Button(IDC_ED_PLAY, "Play", RECT{4, 166, 44, 180}),
        dlg::Button(IDC_ED_HOME, "|<", RECT{48, 166, 72, 180}),
        dlg::Button(IDC_ED_PREV_SEC, "<<", RECT{76, 166, 100, 180}),
        dlg::Button(IDC_ED_PREV_FRAME, "<", RECT{104, 166, 128, 180}),
        dlg::Button(IDC_ED_NEXT_FRAME, ">", RECT{132, 166, 156, 180}),
        dlg::Button(IDC_ED_NEXT_SEC, ">>", RECT{160, 166, 184, 180}),
        dlg::Button(IDC_ED_END, ">|", RECT{188, 166, 212, 180}),
        dlg::Button(IDC_ED_SCREENSHOT, "Screenshot", RECT{220, 166, 280, 180}),
        dlg::Button(IDC_ED_STORYBOARD, "Show storyboard for videos\nHide storyboard for videos",
                    RECT{284, 166, 412, 180}),
        dlg::Item(IDC_ED_VIDEO, wk::kStaticClass, RECT{562, 4, 796, 240}),
        // Hidden: its two lines are the pages' tab captions.
        wk::DialogItem{IDC_ED_PAGES_LABEL, wk::kStaticClass, "Cut Areas\nMarkers",
                       RECT{418, 22, 556, 32}, wk::WS_CHILD},
        dlg::Label(IDC_ED_TABS, "", RECT{418, 22, 556, 216}),
        dlg::Button(IDC_ED_EXPORT_AUDIO, "Export Audio...", RECT{486, 4, 558, 18}),
        dlg::Label(IDC_ED_POSITION_PANE, "", RECT{4, 246, 140, 258}),
        dlg::Label(IDC_ED_START_PANE, "", RECT{144, 246, 290, 258}),
        dlg::Label(IDC_ED_END_PANE, "", RECT{294, 246, 440, 258}),
        dlg::Button(IDC_ED_APPLY, "Apply changes...", RECT{418, 222, 500, 240},
                    wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{504, 222, 556, 240}),
    };
    return t;
}

// "CTessalonQuillcut_<lang>" or, in audio mode, "CTessalonAudioEditor_<lang>".
std::string PlacementKey(bool audioMode) {
    // Loading and saving must build the same key, so both go through here. Each mode and language
    // has its own placement; without an application object the language part is 0, as in
    // "CTessalonQuillcut_0".
    const base::CApplicationBase* app = base::CApplicationBase::GetInstance();
    return std::string(audioMode ? "CTessalonAudioEditor_" : "CTessalonQuillcut_") +
           std::to_string(app ? app->GetCurrentLanguage() : 0);
}

std::string Pane(UINT label, const char* fallback, double ms) {
    return dlg::Str(label, fallback) + ": " + EditorTimeText(ms);
}

// The length in milliseconds of the current video stream or, without video, of the current audio
// stream; 0 when there is neither. The stream number is brought into range first: with two
// streams, -1 gives stream 0 and 5 gives stream 1. The tests for empty lists must stay in front,
// because std::clamp needs an upper bound that is not below the lower one.
double StreamDuration(const CFileDesc& source) {
    const TMediaInfo& info = source.m_MediaInfo;
    if (!info.VideoStreams.empty()) {
        const size_t i = size_t(
            std::clamp<int>(source.m_nCurrentVideoStream, 0, int(info.VideoStreams.size()) - 1));
        return info.VideoStreams[i].Duration;
    }
    if (!info.AudioStreams.empty()) {
        const size_t i = size_t(
            std::clamp<int>(source.m_nCurrentAudioStream, 0, int(info.AudioStreams.size()) - 1));
        return info.AudioStreams[i].Duration;
    }
    return 0;
}

// Keys of the "Editor" set.
struct EditorKey {
    // A row fits only when both modifiers are exactly as given. Left alone, with Ctrl, with Shift
    // and with both are therefore four different commands, and their order in the table does not
    // matter.
    int vk;
    bool ctrl, shift;
    UINT command;
};
// VK_F1 + 4 is F5. VK_F1 + 11 with Ctrl is the Ctrl+F12 that the screenshot settings dialog tells
// the user to press, so that text and this row belong together.
constexpr EditorKey kEditorKeys[] = {
    {wk::VK_DELETE, false, false, kEdCutRegionKey},
    {'G', true, false, kEdCutRegionKey},
    {wk::VK_F1 + 4, false, false, kEdPlayPause},
    {wk::VK_SPACE, false, false, kEdPlayPause},
    {'P', true, false, kEdPlayPause},
    {'E', true, false, kEdRestoreRegionKey},
    {'S', true, false, kEdRemoveAllZonesKey},
    {wk::VK_LEFT, false, false, kEdFrameBack},
    {wk::VK_LEFT, true, false, kEdSecondBack},
    {wk::VK_RIGHT, false, false, kEdFrameForward},
    {wk::VK_RIGHT, true, false, kEdSecondForward},
    {wk::VK_HOME, false, false, kEdToBeginning},
    {wk::VK_END, false, false, kEdToEnd},
    {wk::VK_LEFT, false, true, kEdStartFrameEarlier},
    {wk::VK_LEFT, true, true, kEdStartSecondEarlier},
    {wk::VK_RIGHT, false, true, kEdEndFrameLater},
    {wk::VK_RIGHT, true, true, kEdEndSecondLater},
    {wk::VK_HOME, false, true, kEdStartToBeginning},
    {wk::VK_F1 + 11, true, false, IDC_ED_SCREENSHOT_KEY},
    {wk::VK_END, false, true, kEdEndToEnd},
    {wk::VK_ADD, false, false, kEdZoomIn},
    {0xBB, false, false, kEdZoomIn},
    {wk::VK_SUBTRACT, false, false, kEdZoomOut},
    {0xBD, false, false, kEdZoomOut},
    {0x6F, false, false, kEdZoomReset},
    {0xBF, false, false, kEdZoomReset},
    {0xDC, false, false, kEdZoomReset},
};

} // namespace

// m_Cuts gets the address of the ruler's own model. An edit made through m_Cuts is thus already in
// the ruler's data, and ModelChanged is all that the ruler needs to show it.
CTessalonQuillcut::CTessalonQuillcut(wk::Wnd* parent) : wk::Dialog(IDD_TESSALON_QUILLCUT, parent) {
    dlg::EnsureTemplate(IDD_TESSALON_QUILLCUT, EditorTemplate);
    m_Cuts.UseModel(&m_Ruler.GetModel());
}

// OnDestroy has normally cleared the pointer by now; this covers a panel that goes away without
// that call.
CTessalonQuillcut::~CTessalonQuillcut() {
    if (g_pOpen == this)
        g_pOpen = nullptr;
}

CTessalonQuillcut* CTessalonQuillcut::GetOpen() {
    return g_pOpen;
}

// A steady clock, so a change of the system time does not disturb the waits measured with it. Only
// differences between two values mean something.
double CTessalonQuillcut::NowMs() const {
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The order of the steps matters. The pages and the ruler must exist before LoadTimeline fills
// them, and the timeline must be loaded before the player is opened, because loading stores the
// lists that shape the joined output and sets its length. The saved window placement comes last,
// when the controls have been told how to follow the dialog's size.
BOOL CTessalonQuillcut::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // The cancel is posted, so it is handled after initialization has returned. Finish does
    // nothing without a descriptor, so this way out stores no lists and no window placement.
    if (!m_pDstFileDesc) {
        // Nothing to edit: the dialog cancels itself.
        PostMessage(wk::WM_COMMAND, wk::MAKEWPARAM(wk::IDCANCEL, 0), 0);
        return FALSE;
    }
    g_pOpen = this;
    MakePages();
    MakeIconButtons();
    m_Ruler.Attach(wk::GetDlgItem(m_hWnd, IDC_ED_RULER));
    // The zoom buttons of the scale line (a picture that does not load leaves its button out).
    const std::pair<const char*, int*> zoom[] = {
        {"LPLUS", &m_nZoomIn}, {"LMINUS", &m_nZoomOut}, {"100ZOOM", &m_nZoomReset}};
    // AddHeaderButton receives the address of the member that stands for the button's id.
    // OnHeaderButtonClick compares with these members, and the zoom keys use them as well.
    for (const auto& [name, id] : zoom)
        if (auto icon = LoadSvgIcon(name, 16))
            m_Ruler.GetScaleLine()->AddHeaderButton(std::move(icon), id);
    m_Cuts.changed = [this] { m_Ruler.ModelChanged(); };
    // There is no start to finish yet; the start command enables this button when m_Cuts accepts a
    // start.
    dlg::Enable(*this, IDC_ED_END_SEL, false);
    // The four numbers say how much of the dialog's growth the left, top, right and bottom edges
    // take. 0, 0, 1, 1 stretches a control, 0, 1, 0, 1 lets it move with the bottom edge, and 1,
    // 1, 1, 1 keeps it at the lower right corner.
    SetResize(IDC_ED_RULER, 0, 0, 1, 1);
    for (UINT id :
         {IDC_ED_PLAY, IDC_ED_HOME, IDC_ED_PREV_SEC, IDC_ED_PREV_FRAME, IDC_ED_NEXT_FRAME,
          IDC_ED_NEXT_SEC, IDC_ED_END, IDC_ED_POSITION_PANE, IDC_ED_START_PANE, IDC_ED_END_PANE})
        SetResize(id, 0, 1, 0, 1);
    SetResize(IDC_ED_APPLY, 1, 1, 1, 1);
    SetResize(wk::IDCANCEL, 1, 1, 1, 1);
    SetResize(IDC_ED_SCREENSHOT, 0, 1, 0, 1);
    // The object's copy plays its whole source once at normal speed; its own fields only, so
    // the descriptor it shares with the object keeps the lists this panel edits.
    if (m_pObject && m_bObjectSetting) {
        if (auto* video = dynamic_cast<CVideoObject*>(m_pObject))
            video->ResetTimingForCutting();
        else if (auto* audio = dynamic_cast<CMediaAudioSource*>(m_pObject))
            audio->ResetTimingForCutting(m_pObject->HasKindFlag(kObjAudioVisualisation));
    }
    QC_LOG_INFO("Init timeline: start");
    LoadTimeline();
    // The object's row spans the whole output: the clone's length follows it (in project
    // frames, rounded up; a whole number of frames is not rounded on by floating-point noise),
    // so that its waveform covers the row and not only the object's time.
    if (m_pObject && m_bObjectSetting && m_pObject->GetProject()) {
        const double fps = m_pObject->GetProject()->GetFrameRate();
        const double speed = m_pObject->GetPlaybackSpeed() > 0 ? m_pObject->GetPlaybackSpeed() : 1;
        // The length comes from LoadTimeline, so this has to follow it. An output of 10000 ms at
        // speed 2 is 5000 ms, which at 25 frames a second is 125 frames. The 1e-8 keeps a computed
        // 125.000000001 at 125, while 125.2 still becomes 126.
        const double ms = m_Cuts.GetOutputDuration() / speed;
        if (fps > 0 && ms > 0)
            m_pObject->SetDurationSimple(int(std::ceil(ms * fps / 1000.0 - 1e-8)), true);
    }
    QC_LOG_INFO("Init timeline: done");
    // The player over the working descriptor's output; audio mode shows no video, and a panel
    // with nothing to play has no player.
    bool playable = JoinedLength(*m_pDstFileDesc) > 0;
    // A source with an open media file is enough even when the joined output has no length:
    // OpenPlayerSource falls back to such a file.
    for (CFileDesc* source : m_Sources)
        playable = playable || (source && source->m_pMediaFile);
    if (m_bAudioMode || !playable) {
        dlg::Show(*this, IDC_ED_VIDEO, false);
    } else {
        m_pPlayer = std::make_unique<CEmbeddedPlayer>(m_pPlayerToUse);
        if (m_pPlayer->CreateOver(this, IDC_ED_VIDEO)) {
            SetResize(IDC_ED_VIDEO, 1, 0, 1, 1);
            // The handlers are connected before a source is opened, so events sent while it opens
            // already find them.
            m_pPlayer->onNotify = [this](int code) { OnPlayerEvent(code); };
            m_pPlayer->onSlider = [this](double ms, bool released) {
                OnPlayerSlider(ms, released);
            };
            OpenPlayerSource();
        } else {
            // From here on a null m_pPlayer is the sign for "no player", and the playback code
            // tests the pointer and nothing else.
            m_pPlayer.reset();
        }
    }
    // Connected after the timeline was loaded, so placing the initial cursor does not come through
    // here. OnPlay compares the player's position with the cursor itself and seeks when they
    // differ.
    m_Cuts.seek = [this](double ms) {
        if (m_pPlayer)
            m_pPlayer->Seek(ms);
    };
    UpdatePanes();
    m_Tips.SetMargin(RECT{2, 2, 2, 2});
    m_Tips.SetMaxTipWidth(wk::ScaleX(250));
    m_Tips.SetInitialDelay(900);
    m_Tips.Attach(this, this);
    if (m_bAudioMode)
        ApplyAudioLayout();
    // The storyboard button and the split slider belong to the object setting; elsewhere the
    // ruler takes the slider's place.
    SetResize(IDC_ED_STORYBOARD, 0, 1, 0, 1);
    if (m_pObject && !m_bAudioMode) {
        ShowStoryboardButton();
        MakeSplitSlider();
    } else {
        dlg::Show(*this, IDC_ED_STORYBOARD, false);
        RECT ruler{}, split{};
        // Both rectangles are read before the split's window is destroyed, since afterwards its
        // right edge could not be asked for.
        wk::GetWindowRect(wk::GetDlgItem(m_hWnd, IDC_ED_RULER), &ruler);
        if (wk::HWND h = wk::GetDlgItem(m_hWnd, IDC_ED_SPLIT)) {
            wk::GetWindowRect(h, &split);
            wk::DestroyWindow(h);
        }
        // In audio mode ApplyAudioLayout has already widened the ruler over the pages' room, so it
        // is not moved a second time. Otherwise the rectangles, which are in screen coordinates,
        // are turned into the dialog's own before the move.
        if (split.right > ruler.right && !m_bAudioMode) {
            POINT tl{ruler.left, ruler.top}, br{split.right, ruler.bottom};
            ScreenToClient(&tl);
            ScreenToClient(&br);
            m_Ruler.MoveWindow(tl.x, tl.y, br.x - tl.x, br.y - tl.y, TRUE);
            SetResize(IDC_ED_RULER, 0, 0, 1, 1);
        }
    }
    // A saved placement also replaces the height that ApplyAudioLayout chose. The normal rectangle
    // is set before maximizing, so that restoring the window leads back to it.
    wk::WindowPlacement placement;
    if (wk::LoadWindowPlacement(PlacementKey(m_bAudioMode), placement)) {
        const RECT& r = placement.normal;
        MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        if (placement.maximized)
            ShowWindow(wk::SW_MAXIMIZE);
    } else {
        dlg::CenterOnOwner(*this);
    }
    return TRUE;
}

namespace {

// The thumbnail of a source's current video stream as a picture (nothing when it cannot be read
// or is not BGRA).
void ClipPictureOf(CFileDesc& source, gfx::Image& picture) {
    // The caller must make sure that there is at least one video stream, as LoadTimeline does;
    // with an empty list the upper bound here would be -1.
    const std::int32_t stream = std::clamp<std::int32_t>(
        source.m_nCurrentVideoStream, 0, std::int32_t(source.m_MediaInfo.VideoStreams.size()) - 1);
    if (!source.ReadThumbnail(stream))
        return;
    media::IVideoFrame* frame =
        source.m_MediaInfo.VideoStreams[std::size_t(stream)].Thumbnail.Get();
    if (!frame || frame->GetPixelFormat() != media::kPixelFormatBGRA)
        return;
    const int width = frame->GetWidth(), height = frame->GetHeight();
    std::int32_t pitch = 0;
    const std::uint8_t* bits = frame->GetPlane(0, &pitch);
    // A pitch shorter than a row of four-byte pixels is refused, which also excludes negative
    // pitches. The picture is created as the last part of the test, so it stays as it was when the
    // frame is unusable.
    if (!bits || width <= 0 || height <= 0 || pitch < width * 4 || !picture.Create(width, height))
        return;
    // Copied row by row because the frame's rows may be padded: a frame 100 pixels wide has 400
    // bytes to copy, while its pitch may be larger.
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.Row(y), bits + std::ptrdiff_t(y) * pitch, std::size_t(width) * 4);
}

} // namespace

// Makes the ruler's clips from the sources, settles the frame rate and loads the descriptor's
// lists into m_Cuts. Times in the descriptor are milliseconds and those of the clips are seconds,
// hence the divisions by 1000.
void CTessalonQuillcut::LoadTimeline() {
    CDstFileDesc& desc = *m_pDstFileDesc;
    double rate = 0;
    // An object without sources but with a known length still gets a row: one clip over the whole
    // length, with the output's frame rate.
    if (m_Sources.empty() && m_dObjectFullDuration > 0) {
        auto clip = std::make_unique<TimeLineClip>();
        clip->m_dDuration = m_dObjectFullDuration / 1000.0;
        clip->m_Caption.m_strText = m_strTitle;
        if (m_pObject)
            clip->m_nKind = 0;
        int id = -1;
        m_Ruler.AddClip(std::move(clip), &id);
        rate = m_dOutputFrameRate;
    }
    for (CFileDesc* source : m_Sources) {
        if (!source)
            continue;
        auto clip = std::make_unique<TimeLineClip>();
        // The object's row is drawn by the panel (storyboard and waveform).
        if (m_pObject && m_Ruler.GetModel().GetClips().empty())
            clip->m_nKind = 0;
        // The lead-in and lead-out are counted for each source. With 500 ms for both and a stream
        // of 9000 ms the clip is 10 seconds long. CEditorCutSplitPanel::Run adds up the object's
        // full length by the same rule, so the two must stay in step.
        clip->m_dDuration =
            (desc.GetLeadIn() + desc.GetLeadOut() + StreamDuration(*source)) / 1000.0;
        clip->m_Caption.m_strText =
            !m_strTitle.empty() ? m_strTitle
                                : std::filesystem::path(source->m_FileName).filename().string();
        // A converter clip is drawn as a box with the source's picture: its current video
        // stream's thumbnail, read when the source has none yet.
        if (clip->m_nKind != 0 && !m_bAudioMode && !source->m_MediaInfo.VideoStreams.empty())
            ClipPictureOf(*source, clip->m_Thumbnail);
        int id = -1;
        m_Ruler.AddClip(std::move(clip), &id);
        // The highest rate among the sources wins, and a source without video asks for at least
        // 30. Sources with 25 and 60 frames a second give 60 here, which is then limited to 50.
        const auto& video = source->m_MediaInfo.VideoStreams;
        if (video.empty())
            rate = std::max(rate, 30.0);
        for (const auto& v : video)
            rate = std::max(rate, v.FrameRate);
    }
    // A rate below 2 is taken as unusable and replaced by the output's rate. In audio mode the
    // rate found above is left aside and m_dTimelineFrameRate keeps the value it was given.
    if (!m_bAudioMode) {
        rate = std::min(rate, 50.0);
        m_dTimelineFrameRate = rate < 2 ? m_dOutputFrameRate : rate;
    }
    // m_Cuts is told the frame rate and the lead-in before Load, so that both are known when the
    // lists come in.
    m_Cuts.SetFrameRate(m_dTimelineFrameRate);
    m_Ruler.SetEvents(this, 2 * m_dTimelineFrameRate);
    // The ruler shows the lead-in before the sources; the lists are in the sources' time.
    m_Cuts.SetLeadIn(desc.GetOutputLeadIn());
    TEditLists lists;
    lists.cutAreas = desc.GetCutAreas();
    lists.sourceMarkers = desc.GetSourceMarkers();
    m_Cuts.Load(lists, m_OpenHead, m_OpenTail, m_dObjectDuration, m_dInitialPosition);
    // Stored at once, because Load was also given the trims the panel was opened with. The
    // descriptor's lists and the joined output then agree with what the ruler shows, and m_Cuts
    // learns the output's length before the first edit.
    StoreZonesAndMarkers();
    m_Ruler.ModelChanged();
    FillLists();
}

// Writes the lists into the descriptor. With an encoder the output settings are applied again, and
// the joined output's new length becomes the one m_Cuts works with. If the joiner gives no length
// above 0, m_Cuts keeps the length it had.
void CTessalonQuillcut::StoreZonesAndMarkers() {
    if (!m_pDstFileDesc)
        return;
    TEditLists lists;
    m_Cuts.Store(lists);
    m_pDstFileDesc->SetEditLists(lists);
    if (m_pDstFileDesc->HasEncoder()) {
        m_pDstFileDesc->ApplyOutputSettings(1, true, false, true, nullptr, -1);
        double ms = 0;
        if (media::IMediaSource* source = m_pDstFileDesc->GetJoinerSource();
            source && SUCCEEDED(source->GetTotalDuration(-1, &ms)) && ms > 0)
            m_Cuts.SetOutputDuration(ms);
    }
}

void CTessalonQuillcut::FillLists() {
    // The zones page rebuilds the markers page as well.
    if (m_pZonesPage)
        m_pZonesPage->FillList();
}

void CTessalonQuillcut::MakePages() {
    // The tab row over the pages' place; the two captions are the lines of the hidden label.
    RECT r{};
    wk::HWND place = wk::GetDlgItem(m_hWnd, IDC_ED_TABS);
    if (!place)
        return;
    // The rectangle has to be read before the placeholder goes. Its id is then free for m_Tabs,
    // which the message map and the layout code address by that id. Without a placeholder no pages
    // are made, and their users test for that.
    wk::GetWindowRect(place, &r);
    ScreenToClient(&r);
    wk::DestroyWindow(place);
    // 24 pixels at 96 dpi, so 36 at 144 dpi.
    const int rowHeight = wk::MulDiv(24, wk::Dpi().y, 96);
    m_Tabs.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP,
                  RECT{r.left, r.top, r.right, r.top + rowHeight}, this, IDC_ED_TABS);
    const std::string captions = GetDlgItemText(IDC_ED_PAGES_LABEL);
    // Without a line break substr takes the whole text as the first caption, and the second tab
    // gets an empty one.
    const size_t nl = captions.find('\n');
    m_Tabs.InsertItem(0, captions.substr(0, nl));
    m_Tabs.InsertItem(1, nl == std::string::npos ? std::string() : captions.substr(nl + 1));
    SetResize(IDC_ED_TABS, 1, 0, 1, 0);
    const RECT pageRect{r.left, r.top + rowHeight + 2, r.right, r.bottom};
    m_pZonesPage = std::make_unique<CDelZonesManager>();
    m_pMarkersPage = std::make_unique<CMarkersManager>();
    // A plain pointer: the panel owns both pages, and the zones page uses it only to pass FillList
    // on.
    m_pZonesPage->m_pMarkersPage = m_pMarkersPage.get();
    for (CEditorListPage* page : {static_cast<CEditorListPage*>(m_pZonesPage.get()),
                                  static_cast<CEditorListPage*>(m_pMarkersPage.get())}) {
        // The panel is set before the page's window is created, so that the page can reach it from
        // its first message on.
        page->m_pPanel = this;
        page->CreatePage(this, pageRect);
        // The page's template id becomes its control id. This lets SetResize and the list of
        // controls hidden in audio mode name a page like any other control of the dialog.
        page->SetDlgCtrlID(page->GetTemplateId());
        // The page's controls follow its width, its list its height.
        const bool zones = page == m_pZonesPage.get();
        for (UINT id : zones ? std::vector<UINT>{IDC_ZP_ADD, IDC_ZP_REMOVE, IDC_ZP_REMOVE_ALL}
                             : std::vector<UINT>{IDC_MP_DELETE_ALL})
            page->SetResize(id, 0, 0, 1, 0);
        // Delete moves with the right edge and keeps its width, while Add gets no rule and stays
        // where it is.
        if (!zones)
            page->SetResize(IDC_MP_DELETE, 1, 0, 1, 0);
        page->SetResize(zones ? IDC_ZP_LIST : IDC_MP_LIST, 0, 0, 1, 1);
        SetResize(page->GetTemplateId(), 1, 0, 1, 1);
    }
    // Choosing a tab from code sends no TCN_SELCHANGE, so the page has to be shown by a call of
    // its own.
    m_Tabs.SetCurSel(0);
    ShowPage(0);
}

// Turns the template's buttons into icon buttons. A button gets into m_IconButtons only when both
// subclassing and loading its icon worked; otherwise it goes on as a plain text button.
void CTessalonQuillcut::MakeIconButtons() {
    const SIZE side{wk::ScaleX(16), wk::ScaleY(16)};
    for (const ButtonIcon& b : kButtonIcons) {
        wk::HWND h = wk::GetDlgItem(m_hWnd, b.id);
        if (!h)
            continue;
        auto button = std::make_unique<CXTPButtonEx>();
        if (!button->SubclassWindow(h))
            continue;
        if (!button->SetSvgIcon(side, b.name, FALSE))
            continue; // the text alone
        if (b.iconOnly)
            button->SetWindowText("");
        m_IconButtons[b.id] = std::move(button);
    }
}

// A button without an entry has no icon to change and is passed over.
void CTessalonQuillcut::SetButtonIcon(UINT id, const char* name) {
    if (auto it = m_IconButtons.find(id); it != m_IconButtons.end())
        it->second->SetSvgIcon(SIZE{wk::ScaleX(16), wk::ScaleY(16)}, name);
}

// The test keeps a page that is already in front from being hidden and shown again at each
// command.
void CTessalonQuillcut::SelectPage(int tab) {
    if (m_Tabs.m_hWnd && m_Tabs.GetCurSel() != tab) {
        m_Tabs.SetCurSel(tab);
        ShowPage(tab);
    }
}

void CTessalonQuillcut::ShowPage(int tab) {
    // The tab row's own style bit is read and not whether it can be seen, because this also runs
    // while the dialog itself is not shown yet. When audio mode has hidden the tab row, both pages
    // stay hidden, whatever tab is asked for.
    const bool shown = m_Tabs.m_hWnd && (m_Tabs.GetStyle() & wk::WS_VISIBLE) != 0;
    CEditorListPage* pages[2] = {m_pZonesPage.get(), m_pMarkersPage.get()};
    for (int i = 0; i < 2; ++i)
        if (pages[i] && pages[i]->GetSafeHwnd())
            pages[i]->ShowWindow(shown && i == tab ? wk::SW_SHOW : wk::SW_HIDE);
}

void CTessalonQuillcut::OnTabChanged(wk::NMHDR*, LRESULT* result) {
    ShowPage(m_Tabs.GetCurSel());
    if (result)
        *result = 0;
}

void CTessalonQuillcut::UpdatePanes() {
    // The model holds seconds and the panes show milliseconds as time. The selection's edges are
    // cut to whole milliseconds: 1.2345 s becomes 1234 ms.
    const CTimeLineModel& model = m_Ruler.GetModel();
    SetDlgItemText(IDC_ED_POSITION_PANE, Pane(21150, "Position", m_Cuts.PositionPane() * 1000.0));
    SetDlgItemText(IDC_ED_START_PANE, Pane(21151, "Start selection",
                                           double(std::int64_t(model.GetSelectionMin() * 1000.0))));
    SetDlgItemText(IDC_ED_END_PANE, Pane(21152, "End selection",
                                         double(std::int64_t(model.GetSelectionMax() * 1000.0))));
}

// Zone edits pass true because they change the joined output. Marker edits pass false, which saves
// rebuilding the output; the markers reach the descriptor with the next store, at the latest in
// Finish.
void CTessalonQuillcut::AfterEdit(bool store) {
    if (store) {
        // The output changes under the player: it plays the new output from the cursor.
        const bool playsOutput = m_pPlayer && m_pPlayer->HasMedia() && m_pDstFileDesc &&
                                 m_pDstFileDesc->GetJoinerSource() && m_pPlayer->GetPath().empty();
        // The player reads the very output that the store is about to rebuild, so it lets go first
        // and is opened again afterwards. An empty path tells the joined output from a source
        // file; a player on a source file is not touched, as cutting does not change that file.
        if (playsOutput)
            m_pPlayer->CloseMedia();
        StoreZonesAndMarkers();
        if (playsOutput) {
            OpenPlayerSource();
            m_pPlayer->Seek(m_Ruler.GetModel().GetSelectionMin() * 1000.0);
        }
    }
    m_Ruler.ModelChanged();
    FillLists();
    UpdatePanes();
}

BOOL CTessalonQuillcut::PreTranslateMessage(wk::MSG* msg) {
    // The tips follow the pointer over the panel's controls.
    if (m_hWnd &&
        (msg->message == wk::WM_MOUSEMOVE || msg->message == wk::WM_LBUTTONDOWN ||
         msg->message == wk::WM_RBUTTONDOWN || msg->message == wk::WM_KEYDOWN) &&
        Within(m_hWnd, msg->hwnd)) {
        // The cast to short keeps the sign. A pointer 5 pixels left of the window that gets the
        // message arrives as 0xFFFB and must become -5, not 65531.
        POINT pt{short(LOWORD(msg->lParam)), short(HIWORD(msg->lParam))};
        // The position belongs to the child window that got the message. It goes through screen
        // coordinates into the panel's own, which OnToolHitTest works with.
        if (msg->hwnd != m_hWnd) {
            wk::ClientToScreen(msg->hwnd, &pt);
            ScreenToClient(&pt);
        }
        m_Tips.RelayEvent(msg->message, msg->wParam, wk::MAKELPARAM(pt.x, pt.y));
    }
    // While the player runs, Escape only pauses it. This must come before the base class, which
    // would treat the key as Cancel; with the player at rest the key gets that usual meaning.
    if (msg->message == wk::WM_KEYDOWN && int(msg->wParam) == wk::VK_ESCAPE && m_pPlayer &&
        m_pPlayer->IsPlaying()) {
        OnPause();
        return TRUE;
    }
    if (msg->message == wk::WM_KEYDOWN) {
        const bool ctrl = wk::GetKeyState(wk::VK_CONTROL) < 0;
        const bool shift = wk::GetKeyState(wk::VK_SHIFT) < 0;
        // Keys are caught before the dialog's own handling, which would use the arrows and Space
        // for the focused control. They become WM_COMMAND, so a key and its button run through the
        // same code in OnCommand.
        for (const auto& k : kEditorKeys)
            if (k.vk == int(msg->wParam) && k.ctrl == ctrl && k.shift == shift) {
                SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(k.command, 0), 0);
                return TRUE;
            }
    }
    return wk::Dialog::PreTranslateMessage(msg);
}

BOOL CTessalonQuillcut::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    // The transport buttons are the cursor commands.
    UINT command = id;
    switch (id) {
    case IDC_ED_NEXT_FRAME:
        command = kEdFrameForward;
        break;
    case IDC_ED_NEXT_SEC:
        command = kEdSecondForward;
        break;
    case IDC_ED_PREV_FRAME:
        command = kEdFrameBack;
        break;
    case IDC_ED_PREV_SEC:
        command = kEdSecondBack;
        break;
    case IDC_ED_HOME:
        command = kEdToBeginning;
        break;
    case IDC_ED_END:
        command = kEdToEnd;
        break;
    default:
        break;
    }
    // The button ids have been translated above, so one case serves the button and the key alike.
    // The panes are written again only when m_Cuts reports that something moved.
    switch (command) {
    case kEdFrameForward:
    case kEdSecondForward:
    case kEdFrameBack:
    case kEdSecondBack:
    case kEdToBeginning:
    case kEdToEnd:
        if (m_Cuts.MoveCursor(command))
            UpdatePanes();
        return TRUE;
    case kEdEndFrameLater:
    case kEdEndSecondLater:
    case kEdStartFrameEarlier:
    case kEdStartSecondEarlier:
    case kEdStartToBeginning:
    case kEdEndToEnd:
        if (m_Cuts.MoveSelectionEdge(command))
            UpdatePanes();
        return TRUE;
    case kEdZoomIn:
        OnHeaderButtonClick(m_nZoomIn);
        return TRUE;
    case kEdZoomOut:
        OnHeaderButtonClick(m_nZoomOut);
        return TRUE;
    case kEdZoomReset:
        OnHeaderButtonClick(m_nZoomReset);
        return TRUE;
    case IDC_ED_START_SEL:
        // The result says whether a start is now pending, and only then is there something for End
        // selection to finish.
        dlg::Enable(*this, IDC_ED_END_SEL, m_Cuts.StartSelection());
        return TRUE;
    case IDC_ED_END_SEL:
        m_Cuts.EndSelection();
        // One end belongs to one start, so the button waits for the next start.
        dlg::Enable(*this, IDC_ED_END_SEL, false);
        m_Ruler.ModelChanged();
        return TRUE;
    // The zone and marker commands show their page first; the keys do nothing while playing.
    case kEdCutRegionKey:
    case kEdRestoreRegionKey:
    case kEdRemoveAllZonesKey:
        // ShowPlaying disables the matching buttons, but a key gets here all the same and needs
        // its own test.
        if (m_Cuts.m_bPlaying)
            return TRUE;
        [[fallthrough]];
    case IDC_ED_CUT:
    case IDC_ED_RESTORE:
    case IDC_ED_REMOVE_ALL_ZONES:
        SelectPage(0);
        if (command == IDC_ED_CUT || command == kEdCutRegionKey) {
            // A negative result means that no area was cut. AfterEdit is then skipped, so the
            // output is not rebuilt and the player not reopened for nothing.
            if (m_Cuts.CutSelection() >= 0)
                AfterEdit(true);
        } else if (command == IDC_ED_RESTORE || command == kEdRestoreRegionKey) {
            if (m_Cuts.RestoreSelectedZone())
                AfterEdit(true);
        } else if (m_Cuts.IsEditable()) {
            // Only the two "remove all" commands, button and key, are left at this point.
            m_Cuts.RemoveAllZones();
            AfterEdit(true);
        }
        return TRUE;
    case IDC_ED_ADD_MARKER:
        SelectPage(1);
        if (m_Cuts.AddMarkers() > 0)
            AfterEdit(false);
        return TRUE;
    case IDC_ED_DELETE_MARKER:
        SelectPage(1);
        if (m_Cuts.DeleteSelectedMarker())
            AfterEdit(false);
        return TRUE;
    case IDC_ED_DELETE_ALL_MARKERS:
        SelectPage(1);
        m_Cuts.DeleteAllMarkers();
        AfterEdit(false);
        return TRUE;
    case IDC_ED_APPLY:
        OnOK();
        return TRUE;
    case IDC_ED_EXPORT_IMAGE: {
        CScreenShotManager settings(this);
        // "Create snapshot" closes the settings with IDYES after storing the folder and format
        // that SaveScreenshot reads; "Close" gives another result and takes no picture.
        if (settings.DoModal() == wk::IDYES)
            SaveScreenshot();
        return TRUE;
    }
    case IDC_ED_STORYBOARD:
        OnToggleStoryboard();
        return TRUE;
    case IDC_ED_SCREENSHOT:
    case IDC_ED_SCREENSHOT_KEY:
        SaveScreenshot();
        return TRUE;
    case IDC_ED_EXPORT_AUDIO: {
        if (!m_pDstFileDesc || m_Cuts.m_bPlaying)
            return TRUE;
        CThemedDialog<CAudioExport> audio(this);
        audio.m_pDstFileDesc = m_pDstFileDesc;
        audio.m_pProfileManager = m_pProfileManager;
        const CFileDesc* first = m_Sources.empty() ? nullptr : m_Sources.front();
        // The first source's default output name, or its own file name when that is empty, is the
        // suggestion for the export.
        audio.m_strOutputPath =
            first ? (first->m_DefaultOutputFileName.empty() ? first->m_FileName
                                                            : first->m_DefaultOutputFileName)
                  : std::string();
        audio.DoModal();
        // The export applied its own profile: the panel's lists go back into the joiner.
        m_pDstFileDesc->AddDelZones();
        return TRUE;
    }
    case IDC_ED_PLAY:
    case kEdPlayPause:
        if (m_pPlayer && m_pPlayer->IsPlaying())
            OnPause();
        else
            OnPlay();
        return TRUE;
    default:
        break;
    }
    (void)l;
    return wk::Dialog::OnCommand(w, l);
}

// ---- ruler events ----

void CTessalonQuillcut::OnHeaderButtonClick(int buttonId) {
    // The zoom keys pass the header buttons' ids as well. A negative id stands for a button that
    // is not there, and then nothing is zoomed.
    if (buttonId < 0)
        return;
    if (buttonId == m_nZoomIn)
        m_Cuts.Zoom(kEdZoomIn);
    else if (buttonId == m_nZoomOut)
        m_Cuts.Zoom(kEdZoomOut);
    else if (buttonId == m_nZoomReset)
        m_Cuts.Zoom(kEdZoomReset);
    m_Ruler.ModelChanged();
}

void CTessalonQuillcut::OnPositionClick(double time) {
    if (m_Cuts.m_bPlaying)
        return;
    // A click overrules a seek still held back from a selection change. Without stopping the
    // timer, a later tick could send the player to the older position.
    if (m_bTimer) {
        KillTimer(kSeekTimer);
        m_bTimer = false;
    }
    m_Cuts.OnPositionChanged(time);
    UpdatePanes();
}

void CTessalonQuillcut::OnSelectionStartChanged(double time) {
    if (m_Cuts.m_bPlaying)
        return;
    // While an edge is being dragged the changes come quickly one after another. m_Cuts gets the
    // time of each one and may hold the seek back; the timer then calls Tick until the last one
    // has been let through.
    m_Cuts.OnSelectionEdgeChanged(time, NowMs());
    if (!m_bTimer && m_hWnd) {
        SetTimer(kSeekTimer, 50);
        m_bTimer = true;
    }
    UpdatePanes();
}

void CTessalonQuillcut::OnSelectionEndChanged(double time) {
    // Both edges are handled alike, since m_Cuts is told the new time and not which edge moved.
    OnSelectionStartChanged(time);
}

void CTessalonQuillcut::OnTimer(UINT_PTR id) {
    if (id == kFrameTimer) {
        CheckWaitingFrames();
        return;
    }
    if (id != kSeekTimer)
        return;
    m_Cuts.Tick(NowMs());
    // The timer lives only as long as a seek is waiting. m_bTimer is cleared with it, so that the
    // next change starts it again.
    if (!m_Cuts.HasDeferredSeek()) {
        KillTimer(kSeekTimer);
        m_bTimer = false;
    }
}

void CTessalonQuillcut::OnLineDoubleClick(int lineId, int hitFlags) {
    const CScaleLine* scale = m_Ruler.GetScaleLine();
    // Only hits on the scale line with bit 0x10 count. Bit 0x20 leads to deleting the selected
    // marker and 0x40 to restoring the selected zone; 0x20 is tested first and wins if both are
    // set. Calling OnCommand gives the double click the same page change and refresh as the
    // buttons.
    if (!scale || lineId != scale->m_nId || !(hitFlags & 0x10))
        return;
    if (hitFlags & 0x20)
        OnCommand(IDC_ED_DELETE_MARKER, 0);
    else if (hitFlags & 0x40)
        OnCommand(IDC_ED_RESTORE, 0);
}

void CTessalonQuillcut::OnLineButtonDown(int lineId, int hitFlags) {
    const CScaleLine* scale = m_Ruler.GetScaleLine();
    // 0x60 stands for either of the two bits that OnLineDoubleClick tells apart. The lists are
    // filled again so that they mark the entry the model now has selected.
    if (scale && lineId == scale->m_nId && (hitFlags & 0x10) && (hitFlags & 0x60))
        FillLists();
}

void CTessalonQuillcut::OnMarkerDropped(int) {
    FillLists();
}

// ---- closing ----

void CTessalonQuillcut::Finish() {
    // Runs once, however often the dialog is asked to close. The flag also makes OnPlayerEvent
    // ignore notifications that the player sends while it shuts down.
    if (m_bFinished || !m_pDstFileDesc)
        return;
    m_bFinished = true;
    // The player lets the descriptor's output go before the lists are written back.
    if (m_pPlayer)
        m_pPlayer->Shutdown();
    if (m_bTimer && m_hWnd) {
        KillTimer(kSeekTimer);
        m_bTimer = false;
    }
    StoreZonesAndMarkers();
    m_Ruler.GetModel().SetSelection(0, 0);
    if (m_bObjectSetting) {
        // TakeTrims gives the cuts at the two ends back as trims. When it found one, the lists
        // have changed and are stored again, so that the same end is not described both by a cut
        // area and by a trim.
        m_Cuts.TakeTrims(m_dObjectFullDuration, &m_HeadTrim, &m_TailTrim);
        if (m_HeadTrim.set || m_TailTrim.set)
            StoreZonesAndMarkers();
    }
    // The panel may work on a descriptor other than the caller's. The caller's then receives the
    // edit lists and nothing else.
    if (m_pCallerDesc && m_pCallerDesc != m_pDstFileDesc) {
        TEditLists lists;
        m_Cuts.Store(lists);
        m_pCallerDesc->SetEditLists(lists);
    }
    if (m_hWnd) {
        wk::WindowPlacement placement;
        GetWindowRect(&placement.normal);
        placement.maximized = IsZoomed() != 0;
        wk::SaveWindowPlacement(PlacementKey(m_bAudioMode), placement);
    }
}

void CTessalonQuillcut::OnOK() {
    Finish();
    EndDialog(wk::IDOK);
}

// Cancel writes the lists back just as OK does; the two differ only in the result that DoModal
// returns.
void CTessalonQuillcut::OnCancel() {
    Finish();
    EndDialog(wk::IDCANCEL);
}

void CTessalonQuillcut::OnDestroy() {
    m_Tips.Detach();
    // Finish stops the seek timer but not this one, so it is stopped here while the window still
    // exists.
    if (m_bFrameTimer) {
        KillTimer(kFrameTimer);
        m_bFrameTimer = false;
    }
    if (g_pOpen == this)
        g_pOpen = nullptr;
}

void CTessalonQuillcut::Describe(CJsonWriter& w) const {
    // Writes the panel's state as one JSON object. Cursor and selection are in seconds, the output
    // duration in milliseconds. Values read from windows are guarded, so the description can also
    // be made when the dialog or a page has no window: the status texts are then empty and the
    // page is -1.
    const CTimeLineModel& model = m_Ruler.GetModel();
    w.Object("editor_panel", [&] {
        w.Int("window", m_hWnd)
            .Bool("audio_mode", m_bAudioMode)
            .Double("cursor", model.GetSelectionStart())
            .Array("selection",
                   [&] { w.Double(model.GetSelectionMin()).Double(model.GetSelectionMax()); })
            .Double("output_duration", m_Cuts.GetOutputDuration())
            .Bool("has_player", m_pPlayer != nullptr)
            .Int("zoom_level", m_Cuts.GetZoomLevel())
            .Int("zoom", std::int64_t(model.GetZoom()))
            .Array("zones",
                   [&] {
                       for (const auto& mark : model.GetZoneMarks()) {
                           w.BeginObject()
                               .Int("id", mark.m_nZoneId)
                               .Double("start", mark.m_dStart)
                               .Double("length", mark.m_dLength)
                               .Double("display", mark.m_dDisplayedPos)
                               .EndObject();
                       }
                   })
            .Array("markers",
                   [&] {
                       for (const auto& m : model.GetMarkers())
                           w.BeginObject()
                               .Int("id", m.m_nId)
                               .Double("display", m.m_dPosition)
                               .Double("source", m.m_dSourcePosition)
                               .Bool("visible", m.m_bVisible)
                               .EndObject();
                   })
            .Array("status",
                   [&] {
                       for (UINT id : {IDC_ED_POSITION_PANE, IDC_ED_START_PANE, IDC_ED_END_PANE})
                           w.String(m_hWnd ? GetDlgItemText(id) : std::string());
                   })
            .Int("page", m_Tabs.m_hWnd ? m_Tabs.GetCurSel() : -1)
            .Array("zone_lines",
                   [&] {
                       if (m_pZonesPage && m_pZonesPage->List().m_hWnd)
                           for (int i = 0; i < m_pZonesPage->List().GetCount(); ++i)
                               w.String(m_pZonesPage->List().GetText(i));
                   })
            .Array("marker_lines",
                   [&] {
                       if (m_pMarkersPage && m_pMarkersPage->List().m_hWnd)
                           for (int i = 0; i < m_pMarkersPage->List().GetCount(); ++i)
                               w.String(m_pMarkersPage->List().GetText(i));
                   })
            .Bool("playing", m_Cuts.m_bPlaying)
            .String("last_screenshot", m_strLastScreenShot);
        auto rect = [&](const char* name, const RECT& r) {
            w.Array(name, [&] { w.Int(r.left).Int(r.top).Int(r.right).Int(r.bottom); });
        };
        w.Object("strip", [&] {
            w.Bool("drawn", m_Strip.drawn)
                .Bool("too_small", m_Strip.tooSmall)
                .Bool("waveform", m_Strip.waveform)
                .Int("cells", m_Strip.cells)
                .Int("pictures", m_Strip.pictures)
                .Int("waiting", m_Strip.waiting)
                .Int("missing", m_Strip.missing)
                .Int("wave_lines", m_Strip.waveLines);
            if (m_pObject)
                w.Double("copy_speed", m_pObject->GetPlaybackSpeed())
                    .Int("copy_loop", m_pObject->GetLoopMode());
            if (auto* wave =
                    m_pObject ? dynamic_cast<audio::WaveformCache*>(m_pObject->GetWaveformCache())
                              : nullptr)
                w.Int("wave_count", wave->Count)
                    .Double("wave_duration", wave->Duration)
                    .Int("wave_progress", wave->Progress.load())
                    .Int("wave_jobs", wave->PeakJobs.load());
            rect("storyboard", m_Strip.storyboard);
            rect("wave", m_Strip.wave);
        });
        if (m_pSplit)
            w.Int("split", m_pSplit->GetPos());
        // Lists those controls of kAudioHidden that cannot be seen now. Outside audio mode the
        // page behind the other tab is among them, and so is a control that does not exist.
        w.Array("hidden", [&] {
            for (UINT id : kAudioHidden)
                if (m_hWnd && !Visible(wk::GetDlgItem(m_hWnd, id)))
                    w.Int(id);
        });
        if (m_hWnd) {
            RECT wr{};
            GetWindowRect(&wr);
            rect("window_rect", wr);
        }
        if (m_pPlayer)
            w.Object("player", [&] { m_pPlayer->Describe(w); });
    });
}

// ---- the object's row ----

BOOL CTessalonQuillcut::DrawClipStrip(TimeLineClip* clip, gfx::Canvas& dc, const RECT& r,
                                      double start, double secondsPerPixel) {
    // m_Strip and m_Waiting describe the latest drawing only. CheckWaitingFrames thus looks for
    // frames that the picture now on screen lacks, not for cells that have been scrolled away.
    // FALSE tells the ruler that nothing was drawn here.
    m_Strip = {};
    m_Waiting.clear();
    CBaseObject* object = m_pObject;
    if (!object || !object->GetProject())
        return FALSE;
    auto* video = dynamic_cast<CVideoObject*>(object);
    const bool audioOnly = m_bAudioMode || object->GetClassId() == kAudioClassId;
    if (!video && !audioOnly)
        return FALSE;
    // The reference is held to the end of the method, because resource is a plain pointer into it.
    ResourceRef resourceRef = object->GetResource(0);
    auto* resource = audioOnly ? nullptr : dynamic_cast<CResourceVideo*>(resourceRef.Get());
    if (!resourceRef)
        return FALSE;
    const auto& params = settings::GetAppParams();
    auto* project = dynamic_cast<project::CProjectSettings*>(object->GetProject());
    auto* wave = dynamic_cast<audio::WaveformCache*>(object->GetWaveformCache());
    // First the facts about the object are gathered, then PlanClipDrawing divides the row into
    // storyboard cells and waveform, and the rest of the method carries the plan out.
    ClipDrawInput in;
    in.row = r;
    in.leftTime = start;
    in.secondsPerPixel = secondsPerPixel;
    in.minHeight = wk::ScaleY(28);
    in.audioOnly = audioOnly;
    in.hasVideoResource = resource != nullptr;
    // The test for at least one channel matters further on: DrawObjectWaveform divides the height
    // of its area by the number of channels.
    in.hasWaveform = wave && project && project->GetChannels() > 0 && object->GetAudioTrack() != -1;
    in.waveformShare = params.WaveformSizeInTessalon;
    in.storyboardOn = params.DrawStoryboardInTessalon != 0;
    if (resource) {
        const auto& streams = resource->GetMediaInfoBlock().VideoStreams;
        in.hasVideoStream = !streams.empty();
        if (!streams.empty()) {
            in.aspectX = streams.front().Width;
            in.aspectY = streams.front().Height;
        }
        const double fps = resource->GetSrcFramerate();
        // The length of one frame in milliseconds, 40 at 25 frames a second. A resource without a
        // usable rate borrows the timeline's.
        in.frameLength = 1000.0 / (fps > 0 ? fps : m_dTimelineFrameRate);
    }
    double zoned = 0;
    // The zones lie in the sources' time; the clip starts with the lead-in.
    const double lead = m_pDstFileDesc->GetOutputLeadIn();
    for (const TDeleteZone& z : m_pDstFileDesc->GetAppliedZones()) {
        in.zones.emplace_back(lead + z.Start, z.Length);
        zoned += z.Length;
    }
    // What is left of the object after its cut areas: 60000 ms with zones of 5000 and 10000 ms
    // leaves 45000.
    in.limit = m_dObjectFullDuration - zoned;
    in.speed = object->GetPlaybackSpeed() > 0 ? object->GetPlaybackSpeed() : 1.0;
    const ClipDrawPlan plan = PlanClipDrawing(in);
    m_Strip.tooSmall = plan.tooSmall;
    m_Strip.storyboard = plan.storyboard;
    m_Strip.wave = plan.wave;
    // Leaving here also means that a row too small to draw asks for no thumbnails and no waveform.
    if (plan.tooSmall)
        return FALSE;
    // The waveform is computed in the background when it is not there yet (asked once); the
    // ruler is drawn again as its peaks come in.
    if (plan.waveform && wave && params.UseWaveformThread && wave->Count == 0 &&
        !wave->Busy.load() && !m_bWaveAsked)
        if (settings::CAppSettings* app = settings::GetAppSettingsPointer()) {
            // Set for good, so that a computation that fails is not ordered again at each redraw.
            // The object's Show flag and the time are noted so that CheckWaitingFrames can
            // recognize a failure or a wait that has lasted too long.
            m_bWaveAsked = true;
            m_nWaveShowAsked = object->GetWaveform().Show;
            m_dWaveAskedMs = NowMs();
            // A request that is turned down still means waiting when a peak job is already under
            // way.
            m_bWaveWaiting =
                app->GetRenderingThreads().QueueWavePeak(object) || wave->PeakJobs.load() > 0;
        }
    // CheckWaitingFrames compares the cache's count with this one to see whether there are peaks
    // that the last drawing did not have.
    if (wave)
        m_nWaveCountDrawn = wave->Count;
    const COLORREF fill = m_Ruler.m_clrBackground;
    bool drew = false;
    if (resource && !plan.cells.empty()) {
        auto& cache = resource->GetTimelineThumbnails();
        std::vector<std::pair<std::int32_t, std::int32_t>> missing;
        {
            // The cache is shared with the threads that read thumbnails, so the frames are looked
            // up and their pixels drawn under its lock. The request for further frames is queued
            // after the lock has been released.
            std::lock_guard lock(cache.MemoryLock());
            for (const ClipDrawCell& cell : plan.cells) {
                ++m_Strip.cells;
                library::TimelineThumbnailRef ready, pending;
                int picture = -1;
                // There are three outcomes: a frame that is ready is drawn, a frame on its way
                // shows its waiting ring, and a time the cache knows nothing about is noted in
                // missing and gets a ring as well. Only the last kind is requested below, since
                // the pending ones have been ordered already.
                if (cache.FindCachedFrameNear(0, cell.time, cell.tolerance, &ready, &pending,
                                              true)) {
                    if (ready && ready->IsReady()) {
                        DrawFrameInCell(dc, cell, ready->pixels, ready->width, ready->height,
                                        ready->rowBytes);
                        ++m_Strip.pictures;
                        drew = true;
                        continue;
                    }
                    if (pending) {
                        picture = pending->placeholderPhase;
                        // The phase is kept with the pending frame and moves one step at each
                        // drawing, going from 11 back to 0, so the ring turns as the row is
                        // redrawn.
                        pending->placeholderPhase = (pending->placeholderPhase + 1) % 12;
                    }
                } else {
                    missing.emplace_back(cell.time, cell.tolerance);
                    // A frame that has not been ordered yet has no phase of its own, so its ring
                    // gets a number from 0 to 11 out of a simple random sequence. A draw of 16384
                    // gives 16384 * 11 / 32767 = 5; 11 comes up only for the highest draw, 32767.
                    m_nRandom = m_nRandom * 1103515245u + 12345u;
                    picture = int(((m_nRandom >> 16) & 0x7FFF) * 11 / 32767);
                }
                if (picture >= 0) {
                    DrawWaitingPicture(dc, cell.cell, cell.fullWidth, picture, fill);
                    m_Waiting.emplace_back(cell.time, cell.tolerance);
                    ++m_Strip.waiting;
                    drew = true;
                }
            }
        }
        m_Strip.missing = int(missing.size());
        if (!missing.empty())
            if (settings::CAppSettings* app = settings::GetAppSettingsPointer()) {
                // One requester serves the panel for its whole life and is handed over with each
                // batch; all missing cells of a drawing go out as one request.
                if (!m_pRequester)
                    m_pRequester = std::make_shared<CThumbnailRequester>("CTessalonQuillcut");
                app->GetRenderingThreads().QueueReadThumbnails(
                    project::GetProjectHost().GetDataFolder(), resource, m_pRequester, 0, missing,
                    nullptr, std::int32_t(plan.cells.size()), false);
            }
    } else if (resource && !in.storyboardOn && plan.storyboard.bottom > plan.storyboard.top) {
        // One still picture at the left edge.
        if (clip && !clip->m_Thumbnail.IsNull()) {
            const gfx::Image& still = clip->m_Thumbnail;
            const int h = plan.storyboard.bottom - plan.storyboard.top;
            // The width follows the picture's shape but stays within the row: 60 pixels high and a
            // still of 160 x 90 give 60 * 160 / 90 = 106. The product is formed in 64 bits, and a
            // height of 0 is taken as 1 so that the division is defined.
            ClipDrawCell cell;
            cell.fullWidth =
                std::min<int>(int(std::int64_t(h) * still.Width() / std::max(1, still.Height())),
                              plan.storyboard.right - plan.storyboard.left);
            cell.cell = RECT{plan.storyboard.left, plan.storyboard.top,
                             plan.storyboard.left + cell.fullWidth, plan.storyboard.bottom};
            DrawFrameInCell(dc, cell, still.Bits(), still.Width(), still.Height(), still.Stride());
            ++m_Strip.pictures;
            drew = true;
        }
    }
    if (plan.waveform && plan.wave.bottom > plan.wave.top) {
        m_Strip.waveform = true;
        m_Strip.waveLines = DrawObjectWaveform(dc, plan.wave, start, secondsPerPixel);
        drew = true;
    }
    m_Strip.drawn = drew;
    // While cells or the waveform wait, the ruler looks again for them.
    if ((!m_Waiting.empty() || m_bWaveWaiting) && !m_bFrameTimer && m_hWnd) {
        // Started once and left running over later drawings; CheckWaitingFrames stops it when
        // neither frames nor peaks are awaited.
        SetTimer(kFrameTimer, 200);
        m_bFrameTimer = true;
    }
    return drew ? TRUE : FALSE;
}

// The largest peak of the object and the visible children beside it, so that waveforms belonging
// together are drawn to one scale. For an audio effect the children of its parent are taken. With
// 12000 in the object, 30000 in a visible child and 32000 in a hidden one the result is 30000;
// caches without peaks count as 0.
int CombinedWaveformPeak(CBaseObject& object) {
    // Each waveform's peak under its own lock, one at a time.
    const auto peakOf = [](CBaseObject& o) {
        auto* wave = dynamic_cast<audio::WaveformCache*>(o.GetWaveformCache());
        if (!wave)
            return 0;
        std::lock_guard lock(wave->DataLock);
        return wave->Count > 0 ? std::abs(wave->WaveformPeak) : 0;
    };
    int peak = peakOf(object);
    CBaseObject* owner = object.HasKindFlag(kObjAudioEffect) ? object.GetParentObject() : &object;
    if (owner)
        for (CBaseObject* child : owner->GetChildren().GetObjects())
            if (child && child->IsVisible())
                peak = std::max(peak, peakOf(*child));
    return peak;
}

int CTessalonQuillcut::DrawObjectWaveform(gfx::Canvas& dc, const RECT& area, double start,
                                          double secondsPerPixel) {
    auto* wave = dynamic_cast<audio::WaveformCache*>(m_pObject->GetWaveformCache());
    auto* project = dynamic_cast<project::CProjectSettings*>(m_pObject->GetProject());
    const COLORREF background = m_Ruler.m_clrBackground;
    const int l = LuminanceOf(background);
    const int l2 = l < 206 ? l + 50 : 255;
    const COLORREF fillColour = WithLuminance(background, l2);
    // Black is chosen up to 14 because the formula would go below zero there: 14 gives 14 + 50 -
    // 65 = -1, while 15 gives exactly 0.
    const COLORREF lineColour = l <= 14 ? RGB(0, 0, 0) : WithLuminance(background, l2 - 65);
    // Area and frame are painted before the tests below, so the place of the waveform is visible
    // while its peaks are still being computed.
    dc.FillSolidRect(area, fillColour);
    dc.Draw3dRect(area, RGB(128, 128, 128), RGB(128, 128, 128));
    if (!wave || !project)
        return 0;
    const auto& params = settings::GetAppParams();
    // With the waveform thread in use a busy cache is drawn as far as it has come; without it the
    // drawing waits until the cache is no longer busy.
    if (!params.UseWaveformThread && wave->Busy.load())
        return 0;
    // This must stay in front of the lock below, because CombinedWaveformPeak takes the DataLock
    // of this same cache for itself.
    const int peak = CombinedWaveformPeak(*m_pObject);
    std::lock_guard lock(wave->DataLock);
    const int channels = project->GetChannels();
    // The smaller of the announced count and the real array size, so that no index below can go
    // past the stored peaks.
    const std::int64_t count =
        std::min<std::int64_t>(wave->Count, std::int64_t(wave->Peaks.Size()));
    const auto columns = WaveformColumnIndices(area.right - area.left, start, secondsPerPixel,
                                               count, wave->Duration, channels);
    if (columns.empty())
        return 0;
    const int inset = wk::ScaleY(2);
    const int top = area.top + inset;
    // The height without the insets is shared equally: 64 pixels with insets of 2 and two channels
    // give bands of 30. Columns hold the index of the first channel's value, and the other
    // channels follow directly after it.
    const int band = (area.bottom - area.top - 2 * inset) / channels;
    if (band <= 0)
        return 0;
    std::vector<POINT> last(static_cast<size_t>(channels));
    int lines = 0;
    dc.SelectPen(gfx::Pen::Solid(lineColour));
    for (size_t x = 0; x < columns.size(); ++x) {
        for (int j = 0; j < channels; ++j) {
            const std::int64_t i = std::min<std::int64_t>(columns[x] + j, count - 1);
            const int y = WaveformSampleY(top, band, j, wave->Peaks.Data()[i], peak);
            const POINT now{area.left + LONG(x), y};
            if (x == 0) {
                // The first column only sets the starting points. After that a line is drawn where
                // the height changes: heights 10, 10, 10, 14 in columns 0 to 3 give a single line
                // from column 0 to column 3, which keeps long even stretches cheap.
                last[size_t(j)] = now;
            } else if (y != last[size_t(j)].y) {
                dc.MoveTo(last[size_t(j)].x, last[size_t(j)].y);
                dc.LineTo(now.x, now.y);
                last[size_t(j)] = now;
                ++lines;
            }
        }
    }
    // Brings each channel from its last change to the right edge. Without this a waveform that
    // ends evenly would stop short, and one of constant height would not be seen at all.
    for (int j = 0; j < channels; ++j) {
        dc.MoveTo(last[size_t(j)].x, last[size_t(j)].y);
        dc.LineTo(area.right, last[size_t(j)].y);
        ++lines;
    }
    return lines;
}

void CTessalonQuillcut::CheckWaitingFrames() {
    CResourceVideo* resource = nullptr;
    // Holds the resource while the plain pointer beside it is in use.
    ResourceRef ref;
    if (m_pObject) {
        ref = m_pObject->GetResource(0);
        resource = dynamic_cast<CResourceVideo*>(ref.Get());
    }
    bool arrived = false;
    if (m_bWaveWaiting) {
        auto* wave = m_pObject ? dynamic_cast<audio::WaveformCache*>(m_pObject->GetWaveformCache())
                               : nullptr;
        // Done at 100 %; a failed computation switches the object's waveform off; a minute is
        // long enough for any clip the panel shows.
        if (!wave || wave->Progress.load() >= 100 ||
            (m_nWaveShowAsked && !m_pObject->GetWaveform().Show) ||
            NowMs() - m_dWaveAskedMs > 60000)
            m_bWaveWaiting = false;
        // Tested even when the wait has just ended above, so the last peaks to come in still cause
        // a redraw.
        if (wave && wave->Count != m_nWaveCountDrawn)
            arrived = true;
    }
    if (!resource || m_Waiting.empty()) {
        // The timer may stop only when the waveform is not awaited either; a later drawing that
        // lacks something starts it again.
        if (!m_bWaveWaiting && m_bFrameTimer) {
            KillTimer(kFrameTimer);
            m_bFrameTimer = false;
        }
        if (arrived)
            m_Ruler.ModelChanged();
        return;
    }
    auto& cache = resource->GetTimelineThumbnails();
    {
        std::lock_guard lock(cache.MemoryLock());
        for (const auto& [time, tolerance] : m_Waiting) {
            library::TimelineThumbnailRef ready;
            // This is only a look: no pending frame is asked for, so no ring is moved on. One
            // frame that has come in is enough, since the redraw looks all cells up again and
            // builds m_Waiting anew.
            if (cache.FindCachedFrameNear(0, time, tolerance, &ready, nullptr, false) && ready &&
                ready->IsReady()) {
                arrived = true;
                break;
            }
        }
    }
    // Called after the lock's block has ended, because the redraw leads to DrawClipStrip, which
    // takes the same lock.
    if (arrived)
        m_Ruler.ModelChanged();
}

namespace {
// The storyboard button's two texts: what a click does now.
std::string StoryboardText(bool shown) {
    return shown ? std::string("Hide storyboard for videos")
                 : std::string("Show storyboard for videos");
}
} // namespace

// Reads the setting each time, so OnToggleStoryboard has to change it before calling here.
void CTessalonQuillcut::ShowStoryboardButton() {
    const bool shown = settings::GetAppParams().DrawStoryboardInTessalon != 0;
    SetDlgItemText(IDC_ED_STORYBOARD, StoryboardText(shown));
    SetButtonIcon(IDC_ED_STORYBOARD, shown ? "HIDECONTENTON" : "HIDECONTENTOFF");
}

// Puts the slider that divides the object's row between storyboard and waveform in the place of
// the split label. If the label cannot be taken over, m_pSplit stays null and the row is drawn
// with the stored share.
void CTessalonQuillcut::MakeSplitSlider() {
    const wk::HWND place = wk::GetDlgItem(m_hWnd, IDC_ED_SPLIT);
    if (!place)
        return;
    m_pSplit = std::make_unique<CSliderBackgroundCtrlVertTop>();
    m_pSplit->SetVertical(true);
    if (!m_pSplit->SubclassWindow(place)) {
        m_pSplit.reset();
        return;
    }
    // The position is stored unchanged as WaveformSizeInTessalon, which DrawClipStrip hands to the
    // planning as the waveform's share, so that setting shares this range.
    m_pSplit->SetRange(0, 1000);
    m_pSplit->SetThumbSize(1);
    m_pSplit->SetDeferredDrag(false);
    m_pSplit->SetAutoDragFactor(false);
    m_pSplit->SetDragFactor(1.0 / wk::ScaleY(2));
    m_pSplit->SetThumbColor(200, 200, 230);
    m_pSplit->SetThumbHotColor(230, 230, 255);
    m_pSplit->SetThumbBorderColor(50, 50, 100);
    // As high as the ruler's clip row.
    RECT ruler{};
    wk::GetWindowRect(m_Ruler.m_hWnd, &ruler);
    RECT slider{};
    wk::GetWindowRect(m_pSplit->m_hWnd, &slider);
    POINT tl{slider.left, ruler.top}, br{slider.right, ruler.bottom};
    ScreenToClient(&tl);
    ScreenToClient(&br);
    const CScaleLine* scale = m_Ruler.GetScaleLine();
    // The top skips the scale line (30 pixels are assumed when there is none) and a margin, and
    // the bottom is raised likewise. If the ruler is too low to leave any height, the slider keeps
    // the label's rectangle.
    tl.y += (scale ? scale->m_nHeight : 30) + wk::ScaleY(6);
    br.y -= wk::ScaleY(5) + wk::ScaleY(12);
    if (br.y > tl.y)
        m_pSplit->MoveWindow(tl.x, tl.y, br.x - tl.x, br.y - tl.y, TRUE);
    SetResize(IDC_ED_SPLIT, 1, 0, 1, 1);
    SetResize(IDC_ED_RULER, 0, 0, 1, 1);
    // Without a video reader or a waveform there is nothing to share the row with.
    ResourceRef resource = m_pObject->GetResource(0);
    const bool video = dynamic_cast<CResourceVideo*>(resource.Get()) != nullptr;
    const bool sound = m_pObject->GetAudioTrack() != -1 &&
                       dynamic_cast<audio::WaveformCache*>(m_pObject->GetWaveformCache());
    // With only one of the two parts the slider stands at 0 and cannot be moved; the stored
    // setting is left for objects that have both.
    m_pSplit->SetPos(video && sound ? settings::GetAppParams().WaveformSizeInTessalon : 0);
    m_pSplit->EnableWindow(video && sound);
}

LRESULT CTessalonQuillcut::OnSplitChanged(WPARAM w, LPARAM) {
    // The message carries the sender's window, and one from another slider must not change the
    // waveform's share.
    if (!m_pSplit || wk::HWND(w) != m_pSplit->m_hWnd)
        return 0;
    auto& p = settings::GetAppParams();
    // The setting is written before ModelChanged, because the redraw reads the share from the
    // application's parameters.
    p.WaveformSizeInTessalon = m_pSplit->GetPos();
    base::SaveAppSetting(nullptr, &p.WaveformSizeInTessalon, -1);
    m_Ruler.ModelChanged();
    return 0;
}

void CTessalonQuillcut::OnToggleStoryboard() {
    auto& p = settings::GetAppParams();
    // Whatever value other than 0 was stored counts as on and becomes 0.
    p.DrawStoryboardInTessalon = p.DrawStoryboardInTessalon ? 0 : 1;
    base::SaveAppSetting(nullptr, &p.DrawStoryboardInTessalon, -1);
    ShowStoryboardButton();
    m_Ruler.ModelChanged();
}

INT_PTR CTessalonQuillcut::OnToolHitTest(POINT point, wk::ToolInfo* ti) {
    // The ruler's zoom buttons: in, out, back to the initial scale.
    if (const CScaleLine* scale = m_Ruler.GetScaleLine(); scale && m_Ruler.m_hWnd) {
        // The header buttons' rectangles are in the ruler's coordinates, so the point goes over
        // the screen from the panel into the ruler. The rectangle found goes the opposite way into
        // ti.
        POINT at = point;
        ClientToScreen(&at);
        wk::ScreenToClient(m_Ruler.m_hWnd, &at);
        static const std::pair<UINT, const char*> kZoomTips[] = {
            {21161, "Enlarge standard in timeline"},
            {21160, "Reduce standard in timeline"},
            {21162, "Bring back the initial standard in timeline"}};
        // The tips stand in the order in which OnInitDialog adds the buttons: in, out, initial
        // scale.
        for (int i = 0; i < scale->GetHeaderButtonCount() && i < 3; ++i) {
            const RECT b = scale->GetHeaderButtonRect(i);
            if (at.x >= b.left && at.x < b.right && at.y >= b.top && at.y < b.bottom) {
                if (ti) {
                    POINT tl{b.left, b.top}, br{b.right, b.bottom};
                    wk::ClientToScreen(m_Ruler.m_hWnd, &tl);
                    wk::ClientToScreen(m_Ruler.m_hWnd, &br);
                    ScreenToClient(&tl);
                    ScreenToClient(&br);
                    ti->rect = RECT{tl.x, tl.y, br.x, br.y};
                    ti->text = dlg::Str(20001, "Information") + "\n" +
                               dlg::Str(kZoomTips[i].first, kZoomTips[i].second);
                }
                // The buttons are no windows and have no control ids, so the ruler's id times ten
                // plus the index tells them apart.
                return INT_PTR(IDC_ED_RULER) * 10 + i;
            }
        }
    }
    std::vector<std::tuple<UINT, UINT, std::string>> tips;
    for (const auto& [control, text, english] : kTips)
        tips.emplace_back(control, text, english);
    // This text changes with the setting, which is why the list is put together at each call. The
    // string id 0 marks a text that is used as it stands.
    tips.emplace_back(IDC_ED_STORYBOARD, 0,
                      StoryboardText(settings::GetAppParams().DrawStoryboardInTessalon != 0));
    for (const auto& [control, text, english] : tips) {
        const wk::HWND h = wk::GetDlgItem(m_hWnd, control);
        if (!Visible(h))
            continue;
        RECT r{};
        wk::GetWindowRect(h, &r);
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ScreenToClient(&tl);
        ScreenToClient(&br);
        const RECT c{tl.x, tl.y, br.x, br.y};
        if (point.x < c.left || point.x >= c.right || point.y < c.top || point.y >= c.bottom)
            continue;
        if (ti) {
            ti->rect = c;
            ti->text = dlg::Str(20001, "Information") + "\n" +
                       (text ? dlg::Str(text, english.c_str()) : english);
        }
        return INT_PTR(control);
    }
    // The shown page's buttons.
    for (CEditorListPage* page : {static_cast<CEditorListPage*>(m_pZonesPage.get()),
                                  static_cast<CEditorListPage*>(m_pMarkersPage.get())}) {
        // The page behind the other tab lies in the same place, so it must not answer.
        if (!page || !page->GetSafeHwnd() || !page->IsWindowVisible())
            continue;
        POINT at = point;
        ClientToScreen(&at);
        page->ScreenToClient(&at);
        // The page fills the rectangle in its own coordinates; it is converted below, because the
        // caller expects the panel's.
        const INT_PTR hit = page->HitTestTip(at, ti);
        if (hit < 0)
            continue;
        if (ti) {
            POINT tl{ti->rect.left, ti->rect.top}, br{ti->rect.right, ti->rect.bottom};
            page->ClientToScreen(&tl);
            page->ClientToScreen(&br);
            ScreenToClient(&tl);
            ScreenToClient(&br);
            ti->rect = RECT{tl.x, tl.y, br.x, br.y};
        }
        // The page's number in front keeps the result apart from ids of the panel's own controls.
        // The first button of the zones page gives 403 * 10000 + 1042 = 4031042.
        return INT_PTR(page->GetTemplateId()) * 10000 + hit;
    }
    return -1;
}

void CTessalonQuillcut::ApplyAudioLayout() {
    for (UINT id : kAudioHidden)
        dlg::Show(*this, id, false);
    // 320 px high, keeping the width, the left edge and the vertical middle.
    RECT w{};
    GetWindowRect(&w);
    // A window from 100 to 700 has its middle at 400; with a height of 320 it then reaches from
    // 240 to 560.
    const int height = wk::ScaleY(320);
    const int middle = (w.top + w.bottom) / 2;
    MoveWindow(w.left, middle - height / 2, w.right - w.left, height, TRUE);
    // The ruler takes the pages' room.
    RECT ruler{}, pages{};
    // Measured after the window was resized, since the controls have moved with it. The tab row is
    // hidden by now but still has its rectangle, and its right edge is that of the pages. If a
    // control does not exist, its rectangle stays empty and the test below fails.
    if (wk::HWND h = wk::GetDlgItem(m_hWnd, IDC_ED_RULER))
        wk::GetWindowRect(h, &ruler);
    if (wk::HWND h = wk::GetDlgItem(m_hWnd, IDC_ED_TABS))
        wk::GetWindowRect(h, &pages);
    if (ruler.right > ruler.left && pages.right > ruler.right) {
        POINT tl{ruler.left, ruler.top}, br{pages.right, ruler.bottom};
        ScreenToClient(&tl);
        ScreenToClient(&br);
        m_Ruler.MoveWindow(tl.x, tl.y, br.x - tl.x, br.y - tl.y, TRUE);
        SetResize(IDC_ED_RULER, 0, 0, 1, 1);
    }
}

// ---- playback ----

void CTessalonQuillcut::OpenPlayerSource() {
    if (!m_pPlayer || !m_pPlayer->HasPlayer() || !m_pDstFileDesc)
        return;
    // The output with its cut areas collapsed, as the joiner gives it; else the first source.
    if (media::IMediaSource* joined = m_pDstFileDesc->GetJoinerSource();
        joined && JoinedLength(*m_pDstFileDesc) > 0)
        if (m_pPlayer->OpenSource(joined, m_Cuts.GetOutputDuration()))
            return;
    // The sources are tried in order until one opens. A source file plays without the cuts, so
    // this is used only when there is no joined output or it cannot be opened.
    for (CFileDesc* source : m_Sources)
        if (source && source->m_pMediaFile &&
            m_pPlayer->OpenMediaFile(source->m_pMediaFile.Get(), source->m_FileName))
            return;
}

void CTessalonQuillcut::ShowPlaying(bool playing) {
    // m_bPlaying is what the other handlers test before they change the ruler. The controls that
    // would alter the output under the running player are disabled along with it; marker commands
    // remain available.
    m_Cuts.m_bPlaying = playing;
    for (UINT id : {IDC_ED_CUT, IDC_ED_RESTORE, IDC_ED_START_SEL, IDC_ED_EXPORT_AUDIO})
        dlg::Enable(*this, id, !playing);
    // The zones page's commands and list.
    if (m_pZonesPage && m_pZonesPage->GetSafeHwnd())
        for (UINT id : {IDC_ZP_ADD, IDC_ZP_REMOVE, IDC_ZP_REMOVE_ALL, IDC_ZP_LIST})
            dlg::Enable(*m_pZonesPage, id, !playing);
    // After a pause the button comes back only if a start was set before playback and still waits
    // for its end.
    dlg::Enable(*this, IDC_ED_END_SEL, !playing && m_Cuts.HasPendingStart());
    SetDlgItemText(IDC_ED_PLAY, playing ? "Pause" : "Play");
    SetButtonIcon(IDC_ED_PLAY, playing ? "PAUSESVG" : "PLAYSVG");
}

void CTessalonQuillcut::OnPlay() {
    if (!m_pPlayer || !m_pPlayer->HasMedia())
        return;
    if (m_pPlayer->IsPlaying()) {
        OnPause();
        return;
    }
    // Switched before Play is called, so the state is already right when the player's first
    // notifications arrive.
    ShowPlaying(true);
    const double cursorMs = m_Ruler.GetModel().GetSelectionStart() * 1000.0;
    // Compared in whole milliseconds: a player at 1500.4 and a cursor at 1500.0 count as equal and
    // cause no seek.
    if (std::int64_t(m_pPlayer->GetPosition()) != std::int64_t(cursorMs))
        m_pPlayer->Seek(cursorMs);
    m_pPlayer->Play();
}

void CTessalonQuillcut::OnPause() {
    if (!m_pPlayer || !m_pPlayer->IsPlaying())
        return;
    m_pPlayer->Pause();
    ShowPlaying(false);
}

// Lets the ruler follow the player. The cursor is written straight into the model and not through
// m_Cuts, whose seek callback leads back to the player.
void CTessalonQuillcut::OnPlayerEvent(int code) {
    if (!m_pPlayer || m_bFinished)
        return;
    const bool playing = m_pPlayer->IsPlaying();
    if (code == kNotifyEndOfStream) {
        ShowPlaying(false);
        // The cursor is put exactly at the end, because the last position reported during playback
        // may lie before it. The position slider counts tenths of a second, so 12500 ms become
        // 125.
        const double end = m_Cuts.GetOutputDuration() / 1000.0;
        m_Ruler.GetModel().SetSelection(end, end);
        m_Ruler.ModelChanged();
        m_pPlayer->m_Position.SetValue(int(m_Cuts.GetOutputDuration() / 100.0));
        SetDlgItemText(IDC_ED_POSITION_PANE, Pane(21150, "Position", m_Cuts.GetOutputDuration()));
        return;
    }
    // Covers a player that stopped without OnPause, so that the buttons and m_bPlaying follow it.
    const bool stopped = code == kNotifyPlayState && !playing;
    if (stopped && m_Cuts.m_bPlaying)
        ShowPlaying(false);
    // Other notifications of a resting player are dropped; otherwise they could overwrite a
    // position that the user has just chosen.
    if (!playing && !stopped)
        return;
    const double p = m_pPlayer->GetPosition();
    if (playing) {
        m_Ruler.GetModel().SetSelection(p / 1000.0, p / 1000.0);
        m_Ruler.ModelChanged();
    }
    // During a drag OnPlayerSlider writes this pane, and the playing position would replace the
    // one under the pointer.
    if (!m_pPlayer->IsDragging())
        SetDlgItemText(IDC_ED_POSITION_PANE, Pane(21150, "Position", p));
}

void CTessalonQuillcut::OnPlayerSlider(double ms, bool released) {
    m_Cuts.m_bSliderDragging = !released;
    SetDlgItemText(IDC_ED_POSITION_PANE, Pane(21150, "Position", ms));
    // While the player runs, a drag changes only the position pane until it is released, as
    // playback keeps setting the cursor in the meantime. With the player at rest the cursor
    // follows the drag at once.
    if (released || !m_Cuts.m_bPlaying) {
        m_Ruler.GetModel().SetSelection(ms / 1000.0, ms / 1000.0);
        m_Ruler.ModelChanged();
        SetDlgItemText(IDC_ED_START_PANE, Pane(21151, "Start selection", ms));
        SetDlgItemText(IDC_ED_END_PANE, Pane(21152, "End selection", ms));
    }
}

// Saves the frame the player gives and returns its path, or an empty string. Without a player or a
// frame nothing is reported, while a failure to write the file is shown to the user.
// m_strLastScreenShot changes only on success.
std::string CTessalonQuillcut::SaveScreenshot() {
    std::vector<std::uint8_t> bgra;
    int width = 0, height = 0;
    if (!m_pPlayer || !m_pPlayer->GrabFrame(bgra, width, height))
        return {};
    const auto& p = settings::GetAppParams();
    std::string error;
    const std::string path =
        SaveScreenShot(bgra.data(), width, height, p.ScreenShotFolder, p.ScreenShotFormat, &error);
    if (path.empty()) {
        QC_LOG_WARNING("Screenshot not saved: %s", error.c_str());
        wk::MessageBox(this, dlg::Str(21185, "Create the screenshot") + ": " + error,
                       dlg::Str(20001, "Information"), wk::MB_OK | wk::MB_ICONWARNING);
        return {};
    }
    QC_LOG_INFO("Screenshot saved: %s", path.c_str());
    m_strLastScreenShot = path;
    return path;
}

namespace {

// The media objects' port: the panel over the object's own descriptor, its trims shown as cut
// areas at the two ends while the panel is open.
class CEditorCutSplitPanel final : public objects::ICutSplitPanel {
public:
    explicit CEditorCutSplitPanel(wk::Wnd* parent) : m_pParent(parent) {}

    objects::CutSplitPanelResult Run(const objects::CutSplitPanelRequest& request) override {
        objects::CutSplitPanelResult result;
        CDstFileDesc* dst = request.descriptor;
        if (!dst)
            return result;
        CTessalonQuillcut panel(m_pParent);
        panel.m_pDstFileDesc = dst;
        panel.m_bObjectSetting = true;
        for (CFileDesc* source : dst->GetSources())
            panel.m_Sources.push_back(source);
        if (request.clone)
            panel.m_strTitle = request.clone->GetTitle();
        panel.m_pObject = request.clone;
        panel.m_bAudioMode = request.audioMode;
        if (request.frameRate > 0)
            panel.m_dTimelineFrameRate = panel.m_dOutputFrameRate = request.frameRate;
        panel.m_dInitialPosition = request.startSeconds.value_or(0.0);
        // The same sum as the lengths of the ruler's clips, in milliseconds. If the sources give
        // no length, the joined output is asked for its own.
        double full = 0;
        for (CFileDesc* source : panel.m_Sources)
            if (source)
                full += dst->GetLeadIn() + dst->GetLeadOut() + StreamDuration(*source);
        if (!(full > 0))
            if (media::IMediaSource* out = dst->GetJoinerSource())
                out->GetTotalDuration(-1, &full);
        panel.m_dObjectFullDuration = full;
        panel.m_dObjectDuration = -1; // the source less its cut areas
        // kNoTrimEnd means that nothing is cut at the end, so the full length takes its place as
        // the point where the tail begins. Both trims must be read before SetTrims below resets
        // them.
        const double tailTrim = dst->GetTrimEnd() >= kNoTrimEnd ? full : dst->GetTrimEnd();
        panel.m_OpenHead = {true, std::max(0.0, dst->GetTrimStart())};
        panel.m_OpenTail = {true, tailTrim};
        // The trims are cut areas while the panel is open; the wizard sets them again.
        dst->SetTrims(0, kNoTrimEnd);
        result.ok = panel.DoModal() == wk::IDOK;
        // The trims are passed on after Cancel too: Finish has run in either case, and the
        // descriptor's own trims were reset above. result.ok tells the caller which button it was.
        if (panel.m_HeadTrim.set)
            result.startTrim = panel.m_HeadTrim.ms;
        if (panel.m_TailTrim.set)
            result.endTrim = panel.m_TailTrim.ms;
        return result;
    }

    // An empty result means that the user cancelled, which is different from accepting with flags
    // of 0.
    std::optional<unsigned> AskSplitSettings() override {
        CCuttingSplittingSettings dialog(m_pParent);
        if (dialog.DoModal() != wk::IDOK)
            return std::nullopt;
        return dialog.GetFlags();
    }

private:
    // Not owned; the window has to outlive the installed port, which uses it as the parent of its
    // dialogs.
    wk::Wnd* m_pParent;
};

} // namespace

CFileInfo::CFileInfo(wk::Wnd* parent) : wk::Dialog(IDD_FILE_INFO_DIALOG, parent) {
    dlg::EnsureTemplate(IDD_FILE_INFO_DIALOG, [] {
        wk::DialogTemplate t;
        t.caption = "File information";
        t.size = SIZE{300, 220};
        t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
        t.items = {
            dlg::EditBox(IDC_FILE_INFO_TEXT, RECT{7, 7, 293, 190},
                         wk::ES_MULTILINE | wk::ES_READONLY | wk::WS_VSCROLL),
            dlg::Button(wk::IDOK, "Close", RECT{243, 198, 293, 212}, wk::BS_DEFPUSHBUTTON),
        };
        return t;
    });
}

BOOL CFileInfo::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::CenterOnOwner(*this);
    // Without a descriptor the dialog opens with an empty text.
    SetDlgItemText(IDC_FILE_INFO_TEXT,
                   m_pFileDesc ? BuildMediaInfoText(*m_pFileDesc) : std::string());
    return TRUE;
}

CScreenShotManager::CScreenShotManager(wk::Wnd* parent)
    : wk::Dialog(IDD_SCREENSHOT_SETTINGS, parent) {
    dlg::EnsureTemplate(IDD_SCREENSHOT_SETTINGS, [] {
        wk::DialogTemplate t;
        t.caption = "Screenshot's Settings";
        t.size = SIZE{260, 150};
        t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
        t.items = {
            dlg::Label(1249,
                       "To save the image you like, choose it in timeline and push the "
                       "combination Ctrl+F12.",
                       RECT{7, 7, 253, 27}),
            dlg::Label(1250, "Output directory:", RECT{7, 32, 253, 42}),
            dlg::EditBox(IDC_SHOT_FOLDER, RECT{7, 44, 196, 58}),
            dlg::Button(IDC_SHOT_BROWSE, "Browse...", RECT{200, 44, 253, 58}),
            dlg::Group(1251, "Output format", RECT{7, 64, 253, 122}),
            dlg::Radio(IDC_SHOT_BMP, "BMP Image", RECT{14, 76, 120, 88}, true),
            dlg::Radio(IDC_SHOT_JPEG, "JPEG Image", RECT{14, 90, 120, 102}, false),
            dlg::Radio(IDC_SHOT_PNG, "PNG Image", RECT{130, 76, 246, 88}, false),
            dlg::Radio(IDC_SHOT_GIF, "GIF Image", RECT{130, 90, 246, 102}, false),
            dlg::Button(IDC_SHOT_CREATE, "Create snapshot", RECT{131, 128, 199, 143},
                        wk::BS_DEFPUSHBUTTON),
            dlg::Button(wk::IDOK, "Close", RECT{203, 128, 253, 143}),
        };
        return t;
    });
}

BOOL CScreenShotManager::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::CenterOnOwner(*this);
    const auto& p = settings::GetAppParams();
    SetDlgItemText(IDC_SHOT_FOLDER, p.ScreenShotFolder);
    // An unknown stored value is shown as BMP, which is format 0.
    const UINT radio = p.ScreenShotFormat == 1   ? IDC_SHOT_JPEG
                       : p.ScreenShotFormat == 2 ? IDC_SHOT_PNG
                       : p.ScreenShotFormat == 3 ? IDC_SHOT_GIF
                                                 : IDC_SHOT_BMP;
    for (UINT id : {IDC_SHOT_BMP, IDC_SHOT_JPEG, IDC_SHOT_PNG, IDC_SHOT_GIF})
        dlg::SetChecked(*this, id, id == radio);
    return TRUE;
}

BOOL CScreenShotManager::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    if (id == IDC_SHOT_BROWSE) {
        wk::FolderDialog d(settings::GetAppParams().ScreenShotFolder, 69, this);
        d.m_strTitle = dlg::Str(20502, "Select output directory");
        if (d.DoModal() == wk::IDOK && !d.GetPathName().empty()) {
            // The chosen folder gets a closing slash if it has none. It goes into the edit box
            // only; the setting is changed when a snapshot is created, so "Close" leaves it as it
            // was.
            std::string folder = d.GetPathName();
            if (folder.back() != '/')
                folder += '/';
            SetDlgItemText(IDC_SHOT_FOLDER, folder);
        }
        return TRUE;
    }
    if (id == IDC_SHOT_CREATE) {
        auto& p = settings::GetAppParams();
        // The index in this array is the stored format number, so the order must agree with the
        // mapping in OnInitDialog: 0 BMP, 1 JPEG, 2 PNG, 3 GIF.
        const UINT radios[] = {IDC_SHOT_BMP, IDC_SHOT_JPEG, IDC_SHOT_PNG, IDC_SHOT_GIF};
        for (int i = 0; i < 4; ++i)
            if (dlg::IsChecked(*this, radios[i]))
                p.ScreenShotFormat = i;
        p.ScreenShotFolder = GetDlgItemText(IDC_SHOT_FOLDER);
        base::SaveAppSetting(nullptr, &p.ScreenShotFormat, -1);
        base::SaveAppSetting(nullptr, &p.ScreenShotFolder, -1);
        // Ends the dialog after the parameters are set, because the panel takes the screenshot
        // with them as soon as it sees IDYES.
        EndDialog(wk::IDYES);
        return TRUE;
    }
    return wk::Dialog::OnCommand(w, l);
}

// Makes the panel available to the media objects, which know only the ICutSplitPanel interface.
// The port itself is shared; a new panel is built for each Run.
void InstallEditorCutSplitPanel(wk::Wnd* parent) {
    objects::SetCutSplitPanel(std::make_shared<CEditorCutSplitPanel>(parent));
}

// Button and key commands do not appear here, because OnCommand handles them itself.
WK_BEGIN_MESSAGE_MAP(CTessalonQuillcut, wk::Dialog)
WK_ON_MESSAGE(WM_SLIDER_CHANGED, OnSplitChanged)
WK_ON_NOTIFY(wk::TCN_SELCHANGE, IDC_ED_TABS, OnTabChanged)
WK_ON_WM_TIMER()
WK_ON_WM_DESTROY()
WK_END_MESSAGE_MAP()

} // namespace qc::ui
