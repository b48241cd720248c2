#pragma once
// "Cutting and splitting": the modal editor panel over one destination descriptor. The ruler
// shows the descriptor's sources end to end with its cut areas collapsed and its markers; the
// user moves the cursor and the selection with the buttons and keys, cuts regions out, restores
// them and sets markers; OK and Cancel both write the edited lists back into the working
// descriptor (the caller decides what to keep) and, in the object setting, into the caller's
// descriptor with the head and tail trims.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/core/Player.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/TabControl.h"
#include "platform/window/core/ToolTips.h"
#include "ui/converter/EditorCuts.h"
#include "ui/timeruler/TimeLine.h"

class CFileDesc;
class CDstFileDesc;
class CBaseObject;
namespace qc {
class CThumbnailRequester;
}
namespace qc::profiles {
class CProfileManager;
}
namespace qc::ui {

class CJsonWriter;
class CEmbeddedPlayer;
class CSliderBackgroundCtrlVertTop;
class CDelZonesManager;
class CXTPButtonEx;
class CMarkersManager;

constexpr UINT IDD_TESSALON_QUILLCUT = 412;
constexpr UINT IDC_ED_RULER = 1035, IDC_ED_ADD_MARKER = 1136, IDC_ED_DELETE_MARKER = 1288,
               IDC_ED_DELETE_ALL_MARKERS = 1301, IDC_ED_CUT = 1263, IDC_ED_RESTORE = 1264,
               IDC_ED_REMOVE_ALL_ZONES = 1045, IDC_ED_START_SEL = 1289, IDC_ED_END_SEL = 1290,
               IDC_ED_APPLY = 1150, IDC_ED_EXPORT_IMAGE = 2021, IDC_ED_EXPORT_AUDIO = 1154,
               IDC_ED_PLAY = 2255, IDC_ED_HOME = 1041, IDC_ED_PREV_SEC = 1034,
               IDC_ED_PREV_FRAME = 1032, IDC_ED_NEXT_FRAME = 1031, IDC_ED_NEXT_SEC = 1033,
               IDC_ED_END = 1040, IDC_ED_TABS = 1298, IDC_ED_PAGES_LABEL = 2015,
               IDC_ED_STATUS = 59393, IDC_ED_POSITION_PANE = 59394, IDC_ED_START_PANE = 59395,
               IDC_ED_END_PANE = 59396, IDC_ED_VIDEO = 2264, IDC_ED_SCREENSHOT = 1037,
               IDC_ED_SCREENSHOT_KEY = 32820, IDC_ED_STORYBOARD = 2253, IDC_ED_SPLIT = 2482;

// The level the panel's waveform is scaled to: the loudest computed peak of the object and of
// its visible children (an audio effect object: its parent's children); 0 when none is known.
int CombinedWaveformPeak(CBaseObject& object);

class CTessalonQuillcut : public wk::Dialog, public CTimeLineEvents, public wk::ToolTipSource {
public:
    explicit CTessalonQuillcut(wk::Wnd* parent = nullptr);
    ~CTessalonQuillcut() override;

    // ---- what the caller gives ----
    CDstFileDesc* m_pDstFileDesc = nullptr; // the working descriptor (edited in place)
    CDstFileDesc* m_pCallerDesc = nullptr;  // the object setting: receives copies of the lists
    std::vector<CFileDesc*> m_Sources;      // shown end to end
    // The converter's profile manager, for the audio export's formats (may be null).
    const profiles::CProfileManager* m_pProfileManager = nullptr;
    std::string m_strTitle;        // the clip text (else the file names)
    double m_dInitialPosition = 0; // seconds
    bool m_bAudioMode = false;
    double m_dTimelineFrameRate = 30;
    double m_dOutputFrameRate = 30;
    EditorTrim m_OpenHead, m_OpenTail; // the object's trims (both set in the object setting)
    double m_dObjectDuration = 0;      // ms: the object's source less its delete zones
    double m_dObjectFullDuration = 0;  // ms: the object's full source
    bool m_bObjectSetting = false;     // a media object's trims come back as head and tail trim
    media::IPlayer* m_pPlayerToUse = nullptr; // the player (null: the media layer's own)
    // The object setting: the media object's clone whose row the panel draws itself (storyboard
    // and waveform); null in the converter.
    CBaseObject* m_pObject = nullptr;
    // ---- what the caller reads back ----
    EditorTrim m_HeadTrim, m_TailTrim;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(wk::MSG* msg) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;

    CEditorCuts& Cuts() { return m_Cuts; }
    CTimeLine& Ruler() { return m_Ruler; }
    // The panel open now (null when none).
    static CTessalonQuillcut* GetOpen();
    void Describe(CJsonWriter& w) const;
    // The zones page and markers page lists, rebuilt from the ruler.
    void FillLists();
    // The two pages beside the ruler (null before the window is made).
    CDelZonesManager* GetZonesPage() const { return m_pZonesPage.get(); }
    CMarkersManager* GetMarkersPage() const { return m_pMarkersPage.get(); }
    wk::TabControl& GetPageTabs() { return m_Tabs; }
    // The ruler into the working descriptor; the output duration from its joiner when it has one.
    void StoreZonesAndMarkers();
    // The panel's player (null in audio mode before it opened, or when none could be made).
    CEmbeddedPlayer* GetPlayer() const { return m_pPlayer.get(); }
    // The split slider (null in the converter setting and in audio mode).
    CSliderBackgroundCtrlVertTop* GetSplitSlider() const { return m_pSplit.get(); }
    // The player's frame saved by ScreenShotFolder and ScreenShotFormat: the path, or empty
    // (no player or frame, or the folder refused it; the reason is shown then).
    std::string SaveScreenshot();

    // ---- ruler events ----
    void OnHeaderButtonClick(int buttonId) override;
    void OnPositionClick(double time) override;
    void OnSelectionStartChanged(double time) override;
    void OnSelectionEndChanged(double time) override;
    void OnLineDoubleClick(int lineId, int hitFlags) override;
    void OnLineButtonDown(int lineId, int hitFlags) override;
    void OnMarkerDropped(int markerIndex) override;
    // The tip of the control under a client point ("Information" and its text).
    INT_PTR OnToolHitTest(POINT point, wk::ToolInfo* ti) override;
    BOOL DrawClipStrip(TimeLineClip* clip, gfx::Canvas& dc, const RECT& r, double start,
                       double secondsPerPixel) override;

    // What the last drawing of the object's row did.
    struct StripDrawn {
        bool drawn = false, tooSmall = false, waveform = false;
        RECT storyboard{}, wave{};
        int cells = 0, pictures = 0, waiting = 0, missing = 0, waveLines = 0;
    };
    const StripDrawn& GetStripDrawn() const { return m_Strip; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnTabChanged(wk::NMHDR* header, LRESULT* result);

private:
    void LoadTimeline();
    // The tab control and the zones and markers pages in the place of control 1298.
    void MakePages();
    // The buttons' icons (a button whose icon does not load keeps its text alone).
    void MakeIconButtons();
    void SetButtonIcon(UINT id, const char* name);
    void ShowPage(int tab);
    // Selects a page's tab (0 the cut areas, 1 the markers) and shows it.
    void SelectPage(int tab);
    void Finish();
    void UpdatePanes();
    void AfterEdit(bool store);
    // ---- playback ----
    void OpenPlayerSource();
    void OnPlay();
    void OnPause();
    // The controls while playing (editing off) or not.
    void ShowPlaying(bool playing);
    void OnPlayerEvent(int code);
    void OnPlayerSlider(double ms, bool released);
    // The ms of a clock for the deferred seek.
    double NowMs() const;
    // Audio mode: 320 px high, no video, pages or export buttons.
    void ApplyAudioLayout();
    // "DrawStoryboardInTessalon" flips and is saved; the button and the row follow.
    void OnToggleStoryboard();
    // The split slider (object setting): the waveform's share of the row.
    void MakeSplitSlider();
    LRESULT OnSplitChanged(WPARAM w, LPARAM l);
    void ShowStoryboardButton();
    // The waveform of the object into its area; the number of lines drawn.
    int DrawObjectWaveform(gfx::Canvas& dc, const RECT& area, double start, double secondsPerPixel);
    // Repaints the ruler when a frame the row waits for came in.
    void CheckWaitingFrames();

    CEditorCuts m_Cuts;
    CTimeLine m_Ruler;
    wk::TabControl m_Tabs;
    std::unique_ptr<CDelZonesManager> m_pZonesPage;
    std::unique_ptr<CMarkersManager> m_pMarkersPage;
    std::map<UINT, std::unique_ptr<CXTPButtonEx>> m_IconButtons;
    int m_nZoomIn = -1, m_nZoomOut = -1, m_nZoomReset = -1;
    bool m_bTimer = false;
    bool m_bFinished = false;
    std::unique_ptr<CEmbeddedPlayer> m_pPlayer;
    std::string m_strLastScreenShot;
    StripDrawn m_Strip;
    std::unique_ptr<CSliderBackgroundCtrlVertTop> m_pSplit;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_Waiting; // cells showing a waiting picture
    std::shared_ptr<CThumbnailRequester> m_pRequester;
    bool m_bFrameTimer = false;
    bool m_bWaveAsked = false, m_bWaveWaiting = false; // the peaks asked for, not all in yet
    std::int32_t m_nWaveCountDrawn = 0;                // peaks there at the last drawing
    std::int32_t m_nWaveShowAsked = 0;                 // the object's waveform switch then
    double m_dWaveAskedMs = 0;
    unsigned m_nRandom = 1;
    wk::ToolTips m_Tips;
};

// "File information": the read-only text of one source (BuildMediaInfoText); empty without one.
constexpr UINT IDD_FILE_INFO_DIALOG = 418, IDC_FILE_INFO_TEXT = 1227;
class CFileInfo : public wk::Dialog {
public:
    explicit CFileInfo(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    const CFileDesc* m_pFileDesc = nullptr;
};

// "Screenshot's Settings": the folder and image format of the panel's screenshots. Create snapshot
// stores both (ScreenShotFolder as typed, ScreenShotFormat 0 BMP, 1 JPEG, 2 PNG, 3 GIF) and ends
// with IDYES; Close ends with IDOK and stores nothing. Browse puts the chosen folder, ending in
// "/", into the edit.
constexpr UINT IDD_SCREENSHOT_SETTINGS = 437, IDC_SHOT_FOLDER = 1148, IDC_SHOT_BROWSE = 2008,
               IDC_SHOT_BMP = 1149, IDC_SHOT_JPEG = 1150, IDC_SHOT_GIF = 1151, IDC_SHOT_PNG = 1152,
               IDC_SHOT_CREATE = 1153;
class CScreenShotManager : public wk::Dialog {
public:
    explicit CScreenShotManager(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
};

// Installs the panel as the media objects' cutting and splitting (their wizards and the canvas's
// "Cutting and splitting"), with the split settings dialog; parent owns the dialogs.
void InstallEditorCutSplitPanel(wk::Wnd* parent);

} // namespace qc::ui
