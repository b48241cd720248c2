/*
 * Builds, splits, searches and cleans path texts, and asks the file system about sizes and free
 * space. The joining functions rest on one rule for the trailing separator, and the folder search
 * filters directory entries through the wildcard matcher before it looks at their type. Nothing is
 * kept between calls; results go back by value or into the caller's strings, vectors and numbers.
 */
#include "base/fsutil/Paths.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qc::fsutil {
namespace fs = std::filesystem;

namespace {
bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// An empty folder gets no "/", since "/name" would mean the root instead of the current folder. A
// trailing backslash does not count as a separator here: the search opened the folder text as it
// stands, and to Linux a backslash is an ordinary name character.
std::string JoinFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}
} // namespace

bool AppendSubfolder(std::string& folder, std::string_view name, bool create) {
    // The text is extended before anything is created, so the caller's folder holds the new path
    // even when false comes back.
    folder = PathInFolder(std::move(folder), name) + '/';
    if (!create)
        return true;
    std::error_code ec;
    // The result of this call is not used, because it also returns false for a folder that already
    // exists; the check after it decides.
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

std::string WithTrailingSeparator(std::string folder) {
    if (!folder.empty() && !IsSeparator(folder.back()))
        folder += '/';
    return folder;
}

std::string PathInFolder(std::string folder, std::string_view name) {
    folder = WithTrailingSeparator(std::move(folder));
    folder.append(name);
    return folder;
}

std::string GetFileExtension(std::string_view path) {
    size_t start = 0;
    for (size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) {
            start = i;
            break;
        }
    }
    size_t dot = path.rfind('.');
    // A point before the last element belongs to a folder: in "a.d/b" the point is at 1 and the
    // element starts at 4, so there is no extension.
    if (dot == std::string_view::npos || dot < start)
        return {};
    return std::string(path.substr(dot));
}

bool MatchMask(std::string_view name, std::string_view mask) {
    // "*.*" is the shell's "every file", also names without a point.
    if (mask == "*.*")
        return true;
    // Matches greedily and falls back to the latest "*", letting it take one more character after
    // each mismatch. For "acbc" against "a*c" the star first takes nothing and "c" fits at 1, but
    // the mask is then used up; the star grows to "cb" and the last "c" fits.
    size_t n = 0, m = 0;
    size_t starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || AsciiLower(mask[m]) == AsciiLower(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // With the name used up, only stars may remain: "ab" fits "ab*", but against "a?c" it stops at
    // mask position 2 of 3 and fails.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

void FindFileNamesByMask(const std::string& folder, std::string_view mask,
                         std::vector<std::string>& names) {
    std::vector<std::string> found;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? std::string(".") : folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!MatchMask(name, mask))
            continue;
        // A separate error code lets an entry whose type cannot be read be skipped; storing it in
        // ec would end the loop.
        std::error_code sec;
        if (!it->is_regular_file(sec))
            continue;
        found.push_back(std::move(name));
    }
    // Directory order is unspecified. Sorting a local list by bytes gives a stable order and
    // leaves names already in the caller's vector where they were.
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
}

void FindFilesByMask(const std::string& folder, std::string_view mask,
                     std::vector<std::string>& files) {
    std::vector<std::string> names;
    FindFileNamesByMask(folder, mask, names);
    for (const auto& name : names)
        files.push_back(JoinFolder(folder, name));
}

bool GetDiskFreeBytesForPath(const std::string& path, std::uint64_t& freeBytes) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0)
        return false;
    // f_bavail counts blocks open to ordinary users, in units of f_frsize; both are widened before
    // multiplying.
    freeBytes = std::uint64_t(st.f_bavail) * std::uint64_t(st.f_frsize);
    return true;
}

bool GetDiskFreeBytes(int drive, std::uint64_t& freeBytes) {
    if (drive == 0)
        return GetDiskFreeBytesForPath(".", freeBytes);
    if (drive >= 1 && drive <= 26)
        return GetDiskFreeBytesForPath("/", freeBytes);
    return false;
}

bool FileExistsWithSize(const std::string& path, std::uint64_t* size) {
    struct stat st {};
    // stat follows links, so a link to a folder is refused and a dangling one counts as missing.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (size)
        *size = std::uint64_t(st.st_size);
    return true;
}

std::uint64_t GetFileSizeByPath(const std::string& path) {
    std::uint64_t size = 0;
    return FileExistsWithSize(path, &size) ? size : 0;
}

void SplitPath(std::string_view path, std::string* drive, std::string* folder, std::string* name,
               std::string* extension) {
    const std::string copy(path); // an output may be the input itself
    std::string_view p = copy;
    std::string_view drivePart;
    // A letter and colon are a drive only at the end of the text or before a separator, so
    // "a:b/c.txt" keeps "a:b/" as its folder.
    if (p.size() >= 2 && p[1] == ':' &&
        ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) &&
        (p.size() == 2 || IsSeparator(p[2]))) {
        drivePart = p.substr(0, 2);
        p.remove_prefix(2);
    }
    size_t lastSep = std::string_view::npos;
    for (size_t i = p.size(); i > 0; --i) {
        if (IsSeparator(p[i - 1])) {
            lastSep = i - 1;
            break;
        }
    }
    std::string_view folderPart =
        lastSep == std::string_view::npos ? std::string_view() : p.substr(0, lastSep + 1);
    std::string_view file = lastSep == std::string_view::npos ? p : p.substr(lastSep + 1);
    size_t dot = file.rfind('.');
    std::string_view namePart = dot == std::string_view::npos ? file : file.substr(0, dot);
    std::string_view extPart =
        dot == std::string_view::npos ? std::string_view() : file.substr(dot);

    // Clearing is finished before the first append. Done output by output, it would wipe the name
    // again when name and extension share a string.
    for (std::string* out : {drive, folder, name, extension})
        if (out)
            out->clear();
    if (drive)
        drive->append(drivePart);
    if (folder)
        folder->append(folderPart);
    if (name)
        name->append(namePart);
    if (extension)
        extension->append(extPart);
}

bool IsInvalidFileNameChar(char c) {
    switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

std::string ReplaceInvalidFileNameChars(std::string text) {
    std::erase(text, '\n');
    int replaced = 0;
    for (char& c : text) {
        if (IsInvalidFileNameChar(c) && c != '?') {
            c = '?';
            ++replaced;
        } else if (c == '?') {
            ++replaced;
        }
    }
    // Fewer than two markers cannot form a run.
    if (replaced > 1) {
        std::string collapsed;
        collapsed.reserve(text.size());
        for (char c : text)
            if (c != '?' || collapsed.empty() || collapsed.back() != '?')
                collapsed += c;
        text = std::move(collapsed);
    }
    std::replace(text.begin(), text.end(), '?', '_');
    return text;
}

} // namespace qc::fsutil
