/*
 * Computes the value that a key-framed number, colour or bool takes at a given frame. The
 * evaluators share one order of rules: no keys gives the current value, a mode outside 1 to 4
 * gives the first key, then come the end rules where the mode has them, and last the search for
 * the segment around the time. Numbers pass through EvaluateNumber and EvaluateInside, while
 * colours and bools repeat that order with their own blending. The search keeps its last place in
 * hints held by the parameter, so evaluating writes to an object passed as const.
 */
#include "model/params/Evaluation.h"

#include <cmath>

#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

// Without the flag the last key falls on the last frame: 11 frames run from 0 to 10, so the result
// is 10, and with the flag 11. The result can be 0, so callers must not divide by it unchecked.
int EffectiveDuration(int duration, int flags) {
    if (flags & kParamFlagFullDuration)
        return duration > 0 ? duration : 0;
    return duration > 1 ? duration - 1 : 0;
}

// Adding 0.5 and truncating rounds half up only for values that are not negative, which a clamped
// position and an n' of at least 0 ensure. Position 0.25 over 10 frames gives 2.5 + 0.5, so frame
// 3.
int KeyFrame(double position, int nprime) {
    return static_cast<int>(SanePosition(position) * nprime + 0.5);
}

namespace {

// Outcome of the neighbour search: an exact key, or the segment that ends at key `index`.
struct Found {
    bool exact;
    // At least 1 when exact is false, so index - 1 is a valid start key.
    int index;
};

// Finds the key on frame t or the segment around t, starting from the segment hint.
template <class Keys> Found FindSegment(const Keys& keys, double t, int nprime, int& hint) {
    // There must be at least one key, or the final return would give index -1.
    const int count = static_cast<int>(keys.size());
    auto frame = [&](int i) {
        return static_cast<double>(KeyFrame(keys[static_cast<std::size_t>(i)]->m_Position, nprime));
    };
    int start = 1;
    // The hint is a key index, not a frame, and may come from a call with another duration. It is
    // therefore checked against the key count and the frames computed now.
    const int h = hint;
    if (h > 0 && h < count) {
        const double fh = frame(h);
        if (t == fh)
            return {true, h};
        if (t < fh) {
            const double fg = frame(h - 1);
            if (t == fg)
                return {true, h - 1};
            if (t > fg)
                return {false, h};
        } else {
            // t lies after key h, so the scan can resume there. A t before key h - 1 leaves start
            // at 1 and scans from the beginning.
            start = h;
        }
    }
    for (int i = start; i < count; ++i) {
        const double f = frame(i);
        if (f == t)
            return {true, i};
        if (f > t) {
            hint = i;
            return {false, i};
        }
    }
    // The scan found no key after t, so the last key answers. A single key also ends up here, as
    // index 0.
    return {true, count - 1};
}

// Value at t on the line from (from, a) to (to, b): between 10 on frame 5 and 0 on frame 10, t = 7
// gives 10 - 10 × 2 / 5 = 6. A zero span returns a instead of dividing by zero.
double Lerp(double a, double b, double t, double from, double to) {
    const double span = to - from;
    return span != 0 ? a + (b - a) * (t - from) / span : a;
}

// The polyline through the start key (frame fg, value vg), its trajectory samples (positions × n')
// and the end key (fh, vh), with the trajectory hint j.
double WalkTrajectory(const std::vector<std::pair<double, double>>& traj, double t, double nprime,
                      double fg, double vg, double fh, double vh, int& j) {
    const int size = static_cast<int>(traj.size());
    auto sampleFrame = [&](int k) { return traj[static_cast<std::size_t>(k)].first * nprime; };
    auto sampleValue = [&](int k) { return traj[static_cast<std::size_t>(k)].second; };
    int k = 0;
    double u = fg, w0 = vg;
    // The parameter has one j for its segments, so it may stem from another trajectory and is used
    // only if it fits this one. (u1, w1) is the point before sample j, which for j = 0 is the
    // start key.
    if (j >= 0 && j < size) {
        const double fj = sampleFrame(j);
        const double u1 = j > 0 ? sampleFrame(j - 1) : fg;
        const double w1 = j > 0 ? sampleValue(j - 1) : vg;
        if (t < fj) {
            if (t >= u1)
                return Lerp(w1, sampleValue(j), t, u1, fj);
        } else {
            k = j;
            u = u1;
            w0 = w1;
        }
    }
    for (; k < size; ++k) {
        const double fk = sampleFrame(k);
        // Strictly greater: a t on a sample's frame moves on to the next piece, which starts with
        // exactly that sample's value.
        if (fk > t) {
            j = k;
            return Lerp(w0, sampleValue(k), t, u, fk);
        }
        u = fk;
        w0 = sampleValue(k);
    }
    // t is past the last sample, so the final piece runs to the end key. An empty trajectory gives
    // the straight line between the two keys.
    return Lerp(w0, vh, t, u, fh);
}

// Modes 2 to 4 of the numeric kinds, once the end rules are done.
template <class Param> double EvaluateInside(const Param& p, double t, int nprime) {
    const auto& keys = p.GetPoints();
    const Found f = FindSegment(keys, t, nprime, p.SegmentHint());
    if (f.exact)
        return static_cast<double>(keys[static_cast<std::size_t>(f.index)]->m_Value);
    const auto& g = *keys[static_cast<std::size_t>(f.index - 1)];
    const auto& h = *keys[static_cast<std::size_t>(f.index)];
    const double fg = KeyFrame(g.m_Position, nprime), fh = KeyFrame(h.m_Position, nprime);
    const double vg = static_cast<double>(g.m_Value), vh = static_cast<double>(h.m_Value);
    if (p.GetChangingMode() == 2)
        return Lerp(vg, vh, t, fg, fh);
    return WalkTrajectory(g.GetTrajectory(), t, nprime, fg, vg, fh, vh, p.TrajectoryHint());
}

// Takes t as a double so that whole and fractional times follow the same rules.
template <class Param> double EvaluateNumber(const Param& p, double t, int duration) {
    const auto& keys = p.GetPoints();
    if (keys.empty())
        return static_cast<double>(p.GetCurrentValue().first);
    const double first = static_cast<double>(keys.front()->m_Value);
    const double last = static_cast<double>(keys.back()->m_Value);
    const int mode = p.GetChangingMode();
    if (mode < 1 || mode > 4)
        return first;
    const int nprime = EffectiveDuration(duration, p.GetFlags());
    // Tested before the other end, so that with n' = 0 time 0 still gives the first key. After
    // both tests a numeric t lies strictly between 0 and n', so the division below never has a
    // zero divisor.
    if (t <= 0)
        return first;
    if (t >= nprime)
        return last;
    if (mode == 1)
        return first + (last - first) * t / nprime;
    return EvaluateInside(p, t, nprime);
}

int Channel(std::uint32_t c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

} // namespace

double EvaluateLongAt(const CParameterComplexLong& p, const ParameterEvaluationContext& c) {
    return EvaluateNumber(p, static_cast<double>(c.time), c.duration);
}

double EvaluateDoubleAt(const CParameterComplexDouble& p, const ParameterEvaluationContext& c) {
    return EvaluateNumber(p, static_cast<double>(c.time), c.duration);
}

double EvaluateDoubleAtTime(const CParameterComplexDouble& p,
                            const ParameterEvaluationContextD& c) {
    // NaN would fail both end tests and run on into the blend or the search, so it counts as time
    // 0.
    if (std::isnan(c.time))
        return EvaluateNumber(p, 0.0, c.duration);
    return EvaluateNumber(p, c.time, c.duration);
}

double EvaluateLongInKeySpan(const CParameterComplexLong& p, int time, int duration) {
    const auto& keys = p.GetPoints();
    if (keys.empty())
        return static_cast<double>(p.GetCurrentValue().first);
    const double first = static_cast<double>(keys.front()->m_Value);
    const double last = static_cast<double>(keys.back()->m_Value);
    const int mode = p.GetChangingMode();
    if (mode < 1 || mode > 4)
        return first;
    const int n = duration > 0 ? duration : 0;
    const double t = time;
    // Keys at 0.25 and 0.75 over 100 frames give g0 = 25 and e = 75, so mode 1 is half-way at t =
    // 50. Past the two end tests g0 < t < e holds, which keeps e - g0 above 0.
    const double g0 = std::max(KeyFrame(keys.front()->m_Position, n), 0);
    const double e = std::min(n, KeyFrame(keys.back()->m_Position, n));
    if (t <= g0)
        return first;
    if (t >= e)
        return last;
    if (mode == 1)
        return first + (last - first) * (t - g0) / (e - g0);
    return EvaluateInside(p, t, n);
}

std::uint32_t LerpColor(std::uint32_t a, std::uint32_t b, double s) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double ca = Channel(a, shift), cb = Channel(b, shift);
        const double v = std::nearbyint(ca + (cb - ca) * s);
        // The step through a signed integer is needed because converting a double such as -1
        // straight to unsigned is undefined. An s outside [0, 1] wraps: 240 to 255 at s = 2 gives
        // 270, stored as 14.
        const auto ch = static_cast<std::uint32_t>(static_cast<std::int64_t>(v) & 0xFF);
        out |= ch << shift;
    }
    return out;
}

std::uint32_t BezierColor(std::uint32_t a, std::uint32_t b, double s, double L, double c,
                          double d) {
    const bool cZero = std::fabs(c) < 1e-6, dZero = std::fabs(d) < 1e-6;
    if (cZero && dZero)
        return LerpColor(a, b, s);
    // A missing handle is filled in so that both together span the segment: with L = 10, d = -4
    // gives c = 6. The limit at 0 applies when the other handle is longer than the segment.
    if (cZero)
        c = std::max(d + L, 0.0);
    else if (dZero)
        d = L - c > 0 ? -(L - c) : -0.0;
    // P weighs the start colour and Q the end colour; d is negative for a handle that points back,
    // hence the sign. With c = -d the weights reduce to 1 - s and s, a linear blend.
    const double P = (1 - s) * c;
    const double Q = -d * s;
    // Handles that point the wrong way (free handles) can cancel each other out: blend linearly.
    if (!(std::fabs(P + Q) > 1e-12))
        return LerpColor(a, b, s);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double v = (Q * Channel(b, shift) + P * Channel(a, shift)) / (P + Q);
        // Rounds half up, unlike LerpColor: 126.5 becomes 127 here and 126 there. Weights of
        // opposite sign can push v out of 0 to 255, so it is clamped before the conversion to
        // unsigned.
        const double r = std::floor(v + 0.5);
        const auto ch = static_cast<std::uint32_t>(r < 0 ? 0 : r > 255 ? 255 : r);
        out |= ch << shift;
    }
    return out;
}

std::uint32_t EvaluateColorAt(const CParameterComplexColor& p,
                              const ParameterEvaluationContext& c) {
    const auto& keys = p.GetPoints();
    if (keys.empty())
        return p.GetCurrentValue();
    const std::uint32_t first = keys.front()->m_Value;
    const std::uint32_t last = keys.back()->m_Value;
    const int mode = p.GetChangingMode();
    if (mode < 1 || mode > 4)
        return first;
    const int nprime = EffectiveDuration(c.duration, p.GetFlags());
    const double t = c.time;
    if (t <= 0)
        return first;
    if (t >= nprime)
        return last;
    if (mode == 1)
        return LerpColor(first, last, t / nprime);
    const Found f = FindSegment(keys, t, nprime, p.SegmentHint());
    if (f.exact)
        return keys[static_cast<std::size_t>(f.index)]->m_Value;
    const auto& g = *keys[static_cast<std::size_t>(f.index - 1)];
    const auto& h = *keys[static_cast<std::size_t>(f.index)];
    const double fg = KeyFrame(g.m_Position, nprime), fh = KeyFrame(h.m_Position, nprime);
    const double L = fh - fg;
    // Two keys can round to the same frame ahead of t, for instance both on frame 5 with t = 3;
    // this avoids dividing by zero.
    if (L == 0)
        return g.m_Value;
    const double s = (t - fg) / L;
    if (mode == 2)
        return LerpColor(g.m_Value, h.m_Value, s);
    // Handle offsets are fractions of the whole span, so n' turns them into frames, the unit of L:
    // 0.3 over 10 frames is 3. Modes 3 and 4 are alike here and read no trajectory.
    return BezierColor(g.m_Value, h.m_Value, s, L, nprime * g.GetHandle2().dx,
                       nprime * h.GetHandle1().dx);
}

bool EvaluateBoolAt(const CParameterComplexBool& p, const ParameterEvaluationContext& c) {
    const auto& keys = p.GetPoints();
    if (keys.empty())
        return p.GetCurrentValue();
    const bool first = keys.front()->m_Value;
    const bool last = keys.back()->m_Value;
    const int mode = p.GetChangingMode();
    if (mode < 1 || mode > 4)
        return first;
    const int nprime = EffectiveDuration(c.duration, p.GetFlags());
    const double t = c.time;
    // One switch from the first to the last key at n'. The t < 1 test keeps the first key at frame
    // 0 when n' is 0.
    if (mode == 1)
        return (t < 1 || t < nprime) ? first : last;
    // Modes 3 and 4 skip the end rules: past the last key frame the search itself answers with the
    // last key.
    if (mode == 2) {
        if (t <= 0)
            return first;
        if (t >= nprime)
            return last;
    }
    const Found f = FindSegment(keys, t, nprime, p.SegmentHint());
    if (f.exact)
        return keys[static_cast<std::size_t>(f.index)]->m_Value;
    const auto& g = *keys[static_cast<std::size_t>(f.index - 1)];
    const auto& h = *keys[static_cast<std::size_t>(f.index)];
    if (mode == 2)
        return g.m_Value;
    const double fg = KeyFrame(g.m_Position, nprime), fh = KeyFrame(h.m_Position, nprime);
    const double vg = g.m_Value ? 1.0 : 0.0, vh = h.m_Value ? 1.0 : 0.0;
    // Any non-zero blend is true. Going from false to true, the value turns true right after the
    // start key's frame; going from true to false, it stays true until the end key's frame.
    return Lerp(vg, vh, t, fg, fh) != 0;
}
