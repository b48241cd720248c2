// The layout and render pass of the rich-text engine: every character is measured with the font
// engine, lines are broken, AlignLines gives them heights and alignment, and the render pass draws
// backgrounds, the selection, glyphs with their outlines and decoration bars, and the caret into
// the attached render buffer.
//
// Coordinates are layout pixels, y growing downwards. A record's y is the bottom of its visual
// line; its glyph origin (the baseline) lies `lineAscent` above that, `ascent` holding for each
// font the distance from its baseline down to the bottom of a line of its height.

#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_segmentator.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

#include "base/appparams/AppParameters.h"
#include "model/entities/EntityServices.h"
#include "objects/richtext/EditContainer.h"
#include "objects/richtext/EditContainerRaster.h"
#include "objects/richtext/GlyphPathUtils.h"
#include "objects/richtext/GlyphRun.h"
#include "objects/richtext/TextConversionJob.h"
#include "objects/richtext/TextDecoration.h"
#include "platform/text/GlyphCache.h"
#include "platform/win/Log.h"

namespace richtext {

namespace {

// Turns styled characters into stored positions and then into pixels or converted outlines.
// RecalcLayout takes the object lock and runs LayoutText, whose loop measures, aligns, may scroll
// to the caret and measure once more, and then renders. Measuring writes positions into the
// character records, and rendering reads them back, directly or through a copy that text effects
// have changed. LayoutState carries the selected font, the pen and the effect data between the
// helpers, so SelectRenderFont has to run before font metrics are used. The functions at the end
// answer questions about words, cells and lines from the stored records.
constexpr char16_t kParagraphBreak = 13;
// Tabs reach the next multiple of this width in pixels: from 100 a tab advances 60 to 160, and
// from exactly 160 it advances a full 80.
constexpr int kTabStop = 80;

// Callers test the character before the current one, so the mark itself still belongs to the
// sentence it closes.
bool IsSentenceEnd(char16_t c) {
    return c == u'!' || c == u'.' || c == u'?';
}

// Used for the caret, which would vanish together with transparent text if it kept that alpha.
ColorBytes Opaque(ColorBytes c) {
    c.a = 255;
    return c;
}

// The argument order sx, shy, shx, sy, tx, ty is that of the trans_affine constructor; swapping
// the two shears would slant glyphs along the wrong axis.
agg::trans_affine ToAffine(const TextCharTransform& t) {
    return agg::trans_affine(t.sx, t.shy, t.shx, t.sy, t.tx, t.ty);
}

TextCharTransform FromAffine(const agg::trans_affine& m) {
    return TextCharTransform{m.sx, m.shy, m.shx, m.sy, m.tx, m.ty};
}

} // namespace

// Working data of one LayoutText call, created anew each time. The helpers pass it on, and nothing
// in it outlives the call, so pointers to its members must not be kept by effects or sinks.
struct CEditContainer::LayoutState {
    const LayoutRequest* request = nullptr;
    // Points at the stored records, or at renderCopy once text effects were accepted. Rendering
    // code has to read through this pointer or it misses the changes made by the effects.
    std::vector<typeCharProperties>* chars = nullptr;
    std::vector<typeCharProperties> renderCopy;
    TextEffectLayoutContext effects;
    TextViewSizes viewSizes;
    bool effectsUsed = false;
    // Set when glyphs are handed to a conversion instead of being drawn; caret, backgrounds and
    // strokes are then skipped.
    TextConversionJob* job = nullptr;
    bool editing = false;
    bool bound = false;
    double pathLength = 0;

    // Needed besides the key, since 0 could be a real key. Both flags are cleared at the start of
    // a pass so that its first character selects its font and paragraph again.
    bool hasFont = false;
    std::uint32_t fontKey = 0;
    bool hasParagraph = false;
    std::uint32_t paragraphKey = 0;
    typeParagraph paragraph;
    LOGFONTW renderFont{};
    // Lower edge of the bar glyph of the line's font. For a superscript or subscript this is the
    // base font, so the caret keeps to the line and not to the small glyph.
    std::int32_t lineMetric = 0;
    std::int32_t ascentField = 0;
    std::int32_t descent = 0;
    // A record used for measures, not for drawing: advance_y holds the underline offset and
    // glyph_index the strike-out offset read by DrawDecoration.
    text::GlyphRecord lowLine;
    // The raise a character of the current style would get: the caret after a character of
    // another script stands where the next typed one goes.
    std::int32_t currentRaise = 0;

    double penX = 0, penY = 0, lineHeight = 0;
    // Set by the first font selected in a measuring pass, which alone fixes lineHeight for the
    // provisional line steps.
    bool fontSwitched = false;
    int wrapWidth = 0;
    double visibleTop = 0, visibleBottom = 0;
    // Index of the last space or tab that a line can be wrapped after, or -1 when the paragraph
    // has had none yet.
    int lastBreak = -1;
    std::vector<std::int32_t> lineFontHeights;
    // Allows one new measurement after a caret scroll; without it the loop could measure and
    // scroll forever.
    bool scrolled = false;
    GlyphRun run;
    int unitFirst = 0;
    bool unitHasGlyph = false;
    // Corner points of the bars of one character as flat triples of x, y and path command, passed
    // to the conversion sink with its glyphs.
    std::vector<double> decoration;

    bool Converting() const { return job != nullptr; }
};

// --- the entry ---

void CEditContainer::RecalcLayout(const LayoutRequest& request) {
    // Held for the whole layout, since the passes rewrite the records and scroll values in several
    // steps.
    std::lock_guard lock(GetObjectLock());
    try {
        LayoutText(request);
    } catch (const std::logic_error& error) {
        // An exception skips the reset at the end of LayoutText, so each handler has to put the
        // pass number back to 0 itself.
        m_layoutPass = 0;
        if (m_pathMode > 0) {
            // A text bound to a path nobody set up: it is laid out straight.
            QC_LOG_ERROR("text path not set up (%s): laid out straight", error.what());
            const std::int32_t pathMode = m_pathMode;
            // With path mode -1 the text counts as unbound, so the second attempt does not touch
            // the path. The old value is restored below, also when this attempt throws a standard
            // exception.
            m_pathMode = -1;
            try {
                LayoutText(request);
            } catch (const std::exception& again) {
                QC_LOG_ERROR("layout failed: %s", again.what());
            }
            m_pathMode = pathMode;
        } else {
            QC_LOG_ERROR("layout failed: %s", error.what());
        }
        m_layoutPass = 0;
    } catch (const std::exception& error) {
        QC_LOG_ERROR("layout failed: %s", error.what());
        m_layoutPass = 0;
    }
}

// Makes a font current in the engine and derives the measures the passes need from it. The key is
// noted before anything can fail, so a font that cannot be created is not tried again for each
// character of its run; the measures then remain those of the font before.
bool CEditContainer::SelectRenderFont(LayoutState& state, std::uint32_t fontKey,
                                      std::uint32_t baseFontKey, std::int32_t script) {
    state.hasFont = true;
    state.fontKey = fontKey;
    const auto rendering = text::GlyphRendering(m_glyphRendering);
    text::GlyphRecord bar;
    // A superscript or subscript has its line metric taken from its base font. That font is
    // created first, because the font created last is the one the engine goes on to load glyphs
    // from.
    if (script != 0) {
        const LOGFONTW base = GetFont(baseFontKey);
        if (m_fontEngine->CreateFont(base, rendering)) {
            MakeBarGlyph(bar, std::abs(base.lfHeight), false);
            state.lineMetric = bar.bounds.y2;
        }
    }
    const LOGFONTW font = GetFont(fontKey);
    if (!m_fontEngine->CreateFont(font, rendering))
        return false; // the previous font stays in use
    state.renderFont = font;
    const std::int32_t height = std::abs(font.lfHeight);
    MakeBarGlyph(bar, height, false);
    if (script == 0)
        state.lineMetric = bar.bounds.y2;
    MakeBarGlyph(state.lowLine, height, true);
    // The bounds of the low-line record give the bar size. At least one pixel is kept, so bars of
    // tiny fonts do not disappear.
    m_barThickness = std::max(1, std::abs(state.lowLine.bounds.y2 - state.lowLine.bounds.y1) - 1);
    m_blockThickness = std::max(1, std::abs(state.lowLine.bounds.x2 - state.lowLine.bounds.x1) - 1);
    std::int32_t ascent = 0, descent = 0;
    // Fonts without outline metrics fall back to the plain size metrics; if both are missing,
    // ascent and descent stay 0.
    if (const auto metrics = m_fontEngine->GetOutlineMetrics()) {
        ascent = std::int32_t(metrics->tmAscent);
        descent = std::int32_t(metrics->tmDescent);
    } else if (long a = 0, d = 0; m_fontEngine->SizeMetrics(&a, &d)) {
        ascent = std::int32_t(a);
        descent = std::int32_t(d);
    }
    // A line of |lfHeight| puts the baseline `ascent` below its top.
    state.ascentField = std::max(0, (height ? height : ascent + descent) - ascent);
    state.descent = descent;
    return true;
}

// Runs the passes in one loop over m_layoutPass. Pass 0 becomes 1 when the first font is selected;
// after it come AlignLines and the caret scroll, and then pass 2 renders. A request whose first
// pass is 2 renders from the stored positions, and a single-pass request stops after measuring.
// The caret is drawn last, over the text.
void CEditContainer::LayoutText(const LayoutRequest& request) {
    LayoutState state;
    state.request = &request;
    state.chars = &m_chars;
    state.editing = m_editing != 0;
    // Both the flag and the job have to be given; with just one of them the text is drawn as
    // usual.
    state.job = request.convert && request.conversion ? request.conversion : nullptr;
    state.run.container = &m_text;

    // 1. Effects count only outside editing and with a list.
    const bool withEffects = request.textEffects && !request.textEffects->Empty() && !m_editing;
    bool animated = false;
    if (withEffects)
        for (ITextEffect* effect : request.textEffects->effects)
            animated = animated || (effect && effect->IsAnimating());
    // Path modes from 0 up count as active, although only modes above 0 bind the text to a path.
    // Active effects move backgrounds into RenderCharacter and switch culling off.
    m_effectsActive = (m_pathMode >= 0 || animated) ? 1 : 0;
    // 2, 3.
    if (!HasRenderContext())
        RecreateRenderContext();
    if (!HasRenderContext())
        return;
    m_text.dc = m_fontEngine.get();
    if (!m_raster)
        SetRenderBuffer(nullptr, 0, 0, 0);
    // 4.
    const int savedMode = m_fontEngine->Mode();
    // Restores the glyph mode on each way out, including exceptions from the passes, since the
    // engine is used again by later layouts.
    struct ModeRestore {
        text::GlyphEngine& engine;
        int mode;
        ~ModeRestore() { engine.SetMode(mode); }
    } modeRestore{*m_fontEngine, savedMode};
    const bool convertsOutlines = state.job && state.job->mode != kConvertTextObjects;
    if (state.job) {
        m_fontEngine->SetMode(state.job->mode == kConvertTextObjects ? 2 : 3);
        if (convertsOutlines)
            ResetAllFontCaches(*m_glyphCache);
    } else {
        // Clusters are built anew for a normal layout; a conversion works with those that are
        // already there.
        m_text.Rebuild();
        if (!m_text.clusters.empty() && qc::base::GetAppParameterInt("ResetFontBuffer", 0))
            ResetCurrentFontCache(*m_glyphCache);
    }
    // Declared after the mode guard and therefore destroyed before it: the cache is dealt with
    // while the conversion mode is still set.
    ConversionCacheGuard cacheGuard(*m_glyphCache, state.job != nullptr, convertsOutlines);
    state.bound = m_pathMode > 0 && !m_editing;
    // 6.
    state.wrapWidth = m_rcEdit.right - m_rcEdit.left;
    state.visibleTop = 0;
    // One height of the current font is added below the box, so a line that begins just under the
    // edge still counts as visible.
    state.visibleBottom = double(m_rcEdit.bottom - m_rcEdit.top) + std::abs(m_curFont.lfHeight);
    if (m_editing && m_scrollBehindCursor) {
        state.visibleTop = -m_scrollY;
        state.visibleBottom -= m_scrollY;
    }

    const int length = GetLength();
    // The loops use one index for text and records, so a difference would read past the shorter
    // one. RecalcLayout catches the exception and logs it.
    if (size_t(length) != m_chars.size())
        throw std::invalid_argument("character records and text differ in length");

    m_layoutPass = request.firstPass == 2 ? 2 : 0;
    // Old wrap marks would steer the new measurement, for instance by blocking a break already
    // marked as soft. A render-only request needs them and keeps them.
    if (request.firstPass != 2)
        ClearLayoutMarks();
    if (m_editing && request.updateCaret && !state.job)
        state.currentRaise = CurrentStyleRaise(state);

    while (m_layoutPass <= 2) {
        const bool measuring = m_layoutPass < 2;
        // Scrolling starts from zero when a new caret scroll is due. The check of scrolled
        // protects the value that CaretScroll has just found during the second measurement.
        if (!m_editing || (m_scrollPending && !state.scrolled)) {
            m_scrollX = m_scrollY = 0;
            if (!m_editing)
                m_rememberedScrollValid = false;
        }
        state.hasFont = false;
        state.hasParagraph = false;
        state.fontSwitched = false;
        state.lastBreak = -1;
        state.penY = 0;
        state.lineHeight = 0;
        if (measuring)
            m_lineCount = 0;

        if (length == 0) {
            if (request.updateCaret && m_editing && !state.job)
                MeasureEmptyText(state);
            // No character selects a font here, so nothing else would move pass 0 on to 1, and the
            // alignment and scroll steps below would be skipped.
            if (measuring)
                m_layoutPass = 1;
        } else if (measuring) {
            state.penX = ParagraphValueAt(kParaStartIndent, 0);
            for (int u = 0; u < length; ++u) {
                typeCharProperties& r = m_chars[size_t(u)];
                const char16_t c = m_text.sourceText[size_t(u)];
                if (!state.hasParagraph || r.paragraphKey != state.paragraphKey) {
                    state.paragraphKey = r.paragraphKey;
                    state.paragraph = GetParagraph(r.paragraphKey);
                    state.hasParagraph = true;
                }
                if (!state.hasFont || r.fontKey != state.fontKey) {
                    SelectRenderFont(state, r.fontKey, r.baseFontKey, r.script);
                    // Takes the height of the first font as the step for the lines of this pass;
                    // AlignLines sets the real heights afterwards.
                    if (!state.fontSwitched && m_layoutPass == 0) {
                        state.fontSwitched = true;
                        state.lineHeight = std::abs(FontHeightAt(u)) + state.penY;
                        m_layoutPass = request.firstPass + 1;
                    }
                }
                // The break keeps a record on the line it ends, with no width, and the line number
                // goes up only after it is stored. The pen then moves to the start indent of the
                // paragraph that follows, or to 0 at the end of the text.
                if (c == kParagraphBreak) {
                    r.x = std::int32_t(state.penX);
                    r.y = std::int32_t(state.penY);
                    r.advance = 0;
                    r.cellHeight = 0;
                    r.line = std::uint16_t(m_lineCount);
                    if (m_layoutPass <= 1)
                        r.ascent = state.ascentField;
                    // A long word of the next paragraph has no earlier word start to wrap at.
                    state.lastBreak = -1;
                    ++m_lineCount;
                    const int next = u + 1;
                    state.penX = next < length ? ParagraphValueAt(kParaStartIndent, next) : 0;
                    const std::int32_t after =
                        next < length ? ParagraphValueAt(kParaSpaceAfter, next) : 0;
                    const std::int32_t before =
                        next < length ? ParagraphValueAt(kParaSpaceBefore, next) : 0;
                    state.penY += after + state.lineHeight + before;
                    continue;
                }
                const char16_t shown = m_text.SafeCharAt(size_t(u));
                // The units behind the first one of a cluster have no glyph of their own. They
                // take over the style and position of the unit before, so a caret or selection
                // inside the cluster finds valid values.
                if (shown == kClusterFiller && u > 0) {
                    // Saved because the copy on the next line overwrites the whole record, and
                    // selection is kept per unit.
                    const std::int32_t selected = r.selected;
                    r = m_chars[size_t(u) - 1];
                    r.selected = selected;
                    r.advance = 0;
                    continue;
                }
                LoadGlyphRun(state.run, *m_glyphCache, DisplayCharAt(u), size_t(u));
                // Kerning applies between neighbours with the same base font and is left out when
                // the character is built from several glyph parts. It moves the pen before the
                // position is stored.
                if (m_kerning && u > 0 && m_chars[size_t(u) - 1].baseFontKey == r.baseFontKey &&
                    state.run.parts.empty())
                    m_glyphCache->AddKerning(&state.penX, nullptr);
                double advance = state.run.advanceX;
                if (!state.run.parts.empty()) {
                    // Adds up the parts that stand side by side; parts placed in another way, over
                    // or beside them, take no width. If the sum is not positive, the advance of
                    // the run is used.
                    double sum = 0;
                    for (const GlyphRunPart& part : state.run.parts)
                        if (part.type == kPlaceAdvance && part.glyph)
                            sum += part.glyph->advance_x;
                    advance = sum > 0 ? sum : state.run.advanceX;
                }
                if (c == 9)
                    advance = kTabStop - std::fmod(std::max(0.0, state.penX), double(kTabStop));
                if (m_layoutPass <= 1)
                    r.ascent = state.ascentField;

                // 5. Line breaking.
                if (!(m_designSizeEditing && m_editing)) {
                    const int lineMode = state.paragraph.LineMode();
                    // The paragraph's own mode: a wrapped paragraph stays wrapped while edited.
                    const int overflow = state.paragraph.OverflowMode();
                    const std::int32_t endIndent = ParagraphValue(state.paragraph, kParaEndIndent);
                    // The right edge that this character would reach, end indent included;
                    // wrapping and hiding both depend on it.
                    double needed = state.penX + advance + endIndent;
                    if (overflow == 0 && lineMode == 1)
                        needed = state.penX + endIndent;
                    if (double(state.wrapWidth) < needed) {
                        if (lineMode == 1 && overflow == 2) {
                            const int brk = state.lastBreak;
                            // A break already marked soft is not used again. A word wider than the
                            // line would otherwise be moved down and measured forever; instead it
                            // runs over the edge.
                            if (brk >= 0 && brk + 1 < length &&
                                m_chars[size_t(brk)].wrapState != kWrapSoftBreak) {
                                m_chars[size_t(brk)].wrapState = kWrapSoftBreak;
                                // Goes back to the first character after the blank. In "ab cd",
                                // when d does not fit, the blank at 2 is marked and c at 3 begins
                                // the new line.
                                u = brk + 1;
                                typeCharProperties& first = m_chars[size_t(u)];
                                m_lineCount = std::int32_t(first.line) + 1;
                                first.wrapState = kWrapSoftBreak;
                                state.paragraphKey = first.paragraphKey;
                                state.paragraph = GetParagraph(first.paragraphKey);
                                // The character that did not fit may have another style than the
                                // start of the line, so font and paragraph are selected again for
                                // the latter before it is measured.
                                SelectRenderFont(state, first.fontKey, first.baseFontKey,
                                                 first.script);
                                state.penX = ParagraphValue(state.paragraph, kParaStartIndent);
                                state.penY += ParagraphValue(state.paragraph, kParaLineGap) +
                                              state.lineHeight;
                                --u; // measured again from the new line's first character
                                continue;
                            }
                        } else if (lineMode == 0 && overflow == 1) {
                            // This mode hides just the characters that cross the edge, so a word
                            // can be cut in the middle.
                            r.wrapState = kWrapHidden;
                        } else if (lineMode == 0 && overflow == 2) {
                            // This mode hides whole words: it walks back from the character that
                            // did not fit to the word break before it, or to a character already
                            // hidden.
                            for (int i = u; i >= 0 && !IsWordBreakAt(i) &&
                                            m_chars[size_t(i)].wrapState != kWrapHidden;
                                 --i)
                                m_chars[size_t(i)].wrapState = kWrapHidden;
                        }
                        // Records how far unwrapped text would reach. A successful wrap has left
                        // through continue and does not widen the extent.
                        m_textExtent.right =
                            std::max<std::int32_t>(m_textExtent.right, std::int32_t(needed));
                    }
                }
                // 6. Storing.
                r.x = std::int32_t(std::lround(state.penX));
                r.y = std::int32_t(state.penY);
                r.advance = std::int32_t(std::lround(advance));
                r.cellHeight = state.run.bounds.y2 - state.run.bounds.y1;
                r.line = std::uint16_t(m_lineCount);
                state.penX += r.advance + r.letterSpacing;
                state.penY += state.run.advanceY;
                // Noted after the overflow check, so a blank that does not fit itself is wrapped
                // at an earlier one.
                if (c == 32 || c == 9)
                    state.lastBreak = u;
            }
        } else {
            // The render pass. A text stretched along its path spans the path with its width; a
            // band between two paths holds the text's height.
            if (state.bound) {
                // Only low byte 2 passes the text width on; the other path modes give 0 as the
                // base length.
                m_pathTransformer.SetBaseLength((m_pathMode & 0xFF) == 2 ? m_textExtent.right : 0);
                m_pathTransformer.SetBaseHeight(m_textExtent.bottom - m_textExtent.top);
            }
            // Effects come first, because they may redirect state.chars to the changed copy that
            // the unit count and the drawing then read.
            PrepareTextEffects(state, request);
            if (state.job)
                PrepareConversionRun(state);
            // Backgrounds and the selection of the whole text go first; drawn per character they
            // would cover parts of a neighbour that reach over its cell.
            if (!state.job)
                RenderBackgrounds(state);
            state.penX = 0;
            state.unitFirst = 0;
            state.unitHasGlyph = false;
            for (int u = 0; u < length; ++u)
                RenderCharacter(state, u);
            // A word or sentence is closed by the boundary after it. The last one has none, so it
            // is closed here if it had a glyph.
            if (state.job && state.job->sink && state.job->Granularity() > 1 && state.unitHasGlyph)
                state.job->sink->EndUnit(*this, state.unitFirst, length, *state.job);
        }

        if (m_layoutPass == 1) {
            // Alignment changes the positions, so the caret scroll can be worked out only after
            // it.
            AlignLines(request);
            if (!state.scrolled) {
                const std::int32_t sx = m_scrollX, sy = m_scrollY;
                CaretScroll(state);
                // Moved scroll values send the loop back to pass 0 with cleared marks. CaretScroll
                // is not called again after that.
                if (sx != m_scrollX || sy != m_scrollY) {
                    state.scrolled = true;
                    m_layoutPass = 0;
                    ClearLayoutMarks();
                    continue;
                }
            }
        }
        // Any value above 2 ends the loop; 99 also differs from the pass numbers tested after it.
        if (request.singlePass && m_layoutPass < 2)
            m_layoutPass = 99;
        else
            ++m_layoutPass;
    }
    if (m_editing && !request.singlePass && !state.job && m_caretVisible && m_layoutPass != 2)
        DrawCaret(state);
    m_layoutPass = 0;
}

std::int32_t CEditContainer::CurrentStyleRaise(LayoutState& state) {
    // A subscript is raised by its font's ascent field: that font is measured here, and the loop
    // selects its fonts again.
    std::int32_t subscript = 0;
    // Only a subscript needs the measurement. If its font cannot be created the value stays 0,
    // since the ascent field would then belong to some other font.
    if (m_curStyle.script < 0 &&
        SelectRenderFont(state, m_curFontKey, m_curBaseFontKey, m_curStyle.script))
        subscript = state.ascentField;
    state.hasFont = false;
    return ScriptRaiseAt(-1, subscript);
}

// --- empty text ---

void CEditContainer::MeasureEmptyText(LayoutState& state) {
    // Index -1 and the current style stand in for the missing characters; the result is stored in
    // the caret members and no record is touched.
    SelectRenderFont(state, m_curFontKey, m_curBaseFontKey, m_curStyle.script);
    const typeParagraph& p = m_curParagraph;
    CaretXForEmptyLine(p, ParagraphValue(p, kParaStartIndent));
    const std::int32_t y0 =
        p.spaceBefore + m_curStyle.baselineShift + std::abs(FontHeightAt(-1)) - state.lineMetric;
    // The larger of the design height and the text extent serves as the height in which the caret
    // is placed.
    const std::int32_t h = std::max(m_designHeight, m_textExtent.bottom);
    m_caretY = y0;
    if (m_verticalAlign == kVAlignBottom)
        m_caretY = h - p.spaceAfter;
    else if (m_verticalAlign == kVAlignCenter)
        m_caretY = h / 2 + y0 - (y0 + p.spaceAfter) / 2;
}

void CEditContainer::CaretXForEmptyLine(const typeParagraph& paragraph, std::int32_t x) {
    // The spacing of the character before the caret is added, except at the start of the text or
    // after a paragraph break, where no such character is on the line.
    if (m_caretIndex > 0 && GetLength() > 0 && m_caretIndex <= GetLength() &&
        m_text.sourceText[size_t(m_caretIndex) - 1] != kParagraphBreak)
        x += LetterSpacingAt(m_caretIndex - 1);
    const int alignment = EffectiveAlignment(paragraph);
    // An alignment outside 1 to 7 leaves the horizontal caret position as it was.
    if (alignment < 1 || alignment > 7)
        return;
    // With a right edge of 300 and x at 20 this is 280: alignment 2 puts the caret at 280,
    // alignment 3 at 140, and the remaining ones at 20.
    const std::int32_t w = std::max(m_rcEdit.right, m_textExtent.right) - x;
    if (alignment == 2)
        m_caretX = w;
    else if (alignment == 3)
        m_caretX = w / 2;
    else
        m_caretX = x;
}

// --- text effects ---

void CEditContainer::PrepareTextEffects(LayoutState& state, const LayoutRequest& request) {
    state.effectsUsed = false;
    if (!request.textEffects || request.textEffects->Empty() || m_editing)
        return;
    // Effects work on a copy, so an animation can move and recolour characters for one picture
    // while the stored records keep the measured layout.
    state.renderCopy = m_chars;
    TextEffectLayoutContext& context = state.effects;
    context = TextEffectLayoutContext{};
    context.chars = &state.renderCopy;
    context.text = &m_text.sourceText;
    // Sizes are passed in fixed point with twelve fraction bits: 100 pixels become 409600. The
    // cast comes before the shift so that large boxes do not overflow 32 bits.
    context.objectWidth = std::int64_t(m_rcEdit.right - m_rcEdit.left) << 12;
    context.objectHeight = std::int64_t(m_rcEdit.bottom - m_rcEdit.top) << 12;
    bool words = false, lines = false, paragraphs = false;
    // Finds out which units the effects work on, so the lists below are built just for those.
    for (ITextEffect* effect : request.textEffects->effects) {
        if (!effect)
            continue;
        const int unit = effect->TextUnit();
        words = words || unit == kUnitWords;
        lines = lines || unit == kUnitLines;
        paragraphs = paragraphs || unit == kUnitParagraphs;
    }
    const int length = GetLength();
    const std::u16string& text = m_text.sourceText;
    if (words) {
        // A word ends after a tab, CR, LF or space, which belongs to it; a lone CR is flagged.
        int start = 0;
        for (int i = 0; i < length; ++i) {
            // The last character closes a word even without a break behind it: "ab cd" gives the
            // ranges 0 with length 3 and 3 with length 2.
            if (!IsWordBreakAt(i) && i + 1 < length)
                continue;
            // A lone break stays in the list, so the ranges cover the text without gaps, but it is
            // not counted as a word that an effect would animate.
            const bool breakOnly = i == start && text[size_t(i)] == kParagraphBreak;
            context.words.push_back({start, i + 1 - start, breakOnly});
            if (!breakOnly)
                ++context.wordCount;
            start = i + 1;
        }
    }
    if (lines) {
        for (int i = 0; i < length;) {
            int j = i + 1;
            // A line is a run of records with the same line number, so this relies on the numbers
            // stored by the measuring pass.
            while (j < length && m_chars[size_t(j)].line == m_chars[size_t(i)].line)
                ++j;
            const bool breakOnly = text[size_t(i)] == kParagraphBreak &&
                                   text[size_t(j - 1)] == kParagraphBreak && j - i <= 2;
            context.lines.push_back({i, j - i, breakOnly});
            if (!breakOnly)
                ++context.lineCount;
            i = j;
        }
    }
    if (paragraphs) {
        for (int i = 0; i < length;) {
            int j = i;
            while (j < length && text[size_t(j)] != kParagraphBreak)
                ++j;
            // The break belongs to the paragraph it ends, and the last paragraph may have none.
            // With breaks after "ab" and again directly after that, the ranges have lengths 3 and
            // 1, the second flagged.
            j = std::min(length, j + 1);
            const bool breakOnly = text[size_t(i)] == kParagraphBreak &&
                                   text[size_t(j - 1)] == kParagraphBreak && j - i <= 2;
            context.paragraphs.push_back({i, j - i, breakOnly});
            if (!breakOnly)
                ++context.paragraphCount;
            i = j;
        }
    }
    if (m_pathMode > 0) {
        context.bound = true;
        context.textExtent = m_textExtent;
        context.editRect = m_rcEdit;
        context.verticalAlign = m_verticalAlign;
    }
    TextViewSizes& sizes = state.viewSizes;
    // The first effect that asks causes the sizes to be filled once. The pointer leads into the
    // layout state and is valid during this call of LayoutText.
    for (ITextEffect* effect : request.textEffects->effects)
        if (effect && effect->NeedsViewSizes()) {
            sizes.boxWidth = m_rcEdit.right - m_rcEdit.left;
            sizes.boxHeight = m_rcEdit.bottom - m_rcEdit.top;
            sizes.textWidth = m_textExtent.right - m_textExtent.left;
            sizes.textHeight = m_textExtent.bottom - m_textExtent.top;
            sizes.verticalAlign = m_verticalAlign;
            context.viewSizes = &sizes;
            break;
        }
    // Every effect runs, also after one refused; the copy is used only when all accepted.
    bool accepted = true;
    for (ITextEffect* effect : request.textEffects->effects)
        if (effect && !effect->ApplyToLayout(context))
            accepted = false;
    // After a refusal state.chars still points at the stored records, so the text is drawn as if
    // it had no effects.
    if (!accepted)
        return;
    // A scrolling effect moves the whole text by minus its offset.
    if (context.scrollOffset) {
        context.displacementX -= context.scrollOffset[0];
        context.displacementY -= context.scrollOffset[1];
    }
    // Gives each character a transform, so the index of a record can be used for both lists.
    if (context.transforms.size() != size_t(length))
        context.transforms.resize(size_t(length));
    state.chars = &state.renderCopy;
    state.effectsUsed = true;
}

// --- conversion runs ---

void CEditContainer::PrepareConversionRun(LayoutState& state) {
    // Counts the units before the first one is converted, because their orders are worked out from
    // the total.
    TextConversionJob& job = *state.job;
    const int granularity = job.Granularity();
    const bool textObjects = job.mode == kConvertTextObjects;
    const auto& chars = *state.chars;
    int count = 0;
    bool glyphSeen = false;
    for (int u = 0; u < GetLength(); ++u) {
        const char16_t c = m_text.sourceText[size_t(u)];
        // This has to match the test in RenderCharacter that closes units; otherwise the count
        // would differ from the units handed to the sink.
        const bool boundary =
            c == kParagraphBreak || (granularity == 2 && (c == 32 || c == 9)) ||
            (granularity == 3 && u > 0 && IsSentenceEnd(m_text.sourceText[size_t(u) - 1]));
        // A boundary counts only after a glyph, so two blanks in a row do not make an empty unit.
        if (granularity > 1 && boundary && glyphSeen) {
            ++count;
            glyphSeen = false;
        }
        // Blanks count for text objects but not for outlines, which would have no shape. Hidden
        // characters and those with an outline but no fill, marked by a negative width, are left
        // out.
        const bool drawable = c >= (textObjects ? 32 : 33) && c != kParagraphBreak &&
                              c != kReplacementChar && chars[size_t(u)].wrapState < kWrapHidden &&
                              chars[size_t(u)].outlineWidth >= 0;
        if (!drawable)
            continue;
        if (granularity == 1)
            count += int(std::max<size_t>(1, m_text.ClusterGlyphCount(size_t(u))));
        else
            glyphSeen = true;
    }
    if (granularity > 1)
        ++count;
    job.unitCount = count;
    FillConversionOrders(job, count);
}

// --- caret scroll ---

void CEditContainer::CaretScroll(LayoutState& /*state*/) {
    // Runs only for a fixed-size box being edited, with scrolling switched on and a request
    // pending; the request is cleared at the end.
    if (!m_editing || m_autoSize != 0 || !m_scrollBehindCursor || !m_scrollPending)
        return;
    const int length = GetLength();
    RECT caret{0, 0, 0, 0};
    const int width = std::max(1, ScaleToScreenX(2));
    if (length == 0) {
        caret = RECT{m_caretX, m_caretY - std::abs(FontHeightAt(-1)), m_caretX + width, m_caretY};
    } else {
        const int index = std::clamp(m_caretIndex, 0, length);
        // The caret is measured from the character before it; at index 0 it stands at the left
        // edge of the first one.
        const int ref = index > 0 ? index - 1 : 0;
        const typeCharProperties& r = m_chars[size_t(ref)];
        std::int32_t x = index > 0 ? r.x + r.advance + r.letterSpacing : r.x;
        std::int32_t bottom = r.y;
        // After a paragraph break the caret is already on the next line, so its place comes from
        // the indent of the next paragraph and one font height more.
        if (index > 0 && m_text.sourceText[size_t(ref)] == kParagraphBreak) {
            x = ParagraphValueAt(kParaStartIndent, std::min(index, length - 1));
            bottom = r.y + std::abs(FontHeightAt(ref));
            // The next paragraph is empty, and its break has no width from which an aligned
            // position could be read. The caret is therefore put at the right edge or the middle
            // of the text extent, according to the alignment.
            if (index < length && m_text.sourceText[size_t(index)] == kParagraphBreak) {
                const typeParagraph next = ParagraphAt(index);
                const int align = next.alignment;
                if (align == 2 || align == 6)
                    x = ParagraphValue(next, kParaEndIndent) + m_textExtent.right - 1;
                else if (align == 3 || align == 7)
                    x = m_textExtent.right / 2;
            }
        }
        caret = RECT{x, bottom - std::abs(FontHeightAt(ref)), x + width, bottom};
    }
    const std::int32_t editWidth = m_rcEdit.right - m_rcEdit.left;
    const std::int32_t editHeight = m_rcEdit.bottom - m_rcEdit.top;
    const std::int32_t oldX = m_scrollX, oldY = m_scrollY;
    // The scroll values have opposite signs: x is subtracted and y is added. A positive m_scrollX
    // moves the text left, a negative m_scrollY moves it up.
    caret.left -= m_scrollX;
    caret.right -= m_scrollX;
    caret.top += m_scrollY;
    caret.bottom += m_scrollY;
    // Moves by just the missing distance: a caret ending at 520 in a box of 500 adds 20.
    if (caret.right > editWidth)
        m_scrollX += caret.right - editWidth;
    else if (caret.left < 0) {
        m_scrollX += caret.left;
        const std::int32_t indent = ParagraphValueAt(kParaStartIndent, 0);
        if (m_caretIndex == 0 && indent < 0)
            m_scrollX += indent;
    }
    if (caret.top < 0)
        m_scrollY -= caret.top;
    else if (caret.bottom > editHeight)
        m_scrollY += editHeight - caret.bottom;
    // No move was needed for the caret. The remembered scroll is taken back if the caret would be
    // inside the box there too, so the view does not jump to the start, from which this layout
    // began.
    if (oldX == m_scrollX && oldY == m_scrollY) {
        if (m_rememberedScrollValid) {
            // The caret already has the present scroll applied; adding oldX removes it again
            // before the remembered one is subtracted. The vertical test does the same with the
            // signs reversed.
            const bool inside = caret.left + oldX - m_rememberedScrollX >= 0 &&
                                caret.right + oldX - m_rememberedScrollX <= editWidth &&
                                caret.top - oldY + m_rememberedScrollY >= 0 &&
                                caret.bottom - oldY + m_rememberedScrollY <= editHeight;
            if (inside) {
                m_scrollX = m_rememberedScrollX;
                m_scrollY = m_rememberedScrollY;
            }
        }
        m_rememberedScrollValid = true;
        m_rememberedScrollX = m_scrollX;
        m_rememberedScrollY = m_scrollY;
    }
    // The request is served. Later layouts keep the scroll values, because the loop resets them
    // during editing only while a request is pending.
    m_scrollPending = 0;
}

// --- render pass ---

void CEditContainer::RenderBackgrounds(LayoutState& state) {
    const auto& chars = *state.chars;
    const int length = GetLength();
    // Two spare entries and the clamping below keep the index within the list, whatever line
    // number a record carries.
    state.lineFontHeights.assign(size_t(m_lineCount) + 2, 0);
    for (int i = 0; i < length; ++i) {
        const typeCharProperties& r = chars[size_t(i)];
        const size_t line = std::min<size_t>(r.line, state.lineFontHeights.size() - 1);
        // Superscripts and subscripts count with the height of their base font, so a line made of
        // them is not given a lower background than its neighbours.
        state.lineFontHeights[line] =
            std::max(state.lineFontHeights[line],
                     std::abs(GetFontHeight(r.script ? r.baseFontKey : r.fontKey)));
    }
    if (!m_raster || !m_raster->HasTarget())
        return;
    // Bent or moving text cannot use straight cells of a line; RenderCharacter then draws each
    // background with the matrix of its glyph.
    const bool perGlyph = state.bound || m_effectsActive;
    auto cell = [&](int i) {
        const typeCharProperties& r = chars[size_t(i)];
        RECT c{r.x, 0, 0, 0};
        // The cell ends one pixel before the next character, since blend_bar includes both ends
        // and an overlap would blend twice. The first unit of a cluster uses its own advance,
        // because its filler has the same x and would give a negative width.
        const bool next = i + 1 < length && chars[size_t(i) + 1].line == r.line &&
                          m_text.SafeCharAt(size_t(i)) != kClusterStart;
        c.right =
            next ? chars[size_t(i) + 1].x - 1 : r.x + r.advance + std::max(0, r.letterSpacing);
        const typeParagraph p = GetParagraph(r.paragraphKey);
        c.bottom = r.y + std::max(0, p.spaceAfter);
        const size_t line = std::min<size_t>(r.line, state.lineFontHeights.size() - 1);
        c.top = r.y - state.lineFontHeights[line] - std::max(0, p.spaceBefore);
        c.top += r.baselineShift;
        c.bottom += r.baselineShift;
        return c;
    };
    for (int i = 0; i < length && !perGlyph; ++i) {
        const typeCharProperties& r = chars[size_t(i)];
        if (r.backColor.a == 0 || r.wrapState >= kWrapHidden)
            continue;
        const RECT c = cell(i);
        if (c.right <= c.left || c.bottom <= c.top)
            continue;
        const typeParagraph p = GetParagraph(r.paragraphKey);
        FillCellRect(MirrorX(p, c.left), c.bottom + m_scrollY - 1, MirrorX(p, c.right),
                     c.top + m_scrollY, r.backColor, agg::cover_full);
    }
    if (!m_editing)
        return;
    for (int i = 0; i < length; ++i) {
        // A filler counts as selected when the unit before it is, so a cluster is not highlighted
        // in part.
        const bool selected =
            chars[size_t(i)].selected || (i > 0 && m_text.SafeCharAt(size_t(i)) == kClusterFiller &&
                                          chars[size_t(i) - 1].selected);
        if (!selected)
            continue;
        const RECT c = cell(i);
        if (c.right < c.left || c.bottom <= c.top)
            continue;
        const typeParagraph p = GetParagraph(chars[size_t(i)].paragraphKey);
        const int x1 = MirrorX(p, c.left) - m_scrollX;
        const int x2 = MirrorX(p, c.right) - m_scrollX;
        // Mirroring for right-to-left paragraphs swaps left and right, hence the minimum and
        // maximum.
        m_raster->base.blend_bar(std::min(x1, x2), c.top + m_scrollY, std::max(x1, x2),
                                 c.bottom + m_scrollY - 1, ToAgg(m_selectionColor),
                                 agg::cover_full);
    }
}

// Draws the bar described by effectBits: bits 23 to 31 are the height and 14 to 22 the width in
// percent, 6 to 13 the alpha, bit 4 the direction, and the lowest four the unit that the
// percentages refer to. A stored 50 thus means half of that unit.
void CEditContainer::DrawEffectBar(LayoutState& state, int index, double originX, double originY) {
    const typeCharProperties& r = (*state.chars)[size_t(index)];
    const std::uint32_t bits = r.effectBits;
    const double a = double(bits >> 23) / 100.0;
    const double b = double((bits >> 14) & 0x1FF) / 100.0;
    const bool reverse = (bits & 0x10) != 0;
    const double d = reverse ? -1 : 1;
    // A reversed bar starts at the glyph origin and runs left; otherwise it starts behind the
    // advance and runs right.
    const double x0 = reverse ? 0 : r.advance;
    double lineAscent = r.lineAscent;
    if (r.script)
        lineAscent /= 2;
    double base = r.raise + r.baselineShift + lineAscent;
    const double m = std::min(std::fabs(state.lowLine.advance_x), state.lowLine.advance_y);
    const double lfWidth = state.renderFont.lfWidth;
    const double lfHeight = state.renderFont.lfHeight;
    double w = d * lfWidth * b, h = lfHeight * a;
    switch (bits & 0xF) {
    case 3: {
        // The part of the font height beyond the line ascent is the unit here; it is kept at 1 or
        // more so that the bar does not vanish or turn over.
        const double hh = lfHeight - r.lineAscent > 0 ? lfHeight - r.lineAscent : 1;
        w = d * hh * b;
        h = hh * a;
        base = r.raise + r.baselineShift;
        break;
    }
    case 4:
        w = d * m * b;
        h = m * a;
        break;
    case 5:
        w = d * m * b;
        break;
    case 6:
        h = m * a;
        break;
    default:
        break;
    }
    ColorBytes color = r.textColor;
    // The bar takes the text colour but has its own alpha, so it can fade while the character
    // stays as it is.
    color.a = std::uint8_t((bits >> 6) & 0xFF);
    double offset[2] = {originX, originY};
    // The bar is not drawn through the glyph matrix, so the displacement of the effects has to be
    // added here for it to travel with the text.
    if (state.effectsUsed) {
        offset[0] += state.effects.displacementX;
        offset[1] += state.effects.displacementY;
    }
    FillCellRect(x0, base, x0 + w, base - h, color, agg::cover_full, offset);
}

// Draws the underline or strike-out bar of one character, or adds it to the decoration list when
// converting. Both are placed from the cell bottom by offsets that SelectRenderFont has put into
// the low-line record, so the font of the character has to be selected.
void CEditContainer::DrawDecoration(LayoutState& state, int index, bool strikeOut, double originX,
                                    double originY) {
    const typeCharProperties& r = (*state.chars)[size_t(index)];
    const typeParagraph p = GetParagraph(r.paragraphKey);
    // The bar lies below (underline) or above (strike-out) the cell bottom of the glyph, the
    // baseline plus the font's descent; a superscript or subscript uses half the line ascent.
    double baseline = originY;
    if (r.script)
        baseline += r.lineAscent / 2.0;
    const double cellBottom = baseline + state.descent;
    const double offset = strikeOut ? double(state.lowLine.glyph_index) : state.lowLine.advance_y;
    // Positive letter spacing is included, so bars of neighbouring characters join; negative
    // spacing does not shorten the bar.
    const double length = std::max<double>(r.advance + r.letterSpacing, r.advance);
    const ColorBytes color = r.textColor;
    const double subpixelX = m_editing ? 0 : m_offsetX;
    const double subpixelY = m_editing ? 0 : m_offsetY;
    // The strokes add the sub-pixel offset themselves; mirroring is done already.
    const double x = originX - subpixelX;
    const double y = cellBottom - offset - subpixelY;
    const typeParagraph leftToRight;
    if (state.Converting()) {
        const double half = std::max(1, m_barThickness) / 2.0;
        // Command 1 begins the path and 2 draws a line, the values AGG uses. A thickness of 4
        // gives a rectangle from y - 2 to y + 2.
        for (const auto& [vx, vy, command] :
             {std::tuple{x, y - half, 1.0}, std::tuple{x + length, y - half, 2.0},
              std::tuple{x + length, y + half, 2.0}, std::tuple{x, y + half, 2.0}}) {
            state.decoration.push_back(vx);
            state.decoration.push_back(vy);
            state.decoration.push_back(command);
        }
        return;
    }
    if (state.bound) {
        TextCharTransform shift;
        shift.tx = x;
        DrawWarpedLine(leftToRight, x, y, m_barThickness, length, color, nullptr, false, shift);
    } else if (state.effectsUsed && size_t(index) < state.effects.transforms.size()) {
        // The transform of the character comes first and the shift after it, so the bar turns and
        // scales with its glyph and is then moved to its place.
        agg::trans_affine m = ToAffine(state.effects.transforms[size_t(index)]);
        m *= agg::trans_affine_translation(x + state.effects.displacementX,
                                           state.effects.displacementY);
        DrawTransformedLine(leftToRight, x, y, m_barThickness, length, color, nullptr, false,
                            FromAffine(m));
    } else {
        DrawSolidLine(leftToRight, x, y, m_barThickness, length, color, nullptr, false);
    }
    (void)p;
}

// Handles one record of the render pass. The order matters: units are closed and the caret is
// placed before the early returns for hidden or invisible characters, so both are right for text
// that is not drawn. Then the glyph matrix is built, and bar, background, decoration, fill and
// outline are drawn from back to front.
void CEditContainer::RenderCharacter(LayoutState& state, int u) {
    auto& chars = *state.chars;
    typeCharProperties& r = chars[size_t(u)];
    const char16_t c = m_text.sourceText[size_t(u)];
    const int length = GetLength();
    if (!state.hasParagraph || r.paragraphKey != state.paragraphKey) {
        state.paragraphKey = r.paragraphKey;
        state.paragraph = GetParagraph(r.paragraphKey);
        state.hasParagraph = true;
    }
    // Rendering repeats the font selection of the measuring pass, since a new pass starts with no
    // font noted.
    if (!state.hasFont || r.fontKey != state.fontKey)
        SelectRenderFont(state, r.fontKey, r.baseFontKey, r.script);

    // 3. Units of words and sentences end before their boundary.
    TextConversionJob* job = state.job;
    if (job && job->sink && job->Granularity() > 1 && state.unitHasGlyph) {
        const int g = job->Granularity();
        // The same three conditions as in PrepareConversionRun, with unitHasGlyph in the role of
        // glyphSeen there.
        if (c == kParagraphBreak || (g == 2 && (c == 32 || c == 9)) ||
            (g == 3 && u > 0 && IsSentenceEnd(m_text.sourceText[size_t(u) - 1]))) {
            job->sink->EndUnit(*this, state.unitFirst, u, *job);
            state.unitFirst = u + 1;
            state.unitHasGlyph = false;
        }
    }

    // 7. Paragraph breaks.
    if (c == kParagraphBreak) {
        r.wrapState = 0;
        // A caret behind the break belongs to the next line: its x is the indent there, and its y
        // is one line height below this one.
        if (m_editing && state.request->updateCaret && !job && u + 1 == m_caretIndex) {
            const int next = u + 1;
            m_caretX = next < length ? ParagraphValueAt(kParaStartIndent, next)
                                     : ParagraphValue(state.paragraph, kParaStartIndent);
            const std::int32_t nextHeight =
                std::abs(FontHeightAt(next < length ? next : u)) +
                (next < length ? ParagraphValueAt(kParaSpaceBefore, next) : 0);
            m_caretY = r.y + std::max<std::int32_t>(0, state.paragraph.spaceAfter) + nextHeight +
                       r.raise + r.baselineShift + state.lineMetric - r.lineAscent;
        }
        return;
    }
    const char16_t shown = m_text.SafeCharAt(size_t(u));
    if (shown == kClusterFiller && u > 0) {
        // A caret right after a placeholder stands as after the character it belongs to.
        if (m_editing && state.request->updateCaret && !job && u + 1 == m_caretIndex) {
            const typeCharProperties& before = chars[size_t(u) - 1];
            m_caretX = before.x + before.advance + before.letterSpacing;
            m_caretY = before.y + before.raise + before.baselineShift + state.lineMetric -
                       before.lineAscent;
        }
        return;
    }

    // 8. The caret after this character.
    if (m_editing && state.request->updateCaret && !job) {
        // The second condition catches a caret index beyond the text, which is shown behind the
        // last character.
        const bool after = u + 1 == m_caretIndex || (u == length - 1 && m_caretIndex >= length);
        if (after || (u == 0 && m_caretIndex == 0)) {
            m_caretX = after ? r.x + r.advance + r.letterSpacing : r.x;
            m_caretY = r.y + r.raise + r.baselineShift + state.lineMetric - r.lineAscent +
                       (state.currentRaise - r.raise);
        }
        // At a soft wrap one index has two places. The caret goes to the start of the lower line
        // unless m_caretAtLineEnd asks for the end of the upper one.
        if (after && u + 1 < length && LineModeAt(u + 1) == 1 && m_caretAtLineEnd == 0 &&
            chars[size_t(u) + 1].line > r.line && c != kParagraphBreak) {
            const typeCharProperties& n = chars[size_t(u) + 1];
            m_caretX = n.x;
            m_caretY = n.y + n.raise + n.baselineShift + state.lineMetric - n.lineAscent +
                       (state.currentRaise - n.raise);
        }
    }

    // 1. Culling and hidden characters.
    if (!m_designSizeEditing && !m_effectsActive) {
        const double y = r.y + m_scrollY;
        // Twice the cell height is allowed on both sides, because glyphs may be raised or reach
        // beyond their cell. Active effects skip the test, as they can move a glyph into view from
        // a position outside.
        if (std::abs(2.0 * r.cellHeight) + y < state.visibleTop ||
            y - 2.0 * std::abs(r.cellHeight) > state.visibleBottom)
            return;
    }
    if (r.wrapState >= kWrapHidden) {
        if (r.wrapState == kWrapEllipsis && !job && m_raster && m_raster->HasTarget()) {
            const typeParagraph& p = state.paragraph;
            const int y = r.y + m_scrollY;
            // Three dots of 2 by 2 pixels, 3 pixels apart, take the place of the character. They
            // are bars, so no glyph has to be loaded.
            for (int dot = 0; dot < 3; ++dot) {
                int x = r.x + 3 * dot;
                if (p.rightToLeft)
                    x = MirrorX(p, x) - 2;
                x -= m_scrollX;
                m_raster->base.blend_bar(x, y - 1, x + 1, y, ToAgg(r.textColor), agg::cover_full);
            }
        }
        return;
    }
    // Conversion needs no pixel target, while drawing does.
    if (!m_raster || (!m_raster->HasTarget() && !job))
        return;

    // 2. Colours.
    ColorBytes fill = r.textColor;
    // Selected text is drawn white over the selection colour and keeps its own alpha.
    if (m_editing && r.selected)
        fill = ColorBytes{255, 255, 255, r.textColor.a};
    SetFillColor(fill);

    LoadGlyphRun(state.run, *m_glyphCache, DisplayCharAt(u), size_t(u));
    const bool outline = m_glyphRendering == text::kGlyphOutline;
    const double originX =
        double(MirrorXScrolled(state.paragraph, r.x,
                               state.paragraph.rightToLeft ? state.run.mainGlyph : nullptr)) +
        (m_editing ? 0 : m_offsetX);
    // A record's y is the bottom of its line, so the line ascent is subtracted to reach the
    // baseline; raise and shift are added to it.
    double originY = double(r.y) + m_scrollY + r.raise + r.baselineShift - r.lineAscent +
                     (m_editing ? 0 : m_offsetY);
    if (state.bound) {
        const int placement = (m_pathMode >> 8) & 0xFF;
        // Placement 0 keeps the full height of the text over the path, 1 removes all of r.y, and 2
        // removes half of it.
        const double k = placement == 2 ? 0.5 : double(placement);
        originY -= k * r.y;
        state.pathLength = m_pathTransformer.TotalLength();
        // Characters whose end lies beyond the path are dropped instead of being squeezed in; the
        // half pixel allows for rounding of the stored advances.
        if (r.x + r.advance > state.pathLength + 0.5)
            return;
    }

    // The rasteriser works in 24.8 fixed point: glyphs that far out are never on a picture.
    constexpr double kFarOut = 4'000'000;
    // A signed 32-bit number with eight fraction bits ends near 8388608, so this limit leaves
    // about half the range for the glyph itself.
    if (std::fabs(originX) > kFarOut || std::fabs(originY) > kFarOut)
        return;

    // 3. The glyph matrix.
    agg::trans_affine matrix;
    // The effect transform and the skew act around the glyph origin, so they have to come before
    // the translation; after it they would also swing the glyph around the corner of the box.
    if (state.effectsUsed && size_t(u) < state.effects.transforms.size())
        matrix *= ToAffine(state.effects.transforms[size_t(u)]);
    if (r.skew != 0)
        matrix *= agg::trans_affine_skewing(r.skew / 100.0, 0.0); // shear tan(skew / 100)
    matrix *= agg::trans_affine_translation(originX, originY);
    if (state.effectsUsed)
        matrix *=
            agg::trans_affine_translation(state.effects.displacementX, state.effects.displacementY);

    // 4. The effect bar.
    if (r.effectBits && !job)
        DrawEffectBar(state, u, originX, originY);

    // 5. Backgrounds per glyph.
    if ((state.bound || m_effectsActive) && r.backColor.a != 0 && !job && outline) {
        agg::path_storage rect;
        // Measured from the baseline. With height 48 and both ascent values 8, the rectangle runs
        // from -48 to 0.
        const double top =
            -double(r.lineAscent) - std::abs(state.renderFont.lfHeight) + state.ascentField;
        const double bottom = top + std::abs(state.renderFont.lfHeight);
        rect.move_to(0, top);
        rect.line_to(r.advance, top);
        rect.line_to(r.advance, bottom);
        rect.line_to(0, bottom);
        rect.close_polygon();
        agg::conv_transform<agg::path_storage> placed(rect, matrix);
        const agg::rgba8 saved = m_raster->fill;
        m_raster->fill = ToAgg(r.backColor);
        if (state.bound) {
            // Cuts the straight edges into short pieces, because the warp moves vertices only:
            // four corners alone would still be joined by straight lines.
            agg::conv_segmentator<decltype(placed)> segments(placed);
            segments.approximation_scale((m_pathMode & 0xFF0000) ? 25 : 3);
            TextPathWarp warp{&m_pathTransformer};
            agg::conv_transform<decltype(segments), TextPathWarp> bent(segments, warp);
            m_raster->Fill(bent);
        } else {
            m_raster->Fill(placed);
        }
        m_raster->fill = saved;
    }

    // 6. Underline and strike-out.
    state.decoration.clear();
    if (state.renderFont.lfUnderline)
        DrawDecoration(state, u, false, originX, originY);
    if (state.renderFont.lfStrikeOut)
        DrawDecoration(state, u, true, originX, originY);
    // Set again so the glyph colour does not depend on what drawing the bars has left in the
    // rasteriser.
    SetFillColor(fill);

    // 7, 8. Fill and outline of each glyph of the character.
    const size_t parts = state.run.parts.empty() ? 1 : state.run.parts.size();
    double clusterPen = 0;
    for (size_t part = 0; part < parts; ++part) {
        const text::GlyphRecord* glyph = state.run.mainGlyph;
        double gx = 0, gy = 0;
        if (!state.run.parts.empty()) {
            const GlyphRunPart& p = state.run.parts[part];
            glyph = p.glyph;
            // These parts stand side by side and move a pen of their own. Other parts get a
            // position computed from the run and leave that pen where it is.
            if (p.type == kPlaceAdvance) {
                gx = clusterPen;
                clusterPen += glyph ? glyph->advance_x : 0;
            } else {
                gx = GlyphRunPartX(p.type, 0, state.run.advanceX, state.run.left, p.x);
                gy = p.y;
            }
        }
        // Blanks and glyphs that could not be loaded have no data to draw.
        if (!glyph || !glyph->data || glyph->data_size == 0)
            continue;
        if (!outline || glyph->data_type != text::GlyphDataType::Outline) {
            if (job || !m_raster->HasTarget())
                continue;
            // Bitmap glyphs use just the translation of the matrix, so skew, scaling and
            // thickening do not show on them, and conversions leave them out.
            m_glyphCache->InitEmbeddedAdaptors(glyph, matrix.tx + gx, matrix.ty + gy);
            m_raster->solid.color(m_raster->fill);
            if (glyph->data_type == text::GlyphDataType::Gray8)
                agg::render_scanlines(m_glyphCache->Gray8Adaptor(), m_glyphCache->Gray8Scanline(),
                                      m_raster->solid);
            else if (glyph->data_type == text::GlyphDataType::Mono) {
                agg::renderer_scanline_bin_solid<TextBaseRenderer> bin(m_raster->base);
                bin.color(m_raster->fill);
                agg::render_scanlines(m_glyphCache->MonoAdaptor(), m_glyphCache->MonoScanline(),
                                      bin);
            }
            continue;
        }
        // Only the place within the cluster is given here. The matrix follows later in the chain,
        // so skew and effects treat the cluster as one shape.
        m_glyphCache->InitEmbeddedAdaptors(glyph, gx, gy);
        // The converters wrap one another and do no work until something reads them: curves are
        // flattened, widened by the contour, placed by the matrix, optionally thickened, then cut
        // and bent for a path.
        agg::conv_curve<text::GlyphPathAdaptor> curves(m_glyphCache->PathAdaptor());
        agg::conv_contour<decltype(curves)> contour(curves);
        contour.width(m_contourWidth);
        // Outlines may run in either direction; with detection a positive width makes the shape
        // grow and not shrink.
        contour.auto_detect_orientation(true);
        agg::conv_transform<decltype(contour)> placed(contour, matrix);
        agg::conv_contour<decltype(placed)> thick(placed);
        // Thickening grows with the font: a value of 10 at height 300 gives a width of 1.
        thick.width(r.thicken * std::abs(double(state.renderFont.lfHeight)) / 3000.0);
        thick.auto_detect_orientation(true);
        const bool thickened = r.thicken != 0;
        agg::conv_segmentator<decltype(placed)> segPlaced(placed);
        agg::conv_segmentator<decltype(thick)> segThick(thick);
        const double approx = (m_pathMode & 0xFF0000) ? 25 : 3;
        segPlaced.approximation_scale(approx);
        segThick.approximation_scale(approx);
        TextPathWarp warp{&m_pathTransformer};
        agg::conv_transform<decltype(segPlaced), TextPathWarp> bentPlaced(segPlaced, warp);
        agg::conv_transform<decltype(segThick), TextPathWarp> bentThick(segThick, warp);

        // A negative outline width means outline without fill, so such a glyph is not passed to a
        // conversion either.
        if (r.outlineWidth >= 0) {
            if (job) {
                if (job->sink) {
                    // The sink gets the placed shape before thickening and bending, with a flag
                    // that thickening was wanted, and the bars collected for this character.
                    GlyphVertexSource<decltype(placed)> source(placed);
                    job->sink->ConvertGlyphOutline(*this, source, FromAffine(matrix), u,
                                                   state.decoration, thickened, *job);
                }
                state.unitHasGlyph = true;
            } else if (state.bound) {
                if (thickened)
                    m_raster->Fill(bentThick);
                else
                    m_raster->Fill(bentPlaced);
            } else if (thickened) {
                m_raster->Fill(thick);
            } else {
                m_raster->Fill(placed);
            }
        }
        if (r.outlineWidth != 0 && !job) {
            ColorBytes outlineColor = r.outlineColor;
            if (m_editing && r.selected)
                outlineColor = ColorBytes{255, 255, 255, r.outlineColor.a};
            m_raster->fill = ToAgg(outlineColor);
            // The sign has already decided about the fill, so the stroke takes the absolute value.
            const double width = std::abs(double(r.outlineWidth));
            const bool dashed = OutlineDashedFlag(r.outlineStyle) != 0;
            // A generic lambda, because the bent and the straight source have different types and
            // the stroke converters are built on the type.
            auto strokeIt = [&](auto& source) {
                if (!dashed) {
                    agg::conv_stroke<std::remove_reference_t<decltype(source)>> stroke(source);
                    stroke.width(width);
                    stroke.line_join(agg::miter_join);
                    stroke.inner_join(agg::inner_jag);
                    stroke.miter_limit(4.0);
                    m_raster->Fill(stroke);
                    return;
                }
                agg::conv_dash<std::remove_reference_t<decltype(source)>> dash(source);
                agg::conv_stroke<decltype(dash)> stroke(dash);
                stroke.width(width);
                stroke.inner_join(agg::inner_jag);
                SetOutlineDash(dash, stroke, r.outlineStyle);
                m_raster->Fill(stroke);
            };
            // The stroke follows the shape before thickening, on the path or straight, whichever
            // the fill used.
            if (state.bound)
                strokeIt(bentPlaced);
            else
                strokeIt(placed);
            // Puts the fill colour back for the next glyph of the same cluster, which would
            // otherwise be filled in the outline colour.
            m_raster->fill = ToAgg(fill);
        }
    }
}

// --- caret ---

void CEditContainer::DrawCaret(LayoutState& state) {
    if (!m_fontEngine || !m_raster || !m_raster->HasTarget())
        return;
    const LOGFONTW font = m_curFont;
    // Changes the font in the engine, which is harmless for the layout because the character loop
    // has finished.
    if (!m_fontEngine->CreateFont(font, text::GlyphRendering(m_glyphRendering)))
        return;
    text::GlyphRecord bar;
    MakeBarGlyph(bar, std::abs(font.lfHeight), m_overwrite != 0);
    m_barThickness = std::max(1, bar.bounds.x2 - bar.bounds.x1);
    m_blockThickness = std::max(1, bar.bounds.y2 - bar.bounds.y1);
    const int length = GetLength();
    std::int32_t caretY = m_caretY;
    if (length > 0 && m_caretIndex >= length && m_text.sourceText.back() == kParagraphBreak)
        caretY -= bar.bounds.y2;
    const ColorBytes color = Opaque(m_curStyle.textColor);
    // In overwrite mode the caret is a bar as long as the character it stands on, or as the bar
    // thickness when that has no width. At the end of the text there is none, and the upright
    // caret below is used.
    if (m_overwrite && m_caretIndex < length) {
        const typeCharProperties& r = m_chars[size_t(m_caretIndex)];
        const typeParagraph p = GetParagraph(r.paragraphKey);
        DrawSolidLine(p, r.x - m_scrollX,
                      r.y + m_scrollY + r.raise + r.baselineShift - r.lineAscent, m_blockThickness,
                      r.advance > 0 ? r.advance : m_barThickness, Opaque(r.textColor), nullptr,
                      false);
        return;
    }
    (void)state;
    const double height = std::abs(double(bar.bounds.y2) - std::abs(double(font.lfHeight)));
    // The length is negative because y grows downwards and the caret rises from its lower end; an
    // italic current style is passed on as the last argument.
    DrawSolidLine(m_curParagraph, m_caretX - m_scrollX, caretY + m_scrollY, m_barThickness, -height,
                  color, nullptr, m_curStyle.italic != 0);
}

// --- geometry ---

int CEditContainer::FindWordStart(int index) const {
    // Returns the position of the blank or break, not of the first letter after it: in "ab cd"
    // both 4 and 2 give 2. Without one, or for a negative index, the result is -1.
    for (int i = std::min(index, GetLength() - 1); i >= 0; --i) {
        const char16_t c = m_text.sourceText[size_t(i)];
        if (c == 32 || c == 9 || c == kParagraphBreak)
            return i;
    }
    return -1;
}

int CEditContainer::FindWordEnd(int index) const {
    // The search includes the index itself: in "ab cd" 0 gives 2, while 3 finds nothing up to the
    // end and gives -1. A negative index starts at 0.
    for (int i = std::max(0, index); i < GetLength(); ++i) {
        const char16_t c = m_text.sourceText[size_t(i)];
        if (c == 32 || c == 9 || c == kParagraphBreak)
            return i;
    }
    return -1;
}

// Gives the cell of a character from the stored records, built like the cells in RenderBackgrounds
// but without the baseline shift, scrolling or mirroring. An index outside the text gives an empty
// rectangle.
RECT CEditContainer::GetCharCellRect(int index) const {
    if (index < 0 || index >= GetLength() || size_t(index) >= m_chars.size())
        return RECT{0, 0, 0, 0};
    const typeCharProperties& r = m_chars[size_t(index)];
    RECT c{r.x, 0, 0, 0};
    const bool next = index + 1 < GetLength() && m_chars[size_t(index) + 1].line == r.line &&
                      m_text.SafeCharAt(size_t(index)) != kClusterStart;
    c.right =
        next ? m_chars[size_t(index) + 1].x - 1 : r.x + r.advance + std::max(0, r.letterSpacing);
    const typeParagraph p = GetParagraph(r.paragraphKey);
    c.bottom = r.y + std::max(0, p.spaceAfter);
    c.top = r.y - std::abs(LineFontHeight(r.line)) - std::max(0, p.spaceBefore);
    return c;
}

// Looks for the first character on another line and decides from it: the paragraph ends if the
// style key changes there or if the character before it is a break. With no further line, or an
// index outside the text, the answer is true.
bool CEditContainer::IsLastLineOfParagraph(int index) const {
    const int length = GetLength();
    if (index < 0 || index >= length)
        return true;
    const std::uint16_t line = m_chars[size_t(index)].line;
    for (int i = index + 1; i < length; ++i) {
        if (m_chars[size_t(i)].line == line)
            continue;
        return m_chars[size_t(i)].paragraphKey != m_chars[size_t(index)].paragraphKey ||
               m_text.sourceText[size_t(i) - 1] == kParagraphBreak;
    }
    return true;
}

} // namespace richtext
