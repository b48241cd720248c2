// The paint brush's stroke map, its seeded order and the strokes of one frame.
#include <agg_math.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "effects/stylized/PaintBrushEffect.h"

namespace qc::effects::paint {

namespace {

// Edges of the unit square: first vertex x, second vertex x, first vertex y, second vertex y,
// step direction x and y.
constexpr double kEdges[4][6] = {
    {0, 0, 1, 0, 0, 1}, {1, 0, 1, 1, 1, 0}, {1, 1, 0, 1, 0, -1}, {0, 1, 0, 0, -1, 0}};

// More strokes than this are never drawn (a stored width or angle out of range).
constexpr std::size_t kMaxStrokes = 65536;

struct Point {
    double x, y;
};

// Edge i's first vertex is edge i + 1's second one, so neighbouring edges share a corner: edge 0's
// first and edge 1's second are both (0, 1).
Point Vertex(int edge, bool second) {
    const double* e = kEdges[edge];
    return second ? Point{e[1], e[3]} : Point{e[0], e[2]};
}

// Treats both the edge and a-b as infinite lines, so the crossing can lie beyond the edge's ends;
// Outside tells the caller when it does. Parallel lines give (0, 0).
Point Intersect(int edge, Point a, Point b) {
    const double* e = kEdges[edge];
    double x = 0, y = 0;
    if (!agg::calc_intersection(e[0], e[2], e[1], e[3], a.x, a.y, b.x, b.y, &x, &y))
        return {0, 0};
    return {x, y};
}

bool Outside(Point p) {
    // A point on an edge may come out of the intersection a rounding step beyond it.
    constexpr double eps = 1e-9;
    return p.x > 1 + eps || p.x < -eps || p.y > 1 + eps || p.y < -eps;
}

// The remainder of a negative int is negative in C++, so stepping back from edge 0 needs the
// second round: -1 becomes 3.
int Mod4(int v) {
    return ((v % 4) + 4) % 4;
}

std::uint32_t NextOf(void* engine) {
    return std::uint32_t((*static_cast<std::mt19937*>(engine))());
}

} // namespace

// Scales a 32-bit draw to n and keeps the high word. For n = 3 the threshold is 2^32 mod 3 = 1, so
// only a low word of 0 is redrawn, leaving three equally large sets of draws. With n <= 1 the
// engine does not advance.
std::uint32_t UniformBelow(std::uint32_t (*next)(void*), void* engine, std::uint64_t n) {
    if (n <= 1)
        return 0;
    std::uint64_t product = std::uint64_t(next(engine)) * n;
    std::uint32_t low = std::uint32_t(product);
    if (low < n) {
        const std::uint32_t threshold =
            std::uint32_t((std::uint64_t(1) << 32) - n) % std::uint32_t(n);
        while (low < threshold) {
            product = std::uint64_t(next(engine)) * n;
            low = std::uint32_t(product);
        }
    }
    return std::uint32_t(product >> 32);
}

StrokeMap BuildStrokeMap(const MapInputs& in) {
    StrokeMap map;
    // The floor of 1 keeps the divisor below positive for a zero or negative width. A width of 200
    // gives about 0.1414.
    const double halfW = std::sqrt(2.0) * 0.001 * 0.5 * std::max(1.0, in.brushWidth);
    const double theta = std::fabs(in.angleDegrees * 3.14159265358979323846 / 180);
    const bool general = std::fabs(theta - 1.5707963705062866) > 1e-4 && theta > 1e-4;
    const int c = std::clamp(in.corner, 0, 3);
    double n = 0, o = 0, m = 0;
    int h = 0, g = 0, fa = 0, fb = 0;
    // Slanted strokes start at the corner shared by edges c and c + 1, and A and B walk away from
    // it. The walks span p in y and p / t in x, which is where a line of slope t reaches the
    // opposite corner. At 45 degrees and width 200, n = lround(2 / 0.1414) = 14.
    if (general) {
        const double t = std::tan(theta), p = t + 1;
        n = double(std::lround(std::min(p / t * in.sx, p * in.sy) / halfW));
        n = std::clamp(n, 1.0, double(kMaxStrokes));
        o = (p / t) / n;
        m = p / n;
        h = c;
        g = (c + 1) % 4;
        fa = 0;
        fb = 1;
    } else if (theta > 1e-4) {
        n = std::clamp(double(std::lround(in.sx / halfW) + 1), 1.0, double(kMaxStrokes));
        o = 1 / n;
        m = 0;
        h = c < 2 ? 1 : 3;
        g = Mod4(h - 2);
        // Opposite edges are listed in opposite directions, so fa and fb must differ for both
        // stroke ends to advance the same way.
        fa = 1 - c % 2;
        fb = c % 2;
    } else {
        n = std::clamp(double(std::lround(in.sy / halfW) + 1), 1.0, double(kMaxStrokes));
        o = 0;
        m = 1 / n;
        h = c == 0 || c == 3 ? 0 : 2;
        g = Mod4(h - 2);
        fa = c % 2;
        fb = 1 - c % 2;
    }
    const auto step = [&](int edge, int flag) {
        const double sign = flag == 1 ? 1 : -1;
        return Point{sign * o * kEdges[edge][4], sign * m * kEdges[edge][5]};
    };
    const Point da = step(h, fa), db = step(g, fb);
    Point A = Vertex(h, fa == 1), B = Vertex(g, fb == 1);
    // Half a step in, so the strokes lie centred in their bands.
    A = {A.x + da.x / 2, A.y + da.y / 2};
    B = {B.x + db.x / 2, B.y + db.y / 2};
    const std::size_t count = std::size_t(n);
    map.starts.reserve(count);
    map.ends.reserve(count);
    map.starts.push_back({A.x, A.y, h});
    map.ends.push_back({B.x, B.y, g});
    for (std::size_t i = 1; i < count; ++i) {
        // A and B stay on the lines of their first edges, even past the square, which keeps the
        // spacing even; only s and e change edge.
        A = {A.x + da.x, A.y + da.y};
        B = {B.x + db.x, B.y + db.y};
        Point s = Intersect(h, A, B);
        if (general && Outside(s)) {
            // Moves to the neighbour the walk runs into: h - 1 for flag 0, h + 1 for flag 1. With
            // 14 diagonal strokes from corner 0, stroke 7 has A at y = -0.07, so its start moves
            // from edge 0 to edge 3, at (0.07, 0).
            h = Mod4(h - 2 * fa - 1);
            s = Intersect(h, A, B);
        }
        Point e = Intersect(g, A, B);
        if (general && Outside(e)) {
            g = Mod4(g - 2 * fb - 1);
            e = Intersect(g, A, B);
        }
        map.starts.push_back({s.x, s.y, h});
        map.ends.push_back({e.x, e.y, g});
    }
    map.count = count;
    return map;
}

StrokeOrder BuildOrder(std::size_t n, std::uint32_t seed, int type, double groupSize) {
    StrokeOrder order;
    if (n == 0)
        return order;
    // The order depends on the sequence of draws as well as the seed, so adding or swapping a draw
    // changes the picture of a saved seed.
    std::mt19937 engine(seed);
    void* e = &engine;
    std::vector<bool> used(n, false);
    const auto available = [&]() {
        std::uint64_t s = UniformBelow(NextOf, e, n);
        // The probe limit ends the walk when every stroke is used, as happens after the last
        // stroke of the run branch.
        for (std::size_t probe = 0; probe < n && used[s]; ++probe)
            s = (s + 1) % n;
        return s;
    };
    if (type < 3) {
        // Longest run: 40 strokes at 50 percent give runs of 1 to 20. A run also ends early at the
        // last stroke or at a used one.
        const std::uint64_t runs =
            std::max<std::uint64_t>(1, std::uint64_t(double(n) * groupSize / 100));
        std::uint64_t r = 1 + UniformBelow(NextOf, e, runs);
        std::uint64_t k = 0, s = 0;
        order.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            used[s] = true;
            order.emplace_back(s, s);
            std::uint64_t next = s + 1;
            if (next == n || ++k >= r || used[next]) {
                next = available();
                r = 1 + UniformBelow(NextOf, e, runs);
                k = 0;
            }
            s = next;
        }
    } else {
        // Only the parity of d matters, so its wrap at 256 is harmless. For type 4, every second
        // stroke adds an entry: 40 strokes give 60.
        std::uint8_t d = std::uint8_t(n / 2);
        order.reserve(type == 4 ? n + n / 2 + 1 : n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t s = available();
            order.emplace_back(s, s);
            used[s] = true;
            if (type == 4 && (d & 1)) {
                // Joins the start of one stroke to the end of another, which may cross the others.
                // Neither is marked used, so each still gets its own entry.
                const std::uint64_t a = UniformBelow(NextOf, e, n);
                const std::uint64_t b = UniformBelow(NextOf, e, n);
                order.emplace_back(a, b);
            }
            ++d;
        }
    }
    return order;
}

FrameStrokes ListFrameStrokes(const StrokeMap& map, const StrokeOrder& order,
                              const FrameInputs& in) {
    FrameStrokes frame;
    frame.fullyPainted = in.fullyPainted;
    frame.lastF = 1;
    const std::size_t n = std::min({map.count, map.starts.size(), map.ends.size()});
    if (in.fullyPainted || n == 0)
        return frame;
    // An order shorter than the map is ignored and the strokes run in map order.
    const bool ordered = in.type >= 2 && order.size() >= n;
    const std::size_t N = ordered ? order.size() : n;
    const double g = 1.0 / double(N);
    const double halfW = std::sqrt(2.0) * 0.001 * 0.5 * in.brushWidth;
    const auto pointsOf = [&](std::size_t k, bool partial, Point* S, Point* E) {
        std::size_t si = k, ei = k;
        if (ordered) {
            si = std::size_t(std::min<std::uint64_t>(order[k].first, n - 1));
            ei = std::size_t(std::min<std::uint64_t>(order[k].second, n - 1));
        }
        *S = {map.starts[si].x * in.sx, map.starts[si].y * in.sy};
        *E = {map.ends[ei].x * in.sx, map.ends[ei].y * in.sy};
        // Direction shows only while a stroke grows, so complete strokes skip the swap.
        if (!partial)
            return;
        bool swap = ordered ? (order[k].first & 1) != 0 : (in.type == 1 && k % 2 == 0);
        if (!ordered && in.invertAngle)
            swap = !swap;
        if (swap)
            std::swap(*S, *E);
    };
    std::size_t k = 0;
    // Each entry owns a slot of 1 / N. With N = 14 and b = 0.25, three are complete and the fourth
    // is at f = 0.5. The last entry is left to the loop below.
    for (; k + 1 < N && in.b > double(k + 1) * g; ++k) {
        Point S, E;
        pointsOf(k, false, &S, &E);
        frame.strokes.push_back({float(S.x), float(S.y), float(E.x), float(E.y), 1.0f});
    }
    frame.complete = frame.strokes.size();
    // Overlap starts a stroke whole slots earlier but keeps its end: at 50 percent of 14, entry 10
    // runs from 3/14 to 11/14.
    const double shift = std::floor(double(N) * in.overlap / 100) * g;
    bool computed = false;
    for (; k < N; ++k) {
        const double m0 = std::max(0.0, double(k) * g - shift);
        const float f = float((in.b - m0) / (double(k + 1) * g - m0));
        // Stored before the test, so it can hold the zero or negative value that ended the loop.
        frame.lastF = f;
        computed = true;
        // Starts never decrease with k, so no entry after one that has not started can be growing.
        if (f <= 0 || f > 1)
            break;
        Point S, E;
        pointsOf(k, true, &S, &E);
        const double dx = E.x - S.x, dy = E.y - S.y;
        const double len = std::hypot(dx, dy);
        // The tail sits halfW behind the start from f = 0.5 on, and further back before that:
        // twice as far at f = 0.25.
        const double back = halfW / std::min(1.0, 2.0 * double(f));
        const double ux = len > 0 ? dx / len : 0, uy = len > 0 ? dy / len : 0;
        frame.strokes.push_back({float(S.x - ux * back), float(S.y - uy * back),
                                 float(S.x + dx * f), float(S.y + dy * f), f});
    }
    if (!computed)
        frame.lastF = 1;
    return frame;
}

} // namespace qc::effects::paint
