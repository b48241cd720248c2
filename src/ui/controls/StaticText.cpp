/*
 * Holds a static's text, font, colours and border, and paints the whole control from them in
 * OnPaint. The setters other than SetColors end in Redraw, which repaints at once; SetColors only
 * stores, so its colours show with the next repaint.
 */
#include "ui/controls/StaticText.h"

#include "platform/win/Text.h"
#include "platform/window/core/PaintCanvas.h"

namespace qc::ui {

namespace {

constexpr COLORREF kBorderColor = RGB(128, 128, 128);

} // namespace

gfx::Font MakeFont(const std::string& face, int height, int weight) {
    std::u16string units = qc::text::Utf8ToUtf16(face);
    // The limit counts UTF-16 units, not bytes or characters. Thirty letters and an emoji make 32
    // units; the cut to 31 leaves a lone high surrogate, and dropping it gives the thirty letters.
    if (units.size() > 31) {
        units.resize(31);
        if (units.back() >= 0xD800 && units.back() <= 0xDBFF)
            units.pop_back(); // half a character
    }
    gfx::Font font;
    font.face = qc::text::Utf16ToUtf8(units);
    font.height = height;
    font.weight = weight;
    return font;
}

WK_BEGIN_MESSAGE_MAP(CStaticText, wk::Static)
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

CStaticText::CStaticText()
    : m_Font{"Tahoma", 13, 400},
      m_nTextFormat(gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS) {}

void CStaticText::Redraw() {
    // Setters may run before the window exists; the stored values then wait for the first paint.
    if (!m_hWnd)
        return;
    Invalidate(TRUE);
    UpdateWindow();
}

void CStaticText::SetFont(const std::string& face, int height, int weight) {
    m_Font = MakeFont(face, height, weight);
    Redraw();
}

void CStaticText::SetBorder(int width, int cornerSize) {
    m_nBorderWidth = width;
    m_nCornerSize = cornerSize;
    Redraw();
}

void CStaticText::SetColors(COLORREF text, COLORREF background, COLORREF third) {
    m_clrText = text;
    m_clrBackground = background;
    m_clrThird = third;
}

void CStaticText::SetTextFormat(UINT format) {
    m_nTextFormat = format;
    Redraw();
}

void CStaticText::SetText(const std::string& text) {
    m_strText = text;
    Redraw();
}

void CStaticText::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT r{};
    GetClientRect(&r);
    dc.SelectFont(m_Font);
    dc.SetTextColor(m_clrText);
    // Without a border the fill covers the full rectangle and the corner size plays no part.
    if (m_nBorderWidth < 1) {
        dc.FillSolidRect(r, m_clrBackground);
    } else {
        dc.SelectBrush(gfx::Brush::Solid(m_clrBackground));
        dc.SelectPen(gfx::Pen::Solid(kBorderColor, m_nBorderWidth));
        dc.RoundRect(r, m_nCornerSize, m_nCornerSize);
    }
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.DrawText(m_strText, r, m_nTextFormat);
}

} // namespace qc::ui
