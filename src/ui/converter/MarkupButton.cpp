/*
 * Keeps the parsed page of a button's caption and uses it to measure and draw. Both paths fetch
 * the page through GetMarkup, put the caller's font into its context and then lay it out; without
 * a page they report that nothing was done.
 */
#include "ui/converter/MarkupButton.h"

#include <climits>

#include "platform/gfx/Canvas.h"

namespace qc::ui {

CXTPControlMarkupButton::CXTPControlMarkupButton(wk::CommandBar* parent, UINT id,
                                                 std::string caption)
    : wk::BarControl(parent, wk::ControlButton, id, std::move(caption)) {}

// The flag makes the first call parse even an empty caption, which would otherwise equal the
// initial m_strParsed. A failed parse is remembered too, so plain text is not parsed again on each
// paint.
wk::markup::Document* CXTPControlMarkupButton::GetMarkup() {
    // A changed caption drops the old page and parses the new one.
    if (!m_bParsed || m_strParsed != GetCaption()) {
        m_strParsed = GetCaption();
        m_bParsed = true;
        m_pMarkup = wk::markup::Document::Parse(m_strParsed);
    }
    return m_pMarkup.get();
}

std::optional<SIZE> CXTPControlMarkupButton::MeasureCaption(const gfx::Font& font) {
    wk::markup::Document* page = GetMarkup();
    if (!page)
        return std::nullopt;
    // Starts from the page's own context so that its other settings survive the font change.
    wk::markup::Context context = page->GetContext();
    context.font = font;
    page->SetContext(context);
    // Practically unbounded, yet far enough below INT_MAX to leave room for adding margins.
    return page->Measure(SIZE{INT_MAX / 4, INT_MAX / 4});
}

bool CXTPControlMarkupButton::DrawCaption(gfx::Canvas& dc, const RECT& rect, const gfx::Font& font,
                                          COLORREF text) {
    wk::markup::Document* page = GetMarkup();
    if (!page)
        return false;
    wk::markup::Context context = page->GetContext();
    context.font = font;
    // COLORREF keeps red in the low byte, the page wants opaque ARGB: RGB(0x11, 0x22, 0x33)
    // becomes 0xFF112233.
    context.foreground =
        0xFF000000u | (GetRValue(text) << 16) | (GetGValue(text) << 8) | GetBValue(text);
    page->SetContext(context);
    page->Layout(rect);
    page->Render(dc);
    return true;
}

std::unique_ptr<CXTPControlMarkupButton>
CXTPControlMarkupButton::Clone(wk::CommandBar* parent) const {
    // The page is not handed over; the copy parses its caption when first asked.
    auto copy = std::make_unique<CXTPControlMarkupButton>(parent, GetID(), GetCaption());
    copy->SetType(GetType());
    copy->SetFlags(GetFlags());
    copy->SetStyle(GetStyle());
    copy->SetTooltip(GetTooltip());
    copy->SetDescription(GetDescription());
    copy->SetBeginGroup(GetBeginGroup());
    copy->SetIconId(GetIconId());
    return copy;
}

void RegisterMarkupButtonClass() {
    // The static's initialiser runs once, so repeated calls register the class a single time.
    static const bool registered = [] {
        wk::RegisterBarControlClass(
            "CXTPControlMarkupButton", [](wk::CommandBar* parent, UINT id, std::string caption) {
                return std::make_unique<CXTPControlMarkupButton>(parent, id, std::move(caption));
            });
        return true;
    }();
    (void)registered;
}

} // namespace qc::ui
