#pragma once
// The main window's drawing-tool colours and styles: the pen, brush and text colours of the
// current colour context (automatic, from a gallery, the colour dialog or the default theme) as
// the ribbon's pickers show and set them, and the stored style presets of the rectangle, ellipse
// and tooltip galleries. An object of its own, holding the main window whose colours it edits.

#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CQuillcutMainDlg;

class CToolColorCommands {
public:
    explicit CToolColorCommands(CQuillcutMainDlg& main) : m_Main(main) {}

    // The colour context the scene window set, within the kept categories.
    int ColorCategory() const;
    void OnUpdateColorPicker(wk::CmdUI* ui);
    // "Automatic Color" (34880-34882) and "Use as default" (34930-34957) of the colour context.
    void OnUpdateToolColorSwitch(wk::CmdUI* ui);
    void OnColorGallery(UINT id, wk::NMHDR* header, LRESULT* result);
    void OnApplyToolColor(UINT id);
    void OnAutomaticColor(UINT id);
    void OnMoreColors(UINT id);
    void OnUseAsDefault(UINT id);
    // The drawing-style galleries: the chosen preset stored and applied, the stored one marked.
    void OnStyleGallery(UINT id, wk::NMHDR* header, LRESULT* result);
    void OnUpdateStyleGallery(wk::CmdUI* ui);

private:
    void ShowToolColor(int tool);
    CQuillcutMainDlg& m_Main;
};

} // namespace qc::ui
