#pragma once
// The time map of one output of the sequence: the joined time line [0, total) with its deleted
// zones cut out. Zones are clipped to the time line and merged where they overlap or touch; the
// output is the kept spans end to end. Times are milliseconds.

#include <vector>

namespace media {

struct TimeSpan {
    double start = 0;
    double end = 0;
};

class CTimeMap {
public:
    // Zones as (start, length) pairs may be in any order; non-finite values are the caller's to
    // refuse. A length that runs past the time line (or overflows to infinity) cuts to its end.
    void Set(double total, const std::vector<TimeSpan>& zones);

    double Total() const { return m_total; }
    // Length of the output.
    double Duration() const { return m_duration; }
    const std::vector<TimeSpan>& Kept() const { return m_kept; }

    // The joined time of an output time (clamped to [0, Duration]; Duration maps to Total).
    double ToJoined(double out) const;
    // The output time of a joined time inside a kept span (a time inside a zone maps to the zone's
    // output point).
    double ToOutput(double joined) const;
    // The first kept joined time at or after t; Total when none is left.
    double NextKept(double t) const;
    // End of the kept span holding t (t itself when t is not kept).
    double SpanEnd(double t) const;

private:
    double m_total = 0;
    double m_duration = 0;
    std::vector<TimeSpan> m_kept;   // joined times, ascending, non-empty spans
    std::vector<double> m_outStart; // output time of each kept span's start
};

} // namespace media
