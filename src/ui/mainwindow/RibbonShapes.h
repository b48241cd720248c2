#pragma once
// The ribbon's free-shape groups, the shape and quick-style galleries and the tracking tab's
// region settings: what their controls do to the selected shapes, control points and tracking
// regions, and what they show of them. It is given the frame, the editor page and the export
// view.

#include <optional>

#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CExportCommands;
class CQuillcutDlg;
class IMainWindowFrame;

class CRibbonShapes {
public:
    CRibbonShapes(IMainWindowFrame& frame, CQuillcutDlg& editorPage,
                  const CExportCommands& exportCommands)
        : m_Frame(frame), m_EditorPage(editorPage), m_Export(exportCommands) {}

    void OnShapeNotify(UINT id, wk::NMHDR* header, LRESULT* result);
    void OnUpdateFreeShapeTools(wk::CmdUI* ui);
    void OnTrackingSettingNotify(UINT id, wk::NMHDR* header, LRESULT* result);
    void OnUpdateTrackingSettings(wk::CmdUI* ui);
    // A shape or a quick style chosen in its gallery goes to the scene window.
    void OnShapeGalleryNotify(UINT id, wk::NMHDR* header, LRESULT* result);
    void OnQuickStyleNotify(UINT id, wk::NMHDR* header, LRESULT* result);

private:
    bool ChosenGalleryItem(wk::NMHDR* header, LRESULT* result, std::optional<int>& item);

    IMainWindowFrame& m_Frame;
    CQuillcutDlg& m_EditorPage;
    const CExportCommands& m_Export;
};

} // namespace qc::ui
