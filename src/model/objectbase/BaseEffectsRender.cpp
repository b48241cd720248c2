/*
 * Draws a record's adjustments from one picture to another, on the GPU when that is asked for and
 * possible, otherwise on the CPU. ApplyBaseEffectsSrcDst decides once which groups of steps are
 * active and gives both routes the same Gates. The CPU route first turns levels and curves into
 * 256-entry tables, then runs its steps in a fixed order, each working on the result of the one
 * before. A CpuPass records whether the newest picture lies in the source, the destination or a
 * temporary image; a step that writes without updating it makes the next one read old pixels.
 */
#include "model/objectbase/BaseEffectsRender.h"

#include <agg_bspline.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "base/appparams/AppParameters.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/BaseEffectsGpu.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/BaseObject.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/color/LutKernels.h"
#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppFilter.h"
#include "platform/ipp/IppImage.h"
#include "platform/win/Log.h"

namespace qc::baseeffects {

namespace {

double RoundHalfAway(double x) {
    return std::round(x);
}

// Asks for the curve on a scale of 255, so the result can be set directly against a byte value.
double CurveAt(const CBaseParameter* curve, int i) {
    return GetLongParamCurveAt(curve, i, 255);
}

} // namespace

// A channel curve without the master curve 0 does not count, in line with BuildRGBTables, which
// reads channel curves only under a master. YUV levels do count; when they are the only change,
// the RGB tables come out as the identity and the step merely moves the picture to the
// destination.
bool HasRGBLevels(const CBaseEffectsParams& p) {
    for (const char* key :
         {"BrightnessLevel", "ContrastLevel", "GammaLevel", "RedLevel", "GreenLevel", "BlueLevel",
          "TemperatureLevel", "TintLevel", "YLevel", "ULevel", "VLevel"})
        if (p.GetLevel(key) != 0)
            return true;
    return p.GetRGBCurves().GetCurve(0) != nullptr;
}

// The absolute values are summed so that opposite levels cannot cancel: U 4 and V -4 give 8, not
// 0.
bool HasYUVStep(const CBaseEffectsParams& p) {
    return p.GetYUVCurves().GetCurve(0) != nullptr || std::abs(p.GetLevel("YLevel")) +
                                                              std::abs(p.GetLevel("ULevel")) +
                                                              std::abs(p.GetLevel("VLevel")) !=
                                                          0;
}

// Builds one shared curve from brightness, contrast and gamma, in that order, then derives the
// three channels from it with tint gains, level offsets and tone curves. Entries stay unrounded
// and may leave 0 to 255; ToBytes limits them at the end, so no precision is lost between the
// stages.
std::array<Table, 3> BuildRGBTables(const CBaseEffectsParams& p) {
    const int brightness = p.GetLevel("BrightnessLevel");
    const int contrast = p.GetLevel("ContrastLevel");
    const int gamma = p.GetLevel("GammaLevel");
    Table t{};
    for (int i = 0; i < 256; ++i)
        t[std::size_t(i)] = i + std::clamp(brightness, -255, 255);
    if (contrast != 0) {
        double f = 0;
        if (contrast >= -100) {
            const int c = std::min(contrast, 100);
            // Contrast turns about the middle value 127.5. Level 50 gives a factor of about 16,
            // level 100 gives 255, and -50 gives 0.5. At -100 and below the factor is 0 and every
            // entry becomes 127.5.
            f = c > 0 ? std::pow(255.0, c / 100.0) : 1 + c / 100.0;
        }
        for (double& v : t)
            v = (v - 127.5) * f + 127.5;
    }
    if (gamma != 0) {
        // At -100 the exponent below would divide by zero, so the table is set to black directly.
        if (gamma <= -100) {
            t.fill(0);
        } else {
            const int g = std::min(gamma, 100);
            // The exponent is scaled so that 255 stays 255. Level -50 gives exponent 2, which
            // takes 128 to about 64; a positive level gives an exponent below 1 and brightens.
            const double pw = g > 0 ? 1 / std::pow(255.0, g / 100.0) : 1 / (1 + g / 100.0);
            for (double& v : t)
                v = (255 / std::pow(255.0, pw)) * std::pow(v, pw);
        }
    }
    const double temp = std::clamp(p.GetLevel("TemperatureLevel"), -255, 255);
    const int tint = p.GetLevel("TintLevel");
    double u, gR, gB;
    // These constants are what the formulas below give for u = -10000, so the branch acts as the
    // lower limit of the tint.
    if (tint < -10000) {
        u = -10000;
        gR = 0.859375;
        gB = 0.890625;
    } else {
        u = std::min(tint, 10000);
        gR = 1 + 0.140625 * u / 10000;
        gB = 1 + 0.109375 * u / 10000;
    }
    // Green moves against red and blue: a tint of 10000 multiplies red by about 1.14, blue by
    // about 1.11 and green by about 0.95.
    const double gG = 1 - 0.0546875 * u / 10000;
    std::array<Table, 3> out{};
    const double red = p.GetLevel("RedLevel"), green = p.GetLevel("GreenLevel"),
                 blue = p.GetLevel("BlueLevel");
    const CBaseCurve& curves = p.GetRGBCurves();
    for (int i = 0; i < 256; ++i) {
        const std::size_t k = std::size_t(i);
        // Temperature is a plain offset after the gains: 100 adds 30 to red and 5 to green and
        // takes 20 from blue.
        out[0][k] = t[k] * gR + red + 0.3 * temp;
        out[1][k] = t[k] * gG + green + 0.05 * temp;
        out[2][k] = t[k] * gB + blue - 0.2 * temp;
        if (const CBaseParameter* master = curves.GetCurve(0)) {
            // Curves add their distance from the diagonal at the input value i, not at the value
            // already adjusted. A master curve that takes 100 to 120 adds 20 to entry 100,
            // whatever the levels did to it.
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

// Each channel is the master curve, or the diagonal without one, plus its level. As with RGB, a
// channel's own curve adds its distance from the diagonal and is read only when there is a master.
std::array<Table, 3> BuildYUVTables(const CBaseEffectsParams& p) {
    const double levels[3] = {double(p.GetLevel("YLevel")), double(p.GetLevel("ULevel")),
                              double(p.GetLevel("VLevel"))};
    const CBaseCurve& curves = p.GetYUVCurves();
    const CBaseParameter* master = curves.GetCurve(0);
    std::array<Table, 3> out{};
    for (int j = 0; j < 256; ++j)
        for (int c = 0; c < 3; ++c) {
            double v = (master ? CurveAt(master, j) : j) + levels[c];
            if (master)
                if (const CBaseParameter* cc = curves.GetCurve(c + 1))
                    v += CurveAt(cc, j) - j;
            out[std::size_t(c)][std::size_t(j)] = v;
        }
    return out;
}

// Fills the hue circle so that neighbouring points are at most 360 / steps degrees apart, adding
// points on the straight line between the given ones. With 6 steps, points at 10 and 200 gain
// 57.5, 105 and 152.5 between them, and about 256.7 and 313.3 on the way round. An empty list
// gives evenly spaced points of value 0.
std::vector<HSLCurvePoint> ResampleHuePoints(const std::vector<HSLCurvePoint>& points, int steps) {
    const double gap = 360.0 / steps;
    std::vector<HSLCurvePoint> out;
    if (points.empty()) {
        for (int i = 0; i < steps; ++i)
            out.push_back(HSLCurvePoint{i * gap, 0});
        return out;
    }
    std::vector<HSLCurvePoint> sorted = points;
    // The double fmod brings negative hues into the range too: -30 becomes 330.
    for (auto& pt : sorted)
        pt.X = std::fmod(std::fmod(pt.X, 360.0) + 360.0, 360.0);
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.X < b.X; });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const HSLCurvePoint& a = sorted[i];
        // A copy, because the last point takes the first as its neighbour one turn further on. A
        // single point becomes its own neighbour at a distance of 360.
        HSLCurvePoint b = sorted[(i + 1) % sorted.size()];
        if (i + 1 == sorted.size())
            b.X += 360;
        out.push_back(a);
        const double span = b.X - a.X;
        // The small deduction keeps a span that equals the gap, but for rounding, from being split
        // in two. Points at the same hue have a span of 0 and get nothing between them.
        const int pieces = static_cast<int>(std::ceil(span / gap - 1e-9));
        for (int k = 1; k < pieces; ++k) {
            const double f = double(k) / pieces;
            HSLCurvePoint q{a.X + span * f, a.Y + (b.Y - a.Y) * f};
            if (q.X >= 360)
                q.X -= 360;
            out.push_back(q);
        }
    }
    // Points that wrapped past 360 were appended last although their hue is small, and the spline
    // needs ascending X.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.X < b.X; });
    return out;
}

// Samples a smooth curve through the resampled points at 256 hues, entry 64 being 90 degrees. The
// point added at 360 closes the curve and explains the extra place in init. The list is not empty
// even without given points, so front() is valid for a positive step count.
Table BuildHueCurve(const std::vector<HSLCurvePoint>& points, int steps) {
    const std::vector<HSLCurvePoint> pts = ResampleHuePoints(points, steps);
    agg::bspline spline;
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

int SharpenStrength(double zoom, int level) {
    return static_cast<int>(std::clamp(RoundHalfAway(zoom * level), 0.0, 100.0));
}

// The lower limit of 1 keeps the box mask, whose side is 2 * radius - 1, at one pixel or more.
int BlurRadius(double zoom, int level) {
    return static_cast<int>(std::clamp(RoundHalfAway(zoom * level), 1.0, 254.0));
}

// Gives the rows in memory order with a positive stride. For height 4 and stride -400 the pointer
// moves back 1200 bytes and the stride becomes 400, so row 0 of the view is the last row of the
// image. Code that uses a view must not take its row number for the image's.
RowsView MemoryRows(qc::pixel::CBufferedImage& image) {
    std::uint8_t* p = image.Pixels();
    std::int32_t stride = image.Stride();
    if (stride < 0) {
        p += std::ptrdiff_t(image.Height() - 1) * stride;
        stride = -stride;
    }
    return {p, stride};
}

} // namespace qc::baseeffects

namespace {

using namespace qc::baseeffects;
namespace ipp = qc::ipp;
using qc::pixel::CBufferedImage;

std::array<std::uint8_t, 256> ToBytes(const Table& t) {
    std::array<std::uint8_t, 256> b{};
    // Fractions are cut, not rounded: 127.9 becomes 127, while -3 becomes 0 and 300 becomes 255.
    for (std::size_t i = 0; i < 256; ++i)
        b[i] = static_cast<std::uint8_t>(std::clamp(std::trunc(t[i]), 0.0, 255.0));
    return b;
}

// Working memory of an imaging primitive; false when it cannot be had.
bool WorkingBuffer(std::vector<std::uint8_t>& buffer, std::int32_t bytes) {
    // A negative size counts as 0. Failure to get memory becomes a result instead of an exception,
    // so the caller can leave out one step and finish the others.
    try {
        buffer.resize(std::size_t(std::max(bytes, 0)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The working state of one CPU pass over the picture.
struct CpuPass {
    CBufferedImage& source;
    CBufferedImage& destination;
    CBufferedImage temporary;
    // current is where the newest picture lies, unless resultInTemporary is set; target is the
    // destination. Both are equal from the start when a picture is adjusted in place.
    RowsView current, target;
    std::int32_t width = 0, height = 0;
    bool resultInTemporary = false;
    int threads = 0;
    qc::pixel::StripeOptions options;

    CpuPass(CBufferedImage& src, CBufferedImage& dst) : source(src), destination(dst) {}
    ipp::Size Roi() const { return {width, height}; }
    // After a colour step the destination holds the picture.
    void WroteDestination() { current = target; }
    // Creates the temporary once, on first need, for the filters that cannot write over their
    // input. It takes the source's origin because it may itself become the destination at the end.
    bool EnsureTemporary() {
        if (temporary.Pixels())
            return true;
        if (!temporary.Create(width, height, 32, false))
            return false;
        temporary.SetOrigin(source.Origin().x, source.Origin().y);
        return true;
    }
};

} // namespace

bool CBaseEffectsParams::ApplyBaseEffectsSrcDst(CBaseObject* object, CBufferedImage& source,
                                                CBufferedImage& destination, float mix,
                                                bool* useGpu) {
    // A picture may live in memory or only as a texture; without either there is nothing to draw.
    if (!source.Pixels() && source.TextureId() == -1)
        return false;
    const int classId = object ? object->GetClassId() : 0;
    Gates g;
    // For objects of class 1 the colour steps, including the flips, are off and only the rotation
    // can apply.
    g.colour = classId != 1;
    g.levels = HasRGBLevels(*this);
    // While the text of a class 36 object is edited in place it is shown unrotated.
    g.rotate = m_RotateAngle != 0 && !(classId == 36 && object && object->IsTextEditedInPlace());
    IObjectsContainer* container = object ? object->GetContainer() : nullptr;
    g.preview = m_MaskPreview && !(container && container->GetContainerMode() == 2);
    // Null when there is no LUT or the resource offers no tables. The test for work below looks at
    // m_Lut itself, so such a LUT still leads to a pass, which then skips the LUT step.
    g.lut = dynamic_cast<const ILUTTablesSource*>(m_Lut.Get());
    bool work = g.rotate ||
                (g.colour &&
                 (g.levels || m_Lut || m_VFlip || m_HFlip || m_YUVCurves.HasCurves() ||
                  !m_HSLCurvePoints.empty() || m_HueLevel != 0 || m_SaturationLevel != 100 ||
                  m_SharpenLevel != 0 || m_BlurLevel != 0 || m_CoeffsChanged || m_LGG.IsChanged()));
    if (!work && g.colour && m_LGG.NeedsRebuild() && g.preview && m_LGG.HasQualifierRanges())
        work = true;
    if (!work)
        return false;
    // The preview needs the grading step to run even when no grading is set.
    g.grading = g.colour && (g.preview || m_LGG.HasGrading());
    if (useGpu && *useGpu) {
        if (qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice()) {
            // 0 means that the GPU did the work, and useGpu stays true. kNotOnGpu falls through to
            // the CPU silently; other codes are logged first and then fall through as well.
            const std::int32_t r = ApplyOnGpu(*this, object, source, destination, mix, g, *device);
            if (r == 0)
                return true;
            if (r != kNotOnGpu)
                QC_LOG_ERROR("Base object effect opengl version fail: %i", r);
        }
    }
    // Cleared before the CPU pass, so the caller learns who did the work even if that pass fails.
    if (useGpu)
        *useGpu = false;
    return ApplyOnCpu(object, source, destination, g);
}

bool CBaseEffectsParams::ApplyOnCpu(CBaseObject* object, CBufferedImage& source,
                                    CBufferedImage& destination, const Gates& g) {
    const bool colour = g.colour, levels = g.levels, rotate = g.rotate, preview = g.preview,
               grading = g.grading;
    const ILUTTablesSource* lut = g.lut;
    CpuPass pass(source, destination);
    // A separate destination takes the object's unrotated size, or the source's without an object.
    // Rectangle sizes are stored times 4096, hence the shift: 7864320 becomes 1920. In place, the
    // picture keeps its memory and size.
    if (&destination != &source) {
        const ImageRect r = object ? object->GetImageRect(false) : ImageRect{};
        const std::int32_t w = object ? r.width >> 12 : source.Width();
        const std::int32_t h = object ? r.height >> 12 : source.Height();
        if (!destination.CreateIfNeeded(w, h, 32, false)) {
            QC_LOG_ERROR("CColorGrading Image allocation fail");
            return false;
        }
    }
    std::scoped_lock lock(source.Lock(), destination.Lock());
    // The caller also accepts a source that has only a texture, but the steps here need pixels in
    // memory, so the views are taken only after both images have provided them.
    if (!source.GetBits() || !destination.GetBits())
        return false;
    pass.current = MemoryRows(source);
    pass.target = MemoryRows(destination);
    // The common size keeps the steps within both images when their sizes differ.
    pass.width = std::min(source.Width(), destination.Width());
    pass.height = std::min(source.Height(), destination.Height());
    pass.threads = qc::base::GetAppParameterInt("ThreadsForObjects", 1) ? 1 : 0;
    pass.options.threadCount = pass.threads ? -1 : 0;
    const auto* stripes = &pass.options;
    const ipp::Size roi = pass.Roi();

    // 1. LUT.
    if (colour && lut) {
        if (lut->GetLUTDimension() == 1 && lut->GetLUT1D()) {
            qc::pixel::ApplyLUT1D(pass.target.p, pass.target.stride, pass.current.p,
                                  pass.current.stride, pass.width, pass.height, lut->GetLUT1D(),
                                  GetLUTInterop1D(), stripes);
            pass.WroteDestination();
        } else if (lut->GetLUTDimension() == 3 && lut->GetLUT3D()) {
            qc::pixel::ApplyLUT3D(pass.target.p, pass.target.stride, pass.current.p,
                                  pass.current.stride, pass.width, pass.height, lut->GetLUT3D(),
                                  GetLUTInterop3D(), stripes);
            pass.WroteDestination();
        }
    }
    // 2. Lift/gamma/gain.
    if (grading) {
        // The rebuild has to come before the thresholds are read and the step runs, so that both
        // work from the present settings.
        if (m_LGG.NeedsRebuild())
            m_LGG.CopyAndAdjustData();
        const auto thresholds = m_LGG.QualifierThresholds();
        m_LGG.Process(pass.current.p, pass.target.p, preview ? 0 : 255, preview ? 127 : 0,
                      thresholds.data(), pass.width, pass.height, pass.current.stride,
                      pass.target.stride);
        pass.WroteDestination();
    }
    // 3. RGB levels and curves.
    if (colour && levels) {
        const auto tables = BuildRGBTables(*this);
        const auto r = ToBytes(tables[0]), g = ToBytes(tables[1]), b = ToBytes(tables[2]);
        qc::pixel::CEffectsDrawHelper::ApplyChannelTables(
            &pass.threads, pass.width, pass.height, pass.target.p, pass.target.stride,
            pass.current.p, pass.current.stride, r.data(), g.data(), b.data());
        pass.WroteDestination();
    }
    // 4. YUV levels and curves.
    if (colour && HasYUVStep(*this)) {
        // Works row by row. The whole input row is read into the scratch row before anything is
        // written, so source and destination may be the same memory.
        const auto tables = BuildYUVTables(*this);
        const std::array<std::array<std::uint8_t, 256>, 3> bytes = {
            ToBytes(tables[0]), ToBytes(tables[1]), ToBytes(tables[2])};
        std::vector<std::uint8_t> row(std::size_t(pass.width) * 4);
        const ipp::Size line{pass.width, 1};
        // Swaps the first and third byte. The order is its own inverse, so the same call serves on
        // the way back: 10, 20, 30 becomes 30, 20, 10 and then 10, 20, 30 again.
        const std::int32_t toRgba[4] = {2, 1, 0, 3};
        for (std::int32_t y = 0; y < pass.height; ++y) {
            const std::uint8_t* in = pass.current.p + std::ptrdiff_t(y) * pass.current.stride;
            std::uint8_t* out = pass.target.p + std::ptrdiff_t(y) * pass.target.stride;
            const std::int32_t step = pass.width * 4;
            ipp::SwapChannelsC4(in, step, row.data(), step, line, toRgba);
            ipp::RGBToYUV_AC4(row.data(), step, out, step, line);
            for (std::int32_t x = 0; x < pass.width; ++x)
                for (int c = 0; c < 3; ++c)
                    out[4 * x + c] = bytes[std::size_t(c)][out[4 * x + c]];
            ipp::YUVToRGB_AC4(out, step, row.data(), step, line);
            ipp::SwapChannelsC4(row.data(), step, out, step, line, toRgba);
        }
        pass.WroteDestination();
    }
    // 5. Hue and saturation.
    if (colour && (!m_HSLCurvePoints.empty() || m_SaturationLevel != 100 || m_HueLevel != 0)) {
        // The picture is split into hue, lightness, saturation and alpha planes, each row being
        // exactly the width long; hue and saturation are changed there and all four are joined
        // again.
        const std::size_t plane = std::size_t(pass.width) * std::size_t(pass.height);
        std::vector<std::uint8_t> planes(plane * 4);
        std::uint8_t* p[4] = {planes.data(), planes.data() + plane, planes.data() + 2 * plane,
                              planes.data() + 3 * plane};
        ipp::BGRToHLS_AC4P4(pass.current.p, pass.current.stride, p, pass.width, roi);
        std::uint8_t* hue = p[0];
        std::uint8_t* sat = p[2];
        if (m_HSLCurvePoints.empty()) {
            // Both factors are whole 256ths. Saturation 140 gives 358, which takes a value of 100
            // to 139. A hue level of 90 gives a shift of 64, and 200 + 64 wraps round to 8. The
            // double remainder also brings negative sums back into 0 to 255.
            const int f = m_SaturationLevel * 256 / 100;
            const int h = m_HueLevel * 256 / 360;
            for (std::size_t i = 0; i < plane; ++i) {
                sat[i] = std::uint8_t(std::clamp(sat[i] * f / 256, 0, 255));
                if (h != 0)
                    hue[i] = std::uint8_t(((hue[i] + h) % 256 + 256) % 256);
            }
        } else {
            const Table curve = BuildHueCurve(m_HSLCurvePoints, 6);
            std::array<int, 256> table{};
            const double base = m_SaturationLevel * 256 / 100.0;
            for (std::size_t j = 0; j < 256; ++j) {
                const double y = curve[j];
                // Positive curve values act twice as strongly as negative ones: 25 doubles the
                // saturation, -25 halves it and -50 removes it.
                table[j] = int(std::round(base * (y > 0 ? 1 + 2 * y / 50 : 1 + y / 50)));
            }
            const int h = int(std::nearbyint(m_HueLevel * 256.0 / 360.0));
            for (std::size_t i = 0; i < plane; ++i) {
                // Saturation comes first because the table is indexed by the original hue, which
                // the next line shifts.
                sat[i] = std::uint8_t(std::clamp(sat[i] * table[hue[i]] / 256, 0, 255));
                hue[i] = std::uint8_t(((hue[i] + h) % 256 + 256) % 256);
            }
        }
        const std::uint8_t* const rows[4] = {p[0], p[1], p[2], p[3]};
        ipp::HLSToBGR_P4AC4(rows, pass.width, pass.target.p, pass.target.stride, roi);
        pass.WroteDestination();
    }
    // 6. Colour matrix.
    if (colour && m_CoeffsChanged) {
        // The matrix works in place on the destination, so a picture that is still in the source
        // has to be copied there first.
        if (pass.current.p != pass.target.p)
            ipp::CopyC4(pass.current.p, pass.current.stride, pass.target.p, pass.target.stride,
                        roi);
        float twist[3][4];
        // Coefficients are thousandths in three rows of four: a stored 250 becomes 0.25, and index
        // 6 is row 1, column 2.
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4; ++j)
                twist[k][j] = static_cast<float>(m_ColorCoeffs[std::size_t(4 * k + j)] * 0.001);
        ipp::ColorTwist32fAC4(pass.target.p, pass.target.stride, roi, twist);
        pass.WroteDestination();
    }
    // 7. Sharpen.
    if (colour && m_SharpenLevel != 0) {
        const int s = SharpenStrength(object ? object->GetZoom() : 1.0, m_SharpenLevel);
        std::int16_t kernel[9];
        std::fill(std::begin(kernel), std::end(kernel), std::int16_t(-100));
        // The centre plus eight times -100 equals the divisor 2400 - 23 * s, so even areas keep
        // their value. At strength 100 the centre is 900 and the divisor 100, that is weights of 9
        // and -1; at 0 the effect is weakest.
        kernel[4] = std::int16_t(3200 - 23 * s);
        std::int32_t bytes = 0;
        ipp::FilterGeneralGetBufferSize(roi, {3, 3}, &bytes);
        std::vector<std::uint8_t> buffer;
        // Without its working memory the pass is left out and the picture stays as it is.
        if (!WorkingBuffer(buffer, bytes)) {
            QC_LOG_ERROR("Buffer allocation fail");
        } else if (pass.EnsureTemporary()) {
            // The filter reads neighbouring pixels, so it must not write over its input, and the
            // picture moves to the temporary image.
            const RowsView t = MemoryRows(pass.temporary);
            ipp::FilterGeneral16s_C4(pass.current.p, pass.current.stride, t.p, t.stride, roi,
                                     kernel, {3, 3}, 2400 - 23 * s, ipp::kBorderRepl,
                                     buffer.data());
            pass.resultInTemporary = true;
        } else {
            QC_LOG_ERROR("Image allocation fail %dx%d", pass.width, pass.height);
        }
    }
    // 8. Blur.
    if (colour && m_BlurLevel != 0) {
        const int b = BlurRadius(object ? object->GetZoom() : 1.0, m_BlurLevel);
        const ipp::Size mask{2 * b - 1, 2 * b - 1};
        std::int32_t bytes = 0;
        ipp::FilterGetBufferSize(ipp::RankKind::kBox, roi, mask, 4, &bytes);
        std::vector<std::uint8_t> buffer;
        const bool haveBuffer = WorkingBuffer(buffer, bytes);
        // Source and target must differ here too, so the cases below pick whichever image does not
        // hold the picture: back from the temporary, straight from source to destination, or from
        // the destination into the temporary.
        auto box = [&](RowsView from, RowsView to) {
            ipp::FilterBorder_C4(ipp::RankKind::kBox, from.p, from.stride, to.p, to.stride, roi,
                                 mask, ipp::kBorderRepl, nullptr, buffer.data());
        };
        if (!haveBuffer) {
            // Left out: the picture stays as it is.
        } else if (pass.resultInTemporary) {
            box(MemoryRows(pass.temporary), pass.target);
            pass.resultInTemporary = false;
            pass.WroteDestination();
        } else if (pass.current.p != pass.target.p) {
            box(pass.current, pass.target);
            pass.WroteDestination();
        } else if (pass.EnsureTemporary()) {
            box(pass.target, MemoryRows(pass.temporary));
            pass.resultInTemporary = true;
        } else {
            QC_LOG_ERROR("Image allocation fail %dx%d", pass.width, pass.height);
        }
    }
    // 9. Flips.
    if (colour && (m_VFlip || m_HFlip)) {
        // The axis names the line mirrored about, so a vertical flip uses the horizontal axis and
        // the other way round.
        const ipp::Axis axis = m_VFlip && m_HFlip ? ipp::Axis::kBoth
                               : m_VFlip          ? ipp::Axis::kHorizontal
                                                  : ipp::Axis::kVertical;
        // Mirroring can be done in place, so the picture stays in the temporary image if it is
        // there.
        if (pass.resultInTemporary) {
            const RowsView t = MemoryRows(pass.temporary);
            ipp::MirrorC4(t.p, t.stride, t.p, t.stride, roi, axis);
        } else {
            ipp::MirrorC4(pass.current.p, pass.current.stride, pass.target.p, pass.target.stride,
                          roi, axis);
            pass.WroteDestination();
        }
    }
    // 10. Rotation.
    if (rotate && object) {
        ImageRect rect = object->GetImageRect(false);
        // Replaces the rectangle with that of the rotated picture; if this fails, the rotation is
        // left out.
        if (object->GetRotatedImageRect(m_RotateAngle, &rect)) {
            // Brings a negative angle into a full turn: -9000 becomes 27000, which is passed on as
            // 270 degrees.
            const int a = ((m_RotateAngle % 36000) + 36000) % 36000;
            const std::int32_t tw = rect.width >> 12, th = rect.height >> 12;
            const std::int32_t marginFlag = 0; // the pictures have no writable margin
            if (pass.resultInTemporary) {
                const RowsView from = MemoryRows(pass.temporary);
                // With the picture in the temporary image, the destination is free to be created
                // anew at the rotated size. If that fails, the flag stays set and the unrotated
                // picture is handed over at the end.
                if (destination.Create(tw, th, 32, true)) {
                    destination.SetOrigin(pass.temporary.Origin().x, pass.temporary.Origin().y);
                    const RowsView to = MemoryRows(destination);
                    qc::pixel::CEffectsDrawHelper::TransformRotateInternal(
                        &pass.threads, from.p, pass.width, pass.height, from.stride, to.p, tw, th,
                        to.stride, a / 100.0, 2, 1, marginFlag);
                    pass.resultInTemporary = false;
                    // Create may have replaced the destination's memory, so the old views must not
                    // be used any more. Making both equal also keeps the final copy, which would
                    // use the size before rotation, from running.
                    pass.target = pass.current = to;
                } else {
                    QC_LOG_ERROR("Image allocation fail %dx%d", tw, th);
                }
            } else {
                // The picture may be in the source or already in the destination, so it is rotated
                // into a new image that then takes the place of the temporary.
                CBufferedImage rotated;
                if (rotated.Create(tw, th, 32, true)) {
                    rotated.SetOrigin(source.Origin().x, source.Origin().y);
                    const RowsView to = MemoryRows(rotated);
                    qc::pixel::CEffectsDrawHelper::TransformRotateInternal(
                        &pass.threads, pass.current.p, pass.width, pass.height, pass.current.stride,
                        to.p, tw, th, to.stride, a / 100.0, 2, 1, marginFlag);
                    pass.temporary.MoveFrom(rotated);
                    pass.resultInTemporary = true;
                } else {
                    QC_LOG_ERROR("Image allocation fail for ApplyBaseEffectsSecDst rotate: %dx%d",
                                 tw, th);
                }
            }
        }
    }
    // 11. The result.
    if (pass.resultInTemporary)
        destination.MoveFrom(pass.temporary);
    else if (pass.current.p != pass.target.p)
        ipp::CopyC4(pass.current.p, pass.current.stride, pass.target.p, pass.target.stride, roi);
    // True even when sharpening, blur or rotation was left out for lack of memory: the destination
    // then holds the picture with the other steps applied.
    return true;
}
