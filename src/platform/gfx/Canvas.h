#pragma once
// A GDI-shaped drawing surface over a gfx::Image. Shapes are rasterised with AGG, text goes through
// Pango on a cairo surface over the same pixels. Coordinates are integer pixels as in GDI: a
// rectangle includes its left/top edge and excludes its right/bottom edge; a line excludes its end
// point.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/win/WinTypes.h"

namespace gfx {

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_NULL = 5;
// Hatch styles.
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;
// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// Mix modes of pens.
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_COPYPEN = 13;
// Gradient fills.
constexpr ULONG GRADIENT_FILL_RECT_H = 0;
constexpr ULONG GRADIENT_FILL_RECT_V = 1;
// DrawText flags.
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_RTLREADING = 0x20000;
constexpr UINT DT_WORD_ELLIPSIS = 0x40000;

// A colour with alpha, 0xAARRGGBB as GDI+ writes it.
struct Color {
    std::uint32_t argb = 0xFF000000u;
    constexpr Color() = default;
    constexpr explicit Color(std::uint32_t v) : argb(v) {}
    constexpr Color(BYTE a, BYTE r, BYTE g, BYTE b)
        : argb((std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b) {}
    static constexpr Color FromCOLORREF(COLORREF c, BYTE alpha = 255) {
        return Color(alpha, GetRValue(c), GetGValue(c), GetBValue(c));
    }
    constexpr BYTE A() const { return BYTE(argb >> 24); }
    constexpr BYTE R() const { return BYTE(argb >> 16); }
    constexpr BYTE G() const { return BYTE(argb >> 8); }
    constexpr BYTE B() const { return BYTE(argb); }
    friend bool operator==(const Color&, const Color&) = default;
};

struct Pen {
    int style = PS_SOLID;
    double width = 1.0;
    Color color;
    static Pen Solid(COLORREF c, double width = 1.0) {
        return Pen{PS_SOLID, width, Color::FromCOLORREF(c)};
    }
    static Pen Null() { return Pen{PS_NULL, 0.0, Color()}; }
};

struct Brush {
    enum class Kind { Null, Solid, Hatch, Pattern };
    Kind kind = Kind::Solid;
    Color color;
    int hatch = HS_HORIZONTAL;
    std::shared_ptr<const Image> pattern; // tiled from the canvas origin
    static Brush Solid(COLORREF c) {
        return Brush{Kind::Solid, Color::FromCOLORREF(c), 0, nullptr};
    }
    static Brush SolidArgb(Color c) { return Brush{Kind::Solid, c, 0, nullptr}; }
    static Brush Hatch(int style, COLORREF c) {
        return Brush{Kind::Hatch, Color::FromCOLORREF(c), style, nullptr};
    }
    static Brush Pattern(std::shared_ptr<const Image> img) {
        return Brush{Kind::Pattern, Color(), 0, std::move(img)};
    }
    static Brush Null() { return Brush{Kind::Null, Color(), 0, nullptr}; }
};

struct TRIVERTEX {
    LONG x = 0;
    LONG y = 0;
    WORD Red = 0; // 16-bit channels as GDI takes them (0xFF00 is full)
    WORD Green = 0;
    WORD Blue = 0;
    WORD Alpha = 0xFF00;
};

class Canvas {
public:
    explicit Canvas(Image& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Image& Target() { return m_Image; }
    int Width() const { return m_Image.Width(); }
    int Height() const { return m_Image.Height(); }

    // ---- state (Save/Restore keep all of it) ----
    int SaveDC();
    bool RestoreDC(int saved = -1); // -1: the last saved state
    Pen SelectPen(const Pen& pen);
    Brush SelectBrush(const Brush& brush);
    Font SelectFont(const Font& font);
    const Pen& GetPen() const;
    const Brush& GetBrush() const;
    const Font& GetFont() const;
    COLORREF SetTextColor(COLORREF c);
    COLORREF SetBkColor(COLORREF c);
    int SetBkMode(int mode);
    int SetROP2(int mode);
    bool SetSmoothing(bool antiAlias);  // GDI+ smoothing mode; GDI drawing is aliased (the default)
    POINT SetViewportOrg(int x, int y); // logical (0,0) lands on this pixel
    // Mirrored layout (right-to-left windows): logical x runs from the right edge; shapes and
    // images are mirrored, text is placed mirrored but stays readable. Returns the previous
    // setting.
    bool SetLayoutRTL(bool rtl);
    POINT GetViewportOrg() const;

    // ---- clipping (in logical coordinates) ----
    int IntersectClipRect(
        const RECT& r); // returns 1 (NULLREGION) when empty, 2 (SIMPLEREGION) otherwise
    int SelectClipRect(const RECT* r); // null: no clipping
    RECT GetClipBox() const;

    // ---- pixels and rectangles ----
    COLORREF SetPixel(int x, int y, COLORREF c);
    COLORREF GetPixel(int x, int y) const; // CLR_INVALID (0xFFFFFFFF) outside
    void FillRect(const RECT& r, const Brush& brush);
    void FillSolidRect(const RECT& r, COLORREF c);
    void FillRectArgb(const RECT& r, Color c); // blends with alpha
    void FrameRect(const RECT& r, const Brush& brush);
    void Draw3dRect(const RECT& r, COLORREF topLeft, COLORREF bottomRight);
    void PatInvert(const RECT& r); // inverts the colour bits, drawn twice it restores
    void PatInvert(const RECT& r, COLORREF pattern); // exclusive-or with a solid pattern colour
    bool GradientFill(const TRIVERTEX* vertices, ULONG count, const RECT* rects, ULONG rectCount,
                      ULONG mode);

    // ---- lines and shapes: outline with the pen, interior with the brush ----
    POINT MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const POINT* pts, int count);
    void Polygon(const POINT* pts, int count);
    void Rectangle(const RECT& r);
    void Ellipse(const RECT& r);
    void RoundRect(const RECT& r, int ellipseWidth, int ellipseHeight);

    // ---- paths (GDI+ shaped, floating point) ----
    void BeginPath();
    void PathMoveTo(double x, double y);
    void PathLineTo(double x, double y);
    void PathCurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void PathClose();
    void EndPath();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();

    // ---- images ----
    // Copies (alpha == false) or blends (alpha == true, straight alpha with a constant opacity) a
    // part of an image onto the canvas.
    void DrawImage(int x, int y, const Image& src, const RECT* srcRect = nullptr,
                   bool alpha = false, BYTE opacity = 255);

    // ---- text ----
    // Draws or measures (DT_CALCRECT) text in a rectangle; returns the height of the text.
    int DrawText(std::string_view text, RECT& rect, UINT format);
    SIZE GetTextExtent(std::string_view text) const;
    void TextOut(int x, int y, std::string_view text);

private:
    struct State;
    friend struct CanvasRaster;
    Image& m_Image;
    std::unique_ptr<State> m_State;
    std::vector<State> m_Saved;
    struct PathData;
    std::unique_ptr<PathData> m_Path;
};

// The points of a line as GDI's LineDDA gives them: start included, end excluded.
void LineDDA(int x1, int y1, int x2, int y2, const std::function<void(int, int)>& fn);

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

} // namespace gfx
