#include "ui/commandbars/CommandRouting.h"

namespace qc::ui {
namespace {

struct Route {
    UINT first, last;
    CommandTarget target;
};

// In the order the main window's handlers are searched.
constexpr Route kRoutes[] = {
    {22001, 22002, CommandTarget::SceneArrange},
    {22073, 22082, CommandTarget::SceneArrange},
    {22097, 22098, CommandTarget::SceneArrange},
    {22105, 22106, CommandTarget::SceneArrange},
    {22108, 22109, CommandTarget::SceneArrange},
    {22062, 22062, CommandTarget::CanvasCut},
    {22063, 22063, CommandTarget::CanvasCopy},
    {22065, 22065, CommandTarget::CanvasDelete},
    {22069, 22069, CommandTarget::Screenshot},
    {24603, 24603, CommandTarget::CanvasCutting},
    {24604, 24604, CommandTarget::CutObjects},
    {24605, 24605, CommandTarget::SplitObjects},
    {24609, 24611, CommandTarget::CutObjects},
    {24606, 24606, CommandTarget::ConvertToSprite},
    {24612, 24612, CommandTarget::ConvertToSprite},
    {24607, 24607, CommandTarget::ConvertToMovementPath},
    {26226, 26226, CommandTarget::CropTools},
    {35592, 35592, CommandTarget::CancelCropping},
    {35593, 35593, CommandTarget::AutoCropping},
    {35660, 35660, CommandTarget::CreateMovementMap},
    {35694, 35694, CommandTarget::TimelineConvertToCurve},
    {35697, 35697, CommandTarget::ConvertToText},
    {35704, 35707, CommandTarget::ConvertObjects},
    {35759, 35759, CommandTarget::TelemetryImport},
    {35700, 35702, CommandTarget::MulticamPane},
    {22019, 22019, CommandTarget::ExportProject},
    {25036, 25036, CommandTarget::ConverterExport},
    {25045, 25045, CommandTarget::ConverterMarkers},
    {25100, 25127, CommandTarget::ConverterFormat},
    {25150, 25166, CommandTarget::ConverterDevice},
    {34829, 34829, CommandTarget::Close},
    {34773, 34773, CommandTarget::Options},
    {22452, 22454, CommandTarget::MulticamMode},
    {22460, 22480, CommandTarget::MulticamAngle},
};

constexpr UINT kKeyFirst = 0x0100, kKeyLast = 0x0109;

} // namespace

CommandTarget RouteCommand(UINT id) {
    for (const Route& r : kRoutes)
        if (id >= r.first && id <= r.last)
            return r.target;
    return CommandTarget::None;
}

bool IsFunctionScanCode(unsigned scanCode) {
    return (scanCode >= 59 && scanCode <= 68) || (scanCode >= 84 && scanCode <= 113) ||
           (scanCode >= 133 && scanCode <= 140);
}

bool KeyStaysInEditBox(UINT msg, WPARAM key, LPARAM lParam, bool focusIsBarEdit) {
    if (msg < kKeyFirst || msg > kKeyLast || !focusIsBarEdit)
        return false;
    const bool character = key == 32 || (key >= 48 && key <= 57) || (key >= 65 && key <= 90) ||
                           (key >= 97 && key <= 122);
    return character && !IsFunctionScanCode(unsigned((lParam >> 16) & 0xFF));
}

bool MayTranslateShortcut(bool hasBars, bool pageAndTimeline, bool pageVisible, bool scenePlays,
                          bool textEditing) {
    return hasBars && pageAndTimeline && pageVisible && (scenePlays || !textEditing);
}

std::string PromptPart(const std::string& text) {
    std::string out = text.substr(0, text.find('\n'));
    // At most 255 characters: counted in UTF-8 code points, so that no character is cut.
    size_t chars = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80)
            continue; // a continuation byte
        if (++chars > 255) {
            out.resize(i);
            break;
        }
    }
    return out;
}

MarkedPoint FindPrecedingMarkedPoint(const std::vector<MarkedPoint>& points,
                                     const MarkedPoint& point) {
    size_t at = points.size();
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i] == point) {
            at = i;
            break;
        }
    if (at == points.size())
        return point;
    for (size_t i = at; i >= 1; --i)
        if (points[i].marked)
            return points[i];
    return points.front();
}

} // namespace qc::ui
