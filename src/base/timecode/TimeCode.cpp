/*
 * Turns frame counts and milliseconds into time text and supplies the edit masks that fit that
 * text. A TimeCodeFormat carries the mode and rate through the calls; it comes from a project, a
 * bare rate or the default, with the mode taken from the installed setting reader, the only shared
 * state here. Milliseconds are first rounded to frames by TimeCodeMsToFrames, so FormatTimeCode is
 * the one place that writes text. The formatter and the masks share TwoDigitFraction, which keeps
 * their widths equal.
 */
#include "base/timecode/TimeCode.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qc {
namespace {

std::atomic<TimeFormatSettingReader> g_timeFormatReader{nullptr};

constexpr TimeCodeFormat kDefaultFormat{1, 30.0};

// Truncation to a 32-bit integer that stays defined for values out of range.
int TruncateToInt32(double value) {
    // NaN is the only value that differs from itself, and casting it to int is undefined.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// At rates up to 100 the frame numbers within a second run from 0 to 99 and fit two digits.
bool TwoDigitFraction(const TimeCodeFormat& format) {
    return format.mode == 2 && format.frameRate < 100.1;
}

} // namespace

void SetTimeFormatSettingReader(TimeFormatSettingReader reader) {
    g_timeFormatReader.store(reader);
}

int GetTimeFormatSetting() {
    // Loaded once, so the null test and the call see the same pointer even if another thread swaps
    // the reader in between.
    TimeFormatSettingReader reader = g_timeFormatReader.load();
    return reader ? reader() : 1;
}

TimeCodeFormat GetTimeCodeFormat(const ITimeCodeProject* project) {
    if (!project)
        return kDefaultFormat;
    return {GetTimeFormatSetting() + 1, project->GetProjectFrameRate()};
}

TimeCodeFormat GetTimeCodeFormat(const std::shared_ptr<ITimeCodeProject>& project) {
    return GetTimeCodeFormat(project.get());
}

TimeCodeFormat MakeTimeCodeFormatForRate(double rate) {
    return {GetTimeFormatSetting() + 1, rate};
}

TimeCodeFormat MakeTimeCodeFormat(const ITimeCodeProject* project, const TimeCodeFormat* format) {
    TimeCodeFormat result = format ? *format : kDefaultFormat;
    if (project)
        result.frameRate = project->GetProjectFrameRate();
    return result;
}

std::string FormatTimeCode(const TimeCodeFormat& format, int frames, bool forceHours) {
    char text[96];
    if (format.mode <= 0) {
        std::snprintf(text, sizeof text, "%d", frames);
        return text;
    }
    // Widened to double before the sign is dropped, because the lowest int has no positive
    // counterpart.
    const double a = std::fabs(static_cast<double>(frames));
    const char* sign = frames < 0 ? "-" : "";
    // A frame rate of 0 would divide by zero; such a format shows the time 0.
    const double rate =
        format.frameRate > 0.0 ? format.frameRate : std::numeric_limits<double>::infinity();
    // 37 frames at 25 fps give 1480 ms, so one second. The value saturates at 2147483647 ms, which
    // holds the clock fields at 596:31:23 for longer times.
    const int totalMs = TruncateToInt32(a * 1000.0 / rate);
    const int totalSeconds = totalMs / 1000;
    const int totalMinutes = totalSeconds / 60;
    const int hours = totalMinutes / 60;
    const int minutes = totalMinutes - hours * 60;
    const int seconds = totalSeconds - totalMinutes * 60;
    int fraction;
    // Frames left after the whole seconds: 37 - trunc(37 / 25) * 25 = 12.
    if (format.mode == 2)
        fraction = std::isinf(rate) ? 0 : TruncateToInt32(a - std::trunc(a / rate) * rate);
    else
        fraction = totalMs - totalSeconds * 1000;
    const bool two = TwoDigitFraction(format);
    if (hours > 0 || forceHours)
        std::snprintf(text, sizeof text, two ? "%s%.2d:%.2d:%.2d.%.2d" : "%s%.2d:%.2d:%.2d.%.3d",
                      sign, hours, minutes, seconds, fraction);
    else
        std::snprintf(text, sizeof text, two ? "%s%.2d:%.2d.%.2d" : "%s%.2d:%.2d.%.3d", sign,
                      minutes, seconds, fraction);
    return text;
}

int TimeCodeMsToFrames(double frameRate, double milliseconds) {
    // Counts thousandths of a frame: 1501 ms at 30 fps is 45030, so 45 frames and a remainder,
    // rounded up to 46. The small addend lifts products that land just short of a whole number.
    const double scaled = std::fabs(milliseconds) * frameRate + 1e-8;
    std::int64_t t = 0;
    // Casting a double beyond the 64-bit range is undefined, hence the cap. NaN fails both
    // comparisons and leaves 0.
    if (scaled >= 9.2e18)
        t = std::numeric_limits<std::int64_t>::max();
    else if (scaled > 0)
        t = static_cast<std::int64_t>(scaled);
    std::int64_t frames = t / 1000 + (t % 1000 != 0 ? 1 : 0);
    if (frames > std::numeric_limits<int>::max())
        frames = std::numeric_limits<int>::max();
    // The cap above also keeps this negation within int.
    return milliseconds < 0 ? -static_cast<int>(frames) : static_cast<int>(frames);
}

std::string FormatTimeCodeMs(const TimeCodeFormat& format, double milliseconds, bool forceHours) {
    return FormatTimeCode(format, TimeCodeMsToFrames(format.frameRate, milliseconds), forceHours);
}

TimeCodeMask GetTimeCodeMask(const TimeCodeFormat& format, bool withSign) {
    if (format.mode <= 0)
        return {};
    // The same test as in FormatTimeCode, so text with forced hours below 100 fills the mask
    // exactly.
    if (TwoDigitFraction(format)) {
        if (withSign)
            return {"s00:00:00.00", "___:__:__.__", "+00:00:00.00"};
        return {"00:00:00.00", "__:__:__.__", "00:00:00.00"};
    }
    if (withSign)
        return {"s00:00:00.000", "___:__:__.___", "+00:00:00.000"};
    return {"00:00:00.000", "__:__:__.___", "00:00:00.000"};
}

} // namespace qc
