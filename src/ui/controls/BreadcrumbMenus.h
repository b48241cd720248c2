#pragma once
// The drop-downs of the output-path bar as lists of entries, free of windows: a segment's
// sub-folders (for "This PC" the places, recent folders, drives and hidden segments), the split
// button's menu and the name list under the name box. Each entry that stands for a path or a name
// keeps its text in the menu's text list and its position in its 64-bit tag:
//   bits 0-3 kind, bits 4-11 sub-kind (segment index, 0xFF for names, the fixed entry's number),
//   bits 12 and up the text's position as a signed 32-bit value (-1 for fixed entries).

#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls/BreadcrumbPaths.h"

namespace qc::ui {

enum BreadcrumbEntryKind : int {
    kEntryDrive = 1,
    kEntryFolder = 2,
    kEntryName = 3,
    kEntryFixed = 4,
    kEntryPlace = 7,
    kEntryRecentFolder = 8,
};
constexpr int kFixedShowInFolder = 0, kFixedEditFullPath = 1;
// The command every entry carries.
constexpr unsigned kBreadcrumbMenuCommand = 55000;
// The most sub-folders a segment lists (a disabled "..." entry tells there are more), and the
// most entries of the name list.
constexpr std::size_t kMaxFolderEntries = 1000;
constexpr std::size_t kMaxNameEntries = 20;

std::int64_t MakeEntryTag(int kind, int subKind, int position);
struct EntryTag {
    int kind = 0, subKind = 0, position = -1;
};
EntryTag ReadEntryTag(std::int64_t tag);

struct BreadcrumbEntry {
    enum class Type { Button, Label, SubMenu };
    Type type = Type::Button;
    std::string caption;
    std::int64_t tag = -1;
    bool beginGroup = false;
    bool enabled = true;
    std::string icon; // freedesktop icon name (empty: none)
    std::vector<BreadcrumbEntry> children;
};

struct BreadcrumbMenu {
    std::vector<BreadcrumbEntry> entries;
    std::vector<std::string> texts; // the path or name behind each entry, by position
    // Adds an entry whose text goes into the text list.
    BreadcrumbEntry& AddText(std::vector<BreadcrumbEntry>& into, const std::string& caption,
                             const std::string& text, int kind, int subKind,
                             const std::string& icon, bool beginGroup = false);
    // A disabled label (a section title or "No items to show").
    static BreadcrumbEntry& AddLabel(std::vector<BreadcrumbEntry>& into, const std::string& caption,
                                     bool beginGroup);
    // Every entry, depth first (tests and the automation listing).
    std::vector<const BreadcrumbEntry*> Flatten() const;
};

// The texts the menus show (the language's, with these defaults).
struct BreadcrumbMenuTexts {
    std::string noItems = "No items to show";
    std::string recentFolders = "Recent folders";
    std::string recentNames = "Recent file names";
    std::string hiddenSegments = "Hidden path segments";
    std::string showInFolder = "Show in folder";
    std::string editFullPath = "Edit full path";
    std::string more = "...";
};

// What a segment drop-down lists.
struct SegmentMenuInput {
    std::vector<BreadcrumbSegment> segments;
    std::vector<bool> hidden; // per segment
    int index = 0;
    bool compact = false;
    std::vector<std::string> recentFolders;
    std::vector<std::string> recentNames; // shown in the last segment's drop-down when asked
    bool recentNamesInLastSegment = false;
    std::string extension;
    std::vector<KnownPlace> extraPlaces;
};
BreadcrumbMenu BuildSegmentMenu(const SegmentMenuInput& in, IFolderView& view,
                                const BreadcrumbMenuTexts& texts);
BreadcrumbMenu BuildButtonMenu(bool nameEditable, const std::vector<std::string>& recentNames,
                               const std::string& extension, const BreadcrumbMenuTexts& texts);
// The names of the folder that contain the typed text (any case): files with the extension (any
// case) in file mode, folders in folder mode.
std::vector<std::string> ListFolderItems(const std::string& folder, bool folderMode,
                                         const std::string& extension, const std::string& typed,
                                         IFolderView& view, std::size_t limit);
BreadcrumbMenu BuildNameList(const std::string& folder, bool folderMode,
                             const std::string& extension, const std::string& typed,
                             IFolderView& view, const BreadcrumbMenuTexts& texts);

// The freedesktop icon of a file name by its extension (shared-mime-info's globs2, by name, never
// by content), "text-x-generic" when none is known.
std::string MimeIconForName(const std::string& name);
// Reads a globs2 text (weight:type:pattern lines) into the icon of "*.ext" patterns; for tests.
void SetMimeGlobs(const std::string& globs2Text);

} // namespace qc::ui
