#pragma once
// The "LUT settings" dialog: one LUT resource graded by its colour-web record (up to three stages
// with their hue/saturation/lightness ranges), renamed, replaced by another LUT file or exported as
// a ".cube" file. Edits change a working copy of the record, with its own undo history; OK checks
// the title and stores the working record in the resource, Cancel leaves the resource as it was.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/colorweb/ColorWeb.h"
#include "model/library/ResourceObject.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/SplitButton.h"
#include "ui/controls/ColorPageSignal.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/scopes/ColorHistogramPane.h"

class CObjectsContainer;
namespace qc {
class CHistogramService;
}

namespace qc::project {
class CProject;
}

namespace qc::ui {

class CColorCorrectionCoeffsPane;
class CColorAdjustmentsPane;
class CColorCorrectionPane;
class CPaneManager;

constexpr UINT IDD_LUT_SETTINGS = 227;
constexpr UINT IDR_LUT_EXPORT_MENU = 266;
constexpr int kMaxLutStages = 3;
// The event that hands a previewed LUT resource to the source viewer (payload: the resource).
constexpr int kLutPreviewEvent = 33333;

// What the dialog reaches of the editor: the scene's objects, the canvas and the histogram
// service; unset members answer "none".
struct LutDialogServices {
    std::function<CObjectsContainer*()> container;
    std::function<void()> redrawCanvas;
    std::function<CHistogramService*()> histogramService;
    // The timeline's cursor (ms), read and moved (seeking).
    std::function<int()> cursorTime;
    std::function<void(int)> moveCursor;
};
LutDialogServices& GetLutDialogServices();

class CLUTSettingsDlg : public wk::Dialog, public IScopesHostModel {
public:
    explicit CLUTSettingsDlg(wk::Wnd* parent = nullptr);
    ~CLUTSettingsDlg() override;

    template <class Project> void SetResource(const ResourceObjectRef& resource, const Project&) {
        m_Resource = resource;
    }
    void SetResource(const ResourceObjectRef& resource) { m_Resource = resource; }
    ResourceObjectRef GetResource() const { return m_Resource; }
    bool IsModified() const { return m_bModified; }
    bool IsReplaced() const { return m_bReplaced; }
    wk::SliderCtrl& TimeSlider() { return m_Time; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // ---- for the tests and the automation ----
    ColorPageSignal& GetEventSignal() { return m_Bus; }
    const colorweb::CColorWebData& WorkingRecord() const { return m_Working; }
    colorweb::CColorWebData& WorkingRecord() { return m_Working; }
    CColorCorrectionCoeffsPane* CoefficientsPane() { return m_pCoeffs.get(); }
    CColorAdjustmentsPane* AdjustmentsPane() { return m_pAdjustments.get(); }
    CColorCorrectionPane* WebPane() { return m_pWeb.get(); }
    CColorHistogramPane* HistogramPane() { return m_pHistogram.get(); }
    CPaneManager* PaneManager() { return m_pManager.get(); }
    // The scene object whose frames the scopes and the web's overlay show (-1: none).
    int GetSampleObjectID() const { return m_nSampleObject; }
    // Previews made since the dialog opened (the working record baked into the resource's table).
    int PreviewCount() const { return m_nPreviews; }
    // The scopes pane asks for a frame: the sample object is drawn again.
    void OnScopesEvent(int code) override;
    bool CanUndo() const { return !m_Undo.empty(); }
    bool CanRedo() const { return !m_Redo.empty(); }
    int UndoDepth() const { return int(m_Undo.size()); }
    void OnPaneEvent(double* payload, int code);
    void PushUndo(bool equalityTest);
    // "CLUTSettingsDlg_" and the interface language's number.
    std::string PlacementKey() const;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnAddStage();
    void OnRemoveStage();
    void OnStageChange();
    void OnUndo();
    void OnRedo();
    void OnResetAll();
    void OnImport();
    void OnExport();
    void OnExportSource();
    void OnExportDropDown(wk::NMHDR* hdr, LRESULT* result);
    void OnResetLayout();
    LRESULT OnKickIdle(WPARAM, LPARAM);
    void OnHScroll(UINT code, UINT pos, wk::Wnd* bar);
    void OnTimer(UINT_PTR id);

private:
    colorweb::CColorWebStage& Stage();
    void UpdateStageControls();
    void RefreshCoefficients();
    void WriteCoefficients(double groups);
    void UpdateUndoButtons();
    // The working record with the web pane's points as they are now (not yet rested).
    colorweb::CColorWebData LiveRecord() const;
    static void CopyWebPoints(const colorweb::CColorWebStage& from, colorweb::CColorWebStage& to);
    // The web pane's ranges (those of the band a 10003 value names) into the current stage.
    void TakeRangesFromWeb(double v);
    std::string EditedTitle() const;
    std::string DefaultTitle() const;
    void SavePlacement();
    void CloseLayout();
    // Objects of the scene that use the LUT, depth first.
    std::vector<int> CollectObjectsUsingLut() const;
    // The scopes and the web's overlay follow the object chosen in the colour web pane.
    void SetSampleObject(int id);
    // The working record baked into the resource's own table, so that every object drawn with
    // the resource shows it; the resource's record stays as it is until OK.
    void RebuildPreview(bool refreshObjects);
    int RefreshEditedObjects(bool redraw);
    void NotifyPreview();
    // The time slider over the sample object's span: shown when the object is in the scene.
    void UpdateTimeSlider(int objectId);
    void OnTimeSliderMoved(bool fromUpdate);
    void RestoreCursorTime();

    ResourceObjectRef m_Resource;
    bool m_bModified = false;
    bool m_bReplaced = false;
    bool m_bInitialised = false;
    ColorPageSignal m_Bus;
    boost::signals2::scoped_connection m_BusConnection;
    colorweb::CColorWebData m_Working;
    std::vector<colorweb::CColorWebData> m_Undo, m_Redo;
    std::unique_ptr<CColorCorrectionCoeffsPane> m_pCoeffs;
    std::unique_ptr<CColorAdjustmentsPane> m_pAdjustments;
    std::unique_ptr<CColorCorrectionPane> m_pWeb;
    std::unique_ptr<CColorHistogramPane> m_pHistogram;
    std::unique_ptr<CPaneManager> m_pManager;
    std::optional<colorweb::CColorWebData> m_LastNotified;
    int m_nSampleObject = -1;
    bool m_bMarkedSample = false;
    int m_nPreviews = 0;
    int m_nSavedCursor = -1;
    UINT_PTR m_nTimer = 0;
    wk::SliderCtrl m_Time;
    wk::SplitButton m_Export;
    wk::ComboBox m_Stages;
    CXTPButtonEx m_Add, m_Remove, m_UndoButton, m_RedoButton, m_ResetAll, m_ResetLayout;
};

} // namespace qc::ui
