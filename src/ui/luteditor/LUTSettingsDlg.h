#pragma once
// The "LUT settings" dialog: one LUT resource graded by its colour-web record (up to three stages
// with their hue/saturation/lightness ranges), renamed, replaced by another LUT file or exported as
// a ".cube" file. Edits change a working copy of the record, with its own undo history; OK checks
// the title and stores the working record in the resource, Cancel leaves the resource as it was.

#include <memory>
#include <string>
#include <vector>

#include "model/colorweb/ColorWeb.h"
#include "model/library/ResourceObject.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/ColorPageSignal.h"
#include "ui/controls/XTPButtonEx.h"

namespace qc::project {
class CProject;
}

namespace qc::ui {

class CColorCorrectionCoeffsPane;
class CColorAdjustmentsPane;
class CColorCorrectionPane;

constexpr UINT IDD_LUT_SETTINGS = 227;
constexpr int kMaxLutStages = 3;

class CLUTSettingsDlg : public wk::Dialog {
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
    bool CanUndo() const { return !m_Undo.empty(); }
    bool CanRedo() const { return !m_Redo.empty(); }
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

private:
    colorweb::CColorWebStage& Stage();
    void UpdateStageControls();
    void RefreshCoefficients();
    void WriteCoefficients(double groups);
    void UpdateUndoButtons();
    std::string EditedTitle() const;
    std::string DefaultTitle() const;
    void SavePlacement();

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
    wk::ComboBox m_Stages;
    CXTPButtonEx m_Add, m_Remove, m_UndoButton, m_RedoButton, m_ResetAll;
};

} // namespace qc::ui
