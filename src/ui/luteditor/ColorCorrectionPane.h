#pragma once
// The colour web pane of the LUT settings dialog: the current stage of the dialog's working record
// drawn as a colour web whose points the user selects and drags, with the selection's hue,
// saturation and lightness in three fields and the selection tools beside them. The pane edits
// through its host's bus: 10010 asks for an undo step before a change, 10009 hands over the web
// record once the changes rest (250 ms), and the host calls LoadStage after it replaced the record.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/colorweb/ColorWeb.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/colorpages/PaletteManipulation.h"
#include "ui/colorpages/SpiderwebControl.h"
#include "ui/colorpages/WebPageRows.h"
#include "ui/controls/ColorPageSignal.h"
#include "ui/controls/SlideredSpinEdit.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/luteditor/SpiderwebHistogram.h"

class CBaseObject;

namespace qc::ui {

constexpr UINT IDD_COLOR_CORRECTION = 558;
// The sample object was chosen (payload: its id, -1 for none).
constexpr int kSampleObjectChosen = 10001;
// A range strip of the web changed (payload: 1 hue, 100 saturation, 1000 lightness, -1 all).
constexpr int kWebRangesChanged = 10003;

class CColorCorrectionPane : public wk::Page, public CPaletteManipulation {
public:
    CColorCorrectionPane();
    ~CColorCorrectionPane() override;

    void SetPageBus(ColorPageSignal* bus);
    // The record's current stage into the web (its selection kept when the record holds it).
    void LoadStage(const colorweb::CColorWebData& record);
    void UpdateFromSelection();
    CSpiderwebControl& GetWeb() { return m_Web; }
    CSlideredSpinEdit& GetEdit(int component);
    // The hue, saturation and lightness sliders of the selection (offset mode for mixed values).
    CSliderBackgroundCtrl& GetSlider(int component) { return m_Sliders.Slider(component); }
    // The range strips beside the web: 0 hue, 1 saturation, 2 lightness.
    CSliderBackgroundCtrlVert& GetStrip(int row) { return m_Strips.Strip(row); }
    // The web into the record and the preview now (the hidden "Apply changes" button).
    void ApplyChanges();
    // The picture's colours laid over the web's wheel.
    CSpiderwebHistogram& Histogram() { return m_Histogram; }

    // The objects that use the edited LUT (id and "type: name"), asked for by the refresh.
    using ObjectLister = std::function<std::vector<std::pair<int, std::string>>()>;
    void SetObjectLister(ObjectLister lister) { m_ListObjects = std::move(lister); }
    // The list filled again; the chosen object kept when it is still there, else the first one.
    void RefreshObjectList();
    // -1 when none is chosen.
    int GetSelectedObjectID() const;
    // Finds a listed object in the scene (null when it is gone).
    using ObjectFinder = std::function<CBaseObject*(int id)>;
    void SetObjectFinder(ObjectFinder finder) { m_FindObject = std::move(finder); }
    // Announces the chosen object on the bus (10001); with mark, under the frame-sample registry's
    // lock, the chosen object becomes the colour sample and the other listed objects stop being.
    void SelectSampleObject(bool mark);
    // The apply timer stops and the web's overlay stops taking sample frames (the pane hidden).
    void StopSampling();
    // Every colour-sample mark this pane set on a listed object goes (the dialog closing).
    void UnmarkSampleObjects();
    // Rays and rings stay equal while locked (at first).
    bool AreSizesLocked() const { return m_bSizesLocked; }
    const std::string& LockTip() const { return m_bSizesLocked ? m_strUnlockTip : m_strLockTip; }

    BOOL OnInitDialog() override;
    // Esc ends colour picking; Ctrl+A (not in an edit) selects all points; Ctrl+Z and Ctrl+Y are
    // the host's Undo and Redo wherever the focus is; Shift with an arrow key (not in an edit)
    // turns the selection by a ray or moves it a ring out or in.
    BOOL PreTranslateMessage(wk::MSG* msg) override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnEditChange(UINT id);
    void OnTool(UINT id);
    void OnObjectSelChange();
    void OnHistogramSelChange();
    void OnSizesSelChange(UINT id);
    void OnLockSizes();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnSliderChanged(WPARAM w, LPARAM l);
    LRESULT OnSliderReleased(WPARAM w, LPARAM l);
    LRESULT OnStripPressed(WPARAM w, LPARAM l);
    LRESULT OnStripReset(WPARAM w, LPARAM l);
    LRESULT OnShowWindowMsg(WPARAM shown, LPARAM l);

private:
    void OnBus(double* payload, int code);
    void RequestUndo();
    void Emit(double value, int code);
    void UpdatePickButton();

    ColorPageSignal* m_pBus = nullptr;
    boost::signals2::scoped_connection m_Connection;
    CSpiderwebControl m_Web;
    CSpiderwebHistogram m_Histogram{m_Web};
    ObjectLister m_ListObjects;
    ObjectFinder m_FindObject;
    std::vector<int> m_ObjectIDs;
    wk::ComboBox m_Objects, m_HistogramMode;
    CXTPButtonEx m_Refresh, m_Lock;
    wk::ComboBox m_Rays, m_Circles;
    bool m_bSizesLocked = true;
    std::string m_strLockTip, m_strUnlockTip;
    void ShowSizes();
    void UpdateLockButton();
    CSlideredSpinEdit m_HueEdit, m_SatEdit, m_LightEdit;
    WebPointFields m_Fields;
    WebChannelSliders m_Sliders;
    WebRangeStrips m_Strips;
    bool m_bStripDrag = false;
    std::array<CXTPButtonEx, 11> m_Buttons;
    void OnPickColor();
    void OnResetChannel(UINT id);
    std::array<CXTPButtonEx, 3> m_Resets;
    std::uint64_t m_nLastEditTick = 0;
    int m_nEditBurst = 0;
    bool m_bHasEditTick = false;
};

} // namespace qc::ui
