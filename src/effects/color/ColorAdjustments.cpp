/*
 * Turns the recorded adjustments of an object into one plain set of gates, tables and sizes, then
 * draws from that set. EvaluateColorAdjustments first decides whether there is work and builds
 * tables just for steps that can run; DrawColorAdjustments tries the GPU when asked and otherwise
 * uses the CPU. Tables stay in double precision, and entries outside 0 to 255 are left for the
 * conversion to bytes. InstallColorAdjustments joins the two steps for the object base, so the
 * record is evaluated afresh for each draw.
 */
#include "effects/color/ColorAdjustments.h"

#include <agg_bspline.h>

#include <algorithm>
#include <cmath>

#include "effects/color/ColorAdjustmentPasses.h"
#include "gl/device/OpenGL.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

namespace qc::effects::color {

namespace {

double CurveAt(const CBaseParameter* curve, int i) {
    return GetLongParamCurveAt(curve, i, 255);
}

} // namespace

// The Y, U and V levels count here although BuildRGBTables does not use them: the work gate in
// EvaluateColorAdjustments has no other test for them, and a Y level alone would otherwise draw
// nothing.
bool HasRGBLevels(const BaseAdjustmentLevels& l, const CBaseCurve& curves) {
    for (std::int32_t v :
         {l.BrightnessLevel, l.ContrastLevel, l.GammaLevel, l.RedLevel, l.GreenLevel, l.BlueLevel,
          l.TemperatureLevel, l.TintLevel, l.YLevel, l.ULevel, l.VLevel})
        if (v != 0)
            return true;
    // Only the master curve opens the gate, because the channel curves are applied only along with
    // it.
    return curves.GetCurve(0) != nullptr;
}

bool HasYUVStep(const BaseAdjustmentLevels& l, const CBaseCurve& curves) {
    // Absolute values are added so that a Y of 5 and a U of -5 do not cancel out.
    return curves.GetCurve(0) != nullptr ||
           std::abs(l.YLevel) + std::abs(l.ULevel) + std::abs(l.VLevel) != 0;
}

// Brightness, contrast and gamma build up in one shared table, in that order; then each channel
// gets its tint gain, offsets and curves. Nothing is clamped to bytes in between.
std::array<Table, 3> BuildRGBTables(const BaseAdjustmentLevels& l, const CBaseCurve& curves) {
    Table t{};
    for (int i = 0; i < 256; ++i)
        t[std::size_t(i)] = i + std::clamp(l.BrightnessLevel, -255, 255);
    if (l.ContrastLevel != 0) {
        // Below -100 f stays 0, which puts each entry at the middle, 127.5. Contrast 50 gives
        // about 15.97 and -50 gives 0.5.
        double f = 0;
        if (l.ContrastLevel >= -100) {
            const int c = std::min(l.ContrastLevel, 100);
            f = c > 0 ? std::pow(255.0, c / 100.0) : 1 + c / 100.0;
        }
        for (double& v : t)
            v = (v - 127.5) * f + 127.5;
    }
    if (l.GammaLevel != 0) {
        // At -100 the exponent below would divide by zero, so the table is set to black outright.
        if (l.GammaLevel <= -100) {
            t.fill(0);
        } else {
            const int g = std::min(l.GammaLevel, 100);
            const double pw = g > 0 ? 1 / std::pow(255.0, g / 100.0) : 1 / (1 + g / 100.0);
            // Equals 255 * (v / 255)^pw, so 0 and 255 stay put. Gamma -50 gives pw 2 and turns 128
            // into about 64. A negative v with a fractional pw becomes NaN, which ToBytes turns
            // into 0.
            for (double& v : t)
                v = (255 / std::pow(255.0, pw)) * std::pow(v, pw);
        }
    }
    const double temp = std::clamp(l.TemperatureLevel, -255, 255);
    double u, gR, gB;
    if (l.TintLevel < -10000) {
        // The gains are what the formulas of the other branch give at -10000: 1 - 0.140625 and 1 -
        // 0.109375.
        u = -10000;
        gR = 0.859375;
        gB = 0.890625;
    } else {
        u = std::min(l.TintLevel, 10000);
        gR = 1 + 0.140625 * u / 10000;
        gB = 1 + 0.109375 * u / 10000;
    }
    const double gG = 1 - 0.0546875 * u / 10000;
    std::array<Table, 3> out{};
    const double red = l.RedLevel, green = l.GreenLevel, blue = l.BlueLevel;
    for (int i = 0; i < 256; ++i) {
        const std::size_t k = std::size_t(i);
        // Temperature 100 adds 30 to red and 5 to green and takes 20 from blue.
        out[0][k] = t[k] * gR + red + 0.3 * temp;
        out[1][k] = t[k] * gG + green + 0.05 * temp;
        out[2][k] = t[k] * gB + blue - 0.2 * temp;
        if (const CBaseParameter* master = curves.GetCurve(0)) {
            // Curves add their distance from the straight line, so one that returns i at i changes
            // nothing, and master and channel curves sum up.
            const double m = CurveAt(master, i) - i;
            for (int c = 0; c < 3; ++c) {
                out[std::size_t(c)][k] += m;
                if (const CBaseParameter* cc = curves.GetCurve(c + 1))
                    out[std::size_t(c)][k] += CurveAt(cc, i) - i;
            }
        }
    }
    return out;
}

std::array<Table, 3> BuildYUVTables(const BaseAdjustmentLevels& l, const CBaseCurve& curves) {
    const double levels[3] = {double(l.YLevel), double(l.ULevel), double(l.VLevel)};
    const CBaseParameter* master = curves.GetCurve(0);
    std::array<Table, 3> out{};
    for (int j = 0; j < 256; ++j)
        for (int c = 0; c < 3; ++c) {
            // The master curve serves Y, U and V alike; without it the channel curves are ignored.
            double v = (master ? CurveAt(master, j) : j) + levels[c];
            if (master)
                if (const CBaseParameter* cc = curves.GetCurve(c + 1))
                    v += CurveAt(cc, j) - j;
            out[std::size_t(c)][std::size_t(j)] = v;
        }
    return out;
}

// With 6 steps, points at 0 and 90 get one more at 45, and the 270 degrees back round to 0 are cut
// in five, at 144, 198, 252 and 306. steps must be above 0.
std::vector<HSLCurvePoint> ResampleHuePoints(const std::vector<HSLCurvePoint>& points, int steps) {
    const double gap = 360.0 / steps;
    std::vector<HSLCurvePoint> out;
    if (points.empty()) {
        for (int i = 0; i < steps; ++i)
            out.push_back(HSLCurvePoint{i * gap, 0});
        return out;
    }
    std::vector<HSLCurvePoint> sorted = points;
    // The second fmod brings negative angles into range: -30 becomes 330.
    for (auto& pt : sorted)
        pt.X = std::fmod(std::fmod(pt.X, 360.0) + 360.0, 360.0);
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.X < b.X; });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const HSLCurvePoint& a = sorted[i];
        HSLCurvePoint b = sorted[(i + 1) % sorted.size()];
        // The last point pairs with the first, one turn on. A single point pairs with itself over
        // 360 degrees.
        if (i + 1 == sorted.size())
            b.X += 360;
        out.push_back(a);
        const double span = b.X - a.X;
        // The 1e-9 keeps rounding from splitting a span of exactly one gap. Points at the same
        // angle add nothing between them.
        const int pieces = static_cast<int>(std::ceil(span / gap - 1e-9));
        for (int k = 1; k < pieces; ++k) {
            const double f = double(k) / pieces;
            HSLCurvePoint q{a.X + span * f, a.Y + (b.Y - a.Y) * f};
            if (q.X >= 360)
                q.X -= 360;
            out.push_back(q);
        }
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.X < b.X; });
    return out;
}

Table BuildHueCurve(const std::vector<HSLCurvePoint>& points, int steps) {
    const std::vector<HSLCurvePoint> pts = ResampleHuePoints(points, steps);
    agg::bspline spline;
    // The extra place is for the closing point at 360, which repeats the first value. prepare has
    // to follow the last point and precede get.
    spline.init(int(pts.size()) + 1);
    for (const auto& pt : pts)
        spline.add_point(pt.X, pt.Y);
    spline.add_point(360, pts.front().Y);
    spline.prepare();
    Table t{};
    for (int j = 0; j < 256; ++j)
        t[std::size_t(j)] = spline.get(j * 360.0 / 256);
    return t;
}

// Zoom 0.5 and level 30 give 15. The cap of 100 keeps the CPU's sharpen divisor, 2400 - 23 * 100,
// above zero.
int SharpenStrength(double zoom, int level) {
    return static_cast<int>(std::clamp(std::round(zoom * level), 0.0, 100.0));
}

int BlurRadius(double zoom, int level) {
    return static_cast<int>(std::clamp(std::round(zoom * level), 1.0, 254.0));
}

RowsView MemoryRows(qc::pixel::CBufferedImage& image) {
    std::uint8_t* p = image.Pixels();
    std::int32_t stride = image.Stride();
    // The first row lies last in memory here; with height 3 and stride -400 the start moves back
    // 800 bytes.
    if (stride < 0) {
        p += std::ptrdiff_t(image.Height() - 1) * stride;
        stride = -stride;
    }
    return {p, stride};
}

// The result borrows the grading and shader caches from the record, which must outlive it.
ColorAdjustments EvaluateColorAdjustments(CBaseEffectsParams& p, CBaseObject* object) {
    ColorAdjustments a;
    const BaseAdjustmentLevels& l = p.GetLevels();
    a.levels = l;
    const CBaseCurve& rgbCurves = p.GetRGBCurves();
    const CBaseCurve& yuvCurves = p.GetYUVCurves();
    const CLiftGammaGainBase& lgg = p.GetLiftGammaGain();
    const auto& points = p.GetHSLCurvePoints();
    const int classId = object ? object->GetClassId() : 0;
    a.colour = classId != 1;
    a.rgbLevels = HasRGBLevels(l, rgbCurves);
    a.yuv = HasYUVStep(l, yuvCurves);
    // Saturation is neutral at 100, the hue level at 0.
    a.hueSaturation = !points.empty() || l.SaturationLevel != 100 || l.HueLevel != 0;
    a.rotate = l.RotateAngle != 0 &&
               !(classId == kClassRichText && object && object->IsTextEditedInPlace());
    IObjectsContainer* container = object ? object->GetContainer() : nullptr;
    a.preview = p.GetMaskPreview() && !(container && container->GetContainerMode() == 2);
    a.lut = dynamic_cast<const ILUTTablesSource*>(p.GetLut().Get());
    a.work = a.rotate ||
             (a.colour && (a.rgbLevels || p.GetLut() || l.VFlip || l.HFlip ||
                           yuvCurves.HasCurves() || !points.empty() || l.HueLevel != 0 ||
                           l.SaturationLevel != 100 || l.SharpenLevel != 0 || l.BlurLevel != 0 ||
                           p.AreColorCoeffsChanged() || lgg.IsChanged()));
    if (!a.work && a.colour && lgg.NeedsRebuild() && a.preview && lgg.HasQualifierRanges())
        a.work = true;
    // This return leaves tables, sizes and object data at their defaults, so a result without work
    // is not fit for drawing.
    if (!a.work)
        return a;
    a.grading = a.colour && (a.preview || lgg.HasGrading());
    a.coeffs = p.GetColorCoeffs();
    a.matrix = p.AreColorCoeffsChanged();
    if (a.colour && a.rgbLevels)
        a.rgb = BuildRGBTables(l, rgbCurves);
    if (a.colour && a.yuv)
        a.yuvTables = BuildYUVTables(l, yuvCurves);
    a.hueCurve = !points.empty();
    if (a.colour && a.hueCurve)
        a.hueCurveTable = BuildHueCurve(points, 6);
    a.interpolation1D = p.GetLUTInterop1D();
    a.interpolation3D = p.GetLUTInterop3D();
    const double zoom = object ? object->GetZoom() : 1.0;
    a.sharpenStrength = SharpenStrength(zoom, l.SharpenLevel);
    a.blurRadius = BlurRadius(zoom, l.BlurLevel);
    a.hasObject = object != nullptr;
    if (object)
        a.imageRect = object->GetImageRect(false);
    if (a.rotate && object) {
        a.rotatedRect = a.imageRect;
        a.rotation = object->GetRotatedImageRect(l.RotateAngle, &a.rotatedRect);
        // The added turn handles negative angles: -9000 becomes 27000, or 270 degrees.
        a.angle100 = ((l.RotateAngle % 36000) + 36000) % 36000;
    }
    a.liftGammaGain = &p.GetLiftGammaGain();
    a.shaderCache = &p.GetShaderCache();
    return a;
}

bool DrawColorAdjustments(const ColorAdjustments& a, qc::pixel::CBufferedImage& source,
                          qc::pixel::CBufferedImage& destination, float mix, bool* useGpu) {
    // A picture may exist only as a texture, so missing pixels alone do not end the call.
    if (!source.Pixels() && source.TextureId() == -1)
        return false;
    if (!a.work)
        return false;
    if (useGpu && *useGpu) {
        if (qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice()) {
            const std::int32_t r = DrawOnGpu(a, source, destination, mix, *device);
            if (r == 0)
                return true;
            // A failed job leaves the source as it was, so the CPU can start from the beginning.
            if (r != kNotOnGpu)
                QC_LOG_ERROR("Base object effect opengl version fail: %i", r);
        }
    }
    if (useGpu)
        *useGpu = false;
    return DrawOnCpu(a, source, destination);
}

void InstallColorAdjustments() {
    qc::objectbase::SetBaseAdjustmentsDrawer(
        [](CBaseEffectsParams& params, CBaseObject* object, qc::pixel::CBufferedImage& source,
           qc::pixel::CBufferedImage& destination, float mix, bool* useGpu) {
            return DrawColorAdjustments(EvaluateColorAdjustments(params, object), source,
                                        destination, mix, useGpu);
        });
}

} // namespace qc::effects::color
