#pragma once
// Small routines shared by the effects and the editor around the parameter model: the "Processing
// mode" parameter of effects that can draw with OpenGL and the choice of the path actually taken,
// the reader of typed time texts, two media-information formatters and the direction cursors.

#include <cstdint>
#include <string>

#include "base/timecode/TimeCode.h"

class CBaseParameter;
class CParameterEnum;

// Processing modes: the values of the "EffectHWModes" enumeration.
enum : std::int32_t {
    kProcessingAuto = 0, // follow the application setting "UseHWProcessing"
    kProcessingCPU = 1,
    kProcessingOpenGL = 2,
};

// The application's OpenGL device as the model sees it. The settings layer, which owns the device,
// installs an implementation; without one nothing runs on OpenGL.
class IAppOpenGLAccess {
public:
    virtual ~IAppOpenGLAccess() = default;
    // Whether the application's OpenGL device runs now.
    virtual bool IsOpenGLRunning() const = 0;
    // The first demand for OpenGL: starts the device unless an earlier start recorded a status or
    // the registry guard "InitOpenGL" shows a start that never finished. Whether it runs
    // afterwards.
    virtual bool StartOpenGLOnRequest() = 0;
};
void SetAppOpenGLAccess(IAppOpenGLAccess* access);
IAppOpenGLAccess* GetAppOpenGLAccess();

// Creates the enumeration "EffectHWModes" (caption "Processing mode", texts of the language key
// "EffectHWModes.Name", behaviour flags 32, display level 2) under parent with the value index and
// the three modes as items, and stores it in *out. Returns whether the OpenGL device runs.
bool AddProcessingModeParameter(CBaseParameter* parent, CParameterEnum** out, int index);

// The path a mode takes: 1 (CPU) or 2 (OpenGL). Mode 2 starts the device on first demand; a
// device that does not run, or mode 0 while "UseHWProcessing" is off, gives the CPU.
std::int32_t ResolveProcessingMode(std::int32_t mode);

// The reader of typed time texts lives beside the time codes.
using qc::ParseTimeString;

// "a:b", or "-" when a or b is 0 or (a, b) is the reference pair.
std::string FormatRatioText(int a, int b, int refA, int refB);
// "<kilobits> kbps" (the unit is string 20035), or "-" for a rate that is not positive.
std::string FormatBitrateText(std::int64_t bitsPerSecond);

// Members of the program-wide cursor set, by their number in the set: the four system sizing
// cursors and the first of the eight directional cursors (resources 310 to 317 in order).
enum : int {
    kCursorNone = 0,
    kCursorSizeNWSE = 7,
    kCursorSizeNESW = 8,
    kCursorSizeWE = 9,
    kCursorSizeNS = 10,
    kCursorDirectionalFirst = 21,
};
// The cursor for a direction given in degrees clockwise from up: the 45-degree sector around 0,
// 45, ..., 315 (a boundary belongs to the sector before it). Without distinct, opposite sectors
// share a double arrow; with it each sector has its own directional cursor. kCursorNone outside
// [0, 360].
int GetDirectionCursor(bool distinct, double angle);
