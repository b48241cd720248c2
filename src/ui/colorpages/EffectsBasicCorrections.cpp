/*
 * Edits an object's basic colour levels, rotation and flips on a page and applies the changes to
 * its edit group too. SetObject picks the object, decides which controls it may use and loads
 * them. From then on the input handlers push an undo snapshot before they write to Targets(), then
 * call the redraw callback and, for colour levels, the grading pane's callback. While m_nUpdating
 * is above zero the page is writing to its own controls, and the edit change handlers do nothing.
 * The undo flags join a run of changes, such as one slider drag, into a single undo step.
 */
#include "ui/colorpages/EffectsBasicCorrections.h"

#include <algorithm>

#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/UndoItem.h"
#include "objects/sprite/SpriteObject.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/colorpages/CurvePagesCommon.h"
#include "ui/controls/DialogKit.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

enum : UINT {
    kAngleEdit = 2246,
    kRotateRight = 2271,
    kRotateLeft = 2270,
    kResetAngle = 2266,
    kMoveToGrading = 1271,
    kVFlip = 2020,
    kHFlip = 2240,
    kLutCombo = 2249,
    kBrowse = 2253,
    kInterpolation = 2254,
    kSeparator = 2374,
    kLutLabel = 2375,
};

// One level row: the ids of its three controls, the integer limits, the value that Reset restores,
// and the key under which the level is stored.
struct RowSpec {
    const char* caption;
    UINT slider, edit, reset;
    int lo, hi, neutral;
    const char* key;
};
// The position in this table is the row number used across the page, so the row constants below
// must follow any reordering. New ids must also fall inside the numeric ranges of the message map.
// Saturation is the one row whose neutral value is not 0: it rests at 100.
constexpr RowSpec kRowSpecs[CEffectsBasicCorrections::kRowCount] = {
    {"Brightness", 2316, 2358, 2259, -255, 255, 0, "BrightnessLevel"},
    {"Contrast", 2317, 2359, 2260, -100, 100, 0, "ContrastLevel"},
    {"Gamma", 2318, 2360, 2261, -100, 100, 0, "GammaLevel"},
    {"Red", 2324, 2364, 2262, -255, 255, 0, "RedLevel"},
    {"Green", 2325, 2365, 2263, -255, 255, 0, "GreenLevel"},
    {"Blue", 2326, 2367, 2264, -255, 255, 0, "BlueLevel"},
    {"Temperature", 2321, 2369, 2267, -255, 255, 0, "TemperatureLevel"},
    {"Tint", 2328, 2372, 2272, -10000, 10000, 0, "TintLevel"},
    {"Saturation", 2327, 2368, 2265, 0, 1000, 100, "SaturationLevel"},
    {"Sharpen", 2322, 2370, 2268, 0, 100, 0, "SharpenLevel"},
    {"Blur", 2323, 2371, 2269, 0, 254, 0, "BlurLevel"},
};
constexpr int kTintRow = 7;
constexpr int kSharpenRow = 9;
constexpr int kBlurRow = 10;

// Row i starts at 32 + 11 * i, so Blur, row 10, starts at 142.
constexpr int kRowTop = 32;
constexpr int kRowStep = 11;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_BASIC_CORRECTIONS;
    // The 18 units under the rows hold a gap of 2, the 12-unit move button and a margin of 4.
    t.size = SIZE{128, kRowTop + kRowStep * CEffectsBasicCorrections::kRowCount + 18};
    t.style = wk::WS_CHILD;
    t.items.push_back(dlg::Label(0xFFFF, ColorPageText("Angle"), RECT{4, 4, 26, 13}));
    t.items.push_back(dlg::EditBox(kAngleEdit, RECT{27, 2, 72, 12}));
    t.items.push_back(dlg::Button(kRotateLeft, ColorPageText("Rotate 90 degrees counterclockwise"),
                                  RECT{76, 1, 88, 13}));
    t.items.push_back(dlg::Button(kRotateRight, ColorPageText("Rotate 90 degrees clockwise"),
                                  RECT{89, 1, 101, 13}));
    t.items.push_back(
        dlg::Button(kResetAngle, ColorPageText("Reset angle"), RECT{114, 1, 126, 13}));
    t.items.push_back(dlg::Check(kVFlip, ColorPageText("Vertical flip"), RECT{4, 16, 60, 26}));
    t.items.push_back(dlg::Check(kHFlip, ColorPageText("Horizontal flip"), RECT{62, 16, 126, 26}));
    t.items.push_back(dlg::Label(kSeparator, "", RECT{4, 29, 124, 30}));
    for (int i = 0; i < CEffectsBasicCorrections::kRowCount; ++i) {
        const RowSpec& s = kRowSpecs[i];
        const int y = kRowTop + kRowStep * i;
        t.items.push_back(dlg::Label(0xFFFF, ColorPageText(s.caption), RECT{4, y + 1, 47, y + 10}));
        // The slider begins as an empty label; OnInitDialog subclasses that window by its id.
        t.items.push_back(dlg::Label(s.slider, "", RECT{47, y, 73, y + 10}));
        t.items.push_back(dlg::EditBox(s.edit, RECT{74, y, 112, y + 10}));
        t.items.push_back(
            dlg::Button(s.reset, ColorPageText("Reset"), RECT{114, y - 1, 126, y + 11}));
    }
    const int bottom = kRowTop + kRowStep * CEffectsBasicCorrections::kRowCount + 2;
    // The LUT row stays hidden; the move button takes its place.
    t.items.push_back(
        dlg::Label(kLutLabel, ColorPageText("LUT"), RECT{4, bottom + 2, 30, bottom + 11}));
    // The height of a drop-down combo includes its opened list, hence 60 units in a row 12 units
    // high.
    t.items.push_back(dlg::Item(kLutCombo, wk::kComboBoxClass, RECT{27, bottom, 90, bottom + 60},
                                wk::CBS_DROPDOWNLIST));
    t.items.push_back(dlg::Button(kBrowse, ColorPageText("Import LUT files"),
                                  RECT{92, bottom, 104, bottom + 12}));
    t.items.push_back(dlg::Button(kInterpolation, "v", RECT{106, bottom, 118, bottom + 12}));
    t.items.push_back(dlg::Button(kMoveToGrading,
                                  ColorPageText("Move to separate color grading effect"),
                                  RECT{4, bottom, 124, bottom + 12}));
    return t;
}

// Wider than a test for parameters alone: an object of the colour grading class passes even when
// it has none of its own.
bool HasColorGradingSettings(const CBaseObject* object) {
    return object && (object->GetBaseEffectsParams() != nullptr ||
                      object->GetClassId() == kClassColorGrading);
}

// A sprite that draws its children through a picture of its own.
bool SpriteWithOwnImage(const CBaseObject* object) {
    if (!object || object->GetClassId() != kClassSprite)
        return false;
    const auto* sprite = dynamic_cast<const CSpriteObject*>(object);
    return sprite && !sprite->DrawsChildrenDirectly();
}

// A reader of the object's levels without the shared default record's writes.
int StoredLevel(const CBaseObject* object, const char* key) {
    // An object without its own parameters yields the default record's level. The object must not
    // be null.
    return object->GetBaseEffectsParamsOrDefault().GetLevel(key);
}

} // namespace

// The reset buttons need three ranges because 2266, 2270 and 2271 inside their span belong to the
// angle buttons. The edit range also covers ids without a row, such as 2366; RowOfId answers -1
// for those and the handlers return.
WK_BEGIN_MESSAGE_MAP(CEffectsBasicCorrections, wk::Page)
WK_ON_WM_HSCROLL()
WK_ON_CONTROL_RANGE(wk::EN_CHANGE, 2358, 2372, OnRowEditChange)
WK_ON_CONTROL_RANGE(wk::EN_SETFOCUS, 2358, 2372, OnRowEditFocus)
WK_ON_CONTROL_RANGE(wk::EN_KILLFOCUS, 2358, 2372, OnRowEditKillFocus)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2259, 2265, OnRowReset)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2267, 2269, OnRowReset)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2272, 2272, OnRowReset)
WK_ON_EN_CHANGE(kAngleEdit, OnAngleChange)
WK_ON_CONTROL(wk::EN_SETFOCUS, kAngleEdit, OnAngleFocus)
WK_ON_EN_KILLFOCUS(kAngleEdit, OnAngleFocus)
WK_ON_BN_CLICKED(kRotateLeft, OnRotateLeft)
WK_ON_BN_CLICKED(kRotateRight, OnRotateRight)
WK_ON_BN_CLICKED(kResetAngle, OnResetAngle)
WK_ON_BN_CLICKED(kVFlip, OnVFlip)
WK_ON_BN_CLICKED(kHFlip, OnHFlip)
WK_ON_BN_CLICKED(kMoveToGrading, OnMoveToGrading)
WK_ON_CONTROL(wk::CBN_SELCHANGE, kLutCombo, OnLutChange)
WK_ON_BN_CLICKED(kInterpolation, OnInterpolationButton)
WK_ON_MESSAGE(wk::WM_CTLCOLORSTATIC, OnCtlColorStatic)
WK_END_MESSAGE_MAP()

LRESULT CEffectsBasicCorrections::OnCtlColorStatic(WPARAM w, LPARAM l) {
    return AnswerSliderGround(*this, w, l);
}

CEffectsBasicCorrections::CEffectsBasicCorrections() : wk::Page(IDD_BASIC_CORRECTIONS) {
    // The base class received only the template's id, so the template has to be registered before
    // the page's window is created.
    dlg::EnsureTemplate(IDD_BASIC_CORRECTIONS, MakeTemplate);
    for (int i = 0; i < kRowCount; ++i) {
        m_Rows[std::size_t(i)].neutral = kRowSpecs[i].neutral;
        m_Rows[std::size_t(i)].key = kRowSpecs[i].key;
    }
    // The LUT choice as on the LUT page, with this page's object, undo steps and redraw.
    CLutChooser::Host& host = m_Chooser.GetHost();
    // The callbacks read m_pObject when they are called, so the chooser follows SetObject without
    // being set up again.
    host.object = [this] { return m_pObject.Get(); };
    host.pushUndo = [this](const char* caption) { PushUndo(caption); };
    // A LUT change has its own callback to the grading pane, apart from NotifyGradingPane, which
    // reports level changes.
    host.lutChanged = [this](CBaseObject* object) {
        if (m_GradingPaneLutChanged)
            m_GradingPaneLutChanged(object);
        Redraw();
    };
    host.redraw = [this](CBaseObject*) { Redraw(); };
    // A LUT made from the menu opens in the LUT settings dialog.
    host.editCreatedLut = true;
}

CEffectsBasicCorrections::~CEffectsBasicCorrections() = default;

// Binds the template's windows to the control members, sets their ranges and icons, and ends with
// the page empty and disabled until SetObject supplies an object.
BOOL CEffectsBasicCorrections::OnInitDialog() {
    wk::Page::OnInitDialog();
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    // Setting ranges and positions can raise edit change notifications, which must not be taken
    // for user input. It is a counter, not a flag, because guarded sections nest, as
    // SetRowControls does inside LoadRows.
    ++m_nUpdating;
    m_AngleEdit.SubclassWithSpin(GetDlgItemHwnd(kAngleEdit), wk::UDS_ALIGNRIGHT);
    m_AngleEdit.SetScale(100, 10);
    m_AngleEdit.SetSuffix(" \xC2\xB0");
    // The angle is in hundredths of a degree, so the limits are 3600 degrees either way.
    m_AngleEdit.SetRange(-360000, 360000);
    m_AngleEdit.SetPos(0);
    for (int i = 0; i < kRowCount; ++i) {
        Row& row = m_Rows[std::size_t(i)];
        const RowSpec& s = kRowSpecs[i];
        row.slider.SubclassWindow(GetDlgItemHwnd(s.slider));
        SetScrollBarRange(&row.slider, s.lo, s.hi, 1);
        row.edit.SubclassWithSpin(GetDlgItemHwnd(s.edit), wk::UDS_ALIGNRIGHT);
        // Tint runs to 10000 either way and gets a scale of 100 in its edit field, as the angle
        // does. The slider and the stored level keep the unscaled integer.
        if (i == kTintRow) {
            row.edit.SetScale(100, 100);
            row.edit.GetSpin().m_bTrimZeros = 1;
        }
        row.edit.SetRange(s.lo, s.hi);
        wk::DDX dx(this, false);
        wk::DDX_Control(&dx, s.reset, row.reset);
        row.reset.SetSvgIcon(SIZE{0, 0}, "RESET" + suffix);
        row.reset.SetFlatStyle(TRUE);
        MoveCaptionToTooltip(&row.reset);
        SetResize(s.slider, 0, 0, 1, 0);
        SetResize(s.edit, 1, 0, 1, 0);
        SetResize(s.reset, 1, 0, 1, 0);
    }
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kRotateRight, m_RotateRightButton);
    wk::DDX_Control(&dx, kRotateLeft, m_RotateLeftButton);
    wk::DDX_Control(&dx, kResetAngle, m_ResetAngleButton);
    wk::DDX_Control(&dx, kMoveToGrading, m_MoveToGradingButton);
    wk::DDX_Control(&dx, kVFlip, m_VFlipCheck);
    wk::DDX_Control(&dx, kHFlip, m_HFlipCheck);
    wk::DDX_Control(&dx, kLutCombo, m_LutCombo);
    // The chooser works on this combo even though the LUT row is hidden below, so the control has
    // to exist and be attached.
    m_Chooser.Attach(&m_LutCombo);
    wk::DDX_Control(&dx, kBrowse, m_BrowseButton);
    wk::DDX_Control(&dx, kInterpolation, m_InterpolationButton);
    m_RotateRightButton.SetSvgIcon(SIZE{0, 0}, "IDR_SVG_ROTATERIGHT" + suffix);
    m_RotateLeftButton.SetSvgIcon(SIZE{0, 0}, "IDR_SVG_ROTATELEFT" + suffix);
    m_ResetAngleButton.SetSvgIcon(SIZE{0, 0}, "RESET" + suffix);
    m_BrowseButton.SetSvgIcon(SIZE{0, 0}, "BROWSE" + suffix);
    for (CXTPButtonEx* b :
         {&m_RotateRightButton, &m_RotateLeftButton, &m_ResetAngleButton, &m_BrowseButton}) {
        b->SetFlatStyle(TRUE);
        MoveCaptionToTooltip(b);
    }
    --m_nUpdating;
    for (UINT id : {UINT(kLutLabel), UINT(kLutCombo), UINT(kBrowse), UINT(kInterpolation)})
        if (wk::Wnd* w = GetDlgItem(id)) {
            w->ShowWindow(wk::SW_HIDE);
            w->EnableWindow(FALSE);
        }
    SetResize(kAngleEdit, 0, 0, 1, 0);
    for (UINT id : {UINT(kResetAngle), UINT(kRotateLeft), UINT(kRotateRight), UINT(kVFlip),
                    UINT(kHFlip), UINT(kBrowse)})
        SetResize(id, 1, 0, 1, 0);
    SetResize(kLutCombo, 0, 0, 1, 0);
    SetResize(kSeparator, 0, 0, 1, 0);
    SetResize(kMoveToGrading, 0, 1, 1, 1);
    m_bInitialised = true;
    // This puts the controls into their empty state. It also drops an object set before the window
    // existed, so the object has to be given after creation.
    SetObject(nullptr);
    return TRUE;
}

// The object comes first even if it has no parameters of its own, while further members must have
// them. Code that writes parameters therefore still tests each target. Repeated members are listed
// once.
std::vector<CBaseObject*> CEffectsBasicCorrections::Targets() const {
    std::vector<CBaseObject*> out;
    if (!m_pObject)
        return out;
    out.push_back(m_pObject.Get());
    for (CBaseObject* o : m_pObject->GetEditGroup())
        if (o && std::find(out.begin(), out.end(), o) == out.end() && o->GetBaseEffectsParams())
            out.push_back(o);
    return out;
}

// Works in three stages: reject or restrict the object by its kind and group, store the result in
// m_pObject and the two restriction flags, then bring the controls into line. A rejected object is
// treated as null, which empties the page.
void CEffectsBasicCorrections::SetObject(CBaseObject* p) {
    // Only the LUT list is refreshed for an unchanged object; rows, angle, flips and the undo
    // flags stay as they are.
    if (m_bInitialised && p == m_pObject.Get() && p) {
        // The same object again (after a change elsewhere): its LUT may have changed.
        if (!m_bNoLut)
            RefreshLutList();
        return;
    }
    bool locked = false, noLut = false;
    if (p) {
        // Such a sprite is accepted without a test for parameters, but its level rows, LUT and
        // flips are turned off. The angle stays available if the sprite can rotate.
        if (SpriteWithOwnImage(p))
            locked = true;
        else if (!HasColorGradingSettings(p))
            p = nullptr;
    }
    if (p) {
        // One member without grading settings rejects the whole selection, since a change could
        // not reach the complete group. Sprites with an image of their own are left out of this
        // test. A polyline, as member or as the object itself, only rules out the LUT.
        for (CBaseObject* member : p->GetEditGroup()) {
            if (!member || member == p || SpriteWithOwnImage(member))
                continue;
            if (!HasColorGradingSettings(member)) {
                p = nullptr;
                break;
            }
            if (member->GetClassId() == kClassPolyline)
                noLut = true;
        }
        if (p && p->GetClassId() == kClassPolyline)
            noLut = true;
    }
    // The state is stored before the window test, so it is right even while the page has no
    // window.
    m_pObject = ObjectRef(p);
    m_bRowsLocked = p && locked;
    m_bNoLut = !p || noLut || locked;
    if (!GetSafeHwnd())
        return;
    ++m_nUpdating;
    const bool has = p != nullptr;
    m_LutCombo.EnableWindow(has && !m_bNoLut);
    if (!has)
        m_LutCombo.SetCurSel(0);
    m_AngleEdit.SetPos(has ? p->GetBaseEffectsParamsOrDefault().GetRotateAngle100() : 0);
    m_VFlipCheck.SetCheck(has && p->GetBaseEffectsParamsOrDefault().GetFlipVertical());
    m_HFlipCheck.SetCheck(has && p->GetBaseEffectsParamsOrDefault().GetFlipHorizontal());
    for (Row& row : m_Rows) {
        row.edit.EnableWindow(has && !m_bRowsLocked);
        row.reset.EnableWindow(has && !m_bRowsLocked);
        row.undoDone = false;
    }
    // The flip boxes and LUT buttons share one condition, so a polyline in the group turns the
    // flips off as well.
    const bool flips = has && !m_bNoLut;
    m_InterpolationButton.EnableWindow(flips);
    m_BrowseButton.EnableWindow(flips);
    m_VFlipCheck.EnableWindow(flips);
    m_HFlipCheck.EnableWindow(flips);
    // CanRotate looks at m_pObject, which therefore has to be assigned before this point.
    EnableAngleControls(has && CanRotate());
    --m_nUpdating;
    // This has to follow the enabling above: LoadRows ends in ApplyObjectKindLimits, which turns
    // some of the same controls off again for a grading object.
    LoadRows(p, m_bRowsLocked);
    m_bAngleUndoDone = false;
    m_bScrollUndoDone = false;
    EnableMoveToGrading(p, has);
    if (has)
        RefreshLutList();
}

// Shows the stored levels, or the neutral ones for null, without writing to the object. Only the
// sliders are enabled or disabled here; the edits and reset buttons are handled in SetObject.
void CEffectsBasicCorrections::LoadRows(CBaseObject* object, bool disable) {
    if (!GetSafeHwnd())
        return;
    ++m_nUpdating;
    for (int i = 0; i < kRowCount; ++i) {
        Row& row = m_Rows[std::size_t(i)];
        SetRowControls(i, object ? StoredLevel(object, row.key) : row.neutral);
        row.slider.EnableWindow(object && !disable);
    }
    --m_nUpdating;
    if (object)
        ApplyObjectKindLimits();
}

// A colour grading object has no use of sharpen, blur, angle or flips on this page, so those
// controls are turned off whatever SetObject decided.
void CEffectsBasicCorrections::ApplyObjectKindLimits() {
    if (!m_pObject || m_pObject->GetClassId() != kClassColorGrading)
        return;
    for (int i : {kSharpenRow, kBlurRow}) {
        Row& row = m_Rows[std::size_t(i)];
        row.slider.EnableWindow(FALSE);
        row.edit.EnableWindow(FALSE);
        row.reset.EnableWindow(FALSE);
    }
    EnableAngleControls(false);
    m_VFlipCheck.EnableWindow(FALSE);
    m_HFlipCheck.EnableWindow(FALSE);
}

void CEffectsBasicCorrections::EnableAngleControls(bool enable) {
    m_AngleEdit.EnableWindow(enable);
    m_RotateLeftButton.EnableWindow(enable);
    m_RotateRightButton.EnableWindow(enable);
    m_ResetAngleButton.EnableWindow(enable);
}

void CEffectsBasicCorrections::EnableMoveToGrading(CBaseObject* object, bool enable) {
    if (!GetSafeHwnd())
        return;
    // Without its own parameters an object has nothing to move, so the button stays off. A null
    // object leaves the decision to the enable argument.
    m_MoveToGradingButton.EnableWindow(enable && (!object || object->GetBaseEffectsParams()));
}

void CEffectsBasicCorrections::RefreshLutList() {
    ++m_nLutRefreshes;
    m_Chooser.RefreshLutList(true, m_pObject.Get());
}

void CEffectsBasicCorrections::OnLutChange() {
    if (m_pObject && !m_bNoLut)
        m_Chooser.OnLutSelChange();
}

BOOL CEffectsBasicCorrections::PreTranslateMessage(wk::MSG* msg) {
    // A right click on the LUT combo or the interpolation button opens the interpolation menu.
    if (msg && msg->message == wk::WM_RBUTTONUP && m_pObject &&
        (msg->hwnd == m_LutCombo.GetSafeHwnd() ||
         msg->hwnd == m_InterpolationButton.GetSafeHwnd())) {
        ShowInterpolationMenu();
        // Returning TRUE ends the handling here, so the control itself does not receive the button
        // release.
        return TRUE;
    }
    return wk::Page::PreTranslateMessage(msg);
}

// Keeps the edit and slider of a row in step. It only displays the value; storing it is StoreRow's
// task, and the guard keeps the edit's change handler from doing so.
void CEffectsBasicCorrections::SetRowControls(int row, int value) {
    Row& r = m_Rows[std::size_t(row)];
    ++m_nUpdating;
    r.edit.SetPos(value);
    SetScrollBarPos(&r.slider, value);
    --m_nUpdating;
}

// The second argument picks the id column: 0 for the slider, 1 for the edit, any other value for
// the reset button. The result is -1 when no row has the id.
int CEffectsBasicCorrections::RowOfId(UINT id, int which) const {
    for (int i = 0; i < kRowCount; ++i) {
        const RowSpec& s = kRowSpecs[i];
        if ((which == 0 ? s.slider : which == 1 ? s.edit : s.reset) == id)
            return i;
    }
    return -1;
}

// Call this before the change, so that the snapshot holds the old state. An object without a
// parent gets no undo step, yet its change still goes ahead.
void CEffectsBasicCorrections::PushUndo(const char* caption) {
    if (!m_pObject)
        return;
    if (CDiagramEntityContainer* container = m_pObject->GetParent()) {
        container->Snapshot(CUndoInfo(caption, 14, m_pObject.Get()));
        container->SetModified(true);
    }
}

// Writes one level to the targets and tells whether anything changed. The caller's flag limits a
// run of calls to one snapshot: a drag of Brightness from 0 through 12 to 30 pushes one step,
// taken at 0. The caller clears the flag when a new run begins.
bool CEffectsBasicCorrections::StoreRow(int row, int value, bool& flag, const char* caption) {
    const char* key = m_Rows[std::size_t(row)].key;
    const std::vector<CBaseObject*> targets = Targets();
    // Differences are looked for first, so an unchanged value leaves no empty undo step.
    bool differs = false;
    for (CBaseObject* o : targets)
        differs |= o->GetBaseEffectsParams() && StoredLevel(o, key) != value;
    if (!differs)
        return false;
    if (!flag) {
        PushUndo(caption);
        flag = true;
    }
    for (CBaseObject* o : targets) {
        // The reference keeps the target alive through the notifications below.
        ObjectRef hold(o);
        // Targets that already have the value are passed over and not invalidated.
        if (CBaseEffectsParams* params = o->GetBaseEffectsParams();
            params && params->GetLevel(key) != value) {
            params->SetLevel(key, value);
            o->InvalidateCache();
            o->InvalidateFollowingSiblings();
            o->NotifyParentChanged();
        }
    }
    return true;
}

void CEffectsBasicCorrections::OnHScroll(UINT code, UINT pos, wk::Wnd* bar) {
    if (!bar || !m_pObject)
        return;
    const int row = RowOfId(UINT(bar->GetDlgCtrlID()), 0);
    if (row < 0)
        return;
    wk::SCROLLINFO si;
    bar->GetScrollInfo(wk::SB_CTL, &si, wk::SIF_ALL);
    int value = si.nPos;
    // A page size of 0 would make a click beside the thumb do nothing, so at least 1 is used.
    const int page = std::max(1, int(si.nPage));
    switch (code) {
    case wk::SB_LINELEFT:
        value = std::max(si.nMin, value - 1);
        break;
    case wk::SB_LINERIGHT:
        value = std::min(si.nMax, value + 1);
        break;
    case wk::SB_PAGELEFT:
        value = std::max(si.nMin, value - page);
        break;
    case wk::SB_PAGERIGHT:
        value = std::min(si.nMax, value + page);
        break;
    case wk::SB_TOP:
        value = si.nMin;
        break;
    case wk::SB_BOTTOM:
        value = si.nMax;
        break;
    case wk::SB_ENDSCROLL:
        // The end of a scroll stores nothing; it clears the flag so that the next drag gets its
        // own undo step.
        m_bScrollUndoDone = false;
        return;
    default:
        // Thumb positions arrive as unsigned 16-bit values. The cast restores the sign, so 65526
        // becomes -10 before it is clamped to the slider's range.
        value = std::clamp(int(std::int16_t(pos)), si.nMin, si.nMax);
        break;
    }
    SetRowControls(row, value);
    if (StoreRow(row, value, m_bScrollUndoDone, "Undo change effect parameter")) {
        NotifyGradingPane();
        Redraw();
    }
}

void CEffectsBasicCorrections::OnRowEditChange(UINT id) {
    if (m_nUpdating || !m_pObject)
        return;
    const int row = RowOfId(id, 1);
    if (row < 0)
        return;
    Row& r = m_Rows[std::size_t(row)];
    const int value = r.edit.GetPos();
    // While the user types in the field only a value beyond the range is written back (so that
    // "-" or "1." can be typed on); the formatted text follows when the field loses the focus.
    // Text set from elsewhere is formatted at once.
    const bool typing = wk::Wnd::GetFocus() == &r.edit;
    if (!typing || r.edit.GetSpin().GetPos() != value)
        SetRowControls(row, value);
    else
        SetScrollBarPos(&r.slider, value);
    // The flag belongs to the row and is cleared when the focus enters or leaves its edit, so
    // typing several digits in one visit makes one undo step.
    if (StoreRow(row, value, r.undoDone, "Undo change effect parameter")) {
        NotifyGradingPane();
        Redraw();
    }
}

void CEffectsBasicCorrections::OnRowEditFocus(UINT id) {
    const int row = RowOfId(id, 1);
    if (row >= 0)
        m_Rows[std::size_t(row)].undoDone = false;
}

void CEffectsBasicCorrections::OnRowEditKillFocus(UINT id) {
    const int row = RowOfId(id, 1);
    if (row < 0)
        return;
    Row& r = m_Rows[std::size_t(row)];
    r.undoDone = false;
    // Rewrites the text in its formatted form. The guard in SetRowControls means this stores
    // nothing; the value was stored as it was typed.
    if (m_pObject)
        SetRowControls(row, r.edit.GetPos());
}

void CEffectsBasicCorrections::OnRowReset(UINT id) {
    if (!m_pObject)
        return;
    const int row = RowOfId(id, 2);
    if (row < 0)
        return;
    const int neutral = m_Rows[std::size_t(row)].neutral;
    SetRowControls(row, neutral);
    // A fresh flag gives each effective reset an undo step of its own.
    bool flag = false;
    // Sharpen and blur are the rows a grading object cannot use, so resetting them is not reported
    // to the grading pane.
    if (StoreRow(row, neutral, flag, "Undo reset effect parameter") && row != kSharpenRow &&
        row != kBlurRow)
        NotifyGradingPane();
    Redraw();
}

bool CEffectsBasicCorrections::CanRotate() const {
    return m_pObject && m_pObject->CanRotate();
}

// Takes hundredths and passes degrees on: 4550 becomes 45.5. The object and its group all receive
// the same angle.
void CEffectsBasicCorrections::SetAngleAll(int hundredths) {
    for (CBaseObject* o : Targets()) {
        ObjectRef hold(o);
        o->SetRotateAngle(hundredths / 100.0);
    }
}

void CEffectsBasicCorrections::ShowAngle() {
    ++m_nUpdating;
    m_AngleEdit.SetPos(m_pObject ? m_pObject->GetBaseEffectsParamsOrDefault().GetRotateAngle100()
                                 : 0);
    --m_nUpdating;
}

void CEffectsBasicCorrections::OnAngleChange() {
    if (m_nUpdating || !m_pObject)
        return;
    // Whether the object can rotate is asked again at the time of the change; if it no longer can,
    // the controls are turned off and nothing is written.
    if (!CanRotate()) {
        EnableAngleControls(false);
        return;
    }
    // The flag is set only when a parent exists to take the snapshot. It lasts until the angle
    // field gains or loses the focus, so one visit makes one undo step.
    if (!m_bAngleUndoDone && m_pObject->GetParent()) {
        PushUndo("Undo change angle");
        m_bAngleUndoDone = true;
    }
    SetAngleAll(m_AngleEdit.GetPos());
    Redraw();
}

void CEffectsBasicCorrections::OnAngleFocus() {
    m_bAngleUndoDone = false;
}

void CEffectsBasicCorrections::RotateBy(int delta, const char* caption) {
    if (!m_pObject)
        return;
    if (!CanRotate()) {
        EnableAngleControls(false);
        return;
    }
    PushUndo(caption);
    // The button has pushed its own step, so an angle change that follows without a focus change
    // joins it.
    m_bAngleUndoDone = true;
    // The sum stays within one turn: 31500 plus a delta of 9000 is 40500, which leaves 4500, or 45
    // degrees. The remainder keeps its sign, so 0 minus 9000 stays -9000. The start is the edited
    // object's angle, and the group takes over the result.
    const int angle =
        (m_pObject->GetBaseEffectsParamsOrDefault().GetRotateAngle100() + delta) % 36000;
    SetAngleAll(angle);
    ShowAngle();
    Redraw();
}

void CEffectsBasicCorrections::OnResetAngle() {
    if (!m_pObject)
        return;
    if (!CanRotate()) {
        EnableAngleControls(false);
        return;
    }
    // The whole group is checked, because a member may be turned while the edited object is at 0.
    // With every angle at 0 no undo step is made.
    bool any = false;
    for (CBaseObject* o : Targets())
        any |= o->GetBaseEffectsParamsOrDefault().GetRotateAngle100() != 0;
    if (!any)
        return;
    PushUndo("Undo reset angle");
    m_bAngleUndoDone = true;
    SetAngleAll(0);
    ShowAngle();
    Redraw();
}

void CEffectsBasicCorrections::Flip(bool vertical) {
    if (!m_pObject || !m_pObject->GetBaseEffectsParams())
        return;
    PushUndo(vertical ? "Undo VFlip" : "Undo HFlip");
    const CBaseEffectsParams& own = *m_pObject->GetBaseEffectsParams();
    // The new state is the opposite of the edited object's own, and the group is set to it rather
    // than toggled, so members that differed end up alike.
    const bool value = !(vertical ? own.GetFlipVertical() : own.GetFlipHorizontal());
    for (CBaseObject* o : Targets()) {
        ObjectRef hold(o);
        if (CBaseEffectsParams* params = o->GetBaseEffectsParams()) {
            // SetFlips takes both directions at once, so the one not being changed is passed back
            // with each target's own value.
            params->SetFlips(vertical ? params->GetFlipHorizontal() : value,
                             vertical ? value : params->GetFlipVertical());
            o->InvalidateFromHere();
        }
    }
    // The boxes are set from the stored flags, not from the click.
    UpdateFlips(m_pObject.Get());
    Redraw();
}

// A null object, or one without its own parameters, counts as neutral and so offers nothing to
// move.
bool CEffectsBasicCorrections::IsNeutral(const CBaseObject* object) {
    const CBaseEffectsParams* params = object ? object->GetBaseEffectsParams() : nullptr;
    return !params || !params->IsInUse();
}

// Empty text leaves the present tooltip in place.
void CEffectsBasicCorrections::SetMoveToGradingTip(const std::string& text) {
    if (m_MoveToGradingButton.GetSafeHwnd() && !text.empty())
        m_MoveToGradingButton.SetTooltip(text);
}

std::string CEffectsBasicCorrections::GetMoveToGradingTip() const {
    return m_MoveToGradingButton.GetSafeHwnd() ? m_MoveToGradingButton.GetTooltip() : std::string();
}

// Checks that there is something to move and hands the object to the m_MoveToGrading callback,
// which does the moving.
void CEffectsBasicCorrections::OnMoveToGrading() {
    if (!m_pObject || !m_pObject->GetBaseEffectsParams() || IsNeutral(m_pObject.Get()))
        return;
    if (m_MoveToGrading)
        m_MoveToGrading(m_pObject.Get());
}

// Shows an angle that was changed outside this page; calls for an object other than the edited one
// are ignored.
void CEffectsBasicCorrections::UpdateAngle(CBaseObject* object, bool withUndo) {
    if (!object || object != m_pObject.Get() || !GetSafeHwnd())
        return;
    if (withUndo) {
        // The position is set without the guard, so the change notification can reach
        // OnAngleChange and take its undo path.
        m_AngleEdit.SetPos(object->GetBaseEffectsParamsOrDefault().GetRotateAngle100());
        return;
    }
    // Here the update is display only: ShowAngle is guarded, and the flag is raised for the call
    // and then put back, so a run of typing in progress keeps its undo state.
    const bool held = m_bAngleUndoDone;
    m_bAngleUndoDone = true;
    ShowAngle();
    m_bAngleUndoDone = held;
}

void CEffectsBasicCorrections::UpdateFlips(CBaseObject* object) {
    if (!object || object != m_pObject.Get() || !GetSafeHwnd())
        return;
    const CBaseEffectsParams& params = object->GetBaseEffectsParamsOrDefault();
    m_VFlipCheck.SetCheck(params.GetFlipVertical() ? 1 : 0);
    m_HFlipCheck.SetCheck(params.GetFlipHorizontal() ? 1 : 0);
}

// The callback is optional; without one, or without an object, a change is stored but no redraw is
// requested from here.
void CEffectsBasicCorrections::Redraw() {
    if (m_RedrawObjectView && m_pObject)
        m_RedrawObjectView(m_pObject.Get());
}

void CEffectsBasicCorrections::NotifyGradingPane() {
    if (m_NotifyGradingPane && m_pObject)
        m_NotifyGradingPane(m_pObject.Get());
}

} // namespace qc::ui
