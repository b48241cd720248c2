#include "base/fsutil/ShellFolders.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/win/Text.h"
#include "platform/win/UserHome.h"

namespace qc::fsutil {
namespace fs = std::filesystem;

namespace {
std::string WithSlash(std::string s) {
    if (!s.empty() && s.back() != '/')
        s += '/';
    return s;
}

std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/')
        return {}; // relative values are invalid and ignored, as the XDG rules say
    return v;
}

// The value of one entry of user-dirs.dirs ("XDG_VIDEOS_DIR="$HOME/Videos""), or empty.
std::string UserDir(const char* key) {
    std::string home = GetHomeFolder();
    std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
    if (config.empty()) {
        if (home.empty())
            return {};
        config = home + ".config";
    }
    std::ifstream in(WithSlash(config) + "user-dirs.dirs");
    std::string line;
    const std::string prefix = std::string(key) + "=";
    while (std::getline(in, line)) {
        std::string_view l = text::Trim(line);
        if (l.substr(0, prefix.size()) != prefix)
            continue;
        std::string value = text::ShellValue(l.substr(prefix.size()), false);
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty())
                return {};
            value = home + value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
        }
        if (value.empty() || value[0] != '/')
            return {};
        // An entry equal to the home folder means "not set", as xdg-user-dirs writes it.
        if (WithSlash(value) == home)
            return {};
        return value;
    }
    return {};
}

std::string UserDirOr(const char* key, const char* fallback) {
    std::string dir = UserDir(key);
    if (!dir.empty())
        return WithSlash(dir);
    std::string home = GetHomeFolder();
    return home.empty() ? std::string() : home + fallback + "/";
}
} // namespace

std::string GetHomeFolder() {
    const std::string home = qc::win::UserHomeFolder();
    return home.empty() ? std::string() : WithSlash(home);
}

std::string GetExecutablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string GetInstallFolder() {
    std::string exe = GetExecutablePath();
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string GetShellFolder(int id, bool create) {
    if (id & CSIDL_FLAG_CREATE) {
        create = true;
        id &= ~CSIDL_FLAG_CREATE;
    }
    std::string folder;
    switch (id) {
    case CSIDL_APPDATA: {
        folder = AbsoluteEnv("XDG_DATA_HOME");
        if (folder.empty()) {
            std::string home = GetHomeFolder();
            if (!home.empty())
                folder = home + ".local/share";
        }
        folder = WithSlash(folder);
        break;
    }
    case CSIDL_PERSONAL:
        folder = UserDirOr("XDG_DOCUMENTS_DIR", "Documents");
        break;
    case CSIDL_MYVIDEO:
        folder = UserDirOr("XDG_VIDEOS_DIR", "Videos");
        break;
    case CSIDL_MYPICTURES:
        folder = UserDirOr("XDG_PICTURES_DIR", "Pictures");
        break;
    case CSIDL_MYMUSIC:
        folder = UserDirOr("XDG_MUSIC_DIR", "Music");
        break;
    case CSIDL_DESKTOPDIRECTORY:
        folder = UserDirOr("XDG_DESKTOP_DIR", "Desktop");
        break;
    case QC_FOLDER_DOWNLOADS:
        folder = UserDirOr("XDG_DOWNLOAD_DIR", "Downloads");
        break;
    case CSIDL_PROGRAM_FILES_COMMON: {
        std::string install = GetInstallFolder();
        if (!install.empty())
            folder = install + "Common/";
        break;
    }
    case QC_FOLDER_TEMP: {
        folder = AbsoluteEnv("TMPDIR");
        if (folder.empty())
            folder = "/tmp";
        folder = WithSlash(folder);
        break;
    }
    case CSIDL_WINDOWS:
        return "/";
    default:
        return {};
    }
    if (folder.empty())
        return {};
    std::error_code ec;
    if (create)
        fs::create_directories(folder, ec);
    // A folder that is asked for with create must exist afterwards; without create the path is
    // given as it is.
    if (create && !fs::is_directory(folder, ec))
        return {};
    return folder;
}

std::string GetUserDataFolder() {
    std::string appData = GetShellFolder(CSIDL_APPDATA, false);
    return appData.empty() ? std::string() : appData + "Tolvane/Quillcut/";
}

std::optional<std::string> FindPathNoCase(const std::string& folder, std::string_view relative) {
    std::vector<std::string_view> elements;
    size_t pos = 0;
    while (pos < relative.size()) {
        size_t next = relative.find_first_of("/\\", pos);
        if (next == std::string_view::npos)
            next = relative.size();
        elements.push_back(relative.substr(pos, next - pos));
        pos = next + 1;
    }
    if (elements.empty())
        return std::nullopt;
    std::string result = folder.empty() ? std::string() : WithSlash(folder);
    for (size_t i = 0; i < elements.size(); ++i) {
        std::string_view element = elements[i];
        if (element.empty() || element == "." || element == "..")
            return std::nullopt;
        std::string dir = result.empty() ? std::string(".") : result;
        std::error_code ec;
        std::string found;
        if (fs::exists(fs::symlink_status(result + std::string(element), ec))) {
            found = std::string(element);
        } else {
            std::vector<std::string> candidates;
            fs::directory_iterator it(dir, ec), end;
            for (; !ec && it != end; it.increment(ec)) {
                std::string name = it->path().filename().string();
                if (text::EqualsNoCase(name, element))
                    candidates.push_back(std::move(name));
            }
            if (candidates.empty())
                return std::nullopt;
            std::sort(candidates.begin(), candidates.end());
            found = candidates.front();
        }
        result += found;
        if (i + 1 < elements.size())
            result += '/';
    }
    return result;
}

} // namespace qc::fsutil
