#pragma once
// The window layer's markup engine: a page written in the kit's XAML-like language, parsed into a
// tree of elements, styled, measured, arranged and drawn on a gfx::Canvas, with hover state, hit
// testing and routed mouse events. The subset covers Page, Grid with row and column definitions
// (pixels, Auto, *), StackPanel, Border, TextBlock with Run, Hyperlink and LineBreak, Image, Style
// with IsMouseOver triggers and ScrollViewer.
//
// Lengths in the markup are in 1/96 inch and scale with the context's DPI. Rectangles of arranged
// elements are in the pixels of the surface the page is arranged on.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/win/WinTypes.h"

namespace wk::markup {

// Nesting deeper than this is refused before the tree is built.
constexpr int kMaxDepth = 256;
// Markup texts longer than this are refused.
constexpr std::size_t kMaxMarkupBytes = 16u << 20;

// What drawing and measuring take from the owner of a page.
struct Context {
    gfx::Font font{"DejaVu Sans", -12};    // the default font (height in pixels)
    std::uint32_t foreground = 0xFF000000; // the default text colour (0xAARRGGBB)
    int dpi = 96;
    // Pictures named by Image's Source (the text after "res://" or the whole source); null when
    // there is none.
    std::function<std::shared_ptr<const gfx::Image>(const std::string& name)> loadImage;
};

class Element;

struct RoutedEventArgs {
    std::string event; // "MouseLeftButtonUp", "MouseLeftButtonDown"
    Element* source = nullptr;
    POINT point{};
    bool handled = false;
};

using RoutedHandler = std::function<void(Element& sender, RoutedEventArgs& args)>;

struct Style {
    std::string targetType;
    std::map<std::string, std::string> setters;
    std::map<std::string, std::string> hoverSetters; // IsMouseOver = True
};

// A piece of text laid out inside a text block.
struct TextFragment {
    Element* owner = nullptr; // the run, hyperlink or text block the text belongs to
    std::string text;
    RECT rect{};
};

class Element {
public:
    Element(std::string type, Element* parent) : m_Type(std::move(type)), m_Parent(parent) {}

    const std::string& Type() const { return m_Type; }
    Element* Parent() const { return m_Parent; }
    const std::vector<std::unique_ptr<Element>>& Children() const { return m_Children; }

    // The Tag attribute (empty when there is none).
    std::string Tag() const { return Get("Tag"); }
    // The text of a run (or the Text attribute of a text block).
    const std::string& Text() const { return m_Text; }
    // The element's value of a property: its own attribute, its style's hover setters while the
    // mouse is over it, its style's setters, then (for inherited text properties) its parent's.
    std::string Get(const std::string& property) const;
    bool Has(const std::string& property) const { return !Get(property).empty(); }

    bool IsMouseOver() const { return m_Hover; }
    // The arranged rectangle (without margins); for runs and hyperlinks the union of their text.
    const RECT& Rect() const { return m_Rect; }
    bool IsVisible() const;

    void AddHandler(const std::string& event, RoutedHandler handler);
    void ClearHandlers() { m_Handlers.clear(); }
    std::size_t HandlerCount(const std::string& event) const;

private:
    friend class Document;
    friend struct LayoutEngine;
    friend struct Builder;
    std::string m_Type;
    Element* m_Parent;
    std::vector<std::unique_ptr<Element>> m_Children;
    std::map<std::string, std::string> m_Attributes;
    std::string m_Text;
    const Style* m_Style = nullptr;
    std::unique_ptr<Style> m_OwnStyle;
    bool m_Hover = false;
    RECT m_Rect{};
    SIZE m_Desired{};                      // with margins
    std::vector<TextFragment> m_Fragments; // text blocks
    int m_ScrollY = 0;                     // scroll viewers
    int m_ExtentY = 0;
    std::vector<std::string> m_RowDefs, m_ColumnDefs; // grids: Height/Width of each definition
    std::vector<int> m_AutoRows, m_AutoColumns;       // grids: measured content per row/column
    std::vector<std::pair<std::string, RoutedHandler>> m_Handlers;
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Parses a page; null with the reason when the text is not markup of the subset, is too
    // deep or too long.
    static std::unique_ptr<Document> Parse(std::string_view text, std::string* error = nullptr);

    Element* Root() const { return m_Root.get(); }
    void SetContext(Context context) { m_Context = std::move(context); }
    const Context& GetContext() const { return m_Context; }

    // The size the page wants within the available size.
    SIZE Measure(SIZE available);
    // Places the page in the rectangle (after Measure).
    void Arrange(const RECT& rect);
    // Measure and Arrange in one.
    void Layout(const RECT& rect);
    void Render(gfx::Canvas& canvas);

    // The deepest visible element under the point (a run or hyperlink when the point is on its
    // text); null outside the page.
    Element* HitTest(POINT pt) const;
    // The mouse moved to the point (nullopt: it left). True when the hover state changed.
    bool MouseMove(std::optional<POINT> pt);
    // Whether the cursor over the hovered elements is the hand (a tagged element or Cursor="Hand").
    bool WantsHandCursor() const;
    // Routes a mouse event from the element under the point up to the root, until handled.
    // True when a handler marked it handled.
    bool RaiseMouseEvent(const std::string& event, POINT pt);
    // Turns the wheel over the scroll viewer under the point; true when something moved.
    bool MouseWheel(POINT pt, int delta);

    // Every element below the root, depth first with children before their parent.
    void Walk(const std::function<void(Element&)>& fn) const;
    // Every element, parents first (document order), with its depth below the root.
    void ForEach(const std::function<void(Element&, int depth)>& fn) const;

    // Pixels of a length in markup units.
    int Scale(double units) const;

private:
    friend struct LayoutEngine;
    friend struct Builder;
    std::unique_ptr<Element> m_Root;
    std::map<std::string, std::unique_ptr<Style>> m_Keyed;
    std::map<std::string, const Style*> m_Implicit; // by target type
    Context m_Context;
    std::map<std::pair<std::string, std::string>, SIZE> m_TextCache;
    std::vector<Element*> m_HoverChain; // the hovered element and its ancestors
    SIZE MeasureText(const gfx::Font& font, const std::string& text);
};

// Colours as the markup writes them: "#RGB", "#ARGB", "#RRGGBB", "#AARRGGBB" or a few names.
std::optional<std::uint32_t> ParseColor(std::string_view text);
// "l", "h,v" or "l,t,r,b" in markup units.
RECT ParseThickness(std::string_view text);
// The nesting depth of the elements of a markup text (without parsing it); stops counting past
// the limit.
int MarkupDepth(std::string_view text, int limit = kMaxDepth + 1);

} // namespace wk::markup
