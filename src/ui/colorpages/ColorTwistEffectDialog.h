#pragma once
// The colour twist page of the colour grading pane: the 3 x 4 colour matrix of the selected
// object's base colour parameters (rows blue, green, red; columns the blue, green and red inputs
// and an offset) on twelve vertical sliders and twelve fields, a reset per row and named
// templates of whole matrices. Changes go at once to the object and its edit group; the pane
// gives the object (5101), makes the undo steps (5102) and refreshes (10002, then 5009).

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "settings/appsettings/TemplateRecords.h"
#include "ui/controls/ColorPageSignal.h"
#include "ui/controls/GradientSlider.h"
#include "ui/controls/SlideredSpinEdit.h"
#include "ui/controls/XTPButtonEx.h"

namespace qc::ui {

constexpr UINT IDD_COLOR_TWIST = 553;

// Requests of the colour pages to the pane.
constexpr int kPaneGetObject = 5101; // argument: CBaseObject** filled in by the pane
constexpr int kPaneUndoStep = 5102;  // argument: the caption (const char*)
constexpr int kPaneTwistChanged = 10002;
constexpr int kPaneRefreshPage = 5009; // argument: the marker bits, 2

class CColorTwistEffectDialog : public wk::Page {
public:
    using Templates = std::vector<settings::structTwistTemplate>;

    CColorTwistEffectDialog();
    ~CColorTwistEffectDialog() override;

    BOOL OnInitDialog() override;
    void SetEventHub(ColorPageSignal* signal) { m_pSignal = signal; }
    void LoadTwistFromObject();
    void EnableTwistControls(bool enable, bool withTemplateButtons);

    // The template list and what saves it (null: the application settings' list and file).
    void SetTemplates(Templates* list, std::function<bool()> save);
    // What shows a message of the string table with the name for the formatted ones and gives
    // the button pressed (null: the program's message boxes).
    std::function<INT_PTR(UINT id, DWORD flags, const std::string& name)> m_ShowMessage;

    CSlideredSpinEdit& GetEdit(int i) { return m_Edits[std::size_t(i)]; }
    CSliderBackgroundCtrlVertTop& GetSlider(int i) { return m_Sliders[std::size_t(i)]; }
    int GetSelectedTemplate() const { return m_nSelectedTemplate; }
    // The picture a slider of a column (0..2 inputs, 3 offset) shows at a height.
    static void PaintTwistSliderBackground(gfx::Image& picture, int column, int height,
                                           bool disabled);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnEditChange(UINT id);
    LRESULT OnSliderDragBegin(WPARAM, LPARAM);
    LRESULT OnSliderDragEnd(WPARAM, LPARAM);
    LRESULT OnSliderChanged(WPARAM, LPARAM);
    void OnResetRow(UINT id);
    void OnTemplateChange();
    void OnNew();
    void OnReplace();
    void OnDelete();
    void OnSize(UINT type, int cx, int cy);

private:
    CBaseObject* SelectedObject();
    std::vector<CBaseObject*> Targets(CBaseObject* object);
    void RequestUndo(const char* caption);
    void NotifyChanged();
    void ApplyEditsToObjects();
    void RebuildPictures(bool force);
    std::string TemplateName();
    // The selected object with base colour parameters and the trimmed template name; null (and
    // the empty-name message shown) when either is missing.
    CBaseObject* TemplateSource(std::string& name);
    bool SaveTemplates(const Templates& previous);
    INT_PTR ShowMessage(UINT id, DWORD flags, const std::string& name);
    Templates& List();

    std::uint64_t m_nLastEditTime = 0;
    bool m_bSliderDragArmed = false;
    int m_nLastEditedId = 0;
    ColorPageSignal* m_pSignal = nullptr;
    std::array<CSliderBackgroundCtrlVertTop, 12> m_Sliders;
    std::array<CSlideredSpinEdit, 12> m_Edits;
    std::array<CXTPButtonEx, 6> m_Buttons;
    wk::ComboBox m_TemplatesBox;
    int m_nSelectedTemplate = -1;
    bool m_bInitialised = false;
    bool m_bEnabled = true;
    Templates* m_pTemplates = nullptr;
    std::function<bool()> m_SaveTemplates;
    Templates m_OwnTemplates;
};

} // namespace qc::ui
