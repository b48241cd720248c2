/*
 * Runs the dialog that prepares a task for download: it analyses the link, fetches a thumbnail and
 * probes the media file. Showing the window posts WM_START_REQUEST, which runs RunStages once,
 * with m_bStarted as the guard. Each stage starts work on m_Task, and Wait polls it while pumping
 * window messages, so Cancel and the radio buttons still respond. Cancelled is the flag shared by
 * the button handler and the polling loops. When the analysis gives no result, RunHiddenBrowser
 * loads the page and lets the services look for the media address among its requests.
 */
#include "ui/downloader/WebRequest.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "base/fsutil/Paths.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"
#include "platform/window/core/App.h"
#include "ui/controls/DialogKit.h"
#include "ui/downloader/Authentication.h"
#include "ui/downloader/Downloader.h"

namespace qc::ui::downloader {

namespace {

wk::DialogTemplate RequestTemplate() {
    using R = CWebRequest;
    wk::DialogTemplate t;
    t.caption = "Downloading initialization. Please wait...";
    t.size = SIZE{352, 86};
    t.style = wk::WS_POPUP | wk::WS_CAPTION;
    // The state text carries the three stage names, one per line, in the order RunStages goes
    // through them. OnInitDialog splits it, so the number and order of the lines must be kept.
    t.items = {
        dlg::Label(R::kStateLabel, "State:", RECT{7, 9, 40, 19}),
        dlg::Label(R::kStateText,
                   "video service searching\nthumbnail downloading\ndetecting file properties",
                   RECT{44, 9, 345, 19}),
        dlg::Group(R::kGroup, "Initial state", RECT{7, 24, 290, 79}),
        dlg::Radio(R::kStartNow, "Start to download immediately", RECT{14, 36, 283, 46}, true),
        dlg::Radio(R::kWait, "Wait until last downloading is completed", RECT{14, 49, 283, 59},
                   false),
        dlg::Radio(R::kManual, "Manual start", RECT{14, 62, 283, 72}, false),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{295, 65, 345, 79}),
    };
    return t;
}

// The default pictures' file names: other services, YouTube.
constexpr const char* kDefaultThumbnails[2] = {"YVIDEOSERVICE_THUMB", "YOUTUBE_THUMB"};

// Writes the low byte first, as BMP fields require, whatever the machine's own byte order: 0x1234
// becomes 34 12.
void Put16(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The default picture of a service (red for YouTube, grey otherwise) with a light play mark.
gfx::Image DefaultThumbnail(int service) {
    gfx::Image image(kThumbnailWidth, kThumbnailHeight);
    const std::uint8_t back[3] = {std::uint8_t(service == 180 ? 0x30 : 0x60),
                                  std::uint8_t(service == 180 ? 0x30 : 0x60),
                                  std::uint8_t(service == 180 ? 0xC8 : 0x60)}; // B, G, R
    for (int y = 0; y < kThumbnailHeight; ++y) {
        std::uint8_t* row = image.Row(y);
        for (int x = 0; x < kThumbnailWidth; ++x) {
            // A triangle pointing right in the middle.
            const int dx = x - 50, dy = std::abs(y - 35);
            // The mark starts at x = 50 and is 24 wide, narrowing to the right: 14 rows above and
            // below the middle at dx = 0, 7 at dx = 12, and only the middle row at dx = 23.
            // Multiplying both sides avoids a rounded division.
            const bool mark = dx >= 0 && dx < 24 && dy * 24 <= (24 - dx) * 14;
            for (int c = 0; c < 3; ++c)
                row[x * 4 + c] = mark ? 0xF0 : back[c];
            row[x * 4 + 3] = 0xFF;
        }
    }
    return image;
}

} // namespace

bool WriteThumbnailBmp(const gfx::Image* source, int service, const std::string& path) {
    // The default picture needs a named object here, because `from` only refers to it until the
    // end of the function.
    const gfx::Image fallback = source ? gfx::Image() : DefaultThumbnail(service);
    const gfx::Image& from = source ? *source : fallback;
    // BMP rows are padded to a multiple of four bytes. A width of 50 would need 150 bytes and get
    // a stride of 152.
    const int w = kThumbnailWidth, h = kThumbnailHeight, stride = (w * 3 + 3) & ~3;
    std::string bmp;
    bmp += "BM";
    // The two headers take 14 + 40 = 54 bytes, which is also the offset of the pixels written
    // below.
    Put32(bmp, std::uint32_t(54 + stride * h));
    Put32(bmp, 0);
    Put32(bmp, 54);
    Put32(bmp, 40);
    Put32(bmp, std::uint32_t(w));
    Put32(bmp, std::uint32_t(h)); // bottom-up
    Put16(bmp, 1);
    Put16(bmp, 24);
    Put32(bmp, 0);
    Put32(bmp, std::uint32_t(stride * h));
    Put32(bmp, 2835);
    Put32(bmp, 2835);
    Put32(bmp, 0);
    Put32(bmp, 0);
    const int sw = from.Width(), sh = from.Height();
    // Starts with the last row because a positive height means that the file stores the picture
    // from the bottom. Counting upwards would turn it over.
    for (int y = h - 1; y >= 0; --y) {
        // The zeros serve as the padding, and as black pixels when the source has no width or
        // height and the loop below is skipped.
        std::string row(std::size_t(stride), '\0');
        for (int x = 0; x < w && sw > 0 && sh > 0; ++x) {
            // The source rectangle that falls on this pixel, averaged.
            const int x0 = x * sw / w, x1 = std::max(x0 + 1, (x + 1) * sw / w);
            // The lower bound of one pixel matters when the source is smaller than the thumbnail.
            // Scaling 40 pixels to 100, x = 1 gives 0 for both ends, and the bound makes it 0 to
            // 1. So n is at least 1 and the division below cannot be by zero.
            const int y0 = y * sh / h, y1 = std::max(y0 + 1, (y + 1) * sh / h);
            std::uint64_t sum[3] = {0, 0, 0}, n = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* p = from.Row(sy);
                for (int sx = x0; sx < x1; ++sx, ++n)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[sx * 4 + c];
            }
            // The source has four bytes per pixel and the file three, so the fourth is dropped.
            // The average is rounded down.
            for (int c = 0; c < 3; ++c)
                row[std::size_t(x * 3 + c)] = char(sum[c] / n);
        }
        bmp += row;
    }
    // The name comes from the video's title: saved as every named file is (a folder, FIFO or
    // device of that name refused and left, a link followed, the old file whole on a failure).
    const qc::fsutil::FileResult saved = qc::fsutil::SaveFileAtomically(path, bmp);
    if (!saved)
        QC_LOG_WARNING("%s", saved.message.c_str());
    return bool(saved);
}

void CWebRequest::MakeThumbnailPicture() {
    const std::string folder = qc::fsutil::WithTrailingSeparator(m_Task->ThumbnailFolder);
    std::shared_ptr<const gfx::Image> picture;
    // Without a downloaded picture, or after a cancel, the task gets one of two fixed names. Tasks
    // of the same kind in one folder therefore share a file, which is written anew each time.
    if (m_Task->DstThumbnailFileName.empty() || Cancelled) {
        m_Task->DstThumbnailFileName =
            folder + kDefaultThumbnails[m_Task->Service == 180 ? 1 : 0] + ".bmp";
    } else {
        // Loaded into memory before the file is unlinked below.
        picture = LoadThumbnailPicture(m_Task->DstThumbnailFileName);
        // The downloaded picture goes; anything else of its name (never a download's) stays.
        struct stat st {};
        if (::lstat(m_Task->DstThumbnailFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(m_Task->DstThumbnailFileName.c_str());
        // The ending is added to the whole name, so "a.jpg" becomes "a.jpg.bmp".
        m_Task->DstThumbnailFileName += ".bmp";
        // A picture that cannot be loaded still gives the file, black.
        if (!picture)
            picture = std::make_shared<gfx::Image>(kThumbnailWidth, kThumbnailHeight);
    }
    // After a failed save the task names no picture, instead of one that was not written.
    if (!WriteThumbnailBmp(picture.get(), m_Task->Service, m_Task->DstThumbnailFileName))
        m_Task->DstThumbnailFileName.clear();
}

CWebRequest::CWebRequest(CWebTask* task, wk::Wnd* parent) : wk::Dialog(IDD, parent), m_Task(task) {
    dlg::EnsureTemplate(IDD, RequestTemplate);
    // The three hooks set here are defaults that can be replaced. They capture this object and
    // must not be called after it is gone.
    signIn = [this](int service, const std::string& page, const std::string& signUp) {
        CAuthentication dialog(this);
        dialog.ServiceId = service;
        dialog.PageAddress = page;
        dialog.SignUpAddress = signUp;
        return dialog.DoModal();
    };
    browserSignIn = [this] {
        CInetBrowser dialog(this);
        return dialog.DoModal();
    };
    pause = [this](int ms) {
        // Pumping after the sleep lets the hidden page go on loading and a click on Cancel arrive
        // during the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (m_hWnd)
            wk::PumpMessages(0);
    };
}

CWebRequest::~CWebRequest() = default;

BOOL CWebRequest::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::CenterOnOwner(*this);
    const std::string text = GetDlgItemText(kStateText);
    std::size_t at = 0;
    // Each round takes one line. When the text runs out, `at` stands at its end and the remaining
    // stages become empty: "a\nb" gives "a", "b" and "".
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = text.find('\n', at);
        m_Stages[i] = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    ShowStage(m_Stages[0], 3);
    // The radio button follows the mode the task already has; anything but 1 or 2 selects the
    // immediate start.
    const int mode = m_Task ? m_Task->Mode : 0;
    CheckDlgButton(mode == 1 ? kWait : mode == 2 ? kManual : kStartNow, 1);
    // The hidden browser of the fallback analysis: silent, nothing loaded yet.
    m_HiddenView.Create("", wk::WS_BORDER, RECT{0, 0, 400, 100}, this, 0xE900);
    if (wk::WebBrowser* b = m_HiddenView.Browser()) {
        b->SetSilent(true);
        b->Navigate("about:blank");
    }
    return TRUE;
}

void CWebRequest::ShowStage(const std::string& stage, int dots) {
    if (m_hWnd)
        SetDlgItemText(kStateText, stage + std::string(std::size_t(dots), '.'));
}

void CWebRequest::Wait(const std::string& stage) {
    // Polls every 20 ms, with c running from 0 to 39. The text changes at every tenth poll, so the
    // dots go from none to three and start over after about 0.8 seconds.
    for (int c = 0; m_Task->IsRunning() && !Cancelled;) {
        if (c % 10 == 0)
            ShowStage(stage, c / 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (m_hWnd)
            wk::PumpMessages(0);
        c = (c + 1) % 40;
    }
    // A cancelled wait returns without joining. RunStages calls StopTask after its waits, so the
    // worker is dealt with there.
    if (!Cancelled)
        m_Task->Join();
}

int CWebRequest::RunStages() {
    if (!m_Task)
        return wk::IDCANCEL;
    m_Task->VideoURL = Link;
    m_Task->StartGetInfo();
    Wait(m_Stages[0]);
    // A page that needs a sign-in: the credentials (service 180 through its own sign-in page),
    // then the analysis again from the link.
    while (!Cancelled && m_Task->StopFlag.load() && m_Task->NeedPassword == 1) {
        const int service = m_Task->Service;
        INT_PTR answer = wk::IDCANCEL;
        if (service == kYoutubeService) {
            if (browserSignIn)
                answer = browserSignIn();
        } else if (signIn) {
            std::string signUp;
            if (auto services = m_Task->Services())
                services->GetSignUpUrl(service, signUp);
            answer = signIn(service, m_Task->VideoURL, signUp);
        }
        // Leaving the loop here keeps StopFlag set, and the line after the loop turns that into a
        // cancel.
        if (answer != wk::IDOK)
            break;
        m_Task->StopTask();
        m_Task->VideoURL = Link;
        m_Task->StartGetInfo();
        Wait(m_Stages[0]);
    }
    // StopFlag is read before StopTask is called, so it tells how the analysis itself ended.
    Cancelled = Cancelled || m_Task->StopFlag.load();
    m_Task->StopTask();
    // An unset `online` hook counts as being connected.
    if (Cancelled || (online && !online()))
        return wk::IDCANCEL;
    if (!m_Task->Result.load() && !RunHiddenBrowser())
        return wk::IDCANCEL;
    // The thumbnail is optional: without an address or a folder the stage is skipped, and the
    // result of writing the picture does not end the request. Only a cancel does.
    if (!m_Task->ThumbnailURL.empty() && !m_Task->ThumbnailFolder.empty()) {
        m_Task->StartThumbnail();
        Wait(m_Stages[1]);
        m_Task->StopTask();
        MakeThumbnailPicture();
    }
    if (Cancelled)
        return wk::IDCANCEL;
    m_Task->StartProbe();
    Wait(m_Stages[2]);
    m_Task->StopTask();
    // Success needs the task's Result after the probe, however the media address was found.
    return !Cancelled && m_Task->Result.load() ? wk::IDOK : wk::IDCANCEL;
}

bool CWebRequest::RunHiddenBrowser() {
    const auto services = m_Task->Services();
    wk::WebBrowser* browser = m_HiddenView.Browser();
    if (!services || !browser)
        return false;
    // Only web pages are loaded; the page's requests tell the component where its media is.
    const std::string page = m_Task->VideoURL;
    if (page.rfind("http://", 0) != 0 && page.rfind("https://", 0) != 0)
        return false;
    // The services and the request hook are ready before Navigate, so the page's first requests
    // are not missed.
    services->SetModule(this);
    services->WatchPage(page);
    browser->onResourceRequest = [services](const std::string& url) {
        services->OnResourceRequest(url, std::string());
    };
    browser->Navigate(page);
    bool found = false;
    // At 40 ms per poll, 4500 polls limit the search to about three minutes. c runs from 0 to 99
    // and adds a dot every 25 polls, about once a second.
    for (int c = 0, polls = 0; polls < 4500; ++polls) {
        services->GetMediaUrl(nullptr, nullptr, &found);
        if (found || Cancelled || (online && !online()))
            break;
        if (c % 25 == 0)
            ShowStage(m_Stages[0], c / 25);
        if (pause)
            pause(40);
        c = (c + 1) % 100;
    }
    // Reached however the loop ended. The hook is removed before the blank page loads, so that
    // load is not reported; removing it also drops the hook's copy of `services`.
    services->StopWatch();
    services->SetModule(nullptr);
    browser->onResourceRequest = nullptr;
    browser->Navigate("about:blank");
    std::string media;
    // The polls asked only whether something was found; this call fetches the address as well.
    services->GetMediaUrl(&media, nullptr, &found);
    if (!found || media.empty() || Cancelled)
        return false;
    m_Task->FileURL = media;
    // The stream type changes only if the services can supply one.
    if (int type = 0; services->GetProperty(0, type))
        m_Task->StreamType = type;
    return true;
}

INT_PTR CWebRequest::DoModal() {
    const INT_PTR result = wk::Dialog::DoModal();
    // Ended before its stages ran: only the user (or an answer standing for the user) does that.
    if (result != wk::IDOK && !m_bStarted)
        Cancelled = 1;
    return result;
}

void CWebRequest::OnAutomationAnswer(const std::string& json) {
    m_bAnswered = true;
    // {"mode": N}: the initial state chosen as its radio button would (0 now, 1 wait, 2 manual).
    const std::size_t at = json.find("\"mode\"");
    // The search starts after the six characters of the quoted name and takes the first 0, 1 or 2.
    // {"mode": 1} checks kWait and sends its command, and WindowProc then sets the task's Mode to
    // 1. An answer without such a digit leaves the mode as it was.
    const std::size_t digit = at == std::string::npos ? at : json.find_first_of("012", at + 6);
    if (digit != std::string::npos && m_Task) {
        const int mode = json[digit] - '0';
        for (UINT id : {kStartNow, kWait, kManual})
            CheckDlgButton(id, id == kStartNow + UINT(mode) ? 1 : 0);
        SendMessage(wk::WM_COMMAND, kStartNow + UINT(mode), 0);
    }
}

void CWebRequest::OnOK() {
    // An accepting answer runs the request as the dialog would, without its loop.
    if (m_bAnswered && !m_bStarted) {
        m_bStarted = true;
        EndDialog(RunStages());
    }
}

void CWebRequest::OnCancel() {
    // While the stages run, this only sets the flag and stops the task. RunStages then returns
    // IDCANCEL, and its caller ends the dialog. Before they start there is nobody to do that, so
    // it is ended here.
    Cancelled = 1;
    if (m_Task)
        m_Task->StopTask();
    if (!m_bStarted)
        EndDialog(wk::IDCANCEL);
}

LRESULT CWebRequest::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == wk::WM_COMMAND && m_Task) {
        const UINT id = UINT(w & 0xFFFF);
        // The three ids must stay consecutive, since the mode is the distance from kStartNow (0,
        // 1, 2). A choice made while a stage is running still counts, because Wait pumps messages.
        if (id == kStartNow || id == kWait || id == kManual)
            m_Task->Mode = int(id - kStartNow);
    }
    // Posted and not called, so the window finishes showing before the stages take over the
    // thread.
    if (msg == wk::WM_SHOWWINDOW && w && !m_bStarted)
        PostMessage(WM_START_REQUEST);
    // More than one request may be queued if the window is shown twice; only the first runs the
    // stages.
    if (msg == WM_START_REQUEST && !m_bStarted) {
        m_bStarted = true;
        const int result = RunStages();
        // Messages were pumped during the stages, so the window may already be gone or the dialog
        // ended.
        if (m_hWnd && !IsModalDone())
            EndDialog(result);
        return 0;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

} // namespace qc::ui::downloader
