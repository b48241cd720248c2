/*
 * Turns a font and a UTF-8 string into a size or into drawn pixels, through Pango layouts on a
 * cairo surface laid over the image's own memory. Measuring and drawing build their layouts from
 * the same font description and the same per-thread context. RenderText prepares the text, lets
 * Pango lay it out, places it in the box and touches the image last, so a call that just measures
 * leaves before the image is looked at.
 */
#include "platform/gfx/TextRender.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gfx/Canvas.h"

namespace gfx {

// An '&' is dropped and the character after it is copied, so "&&" gives one '&' without a mark.
// "A&&B &C" becomes "A&B C" with underline 4. When several characters are marked the last one
// wins, and an '&' at the very end has nothing to mark and stays in the text.
std::string StripPrefix(std::string_view text, int& underline) {
    std::string out;
    underline = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&')
                underline = int(out.size());
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string StripPrefix(std::string_view text) {
    int underline = -1;
    return StripPrefix(text, underline);
}

namespace {

// One Pango context per thread at 96 DPI with fixed font options, so measuring and drawing agree.
PangoContext* ThreadContext() {
    // The holder lives until its thread ends, so layouts made on one thread share this context.
    // The font map belongs to Pango and is not released here; the context is owned and is.
    thread_local struct Holder {
        PangoContext* ctx = nullptr;
        Holder() {
            PangoFontMap* map = pango_cairo_font_map_get_default();
            ctx = pango_font_map_create_context(map);
            pango_cairo_context_set_resolution(ctx, 96.0);
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
            pango_cairo_context_set_font_options(ctx, options);
            cairo_font_options_destroy(options);
        }
        ~Holder() {
            if (ctx)
                g_object_unref(ctx);
        }
    } holder;
    return holder.ctx;
}

// A negative height is the em size itself: -12 gives 12 px, while 12 gives 12 / 1.2 = 10 px and 0
// falls back to 13 px. The caller frees the description.
PangoFontDescription* Describe(const Font& font) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, font.face.empty() ? "Sans" : font.face.c_str());
    // A positive height is the cell height, which includes the internal leading: about 1.2 em.
    const double px = font.height < 0 ? -font.height : (font.height > 0 ? font.height / 1.2 : 13.0);
    pango_font_description_set_absolute_size(desc, std::max(1.0, px) * PANGO_SCALE);
    pango_font_description_set_weight(desc, PangoWeight(std::clamp(font.weight, 100, 1000)));
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

// Owns one Pango layout for one font. Copying is deleted because two owners would release the same
// layout twice.
struct Layout {
    PangoLayout* layout;
    explicit Layout(const Font& font) : layout(pango_layout_new(ThreadContext())) {
        PangoFontDescription* desc = Describe(font);
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        if (font.underline || font.strikeOut) {
            PangoAttrList* attrs = pango_attr_list_new();
            if (font.underline)
                pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            if (font.strikeOut)
                pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
            pango_layout_set_attributes(layout, attrs);
            pango_attr_list_unref(attrs);
        }
    }
    ~Layout() { g_object_unref(layout); }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
};

std::string ExpandTabs(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Stops lie every 8 bytes of output: a tab after "ab" adds 6 spaces, and a tab already on
        // a stop adds 8, not none.
        if (c == '\t')
            out.append(8 - (out.size() % 8), ' ');
        else
            out.push_back(c);
    }
    return out;
}

} // namespace

TextMetrics GetTextMetrics(const Font& font) {
    PangoFontDescription* desc = Describe(font);
    PangoFontMetrics* m = pango_context_get_metrics(ThreadContext(), desc, nullptr);
    TextMetrics tm;
    tm.ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(m));
    tm.descent = PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(m));
    tm.height = tm.ascent + tm.descent;
    tm.aveCharWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m));
    pango_font_metrics_unref(m);
    pango_font_description_free(desc);
    return tm;
}

SIZE MeasureText(const Font& font, std::string_view text) {
    Layout l(font);
    pango_layout_set_text(l.layout, text.data(), int(text.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(l.layout, &w, &h);
    // Empty text takes the font's line height from GetTextMetrics.
    if (text.empty())
        h = GetTextMetrics(font).height;
    return SIZE{w, h};
}

SIZE GetDialogBaseUnits(const Font& font) {
    // The width of 52 letters divided by 26 is twice the average; adding 1 and halving rounds it:
    // 338 / 26 = 13, then 14 / 2 = 7.
    const SIZE letters = MeasureText(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return SIZE{(letters.cx / 26 + 1) / 2, GetTextMetrics(font).height};
}

int RenderText(Image& image, std::string_view input, TextJob& job) {
    const UINT f = job.format;
    int underline = -1;
    std::string text = (f & DT_NOPREFIX) ? std::string(input) : StripPrefix(input, underline);
    if (f & DT_EXPANDTABS)
        text = ExpandTabs(text);

    Layout l(job.font);
    PangoLayout* layout = l.layout;
    pango_layout_set_text(layout, text.data(), int(text.size()));
    if (underline >= 0) {
        // The layout's present list may already hold the font's underline or strikeout, so the
        // mark is added to a copy, which then replaces it.
        PangoAttrList* attrs = pango_layout_get_attributes(layout);
        attrs = attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new();
        PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        a->start_index = guint(underline);
        // Pango ranges are byte offsets, so the end is the start of the next UTF-8 character; a
        // two-byte letter at 4 is marked from 4 to 6.
        a->end_index = guint(g_utf8_next_char(text.c_str() + underline) - text.c_str());
        pango_attr_list_insert(attrs, a);
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    if (f & DT_SINGLELINE)
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    if (f & DT_RTLREADING) {
        pango_layout_set_auto_dir(layout, FALSE);
        pango_context_set_base_dir(pango_layout_get_context(layout), PANGO_DIRECTION_RTL);
        pango_layout_context_changed(layout);
    }
    const int boxWidth = std::max(0, int(job.rect.right - job.rect.left));
    const bool wrap = (f & DT_WORDBREAK) && !(f & DT_SINGLELINE);
    if (wrap) {
        pango_layout_set_width(layout, boxWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    // Ellipsizing is skipped when measuring, since DT_CALCRECT has to report the width of the full
    // text.
    if ((f & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) && !(f & DT_CALCRECT)) {
        pango_layout_set_width(layout, boxWidth * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, (f & DT_PATH_ELLIPSIS) ? PANGO_ELLIPSIZE_MIDDLE
                                                                  : PANGO_ELLIPSIZE_END);
    }
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    if (wrap) {
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        w = logical.width;
    }
    if (text.empty())
        h = GetTextMetrics(job.font).height;

    // Only the right and bottom edges move, and the image is not used, so a null image will do for
    // measuring.
    if (f & DT_CALCRECT) {
        job.rect.right = job.rect.left + w;
        job.rect.bottom = job.rect.top + h;
        return h;
    }

    // Placement inside the box.
    int x = job.rect.left, y = job.rect.top;
    const bool rtl = (f & DT_RTLREADING) != 0;
    const bool right = (f & DT_RIGHT) != 0, center = (f & DT_CENTER) != 0;
    // A layout with a width aligns its lines inside the box itself, so x stays at the left edge.
    // Without one, x is shifted by hand: a 60 px text centred in a 100 px box moves by 20.
    if (pango_layout_get_width(layout) > 0) {
        pango_layout_set_alignment(layout, center           ? PANGO_ALIGN_CENTER
                                           : (right != rtl) ? PANGO_ALIGN_RIGHT
                                                            : PANGO_ALIGN_LEFT);
    } else if (center) {
        x += (boxWidth - w) / 2;
    } else if (right) {
        x += boxWidth - w;
    }
    if (f & DT_SINGLELINE) {
        if (f & DT_VCENTER)
            y += (job.rect.bottom - job.rect.top - h) / 2;
        else if (f & DT_BOTTOM)
            y = job.rect.bottom - h;
    }

    if (image.IsNull())
        return h;
    RECT clip = job.clip;
    // DT_NOCLIP lifts the limit of the text box, but job.clip still applies.
    if (!(f & DT_NOCLIP) && !IntersectRect(&clip, &clip, &job.rect))
        return h;
    if (clip.IsEmpty())
        return h;

    // cairo needs top-down rows: a bottom-up image is drawn through a flipped copy.
    Image flipped;
    Image* target = &image;
    if (image.IsBottomUp()) {
        if (!flipped.Create(image.Width(), image.Height()))
            return h;
        for (int r = 0; r < image.Height(); ++r)
            std::copy_n(image.Row(r), image.Stride(), flipped.Row(r));
        target = &flipped;
    }
    // The surface borrows the pixels instead of copying them, so target must stay alive and keep
    // its size until the surface is destroyed.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        target->Bits(), CAIRO_FORMAT_ARGB32, target->Width(), target->Height(), target->Stride());
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
    if (job.opaque) {
        // With a layout width the background spans the whole box, otherwise just the text; its
        // height is the text's in both cases.
        int lineWidth = pango_layout_get_width(layout) > 0 ? boxWidth : w;
        int lx = pango_layout_get_width(layout) > 0 ? job.rect.left : x;
        cairo_set_source_rgb(cr, GetRValue(job.bkColor) / 255.0, GetGValue(job.bkColor) / 255.0,
                             GetBValue(job.bkColor) / 255.0);
        cairo_rectangle(cr, lx, y, lineWidth, h);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, GetRValue(job.color) / 255.0, GetGValue(job.color) / 255.0,
                         GetBValue(job.color) / 255.0);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    // Pending drawing has to reach the memory before the rows are read back below.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (target != &image)
        for (int r = 0; r < image.Height(); ++r)
            std::copy_n(flipped.Row(r), image.Stride(), image.Row(r));
    return h;
}

} // namespace gfx
