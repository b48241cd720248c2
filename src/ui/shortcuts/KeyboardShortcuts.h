#pragma once
// Keyboard-shortcut schemes. The shortcuts of all windows live in one XML file of named groups,
// one group per window; a group the file lacks falls back to the window's built-in accelerator
// table and, for some tables, built-in two-stroke shortcuts.
//
// The file is the user's <AppDataPath>/Shortcuts/<UsedShortcuts or "Default.xml">, or when that
// does not exist the program's <install>/Shortcuts/<UsedShortcuts or "Default.dxml">.

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/window/core/Shortcuts.h"

namespace qc::ui {

struct ShortcutGroup {
    const char* name;
    unsigned tableId; // the built-in accelerator table
};
// Every group, in ascending table number.
const std::vector<ShortcutGroup>& ShortcutGroups();

// The folder holding the program's shipped schemes' "Shortcuts" folder (empty: the install
// folder of the program).
void SetShortcutsProgramFolder(std::string folder);
// The program's "Shortcuts/" folder (ends in "/").
std::string GetShortcutsProgramFolder();
// The scheme file in use: the user's when it exists, else the program's.
std::string GetShortcutsFilePath();

// Fills a window's manager (null: nothing happens) from the scheme file or the built-in table.
void LoadKeyboardShortcuts(wk::ShortcutManager* manager, unsigned tableId, const char* groupName);
// Fills a manager from a loaded document's root (null or empty: none): the group's "Shortcut"
// entries when the root has the group, else the built-in table and its two-stroke additions.
void ApplyKeyboardShortcuts(wk::ShortcutManager* manager, unsigned tableId,
                            const pugi::xml_node* root, const char* groupName);
// Fills a manager from the built-in accelerator table (the resource ("ACCELERATORS", table id),
// lines "command=key text") and the two-stroke shortcuts of that table. False when the table
// does not exist (the manager is then left with the two-stroke shortcuts only).
bool LoadBuiltInShortcuts(wk::ShortcutManager& manager, unsigned tableId);

// Writes a scheme: every group given (name, table id, its shortcuts), in ascending table number.
struct ShortcutGroupContent {
    std::string name;
    unsigned tableId = 0;
    std::vector<wk::Shortcut> shortcuts;
};
bool SaveKeyboardShortcuts(const std::string& path, std::vector<ShortcutGroupContent> groups);

} // namespace qc::ui
