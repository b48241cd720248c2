/*
 * Shapes UTF-16 text with the engine's current font and splits text into script runs. The coverage
 * check joins the two: it itemizes the text, shapes each run in its own buffer and keeps the runs
 * that yield glyph 0. The font is borrowed from the engine's face, so results follow whichever
 * font is current at the call.
 */
#include "platform/text/Shaping.h"

#include <hb.h>

#include "platform/text/FreeTypeFace.h"
#include "platform/text/GlyphEngine.h"

namespace text {
namespace {

constexpr hb_codepoint_t kReplacement = 0xFFFD;

// A shaping buffer, released with its holder.
struct Buffer {
    hb_buffer_t* b = hb_buffer_create();
    // Makes HarfBuzz read invalid UTF-16 as the same character CodePointAt returns for it.
    Buffer() { hb_buffer_set_replacement_codepoint(b, kReplacement); }
    ~Buffer() { hb_buffer_destroy(b); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

hb_font_t* FontOf(GlyphEngine& engine) {
    FreeTypeFace* face = engine.CurrentFace();
    return face ? face->HarfBuzzFont() : nullptr;
}

// The code point at i and how many units it takes; a lone surrogate reads as U+FFFD.
char32_t CodePointAt(std::u16string_view text, size_t i, size_t* units) {
    const char16_t c = text[i];
    *units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
        *units = 2;
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    }
    if (c >= 0xD800 && c <= 0xDFFF)
        return kReplacement;
    return c;
}

bool IsNeutral(hb_script_t s) {
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

} // namespace

std::optional<ClusterGlyphs> ShapeCluster(GlyphEngine& font, std::u16string_view span) {
    hb_font_t* hbFont = FontOf(font);
    // HarfBuzz takes lengths as int, so a longer span is refused before the casts below.
    if (!hbFont || span.empty() || span.size() > size_t(INT32_MAX))
        return std::nullopt;
    Buffer buffer;
    hb_buffer_add_utf16(buffer.b, reinterpret_cast<const uint16_t*>(span.data()), int(span.size()),
                        0, int(span.size()));
    // Shaping needs a direction; this derives it and the script from the span's own characters.
    hb_buffer_guess_segment_properties(buffer.b);
    hb_shape(hbFont, buffer.b, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.b, &count);
    // HarfBuzz gives right-to-left glyphs already in visual order.
    ClusterGlyphs result;
    // After shaping, codepoint holds a glyph index, no longer a character. Glyphs past the limit
    // are dropped.
    for (unsigned i = 0; i < count && result.count < kMaxClusterGlyphs; ++i)
        result.indices[result.count++] = info[i].codepoint;
    return result;
}

std::vector<ScriptRun> ItemizeScripts(std::u16string_view text) {
    std::vector<ScriptRun> runs;
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    size_t leadingNeutral = 0; // units of neutral characters before the first run
    for (size_t i = 0; i < text.size();) {
        size_t units = 1;
        const char32_t c = CodePointAt(text, i, &units);
        const hb_script_t script = hb_unicode_script(unicode, c);
        if (IsNeutral(script)) {
            // Neutrals extend the run before them; those ahead of the first run are counted until
            // it opens.
            if (runs.empty())
                leadingNeutral += units;
            else
                runs.back().end = i + units;
        } else if (!runs.empty() && runs.back().script == std::uint32_t(script)) {
            runs.back().end = i + units;
        } else {
            ScriptRun run;
            // The first run reaches back over leading neutrals, so the runs cover the text without
            // gaps: "1 a" gives one run [0, 3), not [2, 3).
            run.start = runs.empty() ? i - leadingNeutral : i;
            run.end = i + units;
            run.script = std::uint32_t(script);
            run.rightToLeft = hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL;
            runs.push_back(run);
        }
        i += units;
    }
    // Text made up only of neutrals still gets one left-to-right run, so its coverage can be
    // tested too.
    if (runs.empty() && !text.empty()) {
        ScriptRun run;
        run.end = text.size();
        run.script = std::uint32_t(HB_SCRIPT_COMMON);
        runs.push_back(run);
    }
    return runs;
}

std::vector<ScriptRun> FindUncoveredRuns(GlyphEngine& font, std::u16string_view text) {
    std::vector<ScriptRun> uncovered;
    if (text.size() > size_t(INT32_MAX))
        return uncovered;
    hb_font_t* hbFont = FontOf(font);
    for (const ScriptRun& run : ItemizeScripts(text)) {
        if (!hbFont) {
            uncovered.push_back(run);
            continue;
        }
        Buffer buffer;
        // The whole text is passed with the run's offset and length, so joining at the run's edges
        // can take the neighbouring characters into account.
        hb_buffer_add_utf16(buffer.b, reinterpret_cast<const uint16_t*>(text.data()),
                            int(text.size()), unsigned(run.start), int(run.end - run.start));
        hb_buffer_set_script(buffer.b, hb_script_t(run.script));
        hb_buffer_set_direction(buffer.b, run.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        // Fills in only what is still unset, so the run's script and direction stand.
        hb_buffer_guess_segment_properties(buffer.b);
        hb_shape(hbFont, buffer.b, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.b, &count);
        for (unsigned i = 0; i < count; ++i)
            if (info[i].codepoint == 0) {
                // One missing glyph marks the whole run, and stopping here adds it just once.
                uncovered.push_back(run);
                break;
            }
    }
    return uncovered;
}

} // namespace text
