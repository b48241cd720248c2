#pragma once
// The records of a variable-width stroke: path points, colours, colour stops and width points
// placed along the path by arc length, the one vertex format the GPU and the CPU both draw
// (x, y, red, green, blue, alpha as floats, 24 bytes) and the batches of such vertices that the
// tessellator writes and the renderers draw in list order.

#include <cstdint>
#include <vector>

#include <boost/container/small_vector.hpp>

namespace qc::pixel::stroke {

// Primitive modes of a batch: the OpenGL values of GL_TRIANGLES and GL_TRIANGLE_STRIP.
constexpr int32_t kStrokeTriangles = 4;
constexpr int32_t kStrokeStrip = 5;

struct StrokeVec {
    double x = 0;
    double y = 0;
};

// One path vertex; the kind code belongs to whoever builds the path.
struct StrokePoint {
    double x = 0;
    double y = 0;
    int32_t kind = 0;
};

struct StrokeColor {
    float r = 0, g = 0, b = 0, a = 0;
};

struct StrokeColorStop {
    double position = 0; // arc length
    StrokeColor color;
};

struct StrokeWidthPoint {
    double position = 0; // arc length
    double width = 0;    // pen weight in pixels
};

// Colour stops and width points, each sorted by position.
struct StrokeStyle {
    boost::container::small_vector<StrokeColorStop, 4> stops;
    boost::container::small_vector<StrokeWidthPoint, 4> widths;
};

struct StrokeVertex {
    float x = 0, y = 0;
    float r = 0, g = 0, b = 0, a = 0;
};
static_assert(sizeof(StrokeVertex) == 24, "the GPU reads 24-byte vertices");

struct StrokeOptions;

// One drawable run of vertices. The count always equals vertices.size().
struct StrokeBatch {
    int32_t count = 0;
    int32_t mode = kStrokeTriangles;
    bool repeatPending = false;
    std::vector<StrokeVertex> vertices;
    const StrokeOptions* options = nullptr;
};

using StrokeBatchList = std::vector<StrokeBatch>;

// Cap kinds and joint kinds of the options.
enum StrokeCapKind : uint8_t { kCapButt = 0, kCapRound = 1, kCapSquare = 2, kCapRectangle = 3 };
enum StrokeJointKind : uint8_t { kJointMiter = 0, kJointBevel = 1, kJointRound = 2 };
// The last-cap argument that means "the options' cap kind".
constexpr uint8_t kCapDefault = 255;

struct StrokeOptions {
    void* reserved = nullptr;
    StrokeBatchList* output = nullptr; // null: batches are built and dropped
    uint8_t joint = kJointMiter;
    // Cap kind plus a placement decade: +0 both ends, +10 first end only, +20 last end only,
    // +30 none.
    uint8_t cap = kCapButt;
    bool feather = false;
    double feathering = 0; // multiplies the fade width
    bool noFeatherAtCap = false;
    bool noFeatherAtCore = false;
};

struct StrokeInnerOptions {
    bool constantColor = false;
    bool constantWidth = false;
    bool noCapFirst = false;
    bool noCapLast = false;
    bool joinFirst = false;
    bool joinLast = false;
    const double* segmentLengths = nullptr; // entry k: distance from vertex k - 1 to vertex k
    bool alwaysApproximate = false;
};

// Appends one vertex (alpha 0 when transparent) and returns its index; a pending repeat doubles it.
int32_t PushStrokeVertex(StrokeBatch& batch, StrokeVec point, const StrokeColor& color,
                         bool transparent = false);
// Strips only: repeats the last vertex and doubles the next one pushed, so two runs inside one
// strip are separated by degenerate triangles.
void JumpStrokeBatch(StrokeBatch& batch);
// Two triangles a, b, c and b, c, d.
void PushStrokeQuad(StrokeBatch& batch, StrokeVec a, StrokeVec b, StrokeVec c, StrokeVec d,
                    const StrokeColor& ca, const StrokeColor& cb, const StrokeColor& cc,
                    const StrokeColor& cd);
void PushStrokeQuadFaded(StrokeBatch& batch, StrokeVec a, StrokeVec b, StrokeVec c, StrokeVec d,
                         const StrokeColor& ca, const StrokeColor& cb, const StrokeColor& cc,
                         const StrokeColor& cd, bool ta, bool tb, bool tc, bool td);
// Same modes: all of src; a strip onto triangles: the strip's triangles; else nothing.
void AppendStrokeBatch(StrokeBatch& dst, const StrokeBatch& src);
// Appends a copy of the batch to the options' output list when it holds vertices.
void EmitStrokeBatch(const StrokeOptions& options, const StrokeBatch& batch);

} // namespace qc::pixel::stroke
