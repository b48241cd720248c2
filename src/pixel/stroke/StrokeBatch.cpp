/*
 * Fills stroke batches and hands them on. Vertices pushed one at a time go through
 * PushStrokeVertex, which converts the doubles to floats and keeps the count equal to the vector's
 * size; appending copies finished vertices and updates the count itself. A jump in a strip leaves
 * a flag in the batch that the next push consumes.
 */
#include "pixel/stroke/StrokeBatch.h"

namespace qc::pixel::stroke {

int32_t PushStrokeVertex(StrokeBatch& batch, StrokeVec point, const StrokeColor& color,
                         bool transparent) {
    const StrokeVertex v{float(point.x), float(point.y), color.r,
                         color.g,        color.b,        transparent ? 0.0f : color.a};
    batch.vertices.push_back(v);
    // The index returned is that of the first copy when a pending repeat adds a second.
    const int32_t index = batch.count++;
    if (batch.repeatPending) {
        batch.repeatPending = false;
        batch.vertices.push_back(v);
        ++batch.count;
    }
    return index;
}

void JumpStrokeBatch(StrokeBatch& batch) {
    if (batch.mode != kStrokeStrip || batch.vertices.empty()) {
        return;
    }
    // After a, b, a jump and then c, d, the strip reads a, b, b, c, c, d: every triangle across
    // the gap repeats a vertex and has no area.
    const StrokeVertex last = batch.vertices.back();
    batch.vertices.push_back(last);
    ++batch.count;
    batch.repeatPending = true;
}

void PushStrokeQuad(StrokeBatch& batch, StrokeVec a, StrokeVec b, StrokeVec c, StrokeVec d,
                    const StrokeColor& ca, const StrokeColor& cb, const StrokeColor& cc,
                    const StrokeColor& cd) {
    PushStrokeQuadFaded(batch, a, b, c, d, ca, cb, cc, cd, false, false, false, false);
}

void PushStrokeQuadFaded(StrokeBatch& batch, StrokeVec a, StrokeVec b, StrokeVec c, StrokeVec d,
                         const StrokeColor& ca, const StrokeColor& cb, const StrokeColor& cc,
                         const StrokeColor& cd, bool ta, bool tb, bool tc, bool td) {
    // The edge b-c is shared, so the corners must come in zigzag order, with a and d opposite;
    // corners given around the outline would overlap.
    PushStrokeVertex(batch, a, ca, ta);
    PushStrokeVertex(batch, b, cb, tb);
    PushStrokeVertex(batch, c, cc, tc);
    PushStrokeVertex(batch, b, cb, tb);
    PushStrokeVertex(batch, c, cc, tc);
    PushStrokeVertex(batch, d, cd, td);
}

void AppendStrokeBatch(StrokeBatch& dst, const StrokeBatch& src) {
    if (dst.mode == src.mode) {
        dst.vertices.insert(dst.vertices.end(), src.vertices.begin(), src.vertices.end());
        dst.count += src.count;
        return;
    }
    if (dst.mode == kStrokeTriangles && src.mode == kStrokeStrip && src.count > 2) {
        dst.vertices.reserve(dst.vertices.size() + 3 * std::size_t(src.count - 2));
        for (int32_t i = 2; i < src.count; ++i) {
            // The vertices are not swapped on odd triangles, so the winding alternates as it does
            // in the strip.
            dst.vertices.push_back(src.vertices[std::size_t(i - 2)]);
            dst.vertices.push_back(src.vertices[std::size_t(i - 1)]);
            dst.vertices.push_back(src.vertices[std::size_t(i)]);
            dst.count += 3;
        }
    }
}

void EmitStrokeBatch(const StrokeOptions& options, const StrokeBatch& batch) {
    if (options.output != nullptr && batch.count > 0) {
        options.output->push_back(batch);
        // The options a batch was built under are the tessellator's own copy; the finished batch
        // does not point into it.
        options.output->back().options = nullptr;
    }
}

} // namespace qc::pixel::stroke
