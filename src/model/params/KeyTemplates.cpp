/*
 * Generates key patterns for key-framed integers and doubles. OnNumber finds the concrete type; a
 * Generator then drops the inner keys, converts shown levels to stored units and inserts new keys
 * between the two end keys. ApplyWave walks a position x through the periods and works out the
 * values at both ends, while ApplyFadingSine lays a swing whose gain changes from key to key. Both
 * need a start and an end key, and both set the end values after the inner keys and finish with
 * RecalcCurves, since curves depend on the completed list.
 */
#include "model/params/KeyTemplates.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "model/params/KeyValue.h"

namespace {

// Handle length as a share of the distance to the neighbouring key.
constexpr double kHandleScale = 0.3642124232;
// A position this close to 1 counts as the end.
constexpr double kEnd = 0.99999999;
constexpr double kDegree = std::numbers::pi / 180.0;

template <class P>
std::unique_ptr<typename P::KeyPoint> NewKey(double position, typename P::Value value, int smooth,
                                             int curveType, int low, int high) {
    return std::make_unique<typename P::KeyPoint>(
        CParameterSplinePoints(smooth, curveType, low, high), position, value);
}

// Takes ownership of the key; with an index outside 0..count the key is destroyed and the list
// stays as it was. The order of positions is not checked and the curves are not rebuilt here.
template <class P> void InsertKey(P& p, int index, std::unique_ptr<typename P::KeyPoint> key) {
    auto& points = p.GetPoints();
    if (index < 0 || index > static_cast<int>(points.size()))
        return;
    points.insert(points.begin() + index, std::move(key));
}

// What both generators do to a key-framed number: levels in stored units kept inside the range,
// values through the kind's clamp, keys inserted after the first key in increasing position, and
// the end values at the end.
template <class P> class Generator {
public:
    using Value = typename P::Value;

    // Construction already edits the parameter: the keys between the first and the last go, even
    // when no pattern follows. A divider of 0 or less counts as 1.
    explicit Generator(P& p) : m_p(p), m_div(p.GetDivider() > 0 ? p.GetDivider() : 1) {
        // Without a range there are no bounds to keep (the stored bounds 0..0 are not a range).
        m_hasRange = p.HasRange();
        m_lo = double(p.GetMinValue());
        m_hi = double(p.GetMaxValue());
        auto& points = p.GetPoints();
        if (points.size() > 2)
            points.erase(points.begin() + 1, points.end() - 1);
    }

    bool HasEnds() const { return m_p.GetPoints().size() >= 2; }

    // A level in shown units → stored units inside the range.
    double Level(double shown) const {
        // With divider 10 and range 0..50, a shown 10 becomes 100 and is cut to 50. The bounds are
        // sorted first because std::clamp requires low <= high.
        double v = shown * m_div;
        if (m_hasRange)
            v = std::clamp(v, std::min(m_lo, m_hi), std::max(m_lo, m_hi));
        return v;
    }

    Value Clamp(double v) const { return ToKeyValue(m_p, v); }

    // m_next starts at 1, so each key lands just before the end key. The list stays sorted only if
    // calls come with increasing positions.
    void Add(double position, double value) {
        InsertKey(m_p, m_next++, NewKey<P>(position, Clamp(value), 0, 3, 0, 0));
    }
    void Insert(int index, double position, double value) {
        InsertKey(m_p, index, NewKey<P>(position, Clamp(value), 0, 3, 0, 0));
        // A key placed at or before the next free slot pushes that slot up by one.
        if (index <= m_next)
            ++m_next;
    }

    void SetEnds(double start, double end) { m_p.SetStartEndKeyValues(Clamp(start), Clamp(end)); }

    P& Param() { return m_p; }

private:
    P& m_p;
    double m_div;
    bool m_hasRange = false;
    double m_lo = 0, m_hi = 0;
    int m_next = 1;
};

// The wave begins at x = -G, the phase's share of a period before the duration. In cases 1 to 5 a
// key is added only once x is above 0, so what happens earlier shows up in the start value alone.
template <class P> void ApplyWave(const ParamTemplateSettings& s, P& p) {
    Generator<P> g(p);
    if (!g.HasEnds())
        return;
    const double A = g.Level(s.MinValue), B = g.Level(s.MaxValue);
    const double f = (s.Frequency <= 0 || s.Frequency > 1000) ? 1.0 : s.Frequency;
    double phase = s.Phase;
    // Brings the phase into 0..360; 360 itself is kept and not turned into 0.
    while (phase < 0)
        phase += 360;
    while (phase > 360)
        phase -= 360;
    const double minHold = std::clamp(s.MinDuration, 0.0, 99.9),
                 maxHold = std::clamp(s.MaxDuration, 0.0, 99.9);
    // One period as a fraction of the duration: frequency 4 gives 0.25. The holds are percentages
    // of this period.
    const double P_ = 1.0 / f;
    double hMin = minHold * P_ / 100, hMax = maxHold * P_ / 100;
    // Holds that do not fit into the period together are both dropped, so 60 % and 60 % leave
    // plain ramps.
    if (hMin + hMax > P_)
        hMin = hMax = 0;
    const double R = P_ - hMin - hMax;
    const double G = phase / 360 * P_;
    double x = -G;
    const auto lerp = [&](double t) { return A + t * (B - A); };
    const double lowEnd = std::min(A, B), highEnd = std::max(A, B);

    std::optional<double> start, end;
    // A hold of length h at value v: the key at its end, or the pattern's end when it passes the
    // duration (true).
    const auto hold = [&](double h, double v) {
        if (h <= 0)
            return false;
        x += h;
        if (x >= kEnd) {
            end = v;
            return true;
        }
        if (x > 0)
            g.Add(x, v);
        return false;
    };
    switch (s.Num) {
    // Rise over r, hold B, fall over r, hold A. Without holds, f = 1 and phase 90 give r = 0.5 and
    // G = 0.25, so the wave starts halfway up.
    case 1:
    case 4:
    case 5: {
        p.SetChangingMode(2, true);
        const double r = R / 2;
        // When the holds fill the whole period, r is 0; the strict comparisons then never choose a
        // branch that divides by r.
        start = G < r              ? lerp(G / r)
                : G < r + hMax     ? B
                : G < 2 * r + hMax ? lerp((2 * r + hMax - G) / r)
                                   : A;
        while (!end) {
            if (x >= 1) {
                end = B;
                break;
            }
            x += r;
            if (x >= kEnd) {
                // x - r is where this rise began, so the quotient is the share of it completed at
                // position 1.
                end = lerp((1 - (x - r)) / r);
                break;
            }
            if (x > 0)
                g.Add(x, B);
            if (hold(hMax, B))
                break;
            x += r;
            if (x >= kEnd) {
                // On a fall, the share of the ramp left beyond position 1 is also the height above
                // A: x = 1.1 and r = 0.4 give 0.25.
                end = lerp((x - 1) / r);
                break;
            }
            if (x > 0)
                g.Add(x, A);
            if (hold(hMin, A))
                break;
        }
        break;
    }
    // Rise over all of R, hold B, drop, hold A. The drop is a pair of keys at one position, B
    // before A, so their insertion order matters.
    case 2: {
        p.SetChangingMode(2, true);
        start = G < R ? lerp(G / R) : G < R + hMax ? B : A;
        while (!end) {
            if (x >= 1) {
                end = B;
                break;
            }
            x += R;
            if (x >= kEnd) {
                end = lerp((1 - (x - R)) / R);
                break;
            }
            if (x > 0)
                g.Add(x, B);
            bool drop = true;
            if (hMax > 0) {
                x += hMax;
                if (x >= kEnd) {
                    end = B;
                    break;
                }
                if (x <= 0)
                    drop = false; // still before the start: on with the low hold
                else
                    g.Add(x, B);
            }
            if (drop && x > 0)
                g.Add(x, A);
            if (hold(hMin, A))
                break;
        }
        break;
    }
    // Hold B, fall over R, hold A, then jump back to B with a second key at the same position.
    case 3: {
        p.SetChangingMode(2, true);
        start = G < hMax ? B : G < R + hMax ? lerp((R + hMax - G) / R) : A;
        while (!end) {
            if (x >= 1) {
                end = B;
                break;
            }
            if (hold(hMax, B))
                break;
            x += R;
            if (x >= kEnd) {
                end = lerp((x - 1) / R);
                break;
            }
            if (x > 0)
                g.Add(x, A);
            if (hold(hMin, A))
                break;
            if (x > 0)
                g.Add(x, B); // the jump
        }
        break;
    }
    case 6: {
        p.SetChangingMode(4, true);
        double angle;
        bool maximum;
        // The angle is the distance in degrees from the start to the first extreme. Phase 0 starts
        // at the minimum and meets the maximum after 180; phase 270 gives M = 180 and meets a
        // minimum after 90.
        if (phase == 0) {
            angle = 180;
            maximum = true;
        } else {
            const double M = phase - 90;
            maximum = M <= 90;
            angle = maximum ? 90 - M : 270 - M;
        }
        // Extremes lie 180 degrees apart. With f = 2 the duration spans 720 degrees, so phase 0
        // puts them at 0.25, 0.5 and 0.75.
        for (; angle / (360 * f) < 1; angle += 180, maximum = !maximum)
            g.Add(angle / (360 * f), maximum ? B : A);
        const auto nearest = [&](double degrees) {
            const double v = A + (B - A) * (std::sin(degrees * kDegree) + 1) / 2;
            return std::clamp(std::trunc(v + 0.5), lowEnd, highEnd);
        };
        // The end values must be in place before the handles, whose heights come from the
        // differences between neighbouring keys.
        g.SetEnds(nearest(phase - 90), nearest(360 * f + phase - 90));
        // Handles along the segments; the end keys tilted by the phase.
        auto& points = p.GetPoints();
        const int n = static_cast<int>(points.size());
        // Half of the phase's remainder within 180 degrees: 90 and 270 both give 45 degrees, while
        // 0 and 180 give 0 and leave the end handles flat.
        const double alpha = (phase - 180 * std::floor(phase / 180)) / 2 * kDegree;
        const double sign = phase > 180 ? -1 : 1;
        // Inner keys are extremes of the curve, so their handles stay horizontal. The first key
        // gets no incoming handle and the last no outgoing one.
        for (int i = 0; i < n; ++i) {
            auto& k = *points[static_cast<std::size_t>(i)];
            std::uint8_t flags = 0;
            if (i < n - 1) {
                const auto& next = *points[static_cast<std::size_t>(i + 1)];
                const double dx = (next.m_Position - k.m_Position) * kHandleScale;
                if (i == 0 && alpha != 0)
                    k.SetHandle2(dx * std::cos(alpha),
                                 std::fabs(double(k.m_Value) - double(next.m_Value)) *
                                     std::sin(alpha) * sign * kHandleScale);
                else
                    k.SetHandle2(dx, 0);
                flags |= kCurveHandle2Set;
            }
            if (i > 0) {
                const auto& prev = *points[static_cast<std::size_t>(i - 1)];
                const double dx = (prev.m_Position - k.m_Position) * kHandleScale;
                if (i == n - 1 && alpha != 0)
                    k.SetHandle1(dx * std::sin(alpha),
                                 std::fabs(double(k.m_Value) - double(prev.m_Value)) *
                                     std::cos(alpha) * sign * kHandleScale);
                else
                    k.SetHandle1(dx, 0);
                flags |= kCurveHandle1Set;
            }
            k.SetCurveFlags(flags);
        }
        p.RecalcCurves();
        // start and end are still empty in this case; going on to the SetEnds after the switch
        // would dereference them.
        return;
    }
    // The changing mode stays as it was; the Generator has already removed the inner keys.
    default:
        p.RecalcCurves();
        return;
    }
    // A ramp may finish between kEnd and 1, which makes its share slightly less than 0 or more
    // than 1; the clamp brings the value back between A and B.
    g.SetEnds(std::clamp(*start, lowEnd, highEnd), std::clamp(*end, lowEnd, highEnd));
    p.RecalcCurves();
}

// Uniform numbers in [0, 1) from pairs of 32-bit Mersenne Twister outputs.
class UniformSource {
public:
    explicit UniformSource(std::uint32_t seed) : m_mt(seed) {}
    double Next() {
        // x2 supplies the high 32 bits and x1 the low 21 bits of a 53-bit integer, which is
        // divided by 2^53, so 1 is never reached. Swapping the two draws would change the sequence
        // of every seed.
        const std::uint32_t x1 = m_mt(), x2 = m_mt();
        return (double(x2) * 2097152.0 + double(x1 >> 11)) * (1.0 / 9007199254740992.0);
    }

private:
    std::mt19937 m_mt;
};

// Lays keys on a regular grid of one step between the two offsets, shifts and scales them at
// random if asked, then adds the keys at the offsets and finally the handles. The random numbers
// are used in that order, so moving a draw changes the result for a given seed.
template <class P> void ApplyFadingSine(const FadingSineSettings& s, P& p) {
    Generator<P> g(p);
    if (!g.HasEnds())
        return;
    const double m = g.Level(s.MinValue), o = g.Level(s.MaxValue);
    const double s0 = g.Level(s.StartValue), e0 = g.Level(s.EndValue);
    const double F = (s.Frequency <= 0 || s.Frequency > 1000) ? 1.0 : s.Frequency;
    const double sOff = s.StartOffset / 100;
    // The end offset gives way when the two overlap: 70 % and 50 % become 0.7 and 0.3 with span 0.
    // x then starts past Y, so the loop with its zero step is not entered.
    const double eOff = std::min(s.EndOffset / 100, 1 - sOff);
    const double span = 1 - sOff - eOff;
    // The lower limit avoids a division by zero when both levels are equal.
    const double amp = std::max(o - m, 0.000001);
    const auto band = [&](double v) { return std::max(m, std::min(v, o)); };
    const double V = band(s0), C = band(e0);
    const auto asinDeg = [](double r) { return std::asin(std::clamp(r, -1.0, 1.0)) / kDegree; };
    // a and b are the angles at which a sine rising from m to o reaches the start and end values:
    // a value halfway up gives 30 degrees. Depending on alignment and fade direction, a is then
    // measured from the top instead.
    double a = asinDeg((V - m) / amp);
    if ((s.Align != 2 && !s.FadeOut) || (s.Align == 2 && s.FadeOut))
        a = 90 - a;
    const double b = asinDeg((C - m) / amp);
    p.SetChangingMode(4, true);
    // A low frequency can bring this to 0 or below, hence the lower limit of 1 wherever it
    // divides.
    const double total = 180 * F + 90 - a - b;
    const double step = 90 / std::max(1.0, total) * span;
    const bool preFaded =
        !s.FadeOut ? !(s.Align == 2 && m != V) : (s.Align == 1 || (s.Align == 2 && o == V));
    const double r0 = s.RngFrom / 100, r1 = std::max(r0, s.RngTo / 100);
    UniformSource random(s.Seed);
    const double c = s.FadeCoefs / 100;
    double x = ((o > V && !preFaded) ? a / (180 * F) : 90 / std::max(1.0, total)) * span + sOff;
    const double Y = 0.999999 - eOff;
    double gain = preFaded ? 1 - c : 1;

    if (x < Y) {
        double xPrev = 0;
        double direction = s.FadeOut ? 1 : -1;
        // t alternates between 1 and 0. A key with t = 0 sits on the base level, which is m for
        // Align 2 and o for the other one-sided swings; Align 1 swings around the middle and uses
        // direction instead.
        int t = s.Align != 2 ? 1 : (s.FadeOut ? (o > V ? 1 : 0) : (V <= m ? 1 : 0));
        bool first = true;
        for (;;) {
            // One number is drawn per key even when neither option uses it, and the same k serves
            // both the distance and the height.
            const double k = r0 + random.Next() * (r1 - r0);
            const double position =
                s.RgnFreq ? xPrev + std::min({(x - xPrev) * k, 2 * step - 0.0001, Y}) : x;
            const double factor = s.RgnAmpl ? k : 1;
            double value;
            if (s.Align == 1) {
                value = m + amp / 2 + direction * (s.FadeOut ? gain : 1 - gain) * factor * amp / 2;
                direction = -direction;
            } else {
                const double I = factor * gain * amp * t;
                if (s.FadeOut)
                    value = s.Align == 2 ? m + I : o - I;
                else
                    value = s.Align == 2 ? m + t * (o - m) - I : o - t * (o - m) + I;
                t = 1 - t;
            }
            g.Add(position, band(value));
            // With c = 0.15 and a gain starting at 1, the constant factor gives 1, 0.85, 0.7225,
            // 0.614; the other branch squares after the second key and gives 1, 0.85, 0.7225,
            // 0.522.
            if (s.Linear)
                gain *= 1 - c;
            else
                gain = first ? 1 - c : gain * gain;
            first = false;
            xPrev = x;
            x += step;
            if (x >= Y)
                break;
        }
    }
    if (sOff > 0)
        g.Insert(1, sOff, V);
    if (eOff > 0) {
        auto& points = p.GetPoints();
        g.Insert(static_cast<int>(points.size()) - 1, 1 - eOff, C);
    }
    g.SetEnds(V, C);

    // Handles of the wave keys, tilted by the configured angles where the slope direction allows.
    auto& points = p.GetPoints();
    const int count = static_cast<int>(points.size());
    // Handles are set only between the offset keys; the segments outside them are left alone.
    const int from = sOff > 0 ? 1 : 0;
    const int last = (eOff > 0 ? count - 1 : count) - 1;
    // The random factor scales the angle, up to a right angle at most. A number is drawn only for
    // a handle that is really tilted, the right one before the left one of each key.
    const auto tilt = [&](double theta, bool random_) {
        return random_ ? std::min(std::numbers::pi / 2, (r0 + random.Next() * (r1 - r0)) * theta)
                       : theta;
    };
    for (int i = from; i <= last; ++i) {
        auto& key = *points[static_cast<std::size_t>(i)];
        std::uint8_t flags = 0;
        if (i + 1 <= last) {
            const auto& next = *points[static_cast<std::size_t>(i + 1)];
            const double dx = (next.m_Position - key.m_Position) * kHandleScale;
            const double diff = double(next.m_Value) - double(key.m_Value);
            double theta = s.RightCPA * kDegree;
            // Equal neighbours satisfy either flag; their handle gets no height but is still
            // shortened by the cosine.
            if (theta != 0 && ((diff >= 0 && s.RightCPIncr) || (diff <= 0 && s.RightCPDecr))) {
                theta = tilt(theta, s.RngCPRight);
                key.SetHandle2(dx * std::cos(theta), diff * std::sin(theta) * kHandleScale);
            } else {
                key.SetHandle2(dx, 0);
            }
            flags |= kCurveHandle2Set;
        }
        if (i - 1 >= from) {
            const auto& prev = *points[static_cast<std::size_t>(i - 1)];
            const double dx = (prev.m_Position - key.m_Position) * kHandleScale;
            const double diff = double(prev.m_Value) - double(key.m_Value);
            double theta = s.LeftCPA * kDegree;
            // diff looks backwards here: a positive one means the curve falls into this key, which
            // is why the two flags trade places compared with the right side.
            if (theta != 0 && ((diff >= 0 && s.LeftCPDecr) || (diff <= 0 && s.LeftCPIncr))) {
                theta = tilt(theta, s.RngCPLeft);
                key.SetHandle1(dx * std::cos(theta), diff * std::sin(theta) * kHandleScale);
            } else {
                key.SetHandle1(dx, 0);
            }
            flags |= kCurveHandle1Set;
        }
        key.SetCurveFlags(flags);
    }
    p.RecalcCurves();
}

// fn must compile for both number types. Null and other kinds end without a call.
template <class Fn> void OnNumber(CBaseParameter* parameter, Fn&& fn) {
    if (!parameter)
        return;
    if (parameter->GetKind() == kParamComplexLong) {
        if (auto* p = dynamic_cast<CParameterComplexLong*>(parameter))
            fn(*p);
    } else if (parameter->GetKind() == kParamComplexDouble) {
        if (auto* p = dynamic_cast<CParameterComplexDouble*>(parameter))
            fn(*p);
    }
}

} // namespace

std::unique_ptr<CParameterComplexDouble::KeyPoint> NewDoubleKeyPoint(double position, double value,
                                                                     int smooth, int curveType,
                                                                     int lowCount, int highCount) {
    return NewKey<CParameterComplexDouble>(position, value, smooth, curveType, lowCount, highCount);
}

std::unique_ptr<CParameterComplexLong::KeyPoint> NewLongKeyPoint(double position,
                                                                 std::int32_t value, int smooth,
                                                                 int curveType, int lowCount,
                                                                 int highCount) {
    return NewKey<CParameterComplexLong>(position, value, smooth, curveType, lowCount, highCount);
}

// The value is handed over as given, without the ToKeyValue step of the generators, and the curves
// are not rebuilt.
void InsertDoubleKeyPoint(CBaseParameter* parameter, int index, double position, double value,
                          int smooth, int curveType, int lowCount, int highCount) {
    if (auto* p = dynamic_cast<CParameterComplexDouble*>(parameter))
        InsertKey(*p, index,
                  NewDoubleKeyPoint(position, value, smooth, curveType, lowCount, highCount));
}

void InsertLongKeyPoint(CBaseParameter* parameter, int index, double position, std::int32_t value,
                        int smooth, int curveType, int lowCount, int highCount) {
    if (auto* p = dynamic_cast<CParameterComplexLong*>(parameter))
        InsertKey(*p, index,
                  NewLongKeyPoint(position, value, smooth, curveType, lowCount, highCount));
}

void RemoveDoubleKeyPointAt(CBaseParameter* parameter, int index) {
    if (auto* p = dynamic_cast<CParameterComplexDouble*>(parameter))
        p->RemoveKeyPointAt(index);
}

const TelemetryTemplateSettings* GetTelemetryTemplateSettings(const CBaseParameter* parameter) {
    // The kind is tested before the cast, so a parameter of another kind yields null even if it
    // carries CComplexNumberRecords.
    if (!parameter ||
        (parameter->GetKind() != kParamComplexLong && parameter->GetKind() != kParamComplexDouble))
        return nullptr;
    const auto* records = dynamic_cast<const CComplexNumberRecords*>(parameter);
    return records ? records->GetTelemetryTemplateSettings() : nullptr;
}

void ApplyParamTemplate(const ParamTemplateSettings& settings, CBaseParameter* parameter) {
    OnNumber(parameter, [&](auto& p) { ApplyWave(settings, p); });
}

// The random source is built anew from the seed on each call, so a second call repeats the
// sequence instead of continuing it.
void ApplyFadingSineTemplate(const FadingSineSettings& settings, CBaseParameter* parameter) {
    OnNumber(parameter, [&](auto& p) { ApplyFadingSine(settings, p); });
}
