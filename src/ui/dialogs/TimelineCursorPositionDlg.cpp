/*
 * Lets the user type a timeline position as a time or as a frame number and passes it on while the
 * typing goes on. The two edits mirror each other through m_nPosition: a change in one recomputes
 * the position, updates the other and posts WM_CURSOR_POSITION_CHANGED to the dialog itself.
 * OnPositionChanged then tells the events object if there is one, else the container and the track
 * control. m_bBusy keeps the dialog's own updates of the edits from being taken for user input.
 */
#include "ui/dialogs/TimelineCursorPositionDlg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "model/container/ObjectsContainer.h"
#include "platform/win/Text.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {

namespace {
constexpr UINT kMin = 2352, kMax = 2353, kTime = 2246, kFrames = 2247;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Set the cursor position";
    t.size = SIZE{250, 100};
    t.items = {
        dlg::Label(0xFFFF, "Minimum cursor position:", RECT{7, 7, 120, 17}),
        dlg::Label(kMin, "", RECT{125, 7, 243, 17}),
        dlg::Label(0xFFFF, "Cursor position (ms/frame):", RECT{7, 24, 120, 34}),
        dlg::EditBox(kTime, RECT{125, 22, 190, 36}),
        dlg::EditBox(kFrames, RECT{193, 22, 232, 36}),
        dlg::Label(0xFFFF, "Maximum cursor position:", RECT{7, 43, 120, 53}),
        dlg::Label(kMax, "", RECT{125, 43, 243, 53}),
        dlg::Button(wk::IDOK, "OK", RECT{136, 79, 186, 93}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{193, 79, 243, 93}),
    };
    return t;
}

} // namespace

// At 30 frames per second 40 ms is 1.2 frames: floor gives 1, the remainder of 0.2 takes it to 2,
// and -40 ms gives -2. 100 ms is exactly 3 frames and stays 3. The 1e-8 added before floor and
// allowed after it keeps rounding noise from losing or adding a frame. The cap at INT_MAX keeps
// the final cast in range.
int CursorTextToFrames(const TimeCodeFormat& format, const std::string& text) {
    const double ms = ParseTimeString(format, text, true);
    const double frames = std::floor(std::fabs(ms) * format.frameRate / 1000.0 + 1e-8);
    // Between two frames the later one: the magnitude goes up unless it was already whole.
    double magnitude = std::fabs(ms) * format.frameRate / 1000.0;
    magnitude = magnitude - frames > 1e-8 ? frames + 1 : frames;
    magnitude = std::min(magnitude, double(INT_MAX));
    return int(ms < 0 ? -magnitude : magnitude);
}

WK_BEGIN_MESSAGE_MAP(CTimelineCursorPositionDlg, wk::Dialog)
WK_ON_EN_CHANGE(kTime, OnTimeChanged)
WK_ON_EN_KILLFOCUS(kTime, OnTimeKillFocus)
WK_ON_EN_CHANGE(kFrames, OnSpinChanged)
WK_ON_MESSAGE(WM_CURSOR_POSITION_CHANGED, OnPositionChanged)
WK_END_MESSAGE_MAP()

CTimelineCursorPositionDlg::CTimelineCursorPositionDlg(wk::Wnd* parent)
    : wk::Dialog(IDD_TIMELINE_CURSOR_POSITION, parent) {
    dlg::EnsureTemplate(IDD_TIMELINE_CURSOR_POSITION, MakeTemplate);
}

BOOL CTimelineCursorPositionDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // Filling the edits below can raise change notifications; with the flag up the handlers drop
    // them, so opening the dialog does not move the cursor.
    m_bBusy = true;
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kTime, m_Time);
    m_Time.SetFormat(m_Format, 0, INT_MAX, kTimeEditSigned);
    m_Frames.SubclassWithSpin(GetDlgItemHwnd(kFrames), wk::UDS_ALIGNRIGHT);
    m_Frames.SetRange(0, INT_MAX);
    m_Time.SetTextSilently(dlg::SignedTimeCode(m_Format, m_nPosition));
    m_Frames.SetPos(m_nPosition);
    // The bounds are only shown; typed positions are not limited to them here.
    SetDlgItemText(
        kMin,
        text::Format("%s / %d", FormatTimeCode(m_Format, m_nMinimum, false).c_str(), m_nMinimum));
    SetDlgItemText(
        kMax,
        text::Format("%s / %d", FormatTimeCode(m_Format, m_nMaximum, false).c_str(), m_nMaximum));
    m_bBusy = false;
    return TRUE;
}

// The time edit's own text is left as typed, since rewriting it on each keystroke would disturb
// the typing; OnTimeKillFocus puts it into normal form once the focus leaves.
void CTimelineCursorPositionDlg::OnTimeChanged() {
    if (m_bBusy)
        return;
    dlg::Busy busy(m_bBusy);
    m_nPosition = CursorTextToFrames(m_Format, m_Time.GetWindowText());
    m_Frames.SetPos(m_nPosition);
    PostMessage(WM_CURSOR_POSITION_CHANGED, WPARAM(m_nPosition), 0);
}

void CTimelineCursorPositionDlg::OnTimeKillFocus() {
    if (m_bBusy)
        return;
    dlg::Busy busy(m_bBusy);
    m_nPosition = CursorTextToFrames(m_Format, m_Time.GetWindowText());
    m_Frames.SetPos(m_nPosition);
    m_Time.SetTextSilently(dlg::SignedTimeCode(m_Format, m_nPosition));
    PostMessage(WM_CURSOR_POSITION_CHANGED, WPARAM(m_nPosition), 0);
}

void CTimelineCursorPositionDlg::OnSpinChanged() {
    if (m_bBusy)
        return;
    dlg::Busy busy(m_bBusy);
    m_nPosition = m_Frames.GetPos();
    m_Time.SetTextSilently(dlg::SignedTimeCode(m_Format, m_nPosition));
    PostMessage(WM_CURSOR_POSITION_CHANGED, WPARAM(m_nPosition), 0);
}

void CTimelineCursorPositionDlg::OnAutomationAnswer(const std::string& json) {
    // The text after "key": up to the next comma or brace (quotes taken off).
    auto value = [&json](const char* key) -> std::optional<std::string> {
        // With {"time": "0:01"} the first colon after the key is the separator, so the colon
        // inside the time code stays part of the value.
        std::size_t at = json.find(std::string("\"") + key + "\"");
        at = at == std::string::npos ? at : json.find(':', at);
        if (at == std::string::npos)
            return std::nullopt;
        std::size_t from = json.find_first_not_of(" \t", at + 1);
        if (from == std::string::npos)
            return std::nullopt;
        if (json[from] == '"') {
            const std::size_t to = json.find('"', from + 1);
            return to == std::string::npos ? std::nullopt
                                           : std::optional(json.substr(from + 1, to - from - 1));
        }
        const std::size_t to = json.find_first_of(",} \t", from);
        return json.substr(from, to == std::string::npos ? std::string::npos : to - from);
    };
    std::optional<int> frames;
    if (auto time = value("time"))
        frames = CursorTextToFrames(m_Format, *time);
    // A valid frame wins over a time given beside it. Text such as "12x" is refused as a whole,
    // because strtol must stop at the end of the string, and then a time found above still counts.
    if (auto frame = value("frame")) {
        char* end = nullptr;
        const long v = std::strtol(frame->c_str(), &end, 10);
        if (end && end != frame->c_str() && *end == 0)
            frames = int(std::clamp<long>(v, INT_MIN, INT_MAX));
    }
    if (!frames)
        return;
    dlg::Busy busy(m_bBusy);
    m_nPosition = *frames;
    m_Frames.SetPos(m_nPosition);
    m_Time.SetTextSilently(dlg::SignedTimeCode(m_Format, m_nPosition));
}

LRESULT CTimelineCursorPositionDlg::OnPositionChanged(WPARAM w, LPARAM) {
    const int position = int(w);
    // The events object takes the position alone; the container and the track control are moved
    // only without it, and either may be null.
    if (m_pEvents) {
        m_pEvents->OnCursorPositionChanged(position);
        return 0;
    }
    if (m_pContainer)
        m_pContainer->SetCurrentTime(position, true);
    if (m_pTrackControl)
        m_pTrackControl->SetTimeMarker(position);
    return 0;
}

} // namespace qc::ui
