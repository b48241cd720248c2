/*
 * Grades BGRA pixels through lookup tables worked out from 33 stored numbers. A settings change
 * only marks the tables as stale; CopyAndAdjustData must then run before Process can show it, and
 * Load does this itself. The rebuild makes one output curve per channel, optional luma corrections
 * and the hue, saturation and lightness limits. Process picks a kernel from the resulting flags,
 * and the kernel looks up each channel, adds the correction and blends by how well the pixel fits
 * the limits. Without tables, Process passes the pixels through.
 */
#include "model/params/LiftGammaGainBase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "platform/win/Log.h"

// Looks at the low and high pairs at indices 21, 23 and 25, where 0 and 1 mean the full range. It
// reads the settings directly, so it needs no tables and ignores the enabled switch.
bool CLiftGammaGainBase::HasQualifierRanges() const {
    const auto& v = m_Settings.Values;
    for (int i = kHueLow; i <= kLightnessHigh; i += 2)
        if (v[i] != 0 || v[i + 1] != 1)
            return true;
    return false;
}

bool CLiftGammaGainBase::IsChanged() const {
    if (HasGrading())
        return true;
    // The flag comes from the last rebuild, so a range edited since then does not count here until
    // CopyAndAdjustData has run.
    return m_QualifierEnabled && m_Tables && m_Tables->Flags[kAnyRangeInUse];
}

bool CLiftGammaGainBase::Load(CPropertiesReader& reader) {
    std::int32_t exists = 0;
    // A missing block is not an error: the call succeeds and the current settings and tables stay
    // as they were.
    if (!reader.ReadInt("LGGExists", &exists) || exists == 0)
        return true;
    // Starts from the defaults, so values absent from a shorter array stay neutral.
    Settings s;
    bool keepLuma = true;
    reader.ReadBoolDef("LGGKeepLuma", &keepLuma, true);
    s.KeepLuma = keepLuma;
    std::vector<double> stored;
    if (reader.ReadDoubleArray("LGGValues", &stored)) {
        // Takes whole groups only, of 21, 27 or 33 values. An array of 30 gives its first 27 and
        // leaves the softness values at 0; one of 20 gives nothing.
        const std::size_t n = stored.size();
        const std::size_t taken = n >= kValueCount       ? kValueCount
                                  : n >= kRangesGroupEnd ? kRangesGroupEnd
                                  : n >= kLevelsGroupEnd ? kLevelsGroupEnd
                                                         : 0;
        std::copy_n(stored.begin(), taken, s.Values.begin());
    }
    SetSettings(s);
    CopyAndAdjustData();
    return true;
}

bool CLiftGammaGainBase::Save(CPropertiesWriter& writer) const {
    // A neutral block writes nothing and reports success, which matches Load accepting a block
    // that does not exist.
    if (!IsChanged())
        return true;
    bool ok = writer.WriteDoubleArray("LGGValues", m_Settings.Values.data(), kValueCount);
    ok = writer.WriteInt("LGGKeepLuma", m_Settings.KeepLuma ? 1 : 0) && ok;
    ok = writer.WriteInt("LGGExists", 1) && ok;
    return ok;
}

CLiftGammaGainBase::CLiftGammaGainBase(const CLiftGammaGainBase& other) {
    *this = other;
}

// Makes a deep copy, so the two objects share no tables. The changed flag travels along, which
// keeps stale tables marked as stale in the copy.
CLiftGammaGainBase& CLiftGammaGainBase::operator=(const CLiftGammaGainBase& other) {
    if (this == &other)
        return *this;
    m_Settings = other.m_Settings;
    m_Changed = other.m_Changed;
    m_QualifierEnabled = other.m_QualifierEnabled;
    m_Working = other.m_Working ? std::make_unique<Working>(*other.m_Working) : nullptr;
    m_Tables = other.m_Tables ? std::make_unique<Tables>(*other.m_Tables) : nullptr;
    return *this;
}

CLiftGammaGainBase::~CLiftGammaGainBase() = default;

// Indices 0 to 14, which include the three master values, are neutral at 0, and the level ends at
// -1 and 1. The comparison is exact, so even a tiny deviation counts as grading.
bool CLiftGammaGainBase::HasGrading() const {
    const auto& v = m_Settings.Values;
    for (int i = kLiftRed; i <= kOffsetBlue; ++i)
        if (v[i] != 0)
            return true;
    return v[kOutputLow] != -1 || v[kOutputHigh] != 1 || v[kInputLow] != -1 || v[kInputHigh] != 1;
}

std::array<float, 6> CLiftGammaGainBase::QualifierThresholds() const {
    std::array<float, 6> t{};
    for (int i = 0; i < 6; ++i)
        t[std::size_t(i)] = static_cast<float>(m_Settings.Values[std::size_t(kHueLow + i)]);
    return t;
}

namespace {

constexpr std::array<double, 3> kLumaWeights{0.2126, 0.7152, 0.0722};

double Clamp1(double v) {
    return std::clamp(v, -1.0, 1.0);
}
double Sign(double v) {
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}
double GainFactor(double g) {
    return g >= 0 ? g * 16 : g;
}
// Output levels may be given the wrong way round: the upper bound wins then.
template <class T> T ClampLevels(T v, T lo, T hi) {
    // With lo 0.8 and hi 0.2, a v of 0.5 is first raised to 0.8 and then cut to 0.2. std::clamp
    // would be undefined for such bounds.
    return std::min(std::max(v, lo), hi);
}

} // namespace

// The steps depend on each other: input levels, channel factors and output levels must be in the
// working record before the output tables are filled at the end.
void CLiftGammaGainBase::CopyAndAdjustData() {
    if (!m_Working || !m_Tables) {
        auto* working = m_Working ? nullptr : new (std::nothrow) Working;
        auto* tables = m_Tables ? nullptr : new (std::nothrow) Tables;
        // Both blocks are obtained before either is stored, so a failure changes no member and the
        // changed flag stays set.
        if ((!m_Working && !working) || (!m_Tables && !tables)) {
            delete working;
            delete tables;
            QC_LOG_ERROR("CLiftGammaGainBase data allocation fail");
            return;
        }
        if (working)
            m_Working.reset(working);
        if (tables)
            m_Tables.reset(tables);
    }
    Working& w = *m_Working;
    Tables& t = *m_Tables;
    w.Source = m_Settings;
    const auto& v = m_Settings.Values;
    const bool keepLuma = m_Settings.KeepLuma;

    // Maps the stored -1..1 to 0..0.2 for the low input level and to 0..1 for the high one. The
    // cap below 1 keeps the later division by (1 - low) away from zero.
    double low = std::min((v[kInputLow] + 1) * 0.1, 0.99999);
    double high = (v[kInputHigh] + 1) * 0.5;
    low = std::min(low, high);
    high = std::max(low, high);
    w.InputLow = low;
    w.InputHigh = high;

    // The corrections below are added up from lift, gamma and gain, so old contents would pile up
    // with each rebuild if they were not cleared.
    for (auto& table : t.KeepLuma)
        table.fill(0.f);
    auto addKeep = [&](int c, auto&& shape) {
        for (int i = 0; i < kTableSize; ++i)
            t.KeepLuma[std::size_t(c)][std::size_t(i)] += static_cast<float>(shape(i / 255.0));
    };

    for (int c = 0; c < 3; ++c) {
        const double lift = v[std::size_t(kLiftRed + c)];
        if (keepLuma) {
            // Only the difference from the master value is compensated. With red lift 0.25 above
            // it, d is 0.5, and a red input of 0 takes 0.5 * 0.2126 = 0.1063 off each channel.
            const double d = Clamp1((lift - v[kMasterLift]) * 2);
            addKeep(c, [&](double x) { return -(1 - x) * d * kLumaWeights[std::size_t(c)]; });
        }
        // Positive lift is doubled and reaches its limit at 0.5. Negative lift is doubled later,
        // in the table loop.
        w.Lift[std::size_t(c)] = lift > 0 ? std::min(lift * 2, 1.0) : lift;

        double gamma = v[std::size_t(3 + c)];
        if (keepLuma) {
            const double diff = gamma - v[kMasterGamma];
            const double d = Clamp1(diff * (diff > 0 ? 0.5 : 1.0));
            if (d != 0) {
                const double a = std::abs(d);
                const double e =
                    0.17662659 * a * a * a - 0.48448335 * a * a + 0.60002616 * a + 0.37679563;
                const double k =
                    (0.49621174 * a * a * a - 1.20252685 * a * a + 1.2390652 * a + 0.00673114) *
                    kLumaWeights[std::size_t(c)] * (-2 * Sign(d));
                // Chosen so that the exponent below has magnitude 1 at both x = 0 and x = 1. The
                // correction is therefore zero at black and white and strongest around x = e.
                const double f = e == 1 ? 0 : 1 - e / (1 - e);
                addKeep(c, [&](double x) {
                    return (0.5 - std::pow(0.5, std::abs(e / (x - e) + x * f))) * k;
                });
            }
        }
        if (gamma > 0)
            gamma *= 0.5;
        // Both branches meet at 1 for a gamma of 0. A stored 1 is halved and gives 4 * 0.5 + 1 =
        // 3, so the power is 1/3; a stored -1 gives about 0.2, so the power is about 4.99.
        gamma = (gamma >= 0 ? 4 * gamma : 1 / (1 - 3.98650835 * gamma) - 1) + 1;
        w.Power[std::size_t(c)] = 1 / gamma;

        const double gain = v[std::size_t(6 + c)];
        if (keepLuma) {
            // Positive d means the channel is gained above the master, so the correction darkens.
            // A difference of 2 in red takes 2 * 0.2126 = 0.4252 off each channel at full red
            // input.
            const double d = GainFactor(gain) - GainFactor(v[kMasterGain]);
            addKeep(c, [&](double x) { return -x * d * kLumaWeights[std::size_t(c)]; });
        }
        // A gain of -1 would give 0, and the table loop divides by this value, hence the small
        // floor.
        w.Gain[std::size_t(c)] = std::max(GainFactor(gain) + 1, 1e-7);
        w.Offset[std::size_t(c)] = v[std::size_t(kOffsetRed + c)] * 1.44;
    }

    // Qualifier.
    t.Flags.fill(0);
    for (int r = 0; r < 3; ++r) {
        const double lo = v[std::size_t(kHueLow + 2 * r)], hi = v[std::size_t(kHueLow + 2 * r + 1)];
        t.Flags[std::size_t(kHueInUse + r)] = (lo != 0 || hi != 1) ? 1 : 0;
    }
    // A low hue above the high one means a range running through red: 0.9 to 0.1 covers 0.9..1 and
    // 0..0.1.
    t.Flags[kHueNotWrapped] = v[kHueHigh] >= v[kHueLow] ? 1 : 0;
    t.Flags[kAnyRangeInUse] =
        (t.Flags[kHueInUse] | t.Flags[kSaturationInUse] | t.Flags[kLightnessInUse]);
    bool soft = v[kSoftTest] > 0;
    for (int i = 2; i < 6; ++i)
        soft = soft || v[std::size_t(kSoftnessFirst + i)] > 0;
    t.Flags[kSoftEdges] = (t.Flags[kAnyRangeInUse] && soft) ? 1 : 0;
    // Soft edges move each low limit down and each high limit up by its softness. A low limit of
    // 0.2 with softness 0.1 becomes 0.1 with slope 10, so a value of 0.15 gets weight 0.5 and full
    // weight starts at 0.2.
    for (int i = 0; i < 6; ++i) {
        const double softness = v[std::size_t(kSoftnessFirst + i)];
        double range = v[std::size_t(kHueLow + i)];
        if (t.Flags[kSoftEdges])
            range += (i % 2 == 0) ? -softness : softness;
        t.Ranges[std::size_t(i)] = static_cast<float>(range);
        // Zero softness gets the largest float as its slope, which stands for a hard step and
        // avoids dividing by zero.
        t.Slopes[std::size_t(i)] =
            softness == 0 ? std::numeric_limits<float>::max() : static_cast<float>(1 / softness);
    }
    t.HueMin = std::min(t.Ranges[0], t.Ranges[1]);
    t.HueMax = std::max(t.Ranges[0], t.Ranges[1]);

    w.OutputLow = (v[kOutputLow] + 1) * 0.5;
    w.OutputHigh = (v[kOutputHigh] + 1) * 0.5;

    double span = high - low;
    // Equal input levels would give a span of 0 and, with it, a slope of 0 for the curve.
    if (std::abs(span) < 1e-7)
        span = 1e-7;
    for (int c = 0; c < 3; ++c) {
        const std::size_t ci = std::size_t(c);
        double den = high / w.Gain[ci] - low;
        if (den == 0)
            den = 1e-7;
        // This is the slope of the curve. With input levels 0 and 1 and a gain factor of 17 it is
        // 17, so input 15 of 255 already reaches 1.
        const double s = std::abs(span / den);
        const double lift = w.Lift[ci];
        for (int i = 0; i < kTableSize; ++i) {
            const double x = i / 255.0;
            // Neutral settings make this plain x: lift and low are 0 and s is 1. With power 1,
            // offset 0 and span 1 the entry is then x too, so the table changes nothing.
            const double tv = ((1 - x) * lift - low) * (lift > 0 ? 1 : 2) + (x - low) * s;
            // The power is taken of the magnitude and the sign put back, because a negative base
            // with a fractional exponent gives NaN.
            double entry =
                (Sign(tv) * std::pow(std::abs(tv) / (1 - low), w.Power[ci]) + w.Offset[ci]) * span;
            // With keep luma the limits must wait until the kernel has added the correction,
            // otherwise the sum could leave the output range.
            if (!keepLuma)
                entry = ClampLevels(entry, w.OutputLow, w.OutputHigh);
            t.Output[ci][std::size_t(i)] = static_cast<float>(entry);
        }
    }
    // Cleared last, so NeedsRebuild stays true when the allocation above fails.
    m_Changed = false;
}

namespace {

struct Hsl {
    double H, S, L;
};

// Reads B, G, R, A bytes and scales each colour by alpha; 65025 is 255 * 255, so the results lie
// in 0..1. Greys and fully transparent pixels return hue and saturation 0. Hue is a fraction of
// the circle: pure blue gives 4/6, and a negative result for reds leaning to blue is moved up by
// 1.
Hsl ToHsl(const std::uint8_t* p) {
    const double a = p[3];
    const double r = p[2] * a / 65025.0, g = p[1] * a / 65025.0, b = p[0] * a / 65025.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsl out{0, 0, (mx + mn) / 2};
    const double d = mx - mn;
    if (d <= 0)
        return out;
    out.S = out.L < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h;
    if (mx == r)
        h = (g - b) / d;
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h /= 6;
    out.H = h < 0 ? h + 1 : h;
    return out;
}

double Unit(double w) {
    return std::clamp(w, 0.0, 1.0);
}

} // namespace

// One kernel per combination of qualifier, soft edges and keep luma (six in use).
template <bool Qualifier, bool Soft, bool KeepLuma>
static void ProcessRows(const CLiftGammaGainBase::Tables& t, float outLow, float outHigh,
                        const std::uint8_t* src, std::uint8_t* dst, std::uint8_t keepMask,
                        std::uint8_t fill, const float* th, int width, int height,
                        std::ptrdiff_t srcStride, std::ptrdiff_t dstStride) {
    using T = CLiftGammaGainBase;
    const auto& f = t.Flags;
    const auto& rg = t.Ranges;
    const auto& sl = t.Slopes;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = src + y * srcStride;
        std::uint8_t* d = dst + y * dstStride;
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            float result[3];
            // One correction is summed from all three inputs and added equally to each channel.
            // The tables are in red, green, blue order while the bytes are blue first, hence the
            // reversed indices.
            const float luma =
                KeepLuma ? t.KeepLuma[0][s[2]] + t.KeepLuma[1][s[1]] + t.KeepLuma[2][s[0]] : 0.f;
            for (int c = 0; c < 3; ++c) {
                float v = t.Output[std::size_t(c)][s[2 - c]];
                if (KeepLuma)
                    v = ClampLevels(v + luma, outLow, outHigh);
                result[c] = v;
            }
            auto full = [&](int c) {
                // Adding 0.5 before the cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
                return static_cast<std::uint8_t>(std::clamp(result[c] * 255.f + 0.5f, 0.f, 255.f));
            };
            double weight = 1;
            if constexpr (Qualifier) {
                const Hsl hsl = ToHsl(s);
                if constexpr (!Soft) {
                    bool in = true;
                    if (f[T::kHueInUse])
                        in = f[T::kHueNotWrapped] ? (hsl.H >= rg[0] && hsl.H <= rg[1])
                                                  : (hsl.H >= rg[0] || hsl.H <= rg[1]);
                    if (f[T::kSaturationInUse])
                        in = in && hsl.S >= rg[2] && hsl.S <= rg[3];
                    if (f[T::kLightnessInUse])
                        in = in && hsl.L >= rg[4] && hsl.L <= rg[5];
                    weight = in ? 1 : 0;
                } else {
                    if (f[T::kHueInUse]) {
                        double h = hsl.H, hw = 0;
                        if (f[T::kHueNotWrapped]) {
                            // A widened range may pass the end of the hue circle, so the hue is
                            // shifted to the matching side. For limits 0.05 and 0.2 with softness
                            // 0.1, the low edge is -0.05; hue 0.97 becomes -0.03 and gets weight
                            // 0.02 * 10 = 0.2.
                            if (h > th[0] && rg[0] < 0) {
                                if (h > th[1])
                                    h -= 1;
                            } else if (h < th[1] && rg[1] > 1) {
                                if (h < th[0])
                                    h += 1;
                            }
                            // The tiny addend lets a hue exactly on a hard edge count as inside,
                            // since even 1e-9 times the largest slope is far above 1.
                            if (h >= t.HueMin && h <= t.HueMax)
                                hw = std::min(Unit((h - rg[0] + 1e-9) * sl[0]),
                                              Unit((rg[1] - h + 1e-9) * sl[1]));
                        } else {
                            // A wrapped range is the union of two arms, so the larger weight wins,
                            // where the unwrapped case takes the smaller.
                            if (h >= rg[0])
                                hw = sl[0] == std::numeric_limits<float>::max()
                                         ? 1
                                         : (h - rg[0] + 1e-9) * sl[0];
                            if (h <= rg[1])
                                hw = std::max(hw, sl[1] == std::numeric_limits<float>::max()
                                                      ? 1
                                                      : (rg[1] - h + 1e-9) * sl[1]);
                            hw = Unit(hw);
                        }
                        weight = std::min(weight, hw);
                    }
                    // Below the low switch point only the rising ramp counts, above the high one
                    // only the falling ramp, and between them the larger of the two. The result is
                    // limited to 0..1.
                    auto side = [&](double value, int r) {
                        const std::size_t lo = std::size_t(2 * r), hi = lo + 1;
                        double w = 0;
                        if (value < th[hi])
                            w = (value - rg[lo]) * sl[lo];
                        if (value > th[lo])
                            w = std::max(w, (rg[hi] - value) * sl[hi]);
                        return Unit(w);
                    };
                    // The weights are combined by minimum, so a pixel is graded no more than its
                    // worst-fitting component allows.
                    if (f[T::kSaturationInUse])
                        weight = std::min(weight, side(hsl.S, 1));
                    if (f[T::kLightnessInUse])
                        weight = std::min(weight, side(hsl.L, 2));
                }
            }
            for (int c = 0; c < 3; ++c) {
                const int b = 2 - c;
                // With hard edges the weight is exactly 0 or 1, so no blending is needed.
                if (!Qualifier || (!Soft && weight >= 1)) {
                    d[b] = full(c);
                } else if constexpr (!Soft) {
                    // A mask of 0xFF with fill 0 keeps the source byte; a mask of 0 with fill 128
                    // paints the outside grey.
                    d[b] = static_cast<std::uint8_t>((s[b] & keepMask) | fill);
                } else {
                    const double kept = (s[b] & keepMask) | fill;
                    const double mixed =
                        kept * (1 - weight) + double(result[c]) * 255 * weight + 0.5;
                    d[b] = static_cast<std::uint8_t>(std::clamp(mixed, 0.0, 255.0));
                }
            }
            // Alpha passes unchanged. Each source byte is read for the last time before its own
            // position is written, so a pixel can be processed in place.
            d[3] = s[3];
        }
    }
}

void CLiftGammaGainBase::Process(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t keepMask,
                                 std::uint8_t fill, const float* thresholds, int width, int height,
                                 std::ptrdiff_t srcStride, std::ptrdiff_t dstStride) const {
    if (width <= 0 || height <= 0)
        return;
    if (!m_Tables || !m_Working) {
        // Copies row by row because the strides may differ; in place there is nothing to do.
        if (src != dst)
            for (int y = 0; y < height; ++y)
                std::copy_n(src + y * srcStride, std::size_t(width) * 4, dst + y * dstStride);
        return;
    }
    const Tables& t = *m_Tables;
    const float lo = static_cast<float>(m_Working->OutputLow);
    const float hi = static_cast<float>(m_Working->OutputHigh);
    // Taken from the settings the tables were built with, not the current ones, because the tables
    // are clamped or left unclamped according to that switch.
    const bool keep = m_Working->Source.KeepLuma;
    // The enabled switch takes effect at once, without a rebuild, as the range flags are worked
    // out regardless of it.
    const bool qual = m_QualifierEnabled && t.Flags[kAnyRangeInUse];
    const bool soft = qual && t.Flags[kSoftEdges];
    // Must live until the kernel returns, as th may point into it. These are the limits before
    // widening, where the soft ramps reach full weight.
    const std::array<float, 6> own = QualifierThresholds();
    const float* th = thresholds ? thresholds : own.data();
    auto run = [&](auto kernel) {
        kernel(t, lo, hi, src, dst, keepMask, fill, th, width, height, srcStride, dstStride);
    };
    if (!qual)
        keep ? run(ProcessRows<false, false, true>) : run(ProcessRows<false, false, false>);
    else if (!soft)
        keep ? run(ProcessRows<true, false, true>) : run(ProcessRows<true, false, false>);
    else
        keep ? run(ProcessRows<true, true, true>) : run(ProcessRows<true, true, false>);
}
