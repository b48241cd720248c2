#pragma once
// The path rules of the output-path bar, free of windows: how a path splits into folder, name and
// extension, the segments a folder shows, the checks of typed names and full paths, and the view
// of the file system the bar lists folders through (a real one, or a test's).
//
// Paths are POSIX: segment 0 is "This PC" (path "::MYCOMPUTER::"), then "/" for the root, then
// one segment per folder level. A backslash is an ordinary name character; a typed full path is
// absolute when it starts with "/". Names stay portable: the characters < > " | ? * : \ and the
// device names CON, PRN, AUX, NUL, COM1-9 and LPT1-9 are refused in a name.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qc::ui {

inline constexpr const char* kMyComputerPath = "::MYCOMPUTER::";

// path + "/" unless empty or ending in "/".
std::string AddTrailingSlash(const std::string& path);
// Trailing "/" removed; "/" itself stays.
std::string StripTrailingSlashes(const std::string& path);
// Not empty and ending in "/" (the form only, never the disk).
bool IsFolderPath(const std::string& path);
// The last part of text (after its last "/", trailing "/" removed) as name and extension; in
// folder mode, or when the last "." is at position 0 or missing, the extension is empty.
void SplitFileName(const std::string& text, bool folderMode, std::string& name,
                   std::string& extension);
bool IsValidFileName(const std::string& name);

// Why a typed full path is refused, as the language key of its message (none: accepted).
class IFolderView;
std::optional<std::string> ValidateTypedPath(const std::string& text, bool folderOnly,
                                             bool folderWithName, IFolderView& view);
// The typed text as it is applied: white space trimmed, one pair of enclosing double quotes
// removed, several trailing "/" reduced to one.
std::string NormalizeTypedPath(const std::string& text);
// The selection (start, end) of a full path mapped into its name part; none when it reaches
// outside the name and extension.
std::optional<std::pair<int, int>> MapSelectionToName(const std::string& text, int start, int end,
                                                      bool folderMode);

struct BreadcrumbSegment {
    std::string text, path;
};
// "This PC" (with the text given), then "/" and one segment per level of an absolute folder.
std::vector<BreadcrumbSegment> BuildSegments(const std::string& folder,
                                             const std::string& myComputerText);

// ---- the file system as the bar sees it ----
struct FolderItem {
    std::string name;
    bool directory = false;
};
struct KnownPlace {
    std::string name, path;
};
class IFolderView {
public:
    virtual ~IFolderView() = default;
    virtual bool IsDirectory(const std::string& path) = 0;
    virtual bool Exists(const std::string& path) = 0;
    // The items of a folder in the order the file system gives them, hidden ones (a leading dot)
    // and "." and ".." left out, at most limit of them (limit + 1 tells that more exist); false
    // when the folder cannot be listed. Symbolic links count as what they point to; a link that
    // leads nowhere (or round in a loop) is left out. Never recurses.
    virtual bool List(const std::string& folder, std::vector<FolderItem>& items,
                      std::size_t limit) = 0;
    // Videos, Documents, Music, Pictures, Downloads and Desktop, those that exist.
    virtual std::vector<KnownPlace> KnownFolders() = 0;
    // The mount points that stand for drives: "/", the home folder, /media/*, /run/media/*/*,
    // /mnt/*.
    virtual std::vector<std::string> Mounts() = 0;
};
// The real file system (XDG folders, /proc/self/mounts).
IFolderView& SystemFolderView();
// The drive-like mount points among a mount table's points (see IFolderView::Mounts).
std::vector<std::string> SelectDriveMounts(const std::vector<std::string>& points,
                                           const std::string& home);

// A text made valid UTF-8 for showing: every byte that does not start a valid sequence becomes
// U+FFFD (the path itself keeps its bytes).
std::string DisplayText(const std::string& bytes);

} // namespace qc::ui
