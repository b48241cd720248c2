#pragma once
// The colour grading pane of the editor page: the selected object's colour grading edited on
// switchable pages (lift/gamma/gain wheels, colour twist, colour ranges, RGB and YUV curves, HSL
// curves, LUT) shown one at a time in a narrow pane or a left and a right page side by side in a
// wide one, switched from two icon toolbars. The pages report their changes on the pane's page bus;
// the pane keeps the working lift/gamma/gain values and writes them to the object and its edit
// group 100 ms after the last report, takes the undo steps, keeps the toolbar's change markers and
// moves the base grading into a separate colour grading effect on request.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "platform/window/core/Dialog.h"
#include "ui/colorgrading/GradingValues.h"
#include "ui/controls/ColorPageSignal.h"
#include "ui/controls/XTPButtonEx.h"

namespace qc::formats {
class CResourceLUT;
}
namespace qc::colorweb {
struct CColorWebStage;
}

namespace qc::ui {

class CJsonWriter;

class CRGBYUVCurvesAdjustments;
class CHSLVCurvesAdjustments;
class CLGGWheelsAdjustments;
class CColorTwistEffectDialog;
class CColorCorrectionCoeffsPane;
class CLUTAdjustments;

constexpr UINT IDD_COLOR_GRADING_PANE = 573;
constexpr UINT kGradingApplyTimer = 125;
constexpr int kGradingPageCount = 7;

// Codes of the page bus the pane acts on (payloads as the pages send them).
enum GradingBusCode : int {
    kBusHueRange = 1,
    kBusHueFade = 2,
    kBusSaturationRange = 3,
    kBusSaturationFade = 4,
    kBusLightnessRange = 5,
    kBusLightnessFade = 6,
    kBusRangesUndo = 1001,
    kBusWheelsEditEnd = 5003,
    kBusLevelsChanged = 5006,
    kBusHueSaturation = 5007,
    kBusMarkers = 5009,
    kBusGetObject = 5101,
    kBusUndo = 5102,
    kBusRedraw = 10002,
    kBusWebChanged = 10003,
    kBusRangesChanged = 10004,
    kBusShowCorrectedArea = 10005,
    kBusShowColorValues = 10006,
    kBusWebEdited = 10009,
    // The colour web asks for a LUT to bake into ({10, 0}): an empty LUT answers -1 in the first
    // value, a working copy of a file LUT 1 in the second.
    kBusLutCloneWanted = 10011,
    kBusWebUndo = 10010,
    kBusLutChanged = 33334,
};

class CColorGradingPane : public wk::Dialog {
public:
    // What the pane reaches of the editor around it (each may be empty).
    struct Services {
        std::function<bool()> previewPlaying;
        std::function<bool()> moveMapMode;
        // The objects selected on the timeline of the object's editor.
        std::function<std::vector<CBaseObject*>(CBaseObject*)> selectedObjects;
        // Redraws the canvas that shows the object.
        std::function<void(CBaseObject*)> redrawView;
        // The editor page shows the object's properties again.
        std::function<void(CBaseObject*)> refreshProperties;
        // The basic corrections page shows the object's base levels again (after the pane set
        // them).
        std::function<void(CBaseObject*)> loadBasicRows;
        // The timeline selects the row of the object (after a single conversion).
        std::function<void(CBaseObject*)> selectInTimeline;
        // Height of the lift/gamma/gain page's first wheel (0 without that page).
        std::function<int()> wheelHeight;
        // Curve template lists and folders of the two curves pages.
        std::function<void(CRGBYUVCurvesAdjustments&, int mode)> setupCurvesPage;
    };

    CColorGradingPane();
    ~CColorGradingPane() override;

    BOOL CreatePane(wk::Wnd* parent);
    Services& GetServices() { return m_Services; }
    ColorPageSignal& GetPageBus() { return m_Bus; }

    // ---- what the editor calls ----
    void SetObject(CBaseObject* object);
    CBaseObject* GetObject() const { return m_pObject.Get(); }
    // The properties window stops showing the object: pending values are written to it and its
    // corrected-area display is switched off.
    void FinishWithObject(CBaseObject* object);
    void EnablePages(bool enable);
    void EnableEditingPages(bool enable, bool enableTwist, bool locked);
    void ConvertToEffect(CBaseObject* object);
    // The convert button's explanation (also the basic corrections page's tooltip for it).
    static std::string GetConvertTip();
    void RefreshFromObject(CBaseObject* object);
    void OnLUTChanged(CBaseObject* object, bool force);
    void SetShowCorrectedArea(CBaseObject* object, bool value, bool redraw);

    // ---- the bus and the pages ----
    void OnSignal(double* payload, int code);
    void SelectPage(int index);
    void SelectRightPage(int index);
    void UpdatePages();
    void ScheduleApply(bool full);
    void OnApplyTimer();
    void ApplyValues();
    void PushUndo(const char* caption, bool lutKind = false);
    // values: the working values (else the object's); bits: the pages' marker bits.
    void UpdateMarkers(const LiftGammaGainValues* values, int bits);
    bool HasBaseEffectChanges(const CBaseEffectsParams& params) const;
    void RedrawObject();

    // ---- state, for the editor, the tests and the automation ----
    bool IsWide() const { return m_bWide; }
    int GetLeftPage() const { return m_nLeftPage; }
    int GetRightPage() const { return m_nRightPage; }
    bool IsPageShown(int index) const { return m_Show[std::size_t(index)] != 0; }
    bool GetMarker(int page) const;
    bool IsApplyPending() const { return m_nTimer != 0; }
    bool IsConvertAvailable() const { return m_bConvertAvailable; }
    COLORREF GetToolbarColor() const { return m_clrToolbar; }
    LiftGammaGainValues& WorkingValues() { return m_Values; }
    CRGBYUVCurvesAdjustments* RgbPage() { return m_pRgb.get(); }
    CRGBYUVCurvesAdjustments* YuvPage() { return m_pYuv.get(); }
    CHSLVCurvesAdjustments* HslPage() { return m_pHsl.get(); }
    CLGGWheelsAdjustments* WheelsPage() { return m_pWheels.get(); }
    CColorTwistEffectDialog* TwistPage() { return m_pTwist.get(); }
    CColorCorrectionCoeffsPane* RangesPage() { return m_pRanges.get(); }
    CLUTAdjustments* LutPage() { return m_pLut.get(); }
    // The LUT page shows the object's LUT choice and web.
    void RefreshLutPage();
    // The object's LUT changed on another page (the basic corrections page): the LUT page, the
    // working copy and the markers follow.
    void ReloadLut(CBaseObject* object);
    // The working copy of the object's file LUT without its web, over which the web is baked
    // (null for an empty LUT, a 1-D LUT or none).
    formats::CResourceLUT* GetLutClone() const { return m_LutClone.Get(); }
    void RebuildLUTClone(bool copyToWeb);
    // The qualifier exchange with the colour web's first stage: toWeb, the working qualifier into
    // the web (rebaked when the LUT's record then differs); else the web's into the working values
    // and the object.
    void SyncRangesWithWeb(bool toWeb);
    void PullRangesFromWeb(bool invalidate);
    void CopyRangesToWebStage(colorweb::CColorWebStage& stage) const;
    // The working qualifier shown on the colour ranges page (its reports off meanwhile).
    void ShowRanges();
    // The working values shown on the lift/gamma/gain page (its reports off meanwhile).
    void ShowValuesOnWheels();
    wk::Wnd* PageWindow(int index) const;
    CXTPButtonEx& LeftButton(int i) { return m_LeftButtons[std::size_t(i)]; }
    CXTPButtonEx& RightButton(int i) { return m_RightButtons[std::size_t(i)]; }
    void Describe(CJsonWriter& w) const;

    BOOL OnInitDialog() override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    void OnToolbarButton(UINT id);
    void OnConvertButton();
    LRESULT OnToolbarColor(WPARAM w, LPARAM);
    LRESULT OnApplyTheme(WPARAM, LPARAM);

private:
    bool Locked() const;
    bool HasTarget() const;
    CBaseEffectsParams* Params() const;
    std::vector<CBaseObject*> GroupOf(CBaseObject* object) const;
    bool Acceptable(CBaseObject* object) const;
    void DropObject();
    void SavePageChoice();
    void SetConvertAvailable(bool available, bool skipButton);
    void LayoutPages(int width, int height);
    // Enables or disables every control of a page, then the page.
    void EnablePageControls(wk::Wnd* page, bool enable);
    // The working values read back from the lift/gamma/gain page and its wheels.
    void ReadValuesFromWheels();
    int WheelIndex(const double* payload) const;

    Services m_Services;
    ColorPageSignal m_Bus;
    boost::signals2::scoped_connection m_BusConnection;
    ObjectRef m_pObject;
    CXTPButtonEx m_ConvertButton;
    bool m_bInitialised = false;
    bool m_bFullRefresh = false;
    bool m_bWide = false;
    int m_nLeftPage = 0;
    int m_nLastLeftPage = 0;
    int m_nRightPage = 0;
    std::array<int, kGradingPageCount> m_Show{};
    UINT_PTR m_nTimer = 0;
    LiftGammaGainValues m_Values;
    bool m_bConvertAvailable = false;
    // The toolbar strips' and buttons' ground (the kit's button face; made again on a theme
    // change).
    COLORREF m_clrToolbar = 0;
    std::unique_ptr<wk::Wnd> m_pMissing[kGradingPageCount];
    std::unique_ptr<CRGBYUVCurvesAdjustments> m_pRgb, m_pYuv;
    std::unique_ptr<CHSLVCurvesAdjustments> m_pHsl;
    std::unique_ptr<CLGGWheelsAdjustments> m_pWheels;
    std::unique_ptr<CColorTwistEffectDialog> m_pTwist;
    std::unique_ptr<CColorCorrectionCoeffsPane> m_pRanges;
    std::unique_ptr<CLUTAdjustments> m_pLut;
    MyMem::TRefPtr<formats::CResourceLUT> m_LutClone;
    // The colour of the wheel being dragged when its drag began.
    double m_DragBase[3] = {0, 0, 0};
    std::array<CXTPButtonEx, 7> m_LeftButtons;
    std::array<CXTPButtonEx, 5> m_RightButtons;
};

} // namespace qc::ui
