/*
 * Reads and writes named values in an XML tree addressed by backslash paths. The constructor loads
 * the tree in read mode or starts an empty one in write mode; getters go through Find, setters
 * through FindOrCreate, and the destructor saves in write mode only. Values therefore reach the
 * disk when the object goes out of scope, not when they are set. LoadElementTexts builds on the
 * same class but walks the tree directly, filling a table of texts by id.
 */
#include "base/xmlfiles/XmlValueFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include <pugixml.hpp>

#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "platform/win/Log.h"

namespace {

// Returns at least one part, so callers may use back() without a check. Empty parts are kept: "A\"
// gives "A" and "", which lets callers reject a path with no last name.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t next = path.find('\\', start);
        parts.emplace_back(path.substr(
            start, next == std::string_view::npos ? std::string_view::npos : next - start));
        if (next == std::string_view::npos)
            break;
        start = next + 1;
    }
    return parts;
}

// XML element names (ASCII letters, digits, "_", "-", ".", ":" and anything beyond ASCII; not
// starting with a digit, "-" or "."), so that a written file can always be read again.
bool IsElementName(std::string_view name) {
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would compare as negative
        // and be refused.
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool letter =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

// The number at the start of a text as "%I64d" reads it: blanks, an optional sign, digits.
bool ParseInteger(const char* text, std::int64_t* value) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
           *text == '\f')
        ++text;
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    // strtoll returns 0 both for "0" and for text without digits, so the digit is checked first.
    // Without one, value is left untouched. Text after the digits is ignored ("12abc" gives 12),
    // and a number out of range becomes the nearest limit.
    if (*p < '0' || *p > '9')
        return false;
    errno = 0;
    *value = std::strtoll(text, nullptr, 10);
    return true;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement is never replaced again. from
    // must not be empty.
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// The passes cannot disturb each other: each puts in a single blank or control character, which
// cannot form a new escape with its neighbours.
std::string Unescape(std::string text) {
    text = ReplaceAll(std::move(text), "\\r", "\r");
    text = ReplaceAll(std::move(text), "\\n", "\n");
    text = ReplaceAll(std::move(text), "\\t", "\t");
    return ReplaceAll(std::move(text), "\\sp", " ");
}

} // namespace

CXmlValueFile::CXmlValueFile(const char* path, bool writeMode)
    : m_path(path ? path : ""), m_writeMode(writeMode),
      m_document(std::make_unique<pugi::xml_document>()) {
    // The document object exists even when nothing is loaded, so lookups work on an empty tree.
    // Write mode ignores what the file holds.
    if (m_writeMode || m_path.empty())
        return;
    struct stat st {};
    // A file that is not there reads as empty without a log entry, unlike one that cannot be
    // parsed.
    if (::stat(m_path.c_str(), &st) != 0)
        return;
    pugi::xml_parse_result result = m_document->load_file(m_path.c_str());
    if (!result) {
        // A file that is not well formed reads as an empty document.
        QC_LOG_WARNING("XML file %s cannot be parsed: %s", m_path.c_str(), result.description());
        m_document->reset();
    }
}

CXmlValueFile::~CXmlValueFile() {
    if (!m_writeMode || m_path.empty())
        return;
    std::ostringstream out;
    m_document->save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    // Written beside the file and renamed over it, so a failed save keeps the previous file.
    auto stream = MemoryStream::Create(out.str());
    // A destructor has no way to return the failure, so it is only logged.
    if (FAILED(SaveStreamToFile(stream.get(), m_path)))
        QC_LOG_ERROR("Cannot save the XML file %s", m_path.c_str());
}

// Follows the path one child at a time, taking the first element of each name, and returns an
// empty node as soon as a step is missing. Empty parts are skipped ("\A" equals "A"), but an empty
// last part finds nothing.
pugi::xml_node CXmlValueFile::Find(const char* path, const char* name) const {
    if (!path || !name)
        return {};
    std::vector<std::string> parts = SplitPath(path);
    pugi::xml_node node = *m_document;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].empty())
            continue;
        node = node.child(parts[i].c_str());
        if (!node)
            return {};
    }
    if (parts.back().empty())
        return {};
    node = node.child(parts.back().c_str());
    if (!node)
        return {};
    return node.child(name);
}

pugi::xml_node CXmlValueFile::FindOrCreate(const char* path, const char* name) {
    if (!path || !name)
        return {};
    std::vector<std::string> parts = SplitPath(path);
    // The value's name is checked before the walk, so a bad one leaves the tree as it was.
    if (parts.back().empty() || !IsElementName(name))
        return {};
    std::vector<std::string> walk;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (!parts[i].empty())
            walk.push_back(parts[i]);
    }
    walk.push_back(parts.back());
    // The walk has at least two steps, so a value is never the document element itself.
    walk.emplace_back(name);
    pugi::xml_node node = *m_document;
    for (const auto& part : walk) {
        pugi::xml_node child = node.child(part.c_str());
        if (!child) {
            // Only names about to be created are checked; an element already present is simply
            // entered.
            if (!IsElementName(part))
                return {};
            // A document has one document element.
            if (node == *m_document && m_document->document_element())
                return {};
            child = node.append_child(part.c_str());
            if (!child)
                return {};
        }
        node = child;
    }
    return node;
}

bool CXmlValueFile::GetInt64(const char* path, const char* name, std::int64_t* out) const {
    pugi::xml_node node = Find(path, name);
    if (!node)
        return false;
    std::int64_t value = 0;
    // Parsed into a local first, so out changes only when a number was found. With a null out the
    // call is a plain test for existence.
    if (out && ParseInteger(node.text().get(), &value))
        *out = value;
    return true;
}

bool CXmlValueFile::GetLong(const char* path, const char* name, LONG* out) const {
    // Starts from the caller's value, so text that is not a number hands the same value back.
    std::int64_t value = out ? *out : 0;
    if (!GetInt64(path, name, &value))
        return false;
    if (out)
        *out = LONG(value);
    return true;
}

bool CXmlValueFile::GetString(const char* path, const char* name, std::string* out) const {
    pugi::xml_node node = Find(path, name);
    if (!node)
        return false;
    if (out)
        *out = node.text().get();
    return true;
}

bool CXmlValueFile::SetText(const char* path, const char* name, const std::string& text) {
    pugi::xml_node node = FindOrCreate(path, name);
    if (!node)
        return false;
    // The value replaces whatever the element held.
    while (node.first_child())
        node.remove_child(node.first_child());
    // The text is stored as it is; pugixml escapes characters such as "&" and "<" on saving.
    node.append_child(pugi::node_pcdata).set_value(text.c_str());
    return true;
}

bool CXmlValueFile::SetInt64(const char* path, const char* name, std::int64_t value) {
    return SetText(path, name, std::to_string(value));
}

bool CXmlValueFile::SetInt(const char* path, const char* name, int value) {
    return SetText(path, name, std::to_string(value));
}

bool CXmlValueFile::SetString(const char* path, const char* name, std::string_view value) {
    if (value.empty())
        return bool(FindOrCreate(path, name));
    return SetText(path, name, std::string(value));
}

bool LoadElementTexts(CElementTexts& table, const char* path) {
    CXmlValueFile file(path, false);
    // These stand when the elements are absent or hold no number. A missing Count therefore means
    // that no texts are loaded. The table is not cleared, so existing entries stay unless
    // replaced.
    LONG codePage = 1252, count = 0;
    file.GetLong("Elements", "CodePage", &codePage);
    file.GetLong("Elements", "Count", &count);
    table.m_CodePage = codePage;
    // The elements "Element-<i>" for i below the count, in index order; only the elements present
    // are visited, so a huge count costs nothing. The first element of a name is the one a path
    // selects.
    std::map<LONG, pugi::xml_node> elements;
    for (pugi::xml_node child : file.m_document->child("Elements").children()) {
        std::string_view name = child.name();
        // "Element-" is 8 characters, so the limit of 18 leaves at most ten digits, which atoll
        // can hold.
        if (name.substr(0, 8) != "Element-" || name.size() == 8 || name.size() > 18)
            continue;
        std::string_view digits = name.substr(8);
        if (digits.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        if (digits.size() > 1 && digits[0] == '0')
            continue; // "%i" prints no leading zeros
        long long index = std::atoll(std::string(digits).c_str());
        // Compared before narrowing: an index below count is sure to fit a LONG, while 9999999999
        // would not fit 32 bits.
        if (index < count)
            elements.emplace(LONG(index), child);
    }
    // The map runs by number, not by place in the file, so for a shared id Element-10 replaces
    // Element-2 wherever they stand.
    for (const auto& [index, element] : elements) {
        // An element whose ID is missing or not a number is filed under 0.
        std::int64_t id = 0;
        if (pugi::xml_node n = element.child("ID"))
            ParseInteger(n.text().get(), &id);
        std::string text = Unescape(element.child("Text").text().get());
        std::string description = Unescape(element.child("Description").text().get());
        // An empty or missing text stores nothing, so it does not wipe one loaded earlier for the
        // same id.
        if (!text.empty())
            table.m_Texts[unsigned(id)] = text;
        if (!description.empty())
            table.m_Descriptions[unsigned(id)] = description;
    }
    return true;
}
