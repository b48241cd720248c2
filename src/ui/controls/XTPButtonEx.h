#pragma once
// The icon button of the dialogs and panes: the kit's themed button with vector icons from the
// program's "SVG" resources (or pictures by name), an icon that fills the button while keeping its
// proportions, a scale for the icon and a small marker square in the bottom-right corner.

#include <memory>
#include <string>

#include "platform/window/core/ThemedButton.h"

namespace qc::ui {

class CXTPButtonEx : public wk::ThemedButton {
public:
    // The icon of an "SVG" resource; iconSize (0,0) lets the button size it. False, and nothing
    // changes, when the resource is missing or not an SVG picture.
    bool SetSvgIcon(SIZE iconSize, const std::string& name, BOOL redraw = TRUE);
    // The same with a highlighted picture from a second resource, when given and loadable.
    bool SetSvgIcons(SIZE iconSize, const std::string& normal, const char* highlighted,
                     BOOL redraw = TRUE);
    // An icon with a vector picture; false for one without.
    bool SetVectorIcon(SIZE iconSize, std::shared_ptr<const wk::Icon> icon, BOOL redraw = TRUE);
    // Pictures by resource name ("PNG", else "BITMAP"), stretched to the display's DPI. False when
    // the normal picture does not load.
    bool SetIconsByName(SIZE iconSize, const std::string& normal, const char* highlighted,
                        BOOL redraw = TRUE);
    void SetIconScale(double scale) { m_dIconScale = scale; }
    void SetMarker(BOOL show, BOOL updateNow);

    // The size of a vector icon that fills an area of the given size: a square of the shorter side
    // without a natural size, else the natural proportions; then scaled.
    static SIZE FitIconSize(SIZE area, SIZE natural, double scale);
    SIZE GetImageSize() override;

    double m_dIconScale = 1.0;
    SIZE m_szNaturalIcon{0, 0};
    bool m_bDeflateByGap = true;
    COLORREF m_clrMarker = RGB(255, 0, 0);
    COLORREF m_clrMarkerDisabled = RGB(255, 0, 0);
    BOOL m_bShowMarker = FALSE;

protected:
    void DrawButton(gfx::Canvas& dc) override;
};

} // namespace qc::ui
