// Text runs (`text`, `tspan` and the characters between them) and embedded PNG pictures: read into
// shapes during the parse, drawn by the rasteriser's main loop.
#include <agg_conv_curve.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "formats/svg/SvgGlyphSource.h"
#include "formats/svg/SvgLimits.h"
#include "formats/svg/SvgParser.h"
#include "formats/svg/SvgRasterizer.h"
#include "formats/svg/SvgText.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Log.h"

namespace qc::svg {

namespace {

bool Is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// The lock guards only the pointer. GetSvgGlyphSource hands out a copy of it, so a drawing that
// already holds a source keeps it alive while another thread replaces it.
std::mutex g_glyphLock;
std::shared_ptr<ISvgGlyphSource> g_glyphSource;

// Stands in for a missing attribute list: the null name in its first slot ends ParseText's loop at
// once, so a run opened without an element keeps the default position.
const char* kNoAttributes[2] = {nullptr, nullptr};

// Gives 0 to 63 for an alphabet character and -1 for everything else, '=' and white space
// included, which is how DecodeBase64 finds its end.
int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

// A null source is allowed: DrawSvgText then logs a warning and draws no text.
void SetSvgGlyphSource(std::shared_ptr<ISvgGlyphSource> source) {
    std::lock_guard lock(g_glyphLock);
    g_glyphSource = std::move(source);
}

std::shared_ptr<ISvgGlyphSource> GetSvgGlyphSource() {
    std::lock_guard lock(g_glyphLock);
    return g_glyphSource;
}

// Six bits a character are shifted into group until four of them make 24. "QUJD" has the values
// 16, 20, 9 and 3, which give 0x414243, the bytes "ABC".
std::size_t DecodeBase64(std::uint8_t* destination, const char* text, std::size_t length) {
    std::size_t out = 0;
    std::uint32_t group = 0;
    int n = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int v = Base64Value(static_cast<unsigned char>(text[i]));
        if (v < 0)
            break;
        group = group << 6 | std::uint32_t(v);
        if (++n == 4) {
            destination[out++] = std::uint8_t(group >> 16);
            destination[out++] = std::uint8_t(group >> 8);
            destination[out++] = std::uint8_t(group);
            group = 0;
            n = 0;
        }
    }
    // A short group is shifted up as if zero characters followed, so that its bytes sit where a
    // full group has them: "REU" gives 0x11114, shifted 0x444500, written as 0x44 0x45. A single
    // leftover character holds only six bits, less than a byte, and is dropped.
    if (n >= 2) {
        group <<= 6 * (4 - n);
        destination[out++] = std::uint8_t(group >> 16);
        if (n == 3)
            destination[out++] = std::uint8_t(group >> 8);
    }
    return out;
}

void AppendSvgUtf8(std::u32string& text, const char* s, std::size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    const auto* end = p + length;
    // Each pass appends exactly one code, so the limit holds exactly. It is tested against the
    // whole string, and therefore covers everything appended to a shape over several calls.
    while (p < end && text.size() < kMaxSvgTextCharacters) {
        const unsigned c = *p;
        int extra;
        char32_t code;
        if (c < 0x80) {
            text.push_back(char32_t(c));
            ++p;
            continue;
        }
        // Starting at 0xC2 rules out overlong two-byte forms, which is why the later check looks
        // only at the longer ones. 0xC0, 0xC1, bytes from 0xF5 up and stray continuation bytes
        // each become one U+FFFD.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            text.push_back(U'\uFFFD');
            ++p;
            continue;
        }
        int got = 0;
        const unsigned char* q = p + 1;
        // Example: E2 82 AC starts as 2, becomes 0x82 and then 0x20AC, the euro sign. The loop
        // stops at the first byte that is no continuation, or at the end of the text.
        while (got < extra && q < end && (*q & 0xC0) == 0x80) {
            code = code << 6 | (*q & 0x3F);
            ++q;
            ++got;
        }
        const bool overlong = (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000);
        if (got < extra || overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            text.push_back(U'\uFFFD');
            // Reading resumes at the byte that broke the sequence, not after it, so C3 followed by
            // "c" gives U+FFFD and then "c". A complete but invalid sequence is skipped whole and
            // gives one U+FFFD.
            p = q;
            continue;
        }
        text.push_back(code);
        p = q;
    }
}

// Opens a shape for a text element or a run in it; the characters arrive later through Content or
// TextFallback. The current attributes are overwritten for a run, so a caller that still needs
// them has to push them first.
void SvgParser::ParseText(const char** attr, std::int32_t kind) {
    if (!attr)
        attr = kNoAttributes;
    // A run starts from the attributes saved for its text element, not from those of a run before
    // it; its own attributes are then read on top.
    if (kind == kSvgShapeTextRun)
        GetAttr() = m_textAttributes;
    GetAttr().textKind = kind;
    float x = -1, y = -1, rotate = 0;
    bool yGiven = false;
    std::uint8_t anchor = kSvgAnchorStart;
    for (int i = 0; attr[i]; i += 2) {
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (ParseAttribute(n, v))
            continue;
        if (Is(n, "x")) {
            x = ParseX(v);
        } else if (Is(n, "y")) {
            y = ParseY(v);
            yGiven = true;
        } else if (Is(n, "rotate")) {
            rotate = std::fabs(ToPixels(ParseSvgCoordinate(v), 0, m_viewWidth));
        } else if (Is(n, "text-anchor")) {
            if (Is(v, "middle"))
                anchor = kSvgAnchorMiddle;
            else if (Is(v, "end"))
                anchor = kSvgAnchorEnd;
        }
    }
    ResetPath();
    // The position travels as a path: DrawSvgText takes the first point of the shape's last path
    // as its start. Without a path the shape is not drawn.
    MoveTo(x, y);
    LineTo(x, y);
    AddPath(false);
    SvgShape* shape = AddShape();
    // Stored even when null, so that characters following a shape that could not be added are
    // dropped by AppendText and do not land in the run before.
    m_runShape = shape;
    if (shape) {
        shape->yGiven = yGiven;
        shape->anchor = anchor;
        shape->rotate = rotate;
    }
    // Saved after the attribute loop, so that later runs inherit what the text element itself
    // sets, such as its font size and fill.
    if (kind == kSvgShapeText) {
        m_textShape = shape;
        m_textAttributes = GetAttr();
    }
}

void SvgParser::AppendText(SvgShape* shape, const char* text, std::size_t length) {
    if (shape)
        AppendSvgUtf8(shape->text, text, length);
}

// Characters after a closed run need a shape of their own, because they go on at the pen position
// that run leaves. The push and pop keep ParseText's change of the current attributes from
// outlasting the call.
void SvgParser::NewRunAfterTspan() {
    PushAttr();
    ParseText(nullptr, kSvgShapeTextRun);
    PopAttr();
}

// The state picks the receiver: 1 is the text element's shape, 2 the latest run, and 20 opens a
// new run first. In other states the characters are ignored.
void SvgParser::Content(const char* text) {
    switch (m_textState) {
    case 1:
        AppendText(m_textShape, text, std::strlen(text));
        break;
    case 2:
        AppendText(m_runShape, text, std::strlen(text));
        break;
    case 20:
        NewRunAfterTspan();
        AppendText(m_runShape, text, std::strlen(text));
        break;
    default:
        break;
    }
}

// Fills the latest run only if it has received no characters so far. Non-empty content wins even
// when it is just white space; a CDATA section in the previous tag is used only when content is
// empty.
void SvgParser::TextFallback(const char* content, const char* previousTag) {
    SvgShape* shape = m_runShape;
    if (!shape || !shape->text.empty())
        return;
    shape->kind = kSvgShapeTextRun;
    if (*content) {
        AppendText(shape, content, std::strlen(content));
        return;
    }
    const char* cdata = std::strstr(previousTag, "![CDATA[");
    if (!cdata)
        return;
    // Skips the eight characters of "![CDATA[". Without a closing "]]" the rest of the tag is
    // taken.
    cdata += 8;
    const char* end = std::strstr(cdata, "]]");
    AppendText(shape, cdata, end ? std::size_t(end - cdata) : std::strlen(cdata));
}

void SvgParser::ParseImage(const char** attr) {
    int width = 0, height = 0;
    SvgTransform own = kSvgIdentity;
    const char* href = nullptr;
    for (int i = 0; attr[i]; i += 2) {
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (Is(n, "width")) {
            const float w = ToPixels(ParseSvgCoordinate(v), 0, 0);
            // The clamp comes before the cast because converting a float outside the range of int
            // is undefined; NaN and infinity become 0. A side of 0 gives a zero scale, which
            // DrawSvgEmbeddedImage refuses to draw.
            width = std::isfinite(w) ? int(std::clamp(w, -1e9f, 1e9f)) : 0;
        } else if (Is(n, "height")) {
            const float h = ToPixels(ParseSvgCoordinate(v), 0, 0);
            height = std::isfinite(h) ? int(std::clamp(h, -1e9f, 1e9f)) : 0;
        } else if (Is(n, "transform")) {
            own = ParseSvgTransformList(v);
        } else if (Is(n, "xlink:href")) {
            href = v;
        }
    }
    static constexpr char kPrefix[] = "data:image/png;base64,";
    if (!href || std::strncmp(href, kPrefix, sizeof kPrefix - 1) != 0)
        return;
    // Shapes and clip shapes share one limit, and it is tested before the costly decoding.
    if (m_image->shapes.size() + m_image->clipShapes.size() >= kMaxSvgShapes)
        return;
    const char* data = href + sizeof kPrefix - 1;
    const std::size_t length = std::strlen(data);
    // Room for a last group without padding too.
    std::vector<std::uint8_t> bytes((length + 3) / 4 * 3 + 64);
    const std::size_t n = DecodeBase64(bytes.data(), data, length);
    imgkit::Picture picture;
    // The allowance is for all pictures of the document together: each decoded one reduces what is
    // left for the next, and one that fails to decode costs nothing.
    const std::int64_t budget = kMaxSvgEmbeddedPixels - m_embeddedPixels;
    if (budget <= 0 ||
        !imgkit::Decode(bytes.data(), n, imgkit::kFormatPng, picture, nullptr, budget) ||
        picture.width <= 0 || picture.height <= 0)
        return;
    m_embeddedPixels += std::int64_t(picture.width) * picture.height;
    SvgEmbeddedImage image;
    image.width = picture.width;
    image.height = picture.height;
    image.bytesPerPixel = 4;
    image.pitch = picture.width * 4;
    image.pixels = std::move(picture.bgra);
    // Picture pixels are scaled into the element's box first, then placed by the element's own
    // transform and the root's, so that a translation is not scaled with the picture.
    SvgTransform t =
        SvgScaling(float(width) / float(image.width), float(height) / float(image.height));
    // A 64-pixel picture with width 32 and translate(8 4) gets scale 0.5 and keeps the offset 8,
    // 4; multiplying in the other order would halve it to 4, 2.
    SvgMultiply(t, own);
    SvgMultiply(t, m_attributes[0].transform);
    const std::int32_t index = std::int32_t(m_image->images.size());
    m_image->images.push_back(std::move(image));
    auto shape = std::make_unique<SvgShape>();
    // The picture's index is coded in the kind: picture 0 is -2, picture 1 is -3, and so on.
    // DrawSvgEmbeddedImage reverses this, so both formulas must change together.
    shape->kind = -(index + 2);
    shape->transform = t;
    shape->visible = false;
    m_image->shapes.push_back(std::move(shape));
}

namespace {

// Outlines of one call, so the anchor pass and the drawing pass ask the face once per code.
class GlyphCache {
public:
    // The face is borrowed and has to outlive the cache.
    explicit GlyphCache(ISvgFace* face) : m_face(face) {}
    // Returns null for a code the face lacks and remembers that answer too. The pointer stays
    // valid while further glyphs are added, since an unordered_map does not move its elements when
    // it grows.
    const SvgGlyphOutline* Get(char32_t code) {
        auto it = m_glyphs.find(code);
        if (it == m_glyphs.end()) {
            SvgGlyphOutline outline;
            const bool found = m_face && m_face->GetGlyph(code, outline);
            if (!found)
                outline.Clear();
            it = m_glyphs.emplace(code, std::make_pair(found, std::move(outline))).first;
        }
        return it->second.first ? &it->second.second : nullptr;
    }

private:
    ISvgFace* m_face;
    std::unordered_map<char32_t, std::pair<bool, SvgGlyphOutline>> m_glyphs;
};

// Shifts the outline to the origin ox, oy, turns it into an AGG path and blends its coverage into
// the picture in the given 0xAARRGGBB colour. Each op checks that its coordinates are there; if
// they run out, the glyph is given up before a pixel is touched.
void DrawGlyph(SvgRasterizer& r, const SvgGlyphOutline& glyph, double ox, double oy,
               std::uint32_t color) {
    agg::path_storage path;
    std::size_t k = 0;
    const std::vector<float>& c = glyph.coords;
    auto pt = [&](std::size_t i, double& x, double& y) {
        x = ox + c[i];
        y = oy + c[i + 1];
    };
    for (std::uint8_t op : glyph.ops) {
        double x1, y1, x2, y2, x3, y3;
        switch (op) {
        case SvgGlyphOutline::kMoveTo:
            if (k + 2 > c.size())
                return;
            pt(k, x1, y1);
            path.move_to(x1, y1);
            k += 2;
            break;
        case SvgGlyphOutline::kLineTo:
            if (k + 2 > c.size())
                return;
            pt(k, x1, y1);
            path.line_to(x1, y1);
            k += 2;
            break;
        case SvgGlyphOutline::kConicTo:
            if (k + 4 > c.size())
                return;
            pt(k, x1, y1);
            pt(k + 2, x2, y2);
            path.curve3(x1, y1, x2, y2);
            k += 4;
            break;
        case SvgGlyphOutline::kCubicTo:
            if (k + 6 > c.size())
                return;
            pt(k, x1, y1);
            pt(k + 2, x2, y2);
            pt(k + 4, x3, y3);
            path.curve4(x1, y1, x2, y2, x3, y3);
            k += 6;
            break;
        default:
            path.close_polygon();
            break;
        }
    }
    // The rasterizer takes straight edges only, so the curves are flattened on the way in.
    agg::conv_curve<agg::path_storage> curve(path);
    agg::rasterizer_scanline_aa<> ras;
    ras.clip_box(0, 0, r.width, r.height);
    ras.add_path(curve);
    if (!ras.rewind_scanlines())
        return;
    agg::scanline_u8 sl;
    sl.reset(ras.min_x(), ras.max_x());
    const int ca = int(color >> 24);
    const int cr = int((color >> 16) & 0xFF), cg = int((color >> 8) & 0xFF), cb = int(color & 0xFF);
    while (ras.sweep_scanline(sl)) {
        const int y = sl.y();
        // The clip box reaches to width and height, while the last pixel is one less, hence the
        // tests here and on x below.
        if (y < 0 || y >= r.height)
            continue;
        std::uint8_t* row = r.Row(y);
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n; --n, ++span) {
            for (int i = 0; i < span->len; ++i) {
                const int x = span->x + i;
                if (x < 0 || x >= r.width)
                    continue;
                // The + 1 lets full coverage keep the colour's alpha exactly: 256 × 255 >> 8 is
                // 255, whereas 255 × 255 >> 8 would be 254 and miss the opaque branch.
                const int alpha = ((int(span->covers[i]) + 1) * ca) >> 8;
                std::uint8_t* p = row + x * 4;
                if (alpha == 255) {
                    p[0] = std::uint8_t(cb);
                    p[1] = std::uint8_t(cg);
                    p[2] = std::uint8_t(cr);
                    p[3] = 255;
                    continue;
                }
                // Colour moves towards the glyph's by alpha / 256. On a cleared pixel, alpha 128
                // turns channel 255 into 127, so the stored colour is already scaled by its alpha.
                p[0] = std::uint8_t((alpha * (cb - p[0]) + p[0] * 256) >> 8);
                p[1] = std::uint8_t((alpha * (cg - p[1]) + p[1] * 256) >> 8);
                p[2] = std::uint8_t((alpha * (cr - p[2]) + p[2] * 256) >> 8);
                // The product is rounded up before it is subtracted, so an opaque pixel stays at
                // 255: with alpha 128 over 255, (32640 + 255) >> 8 is 128 and 128 + 255 - 128 is
                // 255.
                p[3] = std::uint8_t(alpha + p[3] - ((p[3] * alpha + 255) >> 8));
            }
        }
    }
}

} // namespace

// Draws one run from left to right and leaves the pen at its end for the next one, so shapes have
// to be drawn in document order. An early return leaves the pen as it was. A shape with no
// characters still moves it, which is how a run directly inside a text element finds the element's
// position.
void DrawSvgText(SvgRasterizer& r, const SvgShape& shape, float offsetX, float offsetY) {
    if (shape.paths.empty() || shape.paths.back().points.size() < 2)
        return;
    const std::shared_ptr<ISvgGlyphSource> source = GetSvgGlyphSource();
    if (!source) {
        if (!r.noGlyphSourceLogged)
            QC_LOG_WARNING("No glyph source: SVG text is not drawn");
        r.noGlyphSourceLogged = true;
        return;
    }
    const float size = std::trunc(shape.fontSize);
    // Written as a negation so that NaN is refused as well.
    if (!(size >= 1) || size > float(kMaxSvgRasterSide))
        return;
    const std::string family = shape.fontFamily.empty() ? "Times New Roman" : shape.fontFamily;
    std::unique_ptr<ISvgFace> face = source->OpenFace(family, 400, false, int(size));
    if (!face)
        return;
    GlyphCache glyphs(face.get());
    // The position is the first point of the shape's (single) path.
    const std::vector<float>& pts = shape.paths.back().points;
    double x = double(pts[0]) + offsetX, y = double(pts[1]) + offsetY;
    // The pen was stored with the offset already added, so the offset must not be applied again
    // here.
    if (!shape.yGiven) {
        x = r.penX;
        y = r.penY;
    }
    // The start is moved back by the run's own width: two glyphs of advance 14 at x 100 start at
    // 72 for the end anchor and at 86 for the middle one.
    if (shape.anchor != kSvgAnchorStart) {
        double sum = 0;
        for (char32_t code : shape.text)
            if (const SvgGlyphOutline* g = glyphs.Get(code))
                sum += g->advance;
        x -= shape.anchor == kSvgAnchorMiddle ? sum / 2 : sum;
    }
    constexpr double kFar = 1e9;
    if (!(std::fabs(x) < kFar && std::fabs(y) < kFar))
        return;
    const std::uint32_t color = shape.fill.color;
    const double baseline = std::round(y);
    // Only the drawing position is rounded, while x keeps its fraction: advances of 10.4 from 0
    // draw at 0, 10 and 21, so rounding errors do not add up. A code without a glyph takes no
    // room.
    for (char32_t code : shape.text) {
        const SvgGlyphOutline* g = glyphs.Get(code);
        if (!g)
            continue;
        if (x > -kFar && x < kFar)
            DrawGlyph(r, *g, std::round(x), baseline, color);
        x += g->advance;
    }
    r.penX = x;
    r.penY = y;
}

// Walks over the target pixels, maps each centre back into the picture and mixes the four nearest
// picture pixels. Doing it in this direction leaves no gaps when the picture is enlarged.
void DrawSvgEmbeddedImage(SvgRasterizer& r, const SvgImage& image, const SvgShape& shape,
                          float offsetX, float offsetY) {
    const std::int32_t index = -shape.kind - 2;
    if (index < 0 || std::size_t(index) >= image.images.size())
        return;
    const SvgEmbeddedImage& pic = image.images[std::size_t(index)];
    if (pic.bytesPerPixel != 4 || pic.width <= 0 || pic.height <= 0)
        return;
    const double a = shape.transform[0], d = shape.transform[3];
    const double e = double(shape.transform[4]) + offsetX;
    const double f = double(shape.transform[5]) + offsetY;
    // Both scales are divisors below, so values near zero are refused, among them those of an
    // element with no width or height.
    if (!(std::fabs(a) > 1e-9 && std::fabs(d) > 1e-9) || !std::isfinite(a) || !std::isfinite(d) ||
        !std::isfinite(e) || !std::isfinite(f))
        return;
    const std::int64_t pw = pic.width, ph = pic.height;
    // Neighbours outside the picture count as transparent black, so the mixing can reach one pixel
    // past each edge without reading out of bounds.
    auto sample = [&](std::int64_t px, std::int64_t py, int channel) -> int {
        if (px < 0 || py < 0 || px >= pw || py >= ph)
            return 0;
        return pic.pixels[std::size_t(py * pic.pitch + px * 4 + channel)];
    };
    for (std::int32_t y = 0; y < r.height; ++y) {
        // Positions are in 1/256 of a picture pixel. At scale 0.5 and offset 0, row 0 maps to (0.5
        // / 0.5 - 0.5) × 256 = 128, halfway between picture rows 0 and 1. The range test below
        // also keeps the conversion to an integer in bounds.
        const double syf = ((y + 0.5 - f) / d - 0.5) * 256.0;
        if (!(syf > -256.0 && syf < double(ph) * 256.0))
            continue;
        const std::int64_t sy = std::int64_t(std::floor(syf));
        const std::int64_t iy = sy >> 8;
        const int fy = int(sy & 255);
        std::uint8_t* row = r.Row(y);
        for (std::int32_t x = 0; x < r.width; ++x) {
            const double sxf = ((x + 0.5 - e) / a - 0.5) * 256.0;
            if (!(sxf > -256.0 && sxf < double(pw) * 256.0))
                continue;
            const std::int64_t sx = std::int64_t(std::floor(sxf));
            const std::int64_t ix = sx >> 8;
            const int fx = int(sx & 255);
            int s[4];
            for (int ch = 0; ch < 4; ++ch) {
                // The four weights add up to 65536, so the sum is at most 255 × 65536, which fits
                // an int, and the shift by 16 returns equal neighbours unchanged.
                const int v = sample(ix, iy, ch) * (256 - fx) * (256 - fy) +
                              sample(ix + 1, iy, ch) * fx * (256 - fy) +
                              sample(ix, iy + 1, ch) * (256 - fx) * fy +
                              sample(ix + 1, iy + 1, ch) * fx * fy;
                s[ch] = v >> 16;
            }
            const int alpha = s[3];
            if (alpha == 0)
                continue;
            std::uint8_t* p = row + x * 4;
            if (alpha == 255) {
                p[0] = std::uint8_t(s[0]);
                p[1] = std::uint8_t(s[1]);
                p[2] = std::uint8_t(s[2]);
                p[3] = 255;
                continue;
            }
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = std::uint8_t((alpha * (s[ch] - p[ch]) + p[ch] * 256) >> 8);
            p[3] = std::uint8_t(p[3] + alpha - ((alpha * p[3] + 255) >> 8));
        }
    }
}

} // namespace qc::svg
