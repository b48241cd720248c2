/*
 * Turns a XAML-like text into a tree of elements, lays the tree out, paints it and routes mouse
 * input to it. Document::Parse checks size and depth, builds the tree and links the styles.
 * Measure then stores wanted sizes in the elements, and Arrange reads them to store rectangles and
 * text fragments. Render, HitTest and MouseWheel work from those stored results, so a layout has
 * to come first. The hover flags set by MouseMove change what Element::Get finds in a style.
 */
#include "platform/window/core/Markup.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include <pugixml.hpp>

namespace wk::markup {

namespace {

// Stands for "no limit" in sizes. Two such values can be added without passing INT_MAX, and it
// lies far above the 1e6 that ToNumber lets through.
constexpr int kInfinite = 1 << 28;

// The bytes go through unsigned char because std::tolower is undefined for negative values, which
// UTF-8 bytes can be where char is signed.
bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// Reads the leading number and ignores what follows, so "12px" gives 12. Blank text, text that
// starts with no number, infinity and NaN give the fallback. The clamp keeps later conversions to
// int in range.
double ToNumber(std::string_view s, double fallback) {
    const std::string t = Trim(s);
    if (t.empty())
        return fallback;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || !std::isfinite(v))
        return fallback;
    return std::clamp(v, -1e6, 1e6);
}

// These pass from parent to child in Element::Get. For other properties the search ends at the
// element itself, so a panel's Background does not show up again on its children.
bool IsInherited(const std::string& property) {
    return property == "Foreground" || property == "FontSize" || property == "FontWeight" ||
           property == "FontFamily" || property == "FontStyle" || property == "Cursor";
}

bool IsInline(const std::string& type) {
    return type == "Run" || type == "Hyperlink" || type == "LineBreak" || type == "Span" ||
           type == "Bold" || type == "Italic" || type == "Underline";
}

// Right and bottom edges are outside, so of two rectangles that touch only one holds a point on
// the shared edge.
bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// An empty a counts as nothing rather than as the point (0,0), so a rectangle cleared to zeros can
// be grown over several fragments without being pulled to the origin.
RECT Union(const RECT& a, const RECT& b) {
    if (a.right <= a.left || a.bottom <= a.top)
        return b;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

int Add(int a, int b) {
    return a >= kInfinite || b >= kInfinite ? kInfinite : std::min(a + b, kInfinite);
}

// COLORREF keeps red in the low byte: 0xFFFF8000 becomes 0x000080FF. The alpha is lost, so Fill
// tests it before calling this.
COLORREF ToColorRef(std::uint32_t argb) {
    return RGB(BYTE(argb >> 16), BYTE(argb >> 8), BYTE(argb));
}

struct GridDef {
    enum Kind { Pixel, Auto, Star } kind = Star;
    double value = 1;
};

// "40" is 40 units, "Auto" follows the content, "2*" is a star of weight 2 and "*" one of weight
// 1, by way of the fallback for its empty number. Blank text keeps the default star. An empty list
// becomes a single star, so the result has at least one entry, which the clamps in CellOf rely on.
std::vector<GridDef> ParseDefs(const std::vector<std::string>& texts) {
    std::vector<GridDef> defs;
    for (const std::string& raw : texts) {
        const std::string t = Trim(raw);
        GridDef d;
        if (IEquals(t, "Auto"))
            d.kind = GridDef::Auto;
        else if (!t.empty() && t.back() == '*') {
            d.kind = GridDef::Star;
            d.value = std::max(0.0, ToNumber(t.substr(0, t.size() - 1), 1));
        } else if (!t.empty()) {
            d.kind = GridDef::Pixel;
            d.value = std::max(0.0, ToNumber(t, 0));
        }
        defs.push_back(d);
    }
    if (defs.empty())
        defs.push_back(GridDef{});
    return defs;
}

} // namespace

// ---- colours and thicknesses ----

std::optional<std::uint32_t> ParseColor(std::string_view text) {
    const std::string t = Trim(text);
    if (t.empty())
        return std::nullopt;
    if (t[0] == '#') {
        const std::string hex = t.substr(1);
        // Eight hex digits just fit 32 bits, so these checks keep std::stoul from throwing or
        // overflowing.
        if (hex.empty() || hex.size() > 8 ||
            hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        const std::uint32_t v = std::uint32_t(std::stoul(hex, nullptr, 16));
        // Doubles one hex digit to a byte, as F * 0x11 = FF. "#F80" thus gives 0xFFFF8800; with
        // four digits the first is the alpha.
        auto nib = [&](int shift) { return ((v >> shift) & 0xF) * 0x11u; };
        switch (hex.size()) {
        case 3:
            return 0xFF000000u | (nib(8) << 16) | (nib(4) << 8) | nib(0);
        case 4:
            return (nib(12) << 24) | (nib(8) << 16) | (nib(4) << 8) | nib(0);
        case 6:
            return 0xFF000000u | v;
        case 8:
            return v;
        default:
            return std::nullopt;
        }
    }
    static const std::pair<const char*, std::uint32_t> kNames[] = {
        {"Transparent", 0x00FFFFFFu}, {"White", 0xFFFFFFFFu},    {"Black", 0xFF000000u},
        {"Red", 0xFFFF0000u},         {"Green", 0xFF008000u},    {"Blue", 0xFF0000FFu},
        {"Gray", 0xFF808080u},        {"Grey", 0xFF808080u},     {"Silver", 0xFFC0C0C0u},
        {"LightGray", 0xFFD3D3D3u},   {"DarkGray", 0xFFA9A9A9u}, {"Yellow", 0xFFFFFF00u},
        {"Orange", 0xFFFFA500u},      {"Cyan", 0xFF00FFFFu},     {"Aqua", 0xFF00FFFFu},
        {"Magenta", 0xFFFF00FFu},
    };
    for (const auto& [name, value] : kNames)
        if (IEquals(t, name))
            return value;
    return std::nullopt;
}

// One value sets all four sides, two set left and right, then top and bottom, and four go left,
// top, right, bottom: "5,10" gives {5,10,5,10}. Another count, three included, gives zeros.
// Negative values become 0.
RECT ParseThickness(std::string_view text) {
    std::vector<double> v;
    std::string part;
    const std::string t(text);
    // Runs one step past the end so that the last number is stored too. Blank parts are dropped,
    // so "5, 10" holds two values and not three.
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == ',' || t[i] == ' ') {
            if (!Trim(part).empty())
                v.push_back(ToNumber(part, 0));
            part.clear();
        } else
            part += t[i];
    }
    auto n = [&](std::size_t i) { return LONG(std::lround(std::max(0.0, v[i]))); };
    switch (v.size()) {
    case 1:
        return RECT{n(0), n(0), n(0), n(0)};
    case 2:
        return RECT{n(0), n(1), n(0), n(1)};
    case 4:
        return RECT{n(0), n(1), n(2), n(3)};
    default:
        return RECT{};
    }
}

// Finds the nesting depth from the bare text, before a parser or the recursive builder runs on it:
// "a" holding a self-closed "b" gives 2. Once an opening tag takes the depth to limit, the scan
// stops with that figure.
int MarkupDepth(std::string_view t, int limit) {
    int depth = 0, deepest = 0;
    std::size_t i = 0;
    while (i < t.size()) {
        if (t[i] != '<') {
            ++i;
            continue;
        }
        // Comments and CDATA may hold text that looks like tags but opens nothing, so they are
        // jumped over whole; one left open ends the scan.
        if (t.compare(i, 4, "<!--") == 0) {
            const auto e = t.find("-->", i + 4);
            i = e == std::string_view::npos ? t.size() : e + 3;
            continue;
        }
        if (t.compare(i, 9, "<![CDATA[") == 0) {
            const auto e = t.find("]]>", i + 9);
            i = e == std::string_view::npos ? t.size() : e + 3;
            continue;
        }
        const bool closing = i + 1 < t.size() && t[i + 1] == '/';
        const bool special = i + 1 < t.size() && (t[i + 1] == '?' || t[i + 1] == '!');
        // The end of the tag, quotes honoured.
        char quote = 0;
        std::size_t j = i + 1;
        for (; j < t.size(); ++j) {
            if (quote) {
                if (t[j] == quote)
                    quote = 0;
            } else if (t[j] == '"' || t[j] == '\'')
                quote = t[j];
            else if (t[j] == '>')
                break;
        }
        const bool empty = j < t.size() && t[j - 1] == '/';
        // A stray closing tag cannot push the depth below 0. A self-closing tag counts one level
        // for itself but leaves the depth as it was, and declarations count for nothing.
        if (closing)
            depth = std::max(0, depth - 1);
        else if (!special && !empty) {
            deepest = std::max(deepest, ++depth);
            if (deepest >= limit)
                return deepest;
        } else if (!special)
            deepest = std::max(deepest, depth + 1);
        i = j + 1;
    }
    return deepest;
}

// ---- elements ----

std::string Element::Get(const std::string& property) const {
    // The first hit wins, in this order: the element's own attribute, its style's hover setter
    // while hovered, its style's plain setter, then the same three on the parent if the property
    // is inherited. An attribute set to an empty string also ends the search. With no hit the
    // result is empty, which callers read as not set.
    for (const Element* e = this; e; e = e->m_Parent) {
        if (auto it = e->m_Attributes.find(property); it != e->m_Attributes.end())
            return it->second;
        if (e->m_Style) {
            if (e->m_Hover)
                if (auto it = e->m_Style->hoverSetters.find(property);
                    it != e->m_Style->hoverSetters.end())
                    return it->second;
            if (auto it = e->m_Style->setters.find(property); it != e->m_Style->setters.end())
                return it->second;
        }
        if (!IsInherited(property))
            break;
    }
    return {};
}

// Asks each ancestor in turn because Get does not inherit Visibility. Hidden and Collapsed both
// count here, while layout drops only Collapsed, so a hidden element keeps its space.
bool Element::IsVisible() const {
    for (const Element* e = this; e; e = e->m_Parent) {
        const std::string v = e->Get("Visibility");
        if (IEquals(v, "Collapsed") || IEquals(v, "Hidden"))
            return false;
    }
    return true;
}

void Element::AddHandler(const std::string& event, RoutedHandler handler) {
    m_Handlers.emplace_back(event, std::move(handler));
}

std::size_t Element::HandlerCount(const std::string& event) const {
    return std::size_t(std::count_if(m_Handlers.begin(), m_Handlers.end(),
                                     [&](const auto& h) { return h.first == event; }));
}

// ---- parsing ----

struct Builder {
    Document& doc;
    // References wait here until the whole tree is built, since a style may be defined after the
    // element that names it. The element pointers stay valid because each element is held by its
    // own unique_ptr, which a growing vector only moves.
    std::vector<std::pair<Element*, std::string>> styleRefs;

    // Of the triggers, those for IsMouseOver being True are kept, as hover setters. When a
    // property is set twice, the later setter wins.
    void ReadStyle(const pugi::xml_node& node, Style& style) {
        style.targetType = node.attribute("TargetType").value();
        for (pugi::xml_node c : node.children()) {
            const std::string name = c.name();
            if (name == "Setter")
                style.setters[c.attribute("Property").value()] = c.attribute("Value").value();
            else if (name == "Style.Triggers")
                for (pugi::xml_node trig : c.children("Trigger")) {
                    if (std::string(trig.attribute("Property").value()) != "IsMouseOver" ||
                        !IEquals(trig.attribute("Value").value(), "True"))
                        continue;
                    for (pugi::xml_node s : trig.children("Setter"))
                        style.hoverSetters[s.attribute("Property").value()] =
                            s.attribute("Value").value();
                }
        }
    }

    void ReadResources(const pugi::xml_node& node) {
        for (pugi::xml_node s : node.children("Style")) {
            auto style = std::make_unique<Style>();
            ReadStyle(s, *style);
            std::string key = s.attribute("x:Key").value();
            if (key.empty())
                key = s.attribute("Key").value();
            // A style without a key applies by type. The \x01 prefix keeps its entry in m_Keyed
            // apart from a plain key of the same name. m_Keyed owns the style and m_Implicit only
            // points to it; a second unkeyed style for the same type replaces both entries
            // together, so the pointer does not outlive its style.
            if (key.empty()) {
                key = "\x01" + style->targetType;
                doc.m_Implicit[style->targetType] = style.get();
            }
            doc.m_Keyed[key] = std::move(style);
        }
    }

    // Fills e from its node and recurses into child elements. Parse has checked the nesting depth
    // beforehand, which bounds this recursion and those in styles, layout and drawing.
    void Build(const pugi::xml_node& node, Element& e) {
        for (pugi::xml_attribute a : node.attributes()) {
            std::string name = a.name();
            if (name.rfind("xmlns", 0) == 0)
                continue;
            if (name == "Style") {
                styleRefs.emplace_back(&e, a.value());
                continue;
            }
            if (name == "Text" && e.m_Type == "Run") {
                e.m_Text = a.value();
                continue;
            }
            e.m_Attributes[name] = a.value();
        }
        for (pugi::xml_node c : node.children()) {
            // Text outside a Run becomes a Run child, so a text block sees one list of inline
            // elements in document order.
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                if (e.m_Type == "Run") {
                    e.m_Text += c.value();
                    continue;
                }
                auto run = std::make_unique<Element>("Run", &e);
                run->m_Text = c.value();
                e.m_Children.push_back(std::move(run));
                continue;
            }
            if (c.type() != pugi::node_element)
                continue;
            const std::string name = c.name();
            // A name with a dot, such as Grid.RowDefinitions, sets a property of e and makes no
            // child. The part before the dot is not checked, and properties not handled below are
            // skipped with their content.
            const auto dot = name.find('.');
            if (dot != std::string::npos) {
                const std::string prop = name.substr(dot + 1);
                if (prop == "Resources")
                    ReadResources(c);
                else if (prop == "RowDefinitions")
                    for (pugi::xml_node d : c.children("RowDefinition"))
                        e.m_RowDefs.push_back(d.attribute("Height") ? d.attribute("Height").value()
                                                                    : "*");
                else if (prop == "ColumnDefinitions")
                    for (pugi::xml_node d : c.children("ColumnDefinition"))
                        e.m_ColumnDefs.push_back(d.attribute("Width") ? d.attribute("Width").value()
                                                                      : "*");
                else if (prop == "Background") {
                    // A linear gradient brush: its first and last stops, vertical when the end
                    // point lies below the start point rather than beside it.
                    if (pugi::xml_node g = c.child("LinearGradientBrush")) {
                        std::string first, last;
                        for (pugi::xml_node stop : g.children("GradientStop")) {
                            if (first.empty())
                                first = stop.attribute("Color").value();
                            last = stop.attribute("Color").value();
                        }
                        const std::string end = g.attribute("EndPoint").value();
                        // The direction comes from EndPoint: "0,1" has y above x and is vertical,
                        // while "1,0", "1,1" or no EndPoint give a horizontal gradient.
                        const bool vertical = !end.empty() && end.find(',') != std::string::npos &&
                                              ToNumber(end.substr(end.find(',') + 1), 0) >
                                                  ToNumber(end.substr(0, end.find(',')), 0);
                        e.m_Attributes["Background"] = first;
                        e.m_Attributes["GradientEnd"] = last;
                        e.m_Attributes["GradientVertical"] = vertical ? "1" : "0";
                    } else if (pugi::xml_node solid = c.child("SolidColorBrush")) {
                        e.m_Attributes["Background"] = solid.attribute("Color").value();
                    }
                } else if (prop == "Style") {
                    if (pugi::xml_node s = c.child("Style")) {
                        e.m_OwnStyle = std::make_unique<Style>();
                        ReadStyle(s, *e.m_OwnStyle);
                    }
                }
                continue;
            }
            auto child = std::make_unique<Element>(name, &e);
            Build(c, *child);
            e.m_Children.push_back(std::move(child));
        }
    }

    // The element's own Style block beats the implicit style for its type. Parse applies explicit
    // references after this pass, so they replace either one.
    void ResolveStyles(Element& e) {
        if (e.m_OwnStyle)
            e.m_Style = e.m_OwnStyle.get();
        else if (auto it = doc.m_Implicit.find(e.m_Type); it != doc.m_Implicit.end())
            e.m_Style = it->second;
        for (auto& c : e.m_Children)
            ResolveStyles(*c);
    }
};

Document::Document() = default;
Document::~Document() {
    // Deep trees are released child by child without recursion.
    std::vector<std::unique_ptr<Element>> pending;
    if (m_Root)
        pending.push_back(std::move(m_Root));
    // The children move to the list before their parent is destroyed, so its destructor finds only
    // empty pointers and the call stack stays flat however deep the tree is.
    while (!pending.empty()) {
        std::unique_ptr<Element> e = std::move(pending.back());
        pending.pop_back();
        for (auto& c : e->m_Children)
            pending.push_back(std::move(c));
    }
}

// Returns null on failure, with the reason in error if one was passed. Size and depth are checked
// on the raw text, before memory or stack is spent on parsing it.
std::unique_ptr<Document> Document::Parse(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Document> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (text.size() > kMaxMarkupBytes)
        return fail("the markup is too long");
    if (MarkupDepth(text) > kMaxDepth)
        return fail("the markup is nested too deeply");
    pugi::xml_document xml;
    // parse_ws_pcdata keeps text nodes made of whitespace alone, which pugixml drops by default.
    // The blank between two runs of a text block is such a node; those between the children of
    // panels are removed further down.
    const pugi::xml_parse_result r = xml.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (!r)
        return fail(std::string("the markup does not parse: ") + r.description());
    pugi::xml_node top = xml.document_element();
    if (!top)
        return fail("the markup has no element");
    auto doc = std::unique_ptr<Document>(new Document());
    doc->m_Root = std::make_unique<Element>(top.name(), nullptr);
    Builder b{*doc, {}};
    b.Build(top, *doc->m_Root);
    b.ResolveStyles(*doc->m_Root);
    for (auto& [e, ref] : b.styleRefs) {
        // "{StaticResource key}" or a bare key.
        std::string key = Trim(ref);
        // "{StaticResource Title}" loses its braces, then everything up to the first space, which
        // leaves "Title". A key that matches no style leaves the one set by ResolveStyles in
        // place.
        if (key.size() > 2 && key.front() == '{' && key.back() == '}') {
            key = Trim(key.substr(1, key.size() - 2));
            if (key.rfind("StaticResource", 0) == 0 || key.rfind("DynamicResource", 0) == 0)
                key = Trim(
                    key.substr(key.find(' ') == std::string::npos ? key.size() : key.find(' ')));
        }
        if (auto it = doc->m_Keyed.find(key); it != doc->m_Keyed.end())
            e->m_Style = it->second.get();
    }
    // Whitespace-only text between elements of panels is no content.
    doc->ForEach([](Element& e, int) {
        if (e.m_Type == "TextBlock" || e.m_Type == "Hyperlink" || e.m_Type == "Span" ||
            e.m_Type == "Bold" || e.m_Type == "Italic" || e.m_Type == "Underline")
            return;
        auto& ch = e.m_Children;
        // ForEach calls this before it reads the children, so erasing does not disturb the walk.
        // Layout depends on the removal: a Border uses its first child alone, and a blank Run from
        // the indentation before the real child would take that place.
        ch.erase(std::remove_if(ch.begin(), ch.end(),
                                [](const std::unique_ptr<Element>& c) {
                                    return c->m_Type == "Run" && c->m_Attributes.empty() &&
                                           Trim(c->m_Text).empty() && c->m_Children.empty() &&
                                           c->m_Parent->m_Type != "TextBlock";
                                }),
                 ch.end());
    });
    return doc;
}

// The root itself is never passed to fn.
void Document::Walk(const std::function<void(Element&)>& fn) const {
    if (!m_Root)
        return;
    // Post-order without recursion: children before their parent.
    std::vector<std::pair<Element*, std::size_t>> stack{{m_Root.get(), 0}};
    while (!stack.empty()) {
        // e and next refer into the stack, and emplace_back may move its storage. The child is
        // therefore fetched first and the loop starts over, and done is copied before pop_back.
        auto& [e, next] = stack.back();
        if (next < e->m_Children.size()) {
            Element* c = e->m_Children[next++].get();
            stack.emplace_back(c, 0);
            continue;
        }
        Element* done = e;
        stack.pop_back();
        if (done != m_Root.get())
            fn(*done);
    }
}

// Visits parents before their children, with the root at depth 0. Children are pushed in reverse
// so that they come off the stack in document order. fn may change the child list of the element
// it gets, but must not delete elements still waiting on the stack.
void Document::ForEach(const std::function<void(Element&, int)>& fn) const {
    if (!m_Root)
        return;
    std::vector<std::pair<Element*, int>> stack{{m_Root.get(), 0}};
    while (!stack.empty()) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        fn(*e, depth);
        for (auto it = e->m_Children.rbegin(); it != e->m_Children.rend(); ++it)
            stack.emplace_back(it->get(), depth + 1);
    }
}

// One unit is one pixel at 96 dpi; at 144 dpi 10 units become 15 pixels.
int Document::Scale(double units) const {
    return int(std::lround(units * m_Context.dpi / 96.0));
}

// Measuring and arranging ask for the same words again and again, so sizes are cached by face,
// height, weight, slant and text. Past 200000 entries the whole cache is emptied, which bounds its
// memory at the cost of measuring anew.
SIZE Document::MeasureText(const gfx::Font& font, const std::string& text) {
    const std::string key = font.face + "|" + std::to_string(font.height) + "|" +
                            std::to_string(font.weight) + (font.italic ? "i" : "");
    auto k = std::make_pair(key, text);
    if (auto it = m_TextCache.find(k); it != m_TextCache.end())
        return it->second;
    if (m_TextCache.size() > 200000)
        m_TextCache.clear();
    const SIZE s = gfx::MeasureText(font, text);
    m_TextCache.emplace(std::move(k), s);
    return s;
}

// ---- layout ----

struct LayoutEngine {
    Document& d;

    int S(double u) const { return d.Scale(u); }
    double Num(const Element& e, const char* name, double fallback) const {
        return ToNumber(e.Get(name), fallback);
    }
    RECT Thick(const Element& e, const char* name) const {
        const RECT t = ParseThickness(e.Get(name));
        return RECT{S(t.left), S(t.top), S(t.right), S(t.bottom)};
    }
    // A maximum size, or no limit when none is set.
    int MaxOf(const Element& e, const char* name) const {
        const double v = Num(e, name, -1);
        return v < 0 ? kInfinite : std::min(kInfinite, S(v));
    }
    bool Collapsed(const Element& e) const { return IEquals(e.Get("Visibility"), "Collapsed"); }

    // Starts from the context's font and overrides what the element or its ancestors set. FontSize
    // 12 at 144 dpi gives a height of -18. A weight name not listed gives normal, while no name at
    // all keeps the context's weight. Bold and Italic elements around the text are applied last,
    // so they win over FontWeight and FontStyle.
    gfx::Font FontOf(const Element& e) const {
        gfx::Font f = d.m_Context.font;
        const std::string family = e.Get("FontFamily");
        if (!family.empty())
            f.face = family;
        const double size = Num(e, "FontSize", 0);
        if (size > 0)
            f.height = -std::max(1, S(size));
        const std::string weight = e.Get("FontWeight");
        if (IEquals(weight, "Bold") || IEquals(weight, "ExtraBold") || IEquals(weight, "Black") ||
            IEquals(weight, "Heavy"))
            f.weight = gfx::FW_BOLD;
        else if (IEquals(weight, "SemiBold") || IEquals(weight, "DemiBold"))
            f.weight = 600;
        else if (IEquals(weight, "Light") || IEquals(weight, "Thin"))
            f.weight = 300;
        else if (!weight.empty())
            f.weight = gfx::FW_NORMAL;
        if (IEquals(e.Get("FontStyle"), "Italic"))
            f.italic = true;
        for (const Element* p = &e; p && IsInline(p->m_Type); p = p->m_Parent) {
            if (p->m_Type == "Bold")
                f.weight = gfx::FW_BOLD;
            if (p->m_Type == "Italic")
                f.italic = true;
        }
        return f;
    }

    // The innermost element with an answer decides, so TextDecorations "None" on a Run or on the
    // Hyperlink itself removes the link's underline. The loop is needed because Get does not
    // inherit TextDecorations.
    bool Underlined(const Element& e) const {
        for (const Element* p = &e; p && IsInline(p->m_Type); p = p->m_Parent) {
            const std::string deco = p->Get("TextDecorations");
            if (IEquals(deco, "Underline"))
                return true;
            if (IEquals(deco, "None"))
                return false;
            if (p->m_Type == "Underline" || p->m_Type == "Hyperlink")
                return true;
        }
        return false;
    }

    // ---- text blocks ----
    struct Piece {
        Element* owner;
        std::string text; // "\n" for a line break
    };

    // Flattens nested inline elements into pieces in reading order. Each piece keeps the element
    // that directly holds it as owner, from which font, colour and mouse target are later looked
    // up. Elements of other types inside a text block are passed over.
    void Collect(Element& e, std::vector<Piece>& out) {
        for (auto& c : e.m_Children) {
            if (c->m_Type == "LineBreak")
                out.push_back({c.get(), "\n"});
            else if (c->m_Type == "Run") {
                if (!IEquals(c->Get("Visibility"), "Collapsed"))
                    out.push_back({c.get(), c->m_Text});
            } else if (IsInline(c->m_Type))
                Collect(*c, out);
        }
    }

    // Lays the text out at the width (kInfinite: one line per line break); fragments relative to
    // (0,0); returns the size.
    SIZE LayoutText(Element& tb, int width, std::vector<TextFragment>& frags) {
        frags.clear();
        std::vector<Piece> pieces;
        // The Text attribute counts only when there are no children; the block itself then owns
        // the text.
        if (tb.m_Children.empty()) {
            const auto it = tb.m_Attributes.find("Text");
            pieces.push_back({&tb, it == tb.m_Attributes.end() ? std::string() : it->second});
        } else
            Collect(tb, pieces);
        const bool wrap = IEquals(tb.Get("TextWrapping"), "Wrap") ||
                          IEquals(tb.Get("TextWrapping"), "WrapWithOverflow");
        struct Word {
            Element* owner;
            std::string text; // with its trailing space
            // width includes the trailing space and moves x on; trimmedWidth is what has to fit on
            // the line.
            int width, trimmedWidth, height;
            bool lineBreak;
        };
        std::vector<Word> words;
        // Whitespace collapses to one space, across pieces too, since lastSpace carries over from
        // one piece to the next. Starting as true, it also drops blanks at the start of the text.
        bool lastSpace = true;
        for (const Piece& p : pieces) {
            const gfx::Font font = FontOf(*p.owner);
            const int lineHeight = std::max(1, d.MeasureText(font, "Ag").cy);
            if (p.text == "\n") {
                words.push_back({p.owner, "", 0, 0, lineHeight, true});
                lastSpace = true;
                continue;
            }
            std::string cur;
            auto flush = [&](bool withSpace) {
                // An empty cur with a space does occur: after a bold "a", the piece " b" starts
                // with a blank, which becomes a word of its own with trimmedWidth 0.
                if (cur.empty() && !withSpace)
                    return;
                const std::string shown = withSpace ? cur + " " : cur;
                const int trimmed = cur.empty() ? 0 : d.MeasureText(font, cur).cx;
                const int full = withSpace ? d.MeasureText(font, shown).cx : trimmed;
                words.push_back({p.owner, shown, full, trimmed, lineHeight, false});
                cur.clear();
            };
            for (char ch : p.text) {
                if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
                    if (!lastSpace)
                        flush(true);
                    lastSpace = true;
                } else {
                    cur += ch;
                    lastSpace = false;
                }
            }
            flush(false);
        }
        int x = 0, y = 0, lineH = 0, maxW = 0;
        std::size_t lineStart = 0;
        std::vector<std::pair<std::size_t, int>> lines; // first fragment, width
        auto endLine = [&](int fallbackHeight) {
            if (lineH == 0)
                lineH = fallbackHeight;
            for (std::size_t i = lineStart; i < frags.size(); ++i) {
                const int h = frags[i].rect.bottom - frags[i].rect.top;
                frags[i].rect.top = y + lineH - h;
                frags[i].rect.bottom = y + lineH;
            }
            int lineW = 0;
            for (std::size_t i = lineStart; i < frags.size(); ++i)
                lineW = std::max<int>(lineW, frags[i].rect.right);
            lines.emplace_back(lineStart, lineW);
            maxW = std::max(maxW, lineW);
            y += lineH;
            x = 0;
            lineH = 0;
            lineStart = frags.size();
        };
        const int defaultHeight = std::max(1, d.MeasureText(FontOf(tb), "Ag").cy);
        for (const Word& w : words) {
            if (w.lineBreak) {
                endLine(w.height);
                continue;
            }
            // At x = 80 of 100 a word 20 wide still fits and one of 21 wraps; its trailing space
            // does not count. The x > 0 test keeps a word wider than the whole line from leaving
            // an empty line before it, so it overflows instead.
            if (wrap && x > 0 && x + w.trimmedWidth > width)
                endLine(w.height);
            // Trailing spaces count for the next word only.
            if (!frags.empty() && frags.size() > lineStart && frags.back().owner == w.owner) {
                // Consecutive words of one owner on one line share a fragment and are drawn with
                // one call. The right edge leaves out the last space, which keeps it out of the
                // line's width and hit area.
                TextFragment& f = frags.back();
                f.text += w.text;
                f.rect.right = x + w.trimmedWidth;
            } else
                frags.push_back({w.owner, w.text, RECT{x, 0, x + w.trimmedWidth, w.height}});
            x += w.width;
            lineH = std::max(lineH, w.height);
        }
        // Closes a line still open and gives empty text one line of normal height. A line break at
        // the very end adds no further line.
        if (x > 0 || lineStart < frags.size() || lines.empty())
            endLine(defaultHeight);
        // Alignment within the width.
        const std::string align = tb.Get("TextAlignment");
        if (width < kInfinite && (IEquals(align, "Center") || IEquals(align, "Right"))) {
            for (std::size_t l = 0; l < lines.size(); ++l) {
                // A line's fragments run from its first index up to that of the next line. In a
                // width of 200, a line of 150 moves by 25 for Center and by 50 for Right; a line
                // wider than the block stays at its left edge.
                const std::size_t end = l + 1 < lines.size() ? lines[l + 1].first : frags.size();
                const int shift = IEquals(align, "Center") ? (width - lines[l].second) / 2
                                                           : width - lines[l].second;
                for (std::size_t i = lines[l].first; i < end; ++i)
                    OffsetRect(&frags[i].rect, std::max(0, shift), 0);
            }
        }
        return SIZE{maxW, y};
    }

    // ---- measure ----
    SIZE Measure(Element& e, SIZE avail) {
        if (Collapsed(e) || IsInline(e.m_Type)) {
            e.m_Desired = SIZE{0, 0};
            return e.m_Desired;
        }
        // The margin is taken off before the content is measured and added back into m_Desired,
        // where Arrange expects it. With 300 available, a margin of 10 and Width 100 at 96 dpi,
        // the content gets 100 and the result is 120.
        const RECT m = Thick(e, "Margin");
        SIZE inner{std::max(0, avail.cx >= kInfinite ? kInfinite : avail.cx - m.left - m.right),
                   std::max(0, avail.cy >= kInfinite ? kInfinite : avail.cy - m.top - m.bottom)};
        const double w = Num(e, "Width", -1), h = Num(e, "Height", -1);
        const int maxW = MaxOf(e, "MaxWidth"), maxH = MaxOf(e, "MaxHeight");
        const int minW = S(Num(e, "MinWidth", 0)), minH = S(Num(e, "MinHeight", 0));
        if (w >= 0)
            inner.cx = std::min(inner.cx, S(w));
        if (h >= 0)
            inner.cy = std::min(inner.cy, S(h));
        inner.cx = std::min<LONG>(inner.cx, maxW);
        inner.cy = std::min<LONG>(inner.cy, maxH);
        SIZE size = MeasureCore(e, inner);
        if (w >= 0)
            size.cx = S(w);
        if (h >= 0)
            size.cy = S(h);
        // std::clamp needs its lower bound at or below the upper one, so the minimum is cut to the
        // maximum, which wins when the two conflict.
        size.cx = std::clamp<LONG>(size.cx, std::min(minW, maxW), maxW);
        size.cy = std::clamp<LONG>(size.cy, std::min(minH, maxH), maxH);
        size.cx = std::min<LONG>(Add(size.cx, m.left + m.right), avail.cx);
        size.cy = std::min<LONG>(Add(size.cy, m.top + m.bottom), avail.cy);
        e.m_Desired = size;
        return size;
    }

    // Finds the size of the content without the margin and size limits that Measure applies around
    // it. Measuring the children also fills their m_Desired, which ArrangeCore reads later.
    SIZE MeasureCore(Element& e, SIZE avail) {
        const std::string& t = e.m_Type;
        if (t == "TextBlock") {
            std::vector<TextFragment> frags;
            return LayoutText(e, avail.cx, frags);
        }
        if (t == "Border") {
            const RECT b = Thick(e, "BorderThickness"), p = Thick(e, "Padding");
            // An unlimited size is passed on to the child unreduced, since kInfinite - dx would no
            // longer be recognised as unlimited.
            const int dx = b.left + b.right + p.left + p.right,
                      dy = b.top + b.bottom + p.top + p.bottom;
            SIZE c{0, 0};
            if (!e.m_Children.empty())
                c = Measure(
                    *e.m_Children.front(),
                    SIZE{avail.cx >= kInfinite ? kInfinite : std::max<LONG>(0, avail.cx - dx),
                         avail.cy >= kInfinite ? kInfinite : std::max<LONG>(0, avail.cy - dy)});
            return SIZE{c.cx + dx, c.cy + dy};
        }
        if (t == "StackPanel") {
            const bool horizontal = IEquals(e.Get("Orientation"), "Horizontal");
            SIZE total{0, 0};
            for (auto& c : e.m_Children) {
                // Along the stacking direction the children are offered unlimited room, so text in
                // a horizontal stack does not wrap unless its own Width or MaxWidth limits it.
                const SIZE s =
                    Measure(*c, horizontal ? SIZE{kInfinite, avail.cy} : SIZE{avail.cx, kInfinite});
                if (horizontal)
                    total = SIZE{Add(total.cx, s.cx), std::max(total.cy, s.cy)};
                else
                    total = SIZE{std::max(total.cx, s.cx), Add(total.cy, s.cy)};
            }
            return total;
        }
        if (t == "Grid")
            return MeasureGrid(e, avail);
        if (t == "ScrollViewer") {
            SIZE c{0, 0};
            // Unlimited height makes the child's m_Desired hold the full length to scroll over,
            // while the viewer asks for no more than is available.
            for (auto& ch : e.m_Children)
                c = Measure(*ch, SIZE{avail.cx, kInfinite});
            return SIZE{c.cx, std::min(c.cy, avail.cy)};
        }
        if (t == "Image") {
            auto img = ImageOf(e);
            if (!img)
                return SIZE{0, 0};
            const double w = Num(e, "Width", -1), h = Num(e, "Height", -1);
            // Without Width or Height the picture keeps its pixel size, unscaled by dpi. With one
            // of them the other follows the proportions: 200 x 100 with Width 50 at 96 dpi gives
            // 50 x 25.
            SIZE s{img->Width(), img->Height()};
            if (w >= 0 && h < 0 && s.cx > 0)
                s = SIZE{S(w), LONG(std::lround(double(S(w)) * s.cy / s.cx))};
            else if (h >= 0 && w < 0 && s.cy > 0)
                s = SIZE{LONG(std::lround(double(S(h)) * s.cx / s.cy)), S(h)};
            return s;
        }
        // Page and any other element: its children over each other.
        SIZE total{0, 0};
        for (auto& c : e.m_Children) {
            const SIZE s = Measure(*c, avail);
            total = SIZE{std::max(total.cx, s.cx), std::max(total.cy, s.cy)};
        }
        return total;
    }

    // Asks the context's loader on each call, in measuring as well as in drawing. A missing
    // source, loader or picture gives null, which callers treat as nothing to show.
    std::shared_ptr<const gfx::Image> ImageOf(const Element& e) const {
        std::string src = e.Get("Source");
        if (src.rfind("res://", 0) == 0)
            src = src.substr(6);
        if (src.empty() || !d.m_Context.loadImage)
            return nullptr;
        auto img = d.m_Context.loadImage(src);
        return img && !img->IsNull() ? img : nullptr;
    }

    struct Cell {
        int row, col, rowSpan, colSpan;
    };
    // Clamping makes any position usable as an index: with 3 rows, Grid.Row 5 becomes 2 and its
    // span can then be 1 at most. rows and cols must be at least 1, or the clamp bounds would
    // cross.
    Cell CellOf(const Element& c, std::size_t rows, std::size_t cols) const {
        Cell k;
        k.row = std::clamp(int(Num(c, "Grid.Row", 0)), 0, int(rows) - 1);
        k.col = std::clamp(int(Num(c, "Grid.Column", 0)), 0, int(cols) - 1);
        k.rowSpan = std::clamp(int(Num(c, "Grid.RowSpan", 1)), 1, int(rows) - k.row);
        k.colSpan = std::clamp(int(Num(c, "Grid.ColumnSpan", 1)), 1, int(cols) - k.col);
        return k;
    }

    // Sizes of definitions for a total: pixels fixed, autos as measured, stars share the rest.
    std::vector<int> Distribute(const std::vector<GridDef>& defs, const std::vector<int>& autos,
                                int total) {
        std::vector<int> out(defs.size(), 0);
        int used = 0;
        double stars = 0;
        for (std::size_t i = 0; i < defs.size(); ++i) {
            if (defs[i].kind == GridDef::Pixel)
                out[i] = S(defs[i].value);
            else if (defs[i].kind == GridDef::Auto)
                out[i] = autos[i];
            else
                stars += defs[i].value;
            if (defs[i].kind != GridDef::Star)
                used = Add(used, out[i]);
        }
        if (stars > 0) {
            const int rest = total >= kInfinite ? 0 : std::max(0, total - used);
            double acc = 0;
            int given = 0;
            for (std::size_t i = 0; i < defs.size(); ++i)
                if (defs[i].kind == GridDef::Star) {
                    // Without a known total there is nothing to share out, so stars take the size
                    // of their content as autos do.
                    if (total >= kInfinite)
                        out[i] = autos[i];
                    else {
                        // Rounding the running total instead of each share makes the parts add up
                        // exactly: 100 over three equal stars ends at 33, 67 and 100, hence sizes
                        // 33, 34 and 33.
                        acc += defs[i].value;
                        const int upto = int(std::lround(rest * acc / stars));
                        out[i] = upto - given;
                        given = upto;
                    }
                }
        }
        return out;
    }

    static int Span(const std::vector<int>& sizes, int from, int count) {
        int s = 0;
        for (int i = from; i < from + count; ++i)
            s = Add(s, sizes[std::size_t(i)]);
        return s;
    }

    // Works in two passes because the height of wrapped text depends on its column's width. The
    // second pass measures every child again, so the m_Desired that Arrange reads belongs to the
    // shared-out widths. Children that span several tracks add nothing to the sizes of auto and
    // star tracks. The content sizes are kept in e because Arrange shares out the final space
    // without measuring again.
    SIZE MeasureGrid(Element& e, SIZE avail) {
        const auto rows = ParseDefs(e.m_RowDefs), cols = ParseDefs(e.m_ColumnDefs);
        std::vector<int> autoCols(cols.size(), 0), autoRows(rows.size(), 0);
        // Columns first: children of a single auto or star column measured without a width.
        for (auto& c : e.m_Children) {
            const Cell k = CellOf(*c, rows.size(), cols.size());
            if (k.colSpan == 1 && cols[std::size_t(k.col)].kind != GridDef::Pixel) {
                const SIZE s = Measure(*c, SIZE{kInfinite, kInfinite});
                autoCols[std::size_t(k.col)] = std::max<int>(autoCols[std::size_t(k.col)], s.cx);
            }
        }
        std::vector<int> colSizes = Distribute(cols, autoCols, avail.cx);
        // Then rows, with each child at its columns' width.
        for (auto& c : e.m_Children) {
            const Cell k = CellOf(*c, rows.size(), cols.size());
            int height = kInfinite;
            // The height is limited only when all spanned rows are in pixels; one auto or star row
            // among them leaves it unlimited.
            bool fixed = true;
            for (int r = k.row; r < k.row + k.rowSpan; ++r)
                fixed = fixed && rows[std::size_t(r)].kind == GridDef::Pixel;
            if (fixed)
                height = 0;
            if (fixed)
                for (int r = k.row; r < k.row + k.rowSpan; ++r)
                    height += S(rows[std::size_t(r)].value);
            const SIZE s = Measure(*c, SIZE{Span(colSizes, k.col, k.colSpan), height});
            if (k.rowSpan == 1 && rows[std::size_t(k.row)].kind != GridDef::Pixel)
                autoRows[std::size_t(k.row)] = std::max<int>(autoRows[std::size_t(k.row)], s.cy);
        }
        e.m_AutoRows = autoRows;
        e.m_AutoColumns = autoCols;
        // The wanted size: stars as their content.
        const std::vector<int> wantCols = Distribute(cols, autoCols, kInfinite);
        const std::vector<int> wantRows = Distribute(rows, autoRows, kInfinite);
        int w = Span(wantCols, 0, int(cols.size())), h = Span(wantRows, 0, int(rows.size()));
        bool starCols = false, starRows = false;
        for (auto& c : cols)
            starCols = starCols || c.kind == GridDef::Star;
        for (auto& r : rows)
            starRows = starRows || r.kind == GridDef::Star;
        // A grid with stars asks for all the space offered, even when its content is smaller.
        if (starCols && avail.cx < kInfinite)
            w = std::max(w, int(avail.cx));
        if (starRows && avail.cy < kInfinite)
            h = std::max(h, int(avail.cy));
        return SIZE{w, h};
    }

    // ---- arrange ----
    void Arrange(Element& e, RECT slot) {
        if (Collapsed(e) || IsInline(e.m_Type)) {
            e.m_Rect = RECT{slot.left, slot.top, slot.left, slot.top};
            return;
        }
        const RECT m = Thick(e, "Margin");
        // The slot includes the margin. Margins larger than the slot leave an inner size of 0, not
        // a negative one.
        RECT inner{slot.left + m.left, slot.top + m.top,
                   std::max(slot.left + m.left, slot.right - m.right),
                   std::max(slot.top + m.top, slot.bottom - m.bottom)};
        const int slotW = inner.right - inner.left, slotH = inner.bottom - inner.top;
        const int wantW = std::max<int>(0, e.m_Desired.cx - m.left - m.right);
        const int wantH = std::max<int>(0, e.m_Desired.cy - m.top - m.bottom);
        const double w = Num(e, "Width", -1), h = Num(e, "Height", -1);
        const std::string ha = e.Get("HorizontalAlignment"), va = e.Get("VerticalAlignment");
        const bool image = e.m_Type == "Image";
        // An unset alignment means Stretch, except for an Image, which keeps its measured size.
        // Other alignments take the wanted size, cut to the slot. An explicit Width or Height then
        // replaces this, and the maximums cap the result.
        int width =
            (ha.empty() && !image) || IEquals(ha, "Stretch") ? slotW : std::min(slotW, wantW);
        int height =
            (va.empty() && !image) || IEquals(va, "Stretch") ? slotH : std::min(slotH, wantH);
        if (w >= 0)
            width = std::min(slotW, S(w));
        if (h >= 0)
            height = std::min(slotH, S(h));
        width = std::min(width, MaxOf(e, "MaxWidth"));
        height = std::min(height, MaxOf(e, "MaxHeight"));
        int x = inner.left, y = inner.top;
        // A stretched element held smaller by its size or maximum sits in the middle.
        const bool stretchH = (ha.empty() && !image) || IEquals(ha, "Stretch");
        const bool stretchV = (va.empty() && !image) || IEquals(va, "Stretch");
        // In a slot of 200, an element 100 wide starts at 50 when centred or when stretched but
        // held to a fixed Width, at 100 for Right and at 0 for Left.
        if (IEquals(ha, "Center") || (image && ha.empty()) || (stretchH && width < slotW))
            x += (slotW - width) / 2;
        else if (IEquals(ha, "Right"))
            x += slotW - width;
        if (IEquals(va, "Center") || (image && va.empty()) || (stretchV && height < slotH))
            y += (slotH - height) / 2;
        else if (IEquals(va, "Bottom"))
            y += slotH - height;
        e.m_Rect = RECT{x, y, x + width, y + height};
        ArrangeCore(e, e.m_Rect);
    }

    // Places the content within the element's final rectangle. The children's m_Desired must come
    // from an earlier Measure.
    void ArrangeCore(Element& e, const RECT& r) {
        const std::string& t = e.m_Type;
        const int W = r.right - r.left, H = r.bottom - r.top;
        if (t == "TextBlock") {
            // The final width can differ from the measured one, so wrapping and alignment are
            // worked out afresh before the fragments shift from (0,0) to the block's place.
            LayoutText(e, W, e.m_Fragments);
            for (auto& f : e.m_Fragments)
                OffsetRect(&f.rect, r.left, r.top);
            // Inline elements cover their text.
            ClearInlineRects(e);
            for (const auto& f : e.m_Fragments)
                for (Element* o = f.owner; o && o != &e; o = o->m_Parent)
                    o->m_Rect = Union(o->m_Rect, f.rect);
            return;
        }
        if (t == "Border") {
            const RECT b = Thick(e, "BorderThickness"), p = Thick(e, "Padding");
            RECT in{r.left + b.left + p.left, r.top + b.top + p.top, r.right - b.right - p.right,
                    r.bottom - b.bottom - p.bottom};
            in.right = std::max(in.left, in.right);
            in.bottom = std::max(in.top, in.bottom);
            if (!e.m_Children.empty())
                Arrange(*e.m_Children.front(), in);
            return;
        }
        if (t == "StackPanel") {
            const bool horizontal = IEquals(e.Get("Orientation"), "Horizontal");
            int at = horizontal ? r.left : r.top;
            for (auto& c : e.m_Children) {
                if (horizontal) {
                    // Each child gets its wanted length along the stack and the full breadth
                    // across it, even where this runs past the panel's end.
                    Arrange(*c, RECT{at, r.top, at + c->m_Desired.cx, r.bottom});
                    at += c->m_Desired.cx;
                } else {
                    Arrange(*c, RECT{r.left, at, r.right, at + c->m_Desired.cy});
                    at += c->m_Desired.cy;
                }
            }
            return;
        }
        if (t == "Grid") {
            const auto rows = ParseDefs(e.m_RowDefs), cols = ParseDefs(e.m_ColumnDefs);
            // When the stored sizes do not match the definitions, zeros of the right count keep
            // Distribute from indexing past the end.
            if (e.m_AutoRows.size() != rows.size())
                e.m_AutoRows.assign(rows.size(), 0);
            if (e.m_AutoColumns.size() != cols.size())
                e.m_AutoColumns.assign(cols.size(), 0);
            const std::vector<int> rh = Distribute(rows, e.m_AutoRows, H);
            const std::vector<int> cw = Distribute(cols, e.m_AutoColumns, W);
            for (auto& c : e.m_Children) {
                const Cell k = CellOf(*c, rows.size(), cols.size());
                // The cell starts after the tracks before it: with columns of 40, 60 and 100,
                // column 2 begins 100 to the right of the grid's edge.
                const int x = r.left + Span(cw, 0, k.col), y = r.top + Span(rh, 0, k.row);
                Arrange(*c,
                        RECT{x, y, x + Span(cw, k.col, k.colSpan), y + Span(rh, k.row, k.rowSpan)});
            }
            return;
        }
        if (t == "ScrollViewer") {
            for (auto& c : e.m_Children) {
                // With a height of 100 and content of 250, the offset ranges from 0 to 150. It is
                // clamped on each layout, since shrunken content or a taller viewer lowers the
                // limit. The child is placed at its full extent, moved up by the offset.
                const int extent = std::max<int>(H, c->m_Desired.cy);
                e.m_ExtentY = extent;
                e.m_ScrollY = std::clamp(e.m_ScrollY, 0, std::max(0, extent - H));
                Arrange(*c,
                        RECT{r.left, r.top - e.m_ScrollY, r.right, r.top - e.m_ScrollY + extent});
            }
            return;
        }
        if (t == "Image")
            return;
        for (auto& c : e.m_Children)
            Arrange(*c, r);
    }

    void ClearInlineRects(Element& e) {
        for (auto& c : e.m_Children) {
            c->m_Rect = RECT{};
            ClearInlineRects(*c);
        }
    }

    // ---- drawing ----
    void Render(Element& e, gfx::Canvas& dc) {
        if (!e.IsVisible() || IsInline(e.m_Type))
            return;
        const RECT& r = e.m_Rect;
        const auto bg = ParseColor(e.Get("Background"));
        if (e.m_Type == "Border") {
            const RECT b = Thick(e, "BorderThickness");
            const auto brush = ParseColor(e.Get("BorderBrush"));
            const int radius = S(ToNumber(e.Get("CornerRadius"), 0));
            if (radius > 0) {
                // The rounded outline is drawn with one pen, so the thickest side sets the width
                // of all four.
                const int t = std::max({b.left, b.top, b.right, b.bottom});
                dc.SaveDC();
                dc.SetSmoothing(true);
                dc.SelectPen(brush && t > 0 ? gfx::Pen::Solid(ToColorRef(*brush), t)
                                            : gfx::Pen::Null());
                dc.SelectBrush(bg && (*bg >> 24) ? gfx::Brush::SolidArgb(gfx::Color(*bg))
                                                 : gfx::Brush::Null());
                dc.RoundRect(r, radius * 2, radius * 2);
                dc.RestoreDC();
            } else {
                const auto end = ParseColor(e.Get("GradientEnd"));
                if (bg && end && r.right > r.left && r.bottom > r.top) {
                    auto vertex = [](LONG x, LONG y, std::uint32_t c) {
                        // Vertex colours have 16 bits per channel, so each byte moves to the upper
                        // half: 0x80 becomes 0x8000.
                        return gfx::TRIVERTEX{x,
                                              y,
                                              WORD(((c >> 16) & 0xFF) << 8),
                                              WORD(((c >> 8) & 0xFF) << 8),
                                              WORD((c & 0xFF) << 8),
                                              0xFF00};
                    };
                    const gfx::TRIVERTEX v[2] = {vertex(r.left, r.top, *bg),
                                                 vertex(r.right, r.bottom, *end)};
                    const RECT pair{0, 1, 0, 0};
                    dc.GradientFill(v, 2, &pair, 1,
                                    e.Get("GradientVertical") == "1" ? gfx::GRADIENT_FILL_RECT_V
                                                                     : gfx::GRADIENT_FILL_RECT_H);
                } else {
                    Fill(dc, r, bg);
                }
                if (brush) {
                    Fill(dc, RECT{r.left, r.top, r.right, r.top + b.top}, brush);
                    Fill(dc, RECT{r.left, r.bottom - b.bottom, r.right, r.bottom}, brush);
                    Fill(dc, RECT{r.left, r.top, r.left + b.left, r.bottom}, brush);
                    Fill(dc, RECT{r.right - b.right, r.top, r.right, r.bottom}, brush);
                }
            }
        } else
            Fill(dc, r, bg);
        if (e.m_Type == "TextBlock") {
            dc.SaveDC();
            dc.SetBkMode(gfx::TRANSPARENT);
            for (const auto& f : e.m_Fragments) {
                gfx::Font font = FontOf(*f.owner);
                font.underline = Underlined(*f.owner);
                dc.SelectFont(font);
                // The lookup starts at the fragment's owner, so a Run can have its own colour;
                // text without one that parses gets the context's default.
                const auto fg = ParseColor(f.owner->Get("Foreground"));
                dc.SetTextColor(ToColorRef(fg.value_or(d.m_Context.foreground)));
                std::string text = f.text;
                // The fragment's rectangle ends before its trailing space, and the drawn text has
                // to as well, or an underline could run past it.
                while (!text.empty() && text.back() == ' ')
                    text.pop_back();
                dc.TextOut(f.rect.left, f.rect.top, text);
            }
            dc.RestoreDC();
            return;
        }
        if (e.m_Type == "Image") {
            if (auto img = ImageOf(e)) {
                dc.SaveDC();
                dc.IntersectClipRect(r);
                dc.DrawImage(r.left, r.top, *img, nullptr, true);
                dc.RestoreDC();
            }
            return;
        }
        // Scrolled content is arranged beyond the viewer's rectangle, so drawing is clipped to it.
        // SaveDC and RestoreDC keep the clip from reaching the siblings.
        const bool clip = e.m_Type == "ScrollViewer";
        if (clip) {
            dc.SaveDC();
            dc.IntersectClipRect(r);
        }
        for (auto& c : e.m_Children)
            Render(*c, dc);
        if (clip)
            dc.RestoreDC();
    }

    // Does nothing for a missing colour, alpha 0 or an empty rectangle, so callers can pass
    // ParseColor's result straight in. Partly transparent colours take the call that carries
    // alpha, as ToColorRef drops it.
    static void Fill(gfx::Canvas& dc, const RECT& r, std::optional<std::uint32_t> color) {
        if (!color || (*color >> 24) == 0 || r.right <= r.left || r.bottom <= r.top)
            return;
        if ((*color >> 24) == 0xFF)
            dc.FillSolidRect(r, ToColorRef(*color));
        else
            dc.FillRectArgb(r, gfx::Color(*color));
    }

    // ---- hit testing ----
    Element* Hit(Element& e, POINT pt) const {
        if (!e.IsVisible() || IsInline(e.m_Type) || IEquals(e.Get("IsHitTestVisible"), "False"))
            return nullptr;
        // Testing the parent before its children means that content scrolled out of a viewer
        // cannot be hit, though it still has rectangles there.
        if (!Contains(e.m_Rect, pt))
            return nullptr;
        if (e.m_Type == "TextBlock") {
            for (const auto& f : e.m_Fragments)
                if (Contains(f.rect, pt)) {
                    // Plain text inside a hyperlink or span belongs to it.
                    Element* o = f.owner;
                    // A run with attributes of its own, or one directly in the text block, is
                    // returned as it is.
                    if (o->m_Type == "Run" && o->m_Attributes.empty() && o->m_Parent != &e)
                        o = o->m_Parent;
                    return o;
                }
            return &e;
        }
        // Goes backwards because later children are drawn on top. When no child is hit, the
        // element itself is the answer, even without a background.
        for (auto it = e.m_Children.rbegin(); it != e.m_Children.rend(); ++it)
            if (Element* h = Hit(**it, pt))
                return h;
        return &e;
    }
};

SIZE Document::Measure(SIZE available) {
    if (!m_Root)
        return SIZE{0, 0};
    LayoutEngine l{*this};
    return l.Measure(*m_Root, available);
}

// Goes straight to ArrangeCore, so the root's own margin, size and alignment do not change its
// rectangle. Measure must have run before, since the children's wanted sizes are read.
void Document::Arrange(const RECT& rect) {
    if (!m_Root)
        return;
    LayoutEngine l{*this};
    // The page itself fills the rectangle.
    m_Root->m_Rect = rect;
    l.ArrangeCore(*m_Root, rect);
}

void Document::Layout(const RECT& rect) {
    Measure(SIZE{rect.right - rect.left, rect.bottom - rect.top});
    Arrange(rect);
}

void Document::Render(gfx::Canvas& canvas) {
    if (!m_Root)
        return;
    LayoutEngine l{*this};
    l.Render(*m_Root, canvas);
}

// Searches the rectangles of the last Arrange. The const_cast is there because LayoutEngine holds
// a non-const reference; Hit itself changes nothing.
Element* Document::HitTest(POINT pt) const {
    if (!m_Root)
        return nullptr;
    LayoutEngine l{const_cast<Document&>(*this)};
    return l.Hit(*m_Root, pt);
}

// Hovering covers the element under the mouse and its ancestors, so a hover style on a Border also
// applies while the mouse is over text inside it. No point, or one outside the page, clears the
// hover. True means the chain changed, and with it perhaps what Get returns.
bool Document::MouseMove(std::optional<POINT> pt) {
    std::vector<Element*> chain;
    if (pt)
        for (Element* e = HitTest(*pt); e; e = e->m_Parent)
            chain.push_back(e);
    if (chain == m_HoverChain)
        return false;
    // The old chain is cleared before the new one is set, since the two can share ancestors: the
    // other way round, the root would lose its hover flag while still hovered.
    for (Element* e : m_HoverChain)
        e->m_Hover = false;
    for (Element* e : chain)
        e->m_Hover = true;
    m_HoverChain = std::move(chain);
    return true;
}

// Goes from the innermost hovered element outward, and the first answer counts: Hand or a
// non-empty Tag gives true, another cursor gives false. As Get inherits Cursor, one set on an
// ancestor already answers for the innermost element, before the ancestors' tags are looked at.
bool Document::WantsHandCursor() const {
    for (const Element* e : m_HoverChain) {
        auto it = e->m_Attributes.find("Cursor");
        const std::string cursor = it != e->m_Attributes.end() ? it->second : e->Get("Cursor");
        if (IEquals(cursor, "Hand") || !e->Tag().empty())
            return true;
        if (!cursor.empty())
            return false;
    }
    return false;
}

// Bubbles from the hit element up to the root, while args.source stays the element first hit. A
// handler that removes the page must set handled, as otherwise the walk goes on to read
// e->m_Parent.
bool Document::RaiseMouseEvent(const std::string& event, POINT pt) {
    Element* target = HitTest(pt);
    RoutedEventArgs args;
    args.event = event;
    args.source = target;
    args.point = pt;
    for (Element* e = target; e;) {
        // A handler may change what the page shows: it runs on a copy of the list, and once the
        // event is handled nothing of the page is touched again.
        const auto handlers = e->m_Handlers;
        for (const auto& [name, fn] : handlers) {
            if (name != event)
                continue;
            fn(*e, args);
            if (args.handled)
                return true;
        }
        e = e->m_Parent;
    }
    return false;
}

bool Document::MouseWheel(POINT pt, int delta) {
    // Only a changed offset ends the loop, so a viewer already at its end passes the wheel on to
    // the next one around it.
    for (Element* e = HitTest(pt); e; e = e->m_Parent) {
        if (e->m_Type != "ScrollViewer")
            continue;
        const int H = e->m_Rect.bottom - e->m_Rect.top;
        const int before = e->m_ScrollY;
        // At 96 dpi a delta of -120 takes the offset from 0 to 48, and one of -30 takes it to 12.
        // The upper limit uses the extent stored by the last Arrange, and the rectangles follow
        // the new offset at the next one.
        e->m_ScrollY =
            std::clamp(before - delta * Scale(48) / 120, 0, std::max(0, e->m_ExtentY - H));
        if (e->m_ScrollY != before)
            return true;
    }
    return false;
}

} // namespace wk::markup
