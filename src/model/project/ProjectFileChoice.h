#pragma once
// The files around a project file and the choice of which one to open: the ".vproj" extension and
// the file dialogs' filters, the ".bak" copy a save leaves, and the autosave copies in
// "<folder>AutoSave/<name>/<ProjectUID>/". Opening a project file opens the newest autosaved copy
// instead when the user agrees and that copy is newer than both the file and its ".bak"; an
// incomplete file is opened again from its ".bak". The windows ask the questions; what is asked
// about is decided here, so that tools see the same files the program would open.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace qc::project {

class CProject;

constexpr const char* kProjectExtension = ".vproj";
// The filters of the file dialogs that open and save projects (MFC filter strings).
constexpr const char* kOpenProjectFilter =
    "Video project files (*.vproj)|*.vproj|Any files (*.*)|*.*||";
constexpr const char* kSaveProjectFilter = "Video project file (*.vproj)|*.vproj||";
constexpr const char* kSaveMoveMapFilter = "Movement map project file (*.mproj)|*.mproj||";

// The file name's extension, in any case, is ".vproj".
bool HasProjectExtension(const std::string& path);
// The copy of a project file that its last save kept ("<path>.bak").
std::string BackupPath(const std::string& path);

// ---- Autosave copies

// The period in seconds of an `AutoSavePeriod` value; 0 for off (0 or any value outside 1..8).
int AutoSavePeriodSeconds(int setting);
// The number in an autosave copy's name: the decimal digits after the first eight characters
// ("autosave"); 0 when no digit follows, -1 for a name of eight characters or fewer.
int AutoSaveNumber(const std::string& name);
// "<folder of the file>AutoSave/<name without extension>/<uid>/". A UID that is not shaped like
// a GUID, or a project without a local path, gets "<appData>AutoSave/<hash of the path>/".
std::string AutoSaveFolder(const std::string& projectPath, const std::string& uid,
                           const std::string& appData);
// The autosave folder of an open project (the program's data folder for one without a file).
std::string AutoSaveFolderOf(const CProject& project);
// The names (no folder) of the "*.vproj" files in the folder.
std::vector<std::string> ListAutoSaveNames(const std::string& folder);
// One above the largest number among the names (1 without any).
int NextAutoSaveNumber(const std::vector<std::string>& names);
// The names to delete so that `keep` copies remain besides the new one, smallest numbers first;
// only names of the form "autosave<digits>.vproj" are ever picked.
std::vector<std::string> AutoSaveCopiesToDelete(std::vector<std::string> names, int keep);
// The later of a file's last-write and last-access times; 0 for a missing file.
std::time_t ProjectFileTime(const std::string& path);

// An autosaved copy to offer in place of a project file.
struct AutoSaveChoice {
    std::string path; // the copy
    // The file's own "ProjectUID" named the copies' folder; otherwise it came from the ".bak" or
    // from the only folder there is, and the project opened from the copy is kept as a copy.
    bool ownUid = false;
};
// The newest autosaved copy of a local project file when it is newer than the file and its
// ".bak"; none when there is no such copy. The copies are looked for only in a folder named by a
// GUID: any other text could lead the path elsewhere.
std::optional<AutoSaveChoice> FindNewerAutoSave(const std::string& path);

} // namespace qc::project
