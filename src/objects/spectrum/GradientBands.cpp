/*
 * Turns one float per spectrum band into a picture, as bars, dashes, stacked rectangles, a line, a
 * circular line or a blurred trail. Each frame the values become an AGG path, the path is stroked
 * or added directly to the shared rasteriser, and RenderFill paints the result in one solid colour
 * or by looking up a colour table by image row. UpdateCap collects peak cap segments while the
 * bands are walked, and DrawCaps paints and clears them last. Settings and band count changes go
 * through Layout, which recomputes pitch and bar width, refills the colour table and resets the
 * caps. Stripes and a custom gradient are therefore set after those calls.
 */
#include "objects/spectrum/GradientBands.h"

#include <agg_renderer_scanline.h>
#include <agg_span_allocator.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ipp/IppCore.h"
#include "platform/ipp/IppFilter.h"

namespace FFTVisualizeNS {

namespace {

// Unpacks a colour with red in the lowest byte and alpha in the highest, so 0xFF0000FF is opaque
// red.
agg::rgba8 Color(std::uint32_t c) {
    return agg::rgba8(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
}

// Colours from the gradient table by row.
struct RowGradient {
    using color_type = agg::rgba8;
    // Borrowed, not copied: the table has to stay alive and unresized until the scanlines are
    // rendered.
    const std::vector<std::uint32_t>* table;
    void prepare() {}
    void generate(agg::rgba8* span, int, int y, unsigned len) const {
        const int last = int(table->size()) - 1;
        // Rows outside the table take its nearest end entry, and an empty table gives fully
        // transparent pixels instead of an out-of-range read.
        const agg::rgba8 c = last >= 0 ? Color((*table)[std::size_t(std::clamp(y, 0, last))])
                                       : agg::rgba8(0, 0, 0, 0);
        // The colour depends only on y, so one lookup serves the whole span.
        for (unsigned i = 0; i < len; ++i)
            span[i] = c;
    }
};

} // namespace

void FillThreeColors(std::uint32_t* table, int n, std::uint32_t a, std::uint32_t b,
                     std::uint32_t c) {
    if (!table || n <= 0)
        return;
    // The first h entries run from a towards b, the remaining n - h from b towards c. With n = 1,
    // h is 0 and the single entry is b, which also avoids dividing by zero.
    const int h = n / 2;
    // Blends each of the four bytes, alpha included, with weight e / 256. e stays within 0 to 256,
    // so each result lies between the two input bytes and the mask cuts nothing off.
    const auto mix = [](std::uint32_t from, std::uint32_t to, int e) {
        std::uint32_t out = 0;
        for (int k = 0; k < 4; ++k) {
            const int f = int((from >> (8 * k)) & 0xFF), t = int((to >> (8 * k)) & 0xFF);
            // Floor rounds falling channels down too: from 255 to 240 with e = 85 the step is
            // floor(-4.98) = -5, giving 250, where truncation would give 251.
            const int v = f + int(std::floor(double(t - f) * e / 256.0));
            out |= std::uint32_t(v & 0xFF) << (8 * k);
        }
        return out;
    };
    for (int i = 0; i < h; ++i)
        table[i] = mix(a, b, int(std::trunc(double(i) / h * 256.0 + 0.5)));
    // For even n the last weight stays below 256, so c itself is not quite reached: n = 6 ends at
    // e = 171. For odd n the extra entry has j = h, so e = 256 and the entry is exactly c.
    for (int j = 0; j < n - h; ++j)
        table[h + j] = h > 0 ? mix(b, c, int(std::trunc(double(j) / h * 256.0 + 0.5))) : b;
}

// Sizes the colour table to one entry per image row, which is what lets RowGradient index it by y
// and SetGradient compare its count with the height. The base Init runs first because m_Height is
// read after it.
std::uint8_t* RenderGradientBands::Init(int width, int height, int bytesPerPixel,
                                        std::uint8_t* image) {
    std::uint8_t* result = RenderSimpleBands::Init(width, height, bytesPerPixel, image);
    // After the layout: the table stays white until the next layout.
    m_Table.assign(std::size_t(std::max(m_Height, 0)), 0xFFFFFFFF);
    m_TableValid = false;
    return result;
}

// Layout refills the table from the three settings colours, so entries written by SetGradient or
// SetStripes are overwritten by a change of band count.
void RenderGradientBands::SetBandCount(int bands) {
    RenderSimpleBands::SetBandCount(bands);
    Layout();
}

// Derives everything that depends on the image width, band count and settings. It is not virtual
// here: subclasses with extra measures run their own layout step after the base call, since they
// read m_BandPitch and m_BarWidth.
void RenderGradientBands::Layout() {
    if (!m_Table.empty())
        FillThreeColors(m_Table.data(), int(m_Table.size()), m_Settings.Start, m_Settings.Middle,
                        m_Settings.End);
    const float p = m_BandCount > 0 ? float(m_Width) / float(m_BandCount) : 0.0f;
    m_BandPitch = p;
    const double c = m_Settings.BarWidth, m = m_Settings.Margin;
    double w;
    // A bar width of 0 fills the pitch less a margin on both sides: pitch 20 and margin 2 give 16.
    if (c == 0.0) {
        w = p - 2.0 * m;
    } else {
        // A negative width is a percentage of the pitch, so -70 at pitch 20 gives 14; a positive
        // one is in pixels. The margins are taken off only if they don't fit beside the bar: width
        // 18 with margin 2 needs 4 but has 2 left, so the bar shrinks to 14.
        w = c < 0.0 ? -p * c / 100.0 : c;
        if (2.0 * m > p - w)
            w -= 2.0 * m;
    }
    // Margins wider than the pitch would make the width negative; the bar stays at least one pixel
    // wide.
    m_BarWidth = std::max(1.0, w);
    m_FirstCentre = p / 2.0f;
    // Has to follow the pitch and bar width, which set the cap width. It also resizes the per-band
    // cap arrays to m_BandCount, dropping caps in flight, and switches the caps back to their own
    // colour.
    SetPeakCaps(m_CapMode, nullptr, true);
}

// Takes over the common settings but puts the previous values of the subclass fields back. A
// subclass that uses one of those fields has to store it again after calling the base SetSettings.
void RenderGradientBands::SetSettingsNoLayout(const RenderSettings& s) {
    const RenderSettings keep = m_Settings;
    m_Settings = s;
    // The fields past the end colour are not this renderer's.
    m_Settings.ValueA = keep.ValueA;
    m_Settings.ValueB = keep.ValueB;
    m_Settings.BlurMask = keep.BlurMask;
    m_Settings.Reserved2 = keep.Reserved2;
    m_Settings.ContourColor = keep.ContourColor;
    m_Settings.ContourWidth = keep.ContourWidth;
}

void RenderGradientBands::SetSettings(const RenderSettings& s) {
    SetSettingsNoLayout(s);
    Layout();
    SetColors(m_Settings.Start, m_Settings.Middle, m_Settings.End);
}

// Writes only the fields up to the end colour; the rest of s keeps what the caller had in it.
void RenderGradientBands::GetSettings(RenderSettings& s) const {
    s.Background = m_Settings.Background;
    s.Reserved = m_Settings.Reserved;
    s.BarWidth = m_Settings.BarWidth;
    s.Margin = m_Settings.Margin;
    s.Start = m_Settings.Start;
    s.Middle = m_Settings.Middle;
    s.End = m_Settings.End;
}

// m_SolidColor changes only when the three colours agree; otherwise it keeps its old value, which
// is not used for the bars while m_Solid is false.
void RenderGradientBands::SetColors(std::uint32_t start, std::uint32_t middle, std::uint32_t end) {
    m_Solid = start == middle && middle == end;
    if (m_Solid)
        m_SolidColor = start;
}

int RenderGradientBands::SetGradient(const std::uint32_t* table, int count, bool) {
    // A count of -101 is a command, not a length: it replaces the solid colour with the first
    // entry and leaves the table alone. It returns -1 as well, so the result doesn't tell it from
    // a rejected table.
    if (count == -101) {
        if (table)
            m_SolidColor = table[0];
        return -1;
    }
    // The table is accepted only with exactly one entry per image row. On a mismatch the old
    // entries stay and keep being drawn, but they are no longer marked as a set gradient.
    if (table && count == m_Height && count > 0 && m_Table.size() >= std::size_t(count)) {
        std::memcpy(m_Table.data(), table, std::size_t(count) * sizeof(std::uint32_t));
        m_TableValid = true;
        return 0;
    }
    m_TableValid = false;
    return -1;
}

// Skips stripe - 1 entries, then overwrites run entries, and repeats. With stripe 3 and run 2,
// entries 2, 3, 6, 7, 10 and 11 change, a period of 4. A run below 1 acts like 1.
void RenderGradientBands::SetStripes(int stripe, int run, std::uint32_t value) {
    if (stripe < 1)
        return;
    int counter = 0, set = 0;
    for (std::uint32_t& entry : m_Table) {
        ++counter;
        if (counter >= stripe) {
            entry = value;
            if (++set >= run) {
                counter = 0;
                set = 0;
            }
        }
    }
}

void RenderGradientBands::SetPeakCaps(int mode, const PeakCapSettings* settings, bool ownColor) {
    // Null settings mean keep the current ones, which is how Layout resets the caps without
    // changing their behaviour.
    PeakCapSettings s = settings ? *settings : m_CapSettings;
    m_CapMode = mode;
    m_CapOwnColor = ownColor;
    m_CapHeight.assign(std::size_t(m_BandCount), 0.0);
    m_CapLife.assign(std::size_t(m_BandCount), 0);
    m_CapVelocity.assign(std::size_t(m_BandCount), 0.0f);
    SetPeakCapSettings(s);
    // In mode 2 the width is the cap height, a percentage of the pitch, the same value DrawCaps
    // uses as thickness, so the cap comes out square.
    m_CapWidth = mode == 2 ? s.Height * m_BandPitch * 0.01 : m_BarWidth;
}

// Life, speeds, colour and thickness apply from the next frame, but m_CapWidth is left as it is
// until SetPeakCaps or a layout runs.
void RenderGradientBands::SetPeakCapSettings(const PeakCapSettings& s) {
    m_CapSettings = s;
}

// Advances one cap by one frame and appends it to m_CapPath as a horizontal segment. Motion is
// counted in calls, not in time, so the frame rate sets the speed.
void RenderGradientBands::UpdateCap(double x, double y, int i) {
    if (m_CapMode == 0 || i < 0 || std::size_t(i) >= m_CapHeight.size())
        return;
    // A band above its cap, or a cap whose life has run out, puts the cap on the band. With Life 3
    // and values 20, 15, 15, 15, 15 the cap moves freely for three frames and lands on 15 at the
    // fourth. Life 0 makes it follow the band each frame.
    if (y > m_CapHeight[i] || m_CapLife[i] == 0) {
        m_CapHeight[i] = y;
        m_CapVelocity[i] = m_CapSettings.StartAcceleration;
        m_CapLife[i] = m_CapSettings.Life;
    } else {
        // The old velocity is applied before it is accelerated, so the first free frame moves by
        // exactly StartAcceleration.
        m_CapHeight[i] += m_CapVelocity[i];
        m_CapVelocity[i] += m_CapSettings.Acceleration;
        m_CapLife[i] -= 1;
    }
    const double half = m_CapWidth / 2.0;
    m_CapPath.move_to(x - half, m_CapHeight[i]);
    m_CapPath.line_to(x + half, m_CapHeight[i]);
}

// Paints whatever the rasteriser holds and does not reset it. Callers reset it before adding a new
// shape, and the blur variant relies on it to paint one shape twice.
void RenderGradientBands::RenderFill(bool solid, std::uint32_t color) {
    if (!m_Renderer)
        return;
    if (solid) {
        agg::render_scanlines_aa_solid(m_Rasterizer, m_Scanline, *m_Renderer, Color(color));
        return;
    }
    RowGradient gen{&m_Table};
    qc::pixel::agg_ext::RenderScanlinesSpans(m_Rasterizer, m_Scanline, *m_Renderer, m_SpanAllocator,
                                             gen);
}

void RenderGradientBands::DrawCaps() {
    if (m_CapMode == 0)
        return;
    agg::conv_stroke<agg::path_storage>& stroke = m_CapStroke;
    stroke.width(std::max(0.0, double(m_CapSettings.Height) * m_BandPitch * 0.01));
    stroke.line_cap(agg::butt_cap);
    m_Rasterizer.reset();
    m_Rasterizer.add_path(stroke);
    RenderFill(m_CapOwnColor, m_CapSettings.Color);
    // UpdateCap only appends, so without this the segments of earlier frames would be drawn again.
    m_CapPath.remove_all();
}

void RenderGradientBands::Draw(const float* values) {
    if (!m_Renderer || !values)
        return;
    m_Renderer->clear(Color(m_Settings.Background));
    m_Path.remove_all();
    for (int i = 0; i < m_BandCount; ++i) {
        // NaN and infinities count as 0, which keeps them out of the path and the cap state.
        const float v = std::isfinite(values[i]) ? values[i] : 0.0f;
        const double x = m_BandPitch * (i + 0.5);
        const double y = double(v) * m_PixelsPerUnit;
        // Each bar is a vertical line stroked to the bar width; butt caps end it exactly at 0 and
        // y, so the height is not extended.
        m_Path.move_to(x, 0);
        m_Path.line_to(x, y);
        UpdateCap(x, y, i);
    }
    agg::conv_stroke<agg::path_storage>& stroke = m_Stroke;
    stroke.width(m_BarWidth);
    stroke.line_cap(agg::butt_cap);
    stroke.line_join(agg::miter_join);
    m_Rasterizer.reset();
    m_Rasterizer.add_path(stroke);
    RenderFill(m_Solid, m_SolidColor);
    DrawCaps();
}

// The base call restores the old ValueA, so the new one is stored after it and doubles as the line
// width.
void RenderGradientLines::SetSettings(const RenderSettings& s) {
    const float a = s.ValueA;
    RenderGradientBands::SetSettings(s);
    m_Settings.ValueA = a;
    m_LineWidth = a;
}

void RenderGradientLines::SetBandCount(int bands) {
    RenderGradientBands::SetBandCount(bands);
}

void RenderGradientLines::Draw(const float* values) {
    if (!m_Renderer || !values)
        return;
    m_Renderer->clear(Color(m_Settings.Background));
    m_Path.remove_all();
    // Raising the line by half its width puts its lower edge on the band value: width 2 at value
    // 10 covers 10 to 12. The first point is not lifted, and band 0 gets no cap.
    const double lift = m_LineWidth / 2.0;
    for (int i = 0; i < m_BandCount; ++i) {
        const float v = std::isfinite(values[i]) ? values[i] : 0.0f;
        const double x = double(i) * m_BandPitch;
        if (i == 0) {
            m_Path.move_to(0.0, double(v) * m_PixelsPerUnit);
        } else {
            const double y = double(v) * m_PixelsPerUnit + lift;
            m_Path.line_to(x, y);
            UpdateCap(x, y, i);
        }
    }
    agg::conv_stroke<agg::path_storage>& stroke = m_Stroke;
    stroke.width(m_LineWidth);
    stroke.line_cap(agg::butt_cap);
    stroke.line_join(agg::miter_join);
    m_Rasterizer.reset();
    m_Rasterizer.add_path(stroke);
    RenderFill(m_Solid, m_SolidColor);
    DrawCaps();
}

void RenderGradientLinesCircle::SetBandCount(int bands) {
    RenderGradientLines::SetBandCount(bands);
    // Dividing by one band less places the last band at x = m_Width. A single band would divide by
    // zero, so it gets the whole width.
    m_CirclePitch = m_BandCount > 1 ? float(m_Width) / float(m_BandCount - 1) : float(m_Width);
    m_Phase = 0.0;
}

void RenderGradientLinesCircle::Draw(const float* values) {
    if (!m_Renderer || !values)
        return;
    m_Renderer->clear(Color(m_Settings.Background));
    m_Path.remove_all();
    constexpr double kStep = 0.012271846303085; // 2π / 512 per unit of x
    const auto vertex = [&](double x, double y, bool first) {
        const double a = x * kStep + m_Phase;
        // The radius grows by 16 per radian, making a spiral: at y = 0 it goes from 60 to about
        // 160.5 over 512 units of x. m_Phase is left out of it, so turning doesn't change the
        // shape.
        const double r = 0.5 * y + 60.0 + 16.0 * (x * kStep);
        const double px = 256.0 + std::sin(a) * r, py = 256.0 + std::cos(a) * r;
        if (first)
            m_Path.move_to(px, py);
        else
            m_Path.line_to(px, py);
    };
    const auto value = [&](int i) { return std::isfinite(values[i]) ? double(values[i]) : 0.0; };
    vertex(0.0, value(0) * m_PixelsPerUnit, true);
    for (int i = 1; i < m_BandCount; ++i)
        vertex(double(i) * m_CirclePitch, value(i) * m_PixelsPerUnit, false);
    // Returns to the first point, joining the outer end of the spiral to its start.
    vertex(0.0, value(0) * m_PixelsPerUnit, false);
    agg::conv_stroke<agg::path_storage>& stroke = m_Stroke;
    stroke.width(m_LineWidth);
    stroke.line_cap(agg::butt_cap);
    stroke.line_join(agg::miter_join);
    m_Rasterizer.reset();
    m_Rasterizer.add_path(stroke);
    RenderFill(m_Solid, m_SolidColor);
    m_Phase += 0.01;
}

void RenderGradientDashBands::SetSettings(const RenderSettings& s) {
    // Works on a copy so that ValueA can stand in for a bar width of 0 before the base layout
    // runs; the original ValueA is stored afterwards because DashLayout reads its sign.
    RenderSettings own = s;
    if (own.BarWidth == 0.0f && own.ValueA != 0.0f)
        own.BarWidth = own.ValueA;
    RenderGradientBands::SetSettings(own);
    m_Settings.ValueA = s.ValueA;
    DashLayout();
}

void RenderGradientDashBands::SetBandCount(int bands) {
    RenderGradientBands::SetBandCount(bands);
    DashLayout();
}

void RenderGradientDashBands::DashLayout() {
    m_Thickness = std::max(1.0, m_BarWidth);
    // Added to the band centre in Draw: pitch 20 and bar width 4 give 8, so band 0 is drawn about
    // x = 18. A negative ValueA leaves the bars centred.
    m_Offset = m_Settings.ValueA >= 0.0f ? (m_BandPitch - m_BarWidth) / 2.0 : 0.0;
    m_Gap =
        m_Settings.Margin != 0.0f ? double(m_Settings.Margin) : (m_BandPitch - m_BarWidth) / 2.0;
    m_CapWidth = m_CapMode == 2 ? m_CapSettings.Height * m_BandPitch * 0.01 : m_Thickness;
}

void RenderGradientDashBands::Draw(const float* values) {
    if (!m_Renderer || !values)
        return;
    m_Renderer->clear(Color(m_Settings.Background));
    m_Path.remove_all();
    const double t = m_Thickness;
    // With a positive margin this equals the dash period, so caps move in whole dashes: t = 4 and
    // margin 2 give 7, and a top of 12 rounds to 14.
    const double snap = t + m_Settings.Margin + 1.0;
    for (int i = 0; i < m_BandCount; ++i) {
        const double v = std::isfinite(values[i]) ? double(values[i]) : 0.0;
        const double x = m_Offset + m_BandPitch / 2.0 + double(i) * m_BandPitch;
        const double top = v * m_PixelsPerUnit + t / 2.0;
        // The square line cap reaches t / 2 below the start, so starting here puts the lowest
        // dash's edge at 0.
        m_Path.move_to(x, t / 2.0);
        m_Path.line_to(x, top);
        UpdateCap(x, snap > 0.0 ? std::round(top / snap) * snap : top, i);
    }
    m_Dash.remove_all_dashes();
    // Square caps lengthen each 1 px dash by t, so t is added to the gap to keep m_Gap pixels
    // visible. With t = 4 and a gap of 8, dashes are 5 tall and repeat every 13.
    m_Dash.add_dash(1.0, std::max(0.0, m_Gap) + t);
    auto& stroke = m_DashStroke;
    stroke.width(t);
    stroke.line_cap(agg::square_cap);
    m_Rasterizer.reset();
    m_Rasterizer.add_path(stroke);
    RenderFill(m_Solid, m_SolidColor);
    DrawCaps();
}

void RenderGradientCustomBands::SetSettings(const RenderSettings& s) {
    RenderGradientBands::SetSettings(s);
    // The base call kept the old subclass fields; this renderer reads them, so all settings are
    // copied before CustomLayout.
    m_Settings = s;
    CustomLayout();
}

void RenderGradientCustomBands::SetBandCount(int bands) {
    RenderGradientBands::SetBandCount(bands);
    CustomLayout();
}

void RenderGradientCustomBands::CustomLayout() {
    const double w = m_BarWidth;
    const double a = m_Settings.ValueA;
    const double b = double(static_cast<std::int32_t>(m_Settings.ValueB));
    // Zero gives square dashes, a negative value is a percentage of the bar width and a positive
    // one is pixels: for width 10, -50 gives 5. The gap follows the same rule, except that 0 means
    // no gap.
    m_DashHeight = a == 0.0 ? w : a < 0.0 ? -w * a / 100.0 : a;
    m_DashGap = b < 0.0 ? -w * b / 100.0 : b;
    m_Contour = m_Settings.ContourWidth >= 0.0f ? m_Settings.ContourWidth * w * 0.5 : 0.0;
}

void RenderGradientCustomBands::Draw(const float* values) {
    if (!m_Renderer || !values)
        return;
    m_Renderer->clear(Color(m_Settings.Background));
    const double w = m_BarWidth, d = m_DashHeight, step = m_DashHeight + m_DashGap, k = m_Contour;
    for (int i = 0; i < m_BandCount; ++i) {
        const double v = std::isfinite(values[i]) ? double(values[i]) : 0.0;
        const double x = m_BandPitch * (i + 0.5), h = v * m_PixelsPerUnit;
        m_Path.remove_all();
        m_Inset.remove_all();
        double s = 0.0;
        // Dashes start while s is below the value and are drawn whole: height 4, gap 2 and value 7
        // give dashes at 0 and 6, with the top at 10. A step of 0 or less draws none, as the loop
        // would not end.
        for (; step > 0.0 && s < h; s += step) {
            const auto rect = [](agg::path_storage& p, double x0, double y0, double x1, double y1) {
                p.move_to(x0, y0);
                p.line_to(x1, y0);
                p.line_to(x1, y1);
                p.line_to(x0, y1);
                p.close_polygon();
            };
            rect(m_Path, x - w / 2, s, x + w / 2, s + d);
            // A stroke is centred on its path, so the inset of k / 2 keeps the contour's outer
            // edge on the edge of the dash.
            rect(m_Inset, x - w / 2 + k / 2, s + k / 2, x + w / 2 - k / 2, s + d - k / 2);
        }
        m_Rasterizer.reset();
        m_Rasterizer.add_path(m_Path);
        RenderFill(m_Solid, m_Settings.Start);
        if (k > 0.0) {
            agg::conv_stroke<agg::path_storage>& contour = m_InsetStroke;
            contour.width(k);
            m_Rasterizer.reset();
            m_Rasterizer.add_path(contour);
            RenderFill(true, m_Settings.ContourColor);
        }
        // The cap sits on the top of the last dash drawn (dashes are drawn whole).
        UpdateCap(x, s - m_DashGap, i);
    }
    DrawCaps();
}

RenderGradientLinesBlur::~RenderGradientLinesBlur() {
    FreeFilter();
}

void RenderGradientLinesBlur::FreeFilter() {
    qc::ipp::Free(m_Scratch);
    qc::ipp::Free(m_FilterBuffer);
    // Null pointers make Draw skip the filter and keep a later call from freeing the same block
    // twice.
    m_Scratch = nullptr;
    m_FilterBuffer = nullptr;
}

std::uint8_t* RenderGradientLinesBlur::Init(int width, int height, int bytesPerPixel,
                                            std::uint8_t* image) {
    // Buffers of the old size go first, so a failure further down leaves none that Draw could use
    // with the new dimensions.
    FreeFilter();
    std::uint8_t* result = RenderGradientLines::Init(width, height, bytesPerPixel, image);
    if (!result)
        return nullptr;
    // The filter's source copy and work buffer, once per size.
    std::int32_t bytes = 0;
    const qc::ipp::Size roi{m_Width, m_Height};
    if (qc::ipp::FilterGetBufferSize(qc::ipp::RankKind::kBox, roi, {m_Mask, m_Mask}, 4, &bytes) !=
        0)
        return nullptr;
    m_FilterBuffer = static_cast<std::uint8_t*>(qc::ipp::Malloc(std::size_t(std::max(bytes, 1))));
    m_Scratch = static_cast<std::uint8_t*>(qc::ipp::Malloc(std::size_t(m_Width) * m_Height * 4));
    if (!m_FilterBuffer || !m_Scratch) {
        FreeFilter();
        return nullptr;
    }
    return result;
}

void RenderGradientLinesBlur::SetSettings(const RenderSettings& s) {
    // The base call refills the table through Layout, so a gradient set earlier is saved here and
    // put back afterwards.
    const bool keepTable = m_TableValid;
    std::vector<std::uint32_t> table;
    if (keepTable)
        table = m_Table;
    RenderGradientLines::SetSettings(s);
    m_Settings.ValueB = s.ValueB;
    m_BorderColor = s.ValueB;
    // A gradient that was set stays: the three-colour fill is only for a picture without one.
    if (keepTable) {
        m_Table = table;
        m_TableValid = true;
    }
    // Layout switched the caps to their own colour; this sends them through the colour table
    // instead.
    SetPeakCaps(m_CapMode, nullptr, false);
    // Draw never clears the image, so the background is painted here, which also wipes the old
    // trail.
    if (m_Renderer)
        m_Renderer->clear(Color(m_Settings.Background));
}

void RenderGradientLinesBlur::DrawLine(const float* values) {
    if (!m_Renderer || !values)
        return;
    m_Path.remove_all();
    for (int i = 0; i < m_BandCount; ++i) {
        const double v = std::isfinite(values[i]) ? double(values[i]) : 0.0;
        const double x = double(i) * m_BandPitch, y = v * m_PixelsPerUnit;
        if (i == 0)
            m_Path.move_to(x, y);
        else
            m_Path.line_to(x, y);
        if (i > 0)
            UpdateCap(x, y, i);
    }
    agg::conv_stroke<agg::path_storage>& stroke = m_Stroke;
    stroke.width(m_LineWidth);
    stroke.line_cap(agg::butt_cap);
    stroke.line_join(agg::miter_join);
    m_Rasterizer.reset();
    m_Rasterizer.add_path(stroke);
    RenderFill(m_Solid, m_SolidColor);
}

// The order makes the trail: the new line goes onto the old picture, the filter smooths both, then
// the sharp line and caps go on top and are blurred in the next frame. With null values the filter
// still runs, so the trail keeps spreading.
void RenderGradientLinesBlur::Draw(const float* values) {
    DrawLine(values);
    if (m_Scratch && m_FilterBuffer && m_OwnsImage && m_Width > 0 && m_Height > 0) {
        const std::size_t bytes = std::size_t(m_Width) * m_Height * 4;
        // The filter writes into m_Image, so it reads from a copy of the picture.
        std::memcpy(m_Scratch, m_Image, bytes);
        qc::ipp::FilterBorder_C4(qc::ipp::RankKind::kBox, m_Scratch, m_Width * 4, m_Image,
                                 m_Width * 4, {m_Width, m_Height}, {m_Mask, m_Mask},
                                 qc::ipp::kBorderRepl, nullptr, m_FilterBuffer);
    }
    // The same line again, sharp, in the border colour over its blurred trail; then the caps.
    if (values)
        RenderFill(true, m_BorderColor);
    DrawCaps();
}

} // namespace FFTVisualizeNS
