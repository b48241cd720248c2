/*
 * Maps command ids to the target that runs them, and decides when a key press belongs to an edit
 * box or may become a shortcut. RouteCommand and HandedOnCommands read the same range table, so a
 * new row there is both routed and registered. The remaining functions are independent helpers for
 * prompt text and marked points. Nothing here keeps state between calls; the tables are constant.
 */
#include "ui/commandbars/CommandRouting.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {
namespace {

// Both ends belong to the range, and a single command has first equal to last.
struct Route {
    UINT first, last;
    CommandTarget target;
};

// In the order the main window's handlers are searched.
constexpr Route kRoutes[] = {
    {ID_ADD_LAYER, ID_INSERT_LAYER, CommandTarget::SceneArrange},
    {ID_LAYOUT_LEFT_ALIGN, ID_PROPERTIES, CommandTarget::SceneArrange},
    {ID_LAYOUT_HCENTER_ALIGN, ID_LAYOUT_VCENTER_ALIGN, CommandTarget::SceneArrange},
    {ID_LAYOUT_ALIGN_MODE, ID_LAYOUT_MAKE_SAME_POS_SIZE, CommandTarget::SceneArrange},
    {ID_LAYOUT_MAKE_SAME_WIDTH, ID_LAYOUT_MAKE_SAME_HEIGHT, CommandTarget::SceneArrange},
    {ID_STANDARD_CUT, ID_STANDARD_CUT, CommandTarget::CanvasCut},
    {ID_STANDARD_COPY, ID_STANDARD_COPY, CommandTarget::CanvasCopy},
    {ID_STANDARD_DELETE, ID_STANDARD_DELETE, CommandTarget::CanvasDelete},
    {ID_STANDARD_CREATESCREENSHOT, ID_STANDARD_CREATESCREENSHOT, CommandTarget::Screenshot},
    {ID_CUTTINGANDSPLITTING, ID_CUTTINGANDSPLITTING, CommandTarget::CanvasCutting},
    {ID_CUTTING, ID_CUTTING, CommandTarget::CutObjects},
    {ID_SPLITTING, ID_SPLITTING, CommandTarget::SplitObjects},
    {ID_CUTTING_START, ID_CUT_OUT_CONTENT, CommandTarget::CutObjects},
    {ID_CONVERTTOSPRITE, ID_CONVERTTOSPRITE, CommandTarget::ConvertToSprite},
    {ID_WITHIN_OBJECTS_RESOLUTION, ID_WITHIN_OBJECTS_RESOLUTION, CommandTarget::ConvertToSprite},
    {ID_CONVERT_TO_MOVEMENT_PATH, ID_CONVERT_TO_MOVEMENT_PATH,
     CommandTarget::ConvertToMovementPath},
    {ID_CROPPING, ID_CROPPING, CommandTarget::CropTools},
    {ID_CANCEL_CROPPING, ID_CANCEL_CROPPING, CommandTarget::CancelCropping},
    {ID_AUTO_CROPPING, ID_AUTO_CROPPING, CommandTarget::AutoCropping},
    {ID_CREATE_MOVEMENT_MAP, ID_CREATE_MOVEMENT_MAP, CommandTarget::CreateMovementMap},
    {ID_CONVERT_TO_CURVE, ID_CONVERT_TO_CURVE, CommandTarget::TimelineConvertToCurve},
    {ID_SUBTITLES2TEXT, ID_SUBTITLES2TEXT, CommandTarget::ConvertToText},
    {ID_TEXT_2SHAPE, ID_TEXT_2TEXT, CommandTarget::ConvertObjects},
    {ID_IMPORT_GOPRO_TELEMETRY, ID_IMPORT_GOPRO_TELEMETRY, CommandTarget::TelemetryImport},
    {ID_MULTICAM_SHOW_WAVEFORM, ID_THUMBNAILS_DURATION, CommandTarget::MulticamPane},
    {ID_PROJECT_BUILDPROJECT, ID_PROJECT_BUILDPROJECT, CommandTarget::ExportProject},
    {ID_INFORMATION_CONVERT, ID_INFORMATION_CONVERT, CommandTarget::ConverterExport},
    {ID_SETMARKERS, ID_SETMARKERS, CommandTarget::ConverterMarkers},
    {ID_EXPORT_TO_AVI, ID_EXPORT_TO_MTS, CommandTarget::ConverterFormat},
    {ID_EXPORT_FOR_PC, ID_EXPORT_FOR_ANDROID, CommandTarget::ConverterDevice},
    {ID_TRAY_EXIT, ID_TRAY_EXIT, CommandTarget::Close},
    {ID_APP_SETTINGS, ID_APP_SETTINGS, CommandTarget::Options},
    {ID_MULTICAM_SPLIT_VIDEOAUDIO, ID_MULTICAM_SPLIT_AUDIO, CommandTarget::MulticamMode},
    {ID_MULTICAM_ANGLE_FIRST, ID_MULTICAM_ANGLE_LAST, CommandTarget::MulticamAngle},
};

// Taken by the main window without a target: the "More tools" drop-down's own id, and commands
// of the object and layer menus that the windows showing those menus run.
constexpr UINT kTakenHere[] = {ID_MORETOOLS, ID_PASTE_TO_POSITION, ID_FIXED_HEIGHT,
                               ID_SET_TIMELINE_COLOR};

// The Windows keyboard messages, from WM_KEYDOWN to WM_UNICHAR, both included.
constexpr UINT kKeyFirst = 0x0100, kKeyLast = 0x0109;

} // namespace

// The first matching row wins, so where ranges overlap their order decides. ID_TRAY_EXIT does get
// a target here, although HandedOnCommands leaves it out.
CommandTarget RouteCommand(UINT id) {
    for (const Route& r : kRoutes)
        if (id >= r.first && id <= r.last)
            return r.target;
    return CommandTarget::None;
}

// Builds one main-window row per id, whose action calls forward with that id. Each row holds its
// own copy of forward, so the registry may outlive the argument, but whatever forward refers to
// must live as long as the rows.
CommandRegistry HandedOnCommands(const std::function<void(UINT)>& forward) {
    constexpr unsigned main = unsigned(CommandWindow::Main);
    CommandRegistry rows;
    const auto add = [&](UINT id) {
        // An id covered by two ranges, or by a range and the extra list, gets one row.
        if (!rows.Find(id, CommandWindow::Main))
            rows.Add({id, 0, 0, main, {}, [forward, id] { forward(id); }});
    };
    for (const Route& r : kRoutes)
        for (UINT id = r.first; id <= r.last; ++id)
            if (id != ID_TRAY_EXIT) // the tray's own handler closes the program
                add(id);
    for (UINT id : kTakenHere)
        add(id);
    return rows;
}

bool IsFunctionScanCode(unsigned scanCode) {
    return (scanCode >= 59 && scanCode <= 68) || (scanCode >= 84 && scanCode <= 113) ||
           (scanCode >= 133 && scanCode <= 140);
}

// True keeps a space, digit or letter key from being taken as a shortcut while a bar's edit box
// has the focus.
bool KeyStaysInEditBox(UINT msg, WPARAM key, LPARAM lParam, bool focusIsBarEdit) {
    if (msg < kKeyFirst || msg > kKeyLast || !focusIsBarEdit)
        return false;
    const bool character = key == 32 || (key >= 48 && key <= 57) || (key >= 65 && key <= 90) ||
                           (key >= 97 && key <= 122);
    // Virtual keys and character codes share numbers: F1 is virtual key 112, which is also 'p',
    // and passes the letter test. Its scan code, bits 16 to 23 of lParam, is 59 and rules it out.
    return character && !IsFunctionScanCode(unsigned((lParam >> 16) & 0xFF));
}

bool MayTranslateShortcut(bool hasBars, bool pageAndTimeline, bool pageVisible, bool scenePlays,
                          bool textEditing) {
    // Text editing blocks shortcuts only while the scene is not playing; the other three
    // conditions must hold either way.
    return hasBars && pageAndTimeline && pageVisible && (scenePlays || !textEditing);
}

// Keeps the text before the first line break, or all of it when there is none.
std::string PromptPart(const std::string& text) {
    std::string out = text.substr(0, text.find('\n'));
    // At most 255 characters: counted in UTF-8 code points, so that no character is cut.
    size_t chars = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80)
            continue; // a continuation byte
        if (++chars > 255) {
            // Here i is the first byte of character 256, so exactly 255 whole characters stay.
            // With 300 two-byte characters, i is 510.
            out.resize(i);
            break;
        }
    }
    return out;
}

// Searches back from the first entry equal to point, that entry included, so a marked point
// returns itself. With only entry 1 marked, asking for entry 3 gives entry 1.
MarkedPoint FindPrecedingMarkedPoint(const std::vector<MarkedPoint>& points,
                                     const MarkedPoint& point) {
    size_t at = points.size();
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i] == point) {
            at = i;
            break;
        }
    // A point not in the list comes back unchanged. An empty list also ends here, so front() below
    // has an element to return.
    if (at == points.size())
        return point;
    // Stops before entry 0, which is the fallback whether it is marked or not.
    for (size_t i = at; i >= 1; --i)
        if (points[i].marked)
            return points[i];
    return points.front();
}

} // namespace qc::ui
