/*
 * Keeps a newest-first list of folders in memory and mirrors it to a small JSON file. Load takes
 * the file's text through a size-checked reader and Parse turns it into the list. Add reorders the
 * list and calls Save, which writes what Format makes of it. Both directions ask GetFilePath for
 * the place, so the folder and the key must be set before Load or Add. With an empty path nothing
 * is read or written, and Add still updates the list.
 */
#include "ui/controls/RecentFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "base/fsutil/CatalogueFiles.h"
#include "base/fsutil/ShellFolders.h"
#include "platform/win/Log.h"
#include "ui/controls/BreadcrumbPaths.h"

namespace qc::ui {

namespace {

// The whole file when it is a regular file of at most max bytes (a FIFO or a folder is not
// opened for reading).
std::optional<std::string> ReadSmallRegularFile(const std::string& path, std::size_t max) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) > max)
        return std::nullopt;
    // The name may lead to something else by now: O_NONBLOCK keeps the open from waiting on a
    // FIFO, and the fstat below repeats the checks on what was really opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::size_t(st.st_size) <= max) {
        bytes.resize(std::size_t(st.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        // A file that shrank or failed while being read gives nothing rather than a cut-off text.
        if (got != bytes.size()) {
            ::close(fd);
            return std::nullopt;
        }
        ::close(fd);
        return bytes;
    }
    ::close(fd);
    return std::nullopt;
}

} // namespace

// Keeps a stack of the open brackets, whose size is the current depth. With maxDepth 2, "[["
// passes and a third "[" is refused before it is pushed.
bool CRecentFolders::NestingWithin(const std::string& json, int maxDepth) {
    std::vector<char> open;
    bool inString = false, escaped = false;
    for (const char c : json) {
        // Brackets inside a string do not count, and the character after a backslash is skipped so
        // that \" does not end the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (int(open.size()) >= maxDepth)
                return false;
            open.push_back(c);
        } else if (c == ']' || c == '}') {
            if (open.empty() || open.back() != (c == ']' ? '[' : '{'))
                return false;
            open.pop_back();
        }
    }
    // Brackets still open at the end are not refused here; Parse leaves such text to read_json.
    return true;
}

std::optional<std::vector<std::string>> CRecentFolders::Parse(const std::string& json) {
    // The tree's reader recurses once per level without a bound: deep input is refused first.
    if (!NestingWithin(json, kMaxNesting))
        return std::nullopt;
    namespace pt = boost::property_tree;
    std::vector<std::string> out;
    try {
        pt::ptree root;
        std::istringstream in(json);
        pt::read_json(in, root);
        const auto list = root.get_child_optional("recent_folders");
        if (!list)
            return std::nullopt;
        for (const auto& child : *list) {
            // The limit counts kept entries, so empty ones use up no place.
            if (out.size() >= kMaxFolders)
                break;
            // A nested object or array has no text of its own and comes out empty, so it is
            // skipped like an empty string.
            std::string value = child.second.get_value<std::string>();
            if (!value.empty())
                out.push_back(std::move(value));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return out;
}

std::string CRecentFolders::Format(const std::vector<std::string>& folders) {
    namespace pt = boost::property_tree;
    pt::ptree root, array;
    for (std::size_t i = 0; i < folders.size() && i < kMaxFolders; ++i) {
        pt::ptree item;
        item.put_value(folders[i]);
        // Children with an empty name are what write_json puts out as a JSON array.
        array.push_back({"", item});
    }
    // An empty list is written as an empty string instead of an array; Parse finds the member
    // without children and gives an empty list again.
    root.add_child("recent_folders", array);
    std::ostringstream out;
    pt::write_json(out, root, true);
    return out.str();
}

std::string CRecentFolders::GetFilePath() {
    std::string folder = m_Folder;
    if (!m_bFolderSet) {
        const std::string data = fsutil::GetShellFolder(fsutil::CSIDL_APPDATA, false);
        // The text is joined on directly, so data has to end in a slash.
        folder = data.empty() ? std::string() : data + "Tolvane/Quillcut/BreadcrumbCtrl/";
    }
    if (folder.empty())
        return {};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec); // a failure shows when the file is written
    return AddTrailingSlash(folder) + (m_Key.empty() ? std::string("recent_folders.json")
                                                     : "recent_folders_" + m_Key + ".json");
}

void CRecentFolders::Add(const std::string& folder) {
    if (folder.empty())
        return;
    // Stripping comes before the comparisons, so "/a/" and "/a" are one entry.
    const std::string f = StripTrailingSlashes(folder);
    if (!m_List.empty() && m_List.front() == f)
        return; // already the newest: nothing changes, nothing is written
    // Taking out the old entry before inserting keeps each folder once: adding c to a, b, c gives
    // c, a, b.
    m_List.erase(std::remove(m_List.begin(), m_List.end(), f), m_List.end());
    m_List.insert(m_List.begin(), f);
    if (m_List.size() > kMaxFolders)
        m_List.resize(kMaxFolders);
    Save();
}

void CRecentFolders::Load() {
    m_List.clear();
    const std::string path = GetFilePath();
    if (path.empty())
        return;
    const auto bytes = ReadSmallRegularFile(path, kMaxFileBytes);
    if (!bytes)
        return;
    if (auto list = Parse(*bytes))
        m_List = std::move(*list);
    else
        QC_LOG_INFO("The recent folders file %s is not a list of folders", path.c_str());
}

bool CRecentFolders::Save() {
    const std::string path = GetFilePath();
    if (path.empty())
        return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return false; // a folder or a FIFO in the file's place is left alone
    // Counted before the replacement, whatever that returns; the early returns above do not count.
    ++m_nWrites;
    return fsutil::ReplaceFileThroughNew(path, Format(m_List));
}

} // namespace qc::ui
