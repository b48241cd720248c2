#pragma once
// Tooltips of a drawn window. The window answers which tool lies under the pointer (its id, its
// rectangle and, when asked, its text); the tooltips show the text in a small popup after the
// initial delay, move on when the pointer reaches another tool and hide when it leaves the tool,
// on any button or key, and on Reset (which makes the next pointer move ask again, so a changed
// text shows). The text is asked for when the tip shows, not on every pointer move.
//
// Style 7 asks for markup cards: a tip text that parses as markup is drawn as its page (in the
// tip's font and text colour), any other text as it stands.

#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/Font.h"
#include "platform/window/core/Wnd.h"

namespace wk {

namespace markup {
class Document;
}

struct ToolInfo {
    RECT rect{};      // the tool's area, client coordinates of the owner
    std::string text; // the tip's text
};

class ToolTipSource {
public:
    virtual ~ToolTipSource() = default;
    // The tool at a client point: its id (0 or more) with ti filled, or -1 for none.
    virtual INT_PTR OnToolHitTest(POINT point, ToolInfo* ti) = 0;
};

class ToolTips {
public:
    static constexpr int kMarkupStyle = 7;

    ToolTips();
    ~ToolTips();
    ToolTips(const ToolTips&) = delete;
    ToolTips& operator=(const ToolTips&) = delete;

    void Attach(Wnd* owner, ToolTipSource* source);
    void Detach();

    void SetStyle(int style) { m_nStyle = style; }
    int GetStyle() const { return m_nStyle; }
    void SetMargin(const RECT& margin) { m_rcMargin = margin; }
    RECT GetMargin() const { return m_rcMargin; }
    void SetMaxTipWidth(int width) { m_nMaxWidth = width; }
    int GetMaxTipWidth() const { return m_nMaxWidth; }
    void SetFont(const gfx::Font& font) { m_Font = font; }
    const gfx::Font& GetFont() const { return m_Font; }
    void SetInitialDelay(int ms) { m_nInitialDelay = ms < 0 ? 0 : ms; }
    int GetInitialDelay() const { return m_nInitialDelay; }
    void Activate(BOOL active);

    // The owner passes its mouse and key messages here.
    void RelayEvent(UINT msg, WPARAM w, LPARAM l);
    // Hides the tip and forgets the tool, so the next pointer move asks again.
    void Reset();
    void Hide();

    bool IsShown() const;
    std::string GetShownText() const { return IsShown() ? m_strShown : std::string(); }
    INT_PTR GetCurrentTool() const { return m_nTool; }
    HWND GetTipWindow() const;
    // Whether the shown tip is drawn as a markup page.
    bool IsCardShown() const { return IsShown() && m_pCard != nullptr; }

    // The text of a markup card without its tags (entities decoded, lines kept).
    static std::string PlainText(std::string_view markup);

private:
    class TipWnd;
    void Show();
    void OnTimer();
    Wnd* m_pOwner = nullptr;
    ToolTipSource* m_pSource = nullptr;
    TipWnd* m_pTip = nullptr;
    std::unique_ptr<markup::Document> m_pCard; // the shown markup card, if any
    int m_nStyle = 0;
    RECT m_rcMargin{2, 2, 2, 2};
    int m_nMaxWidth = 300;
    gfx::Font m_Font;
    int m_nInitialDelay = 500;
    bool m_bActive = true;
    INT_PTR m_nTool = -1;
    RECT m_rcTool{};
    POINT m_ptLast{};
    std::string m_strShown;
};

} // namespace wk
