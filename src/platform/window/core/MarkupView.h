#pragma once
// A static control that shows a markup page: it paints the page over the background its parent
// answers for WM_CTLCOLORSTATIC, keeps the hover state of the page's elements, shows the hand
// cursor over tagged elements and routes left-button presses and releases to the page's elements
// as routed events.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Markup.h"

namespace wk {

class MarkupView : public Static {
public:
    MarkupView();
    ~MarkupView() override;

    // Parses the markup as the page shown; false (and no page) when it does not parse.
    bool SetMarkup(std::string_view text, std::string* error = nullptr);
    void SetDocument(std::unique_ptr<markup::Document> document);
    markup::Document* GetDocument() const { return m_Document.get(); }
    // The context every page of this view gets (font, text colour, pictures).
    markup::Context& GetContext() { return m_Context; }
    void ApplyContext();

    // The page laid out for the client area (hit tests and descriptions read the result); done
    // again only when the page or the client size changed since, unless forced.
    void LayoutPage(bool force = false);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void PreSubclassWindow() override;
    void OnPaint();
    void OnMouseMove(UINT flags, POINT pt);
    void OnMouseLeave();
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    BOOL OnSetCursor(Wnd* wnd, UINT hitTest, UINT message);
    BOOL OnMouseWheel(UINT flags, short delta, POINT screen);
    // Draws the page (after the background); derived views may prepare the drawing first.
    virtual void DrawPage(gfx::Canvas& dc, const RECT& client);

    std::unique_ptr<markup::Document> m_Document;
    markup::Context m_Context;

private:
    bool m_Tracking = false;
    const markup::Document* m_pLaidOut = nullptr;
    RECT m_rcLaidOut{};
};

} // namespace wk
