#pragma once
// The basic corrections page of the editor's basic-effects pane: the rotation angle with its
// rotate and reset buttons, the two flips, and eleven correction rows (brightness ... blur), each
// a slider, a numeric field and a reset button, over the base colour parameters of the object the
// properties window shows. Every change goes to the object and to each member of its edit group,
// is one undo step per gesture (a slider drag, a focus period of typing, a button press) on the
// object's container, and redraws the canvas; colour changes tell the colour grading pane.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/BaseObject.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/colorpages/LutChooser.h"
#include "ui/controls/SliderScrollBar.h"
#include "ui/controls/SlideredSpinEdit.h"
#include "ui/controls/XTPButtonEx.h"

namespace qc::ui {

constexpr UINT IDD_BASIC_CORRECTIONS = 308;

class CEffectsBasicCorrections : public wk::Page {
public:
    // One correction row: its neutral value, the level it edits and its controls.
    struct Row {
        int neutral = 0;
        const char* key = "";
        CSliderScrollBarCtrl slider;
        CSlideredSpinEdit edit;
        CXTPButtonEx reset;
        bool undoDone = false;
    };
    static constexpr int kRowCount = 11;

    CEffectsBasicCorrections();
    ~CEffectsBasicCorrections() override;

    BOOL OnInitDialog() override;
    void SetObject(CBaseObject* object);
    CBaseObject* GetObject() const { return m_pObject.Get(); }
    void LoadRows(CBaseObject* object, bool disable);
    // The angle shown again after it changed elsewhere; with undo the change counts as typing.
    void UpdateAngle(CBaseObject* object, bool withUndo);
    void UpdateFlips(CBaseObject* object);
    void EnableMoveToGrading(CBaseObject* object, bool enable);
    // The tooltip of the "move to a separate grading effect" button (the main window's text).
    void SetMoveToGradingTip(const std::string& text);
    std::string GetMoveToGradingTip() const;
    bool RowsLocked() const { return m_bRowsLocked; }

    Row& GetRow(int i) { return m_Rows[std::size_t(i)]; }
    CSlideredSpinEdit& GetAngleEdit() { return m_AngleEdit; }

    // What redraws the canvas that shows the object (null: nothing).
    std::function<void(CBaseObject*)> m_RedrawObjectView;
    // The colour grading pane reads the object's base parameters again (null: no pane).
    std::function<void(CBaseObject*)> m_NotifyGradingPane;
    // The colour grading pane moves the object's base corrections into a separate colour grading
    // effect (null: no pane).
    std::function<void(CBaseObject*)> m_MoveToGrading;
    // The colour grading pane reloads the object's LUT after the page changed it (null: no pane).
    std::function<void(CBaseObject*)> m_GradingPaneLutChanged;
    // The hidden LUT row's chooser (the LUT page's): its list is refreshed with every object.
    CLutChooser& GetChooser() { return m_Chooser; }
    wk::ComboBox& GetLutCombo() { return m_LutCombo; }
    // "Edit LUT..." of the interpolation menu (null: greyed).
    void SetEditLut(std::function<void(CBaseObject*, const ResourceObjectRef&)> edit) {
        m_Chooser.GetHost().editLut = std::move(edit);
    }
    UINT ShowInterpolationMenu() { return m_pObject ? m_Chooser.ShowInterpolationMenu(this) : 0; }
    BOOL PreTranslateMessage(wk::MSG* msg) override;
    int m_nLutRefreshes = 0;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnHScroll(UINT code, UINT pos, wk::Wnd* bar);
    void OnRowEditChange(UINT id);
    void OnRowEditFocus(UINT id);
    void OnRowEditKillFocus(UINT id);
    void OnRowReset(UINT id);
    void OnAngleChange();
    void OnAngleFocus();
    void OnRotateLeft() { RotateBy(-9000, "Undo rotate 90 CCW"); }
    void OnRotateRight() { RotateBy(9000, "Undo rotate 90 CW"); }
    void OnResetAngle();
    void OnVFlip() { Flip(true); }
    void OnHFlip() { Flip(false); }
    void OnMoveToGrading();
    void OnLutChange();
    void OnInterpolationButton() { ShowInterpolationMenu(); }
    LRESULT OnCtlColorStatic(WPARAM w, LPARAM l);

private:
    // The object and the other members of its edit group, each once.
    std::vector<CBaseObject*> Targets() const;
    int RowOfId(UINT id, int which) const; // which: 0 slider, 1 edit, 2 reset
    // Stores a row's value where it differs; true when anything changed (the undo step taken
    // first when flag is clear).
    bool StoreRow(int row, int value, bool& flag, const char* caption);
    void PushUndo(const char* caption);
    void SetRowControls(int row, int value);
    bool CanRotate() const;
    void SetAngleAll(int hundredths);
    void ShowAngle();
    void RotateBy(int delta, const char* caption);
    void Flip(bool vertical);
    void Redraw();
    void NotifyGradingPane();
    void ApplyObjectKindLimits();
    void EnableAngleControls(bool enable);
    void RefreshLutList();
    static bool IsNeutral(const CBaseObject* object);

    bool m_bAngleUndoDone = false;
    bool m_bScrollUndoDone = false;
    int m_nUpdating = 0;
    CSlideredSpinEdit m_AngleEdit;
    CXTPButtonEx m_RotateRightButton, m_RotateLeftButton, m_ResetAngleButton, m_MoveToGradingButton;
    // Plain check boxes: the themed button draws push buttons only.
    wk::Button m_VFlipCheck, m_HFlipCheck;
    wk::ComboBox m_LutCombo;
    CLutChooser m_Chooser;
    CXTPButtonEx m_BrowseButton, m_InterpolationButton;
    std::array<Row, kRowCount> m_Rows;
    ObjectRef m_pObject;
    bool m_bRowsLocked = false;
    bool m_bNoLut = false;
    bool m_bInitialised = false;
};

} // namespace qc::ui
