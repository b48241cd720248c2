/*
 * Turns a list of points into a polyline, handed out one vertex per call in the manner of an AGG
 * vertex source. Three or more points are sampled through a piecewise linear function over x from
 * 0 to 360, two give a plain line and fewer give nothing. Changing the points resets m_Status,
 * which makes the next pass reload the spline.
 */
#include "ui/colorpages/AngularSplineGenerator.h"

#include <agg_basics.h>

namespace qc::ui {

// Expects x values in ascending order. Points (0, 10), (90, 40) and (360, 130) give 10 + 45 * 30 /
// 90 = 25 at x = 45. Outside the range the first or last segment is extended.
double LinearSpline::Get(double x) const {
    const int n = Count();
    if (n < 3)
        return 0;
    int i = 0;
    if (x <= m_X[0]) {
        i = 0;
    } else if (x >= m_X[std::size_t(n - 1)]) {
        i = n - 2;
    } else {
        while (i < n - 2 && x > m_X[std::size_t(i + 1)])
            ++i;
    }
    const double x0 = m_X[std::size_t(i)], x1 = m_X[std::size_t(i + 1)];
    const double y0 = m_Y[std::size_t(i)], y1 = m_Y[std::size_t(i + 1)];
    // Two points with the same x would divide by zero.
    if (x1 == x0)
        return y0;
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

void AngularSplineGenerator::remove_all() {
    m_Points.clear();
    m_Closed = 0;
    m_Status = kInitial;
    m_SourceVertex = 0;
}

void AngularSplineGenerator::add_vertex(double x, double y, unsigned cmd) {
    m_Status = kInitial;
    // A move_to replaces the last point if there is one, so the list holds a single path.
    if (agg::is_move_to(cmd)) {
        if (m_Points.empty())
            m_Points.push_back({x, y});
        else
            m_Points.back() = {x, y};
    } else if (agg::is_vertex(cmd)) {
        m_Points.push_back({x, y});
    } else {
        m_Closed = agg::get_close_flag(cmd);
    }
}

void AngularSplineGenerator::rewind(unsigned) {
    m_T = 0;
    m_Max = 0;
    m_SourceVertex = 0;
    if (m_Status == kInitial && m_Points.size() > 2) {
        const int n = int(m_Points.size());
        m_Spline.Init(n);
        for (const Point& p : m_Points)
            m_Spline.AddPoint(p.x, p.y);
        // Four points give 3 when open and 4 when closed.
        m_Max = n - 1 + (m_Closed ? 1.0 : 0.0);
    } else if (m_Points.size() > 2) {
        m_Max = double(m_Points.size()) - 1 + (m_Closed ? 1.0 : 0.0);
    }
    m_Status = kReady;
}

unsigned AngularSplineGenerator::vertex(double* x, double* y) {
    for (;;) {
        switch (m_Status) {
        case kInitial:
            rewind(0);
            [[fallthrough]];
        case kReady:
            if (m_Points.size() < 2)
                return agg::path_cmd_stop;
            if (m_Points.size() == 2) {
                if (m_SourceVertex >= 2) {
                    m_Status = kStop;
                    return agg::path_cmd_stop;
                }
                const Point& p = m_Points[std::size_t(m_SourceVertex)];
                *x = p.x;
                *y = p.y;
                return m_SourceVertex++ == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to;
            }
            m_Status = kPolygon;
            break;
        case kPolygon:
            // m_T is scaled to degrees: with m_Max 3, m_T = 1 gives x = 120. The strict test
            // leaves 360 itself out.
            if (m_T < m_Max) {
                *x = m_T * 360.0 / m_Max;
                *y = m_Spline.Get(*x);
                m_T += m_Step;
                return m_SourceVertex++ == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to;
            }
            m_Status = kEndPolygon;
            // An open line finishes exactly on its last point, and the following call ends it. A
            // closed one goes straight to the end command, which carries the close flag.
            if (!m_Closed) {
                *x = m_Points.back().x;
                *y = m_Points.back().y;
                ++m_SourceVertex;
                return agg::path_cmd_line_to;
            }
            break;
        case kEndPolygon:
            m_Status = kStop;
            return agg::path_cmd_end_poly | m_Closed;
        case kStop:
            return agg::path_cmd_stop;
        }
    }
}

} // namespace qc::ui
