#pragma once
// Values of key-framed parameters at a frame, in the five changing modes: 0 constant (the first
// key), 1 linear from the first to the last key, 2 linear through every key, 3 and 4 along the
// curves built for the keys.

#include <cstdint>

class CParameterComplexBool;
class CParameterComplexColor;
class CParameterComplexDouble;
class CParameterComplexLong;

struct ParameterEvaluationContext {
    std::int32_t time = 0;     // frame, counted from the owner's start
    std::int32_t duration = 0; // owner's duration in frames
    bool limited = false;      // the owner's limitations apply at this time
};

struct ParameterEvaluationContextD {
    double time = 0;
    std::int32_t duration = 0;
    bool limited = false;
};

// What an owner limits in the evaluation of its parameters. The first operation says whether the
// limits apply at a time of the owner (frames, counted from its start) over its duration.
class IParameterLimitations {
public:
    virtual ~IParameterLimitations() = default;
    virtual bool IsLimitedAt(double time, std::int32_t duration) const = 0;
};

// Evaluation rewrites the parameter's search hints: one thread evaluates a parameter at a time.
bool EvaluateBoolAt(const CParameterComplexBool& p, const ParameterEvaluationContext& c);
std::uint32_t EvaluateColorAt(const CParameterComplexColor& p, const ParameterEvaluationContext& c);
double EvaluateDoubleAt(const CParameterComplexDouble& p, const ParameterEvaluationContext& c);
double EvaluateDoubleAtTime(const CParameterComplexDouble& p, const ParameterEvaluationContextD& c);
double EvaluateLongAt(const CParameterComplexLong& p, const ParameterEvaluationContext& c);
// Over the key span: key frames are position × duration, without the last-frame rule.
double EvaluateLongInKeySpan(const CParameterComplexLong& p, int time, int duration);

// The duration the keys span: n - 1 (not below 0), or n with the full-duration behaviour flag.
int EffectiveDuration(int duration, int flags);
// A key's frame: position × n' rounded half up. Positions outside [0, 1] (NaN too) count as the
// nearest end.
int KeyFrame(double position, int nprime);

// Per channel a + (b - a) × s, rounded to nearest (ties to even), modulo 256; top byte 0.
std::uint32_t LerpColor(std::uint32_t a, std::uint32_t b, double s);
// The Bezier-timed blend of a colour segment of L frames at fraction s, with c and d the frame
// extents of the start key's outgoing and the end key's incoming handle.
std::uint32_t BezierColor(std::uint32_t a, std::uint32_t b, double s, double L, double c, double d);

inline double BoolToDouble(bool v) {
    return v ? 1.0 : 0.0;
}
inline bool DoubleToBool(double v) {
    return v >= 0.5;
}
