#pragma once
// What the windows' dialogs share: their built-in English templates (registered once, by id, so a
// translated template registered for the interface language replaces them) and small helpers.

#include <functional>
#include <string>
#include <vector>

#include "base/timecode/TimeCode.h"
#include "platform/window/core/Dialog.h"

namespace qc::ui::dlg {

// Template items in dialog units.
wk::DialogItem Label(UINT id, const std::string& text, RECT r, DWORD style = 0);
wk::DialogItem Button(UINT id, const std::string& text, RECT r, DWORD style = 0);
wk::DialogItem Check(UINT id, const std::string& text, RECT r, DWORD style = 0);
// The first radio button of a group carries WS_GROUP.
wk::DialogItem Radio(UINT id, const std::string& text, RECT r, bool first);
wk::DialogItem Group(UINT id, const std::string& text, RECT r);
wk::DialogItem EditBox(UINT id, RECT r, DWORD style = 0);
wk::DialogItem Item(UINT id, const char* className, RECT r, DWORD style = 0);

// Sets a flag for the life of a handler, so the controls' own notifications do not re-enter.
struct Busy {
    explicit Busy(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~Busy() { m_Flag = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    bool& m_Flag;
};

// Registers the template made by `make` under its id the first time it is asked for.
void EnsureTemplate(UINT id, const std::function<wk::DialogTemplate()>& make);

// The interface text of a language key (its default when the language has none).
std::string Key(const std::string& key, const char* fallback = nullptr);
// A string-table text of the interface language.
std::string Str(UINT id, const char* fallback = nullptr);

// Values of an automation answer, a flat JSON object: the number after "key": (false when absent
// or not finite), the string after "key": (escapes \n and \t, any other escaped character as
// itself; false when absent or not a string), and the strings of an array member ("files": ["a",
// "b"]; escapes \" and \\).
bool JsonNumber(const std::string& json, const char* key, double& out);
bool JsonString(const std::string& json, const char* key, std::string& out);
std::vector<std::string> JsonStrings(const std::string& json, const std::string& key);
// The numbers of an array member, nested arrays flattened ("crop": [1, 2, 3, 4], "stops":
// [[0, 255], [10000, 16711680]]); reading stops at the first item that is not a number.
std::vector<double> JsonNumbers(const std::string& json, const std::string& key);

// A time code with its sign place filled ("+" or "-"), for the edits that take a sign.
std::string SignedTimeCode(const TimeCodeFormat& format, int frames);

// The first pop-up of a menu resource shown at a point (the cursor when null), with one item
// checked (0: none); the chosen command, or 0.
UINT PopupMenuResource(UINT menuId, wk::Wnd* owner, const POINT* at = nullptr, UINT checked = 0);
// The same under a dialog's control.
UINT PopupMenuUnder(UINT menuId, wk::Dialog& owner, UINT controlId);

// Centres a dialog on its owner, or on the main window when it has none.
void CenterOnOwner(wk::Dialog& d);
// The placement stored under the key, kept inside the work area of the screen it names (at least
// minSize big); false (nothing moved) when none is stored.
bool RestorePlacement(wk::Dialog& d, const std::string& key, SIZE minSize = {});
// The window's rectangle stored under the key.
void SavePlacement(wk::Dialog& d, const std::string& key);

// The window-layer check state of a dialog button as a bool.
bool IsChecked(const wk::Dialog& d, UINT id);
void SetChecked(wk::Dialog& d, UINT id, bool on);
void Enable(wk::Dialog& d, UINT id, bool on);
void Show(wk::Dialog& d, UINT id, bool on);

} // namespace qc::ui::dlg
