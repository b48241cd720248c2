// The GPS path object's labels: which points get one (by the text mode and the visible part),
// their texts, boxes and markers, and their drawing with the program's string layout.

#include <algorithm>
#include <cmath>

#include "model/params/ParameterFont.h"
#include "objects/gps/GpsPathObject.h"
#include "platform/text/StringLayout.h"

namespace qc::gps {

using qc::formats::TelemetryPoint;
using qc::formats::TelemetrySegment;

namespace {
constexpr double kEpsilon = 1e-6;
} // namespace

std::string GetGpsPointLabelText(const TelemetryPoint& point, std::int32_t type) {
    std::string text;
    switch (type) {
    case 0:
        text = point.name;
        break;
    case 1:
        text = point.cmt;
        break;
    case 2:
        text = point.name.empty()  ? point.cmt
               : point.cmt.empty() ? point.name
                                   : point.name + " (" + point.cmt + ")";
        break;
    default:
        break;
    }
    if (text.size() > kMaxGpsLabelBytes) {
        // Cut at a character boundary.
        std::size_t end = kMaxGpsLabelBytes;
        while (end > 0 && (std::uint8_t(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
    }
    return text;
}

std::vector<GpsLabelChoice> SelectGpsLabels(const TelemetrySegment& track,
                                            const GpsPathSteps& pathSteps,
                                            const GpsFrameValues& v) {
    std::vector<GpsLabelChoice> chosen;
    const auto& points = track.points;
    const std::size_t count = std::min(points.size(), pathSteps.steps.size());
    if (v.textMode == 0 || count == 0)
        return chosen;
    auto labelled = [&](long i) {
        return i >= 0 && std::size_t(i) < count &&
               !GetGpsPointLabelText(points[std::size_t(i)], v.textType).empty();
    };
    const double total = pathSteps.total;
    std::vector<double> along(count, 0);
    for (std::size_t i = 1; i < count; ++i)
        along[i] = along[i - 1] + pathSteps.steps[i];
    // The visible part.
    const double start = v.start / 10.0, length = v.length / 10.0;
    const bool partial = v.mode == 0 && (start > kEpsilon || std::fabs(length - 100) > kEpsilon);
    long first = 0, last = long(count) - 1;
    double d = total;
    bool visible = false;
    if (partial && v.textMode > 1 && total > 0) {
        visible = true;
        const double endPercent = start + length;
        first = long(count) - 1;
        for (std::size_t j = 0; j < count; ++j)
            if (along[j] / total * 100 >= start - kEpsilon) {
                first = long(j);
                if (std::fabs(along[j] / total * 100 - start) <= kEpsilon && j > 0)
                    first = long(j) - 1;
                break;
            }
        last = 0;
        for (std::size_t j = 0; j < count; ++j)
            if (along[j] / total * 100 <= endPercent + kEpsilon)
                last = long(j);
        if (std::fabs(along[std::size_t(last)] / total * 100 - endPercent) > kEpsilon &&
            last + 1 < long(count))
            ++last;
        d = std::min(total, endPercent * total * 0.01);
    }
    if (v.textMode == 1 || !visible) {
        first = 0;
        last = long(count) - 1;
    }
    if (v.textMode == 1 || v.textMode == 2) {
        for (long i = first; i <= last; ++i)
            if (labelled(i))
                chosen.push_back({std::size_t(i), 3});
        if (v.textMode == 2 && v.forceText && visible) {
            const bool endsOnPoint =
                last > 0 && std::fabs(along[std::size_t(last)] - d) <= kEpsilon;
            if (!endsOnPoint)
                for (long i = last + 1; i < long(count); ++i)
                    if (labelled(i)) {
                        chosen.push_back({std::size_t(i), 3});
                        break;
                    }
        }
        return chosen;
    }
    // One text (3) or the texts before and after the position (4).
    long previous = -1, next = -1;
    for (long i = first; i <= last && next == -1; ++i) {
        if (!labelled(i))
            continue;
        if (along[std::size_t(i)] <= d + kEpsilon)
            previous = i;
        else
            next = i;
    }
    if (next == -1 && labelled(last) && last != previous)
        next = last;
    if (v.textMode == 4) {
        if (previous != -1 && previous == next) {
            const long floor = v.forceText ? 0 : first;
            long i = previous - 1;
            while (i >= floor && !labelled(i))
                --i;
            previous = i >= floor ? i : -1;
        }
        if (previous != -1)
            chosen.push_back({std::size_t(previous), 0});
    }
    const long limit = v.forceText ? long(count) - 1 : last;
    if (next == -1) {
        if (!v.forceText) {
            std::sort(
                chosen.begin(), chosen.end(),
                [](const GpsLabelChoice& a, const GpsLabelChoice& b) { return a.point < b.point; });
            return chosen;
        }
        for (long i = std::max(previous, 0L); i <= limit; ++i)
            if (labelled(i) && i != previous) {
                next = i;
                break;
            }
    }
    if (next != -1 && next == previous) {
        long i = next + 1;
        while (i <= limit && !labelled(i))
            ++i;
        next = i <= limit ? i : -1;
    }
    if (next != -1 && next <= limit)
        chosen.push_back({std::size_t(std::min(next, long(count) - 1)), 1});
    std::sort(chosen.begin(), chosen.end(),
              [](const GpsLabelChoice& a, const GpsLabelChoice& b) { return a.point < b.point; });
    return chosen;
}

LOGFONTW CGPSPathObject::LabelFont(double zoom) const {
    LOGFONTW font{};
    if (const auto* p = dynamic_cast<const CParameterFont*>(RowParameter(gpspath::kTextFont)))
        font = p->GetFont();
    const double height = std::trunc(zoom * double(font.lfHeight) - 0.999);
    font.lfHeight = LONG(std::clamp(height, -2000.0, 2000.0));
    if (std::abs(font.lfHeight) < 8) {
        const std::u16string arial = u"Arial";
        std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
        std::copy(arial.begin(), arial.end(), font.lfFaceName);
    }
    return font;
}

} // namespace qc::gps
