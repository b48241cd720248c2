#pragma once
// A tip window: a bold title over a text in a small popup that belongs to an owner window. It is
// asked to show for a rectangle of the owner at the pointer and appears after a delay, as long as
// the pointer has stayed inside that rectangle; it hides when the pointer leaves the rectangle,
// on a click or key, or when told. Asking again for the rectangle it shows or waits for changes
// nothing, so an owner may ask on every pointer move.

#include <string>

#include "platform/gfx/Font.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CTipWindow : public wk::Wnd {
public:
    static constexpr UINT_PTR kDelayTimer = 1;

    CTipWindow();
    ~CTipWindow() override;

    // The hidden popup of the owner.
    BOOL Create(wk::Wnd* owner);
    // Space between the border and the words, and between the title and the text.
    void SetMargins(SIZE margins) { m_szMargins = margins; }
    SIZE GetMargins() const { return m_szMargins; }
    void SetLineSpacing(int spacing) { m_nLineSpacing = spacing; }
    int GetLineSpacing() const { return m_nLineSpacing; }

    // Shows the title and the text at `at` after `delayMs`, unless the pointer has left `rect`
    // by then (both in the owner's client coordinates).
    void ShowTipWindow(const RECT& rect, POINT at, const std::string& title,
                       const std::string& text, UINT delayMs);
    void HideTipWindow();
    // The owner's pointer moved to a client point: the tip goes when it is outside the rectangle.
    void RelayMouseMove(POINT client);

    bool IsShown() const;
    bool IsPending() const { return m_bPending; }
    const std::string& GetTitle() const { return m_strTitle; }
    const std::string& GetText() const { return m_strText; }
    RECT GetToolRect() const { return m_rcTool; }
    UINT GetDelay() const { return m_nDelay; }
    // The popup's size for the present title and text.
    SIZE Measure() const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    void Appear();

    wk::Wnd* m_pOwner = nullptr;
    SIZE m_szMargins{4, 4};
    int m_nLineSpacing = 4;
    gfx::Font m_Font, m_TitleFont;
    RECT m_rcTool{};
    POINT m_ptAt{};
    std::string m_strTitle, m_strText;
    UINT m_nDelay = 0;
    bool m_bPending = false;
};

} // namespace qc::ui
