/*
 * Draws the four scope kinds into a 32-bit canvas. The histogram, parade and waveform builders
 * test the result's kind and shape, clear the canvas and write the scale labels, lay the traces,
 * and draw the grid last so that it covers the data. The vectorscope instead takes the picture
 * that ToneMapDensities makes from a result, and puts a graticule or hue vectors over it. A null
 * input is an empty scope and succeeds; an unfit one draws the same empty scope but returns false.
 * Picture rows count downwards while AGG coordinates count upwards, hence the many H - y
 * conversions.
 */
#include "ui/scopes/ScopeBuilders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include "base/threads/ScopeKernels.h"
#include "pixel/image/BufferedImage.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"
#include "platform/win/Log.h"

namespace qc::scopes {
namespace {

using namespace gfx;

// Turns the scope radius into the unit of the target coordinates: a radius of 90 gives 75.5. The
// density rectangle is sized with the same factor, so changing it moves the targets and the data
// together.
constexpr double kUnitD = 0.8393814150040599;
constexpr COLORREF kLabelColour = RGB(0, 170, 170);
const agg::rgba8 kGridColour(255, 255, 0, 128);
const agg::rgba8 kGraticuleColour(180, 145, 41, 255);
const agg::rgba8 kDarkColour(66, 54, 12, 255);
// A unit vector with y pointing up, so a multiple of the radius is directly the length of the skin
// line.
constexpr double kSkinX = -0.551936985312, kSkinY = 0.833885822;

// round(): nearest, ties to even.
double RoundEven(double v) {
    // nearbyint follows the current rounding mode, which is ties-to-even by default: 2.5 gives 2,
    // where std::lround gives 3. The gains and the colour plane depend on this difference.
    return std::nearbyint(v);
}

std::uint8_t* PictureRow(CBufferedImage& canvas, int y) {
    return canvas.Pixels() + std::int64_t(y) * canvas.Stride();
}

bool HasPixels(CBufferedImage& canvas) {
    return canvas.GetBits() && canvas.Width() > 0 && canvas.Height() > 0;
}

void FillCanvas(CBufferedImage& canvas, std::uint32_t bgra) {
    for (int y = 0; y < canvas.Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(PictureRow(canvas, y));
        std::fill(row, row + canvas.Width(), bgra);
    }
}

// AGG over the canvas with its rows bottom-up: AGG's y axis points up in the picture.
struct AggTarget {
    explicit AggTarget(CBufferedImage& canvas)
        : buffer(PictureRow(canvas, canvas.Height() - 1), unsigned(canvas.Width()),
                 unsigned(canvas.Height()), -int(canvas.Stride())),
          pixels(buffer), base(pixels) {}
    // Members are built in the order of declaration, and pixels wraps buffer as base wraps pixels,
    // so these three must stay in this order.
    agg::rendering_buffer buffer;
    agg::pixfmt_bgra32 pixels;
    agg::renderer_base<agg::pixfmt_bgra32> base;
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;

    template <class Path> void Stroke(Path& path, double width, const agg::rgba8& colour) {
        agg::conv_stroke<Path> stroke(path);
        stroke.width(width);
        // The reset drops the previous outline but keeps the clip box, so a box set on the
        // rasterizer beforehand holds for the following Stroke and Fill calls.
        rasterizer.reset();
        rasterizer.add_path(stroke);
        agg::render_scanlines_aa_solid(rasterizer, scanline, base, colour);
    }
    template <class Path> void Fill(Path& path, const agg::rgba8& colour) {
        rasterizer.reset();
        rasterizer.add_path(path);
        agg::render_scanlines_aa_solid(rasterizer, scanline, base, colour);
    }
};

// Text through the canvas's drawing context on a copy of the pixels, copied back afterwards.
class TextPainter {
public:
    // The pixels are copied here and written back whole by the destructor. Whatever is drawn on
    // the canvas in between is lost, so callers fill the background before creating a painter and
    // start AGG drawing only after it is gone.
    TextPainter(CBufferedImage& canvas, const ScopeDrawState& state) : m_canvas(canvas) {
        // Without an image there is no context: Text then does nothing and the destructor leaves
        // the canvas as it was, so a scope can come out without labels but otherwise complete.
        if (!m_image.Create(canvas.Width(), canvas.Height(), false))
            return;
        for (int y = 0; y < canvas.Height(); ++y)
            std::memcpy(m_image.Row(y), PictureRow(canvas, y), std::size_t(canvas.Width()) * 4);
        m_dc = std::make_unique<gfx::Canvas>(m_image);
        gfx::Font font;
        font.face = state.fontFace;
        // A negative height follows the GDI convention: it asks for the height of the characters,
        // not of the line cell.
        font.height = -ScopeFontHeight(state);
        m_dc->SelectFont(font);
        m_dc->SetBkMode(TRANSPARENT);
        m_dc->SetTextColor(kLabelColour);
    }
    ~TextPainter() {
        if (!m_dc)
            return;
        m_dc.reset();
        for (int y = 0; y < m_canvas.Height(); ++y)
            std::memcpy(PictureRow(m_canvas, y), m_image.Row(y), std::size_t(m_canvas.Width()) * 4);
    }
    // DT_SINGLELINE is what makes DT_VCENTER and DT_BOTTOM take effect, and DT_NOCLIP lets a label
    // reach beyond a rectangle that is too small for it.
    void Text(const char* text, RECT rect, UINT format) {
        if (m_dc)
            m_dc->DrawText(text, rect, format | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    }

private:
    CBufferedImage& m_canvas;
    gfx::Image m_image;
    std::unique_ptr<gfx::Canvas> m_dc;
};

// Halves go away from zero, unlike in RoundEven.
LONG L_(double v) {
    return LONG(std::lround(v));
}

// A builder called for another scope kind draws nothing from the data.
bool KindMatches(const ScopeDrawState& state, int kind, const char* function, const char* format) {
    // The callers put this test last in their conditions, so a mismatch is logged only for a
    // result whose shape has already passed.
    if (state.kind == kind)
        return true;
    ::qc::log::Write(::qc::log::Info, "Panels\\ColorHistogramPane", __LINE__, function, format,
                     state.kind);
    return false;
}

} // namespace

// Scales a length given for 96 dpi and rounds it: 2 becomes 3 at 144 dpi, while 1 stays 1 at 120
// dpi (1.25).
int ScaleDpi(double n, int dpi) {
    return int(std::lround(n * dpi / 96.0));
}

int ScopeFontHeight(const ScopeDrawState& state) {
    return std::max(1, ScaleDpi(10, state.dpiY));
}

// Chooses the divisions by how many text lines fit in the plot: 200 over a font of 10 gives 20 and
// thus 10 divisions, 175 gives 17 and thus 4, and less than 8 lines gives 2. Each possible answer
// divides 100 exactly, which the label loop needs, and none is zero, so callers may divide by it.
int GetGridDivisions(int plotHeight, int fontHeight) {
    const int ratio = fontHeight > 0 ? plotHeight / fontHeight : 0;
    if (ratio >= 20)
        return 10;
    if (ratio >= 8)
        return 4;
    return 2;
}

// Based on the shorter side, so the circle stays inside the canvas with a margin: 300 by 200 gives
// 90.
double GetScopeRadius(int width, int height) {
    return 0.45 * std::min(width, height);
}

std::vector<RgbBand> GetRGBBandLayout(const ScopeDrawState& state) {
    std::vector<RgbBand> bands;
    const auto& shown = state.toggles[kScopeRgb];
    const int k = int(shown[0]) + int(shown[1]) + int(shown[2]);
    if (k == 0)
        return bands;
    const int gap = ScaleDpi(2, state.dpiY);
    // The division is kept in floating point so that the last band ends exactly at the bottom of
    // the plot.
    const double bh = std::max(0, state.plotHeight - std::max(0, k - 1) * gap) / double(k);
    double top = state.top;
    for (int c = 0; c < 3; ++c) {
        if (!shown[std::size_t(c)])
            continue;
        bands.push_back({c, top, bh});
        top += bh + gap;
    }
    return bands;
}

// Positions are in units of the scope radius times kUnitD, with y counted downwards as in the
// picture: R at -0.987 lies above the centre. The perpendiculars are counted upwards instead,
// because they are applied after the flip to AGG coordinates.
const std::array<ScopeTarget, 6>& ScopeTargets() {
    static const std::array<ScopeTarget, 6> targets{{
        {"R", -0.228407, -0.9872252437, 255, 0, 0, 1.3454879214190005, 0.97472524, 0.2234},
        // Cy's x is not the negative of R's.
        {"C", +0.235407, +0.9872252437, 0, 255, 255, 4.487080662431573, -0.97472524, -0.2234},
        {"B", +0.995830937, +0.09121811, 0, 0, 255, -0.09134504659896892, 0.091218, 0.99583094},
        {"Y", -0.995830937, -0.09121811, 255, 255, 0, 3.0502476944136045, -0.091218, -0.99583094},
        {"G", -0.770799994, +0.9083999995, 0, 255, 0, -0.8671592262677974, 0.762494, -0.6469952},
        {"M", +0.770799994, -0.9083999995, 255, 0, 255, -0.8671592262677974, 0.762494, -0.6469952},
    }};
    return targets;
}

const std::array<std::uint8_t, 90>& HueVectorAlphaTable() {
    // 20 zeros, then a running sum of 255/70 per step.
    static const std::array<std::uint8_t, 90> table{
        0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
        0,   0,   0,   4,   7,   11,  15,  18,  22,  26,  29,  33,  36,  40,  44,  47,  51,  55,
        58,  62,  66,  69,  73,  77,  80,  84,  87,  91,  95,  98,  102, 106, 109, 113, 117, 120,
        124, 127, 131, 135, 138, 142, 146, 149, 153, 157, 160, 164, 168, 171, 175, 178, 182, 186,
        189, 193, 197, 200, 204, 208, 211, 215, 219, 222, 226, 229, 233, 237, 240, 244, 248, 251};
    return table;
}

// Projects the point on an axis turned by the angle and looks up how far it lies from d1 towards
// d2. With angle 0, cx 100, d1 100 and d2 190, a point at x 145 gives X 2320 against D1 1600 and a
// span of 1440, so index 45 and alpha 91.
std::uint8_t HueGradientAlpha(double x, double y, double cx, double cy, double angle, double d1,
                              double d2) {
    // Positions are held in sixteenths of a pixel, so the ramp moves in finer steps than whole
    // pixels.
    const auto sixteenth = [](double v) { return std::int64_t(std::round(16.0 * v)); };
    const std::int64_t D1 = sixteenth(d1), D2 = sixteenth(d2);
    const double rx = cx + (x - cx) * std::cos(angle) - (y - cy) * std::sin(angle);
    std::int64_t X = std::int64_t(std::floor(16.0 * rx));
    // Folds X into 0 to D2, so the ramp runs back down beyond d2 as in a mirror. The remainder of
    // a negative number is negative in C++, so one period is added before folding.
    if (D2 != 0) {
        const std::int64_t period = 2 * D2;
        X %= period;
        if (X < 0)
            X += period;
        if (X >= D2)
            X = period - X;
    }
    const std::int64_t span = std::max<std::int64_t>(1, std::llabs(D2 - D1));
    // The absolute value makes the ramp symmetrical around d1, so a line on either side of the
    // centre fades alike and the sign of a target's axis angle doesn't matter. Indexes up to 20
    // give alpha 0, and the cap at 89 keeps the largest distances inside the table.
    std::int64_t index = std::llabs(90 * (X - D1) / span);
    index = std::min<std::int64_t>(index, 89);
    return HueVectorAlphaTable()[std::size_t(index)];
}

// The square that holds the density picture. Both edges are truncated: 200 by 200 gives a half
// side of 75.5, so 24 to 175, a side of 151.
ScopeRect VectorscopeTargetRect(int width, int height) {
    const double cx = width / 2.0, cy = height / 2.0;
    const double D = GetScopeRadius(width, height) * kUnitD;
    ScopeRect r;
    r.left = int(std::max(0.0, cx - D));
    r.top = int(std::max(0.0, cy - D));
    r.right = int(std::min(double(width), cx + D));
    r.bottom = int(std::min(double(height), cy + D));
    return r;
}

// ---------------------------------------------------------------------------------------------
// Scales and grid.

void DrawScaleLabels(CBufferedImage& canvas, const ScopeDrawState& state) {
    // The fill clears the previous frame and must come before the painter, which takes its copy of
    // the pixels on creation.
    FillCanvas(canvas, 0xFF000000u);
    const int f = ScopeFontHeight(state);
    const int L = state.left, T = state.top, PW = state.plotWidth, PH = state.plotHeight;
    const int H = canvas.Height();
    TextPainter text(canvas, state);
    char buffer[16];
    if (state.kind == kScopeParade || state.kind == kScopeWave) {
        const int n = GetGridDivisions(PH, f);
        // With 4 divisions the step is 25 and the loop writes 100, 75, 50 and 25; the zero is
        // written separately below.
        const int step = 100 / n;
        const LONG right = L - f / 2;
        int y = T;
        for (int value = 100; value >= step; value -= step, y += PH / n) {
            std::snprintf(buffer, sizeof buffer, "%d", value);
            text.Text(buffer, RECT{0, y - f / 2, right, y - f / 2 + f}, DT_RIGHT | DT_VCENTER);
        }
        // Centred on H - T, the edge from which the parade and waveform builders count their rows
        // upwards.
        text.Text("0", RECT{0, H - T - f / 2, right, H - T - f / 2 + f}, DT_RIGHT | DT_VCENTER);
        return;
    }
    const LONG top = (T - f) / 2, bottom = T + f;
    text.Text("0", RECT{L, top, L + PW, bottom}, DT_LEFT);
    // Half the width of the box in which a percentage is centred, wide enough that the text is
    // placed by its middle and not by its length.
    const int half = ScaleDpi(50, state.dpiX);
    for (int k = 1; k <= 9; ++k) {
        std::snprintf(buffer, sizeof buffer, "%d", k * 10);
        const LONG x = L_(L + k * PW / 10.0);
        text.Text(buffer, RECT{x - half, top, x + half, bottom}, DT_CENTER);
    }
    text.Text("100", RECT{L, top, L + PW, bottom}, DT_RIGHT);
}

void DrawGrid(CBufferedImage& canvas, const ScopeDrawState& state) {
    if (!HasPixels(canvas))
        return;
    const int f = ScopeFontHeight(state);
    const double L = state.left, T = state.top, PW = state.plotWidth, PH = state.plotHeight;
    const double H = canvas.Height();
    // Picture row y to the centre of that row in AGG's coordinates.
    const auto Y = [H](double y) { return H - y - 0.5; };
    // The half pixel puts a line at a whole coordinate on the pixel centre, so a stroke of width 1
    // fills one column instead of half covering two.
    const auto X = [](double x) { return x + 0.5; };
    agg::path_storage path;
    const auto line = [&](double x1, double y1, double x2, double y2) {
        path.move_to(X(x1), Y(y1));
        path.line_to(X(x2), Y(y2));
    };
    if (state.kind == kScopeParade || state.kind == kScopeWave) {
        const int n = GetGridDivisions(state.plotHeight, f);
        const double s = PH / n;
        for (int k = 0; k < n; ++k) {
            const double y = T + k * s;
            line(L - f / 4.0, y, L + PW, y);
            // Below 32 pixels per division there is room for a single tick at the middle; from
            // there on four ticks cut the division into fifths.
            if (s / 8 < 4) {
                line(L - f / 2.0 - f / 2.0, y + s / 2, L - f / 2.0, y + s / 2);
            } else {
                for (int i = 1; i <= 4; ++i)
                    line(L - f / 2.0 - f / 2.0, y + i * s / 5, L - f / 2.0, y + i * s / 5);
            }
        }
        for (int j = 0; j <= 48; ++j) {
            const double x = L + j * PW / 48.0;
            // Every fourth of the 48 parts gets a tick of full font height, the others half of it,
            // centred on the bottom edge of the plot.
            const double len = j % 4 == 0 ? f : f / 2.0;
            line(x, T + PH - len / 2, x, T + PH + len / 2);
        }
    } else {
        const double one = ScaleDpi(1, state.dpiY);
        for (int k = 0; k <= 10; ++k) {
            const double x = L + k * PW / 10.0;
            line(x, T + f, x, T + PH + one);
        }
        line(L, T + PH + one, L + PW, T + PH + one);
        line(L, T + one, L + PW, T + one);
        for (int j = 0; j <= 50; ++j) {
            const double x = L + j * PW / 50.0;
            line(x, T + one, x, T + one + f / 2.0);
        }
    }
    AggTarget agg(canvas);
    // The lines share one path and one stroke. The grid colour is half transparent, so separate
    // strokes would blend twice and leave brighter dots at the crossings.
    agg.Stroke(path, 1.0, kGridColour);
}

// ---------------------------------------------------------------------------------------------
// RGB histogram.

bool CreateHistogramImageRGB(CBufferedImage& canvas, const ScopeDrawState& state,
                             const CScopeImage* result) {
    if (!HasPixels(canvas))
        return false;
    // Cells 0 to 767 hold three runs of 256 counts, one per channel, and cells 768 to 770 the
    // reference maximum of each, so a row needs at least 771 cells.
    const bool usable =
        result && result->Height() >= 1 && result->Width() >= 771 &&
        KindMatches(state, kScopeRgb, "CColorHistogramPane::CreateHistogramImageRGB",
                    "Histogram type not RGB: %i");
    DrawScaleLabels(canvas, state);
    if (usable) {
        const std::uint32_t* cells = result->Cells();
        const double H = canvas.Height(), W = canvas.Width();
        const double L = state.left, PW = state.plotWidth;
        const bool smooth = state.smoothingAllowed && state.smoothing;
        static const agg::rgba8 colours[3] = {
            agg::rgba8(255, 0, 0, 255), agg::rgba8(0, 255, 0, 255), agg::rgba8(0, 0, 255, 255)};
        for (const RgbBand& band : GetRGBBandLayout(state)) {
            const std::uint32_t* h = cells + 256 * band.channel;
            const std::uint32_t reference = cells[768 + band.channel];
            // Scales the logarithm so that the reference count reaches the top of the band: with a
            // reference of 1023, a count of 31 gives 5 / 10, half the height. An all-zero channel
            // takes 1 to avoid dividing by log2(1) = 0.
            const double S = reference == 0 ? 1.0 : 1.0 / std::log2(double(reference) + 1.0);
            const double bottom = H - (band.top + band.height); // AGG y of the band bottom
            const double BH = band.height;
            const auto height = [&](double v) { return bottom + std::log2(v + 1.0) * BH * S; };
            agg::path_storage path;
            path.move_to(L, bottom);
            double lastX = L, lastY = bottom;
            const auto point = [&](int i, double v) {
                lastX = L + (i + 1) * PW / 256.0;
                lastY = height(v);
                path.line_to(lastX, lastY);
            };
            std::uint32_t P = 0;
            for (int i = 0; i < 256; ++i) {
                // Smoothing fills an empty bin with the largest count of its group of four, and
                // drops the point if that equals the running value P, so the line goes straight
                // across. For bins 8 to 11 holding 5, 0, 0, 9 after smaller counts, the points are
                // 5, 9, none, 9. The first and last four bins are drawn as they are.
                if (smooth && h[i] == 0 && i >= 4 && i <= 251) {
                    const int g = 4 * (i / 4);
                    const std::uint32_t v = std::max({h[g], h[g + 1], h[g + 2], h[g + 3]});
                    if (v == P)
                        continue;
                    point(i, v);
                    P = v;
                } else {
                    point(i, h[i]);
                    if (smooth)
                        P = std::max(P, h[i]);
                }
            }
            AggTarget agg(canvas);
            // Cuts off counts above the reference, which would run into the band above, and the
            // lower part of the fill outline. It stays in force for both the stroke and the fill.
            agg.rasterizer.clip_box(L, bottom - 1, W, bottom + BH);
            agg.Stroke(path, 1.0, colours[band.channel]);
            // Extends the curve into a closed shape for the fill, after the stroke so that these
            // edges aren't outlined. Bin 255 is never skipped, so lastX is L + PW here and lastX -
            // PW is the left edge again.
            path.line_to(lastX, lastY - (10 + BH));
            path.line_to(lastX - PW, lastY - (10 + BH));
            path.close_polygon();
            agg::rgba8 fill = colours[band.channel];
            fill.a = 32;
            agg.Fill(path, fill);
        }
    }
    DrawGrid(canvas, state);
    return usable || !result;
}

// ---------------------------------------------------------------------------------------------
// Parade and waveform.

namespace {

// Bilinear scaling of four interleaved channels. Each target pixel blends at most four source
// pixels, so a strong reduction passes over some source data. The target must already hold tw * th
// * 4 values; with a size of zero or less it is left untouched.
template <class T> void ResizeLinear(const T* source, int sw, int sh, T* target, int tw, int th) {
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0)
        return;
    const double fx = double(sw) / tw, fy = double(sh) / th;
    for (int y = 0; y < th; ++y) {
        // Aligns pixel centres: going from 2 columns to 4, target column 1 lands at 0.25 and takes
        // three quarters of column 0. The clamp repeats the border pixels where the centre falls
        // outside the source.
        double sy = (y + 0.5) * fy - 0.5;
        sy = std::clamp(sy, 0.0, double(sh - 1));
        const int y0 = int(sy), y1 = std::min(y0 + 1, sh - 1);
        const double wy = sy - y0;
        for (int x = 0; x < tw; ++x) {
            double sx = (x + 0.5) * fx - 0.5;
            sx = std::clamp(sx, 0.0, double(sw - 1));
            const int x0 = int(sx), x1 = std::min(x0 + 1, sw - 1);
            const double wx = sx - x0;
            for (int c = 0; c < 4; ++c) {
                const double a = source[(std::size_t(y0) * sw + x0) * 4 + c];
                const double b = source[(std::size_t(y0) * sw + x1) * 4 + c];
                const double d = source[(std::size_t(y1) * sw + x0) * 4 + c];
                const double e = source[(std::size_t(y1) * sw + x1) * 4 + c];
                const double v = (a * (1 - wx) + b * wx) * (1 - wy) + (d * (1 - wx) + e * wx) * wy;
                target[(std::size_t(y) * tw + x) * 4 + c] = T(std::lround(v));
            }
        }
    }
}

// Counts only red, green and blue; the fourth toggle takes no band.
int ShownCount(const std::array<bool, 4>& toggles) {
    return int(toggles[0]) + int(toggles[1]) + int(toggles[2]);
}

} // namespace

void ResizeLinear16(const std::uint16_t* source, int sw, int sh, std::uint16_t* target, int tw,
                    int th) {
    ResizeLinear(source, sw, sh, target, tw, th);
}
void ResizeLinear8(const std::uint8_t* source, int sw, int sh, std::uint8_t* target, int tw,
                   int th) {
    ResizeLinear(source, sw, sh, target, tw, th);
}

// Brings the mean of a trace near k: k 30 with a mean of 4 gives 7.5, rounded to 8. The negated
// comparison also catches NaN, so an empty trace keeps a gain of 1.
int WaveGain(double k, double mean) {
    if (!(mean > 0))
        return 1;
    return int(std::clamp(RoundEven(k / mean), 1.0, 255.0));
}
// A faint trace gets a large gain and a bright one at least 1: a mean of 20 gives 2.
int ParadeGain(double mean) {
    if (!(mean > 0))
        return 1;
    return int(std::clamp(RoundEven(40.0 / mean), 1.0, 65535.0));
}
// The limit of at least 1 also protects the division in the parade builder, where this value is
// the divisor.
int ParadeDivisor(double mean) {
    if (!(mean > 0))
        return 1;
    return int(std::clamp(RoundEven(2.0 * mean), 1.0, 65535.0));
}

bool CreateHistogramImageParade(CBufferedImage& canvas, const ScopeDrawState& state,
                                const CScopeImage* result) {
    if (!HasPixels(canvas))
        return false;
    const bool usable =
        result && result->Height() == 256 && result->Width() >= 2 && result->Width() % 2 == 0 &&
        KindMatches(state, kScopeParade, "CColorHistogramPane::CreateHistogramImageParade",
                    "Histogram type not parade: %i");
    DrawScaleLabels(canvas, state);
    const auto& shown = state.toggles[kScopeParade];
    const int k = ShownCount(shown);
    const int W = canvas.Width(), H = canvas.Height();
    // Whole pixels per band, so a remainder stays black at the right: 271 over three channels
    // gives 90 each and one column over.
    const int BW = k > 0 ? state.plotWidth / k : 0;
    const int BH = H - 2 * state.top;
    if (usable && k > 0 && BW > 0 && BH > 0) {
        // Four 16-bit channels fill two 32-bit cells, hence the even width and the halving.
        const int FW = result->Width() / 2;
        std::vector<std::uint16_t> A(std::size_t(BW) * BH * 4);
        ResizeLinear16(reinterpret_cast<const std::uint16_t*>(result->Bytes()), FW, 256, A.data(),
                       BW, BH);
        const std::size_t count = std::size_t(BW) * BH;
        // The means are taken after resizing, over the pixels that will be shown, so gain and
        // divisor depend on the band size as well as on the data.
        double sums[3] = {0, 0, 0};
        for (std::size_t i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c)
                sums[c] += A[i * 4 + c];
        int gain[3], divisor[3];
        for (int c = 0; c < 3; ++c) {
            const double mean = sums[c] / double(count);
            gain[c] = ParadeGain(mean);
            divisor[c] = ParadeDivisor(mean);
        }
        // Per pixel: the channel's trace (A) and its whitening (B), both 8 bits, B ≤ A.
        std::vector<std::uint8_t> A8(count * 3), B8(count * 3);
        for (std::size_t i = 0; i < count; ++i) {
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t a = A[i * 4 + c];
                const std::uint32_t d = std::uint32_t(divisor[c]);
                // Integer form of a / d rounded to nearest. With a mean of 20 the gain is 2 and
                // the divisor 40: a value of 100 gives a trace of 200 and a whitening of 3 * 4 =
                // 12, while 2560 gives 255 for both and shows as white.
                std::uint32_t b = (2 * a + d) / (2 * d);
                b = std::min<std::uint32_t>(b * 4, 65535);
                // Both factors are at most 65535, so the product still fits in 32 unsigned bits
                // before it is capped.
                const std::uint32_t amp =
                    std::min<std::uint32_t>(a * std::uint32_t(gain[c]), 65535);
                const std::uint8_t a8 = std::uint8_t(std::min<std::uint32_t>(amp, 255));
                const std::uint8_t b8 = std::uint8_t(std::min<std::uint32_t>(b, 255));
                A8[i * 3 + c] = a8;
                B8[i * 3 + c] = std::min(a8, b8);
            }
        }
        // Bands side by side in the order red, green, blue; data channel order B, G, R.
        int band = 0;
        for (int channel = 0; channel < 3; ++channel) {
            if (!shown[std::size_t(channel)])
                continue;
            const int dataChannel = 2 - channel; // blue 0, green 1, red 2
            const int x0 = state.left + band * BW;
            ++band;
            for (int j = 0; j < BH; ++j) {
                const int y = H - state.top - 1 - j; // value 0 at the bottom
                if (y < 0 || y >= H)
                    continue;
                std::uint8_t* row = PictureRow(canvas, y);
                for (int x = 0; x < BW; ++x) {
                    const int px = x0 + x;
                    if (px < 0 || px >= W)
                        continue;
                    const std::size_t i = std::size_t(j) * BW + x;
                    const std::uint8_t own = A8[i * 3 + dataChannel];
                    const std::uint8_t other = B8[i * 3 + dataChannel];
                    std::uint8_t* p = row + std::size_t(px) * 4;
                    // The whitening goes to all three channels first and the channel's own trace
                    // then overwrites one of them; in the other order the colour would be lost.
                    p[0] = p[1] = p[2] = other;
                    p[dataChannel] = own;
                    p[3] = 255;
                }
            }
        }
    }
    DrawGrid(canvas, state);
    return usable || !result;
}

bool CreateHistogramImageWave(CBufferedImage& canvas, const ScopeDrawState& state,
                              const CScopeImage* result) {
    if (!HasPixels(canvas))
        return false;
    const bool usable =
        result && result->Height() == 256 && result->Width() >= 1 &&
        KindMatches(state, kScopeWave, "CColorHistogramPane::CreateHistogramImageWave",
                    "Histogram type not wave: %i");
    DrawScaleLabels(canvas, state);
    const int W = canvas.Width(), H = canvas.Height();
    int x0 = state.left, BW = state.plotWidth;
    // A plot that would run past the right edge is replaced by the full canvas width, so the whole
    // trace is still visible.
    if (state.left + BW > W) {
        x0 = 0;
        BW = W;
    }
    const int BH = H - 2 * state.top;
    if (usable && BW > 0 && BH > 0) {
        const std::size_t count = std::size_t(BW) * BH;
        std::vector<std::uint8_t> band(count * 4);
        // Here each 32-bit cell is one pixel of four bytes, so the result's width is used without
        // halving.
        ResizeLinear8(result->Bytes(), result->Width(), 256, band.data(), BW, BH);
        double sums[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < count; ++i)
            for (int c = 0; c < 4; ++c)
                sums[c] += band[i * 4 + c];
        const auto& toggles = state.toggles[kScopeWave];
        // Luma replaces the colour traces: the fourth byte is amplified and written to all three
        // channels, whatever the channel toggles say.
        if (toggles[kToggleLuma]) {
            const int gain = WaveGain(30.0, sums[3] / double(count));
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t v = std::uint8_t(std::min(255, band[i * 4 + 3] * gain));
                band[i * 4 + 0] = band[i * 4 + 1] = band[i * 4 + 2] = v;
            }
        } else {
            int gain[3];
            for (int c = 0; c < 3; ++c)
                gain[c] = WaveGain(20.0, sums[c] / double(count));
            // Data channels B, G, R against the toggles red, green, blue.
            const bool on[3] = {toggles[kToggleBlue], toggles[kToggleGreen], toggles[kToggleRed]};
            for (std::size_t i = 0; i < count; ++i) {
                std::uint8_t* p = &band[i * 4];
                // The amplified values are collected before the pixel is overwritten, because each
                // output channel depends on all of them through m.
                int v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = on[c] ? std::min(255, p[c] * gain[c]) : 0;
                // The grey share of the pixel, to which the unamplified fourth byte also adds.
                // With one channel at 240 and the rest 0, m is 80.
                const int m = std::min(255, (v[0] + v[1] + v[2] + p[3]) / 3);
                // Mixes grey with the remaining colour: for m 80, a channel at 240 gives 235 and
                // one at 0 gives 71, so overlapping traces tend to white but a single one keeps
                // its hue. The sum is at most 65026, so the shifted value fits a byte.
                for (int c = 0; c < 3; ++c)
                    p[c] = std::uint8_t(((m * 230 + 1) + v[c] * (255 - m)) >> 8);
            }
        }
        for (int j = 0; j < BH; ++j) {
            const int y = H - state.top - 1 - j;
            if (y < 0 || y >= H)
                continue;
            std::uint8_t* row = PictureRow(canvas, y);
            for (int x = 0; x < BW; ++x) {
                const int px = x0 + x;
                if (px < 0 || px >= W)
                    continue;
                std::uint8_t* p = row + std::size_t(px) * 4;
                const std::uint8_t* s = &band[(std::size_t(j) * BW + x) * 4];
                p[0] = s[0];
                p[1] = s[1];
                p[2] = s[2];
                p[3] = 255;
            }
        }
    }
    DrawGrid(canvas, state);
    return usable || !result;
}

// ---------------------------------------------------------------------------------------------
// Vectorscope.

bool ToneMapDensities(const CScopeImage& result, VectorscopeDensity& density) {
    const int d = result.Width();
    // Only rows 1 to d hold densities; the first and last rows are skipped. On a false return the
    // density is left as it was.
    if (d < 1 || result.Height() != d + 2)
        return false;
    const auto value = [&](int x, int row) {
        // One NaN or infinite cell would spoil the mean and with it the whole picture, so such
        // cells count as 0.
        const float u = result.CellFloat(x, row);
        return std::isfinite(u) ? double(u) : 0.0;
    };
    double sum = 0, sum2 = 0;
    const double n = double(d) * d;
    for (int row = 1; row <= d; ++row)
        for (int x = 0; x < d; ++x) {
            const double u = value(x, row);
            sum += u;
            sum2 += u * u;
        }
    const double mu = sum / n;
    // Rounding can make the variance of a nearly even picture slightly negative, which sqrt would
    // turn into NaN.
    const double sigma = std::sqrt(std::max(0.0, sum2 / n - mu * mu));
    // A cell one standard deviation above the mean gets full brightness, so a few extreme peaks
    // don't darken the rest.
    const double scale = mu + sigma;
    density.size = d;
    density.pixels.assign(std::size_t(d) * d, 0);
    for (int row = 1; row <= d; ++row) {
        // Row 1 holds the lowest Cr: the bottom row of the picture.
        std::uint32_t* out = density.pixels.data() + std::size_t(d - row) * d;
        for (int x = 0; x < d; ++x) {
            const double u = value(x, row);
            // Densities below 1 stay fully transparent. The test of scale also keeps the divisions
            // below from dividing by zero.
            if (std::trunc(u) == 0 || !(scale > 0))
                continue;
            // The offsets keep the faintest drawn cell visible: with a scale of 8, a density of 4
            // gives grey 120 + 15 = 135 and alpha 110 + 35 = 145, and from 8 upwards both are 255.
            const auto grey = std::uint32_t(std::min(240.0, u * 240.0 / scale) + 15);
            const auto alpha = std::uint32_t(std::min(220.0, u * 220.0 / scale) + 35);
            out[x] = (alpha << 24) | (grey << 16) | (grey << 8) | grey;
        }
    }
    return true;
}

namespace {

std::uint8_t Clamp8(double v) {
    return std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// Strokes a path and adds it to the canvas through the gradient alpha ("plus" composition).
void AddGradientStroke(CBufferedImage& canvas, agg::path_storage& path, double width,
                       const agg::rgba8& colour, double angle, double d1, double d2) {
    AggTarget agg(canvas);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(width);
    agg.rasterizer.reset();
    agg.rasterizer.add_path(stroke);
    if (!agg.rasterizer.rewind_scanlines())
        return;
    const double cx = canvas.Width() / 2.0, cy = canvas.Height() / 2.0;
    // The scanline must be sized to the outline before sweeping, since the sweep writes its
    // coverage into that buffer.
    agg.scanline.reset(agg.rasterizer.min_x(), agg.rasterizer.max_x());
    while (agg.rasterizer.sweep_scanline(agg.scanline)) {
        const int y = agg.scanline.y();
        if (y < 0 || y >= canvas.Height())
            continue;
        // Pixels are written directly to the canvas here, not through the AGG renderer, so the row
        // is flipped by hand.
        std::uint8_t* row = PictureRow(canvas, canvas.Height() - 1 - y);
        unsigned spans = agg.scanline.num_spans();
        auto span = agg.scanline.begin();
        for (; spans; --spans, ++span) {
            // This kind of scanline stores a coverage value for every pixel of a span, with a
            // positive length; a packed scanline would need a different loop.
            for (int i = 0; i < span->len; ++i) {
                const int x = span->x + i;
                if (x < 0 || x >= canvas.Width())
                    continue;
                const unsigned v = span->covers[i];
                const unsigned a = HueGradientAlpha(x + 0.5, y + 0.5, cx, cy, angle, d1, d2);
                // The colour is multiplied by its alpha. Adding 255 before the shift keeps the
                // ends exact: 255 times 255 gives 255 and anything times 0 gives 0.
                unsigned c[4] = {(colour.b * a + 255) >> 8, (colour.g * a + 255) >> 8,
                                 (colour.r * a + 255) >> 8, a};
                if (v < 255)
                    for (unsigned& value : c)
                        value = (value * v + 255) >> 8;
                if (c[3] == 0)
                    continue;
                std::uint8_t* p = row + std::size_t(x) * 4;
                // The sum saturates at 255, so the fading lines brighten the data beneath them and
                // crossing strokes can't wrap round to dark.
                for (int k = 0; k < 4; ++k)
                    p[k] = std::uint8_t(std::min(255u, p[k] + c[k]));
            }
        }
    }
}

void DrawTargetLetters(CBufferedImage& canvas, const ScopeDrawState& state) {
    const int W = canvas.Width(), H = canvas.Height();
    const double cx = W / 2.0, cy = H / 2.0, D = GetScopeRadius(W, H) * kUnitD;
    // Half the side of a target box, the same formula as in DrawClassicGraticule so that letters
    // and boxes stay aligned: a width of 400 gives 5, one of 800 gives 10.
    const double F = std::max(double(std::min({W, H, 10})), 0.025 * W) / 2.0;
    const int f = ScopeFontHeight(state), gap = ScaleDpi(2, state.dpiX);
    TextPainter text(canvas, state);
    for (const ScopeTarget& t : ScopeTargets()) {
        const double x = cx + t.x * D, y = cy + t.y * D;
        const LONG x1 = L_(x - F), x2 = L_(x + F), mid = L_(y);
        const char l = t.letter[0];
        // B and G stand to the left of their box, ending at its edge less the gap; the other
        // letters stand to the right. R, B and G hang down from the target's middle and the rest
        // sit above it.
        const bool right = l == 'B' || l == 'G';
        const bool topAtMid = l == 'R' || l == 'B' || l == 'G';
        RECT r{};
        r.left = right ? 0 : x2 + gap;
        r.right = right ? x1 - gap : W;
        r.top = topAtMid ? mid : mid - 2 * f;
        r.bottom = topAtMid ? mid + 2 * f : mid;
        text.Text(t.letter, r, (right ? DT_RIGHT : DT_LEFT) | (topAtMid ? 0 : DT_BOTTOM));
    }
}

} // namespace

bool CreateHistogramImageVectorscope(CBufferedImage& canvas, const ScopeDrawState& state,
                                     const VectorscopeDensity* density) {
    if (!HasPixels(canvas))
        return false;
    const int W = canvas.Width(), H = canvas.Height();
    // The background is transparent here, not black as in the other scopes; the tinting step below
    // makes only the density rectangle opaque.
    FillCanvas(canvas, 0);
    const ScopeRect rect = VectorscopeTargetRect(W, H);
    const int n = rect.right - rect.left, h = rect.bottom - rect.top;
    const bool usable = density && density->size > 0 &&
                        density->pixels.size() == std::size_t(density->size) * density->size;
    if (usable && n > 0 && h > 0) {
        CBufferedImage source;
        if (source.Create(density->size, density->size, 32, false)) {
            for (int y = 0; y < density->size; ++y)
                std::memcpy(source.Pixels() + std::int64_t(y) * source.Stride(),
                            density->pixels.data() + std::size_t(y) * density->size,
                            std::size_t(density->size) * 4);
            source.StretchBltTo(canvas, rect.left, rect.top, n, h, 0, 0, density->size,
                                density->size, 4, nullptr);
        }
        // The tint takes just the alpha of the stretched picture as density and replaces its grey
        // with the colour belonging to each position.
        if (state.toggles[kScopeVector][kToggleColour]) {
            for (int j = 0; j < h; ++j) {
                // The rectangle's top row takes the plane's last row.
                const int planeRow = h - 1 - j;
                const double Cr = RoundEven(255.0 * planeRow / h);
                std::uint8_t* row = PictureRow(canvas, rect.top + j);
                for (int i = 0; i < n; ++i) {
                    const double Cb = RoundEven(i * 255.0 / n);
                    // A fixed mid luma of about 130, so hue and saturation alone vary over the
                    // plane. The factors are those of the BT.601 conversion from video range to
                    // RGB.
                    const double Y = 1.164 * (128 - 16);
                    const std::uint8_t plane[3] = {
                        Clamp8(Y + 2.017 * (Cb - 128)),
                        Clamp8(Y - 0.813 * (Cr - 128) - 0.392 * (Cb - 128)),
                        Clamp8(Y + 1.596 * (Cr - 128))};
                    std::uint8_t* p = row + std::size_t(rect.left + i) * 4;
                    const std::int32_t a = p[3];
                    for (int c = 0; c < 3; ++c) {
                        // The first term scales the plane colour by density: alpha 100 turns a
                        // colour value of 200 into 155. The second starts above alpha 220 and
                        // pulls the densest spots to white. The largest sum is about 56 million,
                        // well inside 32 bits.
                        const std::int32_t v = (2 * a * std::min(3 * a, 255) * plane[c] +
                                                2560 * a * std::max(a - 220, 0)) >>
                                               16;
                        p[c] = std::uint8_t(std::min(255, v));
                    }
                    p[3] = 255;
                }
            }
            // Blurring comes before the graticule so that its lines stay sharp. If either step
            // fails, the canvas keeps the unblurred picture.
            CBufferedImage blurred;
            if (canvas.CreateSameSizeImage(blurred, false) &&
                canvas.GaussianBlurTo(blurred, 2, 2, 100, nullptr))
                blurred.CopyTo(canvas);
        }
    }
    if (state.graticuleStyle == kGraticuleClassic)
        DrawClassicGraticule(canvas, state);
    else
        DrawHueVectors(canvas, state);
    return usable || !density;
}

// The letters go first: their painter writes back a copy of the whole canvas when it ends, which
// would erase AGG lines drawn in the meantime.
void DrawClassicGraticule(CBufferedImage& canvas, const ScopeDrawState& state) {
    const auto& t = state.toggles[kScopeVector];
    if (t[kToggleLabels])
        DrawTargetLetters(canvas, state);
    if (!t[kToggleLabels] && !t[kToggleSkin] && !t[kToggleGraticule])
        return;
    const int W = canvas.Width(), H = canvas.Height();
    const double cx = W / 2.0, cy = H / 2.0, r = GetScopeRadius(W, H), D = r * kUnitD;
    const double ay = H - cy; // the centre in AGG's coordinates
    AggTarget agg(canvas);
    if (t[kToggleGraticule]) {
        agg::path_storage path;
        path.move_to(cx, ay - r);
        path.line_to(cx, ay + r);
        path.move_to(cx - r, ay);
        path.line_to(cx + r, ay);
        for (int i = 0; i < 72; ++i) {
            const double a = i * 5.0 * M_PI / 180.0;
            // A tick every 5 degrees, running inwards from the circle: the odd ones, at 5, 15, 25
            // degrees and so on, are the longer.
            const double len = (i % 2 == 0 ? 0.02 : 0.05) * r;
            path.move_to(cx + r * std::cos(a), ay + r * std::sin(a));
            path.line_to(cx + (r - len) * std::cos(a), ay + (r - len) * std::sin(a));
        }
        agg.Stroke(path, 1.0, kGraticuleColour);
        agg::ellipse circle(cx, ay, r, r);
        agg.Stroke(circle, 1.0, kGraticuleColour);
    }
    if (t[kToggleSkin]) {
        agg::path_storage path;
        path.move_to(cx, ay);
        path.line_to(cx + kSkinX * r, ay + kSkinY * r);
        agg.Stroke(path, 1.0, agg::rgba8(255, 255, 255, 255));
    }
    if (t[kToggleLabels]) {
        const double F = std::max(double(std::min({W, H, 10})), 0.025 * W) / 2.0;
        const double arm = F / 2.0; // a quarter of the side
        for (const ScopeTarget& target : ScopeTargets()) {
            const double x = cx + target.x * D, y = H - (cy + target.y * D);
            agg::path_storage box;
            // Draws only the four corners of the box, each as an angle whose arms point back
            // towards the middle, so the data inside a target stays visible.
            for (const int sx : {-1, 1})
                for (const int sy : {-1, 1}) {
                    const double px = x + sx * F, py = y + sy * F;
                    box.move_to(px - sx * arm, py);
                    box.line_to(px, py);
                    box.line_to(px, py - sy * arm);
                }
            const agg::rgba8 colour = t[kToggleColour]
                                          ? agg::rgba8(target.red, target.green, target.blue, 255)
                                          : kGraticuleColour;
            agg.Stroke(box, ScaleDpi(2, state.dpiX), colour);
        }
    }
}

void DrawHueVectors(CBufferedImage& canvas, const ScopeDrawState& state) {
    const auto& t = state.toggles[kScopeVector];
    if (t[kToggleLabels])
        DrawTargetLetters(canvas, state);
    const int W = canvas.Width(), H = canvas.Height();
    const double cx = W / 2.0, cy = H / 2.0, r = GetScopeRadius(W, H), D = r * kUnitD;
    const double ay = H - cy;
    const double width = ScaleDpi(2, state.dpiX);
    if (t[kToggleGraticule]) {
        // Half the length of the cross stroke at a target. It grows with the canvas between 2 and
        // 10 scaled pixels: at 96 dpi, a shorter side of 600 gives 4 and one of 200 is raised to
        // 2.
        const double G =
            std::clamp(double(ScaleDpi(std::min(W, H) / 150.0, state.dpiX)),
                       double(ScaleDpi(2, state.dpiX)), double(ScaleDpi(10, state.dpiX)));
        for (const ScopeTarget& target : ScopeTargets()) {
            const double x = cx + target.x * D, y = H - (cy + target.y * D);
            agg::path_storage path;
            path.move_to(cx, ay);
            path.line_to(x, y);
            path.move_to(x - target.perpX * G, y - target.perpY * G);
            path.line_to(x + target.perpX * G, y + target.perpY * G);
            const agg::rgba8 colour = t[kToggleColour]
                                          ? agg::rgba8(target.red, target.green, target.blue, 255)
                                          : kGraticuleColour;
            // The ramp starts at the centre and is full at the radius, so each line is invisible
            // near the middle and grows stronger towards its target.
            AddGradientStroke(canvas, path, width, colour, target.axisAngle, cx, cx + r);
        }
        // Two short dark strokes through the centre, along the R-C and B-Y axes. Their ramp peaks
        // at cx and folds back there, so they are strongest in the middle and fade to both ends.
        agg::path_storage a, b;
        a.move_to(cx + 0.2234 * 0.1 * r, ay - 0.97472524 * 0.1 * r);
        a.line_to(cx - 0.2234 * 0.1 * r, ay + 0.97472524 * 0.1 * r);
        AddGradientStroke(canvas, a, width, kDarkColour, 1.7961048195935727, cx - 0.15 * r, cx);
        b.move_to(cx + 0.99583094 * 0.1 * r, ay - 0.091218 * 0.1 * r);
        b.line_to(cx - 0.99583094 * 0.1 * r, ay + 0.091218 * 0.1 * r);
        AddGradientStroke(canvas, b, width, kDarkColour, -0.09134504659896892, cx - 0.15 * r, cx);
    }
    if (t[kToggleSkin]) {
        agg::path_storage path;
        path.move_to(cx, ay);
        path.line_to(cx + kSkinX * 0.71 * r, ay + kSkinY * 0.71 * r);
        // This ramp peaks at 0.45 of the radius. The skin line therefore fades in from an
        // invisible start at the centre and weakens again towards its end at 0.71.
        AddGradientStroke(canvas, path, width, kDarkColour, 0.9861110548178355, cx - r,
                          cx - 0.45 * r);
    }
}

} // namespace qc::scopes
