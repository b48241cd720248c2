#pragma once
// Small helpers many windows share: the object context menu, a bold copy of a window's font, the
// display name of a blend mode and the object behind a row of the objects list.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "platform/gfx/Font.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Menu.h"
#include "ui/commands/CommandRegistry.h"

class CBaseObject;

namespace qc::ui {

// Where the object menu is shown from.
enum ObjectMenuMode : int {
    ObjectMenuCanvas = 0,
    ObjectMenuObjectsPane = 1,
    ObjectMenuTimeline = 2
};

// The first pop-up of menu menuId prepared for the selection: commands that do not apply removed
// (zeros skipped), an empty "Layers" pop-up and the "Convert text to..." pop-up dropped with their
// commands, the video, audio and text effect menus put in at their placeholder, and the "Cursor
// position..." pop-up kept only for the timeline. nullopt when the menu does not load.
std::optional<wk::Menu> BuildObjectContextMenu(int mode, UINT menuId,
                                               const std::vector<UINT>& removedCommands);
// Shows that menu at the screen point (x in the low 32 bits, y in the high 32 bits), owned by
// owner; the main window's command bars (may be null) give its pictures. False when the menu does
// not load.
bool ShowObjectContextMenu(int mode, UINT menuId, std::uint64_t screenPoint, wk::Wnd* owner,
                           const std::vector<UINT>& removedCommands,
                           wk::CommandBars* mainBars = nullptr);

// The same menu for a window from the rows: the resource's commands that a row naming the window
// offers stay, the others are removed as above.
std::optional<wk::Menu> BuildObjectContextMenu(UINT menuId, const CommandRegistry& rows,
                                               CommandWindow window);
bool ShowObjectContextMenu(UINT menuId, std::uint64_t screenPoint, wk::Wnd* owner,
                           const CommandRegistry& rows, CommandWindow window,
                           wk::CommandBars* mainBars = nullptr);
// The command ids of a menu and of its sub-menus, depth first (separators and pop-ups left out).
std::vector<UINT> MenuCommandIds(const wk::Menu& menu);

// Creates boldFont from sourceFont (weight 700) when it holds none yet, then sends it to the
// window (WM_SETFONT, redraw) and returns the message's result; 0 when there is no font.
LRESULT ApplyBoldFont(wk::Wnd* window, std::optional<gfx::Font>& boldFont,
                      const gfx::Font* sourceFont);

// The interface text of a blend mode (0 to 32 the operators, 100 blend, 101 mask, 102 the layer's
// properties); empty for other values.
std::string GetBlendModeName(int blendMode, int invert, int allowInvert, int maskKind);

// The objects of the editor's current container, by object id.
class IObjectsById {
public:
    virtual ~IObjectsById() = default;
    virtual CBaseObject* FindObjectByID(std::int32_t id) const = 0;
};
class IEditorContext {
public:
    virtual ~IEditorContext() = default;
    virtual const IObjectsById* GetCurrentObjects() const = 0; // may be null
};
// A row of a list: its items' values.
class IListRecord {
public:
    virtual ~IListRecord() = default;
    virtual int GetItemCount() const = 0;
    virtual double GetItemValue(int index) const = 0;
};
// The object whose id the record's second item holds (as a number rounded to the nearest
// integer); null for a null context or record, a record of fewer than two items or an id out of
// range.
CBaseObject* FindRecordObject(const IEditorContext* context, const IListRecord* record);

// Sets a window's text only when it differs from what it shows, code unit by code unit (no
// flicker, no change notification for an unchanged text). True when the text was set.
bool SetWindowTextIfChanged(wk::Wnd* window, const std::string& text);
// What a window shows, read into a buffer that keeps 8 characters inside (a longer text goes to
// the heap with exactly its length); empty for no window. No terminator is kept: the library's
// inline room is a whole number of words, so 9 places cannot be had.
boost::container::small_vector<char, 8> ReadWindowText(wk::Wnd* window);
// Copies source into target only when the texts differ (letter case counts, both taken up to
// their first zero); true when it did.
bool AssignTextIfChanged(std::string& target, const std::string& source);

// A printf-style text in a buffer that keeps Room characters inside the object and goes to the
// heap beyond; always terminated. When formatting fails the format text itself is copied.
template <std::size_t Room> using SmallText = boost::container::small_vector<char, Room>;
template <std::size_t Room = 16, class... Args>
SmallText<Room> FormatToSmallString(const char* format, Args... args) {
    SmallText<Room> out;
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length < 0) {
        const std::string_view text(format);
        out.assign(text.begin(), text.end());
        out.push_back('\0');
        return out;
    }
    out.resize(std::size_t(length) + 1);
    std::snprintf(out.data(), out.size(), format, args...);
    return out;
}

// A formatted short text (a slider's value): up to 7 characters stay inside the buffer.
template <class... Args> SmallText<8> FormatWideText(const char* format, Args... args) {
    return FormatToSmallString<8>(format, args...);
}

} // namespace qc::ui
