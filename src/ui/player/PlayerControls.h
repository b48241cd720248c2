#pragma once
// The player's own small controls: an image button in four states with a short fade, the
// position slider with its thumb, played part and marked range, a bar slider for volumes, and a
// level meter with a decibel scale. Each takes its pictures from named "PNG" resources and takes
// the place of a dialog placeholder. The sliders tell their parent WM_USER+9 while a drag changes
// the value and WM_USER+8 when it ends or has rested 31 ticks of 20 ms.

#include <array>
#include <string>

#include "platform/gfx/Image.h"
#include "ui/controls/BitmapButtonEx.h"
#include "ui/controls/DrawnControl.h"

namespace qc::ui {

// An ARGB colour (0xAARRGGBB) as a GDI colour (the red and blue bytes swapped, no alpha).
constexpr COLORREF ArgbToColorref(std::uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// A picture scaled to a size (nearest pixel); empty for an empty picture or size.
gfx::Image ScaledPicture(const gfx::Image& src, int width, int height);

class CImageButtonEx : public CBitmapButtonEx {
public:
    // The first must load, the others may be missing; true when all four loaded.
    bool SetImages(const std::string& normal, const std::string& highlighted,
                   const std::string& pressed, const std::string& disabled);
    // The four pictures "<prefix>normal", "<prefix>highlighted", "<prefix>pressed",
    // "<prefix>disabled".
    bool SetImagePrefix(const std::string& prefix);
    // An ARGB colour; one without full alpha shows the parent's pixels.
    void SetBackgroundColor(std::uint32_t argb);
    const std::string& GetPrefix() const { return m_Prefix; }

private:
    std::string m_Prefix;
};

// Enables or disables a window and repaints it at once.
void EnableAndRepaint(wk::Wnd& window, bool enable);

// What the two sliders share: range, value, drag with the settle countdown, background colour.
class CPlayerSlider : public CDragControl {
public:
    // Either order; the value is pulled inside.
    void SetRange(int a, int b);
    void GetRange(int& lo, int& hi) const { lo = m_nMin, hi = m_nMax; }
    void SetValue(int value); // clamped; no notification
    int GetValue() const { return m_nPos; }
    void SetBackgroundColor(std::uint32_t argb);
    bool IsDragging() const { return m_bDragging != 0; }
    // The track in client pixels: where a press starts a drag and what the value maps onto.
    virtual RECT GetTrackRect() const;
    int ValueFromPixel(int x) const;

protected:
    explicit CPlayerSlider(const char* className) : CDragControl(className) {}
    WK_DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR id);
    void OnMouseLeave();
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);
    void EndDrag();

    int m_nMin = 0;
    int m_nMax = 100;
    int m_bDragging = 0;
    bool m_bHover = false;
    COLORREF m_clrBackground = RGB(255, 255, 255);
};

class CFileposSlider : public CPlayerSlider {
public:
    CFileposSlider() : CPlayerSlider("CFileposSlider") {}
    enum Track {
        kBackground,
        kMask,
        kLeftMask,
        kRightMask,
        kHoverBackground,
        kDisabledBackground,
        kPlayed,
        kHoverPlayed,
        kDisabledPlayed,
        kRange,
        kTrackImages
    };
    enum Thumb {
        kThumbNormal,
        kThumbSelNormal,
        kThumbOver,
        kThumbPressed,
        kThumbDisabled,
        kThumbs
    };
    void SetTrackImages(const std::array<std::string, kTrackImages>& names);
    void SetThumbImages(const std::array<std::string, kThumbs>& names);
    // The player's own track and thumb pictures.
    void UsePlayerImages();
    // The marked range (the recorder's take), in values.
    void SetRangeMarker(bool on, int start, int end);

    RECT GetTrackRect() const override;
    SIZE GetThumbSize() const;
    RECT GetThumbRect() const;
    int GetPlayedWidth() const;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();

private:
    std::array<gfx::Image, kTrackImages> m_Track;
    std::array<gfx::Image, kThumbs> m_Thumb;
    bool m_bMarker = false;
    int m_nMarkStart = 0, m_nMarkEnd = 0;
};

class CVolumeSlider : public CPlayerSlider {
public:
    CVolumeSlider() : CPlayerSlider("CVolumeSlider") {}
    void SetImages(const std::string& background, const std::string& fill);
    // The range 0 to 100 with the player's own pictures.
    void UsePlayerImages();

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();

private:
    gfx::Image m_Background, m_Fill;
};

class CVolumePeaks : public wk::Wnd {
public:
    void SetImages(const std::string& background, const std::string& fill);
    void SetRange(int a, int b);
    void GetRange(int& lo, int& hi) const { lo = m_nMin, hi = m_nMax; }
    void SetValue(int value);
    int GetValue() const { return m_nPos; }
    void SetBackgroundColor(std::uint32_t argb);
    void SetTextColor(COLORREF c) { m_clrText = c; }
    void SetFont(const std::string& face, int height, int weight);
    int GetFillWidth() const;
    // Takes the place of a dialog's placeholder (same id, rectangle and z-order).
    BOOL SubclassWindow(wk::HWND placeholder);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();

private:
    gfx::Image m_Background, m_Fill;
    int m_nMin = 0, m_nMax = 100, m_nPos = 0;
    COLORREF m_clrText = RGB(255, 255, 255);
    COLORREF m_clrBackground = RGB(0, 0, 0);
    std::string m_Face = "Tahoma";
    int m_nHeight = -13, m_nWeight = 400;
};

} // namespace qc::ui
