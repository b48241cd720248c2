/*
 * Turns popup markup into something that can be measured, drawn and clicked, in two ways.
 * CPopupCard picks a few known elements out of the XML and lays them out itself. CMarkupPopupPage
 * gives the markup to the toolkit's document engine and falls back to a card when a check box is
 * to be shown or the engine yields no document. Markup is set first, then measured or drawn, and
 * only then does the card have rectangles to test the mouse against. Clicks leave through
 * m_OnEvent with the element's tag, redraw requests through m_Invalidate.
 */
#include "ui/controls/PopupCard.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include <pugixml.hpp>

#include "platform/window/core/Markup.h"
#include "platform/window/core/Messages.h"
#include "ui/icons/IconLoader.h"

namespace qc::ui {

namespace {

// A function-local static is built on first use, so a factory can be set even while other static
// objects are still being constructed.
PopupMarkupFactory& Factory() {
    static PopupMarkupFactory factory;
    return factory;
}

int Scale(int pixels) {
    // Adding 48, half of 96, rounds to the nearest pixel: 15 at 144 dpi is (2160 + 48) / 96 = 23.
    return (pixels * wk::Dpi().x + 48) / 96;
}

// "#RRGGBB" (or "White") as a colour; the fallback for anything else.
COLORREF ParseColor(const char* text, COLORREF fallback) {
    if (!text)
        return fallback;
    const std::string s = text;
    if (s == "White")
        return RGB(255, 255, 255);
    if (s.size() == 7 && s[0] == '#') {
        char* end = nullptr;
        const unsigned long v = std::strtoul(s.c_str() + 1, &end, 16);
        // The number must reach the end of the string, so "#12345G" gives the fallback. "#29B1B0"
        // splits into 0x29, 0xB1 and 0xB0.
        if (end && *end == 0)
            return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
    }
    return fallback;
}

// All the text inside an element (runs and inline elements included).
std::string InnerText(const pugi::xml_node& node) {
    std::string text;
    for (const pugi::xpath_node& n : node.select_nodes(".//text()"))
        text += n.node().value();
    return text;
}

// The limit counts bytes. A UTF-8 continuation byte has the form 10xxxxxx, so the cut steps back
// to the first byte of a character and drops that character whole. The ellipsis is added on top of
// the limit.
std::string Cut(std::string text) {
    if (text.size() <= CPopupCard::kMaxShownText)
        return text;
    size_t end = CPopupCard::kMaxShownText;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end; // not inside a character
    text.resize(end);
    return text + "\xE2\x80\xA6";
}

gfx::Font CardFont(bool bold) {
    gfx::Font font{"Sans", -Scale(12)};
    if (bold)
        font.weight = 700;
    return font;
}

} // namespace

void SetPopupMarkupFactory(PopupMarkupFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<CPopupMarkup> CreatePopupMarkup() {
    // A factory may decline by returning null; the built-in card then takes its place, so the
    // caller gets an object either way.
    if (Factory())
        if (auto page = Factory()())
            return page;
    return std::make_unique<CPopupCard>();
}

// What one page holds. The initial values serve pages that leave an element or attribute out, and
// SetMarkupText replaces the whole struct, so nothing of an earlier page survives.
struct CPopupCard::Data {
    bool parsed = false;
    std::string caption, text, checkText, checkTag, linkText = "x", linkTag;
    bool checkBox = false, checked = false;
    COLORREF background = RGB(0x2f, 0x2f, 0x2f), edge = RGB(0x29, 0xb1, 0xb0);
    COLORREF link = RGB(0, 0xFF, 0xFF), linkHot = RGB(0, 0xD0, 0xD0);
    int edgeWidth = 4, minWidth = 0, minHeight = 0, stackMaxWidth = 240;
    gfx::Image picture;
    bool linkHotNow = false;
    // Layout (card coordinates).
    int laidOutFor = -1;
    // The size and the rectangles mean something only after Layout has run, that is once
    // laidOutFor is no longer -1.
    SIZE size{};
    RECT pictureRect{}, captionRect{}, textRect{}, checkRect{}, checkTextRect{}, linkRect{};
};

CPopupCard::CPopupCard() : m(std::make_unique<Data>()) {}
CPopupCard::~CPopupCard() = default;

// On failure parsed stays false, and Measure, Draw and OnMouse then treat the card as empty.
bool CPopupCard::SetMarkupText(const std::string& markup) {
    *m = Data{};
    pugi::xml_document doc;
    if (!doc.load_buffer(markup.data(), markup.size(), pugi::parse_default, pugi::encoding_utf8))
        return false;
    const pugi::xml_node page = doc.document_element();
    if (!page)
        return false;
    if (pugi::xml_node border = page.select_node(".//Border").node()) {
        m->background = ParseColor(border.attribute("Background").value(), m->background);
        m->edge = ParseColor(border.attribute("BorderBrush").value(), m->edge);
        // atoi stops at the first character that is not a digit, so a list such as "4,0,0,0" gives
        // 4. A Border without this attribute gives 0, not the initial 4.
        m->edgeWidth = std::atoi(border.attribute("BorderThickness").value());
        m->minWidth = border.attribute("MinWidth").as_int();
        m->minHeight = border.attribute("MinHeight").as_int();
    }
    if (pugi::xml_node stack = page.select_node(".//StackPanel[@MaxWidth]").node())
        m->stackMaxWidth = std::max(1, stack.attribute("MaxWidth").as_int());
    // The first block without a link is the caption and the second the text; further ones are
    // counted but not shown. Blocks with a link are passed over because the link is read
    // separately below.
    int blocks = 0;
    for (const pugi::xpath_node& x : page.select_nodes(".//TextBlock")) {
        const pugi::xml_node block = x.node();
        if (block.select_node(".//Hyperlink"))
            continue;
        if (blocks == 0)
            m->caption = Cut(InnerText(block));
        else if (blocks == 1)
            m->text = Cut(InnerText(block));
        ++blocks;
    }
    if (pugi::xml_node box = page.select_node(".//CheckBox").node()) {
        // Only "Collapsed" hides the box; a missing Visibility attribute leaves it shown.
        m->checkBox = std::string(box.attribute("Visibility").value()) != "Collapsed";
        m->checked = std::string(box.attribute("IsChecked").value()) == "True";
        m->checkTag = box.attribute("Tag").value();
        m->checkText = box.attribute("Content") ? box.attribute("Content").value() : InnerText(box);
    }
    if (pugi::xml_node link = page.select_node(".//Hyperlink").node()) {
        m->linkTag = link.attribute("Tag").value();
        m->linkText = InnerText(link);
    }
    if (pugi::xml_node image = page.select_node(".//Image").node()) {
        std::string source = image.attribute("Source").value();
        if (source.rfind("res://", 0) == 0)
            m->picture = StretchToDpi(LoadPictureResource(source.substr(6)));
    }
    m->parsed = true;
    return true;
}

// Places the edge strip, the picture, the column of caption, text and check box, and the link to
// the right of that column, all relative to the card's top left corner. The result is kept for the
// width it was made for, so repeated calls cost nothing until the width changes or SetMarkupText
// resets the data.
void CPopupCard::Layout(int width) {
    if (m->laidOutFor == width)
        return;
    m->laidOutFor = width;
    // Text can be measured only through a canvas, and none is passed in here, so a one-pixel image
    // supplies it.
    gfx::Image scratch(1, 1);
    gfx::Canvas dc(scratch);
    const int edge = Scale(m->edgeWidth);
    int x = edge;
    m->pictureRect = RECT{x, 0, x, 0};
    if (!m->picture.IsNull()) {
        m->pictureRect = RECT{x, 0, x + m->picture.Width(), m->picture.Height()};
        x = m->pictureRect.right;
    }
    // The link column needs its own width beside the stack.
    dc.SelectFont(CardFont(false));
    const SIZE link = dc.GetTextExtent(m->linkText.empty() ? "x" : m->linkText);
    const int stackLeft = x + Scale(20);
    // The column gets the room left beside the link, at most stackMaxWidth and at least 40 scaled
    // pixels. At 96 dpi with width 200, edge 4, no picture and a link 8 wide, stackLeft is 24 and
    // the limit is 200 - 24 - 20 - 8 = 148. On a very narrow width the minimum wins and the card
    // comes out wider than asked.
    const int limit = std::max(
        Scale(40), std::min(Scale(m->stackMaxWidth), width - stackLeft - Scale(20) - link.cx));
    int y = Scale(16), stackRight = stackLeft;
    // Measures one wrapped text at the current y, moves y below it and widens stackRight to fit.
    // An empty text takes no height and keeps an empty rectangle.
    auto block = [&](const std::string& text, bool bold, RECT& out) {
        out = RECT{stackLeft, y, stackLeft, y};
        if (text.empty())
            return;
        dc.SelectFont(CardFont(bold));
        RECT r{stackLeft, y, stackLeft + limit, y};
        dc.DrawText(text, r, gfx::DT_CALCRECT | gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
        out = r;
        y = r.bottom;
        stackRight = std::max<int>(stackRight, r.right);
    };
    block(m->caption, true, m->captionRect);
    block(m->text, false, m->textRect);
    m->checkRect = m->checkTextRect = RECT{};
    if (m->checkBox) {
        y += Scale(16);
        const int box = Scale(13);
        dc.SelectFont(CardFont(false));
        const SIZE t = dc.GetTextExtent(m->checkText);
        m->checkRect = RECT{stackLeft, y, stackLeft + box, y + box};
        // The label stays on one line and is cut at the column's right side; its row is at least
        // as tall as the box.
        m->checkTextRect = RECT{stackLeft + box + Scale(4), y,
                                std::min(stackLeft + limit, int(stackLeft + box + Scale(4) + t.cx)),
                                y + std::max<int>(box, t.cy)};
        stackRight = std::max<int>(stackRight, m->checkTextRect.right);
        y = m->checkTextRect.bottom;
    }
    const int stackBottom = y + Scale(16);
    // The link follows the widest block actually measured and not the limit, so short texts make a
    // narrower card.
    const int linkLeft = stackRight + Scale(20);
    m->linkRect = RECT{linkLeft, 0, linkLeft + link.cx, link.cy};
    m->size = SIZE{std::max<LONG>(Scale(m->minWidth), m->linkRect.right),
                   std::max<LONG>({Scale(m->minHeight), stackBottom, m->pictureRect.bottom})};
}

SIZE CPopupCard::Measure(int maxWidth) {
    if (!m->parsed)
        return SIZE{0, 0};
    Layout(maxWidth);
    return m->size;
}

void CPopupCard::Draw(gfx::Canvas& dc, const RECT& rect) {
    if (!m->parsed)
        return;
    // A width already laid out is kept even if the rectangle differs, so the drawing matches what
    // Measure returned. The rectangle's own width counts only when nothing was measured before.
    Layout(m->laidOutFor < 0 ? int(rect.right - rect.left) : m->laidOutFor);
    const int saved = dc.SaveDC();
    // Moves the origin so that the stored card coordinates can be used as they are; RestoreDC at
    // the end undoes this together with the font and colours.
    dc.SetViewportOrg(rect.left, rect.top);
    dc.FillSolidRect(RECT{0, 0, m->size.cx, m->size.cy}, m->background);
    dc.FillSolidRect(RECT{0, 0, Scale(m->edgeWidth), m->size.cy}, m->edge);
    if (!m->picture.IsNull())
        dc.DrawImage(m->pictureRect.left, m->pictureRect.top, m->picture, nullptr, true);
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    const UINT format = gfx::DT_WORDBREAK | gfx::DT_NOPREFIX;
    dc.SelectFont(CardFont(true));
    // DrawText takes the rectangle by reference, so it gets a copy and the stored one, which
    // OnMouse tests, stays as laid out.
    RECT r = m->captionRect;
    dc.DrawText(m->caption, r, format);
    dc.SelectFont(CardFont(false));
    r = m->textRect;
    dc.DrawText(m->text, r, format);
    if (m->checkBox) {
        dc.FrameRect(m->checkRect, gfx::Brush::Solid(RGB(255, 255, 255)));
        if (m->checked) {
            RECT inner = m->checkRect;
            InflateRect(&inner, -Scale(3), -Scale(3));
            dc.FillSolidRect(inner, RGB(255, 255, 255));
        }
        r = m->checkTextRect;
        dc.DrawText(m->checkText, r, gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX);
    }
    gfx::Font linkFont = CardFont(false);
    linkFont.underline = true;
    dc.SelectFont(linkFont);
    dc.SetTextColor(m->linkHotNow ? m->linkHot : m->link);
    r = m->linkRect;
    dc.DrawText(m->linkText, r, gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
    dc.RestoreDC(saved);
}

// Expects the point in card coordinates. The result says for a move whether the pointer is on the
// link, for a press whether it hit the link or the check box, and for a release whether a click
// was carried out.
bool CPopupCard::OnMouse(UINT msg, POINT pt) {
    if (!m->parsed)
        return false;
    // A link without a tag is still drawn but reacts to nothing, since it has no name to report.
    const bool onLink = !m->linkTag.empty() && PtInRect(&m->linkRect, pt);
    RECT checkArea = m->checkRect;
    // Box and label form one target, so a click on the label or in the gap between them toggles
    // too.
    UnionRect(&checkArea, &m->checkRect, &m->checkTextRect);
    const bool onCheck = m->checkBox && PtInRect(&checkArea, pt);
    if (msg == wk::WM_MOUSEMOVE) {
        // Redraws only when the pointer enters or leaves the link, not on each move.
        if (onLink != m->linkHotNow) {
            m->linkHotNow = onLink;
            if (m_Invalidate)
                m_Invalidate();
        }
        return onLink;
    }
    if (msg == wk::WM_LBUTTONDOWN)
        return onLink || onCheck;
    if (msg != wk::WM_LBUTTONUP)
        return false;
    if (onLink) {
        if (m_OnEvent)
            m_OnEvent(m->linkTag, "Click");
        return true;
    }
    if (onCheck) {
        // The state flips before the handler runs, so IsChecked already agrees with the event's
        // name.
        m->checked = !m->checked;
        if (m_Invalidate)
            m_Invalidate();
        if (m_OnEvent)
            m_OnEvent(m->checkTag, m->checked ? "Checked" : "Unchecked");
        return true;
    }
    return false;
}

const std::string& CPopupCard::GetCaption() const {
    return m->caption;
}
const std::string& CPopupCard::GetText() const {
    return m->text;
}
bool CPopupCard::HasCheckBox() const {
    return m->checkBox;
}
bool CPopupCard::IsChecked() const {
    return m->checked;
}
const std::string& CPopupCard::GetCheckBoxText() const {
    return m->checkText;
}
const std::string& CPopupCard::GetCheckBoxTag() const {
    return m->checkTag;
}
const std::string& CPopupCard::GetLinkTag() const {
    return m->linkTag;
}
bool CPopupCard::HasPicture() const {
    return !m->picture.IsNull();
}
RECT CPopupCard::GetLinkRect() const {
    return m->linkRect;
}
RECT CPopupCard::GetCheckBoxRect() const {
    return m->checkRect;
}

} // namespace qc::ui

namespace qc::ui {

// After SetMarkupText either doc or card is set, and the other methods choose their path by that;
// before it both are null. laidOut is the rectangle of the last Draw through the engine.
struct CMarkupPopupPage::Data {
    std::unique_ptr<wk::markup::Document> doc;
    std::unique_ptr<CPopupCard> card; // pages with a visible check box
    RECT laidOut{};
};

CMarkupPopupPage::CMarkupPopupPage() : m(std::make_unique<Data>()) {}
CMarkupPopupPage::~CMarkupPopupPage() = default;

const wk::markup::Document* CMarkupPopupPage::GetDocument() const {
    return m->doc.get();
}

namespace {

// The text of an element and its descendants.
std::string ElementText(const wk::markup::Element& e) {
    std::string text = e.Text();
    for (const auto& child : e.Children())
        text += ElementText(*child);
    return text;
}

// The text blocks of a page that hold no link, in document order.
std::vector<const wk::markup::Element*> PlainTextBlocks(const wk::markup::Document& doc) {
    std::vector<const wk::markup::Element*> blocks;
    doc.ForEach([&](wk::markup::Element& e, int) {
        if (e.Type() != "TextBlock")
            return;
        bool link = false;
        // A std::function because the search has to call itself for the children, at whatever
        // depth the link lies.
        std::function<void(const wk::markup::Element&)> find = [&](const wk::markup::Element& x) {
            link = link || x.Type() == "Hyperlink";
            for (const auto& c : x.Children())
                find(*c);
        };
        find(e);
        if (!link)
            blocks.push_back(&e);
    });
    return blocks;
}

} // namespace

// Follows the card's rule that the first block without a link is the caption, but the engine's
// text is returned in full where the card's is cut.
std::string CMarkupPopupPage::GetShownCaption() const {
    if (m->card)
        return m->card->GetCaption();
    const auto blocks =
        m->doc ? PlainTextBlocks(*m->doc) : std::vector<const wk::markup::Element*>();
    return blocks.size() > 0 ? ElementText(*blocks[0]) : std::string();
}

std::string CMarkupPopupPage::GetShownText() const {
    if (m->card)
        return m->card->GetText();
    const auto blocks =
        m->doc ? PlainTextBlocks(*m->doc) : std::vector<const wk::markup::Element*>();
    return blocks.size() > 1 ? ElementText(*blocks[1]) : std::string();
}

bool CMarkupPopupPage::HasCheckBox() const {
    return m->card && m->card->HasCheckBox();
}

bool CMarkupPopupPage::IsChecked() const {
    return m->card && m->card->IsChecked();
}

RECT CMarkupPopupPage::GetLinkRect() const {
    if (m->card)
        return m->card->GetLinkRect();
    RECT link{};
    if (m->doc)
        m->doc->Walk([&](wk::markup::Element& e) {
            // Only a hyperlink whose tag starts with this prefix counts, and one visited later
            // replaces an earlier one. With no match the rectangle starts out empty.
            if (e.Tag().rfind("MouseUp(CloseBtn", 0) == 0 && e.Type() == "Hyperlink")
                link = e.Rect();
        });
    // In page coordinates, as the card gives them.
    OffsetRect(&link, -m->laidOut.left, -m->laidOut.top);
    return link;
}

RECT CMarkupPopupPage::GetCheckBoxRect() const {
    return m->card ? m->card->GetCheckBoxRect() : RECT{};
}

bool CMarkupPopupPage::UsesEngine() const {
    return m->doc != nullptr;
}

bool CMarkupPopupPage::SetMarkupText(const std::string& markup) {
    *m = Data{};
    // The check box has to be known before an engine is chosen, so the markup is first read as
    // plain XML. Markup that pugixml cannot read counts as having no check box and still goes to
    // the engine.
    bool checkBox = false;
    {
        pugi::xml_document xml;
        if (xml.load_buffer(markup.data(), markup.size(), pugi::parse_default, pugi::encoding_utf8))
            if (pugi::xml_node box = xml.document_element().select_node(".//CheckBox").node())
                checkBox = std::string(box.attribute("Visibility").value()) != "Collapsed";
    }
    if (!checkBox)
        m->doc = wk::markup::Document::Parse(markup);
    if (!m->doc) {
        m->card = std::make_unique<CPopupCard>();
        // The card reports through its own callbacks, so it gets copies of the page's. Draw and
        // OnMouse copy them again, which picks up callbacks that were set or changed after this
        // call.
        m->card->m_OnEvent = m_OnEvent;
        m->card->m_Invalidate = m_Invalidate;
        return m->card->SetMarkupText(markup);
    }
    wk::markup::Context context;
    context.font = CardFont(false);
    context.foreground = 0xFFFFFFFF;
    context.dpi = wk::Dpi().x;
    context.loadImage = [](const std::string& name) -> std::shared_ptr<const gfx::Image> {
        gfx::Image picture = LoadPictureResource(name);
        if (picture.IsNull())
            return nullptr;
        return std::make_shared<const gfx::Image>(std::move(picture));
    };
    m->doc->SetContext(context);
    // Each element with a tag reports its clicks under that tag. The handler keeps its own copy of
    // the tag but looks up m_OnEvent at the time of the click, so the callback may be set later;
    // with none set the click counts as handled.
    m->doc->Walk([this](wk::markup::Element& element) {
        const std::string tag = element.Tag();
        if (tag.empty())
            return;
        element.AddHandler("MouseLeftButtonUp",
                           [this, tag](wk::markup::Element&, wk::markup::RoutedEventArgs& args) {
                               if (m_OnEvent)
                                   args.handled = m_OnEvent(tag, "Click");
                               else
                                   args.handled = true;
                           });
    });
    return true;
}

SIZE CMarkupPopupPage::Measure(int maxWidth) {
    if (m->card)
        return m->card->Measure(maxWidth);
    if (!m->doc)
        return SIZE{0, 0};
    // The height of 1 << 20 stands for no limit, so only the width restricts the page; it is
    // raised to 1 if zero or negative.
    return m->doc->Measure(SIZE{std::max(1, maxWidth), 1 << 20});
}

void CMarkupPopupPage::Draw(gfx::Canvas& dc, const RECT& rect) {
    if (m->card) {
        m->card->m_OnEvent = m_OnEvent;
        m->card->m_Invalidate = m_Invalidate;
        m->card->Draw(dc, rect);
        return;
    }
    if (!m->doc)
        return;
    m->doc->Layout(rect);
    // Remembered so that GetLinkRect can subtract the page's origin: a link at x = 110 on a page
    // drawn at x = 10 is reported at 100.
    m->laidOut = rect;
    m->doc->Render(dc);
}

bool CMarkupPopupPage::OnMouse(UINT msg, POINT pt) {
    if (m->card) {
        m->card->m_OnEvent = m_OnEvent;
        m->card->m_Invalidate = m_Invalidate;
        return m->card->OnMouse(msg, pt);
    }
    if (!m->doc)
        return false;
    if (msg == wk::WM_MOUSEMOVE) {
        // The page is redrawn only when the engine reports a change from the move; the result
        // tells the caller whether to show the hand cursor.
        if (m->doc->MouseMove(pt) && m_Invalidate)
            m_Invalidate();
        return m->doc->WantsHandCursor();
    }
    if (msg == wk::WM_LBUTTONDOWN) {
        // The engine is told the position first, so that the answer fits this point even if no
        // move came before the press.
        m->doc->MouseMove(pt);
        return m->doc->WantsHandCursor();
    }
    if (msg == wk::WM_LBUTTONUP)
        return m->doc->RaiseMouseEvent("MouseLeftButtonUp", pt);
    return false;
}

std::unique_ptr<CPopupMarkup> CreateMarkupPopupPage() {
    return std::make_unique<CMarkupPopupPage>();
}

} // namespace qc::ui
