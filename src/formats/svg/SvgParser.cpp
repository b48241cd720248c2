// The tokenizer, the element dispatch, the attribute stack and the generic attributes.
#include "formats/svg/SvgParser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/svg/SvgDocument.h"
#include "formats/svg/SvgLimits.h"

namespace qc::svg {

namespace {

bool Is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// Drops leading white space and reports nothing for a run made up of it; trailing white space
// stays in the text.
void ContentStep(char* s, ISvgXmlHandler& handler) {
    while (IsSvgSpace(*s))
        ++s;
    if (*s)
        handler.Content(s);
}

// Cuts one tag, given without its angle brackets, into a name and attribute strings by writing
// NULs into the text. The handler gets pointers into that buffer and must copy what it wants to
// keep beyond the buffer's life. The last two parameters serve TextFallback at the end of a text
// element.
void ElementStep(char* s, ISvgXmlHandler& handler, const char* content, const char* previousTag) {
    const char* attributes[kSvgMaxAttributeEntries];
    int n = 0;
    bool start = false, end = false;
    while (IsSvgSpace(*s))
        ++s;
    if (*s == '/') {
        ++s;
        end = true;
    } else {
        start = true;
    }
    // Comments, declarations, CDATA sections and processing instructions.
    if (!*s || *s == '?' || *s == '!')
        return;
    char* name = s;
    while (*s && !IsSvgSpace(*s))
        ++s;
    if (*s)
        *s++ = '\0';
    // Stops short of the array's end to leave room for the closing nulls; attributes beyond that
    // are dropped.
    while (!end && *s && n < kSvgMaxAttributeEntries - 2) {
        while (IsSvgSpace(*s))
            ++s;
        if (!*s)
            break;
        // A slash where a name would begin marks a self-closing tag, so the start and end events
        // are both sent below.
        if (*s == '/') {
            end = true;
            break;
        }
        char* attributeName = s;
        while (*s && !IsSvgSpace(*s) && *s != '=')
            ++s;
        if (*s)
            *s++ = '\0';
        // Skips the equals sign and anything else up to a quote. If no quote follows, the
        // attribute is dropped and the tag ends here.
        while (*s && *s != '"' && *s != '\'')
            ++s;
        if (!*s)
            break;
        // The value runs to the same kind of quote, so style="font-family:'Arial'" keeps its inner
        // quotes.
        const char quote = *s++;
        char* value = s;
        while (*s && *s != quote)
            ++s;
        if (*s)
            *s++ = '\0';
        attributes[n++] = attributeName;
        attributes[n++] = value;
    }
    // Handlers step through name and value pairs until a null name; the second null completes that
    // last pair.
    attributes[n++] = nullptr;
    attributes[n] = nullptr;
    if (start)
        handler.StartElement(name, attributes);
    if (end) {
        handler.EndElement(name);
        // Sent after EndElement, so the handler has already left its text state when the fallback
        // arrives.
        if (Is(name, "text"))
            handler.TextFallback(content, previousTag);
    }
}

float ParseOpacity(const char* value) {
    const double v = SvgNumberValue(value);
    return float(std::clamp(v, 0.0, 1.0));
}

} // namespace

// Splits the text at angle brackets, alternating between content and tags, with mark at the start
// of the current piece. For <g>abc</g> the steps are: tag "g", content "abc", tag "/g". A '<'
// inside a tag and a '>' outside one count as ordinary characters. The buffer is changed and must
// end in a NUL; characters after the last tag are not reported.
void ParseSvgXml(char* text, ISvgXmlHandler& handler) {
    char* s = text;
    char* mark = s;
    const char* content = s;
    const char* previousTag = "";
    bool inTag = false;
    while (*s) {
        if (*s == '<' && !inTag) {
            *s++ = '\0';
            ContentStep(mark, handler);
            // Remembered for the tag that follows: at </text> in <text x='1'>Hi</text>, content is
            // "Hi" and previousTag is "text".
            content = mark;
            mark = s;
            inTag = true;
        } else if (*s == '>' && inTag) {
            *s++ = '\0';
            ElementStep(mark, handler, content, previousTag);
            // Set after the step, so ElementStep sees the tag before its own. The NUL written
            // behind the name makes this string end there, without the attributes.
            previousTag = mark;
            mark = s;
            inTag = false;
        } else {
            ++s;
        }
    }
}

SvgParser::SvgParser() : m_image(std::make_unique<SvgImage>()) {
    m_points.reserve(16);
}

SvgParser::~SvgParser() = default;

std::unique_ptr<SvgImage> SvgParser::Parse(char* text, SvgDocument& document) {
    auto parser = std::make_unique<SvgParser>();
    // Lengths are converted to pixels while the elements are read, so the resolution must be in
    // place before parsing starts.
    parser->m_dpi = document.dpi;
    ParseSvgXml(text, *parser);
    // Fitting comes last because it needs all shapes and the root's size and view box; if it
    // fails, the picture is discarded with the parser.
    if (!parser->FitToViewBox(document))
        return nullptr;
    return std::move(parser->m_image);
}

// Copies the current level upwards, so a child starts from its parent's attributes and its changes
// vanish on PopAttr. At the last level nothing is pushed, which keeps the index inside the array.
void SvgParser::PushAttr() {
    if (m_top < kStackLevels - 1) {
        m_attributes[m_top + 1] = m_attributes[m_top];
        ++m_top;
    }
}

// Level 0 is never removed, so surplus end tags cannot take the index below the array.
void SvgParser::PopAttr() {
    if (m_top > 0)
        --m_top;
}

void SvgParser::StartElement(const char* el, const char** attr) {
    // Inside a clipPath the full dispatch below applies even within defs, since the clip's shapes
    // have to be made.
    if (m_inDefs && !m_inClip) {
        // Inside definitions only paints and clip paths are read; drawing elements are not made.
        if (Is(el, "linearGradient")) {
            ParseGradient(attr, kSvgPaintLinear);
        } else if (Is(el, "radialGradient")) {
            ParseGradient(attr, kSvgPaintRadial);
        } else if (Is(el, "stop")) {
            ParseStop(attr);
        } else if (Is(el, "clipPath")) {
            m_inClip = true;
            OpenClipPath(attr);
        }
        return;
    }
    if (Is(el, "g")) {
        // The level stays open until the end tag of the group, so the children inherit it. The
        // drawing elements below push and pop within this call, because their attributes are all
        // at hand here.
        PushAttr();
        for (int i = 0; attr[i]; i += 2)
            ParseAttribute(attr[i], attr[i + 1]);
    } else if (Is(el, "path")) {
        PushAttr();
        ParsePath(attr);
        PopAttr();
    } else if (Is(el, "use")) {
        PushAttr();
        ParseUse(attr);
        PopAttr();
    } else if (Is(el, "rect")) {
        PushAttr();
        ParseRect(attr);
        PopAttr();
    } else if (Is(el, "circle")) {
        PushAttr();
        ParseCircle(attr);
        PopAttr();
    } else if (Is(el, "ellipse")) {
        PushAttr();
        ParseEllipse(attr);
        PopAttr();
    } else if (Is(el, "line")) {
        PushAttr();
        ParseLine(attr);
        PopAttr();
    } else if (Is(el, "polyline")) {
        PushAttr();
        ParsePoly(attr, false);
        PopAttr();
    } else if (Is(el, "polygon")) {
        PushAttr();
        ParsePoly(attr, true);
        PopAttr();
    } else if (Is(el, "image")) {
        PushAttr();
        ParseImage(attr);
        PopAttr();
    } else if (Is(el, "linearGradient")) {
        ParseGradient(attr, kSvgPaintLinear);
    } else if (Is(el, "radialGradient")) {
        ParseGradient(attr, kSvgPaintRadial);
    } else if (Is(el, "stop")) {
        ParseStop(attr);
    } else if (Is(el, "defs")) {
        m_inDefs = true;
    } else if (Is(el, "svg")) {
        ParseRoot(attr);
    } else if (Is(el, "text")) {
        // The attribute level closes at once, but the state outlasts the call, because the
        // characters arrive later through Content. It is 1 in text, 2 in tspan, 20 after a tspan
        // has ended and 0 once the text element ends.
        m_textState = 1;
        PushAttr();
        ParseText(attr, kSvgShapeText);
        PopAttr();
    } else if (Is(el, "tspan")) {
        m_textState = 2;
        PushAttr();
        ParseText(attr, kSvgShapeTextRun);
        PopAttr();
    }
}

void SvgParser::EndElement(const char* el) {
    // End tags act even where their start tag was ignored (a `g` inside `defs` pops a level).
    if (Is(el, "g")) {
        PopAttr();
    } else if (Is(el, "defs")) {
        m_inDefs = false;
    } else if (Is(el, "clipPath")) {
        m_inClip = false;
        m_clipIndex = -1;
    } else if (Is(el, "text")) {
        m_textState = 0;
        m_textShape = nullptr;
    } else if (Is(el, "tspan")) {
        m_textState = 20;
    }
}

// No level is pushed here, so generic attributes on the root go to the current level and later
// elements inherit them.
void SvgParser::ParseRoot(const char** attr) {
    for (int i = 0; attr[i]; i += 2) {
        const char* name = attr[i];
        const char* value = attr[i + 1];
        if (ParseAttribute(name, value))
            continue;
        if (Is(name, "width")) {
            m_image->width = ToPixels(ParseSvgCoordinate(value), 0, 0);
        } else if (Is(name, "height")) {
            m_image->height = ToPixels(ParseSvgCoordinate(value), 0, 0);
        } else if (Is(name, "viewBox")) {
            float* fields[4] = {&m_viewMinX, &m_viewMinY, &m_viewWidth, &m_viewHeight};
            const char* s = value;
            char buffer[kSvgNumberBuffer];
            // Reads min x, min y, width and height in that order, separated by spaces, commas or
            // percent signs. If the list ends early, the remaining fields keep their values: "0 0
            // 40" leaves the height alone.
            for (int k = 0; k < 4; ++k) {
                if (k > 0) {
                    while (*s && (IsSvgSpace(*s) || *s == '%' || *s == ','))
                        ++s;
                    if (!*s)
                        break;
                }
                s = ScanSvgNumber(s, buffer);
                *fields[k] = float(SvgNumberValue(buffer));
            }
        } else if (Is(name, "preserveAspectRatio")) {
            // With "none" the alignment fields are left alone and just the type changes to 0.
            if (std::strstr(value, "none")) {
                m_alignType = 0;
            } else {
                if (std::strstr(value, "xMin"))
                    m_alignX = 0;
                else if (std::strstr(value, "xMid"))
                    m_alignX = 1;
                else if (std::strstr(value, "xMax"))
                    m_alignX = 2;
                if (std::strstr(value, "yMin"))
                    m_alignY = 0;
                else if (std::strstr(value, "yMid"))
                    m_alignY = 1;
                else if (std::strstr(value, "yMax"))
                    m_alignY = 2;
                // Anything without "slice" counts as the fitting mode 1, including a value that
                // names an alignment alone.
                m_alignType = std::strstr(value, "slice") ? 2 : 1;
            }
        }
    }
}

// Reference for lengths that belong to neither axis, such as a stroke width. A square view box
// yields its side; 10 × 70 yields sqrt(5000) / sqrt(2) = 50.
float SvgParser::ViewDiagonal() const {
    return std::sqrt(m_viewWidth * m_viewWidth + m_viewHeight * m_viewHeight) / std::sqrt(2.0f);
}

// Uses the font size of the current level, so a font-relative length depends on the attributes
// read before it.
float SvgParser::ToPixels(const SvgCoordinate& c, float origin, float length) {
    return SvgToPixels(c, m_dpi, GetAttr().fontSize, origin, length);
}

// Positions pass the view box minimum as their origin; the length functions below pass 0, because
// a size does not shift with the view box.
float SvgParser::ParseX(const char* value) {
    return ToPixels(ParseSvgCoordinate(value), m_viewMinX, m_viewWidth);
}

float SvgParser::ParseY(const char* value) {
    return ToPixels(ParseSvgCoordinate(value), m_viewMinY, m_viewHeight);
}

float SvgParser::ParseLength(const char* value) {
    return ToPixels(ParseSvgCoordinate(value), 0, ViewDiagonal());
}

float SvgParser::ParseWidth(const char* value) {
    return ToPixels(ParseSvgCoordinate(value), 0, m_viewWidth);
}

float SvgParser::ParseHeight(const char* value) {
    return ToPixels(ParseSvgCoordinate(value), 0, m_viewHeight);
}

// Splits at spaces and commas and keeps up to eight absolute lengths in pixels: "5,-3 2" gives 5,
// 3, 2. Further items are read past but not stored.
void SvgParser::ParseDashArray(const char* s) {
    SvgAttributes& a = GetAttr();
    if (s[0] == 'n') {
        a.strokeDashCount = 0;
        return;
    }
    int count = 0;
    while (*s) {
        while (*s && (IsSvgSpace(*s) || *s == ','))
            ++s;
        if (!*s)
            break;
        char item[kSvgNumberBuffer];
        int n = 0;
        while (*s && !IsSvgSpace(*s) && *s != ',') {
            // An overlong item is cut to the buffer, yet the scan still moves to its end, so the
            // rest is not taken for another item.
            if (n < kSvgNumberBuffer - 1)
                item[n++] = *s;
            ++s;
        }
        item[n] = '\0';
        if (count < 8)
            a.strokeDashArray[count++] = std::fabs(ParseLength(item));
    }
    float sum = 0;
    for (int i = 0; i < count; ++i)
        sum += a.strokeDashArray[i];
    // An empty list or one of zeros has no length to advance along the path, so it becomes a solid
    // stroke.
    a.strokeDashCount = sum <= 1e-6f ? 0 : count;
}

// Applies one generic attribute to the current level. A false result means the name is not a
// generic one, which lets ParseRoot go on to its own names.
bool SvgParser::ParseAttribute(const char* name, const char* value) {
    SvgAttributes& a = GetAttr();
    if (Is(name, "style")) {
        ParseStyle(value);
    } else if (Is(name, "display")) {
        // Other values do not switch visibility back on, so a child of a hidden group stays
        // hidden.
        if (Is(value, "none"))
            a.visible = false;
    } else if (Is(name, "fill")) {
        if (Is(value, "none")) {
            a.fillKind = 0;
        } else if (std::strncmp(value, "url(", 4) == 0) {
            // Stores the id from the url without looking it up, unlike clip-path below.
            a.fillKind = 2;
            a.fillGradient = ParseSvgUrl(value);
        } else {
            a.fillKind = 1;
            a.fillColor = ParseSvgColor(value);
        }
    } else if (Is(name, "opacity")) {
        a.opacity = ParseOpacity(value);
    } else if (Is(name, "fill-opacity")) {
        a.fillOpacity = ParseOpacity(value);
    } else if (Is(name, "stroke-opacity")) {
        a.strokeOpacity = ParseOpacity(value);
    } else if (Is(name, "stroke")) {
        if (Is(value, "none")) {
            a.strokeKind = 0;
        } else if (std::strncmp(value, "url(", 4) == 0) {
            a.strokeKind = 2;
            a.strokeGradient = ParseSvgUrl(value);
        } else {
            a.strokeKind = 1;
            a.strokeColor = ParseSvgColor(value);
        }
    } else if (Is(name, "stroke-width")) {
        a.strokeWidth = ParseLength(value);
    } else if (Is(name, "stroke-dasharray")) {
        ParseDashArray(value);
    } else if (Is(name, "stroke-dashoffset")) {
        a.strokeDashOffset = ParseLength(value);
    } else if (Is(name, "stroke-linecap")) {
        a.lineCap = Is(value, "round") ? 1 : Is(value, "square") ? 2 : 0;
    } else if (Is(name, "stroke-linejoin")) {
        a.lineJoin = Is(value, "round") ? 1 : Is(value, "bevel") ? 2 : 0;
    } else if (Is(name, "stroke-miterlimit")) {
        a.miterLimit = std::max(0.0f, float(SvgNumberValue(value)));
    } else if (Is(name, "clip-path")) {
        // Looked up at once, so the clip path must come earlier in the text than its use; an
        // unknown id means no clipping.
        const auto it = m_clipPathById.find(ParseSvgUrl(value));
        a.clipPath = it == m_clipPathById.end() ? -1 : it->second;
    } else if (Is(name, "fill-rule")) {
        a.fillRule = Is(value, "evenodd") ? 1 : 0;
    } else if (Is(name, "font-size")) {
        a.fontSize = ParseLength(value);
    } else if (Is(name, "font-family")) {
        a.fontFamily = SvgCopyLimited(value, 31);
    } else if (Is(name, "transform")) {
        // Combines with the matrix inherited from the parent level and does not replace it, so
        // nested groups add up.
        SvgPremultiply(a.transform, ParseSvgTransformList(value));
    } else if (Is(name, "stop-color")) {
        a.stopColor = ParseSvgColor(value);
    } else if (Is(name, "stop-opacity")) {
        a.stopOpacity = ParseOpacity(value);
    } else if (Is(name, "offset")) {
        // With a reference length of 1, a percentage becomes a fraction: 50% gives 0.5.
        a.stopOffset = ToPixels(ParseSvgCoordinate(value), 0, 1);
    } else if (Is(name, "id")) {
        a.id = SvgCopyLimited(value, 63);
    } else {
        return false;
    }
    return true;
}

// Splits a style value at semicolons and feeds each pair to ParseAttribute, so both notations
// share one set of rules. For "fill: red ; opacity:1" the calls are fill with "red" and opacity
// with "1". Later declarations overwrite earlier ones.
void SvgParser::ParseStyle(const char* s) {
    constexpr std::size_t kMaxPart = 511;
    while (*s) {
        while (IsSvgSpace(*s))
            ++s;
        const char* start = s;
        while (*s && *s != ';')
            ++s;
        const char* end = s;
        while (end > start && (end[-1] == ';' || IsSvgSpace(end[-1])))
            --end;
        // The name ends at the first colon; colons further inside the value are kept.
        const char* colon = start;
        while (colon < end && *colon != ':')
            ++colon;
        const char* nameEnd = colon;
        while (nameEnd > start && (nameEnd[-1] == ':' || IsSvgSpace(nameEnd[-1])))
            --nameEnd;
        const char* value = colon;
        while (value < end && (*value == ':' || IsSvgSpace(*value)))
            ++value;
        // The pieces lie inside a longer string without their own NUL, so they are copied, cut to
        // 511 bytes each. An empty piece gives an empty name, which ParseAttribute ignores.
        const std::string name(start, std::min<std::size_t>(nameEnd - start, kMaxPart));
        const std::string text(value, std::min<std::size_t>(end - value, kMaxPart));
        ParseAttribute(name.c_str(), text.c_str());
        if (*s)
            ++s;
    }
}

} // namespace qc::svg
