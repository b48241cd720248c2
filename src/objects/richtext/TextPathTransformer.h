#pragma once
// Text on one or two paths. The transformer holds a single path or the two paths of a band, and
// six operations bound to the one or the other kind; the text object loads the paths through a
// path source (a polyline of the scene) and the layout bends each glyph through `Transform`.

#include <cstdint>
#include <functional>
#include <memory>

#include "objects/richtext/GlyphPathUtils.h"

namespace agg {
class trans_single_path;
class trans_double_path;
} // namespace agg

namespace richtext {

class CTextPathTransformer;

// Whatever gives a text its path (the polyline object): adds its current path as path 1 or 2 of
// the transformer; the text overrides the source's approximation value for the call and restores
// it afterwards.
class ITextPathSource {
public:
    virtual ~ITextPathSource() = default;
    virtual void AddTextPath(CTextPathTransformer& transformer, int index) = 0;
    virtual double GetPathApproximation() const = 0;
    virtual void SetPathApproximation(double value) = 0;
};

class CTextPathTransformer {
public:
    CTextPathTransformer();
    ~CTextPathTransformer();
    CTextPathTransformer(const CTextPathTransformer&) = delete;
    CTextPathTransformer& operator=(const CTextPathTransformer&) = delete;

    bool IsSinglePath() const { return m_singlePath != 0; }
    // Clears both paths and binds the operations of the other kind.
    void BindSinglePathCallbacks();
    void BindDoublePathCallbacks();
    // Drops the bound operations (a transformer nobody set up).
    void Unbind();
    bool IsBound() const { return bool(m_transform); }

    // The six operations; each throws std::logic_error when nothing is bound.
    double TotalLength() const;
    void Reset();
    void SetBaseLength(double length);
    // The text height a band spreads between its two paths (one path has no band: nothing).
    void SetBaseHeight(double height);
    void SetPreserveXScale(int preserve);
    // Walks (x, y, command) vertices: 1 starts a segment, 2 to 14 continue it, 0 ends the walk,
    // anything else is skipped; then finalizes the path (after path 2 both paths of a band).
    void AddPath(const TextVertexList& vertices, int index);
    void Transform(double* x, double* y) const;

    // The vertices added so far (both paths of a band).
    size_t VertexCount() const;
    // The box of the paths' vertices; false when there are none.
    bool PathBounds(double& left, double& top, double& right, double& bottom) const;
    bool HasVertices(int index) const;
    // Moves every vertex of the paths and sets them up again.
    void OffsetPaths(double dx, double dy);

private:
    std::unique_ptr<agg::trans_single_path> m_single;
    std::unique_ptr<agg::trans_double_path> m_double;
    std::uint8_t m_singlePath = 1;
    size_t m_vertices = 0;
    TextVertexList m_paths[2];

    std::function<double()> m_totalLength;
    std::function<void()> m_reset;
    std::function<void(double)> m_setBaseLength;
    std::function<void(double)> m_setBaseHeight;
    std::function<void(int)> m_setPreserveXScale;
    std::function<void(const TextVertexList&, int)> m_addPath;
    std::function<void(double*, double*)> m_transform;
};

// The transformer as AGG's converters want it.
struct TextPathWarp {
    const CTextPathTransformer* transformer = nullptr;
    void transform(double* x, double* y) const { transformer->Transform(x, y); }
};

} // namespace richtext
