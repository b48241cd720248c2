/*
 * Edits a gradient directly in the caller's data: the stop lists, the shape settings and the
 * source values are reached through pointers, and closing with Cancel restores none of them.
 * Control handlers find the selected stop through SelectedStop, change it and call Refresh;
 * FillStopControls carries the state back into the controls under m_bGuard, so its own updates are
 * not taken for input. The preset list is separate: it is loaded in OnInitDialog, changed by the
 * preset buttons and saved by Close whatever the answer.
 */
#include "ui/dialogs/GradientSettings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/fsutil/ShellFolders.h"
#include "objects/shapes/BaseShapeObject.h"
#include "pixel/agg_ext/GradientFunctions.h"
#include "platform/win/Log.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/dialogs/ObjectViewRedraw.h"
#include "ui/taskmessage/MessageBoxes.h"

namespace qc::ui {

namespace {

using C = CGradientSettings;
// Pairs of a description and a pattern separated by bars; the double bar ends the list.
constexpr const char* kFilter = "Gradients (*.grd)|*.grd|All Files (*.*)|*.*||";
constexpr UINT_PTR kRefreshTimer = 0;
// Serves as the id of the extra message box button and as its return value, so it must differ from
// the standard button ids.
constexpr UINT kAppendButton = 20116;

// Builds the dialog layout in code. Rectangles are left, top, right, bottom and reach x 323 and y
// 255 inside the 330 x 262 area.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Gradient settings";
    t.size = SIZE{330, 262};
    // Labels with id 0xFFFF are not looked up later. The two "Static" items are placeholders:
    // OnInitDialog puts the stop editor on kStops and the preset frames on kPresets.
    t.items = {
        dlg::Label(0xFFFF, "Type:", RECT{7, 9, 35, 19}),
        dlg::Item(C::kType, wk::kComboBoxClass, RECT{38, 7, 130, 21}, wk::CBS_DROPDOWNLIST),
        dlg::Label(0xFFFF, "Mode:", RECT{138, 9, 162, 19}),
        dlg::Item(C::kMode, wk::kComboBoxClass, RECT{165, 7, 240, 21}, wk::CBS_DROPDOWNLIST),
        dlg::Check(C::kInvert, "Invert colors", RECT{248, 8, 323, 19}),
        dlg::Item(C::kStops, "Static", RECT{7, 26, 323, 66}),
        dlg::Label(0xFFFF, "Opacity:", RECT{7, 74, 40, 84}),
        dlg::EditBox(C::kOpacity, RECT{42, 72, 88, 85}),
        dlg::Button(C::kOpacitySource, ">", RECT{90, 72, 110, 85}),
        dlg::Label(0xFFFF, "Location:", RECT{114, 74, 148, 84}),
        dlg::EditBox(C::kOpacityLocation, RECT{150, 72, 200, 85}),
        dlg::Button(C::kOpacityDelete, "Delete", RECT{206, 72, 246, 85}),
        dlg::Label(0xFFFF, "Color:", RECT{7, 92, 40, 102}),
        dlg::Button(C::kColor, "", RECT{42, 90, 88, 103}),
        dlg::Button(C::kColorSource, ">", RECT{90, 90, 110, 103}),
        dlg::Label(0xFFFF, "Location:", RECT{114, 92, 148, 102}),
        dlg::EditBox(C::kColorLocation, RECT{150, 90, 200, 103}),
        dlg::Button(C::kColorDelete, "Delete", RECT{206, 90, 246, 103}),
        dlg::Group(0xFFFF, "Scale", RECT{7, 108, 160, 140}),
        dlg::Label(0xFFFF, "X:", RECT{14, 122, 24, 132}),
        dlg::EditBox(C::kScaleX, RECT{26, 120, 80, 133}),
        dlg::Label(0xFFFF, "Y:", RECT{88, 122, 98, 132}),
        dlg::EditBox(C::kScaleY, RECT{100, 120, 154, 133}),
        dlg::Label(0xFFFF, "Aspect scaling:", RECT{168, 122, 220, 132}),
        dlg::Item(C::kAspect, wk::kComboBoxClass, RECT{222, 119, 323, 133}, wk::CBS_DROPDOWNLIST),
        dlg::Label(0xFFFF, "Name:", RECT{7, 148, 35, 158}),
        dlg::EditBox(C::kName, RECT{38, 146, 150, 159}),
        dlg::Button(C::kNew, "New", RECT{154, 146, 184, 159}),
        dlg::Button(C::kReplace, "Replace", RECT{187, 146, 225, 159}),
        dlg::Button(C::kDeletePreset, "Delete", RECT{228, 146, 262, 159}),
        dlg::Button(C::kTemplates, "Templates", RECT{265, 146, 323, 159}),
        dlg::Item(C::kPresets, "Static", RECT{7, 164, 323, 220}),
        dlg::Button(C::kLoad, "Load...", RECT{7, 241, 57, 255}),
        dlg::Button(C::kSave, "Save...", RECT{62, 241, 112, 255}),
        dlg::Button(C::kOk, "OK", RECT{216, 241, 266, 255}),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{273, 241, 323, 255}),
        dlg::Label(C::kVector, "", RECT{7, 226, 323, 236}),
    };
    return t;
}

// Repeats an opacity in all four bytes, so 128 becomes 0x80808080 and 300 is first limited to 255.
// FillStopControls reads it back from the low byte.
std::uint32_t Gray4(std::int32_t a) {
    const std::uint32_t v = std::uint32_t(std::clamp(a, 0, 255));
    return v | (v << 8) | (v << 16) | (v << 24);
}

} // namespace

// Rounds for display: the length to two decimals, the angle to tenths of a degree.
GradientVectorText MeasureGradientVector(double dx, double dy) {
    GradientVectorText out;
    // For (1, 1) the root is 1.41421, which becomes 141.421, then 141, then 1.41.
    out.length = std::round(std::sqrt(dx * dx + dy * dy) * 100.0) / 100.0;
    const double theta = qc::pixel::agg_ext::GetVectorAngle(dx, dy);
    // Converts radians to tenths of a degree before rounding: 1 radian gives 572.96, then 573,
    // then 57.3.
    out.angle = std::round(theta * 1800.0 / M_PI) / 10.0;
    return out;
}

// The edit boxes report EN_CHANGE for changes made by code as well as by typing, which is why
// their handlers test m_bGuard. Both scale boxes share one handler that reads the two values
// together.
WK_BEGIN_MESSAGE_MAP(CGradientSettings, wk::Dialog)
WK_ON_CBN_SELCHANGE(CGradientSettings::kType, OnTypeChanged)
WK_ON_CBN_SELCHANGE(CGradientSettings::kMode, OnModeChanged)
WK_ON_CBN_SELCHANGE(CGradientSettings::kAspect, OnAspectChanged)
WK_ON_BN_CLICKED(CGradientSettings::kInvert, OnInvert)
WK_ON_EN_CHANGE(CGradientSettings::kOpacity, OnOpacityChanged)
WK_ON_EN_CHANGE(CGradientSettings::kOpacityLocation, OnOpacityLocationChanged)
WK_ON_EN_CHANGE(CGradientSettings::kColorLocation, OnColorLocationChanged)
WK_ON_EN_CHANGE(CGradientSettings::kScaleX, OnScaleChanged)
WK_ON_EN_CHANGE(CGradientSettings::kScaleY, OnScaleChanged)
WK_ON_CONTROL(wk::CPN_SELENDOK, CGradientSettings::kColor, OnColorChanged)
WK_ON_BN_CLICKED(CGradientSettings::kOpacityDelete, OnDeleteOpacity)
WK_ON_BN_CLICKED(CGradientSettings::kColorDelete, OnDeleteColor)
WK_ON_BN_CLICKED(CGradientSettings::kNew, NewPreset)
WK_ON_BN_CLICKED(CGradientSettings::kReplace, ReplacePreset)
WK_ON_BN_CLICKED(CGradientSettings::kDeletePreset, DeletePreset)
WK_ON_BN_CLICKED(CGradientSettings::kLoad, OnLoad)
WK_ON_BN_CLICKED(CGradientSettings::kSave, OnSaveButton)
WK_ON_BN_CLICKED(CGradientSettings::kOk, OnOkButton)
WK_ON_BN_CLICKED(CGradientSettings::kOpacitySource, OnOpacitySourceButton)
WK_ON_BN_CLICKED(CGradientSettings::kColorSource, OnColorSourceButton)
WK_ON_BN_CLICKED(CGradientSettings::kTemplates, OnTemplatesButton)
WK_ON_WM_TIMER()
WK_END_MESSAGE_MAP()

CGradientSettings::CGradientSettings(wk::Wnd* parent) : wk::Dialog(IDD_GRADIENT_SETTINGS, parent) {
    dlg::EnsureTemplate(IDD_GRADIENT_SETTINGS, MakeTemplate);
    // Each source pointer starts at the dialog's own value, so the code can dereference all six
    // without a null test; a caller redirects them to its own variables.
    for (std::size_t i = 0; i < 6; ++i)
        m_Sources[i] = &m_OwnSources[i];
    // With no user folder the member stays empty; the dialog then opens with the installed
    // presets, and saving reports the cause.
    const std::string user = fsutil::GetUserDataFolder();
    if (!user.empty())
        m_strUserFolder = user + "Templates/Gradients/";
    m_strTemplatesFolder = fsutil::GetInstallFolder() + "Templates/Gradients/";
}

CGradientSettings::~CGradientSettings() {
    // Close stops the timer on the normal way out; this covers a dialog destroyed without it.
    if (m_bTimer && m_hWnd)
        KillTimer(kRefreshTimer);
}

std::string CGradientSettings::DefaultPresetsPath() const {
    // An empty result means there is no place for the file. Joining anyway would give a relative
    // "default.grd" in the working directory.
    return m_strUserFolder.empty() ? std::string() : m_strUserFolder + "default.grd";
}

// The six slots are pairs of colour and opacity in the order start, middle, end: 0 and 1 are
// colour 1, 2 and 3 the middle colour (colour 3), 4 and 5 colour 2. The numbers therefore cross
// over, and the other lookups in this class follow the same order.
GradientSources CGradientSettings::CurrentSources() const {
    GradientSources s;
    s.colour1 = std::uint32_t(*m_Sources[0]);
    s.alpha1 = *m_Sources[1];
    s.colour3 = std::uint32_t(*m_Sources[2]);
    s.alpha3 = *m_Sources[3];
    s.colour2 = std::uint32_t(*m_Sources[4]);
    s.alpha2 = *m_Sources[5];
    return s;
}

BOOL CGradientSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    QC_LOG_INFO("Init main editor ToolTip context: start");
    QC_LOG_INFO("Init main editor ToolTip context: done");
    // The editor receives its pointers before it takes over the window, because messages can reach
    // it from that moment. It shares the lists with the dialog and copies nothing.
    m_Editor.m_pEventor = this;
    m_Editor.m_pColorStops = m_pColorStops;
    m_Editor.m_pAlphaStops = m_pAlphaStops;
    m_Editor.m_pStartColor = m_Sources[0];
    m_Editor.m_pStartAlpha = m_Sources[1];
    m_Editor.m_pMiddleColor = m_Sources[2];
    m_Editor.m_pMiddleAlpha = m_Sources[3];
    m_Editor.m_pEndColor = m_Sources[4];
    m_Editor.m_pEndAlpha = m_Sources[5];
    m_Editor.SubclassWindow(GetDlgItemHwnd(kStops));

    // Configured before Attach, for the same reason as the stop editor.
    m_Presets.m_pEvents = this;
    m_Presets.m_bMakeThumbnails = true;
    m_Presets.m_bShowCaptions = false;
    m_Presets.m_bDragToReorder = false;
    m_Presets.m_bEditable = false;
    // 32 x 32 thumbnails, frames only.
    m_Presets.m_Layout.frameWidth = m_Presets.m_Layout.frameHeight = 32;
    m_Presets.m_Layout.framesOnly = true;
    m_Presets.m_Layout.frameMargin = 3;
    m_Presets.m_Layout.topMargin = 4;
    m_Presets.m_Layout.captionHeight = 0;
    m_Presets.m_nThumbnailInset = 1;
    m_Presets.Attach(GetDlgItemHwnd(kPresets));

    // Type, mode, aspect and scale can be edited only for an object with full settings. Otherwise
    // the controls are disabled and show index 0 or a scale of 1.00.
    const bool full = m_pObject && m_bFullSettings;
    // Entry texts come from consecutive string ids, 28160 to 28165 for the six types. The entry's
    // index is also the stored value, so the order of the strings is fixed.
    auto fill = [&](UINT id, UINT first, int count, int value) {
        auto* combo = static_cast<wk::ComboBox*>(GetDlgItem(id));
        for (int i = 0; i < count; ++i)
            combo->AddString(dlg::Str(first + UINT(i)));
        combo->SetCurSel(full ? value : 0);
        combo->EnableWindow(full);
    };
    const ShapeSettings* shape = m_pObject ? &m_pObject->GetShapeSettings() : nullptr;
    fill(kType, 28160, 6, shape ? shape->GradientType : 0);
    fill(kMode, 28170, 3, shape ? shape->GradientMode : 0);
    fill(kAspect, 28186, 3, shape ? shape->AspectScaling : 0);
    // An object with full settings shows InvertColors, one without shows InvertPenColors, and
    // without an object the caller's flag counts. With neither object nor flag the box is
    // disabled.
    dlg::SetChecked(*this, kInvert,
                    shape ? (m_bFullSettings ? shape->InvertColors : shape->InvertPenColors) != 0
                          : m_pInvertFlag && *m_pInvertFlag != 0);
    dlg::Enable(*this, kInvert, m_pObject != nullptr || m_pInvertFlag != nullptr);

    // The boxes hold whole hundredths: position 10000 is shown as 100.00, and a scale of 1.5 is
    // kept as 150.
    auto spin = [&](CSpinEditEx& e, UINT id, int lo, int hi, int pos) {
        e.SubclassWithSpin(GetDlgItemHwnd(id), wk::UDS_ALIGNRIGHT);
        e.SetRange(lo, hi);
        e.SetScale(100, 100);
        e.SetFormat("%0.2f");
        e.SetPos(pos);
    };
    spin(m_Opacity, kOpacity, 0, 10000, 10000);
    spin(m_OpacityLocation, kOpacityLocation, 0, 10000, 0);
    spin(m_ColorLocation, kColorLocation, 0, 10000, 0);
    // Rounding is needed because 1.15 * 100 comes out just below 115 in binary and a plain cast
    // would give 114. The shape is dereferenced only when full is set, which implies an object.
    spin(m_ScaleX, kScaleX, -100000000, 100000000,
         full ? int(std::lround(shape->ScaleX * 100.0)) : 100);
    spin(m_ScaleY, kScaleY, -100000000, 100000000,
         full ? int(std::lround(shape->ScaleY * 100.0)) : 100);
    m_ScaleX.EnableWindow(full);
    m_ScaleY.EnableWindow(full);
    m_Color.SubclassWindow(GetDlgItemHwnd(kColor));

    // The vector's angle and length (relative end points times the object's size).
    GradientVectorText v{90.0, 0.0};
    // Without full settings the text keeps the starting values, an angle of 90.0 and a length of
    // 0.00.
    if (full) {
        const GradientVector g = m_pObject->GetGradientVector();
        v = MeasureGradientVector(g.x2 - g.x1, g.y2 - g.y1);
    }
    SetDlgItemText(kVector,
                   text::Format("%s %0.1f  %s %0.2f", dlg::Str(28182, "Angle").c_str(), v.angle,
                                dlg::Str(28183, "Gradient length").c_str(), v.length));

    // Tries the user's file, then the installed "Standard.grd", then settles for an empty list.
    // The calls are quiet, so a first start without a user file shows no error.
    if (!LoadPresetFile(DefaultPresetsPath(), true, true)) {
        // A bad user file is kept aside, so its presets are not lost unseen.
        std::error_code ec;
        const std::string path = DefaultPresetsPath();
        // A missing file leaves nothing to rename. An existing one must move away, since Close
        // writes a new file to the same path.
        if (!path.empty() && std::filesystem::exists(path, ec))
            std::filesystem::rename(path, path + ".bad", ec);
        // A failed load can leave the presets read before the error, so both lists are emptied
        // before the next attempt.
        m_PresetList.clear();
        m_Presets.RemoveAll();
        if (!LoadPresetFile(m_strTemplatesFolder + "Standard.grd", true, true)) {
            m_PresetList.clear();
            m_Presets.RemoveAll();
        }
    }
    // Lifted only after the controls have their values: a handler running earlier could write
    // half-initialised values into the object.
    m_bGuard = false;
    FillStopControls();
    dlg::CenterOnOwner(*this);
    return TRUE;
}

// The editor's number encodes list and index: 3 is the third colour stop, -1 the first opacity
// stop, 0 no selection. The result is null for the other list's selection or an index past the
// end. The pointer goes into the vector, so it is invalid once the list is changed.
CGradientSettings::Stop* CGradientSettings::SelectedStop(bool colour) {
    const int s = m_Editor.m_nSelectedStop;
    std::vector<Stop>* list = colour ? m_pColorStops : m_pAlphaStops;
    if (!list || (colour ? s <= 0 : s >= 0))
        return nullptr;
    const int i = std::abs(s) - 1;
    return i < int(list->size()) ? &(*list)[std::size_t(i)] : nullptr;
}

void CGradientSettings::FillStopControls() {
    // The former guard value is restored at the end, not simply cleared, so a call made while the
    // guard is already set leaves it set.
    const bool was = m_bGuard;
    m_bGuard = true;
    Stop* alpha = SelectedStop(false);
    Stop* colour = SelectedStop(true);
    for (UINT id : {kOpacity, kOpacitySource, kOpacityLocation})
        dlg::Enable(*this, id, alpha != nullptr);
    // Two stops must remain; the delete handlers test the same limit.
    dlg::Enable(*this, kOpacityDelete, alpha && m_pAlphaStops->size() > 2);
    for (UINT id : {kColor, kColorSource, kColorLocation})
        dlg::Enable(*this, id, colour != nullptr);
    dlg::Enable(*this, kColorDelete, colour && m_pColorStops->size() > 2);
    if (colour) {
        std::uint32_t c = colour->value;
        // A stop tied to a source shows the source's present value, not the copy stored in the
        // stop. Sources 1, 2 and 3 map to slots 0, 4 and 2.
        if (colour->source >= 1 && colour->source <= 3) {
            const int at = colour->source == 1 ? 0 : colour->source == 2 ? 4 : 2;
            c = std::uint32_t(*m_Sources[std::size_t(at)]);
        }
        m_Color.SetColor(c & 0xFFFFFF);
        m_ColorLocation.SetPos(colour->position);
    }
    if (alpha) {
        std::int32_t a = std::int32_t(alpha->value & 0xFF);
        // Opacities sit one slot after their colours, so sources 1, 2 and 3 map to slots 1, 5 and
        // 3.
        if (alpha->source >= 1 && alpha->source <= 3) {
            const int at = alpha->source == 1 ? 1 : alpha->source == 2 ? 5 : 3;
            a = *m_Sources[std::size_t(at)];
        }
        // An opacity of 128 gives 5019.6, rounded to 5020 and shown as 50.20; OnOpacityChanged
        // turns 5020 back into 128.
        m_Opacity.SetPos(int(std::lround(a * 10000.0 / 255.0)));
        m_OpacityLocation.SetPos(alpha->position);
    }
    m_bGuard = was;
}

// Repaints the stop editor and the views of up to two objects. Their caches are dropped first,
// otherwise a view could be drawn from the old picture.
void CGradientSettings::Refresh() {
    InvalidateClient(&m_Editor);
    if (m_pObject) {
        m_pObject->InvalidateCache();
        RedrawObjectView(m_pObject);
    }
    if (m_pRefreshed) {
        m_pRefreshed->InvalidateCache();
        RedrawObjectView(m_pRefreshed);
    }
}

void CGradientSettings::OnStopSelected(CGradientColorsEditor*, int) {
    FillStopControls();
}
// A finished change redraws the objects at once, unlike the changes reported during a drag.
void CGradientSettings::OnStopsChanged(CGradientColorsEditor*, int) {
    FillStopControls();
    Refresh();
}
// Reported while a stop is being dragged. Setting the timer again under the same id restarts it,
// so the objects redraw 250 ms after the last movement instead of at each step.
void CGradientSettings::OnStopsChanging(CGradientColorsEditor*, int) {
    FillStopControls();
    if (m_hWnd) {
        SetTimer(kRefreshTimer, 250);
        m_bTimer = true;
    }
}
void CGradientSettings::OnTimer(UINT_PTR id) {
    if (id != kRefreshTimer)
        return;
    // A window timer repeats until it is killed, and one redraw is wanted.
    KillTimer(kRefreshTimer);
    m_bTimer = false;
    Refresh();
}

// Typing an opacity also cuts the stop's tie to a source; with the tie left, FillStopControls
// would show the source's value again.
void CGradientSettings::OnOpacityChanged() {
    Stop* s = SelectedStop(false);
    if (m_bGuard || !s)
        return;
    const int v = std::clamp(m_Opacity.GetPos(), 0, 10000);
    // A position of 5000 gives 127.5, rounded to 128 and stored as 0x80808080.
    s->value = Gray4(std::int32_t(std::lround(v * 255.0 / 10000.0)));
    s->source = 0;
    Refresh();
}
void CGradientSettings::OnOpacityLocationChanged() {
    Stop* s = SelectedStop(false);
    if (m_bGuard || !s)
        return;
    // The limits match the range of the spin control, applied again because the box accepts typed
    // text.
    s->position = std::clamp(m_OpacityLocation.GetPos(), 0, 10000);
    Refresh();
}
void CGradientSettings::OnColorLocationChanged() {
    Stop* s = SelectedStop(true);
    if (m_bGuard || !s)
        return;
    s->position = std::clamp(m_ColorLocation.GetPos(), 0, 10000);
    Refresh();
}
void CGradientSettings::OnColorChanged() {
    Stop* s = SelectedStop(true);
    if (m_bGuard || !s)
        return;
    // The top byte is forced to 0xFF, as transparency is kept in the opacity stops. The tie to a
    // source ends as in OnOpacityChanged.
    s->value = 0xFF000000u | (std::uint32_t(m_Color.GetColor()) & 0xFFFFFF);
    s->source = 0;
    Refresh();
}
void CGradientSettings::OnScaleChanged() {
    if (m_bGuard || !m_pObject || !m_bFullSettings)
        return;
    // Undoes the factor of 100 used when the box was filled: 150 becomes 1.5.
    m_pObject->GetShapeSettings().ScaleX = m_ScaleX.GetPos() / 100.0;
    m_pObject->GetShapeSettings().ScaleY = m_ScaleY.GetPos() / 100.0;
    Refresh();
}
void CGradientSettings::OnTypeChanged() {
    if (m_bGuard || !m_pObject || !m_bFullSettings)
        return;
    // The index goes into the settings unchanged, so entry 0 of the list has to be type 0.
    m_pObject->GetShapeSettings().GradientType =
        static_cast<wk::ComboBox*>(GetDlgItem(kType))->GetCurSel();
    Refresh();
}
void CGradientSettings::OnModeChanged() {
    if (m_bGuard || !m_pObject || !m_bFullSettings)
        return;
    m_pObject->GetShapeSettings().GradientMode =
        static_cast<wk::ComboBox*>(GetDlgItem(kMode))->GetCurSel();
    Refresh();
}
void CGradientSettings::OnAspectChanged() {
    if (m_bGuard || !m_pObject || !m_bFullSettings)
        return;
    m_pObject->GetShapeSettings().AspectScaling =
        static_cast<wk::ComboBox*>(GetDlgItem(kAspect))->GetCurSel();
    Refresh();
}
void CGradientSettings::OnInvert() {
    // Without an object the caller's flag is the target; Refresh then still redraws m_pRefreshed
    // if one is set.
    if (!m_bGuard && !m_pObject && m_pInvertFlag) {
        *m_pInvertFlag = dlg::IsChecked(*this, kInvert) ? 1 : 0;
        Refresh();
        return;
    }
    if (m_bGuard || !m_pObject)
        return;
    // The reference selects the same field that OnInitDialog displayed, the fill's flag or the
    // pen's.
    std::int32_t& flag = m_bFullSettings ? m_pObject->GetShapeSettings().InvertColors
                                         : m_pObject->GetShapeSettings().InvertPenColors;
    flag = dlg::IsChecked(*this, kInvert) ? 1 : 0;
    Refresh();
}

void CGradientSettings::OnDeleteOpacity() {
    Stop* s = SelectedStop(false);
    if (!s || m_pAlphaStops->size() <= 2)
        return;
    // The pointer difference gives the index; s is invalid after the erase.
    m_pAlphaStops->erase(m_pAlphaStops->begin() + (s - m_pAlphaStops->data()));
    // Later stops move down by one, so a kept number would silently select the neighbour.
    m_Editor.m_nSelectedStop = 0;
    FillStopControls();
    Refresh();
}
// Same steps and same minimum of two as for the opacity stops.
void CGradientSettings::OnDeleteColor() {
    Stop* s = SelectedStop(true);
    if (!s || m_pColorStops->size() <= 2)
        return;
    m_pColorStops->erase(m_pColorStops->begin() + (s - m_pColorStops->data()));
    m_Editor.m_nSelectedStop = 0;
    FillStopControls();
    Refresh();
}

// ---- sources ------------------------------------------------------------------------------------

namespace {
constexpr UINT kUserColor = 2332, kColor1 = 2333, kColor2 = 2334, kMiddleColor = 2354;
// Commands other than the three colours give 0, the user's own colour; CommandOfSource is the
// inverse for sources 0 to 3.
int SourceOfCommand(UINT command) {
    return command == kColor1 ? 1 : command == kColor2 ? 2 : command == kMiddleColor ? 3 : 0;
}
UINT CommandOfSource(int source) {
    return source == 1 ? kColor1 : source == 2 ? kColor2 : source == 3 ? kMiddleColor : kUserColor;
}
} // namespace

// Ties the selected stop to a source and copies its present value into the stop. Source 0 only
// cuts the tie, and the stop keeps the value it has.
void CGradientSettings::SetStopSource(bool colour, int source) {
    Stop* s = SelectedStop(colour);
    if (!s || source < 0 || source > 3)
        return;
    s->source = source;
    if (source != 0) {
        // Colour 1, colour 2 and the middle colour: sources 0, 4 and 2 (their opacities follow).
        const std::size_t at = source == 1 ? 0 : source == 2 ? 4 : 2;
        if (colour) {
            s->value = 0xFF000000u | (std::uint32_t(*m_Sources[at]) & 0xFFFFFF);
            m_Editor.m_clrCurrent = s->value;
            m_Editor.m_nCurrentColorSource = source;
        } else {
            // The opacity follows its colour's slot: source 2 gives at = 4 and reads slot 5.
            s->value = Gray4(*m_Sources[at + 1]);
            m_Editor.m_nCurrentAlpha = s->value;
            m_Editor.m_nCurrentAlphaSource = source;
        }
    }
    FillStopControls();
    Refresh();
}

void CGradientSettings::OnColorSourceButton() {
    Stop* s = SelectedStop(true);
    if (!s)
        return;
    const UINT command =
        dlg::PopupMenuResource(m_nSourceMenu, this, nullptr, CommandOfSource(s->source));
    // A dismissed menu returns 0. Passed on, it would map to source 0 and untie the stop.
    if (command)
        SetStopSource(true, SourceOfCommand(command));
}

void CGradientSettings::OnOpacitySourceButton() {
    Stop* s = SelectedStop(false);
    if (!s)
        return;
    const UINT command =
        dlg::PopupMenuResource(m_nSourceMenu, this, nullptr, CommandOfSource(s->source));
    if (command)
        SetStopSource(false, SourceOfCommand(command));
}

void CGradientSettings::OnTemplatesButton() {
    // The template files of menu 295 (commands 2336 .. 2346), ".grd" files of the program.
    static constexpr const char* kFiles[] = {"Standard",
                                             "Color_Harmonies_1",
                                             "Color_Harmonies_2",
                                             "Metals",
                                             "Neutral_Density",
                                             "Pastels",
                                             "Photographic_Toning",
                                             "Simple",
                                             "Special_Effects",
                                             "Spectrums",
                                             "Duotone"};
    const UINT command = dlg::PopupMenuUnder(295, *this, kTemplates);
    // The eleven commands index the table directly, so 2338 gives "Color_Harmonies_2". The test
    // also stops a dismissed menu before the table is read.
    if (command < 2336 || command > 2346)
        return;
    const std::string file = std::string(kFiles[command - 2336]) + ".grd";
    const std::string path = m_strTemplatesFolder + file;
    std::error_code ec;
    // A template that is not installed is passed over without a message, and before the user is
    // asked anything.
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    const std::string text = text::Format(
        dlg::Str(24077, "Replace current gradients with the gradients from %s?").c_str(),
        file.c_str());
    const std::vector<std::int32_t> extra{std::int32_t(kAppendButton)};
    // Yes replaces, "Append" keeps the list.
    const INT_PTR answer = MessageBoxEx(nullptr, text.c_str(), nullptr, &extra, 0x50A, this);
    if (answer == wk::IDCANCEL)
        return;
    LoadPresetFile(path, answer != INT_PTR(kAppendButton));
}

// ---- presets ------------------------------------------------------------------------------------

void CGradientSettings::AddPreset(ObjectRef preset) {
    // The two lists run in parallel: m_PresetList holds the references, the frame control holds
    // plain pointers at the same index. Code that adds, replaces or removes a preset has to change
    // both. Layout and repainting are left to the caller.
    m_PresetList.push_back(preset);
    m_Presets.m_Items.push_back(preset.Get());
}

// Answers -1 unless exactly one frame is selected, so callers need not handle multiple selections.
// Other results index m_PresetList.
int CGradientSettings::SelectedPreset() const {
    if (m_Presets.m_SelectedFrames.size() != 1)
        return -1;
    return m_Presets.IndexOf(m_Presets.m_SelectedFrames.front());
}

// Reads a file into the list, replacing or appending. Presets read before an error are added as
// well, and false is returned. With quiet set, the error is logged but not shown.
bool CGradientSettings::LoadPresetFile(const std::string& path, bool replace, bool quiet) {
    if (replace) {
        m_Presets.RemoveAll();
        m_PresetList.clear();
    }
    std::vector<ObjectRef> read;
    const GradientFileError error =
        path.empty() ? GradientFileError::NotCompound : ReadGradientPresets(path, read);
    const GradientSources sources = CurrentSources();
    for (ObjectRef& p : read) {
        // Stops tied to a source take their colour from the preset's own settings, so these are
        // set to the current sources and the thumbnails match the object being edited.
        if (auto* shape = dynamic_cast<CBaseShapeObject*>(p.Get())) {
            ShapeSettings& s = shape->GetShapeSettings();
            s.BackgroundColor = sources.colour1, s.BackgroundAlfa = sources.alpha1;
            s.BackgroundColor2 = sources.colour2, s.BackgroundAlfa2 = sources.alpha2;
            s.BackgroundColor3 = sources.colour3, s.BackgroundAlfa3 = sources.alpha3;
        }
        AddPreset(p);
    }
    // The frame control may have no window yet, in which case there is nothing to lay out.
    if (m_Presets.m_hWnd) {
        m_Presets.UpdateLayout();
        m_Presets.Invalidate();
    }
    if (error != GradientFileError::None) {
        QC_LOG_ERROR("Gradient presets '%s': %s", path.c_str(), GradientFileErrorText(error));
        if (!quiet)
            MessageBoxIdFormat(24007, 0x201, this,
                               std::filesystem::path(path).filename().string().c_str());
        return false;
    }
    return true;
}

bool CGradientSettings::SavePresetFile(const std::string& path, std::string* reason) const {
    if (path.empty()) {
        if (reason)
            *reason = "the user's data folder is not known (HOME is not set)";
        return false;
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The call also returns false when the folder already exists, so only a set error code means
    // failure.
    if (!std::filesystem::create_directories(folder, ec) && ec) {
        if (reason)
            *reason = folder.string() + ": cannot be made: " + ec.message();
        return false;
    }
    return WriteGradientPresets(path, m_PresetList, reason) == GradientFileError::None;
}

void CGradientSettings::NewPreset() {
    if (!m_pColorStops || !m_pAlphaStops)
        return;
    // The preset gets copies of the stops; editing on does not alter it.
    AddPreset(MakeGradientPreset(GetDlgItemText(kName), *m_pColorStops, *m_pAlphaStops,
                                 CurrentSources()));
    m_Presets.UpdateLayout();
    m_Presets.Invalidate();
}

void CGradientSettings::ReplacePreset() {
    const int at = SelectedPreset();
    if (at < 0 || !m_pColorStops || !m_pAlphaStops)
        return;
    ObjectRef made =
        MakeGradientPreset(GetDlgItemText(kName), *m_pColorStops, *m_pAlphaStops, CurrentSources());
    // The control looks up the frame by the old pointer, so it is updated while m_PresetList still
    // holds the old object.
    m_Presets.ReplaceItem(m_PresetList[std::size_t(at)].Get(), made.Get());
    m_PresetList[std::size_t(at)] = made;
    m_Presets.Invalidate();
}

void CGradientSettings::DeletePreset() {
    const int at = SelectedPreset();
    if (at < 0)
        return;
    // This extra reference keeps the preset alive until both lists have let go of it.
    ObjectRef gone = m_PresetList[std::size_t(at)];
    m_Presets.RemoveItem(gone.Get(), true);
    m_PresetList.erase(m_PresetList.begin() + at);
}

// Copies the preset's stops and name into the edited gradient; type, mode and scale stay as they
// are.
void CGradientSettings::ApplySelectedPreset() {
    const int at = SelectedPreset();
    if (at < 0 || !m_pColorStops || !m_pAlphaStops)
        return;
    auto* shape = dynamic_cast<CBaseShapeObject*>(m_PresetList[std::size_t(at)].Get());
    if (!shape)
        return;
    *m_pColorStops = shape->GetColorStops();
    *m_pAlphaStops = shape->GetAlphaStops();
    // The old number refers to the replaced list, so the selection is dropped before the controls
    // are filled.
    m_Editor.m_nSelectedStop = 0;
    SetDlgItemText(kName, shape->GetName());
    FillStopControls();
    Refresh();
}

// Selecting a frame only shows its name, ready for Replace; applying takes a double click.
void CGradientSettings::OnFramesSelectionChanged() {
    const int at = SelectedPreset();
    if (at >= 0)
        SetDlgItemText(kName, m_PresetList[std::size_t(at)]->GetName());
}
void CGradientSettings::OnFrameDoubleClicked() {
    ApplySelectedPreset();
}
void CGradientSettings::OnDeleteFrames() {
    DeletePreset();
}

void CGradientSettings::OnLoad() {
    CFileDialogEx dialog(true, "*.grd", "", wk::OFN_FILEMUSTEXIST | wk::OFN_HIDEREADONLY, kFilter,
                         this);
    if (dialog.DoModal() != wk::IDOK)
        return;
    const std::string path = dialog.GetPathName();
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string text = text::Format(
        dlg::Str(24077, "Replace current gradients with the gradients from %s?").c_str(),
        name.c_str());
    const std::vector<std::int32_t> extra{std::int32_t(kAppendButton)};
    const INT_PTR answer = MessageBoxEx(nullptr, text.c_str(), nullptr, &extra, 0x509, this);
    if (answer == wk::IDCANCEL)
        return;
    // Cancel has left above, so an answer other than Append replaces the list.
    LoadPresetFile(path, answer != INT_PTR(kAppendButton));
}

void CGradientSettings::OnSaveButton() {
    CFileDialogEx dialog(false, "*.grd", "", wk::OFN_OVERWRITEPROMPT | wk::OFN_PATHMUSTEXIST,
                         kFilter, this);
    if (dialog.DoModal() != wk::IDOK)
        return;
    const std::string path = dialog.GetPathName();
    // The message names the file alone; the writer has logged the cause if the write itself
    // failed.
    if (!SavePresetFile(path))
        MessageBoxIdFormat(24076, 0x201, this,
                           std::filesystem::path(path).filename().string().c_str());
}

// Shared end for OK and Cancel. Saving and stopping the timer come before EndDialog, while the
// window can still own a message box.
void CGradientSettings::Close(int result) {
    // The presets are kept whatever the answer; presets that cannot be kept (a read-only or
    // missing home, a full disk) are said once a run, with the path and the cause.
    if (std::string reason; !SavePresetFile(DefaultPresetsPath(), &reason)) {
        static bool s_told = false;
        QC_LOG_ERROR("The gradient presets cannot be kept: %s", reason.c_str());
        // The exchange returns the former value: false on the first failure, which shows the
        // message, and true on later ones, which are only logged.
        if (!std::exchange(s_told, true))
            MessageBoxIdFormat(24076, 0x201, this, reason.c_str());
    }
    if (m_bTimer) {
        KillTimer(kRefreshTimer);
        m_bTimer = false;
    }
    EndDialog(result);
}

void CGradientSettings::OnOkButton() {
    Close(wk::IDOK);
}
// OK closes as the OK button does; only the Enter key is kept from it.
void CGradientSettings::OnOK() {
    Close(wk::IDOK);
}
BOOL CGradientSettings::PreTranslateMessage(wk::MSG* msg) {
    // Returning TRUE consumes the key, so Enter pressed in an edit box does not close the dialog.
    if (msg->message == wk::WM_KEYDOWN && msg->wParam == WPARAM(wk::VK_RETURN))
        return TRUE;
    return wk::Dialog::PreTranslateMessage(msg);
}
void CGradientSettings::OnCancel() {
    Close(wk::IDCANCEL);
}

// Sets the gradient from JSON numbers without going through the controls. Absent keys leave their
// values unchanged.
void CGradientSettings::OnAutomationAnswer(const std::string& json) {
    auto stops = [&](const char* key, std::vector<Stop>* list, bool colour) {
        const std::vector<double> n = dlg::JsonNumbers(json, key);
        // A missing key or a single number keeps the existing stops instead of clearing them.
        if (!list || n.size() < 2)
            return;
        list->clear();
        // Numbers come in pairs of position and value; with five numbers the last is ignored and
        // two stops result.
        for (std::size_t i = 0; i + 1 < n.size(); i += 2) {
            Stop s;
            // Non-finite numbers become 0 first, because clamping lets NaN through and converting
            // that to int is undefined.
            s.position = int(std::clamp(std::isfinite(n[i]) ? n[i] : 0.0, 0.0, 10000.0));
            const double v = std::isfinite(n[i + 1]) ? n[i + 1] : 0.0;
            // A colour of 16711680 is 0xFF0000 and becomes 0xFFFF0000; an opacity of 128 becomes
            // 0x80808080.
            s.value = colour
                          ? 0xFF000000u | (std::uint32_t(std::clamp(v, 0.0, 16777215.0)) & 0xFFFFFF)
                          : Gray4(std::int32_t(std::clamp(v, 0.0, 255.0)));
            list->push_back(s);
        }
    };
    stops("stops", m_pColorStops, true);
    stops("alphas", m_pAlphaStops, false);
    double v = 0;
    if (m_pObject && m_bFullSettings) {
        ShapeSettings& s = m_pObject->GetShapeSettings();
        if (dlg::JsonNumber(json, "type", v))
            s.GradientType = std::clamp(int(v), 0, 5);
        if (dlg::JsonNumber(json, "mode", v))
            s.GradientMode = std::clamp(int(v), 0, 2);
    }
    // Chooses between the caller's flag and the object's two fields as OnInvert does.
    if (!m_pObject && m_pInvertFlag && dlg::JsonNumber(json, "invert", v))
        *m_pInvertFlag = v != 0 ? 1 : 0;
    if (m_pObject && dlg::JsonNumber(json, "invert", v))
        (m_bFullSettings ? m_pObject->GetShapeSettings().InvertColors
                         : m_pObject->GetShapeSettings().InvertPenColors) = v != 0 ? 1 : 0;
    // The lists may have been rebuilt, so an earlier selection no longer names a known stop.
    m_Editor.m_nSelectedStop = 0;
    Refresh();
}

} // namespace qc::ui
