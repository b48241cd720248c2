#pragma once
// The recorder bar of the player window in voice-over mode: records the stored audio input into
// take files "Record-NNN.<ext>" while the project plays. A recording is a conversion run of the
// conversion driver on a worker thread with the capture object as its source; the worker asks
// the UI thread through WM_RECORDER_REQUEST and waits on a condition variable, whose waits also
// end when a stop is asked or the window closes (never a blocking cross-thread send); a request
// whose wait a stop ended is dropped when the bar meets it. A stop stops the capture in every
// state, so the worker's read always returns.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/convert/ConverterEvents.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/StaticText.h"
#include "ui/player/FileCollection.h"
#include "ui/player/PlayerControls.h"
#include "ui/player/PlayerPages.h"

namespace qc::profiles {
class CPirrotProfileManager;
}

namespace qc::ui {

class CMediaPlayerDlg;
class CJsonWriter;

// The worker's requests to the bar; wParam 1 error (lParam the code), 2 completed, 3 new output
// file, 0 the run ended.
constexpr UINT WM_RECORDER_REQUEST = wk::WM_USER + 184;

// State bits of the recorder.
constexpr std::uint32_t kRecorderActive = 0x1;
constexpr std::uint32_t kRecorderClosing = 0x80;

// The next free take name in folder ("Record-" + at least three digits + extension), created
// empty with O_EXCL so that two recorders never share a name; a folder without a trailing
// separator gets one. When no file can be created there (missing or read-only folder), the first
// name is answered and nothing is created: opening it then fails as the driver reports. created
// tells which of the two it was.
std::string CreateTakeFile(const std::string& folder, const std::string& extension,
                           bool* created = nullptr);

// The words and buttons (task box style) of a run's error: its code, the driver's result with it
// and the takes' folder. A low disk (code 8) and a full one (a write error on it) name the folder.
struct RecorderErrorMessage {
    std::string text;
    DWORD style = 0;
};
RecorderErrorMessage RecorderErrorText(int code, HRESULT result, const std::string& folder);

// The questions and messages of a run; tests replace them.
struct RecorderMessages {
    // Error code of the run → the answer (IDOK / IDYES / IDNO).
    std::function<INT_PTR(int code)> error;
    std::function<void()> completed;
    std::function<void()> unableToStart;
    std::function<void()> startHint; // 24089
};

class CRecorderControl : public wk::Page, public CConverterEvents {
public:
    enum : UINT {
        IDD = 451,
        IDC_RECORD = 1001,
        IDC_LEFT_LEVEL = 1011,
        IDC_VOLUME = 1012,
        IDC_RIGHT_LEVEL = 1014,
        IDC_MUTE = 2036,
        IDC_CAPTION = 2349,
        IDC_L = 2350,
        IDC_R = 2351,
    };
    static constexpr std::uint32_t kBackground = 0xFFFFFFFF;
    CRecorderControl();
    ~CRecorderControl() override;
    static const wk::DialogTemplate& Template();

    CMediaPlayerDlg* m_pWindow = nullptr;
    CFileCollection* m_pCollection = nullptr;
    profiles::CPirrotProfileManager* m_pProfiles = nullptr;
    RecorderMessages m_Messages;
    // The driver's progress clock (whole seconds) and its free-space query of the takes' folder;
    // tests give their own.
    std::function<std::int64_t()> m_DriverClock;
    std::function<bool(const std::string&, std::uint64_t&)> m_FreeSpaceQuery;
    BOOL PreTranslateMessage(wk::MSG* msg) override { return TranslatePageKeys(*this, msg); }

    CImageButtonEx m_btnRecord, m_btnMute;
    CStaticText m_Caption, m_L, m_R;
    CVolumePeaks m_LeftLevel, m_RightLevel;
    CVolumeSlider m_Volume;
    std::string m_StartText, m_StopText;

    // ---- commands
    // The first-show set-up: the capture opened as a source, the input volume, the profiles.
    void FirstShow();
    void SetOverlay(CStaticText* overlay);
    // Starts a recording, or stops the running one (not at the end of the media).
    void ToggleRecording();
    void ToggleMute();
    void ApplyVolume();
    // The transport bar toggled playback: the capture follows it.
    void FollowPlayback();
    // Stops a running recording: the stop request, the worker joined, the take finished.
    void Stop(bool atEnd);
    void RequestStop();
    // The window closes: stops a running recording and lets the take go.
    void Shutdown();
    void SetClosing();
    // The transport bar's position notice: the current take grows, the levels follow the input.
    void OnPosition(double position);
    void UpdateTakeRange();

    // ---- state
    bool IsRecording() const { return (m_State.load() & kRecorderActive) != 0; }
    bool IsClosing() const { return (m_State.load() & kRecorderClosing) != 0; }
    std::uint32_t GetState() const { return m_State.load(); }
    bool IsStopped() const { return m_bStopped.load(); }
    bool IsCapturePaused() const { return m_bCapturePaused.load(); }
    int GetFirstError() const { return m_nFirstError; }
    bool HasFailed() const { return m_bFailed; }
    std::string GetOutputPath() const;
    CFileDesc2* GetCurrentTake() const { return m_CurrentTake.Get(); }
    int GetLevel(int channel) const { return m_Levels[channel & 1].load(); }
    // The folder, extension and format id of the current recorder format (the WAV row without a
    // store).
    std::string GetExtension() const;
    std::int32_t GetFormatId() const;
    void Describe(CJsonWriter& w) const;

    // ---- CConverterEvents (the worker thread)
    HRESULT QueryCancel(StopFlag& stop) override;
    HRESULT QueryCancelItem(std::int32_t& value, StopFlag& stop) override;
    HRESULT GetOutputProfile(std::int32_t& formatId, media::Ref<media::Object>& profile) override;
    HRESULT GetOutputFileName(std::optional<std::string>& fileName, StopFlag& stop) override;
    HRESULT OnProgress(double itemPosition, double done, double itemDuration, double total,
                       std::int32_t reserved1, std::int32_t reserved2, std::int32_t& request,
                       StopFlag& stop) override;
    HRESULT OnError(std::int32_t code, HRESULT result, StopFlag& stop) override;

    // Codes 1 to 3 always end the run; 4 to 8 unless the answer was Yes; the first failing
    // code is kept.
    void ApplyErrorAnswer(int code, std::int64_t answer, StopFlag& stop);
    // The worker's body (public for tests that run it on their own thread).
    void RunRecording();

protected:
    void DoDataExchange(wk::DDX* dx) override;
    BOOL OnInitDialog() override;
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    BOOL OnEraseBkgnd();
    void OnSize(UINT type, int cx, int cy);
    void OnCommand(UINT id);
    LRESULT OnRequest(WPARAM, LPARAM);
    LRESULT OnVolumeMoved(WPARAM, LPARAM);

private:
    void StartRecording();
    void Layout(int cx, int cy);
    void ShowRecordImages(bool recording);
    // Posts a request to the bar and waits for its answer, a stop or the closing; the answer, or
    // -1 when the wait ended otherwise.
    std::int64_t Ask(WPARAM w, LPARAM l);
    // The worker's question of kind w still waits: its number, else 0 (a request the worker no
    // longer waits for, posted before a stop ended its wait).
    std::uint64_t PendingRequest(WPARAM w);
    // Answers the question numbered request; an answer to one the worker gave up is dropped.
    void Answer(std::uint64_t request, std::int64_t value);
    void Wake();
    // Stops the capture in whatever state it is (paused or capturing), the captured length read
    // first: the worker's read then returns.
    void StopCapture();
    void JoinWorker();

    CStaticText* m_pOverlay = nullptr;
    bool m_bShown = false;
    std::thread m_Worker;
    std::atomic<bool> m_bStopped{true};
    std::atomic<bool> m_bCapturePaused{false};
    std::atomic<std::uint32_t> m_State{0};
    std::atomic<std::int64_t> m_Answer{-1};
    std::atomic<HRESULT> m_ErrorResult{0}; // the driver's result with the error being asked
    std::mutex m_WaitLock;
    std::condition_variable m_Wait;
    // The question the worker waits on (under m_WaitLock): its number (0 for none) and kind.
    std::uint64_t m_Request = 0, m_LastRequest = 0;
    WPARAM m_RequestKind = 0;
    std::atomic<double> m_CapturedLength{0};
    // The input levels (dB) of the sound the recording read last, channels 0 and 1.
    std::atomic<int> m_Levels[2] = {-60, -60};
    int m_nFirstError = 0;
    bool m_bFailed = false;
    mutable std::mutex m_PathLock;
    std::string m_OutputPath;
    // The files of runs that failed, and whether the run made each (under m_PathLock): the UI
    // thread lets their takes go.
    std::vector<std::pair<std::string, bool>> m_FailedFiles;
    bool m_bOutputCreated = false; // the run made its file (under m_PathLock)
    // The takes of the failed runs leave the list and the collection, their files the folder.
    void DropFailedTakes();
    FileRef m_CurrentTake;
    double m_StartPosition = 0;
};

} // namespace qc::ui
