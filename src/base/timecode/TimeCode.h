#pragma once
// Time codes: every position or duration the interface shows goes from a frame count to text
// through FormatTimeCode, driven by a small format record that also chooses the input mask of the
// time-code edits.

#include <memory>
#include <string>

namespace qc {

struct TimeCodeFormat {
    // 0 or less: plain frame number; 1: h:m:s.milliseconds; 2: h:m:s.frames; any other positive
    // value as 1.
    int mode = 1;
    double frameRate = 30.0;
};

// What the formatter reads of a project: its frame rate (the project settings implement it).
class ITimeCodeProject {
public:
    virtual ~ITimeCodeProject() = default;
    virtual double GetProjectFrameRate() const = 0;
};

// The interface time format comes from the application setting "TimeFormat" (0 milliseconds, 1
// frames; default 1). The settings layer installs a reader of its value; without one the default is
// used.
using TimeFormatSettingReader = int (*)();
void SetTimeFormatSettingReader(TimeFormatSettingReader reader);
int GetTimeFormatSetting();

// {TimeFormat + 1, the project's frame rate}, or {1, 30.0} without a project.
TimeCodeFormat GetTimeCodeFormat(const ITimeCodeProject* project);
TimeCodeFormat GetTimeCodeFormat(const std::shared_ptr<ITimeCodeProject>& project);
// {TimeFormat + 1, rate}.
TimeCodeFormat MakeTimeCodeFormatForRate(double rate);
// The given format (or {1, 30.0}) with the project's frame rate when a project is given; the mode
// is kept.
TimeCodeFormat MakeTimeCodeFormat(const ITimeCodeProject* project, const TimeCodeFormat* format);

std::string FormatTimeCode(const TimeCodeFormat& format, int frames, bool forceHours);
// Milliseconds to frames, rounded up away from zero, then FormatTimeCode.
std::string FormatTimeCodeMs(const TimeCodeFormat& format, double milliseconds, bool forceHours);
// The frame count FormatTimeCodeMs formats.
int TimeCodeMsToFrames(double frameRate, double milliseconds);

struct TimeCodeMask {
    std::string mask;        // edit mask ("s" marks the sign position)
    std::string literal;     // placeholder text
    std::string defaultText; // text of an empty edit
};
TimeCodeMask GetTimeCodeMask(const TimeCodeFormat& format, bool withSign);

} // namespace qc
