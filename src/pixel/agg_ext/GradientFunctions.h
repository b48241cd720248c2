#pragma once
// The gradient functions behind one virtual interface, chosen by kind and wrap mode at run time,
// and the painter that draws a colour and an opacity stop list as a linear gradient through a
// look-up table.

#include <agg_span_gradient.h>

#include <cstdint>
#include <vector>

#include "pixel/agg_ext/GradientSpans.h"
#include "pixel/agg_ext/GradientStops.h"
#include "pixel/agg_ext/PixelFormat.h"

namespace qc::pixel {
class CBufferedImage;
}

namespace qc::pixel::agg_ext {

// The gradient value at (x, y) in 1/16 pixel for a gradient length d (the span generator's d2).
class gradient_polymorphic_wrapper_base {
public:
    virtual ~gradient_polymorphic_wrapper_base() = default;
    virtual int calculate(int x, int y, int d) const = 0;
};

// Mode 1 reflects (v mod 2d folded back past d), mode 2 repeats (v mod d, made positive), other
// modes return v. A length of 0 gives 0 in every mode.
template <class F, int Mode>
class gradient_polymorphic_wrapper : public gradient_polymorphic_wrapper_base {
public:
    gradient_polymorphic_wrapper() : m_reflect(m_function), m_repeat(m_function) {}
    gradient_polymorphic_wrapper(const gradient_polymorphic_wrapper&) = delete;
    gradient_polymorphic_wrapper& operator=(const gradient_polymorphic_wrapper&) = delete;

    int calculate(int x, int y, int d) const override {
        if (d == 0) {
            return 0;
        }
        if constexpr (Mode == 1) {
            return m_reflect.calculate(x, y, d);
        } else if constexpr (Mode == 2) {
            return m_repeat.calculate(x, y, d);
        } else {
            return m_function.calculate(x, y, d);
        }
    }

private:
    F m_function;
    agg::gradient_reflect_adaptor<F> m_reflect;
    agg::gradient_repeat_adaptor<F> m_repeat;
};

// Kinds 1..5 as GradientType, any other the x function; mode 1 reflect, 2 repeat, else plain.
// Null when the allocation fails; the caller deletes the object.
gradient_polymorphic_wrapper_base* CreateGradientFunction(int kind, int mode);

// The direction of (dx, dy) in radians, in [0, 2π); y points down.
double GetVectorAngle(double dx, double dy);

// Draws a colour stop list (red, green, blue) and an opacity stop list (alpha) as a linear
// gradient. Source colours are (alpha << 24) | 0xBBGGRR. The lists are never reordered: the
// painter works on sorted copies.
class CGradientStopsPainter {
public:
    // Builds the table: every entry starts at `initial`, then red, green and blue come from the
    // colour stops and, when fillAlpha, alpha from the opacity stops. False (and an empty table)
    // when either list is empty or the table cannot be allocated.
    bool Prepare(const std::vector<GradientStop>& colourStops,
                 const std::vector<GradientStop>& opacityStops, uint32_t start, uint32_t end,
                 uint32_t middle, uint32_t initial, bool fillAlpha);
    // Fills the alpha channel from the opacity stops given to Prepare.
    void FillAlpha();

    // Entries laid out as 0xAABBGGRR; empty until Prepare succeeds.
    const std::vector<uint32_t>& Table() const { return m_table; }

    // Renders the shapes the filler adds through the table along the gradient that starts at
    // (x, y), runs in direction (dx, dy) and is `length` pixels long. Paints nothing without a
    // table.
    void Render(CBufferedImage& target, double x, double y, double dx, double dy, double length,
                const PathRasterFiller& filler) const;
    // The same onto 32-bit BGRA rows AGG's buffer describes.
    void Render(agg::rendering_buffer& target, double x, double y, double dx, double dy,
                double length, const PathRasterFiller& filler) const;
    // The same for the rectangle [left, right) × [top, bottom).
    void RenderRectangle(CBufferedImage& target, double x, double y, double dx, double dy,
                         double length, int left, int top, int right, int bottom) const;

private:
    std::vector<GradientStop> m_colours;
    std::vector<GradientStop> m_opacities;
    uint32_t m_sources[3] = {0, 0, 0};
    std::vector<uint32_t> m_table;
};

} // namespace qc::pixel::agg_ext
