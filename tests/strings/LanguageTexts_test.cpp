// Every language key and string id that the program's sources and resource tables use has an
// English text, as the running program resolves it (the embedded "LANG/en.ini" and the English
// string table), so no window of it shows an empty box, caption or menu item.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "TestEnvironment.h"
#include "base/langstrings/LanguageManager.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/resources/ResourceStore.h"

namespace fs = std::filesystem;

namespace {

enum class TokenKind { Identifier, Number, String, Punct };

struct Token {
    TokenKind kind;
    std::string text;
    int line;
};

// The tokens of a C++ source: comments and raw strings are dropped, a string keeps its text
// between the quotes with its escapes as written, a character literal is dropped.
std::vector<Token> Tokenize(const std::string& s) {
    std::vector<Token> out;
    int line = 1;
    size_t i = 0;
    const size_t n = s.size();
    auto isIdent = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            ++line, ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const size_t end = s.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? n : end + 2;
            line += int(std::count(s.begin() + long(i), s.begin() + long(stop), '\n'));
            i = stop;
        } else if (c == 'R' && i + 1 < n && s[i + 1] == '"' && (i == 0 || !isIdent(s[i - 1]))) {
            const size_t open = s.find('(', i + 2);
            if (open == std::string::npos)
                break;
            const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const size_t end = s.find(close, open);
            const size_t stop = end == std::string::npos ? n : end + close.size();
            line += int(std::count(s.begin() + long(i), s.begin() + long(stop), '\n'));
            i = stop;
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < n && s[j] != c && s[j] != '\n')
                j += s[j] == '\\' ? 2 : 1;
            if (c == '"')
                out.push_back({TokenKind::String, s.substr(i + 1, j - i - 1), line});
            i = j + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < n && (isIdent(s[j]) || s[j] == '\''))
                ++j;
            out.push_back({TokenKind::Number, s.substr(i, j - i), line});
            i = j;
        } else if (isIdent(c)) {
            size_t j = i;
            while (j < n && isIdent(s[j]))
                ++j;
            out.push_back({TokenKind::Identifier, s.substr(i, j - i), line});
            i = j;
        } else {
            out.push_back({TokenKind::Punct, std::string(1, c), line});
            ++i;
        }
    }
    return out;
}

// "Section.Key" as the language files spell their keys.
bool LooksLikeKey(const std::string& s) {
    const size_t dot = s.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == s.size() ||
        s.find('.', dot + 1) != s.npos)
        return false;
    if (!std::isupper(static_cast<unsigned char>(s[0])) ||
        !std::isalpha(static_cast<unsigned char>(s[dot + 1])))
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return c == '.' || c == '_' || std::isalnum(static_cast<unsigned char>(c));
    });
}

// Literals of the key's shape that are file names or markup property names.
bool IsNotAKey(const std::string& s) {
    static const std::set<std::string> extensions = {
        "ax",      "cjstyles", "conf",  "cpp",  "dat",      "dll",  "dxml", "exe",
        "final",   "gif",      "h",     "ini",  "jpg",      "json", "log",  "milk",
        "mkv",     "mp4",      "png",   "prop", "settings", "sock", "stat", "stg",
        "strings", "svg",      "trace", "txt",  "vproj",    "wav",  "xml"};
    static const std::set<std::string> markup = {"Grid.Row",       "Grid.Column",
                                                 "Grid.RowSpan",   "Grid.ColumnSpan",
                                                 "Style.Triggers", "Page.Resources"};
    std::string ext = s.substr(s.find('.') + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extensions.count(ext) != 0 || markup.count(s) != 0;
}

// Calls whose first argument is a string id: the language manager's and the string table's
// look-ups and the program's helpers around them.
bool TakesStringId(const std::string& name) {
    if (std::all_of(name.begin(), name.end(),
                    [](char c) { return !std::islower(static_cast<unsigned char>(c)); }))
        return false; // macros such as message-map entries
    for (const char* part :
         {"String", "Text", "Message", "Caption", "Str", "Label", "ById", "ChoiceId"})
        if (name.find(part) != std::string::npos)
            return true;
    return false;
}

// The program's string ids lie in this range; other numbers handed to such calls are command,
// control or message numbers.
constexpr long kFirstStringId = 20000;
constexpr long kLastStringId = 39999;

struct Use {
    std::string what; // key or id
    std::string where;
};

struct SourceUses {
    std::vector<Use> keys;
    std::vector<Use> ids;
};

// The command ids by name (src/ui/commands/CommandIds.h): a command's id is also the id of its
// caption and tooltip, so a text asked for by such a name is checked like a number.
const std::map<std::string, long>& CommandIdNames() {
    static const std::map<std::string, long> names = [] {
        std::map<std::string, long> out;
        std::ifstream in(qc::test::SourceDir() / "src/ui/commands/CommandIds.h");
        std::string line;
        const std::string prefix = "inline constexpr UINT ";
        while (std::getline(in, line)) {
            if (line.rfind(prefix, 0) != 0)
                continue;
            const size_t eq = line.find(" = ", prefix.size());
            if (eq != std::string::npos)
                out[line.substr(prefix.size(), eq - prefix.size())] =
                    std::strtol(line.c_str() + eq + 3, nullptr, 10);
        }
        return out;
    }();
    return names;
}

void ScanSource(const fs::path& file, const std::string& relative, SourceUses& uses) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::vector<Token> t = Tokenize(bytes.str());
    auto at = [&](size_t i) -> const Token* { return i < t.size() ? &t[i] : nullptr; };
    auto isPunct = [&](size_t i, char c) {
        const Token* k = at(i);
        return k && k->kind == TokenKind::Punct && k->text[0] == c;
    };
    // The last identifier of a qualified name (ui::ID_X, qc::ui::ID_X) from token i on; j is
    // left on it.
    auto unqualified = [&](size_t i, size_t& j) -> const Token* {
        j = i;
        while (at(j) && at(j)->kind == TokenKind::Identifier && isPunct(j + 1, ':') &&
               isPunct(j + 2, ':'))
            j += 3;
        return at(j);
    };
    // Named constants of the file: kName = 24550; or kName{24550}, or kName = ID_X; and the
    // command ids by name.
    std::map<std::string, long> constants = CommandIdNames();
    for (size_t i = 0; i + 2 < t.size(); ++i) {
        if (t[i].kind != TokenKind::Identifier || t[i].text.size() < 2 || t[i].text[0] != 'k' ||
            !(isPunct(i + 1, '=') || isPunct(i + 1, '{')))
            continue;
        size_t j = 0;
        const Token* value = unqualified(i + 2, j);
        if (value && value->kind == TokenKind::Number)
            constants[t[i].text] = std::strtol(value->text.c_str(), nullptr, 10);
        else if (value && value->kind == TokenKind::Identifier &&
                 CommandIdNames().count(value->text))
            constants[t[i].text] = CommandIdNames().at(value->text);
    }
    // The file's own helpers whose first parameter is named as a string id ("stringId",
    // "textId", "messageId"): their calls take one, as the language manager's do.
    std::set<std::string> helpers;
    auto namesAnId = [](const std::string& name) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        for (const char* part : {"stringid", "textid", "messageid"})
            if (lower.find(part) != std::string::npos)
                return true;
        return false;
    };
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        // A parameter as declared: its type's name just before it ("std::uint32_t stringId").
        if (i == 0 || t[i].kind != TokenKind::Identifier || !namesAnId(t[i].text) ||
            t[i - 1].kind != TokenKind::Identifier || !(isPunct(i + 1, ',') || isPunct(i + 1, ')')))
            continue;
        size_t open = i;
        while (open > 0 && !isPunct(open, '(') && !isPunct(open, ',') && !isPunct(open, ';'))
            --open;
        if (open > 0 && isPunct(open, '(') && t[open - 1].kind == TokenKind::Identifier)
            helpers.insert(t[open - 1].text);
    }
    // Numbers of the string id range given to a local variable ("question = 24090"): a call
    // that takes a string id through that variable takes each of them.
    std::map<std::string, std::vector<long>> assigned;
    for (size_t i = 0; i + 2 < t.size(); ++i)
        if (t[i].kind == TokenKind::Identifier && isPunct(i + 1, '=') && !isPunct(i + 2, '=') &&
            at(i + 2)->kind == TokenKind::Number && (isPunct(i + 3, ';') || isPunct(i + 3, ','))) {
            const long id = std::strtol(t[i + 2].text.c_str(), nullptr, 10);
            if (id >= kFirstStringId && id <= kLastStringId)
                assigned[t[i].text].push_back(id);
        }
    // A constant named as a text's id is one, wherever it goes (often through a variable).
    for (const auto& [name, id] : constants)
        if ((name.find("Text") != std::string::npos || name.find("String") != std::string::npos) &&
            name.find("Cmd") == std::string::npos && id >= kFirstStringId && id <= kLastStringId)
            uses.ids.push_back({std::to_string(id), relative + ": " + name});
    for (size_t i = 0; i < t.size(); ++i) {
        const std::string where = relative + ":" + std::to_string(t[i].line);
        if (t[i].kind == TokenKind::String && LooksLikeKey(t[i].text) && !IsNotAKey(t[i].text)) {
            // A key built at run time ("Prefix" + n) is not checked here.
            size_t j = i + 1;
            while (isPunct(j, ')'))
                ++j;
            if (!isPunct(j, '+') && !isPunct(i - 1, '+'))
                uses.keys.push_back({t[i].text, where});
            continue;
        }
        if (t[i].kind != TokenKind::Identifier ||
            !(TakesStringId(t[i].text) || helpers.count(t[i].text)))
            continue;
        size_t j = i + 1;
        if (isPunct(j, '<')) { // template arguments
            int depth = 0;
            for (; j < t.size(); ++j) {
                if (isPunct(j, '<'))
                    ++depth;
                else if (isPunct(j, '>') && --depth == 0)
                    break;
            }
            ++j;
        }
        if (!isPunct(j, '('))
            continue;
        size_t k = 0;
        const Token* arg = unqualified(j + 1, k);
        if (!arg)
            continue;
        long id = -1;
        if (arg->kind == TokenKind::Number)
            id = std::strtol(arg->text.c_str(), nullptr, 10);
        else if (arg->kind == TokenKind::Identifier && constants.count(arg->text))
            id = constants[arg->text];
        else if (arg->kind == TokenKind::Identifier && assigned.count(arg->text) &&
                 (isPunct(k + 1, ')') || isPunct(k + 1, ',')))
            for (long value : assigned[arg->text])
                uses.ids.push_back({std::to_string(value), where + " (" + arg->text + ")"});
        if (id >= kFirstStringId && id <= kLastStringId)
            uses.ids.push_back({std::to_string(id), where});
    }
}

SourceUses ScanSources() {
    SourceUses uses;
    // The program's windows and the tools (which print the texts of the keys they report).
    for (const char* folder : {"src", "tools"})
        for (const auto& entry : fs::recursive_directory_iterator(qc::test::SourceDir() / folder)) {
            const fs::path& p = entry.path();
            const std::string name = p.filename().string();
            if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h"))
                continue;
            // Tests and their helpers use made-up keys.
            if (name.find("_test") != std::string::npos || name.find("Test") != std::string::npos)
                continue;
            ScanSource(p, fs::relative(p, qc::test::SourceDir()).string(), uses);
        }
    return uses;
}

class LanguageTexts : public ::testing::Test {
protected:
    void SetUp() override {
        m_Source = std::make_unique<qc::base::CProgramStringSource>(&m_Store);
        m_Strings.SetStringSource(m_Source.get());
    }
    // The embedded resources only: what a clean installation shows in English.
    qc::resources::ResourceStore m_Store{""};
    std::unique_ptr<qc::base::CProgramStringSource> m_Source;
    qc::base::CLanguageManager m_Strings;
};

TEST_F(LanguageTexts, EveryKeyAndIdOfTheSourcesHasEnglishText) {
    const SourceUses uses = ScanSources();
    // The scan finds the program's keys at all (a broken scan would pass on nothing).
    ASSERT_GT(uses.keys.size(), 500u);
    ASSERT_GT(uses.ids.size(), 300u);
    std::set<std::string> reported;
    for (const Use& u : uses.keys) {
        std::string text;
        // A prefix that a table numbers at compile time ("GLFlare.Enabled" #d): its keys are
        // "<prefix>0", "<prefix>1", ...
        std::string numbered;
        if ((!m_Strings.TryGetStringByKey(u.what, text) || text.empty()) &&
            !(m_Strings.TryGetStringByKey(u.what + "0", numbered) && !numbered.empty()) &&
            reported.insert(u.what).second)
            ADD_FAILURE() << "language key " << u.what << " has no English text (" << u.where
                          << ")";
    }
    for (const Use& u : uses.ids) {
        std::string text;
        if (!m_Strings.TryGetStringById(std::uint32_t(std::stoul(u.what)), text) &&
            reported.insert(u.what).second)
            ADD_FAILURE() << "string id " << u.what << " has no English text (" << u.where << ")";
    }
}

// The options dialog lists every message the user can turn off under its "MsgSettings." label.
TEST_F(LanguageTexts, EveryMessageSettingsRowHasALabel) {
    m_Strings.BuildMessageSettings();
    ASSERT_GT(m_Strings.GetMessageSettingsCount(), 0);
    for (int i = 0; i < m_Strings.GetMessageSettingsCount(); ++i)
        EXPECT_FALSE(m_Strings.GetMessageSettingsAt(i).strLabel.empty()) << "row " << i;
}

// A message the program shows with OK alone states what happens; it asks nothing the user could
// not answer with that one button.
TEST_F(LanguageTexts, MessagesWithOnlyOkAskNoQuestion) {
    for (const char* key : {"Messages.StabilizeWarn"}) {
        std::string text;
        ASSERT_TRUE(m_Strings.TryGetStringByKey(key, text)) << key;
        ASSERT_FALSE(text.empty()) << key;
        EXPECT_EQ(text.find('?'), std::string::npos) << key << ": " << text;
    }
}

// Menu resources: every pop-up has a caption; an item has its own text, or (a place the program
// fills at run time) a string-table text of its id.
TEST_F(LanguageTexts, EveryMenuEntryHasText) {
    const fs::path folder = qc::test::SourceDir() / "resources" / "MENU";
    int menus = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const auto text = m_Store.Load("MENU", name);
        ASSERT_TRUE(text) << name;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(text->data(), text->size())) << name;
        ++menus;
        for (const pugi::xpath_node& n : doc.select_nodes("//Popup"))
            EXPECT_STRNE(n.node().attribute("Text").value(), "") << "menu " << name;
        for (const pugi::xpath_node& n : doc.select_nodes("//Item")) {
            if (*n.node().attribute("Text").value())
                continue;
            std::string fallback;
            EXPECT_TRUE(m_Strings.TryGetStringById(n.node().attribute("Id").as_uint(), fallback))
                << "menu " << name << " item " << n.node().attribute("Id").value();
        }
    }
    EXPECT_GT(menus, 10);
}

} // namespace
