/*
 * Builds the key curve of an integer or double parameter from a telemetry track.
 * ApplyTelemetryTemplate checks the track and, through WithNumber, calls Generate with the
 * concrete parameter type; Generate makes one TelemetryRun for a channel, or two that are merged
 * into a magnitude. A run samples readings at time steps, averages them, maps them and writes keys
 * as it goes. Collapsing of pieces, end keys and the final combination follow in that order, as
 * they work on the keys left by the steps before. Tracks with exactly two samples take a shorter
 * path.
 */
#include "model/params/TelemetryTemplate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "model/params/KeyValue.h"

namespace {

// Positions this close count as equal.
constexpr double kPositionTolerance = 0.0000001;
// Sampling steps of one run at most: a tiny step over a long track takes a larger step instead.
constexpr double kMaxTelemetrySteps = 1000000;

// Types 1, 2, 3 and 5 run over the keys once after sampling, combining a key with those before it.
// Type 4 changes how Sample takes a reading, 6 and 7 also reduce a piece to its extreme, and 8 has
// its own pass in MedianDifferences.
enum ValueType : std::int32_t {
    kValueNone = 0,
    kValueRunningMin = 1,
    kValueRunningMax = 2,
    kValueRunningMean = 3,
    kValueMedian = 4,
    kValueAngle = 5,
    kValueSegmentMin = 6,
    kValueSegmentMax = 7,
    kValueMedianDifference = 8,
};

// The combination function of a value type on (value, accumulator).
class Combiner {
public:
    Combiner(std::int32_t valueType, double start) : m_type(valueType), m_acc(start) {}

    double operator()(double v) {
        switch (m_type) {
        case kValueRunningMin:
        case kValueSegmentMin:
            return m_acc = std::min(v, m_acc);
        case kValueRunningMax:
        case kValueSegmentMax:
            return m_acc = std::max(v, m_acc);
        case kValueRunningMean:
            // The accumulator is the sum here, not the last result: from a start of 4, the values
            // 8 and 3 give 12 / 2 = 6 and 15 / 3 = 5.
            m_acc += v;
            return m_acc / double(++m_count);
        case kValueAngle:
            // Keeps the curve from jumping at the half-turn: after 170, a value of -170 differs by
            // -340 and becomes 190, a move of 20.
            if (v - m_acc > 180)
                v -= 360;
            else if (v - m_acc < -180)
                v += 360;
            return m_acc = v;
        case kValueMedianDifference: {
            const double d = v - m_acc;
            m_acc = v;
            return d;
        }
        default:
            return v;
        }
    }

private:
    std::int32_t m_type;
    double m_acc;
    int m_count = 1; // the accumulator starts with one value
};

template <class P> class TelemetryRun {
public:
    using Value = typename P::Value;

    TelemetryRun(TelemetryTemplateContext& ctx, const TelemetryTemplateSettings& s, P& p,
                 int channel, double paramMin, double paramMax, bool minChange)
        : m_ctx(ctx), m_track(*ctx.Track), m_s(s), m_p(p), m_n(m_track.GetSampleCount()),
          m_minChange(minChange) {
        const double div = p.GetDivider() > 0 ? p.GetDivider() : 1;
        m_map.Channel = channel;
        // A negative scale or offset may push the normalised reading below 0, so the floor drops
        // to -1 and the mapped value can lie up to one span below Base.
        m_map.LowerClamp =
            ctx.CorrectionOn && (ctx.CorrectionScale < 0 || ctx.CorrectionOffset < 0) ? -1.0 : 0.0;
        m_map.Base = div * paramMin;
        m_map.Span = div * (paramMax - paramMin);
        m_map.Invert = s.Invert != 0;
        std::tie(m_map.RangeMin, m_map.RangeMax) = GetDeclaredRange(p);
    }

    // Whether the keys came from samples.
    bool Run() {
        auto& points = m_p.GetPoints();
        if (points.size() > 2)
            points.erase(points.begin() + 1, points.end() - 1);
        const bool fromSamples = m_n == 2 ? TwoSamples() : Sampled();
        m_p.RecalcCurves();
        m_p.UpdateGridItem();
        return fromSamples;
    }

private:
    double Reading(std::size_t i) const { return m_track.GetReading(i, m_map.Channel); }
    double Mapped(double raw) const { return MapTelemetryValue(m_ctx, m_map, raw); }
    Value Clamp(double v) const { return ToKeyValue(m_p, v); }
    static Value Stored(double v) {
        if constexpr (std::is_same_v<Value, double>)
            return v;
        else
            return RoundHalfAway(v);
    }
    int Count() const { return m_p.GetKeyPointCount(); }
    double ValueAt(int i) const { return double(m_p.GetKeyValueAt(i)); }
    void Append(double position, Value v) { m_p.AppendKeyPoint(position, v, 0, 3, 0, 0); }

    bool TwoSamples() {
        double first = Reading(0), last = Reading(1);
        if (m_p.HasRange()) {
            first *= 1000;
            last *= 1000;
        }
        const double a = Mapped(first);
        const double b = Combiner(m_s.ValueType, a)(Mapped(last));
        // The segment types put the combined value on both ends: mapped readings 30 and 20 give 20
        // and 20 for the minimum, where the running minimum gives 30 and 20. PostProcess does not
        // run on this path, so the combination happens here.
        const bool collapse =
            m_s.ValueType == kValueSegmentMin || m_s.ValueType == kValueSegmentMax;
        if (Count() == 0)
            Append(0.0, Value{});
        if (Count() == 1)
            Append(1.0, Value{});
        m_p.SetStartEndKeyValues(Clamp(collapse ? b : a), Clamp(b));
        return false;
    }

    bool Sampled() {
        m_p.SetChangingMode(2, false);
        // Leaves exactly one key, which Emit overwrites if the first value falls at position 0 and
        // SetEnds fills otherwise.
        if (Count() == 2)
            m_p.RemoveKeyPointAt(1);
        if (Count() == 0)
            Append(0.0, Clamp(0));

        const double step = m_s.TimeMs;
        if (m_ctx.Segments.empty()) {
            const double t0 = m_track.Times.front(), T = m_track.Times[m_n - 1];
            Sample(t0 + step, T, 0.0, T);
        } else {
            const double F = m_ctx.WindowStart, E = m_ctx.WindowEnd;
            for (const TelemetrySegment& seg : m_ctx.Segments) {
                const double s0 = seg.TrackStart, D = seg.TimelineStart;
                if (seg.TimelineEnd <= F || D >= E) {
                    if (m_ctx.Segments.size() == 1)
                        return Outside(D >= E);
                    continue;
                }
                const bool startsInside = D > F;
                if (!m_anySegment)
                    m_firstStartsInside = startsInside;
                m_anySegment = true;
                const double h = startsInside ? s0 : s0 + (F - D);
                // X is the track time that matches the window's start. With a window from 1000 to
                // 5000 and a piece at timeline 2000 whose track start is 500, h is 500 and X is
                // -500, so its first key lands at 1000 / 4000 = 0.25. A piece that began before
                // the window starts at position 0.
                const double X = startsInside ? s0 - (D - F) : h;
                const double end = seg.TimelineEnd <= E ? seg.TrackEnd : s0 + (E - D);
                Sample(h, end, X, E - F);
            }
        }

        if (m_s.ValueType == kValueSegmentMin || m_s.ValueType == kValueSegmentMax)
            CollapseRuns();
        SetEnds();
        PostProcess();
        return m_fromSamples;
    }

    // The only piece lies outside the window: a constant curve at the reading next to the window.
    bool Outside(bool afterWindow) {
        Append(1.0, Value{});
        const Value v = Clamp(Mapped(afterWindow ? Reading(0) : Reading(m_n - 1)));
        m_p.SetStartEndKeyValues(v, v);
        return false;
    }

    // One run from h to end; a time t lies at (t - X) / width (t - X for a width of 0).
    void Sample(double h, double end, double X, double width) {
        if (!std::isfinite(h) || !std::isfinite(end) || !std::isfinite(X) || !std::isfinite(width))
            return;
        const std::vector<double>& t = m_track.Times;
        const double step = std::max(m_s.TimeMs, (end - h) / kMaxTelemetrySteps);
        const std::size_t windowSize = std::size_t(std::max<std::int32_t>(1, m_s.WindowSize));
        std::vector<double> window;
        std::size_t slot = 0;
        double sum = 0;
        // The median's samples: from h - step on at the first step, then those after the last.
        std::size_t next = std::size_t(
            std::lower_bound(t.begin(), t.begin() + std::ptrdiff_t(m_n), h - step) - t.begin());
        std::size_t j = 0;
        m_runFirst = -1;
        for (double steps = 0; steps <= kMaxTelemetrySteps; ++steps) {
            if (h > end)
                h = end;
            while (j + 2 < m_n && t[j + 1] <= h)
                ++j;
            double reading = 0;
            std::vector<double> passed;
            // The cursor advances for every type, but readings are gathered only for the median; a
            // step that passed no sample falls back to interpolation.
            for (; next < m_n && t[next] <= h; ++next)
                if (m_s.ValueType == kValueMedian)
                    passed.push_back(Reading(next));
            if (!passed.empty()) {
                reading = MedianOfSamples(std::move(passed));
            } else {
                const double dt = t[j + 1] - t[j];
                const double f = dt > 0 ? std::clamp((h - t[j]) / dt, 0.0, 1.0) : 1.0;
                reading = Lerp(Reading(j), Reading(j + 1), f);
            }
            if (window.empty()) {
                // The moving average starts full of the first reading or of zeros. With a window
                // of 4 and a first reading of 8, the first average is 8 when primed and 2
                // otherwise.
                window.assign(windowSize, m_ctx.PrimeWindow ? reading : 0.0);
                sum = m_ctx.PrimeWindow ? reading * double(windowSize) : 0.0;
            }
            sum += reading - window[slot];
            window[slot] = reading;
            slot = (slot + 1) % windowSize;
            const double position = width != 0 ? (h - X) / width : h - X;
            Emit(std::clamp(position, 0.0, 1.0), Clamp(Mapped(sum / double(windowSize))));
            // Ends after the first step in the interval whose right sample reaches the end;
            // SetEnds adds a key at 1 when the curve stops short of it.
            if (t[j + 1] >= end || h >= end)
                break;
            h += step;
        }
        if (m_runFirst >= 0)
            m_runs.emplace_back(m_runFirst, m_runLast);
    }

    // Writes a key unless the value changed too little. The comparison is with the last value
    // kept, not the last one seen, so a slow drift still shows: with MinChange 5, 10 is kept, 13
    // dropped and 16 kept. The indices recorded here delimit the run for CollapseRuns.
    void Emit(double position, Value v) {
        int index;
        if (!m_anyValue && std::abs(position) <= kPositionTolerance) {
            m_p.SetKeyValueAt(0, v);
            m_firstAtZero = true;
            index = 0;
        } else if (m_minChange && m_anyValue &&
                   std::abs(double(v) - double(m_lastKept)) < m_ctx.MinChange) {
            return;
        } else {
            Append(position, v);
            index = Count() - 1;
        }
        m_anyValue = true;
        m_lastKept = v;
        m_fromSamples = true;
        if (m_runFirst < 0)
            m_runFirst = index;
        m_runLast = index;
    }

    // Minimum or maximum per piece: its first and last keys take the result, the keys between go.
    void CollapseRuns() {
        auto& points = m_p.GetPoints();
        // Back to front, because erasing keys shifts the indices of later runs only. For a run of
        // keys 3 to 7, keys 4 to 6 go and key 7 moves to index 4, which is why the second write
        // uses a + 1.
        for (auto it = m_runs.rbegin(); it != m_runs.rend(); ++it) {
            const auto [a, b] = *it;
            double v = ValueAt(a);
            for (int i = a + 1; i <= b; ++i)
                v = m_s.ValueType == kValueSegmentMin ? std::min(v, ValueAt(i))
                                                      : std::max(v, ValueAt(i));
            if (b - a > 1)
                points.erase(points.begin() + a + 1, points.begin() + b);
            m_p.SetKeyValueAt(a, Stored(v));
            m_p.SetKeyValueAt(std::min(b, a + 1), Stored(v));
        }
    }

    // The last key lies at 1; the ends take the readings (the neighbouring keys with pieces).
    void SetEnds() {
        bool appended = false;
        if (std::abs(m_p.LastKey()->m_Position - 1.0) > kPositionTolerance) {
            Append(1.0, Value{});
            appended = true;
        }
        const bool pieces = !m_ctx.Segments.empty();
        // Key 0 is settled before the last key, which copies from it when pieces left only two
        // keys. A first piece that starts inside the window lends its first key's value to the
        // stretch before it.
        if (!m_firstAtZero) {
            const double first = !pieces                               ? Mapped(Reading(0))
                                 : m_firstStartsInside && Count() >= 2 ? ValueAt(1)
                                                                       : ValueAt(0);
            m_p.SetKeyValueAt(0, Clamp(first));
        }
        if (appended) {
            const double last = pieces ? ValueAt(Count() - 2) : Mapped(Reading(m_n - 1));
            m_p.SetKeyValueAt(Count() - 1, Clamp(last));
        }
    }

    void PostProcess() {
        const std::int32_t type = m_s.ValueType;
        if (type == kValueNone || Count() == 0)
            return;
        if (type == kValueMedianDifference) {
            MedianDifferences();
            return;
        }
        // Key 0 seeds the combination, so the loop starts at key 1. For the segment types key 0
        // then takes key 1's result: 9 and 4 under the minimum become 4 and 4.
        Combiner f(type, ValueAt(0));
        for (int i = 1; i < Count(); ++i)
            m_p.SetKeyValueAt(i, Stored(f(ValueAt(i))));
        if ((type == kValueSegmentMin || type == kValueSegmentMax) && Count() >= 2)
            m_p.SetKeyValueAt(0, Stored(ValueAt(1)));
    }

    void MedianDifferences() {
        const int count = Count();
        const int W = m_s.WindowSize % 2 != 0 ? m_s.WindowSize : m_s.WindowSize + 1;
        std::vector<double> values(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            values[std::size_t(i)] = ValueAt(i);
        Combiner difference(kValueMedianDifference, values[0]);
        std::vector<double> d(values.size());
        // The medians trail over at most W keys, fewer at the start. With W = 3, the values 1, 9,
        // 2 have medians 1, 9, 2, so the differences are 0, 8, -7.
        for (int i = 0; i < count; ++i) {
            const int from = std::max(0, i - std::max(W, 1) + 1);
            d[std::size_t(i)] = difference(MedianOfSamples(
                std::vector<double>(values.begin() + from, values.begin() + i + 1)));
        }
        if (!m_ctx.KeepRawDifferences) {
            // One factor brings the largest difference of a side whose bound lies on that side of 0
            // to that bound; differences on the other sides become 0.
            const double div = m_p.GetDivider() > 0 ? m_p.GetDivider() : 1;
            const double hi = div * m_s.ParamMax, lo = div * m_s.ParamMin;
            double largest = 0, bound = 0;
            for (double& x : d) {
                if ((x > 0 && hi <= 0) || (x < 0 && lo >= 0))
                    x = 0;
                if (std::abs(x) > std::abs(largest)) {
                    largest = x;
                    bound = x > 0 ? hi : lo;
                }
            }
            // With levels 0 and 100 and a divider of 1, the differences 0, 8, -7 lose the -7, the
            // factor is 100 / 8 = 12.5 and the keys become 0, 100, 0. If no difference is left,
            // the factor is 0 and nothing is divided.
            const double factor = largest != 0 ? bound / largest : 0;
            for (double& x : d)
                x *= factor;
        }
        for (int i = 0; i < count; ++i)
            m_p.SetKeyValueAt(i, Stored(d[std::size_t(i)]));
    }

    TelemetryTemplateContext& m_ctx;
    const TelemetryTrack& m_track;
    const TelemetryTemplateSettings& m_s;
    P& m_p;
    const std::size_t m_n;
    const bool m_minChange;
    TelemetryMapping m_map;
    bool m_anyValue = false, m_firstAtZero = false, m_fromSamples = false;
    bool m_anySegment = false, m_firstStartsInside = false;
    Value m_lastKept{};
    int m_runFirst = -1, m_runLast = -1;
    std::vector<std::pair<int, int>> m_runs; // first and last key of each run
};

template <class P>
bool Generate(TelemetryTemplateContext& ctx, const TelemetryTemplateSettings& s, P& p) {
    const int last = ctx.Track->GetChannelCount() - 1;
    if (s.CoordType != 3)
        return TelemetryRun<P>(ctx, s, p, std::min<int>(std::max(s.CoordType, 0), last), s.ParamMin,
                               s.ParamMax, ctx.MinChangeOn)
            .Run();
    // The magnitude of channels 0 and 1: channel 1 on a clone with its own levels.
    std::unique_ptr<CBaseParameter> clone = p.Clone();
    // The clone is taken before the first run so that both start from the same keys. The
    // minimum-change filter is off for both: it could drop different keys on each, and the merge
    // pairs keys by index.
    auto* second = dynamic_cast<P*>(clone.get());
    const bool fromSamples = TelemetryRun<P>(ctx, s, p, 0, s.ParamMin, s.ParamMax, false).Run();
    if (second) {
        TelemetryRun<P>(ctx, s, *second, std::min(1, last), ctx.SecondChannelMin,
                        ctx.SecondChannelMax, false)
            .Run();
        CombineKeyValuesAsMagnitude(&p, second);
    }
    return fromSamples;
}

// Both the dynamic type and the kind must match; otherwise f is not called and the result is
// false. A null pointer fails both casts and gives false too.
template <class F> bool WithNumber(CBaseParameter* p, F&& f) {
    if (auto* l = dynamic_cast<CParameterComplexLong*>(p); l && p->GetKind() == kParamComplexLong)
        return f(*l);
    if (auto* d = dynamic_cast<CParameterComplexDouble*>(p);
        d && p->GetKind() == kParamComplexDouble)
        return f(*d);
    return false;
}

} // namespace

double ConvertTelemetryUnit(double value, std::uint32_t unitCode) {
    // Only the low byte counts, so 0x101 acts like 1 and turns 10 into 36; unlisted codes leave
    // the value as it is.
    switch (unitCode & 0xFF) {
    case 1:
        return value * 3.6;
    case 2:
        return value * 2.23694;
    case 11:
    case 22:
        return value / 0.3048;
    case 12:
        return value * 0.001;
    case 13:
        return value * 0.001 * 0.621371;
    case 21:
        return value / 9.80665;
    default:
        return value;
    }
}

double MapTelemetryValue(const TelemetryTemplateContext& ctx, const TelemetryMapping& m,
                         double raw) {
    // The order matters: unit, correction, clamp, then normalising by the reading range and
    // scaling to the levels. With ReadingMin 0, a reciprocal width of 0.01, Base 0 and Span 250, a
    // reading of 40 becomes 0.4 and then 100; inverted in a range of 0 to 250 it is 150.
    const int ch = std::clamp(m.Channel, 0, 2);
    double y = ConvertTelemetryUnit(raw, ctx.UnitCode);
    const bool singleChannel = !ctx.Track || ctx.Track->GetChannelCount() == 1;
    if (ctx.CorrectionOn &&
        (ctx.CorrectionChannel == 255 || ctx.CorrectionChannel == ch || singleChannel))
        y = y * ctx.CorrectionScale + ctx.CorrectionOffset;
    if (ctx.ClampToReadingRange)
        y = std::clamp(y, std::min(ctx.ReadingMin[ch], ctx.ReadingMax[ch]),
                       std::max(ctx.ReadingMin[ch], ctx.ReadingMax[ch]));
    const double n =
        std::clamp((y - ctx.ReadingMin[ch]) * ctx.ReadingReciprocalWidth[ch], m.LowerClamp, 1.0);
    const double z = n * m.Span + m.Base;
    return m.Invert ? m.RangeMax - (z - m.RangeMin) : z;
}

void CombineKeyValuesAsMagnitude(CBaseParameter* parameter, const CBaseParameter* other) {
    WithNumber(parameter, [other](auto& p) {
        using P = std::remove_reference_t<decltype(p)>;
        const auto* o = dynamic_cast<const P*>(other);
        if (!o)
            return false;
        // Pairs keys by index and leaves surplus ones alone; 3 and 4 give 5.
        const int n = std::min(p.GetKeyPointCount(), o->GetKeyPointCount());
        for (int i = 0; i < n; ++i) {
            const double a = double(p.GetKeyValueAt(i)), b = double(o->GetKeyValueAt(i));
            const double m = std::sqrt(a * a + b * b);
            if constexpr (std::is_same_v<typename P::Value, double>)
                p.SetKeyValueAt(i, m);
            else
                p.SetKeyValueAt(i, RoundHalfAway(m));
        }
        return true;
    });
}

double MedianOfSamples(std::vector<double> readings) {
    if (readings.empty())
        return 0;
    // For an even count this is the upper middle, with no averaging: 1 and 9 give 9. The vector is
    // passed by value because nth_element reorders it.
    const auto middle = readings.begin() + std::ptrdiff_t(readings.size() / 2);
    std::nth_element(readings.begin(), middle, readings.end());
    return *middle;
}

// False does not mean untouched: the two-sample and constant curves write keys and still report
// it. The early returns leave ctx.FromSamples as it was.
bool ApplyTelemetryTemplate(TelemetryTemplateContext& ctx, CBaseParameter* parameter) {
    if (!ctx.Track || ctx.Track->Times.size() < 2 || ctx.Track->GetSampleCount() < 2)
        return false;
    // A copy, so the fixed angle levels and window do not reach the caller's settings.
    TelemetryTemplateSettings s = ctx.Settings;
    if (s.ValueType == kValueAngle) {
        s.ParamMin = -180;
        s.ParamMax = 180;
        s.WindowSize = 1;
    }
    // Sampling needs a step forward.
    if (ctx.Track->GetSampleCount() > 2 && !(s.TimeMs > 0))
        return false;
    const bool fromSamples = WithNumber(parameter, [&](auto& p) { return Generate(ctx, s, p); });
    ctx.FromSamples = fromSamples;
    return fromSamples;
}
