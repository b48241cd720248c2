#pragma once
// The SVG rasteriser: flattens cubic paths into edges, fills them row by row with five
// sub-scanlines per pixel row (coverage in 10-bit fixed point, weight 51 per sub-scanline),
// expands strokes with joins, caps and dashes, paints colours and gradients source-over on
// premultiplied pixels, masks shapes with clip paths and finally turns the result into straight
// alpha, giving transparent pixels the mean colour of their opaque neighbours. Output pixels are
// B, G, R, A bytes; a negative stride means the first row is the last in memory.

#include <cstdint>
#include <vector>

#include "formats/svg/SvgImage.h"
#include "formats/svg/SvgLimits.h"

namespace qc::svg {

struct SvgEdge {
    float x0, y0, x1, y1; // y0 < y1
    int dir;              // +1 when the edge ran downwards
};

struct SvgStrokePoint {
    enum : std::uint8_t { kCorner = 1, kBevel = 2, kLeft = 4 };
    float x = 0, y = 0;
    float dx = 0, dy = 0; // unit direction to the next point
    float len = 0;
    float dmx = 0, dmy = 0; // extrusion
    std::uint8_t flags = 0;
};

struct SvgActiveEdge {
    std::int64_t x;  // 10 fraction bits
    std::int64_t dx; // per sub-scanline
    float ey;        // end, in sub-scanlines
    int dir;
};

struct SvgCachedPaint {
    std::uint8_t kind = 0;                 // 1 colour, 2 linear, 3 radial
    SvgTransform transform = kSvgIdentity; // output pixels to gradient space
    std::uint32_t colors[256] = {};
};

class SvgRasterizer {
public:
    static constexpr int kSubSamples = 5;
    static constexpr int kFixShift = 10;
    static constexpr std::int64_t kFix = 1 << kFixShift;

    float tessTol = 0.25f;
    float distTol = 0.01f;
    // Pixel operations one call may take.
    std::uint64_t workBudget = kMaxSvgDrawWork;

    // Drawing target of the call (the clip mask while one is being made).
    std::uint8_t* bits = nullptr;
    std::int32_t width = 0, height = 0, stride = 0;
    float offsetX = 0, offsetY = 0;
    // Where text continues when a run gives no position.
    double penX = 0, penY = 0;
    bool noGlyphSourceLogged = false;
    // What the last call asked for, to show the limits at work.
    struct Counters {
        std::size_t dashPieces = 0; // most pieces one dashed path was cut into
        int roundDivisions = 0;     // most divisions of a half circle used
        bool pointLimitReached = false;
        std::uint64_t work = 0; // pixel operations taken (see kMaxSvgDrawWork)
        bool overBudget = false;
    } counters;

    // Counts pixel operations of the call; false (and overBudget set, with one log line) once they
    // pass workBudget, after which nothing more is drawn.
    bool Spend(std::uint64_t pixels);

    std::uint8_t* Row(std::int32_t y) const { return bits + std::int64_t(y) * stride; }

    void Draw(SvgImage& image, float offsetX, float offsetY, std::uint8_t* bits, std::int32_t width,
              std::int32_t height, std::int32_t stride);

    // Edges of a shape's paths mapped through an optional transform; the filler.
    void ResetEdges() { m_edges.clear(); }
    void AddFillEdges(const SvgShape& shape, const SvgTransform* map);
    void AddStrokeEdges(const SvgShape& shape);
    void PrepareEdges();
    void PreparePaint(const SvgPaint& paint, float opacity, SvgCachedPaint& out) const;
    // Fills the prepared edges; with a mask, coverage is ANDed with the mask's alpha.
    void FillRows(const SvgCachedPaint& paint, int fillRule, const std::uint8_t* mask,
                  std::int32_t maskStride);
    // Calls f(y, coverage row) for every row (the whole width).
    template <typename F> void ForEachCoverageRow(int fillRule, F&& f);

private:
    void AddPathPoint(float x, float y, std::uint8_t flags);
    void AddEdge(float x0, float y0, float x1, float y1);
    void FlattenCubic(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                      float y4, int level, std::uint8_t type);
    void PrepareStroke(float miterLimit, int lineJoin);
    void ExpandStroke(const std::vector<SvgStrokePoint>& points, bool closed, int lineJoin,
                      int lineCap, float lineWidth);
    void SweepRow(std::int32_t y, int fillRule, std::size_t& nextEdge, int& xmin, int& xmax);
    void MakeClipMask(const SvgImage& image, const SvgShape& shape, std::vector<std::uint8_t>& mask,
                      std::int32_t maskStride);
    void Finish();

    std::vector<SvgEdge> m_edges;
    std::vector<SvgStrokePoint> m_points, m_points2;
    std::vector<SvgActiveEdge> m_active;
    std::vector<std::uint8_t> m_scanline;
    int m_dirtyMin = 0, m_dirtyMax = -1; // the part of the scanline the last sweep wrote
    std::size_t m_flattened = 0;         // points made in this call, bounded
    bool m_pointLimitLogged = false;
};

// Draws a text shape (the glyph source's outlines, AGG coverage) into the rasteriser's target.
void DrawSvgText(SvgRasterizer& rasterizer, const SvgShape& shape, float offsetX, float offsetY);
// Draws the picture of an image shape.
void DrawSvgEmbeddedImage(SvgRasterizer& rasterizer, const SvgImage& image, const SvgShape& shape,
                          float offsetX, float offsetY);

} // namespace qc::svg
