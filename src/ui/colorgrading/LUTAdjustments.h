#pragma once
// The LUT page of the colour grading pane: the choice of the edited object's LUT and a colour
// correction on top of it drawn as a colour web. The user selects web points with the tool buttons
// or the mouse and changes hue, saturation and lightness of the selection in three fields. The page
// never changes the object itself: undo steps, the LUT bake and the preview go through the pane's
// page bus (5101 the object, 10009 the rebuilt web record, 10010 an undo step, 10002 redraw).

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/library/ResourceObject.h"
#include "model/objectbase/BaseObject.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/Menu.h"
#include "ui/colorpages/LutChooser.h"
#include "ui/colorpages/PaletteManipulation.h"
#include "ui/colorpages/SpiderwebControl.h"
#include "ui/colorpages/WebPageRows.h"
#include "ui/controls/ColorPageSignal.h"
#include "ui/controls/GradientSlider.h"
#include "ui/controls/PopupHandler.h"
#include "ui/controls/SlideredSpinEdit.h"
#include "ui/controls/XTPButtonEx.h"

namespace qc::ui {

constexpr UINT IDD_LUT_ADJUSTMENTS = 576;

class CLUTAdjustments : public wk::Page, public CPaletteManipulation {
    // Made before the references into its host below.
    CLutChooser m_Chooser;

public:
    CLUTAdjustments();
    ~CLUTAdjustments() override;

    void SetSignal(ColorPageSignal* signal);
    // Web, ranges and tools follow enable; the LUT choice stays usable with keepLutChoice or
    // while the pane edits an object.
    void EnablePage(bool enable, bool keepLutChoice);
    // The combo from the object's library: "Don't use LUT", then its LUTs ("%i. name; ID=n").
    // Returns the 1-based entry of lut, or -1 ("Don't use LUT" selected).
    int RefreshLutList(bool select, CBaseObject* object);
    // The edited object's LUT web shown again (after a LUT change or an undo step).
    void OnWebReplaced();
    void UpdateFromSelection();
    void ResetWeb(bool withUndo);

    CSpiderwebControl& GetWeb() { return m_Web; }
    CSliderBackgroundCtrlVert& GetRange(int row) { return m_Ranges.Strip(row); }
    // The hue (0..360), saturation (0..150) and lightness (-100..100) sliders of the selection.
    CSliderBackgroundCtrl& GetSlider(int component) { return m_Sliders.Slider(component); }
    // The saturation slider's picture shows this hue (hundredths of a degree), or -1 for grey.
    int GetSaturationGradientHue() const { return m_Sliders.SaturationGradientHue(); }
    int SaturationGradientPaints() const { return m_Sliders.SaturationGradientPaints(); }
    wk::ComboBox& GetLutCombo() { return m_LutCombo; }
    wk::ComboBox& GetWebSizeCombo() { return m_WebSize; }
    CSlideredSpinEdit& GetEdit(int component);
    const std::vector<std::string>& LutKeys() const { return m_Chooser.Keys(); }
    CLutChooser& GetChooser() { return m_Chooser; }
    // Applies the chosen combo entry to the object and its edit group.
    void OnLutSelChange() { m_Chooser.OnLutSelChange(); }
    // The pane takes the object's new LUT (set by the pane).
    std::function<void(CBaseObject*)>& m_OnLutChosen;
    // The interpolation menu (button 2568 or a right click on the web): interpolation overrides,
    // program defaults, "Edit LUT..." and "Create LUT...". Returns the chosen id (0 for none).
    UINT ShowInterpolationMenu() { return m_Chooser.ShowInterpolationMenu(this); }
    // Runs a menu choice as the menu would.
    void RunMenuChoice(UINT id) { m_Chooser.RunMenuChoice(id); }
    // The menu as built for the object (for the tests: ids, texts, checks and greyed items).
    wk::Menu BuildInterpolationMenu() { return m_Chooser.BuildInterpolationMenu(); }
    // "Edit LUT...": the LUT settings dialog on the object's LUT (set by the program).
    std::function<void(CBaseObject*, const ResourceObjectRef&)>& m_EditLut;

    BOOL OnInitDialog() override;
    // Ctrl+A selects the whole web and Shift with an arrow key moves the selection (a ray round,
    // a ring in or out) while no field has the focus. While the web is off, the mouse and the keys
    // aimed at it go no further; a press there says what to choose first (LutHintText).
    BOOL PreTranslateMessage(wk::MSG* msg) override;
    // What a press on the switched-off web says for the edited object: choose or make a 3-D LUT
    // first; empty when there is no object or the web is off for another reason (a preview plays).
    std::string LutHintText();
    // Where the hint goes (a popup message over the main window unless set).
    void SetHintSink(std::function<void(const PopupInfo&)> sink) { m_HintSink = std::move(sink); }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    void OnEditChange(UINT id);
    void OnTool(UINT id);
    void OnReset(UINT id);
    void OnWebSizeChange();
    void OnInterpolationButton();
    // "Pick color": a colour picked anywhere on the screen selects the nearest web point.
    void OnPickColor();
    LRESULT OnRangeChanged(WPARAM w, LPARAM l);
    LRESULT OnRangeReleased(WPARAM w, LPARAM l);
    // A range strip pressed: the web shows the range's shading until the release.
    LRESULT OnRangePressed(WPARAM w, LPARAM l);
    LRESULT OnRangeReset(WPARAM w, LPARAM l);

private:
    CBaseObject* GetCurrentObject();
    void OnPaneSignal(double* payload, int code);
    void RequestUndo(const char* caption);
    void EnableParameterControls(bool enable);
    // The web's ranges shown on the strips (repainted when they moved).
    void ShowRanges();
    void OnParameterSlider(int component);
    // "Reset web" is offered while a point differs from its base or a range is restricted.
    void UpdateResetWebButton(bool enable);

    ColorPageSignal* m_pSignal = nullptr;
    boost::signals2::scoped_connection m_Connection;
    CSpiderwebControl m_Web;
    wk::ComboBox m_WebSize, m_LutCombo;
    CSlideredSpinEdit m_HueEdit, m_SatEdit, m_LightEdit;
    WebPointFields m_Fields;
    // Hue (0..3600, cyclic), saturation and lightness (0..1000) ranges of the web.
    WebRangeStrips m_Ranges;
    bool m_bInRangeDrag = false;
    WebChannelSliders m_Sliders;
    std::array<CXTPButtonEx, 12> m_Buttons;
    CXTPButtonEx m_PickButton, m_PinNearestButton;
    std::uint64_t m_nLastEditTick = 0;
    bool m_bHasEditTick = false;
    std::function<void(const PopupInfo&)> m_HintSink;
};

} // namespace qc::ui
