#pragma once
// The RGB/YUV curves page of the properties window: the four tone curves (master and one per
// channel) of an object's curve set edited on the spline editor, with channel buttons, In/Out
// fields for the selected point, a reset, and the curve templates (.acv files) of the page's mode.
// Every change is one undo step of the object's container and is copied to the linked objects.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "model/params/BaseCurve.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "settings/appsettings/TemplateRecords.h"
#include "ui/controls/SlideredSpinEdit.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/propertygrid/CurvePageRows.h"
#include "ui/splineeditor/SplineEditor.h"

namespace qc::ui {

constexpr UINT IDD_RGBYUV_CURVES = 309;

class CRGBYUVEffectsCurves : public wk::Page, public CSplineEditorEventor, public ICurvePage {
public:
    using Templates = std::vector<settings::structCurvesTemplate>;

    CRGBYUVEffectsCurves();
    ~CRGBYUVEffectsCurves() override;
    int GetMode() const { return m_Mode; }

    // Before the window exists: 0 RGB or 1 YUV and the application's template list of that mode.
    void SetCurveMode(int mode, Templates* templates);
    // The folder user templates are saved in and copied to (made when missing).
    void SetTemplateFolder(std::string folder) { m_TemplateFolder = std::move(folder); }
    // Attaches the page to an object and one of its curve sets, or detaches it with nulls.
    void SetObject(CBaseObject* object, CBaseCurve* curves);

    // ---- ICurvePage ----
    wk::Wnd* GetPageWindow() override { return this; }
    void AttachObject(CBaseObject* object, void* data) override {
        SetObject(object, static_cast<CBaseCurve*>(data));
    }
    CBaseObject* GetAttachedObject() const override { return m_pObject.Get(); }
    int GetPageHeight() const override;
    void InvalidateChildWindows() override;

    BOOL OnInitDialog() override;

    // ---- the page's state, for the tests and the automation ----
    CSplineEditor& Editor() { return m_Editor; }
    wk::ComboBox& TemplateCombo() { return m_Templates; }
    CSlideredSpinEdit& InEdit() { return m_InEdit; }
    CSlideredSpinEdit& OutEdit() { return m_OutEdit; }
    int GetChannel() const { return m_Channel; }
    bool DefaultsInUse() const { return m_bDefaultsInUse; }
    CBaseParameter* ActiveCurve(int i) const { return m_ActiveCurves[std::size_t(i & 3)]; }
    bool m_bAcceptCorrectionEffects = false;
    // What shows a message of the string table, with the file name for the formatted ones, and
    // gives the button pressed (null: the program's message boxes).
    std::function<INT_PTR(UINT id, DWORD flags, const std::string& name)> m_ShowMessage;

    // ---- operations (the message map's handlers) ----
    void SelectChannel(int channel);
    void OnReset();
    void ApplyEdits();
    void InsertPointAt(double position, double value);
    void RemoveSelectedPoint(bool ask);
    void RemoveAllPoints();
    void OnTemplateSelChange();
    void OnSavePreset();
    void OnLoadPreset();
    void OnDeletePreset();
    // Applies a template record to the active curves (with its undo step).
    void ApplyTemplate(const settings::structCurvesTemplate& record);

    // ---- CSplineEditorEventor ----
    void OnPointSelected() override;
    void OnPointsChanged() override;
    void OnCurveShifted() override { OnPointsChanged(); }
    void OnDoubleClick(int index, double position, double value) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnContextMenu() override;
    void OnCursorMoved(double position, double value) override;

protected:
    // A page on another template (which holds this page's controls) with its reset button's id.
    CRGBYUVEffectsCurves(UINT templateId, UINT resetId);
    // One undo step before a change (caption null: the container's plain step).
    virtual void Snapshot(const char* caption);
    // After every change of the curves the object and the editor were told of.
    virtual void CurvesEdited() {}
    ObjectRef& Object() { return m_pObject; }
    // Every undo step carries its caption.
    bool m_bNamedSteps = false;

    WK_DECLARE_MESSAGE_MAP()
    void OnChannelButton(UINT id);
    void OnResetButton() { OnReset(); }
    void OnApplyButton() { ApplyEdits(); }
    void OnEditChange();
    void OnSettingsButton();
    void OnMenuInsert();
    void OnMenuRemove() { RemoveSelectedPoint(false); }
    void OnMenuRemoveAll() { RemoveAllPoints(); }
    void OnTemplateCombo() { OnTemplateSelChange(); }
    void OnSaveCommand() { OnSavePreset(); }
    void OnLoadCommand() { OnLoadPreset(); }
    void OnDeleteCommand() { OnDeletePreset(); }

private:
    INT_PTR ShowMessage(UINT id, DWORD flags, const std::string& name);
    void CreateDefaultCurves();
    void UseDefaultCurves();
    void UseObjectCurves();
    void BindEditor();
    void UpdateShownCurves(bool redraw);
    bool AreAllCurvesIdentity() const;
    void CommitCurves();
    void UpdateEdits(bool in, bool out);
    void DropIdentityCurves();
    void FillTemplateCombo();
    void SelectCombo(int index);
    void EditorChanged();
    void CopyActiveToLinked();
    CBaseCurve* GetLinkedCurveSet(CBaseObject* linked) const;
    std::vector<CBaseObject*> LinkedObjects() const;
    bool AddTemplateFromFile(const std::string& path, bool overwriteCopy, int* index);
    void UpdateChannelIcons();
    std::string TemplateFolder() const;

    Templates* m_pTemplates = nullptr;
    ObjectRef m_pObject;
    CBaseCurve* m_pCurves = nullptr;
    int m_Mode = 0;
    int m_Channel = 0;
    wk::ComboBox m_Templates;
    std::array<CXTPButtonEx, 4> m_ChannelButtons;
    CXTPButtonEx m_ResetButton, m_ApplyButton, m_SettingsButton;
    bool m_bEditNotify = true;
    CSlideredSpinEdit m_InEdit, m_OutEdit;
    CSplineEditor m_Editor;
    POINT m_MenuPoint{};
    const char* const* m_pIconNames = nullptr;
    const char* const* m_pSelectedIconNames = nullptr;
    bool m_bDefaultsInUse = true;
    std::array<std::unique_ptr<CBaseParameter>, 4> m_DefaultCurves;
    std::array<CBaseParameter*, 4> m_ActiveCurves{};
    std::string m_TemplateFolder;
    int m_nPageHeight = 0;
    UINT m_nResetId = 2258;
};

} // namespace qc::ui
