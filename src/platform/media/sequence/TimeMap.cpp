/*
 * Turns deleted zones into kept spans, each with the output time at which it begins, and converts
 * times between the two lines. Set fills both vectors in step and in ascending order; the lookups
 * scan from the front and rely on that.
 */
#include "platform/media/sequence/TimeMap.h"

#include <algorithm>
#include <cmath>

namespace media {

// With a total of 100, zones 20-40 and 30-50 keep 0-20 at output 0 and 50-100 at output 20, a
// duration of 70.
void CTimeMap::Set(double total, const std::vector<TimeSpan>& zones) {
    m_total = std::isfinite(total) && total > 0 ? total : 0;
    std::vector<TimeSpan> cut;
    for (const auto& z : zones) {
        double a = std::clamp(z.start, 0.0, m_total);
        double b = std::isnan(z.end) ? a : std::clamp(z.end, a, m_total);
        if (b > a)
            cut.push_back({a, b});
    }
    std::sort(cut.begin(), cut.end(),
              [](const TimeSpan& x, const TimeSpan& y) { return x.start < y.start; });
    m_kept.clear();
    m_outStart.clear();
    double from = 0;
    m_duration = 0;
    auto keep = [&](double a, double b) {
        if (b > a) {
            m_kept.push_back({a, b});
            m_outStart.push_back(m_duration);
            m_duration += b - a;
        }
    };
    for (const auto& z : cut) {
        // Zones that overlap or touch the cut so far extend it.
        if (z.start > from)
            keep(from, z.start);
        // The maximum keeps a zone nested inside an earlier one from moving the cut back.
        from = std::max(from, z.end);
    }
    keep(from, m_total);
}

double CTimeMap::ToJoined(double out) const {
    // The negated test also catches NaN.
    if (!(out > 0))
        return m_kept.empty() ? m_total : m_kept.front().start;
    for (std::size_t i = 0; i < m_kept.size(); ++i) {
        double len = m_kept[i].end - m_kept[i].start;
        // A time on a seam belongs to the later span: output 20 above gives 50.
        if (out < m_outStart[i] + len)
            return m_kept[i].start + (out - m_outStart[i]);
    }
    return m_total;
}

double CTimeMap::ToOutput(double joined) const {
    for (std::size_t i = 0; i < m_kept.size(); ++i) {
        if (joined < m_kept[i].start)
            return m_outStart[i];
        if (joined < m_kept[i].end)
            return m_outStart[i] + (joined - m_kept[i].start);
    }
    return m_duration;
}

double CTimeMap::NextKept(double t) const {
    for (const auto& k : m_kept) {
        if (t < k.start)
            return k.start;
        if (t < k.end)
            return t;
    }
    return m_total;
}

double CTimeMap::SpanEnd(double t) const {
    for (const auto& k : m_kept)
        if (t >= k.start && t < k.end)
            return k.end;
    return t;
}

} // namespace media
