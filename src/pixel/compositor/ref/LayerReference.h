#pragma once
// Reference model of the layer compositor, used only by tests: plain integer and float code written
// from the pixel-class formulas, independent of the production operators and walkers. A row is
// assembled from a class per pixel (WalkClasses) and one function per (mode, class).

#include <cmath>
#include <cstdint>
#include <vector>

namespace qc::pixel::ref {

struct Px {
    uint32_t b, g, r, a;
};
inline Px Load(const uint8_t* p) {
    return {p[0], p[1], p[2], p[3]};
}
inline void Store(uint8_t* p, const Px& v) {
    p[0] = uint8_t(v.b);
    p[1] = uint8_t(v.g);
    p[2] = uint8_t(v.r);
    p[3] = uint8_t(v.a);
}

inline uint32_t m(uint32_t a, uint32_t b) {
    return (a * b + 255) / 256;
}
// Truncating divide back of per-pixel code.
inline uint32_t DivTrunc(uint32_t c, uint32_t a) {
    if (a == 0)
        return c;
    if (c > a)
        return 255;
    return c * 255 / a;
}
// Divide back of blocks: nearest, ties to even, of the single-precision quotient.
inline uint32_t DivNearest(uint32_t c, uint32_t a) {
    const float q = float(255 * c) / float(a == 0 ? 255 : a);
    const double r = std::nearbyint(double(q));
    return r > 255 ? 255 : uint32_t(r);
}

// Which formula a pixel of a row of n gets.
enum class Class : uint8_t { First, Last, Tail, Block };

// Row walker: first pixel, floor((n-2)/group) groups, the rest one by one, last pixel; group 0
// means no groups (narrow operators); n <= 1 is one last pixel.
inline std::vector<Class> WalkClasses(uint32_t n, uint32_t group) {
    if (n <= 1)
        return {Class::Last};
    std::vector<Class> c(n, Class::Tail);
    c.front() = Class::First;
    c.back() = Class::Last;
    if (group != 0)
        for (uint32_t i = 1; i <= group * ((n - 2) / group); ++i)
            c[i] = Class::Block;
    return c;
}

// Source over, by target kind and class; w is the weight of the pixel (255 where the variant
// has none).
namespace srcover {

inline Px EdgeAlphaTarget(Px s, Px d, uint32_t w) {
    const uint32_t g = m(s.a, w);
    auto ch = [&](uint32_t sc, uint32_t dc) { return m(m(sc, s.a), w) + m(dc, 255 - g); };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), d.a + g - m(d.a, g)};
}
inline Px TailAlphaTarget(Px s, Px d, uint32_t w) {
    const uint32_t g = m(s.a, w);
    const uint32_t a = d.a + g - m(g, d.a);
    auto ch = [&](uint32_t sc, uint32_t dc) {
        return DivTrunc(m(m(sc, s.a), w) + m(m(dc, d.a), 255 - g), a);
    };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), a};
}
inline Px BlockAlphaTarget(Px s, Px d, uint32_t w) {
    const uint32_t g = m(s.a, w);
    const uint32_t a = d.a + m(g, 255 - d.a);
    auto ch = [&](uint32_t sc, uint32_t dc) {
        return DivNearest(((255 - g) * m(dc, d.a) + g * sc + 255) >> 8, a);
    };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), a};
}
inline Px EdgeOpaqueTarget(Px s, Px d, uint32_t w) {
    const uint32_t g = m(s.a, w);
    auto ch = [&](uint32_t sc, uint32_t dc) { return m(m(sc, s.a), w) + m(dc, 255 - g); };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), 255};
}
inline Px BlockOpaqueTarget(Px s, Px d, uint32_t w) {
    const uint32_t g = m(s.a, w);
    auto ch = [&](uint32_t sc, uint32_t dc) { return ((255 - g) * dc + g * sc + 255) >> 8; };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), 255};
}
// Variant 3: the destination factor is the complement of the weight alone below 255.
inline Px EdgeVariant3(Px s, Px d, uint32_t w) {
    auto ch = [&](uint32_t sc, uint32_t dc) {
        return w == 255 ? m(sc, s.a) + m(dc, 255 - s.a) : m(m(sc, s.a), w) + m(dc, 255 - w);
    };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), 255};
}
inline Px BlockVariant3(Px s, Px d, uint32_t w) {
    auto ch = [&](uint32_t sc, uint32_t dc) { return ((255 - w) * dc + w * sc + 255) >> 8; };
    return {ch(s.b, d.b), ch(s.g, d.g), ch(s.r, d.r), 255};
}

// The row operators of source over as (edge, tail, block) triples and their grouping.
enum class Op : uint8_t {
    AlphaWeighted,   // vector {0, 2} / scalar 0
    AlphaPlain,      // vector {4, 6}, scalar 4, second 6
    OpaqueWeighted,  // vector {1} / scalar 1
    OpaquePlain,     // vector {5, 7} / scalar 5
    Variant3,        // vector {3}
    Second7,         // second 7: edges composed, colour copied between (blocks whole)
};

// Composes one row of n pixels with the given grouping (4 vector, 8 wide, 0 scalar).
inline void Row(Op op, uint32_t group, uint8_t* d, const uint8_t* s, uint32_t n, uint32_t wFirst,
                uint32_t wLast, uint32_t wIn) {
    const auto classes = WalkClasses(n, group);
    for (uint32_t i = 0; i < classes.size(); ++i) {
        const Class c = classes[i];
        const bool edge = c == Class::First || c == Class::Last;
        uint32_t w = c == Class::First ? wFirst : (c == Class::Last ? wLast : wIn);
        const Px S = Load(s + 4 * i), D = Load(d + 4 * i);
        Px out{};
        switch (op) {
        case Op::AlphaWeighted:
        case Op::AlphaPlain:
            if (op == Op::AlphaPlain)
                w = 255;
            out = edge ? EdgeAlphaTarget(S, D, w)
                       : (c == Class::Block ? BlockAlphaTarget(S, D, w) : TailAlphaTarget(S, D, w));
            break;
        case Op::OpaqueWeighted:
        case Op::OpaquePlain:
            if (op == Op::OpaquePlain)
                w = 255;
            out = c == Class::Block ? BlockOpaqueTarget(S, D, w) : EdgeOpaqueTarget(S, D, w);
            break;
        case Op::Variant3:
            out = c == Class::Block ? BlockVariant3(S, D, w) : EdgeVariant3(S, D, w);
            break;
        case Op::Second7:
            if (edge)
                out = EdgeOpaqueTarget(S, D, 255);
            else
                out = {S.b, S.g, S.r, c == Class::Block ? S.a : 255};
            break;
        }
        Store(d + 4 * i, out);
    }
}

} // namespace srcover

// Mask value of a source pixel (sub-mode 0 luminance, 1 red, 2 green, 3 blue, 4 alpha); with the
// alpha flag the pixel is taken over white.
inline uint32_t MaskValue(int subMode, bool alphaFlag, Px s) {
    if (subMode == 4)
        return s.a;
    if (subMode == 0) {
        if (alphaFlag)
            return 255 - s.a + ((19 * m(s.b, s.a) + 183 * m(s.g, s.a) + 54 * m(s.r, s.a)) >> 8);
        return (19 * s.b + 183 * s.g + 54 * s.r) >> 8;
    }
    const uint32_t c = subMode == 1 ? s.r : (subMode == 2 ? s.g : s.b);
    return alphaFlag ? m(c, s.a) + 255 - s.a : c;
}

} // namespace qc::pixel::ref
