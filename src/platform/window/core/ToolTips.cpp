/*
 * Shows a popup for the tool under the pointer once a delay has passed. The owner feeds messages
 * to RelayEvent, which asks the source for the tool, remembers its id and rectangle and starts a
 * timer on a popup created when first needed. The timer leads to Show, which asks the source
 * again, measures the text or card, then sizes and places the popup. Painting reads the text,
 * card, font and margins back from ToolTips, so they must be set before the popup is shown. Hide
 * stops a pending delay but keeps the tool; Reset forgets it too.
 */
#include "platform/window/core/ToolTips.h"

#include <algorithm>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/Markup.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/Theme.h"

namespace wk {
namespace {

constexpr UINT_PTR kShowTimer = 1;
// The tip sits this far below the pointer, as the platform places it under the cursor.
constexpr int kBelowPointer = 20;

} // namespace

// The popup that shows the text; its timer is the initial delay.
class ToolTips::TipWnd : public Wnd {
public:
    // The back pointer stays valid because ToolTips deletes its popup in Detach, which its
    // destructor calls.
    explicit TipWnd(ToolTips* owner) : m_pOwner(owner) {}
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        switch (msg) {
        case WM_TIMER:
            if (w == kShowTimer) {
                // Window timers repeat, so it is stopped at the first tick to give one showing per
                // delay.
                KillTimer(kShowTimer);
                m_pOwner->OnTimer();
            }
            return 0;
        case WM_PAINT: {
            PaintCanvas dc(this);
            RECT r;
            GetClientRect(&r);
            const Theme& theme = Theme::Get();
            dc.FillSolidRect(r, theme.GetColor(ThemeColor::ToolTipBack));
            dc.FrameRect(r, gfx::Brush::Solid(theme.GetColor(ThemeColor::ToolTipBorder)));
            dc.SelectFont(m_pOwner->m_Font);
            dc.SetTextColor(theme.GetColor(ThemeColor::ToolTipText));
            dc.SetBkMode(gfx::TRANSPARENT);
            // The one pixel frame and the margins taken off here are the amounts Show adds to the
            // measured size; a change to one needs the same change in the other, or the text wraps
            // differently than measured.
            RECT text{r.left + 1 + m_pOwner->m_rcMargin.left, r.top + 1 + m_pOwner->m_rcMargin.top,
                      r.right - 1 - m_pOwner->m_rcMargin.right,
                      r.bottom - 1 - m_pOwner->m_rcMargin.bottom};
            if (m_pOwner->m_pCard) {
                m_pOwner->m_pCard->Layout(text);
                m_pOwner->m_pCard->Render(dc);
            } else
                dc.DrawText(m_pOwner->m_strShown, text, gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
            return 0;
        }
        default:
            return Wnd::WindowProc(msg, w, l);
        }
    }

private:
    ToolTips* m_pOwner;
};

ToolTips::ToolTips() = default;

ToolTips::~ToolTips() {
    Detach();
}

void ToolTips::Attach(Wnd* owner, ToolTipSource* source) {
    // Attaching again first drops the popup made for the earlier owner. Style, margins, font and
    // delay are kept.
    Detach();
    m_pOwner = owner;
    m_pSource = source;
}

void ToolTips::Detach() {
    if (m_pTip) {
        if (m_pTip->m_hWnd)
            m_pTip->DestroyWindow();
        delete m_pTip;
        m_pTip = nullptr;
    }
    m_pOwner = nullptr;
    m_pSource = nullptr;
    m_nTool = -1;
}

HWND ToolTips::GetTipWindow() const {
    return m_pTip ? m_pTip->m_hWnd : 0;
}

bool ToolTips::IsShown() const {
    // The popup exists but is hidden while the delay runs, so the visible style has to be tested
    // too.
    return m_pTip && m_pTip->m_hWnd && (m_pTip->GetStyle() & WS_VISIBLE);
}

void ToolTips::Activate(BOOL active) {
    m_bActive = active != FALSE;
    if (!m_bActive)
        Reset();
}

void ToolTips::Hide() {
    if (!m_pTip || !m_pTip->m_hWnd)
        return;
    // Stopped even when nothing is visible, since the delay may still be running.
    m_pTip->KillTimer(kShowTimer);
    if (IsShown())
        m_pTip->ShowWindow(SW_HIDE);
}

void ToolTips::Reset() {
    Hide();
    m_nTool = -1;
    m_rcTool = RECT{};
}

void ToolTips::RelayEvent(UINT msg, WPARAM, LPARAM l) {
    if (!m_pOwner || !m_pSource || !m_bActive || !m_pOwner->m_hWnd)
        return;
    switch (msg) {
    case WM_MOUSEMOVE: {
        const POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        // Stored before the early returns, so the tip appears at the pointer's latest place and
        // not where it entered the tool.
        m_ptLast = pt;
        // Still over the tool: nothing changes.
        if (m_nTool >= 0 && PtInRect(&m_rcTool, pt))
            return;
        ToolInfo ti;
        const INT_PTR tool = m_pSource->OnToolHitTest(pt, &ti);
        // Reached when the point is outside the remembered rectangle. The same id with the same
        // rectangle keeps the shown tip or the running delay.
        if (tool == m_nTool && tool >= 0 && ti.rect == m_rcTool)
            return;
        Hide();
        m_nTool = tool;
        m_rcTool = ti.rect;
        if (tool < 0)
            return;
        // Created hidden at 1 by 1 pixel; Show gives it its real size.
        if (!m_pTip) {
            m_pTip = new TipWnd(this);
            Wnd* top = m_pOwner->GetTopLevelParent();
            if (!m_pTip->CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "wkToolTip",
                                  "", WS_POPUP, RECT{0, 0, 1, 1}, top ? top : m_pOwner, 0)) {
                // The tool stays remembered, so moves within its rectangle do not retry; reaching
                // another tool does.
                delete m_pTip;
                m_pTip = nullptr;
                return;
            }
        }
        // A delay of 0 is a valid setting, and it becomes the shortest timer of 1 ms.
        m_pTip->SetTimer(kShowTimer, UINT(std::max(1, m_nInitialDelay)));
        return;
    }
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
        Reset();
        return;
    default:
        return;
    }
}

void ToolTips::OnTimer() {
    if (m_nTool >= 0)
        Show();
}

void ToolTips::Show() {
    if (!m_pOwner || !m_pSource || !m_pTip)
        return;
    // The text is asked for now, so the tool's latest text shows.
    ToolInfo ti;
    const INT_PTR tool = m_pSource->OnToolHitTest(m_ptLast, &ti);
    // The tool may have changed or lost its text during the delay; then no tip appears.
    if (tool != m_nTool || ti.text.empty())
        return;
    // Plain text is kept beside a card as well: GetShownText returns it, and it is drawn when
    // parsing gives no card.
    m_strShown = m_nStyle == kMarkupStyle ? PlainText(ti.text) : ti.text;
    m_pCard.reset();
    if (m_nStyle == kMarkupStyle && ti.text.find('<') != std::string::npos)
        m_pCard = markup::Document::Parse(ti.text);
    if (m_strShown.empty() && !m_pCard)
        return;
    // Measure the text (or the card) wrapped at the maximum width.
    const int inner = std::max(10, m_nMaxWidth - m_rcMargin.left - m_rcMargin.right - 2);
    RECT calc{0, 0, inner, 0};
    if (m_pCard) {
        markup::Context context;
        context.font = m_Font;
        const COLORREF c = Theme::Get().GetColor(ThemeColor::ToolTipText);
        context.foreground =
            0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        context.dpi = Dpi().y;
        m_pCard->SetContext(context);
        // The huge height leaves the width as the only real limit.
        const SIZE size = m_pCard->Measure(SIZE{inner, 1 << 20});
        calc.right = size.cx;
        calc.bottom = size.cy;
    } else {
        // Measuring needs a canvas but draws nothing, so one pixel is enough.
        gfx::Image scratch(1, 1);
        gfx::Canvas dc(scratch);
        dc.SelectFont(m_Font);
        dc.DrawText(m_strShown, calc, gfx::DT_CALCRECT | gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
    }
    // The 2 is the frame on both sides: text of 100 by 16 with the default margins gives a popup
    // of 106 by 22.
    const int width = calc.Width() + m_rcMargin.left + m_rcMargin.right + 2;
    const int height = calc.Height() + m_rcMargin.top + m_rcMargin.bottom + 2;
    POINT at = m_ptLast;
    m_pOwner->ClientToScreen(&at);
    m_pTip->SetWindowPos(nullptr, at.x, at.y + kBelowPointer, width, height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    m_pTip->Invalidate(FALSE);
    m_pTip->ShowWindow(SW_SHOWNA);
}

// Works in two passes: the first drops tags and decodes entities, the second tidies blanks and
// line breaks. Text without tags goes through both as well, so its blank runs shrink too.
std::string ToolTips::PlainText(std::string_view markup) {
    std::string out;
    bool inTag = false;
    std::string tag;
    for (size_t i = 0; i < markup.size(); ++i) {
        const char c = markup[i];
        if (inTag) {
            if (c == '>') {
                inTag = false;
                // Elements that end a line or a block start a new line.
                std::string name;
                // Skips leading slashes and blanks and stops at the next one, so a closing tag and
                // a self-closing one both yield the bare name in lower case.
                for (char t : tag)
                    if (t != '/' && t != ' ')
                        name += char(std::tolower(static_cast<unsigned char>(t)));
                    else if (!name.empty())
                        break;
                if ((name == "linebreak" || name == "br" ||
                     (tag.starts_with("/") && (name == "textblock" || name == "border"))) &&
                    !out.empty() && out.back() != '\n')
                    out += '\n';
                tag.clear();
            } else {
                tag += c;
            }
            continue;
        }
        if (c == '<') {
            inTag = true;
            continue;
        }
        if (c == '&') {
            static const std::pair<std::string_view, char> entities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool done = false;
            for (const auto& [name, ch] : entities) {
                if (markup.substr(i, name.size()) == name) {
                    out += ch;
                    // Moves to the entity's last character; the loop's own step passes it. Decoded
                    // output is not scanned again, and an unknown entity is copied as it stands.
                    i += name.size() - 1;
                    done = true;
                    break;
                }
            }
            if (done)
                continue;
        }
        out += c;
    }
    // Markup sources indent their text; blank runs and blank lines go.
    std::string tidy;
    bool space = false;
    for (char c : out) {
        if (c == '\n') {
            while (!tidy.empty() && tidy.back() == ' ')
                tidy.pop_back();
            if (!tidy.empty() && tidy.back() != '\n')
                tidy += '\n';
            space = false;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            // A blank is only noted here and written before the next visible character, so runs
            // become one space and indents at a line's start vanish.
            space = !tidy.empty() && tidy.back() != '\n';
        } else {
            if (space)
                tidy += ' ';
            space = false;
            tidy += c;
        }
    }
    while (!tidy.empty() && (tidy.back() == '\n' || tidy.back() == ' '))
        tidy.pop_back();
    return tidy;
}

} // namespace wk
