/*
 * Shows and edits the MPEG4 encoder settings in a tabbed dialog of five child pages. CXviDSettings
 * creates the pages, fills their controls from the settings object in LoadSettings and writes them
 * back in SaveSettings on OK. The main page holds the rules that link controls: the profile
 * decides which options on several pages are available, and the chosen target decides the range
 * and meaning of the one value field and its slider. Both directions rely on list positions and
 * array orders matching the stored numbers. m_bUpdating marks changes made by the code, so that
 * they are not taken for the user's input.
 */
#include "ui/profiles/XviDSettings.h"

#include <cmath>
#include <string>

#include "ui/controls/DialogKit.h"

namespace qc::ui {

using profiles::XviDProfileRow;
using profiles::XviDProfileTable;

namespace {

constexpr DWORD kList = wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP;
// The quantizer scale runs against quality: 100 stands for quality 100 and 3100 for quality 0.
// LoadSettings and SaveSettings convert with the same two ends.
constexpr int kQuantLow = 100, kQuantHigh = 3100;
// Upper limit in kbps for a profile whose table row gives a maximum bitrate of 0.
constexpr int kUnrestrictedKbps = 36000;
// The ids of the "Profile @ Level" items, in their order.
constexpr int kProfileIds[] = {8, 1, 2, 3, 240, 241, 242, 243, 244, 245, 0};

wk::DialogItem Combo(UINT id, RECT r) {
    return dlg::Item(id, wk::kComboBoxClass, r, kList);
}

// Pages are plain child windows without a caption. The size here is provisional, since the dialog
// moves each page to the area under the tabs.
wk::DialogTemplate PageTemplate(std::vector<wk::DialogItem> items) {
    wk::DialogTemplate t;
    t.size = SIZE{236, 132};
    t.style = wk::WS_CHILD;
    t.items = std::move(items);
    return t;
}

// The empty label only marks a rectangle, from which OnInitDialog works out the tab row and the
// page area. OK has an id of its own, which the message map ties to OnOK.
wk::DialogTemplate DialogTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{250, 176};
    t.caption = "MPEG4 settings";
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
    t.items = {
        dlg::Label(IDC_XVID_TABS, "", RECT{6, 6, 244, 152}),
        dlg::Button(IDC_XVID_OK, "OK", RECT{120, 156, 176, 170}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(IDC_XVID_DEFAULTS, "Restore Defaults", RECT{180, 156, 244, 170}),
    };
    return t;
}

// The two range labels hold starting texts that OnTargetChanged replaces as soon as a target is
// shown.
wk::DialogTemplate MainTemplate() {
    return PageTemplate({
        dlg::Label(1200, "Profile @ Level:", RECT{6, 8, 80, 18}),
        Combo(IDC_XVID_PROFILE, RECT{82, 6, 230, 18}),
        dlg::Label(1201, "Encoding Type:", RECT{6, 24, 80, 34}),
        Combo(IDC_XVID_ENCODING, RECT{82, 22, 230, 34}),
        Combo(IDC_XVID_TARGET, RECT{6, 40, 80, 52}),
        dlg::EditBox(IDC_XVID_VALUE, RECT{82, 40, 150, 53}),
        dlg::Item(IDC_XVID_SLIDER, wk::kTrackBarClass, RECT{6, 58, 230, 72}, wk::WS_TABSTOP),
        dlg::Label(IDC_XVID_LOW, "16 kbps", RECT{6, 74, 116, 84}),
        dlg::Label(IDC_XVID_HIGH, "36000 kbps", RECT{118, 74, 230, 84}, wk::SS_RIGHT),
        dlg::Check(IDC_XVID_QPEL, "Quarter pixel", RECT{6, 92, 114, 102}),
        dlg::Check(IDC_XVID_CHROMAOPT, "Chroma Optimizer", RECT{118, 92, 230, 102}),
        dlg::Check(IDC_XVID_LUMIMASK, "Lumimasking Enabled", RECT{6, 108, 114, 118}),
        dlg::Check(IDC_XVID_GRAYSCALE, "Grayscale Enabled", RECT{118, 108, 230, 118}),
    });
}

// Label ids start at 1200 on each page. They do not clash, because each page is a separate window
// and looks up only its own controls.
wk::DialogTemplate MotionTemplate() {
    return PageTemplate({
        dlg::Label(1200, "Motion search type:", RECT{6, 8, 90, 18}),
        Combo(IDC_XVID_MOTION, RECT{92, 6, 230, 18}),
        dlg::Label(1201, "VHQ Mode:", RECT{6, 24, 90, 34}),
        Combo(IDC_XVID_VHQ, RECT{92, 22, 230, 34}),
        dlg::Label(1202, "Frame drop ratio:", RECT{6, 42, 90, 52}),
        dlg::EditBox(IDC_XVID_FRAMEDROP, RECT{92, 40, 150, 53}),
        dlg::Label(1203, "Max Key Interval:", RECT{6, 58, 90, 68}),
        dlg::EditBox(IDC_XVID_KEYINTERVAL, RECT{92, 56, 150, 69}),
        dlg::Check(IDC_XVID_GMC, "Global Motion Compensation", RECT{6, 76, 130, 86}),
        dlg::Check(IDC_XVID_CHROMAME, "Use chroma motion", RECT{134, 76, 230, 86}),
        dlg::Check(IDC_XVID_CARTOON, "Cartoon Mode", RECT{6, 92, 130, 102}),
        dlg::Check(IDC_XVID_TURBO, "Turbo Mode", RECT{134, 92, 230, 102}),
    });
}

wk::DialogTemplate QuantTemplate() {
    return PageTemplate({
        dlg::Label(1200, "Quantization type:", RECT{6, 8, 90, 18}),
        Combo(IDC_XVID_QTYPE, RECT{92, 6, 230, 18}),
        dlg::Label(1201, "Min I-frame quantizer:", RECT{6, 26, 90, 36}),
        dlg::EditBox(IDC_XVID_MINI, RECT{92, 24, 140, 37}),
        dlg::Label(1202, "Max I-frame quantizer:", RECT{6, 42, 90, 52}),
        dlg::EditBox(IDC_XVID_MAXI, RECT{92, 40, 140, 53}),
        dlg::Label(1203, "Min P-frame quantizer:", RECT{6, 58, 90, 68}),
        dlg::EditBox(IDC_XVID_MINP, RECT{92, 56, 140, 69}),
        dlg::Label(1204, "Max P-frame quantizer:", RECT{6, 74, 90, 84}),
        dlg::EditBox(IDC_XVID_MAXP, RECT{92, 72, 140, 85}),
        dlg::Label(1205, "Min B-frame quantizer:", RECT{6, 90, 90, 100}),
        dlg::EditBox(IDC_XVID_MINB, RECT{92, 88, 140, 101}),
        dlg::Label(1206, "Max B-frame quantizer:", RECT{6, 106, 90, 116}),
        dlg::EditBox(IDC_XVID_MAXB, RECT{92, 104, 140, 117}),
        dlg::Check(IDC_XVID_TRELLIS, "Trellis quantization", RECT{146, 26, 230, 36}),
    });
}

// The three fields are usable only while the check box is set, see OnUseBVops.
wk::DialogTemplate BVopTemplate() {
    return PageTemplate({
        dlg::Check(IDC_XVID_BVOPS, "Use B-VOPs", RECT{6, 8, 120, 18}),
        dlg::Label(1200, "Max consecutive B-VOPs:", RECT{6, 26, 100, 36}),
        dlg::EditBox(IDC_XVID_MAXBFRAMES, RECT{102, 24, 160, 37}),
        dlg::Label(1201, "Quantizer ratio:", RECT{6, 42, 100, 52}),
        dlg::EditBox(IDC_XVID_BRATIO, RECT{102, 40, 160, 53}),
        dlg::Label(1202, "Quantizer offset:", RECT{6, 58, 100, 68}),
        dlg::EditBox(IDC_XVID_BOFFSET, RECT{102, 56, 160, 69}),
    });
}

wk::DialogTemplate OptimizationTemplate() {
    return PageTemplate({
        dlg::Radio(IDC_XVID_AUTO, "Automatically detect optimization", RECT{6, 8, 200, 18}, true),
        dlg::Radio(IDC_XVID_FORCE, "Force optimization", RECT{6, 22, 200, 32}, false),
        dlg::Check(IDC_XVID_MMX, "MMX", RECT{18, 40, 110, 50}),
        dlg::Check(IDC_XVID_ISSE, "Integer SSE", RECT{18, 54, 110, 64}),
        dlg::Check(IDC_XVID_SSE, "SSE", RECT{18, 68, 110, 78}),
        dlg::Check(IDC_XVID_SSE2, "SSE2", RECT{120, 40, 220, 50}),
        dlg::Check(IDC_XVID_3DNOW, "3DNow!", RECT{120, 54, 220, 64}),
        dlg::Check(IDC_XVID_3DNOW2, "3DNow! 2", RECT{120, 68, 220, 78}),
    });
}

// For the lists filled here the position of an item is the number stored in the settings, so items
// must not be reordered or inserted in the middle.
void Fill(wk::ComboBox& box, std::initializer_list<const char*> items) {
    box.ResetContent();
    for (const char* s : items)
        box.AddString(s);
}

void Spin(wk::Dialog& page, UINT id, CSpinEditEx& edit, int lo, int hi) {
    // A page without this control skips the attachment, but the range is set on the edit object
    // either way.
    if (wk::HWND h = page.GetDlgItemHwnd(id))
        edit.SubclassWithSpin(h, 4);
    edit.SetRange(lo, hi);
}

// A set box is stored as -1, not 1. LoadSettings compares these fields with 0, so either form
// reads back as set.
std::int16_t Bool(wk::Dialog& d, UINT id) {
    return dlg::IsChecked(d, id) ? -1 : 0;
}

// An unknown id yields the table's last row, so the table must not be empty. The reference points
// into the table itself.
const XviDProfileRow& RowOf(int id) {
    for (const XviDProfileRow& row : XviDProfileTable)
        if (row.id == id)
            return row;
    return XviDProfileTable.back();
}

// Bits within processorFlags. The top bit, 0x80000000, is kept apart and says whether the choice
// is forced at all.
constexpr std::pair<UINT, std::uint32_t> kProcessorBoxes[] = {
    {IDC_XVID_MMX, 0x1},  {IDC_XVID_ISSE, 0x2},   {IDC_XVID_SSE, 0x4},
    {IDC_XVID_SSE2, 0x8}, {IDC_XVID_3DNOW, 0x10}, {IDC_XVID_3DNOW2, 0x20}};

} // namespace

// ---- Pages

void CXviDPage::OnOK() {
    // The dialog ends as a whole: the page passes the request on and does not end itself. Without
    // an attached dialog nothing happens.
    if (m_pDialog)
        m_pDialog->OnOK();
}

void CXviDPage::OnCancel() {
    if (m_pDialog)
        m_pDialog->OnCancel();
}

WK_BEGIN_MESSAGE_MAP(CXVIDMainSettings, CXviDPage)
WK_ON_CBN_SELCHANGE(IDC_XVID_PROFILE, OnProfileChanged)
WK_ON_CBN_SELCHANGE(IDC_XVID_TARGET, OnTargetChanged)
WK_ON_CBN_SELCHANGE(IDC_XVID_ENCODING, OnEncodingTypeChanged)
WK_ON_EN_CHANGE(IDC_XVID_VALUE, OnValueChanged)
WK_ON_WM_HSCROLL()
WK_END_MESSAGE_MAP()

CXVIDMainSettings::CXVIDMainSettings() : CXviDPage(IDD_XVID_MAIN) {
    dlg::EnsureTemplate(IDD_XVID_MAIN, MainTemplate);
}

BOOL CXVIDMainSettings::OnInitDialog() {
    // Filling the controls can raise change notifications. With the flag set, OnValueChanged
    // ignores them and the stored numbers stay as they were.
    dlg::Busy busy(m_bUpdating);
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, IDC_XVID_PROFILE, m_cmbProfile);
    wk::DDX_Control(&dx, IDC_XVID_ENCODING, m_cmbEncoding);
    wk::DDX_Control(&dx, IDC_XVID_TARGET, m_cmbTarget);
    wk::DDX_Control(&dx, IDC_XVID_SLIDER, m_Slider);
    Spin(*this, IDC_XVID_VALUE, m_Value, 16, kUnrestrictedKbps);
    m_cmbProfile.ResetContent();
    // The id travels as item data because it differs from the position: the first item carries id
    // 8 and the last one id 0.
    for (int id : kProfileIds)
        m_cmbProfile.SetItemData(m_cmbProfile.AddString(RowOf(id).name), id);
    m_cmbEncoding.ResetContent();
    // The order matters: position 1 is read as two pass in FillTargets and SaveSettings.
    m_cmbEncoding.AddString(dlg::Str(21600, "Single pass"));
    m_cmbEncoding.AddString(dlg::Str(21601, "Two pass"));
    // No encoding type is selected yet, which counts as single pass, so all three targets are
    // listed for now.
    FillTargets(kXviDTargetBitrate);
    return TRUE;
}

// With nothing selected the last table row applies, the same fallback as for an unknown id.
const XviDProfileRow& CXVIDMainSettings::SelectedRow() {
    const int sel = m_cmbProfile.GetCurSel();
    return sel < 0 ? XviDProfileTable.back() : RowOf(int(m_cmbProfile.GetItemData(sel)));
}

int CXVIDMainSettings::SelectedTarget() {
    const int sel = m_cmbTarget.GetCurSel();
    return sel < 0 ? -1 : int(m_cmbTarget.GetItemData(sel));
}

// Rebuilds the target list for the current encoding type and selects the wanted target again. A
// negative value selects nothing.
void CXVIDMainSettings::FillTargets(int keep) {
    const bool twoPass = m_cmbEncoding.GetCurSel() == 1;
    m_cmbTarget.ResetContent();
    m_cmbTarget.SetItemData(m_cmbTarget.AddString(dlg::Str(21602, "Target bitrate")),
                            kXviDTargetBitrate);
    m_cmbTarget.SetItemData(m_cmbTarget.AddString(dlg::Str(21603, "Target file size")),
                            kXviDTargetSize);
    // The quantizer target exists for single pass only. It is added last, so leaving it out does
    // not shift the other two.
    if (!twoPass)
        m_cmbTarget.SetItemData(m_cmbTarget.AddString(dlg::Str(21604, "Target quantizer")),
                                kXviDTargetQuantizer);
    // A quantizer target carried over into two pass falls back to bitrate, as its item is gone.
    if (keep == kXviDTargetQuantizer && twoPass)
        keep = kXviDTargetBitrate;
    // The target's constant is used as a list position, so the order in which items are added
    // above must follow the constants.
    if (keep >= 0)
        m_cmbTarget.SetCurSel(keep);
}

void CXVIDMainSettings::OnEncodingTypeChanged() {
    // The current target is read as the argument, before FillTargets empties the list.
    // OnTargetChanged then follows, because the target may have become bitrate.
    FillTargets(SelectedTarget());
    OnTargetChanged();
}

// Applies the profile's flags to options on four pages. With flags 0x5, for example, lumimasking
// and the quantization type stay available, while quarter pixel, global motion and B-VOPs are
// cleared and disabled.
void CXVIDMainSettings::OnProfileChanged() {
    auto* dialog = m_pDialog;
    // Everything is enabled first, as the previous profile may have disabled it. Options that were
    // cleared then are not ticked again.
    for (UINT id : {IDC_XVID_QPEL, IDC_XVID_LUMIMASK})
        dlg::Enable(*this, id, true);
    if (dialog) {
        dlg::Enable(dialog->m_Motion, IDC_XVID_GMC, true);
        dlg::Enable(dialog->m_Quant, IDC_XVID_QTYPE, true);
        dlg::Enable(dialog->m_BVop, IDC_XVID_BVOPS, true);
    }
    const std::uint32_t flags = SelectedRow().flags;
    if (!(flags & 0x10)) {
        // Cleared as well as disabled, because SaveSettings reads the tick and does not look at
        // whether the box is enabled.
        dlg::SetChecked(*this, IDC_XVID_QPEL, false);
        dlg::Enable(*this, IDC_XVID_QPEL, false);
    }
    if (!(flags & 0x1)) {
        dlg::SetChecked(*this, IDC_XVID_LUMIMASK, false);
        dlg::Enable(*this, IDC_XVID_LUMIMASK, false);
    }
    if (dialog) {
        if (!(flags & 0x20)) {
            dlg::SetChecked(dialog->m_Motion, IDC_XVID_GMC, false);
            dlg::Enable(dialog->m_Motion, IDC_XVID_GMC, false);
        }
        if (!(flags & 0x4)) {
            // Position 0 is H.263, the type that a profile without this flag is held to.
            dialog->m_Quant.m_cmbType.SetCurSel(0);
            dlg::Enable(dialog->m_Quant, IDC_XVID_QTYPE, false);
        }
        if (!(flags & 0x2)) {
            dlg::SetChecked(dialog->m_BVop, IDC_XVID_BVOPS, false);
            dlg::Enable(dialog->m_BVop, IDC_XVID_BVOPS, false);
        }
        // Called after the box may have been cleared, so the three number fields follow its final
        // state.
        dialog->m_BVop.OnUseBVops();
    }
    // The new profile can have another maximum bitrate, so the range of the value field is set up
    // again.
    OnTargetChanged();
}

void CXVIDMainSettings::OnTargetChanged() {
    dlg::Busy busy(m_bUpdating);
    const std::int64_t max = SelectedRow().maxBitrate;
    // The table holds bits per second and the page shows kbps: 8000000 becomes 8000, and 0 becomes
    // 36000.
    const int m = max == 0 ? kUnrestrictedKbps : int(max / 1000);
    const std::string kbps = " " + dlg::Str(20035, "kbps");
    const int target = SelectedTarget();
    // A file size is typed only. The slider is disabled, and its range and position are left as
    // they were.
    m_Slider.EnableWindow(target != kXviDTargetSize);
    if (target == kXviDTargetBitrate) {
        m_Value.SetRange(16, m);
        m_Slider.SetRange(16, m, TRUE);
        SetDlgItemText(IDC_XVID_LOW, "16" + kbps);
        SetDlgItemText(IDC_XVID_HIGH, std::to_string(m) + kbps);
    } else if (target == kXviDTargetSize) {
        m_Value.SetRange(20, 10000);
        SetDlgItemText(IDC_XVID_LOW, "");
        SetDlgItemText(IDC_XVID_HIGH, "");
    } else if (target == kXviDTargetQuantizer) {
        m_Value.SetRange(kQuantLow, kQuantHigh);
        m_Slider.SetRange(kQuantLow, kQuantHigh, TRUE);
        SetDlgItemText(IDC_XVID_LOW, dlg::Str(21605, "100 (maximum quality)"));
        SetDlgItemText(IDC_XVID_HIGH, dlg::Str(21606, "3100 (smallest file)"));
    }
    // Comes after the new range is set, because the field holds its value within the range it has
    // at that time.
    ShowTargetValue();
}

// Each target has its own stored number, so switching away and back brings the earlier one up
// again. A bitrate of 20000 under a limit of 8000 shows as 8000, but m_nBitrate keeps 20000 until
// the user edits the value or the settings are saved.
void CXVIDMainSettings::ShowTargetValue() {
    dlg::Busy busy(m_bUpdating);
    const int target = SelectedTarget();
    const int value = target == kXviDTargetBitrate ? m_nBitrate
                      : target == kXviDTargetSize  ? m_nSize
                                                   : m_nQuant;
    // Without a selected target the value picked above is meaningless and is dropped here.
    if (target < 0)
        return;
    m_Value.SetPos(value);
    if (target != kXviDTargetSize)
        m_Slider.SetPos(value);
}

void CXVIDMainSettings::OnValueChanged() {
    if (m_bUpdating)
        return;
    // The flag stays set while the slider is moved to match, so that this move does not come back
    // as user input.
    dlg::Busy busy(m_bUpdating);
    const int value = m_Value.GetPos();
    switch (SelectedTarget()) {
    case kXviDTargetBitrate:
        m_nBitrate = value;
        m_Slider.SetPos(value);
        break;
    case kXviDTargetSize:
        m_nSize = value;
        break;
    case kXviDTargetQuantizer:
        m_nQuant = value;
        m_Slider.SetPos(value);
        break;
    default:
        break;
    }
}

void CXVIDMainSettings::OnHScroll(UINT, UINT, wk::Wnd* bar) {
    // Only the page's own slider counts. Scroll messages without a control, from another bar or
    // caused by the code itself are ignored.
    if (m_bUpdating || !bar || bar->m_hWnd != m_Slider.m_hWnd)
        return;
    // The field is set first, because OnValueChanged takes the number from the field and stores it
    // for the current target.
    m_Value.SetPos(m_Slider.GetPos());
    OnValueChanged();
}

CXVIDMotionSettings::CXVIDMotionSettings() : CXviDPage(IDD_XVID_MOTION) {
    dlg::EnsureTemplate(IDD_XVID_MOTION, MotionTemplate);
}

// LoadSettings clamps the stored values to 0..6 and 0..4, the positions of these two lists, so a
// longer list needs a change there as well.
BOOL CXVIDMotionSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, IDC_XVID_MOTION, m_cmbSearch);
    wk::DDX_Control(&dx, IDC_XVID_VHQ, m_cmbVhq);
    Fill(m_cmbSearch, {"0 (None)", "1 (Very Low)", "2 (Low)", "3 (Medium)", "4 (High)",
                       "5 (Very High)", "6 (Ultra High)"});
    Fill(m_cmbVhq, {"0 (Off)", "1 (Mode Decision)", "2 (Limited Search)", "3 (Medium Search)",
                    "4 (Wide Search)"});
    Spin(*this, IDC_XVID_FRAMEDROP, m_FrameDrop, 0, 100);
    Spin(*this, IDC_XVID_KEYINTERVAL, m_KeyInterval, 0, 1000);
    return TRUE;
}

CXVIDQuantSettings::CXVIDQuantSettings() : CXviDPage(IDD_XVID_QUANT) {
    dlg::EnsureTemplate(IDD_XVID_QUANT, QuantTemplate);
}

BOOL CXVIDQuantSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, IDC_XVID_QTYPE, m_cmbType);
    Fill(m_cmbType, {"H.263", "MPEG"});
    // Minimum before maximum, for I, P and B frames in turn. LoadSettings and SaveSettings use the
    // same order, so index 3 is the maximum for P frames in all three places.
    const UINT ids[6] = {IDC_XVID_MINI, IDC_XVID_MAXI, IDC_XVID_MINP,
                         IDC_XVID_MAXP, IDC_XVID_MINB, IDC_XVID_MAXB};
    for (int i = 0; i < 6; ++i)
        Spin(*this, ids[i], m_Limits[std::size_t(i)], 1, 31);
    return TRUE;
}

WK_BEGIN_MESSAGE_MAP(CXVIDBVOPSettings, CXviDPage)
WK_ON_BN_CLICKED(IDC_XVID_BVOPS, OnUseBVops)
WK_END_MESSAGE_MAP()

CXVIDBVOPSettings::CXVIDBVOPSettings() : CXviDPage(IDD_XVID_BVOP) {
    dlg::EnsureTemplate(IDD_XVID_BVOP, BVopTemplate);
}

BOOL CXVIDBVOPSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    Spin(*this, IDC_XVID_MAXBFRAMES, m_MaxFrames, 1, 5);
    // Ratio and offset are shown exactly as stored, without scaling.
    Spin(*this, IDC_XVID_BRATIO, m_Ratio, 0, 10000);
    Spin(*this, IDC_XVID_BOFFSET, m_Offset, 0, 10000);
    return TRUE;
}

// Runs on a click and again from OnProfileChanged. Disabled fields keep their numbers, and
// SaveSettings still stores them.
void CXVIDBVOPSettings::OnUseBVops() {
    const bool on = dlg::IsChecked(*this, IDC_XVID_BVOPS);
    m_MaxFrames.EnableWindow(on);
    m_Ratio.EnableWindow(on);
    m_Offset.EnableWindow(on);
}

WK_BEGIN_MESSAGE_MAP(CXVIDOptimizationSettings, CXviDPage)
WK_ON_BN_CLICKED(IDC_XVID_AUTO, OnRadio)
WK_ON_BN_CLICKED(IDC_XVID_FORCE, OnRadio)
WK_END_MESSAGE_MAP()

CXVIDOptimizationSettings::CXVIDOptimizationSettings() : CXviDPage(IDD_XVID_OPTIMIZATION) {
    dlg::EnsureTemplate(IDD_XVID_OPTIMIZATION, OptimizationTemplate);
}

BOOL CXVIDOptimizationSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    return TRUE;
}

// Serves both radio buttons, so it reads the state instead of relying on which one was pressed.
// Ticks stay visible while disabled, though SaveSettings drops them unless Force is chosen.
void CXVIDOptimizationSettings::OnRadio() {
    const bool force = dlg::IsChecked(*this, IDC_XVID_FORCE);
    for (auto [id, bit] : kProcessorBoxes) {
        (void)bit;
        dlg::Enable(*this, id, force);
    }
}

// ---- The dialog

WK_BEGIN_MESSAGE_MAP(CXviDSettings, wk::Dialog)
WK_ON_BN_CLICKED(IDC_XVID_OK, OnOK)
WK_ON_BN_CLICKED(IDC_XVID_DEFAULTS, OnRestoreDefaults)
WK_ON_NOTIFY(wk::TCN_SELCHANGE, IDC_XVID_TABS, OnTabChanged)
WK_END_MESSAGE_MAP()

CXviDSettings::CXviDSettings(wk::Wnd* parent) : wk::Dialog(IDD_XVID_SETTINGS, parent) {
    dlg::EnsureTemplate(IDD_XVID_SETTINGS, DialogTemplate);
}

// The order counts: the placeholder gives the area, the pages are created in it, and the settings
// are loaded only when all controls exist.
BOOL CXviDSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    SetWindowText(dlg::Str(21607, "MPEG4 settings"));
    SetDlgItemText(IDC_XVID_OK, dlg::Str(21608, "OK"));
    SetDlgItemText(IDC_XVID_DEFAULTS, dlg::Str(21609, "Restore Defaults"));
    dlg::CenterOnOwner(*this);
    // The tab row takes the place of its static; the pages the area below the row.
    RECT r{};
    if (wk::Wnd* place = GetDlgItem(IDC_XVID_TABS)) {
        // The rectangle is read before the placeholder is destroyed, and turned from screen into
        // client coordinates. The tab control then takes over the freed id.
        place->GetWindowRect(&r);
        ScreenToClient(&r);
        place->DestroyWindow();
    }
    // The row is 24 pixels high at 96 dpi and grows with the display scale, to 36 at 144 dpi.
    const int rowHeight = wk::MulDiv(24, wk::Dpi().y, 96);
    m_Tabs.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP,
                  RECT{r.left, r.top, r.right, r.top + rowHeight}, this, IDC_XVID_TABS);
    const RECT pageArea{r.left, r.top + rowHeight + 2, r.right, r.bottom};
    const std::pair<CXviDPage*, const char*> pages[] = {{&m_Main, "Main"},
                                                        {&m_Motion, "Motion"},
                                                        {&m_Quant, "Quantization"},
                                                        {&m_BVop, "B-VOPs"},
                                                        {&m_Optimization, "Optimization"}};
    // Caption texts take consecutive ids from 21610 in page order, so a page added in the middle
    // would shift the captions after it.
    UINT caption = 21610;
    for (auto [page, name] : pages) {
        // Set before Create, so the page can already reach the dialog from its handlers while it
        // is being created.
        page->m_pDialog = this;
        page->Create(page->GetTemplateId(), this);
        page->MoveWindow(pageArea);
        page->SetDlgCtrlID(page->GetTemplateId());
        m_Tabs.InsertItem(m_Tabs.GetItemCount(), dlg::Str(caption++, name));
    }
    m_Tabs.SetCurSel(0);
    ShowPage(0);
    // Must follow the loop, as loading also runs OnProfileChanged, which touches controls on four
    // of the pages.
    LoadSettings();
    return TRUE;
}

void CXviDSettings::ShowPage(int index) {
    // The order must match the tabs inserted in OnInitDialog, because the tab's position is used
    // as the index.
    CXviDPage* pages[] = {&m_Main, &m_Motion, &m_Quant, &m_BVop, &m_Optimization};
    for (int i = 0; i < 5; ++i)
        if (pages[i]->GetSafeHwnd())
            pages[i]->ShowWindow(i == index ? wk::SW_SHOW : wk::SW_HIDE);
}

void CXviDSettings::OnTabChanged(wk::NMHDR*, LRESULT* result) {
    ShowPage(m_Tabs.GetCurSel());
    if (result)
        *result = 0;
}

// Fills every page from one copy of the settings, then lets the profile and processor rules adjust
// the result. Without a settings object the pages stay as created.
void CXviDSettings::LoadSettings() {
    if (!m_pSettings)
        return;
    const media::XviDSettings s = m_pSettings->GetXviD();
    CXVIDMainSettings& main = m_Main;
    {
        dlg::Busy busy(main.m_bUpdating);
        // The bitrate is stored in bits per second and the size in bytes. Both are limited as
        // 64-bit numbers before the cast, so a huge stored value cannot overflow int.
        main.m_nBitrate = int(std::clamp<std::int64_t>(s.bitrate / 1000, 0, 1 << 30));
        main.m_nSize = int(std::clamp<std::int64_t>(s.targetSize2 / 1024, 0, 1 << 30));
        // A quality that is not finite counts as 75. The clamp keeps the scaled result within int.
        const double quality = std::isfinite(s.quality) ? std::clamp(s.quality, -1e6, 1e6) : 75;
        // Maps quality 100..0 onto 100..3100 and rounds: 75 gives 25 * 30 + 100 = 850.
        main.m_nQuant = int((100 - quality) * 3000 / 100 + 100 + 0.5);
        int target = kXviDTargetBitrate;
        // Modes 0 and 2 mean quantizer and 1 means bitrate. Any other mode means file size if one
        // is stored, so mode 3 with size 0 still shows as bitrate.
        if (s.rateControl == 0 || s.rateControl == 2)
            target = kXviDTargetQuantizer;
        else if (main.m_nSize != 0 && s.rateControl != 1)
            target = kXviDTargetSize;
        // Replaced only after the target was chosen, since this starting value would otherwise
        // look like a stored size.
        if (main.m_nSize == 0)
            main.m_nSize = 700;
        // A level that is not in the list leaves nothing selected. SelectedRow then uses the last
        // row, and SaveSettings keeps the stored level unchanged.
        main.m_cmbProfile.SetCurSel(-1);
        for (int i = 0; i < main.m_cmbProfile.GetCount(); ++i)
            if (int(main.m_cmbProfile.GetItemData(i)) == s.profileLevel)
                main.m_cmbProfile.SetCurSel(i);
        // Selected before FillTargets, which reads it to decide whether the quantizer target may
        // be offered. Stored two-pass settings with a quantizer target therefore open with
        // bitrate.
        main.m_cmbEncoding.SetCurSel(s.twoPass == 1 ? 1 : 0);
        main.FillTargets(target);
        dlg::SetChecked(main, IDC_XVID_QPEL, s.quarterPixel != 0);
        dlg::SetChecked(main, IDC_XVID_CHROMAOPT, s.chromaOptimizer != 0);
        dlg::SetChecked(main, IDC_XVID_LUMIMASK, s.adaptiveQuantization != 0);
        dlg::SetChecked(main, IDC_XVID_GRAYSCALE, s.grayscale != 0);
    }
    m_Motion.m_cmbSearch.SetCurSel(std::clamp(s.motionSearch, 0, 6));
    m_Motion.m_cmbVhq.SetCurSel(std::clamp(s.vhqMode, 0, 4));
    m_Motion.m_FrameDrop.SetPos(s.frameDropRatio);
    m_Motion.m_KeyInterval.SetPos(s.maxKeyInterval);
    dlg::SetChecked(m_Motion, IDC_XVID_GMC, s.globalMotion != 0);
    dlg::SetChecked(m_Motion, IDC_XVID_CHROMAME, s.chromaMotion != 0);
    dlg::SetChecked(m_Motion, IDC_XVID_CARTOON, s.cartoonMode != 0);
    dlg::SetChecked(m_Motion, IDC_XVID_TURBO, s.turbo != 0);
    m_Quant.m_cmbType.SetCurSel(std::clamp(s.quantizationType, 0, 1));
    const int limits[6] = {s.minIQuantizer, s.maxIQuantizer, s.minPQuantizer,
                           s.maxPQuantizer, s.minBQuantizer, s.maxBQuantizer};
    for (int i = 0; i < 6; ++i)
        m_Quant.m_Limits[std::size_t(i)].SetPos(limits[i]);
    dlg::SetChecked(m_Quant, IDC_XVID_TRELLIS, s.trellis != 0);
    dlg::SetChecked(m_BVop, IDC_XVID_BVOPS, s.useBVops != 0);
    m_BVop.m_MaxFrames.SetPos(s.maxBFrames);
    m_BVop.m_Ratio.SetPos(s.bQuantizerRatio);
    m_BVop.m_Offset.SetPos(s.bQuantizerOffset);
    // The top bit means forced. The single boxes are ticked from their bits even when it is clear.
    const bool force = (s.processorFlags & 0x80000000u) != 0;
    dlg::SetChecked(m_Optimization, IDC_XVID_AUTO, !force);
    dlg::SetChecked(m_Optimization, IDC_XVID_FORCE, force);
    for (auto [id, bit] : kProcessorBoxes)
        dlg::SetChecked(m_Optimization, id, (s.processorFlags & bit) != 0);
    // Runs after all ticks are set, because it clears those the profile does not allow. It also
    // ends by showing the range and value of the selected target.
    main.OnProfileChanged();
    m_Optimization.OnRadio();
}

// Starts from the current settings, so fields that no page shows keep their values, and hands
// everything back in a single SetXviD call.
void CXviDSettings::SaveSettings() {
    if (!m_pSettings)
        return;
    media::XviDSettings s = m_pSettings->GetXviD();
    CXVIDMainSettings& main = m_Main;
    // The value field as it shows (held within its range).
    switch (main.SelectedTarget()) {
    case kXviDTargetBitrate:
        // The number shown wins over the one remembered: a stored 20000 that the profile holds to
        // 8000 is saved as 8000.
        main.m_nBitrate = main.m_Value.GetPos();
        break;
    case kXviDTargetSize:
        main.m_nSize = main.m_Value.GetPos();
        break;
    case kXviDTargetQuantizer:
        main.m_nQuant = main.m_Value.GetPos();
        break;
    default:
        break;
    }
    if (const int sel = main.m_cmbProfile.GetCurSel(); sel >= 0)
        s.profileLevel = std::int32_t(main.m_cmbProfile.GetItemData(sel));
    s.twoPass = main.m_cmbEncoding.GetCurSel() == 1 ? 1 : 0;
    // Writes only the fields that belong to the chosen target. In bitrate mode targetSize becomes
    // 0 but targetSize2 is left alone, so the next load still finds the earlier size, while rate
    // control 1 keeps bitrate selected.
    switch (main.SelectedTarget()) {
    case kXviDTargetBitrate:
        s.quantizerTarget = -1;
        s.targetSize = 0;
        s.quantizerSlider = main.m_nQuant;
        s.rateControl = 1;
        // Widened to 64 bits before the multiplication, not after it.
        s.bitrate = std::int64_t(main.m_nBitrate) * 1000;
        break;
    case kXviDTargetSize:
        s.quantizerTarget = -1;
        s.targetSize = std::int64_t(main.m_nSize) * 1024;
        s.quantizerSlider = main.m_nQuant;
        s.rateControl = 3;
        s.targetSize2 = std::int64_t(main.m_nSize) * 1024;
        break;
    case kXviDTargetQuantizer:
        s.quantizerTarget = 0;
        s.targetSize = 0;
        s.quantizerSlider = main.m_nQuant;
        s.rateControl = 2;
        // The inverse of the formula in LoadSettings: 850 gives 100 - 750 * 100 / 3000 = 75.
        s.quality = 100 - double(main.m_nQuant - 100) * 100 / 3000;
        break;
    default:
        break;
    }
    s.quarterPixel = Bool(main, IDC_XVID_QPEL);
    s.adaptiveQuantization = Bool(main, IDC_XVID_LUMIMASK);
    s.chromaOptimizer = Bool(main, IDC_XVID_CHROMAOPT);
    s.grayscale = Bool(main, IDC_XVID_GRAYSCALE);
    s.cartoonMode = Bool(m_Motion, IDC_XVID_CARTOON);
    // A list without a selection reports -1, which is stored as 0.
    s.motionSearch = std::max(0, m_Motion.m_cmbSearch.GetCurSel());
    s.vhqMode = std::max(0, m_Motion.m_cmbVhq.GetCurSel());
    s.frameDropRatio = m_Motion.m_FrameDrop.GetPos();
    s.maxKeyInterval = m_Motion.m_KeyInterval.GetPos();
    s.globalMotion = Bool(m_Motion, IDC_XVID_GMC);
    s.chromaMotion = Bool(m_Motion, IDC_XVID_CHROMAME);
    s.turbo = Bool(m_Motion, IDC_XVID_TURBO);
    s.quantizationType = std::max(0, m_Quant.m_cmbType.GetCurSel());
    // Pointers in the order of m_Limits, so one loop can write all six fields.
    std::int32_t* limits[6] = {&s.minIQuantizer, &s.maxIQuantizer, &s.minPQuantizer,
                               &s.maxPQuantizer, &s.minBQuantizer, &s.maxBQuantizer};
    for (int i = 0; i < 6; ++i)
        *limits[i] = m_Quant.m_Limits[std::size_t(i)].GetPos();
    s.trellis = Bool(m_Quant, IDC_XVID_TRELLIS);
    s.useBVops = Bool(m_BVop, IDC_XVID_BVOPS);
    s.maxBFrames = m_BVop.m_MaxFrames.GetPos();
    s.bQuantizerOffset = m_BVop.m_Offset.GetPos();
    s.bQuantizerRatio = m_BVop.m_Ratio.GetPos();
    // Automatic detection is stored as 0, without any of the ticks. Forced MMX and SSE2 give
    // 0x80000000 + 0x1 + 0x8 = 0x80000009.
    std::uint32_t flags = 0;
    if (dlg::IsChecked(m_Optimization, IDC_XVID_FORCE)) {
        flags = 0x80000000u;
        for (auto [id, bit] : kProcessorBoxes)
            if (dlg::IsChecked(m_Optimization, id))
                flags |= bit;
    }
    s.processorFlags = flags;
    m_pSettings->SetXviD(s);
}

void CXviDSettings::OnOK() {
    // Saved before the dialog ends, as the values are read from its controls.
    SaveSettings();
    EndDialog(wk::IDOK);
}

// The command goes to the settings object at once and does not wait for OK. The pages are then
// filled again, so edits not yet saved are replaced by what the object now holds.
void CXviDSettings::OnRestoreDefaults() {
    if (m_pSettings)
        m_pSettings->Command(media::kXviDRestoreDefaults);
    LoadSettings();
}

} // namespace qc::ui
