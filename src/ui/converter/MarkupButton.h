#pragma once
// A bar button whose caption is a markup page: sized and drawn as the page in the bar's font and
// text colour; a caption that is not markup leaves the plain button's size and drawing. Made by
// class name ("CXTPControlMarkupButton") once RegisterMarkupButtonClass ran.

#include <memory>
#include <optional>
#include <string>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Markup.h"

namespace qc::ui {

class CXTPControlMarkupButton : public wk::BarControl {
public:
    CXTPControlMarkupButton(wk::CommandBar* parent, UINT id, std::string caption);

    std::optional<SIZE> MeasureCaption(const gfx::Font& font) override;
    bool DrawCaption(gfx::Canvas& dc, const RECT& rect, const gfx::Font& font,
                     COLORREF text) override;
    // The page of the caption (null while the caption is not markup).
    wk::markup::Document* GetMarkup();
    // A new markup button with this one's id, caption, state and texts.
    std::unique_ptr<CXTPControlMarkupButton> Clone(wk::CommandBar* parent) const;

private:
    std::unique_ptr<wk::markup::Document> m_pMarkup;
    std::string m_strParsed; // the caption the page was made from
    bool m_bParsed = false;
};

void RegisterMarkupButtonClass();

} // namespace qc::ui
