// The counter object: its settings, the count at a frame and its time parts, the pattern
// formatter, the frame rendering through the text object, the millisecond and frame settings
// kept in step, and the stored section with the older offset in frames.

#include "objects/text/CounterObject.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "base/langstrings/LanguageManager.h"
#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterDuration.h"
#include "model/params/ParameterSimple.h"
#include "model/params/ParameterText.h"
#include "objects/text/TextObjectCommon.h"
#include "platform/win/Text.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// Turns an object's local frame into counter text and feeds that text to the rich text base class
// for drawing. CounterTextAt reads the settings, gets a signed frame count from CounterValueAt,
// splits its magnitude into time parts and runs the sign plus pattern through the formatter.
// PreparePreOwnBufferedImage calls it for each prepared frame and replaces the text only when it
// differs from the last one. Delays and offset are computed from milliseconds; the frame rows
// mirror them for the property grid, and SyncFrameParameters and OnPropertyChanged keep the pairs
// in step. Load converts an older frame-only offset into milliseconds.
const FMTID FMTID_CounterObject{
    0x91D0C2E2, 0x2184, 0x4E14, {0x84, 0x9C, 0x94, 0xC3, 0x16, 0x36, 0x97, 0x98}};

namespace counter {

namespace {

// Both limits are exact in a double, so a clamped value converts to a 32-bit integer without
// overflow. The offset row in kRows declares the same range.
constexpr double kMsLimitLow = -2147483648.0;
constexpr double kMsLimitHigh = 2147483647.0;

// A missing project yields a rate of 0, which fails here. The callers then return 0 instead of
// dividing by zero or by NaN.
bool ValidRate(double fps) {
    return std::isfinite(fps) && fps > 0;
}

// NaN is tested first because std::clamp would hand it back unchanged: comparisons with NaN are
// false. Infinities need no test of their own, since the clamp brings them to a limit.
double ClampMs(double ms) {
    if (std::isnan(ms))
        return 0;
    return std::clamp(ms, kMsLimitLow, kMsLimitHigh);
}

// Truncates toward zero into the int range.
std::int32_t ToIntClamped(double v) {
    if (std::isnan(v))
        return 0;
    // Truncation comes before the range checks, and the checks before the cast, because converting
    // an out-of-range double to an integer is undefined. For example 1.5 gives 1, -1.5 gives -1
    // and 1e12 gives INT_MAX.
    v = std::trunc(v);
    if (v <= double(INT_MIN))
        return INT_MIN;
    if (v >= double(INT_MAX))
        return INT_MAX;
    return std::int32_t(v);
}

// An unsigned number zero-padded to at least `width` digits.
std::string Number(std::int64_t value, int width) {
    std::string digits = std::to_string(value);
    // The width is a minimum: 37 at width 9 becomes 000000037, while 1480 at width 2 keeps its
    // four digits. The sign never comes through here, because the time parts hold magnitudes.
    if (int(digits.size()) < width)
        digits.insert(0, size_t(width - int(digits.size())), '0');
    return digits;
}

// The value of a part letter; false for a letter that is no part.
bool PartOf(char letter, const TimeParts& p, std::int64_t* out) {
    // Capitals give the running total and small letters the remainder inside the next larger unit.
    // For 90000 seconds, H gives 25 and h gives 1. Days have no larger unit, so D and d are the
    // same.
    switch (letter) {
    case 'D':
    case 'd':
        *out = p.days;
        return true;
    case 'H':
        *out = p.totalHours;
        return true;
    case 'M':
        *out = p.totalMinutes;
        return true;
    case 'S':
        *out = p.totalSeconds;
        return true;
    case 'N':
        *out = p.totalMs;
        return true;
    case 'F':
        *out = p.totalFrames;
        return true;
    case 'h':
        *out = p.hourOfDay;
        return true;
    case 'm':
        *out = p.minuteOfHour;
        return true;
    case 's':
        *out = p.secondOfMinute;
        return true;
    case 'n':
        *out = p.msOfSecond;
        return true;
    case 'f':
        *out = p.frameOfSecond;
        return true;
    default:
        // The output value is left untouched here, so the caller must look at the result before
        // using it.
        return false;
    }
}

// Zero is excluded on purpose of the syntax: in "%0S" the 0 is then read as the letter, is no
// part, and the text comes out as written.
bool IsWidthDigit(char c) {
    return c >= '1' && c <= '9';
}

} // namespace

// The rate is checked before FramesUp is called, so that function receives a finite positive rate
// and milliseconds within the 32-bit range.
std::int64_t FramesUpClamped(double ms, double fps) {
    if (!ValidRate(fps))
        return 0;
    return textobj::FramesUp(ClampMs(ms), fps);
}

// Rounding the magnitude makes negative offsets mirror positive ones. At 29.97 frames per second,
// 1000 ms is 29.97 frames and gives 30, and -1000 ms gives -30; rounding the signed value upwards
// would give -29.
std::int64_t SignedFramesUp(double ms, double fps) {
    const double clamped = ClampMs(ms);
    const std::int64_t magnitude = FramesUpClamped(std::fabs(clamped), fps);
    return clamped < 0 ? -magnitude : magnitude;
}

// The result is not rounded, so 30 frames at 29.97 give about 1001.001 ms. OnPropertyChanged
// writes such values back as the snapped setting.
double MsFromFrames(std::int64_t frames, double fps) {
    return ValidRate(fps) ? double(frames) * 1000.0 / fps : 0.0;
}

// Works in whole frames: the local frame is moved by the start delay, held within the counted run,
// optionally mirrored, then shifted and scaled. With 250 frames at 25 per second and a finish
// delay of 1000 ms, the run is 225, so frames 225 to 249 all give 225.
std::int32_t CounterValueAt(std::int64_t t, std::int64_t length, const CounterSettings& settings,
                            double fps) {
    const std::int64_t s = FramesUpClamped(settings.startDelayMs, fps);
    const std::int64_t e = FramesUpClamped(settings.finishDelayMs, fps);
    const std::int64_t o = SignedFramesUp(settings.offsetMs, fps);
    std::int64_t elapsed = t > s ? t - s : 0;
    // Delays that together exceed the length would make the run negative; it is held at 0, which
    // freezes the count at the offset.
    const std::int64_t run = std::max<std::int64_t>(length - e - s, 0);
    if (elapsed > run)
        elapsed = run;
    // Mirroring uses the full run, so the first frame shows the run itself and the last one stops
    // short of 0. A 250-frame object gives 250 at frame 0 and 1 at frame 249.
    if (settings.backwards)
        elapsed = run - elapsed;
    // In double and clamped: offsets and speeds come from files.
    const double speed = std::isfinite(settings.speed) ? settings.speed : 0.0;
    // A speed of 10000 is a factor of 1. The offset is added before the multiplication, so the
    // speed scales it too. At speed 5000, frame 3 gives 1.5, which is cut to 1.
    return ToIntClamped(double(o + elapsed) * (speed / 10000.0));
}

// Splits the magnitude only; the sign is added later through SignPrefix. At 25 frames per second a
// value of 37 gives 1480 ms, hence 1 second, 480 ms and frame 12 of that second.
TimeParts ComputeTimeParts(std::int32_t value, double fps) {
    TimeParts p;
    // The value is widened before it is negated, because -INT_MIN does not fit in 32 bits.
    const std::int64_t a = value < 0 ? -std::int64_t(value) : std::int64_t(value);
    if (ValidRate(fps)) {
        const double ms = std::trunc(double(a) * 1000.0 / fps);
        // A very small rate can push the quotient beyond 64 bits, so it is capped at 9.0e18 before
        // the cast. Without a usable rate totalMs keeps its initial 0, and so do the parts derived
        // from it.
        p.totalMs = ms >= 9.0e18 ? std::int64_t(9.0e18) : std::int64_t(ms);
    }
    p.totalSeconds = p.totalMs / 1000;
    p.totalMinutes = p.totalSeconds / 60;
    p.totalHours = p.totalMinutes / 60;
    p.days = p.totalHours / 24;
    p.hourOfDay = p.totalHours % 24;
    p.minuteOfHour = p.totalMinutes % 60;
    p.secondOfMinute = p.totalSeconds % 60;
    p.msOfSecond = p.totalMs % 1000;
    p.totalFrames = a;
    // Subtracts the first frame at or after the start of the current second: for 37 frames at 25
    // per second that is 37 - 25 = 12. The limit of 2147483 seconds keeps seconds times 1000
    // inside the range FramesUpClamped would allow; past it the part is 0.
    p.frameOfSecond = ValidRate(fps) && p.totalSeconds <= std::int64_t(2147483)
                          ? a - textobj::FramesUp(double(p.totalSeconds) * 1000.0, fps)
                          : 0;
    return p;
}

// At most one condition can match, since each needs a different sign of the value. Zero ignores
// showPlus and follows showPlusForZero alone. With showMinus off, a negative count is shown as its
// bare magnitude.
std::string_view SignPrefix(std::int32_t value, bool showMinus, bool showPlus,
                            bool showPlusForZero) {
    if (value < 0 && showMinus)
        return "-";
    if (value > 0 && showPlus)
        return "+";
    if (value == 0 && showPlusForZero)
        return "+";
    return {};
}

// Reads a field as '%', an optional width digit, an optional '!' with a limit digit, then a
// letter. The width pads and the limit cuts from the right, so "%3!2n" with 234 ms gives 23. Text
// outside fields is copied as it is, and an unknown letter comes out behind its '%'.
std::string FormatCounterText(std::string_view pattern, const TimeParts& parts) {
    std::string out;
    out.reserve(128);
    auto append = [&out](std::string_view piece) {
        // The output size never passes the maximum, so this subtraction cannot wrap. A piece that
        // does not fit is cut, and the false result ends the loop once the output is full.
        const size_t room = kMaxCounterTextLength - out.size();
        out.append(piece.substr(0, room));
        return out.size() < kMaxCounterTextLength;
    };
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i++];
        if (c != '%') {
            if (!append(std::string_view(&c, 1)))
                break;
            continue;
        }
        int width = 0, limit = 0;
        // One digit is taken as the width, and '!' is recognised only after it. In "%!S" the '!'
        // therefore becomes the letter and is written back. A '!' without a digit behind it is
        // swallowed and leaves the limit at 0.
        if (i < pattern.size() && IsWidthDigit(pattern[i])) {
            width = pattern[i++] - '0';
            if (i < pattern.size() && pattern[i] == '!') {
                ++i;
                if (i < pattern.size() && IsWidthDigit(pattern[i]))
                    limit = pattern[i++] - '0';
            }
        }
        // The pattern ended inside a field. Only the '%' is written and a width or limit already
        // read is dropped, so "abc%3!2" gives "abc%".
        if (i >= pattern.size()) {
            append("%");
            break;
        }
        const char letter = pattern[i++];
        std::int64_t value = 0;
        std::string item;
        if (letter == '%') {
            item = "%";
        } else if (!PartOf(letter, parts, &value)) {
            item = std::string("%") + letter;
        } else if (limit == 0) {
            item = Number(value, width);
        } else {
            // With a limit, the parts inside a larger unit are first padded to their natural size,
            // whatever width was given, so the cut keeps the leading digits. "%2!1s" at 0 seconds
            // makes 00 and then 0; "%1!2n" at 234 ms gives 23.
            switch (letter) {
            case 'h':
            case 'm':
            case 's':
                item = Number(value, 2);
                break;
            case 'n':
                item = Number(value, 3);
                break;
            default:
                item = Number(value, width);
                break;
            }
        }
        // The cut applies to every kind of item, including a literal '%' and an unknown field, not
        // just to numbers.
        if (limit > 0 && item.size() > size_t(limit))
            item.resize(size_t(limit));
        if (!append(item))
            break;
    }
    return out;
}

} // namespace counter

namespace {

using namespace qc::params;

// No range is set here, so the offset row adds its own, which admits negative values.
constexpr ParamDeclaration Delay(const char* key, const char* caption, const char* textKey) {
    return Milliseconds(key, 0.0).TextKey(textKey, caption).Expanded();
}
// A whole number of frames shown beside its millisecond setting, set only as a constant.
constexpr ParamDeclaration Frames(const char* key, const char* parent) {
    return Keyed(key, 0).Edit(1).Flags(kParamFlagConstantOnly).Under(parent);
}

// Each frame row sits under its millisecond row. The millisecond value is the one the count uses;
// the frame value is for showing and typing. The keys are also what the row constants below look
// up, so renaming one means changing its lookup as well.
constexpr ParamDeclaration kRows[] = {
    Category("CounterSettings").Texts(28300, "Counter object's settings"),
    Delay("StartDelayMs", "Delayed start (ms)", "CounterObject.StartDelayMs"),
    Frames("StartDelay", "StartDelayMs")
        .Range(0, INT_MAX)
        .TextKey("CounterObject.StartDelay", "Delayed start (frame)"),
    Delay("FinishDelayMs", "Early finish (ms)", "CounterObject.FinishDelayMs"),
    Frames("FinishDelay", "FinishDelayMs")
        .Range(0, INT_MAX)
        .TextKey("CounterObject.FinishDelay", "Early finish (frame)"),
    Delay("FrameOffsetMs", "Counter offset (ms)", "CounterObject.CounterOffsetMs")
        .Range(-2147483648.0, 2147483647.0),
    Frames("FrameOffset", "FrameOffsetMs")
        .Range(INT_MIN, INT_MAX)
        .Texts(28304, "Counter offset (frame)"),
    Switch("PlayingBackwards", false).Texts(28302, "Playing backwards"),
    Keyed("SpeedValue", 10000)
        .Texts(28303, "Speed value")
        .Range(1, 1000000)
        .Divider(100)
        .Edit(1)
        .Flags(kParamFlagConstantOnly),
    TextValue("FormatPattern", counter::kDefaultPattern).Texts(28305, "Pattern"),
    Category("ShowSign", false).Texts(28307, "Show sign").Under("CounterSettings"),
    Switch("ShowMinus", true).Texts(28308, "Show minus").Under("ShowSign"),
    Switch("ShowPlus", false).Texts(28309, "Show plus").Under("ShowSign"),
    Switch("ShowPlusForZero", false).Texts(28310, "Show plus for zero").Under("ShowSign"),
};

// Named references into kRows, so that the methods address a parameter by its declaration and not
// by a repeated key.
constexpr const ParamDeclaration& kFrameOffsetMs = RowOf(kRows, "FrameOffsetMs");
constexpr const ParamDeclaration& kFrameOffset = RowOf(kRows, "FrameOffset");
constexpr const ParamDeclaration& kBackwards = RowOf(kRows, "PlayingBackwards");
constexpr const ParamDeclaration& kSpeed = RowOf(kRows, "SpeedValue");
constexpr const ParamDeclaration& kPattern = RowOf(kRows, "FormatPattern");
constexpr const ParamDeclaration& kShowMinus = RowOf(kRows, "ShowMinus");
constexpr const ParamDeclaration& kShowPlus = RowOf(kRows, "ShowPlus");
constexpr const ParamDeclaration& kShowPlusForZero = RowOf(kRows, "ShowPlusForZero");
// The two delays, then the offset.
constexpr const ParamDeclaration* kMsRows[3] = {&RowOf(kRows, "StartDelayMs"),
                                                &RowOf(kRows, "FinishDelayMs"), &kFrameOffsetMs};
// Runs parallel to kMsRows: the same index must mean the same setting in both arrays, because the
// loops below pair them by index. Index 2 must stay the offset, since FramesOfSetting treats it as
// signed.
constexpr const ParamDeclaration* kFrameRows[3] = {&RowOf(kRows, "StartDelay"),
                                                   &RowOf(kRows, "FinishDelay"), &kFrameOffset};

// The frames of setting i (the two delays, then the offset): delays count up and are never
// negative, the offset keeps its sign.
int FramesOfSetting(int i, double ms, double fps) {
    // A delay of -500 ms gives 0 frames, while an offset of -40 ms at 25 frames per second gives
    // -1.
    const std::int64_t frames = i == 2
                                    ? counter::SignedFramesUp(ms, fps)
                                    : std::max<std::int64_t>(counter::FramesUpClamped(ms, fps), 0);
    return int(std::clamp<std::int64_t>(frames, INT_MIN, INT_MAX));
}

} // namespace

const ObjectClass CCounterObject::kClass{.id = kClassCounterText,
                                         .setFlags = 0x40,
                                         .clearFlags = 0,
                                         .name = "CCounterObject",
                                         .kind = {.flags = 0x1,
                                                  .nameString = 28319,
                                                  .name = "Counter",
                                                  .icon = 27,
                                                  .color1 = 0x9FCDBD,
                                                  .order = 14}};

CCounterObject::CCounterObject() {
    m_autoSize = 0;
    CreateCounterParameters();
    InitClass(kClass);
    SetMinimumSize({1, 1});
}

void CCounterObject::CreateCounterParameters() {
    DeclareParameters(kRows);
}

// Answers for its own name and passes other names up, so the object also counts as a
// CAdvTextObject.
bool CCounterObject::IsKindOf(std::string_view className) const {
    return className == "CCounterObject" || CAdvTextObject::IsKindOf(className);
}

// The constructor has already declared the parameter rows on the new object when Copy runs on it.
// The result is a plain pointer from new.
CCounterObject* CCounterObject::Clone(int flags) {
    auto* copy = new CCounterObject();
    copy->Copy(this, flags);
    return copy;
}

void CCounterObject::AssignDefaultName() {
    AssignUniqueName("CCounterObject");
}

// 0.0 means there is no project. The counter functions take that as an invalid rate and return 0,
// and Load then skips its conversion.
double CCounterObject::ProjectFrameRate() const {
    IProject* project = GetProject();
    return project ? project->GetFrameRate() : 0.0;
}

// The cast of a null or differently typed parameter gives null, so a row that is not a duration
// reads as 0 ms.
double CCounterObject::Ms(const qc::params::ParamDeclaration& row) const {
    const CBaseParameter* p = Declared(row);
    if (const auto* duration = dynamic_cast<const CParameterDuration*>(p))
        return duration->GetValue();
    return 0.0;
}

void CCounterObject::SetMs(const qc::params::ParamDeclaration& row, double ms) {
    if (auto* duration = dynamic_cast<CParameterDuration*>(Declared(row)))
        duration->SetKeyValue(0, ms);
}

// Reads the settings afresh on each call and stores nothing. That lets PreparePreOwnBufferedImage
// notice a changed setting by comparing texts, even when the frame is the same.
std::string CCounterObject::CounterTextAt(int localFrame) {
    const double fps = ProjectFrameRate();
    counter::CounterSettings settings;
    settings.startDelayMs = Ms(*kMsRows[0]);
    settings.finishDelayMs = Ms(*kMsRows[1]);
    settings.offsetMs = Ms(kFrameOffsetMs);
    settings.backwards = EvaluateLong(kBackwards) != 0;
    settings.speed = EvaluateLong(kSpeed);
    const std::int32_t value = counter::CounterValueAt(localFrame, GetDuration(), settings, fps);
    std::string pattern;
    if (const CBaseParameter* p = Declared(kPattern))
        p->GetKeyValue(0, &pattern);
    const std::string_view sign =
        counter::SignPrefix(value, EvaluateLong(kShowMinus) != 0, EvaluateLong(kShowPlus) != 0,
                            EvaluateLong(kShowPlusForZero) != 0);
    // The sign goes in front of the pattern as ordinary text. Neither sign is a '%', so the
    // formatter copies it and it counts towards the maximum length.
    return counter::FormatCounterText(std::string(sign) + pattern,
                                      counter::ComputeTimeParts(value, fps));
}

// The object lock is held through the whole preparation, including the base class call, so the
// text and the remembered frame change together.
void CCounterObject::PreparePreOwnBufferedImage() {
    std::lock_guard lock(GetObjectLock());
    // Outside a container there is no cursor time to count from, so the old image and picture are
    // dropped and the remembered text is left alone.
    if (!GetContainer()) {
        GetBufferedImage().Release();
        SetPreparedPicture({});
        return;
    }
    int t = 0;
    GetLocalCursorTime(&t);
    // A new frame redraws; so does a text that a changed setting altered at the same frame.
    std::string text = CounterTextAt(t);
    if (t != m_lastFrame || !m_lastText || text != *m_lastText) {
        m_lastFrame = t;
        // A new frame can give the same text, as during a delayed start. The rich text is then
        // left in place, though the redraw is still requested below.
        if (!m_lastText || text != *m_lastText) {
            ResetText();
            InsertPlainText(qc::text::Utf8ToUtf16(text), false);
            m_lastText = std::move(text);
        }
        // Must be set before the base class call and cleared after it: GetRedrawFlags reports the
        // change only while this flag is on.
        m_textChanged = true;
    }
    CAdvTextObject::PreparePreOwnBufferedImage();
    m_textChanged = false;
    // Counts the passes whose picture flags carry the same bit that GetRedrawFlags adds for a
    // changed text.
    if (GetPictureFlags() & 4)
        ++m_layoutCount;
}

int CCounterObject::GetRedrawFlags() {
    return CAdvTextObject::GetRedrawFlags() | (m_textChanged ? 4 : 0);
}

// --- the millisecond and frame settings ---

void CCounterObject::SyncFrameParameters() {
    // Reads the milliseconds without altering them. At 29.97 frames per second 1000 ms is shown as
    // 30 frames and stays 1000 until OnPropertyChanged snaps it.
    const double fps = ProjectFrameRate();
    for (int i = 0; i < 3; ++i) {
        if (CBaseParameter* p = Declared(*kFrameRows[i]))
            SetConstantValue(p, FramesOfSetting(i, Ms(*kMsRows[i]), fps));
    }
}

// The frame values are set before the base class fills the rows, so the grid is built from
// matching numbers. The preset list is added afterwards because it needs the pattern's grid item,
// and a mere refresh skips it.
void CCounterObject::FillPropertyGrid(const GridRefreshContext& context) {
    SyncFrameParameters();
    CAdvTextObject::FillPropertyGrid(context);
    if (!context.refresh)
        FillPropertyGrid();
}

void CCounterObject::FillPropertyGrid() {
    SyncFrameParameters();
    CBaseParameter* pattern = Declared(kPattern);
    if (!GetContainer() || !pattern || !pattern->GetGridItem())
        return;
    // The order must match counter::kPatternPresets: the position here is the index that
    // OnPropertyChanged later hands to ApplyPatternPreset.
    static const std::pair<int, const char*> labels[6] = {
        {28311, "Show total days, hours, minutes, seconds, milliseconds"},
        {28312, "Show total hours, minutes, seconds, milliseconds"},
        {28313, "Show total minutes, seconds, milliseconds"},
        {28314, "Show total seconds, milliseconds"},
        {28315, "Show total seconds, frames in second"},
        {28316, "Show total frames"}};
    auto& language = qc::base::CLanguageManager::Instance();
    // Emptied first, so that a repeated call does not add the six entries again.
    pattern->ClearItemConstraints();
    for (int i = 0; i < 6; ++i) {
        std::string caption;
        language.TryGetStringById(std::uint32_t(labels[i].first), caption);
        // The English label is used when the language lookup leaves the caption empty.
        pattern->AddParamItemConstraint(caption.empty() ? labels[i].second : caption, i);
    }
    pattern->SetItemFlags(5);
}

// For each pair the millisecond row wins if both are marked as changed. At 29.97 frames per
// second, 1000 ms becomes 30 frames and is written back as about 1001.001 ms; 60 typed frames
// become about 2002.002 ms.
void CCounterObject::OnPropertyChanged() {
    CAdvTextObject::OnPropertyChanged();
    const double fps = ProjectFrameRate();
    for (int i = 0; i < 3; ++i) {
        CBaseParameter* ms = Declared(*kMsRows[i]);
        CBaseParameter* frames = Declared(*kFrameRows[i]);
        if (!ms || !frames)
            continue;
        if (ms->IsChanged()) {
            const int f = FramesOfSetting(i, Ms(*kMsRows[i]), fps);
            // Computed from the frames just found, not from the entered value, so a delay of -500
            // ms is also set to 0.
            SetMs(*kMsRows[i], counter::MsFromFrames(f, fps));
            ms->ShowKeyValue();
            SetConstantValue(frames, f);
            frames->ShowKeyValue();
        } else if (frames->IsChanged()) {
            std::int32_t typed = 0;
            frames->GetKeyValue(0, &typed);
            SetMs(*kMsRows[i], counter::MsFromFrames(typed, fps));
            ms->ShowKeyValue();
        }
    }
    if (CBaseParameter* pattern = Declared(kPattern); pattern && pattern->IsChanged()) {
        const int index = pattern->GetSelectedConstraintIndex();
        if (index >= 0 && index <= 5) {
            ApplyPatternPreset(index);
            pattern->SetParamItemValueText(counter::kPatternPresets[index]);
        }
        // The selection is cleared after use, so a pattern typed later is not overwritten by the
        // preset chosen before. An index outside the presets is cleared too, without touching the
        // pattern.
        if (index != -1)
            pattern->SetParamItemConstraintIndex(-1);
    }
}

void CCounterObject::ApplyPatternPreset(int index) {
    if (index < 0 || index > 5)
        return;
    if (CBaseParameter* p = Declared(kPattern))
        p->SetKeyValue(0, std::string(counter::kPatternPresets[index]));
}

// --- storage ---

bool CCounterObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionResult = true;
    {
        // The section lives in its own block, so it is closed before the base class writes to the
        // same writer. "v2" set to 1 tells Load that the millisecond offset is valid; the settings
        // themselves are stored by the base class.
        auto section = writer.CreateProperties(FMTID_CounterObject);
        if (section.GetResult())
            section.WriteInt("v2", 1);
        sectionResult = section.GetResult();
    }
    // The base class saves even when the section failed, and the two results are combined only at
    // the end.
    const bool result = CAdvTextObject::Save(writer, context);
    return result && sectionResult;
}

bool CCounterObject::Load(CStorageReader& storage, CLoadContext* context) {
    // The base class goes first because it restores the parameters, and the conversion below needs
    // the stored FrameOffset.
    CAdvTextObject::Load(storage, context);
    auto section = storage.OpenProperties(FMTID_CounterObject);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t v2 = 0;
    // A nonzero "v2" means the milliseconds were stored and must not be replaced. A missing value
    // leaves v2 at 0 and is handled as the older form.
    if (section.ReadInt("v2", &v2) && v2 != 0)
        return true;
    // Written before the millisecond settings: the offset was kept in frames only.
    const double fps = ProjectFrameRate();
    // Without a usable rate MsFromFrames would return 0 and wipe the offset, so the loaded value
    // is kept.
    if (fps <= 0 || !std::isfinite(fps))
        return true;
    std::int32_t frames = 0;
    if (CBaseParameter* p = Declared(kFrameOffset))
        p->GetKeyValue(0, &frames);
    // Only the offset is converted: 50 frames at 25 per second become 2000 ms.
    SetMs(kFrameOffsetMs, counter::MsFromFrames(frames, fps));
    return true;
}
