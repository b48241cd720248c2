/*
 * Bends points along one path or between the two paths of a band, with one set of operations laid
 * over AGG's single and double path transforms. A bind method clears both transforms and fills the
 * function members with lambdas for the chosen one; the public operations forward to these and
 * throw while nothing is bound. AddPath also keeps a copy of the vertices, which the bounds, the
 * vertex test and the offset work from. In a band path 1 must be added before path 2, because
 * adding path 2 finalizes both.
 */
#include "objects/richtext/TextPathTransformer.h"

#include <agg_trans_double_path.h>
#include <agg_trans_single_path.h>

#include <algorithm>
#include <stdexcept>

namespace richtext {
namespace {

// Feeds the walk of a vertex list into a path-making target.
template <class MoveTo, class LineTo>
size_t WalkVertices(const TextVertexList& vertices, MoveTo moveTo, LineTo lineTo) {
    size_t added = 0;
    // AGG's end-of-polygon command lies above 14 and is passed over, so a closed polygon gets no
    // closing edge unless its vertices return to the start. Only vertices handed on are counted.
    for (const TextVertex& v : vertices) {
        if (v.command == agg::path_cmd_stop)
            break;
        if (v.command == agg::path_cmd_move_to) {
            moveTo(v.x, v.y);
            ++added;
        } else if (v.command >= 2 && v.command <= 14) {
            lineTo(v.x, v.y);
            ++added;
        }
    }
    return added;
}

[[noreturn]] void Unbound() {
    throw std::logic_error("text path transformer has no bound operations");
}

} // namespace

CTextPathTransformer::CTextPathTransformer()
    : m_single(std::make_unique<agg::trans_single_path>()),
      m_double(std::make_unique<agg::trans_double_path>()) {}

CTextPathTransformer::~CTextPathTransformer() = default;

void CTextPathTransformer::Unbind() {
    m_totalLength = nullptr;
    m_reset = nullptr;
    m_setBaseLength = nullptr;
    m_setBaseHeight = nullptr;
    m_setPreserveXScale = nullptr;
    m_addPath = nullptr;
    m_transform = nullptr;
}

void CTextPathTransformer::BindSinglePathCallbacks() {
    m_single->reset();
    m_double->reset();
    m_vertices = 0;
    m_paths[0].clear();
    m_paths[1].clear();
    m_singlePath = 1;
    // The lambdas hold this raw pointer and `this`. Both stay valid because the AGG objects live
    // as long as the transformer, which can't be copied.
    agg::trans_single_path* p = m_single.get();
    m_totalLength = [p] { return p->total_length(); };
    m_reset = [this, p] {
        p->reset();
        m_vertices = 0;
        m_paths[0].clear();
        m_paths[1].clear();
    };
    m_setBaseLength = [p](double v) { p->base_length(v); };
    m_setBaseHeight = [](double) {};
    m_setPreserveXScale = [p](int v) { p->preserve_x_scale(v != 0); };
    // The index is ignored, as there is only one path, and the path is finalized at once.
    m_addPath = [this, p](const TextVertexList& vertices, int) {
        m_vertices += WalkVertices(
            vertices, [p](double x, double y) { p->move_to(x, y); },
            [p](double x, double y) { p->line_to(x, y); });
        p->finalize_path();
    };
    m_transform = [p](double* x, double* y) { p->transform(x, y); };
}

void CTextPathTransformer::BindDoublePathCallbacks() {
    m_single->reset();
    m_double->reset();
    m_vertices = 0;
    m_paths[0].clear();
    m_paths[1].clear();
    m_singlePath = 0;
    agg::trans_double_path* p = m_double.get();
    // The shorter path sets the length, so that text fitted to it runs past the end of neither:
    // 300 and 280 give 280.
    m_totalLength = [p] { return std::min(p->total_length1(), p->total_length2()); };
    m_reset = [this, p] {
        p->reset();
        m_vertices = 0;
        m_paths[0].clear();
        m_paths[1].clear();
    };
    m_setBaseLength = [p](double v) { p->base_length(v); };
    // A band of no height would put every row on path 1.
    m_setBaseHeight = [p](double v) { p->base_height(v > 0 ? v : 1.0); };
    m_setPreserveXScale = [p](int v) { p->preserve_x_scale(v != 0); };
    m_addPath = [this, p](const TextVertexList& vertices, int index) {
        // Path 1 is only stored here. Finalizing has to wait for path 2, since AGG prepares both
        // paths of a band together.
        if (index == 1) {
            m_vertices += WalkVertices(
                vertices, [p](double x, double y) { p->move_to1(x, y); },
                [p](double x, double y) { p->line_to1(x, y); });
            return;
        }
        m_vertices += WalkVertices(
            vertices, [p](double x, double y) { p->move_to2(x, y); },
            [p](double x, double y) { p->line_to2(x, y); });
        p->finalize_paths();
    };
    m_transform = [p](double* x, double* y) { p->transform(x, y); };
}

double CTextPathTransformer::TotalLength() const {
    if (!m_totalLength)
        Unbound();
    return m_totalLength();
}

void CTextPathTransformer::Reset() {
    if (!m_reset)
        Unbound();
    m_reset();
}

void CTextPathTransformer::SetBaseLength(double length) {
    if (!m_setBaseLength)
        Unbound();
    m_setBaseLength(length);
}

void CTextPathTransformer::SetBaseHeight(double height) {
    if (!m_setBaseHeight)
        Unbound();
    m_setBaseHeight(height);
}

void CTextPathTransformer::SetPreserveXScale(int preserve) {
    if (!m_setPreserveXScale)
        Unbound();
    m_setPreserveXScale(preserve);
}

void CTextPathTransformer::AddPath(const TextVertexList& vertices, int index) {
    if (!m_addPath)
        Unbound();
    // The copy uses the same choice as the bound operation: slot 0 for index 1 or a single path,
    // slot 1 for any other index of a band.
    m_paths[index == 1 || m_singlePath ? 0 : 1] = vertices;
    m_addPath(vertices, index);
}

bool CTextPathTransformer::PathBounds(double& left, double& top, double& right,
                                      double& bottom) const {
    bool any = false;
    for (const TextVertexList& path : m_paths)
        for (const TextVertex& v : path) {
            if (v.command < 1 || v.command > 14)
                continue;
            // The first vertex sets all four sides, so the caller's values don't enter the box.
            // Without a vertex they are left as they were.
            if (!any) {
                left = right = v.x;
                top = bottom = v.y;
                any = true;
            }
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
        }
    return any;
}

bool CTextPathTransformer::HasVertices(int index) const {
    const TextVertexList& path = m_paths[index == 1 || m_singlePath ? 0 : 1];
    return std::any_of(path.begin(), path.end(),
                       [](const TextVertex& v) { return v.command >= 1 && v.command <= 14; });
}

void CTextPathTransformer::OffsetPaths(double dx, double dy) {
    if (!m_reset)
        Unbound();
    // The copies are needed because the reset below empties m_paths.
    TextVertexList paths[2] = {m_paths[0], m_paths[1]};
    for (TextVertexList& path : paths)
        for (TextVertex& v : path) {
            v.x += dx;
            v.y += dy;
        }
    m_reset();
    // Path 1 goes first, as the path 2 call finalizes the band. The reset has set the vertex count
    // to zero, so adding the paths again doesn't count them twice.
    AddPath(paths[0], 1);
    if (!m_singlePath)
        AddPath(paths[1], 2);
}

void CTextPathTransformer::Transform(double* x, double* y) const {
    if (!m_transform)
        Unbound();
    m_transform(x, y);
}

size_t CTextPathTransformer::VertexCount() const {
    return m_vertices;
}

} // namespace richtext
