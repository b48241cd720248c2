/*
 * Edits a 3 x 4 colour matrix held as twelve integers in thousandths, where slot row * 4 + column
 * names the same coefficient in the sliders, the fields and the objects. A typed or dragged value
 * is copied to its partner control, then all twelve fields are written to the selected object and
 * its edit group, and the pane is told. Undo steps are requested before the write, so the pane
 * still sees the former matrix. While m_bInitialised is false the handlers ignore change messages,
 * which lets the code set controls without feeding back into itself. Templates live in one list,
 * mirrored index by index in the combo box, and a failed save rolls both back.
 */
#include "ui/colorpages/ColorTwistEffectDialog.h"
#include "ui/colorpages/EditGroupColour.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "model/objectbase/BaseEffectsParams.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DpiScale.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/colorpages/CurvePagesCommon.h"
#include "ui/controls/DialogKit.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

// Row by row (blue, green, red), columns blue, green, red input and offset.
constexpr UINT kSliderIds[12] = {2482, 2481, 2480, 2483, 2487, 2486,
                                 2485, 2488, 2492, 2491, 2490, 2493};
// 2249 is not a field, though the message map's range 2246..2258 covers it; IndexOf gives -1 for
// it and OnEditChange returns.
constexpr UINT kEditIds[12] = {2246, 2247, 2248, 2250, 2251, 2252,
                               2253, 2254, 2255, 2256, 2257, 2258};
// The three reset ids must stay consecutive with blue lowest and green highest, because the
// message map catches them as the range kResetBlue..kResetGreen.
enum : UINT {
    kResetRed = 2496,
    kResetGreen = 2497,
    kResetBlue = 2495,
    kNew = 2506,
    kDelete = 2507,
    kReplace = 2508,
    kGroupBlue = 2484,
    kGroupGreen = 2489,
    kGroupRed = 2494,
    kTemplates = 2505,
    kTemplatesLabel = 2509,
};
// Indexed by matrix row (blue, green, red), unlike the button order used in OnInitDialog.
constexpr UINT kGroupIds[3] = {kGroupBlue, kGroupGreen, kGroupRed};
constexpr UINT kResetIds[3] = {kResetBlue, kResetGreen, kResetRed};
const char* const kGroupCaptions[3] = {"Blue component", "Green component", "Red component"};
const char* const kColumnCaptions[4] = {"B", "G", "R", "Offset"};
// One horizontal resize share per matrix row; the row's group box, sliders, fields and reset
// button all take the same one, so they keep together.
constexpr double kGroupShift[3] = {0.35, 0.67, 0.98};
// Slider limits in thousandths: 3000 is a factor of 3.0 and 255000 an offset of 255.0.
constexpr int kCoefficientRange = 3000, kOffsetRange = 255000;
constexpr const char* kUndoChange = "Undo change effect parameter";
constexpr const char* kUndoReset = "Undo color coefficients reset";

// Channels in the order red, green, blue, the reverse of the matrix rows.
struct Ramp {
    BYTE middle[3], top[3];
};
constexpr Ramp kRamps[4] = {
    {{0, 0, 160}, {0, 213, 255}},       // blue input
    {{0, 132, 0}, {0, 209, 125}},       // green input
    {{160, 0, 0}, {255, 0, 55}},        // red input
    {{160, 160, 160}, {255, 255, 255}}, // offset
};

// The backend's clock comes first, so the pause between edits follows a simulated clock where the
// backend has one; the steady clock serves when no application or backend exists.
std::uint64_t NowMs() {
    if (wk::App* app = wk::App::Get(); app && app->GetBackend())
        return app->GetBackend()->NowMs();
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

int IndexOf(const UINT (&ids)[12], UINT id) {
    for (int i = 0; i < 12; ++i)
        if (ids[i] == id)
            return i;
    return -1;
}

// Writes the coefficients back unchanged, so that AreColorCoeffsChanged, asked right after in
// OnResetRow, answers for the current values.
void RecomputeInUse(CBaseEffectsParams& p) {
    p.SetColorCoeffs(p.GetColorCoeffs());
}

// Writes the matrix into the base colour parameters of each object that has them.
void WriteCoeffs(const std::vector<CBaseObject*>& objects, const CBaseEffectsParams::Coeffs& c) {
    for (CBaseObject* o : objects)
        if (CBaseEffectsParams* params = o->GetBaseEffectsParams()) {
            // The reference is held until the notifications below have run. They come after the
            // write, so whoever reacts to them reads the new matrix.
            ObjectRef hold(o);
            params->SetColorCoeffs(c);
            o->InvalidateCache();
            o->InvalidateFollowingSiblings();
            o->NotifyParentChanged();
        }
}

// The flat slot r * 4 + k becomes row r, column k: slot 11 goes to matrix[2][3], the red offset.
// OnTemplateChange does the reverse.
void CopyMatrix(const CBaseEffectsParams::Coeffs& c, settings::structTwistTemplate& t) {
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            t.matrix[std::size_t(r)][std::size_t(k)] = c[std::size_t(r * 4 + k)];
}

// The three groups stand side by side, 132 units apart: x is 3, 135 and 267, and the last box ends
// at 397 of the 400 units.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_COLOR_TWIST;
    t.size = SIZE{400, 184};
    t.style = wk::WS_CHILD;
    t.items.push_back(dlg::Label(kTemplatesLabel, ColorPageText("Templates:"), RECT{4, 5, 44, 13}));
    // The drop-down style leaves the text editable, which is how the user names a template. It
    // asks for no sorting, so entries keep the order of the list.
    t.items.push_back(
        dlg::Item(kTemplates, wk::kComboBoxClass, RECT{46, 3, 250, 15}, wk::CBS_DROPDOWN));
    t.items.push_back(dlg::Button(kNew, ColorPageText("New"), RECT{254, 2, 294, 15}));
    t.items.push_back(dlg::Button(kReplace, ColorPageText("Replace"), RECT{298, 2, 338, 15}));
    t.items.push_back(dlg::Button(kDelete, ColorPageText("Delete"), RECT{342, 2, 382, 15}));
    for (int row = 0; row < 3; ++row) {
        const int x = 3 + 132 * row;
        t.items.push_back(
            dlg::Button(kResetIds[row], ColorPageText("Reset"), RECT{x + 113, 17, x + 127, 31}));
        for (int c = 0; c < 4; ++c) {
            const int cx = x + 5 + 30 * c;
            t.items.push_back(
                dlg::Label(0xFFFF, ColorPageText(kColumnCaptions[c]), RECT{cx, 33, cx + 29, 41}));
            // An empty label only holds the place; OnInitDialog subclasses its window into the
            // slider.
            t.items.push_back(
                dlg::Label(kSliderIds[row * 4 + c], "", RECT{cx + 7, 43, cx + 21, 162}));
            t.items.push_back(dlg::EditBox(kEditIds[row * 4 + c], RECT{cx, 166, cx + 29, 176}));
        }
    }
    // The group boxes last: below the controls they frame.
    for (int row = 0; row < 3; ++row) {
        const int x = 3 + 132 * row;
        t.items.push_back(dlg::Group(kGroupIds[row], ColorPageText(kGroupCaptions[row]),
                                     RECT{x, 19, x + 130, 182}));
    }
    return t;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CColorTwistEffectDialog, wk::Page)
WK_ON_CONTROL_RANGE(wk::EN_CHANGE, 2246, 2258, OnEditChange)
WK_ON_MESSAGE(WM_SLIDER_DRAGBEGIN, OnSliderDragBegin)
WK_ON_MESSAGE(WM_SLIDER_DRAGEND, OnSliderDragEnd)
WK_ON_MESSAGE(WM_SLIDER_CHANGED, OnSliderChanged)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, kResetBlue, kResetGreen, OnResetRow)
WK_ON_CONTROL(wk::CBN_SELCHANGE, kTemplates, OnTemplateChange)
WK_ON_BN_CLICKED(kNew, OnNew)
WK_ON_BN_CLICKED(kReplace, OnReplace)
WK_ON_BN_CLICKED(kDelete, OnDelete)
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

CColorTwistEffectDialog::CColorTwistEffectDialog() : wk::Page(IDD_COLOR_TWIST) {
    dlg::EnsureTemplate(IDD_COLOR_TWIST, MakeTemplate);
}

CColorTwistEffectDialog::~CColorTwistEffectDialog() = default;

// The list is not owned and must outlive its use here. Call this before the page is created, since
// OnInitDialog fills the combo box from the list and a later call does not refill it.
void CColorTwistEffectDialog::SetTemplates(Templates* list, std::function<bool()> save) {
    m_pTemplates = list;
    m_SaveTemplates = std::move(save);
}

// Asked anew at each use: the list given to SetTemplates wins, then the application settings, then
// an own list for a page that has neither.
CColorTwistEffectDialog::Templates& CColorTwistEffectDialog::List() {
    if (m_pTemplates)
        return *m_pTemplates;
    if (settings::CAppSettings* app = settings::GetAppSettingsPointer())
        return app->m_TwistTemplates;
    return m_OwnTemplates;
}

// An empty name selects the plain message, any other name the formatted one.
INT_PTR CColorTwistEffectDialog::ShowMessage(UINT id, DWORD flags, const std::string& name) {
    if (m_ShowMessage)
        return m_ShowMessage(id, flags, name);
    if (name.empty())
        return MessageBoxId(id, flags, GetMainWindowOr(this));
    return MessageBoxIdFormat(id, flags, GetMainWindowOr(this), name.c_str());
}

// The picture is one pixel wide and made again only when its size differs. The lower half runs
// from black to the middle colour, the upper half from there to the top colour. At height 100 both
// halves have 50 rows: step 25 gives half the middle colour, step 50 the middle itself and step 99
// the full top colour.
void CColorTwistEffectDialog::PaintTwistSliderBackground(gfx::Image& picture, int column,
                                                         int height, bool disabled) {
    height = std::max(height, 1);
    if ((picture.IsNull() || picture.Height() != height || picture.Width() != 1) &&
        !picture.Create(1, height))
        return;
    const Ramp& ramp = kRamps[std::clamp(column, 0, 3)];
    const int lower = height / 2, upper = height - lower;
    for (int i = 0; i < height; ++i) {
        double c[3];
        for (int k = 0; k < 3; ++k) {
            // Dividing by upper - 1 makes the last row reach the top colour exactly; the max keeps
            // the divisor at 1 when the upper part is a single row.
            if (i < lower)
                c[k] = lower > 0 ? ramp.middle[k] * double(i) / lower : ramp.middle[k];
            else
                c[k] = ramp.middle[k] +
                       (ramp.top[k] - ramp.middle[k]) * double(i - lower) / std::max(1, upper - 1);
            if (disabled)
                c[k] /= 2;
        }
        // The channels stay within 0..255, so the truncated values fit their bytes without
        // spilling into the next one.
        const std::uint32_t argb = 0xFF000000u | (std::uint32_t(int(c[0])) << 16) |
                                   (std::uint32_t(int(c[1])) << 8) | std::uint32_t(int(c[2]));
        picture.SetPixel(0, height - 1 - i, argb); // from the bottom row upwards
    }
}

// m_bInitialised stays false until the end, so changes raised by setting up the controls neither
// write to an object nor request undo steps.
BOOL CColorTwistEffectDialog::OnInitDialog() {
    wk::Page::OnInitDialog();
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    for (int i = 0; i < 12; ++i) {
        const int column = i % 4, row = i / 4;
        const bool offset = column == 3;
        CSliderBackgroundCtrlVertTop& s = m_Sliders[std::size_t(i)];
        s.SetVertical(true);
        s.SubclassWindow(GetDlgItemHwnd(kSliderIds[i]));
        const int range = offset ? kOffsetRange : kCoefficientRange;
        s.SetRange(-range, range);
        s.SetPos(0);
        s.SetThumbSize(1);
        s.SetDeferredDrag(false);
        s.SetAutoDragFactor(false);
        s.SetDragFactor(1.0 / wk::ScaleY(2));
        s.SetThumbColor(200, 200, 230);
        s.SetThumbHotColor(230, 230, 255);
        s.SetThumbBorderColor(50, 50, 100);
        // The identity matrix: 1000 where column equals row, that is slots 0, 5 and 10, and 0
        // elsewhere, offsets included.
        s.SetPos(!offset && column == row ? 1000 : 0);
        CSlideredSpinEdit& e = m_Edits[std::size_t(i)];
        e.m_bSpinShown = false;
        e.SubclassWithSpin(GetDlgItemHwnd(kEditIds[i]), 0);
        // With the scale of 1000 the text 1.1 is position 1100, the unit the coefficients use.
        e.SetScale(1000, 100);
        // Every field takes the wide range, also for the factors whose sliders end at 3000. The
        // field therefore holds the true value and the slider may stop short of it.
        e.SetRange(-255000, 255000);
        gfx::Font small = GetFont();
        small.height = int(std::lround(small.height * 0.8));
        e.SetFont(small);
        e.SetPos(!offset && column == row ? 1000 : 0);
        const double shift = kGroupShift[row];
        SetResize(kSliderIds[i], shift, 0, shift, 1);
        SetResize(kEditIds[i], shift, 1, shift, 1);
    }
    // Needs the sliders subclassed above, as the pictures are painted into their background
    // images.
    RebuildPictures(true);
    for (int row = 0; row < 3; ++row) {
        const double shift = kGroupShift[row];
        SetResize(kGroupIds[row], shift, 0, shift, 1);
        SetResize(kResetIds[row], shift, 0, shift, 0);
    }
    // The order matters: places 0..2 are the resets, which get an icon below, and 3..5 the
    // template buttons. EnableTwistControls switches the two halves separately by these places.
    const UINT buttonIds[6] = {kResetRed, kResetGreen, kResetBlue, kNew, kDelete, kReplace};
    for (int i = 0; i < 6; ++i) {
        wk::DDX dx(this, false);
        wk::DDX_Control(&dx, buttonIds[i], m_Buttons[std::size_t(i)]);
        if (i < 3) {
            m_Buttons[std::size_t(i)].SetSvgIcon(SIZE{0, 0}, "RESET" + suffix);
            m_Buttons[std::size_t(i)].SetFlatStyle(TRUE);
            MoveCaptionToTooltip(&m_Buttons[std::size_t(i)]);
        }
    }
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kTemplates, m_TemplatesBox);
    SetResize(kTemplatesLabel, 0.35, 0, 0.35, 0);
    SetResize(kTemplates, 0.35, 0, 0.67, 0);
    for (UINT id : {UINT(kNew), UINT(kReplace), UINT(kDelete)})
        SetResize(id, 0.67, 0, 0.67, 0);
    // Added in list order, because the selected index of the box is used directly as an index into
    // the list.
    for (const settings::structTwistTemplate& t : List())
        m_TemplatesBox.AddString(t.name);
    m_bInitialised = true;
    return TRUE;
}

// The height of the first slider serves for all twelve, which share one layout. If that slider has
// no window yet, the rectangle stays empty and the height becomes 2.
void CColorTwistEffectDialog::RebuildPictures(bool force) {
    RECT r{};
    if (wk::Wnd* s = GetDlgItem(kSliderIds[0]))
        s->GetClientRect(&r);
    const int h = std::max<int>(2, r.bottom - r.top);
    for (int i = 0; i < 12; ++i) {
        gfx::Image& picture = m_Sliders[std::size_t(i)].GetBackgroundImage();
        // Made again at a new height; repainted in any case, as the enabled state may differ.
        if (force || picture.Height() != h || !picture.IsNull())
            PaintTwistSliderBackground(picture, i % 4, h, !m_bEnabled);
        if (m_Sliders[std::size_t(i)].GetSafeHwnd())
            m_Sliders[std::size_t(i)].Invalidate(FALSE);
    }
}

void CColorTwistEffectDialog::OnSize(UINT type, int cx, int cy) {
    wk::Page::OnSize(type, cx, cy);
    // Size messages can come before OnInitDialog has set up the sliders; those are left to its own
    // call of RebuildPictures.
    if (m_bInitialised)
        RebuildPictures(false);
}

// The address of the local pointer travels as the signal's double* argument, and the pane writes
// the object through it. Without a signal, or when nobody answers, the result is null.
CBaseObject* CColorTwistEffectDialog::SelectedObject() {
    CBaseObject* object = nullptr;
    if (m_pSignal)
        (*m_pSignal)(reinterpret_cast<double*>(&object), kPaneGetObject);
    return object;
}

// Members of the group may lack base colour parameters, so those who walk this list test each
// object.
std::vector<CBaseObject*> CColorTwistEffectDialog::Targets(CBaseObject* object) {
    return ObjectAndGroup(object);
}

// The caption travels as a double* and must only be read as a string at the other end. Call this
// before changing any object, or the undo step would record the new state.
void CColorTwistEffectDialog::RequestUndo(const char* caption) {
    if (m_pSignal)
        (*m_pSignal)(reinterpret_cast<double*>(const_cast<char*>(caption)), kPaneUndoStep);
}

// Call this after the objects are written, since the receivers are told to refresh from them.
void CColorTwistEffectDialog::NotifyChanged() {
    if (!m_pSignal)
        return;
    (*m_pSignal)(nullptr, kPaneTwistChanged);
    // Here the double* argument points to a real double, unlike in the object and undo requests.
    double bits = 2; // the pane's marker bit of this page
    (*m_pSignal)(&bits, kPaneRefreshPage);
}

// Reads the fields and not the sliders, because a slider stops at its range: 10.0 in a field is
// written as 10000 while the slider shows 3000. All twelve values go to every target, so a group
// member loses any matrix of its own.
void CColorTwistEffectDialog::ApplyEditsToObjects() {
    CBaseEffectsParams::Coeffs coeffs{};
    for (int i = 0; i < 12; ++i)
        coeffs[std::size_t(i)] = m_Edits[std::size_t(i)].GetPos();
    WriteCoeffs(Targets(SelectedObject()), coeffs);
}

// With no object, no base parameters or no window the controls keep what they show.
void CColorTwistEffectDialog::LoadTwistFromObject() {
    CBaseObject* object = SelectedObject();
    const CBaseEffectsParams* params = object ? object->GetBaseEffectsParams() : nullptr;
    if (!params || !GetSafeHwnd())
        return;
    const bool saved = m_bInitialised;
    // Keeps the field changes below from being taken for typing. The former flag is put back
    // instead of true, so a caller that had already cleared it stays protected.
    m_bInitialised = false;
    for (int i = 0; i < 12; ++i) {
        const int v = params->GetColorCoeffs()[std::size_t(i)];
        m_Edits[std::size_t(i)].SetPos(v);
        m_Sliders[std::size_t(i)].SetPos(v);
        m_Sliders[std::size_t(i)].Invalidate(FALSE);
    }
    m_bInitialised = saved;
}

// Without withTemplateButtons the New, Delete and Replace buttons keep their present state.
void CColorTwistEffectDialog::EnableTwistControls(bool enable, bool withTemplateButtons) {
    if (!GetSafeHwnd())
        return;
    for (int i = 0; i < 12; ++i) {
        m_Edits[std::size_t(i)].EnableWindow(enable);
        m_Sliders[std::size_t(i)].EnableWindow(enable);
    }
    for (int i = 0; i < 3; ++i)
        m_Buttons[std::size_t(i)].EnableWindow(enable);
    m_TemplatesBox.EnableWindow(enable);
    if (withTemplateButtons)
        for (int i = 3; i < 6; ++i)
            m_Buttons[std::size_t(i)].EnableWindow(enable);
    // The slider pictures are darker when disabled, so they are repainted on a change of state.
    // The flag must be set first, as RebuildPictures reads it.
    if (enable != m_bEnabled) {
        m_bEnabled = enable;
        RebuildPictures(true);
    }
}

void CColorTwistEffectDialog::OnEditChange(UINT id) {
    if (!m_bInitialised)
        return;
    const int i = IndexOf(kEditIds, id);
    if (i < 0)
        return;
    CSliderBackgroundCtrlVertTop& s = m_Sliders[std::size_t(i)];
    // The slider follows the field as far as its range allows.
    s.SetPos(m_Edits[std::size_t(i)].GetPos());
    s.Invalidate(FALSE);
    const std::uint64_t now = NowMs();
    // A new undo step starts with another field or after a pause of more than 500 ms. Edits of one
    // field at 0, 200 and 701 ms make two steps: 200 is within the pause, while 701 - 200 = 501 is
    // beyond it. The starting id 0 matches no field, so the first edit always makes a step.
    if (int(id) != m_nLastEditedId || now - m_nLastEditTime > 500) {
        RequestUndo(kUndoChange);
        m_nLastEditedId = int(id);
    }
    // Set at every edit, so steady typing keeps extending the same step however long it lasts.
    m_nLastEditTime = now;
    ApplyEditsToObjects();
    NotifyChanged();
}

// Only arms the undo step; OnSliderChanged requests it when the first change arrives, so a press
// without movement leaves none.
LRESULT CColorTwistEffectDialog::OnSliderDragBegin(WPARAM, LPARAM) {
    m_bSliderDragArmed = true;
    return 0;
}

LRESULT CColorTwistEffectDialog::OnSliderDragEnd(WPARAM, LPARAM) {
    m_bSliderDragArmed = false;
    return 0;
}

LRESULT CColorTwistEffectDialog::OnSliderChanged(WPARAM w, LPARAM) {
    if (!m_bInitialised)
        return 0;
    // The sender passes its window handle, from which the slot is found.
    int i = -1;
    for (int k = 0; k < 12; ++k)
        if (m_Sliders[std::size_t(k)].m_hWnd == wk::HWND(w))
            i = k;
    if (i < 0)
        return 0;
    // Setting the field would otherwise run OnEditChange, with a second write and its own undo
    // step.
    m_bInitialised = false;
    m_Edits[std::size_t(i)].SetPos(m_Sliders[std::size_t(i)].GetPos());
    // The first change of a drag requests the undo step and disarms the flag, so the whole drag is
    // undone at once.
    if (m_bSliderDragArmed) {
        RequestUndo(kUndoChange);
        m_bSliderDragArmed = false;
    }
    ApplyEditsToObjects();
    NotifyChanged();
    // Plain true is right here, as the function returns at the top when the flag is false.
    m_bInitialised = true;
    return 0;
}

// Runs over the targets twice: first to learn whether anything differs, then to write, so that the
// undo request falls between the two. The question concerns the whole matrix, not just the row.
void CColorTwistEffectDialog::OnResetRow(UINT id) {
    CBaseObject* object = SelectedObject();
    if (!object)
        return;
    const int row = id == kResetBlue ? 0 : id == kResetGreen ? 1 : 2;
    bool any = false;
    for (CBaseObject* o : Targets(object))
        if (CBaseEffectsParams* p = o->GetBaseEffectsParams()) {
            RecomputeInUse(*p);
            any |= p->AreColorCoeffsChanged();
        }
    if (!any)
        return;
    RequestUndo(kUndoReset);
    for (CBaseObject* o : Targets(object))
        if (CBaseEffectsParams* p = o->GetBaseEffectsParams()) {
            // Starts from the object's own matrix, so the other two rows of each group member
            // survive. Resetting the green row sets slots 4..7 to 0, 1000, 0, 0.
            CBaseEffectsParams::Coeffs c = p->GetColorCoeffs();
            for (int k = 0; k < 4; ++k)
                c[std::size_t(row * 4 + k)] = k == row ? 1000 : 0;
            WriteCoeffs({o}, c);
        }
    LoadTwistFromObject();
    NotifyChanged();
}

// Writes the chosen matrix to all targets without requesting an undo step. A selection of -1 or
// past the end of the list, or no object, changes no matrix.
void CColorTwistEffectDialog::OnTemplateChange() {
    const bool saved = m_bInitialised;
    m_bInitialised = false;
    // Remembered apart from the box, because OnReplace needs the chosen entry after another name
    // has been typed over it.
    m_nSelectedTemplate = m_TemplatesBox.GetCurSel();
    CBaseObject* object = SelectedObject();
    const Templates& list = List();
    if (object && m_nSelectedTemplate >= 0 && m_nSelectedTemplate < int(list.size())) {
        const settings::structTwistTemplate& t = list[std::size_t(m_nSelectedTemplate)];
        CBaseEffectsParams::Coeffs c{};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k)
                c[std::size_t(r * 4 + k)] = t.matrix[std::size_t(r)][std::size_t(k)];
        WriteCoeffs(Targets(object), c);
        m_bInitialised = saved;
        LoadTwistFromObject();
        m_bInitialised = false;
        NotifyChanged();
    }
    m_bInitialised = saved;
    EnableTwistControls(object != nullptr, false);
}

// Trims both ends, so " Warm " gives "Warm" and blanks alone give an empty name. The unsigned char
// parameter is needed because isspace is undefined for negative values.
std::string CColorTwistEffectDialog::TemplateName() {
    std::string name = m_TemplatesBox.GetWindowText();
    const auto notSpace = [](unsigned char ch) { return !std::isspace(ch); };
    name.erase(name.begin(), std::find_if(name.begin(), name.end(), notSpace));
    name.erase(std::find_if(name.rbegin(), name.rend(), notSpace).base(), name.end());
    return name;
}

// Call this after changing the list, with a copy taken before the change. The injected function
// decides when there is one; otherwise the settings are saved, where 0 means success. With
// neither, saving counts as failed.
bool CColorTwistEffectDialog::SaveTemplates(const Templates& previous) {
    const bool ok = m_SaveTemplates ? m_SaveTemplates()
                    : settings::GetAppSettingsPointer()
                        ? settings::GetAppSettingsPointer()->SaveTwistTemplates() == 0
                        : false;
    if (ok)
        return true;
    // The file keeps the former list; so do the page and the settings.
    const std::string name = TemplateName();
    // The assignment replaces the elements, so references to single templates are invalid after a
    // failed save; a reference to the list itself still holds.
    List() = previous;
    m_TemplatesBox.ResetContent();
    for (const settings::structTwistTemplate& t : List())
        m_TemplatesBox.AddString(t.name);
    m_nSelectedTemplate = -1;
    // The typed name was read before the box was emptied and is put back, so the user can try
    // again.
    m_TemplatesBox.SetWindowText(name);
    ShowMessage(24105, wk::MB_ICONERROR | wk::MB_OK, name);
    return false;
}

// A missing object or missing parameters end silently and leave the name untouched; only an empty
// name shows a message.
CBaseObject* CColorTwistEffectDialog::TemplateSource(std::string& name) {
    CBaseObject* object = SelectedObject();
    if (!object || !object->GetBaseEffectsParams())
        return nullptr;
    name = TemplateName();
    if (name.empty()) {
        ShowMessage(24079, wk::MB_ICONERROR | wk::MB_OK, "");
        return nullptr;
    }
    return object;
}

void CColorTwistEffectDialog::OnNew() {
    std::string name;
    CBaseObject* object = TemplateSource(name);
    if (!object)
        return;
    Templates& list = List();
    // The comparison is exact, case included, against the trimmed name.
    const auto found =
        std::find_if(list.begin(), list.end(),
                     [&](const settings::structTwistTemplate& t) { return t.name == name; });
    if (found == list.end()) {
        const Templates previous = list;
        settings::structTwistTemplate t;
        t.name = name;
        CopyMatrix(object->GetBaseEffectsParams()->GetColorCoeffs(), t);
        list.push_back(t);
        // The box was as long as the list before, so the new entry gets the same index in both.
        const int index = m_TemplatesBox.AddString(name);
        m_TemplatesBox.SetCurSel(index);
        m_nSelectedTemplate = index;
        EnableTwistControls(true, false);
        // The result needs no check: on failure the list, the box and the selection have already
        // been put back.
        SaveTemplates(previous);
        return;
    }
    if (ShowMessage(24078, wk::MB_ICONWARNING | wk::MB_YESNO, "") != wk::IDYES)
        return;
    // OnReplace works on this index, so it must be set before the call. It reads the name from the
    // box again.
    m_nSelectedTemplate = int(found - list.begin());
    EnableTwistControls(true, false);
    OnReplace();
}

// Stores the current matrix under the typed name in the remembered entry, so it also renames: with
// "Warm" chosen and "Cool" typed, that entry becomes "Cool".
void CColorTwistEffectDialog::OnReplace() {
    std::string name;
    CBaseObject* object = TemplateSource(name);
    if (!object)
        return;
    Templates& list = List();
    if (m_nSelectedTemplate < 0 || m_nSelectedTemplate >= int(list.size()))
        return;
    const Templates previous = list;
    const int index = m_nSelectedTemplate;
    // Taken out and inserted at the same index, which changes the text while the box stays in step
    // with the list.
    m_TemplatesBox.DeleteString(index);
    m_TemplatesBox.InsertString(index, name);
    settings::structTwistTemplate& t = list[std::size_t(index)];
    t.name = name;
    CopyMatrix(object->GetBaseEffectsParams()->GetColorCoeffs(), t);
    // Removing the string dropped the box's selection, so it is set again; after a failed save it
    // stays at none.
    if (SaveTemplates(previous)) {
        m_TemplatesBox.SetCurSel(index);
        m_nSelectedTemplate = index;
    }
}

void CColorTwistEffectDialog::OnDelete() {
    CBaseObject* object = SelectedObject();
    // Takes the box's present selection, not the remembered one, so a name merely typed in deletes
    // nothing.
    const int index = m_TemplatesBox.GetCurSel();
    Templates& list = List();
    if (!object || index < 0 || index >= int(list.size()))
        return;
    if (ShowMessage(24080, wk::MB_ICONWARNING | wk::MB_YESNO, m_TemplatesBox.GetLBText(index)) !=
        wk::IDYES)
        return;
    const Templates previous = list;
    m_TemplatesBox.DeleteString(index);
    list.erase(list.begin() + index);
    m_TemplatesBox.SetWindowText("");
    // The later entries have moved down by one, so the old index would now mean another template.
    m_nSelectedTemplate = -1;
    EnableTwistControls(true, false);
    SaveTemplates(previous);
}

} // namespace qc::ui
