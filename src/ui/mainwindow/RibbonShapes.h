#pragma once
// The ribbon's free-shape groups, the shape and quick-style galleries and the tracking tab's
// region settings: what their controls do to the selected shapes, control points and tracking
// regions, and what they show of them. An object of its own, holding the main window.

#include <optional>

#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CQuillcutMainDlg;

class CRibbonShapes {
public:
    explicit CRibbonShapes(CQuillcutMainDlg& main) : m_Main(main) {}

    void OnShapeNotify(UINT id, wk::NMHDR* header, LRESULT* result);
    void OnUpdateFreeShapeTools(wk::CmdUI* ui);
    void OnTrackingSettingNotify(UINT id, wk::NMHDR* header, LRESULT* result);
    void OnUpdateTrackingSettings(wk::CmdUI* ui);
    // A shape or a quick style chosen in its gallery goes to the scene window.
    void OnShapeGalleryNotify(UINT id, wk::NMHDR* header, LRESULT* result);
    void OnQuickStyleNotify(UINT id, wk::NMHDR* header, LRESULT* result);

private:
    bool ChosenGalleryItem(wk::NMHDR* header, LRESULT* result, std::optional<int>& item);

    CQuillcutMainDlg& m_Main;
};

} // namespace qc::ui
