/*
 * Hosts seven colour pages for one timeline object and carries their edits to it and its edit
 * group. Pages report over m_Bus to OnSignal, which changes the working values in m_Values and
 * starts a short timer; when it fires, the values are written to the group and the view is
 * redrawn. Levels, curves and LUT edits go to the object's parameters directly. SetObject must
 * write waiting values before it moves to another object. m_LutClone is a copy of the LUT without
 * its web, the base for baking web edits. Markers and the convert button are recomputed from the
 * parameters.
 */
#include "ui/colorgrading/ColorGradingPane.h"

#include <algorithm>
#include <cmath>

#include "base/appparams/AppParameters.h"
#include "effects/color/GradingEffects.h"
#include "formats/lut/ResourceLUT.h"
#include "model/container/ObjectsContainer.h"
#include "model/entities/UndoItem.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "platform/win/Log.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/DpiScale.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/colorgrading/HSLVCurvesAdjustments.h"
#include "ui/colorgrading/LUTAdjustments.h"
#include "ui/colorgrading/RGBYUVCurvesAdjustments.h"
#include "ui/colorpages/ColorTwistEffectDialog.h"
#include "ui/colorpages/LGGWheelsAdjustments.h"
#include "ui/controls/DialogKit.h"
#include "ui/luteditor/ColorCorrectionCoeffsPane.h"
#include "ui/uihelpers/ThemedWindows.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

using formats::CResourceLUT;

namespace {

enum : UINT {
    kLeftStrip = 2570,
    kRightStrip = 2571,
    kPlaceholder = 2557,
    kConvert = 2610,
    kMissingText = 2611,
};
// Left toolbar buttons in page order 0..6, right toolbar buttons for pages 2..6.
constexpr UINT kLeftIds[7] = {2558, 2560, 2559, 2562, 2563, 2566, 2567};
// With kLeftIds this fills 2558 to 2569 without gaps, the range the message map sends to
// OnToolbarButton. The ids do not follow page order: page 1 is 2560 and page 2 is 2559. A button
// outside the range would get no clicks.
constexpr UINT kRightIds[5] = {2561, 2564, 2565, 2568, 2569};
const char* const kPageCaptions[7] = {"Lift / Gamma / Gain", "Color twist", "Color ranges",
                                      "RGB curves",          "YUV curves",  "HSL curves",
                                      "LUT editor"};
const char* const kPageIcons[7] = {
    "LGG_SWITCH_TO_WHEELS", "LGG_SWITCH_COLOR_TWIST", "LGG_SWITCH_TO_ADJ", "LGG_SWITCH_TO_RGB",
    "LGG_SWITCH_TO_YUV",    "LGG_SWITCH_HSL",         "LGG_SWITCH_LUT"};
const char* const kConvertTip =
    "Move the settings to a separate color grading effect and reset the current parameters";
// Bit i stands for page i, so 1 + 32 means the wheels and the HSL page. UpdateMarkers takes such a
// sum to recompute some pages and leave the others alone.
constexpr int kAllMarkerBits = 1 | 2 | 4 | 8 | 16 | 32 | 64;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_COLOR_GRADING_PANE;
    t.size = SIZE{400, 184};
    t.style = wk::WS_CHILD;
    t.items.push_back(dlg::Label(kLeftStrip, "", RECT{1, 0, 15, 182}, wk::SS_CENTER));
    t.items.push_back(dlg::Label(kRightStrip, "", RECT{368, 0, 382, 182}, wk::SS_CENTER));
    // The placeholder is never seen. It lends its rectangle to the pages in OnInitDialog and is
    // destroyed there.
    auto placeholder = dlg::Label(kPlaceholder, "", RECT{17, 0, 399, 183});
    placeholder.style &= ~DWORD(wk::WS_VISIBLE);
    t.items.push_back(placeholder);
    // The buttons are 12 units high and touch: button 3 spans 38 to 50. The captions are a carrier
    // for the tooltips they are turned into later.
    for (int i = 0; i < 7; ++i)
        t.items.push_back(
            dlg::Button(kLeftIds[i], kPageCaptions[i], RECT{1, 2 + 12 * i, 15, 14 + 12 * i}));
    for (int j = 0; j < 5; ++j)
        t.items.push_back(dlg::Button(kRightIds[j], kPageCaptions[j + 2],
                                      RECT{382, 2 + 12 * j, 396, 14 + 12 * j}));
    t.items.push_back(dlg::Button(kConvert, kConvertTip, RECT{1, 171, 15, 183}));
    return t;
}

bool IsEffect(const CBaseObject* o) {
    return o && o->HasKindFlag(kObjEffect);
}

// Null for missing parameters, for no LUT and for a LUT of another class, so callers need one
// check. The pointer is borrowed from the parameters and lasts as long as they hold that LUT.
CResourceLUT* LutOf(const CBaseEffectsParams* params) {
    return params ? dynamic_cast<CResourceLUT*>(params->GetLut().Get()) : nullptr;
}

// A one-dimensional LUT has no colour web to edit, so it counts as no LUT for linking and enabling
// the LUT page. True also guarantees that LutOf is not null for the same parameters.
bool Has3DLut(const CBaseEffectsParams* params) {
    CResourceLUT* lut = LutOf(params);
    return lut && lut->GetLUTDimension() != 1;
}

// Objects without effect parameters are passed over in silence, so a loop over a whole group needs
// no check.
void SetLevel(CBaseObject* o, std::string_view key, std::int32_t value) {
    if (CBaseEffectsParams* p = o ? o->GetBaseEffectsParams() : nullptr)
        p->SetLevel(key, value);
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CColorGradingPane, wk::Dialog)
WK_ON_WM_SIZE()
WK_ON_WM_TIMER()
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2558, 2569, OnToolbarButton)
WK_ON_BN_CLICKED(kConvert, OnConvertButton)
WK_ON_MESSAGE(wk::WM_CTLCOLORBTN, OnToolbarColor)
WK_ON_MESSAGE(wk::WM_CTLCOLORSTATIC, OnToolbarColor)
WK_ON_MESSAGE(WM_THEME_CHANGED, OnApplyTheme)
WK_END_MESSAGE_MAP()

CColorGradingPane::CColorGradingPane() : wk::Dialog(IDD_COLOR_GRADING_PANE) {
    // The template is registered under its id here, so that it is in place when CreatePane creates
    // the window by that id.
    dlg::EnsureTemplate(IDD_COLOR_GRADING_PANE, MakeTemplate);
    // These are objects without windows until OnInitDialog. SetObject and the layout can run
    // earlier, which is why so many places test GetSafeHwnd first.
    m_pRgb = std::make_unique<CThemedFrame<CRGBYUVCurvesAdjustments>>();
    m_pYuv = std::make_unique<CThemedFrame<CRGBYUVCurvesAdjustments>>();
    m_pHsl = std::make_unique<CThemedFrame<CHSLVCurvesAdjustments>>();
    m_pWheels = std::make_unique<CThemedFrame<CLGGWheelsAdjustments>>();
    m_pTwist = std::make_unique<CThemedFrame<CColorTwistEffectDialog>>();
    m_pRanges = std::make_unique<CThemedFrame<CColorCorrectionCoeffsPane>>();
    m_pLut = std::make_unique<CThemedFrame<CLUTAdjustments>>();
    // The web bakes nothing while the preview plays.
    m_pLut->GetWeb().m_IsBusy = [this] {
        return m_Services.previewPlaying && m_Services.previewPlaying();
    };
    m_clrToolbar = wk::GetSysColor(wk::COLOR_BTNFACE);
    // The handler holds this, so the connection must be cut before the pane goes. The destructor
    // does so.
    m_BusConnection = m_Bus.connect([this](double* payload, int code) { OnSignal(payload, code); });
}

CColorGradingPane::~CColorGradingPane() {
    if (m_nTimer && GetSafeHwnd())
        KillTimer(kGradingApplyTimer);
    // Disconnected in the body, before the page members are destroyed, so that a page signalling
    // on its way out cannot reach a pane half taken down.
    m_BusConnection.disconnect();
    m_LutClone.Reset();
    m_pObject.Reset();
}

BOOL CColorGradingPane::CreatePane(wk::Wnd* parent) {
    return Create(IDD_COLOR_GRADING_PANE, parent);
}

wk::Wnd* CColorGradingPane::PageWindow(int index) const {
    switch (index) {
    case 0:
        return m_pWheels.get();
    case 1:
        return m_pTwist.get();
    case 2:
        return m_pRanges.get();
    case 3:
        return m_pRgb.get();
    case 4:
        return m_pYuv.get();
    case 5:
        return m_pHsl.get();
    case 6:
        return m_pLut.get();
    default:
        // Any other index gives null unless it is a valid page without a window of its own, and
        // callers test for null before use.
        return index >= 0 && index < kGradingPageCount ? m_pMissing[index].get() : nullptr;
    }
}

// Pages get the bus and their mode before their windows are created, so they are connected from
// their first message on. Saved page choice and layout come last, when the pages and buttons they
// act on exist.
BOOL CColorGradingPane::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    ModifyStyle(0, wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS);
    // The curves pages on the bus, each in its mode with its template list.
    m_pRgb->SetPageBus(&m_Bus);
    m_pRgb->SetMode(0);
    m_pYuv->SetPageBus(&m_Bus);
    m_pYuv->SetMode(1);
    if (m_Services.setupCurvesPage) {
        m_Services.setupCurvesPage(*m_pRgb, 0);
        m_Services.setupCurvesPage(*m_pYuv, 1);
    }
    m_pHsl->SetPageBus(&m_Bus);
    m_pHsl->SetHSVMode(0);
    m_pRgb->Create(IDD_RGBYUV_ADJUSTMENTS, this);
    m_pYuv->Create(IDD_RGBYUV_ADJUSTMENTS, this);
    m_pHsl->Create(IDD_HSLV_ADJUSTMENTS, this);
    m_pWheels->SetEventHub(&m_Bus);
    m_pTwist->SetEventHub(&m_Bus);
    m_pWheels->Create(IDD_LGG_WHEELS, this);
    m_pTwist->Create(IDD_COLOR_TWIST, this);
    m_pRanges->SetPageBus(&m_Bus);
    m_pRanges->m_bFixedLayout = false;
    m_pRanges->Create(IDD_COLOR_COEFFS, this);
    m_pLut->SetSignal(&m_Bus);
    // Runs after the user picks a LUT. OnLUTChanged comes first because it settles whether the web
    // is linked and rebuilds the working copy; the page and the LUT marker are then drawn from
    // that state.
    m_pLut->m_OnLutChosen = [this](CBaseObject* object) {
        OnLUTChanged(object, true);
        RefreshLutPage();
        UpdateMarkers(nullptr, 64);
        // The other pages that show the LUT (the basic corrections page) read it again.
        if (m_Services.refreshProperties)
            m_Services.refreshProperties(object);
    };
    // The LUT choice's keep-coefficients question compares with the pane's qualifier when the
    // object has no LUT yet; "No" makes the new LUT's qualifier the working one.
    CLutChooser::Host& lutHost = m_pLut->GetChooser().GetHost();
    // Lends the pane's working ranges to the chooser, in the form of a web stage, so that both
    // sides of the comparison have the same layout.
    lutHost.currentQualifier = [this](colorweb::CColorWebStage& stage) {
        CopyRangesToWebStage(stage);
    };
    lutHost.qualifierReplaced = [this](CBaseObject* object) {
        // The chooser may work on an object other than the one shown. Its ranges must not replace
        // the working values of this one.
        if (object == m_pObject.Get())
            PullRangesFromWeb(true);
    };
    m_pLut->Create(IDD_LUT_ADJUSTMENTS, this);
    RECT area{};
    if (wk::Wnd* placeholder = GetDlgItem(kPlaceholder)) {
        placeholder->GetWindowRect(&area);
        ScreenToClient(&area);
        placeholder->DestroyWindow();
    }
    // A first position from the template, without a repaint. LayoutPages gives the final ones
    // below.
    for (int i = 0; i < kGradingPageCount; ++i)
        if (wk::Wnd* page = PageWindow(i); page && page->GetSafeHwnd())
            page->MoveWindow(area, FALSE);
    m_pRanges->ShowCorrectedAreaCheck(true);
    ShowValuesOnWheels();
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    wk::DDX dx(this, false);
    // Ties a button object to its window, moves the long caption into the tooltip and sets the
    // icon for the theme. The caption must move first to leave the flat button to its icon.
    auto setUp = [&](CXTPButtonEx& b, UINT id, const char* icon) {
        wk::DDX_Control(&dx, id, b);
        MoveCaptionToTooltip(&b);
        b.SetFlatStyle(TRUE);
        b.SetSvgIcon(SIZE{0, 0}, std::string(icon) + suffix);
    };
    for (int i = 0; i < 7; ++i)
        setUp(m_LeftButtons[std::size_t(i)], kLeftIds[i], kPageIcons[i]);
    // The right buttons start where the wide layout's default puts them. Their top edges are kept
    // from here on, and LayoutPages changes the horizontal position alone.
    const int rightX = wk::ScaleX(722);
    for (int j = 0; j < 5; ++j) {
        setUp(m_RightButtons[std::size_t(j)], kRightIds[j], kPageIcons[j + 2]);
        RECT r{};
        m_RightButtons[std::size_t(j)].GetWindowRect(&r);
        ScreenToClient(&r);
        m_RightButtons[std::size_t(j)].MoveWindow(
            RECT{rightX, r.top, rightX + r.right - r.left, r.bottom}, FALSE);
    }
    setUp(m_ConvertButton, kConvert, "LGG_CREATE_COLORGRADE_EFFECT");
    SetResize(kConvert, 0, 1, 0, 1);
    const int choice = settings::GetAppParams().LGGTabAndWheel;
    // The low byte is the left page and the next byte the right page counted from page 2. For
    // 0x0301 the left page is 1, the colour twist, and the right is 3, which is page 5, the HSL
    // curves. Clamping keeps a damaged setting from indexing past the arrays.
    m_nLeftPage = std::clamp(choice & 0xFF, 0, kGradingPageCount - 1);
    // In a wide pane the left side can hold pages 0 and 1 only, so a saved page from 2 on leaves
    // page 0 to return to.
    m_nLastLeftPage = m_nLeftPage < 2 ? m_nLeftPage : 0;
    m_nRightPage = std::clamp((choice >> 8) & 0xFF, 0, 4);
    // Set after the saved choice has been read and before the first layout. Earlier, UpdatePages
    // would store the default pages over the saved ones; later, the layout would neither set the
    // markers nor enable the convert button.
    m_bInitialised = true;
    RECT client{};
    GetClientRect(&client);
    LayoutPages(client.right, client.bottom);
    return TRUE;
}

LRESULT CColorGradingPane::OnToolbarColor(WPARAM w, LPARAM) {
    // The message carries a pointer to a colour record where plain Windows passes a device
    // context, so it is read as that record and filled in place.
    auto* colors = reinterpret_cast<wk::CtlColor*>(w);
    if (!colors)
        return 0;
    colors->background = colors->brush = m_clrToolbar;
    return 1;
}

LRESULT CColorGradingPane::OnApplyTheme(WPARAM, LPARAM) {
    // The colour is cached for OnToolbarColor, so a theme change has to read it again before the
    // repaint.
    m_clrToolbar = wk::GetSysColor(wk::COLOR_BTNFACE);
    Invalidate(TRUE);
    return 0;
}

// ---- layout and pages ---------------------------------------------------------------------------

void CColorGradingPane::OnSize(UINT type, int cx, int cy) {
    wk::Dialog::OnSize(type, cx, cy);
    // Size messages also arrive while the window is being created, before the pages and buttons
    // exist.
    if (m_bInitialised)
        LayoutPages(cx, cy);
}

void CColorGradingPane::LayoutPages(int paneWidth, int height) {
    // At normal scale the left span is 720, the wide layout starts at 1196 and the right part
    // needs more than 476, and 720 + 476 is 1196. All are scaled, so the switch happens at the
    // same visual size on every screen.
    const int T = wk::ScaleX(24), W = wk::ScaleX(720), N = wk::ScaleX(1196), R = wk::ScaleX(476);
    // The pages are laid out at the wide layout's left span at the least: squeezed below the width
    // they are drawn for, their fields and labels lay over one another (a pane docked beside many
    // others is a few hundred pixels wide). A narrower pane shows what fits and clips the rest.
    const int width = std::max(paneWidth, W);
    // First guess from the width alone. It may be taken back below, once the size of the wheels is
    // known.
    bool wide = width >= N;
    int leftSpan = wide ? W : width;
    int leftWidth = leftSpan - T;
    // The wheels page is moved before a wheel is measured, because its height depends on the
    // layout this move causes. The wheelHeight service replaces the measurement where it is given.
    if (m_pWheels->GetSafeHwnd())
        m_pWheels->MoveWindow(RECT{T, 0, T + std::max(0, leftWidth), height}, FALSE);
    int wheel = 0;
    if (m_Services.wheelHeight) {
        wheel = m_Services.wheelHeight();
    } else if (m_pWheels->GetSafeHwnd() && m_pWheels->GetWheel(0).GetSafeHwnd()) {
        RECT r{};
        m_pWheels->GetWheel(0).GetWindowRect(&r);
        wheel = r.bottom - r.top;
    }
    // The width four wheels side by side need, with the toolbar strip, taking a wheel to be as
    // wide as it is high. It is capped at the pane's width.
    const int O = std::min(T + 4 * wheel, width);
    // The left part is fitted to the wheels. With width 1400 and wheels of 200, O is 824 and 576
    // remain, more than 476: the pane stays wide and the left pages get 800. With width 1200 and
    // wheels of 180, O is 744 and 456 remain, so the pane falls back to the narrow layout although
    // 1200 is above the limit. A wheel height of 0 skips the step.
    if (wheel > 0 && (O > leftWidth || (O < leftWidth && O >= W))) {
        wide = width - O > R;
        leftWidth = wide ? O - T : width - T;
        leftSpan = wide ? O : width - T;
    }
    m_bWide = wide;
    for (int i : {0, 1})
        if (wk::Wnd* page = PageWindow(i); page && page->GetSafeHwnd())
            page->MoveWindow(RECT{T, 0, T + std::max(0, leftWidth), height}, FALSE);
    // In the narrow layout the right pages share the place of the left ones beside the strip, as
    // one page is shown at a time. In the wide one they start behind the left part.
    const int rightX = T + (wide ? leftSpan : 0);
    for (int i = 2; i < kGradingPageCount; ++i)
        if (wk::Wnd* page = PageWindow(i); page && page->GetSafeHwnd())
            page->MoveWindow(RECT{rightX, 0, std::max(rightX, width), height}, FALSE);
    if (wk::Wnd* strip = GetDlgItem(kLeftStrip))
        strip->MoveWindow(RECT{0, 0, T, height}, FALSE);
    if (wk::Wnd* strip = GetDlgItem(kRightStrip)) {
        const int x = rightX - T + wk::ScaleX(1);
        strip->MoveWindow(RECT{x, 0, x + T, height}, FALSE);
        strip->ShowWindow(wide ? wk::SW_SHOW : wk::SW_HIDE);
    }
    const int buttonX = rightX - T + wk::ScaleX(2);
    for (auto& b : m_RightButtons) {
        if (!b.GetSafeHwnd())
            continue;
        RECT r{};
        b.GetWindowRect(&r);
        ScreenToClient(&r);
        b.MoveWindow(RECT{buttonX, r.top, buttonX + r.right - r.left, r.bottom}, FALSE);
    }
    // m_bWide may have changed, and with it which pages and buttons are seen, so pages are chosen
    // again after each layout.
    UpdatePages();
    Invalidate(TRUE);
}

void CColorGradingPane::SelectPage(int index) {
    if (index < 0 || index >= kGradingPageCount)
        return;
    // Remembers which of pages 0 and 1 was on the left before a page from 2 on takes its place. A
    // pane that becomes wide later brings it back.
    if (index >= 2 && m_nLeftPage < 2)
        m_nLastLeftPage = m_nLeftPage;
    // Changes the choice alone. Callers run UpdatePages afterwards to show it.
    m_nLeftPage = index;
}

void CColorGradingPane::SelectRightPage(int index) {
    if (index < 2 || index >= kGradingPageCount)
        return;
    // Takes a page index, not a button index. A narrow pane has a single place, so the page goes
    // there; a wide one stores it counted from 2, so page 6 is kept as 4.
    if (!m_bWide)
        SelectPage(index);
    else
        m_nRightPage = index - 2;
}

// An id stands in one of the two tables, so one loop at most acts. The left buttons from 2 on
// exist for the narrow pane, and SelectRightPage sorts out where the page goes.
void CColorGradingPane::OnToolbarButton(UINT id) {
    for (int i = 0; i < 7; ++i)
        if (kLeftIds[i] == id) {
            if (i < 2)
                SelectPage(i);
            else
                SelectRightPage(i);
        }
    for (int j = 0; j < 5; ++j)
        if (kRightIds[j] == id)
            SelectRightPage(j + 2);
    UpdatePages();
}

// While the preview plays or the map is being moved, the object must not be edited. A service that
// was not given counts as off.
bool CColorGradingPane::Locked() const {
    return (m_Services.previewPlaying && m_Services.previewPlaying()) ||
           (m_Services.moveMapMode && m_Services.moveMapMode());
}

CBaseEffectsParams* CColorGradingPane::Params() const {
    // Null without an object and for an object without effect parameters. Most of the pane asks
    // this instead of testing the two cases.
    return m_pObject ? m_pObject->GetBaseEffectsParams() : nullptr;
}

bool CColorGradingPane::HasTarget() const {
    return Params() != nullptr;
}

void CColorGradingPane::UpdatePages() {
    const bool allowed = !Locked();
    const bool target = HasTarget();
    // The visible pages are worked out from nothing each time, so a page left over from the other
    // layout is hidden without tracking it.
    m_Show.fill(0);
    if (!m_bWide) {
        m_Show[std::size_t(m_nLeftPage)] = wk::SW_SHOW;
    } else {
        // The pane has just become wide with a page from 2 on in its single place. That page moves
        // to the right and the remembered one returns: page 5 with 1 remembered becomes left 1 and
        // right 3. m_bWide is already true here, which SelectRightPage relies on.
        if (m_nLeftPage >= 2) {
            const int right = m_nLeftPage;
            m_nLeftPage = m_nLastLeftPage;
            SelectRightPage(right);
        }
        m_Show[std::size_t(m_nLeftPage)] = wk::SW_SHOW;
        m_Show[std::size_t(2 + m_nRightPage)] = wk::SW_SHOW;
    }
    // The choice above is settled even without a window; all below needs one.
    if (!GetSafeHwnd())
        return;
    for (int i = 0; i < 7; ++i) {
        CXTPButtonEx& b = m_LeftButtons[std::size_t(i)];
        if (!b.GetSafeHwnd())
            continue;
        // The button of the page on show is disabled, which marks it as the current one and makes
        // a second click impossible.
        b.EnableWindow(allowed && i != m_nLeftPage);
        if (i >= 2)
            b.ShowWindow(m_bWide ? wk::SW_HIDE : wk::SW_SHOW);
    }
    for (int j = 0; j < 5; ++j) {
        CXTPButtonEx& b = m_RightButtons[std::size_t(j)];
        if (!b.GetSafeHwnd())
            continue;
        b.EnableWindow(allowed && j != m_nRightPage);
        b.ShowWindow(m_bWide ? wk::SW_SHOW : wk::SW_HIDE);
    }
    if (m_ConvertButton.GetSafeHwnd()) {
        // An effect is already what converting would produce, so the button is hidden for it, as
        // it is without a target.
        if (!target || IsEffect(m_pObject.Get())) {
            m_ConvertButton.ShowWindow(wk::SW_HIDE);
            m_bConvertAvailable = false;
        } else {
            m_ConvertButton.ShowWindow(wk::SW_SHOW);
            SetConvertAvailable(m_bInitialised && HasBaseEffectChanges(*Params()), false);
        }
    }
    EnableEditingPages(target && allowed, target && allowed, !allowed);
    // The LUT page lists the library's LUTs as they are when it comes into view.
    if (m_Show[6] && m_pLut->GetSafeHwnd() && !(m_pLut->GetStyle() & wk::WS_VISIBLE))
        m_pLut->RefreshLutList(true, m_pObject.Get());
    // Pages are shown and hidden last, after they have been enabled and the LUT list filled, so
    // that none appears in its old state.
    for (int i = 0; i < kGradingPageCount; ++i)
        if (wk::Wnd* page = PageWindow(i); page && page->GetSafeHwnd())
            page->ShowWindow(m_Show[std::size_t(i)] ? wk::SW_SHOW : wk::SW_HIDE);
    SavePageChoice();
}

void CColorGradingPane::SavePageChoice() {
    if (!m_bInitialised)
        return;
    auto& params = settings::GetAppParams();
    // PackPageChoice gets the stored value as well as the pages. Comparing afterwards saves the
    // setting only on a real change, as this runs with each layout and refresh.
    const int packed = PackPageChoice(params.LGGTabAndWheel, m_nLeftPage, m_nRightPage);
    if (packed == params.LGGTabAndWheel)
        return;
    params.LGGTabAndWheel = packed;
    base::SaveAppSetting(nullptr, &params.LGGTabAndWheel, sizeof params.LGGTabAndWheel);
}

void CColorGradingPane::EnablePages(bool enable) {
    if (enable) {
        UpdatePages();
    } else {
        // Turning off disables buttons and pages but hides no page, so the view does not jump.
        // Turning on goes through UpdatePages, which works out the proper state of each button
        // again.
        for (auto& b : m_LeftButtons)
            if (b.GetSafeHwnd())
                b.EnableWindow(FALSE);
        for (auto& b : m_RightButtons)
            if (b.GetSafeHwnd())
                b.EnableWindow(FALSE);
        EnableEditingPages(false, false, Locked());
    }
    // The curves pages have their own enabling call and are left out of EnableEditingPages, so
    // they are handled here. Without a target they stay off even when the pane is enabled.
    const bool on = enable && HasTarget();
    m_pRgb->EnablePage(on, true);
    m_pYuv->EnablePage(on, true);
    m_pHsl->EnablePage(on, true);
}

void CColorGradingPane::EnablePageControls(wk::Wnd* page, bool enable) {
    if (!page || !page->GetSafeHwnd())
        return;
    // The lock wins over the caller's wish, so no path can open a page while the preview plays.
    if (Locked())
        enable = false;
    // If the page is already in the wanted state, its children are left alone. Enabling them all
    // again would undo the finer states a page sets for single fields.
    if (bool(page->IsWindowEnabled()) == enable)
        return;
    for (wk::HWND child : page->GetChildren())
        if (wk::Wnd* w = wk::Wnd::FromHandle(child))
            w->EnableWindow(enable);
    page->EnableWindow(enable);
}

void CColorGradingPane::EnableEditingPages(bool enable, bool enableTwist, bool) {
    // The LUT page needs a three-dimensional LUT on top of a target, since without one there is no
    // web to edit.
    if (m_pLut->GetSafeHwnd())
        m_pLut->EnablePage(enable && Has3DLut(Params()) && !Locked(), false);
    EnablePageControls(m_pWheels.get(), enable);
    EnablePageControls(m_pRanges.get(), enable);
    // Enabling the page switched on all its children, so the fade fields must be set again by the
    // page's own rules.
    if (enable)
        m_pRanges->UpdateFadeEnables();
    if (m_pTwist->GetSafeHwnd()) {
        m_pTwist->EnableTwistControls(enableTwist && !Locked(), true);
        m_pTwist->EnableWindow(enableTwist && !Locked());
    }
    // Turning editing off also withdraws the conversion. Turning it on does not offer it again
    // here; UpdatePages and UpdateMarkers decide that from the object's changes.
    if (!enable || IsEffect(m_pObject.Get())) {
        if (m_ConvertButton.GetSafeHwnd() && !enable)
            m_ConvertButton.ShowWindow(wk::SW_HIDE);
        if (!enable)
            m_bConvertAvailable = false;
    }
}

// The flag is kept apart from the button, so Describe can report it. With skipButton the window
// keeps its present state.
void CColorGradingPane::SetConvertAvailable(bool available, bool skipButton) {
    m_bConvertAvailable = available;
    if (!skipButton && m_ConvertButton.GetSafeHwnd())
        m_ConvertButton.EnableWindow(available);
}

// ---- the object ---------------------------------------------------------------------------------

std::vector<CBaseObject*> CColorGradingPane::GroupOf(CBaseObject* object) const {
    // The object itself comes first and once, even if its edit group lists it too, and null
    // entries are dropped. Null gives an empty list, so loops over it do nothing.
    std::vector<CBaseObject*> out;
    if (!object)
        return out;
    out.push_back(object);
    for (CBaseObject* o : object->GetEditGroup())
        if (o && o != object)
            out.push_back(o);
    return out;
}

bool CColorGradingPane::Acceptable(CBaseObject* object) const {
    if (!object)
        return false;
    // A colour grading object is taken without a look at its group. For others a single member
    // without effect parameters refuses them all, because edits are written to the whole group.
    if (object->IsClassId(kClassColorGrading))
        return true;
    for (CBaseObject* o : GroupOf(object))
        if (!o->GetBaseEffectsParams())
            return false;
    return true;
}

// Has three ways out: the same object again refreshes the pages, another usable object replaces
// the old one, and null or an unusable object clears the pane.
void CColorGradingPane::SetObject(CBaseObject* object) {
    if (object && object == m_pObject.Get() && Params()) {
        // The same object shown again (after an edit elsewhere or an undo step): the pages and,
        // unless values wait for the timer, the working values follow what it holds now.
        CBaseEffectsParams* params = Params();
        // While the timer runs, m_Values is newer than the object, and reading the object would
        // throw away the edit just made.
        if (!m_nTimer)
            m_Values = ValuesOf(*GetLiftGammaGainBlock(m_pObject));
        // The curves pages keep pointers into the object's parameters, so they are handed over
        // anew even for the same object.
        m_pRgb->SetObject(object, &params->GetRGBCurves());
        m_pYuv->SetObject(object, &params->GetYUVCurves());
        m_pRgb->ReadColorShift(object);
        m_pYuv->ReadColorShift(object);
        m_pHsl->RefreshHueSaturation(object);
        ShowValuesOnWheels();
        m_pWheels->LoadBasicCorrections(object);
        m_pTwist->LoadTwistFromObject();
        UpdateMarkers(nullptr, kAllMarkerBits);
        RefreshLutPage();
        if (!LutOf(params))
            UpdatePages();
        return;
    }
    if (Acceptable(object)) {
        // Values still waiting for the timer belong to the object shown before.
        if (m_pObject && m_nTimer && Params()) {
            // ApplyValues writes through m_pObject, so this must come before the new object is
            // stored. Otherwise the old object would lose its last edit and the new one would
            // receive it.
            KillTimer(kGradingApplyTimer);
            m_nTimer = 0;
            ApplyValues();
            RedrawObject();
        }
        m_pObject = ObjectRef(object);
        // The working copy belongs to the old object's LUT. It is built again when the LUT page
        // first asks for it.
        m_LutClone.Reset();
        CBaseEffectsParams* params = Params();
        CLiftGammaGainBase* block = GetLiftGammaGainBlock(m_pObject);
        // Values without a block start from their defaults, so nothing of the previous object
        // stays on the wheels.
        m_Values = block ? ValuesOf(*block) : LiftGammaGainValues{};
        m_pRgb->SetObject(object, params ? &params->GetRGBCurves() : nullptr);
        m_pYuv->SetObject(object, params ? &params->GetYUVCurves() : nullptr);
        m_pHsl->SetObject(object, params ? &params->GetHSLCurvePoints() : nullptr);
        ShowValuesOnWheels();
        m_pTwist->LoadTwistFromObject();
        m_pWheels->LoadBasicCorrections(object);
        // The check box follows the object's own state, as the corrected area preview is stored
        // with the object and not in the pane.
        m_pRanges->SetCorrectedAreaChecked(params && params->GetMaskPreview());
        RefreshLutPage();
        RedrawObject();
        UpdateMarkers(nullptr, kAllMarkerBits);
        UpdatePages();
        return;
    }
    // Remembers whether waiting values were written, so that the redraw can wait until the pages
    // have let go of the object and yet come before DropObject clears it.
    bool written = false;
    if (m_pObject && Params() && m_nTimer) {
        KillTimer(kGradingApplyTimer);
        m_nTimer = 0;
        ApplyValues();
        written = true;
    }
    EnableEditingPages(false, false, Locked());
    // The pages drop their pointers into the object's curves before the pane gives up its
    // reference, which may be the last one.
    m_pRgb->SetObject(nullptr, nullptr);
    m_pYuv->SetObject(nullptr, nullptr);
    m_pHsl->SetObject(nullptr, nullptr);
    if (written)
        RedrawObject();
    DropObject();
    RefreshLutPage();
    UpdateMarkers(nullptr, kAllMarkerBits);
    UpdatePages();
}

void CColorGradingPane::FinishWithObject(CBaseObject* object) {
    if (!object)
        return;
    // Waiting values belong to the shown object, so they are written only when it is the one being
    // finished. The corrected area is switched off for any object passed in, and the pane keeps
    // its reference.
    if (object == m_pObject.Get() && m_nTimer && Params()) {
        KillTimer(kGradingApplyTimer);
        m_nTimer = 0;
        ApplyValues();
        RedrawObject();
    }
    SetShowCorrectedArea(object, false, true);
}

void CColorGradingPane::DropObject() {
    if (m_pObject) {
        // The corrected area is a viewing aid and must not stay on an object the pane no longer
        // shows. It is switched off while the reference is still held, as the group is reached
        // through it.
        m_pRanges->SetCorrectedAreaChecked(false);
        SetShowCorrectedArea(m_pObject.Get(), false, true);
    }
    m_pObject.Reset();
    m_LutClone.Reset();
    m_Values.Reset();
}

void CColorGradingPane::SetShowCorrectedArea(CBaseObject* object, bool value, bool redraw) {
    bool changed = false;
    // Goes over the whole group but notes real changes alone, so asking for the state already
    // present costs no redraw.
    for (CBaseObject* o : GroupOf(object))
        if (CBaseEffectsParams* p = o->GetBaseEffectsParams(); p && p->GetMaskPreview() != value) {
            p->SetMaskPreview(value);
            changed = true;
        }
    if (changed && redraw && !Locked() && m_Services.redrawView)
        m_Services.redrawView(object);
}

void CColorGradingPane::RefreshFromObject(CBaseObject* object) {
    // For levels and shifts changed elsewhere. Another object is ignored, and m_Values is not
    // touched, so wheel edits waiting for the timer survive.
    if (object != m_pObject.Get())
        return;
    m_pRgb->ReadColorShift(object);
    m_pYuv->ReadColorShift(object);
    m_pHsl->RefreshHueSaturation(object);
    m_pWheels->LoadBasicCorrections(object);
    UpdateMarkers(nullptr, 1 + 8 + 32);
}

void CColorGradingPane::RefreshLutPage() {
    if (!m_pLut->GetSafeHwnd())
        return;
    // The link is set before the list and the web are refreshed, so that both are drawn for the
    // right state.
    m_pLut->GetWeb().SetPaneLink(Has3DLut(Params()));
    m_pLut->RefreshLutList(true, m_pObject.Get());
    m_pLut->OnWebReplaced();
    // Comes last, because filling the list and replacing the web happen whether or not the page
    // may be used.
    m_pLut->EnablePage(HasTarget() && Has3DLut(Params()) && !Locked(), false);
}

void CColorGradingPane::OnLUTChanged(CBaseObject* object, bool force) {
    // A LUT change on another object makes that object the shown one, and SetObject refreshes the
    // LUT page on its own.
    if (object != m_pObject.Get()) {
        SetObject(object);
        return;
    }
    CResourceLUT* lut = LutOf(Params());
    if (!Has3DLut(Params())) {
        // Without a 3-D LUT the web is not linked and no working copy is kept.
        m_pLut->GetWeb().SetPaneLink(false);
        m_LutClone.Reset();
    } else {
        m_pLut->GetWeb().SetPaneLink(true);
        // The working copy is needed once the web has changes to bake. force stands for a newly
        // chosen or reloaded LUT, whose copy would be out of date in any case.
        if (force || lut->HasColorWebChanges(nullptr)) {
            RebuildLUTClone(true);
        } else {
            // An unchanged web needs no copy yet, so it is left to kBusLutCloneWanted. Loading the
            // table of every LUT merely looked at would be wasted work.
            m_LutClone.Reset();
            RefreshLutPage();
            UpdateMarkers(nullptr, 64);
            return;
        }
    }
    if (force) {
        RedrawObject();
        UpdatePages();
    }
    UpdateMarkers(nullptr, 64);
}

void CColorGradingPane::ReloadLut(CBaseObject* object) {
    // A reload of a LUT on another object is left alone, unlike in OnLUTChanged, which would
    // switch the pane to it.
    if (!object || object != m_pObject.Get())
        return;
    OnLUTChanged(object, true);
    RefreshLutPage();
    UpdateMarkers(nullptr, 64);
}

void CColorGradingPane::RebuildLUTClone(bool copyToWeb) {
    m_LutClone.Reset();
    CResourceLUT* lut = LutOf(Params());
    if (copyToWeb)
        RefreshLutPage();
    // An empty LUT has no table to serve as a base. Its web is baked by AssignLUT alone when
    // kBusWebEdited arrives.
    if (!lut || lut->IsEmptyLUT())
        return;
    // The copy keeps the LUT's file and drops its web: its table is the base the web is baked on.
    ResourceObjectRef copy = lut->CreateCopy();
    auto* clone = dynamic_cast<CResourceLUT*>(copy.Get());
    if (!clone)
        return;
    // Without this the copy's table would already contain the web's changes, and baking the web
    // over it would apply them twice. The MD5 is cleared as it describes the table with the web.
    clone->SetAdjustments(colorweb::CColorWebData());
    clone->SetLUTMD5({});
    // On failure m_LutClone stays empty, and web edits take the slower way of loading the LUT
    // again.
    if (!clone->AssignLUT(false, false) || clone->GetLUTDimension() == 1) {
        QC_LOG_ERROR("the LUT's table could not be prepared for the colour web");
        return;
    }
    // copy holds its own reference until the function ends, so the object is alive while the
    // member takes another.
    m_LutClone = MyMem::TRefPtr<CResourceLUT>(clone);
}

void CColorGradingPane::CopyRangesToWebStage(colorweb::CColorWebStage& stage) const {
    // Both lists are filled to six numbers, a low and a high one for hue, saturation and
    // lightness. SyncRangesWithWeb accepts a stage with fewer ranges as unset.
    stage.m_Ranges.assign(6, 0.0);
    stage.m_Fades.assign(6, 0.0);
    for (int i = 0; i < 6; ++i) {
        stage.m_Ranges[std::size_t(i)] = m_Values.at(LiftGammaGainValues::kRanges + i);
        stage.m_Fades[std::size_t(i)] = m_Values.at(LiftGammaGainValues::kFades + i);
    }
    stage.m_HueFadeWidth = m_Values.hueFadeWidth;
    stage.m_HueFadeBalance = m_Values.hueFadeBalance;
}

void CColorGradingPane::SyncRangesWithWeb(bool toWeb) {
    CBaseEffectsParams* params = Params();
    CResourceLUT* lut = LutOf(params);
    if (!params || !lut || !m_pLut->GetSafeHwnd())
        return;
    CSpiderwebControl& web = m_pLut->GetWeb();
    colorweb::CColorWeb& live = web.Web();
    // A web without stages has no place for a qualifier, in either direction.
    if (web.GetData().m_Stages.empty())
        return;
    if (toWeb) {
        // The web shows its current stage; the qualifier belongs to the first.
        colorweb::CColorWebStage stage;
        CopyRangesToWebStage(stage);
        // The live web holds the stage on show. Writing the ranges while another stage is current
        // would put them into the wrong one.
        if (web.GetData().m_CurrentStage != 0)
            return;
        live.m_Ranges = stage.m_Ranges;
        live.m_Fades = stage.m_Fades;
        live.GetHueFade() = {stage.m_HueFadeWidth, stage.m_HueFadeBalance};
        // Saving moves the live web into the stage data, which is what the comparison below looks
        // at.
        web.SaveToLayer(true);
        // The LUT is baked again only if the ranges really changed it. When the values came from
        // the web in the first place, the two are equal and the exchange ends here.
        if (!lut->ColorWebEquals(web.GetData())) {
            m_pLut->UpdateFromSelection();
            web.StartLutTimer();
            web.Repaint();
        }
        return;
    }
    const colorweb::CColorWebStage& first = web.GetData().m_Stages.front();
    if (first.m_Ranges.size() < 6)
        return;
    for (int i = 0; i < 6; ++i) {
        m_Values.at(LiftGammaGainValues::kRanges + i) = first.m_Ranges[std::size_t(i)];
        // Fades are taken over only as a complete set of six. Otherwise the working values keep
        // theirs.
        if (first.m_Fades.size() == 6)
            m_Values.at(LiftGammaGainValues::kFades + i) = first.m_Fades[std::size_t(i)];
    }
    // Set after the loop, because the hue fade has its own two values and is not read from the
    // list.
    m_Values.SetHueFade(first.m_HueFadeWidth, first.m_HueFadeBalance);
    // Written at once and not through the timer, since the web's edit has already happened and
    // markers are read from the object right afterwards.
    ApplyValues();
}

void CColorGradingPane::PullRangesFromWeb(bool invalidate) {
    if (!m_pLut->GetSafeHwnd())
        return;
    CSpiderwebControl& web = m_pLut->GetWeb();
    if (web.GetData().m_Stages.empty())
        return;
    // Edits on the strips live in the live web until saved. With the first stage current they must
    // be saved before that stage is read, or the old ranges would come back.
    if (web.GetData().m_CurrentStage == 0)
        web.SaveToLayer(true);
    SyncRangesWithWeb(false);
    ShowRanges();
    if (invalidate)
        web.Repaint();
}

void CColorGradingPane::ShowValuesOnWheels() {
    CLGGWheelsAdjustments& page = *m_pWheels;
    if (!page.GetSafeHwnd())
        return;
    // Setting the fields would signal as if the user had typed, and the values would be written
    // back in the middle of the change. The earlier state is restored, not simply switched on, so
    // that calls can nest.
    const bool saved = page.UpdatesEnabled();
    page.EnableUpdates(false);
    const LiftGammaGainValues& v = m_Values;
    auto triple = [&](int at) { return Rgb{v.at(at), v.at(at + 1), v.at(at + 2)}; };
    page.SetKeepLuma(v.settings.KeepLuma, false);
    page.SetMasters(v.at(LiftGammaGainValues::kMaster), v.at(LiftGammaGainValues::kMaster + 1),
                    v.at(LiftGammaGainValues::kMaster + 2));
    page.SetLiftColor(triple(LiftGammaGainValues::kLift));
    page.SetGammaColor(triple(LiftGammaGainValues::kGamma));
    page.SetGainColor(triple(LiftGammaGainValues::kGain));
    page.SetOffsetColor(triple(LiftGammaGainValues::kOffset));
    // The four range fields show (v + 1) / 2 of offset low and high, lift black, gain white.
    const std::pair<UINT, int> ranges[] = {{2528, LiftGammaGainValues::kOffsetLow},
                                           {2529, LiftGammaGainValues::kOffsetHigh},
                                           {2530, LiftGammaGainValues::kLiftBlack},
                                           {2531, LiftGammaGainValues::kGainWhite}};
    // The fields run from 0 to 1 while the stored values run from -1: -1 shows as 0, 0 as 0.5 and
    // 1 as 1.
    for (auto [id, at] : ranges)
        if (CSlideredSpinEdit* e = page.GetEdit(id))
            e->SetValue((v.at(at) + 1) * 0.5);
    page.UpdateLiftWheel(false);
    page.UpdateGammaWheel();
    page.UpdateGainWheel(false);
    page.UpdateOffsetWheel(-1, false);
    // The lift arc uses its low end and the gain arc its high end. The other end is passed as
    // nullopt, since no stored value stands behind it.
    page.GetWheel(CLGGWheelsAdjustments::kLift)
        .SetArcValues(v.at(LiftGammaGainValues::kLiftBlack), std::nullopt);
    page.GetWheel(CLGGWheelsAdjustments::kGain)
        .SetArcValues(std::nullopt, v.at(LiftGammaGainValues::kGainWhite));
    page.GetWheel(CLGGWheelsAdjustments::kOffset)
        .SetArcValues(v.at(LiftGammaGainValues::kOffsetLow),
                      v.at(LiftGammaGainValues::kOffsetHigh));
    page.UpdateRings(-1, true);
    page.EnableUpdates(saved);
    ShowRanges();
}

void CColorGradingPane::ShowRanges() {
    if (!m_pRanges->GetSafeHwnd())
        return;
    const LiftGammaGainValues& v = m_Values;
    ColorCoefficients c;
    for (int i = 0; i < 6; ++i)
        c.ranges[std::size_t(i)] = v.at(LiftGammaGainValues::kRanges + i);
    // The first two places hold the hue fade's width and balance, the other four the saturation
    // and lightness fades. kBusRangesChanged reads them back in the same order.
    c.fades = {v.hueFadeWidth,
               v.hueFadeBalance,
               v.at(LiftGammaGainValues::kFades + 2),
               v.at(LiftGammaGainValues::kFades + 3),
               v.at(LiftGammaGainValues::kFades + 4),
               v.at(LiftGammaGainValues::kFades + 5)};
    m_pRanges->SetCoefficients(c);
    // The working values are passed because they may still be ahead of the object.
    UpdateMarkers(&m_Values, 4);
}

// The way back from ShowValuesOnWheels for colours, masters and arcs. Ranges and fades belong to
// another page and stay as they are.
void CColorGradingPane::ReadValuesFromWheels() {
    CLGGWheelsAdjustments& page = *m_pWheels;
    if (!page.GetSafeHwnd())
        return;
    LiftGammaGainValues& v = m_Values;
    auto store = [&](int at, const Rgb& c) {
        v.at(at) = c.r, v.at(at + 1) = c.g, v.at(at + 2) = c.b;
    };
    v.settings.KeepLuma = page.GetKeepLuma();
    store(LiftGammaGainValues::kLift, page.GetLiftColor());
    store(LiftGammaGainValues::kGamma, page.GetGammaColor());
    store(LiftGammaGainValues::kGain, page.GetGainColor());
    store(LiftGammaGainValues::kOffset, page.GetOffsetColor());
    store(LiftGammaGainValues::kMaster, page.GetMasters());
    double low = 0, high = 0;
    // GetArcValues returns both ends, but lift takes the low one and gain the high one, matching
    // what is shown. low and high are reused between the calls, so each value is stored before the
    // next call.
    page.GetWheel(CLGGWheelsAdjustments::kLift).GetArcValues(low, high);
    v.at(LiftGammaGainValues::kLiftBlack) = low;
    page.GetWheel(CLGGWheelsAdjustments::kGain).GetArcValues(low, high);
    v.at(LiftGammaGainValues::kGainWhite) = high;
    page.GetWheel(CLGGWheelsAdjustments::kOffset).GetArcValues(low, high);
    v.at(LiftGammaGainValues::kOffsetLow) = low;
    v.at(LiftGammaGainValues::kOffsetHigh) = high;
}

int CColorGradingPane::WheelIndex(const double* payload) const {
    // A wheel names itself by sending its own address as the payload. The pointer is compared and
    // never read as a number. Other pages' payloads give -1.
    for (int w = 0; w < 4; ++w)
        if (payload == reinterpret_cast<const double*>(&m_pWheels->GetWheel(w)))
            return w;
    return -1;
}

void CColorGradingPane::RedrawObject() {
    // The playing preview draws its own frames, so an edit shows up once it stops.
    if (!m_pObject || (m_Services.previewPlaying && m_Services.previewPlaying()))
        return;
    // The whole group is marked as changed before the view draws, so that no member is shown from
    // old pictures.
    for (CBaseObject* o : GroupOf(m_pObject.Get()))
        o->InvalidateFromHere();
    if (m_Services.redrawView)
        m_Services.redrawView(m_pObject.Get());
}

// ---- applying, undo, markers --------------------------------------------------------------------

void CColorGradingPane::ScheduleApply(bool full) {
    // A full request stays in force until the timer fires, even if smaller ones follow. All use
    // one timer id, so a fast drag gives a few writes and not one for each mouse step. Without a
    // window no timer starts and the values just wait in m_Values.
    m_bFullRefresh = m_bFullRefresh || full;
    if (GetSafeHwnd())
        m_nTimer = SetTimer(kGradingApplyTimer, 100);
}

void CColorGradingPane::OnTimer(UINT_PTR id) {
    if (id == kGradingApplyTimer)
        OnApplyTimer();
}

// Also called directly where an edit is finished, to write at once in place of waiting. Stopping
// the timer first keeps the same values from being written a second time.
void CColorGradingPane::OnApplyTimer() {
    if (GetSafeHwnd())
        KillTimer(kGradingApplyTimer);
    m_nTimer = 0;
    // While the preview plays nothing is written, but the values stay in m_Values.
    if (m_pObject && !(m_Services.previewPlaying && m_Services.previewPlaying())) {
        ApplyValues();
        // The web gets the ranges after the object has them. This is kept for full refreshes, as
        // it may have the LUT baked again.
        if (m_bFullRefresh)
            SyncRangesWithWeb(true);
        RedrawObject();
    }
    m_bFullRefresh = false;
}

void CColorGradingPane::ApplyValues() {
    // Members of the group without a block are passed over. All the others get the same values,
    // not the same change.
    for (CBaseObject* o : GroupOf(m_pObject.Get()))
        if (CLiftGammaGainBase* block = GetLiftGammaGainBlock(ObjectRef(o)))
            StoreValues(m_Values, *block);
    CBaseEffectsParams* params = Params();
    SetConvertAvailable(m_bInitialised && params && HasBaseEffectChanges(*params), false);
}

// Must be called before the change it covers, since the snapshot keeps the state as it is now. An
// object without a container has no undo history and is skipped.
void CColorGradingPane::PushUndo(const char* caption, bool lutKind) {
    if (!m_pObject)
        return;
    CDiagramEntityContainer* container = m_pObject->GetParent();
    if (!container)
        return;
    // LUT edits are recorded as kind 19 and all others as kind 15.
    container->Snapshot(CUndoInfo(caption ? caption : "Undo Lift Gamma gain changes",
                                  lutKind ? 19 : 15, m_pObject.Get()));
    container->SetModified(1);
}

bool CColorGradingPane::HasBaseEffectChanges(const CBaseEffectsParams& params) const {
    // Judged by what the object holds, not by m_Values, so an edit waiting for the timer does not
    // count yet.
    const LiftGammaGainValues own = ValuesOf(params.GetLiftGammaGain());
    if (LevelsOrWheelsChanged(params, own) || params.AreColorCoeffsChanged() ||
        QualifierChanged(own) || RgbCurvesOrShiftChanged(params) ||
        YuvCurvesOrShiftChanged(params) || HslChanged(params))
        return true;
    // A three-dimensional LUT from a file counts here through its web changes alone. The LUT
    // itself lights the LUT marker, and UpdateMarkers offers the conversion for any marker.
    if (CResourceLUT* lut = LutOf(&params))
        return lut->GetLUTDimension() == 1 || lut->IsEmptyLUT() || lut->HasColorWebChanges(nullptr);
    return false;
}

bool CColorGradingPane::GetMarker(int page) const {
    if (page < 0 || page >= 7 || !m_LeftButtons[std::size_t(page)].GetSafeHwnd())
        return false;
    // Both toolbars get the same markers, so the left button speaks for the page even when the
    // right one is on show.
    return m_LeftButtons[std::size_t(page)].m_bShowMarker != FALSE;
}

// values stands in for the object's own values where the working ones are ahead of it; null reads
// the object. It matters for pages 0 and 2, as the others look at the parameters directly.
void CColorGradingPane::UpdateMarkers(const LiftGammaGainValues* values, int bits) {
    if (!m_bInitialised)
        return;
    CBaseEffectsParams* params = Params();
    auto mark = [&](int page, bool on) {
        if (m_LeftButtons[std::size_t(page)].GetSafeHwnd())
            m_LeftButtons[std::size_t(page)].SetMarker(on, FALSE);
        if (page >= 2 && m_RightButtons[std::size_t(page - 2)].GetSafeHwnd())
            m_RightButtons[std::size_t(page - 2)].SetMarker(on, FALSE);
    };
    // Without parameters all markers go out, whatever bits says, so none is left over from the
    // last object.
    if (!params) {
        for (int i = 0; i < 7; ++i)
            mark(i, false);
        SetConvertAvailable(false, false);
        return;
    }
    const LiftGammaGainValues own = ValuesOf(params->GetLiftGammaGain());
    const LiftGammaGainValues& v = values ? *values : own;
    if (bits & 1)
        mark(0, LevelsOrWheelsChanged(*params, v));
    if (bits & 2)
        mark(1, params->AreColorCoeffsChanged());
    if (bits & 4)
        mark(2, QualifierChanged(v));
    if (bits & 8)
        mark(3, RgbCurvesOrShiftChanged(*params));
    if (bits & 16)
        mark(4, YuvCurvesOrShiftChanged(*params));
    if (bits & 32)
        mark(5, HslChanged(*params));
    if (bits & 64) {
        // Lit by a three-dimensional LUT that has a table or web changes. An empty LUT with an
        // untouched web changes nothing in the picture and stays unmarked.
        CResourceLUT* lut = LutOf(params);
        mark(6, lut && lut->GetLUTDimension() != 1 &&
                    (!lut->IsEmptyLUT() || lut->HasColorWebChanges(nullptr)));
    }
    // Takes in the markers not recomputed in this call, so their last state counts as well.
    bool any = false;
    for (int i = 0; i < 7; ++i)
        any = any || GetMarker(i);
    SetConvertAvailable(any || HasBaseEffectChanges(*params), false);
}

// ---- the page bus -------------------------------------------------------------------------------

void CColorGradingPane::OnSignal(double* payload, int code) {
    // The payload's type depends on the code: numbers, a wheel's address, a place for a pointer, a
    // text or a web record. Casting it by the wrong code reads foreign memory, so a new code must
    // agree with its sender.
    switch (code) {
    case kBusHueRange:
    case kBusHueFade:
    case kBusSaturationRange:
    case kBusSaturationFade:
    case kBusLightnessRange:
    case kBusLightnessFade: {
        if (!payload)
            return;
        // The hue fade has its own setter and does not go through the index below.
        if (code == kBusHueFade) {
            m_Values.SetHueFade(payload[0], payload[1]);
        } else {
            // Ranges 1, 3, 5 and fades 4, 6 in the stored order.
            const int index = code % 2 ? LiftGammaGainValues::kRanges + (code - 1)
                                       : LiftGammaGainValues::kFades + (code - 2);
            // Odd codes are ranges and even ones fades, in pairs. Code 5 gives ranges 4 and 5,
            // code 4 gives fades 2 and 3.
            m_Values.at(index) = payload[0];
            m_Values.at(index + 1) = payload[1];
        }
        // A full apply, because the LUT's web carries the same ranges and must follow them.
        ScheduleApply(true);
        UpdateMarkers(&m_Values, 4);
        return;
    }
    case kBusRangesUndo:
        if (payload && payload[0] > -2)
            PushUndo(nullptr);
        return;
    case kWheelPuckDragBegins: {
        const int w = WheelIndex(payload);
        if (w < 0)
            return;
        // The colour at the start of the drag is kept, because the wheel reports its offset from
        // there and not from the last step.
        const double* t = m_Values.Triple(w);
        std::copy(t, t + 3, m_DragBase);
        return;
    }
    case kWheelPuckMoved: {
        const int w = WheelIndex(payload);
        if (w < 0)
            return;
        double r = 0, g = 0, b = 0;
        m_pWheels->GetWheel(w).WheelDeltaToRgb(r, g, b);
        double* t = m_Values.Triple(w);
        // Start plus offset, not a running sum: from 0.10, offsets of 0.05 and then 0.08 give 0.15
        // and 0.18. Adding to the last value would give 0.23.
        t[0] = m_DragBase[0] + r, t[1] = m_DragBase[1] + g, t[2] = m_DragBase[2] + b;
        // The wheel's fields are set from here, so their change signals are held back until the
        // rings are drawn too.
        const bool saved = m_pWheels->UpdatesEnabled();
        m_pWheels->EnableUpdates(false);
        const Rgb c{t[0], t[1], t[2]};
        switch (w) {
        case CLGGWheelsAdjustments::kLift:
            m_pWheels->SetLiftColor(c);
            break;
        case CLGGWheelsAdjustments::kGamma:
            m_pWheels->SetGammaColor(c);
            break;
        case CLGGWheelsAdjustments::kGain:
            m_pWheels->SetGainColor(c);
            break;
        // WheelIndex gives 0 to 3, so the offset wheel is what remains.
        default:
            m_pWheels->SetOffsetColor(c);
            break;
        }
        m_pWheels->UpdateRings(w, true);
        m_pWheels->EnableUpdates(saved);
        ScheduleApply(false);
        UpdateMarkers(&m_Values, 1);
        return;
    }
    case kWheelArcMoved: {
        const int w = WheelIndex(payload);
        if (w < 0)
            return;
        double low = 0, high = 0;
        m_pWheels->GetWheel(w).GetArcValues(low, high);
        // The offset wheel uses both ends of its arc, lift the low and gain the high one. Gamma
        // has no arc value to store.
        if (w == CLGGWheelsAdjustments::kOffset) {
            m_Values.at(LiftGammaGainValues::kOffsetLow) = low;
            m_Values.at(LiftGammaGainValues::kOffsetHigh) = high;
        } else if (w == CLGGWheelsAdjustments::kLift) {
            m_Values.at(LiftGammaGainValues::kLiftBlack) = low;
        } else if (w == CLGGWheelsAdjustments::kGain) {
            m_Values.at(LiftGammaGainValues::kGainWhite) = high;
        }
        // Shows the new ends in the number fields beside the wheels, which do not follow the arcs
        // on their own.
        ShowValuesOnWheels();
        ScheduleApply(false);
        UpdateMarkers(&m_Values, 1);
        return;
    }
    case kWheelResetRequest: {
        const int w = WheelIndex(payload);
        if (w >= 0)
            m_pWheels->ResetWheel(w);
        UpdateMarkers(nullptr, 1);
        return;
    }
    case kBusWheelsEditEnd:
        // A null payload asks for an undo step. It is taken before the values are read and
        // written, so that undo returns to the state before the edit.
        if (!payload)
            PushUndo("Undo change Lift/Gamma/Gain parameter");
        ReadValuesFromWheels();
        // The edit has ended, so it is written now and not after the timer's delay.
        OnApplyTimer();
        UpdateMarkers(&m_Values, 1);
        return;
    case kWheelChangeStarted:
        PushUndo(nullptr);
        return;
    case kJogWheelDelta: {
        if (!payload)
            return;
        // {wheel 0..3 (lift, gamma, gain, offset), delta}
        const int wheel = int(payload[0]);
        // The sign bit of the key state tells that the key is down at this moment.
        const bool ctrl = wk::GetKeyState(wk::VK_CONTROL) < 0;
        ApplyMasterDelta(m_Values, wheel, payload[1], ctrl);
        ScheduleApply(false);
        return;
    }
    case kBusLevelsChanged: {
        if (!payload || !Params())
            return;
        // The levels go straight into the parameters, without m_Values or the timer, so the undo
        // step has to be taken here before the first of them.
        PushUndo("Undo change base parameter");
        // Every level of the page is written to the whole group, not just the one that moved.
        for (auto [key, value] : m_pWheels->GetBasicLevels())
            for (CBaseObject* o : GroupOf(m_pObject.Get()))
                SetLevel(o, key, value);
        if (m_Services.refreshProperties)
            m_Services.refreshProperties(m_pObject.Get());
        if (m_Services.loadBasicRows)
            m_Services.loadBasicRows(m_pObject.Get());
        // Hue and saturation are shown on the HSL page too, and that page would keep the old
        // numbers. Bit 32 updates its marker for the same reason.
        m_pHsl->RefreshHueSaturation(m_pObject.Get());
        UpdateMarkers(nullptr, 1 + 32);
        if (payload[0] < 0)
            RedrawObject();
        return;
    }
    case kBusHueSaturation: {
        if (!payload || !Params())
            return;
        // The sign tells which of the two fields moved. The value is read from the page, not from
        // the payload.
        const bool hue = payload[0] > 0;
        const int value = hue ? m_pHsl->GetHueEdit() : m_pHsl->GetSaturationEdit();
        for (CBaseObject* o : GroupOf(m_pObject.Get()))
            SetLevel(o, hue ? "HueLevel" : "SaturationLevel", value);
        // The wheels page shows the same level and is told the new value, the counterpart to the
        // refresh of the HSL page above.
        m_pWheels->ShowBasicLevel(hue ? "HueLevel" : "SaturationLevel", value);
        if (m_Services.loadBasicRows)
            m_Services.loadBasicRows(m_pObject.Get());
        UpdateMarkers(nullptr, 1 + 32);
        RedrawObject();
        return;
    }
    case kBusMarkers:
        if (payload)
            UpdateMarkers(nullptr, int(payload[0]));
        return;
    case kBusGetObject:
        // Here the payload is the place for an object pointer. The sender gets it without a
        // reference of its own, and null when nothing is shown.
        if (payload)
            *reinterpret_cast<CBaseObject**>(payload) = m_pObject.Get();
        return;
    case kBusUndo:
        PushUndo(payload ? reinterpret_cast<const char*>(payload) : "Undo Color Twist changes");
        return;
    case kBusRedraw:
        RedrawObject();
        return;
    case kBusWebChanged:
        // The LUT page's range strips: the web's qualifier becomes the working one.
        PullRangesFromWeb(false);
        // The pull has already written the ranges to the object, so the marker can be read from
        // there.
        UpdateMarkers(nullptr, 4);
        return;
    case kBusLutCloneWanted:
        // Answers through the payload: -1 in the first place means the LUT is empty and needs no
        // base, 1 in the second means the copy is ready. The copy is built on the first request
        // and reused afterwards; with neither number set, it could not be built.
        if (payload && LutOf(Params()) && LutOf(Params())->IsEmptyLUT())
            payload[0] = -1;
        else if (!m_LutClone)
            RebuildLUTClone(false);
        if (payload && m_LutClone)
            payload[1] = 1;
        return;
    case kBusRangesChanged: {
        if (!payload || !m_pRanges->GetSafeHwnd())
            return;
        // The page is read as a whole, so the payload need not say which field changed. Fades
        // start at 2, because the first two places hold the hue fade.
        const ColorCoefficients c = m_pRanges->GetCoefficients();
        for (int i = 0; i < 6; ++i)
            m_Values.at(LiftGammaGainValues::kRanges + i) = c.ranges[std::size_t(i)];
        for (int i = 2; i < 6; ++i)
            m_Values.at(LiftGammaGainValues::kFades + i) = c.fades[std::size_t(i)];
        m_Values.SetHueFade(c.fades[0], c.fades[1]);
        // A negative number marks a finished edit, which is written at once. Other changes wait
        // for the timer.
        if (payload[0] < 0)
            OnApplyTimer();
        else
            ScheduleApply(false);
        UpdateMarkers(&m_Values, 4);
        return;
    }
    case kBusShowColorValues:
        m_pWheels->m_bTooltipsOn = payload && payload[0] > 0;
        return;
    case kBusShowCorrectedArea:
        if (!payload || !m_pObject)
            return;
        // The redraw is left to the next line, so the view is drawn once and not twice when the
        // setting changes.
        SetShowCorrectedArea(m_pObject.Get(), payload[0] > 0, false);
        RedrawObject();
        return;
    case kBusWebEdited: {
        CResourceLUT* lut = LutOf(Params());
        if (!lut) {
            QC_LOG_ERROR("m_ResourceLUT == null");
            return;
        }
        if (payload) {
            auto* record = reinterpret_cast<colorweb::CColorWebData*>(payload);
            // An equal web ends here without baking, which also stops the exchange when the pane
            // itself caused the signal.
            if (!lut->ColorWebEquals(*record)) {
                // The record belongs to the sender and is copied, as SetAdjustments takes its
                // argument over.
                colorweb::CColorWebData copy = *record;
                lut->SetAdjustments(std::move(copy));
                // The table is baked again with the web; every user draws it anew.
                lut->SetLUTMD5({});
                // A file LUT is baked over its working copy (the file is not read again).
                if (!m_LutClone || lut->IsEmptyLUT() || !lut->BakeOverSource(*m_LutClone)) {
                    lut->ReleaseCachedTables();
                    lut->AssignLUT(false, true);
                }
                // The members of the group keep tables made from the LUT before this edit. They
                // must let go of them before the redraw, or they would be drawn with the old
                // colours.
                for (CBaseObject* o : GroupOf(m_pObject.Get()))
                    if (CBaseEffectsParams* p = o->GetBaseEffectsParams()) {
                        p->ReleaseLUTTables();
                        o->InvalidateFromHere();
                    }
                // Sent after the baking, so that listeners reading the LUT find the new table.
                m_Bus(reinterpret_cast<double*>(lut), kBusLutChanged);
                RedrawObject();
            }
        }
        UpdateMarkers(nullptr, 64);
        return;
    }
    case kBusWebUndo:
        PushUndo(payload ? reinterpret_cast<const char*>(payload) : nullptr, true);
        return;
    default:
        return; // 33334 and codes the pane does not know
    }
}

// ---- converting into an effect ------------------------------------------------------------------

std::string CColorGradingPane::GetConvertTip() {
    return kConvertTip;
}

void CColorGradingPane::OnConvertButton() {
    ConvertToEffect(m_pObject.Get());
}

void CColorGradingPane::ConvertToEffect(CBaseObject* p) {
    auto* container = p ? dynamic_cast<CObjectsContainer*>(p->GetParent()) : nullptr;
    if (!container)
        return;
    // Held by reference, as adding and activating effects below changes the active object and this
    // one is needed again at the end.
    ObjectRef previousActive(container->GetActiveObject());
    // One snapshot before the loop covers all the objects, so a single undo takes the whole
    // conversion back.
    PushUndo("Convert to effect");
    const bool notify = container->IsNotifying();
    // Listeners would otherwise see each step with half the settings moved. The old state is
    // restored after the loop and one notification is sent.
    container->SetNotify(false);
    std::vector<CBaseObject*> selected =
        m_Services.selectedObjects ? m_Services.selectedObjects(p) : std::vector<CBaseObject*>{p};
    int count = 0;
    CBaseObject* lastConverted = nullptr;
    ObjectRef lastEffect;
    for (CBaseObject* q : selected) {
        CBaseEffectsParams* own = q ? q->GetBaseEffectsParams() : nullptr;
        // Effects among the selected objects are skipped, as are objects without parameters, so an
        // effect is not turned into another.
        if (!own || IsEffect(q))
            continue;
        // Adopt takes over the reference that new created. If the effect is not added, it is
        // released at the end of the pass.
        ObjectRef e = ObjectRef::Adopt(new CColorGradingEffect());
        e->SetCreationLinks(0, 1);
        e->SetStartAndDuration(0, q->GetDuration());
        // The object is made active before Add, so the container adds the effect with this object
        // as the active one.
        container->SetActiveObject(q, false, false);
        CBaseEffectsParams* theirs = e->GetBaseEffectsParams();
        // Everything is copied first and the settings that stay with the object are then cleared
        // in the effect. Rotation, flips, sharpening and blur would otherwise work twice, once in
        // each place.
        theirs->CopyFrom(*own);
        const std::int32_t rotate = own->GetRotateAngle100();
        const bool hflip = own->GetFlipHorizontal(), vflip = own->GetFlipVertical();
        const std::int32_t sharpen = own->GetLevel("SharpenLevel");
        const std::int32_t blur = own->GetLevel("BlurLevel");
        theirs->SetRotateAngle100(0);
        theirs->SetFlips(false, false);
        theirs->SetLevel("SharpenLevel", 0);
        theirs->SetLevel("BlurLevel", 0);
        int position = -1;
        // Without a layer the position stays -1. Otherwise it is the first layer's id with a high
        // bit set, so id 5 gives 0x40000005.
        if (const auto& layers = q->GetChildren().GetLayers(); !layers.empty() && layers.front())
            position = int(unsigned(layers.front()->GetObjectId()) | 0x40000000u);
        // The object's own settings are still untouched at this point, so a refused effect loses
        // nothing.
        if (!container->Add(e.Get(), position))
            continue;
        // Clears all the settings, also the four kinds that were not moved, so these are put back
        // from the values saved above.
        own->Reset();
        own->SetRotateAngle100(rotate);
        own->SetFlips(hflip, vflip);
        own->SetLevel("SharpenLevel", sharpen);
        own->SetLevel("BlurLevel", blur);
        q->InvalidateFromHere();
        lastConverted = q;
        lastEffect = e;
        ++count;
    }
    container->SetNotify(notify);
    // With exactly one conversion the new effect becomes active and is selected. After several, or
    // none, the former active object returns, as no single effect stands for the result.
    if (count == 1)
        container->SetActiveObject(lastEffect.Get(), false, false);
    else
        container->SetActiveObject(previousActive.Get(), false, false);
    if (lastConverted && m_Services.refreshProperties)
        m_Services.refreshProperties(lastConverted);
    container->Notify(6, nullptr, 0);
    if (count == 1) {
        container->UnselectAll();
        container->Select(lastEffect.Get(), 1);
        if (m_Services.selectInTimeline)
            m_Services.selectInTimeline(lastEffect.Get());
        // The object has just been reset, so there is nothing left to convert.
        SetConvertAvailable(false, false);
    }
    if (CLiftGammaGainBase* block = GetLiftGammaGainBlock(m_pObject)) {
        // The object's values were reset behind the pane's back. Keeping the old ones in m_Values
        // would write them into the object again at the next apply.
        m_Values = ValuesOf(*block);
        // The pages are emptied before they get the same object again, so they start over with its
        // reset curves.
        m_pRgb->SetObject(nullptr, nullptr);
        m_pYuv->SetObject(nullptr, nullptr);
        m_pHsl->SetObject(nullptr, nullptr);
        CBaseEffectsParams* params = Params();
        m_pRgb->SetObject(m_pObject.Get(), &params->GetRGBCurves());
        m_pYuv->SetObject(m_pObject.Get(), &params->GetYUVCurves());
        m_pHsl->SetObject(m_pObject.Get(), &params->GetHSLCurvePoints());
        UpdateMarkers(nullptr, kAllMarkerBits);
    }
    if (m_ConvertButton.GetSafeHwnd())
        m_ConvertButton.Invalidate(TRUE);
    RedrawObject();
}

// ---- automation ---------------------------------------------------------------------------------

void CColorGradingPane::Describe(CJsonWriter& w) const {
    w.Object("grading_pane", [&] {
        // Reports state without changing it. -1 stands for no object, and pending tells a test
        // that values are still waiting for the timer.
        w.Int("window", m_hWnd)
            .Bool("wide", m_bWide)
            .Int("left", m_nLeftPage)
            .Int("right", m_nRightPage)
            .Int("object", m_pObject ? m_pObject->GetObjectId() : -1)
            .Bool("convert", m_bConvertAvailable)
            .Bool("pending", m_nTimer != 0);
        w.Array("pages", [&] {
            for (int i = 0; i < kGradingPageCount; ++i) {
                const wk::Wnd* page = PageWindow(i);
                w.Object([&] {
                    w.Int("index", i)
                        .Int("window", page ? page->m_hWnd : wk::HWND(0))
                        .Bool("visible",
                              page && page->GetSafeHwnd() && (page->GetStyle() & wk::WS_VISIBLE))
                        .Bool("marker", GetMarker(i));
                });
            }
        });
        // The LUT page's web: its size, points, selection and the rebuilds reported so far.
        if (m_pLut->GetSafeHwnd()) {
            CSpiderwebControl& web = m_pLut->GetWeb();
            int rays = 0, rings = 0;
            web.GetWebSize(&rays, &rings);
            const auto& data = web.GetData();
            std::size_t changed = 0;
            // Adds up the changed points of all stages, not just of the one on show.
            for (const auto& stage : data.m_Stages)
                changed += stage.m_ChangedPoints.size();
            w.Object("lut", [&] {
                w.Int("web", web.m_hWnd)
                    .Int("rays", rays)
                    .Int("rings", rings)
                    .Int("points", web.GetPointCount())
                    .Int("selected", web.SelectedCount())
                    .Int("changed", int(changed))
                    .Int("rebuilds", web.RebuildCount())
                    .Bool("enabled", web.IsWindowEnabled() != FALSE)
                    .Int("choice", m_pLut->GetLutCombo().GetCurSel())
                    .Int("choices", m_pLut->GetLutCombo().GetCount())
                    .Bool("linked", web.IsPaneLinked())
                    .Bool("picking", web.IsPickingColor())
                    .Bool("clone", m_LutClone.Get() != nullptr);
                // The selected points as ray × 100 + ring (-1 the centre).
                w.Array("selection", [&] {
                    if (web.Web().Centre().selected)
                        w.Int(-1);
                    // Ray 3 and ring 2 give 302. The two stay separable while a ray has at most
                    // 100 points.
                    for (std::size_t j = 0; j < web.Web().RayCount(); ++j)
                        for (std::size_t k = 0; k < web.Web().PointsPerRay(); ++k)
                            if (web.Web().Point(j, k).selected)
                                w.Int(int(j * 100 + k));
                });
                // The web's qualifier: hue, saturation, lightness low and high.
                w.Array("ranges", [&] {
                    for (double v : web.Web().m_Ranges)
                        w.Double(v);
                });
                // The point of ray 0 (red) inside the pinned rim, in the web's client
                // coordinates.
                if (web.Web().RayCount() && web.Web().PointsPerRay() > 2) {
                    // The outermost point is fixed to the rim, so the one before it is the last
                    // that can be dragged: with 6 points on a ray, index 4. The check for more
                    // than 2 points keeps this away from the innermost one.
                    const auto& red = web.Web().Point(0, web.Web().PointsPerRay() - 2);
                    const POINT at = web.WebToClient(red.x, red.y);
                    w.Array("red", [&] { w.Int(at.x).Int(at.y); });
                }
            });
        }
        // The toolbar buttons (left 0..6, right 0..4, then the convert button).
        w.Array("buttons", [&] {
            auto button = [&](const CXTPButtonEx& b, UINT id) {
                w.Object([&] {
                    w.Int("id", id)
                        .Int("window", b.m_hWnd)
                        .Bool("visible", b.GetSafeHwnd() && (b.GetStyle() & wk::WS_VISIBLE))
                        .Bool("enabled", b.GetSafeHwnd() && b.IsWindowEnabled());
                });
            };
            for (int i = 0; i < 7; ++i)
                button(m_LeftButtons[std::size_t(i)], kLeftIds[i]);
            for (int j = 0; j < 5; ++j)
                button(m_RightButtons[std::size_t(j)], kRightIds[j]);
            button(m_ConvertButton, kConvert);
        });
        // Without a window the rectangle stays all zero and is still written, so the shape of the
        // output does not change.
        RECT client{};
        if (GetSafeHwnd())
            GetClientRect(&client);
        w.Rect("client", client);
    });
}

} // namespace qc::ui
