/*
 * Turns a UTF-8 string into placed glyphs, lines and bars, and then draws these or hands them out
 * as contours. Layout strips the hotkey marks, cuts the text to a bounded length, lets Pango break
 * and shape it, converts the lines to pixels and finally moves them into the box. Byte offsets in
 * the result refer to that stripped and cut text, not to the caller's string. Drawing needs no
 * Pango objects: it reopens each font by the file and face index stored in the layout and looks
 * glyphs up by index in a per-thread cache. Filling and path export share that walk, so they get
 * the same contours.
 */
#include "platform/text/StringLayout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <agg_conv_curve.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_gray.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangofc-font.h>
#include <pango/pangoft2.h>

#include "platform/text/FreeTypeFace.h"
#include "platform/text/GlyphCache.h"
#include "platform/text/GlyphEngine.h"

namespace text {
namespace {

// The release function is a template argument, so the deleter has no state and the pointer stays
// as small as a raw one.
template <class T, void (*Free)(T*)> struct GDeleter {
    void operator()(T* p) const {
        if (p)
            Free(p);
    }
};
// Takes void* like g_object_unref itself; a PangoLayout* converts to it when the unique_ptr calls
// the deleter.
void UnrefObject(void* p) {
    g_object_unref(p);
}
using LayoutPtr = std::unique_ptr<PangoLayout, GDeleter<void, UnrefObject>>;
using DescriptionPtr = std::unique_ptr<PangoFontDescription,
                                       GDeleter<PangoFontDescription, pango_font_description_free>>;
using IterPtr = std::unique_ptr<PangoLayoutIter, GDeleter<PangoLayoutIter, pango_layout_iter_free>>;

// Each thread's font map, context and FreeType library.
struct ThreadText {
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    FreeTypeLibrary library;
    ThreadText() {
        fontMap = pango_ft2_font_map_new();
        context = pango_font_map_create_context(fontMap);
    }
    // The context was made from the map and goes first. The FreeType library is a member, so it is
    // destroyed after this body has run.
    ~ThreadText() {
        g_object_unref(context);
        g_object_unref(fontMap);
    }
};

// Each thread's state, made anew when fontconfig's configuration changed (fonts installed for
// the process, another configuration file), so Pango sees the same fonts as the resolver.
ThreadText& Thread() {
    // The returned reference lasts until a later call on the same thread finds another
    // configuration and rebuilds the state, so it should not be kept between layouts.
    thread_local std::unique_ptr<ThreadText> state;
    thread_local FcConfig* config = nullptr;
    FcConfig* current = FcConfigGetCurrent();
    if (!state || current != config) {
        state.reset();
        state = std::make_unique<ThreadText>();
        config = current;
    }
    return *state;
}

// Pango measures in integers of 1/PANGO_SCALE pixel here. Being a double, this makes the division
// in ToPixels keep the fraction: with a scale of 1024, 1536 units give 1.5 pixels.
constexpr double kScale = PANGO_SCALE;

double ToPixels(int pangoUnits) {
    return pangoUnits / kScale;
}

// "&x" shows x (underlined with kHotkeyShow), "&&" one "&"; a last lone "&" stays.
std::string ApplyHotkeyPrefix(std::string_view text, int mode, int* underlined) {
    *underlined = -1;
    // Any other mode keeps each "&" as it is and reports no underline (-1).
    if (mode != kHotkeyShow && mode != kHotkeyHide)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            // The offset is taken before the character is appended, so it points at that character
            // in the output. Only the first mark counts: with kHotkeyShow "A&b && &c" becomes "Ab
            // & c" with offset 1, and the "c" gets no underline.
            if (text[i] != '&' && mode == kHotkeyShow && *underlined < 0)
                *underlined = int(out.size());
        }
        out += text[i];
    }
    return out;
}

// Line breaking reshapes the rest of a paragraph for each line it makes, so a paragraph costs about
// its length times its lines (one word of 100,000 characters wrapped in a box took 42 s), and each
// paragraph starts with a count of the characters left in the text (100,000 short lines took
// minutes). A layout hands Pango at most kMaxLayoutBytes, paragraphs within a work of
// kMaxLayoutWork (characters times lines, counted as if each line held the fewest characters a line
// can, and a 64th of the bytes left at each paragraph), and, in a box that clips its lines from the
// top, no paragraph below the lines the box can show.
constexpr std::size_t kMaxLayoutBytes = std::size_t(64) << 10;
constexpr double kMaxLayoutWork = double(1 << 24);

// The bytes of text to lay out: a prefix of the text, ending on a character boundary.
std::size_t LaidOutBytes(std::string_view text, const StringBox& box, const StringFormat& format,
                         double em, bool wraps) {
    constexpr double kUnbounded = 1e300;
    // Keeps the divisions by em below from blowing up on a tiny or zero size.
    em = std::max(em, 1.0);
    // A line is at least half an em high; a glyph is at most two ems wide and at least a tenth.
    const bool topClipped = box.height > 0 && !(format.flags & kFormatNoClip) &&
                            format.lineAlignment == kStringNear &&
                            !(format.flags & kFormatVertical);
    // The cut by height is limited to text aligned to the top, because centred or far text is
    // placed by its total height and dropping lower lines would move the visible ones. A box 100
    // high with an em of 20 gives floor(100 / 10) + 2 = 12 lines.
    const double visibleLines = topClipped ? std::floor(box.height / (0.5 * em)) + 2 : kUnbounded;
    // The two estimates err in opposite directions. For a width of 200 and an em of 20, fewest is
    // 5 characters a line, which overstates the cost, and most is 102, which understates the
    // height, so no visible text is cut by the height limit. Without wrapping both are unbounded
    // and each paragraph counts as one line.
    const double fewest = wraps ? std::max(1.0, std::floor(box.width / (2 * em))) : kUnbounded;
    const double most = wraps ? std::floor(box.width / (0.1 * em)) + 2 : kUnbounded;
    const std::size_t end = std::min(text.size(), kMaxLayoutBytes);
    // Lengths are in bytes: at least the characters, at most four times them.
    double work = 0, linesAtLeast = 0;
    std::size_t cut = end;
    for (std::size_t start = 0; start < end;) {
        // The search runs over the whole text, so a break found beyond the byte limit is pulled
        // back to the limit.
        std::size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos || stop > end)
            stop = end;
        const double length = double(stop - start);
        // An empty paragraph still counts as one line, here and in the lower estimate.
        const double paragraphLines = std::max(1.0, std::ceil(length / fewest));
        const double paragraphLinesAtLeast = std::max(1.0, std::ceil(length / 4 / most));
        // Charged before the paragraph itself, since the count of remaining text is paid however
        // short the paragraph is.
        work += double(end - start) / 64;
        if (work + length * paragraphLines > kMaxLayoutWork) {
            // The part of the paragraph whose work fits: x (x / fewest + 1) <= what is left.
            const double left = std::max(0.0, kMaxLayoutWork - work);
            // The positive root of x * x / fewest + x = left; with unbounded lines the cost is
            // just x. For a single word of 65536 bytes and fewest 5, the work left is 16777216 -
            // 1024 = 16776192, and the root is about 9156 bytes.
            const double fits =
                fewest >= kUnbounded ? left : fewest * (std::sqrt(1 + 4 * left / fewest) - 1) / 2;
            cut = start + std::size_t(std::max(0.0, std::min(length, std::floor(fits))));
            break;
        }
        if (linesAtLeast + paragraphLinesAtLeast >= visibleLines) {
            // The paragraph reaches past the box: only what its visible lines can hold.
            const double room = (visibleLines - linesAtLeast) * most * 4;
            // Every remaining line at its fullest, at four bytes a character: 12 lines of 102
            // characters allow 4896 bytes. Later paragraphs lie below the box, so the loop can end
            // here.
            cut = start + std::size_t(std::min(length, room));
            break;
        }
        work += length * paragraphLines;
        linesAtLeast += paragraphLinesAtLeast;
        start = stop + 1;
    }
    cut = std::min(cut, end);
    // Bytes of the form 10xxxxxx continue a UTF-8 character. A cut inside one moves back to its
    // first byte, which drops the whole character; a cut at the end of the text needs no check and
    // reads nothing.
    while (cut > 0 && cut < text.size() && (std::uint8_t(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// A weight of 0 is GDI's "don't care" and becomes normal; other positive values are limited to 100
// to 1000, so 1 becomes 100.
PangoWeight WeightOf(LONG weight) {
    if (weight <= 0)
        return PANGO_WEIGHT_NORMAL;
    return PangoWeight(std::clamp<LONG>(weight, 100, 1000));
}

} // namespace

StringLayout::StringLayout() = default;
StringLayout::~StringLayout() = default;
StringLayout::StringLayout(StringLayout&&) noexcept = default;
StringLayout& StringLayout::operator=(StringLayout&&) noexcept = default;

// Pango's results are first collected relative to the layout's own origin and moved into the box
// only when the total height and the number of lines to keep are known. The object is reset before
// the text is read, so the text must not be a view of this object's own Text(). When no font
// resolves, only the box has been stored.
bool StringLayout::Layout(const LOGFONTW& font, std::string_view text, const StringBox& box,
                          const StringFormat& format) {
    *this = StringLayout();
    m_box = box;
    ThreadText& state = Thread();
    auto resolved = FontResolver::Resolve(font, state.library);
    if (!resolved)
        return false;
    // Pango is given this resolved family in place of lfFaceName, so a substitution made by the
    // resolver carries over to line breaking.
    m_family = resolved->instance.match.family;

    int hotkey = -1;
    // The hotkey offset refers to the stripped text. If the cut below removes that character, no
    // glyph matches the offset later and no bar is drawn.
    m_text = ApplyHotkeyPrefix(text, format.hotkeyPrefix, &hotkey);
    const bool rtl = format.flags & kFormatRightToLeft;
    const bool wrapWidth = box.width > 0;
    const bool wrapHeight = box.height > 0;
    const bool noWrap = format.flags & kFormatNoWrap;
    const int trimming = format.trimming;
    // Relies on the three ellipsis values being consecutive, 3 to 5.
    const bool ellipsis = trimming >= kTrimEllipsisCharacter && trimming <= kTrimEllipsisPath;
    // The wrapping argument must stay the same condition as the one that gives Pango a width
    // below, or the work would be estimated for the wrong line lengths. An ellipsis needs the
    // width even when wrapping is off.
    m_text.resize(LaidOutBytes(m_text, box, format, resolved->instance.emPixels,
                               wrapWidth && (!noWrap || ellipsis)));

    // The context is shared by all layouts of the thread, so the direction is set on each call.
    // With automatic direction off, the flag decides it and not the first strong character of a
    // paragraph.
    pango_context_set_base_dir(state.context, rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    LayoutPtr layout(pango_layout_new(state.context));
    pango_layout_set_auto_dir(layout.get(), FALSE);
    DescriptionPtr description(pango_font_description_new());
    pango_font_description_set_family(description.get(), m_family.c_str());
    pango_font_description_set_weight(description.get(), WeightOf(font.lfWeight));
    pango_font_description_set_style(description.get(),
                                     font.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is in device units, so no conversion from points by resolution takes place.
    pango_font_description_set_absolute_size(description.get(),
                                             resolved->instance.emPixels * kScale);
    pango_layout_set_font_description(layout.get(), description.get());
    pango_layout_set_text(layout.get(), m_text.data(), int(m_text.size()));

    // Without a width Pango breaks only at paragraph ends. Alignment is not passed to Pango in
    // either case; it is worked out below from the line widths.
    if (wrapWidth && (!noWrap || ellipsis)) {
        pango_layout_set_width(layout.get(), int(std::lround(box.width * kScale)));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    // Path trimming elides the middle so that both ends stay readable; the character and word
    // variants both elide at the end. A negative height counts lines per paragraph, a positive one
    // is in Pango units.
    if (wrapWidth && ellipsis) {
        pango_layout_set_ellipsize(layout.get(), trimming == kTrimEllipsisPath
                                                     ? PANGO_ELLIPSIZE_MIDDLE
                                                     : PANGO_ELLIPSIZE_END);
        // Without wrapping each paragraph is one line; with it the last line that fits ends the
        // text.
        pango_layout_set_height(layout.get(),
                                noWrap || !wrapHeight ? -1 : int(std::lround(box.height * kScale)));
    }

    // Decoration metrics of the primary font.
    PangoFontMetrics* metrics =
        pango_context_get_metrics(state.context, description.get(), nullptr);
    // Pango gives both positions as heights above the baseline, so an underline is usually
    // negative. Subtracting from the baseline suits y growing downwards: baseline 40 and position
    // -3 put the bar at 43.
    const double underlinePos = ToPixels(pango_font_metrics_get_underline_position(metrics));
    const double underlineThick =
        std::max(1.0, ToPixels(pango_font_metrics_get_underline_thickness(metrics)));
    const double strikePos = ToPixels(pango_font_metrics_get_strikethrough_position(metrics));
    const double strikeThick =
        std::max(1.0, ToPixels(pango_font_metrics_get_strikethrough_thickness(metrics)));
    pango_font_metrics_unref(metrics);

    // Lines in pango units first, then placed.
    std::map<PangoFont*, int> fontIndex;
    // Runs parallel to m_glyphs while the lines are read, so both must be appended together.
    std::vector<int> glyphLine; // the line of each glyph
    double totalHeight = 0;
    IterPtr iter(pango_layout_get_iter(layout.get()));
    // The body runs before the first test because Pango gives even an empty text one line, which
    // supplies a height and a baseline.
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter.get());
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
        PangoRectangle lineLogical;
        pango_layout_line_get_extents(line, nullptr, &lineLogical);
        LaidLine laid;
        laid.start = line->start_index;
        laid.length = line->length;
        laid.top = ToPixels(logical.y);
        laid.height = ToPixels(logical.height);
        laid.baseline = ToPixels(pango_layout_iter_get_baseline(iter.get()));
        laid.width = ToPixels(lineLogical.width);
        const bool layoutEllipsized = pango_layout_is_ellipsized(layout.get());
        // Glyphs run by run in visual order, x from the line's left edge; the characters shown
        // are collected cluster by cluster, with U+2026 for the glyph Pango put in place of
        // elided text.
        double cursor = -ToPixels(lineLogical.x);
        // Marks where this line's glyphs start, for the trailing-space pass below.
        const size_t firstGlyph = m_glyphs.size();
        for (GSList* run = line->runs; run; run = run->next) {
            auto* item = static_cast<PangoGlyphItem*>(run->data);
            PangoFont* runFont = item->item->analysis.font;
            // emplace leaves an existing entry alone, so a font used by several runs is recorded
            // once and it->second is its index either way.
            auto [it, added] = fontIndex.emplace(runFont, int(m_fonts.size()));
            if (added) {
                LaidFont laidFont;
                FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(runFont));
                FcChar8* file = nullptr;
                int index = 0;
                // Fontconfig's getters leave the variable untouched when the property is absent,
                // so the resolved size and face index 0 serve as defaults.
                double pixels = resolved->instance.emPixels;
                if (pattern) {
                    if (FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch && file)
                        laidFont.file = reinterpret_cast<const char*>(file);
                    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
                    FcPatternGetDouble(pattern, FC_PIXEL_SIZE, 0, &pixels);
                }
                laidFont.faceIndex = index;
                laidFont.emPixels = pixels;
                m_fonts.push_back(std::move(laidFont));
            }
            const PangoGlyphString* glyphs = item->glyphs;
            const int itemStart = item->item->offset;
            const int itemEnd = itemStart + item->item->length;
            // Looked up per run, since a fallback font has its own index for U+2026. Zero switches
            // the ellipsis test off.
            const PangoGlyph ellipsisGlyph =
                layoutEllipsized ? pango_fc_font_get_glyph(PANGO_FC_FONT(runFont), 0x2026) : 0;
            int lastCluster = -1;
            bool elided = false;
            for (int g = 0; g < glyphs->num_glyphs; ++g) {
                const PangoGlyphInfo& info = glyphs->glyphs[g];
                LaidGlyph laidGlyph;
                laidGlyph.glyph = info.glyph;
                laidGlyph.font = it->second;
                // The offset shifts this glyph alone; only the advance moves the cursor. A mark
                // with advance 0 and offset -5 is drawn 5 pixels back and the next glyph is
                // unaffected.
                laidGlyph.x = cursor + ToPixels(info.geometry.x_offset);
                laidGlyph.y = ToPixels(info.geometry.y_offset); // from the baseline for now
                laidGlyph.advance = ToPixels(info.geometry.width);
                laidGlyph.byteIndex = itemStart + glyphs->log_clusters[g];
                cursor += laidGlyph.advance;
                // Empty glyphs and those the font lacks are not stored, but the cursor has already
                // moved and their characters still go into the line's text.
                if (!(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) && info.glyph != PANGO_GLYPH_EMPTY) {
                    m_glyphs.push_back(laidGlyph);
                    glyphLine.push_back(int(m_lines.size()));
                }
                // A cluster drawn with several glyphs adds its characters once. After an ellipsis
                // the rest of the run adds nothing.
                if (elided || laidGlyph.byteIndex == lastCluster)
                    continue;
                lastCluster = laidGlyph.byteIndex;
                // The cluster ends where the next different one starts, or at the end of the item.
                // In a right-to-left run the offsets descend: for 4, 2, 0 over six bytes the first
                // two pieces come out empty and the last takes all six bytes, in logical order.
                int next = itemEnd;
                for (int k = g + 1; k < glyphs->num_glyphs; ++k)
                    if (itemStart + glyphs->log_clusters[k] != laidGlyph.byteIndex) {
                        next = itemStart + glyphs->log_clusters[k];
                        break;
                    }
                const std::string_view cluster(m_text.data() + lastCluster,
                                               size_t(std::max(0, next - lastCluster)));
                // A U+2026 written in the text itself has the same glyph, so the cluster's own
                // characters tell it from the one Pango inserted.
                if (ellipsisGlyph && info.glyph == ellipsisGlyph && cluster != "\u2026") {
                    laid.text += "\u2026";
                    elided = laid.ellipsized = true;
                    continue;
                }
                laid.text += cluster;
            }
        }
        // Trailing spaces take no width unless the format measures them.
        if (!(format.flags & kFormatMeasureTrailingSpaces)) {
            // Finds the range from the first trailing space to the line break and subtracts the
            // advances of its glyphs. For "ab" and two spaces the range is bytes 2 to 4. The
            // glyphs are matched by byte offset, as in right-to-left text they need not be the
            // last ones.
            int end = laid.start + laid.length;
            while (end > laid.start &&
                   (m_text[size_t(end - 1)] == '\n' || m_text[size_t(end - 1)] == '\r'))
                --end;
            int spaces = end;
            while (spaces > laid.start &&
                   (m_text[size_t(spaces - 1)] == ' ' || m_text[size_t(spaces - 1)] == '\t'))
                --spaces;
            for (size_t g = firstGlyph; g < m_glyphs.size(); ++g)
                if (m_glyphs[g].byteIndex >= spaces && m_glyphs[g].byteIndex < end)
                    laid.width -= m_glyphs[g].advance;
            laid.width = std::max(0.0, laid.width);
        }
        // A line's own break characters are not shown.
        while (!laid.text.empty() && (laid.text.back() == '\n' || laid.text.back() == '\r'))
            laid.text.pop_back();
        m_lines.push_back(std::move(laid));
        // Overwritten for each line, so the bottom of the last line remains.
        totalHeight = ToPixels(logical.y + logical.height);
    } while (pango_layout_iter_next_line(iter.get()));

    // Lines that do not fit whole are dropped under the line limit.
    size_t shown = m_lines.size();
    if (wrapHeight && (format.flags & kFormatLineLimit)) {
        shown = 0;
        while (shown < m_lines.size() &&
               m_lines[shown].top + m_lines[shown].height <= box.height + 1e-6)
            ++shown;
        if (shown < m_lines.size())
            totalHeight = shown ? m_lines[shown - 1].top + m_lines[shown - 1].height : 0;
    }

    // Placing: near is the left edge, or the right one for right-to-left text.
    int alignment = format.alignment;
    if (rtl && alignment != kStringCenter)
        alignment = alignment == kStringFar ? kStringNear : kStringFar;
    const double boxWidth = wrapWidth ? box.width : 0;
    const double boxHeight = wrapHeight ? box.height : 0;
    // Text taller than its box may start above it: centring a height of 80 in 50 gives an offset
    // of -15.
    double y0 = box.y;
    if (format.lineAlignment == kStringCenter)
        y0 += (boxHeight - totalHeight) / 2;
    else if (format.lineAlignment == kStringFar)
        y0 += boxHeight - totalHeight;
    double left = 1e300, right = -1e300;
    for (LaidLine& line : m_lines) {
        double x = box.x;
        if (alignment == kStringCenter)
            x += (boxWidth - line.width) / 2;
        else if (alignment == kStringFar)
            x += boxWidth - line.width;
        line.x = x;
        line.top += y0;
        line.baseline += y0;
        left = std::min(left, x);
        right = std::max(right, x + line.width);
    }
    // Comes after the lines are placed, because glyphs take their final position from the line's x
    // and baseline.
    std::vector<LaidGlyph> kept;
    kept.reserve(m_glyphs.size());
    for (size_t g = 0; g < m_glyphs.size(); ++g) {
        if (size_t(glyphLine[g]) >= shown)
            continue;
        LaidGlyph glyph = m_glyphs[g];
        const LaidLine& line = m_lines[size_t(glyphLine[g])];
        glyph.x += line.x;
        glyph.y += line.baseline;
        kept.push_back(glyph);
    }
    // From here on glyphLine no longer matches m_glyphs and must not be used with it.
    m_glyphs = std::move(kept);
    m_lines.resize(shown);

    for (const LaidLine& line : m_lines) {
        if (font.lfUnderline)
            m_bars.push_back({line.x, line.baseline - underlinePos, line.width, underlineThick});
        if (font.lfStrikeOut)
            m_bars.push_back({line.x, line.baseline - strikePos, line.width, strikeThick});
    }
    // Only the first glyph at that byte gets the bar, even if its cluster has several.
    if (hotkey >= 0)
        for (const LaidGlyph& glyph : m_glyphs)
            if (glyph.byteIndex == hotkey) {
                m_bars.push_back({glyph.x, glyph.y - underlinePos, glyph.advance, underlineThick});
                break;
            }

    // The line limit can drop every line, and front() must not be called then; the bounds keep the
    // position with no size.
    if (m_lines.empty())
        m_bounds = {box.x, y0, 0, 0};
    else
        m_bounds = {left, m_lines.front().top, right - left, totalHeight};
    m_clipped = (wrapWidth || wrapHeight) && !(format.flags & kFormatNoClip);
    return true;
}

namespace {

// Each thread's glyph engine and cache for drawing.
struct ThreadGlyphs {
    // The cache is built from the engine, so the engine has to be declared first; it is also
    // destroyed last.
    GlyphEngine engine;
    GlyphCache cache{engine};
    std::string file;
    int faceIndex = -1;
    double em = 0;
    ThreadGlyphs() { engine.SetFlipY(true); }

    // Makes a laid font current, reloading the file only when the file or face changed; a new size
    // alone needs just SetHeight. lfHeight holds whole pixels, so the exact size is set
    // afterwards: 13.4 loads with -13 and is then set to -13.4. A failed load clears the recorded
    // file, so the next call tries to load again.
    bool Select(const LaidFont& font) {
        if (font.file == file && font.faceIndex == faceIndex && font.emPixels == em)
            return true;
        LOGFONTW description{};
        description.lfHeight = -std::max<LONG>(1, LONG(std::lround(font.emPixels)));
        if (font.file != file || font.faceIndex != faceIndex) {
            if (!engine.LoadFontFile(font.file, font.faceIndex, description, kGlyphOutline)) {
                file.clear();
                return false;
            }
        }
        if (!engine.SetHeight(-font.emPixels))
            return false;
        file = font.file;
        faceIndex = font.faceIndex;
        em = font.emPixels;
        return true;
    }
};

ThreadGlyphs& Glyphs() {
    thread_local ThreadGlyphs state;
    return state;
}

// Feeds every glyph outline and bar of a layout to a sink of paths.
template <class Sink> bool ForEachContour(const StringLayout& layout, Sink&& sink) {
    ThreadGlyphs& glyphs = Glyphs();
    // One font that cannot be selected makes the result false, but glyphs of other fonts and the
    // bars are still passed on.
    bool all = true;
    int current = -1;
    for (const LaidGlyph& glyph : layout.Glyphs()) {
        if (glyph.font != current) {
            current = glyph.font;
            if (!glyphs.Select(layout.Fonts()[size_t(current)])) {
                all = false;
                // Forgetting the font makes the next glyph try to select it again instead of being
                // drawn with the wrong one.
                current = -1;
                continue;
            }
        }
        // The layout stores glyph indices, not characters, so the code is offset into the range
        // the cache reads as indices.
        const GlyphRecord* record = glyphs.cache.Glyph(kGlyphIndexCodeBase + glyph.glyph);
        // Glyphs without an outline are skipped and do not count as a failure.
        if (!record || record->data_type != GlyphDataType::Outline)
            continue;
        glyphs.cache.InitEmbeddedAdaptors(record, glyph.x, glyph.y);
        // Flattens curves into line segments. It reads from the cache's one path adaptor, which
        // the next glyph sets up anew, so a sink must use the path before it returns.
        agg::conv_curve<GlyphPathAdaptor> curves(glyphs.cache.PathAdaptor());
        sink(curves);
    }
    for (const LaidBar& bar : layout.Bars()) {
        agg::path_storage rect;
        rect.move_to(bar.x, bar.y);
        rect.line_to(bar.x + bar.width, bar.y);
        rect.line_to(bar.x + bar.width, bar.y + bar.height);
        rect.line_to(bar.x, bar.y + bar.height);
        rect.close_polygon();
        sink(rect);
    }
    return all;
}

} // namespace

// Rasterizes all contours together into an 8-bit coverage mask, then applies the colour once per
// pixel. Because of the mask, overlapping glyphs and bars are not blended twice with a translucent
// colour.
bool DrawStringAgg(const BgraTarget& target, const StringLayout& layout, std::uint32_t argb,
                   bool antialias, StringCompositing compositing) {
    if (!target.pixels || target.width <= 0 || target.height <= 0)
        return false;
    std::vector<std::uint8_t> coverage(size_t(target.width) * size_t(target.height), 0);
    agg::rendering_buffer buffer(coverage.data(), unsigned(target.width), unsigned(target.height),
                                 target.width);
    agg::pixfmt_gray8 pixels(buffer);
    agg::renderer_base<agg::pixfmt_gray8> base(pixels);
    agg::rasterizer_scanline_aa<> rasterizer;
    // Coverage below one half becomes none and the rest becomes full, which gives hard edges.
    if (!antialias)
        rasterizer.gamma(agg::gamma_threshold(0.5));
    if (layout.Clipped()) {
        const StringBox& box = layout.Box();
        // A direction without a size gets limits far outside the image, and clip_box cuts them to
        // the buffer.
        const double x1 = box.width > 0 ? box.x : -1e6, y1 = box.height > 0 ? box.y : -1e6;
        const double x2 = box.width > 0 ? box.x + box.width : 1e6;
        const double y2 = box.height > 0 ? box.y + box.height : 1e6;
        // AGG's clip box includes its last column and row, hence the -1. For x 10 and width 20.5
        // the right edge is 30.5, so columns 10 to 30 are kept, the partly covered one included.
        base.clip_box(int(std::floor(std::max(x1, 0.0))), int(std::floor(std::max(y1, 0.0))),
                      int(std::ceil(x2)) - 1, int(std::ceil(y2)) - 1);
    }
    const bool all = ForEachContour(layout, [&](auto& path) { rasterizer.add_path(path); });
    agg::scanline_p8 scanline;
    // Solid 255 on a zeroed buffer makes each byte the coverage itself.
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, agg::gray8(255));

    const unsigned a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    for (int y = 0; y < target.height; ++y) {
        const std::uint8_t* cov = coverage.data() + size_t(y) * size_t(target.width);
        // The signed offset also allows a negative stride, for rows stored bottom-up.
        std::uint8_t* row = target.pixels + std::ptrdiff_t(y) * target.stride;
        for (int x = 0; x < target.width; ++x) {
            if (!cov[x])
                continue;
            std::uint8_t* p = row + 4 * x;
            // Scales the colour's alpha by coverage, rounding to nearest: 128 at coverage 128
            // gives 64.
            const unsigned sa = (a * cov[x] + 127) / 255;
            // Alpha is straight, so the colour is written unscaled and only the alpha carries the
            // coverage.
            if (compositing == StringCompositing::SourceCopy) {
                p[0] = std::uint8_t(b), p[1] = std::uint8_t(g), p[2] = std::uint8_t(r);
                p[3] = std::uint8_t(sa);
                continue;
            }
            const unsigned da = p[3];
            // Keeping the factor 255 postpones rounding to the last division. With sa 128 over an
            // opaque pixel outA is 65025, and mixing 200 over 100 gives 150. Over a fully
            // transparent pixel the result is the source colour unchanged. The sums stay below 255
            // cubed plus rounding, well within 32 bits.
            const unsigned outA = sa * 255 + da * (255 - sa); // x 255
            // Both alphas are zero here, and mix would divide by zero.
            if (!outA)
                continue;
            const auto mix = [&](unsigned s, unsigned d) {
                return std::uint8_t((s * sa * 255 + d * da * (255 - sa) + outA / 2) / outA);
            };
            p[0] = mix(b, p[0]), p[1] = mix(g, p[1]), p[2] = mix(r, p[2]);
            p[3] = std::uint8_t((outA + 127) / 255);
        }
    }
    return all || layout.Glyphs().empty();
}

// Adds to whatever the path already holds. The layout's clip is not applied, and glyphs whose font
// cannot be selected are left out without notice, since the walk's result is not passed on.
void AppendStringPath(const StringLayout& layout, agg::path_storage& path) {
    ForEachContour(layout, [&](auto& source) {
        path.concat_path(source);
        path.close_polygon();
    });
}

} // namespace text
