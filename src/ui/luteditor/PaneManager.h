#pragma once
// The page the LUT settings dialog places in its client area: the scopes pane in the centre and
// three docking panes around it ("Control", "Coefficients", "Adjustments") that the user can dock,
// float and tab. The arrangement is kept as "LUTLayout" among the docking layouts of the
// settings. A pane shows its own caption only while it stands alone in its group.

#include <array>

#include "platform/window/core/Dialog.h"
#include "platform/window/core/DockingFrames.h"
#include "platform/window/core/DockingPane.h"

namespace qc::ui {

constexpr UINT IDD_LUT_PANE_MANAGER = 564;
constexpr UINT IDD_LUT_SCOPES = 562;
constexpr UINT IDD_LUT_CONTROL = 558;
constexpr UINT IDD_LUT_COEFFICIENTS = 560;
constexpr UINT IDD_LUT_ADJUSTMENTS = 563;
constexpr UINT kLutControlPane = 565;
constexpr UINT kLutAdjustmentsPane = 566;
constexpr UINT kLutCoefficientsPane = 567;
constexpr const char* kLutLayoutSection = "DockingPaneLayouts";
constexpr const char* kLutLayoutEntry = "LUTLayout";

class CPaneManager : public wk::Dialog {
public:
    CPaneManager();
    ~CPaneManager() override;

    // The host's four windows (it owns them); the page makes them from their templates.
    wk::Dialog* m_pCentral = nullptr;
    wk::Dialog* m_pControl = nullptr;
    wk::Dialog* m_pCoefficients = nullptr;
    wk::Dialog* m_pAdjustments = nullptr;

    BOOL OnInitDialog() override;
    // Once, after the page window exists and sits in place.
    void CreatePanes();
    // The layout reset button: the three panes in one group at the left, "Control" in front.
    void ResetLayout();
    // When the dialog closes: the arrangement saved as "LUTLayout", the panes destroyed.
    void SaveLayout();
    void RepositionChildren(RECT client);
    bool IsReady() const { return m_bReady; }

    wk::DockingPaneManager& GetDockingPaneManager() { return m_Manager; }
    wk::DockingFrames& GetDockingFrames() { return m_Frames; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnShowWindow(WPARAM show, LPARAM status);
    LRESULT OnDockingPaneNotify(WPARAM code, LPARAM l);

private:
    // Captions only for panes standing alone (not auto-hidden).
    void UpdateCaptions();
    void Refresh();

    wk::DockingPaneManager m_Manager;
    wk::DockingFrames m_Frames{m_Manager, this};
    std::array<wk::DockingPane*, 3> m_Panes{}; // 565, 567, 566 once their windows are attached
    bool m_bReady = false;
};

} // namespace qc::ui
