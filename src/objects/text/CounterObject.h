#pragma once
// CCounterObject (class id 38): a text object whose text is computed at every frame. It counts
// the object's frames from an optional delayed start to an optional early finish, forwards or
// backwards, scaled by a speed and shifted by an offset, and writes the count through a pattern
// such as "%2H:%2m:%2s.%3n" into the rich text, so the text object's styles apply to the digits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "objects/text/AdvTextObject.h"

extern const FMTID FMTID_CounterObject; // {91D0C2E2-2184-4E14-849C-94C316369798}

namespace counter {

// The longest text the pattern formatter produces; the rest of a longer output is dropped.
inline constexpr std::size_t kMaxCounterTextLength = 4096;
// The default pattern and the six presets of the "Pattern" row.
inline constexpr const char* kDefaultPattern = "%2H:%2m:%2s.%3n";
inline constexpr const char* kPatternPresets[6] = {
    "%2D:%2h:%2m:%2s.%3n", "%2H:%2m:%2s.%3n", "%2M:%2s.%3n", "%S.%3n", "%S.%2f", "%F"};

// The settings one frame's count is computed from (milliseconds, ten-thousandths for the speed).
struct CounterSettings {
    double startDelayMs = 0;
    double finishDelayMs = 0;
    double offsetMs = 0;
    bool backwards = false;
    double speed = 10000;
};

// The time parts of a count of frames; every part is of the count's magnitude.
struct TimeParts {
    std::int64_t totalMs = 0, totalSeconds = 0, totalMinutes = 0, totalHours = 0, days = 0;
    std::int64_t hourOfDay = 0, minuteOfHour = 0, secondOfMinute = 0, msOfSecond = 0;
    std::int64_t totalFrames = 0, frameOfSecond = 0;
};

// Frames from milliseconds counted upwards; the milliseconds are limited to the 32-bit range
// and a rate that is not a positive number gives 0.
std::int64_t FramesUpClamped(double ms, double fps);
// The same for a signed offset: the magnitude counted upwards, the sign kept.
std::int64_t SignedFramesUp(double ms, double fps);
// Milliseconds from frames (0 for a rate that is not a positive number).
double MsFromFrames(std::int64_t frames, double fps);

// The counted value in frames at local frame t of an object lasting `length` frames.
std::int32_t CounterValueAt(std::int64_t t, std::int64_t length, const CounterSettings& settings,
                            double fps);
TimeParts ComputeTimeParts(std::int32_t value, double fps);
// The sign put in front of the pattern ("-", "+" or nothing).
std::string_view SignPrefix(std::int32_t value, bool showMinus, bool showPlus,
                            bool showPlusForZero);
// Writes the time parts through the pattern; the output holds at most kMaxCounterTextLength
// characters.
std::string FormatCounterText(std::string_view pattern, const TimeParts& parts);

} // namespace counter

class CCounterObject : public CAdvTextObject {
public:
    static const ObjectClass kClass;
    CCounterObject();

    const char* GetRuntimeClassName() const override { return "CCounterObject"; }
    bool IsKindOf(std::string_view className) const override;
    CCounterObject* Clone(int flags) override;
    void AssignDefaultName() override;

    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;

    void PreparePreOwnBufferedImage() override;

    // The text the counter shows at a local frame.
    std::string CounterTextAt(int localFrame);
    // The frame parameters set from their millisecond parameters (done before the grid is
    // built).
    void SyncFrameParameters();
    // Sets the frame rows from the milliseconds, then offers the pattern presets in the
    // "Pattern" row (an editable drop-down list) once the rows exist.
    void FillPropertyGrid();
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // The text object's handling, then the changed millisecond, frame and pattern settings:
    // milliseconds snap to whole frames and the frame rows follow them; typed frames set the
    // milliseconds; a chosen preset becomes the pattern.
    void OnPropertyChanged() override;
    using CAdvTextObject::OnPropertyChanged;
    // Picks a preset of the "Pattern" row (0 to 5); another index changes nothing.
    void ApplyPatternPreset(int index);

    // The number of frames the counter laid out and drew (the same frame twice draws once).
    int GetLayoutCount() const { return m_layoutCount; }

    int GetRedrawFlags() override;

private:
    void CreateCounterParameters();
    double ProjectFrameRate() const;
    double Ms(const qc::params::ParamDeclaration& row) const;
    void SetMs(const qc::params::ParamDeclaration& row, double ms);

    std::int64_t m_lastFrame = INT64_MIN;
    std::optional<std::string> m_lastText;
    bool m_textChanged = false;
    int m_layoutCount = 0;
};
