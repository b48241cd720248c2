#pragma once
// The HSL/HSV colour-point page of the properties window: the colour points of an object (hue and
// a signed amount) edited on the hue wheel, with buttons that place points at the primary and
// secondary hues or at a picked screen colour's hue, a reset, a point menu and keyboard nudges.
// Every change is one undo step (a run of nudges one in all) and is copied to the linked objects.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/BaseObject.h"
#include "platform/window/core/Dialog.h"
#include "ui/colorpages/RadialControl.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/propertygrid/CurvePageRows.h"

namespace qc::ui {

constexpr UINT IDD_HSLV_CURVES = 310;

class CHSLVEffectsCurves : public wk::Page,
                           public nsRadialControl::CRadialControlEventor,
                           public ICurvePage {
public:
    using PointList = std::vector<HSLCurvePoint>;

    CHSLVEffectsCurves();
    ~CHSLVEffectsCurves() override;

    // Before the window exists: 0 HSL, 1 HSV.
    void SetColorMode(int mode);
    void SetObject(CBaseObject* object, PointList* points);

    // ---- ICurvePage ----
    wk::Wnd* GetPageWindow() override { return this; }
    void AttachObject(CBaseObject* object, void* data) override {
        SetObject(object, static_cast<PointList*>(data));
    }
    CBaseObject* GetAttachedObject() const override { return m_pObject.Get(); }
    int GetPageHeight() const override;
    void InvalidateChildWindows() override;

    BOOL OnInitDialog() override;

    nsRadialControl::CRadialControl& Wheel() { return m_Wheel; }
    bool m_bAcceptCorrectionEffects = false;
    // What shows a message of the string table, with the file name for the formatted ones, and
    // gives the button pressed (null: the program's message boxes).
    std::function<INT_PTR(UINT id, DWORD flags, const std::string& name)> m_ShowMessage;
    // What picks a screen colour for the eyedropper (0x00BBGGRR; false: nothing picked).
    std::function<bool(std::uint32_t&)> m_PickColor;
    // What redraws the view that shows the object (null: nothing).
    std::function<void(CBaseObject*)> m_RedrawObjectView;

    // ---- operations ----
    void AddHuePoints(int hue);
    void OnResetPoints();
    void OnPipette();

    // ---- the wheel's eventor ----
    void OnPointsChanging() override;
    void OnPointsChanged() override;
    void OnPointSelected(int) override {}
    void OnHover(double, double) override {}
    void OnContextMenu(int angle, int value, int x, int y) override;
    void OnKeyDown(UINT key, UINT flags) override;

protected:
    // A page on another template that holds this page's controls.
    explicit CHSLVEffectsCurves(UINT templateId);
    // One undo step before a change of points.
    virtual void TakeSnapshot(const char* caption);
    // The points were copied into the object and its linked objects.
    virtual void PointsApplied() { RedrawObject(); }
    void RedrawObject();
    ObjectRef& Object() { return m_pObject; }

    WK_DECLARE_MESSAGE_MAP()
    void OnHueButton(UINT id);
    void OnResetButton() { OnResetPoints(); }
    void OnPipetteButton() { OnPipette(); }
    void OnMenuInsert();
    void OnMenuRemove();
    void OnMenuRemoveAll() { OnResetPoints(); }

private:
    INT_PTR ShowMessage(UINT id, DWORD flags, const std::string& name);
    void ApplyPoints();
    std::vector<CBaseObject*> LinkedObjects() const;

protected:
    ObjectRef m_pObject;
    PointList* m_pPoints = nullptr;
    nsRadialControl::CRadialControl m_Wheel;
    int m_Mode = 0;
    std::array<CXTPButtonEx, 6> m_HueButtons;
    CXTPButtonEx m_ResetButton, m_PipetteButton;
    bool m_bInitialised = false;
    bool m_bUndoOnNudge = true;
    POINT m_MenuPoint{};
    int m_nPageHeight = 0;
};

} // namespace qc::ui
