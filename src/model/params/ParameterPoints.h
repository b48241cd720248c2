#pragma once
// Key points and what each key contributes to a curve: the empty curve data of the scalar kinds,
// the Bezier handles of the numeric and colour kinds, and the run settings and sampled trajectory
// of the key-framed numbers.

#include <cstdint>
#include <utility>
#include <vector>

// Curve flags (m_CurveFlags).
enum : std::uint8_t {
    kCurveHandle1Set = 0x02,
    kCurveHandle2Set = 0x04,
    kCurveHandlesIndependent = 0x10,
    kCurveHandlesWereZero = 0x20,
    kCurveBuilt = 0x40,
};

// A handle or any (position, value) vector: dx in fractions of the owner's duration, dy in stored
// value units.
struct CurveVector {
    double dx = 0;
    double dy = 0;
    bool operator==(const CurveVector&) const = default;
};

// A key position as evaluation and curve building use it: inside [0, 1], NaN as 0 (positions of
// damaged files must not reach the frame conversion).
inline double SanePosition(double p) {
    return p >= 0 ? (p <= 1 ? p : 1.0) : 0.0;
}

class CParameterEmpty {};
class CParameterEmptyBool {};

// Curve flags and the two Bezier handles of a key.
class CParameterCPPoint {
public:
    const CurveVector& GetHandle1() const { return m_Handle1; }
    const CurveVector& GetHandle2() const { return m_Handle2; }
    void SetHandle1(double dx, double dy) { m_Handle1 = {dx, dy}; }
    void SetHandle2(double dx, double dy) { m_Handle2 = {dx, dy}; }

    std::uint8_t GetCurveFlags() const { return m_CurveFlags; }
    void SetCurveFlags(std::uint8_t flags) { m_CurveFlags = flags; }
    bool IsHandle1Set() const { return m_CurveFlags & kCurveHandle1Set; }
    bool IsHandle2Set() const { return m_CurveFlags & kCurveHandle2Set; }
    bool GetHandlesWereZero() const { return m_CurveFlags & kCurveHandlesWereZero; }
    bool IsCurveBuilt() const { return m_CurveFlags & kCurveBuilt; }
    void SetHandlesWereZero(bool on) { SetFlag(kCurveHandlesWereZero, on); }
    void SetCurveBuilt(bool on) { SetFlag(kCurveBuilt, on); }
    // Linked handles mirror each other when the outgoing one is computed.
    void SetHandlesLinked(bool linked) { SetFlag(kCurveHandlesIndependent, !linked); }
    void SetFlag(std::uint8_t bit, bool on) {
        m_CurveFlags = static_cast<std::uint8_t>(on ? (m_CurveFlags | bit) : (m_CurveFlags & ~bit));
    }

    // Automatic handles along the segment from the previous key (incoming) or to the next key
    // (outgoing), at most half the segment and at most the limit long in dx.
    void AutoHandle1(CurveVector segment, double limit);
    void AutoHandle2(CurveVector segment, double limit);
    // The handle shortened to end at the neighbouring position q; a handle pointing the wrong way
    // counts as dx 0 unless free handles are allowed.
    CurveVector ClipHandle1(double p, double q) const;
    CurveVector ClipHandle2(double p, double q) const;
    // Handle end points for drawing, in (position, shown value).
    CurveVector GetHandle1End(double p, double v, double min, double max, double limit,
                              int divider) const;
    CurveVector GetHandle2End(double p, double v, double min, double max, double limit,
                              int divider) const;
    void SetHandle1FromDrag(double p, double v, double dx, double dy, double min, double max,
                            double limit, int divider);
    void SetHandle2FromDrag(double p, double v, double dx, double dy, double min, double max,
                            double limit, int divider);

protected:
    std::uint8_t m_CurveFlags = 0;
    CurveVector m_Handle1;
    CurveVector m_Handle2;
};

// A handle (dx, dy) of the key with value v kept inside [min, max] × divider with its slope.
CurveVector ClampHandleToRange(double v, CurveVector handle, double min, double max, int divider);

// Built flags equal, and where both keys were built as curves both handles within 1e-7 (|Δdx| +
// |Δdy|).
bool SameCurveHandles(const CParameterCPPoint& a, const CParameterCPPoint& b);

// Whether handles may point outside their segment (the application's free spline setting).
bool FreeSplineControlOn();

class CParameterColorPoints : public CParameterCPPoint {};

class CParameterSplinePoints : public CParameterCPPoint {
public:
    CParameterSplinePoints() = default;
    CParameterSplinePoints(int smooth, int curveType, int lowCount, int highCount)
        : m_Smooth(smooth != 0 ? 1 : 0), m_CurveType(static_cast<std::uint8_t>(curveType)),
          m_CurveModes(static_cast<std::uint8_t>((lowCount & 15) | ((highCount & 15) << 4))) {}

    bool GetSmooth() const { return m_Smooth != 0; }
    void SetSmooth(bool on) { m_Smooth = on ? 1 : 0; }
    std::uint8_t GetCurveType() const { return m_CurveType; }
    void SetCurveType(std::uint8_t type) { m_CurveType = type; }
    int GetLowCount() const { return m_CurveModes & 15; }
    int GetHighCount() const { return m_CurveModes >> 4; }
    void SetLowCount(int n) {
        m_CurveModes = static_cast<std::uint8_t>((m_CurveModes & 0xF0) | (n & 15));
    }
    void SetHighCount(int n) {
        m_CurveModes = static_cast<std::uint8_t>((m_CurveModes & 0x0F) | ((n & 15) << 4));
    }
    std::uint8_t GetCurveModes() const { return m_CurveModes; }

    void AddTrajectoryPoint(double position, double value) {
        m_Trajectory.emplace_back(position, value);
    }
    void ClearTrajectory() { m_Trajectory.clear(); }
    int GetTrajectorySize() const { return static_cast<int>(m_Trajectory.size()); }
    double GetTrajectoryPosition(int i) const {
        return m_Trajectory[static_cast<std::size_t>(i)].first;
    }
    double GetTrajectoryValue(int i) const {
        return m_Trajectory[static_cast<std::size_t>(i)].second;
    }
    const std::vector<std::pair<double, double>>& GetTrajectory() const { return m_Trajectory; }

protected:
    std::vector<std::pair<double, double>> m_Trajectory;
    std::uint8_t m_Smooth = 0;
    std::uint8_t m_CurveType = 3;
    std::uint8_t m_CurveModes = 0;
};

// A key: its curve data, its relative position in the owner's duration, its value and the value it
// had when an interactive drag of it began.
template <class TPoints, class T> class CParameterKeyPoint : public TPoints {
public:
    CParameterKeyPoint() = default;
    CParameterKeyPoint(double position, T value) : m_Position(position), m_Value(value) {}
    CParameterKeyPoint(const TPoints& curve, double position, T value)
        : TPoints(curve), m_Position(position), m_Value(value) {}

    std::pair<double, T> GetPositionValue() const { return {m_Position, m_Value}; }
    double GetPosition() const { return m_Position; }
    void SetPosition(double p) { m_Position = p; }
    T GetValue() const { return m_Value; }
    void SetValue(T v) { m_Value = v; }
    T GetDragOrigin() const { return m_DragOrigin; }
    void SetDragOrigin(T v) { m_DragOrigin = v; }

    double m_Position = 0;
    T m_Value{};
    T m_DragOrigin{};
};
