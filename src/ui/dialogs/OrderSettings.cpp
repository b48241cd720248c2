/*
 * Lets the user arrange objects into a sequence where each start follows from the common start and
 * the durations and offsets before it. List row 0 stands for the common settings and row n for
 * entry n - 1. A handler leaves at once if m_bBusy is set, otherwise holds it, changes the entries
 * and calls Rebuild. Rebuild recomputes the starts through PlaceEntries, refills the list and
 * updates the fields through ShowFields. The busy flag keeps the changes made to the controls from
 * coming back as user edits.
 */
#include "ui/dialogs/OrderSettings.h"

#include <climits>
#include <cmath>

#include "platform/win/Text.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {

namespace {
constexpr UINT kList = 1266, kUp = 2306, kDown = 2254, kStartTime = 2246, kStartFrames = 2247,
               kDurationTime = 2248, kDurationFrames = 2249, kOffsetTime = 2250,
               kOffsetFrames = 2251;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Order settings";
    t.size = SIZE{330, 200};
    t.items = {
        dlg::Label(0xFFFF, "Objects order:", RECT{7, 7, 200, 17}),
        dlg::Item(kList, wk::kListBoxClass, RECT{7, 19, 180, 170}, wk::WS_BORDER | wk::WS_VSCROLL),
        dlg::Button(kUp, "Up", RECT{184, 19, 204, 35}),
        dlg::Button(kDown, "Down", RECT{184, 39, 204, 55}),
        dlg::Label(0xFFFF, "Start time (ms/frame):", RECT{210, 19, 323, 29}),
        dlg::EditBox(kStartTime, RECT{210, 31, 275, 45}),
        dlg::EditBox(kStartFrames, RECT{278, 31, 311, 45}),
        dlg::Label(0xFFFF, "Duration (ms/frames):", RECT{210, 52, 323, 62}),
        dlg::EditBox(kDurationTime, RECT{210, 64, 275, 78}, wk::ES_READONLY),
        dlg::EditBox(kDurationFrames, RECT{278, 64, 311, 78}, wk::ES_READONLY),
        dlg::Label(0xFFFF, "Offset between the objects (ms/frame):", RECT{210, 85, 323, 105}),
        dlg::EditBox(kOffsetTime, RECT{210, 107, 275, 121}),
        dlg::EditBox(kOffsetFrames, RECT{278, 107, 311, 121}),
        dlg::Button(wk::IDOK, "OK", RECT{216, 179, 266, 193}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{273, 179, 323, 193}),
    };
    return t;
}

} // namespace

// The frame boxes act on each change, the time boxes only when they lose focus, so a half-typed
// time code is not parsed.
WK_BEGIN_MESSAGE_MAP(COrderSettings, wk::Dialog)
WK_ON_LBN_SELCHANGE(kList, OnSelChange)
WK_ON_BN_CLICKED(kUp, OnMoveUp)
WK_ON_BN_CLICKED(kDown, OnMoveDown)
WK_ON_EN_CHANGE(kStartFrames, OnStartSpin)
WK_ON_EN_KILLFOCUS(kStartTime, OnStartKillFocus)
WK_ON_EN_CHANGE(kOffsetFrames, OnOffsetSpin)
WK_ON_EN_KILLFOCUS(kOffsetTime, OnOffsetKillFocus)
WK_END_MESSAGE_MAP()

COrderSettings::COrderSettings(wk::Wnd* parent) : wk::Dialog(IDD_ORDER_SETTINGS, parent) {
    dlg::EnsureTemplate(IDD_ORDER_SETTINGS, MakeTemplate);
}

// The comparison is strict and the found entry is moved by erase and insert, not swapped, so the
// entries it passes keep their order: starts 5, 5, 3 become 3, 5, 5 with the two fives in their
// old order. An empty list leaves the common start alone.
void COrderSettings::SortEntries() {
    // A selection sort that keeps the first of equal starts first.
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < m_Entries.size(); ++j)
            if (m_Entries[j].start < m_Entries[best].start)
                best = j;
        if (best != i) {
            Entry e = m_Entries[best];
            m_Entries.erase(m_Entries.begin() + std::ptrdiff_t(best));
            m_Entries.insert(m_Entries.begin() + std::ptrdiff_t(i), e);
        }
    }
    if (!m_Entries.empty())
        m_nCommonStart = m_Entries.front().start;
}

// With a common start of 10, durations 5 and 4 and offsets 2 and 3, the starts become 10 and 17
// and the result is 5 + 2 + 4 = 11. A negative offset makes the next object overlap this one.
int COrderSettings::PlaceEntries() {
    long long c = m_nCommonStart;
    long long total = 0;
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        Entry& e = m_Entries[i];
        e.start = int(std::clamp<long long>(c, INT_MIN, INT_MAX));
        c += e.duration + e.offset;
        total += e.duration + (i + 1 < m_Entries.size() ? e.offset : 0);
    }
    return int(std::clamp<long long>(total, INT_MIN, INT_MAX));
}

BOOL COrderSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // Filling the controls below can raise change notifications; the handlers must ignore them
    // until the fields show real values.
    m_bBusy = true;
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kList, m_List);
    wk::DDX_Control(&dx, kStartTime, m_StartEdit);
    wk::DDX_Control(&dx, kOffsetTime, m_OffsetEdit);
    // Has to precede Rebuild, which places the entries from the common start found here and would
    // otherwise overwrite their original starts.
    SortEntries();
    m_StartEdit.SetFormat(m_Format, 0, INT_MAX, 0);
    m_OffsetEdit.SetFormat(m_Format, INT_MIN, INT_MAX, kTimeEditSigned);
    m_StartSpin.SubclassWithSpin(GetDlgItemHwnd(kStartFrames), wk::UDS_ALIGNRIGHT);
    m_StartSpin.SetRange(0, INT_MAX);
    m_OffsetSpin.SubclassWithSpin(GetDlgItemHwnd(kOffsetFrames), wk::UDS_ALIGNRIGHT);
    m_OffsetSpin.SetRange(INT_MIN, INT_MAX);
    m_nSelected = 0;
    Rebuild();
    m_bBusy = false;
    return TRUE;
}

void COrderSettings::Rebuild() {
    // Runs both inside handlers that are already busy and during initialization, so the earlier
    // state is restored instead of simply clearing the flag.
    const bool wasBusy = m_bBusy;
    m_bBusy = true;
    m_List.ResetContent();
    m_List.AddString("Common settings for all objects");
    PlaceEntries();
    for (size_t i = 0; i < m_Entries.size(); ++i)
        m_List.AddString(text::Format("%d. %s - %s", int(i + 1),
                                      FormatTimeCode(m_Format, m_Entries[i].start, false).c_str(),
                                      m_Entries[i].name.c_str()));
    if (m_nSelected < 0 || m_nSelected > int(m_Entries.size()))
        m_nSelected = 0;
    m_List.SetCurSel(m_nSelected);
    // Row 1 is the first entry and cannot go up. With three entries, row 1 enables only Down, row
    // 2 both and row 3 only Up.
    dlg::Enable(*this, kUp, m_nSelected >= 2);
    dlg::Enable(*this, kDown, m_nSelected >= 1 && m_nSelected < int(m_Entries.size()));
    ShowFields();
    m_bBusy = wasBusy;
}

std::string COrderSettings::OffsetText(int frames) const {
    return dlg::SignedTimeCode(m_Format, frames);
}

void COrderSettings::ShowFields() {
    int start = m_nCommonStart, offset = m_nCommonOffset, duration = 0;
    if (m_nSelected >= 1) {
        const Entry& e = m_Entries[size_t(m_nSelected - 1)];
        start = e.start, offset = e.offset, duration = e.duration;
    } else {
        // For the common row the duration shown is the length of the whole sequence.
        duration = PlaceEntries();
    }
    m_StartEdit.SetTextSilently(FormatTimeCode(m_Format, start, true));
    m_StartSpin.SetPos(start);
    m_OffsetEdit.SetTextSilently(OffsetText(offset));
    m_OffsetSpin.SetPos(offset);
    SetDlgItemText(kDurationTime, FormatTimeCode(m_Format, duration, true));
    SetDlgItemText(kDurationFrames, text::Format("%i", duration));
    // Nothing follows the last entry, so its offset has no effect on the sequence and cannot be
    // edited.
    const bool last = !m_Entries.empty() && m_nSelected == int(m_Entries.size());
    m_OffsetEdit.EnableWindow(!last);
    m_OffsetSpin.EnableWindow(!last);
}

int COrderSettings::GetSelection() const {
    return m_nSelected;
}

void COrderSettings::Select(int item) {
    m_List.SetCurSel(item);
    // Called directly, so the fields follow even if setting the selection from code sends no
    // notification.
    OnSelChange();
}

void COrderSettings::OnSelChange() {
    if (m_bBusy)
        return;
    dlg::Busy busy(m_bBusy);
    // No selection is reported as a negative index and falls back to the common row.
    m_nSelected = std::max(0, m_List.GetCurSel());
    Rebuild();
}

void COrderSettings::OnMoveUp() {
    if (m_bBusy || m_nSelected < 2)
        return;
    dlg::Busy busy(m_bBusy);
    // The whole entry moves, its offset included; the starts of both are then recomputed by
    // Rebuild.
    std::swap(m_Entries[size_t(m_nSelected - 1)], m_Entries[size_t(m_nSelected - 2)]);
    --m_nSelected;
    Rebuild();
}

void COrderSettings::OnMoveDown() {
    if (m_bBusy || m_nSelected < 1 || m_nSelected >= int(m_Entries.size()))
        return;
    dlg::Busy busy(m_bBusy);
    std::swap(m_Entries[size_t(m_nSelected - 1)], m_Entries[size_t(m_nSelected)]);
    ++m_nSelected;
    Rebuild();
}

int COrderSettings::ParseFrames(const std::string& text, bool withSign) const {
    const double ms = ParseTimeString(m_Format, text, withSign);
    // At a frameRate of 30, 1500 ms gives 45 frames. The clamp comes before the cast because
    // converting an out-of-range double to int is undefined.
    const double frames = std::round(ms * m_Format.frameRate / 1000.0);
    return int(std::clamp(frames, double(INT_MIN), double(INT_MAX)));
}

// A start is not independent, since PlaceEntries derives it again. The edit is therefore turned
// into whatever produces that start: the common start for row 0 and the first entry, the previous
// entry's offset for the others. Later entries shift along.
void COrderSettings::SetStart(int frames) {
    if (m_nSelected == 0) {
        m_nCommonStart = frames;
    } else {
        const size_t i = size_t(m_nSelected - 1);
        m_Entries[i].start = frames;
        if (i == 0) {
            m_nCommonStart = frames;
        } else {
            // The previous gap makes the selected object begin at the new start.
            Entry& prev = m_Entries[i - 1];
            // With the previous object at 10 lasting 5, a new start of 20 gives an offset of 5,
            // and 12 gives -3.
            prev.offset = int(std::clamp<long long>(
                static_cast<long long>(frames) - prev.start - prev.duration, INT_MIN, INT_MAX));
        }
    }
    Rebuild();
}

void COrderSettings::SetOffset(int frames) {
    if (m_nSelected >= 1) {
        m_Entries[size_t(m_nSelected - 1)].offset = frames;
    } else {
        // Replaces the offsets of all entries, including those set one by one before.
        m_nCommonOffset = frames;
        for (Entry& e : m_Entries)
            e.offset = frames;
    }
    // Compares with the starts of the last placement, as Rebuild recomputes them only afterwards:
    // an offset of -15 on an entry at 10 becomes -10.
    for (size_t i = 1; i < m_Entries.size(); ++i)
        if (static_cast<long long>(m_Entries[i].offset) + m_Entries[i].start < 0)
            m_Entries[i].offset = -m_Entries[i].start;
    Rebuild();
}

void COrderSettings::OnStartSpin() {
    if (m_bBusy)
        return;
    dlg::Busy busy(m_bBusy);
    SetStart(m_StartSpin.GetPos());
}

void COrderSettings::OnStartKillFocus() {
    if (m_bBusy)
        return;
    dlg::Busy busy(m_bBusy);
    SetStart(std::max(0, ParseFrames(m_StartEdit.GetWindowText(), false)));
}

void COrderSettings::OnOffsetSpin() {
    if (m_bBusy)
        return;
    dlg::Busy busy(m_bBusy);
    SetOffset(m_OffsetSpin.GetPos());
}

void COrderSettings::OnOffsetKillFocus() {
    if (m_bBusy)
        return;
    dlg::Busy busy(m_bBusy);
    SetOffset(ParseFrames(m_OffsetEdit.GetWindowText(), true));
}

void COrderSettings::OnOK() {
    // Brings the starts up to date with the final order and offsets before the caller reads
    // m_Entries.
    PlaceEntries();
    EndDialog(wk::IDOK);
}

} // namespace qc::ui
