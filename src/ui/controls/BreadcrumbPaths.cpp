#include "ui/controls/BreadcrumbPaths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/fsutil/Mounts.h"
#include "base/fsutil/ShellFolders.h"

namespace qc::ui {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && IsSpace(s[a]))
        ++a;
    while (b > a && IsSpace(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The folder part of a path: up to its last "/" ("/" itself for a part right under the root;
// empty without any "/").
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

std::string AddTrailingSlash(const std::string& path) {
    if (path.empty() || path.back() == '/')
        return path;
    return path + "/";
}

std::string StripTrailingSlashes(const std::string& path) {
    std::string s = path;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool IsFolderPath(const std::string& path) {
    return !path.empty() && path.back() == '/';
}

void SplitFileName(const std::string& text, bool folderMode, std::string& name,
                   std::string& extension) {
    const std::size_t slash = text.rfind('/');
    std::string part = slash == std::string::npos ? text : text.substr(slash + 1);
    while (!part.empty() && part.back() == '/')
        part.pop_back();
    extension.clear();
    if (folderMode) {
        name = part;
        return;
    }
    const std::size_t dot = part.rfind('.');
    if (dot != std::string::npos && dot >= 1) {
        name = part.substr(0, dot);
        extension = part.substr(dot);
    } else {
        name = part;
    }
}

bool IsValidFileName(const std::string& name) {
    if (name.empty() || name.find_first_of("\\/:*?\"<>|") != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    if (name.back() == ' ' || name.back() == '.')
        return false;
    const std::string device = Upper(Trim(name));
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* d : kDevices)
        if (device == d)
            return false;
    if (device.size() == 4 &&
        (device.compare(0, 3, "COM") == 0 || device.compare(0, 3, "LPT") == 0) &&
        device[3] >= '1' && device[3] <= '9')
        return false;
    return true;
}

std::string NormalizeTypedPath(const std::string& text) {
    std::string t = Trim(text);
    if (t.size() > 1 && t.front() == '"' && t.back() == '"')
        t = t.substr(1, t.size() - 2);
    if (IsFolderPath(t))
        t = AddTrailingSlash(StripTrailingSlashes(t));
    return t;
}

std::optional<std::string> ValidateTypedPath(const std::string& text, bool folderOnly,
                                             bool folderWithName, IFolderView& view) {
    std::string s = Trim(text);
    if (s.empty())
        return std::string("Errors.BreadcrumbPathEmpty");
    if (s.size() > 1 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    if (s.empty() || s.front() != '/')
        return std::string("Errors.BreadcrumbNeedAbsPath");
    if (s.find_first_of("<>\"|?*") != std::string::npos || s.find('\0') != std::string::npos)
        return std::string("Errors.BreadcrumbPathHasInvalidChars");
    std::string folder;
    if (!folderOnly && s.back() != '/') {
        folder = ParentOf(s); // the last part is the file's name
    } else {
        folder = StripTrailingSlashes(s);
        if (folderWithName && folder != "/")
            folder = ParentOf(folder); // the last part is the folder to be made
    }
    if (!folder.empty() && !view.IsDirectory(folder))
        return std::string("Errors.BreadcrumbPathNotExist");
    return std::nullopt;
}

std::optional<std::pair<int, int>> MapSelectionToName(const std::string& text, int start, int end,
                                                      bool folderMode) {
    const std::size_t slash = text.rfind('/');
    const int p = slash == std::string::npos ? 0 : int(slash + 1);
    std::string name, extension;
    SplitFileName(text.substr(std::size_t(p)), folderMode, name, extension);
    const int n = int(name.size()), e = int(extension.size());
    if (start < p || end > p + n + e)
        return std::nullopt;
    return std::make_pair(std::min(start - p, n), std::min(end - p, n));
}

std::vector<BreadcrumbSegment> BuildSegments(const std::string& folder,
                                             const std::string& myComputerText) {
    std::vector<BreadcrumbSegment> segments;
    segments.push_back({myComputerText, kMyComputerPath});
    if (folder.empty() || folder.front() != '/')
        return segments;
    segments.push_back({"/", "/"});
    std::string path;
    std::size_t at = 1;
    while (at < folder.size()) {
        std::size_t next = folder.find('/', at);
        if (next == std::string::npos)
            next = folder.size();
        if (next > at) {
            const std::string part = folder.substr(at, next - at);
            path += "/" + part;
            segments.push_back({part, path});
        }
        at = next + 1;
    }
    return segments;
}

std::string DisplayText(const std::string& bytes) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        std::size_t len = 0;
        unsigned min = 0;
        if (c < 0x80) {
            out += c < 0x20 || c == 0x7F ? std::string(kReplacement) : std::string(1, char(c));
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0)
            len = 2, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            len = 3, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            len = 4, min = 0x10000;
        bool ok = len != 0 && i + len <= n;
        unsigned cp = len ? c & (0x7F >> len) : 0;
        for (std::size_t k = 1; ok && k < len; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(bytes, i, len);
            i += len;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

std::vector<std::string> SelectDriveMounts(const std::vector<std::string>& points,
                                           const std::string& home) {
    std::vector<std::string> out;
    auto add = [&](const std::string& p) {
        if (std::find(out.begin(), out.end(), p) == out.end())
            out.push_back(p);
    };
    auto depthUnder = [](const std::string& p, const std::string& base) -> int {
        if (p.size() <= base.size() || p.compare(0, base.size(), base) != 0)
            return -1;
        const std::string rest = p.substr(base.size());
        return int(std::count(rest.begin(), rest.end(), '/')) + 1;
    };
    add("/");
    const std::string h = StripTrailingSlashes(home);
    if (!h.empty() && h != "/")
        add(h);
    for (const std::string& p : points)
        if (depthUnder(p, "/media/") == 1 || depthUnder(p, "/mnt/") == 1 ||
            depthUnder(p, "/run/media/") == 2)
            add(p);
    return out;
}

namespace {

class CSystemFolderView : public IFolderView {
public:
    bool IsDirectory(const std::string& path) override {
        struct stat st {};
        return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    bool Exists(const std::string& path) override {
        struct stat st {};
        return !path.empty() && ::stat(path.c_str(), &st) == 0;
    }
    bool List(const std::string& folder, std::vector<FolderItem>& items,
              std::size_t limit) override {
        items.clear();
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return false;
        const std::string base = AddTrailingSlash(folder);
        while (items.size() <= limit) {
            dirent* e = ::readdir(dir);
            if (!e)
                break;
            if (e->d_name[0] == '.')
                continue; // ".", ".." and hidden items
            FolderItem item;
            item.name = e->d_name;
            if (e->d_type == DT_DIR) {
                item.directory = true;
            } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat st {};
                if (::stat((base + item.name).c_str(), &st) != 0)
                    continue; // a link to nowhere or round in a loop
                item.directory = S_ISDIR(st.st_mode);
            }
            items.push_back(std::move(item));
        }
        ::closedir(dir);
        return true;
    }
    std::vector<KnownPlace> KnownFolders() override {
        std::vector<KnownPlace> out;
        for (int id : {int(fsutil::CSIDL_MYVIDEO), int(fsutil::CSIDL_PERSONAL),
                       int(fsutil::CSIDL_MYMUSIC), int(fsutil::CSIDL_MYPICTURES),
                       int(fsutil::QC_FOLDER_DOWNLOADS), int(fsutil::CSIDL_DESKTOPDIRECTORY)}) {
            const std::string path = StripTrailingSlashes(fsutil::GetShellFolder(id, false));
            if (path.empty() || !IsDirectory(path))
                continue;
            const std::size_t slash = path.rfind('/');
            out.push_back({slash == std::string::npos ? path : path.substr(slash + 1), path});
        }
        return out;
    }
    std::vector<std::string> Mounts() override {
        std::vector<std::string> points;
        for (const fsutil::MountEntry& e : fsutil::ParseMountTable(fsutil::ReadMountTable()))
            points.push_back(e.point);
        return SelectDriveMounts(points, fsutil::GetHomeFolder());
    }
};

} // namespace

IFolderView& SystemFolderView() {
    static CSystemFolderView view;
    return view;
}

} // namespace qc::ui
