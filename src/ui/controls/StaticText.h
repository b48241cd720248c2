#pragma once
// A static that paints its own text: its font ("Tahoma" 13 by default), text and background
// colours, DrawText flags and an optional rounded border in grey.

#include <string>

#include "platform/window/core/Controls.h"

namespace qc::ui {

// The font a zeroed font description with this face (31 characters at most), height and weight
// gives: not italic, not underlined.
gfx::Font MakeFont(const std::string& face, int height, int weight);

class CStaticText : public wk::Static {
public:
    CStaticText();
    // A font of the face (31 characters at most), height and weight.
    void SetFont(const std::string& face, int height, int weight);
    // A border width below 1 draws no border.
    void SetBorder(int width, int cornerSize);
    // The third colour is kept; the border is drawn in grey (RGB(128,128,128)) as before.
    void SetColors(COLORREF text, COLORREF background, COLORREF third);
    void SetTextFormat(UINT format);
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_strText; }

    int m_nBorderWidth = 1;
    int m_nCornerSize = 0;
    COLORREF m_clrText = RGB(255, 255, 255);
    COLORREF m_clrBackground = RGB(0, 0, 0);
    COLORREF m_clrThird = RGB(128, 128, 128);
    gfx::Font m_Font;
    UINT m_nTextFormat;
    std::string m_strText;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();

private:
    void Redraw();
};

} // namespace qc::ui
