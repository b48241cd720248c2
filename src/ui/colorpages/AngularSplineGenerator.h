#pragma once
// A vertex generator in the protocol of the geometry library's converters: the control points
// (x an angle in degrees, y a value) become y(x) sampled uniformly over 0..360, the interpolation
// straight between neighbouring points (and the first or last segment continued beyond the ends).
// Sub-paths of two points pass unchanged; of fewer, nothing.

#include <vector>

namespace qc::ui {

// y(x) through knots sorted by x: straight between neighbours, the end segments continued.
class LinearSpline {
public:
    void Init(int capacity) {
        m_X.clear();
        m_Y.clear();
        m_X.reserve(std::size_t(capacity > 0 ? capacity : 0));
        m_Y.reserve(std::size_t(capacity > 0 ? capacity : 0));
    }
    void AddPoint(double x, double y) {
        m_X.push_back(x);
        m_Y.push_back(y);
    }
    int Count() const { return int(m_X.size()); }
    double X(int i) const { return m_X[std::size_t(i)]; }
    double Y(int i) const { return m_Y[std::size_t(i)]; }
    // 0 with fewer than three knots (the curve is not a spline then).
    double Get(double x) const;

private:
    std::vector<double> m_X, m_Y;
};

class AngularSplineGenerator {
public:
    void remove_all();
    void add_vertex(double x, double y, unsigned cmd);
    void rewind(unsigned path_id);
    unsigned vertex(double* x, double* y);

    void interpolation_step(double step) { m_Step = step; }
    double interpolation_step() const { return m_Step; }
    const LinearSpline& Spline() const { return m_Spline; }

private:
    enum Status { kInitial, kReady, kPolygon, kEndPolygon, kStop };
    struct Point {
        double x, y;
    };
    LinearSpline m_Spline;
    std::vector<Point> m_Points;
    double m_Step = 0.02;
    unsigned m_Closed = 0;
    Status m_Status = kInitial;
    int m_SourceVertex = 0;
    double m_T = 0;
    double m_Max = 0;
};

} // namespace qc::ui
