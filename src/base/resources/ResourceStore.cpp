/*
 * Looks up program resources by type and name and turns numbered strings into text. Load checks
 * both names, tries the override folder through ReadFile, then falls back to a map of the embedded
 * data. String lookups go through two parsed tables held by shared_ptr: the selected language's,
 * replaced by SetLanguageLibrary, and the English one, parsed on first need by EnglishTable
 * through Load itself, so an override file can replace it. One shared mutex guards both table
 * pointers but not the parsing or the searches, which run on the caller's own copy of the pointer.
 */
#include "base/resources/ResourceStore.h"

#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "base/fsutil/ShellFolders.h"
#include "base/resources/EmbeddedResources.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace qc::resources {

namespace {

// Larger files in the override folder are not resources of ours.
constexpr std::uintmax_t kMaxResourceBytes = 256u * 1024u * 1024u;

std::string Key(std::string_view type, std::string_view name) {
    // The newline keeps the two parts apart: ("AB", "C") and ("A", "BC") would both join to "ABC"
    // without it. Upper-casing both parts is what makes the embedded lookup ignore case.
    return text::ToUpper(type) + '\n' + text::ToUpper(name);
}

const std::unordered_map<std::string, std::string_view>& Embedded() {
    // Built once, on first use, and never deleted, so the map can still be read while other static
    // objects are being destroyed. The values are views into the embedded data, not copies.
    static const auto* map = [] {
        auto* m = new std::unordered_map<std::string, std::string_view>;
        for (std::size_t i = 0; i < detail::kEmbeddedResourceCount; ++i) {
            const auto& r = detail::kEmbeddedResources[i];
            // emplace keeps the first entry when two resources have the same key.
            m->emplace(Key(r.type, r.name),
                       std::string_view(r.begin, std::size_t(r.end - r.begin)));
        }
        return m;
    }();
    return *map;
}

std::optional<std::string> ReadFile(const std::string& path) {
    struct stat st {};
    // The file type is tested before opening, so a directory or a FIFO at that path is turned down
    // here.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (std::uintmax_t(st.st_size) > kMaxResourceBytes) {
        QC_LOG_ERROR("Resource file too large: %s", path.c_str());
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes(std::size_t(st.st_size), '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // gcount is what really arrived; if the file shrank after the stat, the zero padding at the
    // end is cut off.
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
}

std::string Unescape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Handles \n, \t and a doubled backslash; a backslash before any other character, or at
        // the very end, is kept as it is. The pair is consumed together, so a doubled backslash
        // followed by n gives one backslash and the letter n, not a line break.
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[i + 1];
            if (c == 'n' || c == 't' || c == '\\') {
                out += c == 'n' ? '\n' : c == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

} // namespace

ResourceStore& ResourceStore::Program() {
    static ResourceStore store(fsutil::GetInstallFolder());
    return store;
}

namespace {
const ResourceStore* g_current = nullptr;
}

const ResourceStore& ResourceStore::Current() {
    return g_current ? *g_current : Program();
}

void ResourceStore::SetCurrent(const ResourceStore* store) {
    // Only the pointer is kept, so the store must outlive its time as the current one. The write
    // takes no lock.
    g_current = store;
}

ResourceStore::ResourceStore(std::string installFolder)
    : m_installFolder(std::move(installFolder)) {
    // An empty folder must stay empty: with a slash added it would mean the file system root, and
    // the empty() tests that select embedded-only mode would no longer hold.
    if (!m_installFolder.empty() && m_installFolder.back() != '/')
        m_installFolder += '/';
}

bool ResourceStore::IsValidName(std::string_view name) {
    // Two dots are refused anywhere in the name, so "x..y" fails as well as "..". A zero byte is
    // refused because it would cut the path short once passed on as a C string.
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<std::string> ResourceStore::Load(std::string_view type, std::string_view name) const {
    if (!IsValidName(type) || !IsValidName(name)) {
        QC_LOG_WARNING("Resource name refused: %.*s/%.*s", int(type.size()), type.data(),
                       int(name.size()), name.data());
        return std::nullopt;
    }
    if (!m_installFolder.empty()) {
        std::string relative = "Resources/" + std::string(type) + "/" + std::string(name);
        if (auto path = fsutil::FindPathNoCase(m_installFolder, relative)) {
            // A file that is found but cannot be read does not end the search; the embedded
            // resource is tried next.
            if (auto bytes = ReadFile(*path))
                return bytes;
        }
    }
    const auto& embedded = Embedded();
    auto it = embedded.find(Key(type, name));
    if (it == embedded.end())
        return std::nullopt;
    return std::string(it->second);
}

bool ResourceStore::Exists(std::string_view type, std::string_view name) const {
    if (!IsValidName(type) || !IsValidName(name))
        return false;
    if (!m_installFolder.empty() &&
        fsutil::FindPathNoCase(m_installFolder,
                               "Resources/" + std::string(type) + "/" + std::string(name))) {
        return true;
    }
    return Embedded().count(Key(type, name)) != 0;
}

std::optional<ResourceStore::StringTable> ResourceStore::ParseStringTable(const std::string& text,
                                                                          std::string* error) {
    std::string body = text;
    // A UTF-8 mark would stand in front of the first "[", and that line would no longer read as a
    // section header.
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0)
        body.erase(0, 3);
    boost::property_tree::ptree tree;
    try {
        std::istringstream in(body);
        // read_ini throws on a malformed line and on a key repeated within a section, so one such
        // line rejects the whole table.
        boost::property_tree::ini_parser::read_ini(in, tree);
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
    StringTable table;
    auto section = tree.get_child_optional("Strings");
    // Text without a [Strings] section is still valid and gives an empty table, not nullopt.
    if (!section)
        return table;
    for (const auto& [key, node] : *section) {
        std::string id(text::Trim(key));
        char* end = nullptr;
        unsigned long value = id.empty() ? 0 : std::strtoul(id.c_str(), &end, 10);
        // The whole trimmed key must be a decimal number that fits 32 bits: "26150 " passes, "12a"
        // stops at the "a" and fails. The empty test comes first because end is still null in that
        // case.
        if (id.empty() || *end != '\0' || value > 0xFFFFFFFFul) {
            if (error)
                *error = "string id is not a number: " + id;
            return std::nullopt;
        }
        // Keys such as "7" and "07" differ for the INI reader but give the same id here; the later
        // one wins.
        table[std::uint32_t(value)] = Unescape(node.data());
    }
    return table;
}

bool ResourceStore::SetLanguageLibrary(std::string_view libraryName) {
    std::string name(libraryName);
    // The length test leaves a bare ".dll" unchanged, so cutting the suffix never produces the
    // empty name that selects English.
    if (name.size() > 4 &&
        text::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".dll")) {
        name.resize(name.size() - 4);
    }
    // Stays null unless a file parses, and is stored below either way. A failed call therefore
    // also drops the previous language instead of keeping it.
    std::shared_ptr<const StringTable> table;
    bool ok = true;
    if (!name.empty()) {
        ok = false;
        if (!IsValidName(name)) {
            QC_LOG_WARNING("Language library name refused: %s", name.c_str());
        } else if (auto path = m_installFolder.empty()
                                   ? std::nullopt
                                   : fsutil::FindPathNoCase(m_installFolder,
                                                            "Localizations/" + name + ".strings")) {
            std::string error;
            auto bytes = ReadFile(*path);
            auto parsed = bytes ? ParseStringTable(*bytes, &error) : std::nullopt;
            if (parsed) {
                table = std::make_shared<const StringTable>(std::move(*parsed));
                ok = true;
            } else {
                QC_LOG_ERROR("Cannot read the string table %s: %s", path->c_str(), error.c_str());
            }
        }
    }
    // The file is read and parsed before the lock is taken, so lookups wait only for the pointer
    // swap.
    std::unique_lock lock(m_mutex);
    m_language = std::move(table);
    return ok;
}

bool ResourceStore::FindString(std::uint32_t id, std::string* text) const {
    std::shared_ptr<const StringTable> language;
    {
        std::shared_lock lock(m_mutex);
        // The copied pointer keeps this table alive if another thread selects a different language
        // during the search.
        language = m_language;
    }
    if (language) {
        if (auto it = language->find(id); it != language->end()) {
            // The text is written only on a hit, and a null pointer turns the call into a plain
            // test for the id.
            if (text)
                *text = it->second;
            return true;
        }
    }
    return FindEnglishString(id, text);
}

bool ResourceStore::IsTranslatedString(std::uint32_t id) const {
    std::shared_lock lock(m_mutex);
    return m_language && m_language->count(id) != 0;
}

bool ResourceStore::FindEnglishString(std::uint32_t id, std::string* text) const {
    std::shared_ptr<const StringTable> english = EnglishTable();
    if (auto it = english->find(id); it != english->end()) {
        if (text)
            *text = it->second;
        return true;
    }
    return false;
}

std::shared_ptr<const ResourceStore::StringTable> ResourceStore::EnglishTable() const {
    std::shared_ptr<const StringTable> english;
    {
        std::shared_lock lock(m_mutex);
        english = m_english;
    }
    // Several threads may get here together and each parse the table. The first to take the lock
    // stores its result, and the others drop theirs and return the stored one.
    if (!english) {
        std::string error;
        auto bytes = Load("STRINGS", "en.strings");
        auto parsed = bytes ? ParseStringTable(*bytes, &error) : std::nullopt;
        if (bytes && !parsed)
            QC_LOG_ERROR("The English string table cannot be read: %s", error.c_str());
        // A missing or unreadable table is cached as an empty one, so the load and its error
        // message are not repeated at each lookup.
        english = std::make_shared<const StringTable>(parsed ? std::move(*parsed) : StringTable{});
        std::unique_lock lock(m_mutex);
        if (!m_english)
            m_english = english;
        english = m_english;
    }
    return english;
}

std::string ResourceStore::LoadString(std::uint32_t id) const {
    std::string text;
    // The result can be ignored: a failed lookup leaves the text empty.
    FindString(id, &text);
    return text;
}

} // namespace qc::resources
