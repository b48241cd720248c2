#pragma once
// The main window's drawing-tool colours and styles: the pen, brush and text colours of the
// current colour context (automatic, from a gallery, the colour dialog or the default theme) as
// the ribbon's pickers show and set them, and the stored style presets of the rectangle, ellipse
// and tooltip galleries. It owns the colours and the current colour context, and works through
// the services (the stored presets), the frame, the project files and the galleries it is given.

#include "platform/win/WinTypes.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CProjectFiles;
class IMainWindowFrame;
class RibbonGalleries;
struct MainWindowServices;

// The pen, brush and text colours of the drawing tools, kept per style category.
struct ToolColors {
    static constexpr int kCategories = 10;
    enum Tool { Pen = 0, Brush = 1, Text = 2 };
    bool automatic[kCategories][3] = {};
    COLORREF color[kCategories][3] = {};
    int defaultTheme[kCategories][3] = {};
    // The colour an automatic tool has: black pen, white brush, no text colour.
    static COLORREF AutomaticColor(int tool) {
        return tool == Pen ? 0x000000 : tool == Brush ? 0xFFFFFF : COLORREF(0xFFFFFFFF);
    }
};

class CToolColorCommands {
public:
    CToolColorCommands(const MainWindowServices& services, IMainWindowFrame& frame,
                       CProjectFiles& files, RibbonGalleries& galleries)
        : m_Services(services), m_Frame(frame), m_Files(files), m_Galleries(galleries) {}

    ToolColors& GetToolColors() { return m_ToolColors; }
    // The colour context the scene window sets (the galleries read it too).
    int& ColorContext() { return m_nColorContext; }
    // The stored style preset of a colour context (0 when none is kept).
    int GetToolStyle(int context) const;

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
    const MainWindowServices& m_Services;
    IMainWindowFrame& m_Frame;
    CProjectFiles& m_Files;
    RibbonGalleries& m_Galleries;
    ToolColors m_ToolColors;
    int m_nColorContext = 0;
};

} // namespace qc::ui
