/*
 * Turns font requests into glyph outlines by way of the text layer's glyph engine. The source
 * opens a face for a family and pixel size, and each face sets up an engine of its own. For a
 * character the engine prepares the glyph and serialises its outline, which is then replayed as
 * AGG path commands and copied into ops and coordinates. A face has to be opened successfully
 * before glyphs are asked of it, and since each glyph reuses its engine and buffer, one face must
 * not serve two threads at once.
 */
#include "formats/svg/SvgTextGlyphSource.h"

#include "platform/text/GlyphEngine.h"
#include "platform/win/FontTypes.h"

namespace qc::svg {
namespace {

// A face at one size, with an engine of its own: faces are used on whichever thread draws the
// picture, and an engine owns its FreeType objects.
class TextLayerFace final : public ISvgFace {
public:
    bool Open(const std::string& family, int weight, bool italic, int pixelSize) {
        LOGFONTW lf{};
        // A negative height asks for the size of the characters themselves; a positive one would
        // mean the line cell, with its internal leading.
        lf.lfHeight = -LONG(pixelSize);
        lf.lfWeight = LONG(weight);
        lf.lfItalic = italic ? 1 : 0;
        lf.lfCharSet = DEFAULT_CHARSET;
        SetWideField(lf.lfFaceName, family);
        m_engine.SetFlipY(true);
        return m_engine.CreateFont(lf, ::text::kGlyphOutline);
    }

    bool GetGlyph(char32_t code, SvgGlyphOutline& out) override {
        out.Clear();
        // Codes from the glyph-index base up are glyph indices to the engine, not characters.
        if (code >= ::text::kGlyphIndexCodeBase || !m_engine.PrepareGlyph(unsigned(code)))
            return false;
        // The size is that of the glyph just prepared, so this has to follow PrepareGlyph.
        m_data.resize(m_engine.DataSize());
        m_engine.WriteGlyphTo(m_data.data());
        ::text::GlyphPathAdaptor path;
        path.init(m_data.data(), unsigned(m_data.size()), 0, 0, 1.0);
        path.rewind(0);
        double x = 0, y = 0;
        bool open = false;
        for (unsigned cmd = path.vertex(&x, &y); !agg::is_stop(cmd); cmd = path.vertex(&x, &y)) {
            if (agg::is_move_to(cmd)) {
                Add(out, SvgGlyphOutline::kMoveTo, x, y);
                open = true;
            } else if (agg::is_end_poly(cmd)) {
                // Closes only a contour that was begun, so a repeated end command adds no second
                // close.
                if (open)
                    out.ops.push_back(SvgGlyphOutline::kClose);
                open = false;
            } else if (cmd == agg::path_cmd_curve3) {
                // A curve arrives as several vertices, control points first and the end point
                // last. The remaining ones are fetched here, or the loop would take them for
                // commands of their own.
                double ex = 0, ey = 0;
                path.vertex(&ex, &ey);
                Add(out, SvgGlyphOutline::kConicTo, x, y, ex, ey);
            } else if (cmd == agg::path_cmd_curve4) {
                double x2 = 0, y2 = 0, ex = 0, ey = 0;
                path.vertex(&x2, &y2);
                path.vertex(&ex, &ey);
                Add(out, SvgGlyphOutline::kCubicTo, x, y, x2, y2, ex, ey);
            } else if (agg::is_vertex(cmd)) {
                Add(out, SvgGlyphOutline::kLineTo, x, y);
            }
        }
        // A last contour that the path leaves open is closed too.
        if (open)
            out.ops.push_back(SvgGlyphOutline::kClose);
        out.advance = m_engine.AdvanceX();
        return true;
    }

private:
    template <class... Coords>
    static void Add(SvgGlyphOutline& out, SvgGlyphOutline::Op op, Coords... coords) {
        out.ops.push_back(op);
        (out.coords.push_back(float(coords)), ...);
    }

    ::text::GlyphEngine m_engine;
    std::vector<agg::int8u> m_data;
};

class TextLayerGlyphSource final : public ISvgGlyphSource {
public:
    std::unique_ptr<ISvgFace> OpenFace(const std::string& family, int weight, bool italic,
                                       int pixelSize) override {
        if (pixelSize <= 0)
            return nullptr;
        auto face = std::make_unique<TextLayerFace>();
        if (!face->Open(family, weight, italic, pixelSize))
            return nullptr;
        return face;
    }
};

} // namespace

std::shared_ptr<ISvgGlyphSource> CreateTextLayerGlyphSource() {
    return std::make_shared<TextLayerGlyphSource>();
}

} // namespace qc::svg
