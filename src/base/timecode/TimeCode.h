#pragma once
// Time codes: every position or duration the interface shows goes from a frame count to text
// through FormatTimeCode, driven by a small format record that also chooses the input mask of the
// time-code edits.

#include <cstdint>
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

namespace qc {

// Milliseconds of a time text typed in the format's mask: a frame count in display mode 0 (or
// below), else hours:minutes:seconds with milliseconds (mode 1) or frames (mode 2) after a point.
// "_" reads as 0; with withSign blanks read as 0 too and a leading "+" or "-" gives the sign.
// Fields that are not numbers read as 0; only ASCII digits count.
double ParseTimeString(const TimeCodeFormat& format, const std::string& text, bool withSign);

// The key flag of mouse messages that makes a time step coarser (Ctrl).
constexpr unsigned kTimeStepCoarse = 8;

// One step of a time text by a wheel delta (120 per notch). Plain numbers (mode 0 or below) move
// by whole notches, or with the coarse flag by the frame rate per notch. Time codes move by the
// field the caret stands in (the high 16 bits of the selection: its end): frames or milliseconds,
// seconds, minutes or hours; the coarse flag moves one field up. The result is clamped to
// [minimum, maximum] (in frames) and written with the hours always shown.
std::string StepTimeCodeText(const std::string& text, unsigned flags, int delta,
                             std::uint32_t selection, const TimeCodeFormat& format, int minimum,
                             int maximum);

// A stepped text of an edit that shows its sign: "+" before a non-empty text that has no "-".
std::string WithPlusSign(const std::string& text);

} // namespace qc
