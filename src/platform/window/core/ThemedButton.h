#pragma once
// The kit's themed push button, drawn by the layer: a face in the theme's colours (normal, hot,
// pressed or checked, disabled; raised or flat), an icon whose pictures follow the state, and the
// window text beside the icon. Press, capture and click work as on any button: BN_CLICKED goes to
// the parent. Derived buttons change the icon's size (GetImageSize) or draw over the face
// (DrawButton).

#include <memory>
#include <string>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ImageManager.h"

namespace wk {

class ThemedButton : public Button {
public:
    // The icon and the size it is drawn at; (0,0) lets GetImageSize decide. Pictures of the
    // states ImageNormal, ImageHot, ImagePressed, ImageChecked and ImageDisabled are used when the
    // icon has them, the normal one otherwise.
    void SetIcon(SIZE size, std::shared_ptr<const Icon> icon, BOOL redraw = TRUE);
    const std::shared_ptr<const Icon>& GetIcon() const { return m_pIcon; }
    SIZE GetIconSize() const { return m_szIcon; }

    // The text the button's tooltip shows.
    void SetTooltip(const std::string& text) { m_strTooltip = text; }
    const std::string& GetTooltip() const { return m_strTooltip; }

    void SetFlatStyle(BOOL flat = TRUE);
    BOOL GetFlatStyle() const { return m_bFlat; }
    // A checked button is drawn pushed in.
    void SetChecked(BOOL checked);
    BOOL GetChecked() const { return m_bChecked; }
    // Raster pictures are stretched from 96 DPI to the screen's.
    void SetImageDpiScaling(BOOL on) { m_bImageDpiScaling = on; }
    BOOL GetImageDpiScaling() const { return m_bImageDpiScaling; }

    // The face is the client area; the content area lies inside its frame, and the border gap
    // keeps the icon off the content area's edge.
    RECT GetButtonRect() const;
    RECT GetContentRect() const;
    int GetBorderGap() const;
    bool IsHot() const { return m_bHot; }
    bool IsPushed() const;

    // The size the icon is drawn at: the size set with it, else a raster picture's own size (DPI
    // scaled when asked); (0,0) for a vector icon without a set size.
    virtual SIZE GetImageSize();

protected:
    // Paints the face, the icon and the text.
    virtual void DrawButton(gfx::Canvas& dc);
    // The face alone (fill and frame by the state); the colours the parent gave, and the frame's
    // colour when asked.
    CtlColor DrawFace(gfx::Canvas& dc, COLORREF* frameColor = nullptr);

    WK_DECLARE_MESSAGE_MAP()
    void PreSubclassWindow() override;
    void OnPaint();
    void OnMouseMove(UINT flags, POINT pt);
    void OnMouseLeave();

private:
    std::shared_ptr<const Icon> m_pIcon;
    SIZE m_szIcon{};
    BOOL m_bFlat = FALSE;
    BOOL m_bChecked = FALSE;
    BOOL m_bImageDpiScaling = FALSE;
    bool m_bHot = false;
    std::string m_strTooltip;
};

} // namespace wk
