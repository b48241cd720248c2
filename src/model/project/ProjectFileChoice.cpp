/*
 * Works out the names, folders and numbers that surround a saved project and decides which
 * autosaved copy may stand in for it. AutoSaveFolder lays out the copies' folder both for an open
 * project, through AutoSaveFolderOf, and for the search in FindNewerAutoSave, so a change to the
 * layout reaches both. AutoSaveNumber reads the number out of a name, and the numbering of the
 * next copy and the rotation of old ones rest on it. Nothing here writes or deletes a file:
 * callers get back paths, names and numbers to act on.
 */
#include "model/project/ProjectFileChoice.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "model/project/Project.h"
#include "model/project/ProjectServices.h"
#include "model/project/ProjectSettings.h"
#include "platform/win/Text.h"

namespace qc::project {

namespace fs = std::filesystem;

bool HasProjectExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: in "/a.vproj/b" the dot is at 2 and the
    // slash at 8, so the file has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    return text::EqualsNoCase(path.substr(dot), kProjectExtension);
}

std::string BackupPath(const std::string& path) {
    return path + ".bak";
}

// ---- autosave copies

int AutoSavePeriodSeconds(int setting) {
    static const int periods[8] = {180, 300, 600, 900, 1200, 1800, 2700, 3600};
    return setting >= 1 && setting <= 8 ? periods[setting - 1] : 0;
}

int AutoSaveNumber(const std::string& name) {
    if (name.size() <= 8)
        return -1;
    int number = 0;
    for (std::size_t i = 8; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]));
         ++i) {
        // Tested before the multiplication, so the largest result is 100000000 * 10 + 9, which
        // still fits a 32-bit int; further digits are dropped.
        if (number > 100000000)
            break;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

namespace {

// Case matters here, unlike in HasProjectExtension, and a bare ".vproj" with no name before it
// fails.
bool EndsWithProjectExtension(const std::string& name) {
    return name.size() > 6 && name.compare(name.size() - 6, 6, kProjectExtension) == 0;
}

bool IsAutoSaveCopyName(const std::string& name) {
    if (name.size() <= 14 || name.compare(0, 8, "autosave") != 0 || !EndsWithProjectExtension(name))
        return false;
    for (std::size_t i = 8; i < name.size() - 6; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// The result is sixteen hex digits, so no slash or dot of the path reaches the folder name.
// Changing the arithmetic would cut projects off from hashed folders already on disk.
std::string PathHash(const std::string& path) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace

std::string AutoSaveFolder(const std::string& projectPath, const std::string& uid,
                           const std::string& appData) {
    const bool local = !projectPath.empty() && !IsCloudPath(projectPath);
    // Without a path the UID is hashed instead, which keeps projects that have no file yet apart.
    if (!local || !IsGuidShaped(uid))
        return appData + "AutoSave/" + PathHash(projectPath.empty() ? uid : projectPath) + "/";
    const fs::path path(projectPath);
    std::string folder = path.parent_path().string();
    // The parent of "/a.vproj" is "/", which must not gain a second slash; a bare "a.vproj" has no
    // parent and its folder stays relative.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "AutoSave/" + path.stem().string() + "/" + uid + "/";
}

std::string AutoSaveFolderOf(const CProject& project) {
    return AutoSaveFolder(project.HasFilePath() ? project.GetFilePath() : std::string(),
                          project.GetProjectUID(), GetProjectHost().GetDataFolder());
}

std::vector<std::string> ListAutoSaveNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder sets ec and gives an empty list; an error midway ends the walk with the
    // names found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (EndsWithProjectExtension(name))
            names.push_back(name);
    }
    // The sort is by text, so "autosave10.vproj" comes before "autosave2.vproj"; numeric order has
    // to come from AutoSaveNumber.
    std::sort(names.begin(), names.end());
    return names;
}

int NextAutoSaveNumber(const std::vector<std::string>& names) {
    int largest = 0;
    for (const std::string& name : names)
        largest = std::max(largest, AutoSaveNumber(name));
    return largest + 1;
}

std::vector<std::string> AutoSaveCopiesToDelete(std::vector<std::string> names, int keep) {
    std::vector<std::string> out;
    // Stops at keep - 1 names, which leaves room for the new copy: five names with a keep of 5
    // give one deletion.
    while (!names.empty() && int(names.size()) >= keep) {
        std::size_t pick = names.size();
        int smallest = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const int n = AutoSaveNumber(names[i]);
            if (n >= 0 && (pick == names.size() || n < smallest))
                pick = i, smallest = n;
        }
        if (pick == names.size()) {
            // No name has a number: only a name of the copies' own form is ever deleted.
            if (IsAutoSaveCopyName(names.front()))
                out.push_back(names.front());
            names.erase(names.begin());
            continue;
        }
        // The name is rebuilt from the number, so "abcdefgh7x.vproj" yields "autosave7.vproj" and
        // not itself.
        out.push_back("autosave" + std::to_string(smallest) + kProjectExtension);
        names.erase(names.begin() + std::ptrdiff_t(pick));
    }
    return out;
}

std::time_t ProjectFileTime(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return 0;
    return std::max(st.st_mtime, st.st_atime);
}

std::optional<AutoSaveChoice> FindNewerAutoSave(const std::string& path) {
    // Taken before the UID is read from the file, since reading can move the access time that
    // ProjectFileTime counts.
    const std::time_t fileTime = ProjectFileTime(path);
    if (fileTime == 0)
        return std::nullopt;
    std::string uid;
    const bool ownUid = ReadProjectUID(path, uid);
    if (!ownUid)
        ReadProjectUID(BackupPath(path), uid);
    const fs::path file(path);
    std::string folder = file.parent_path().string();
    if (!folder.empty())
        folder += '/';
    if (uid.empty()) {
        // The single copy folder there is, when there is exactly one.
        std::vector<std::string> entries;
        std::error_code ec;
        for (fs::directory_iterator it(folder + "AutoSave/" + file.stem().string(), ec), end;
             !ec && it != end; it.increment(ec))
            entries.push_back(it->path().filename().string());
        // With two or more entries nothing tells which belongs to this project, so the UID stays
        // empty and no copy is offered.
        if (entries.size() == 1 && entries.front().size() >= 3)
            uid = entries.front();
    }
    if (uid.empty() || !IsGuidShaped(uid))
        return std::nullopt;
    const std::string copies = AutoSaveFolder(path, uid, std::string());
    std::string newest;
    std::time_t newestTime = 0;
    for (const std::string& name : ListAutoSaveNames(copies)) {
        const std::time_t t = ProjectFileTime(copies + name);
        if (newest.empty() || t > newestTime)
            newest = name, newestTime = t;
    }
    // A tie goes to the project file or its backup. A missing backup has time 0 and so does not
    // stand in the way.
    if (newest.empty() || fileTime >= newestTime || ProjectFileTime(BackupPath(path)) >= newestTime)
        return std::nullopt;
    return AutoSaveChoice{copies + newest, ownUid};
}

} // namespace qc::project
