#include "ui/shortcuts/KeyboardShortcuts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "base/fsutil/Paths.h"
#include "base/resources/ResourceStore.h"
#include "settings/params/AppParams.h"
#include "ui/shortcuts/ExchangeXml.h"

namespace qc::ui {
namespace {

std::string g_ProgramFolder;

struct TwoStroke {
    unsigned tableId;
    UINT command;
    const char* keys;
};
constexpr TwoStroke kTwoStroke[] = {
    {223, 7022, "M, M"},   {223, 7006, "Num /, Num /"}, {223, 7006, "/, /"},
    {223, 7006, "\\, \\"}, {274, 7022, "M, M"},
};

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Leading decimal digits; anything else gives 0.
UINT LeadingNumber(const std::string& text) {
    UINT value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + UINT(c - '0');
    }
    return value;
}

void AddTwoStroke(wk::ShortcutManager& manager, unsigned tableId) {
    for (const auto& t : kTwoStroke) {
        if (t.tableId == tableId)
            manager.AddShortcut(t.command, t.keys);
    }
}

} // namespace

const std::vector<ShortcutGroup>& ShortcutGroups() {
    static const std::vector<ShortcutGroup> groups = {
        {"Main", 221},      {"Timeline", 223},  {"Curve", 274},
        {"Slideshow", 275}, {"Animation", 278}, {"Editor", 501},
        {"Burner", 538},    {"Playlist", 543},  {"Player", 544},
    };
    return groups;
}

void SetShortcutsProgramFolder(std::string folder) {
    g_ProgramFolder = std::move(folder);
}

std::string GetShortcutsProgramFolder() {
    const std::string folder = g_ProgramFolder.empty()
                                   ? resources::ResourceStore::Program().InstallFolder()
                                   : g_ProgramFolder;
    return qc::fsutil::WithTrailingSeparator(folder) + "Shortcuts/";
}

std::string GetShortcutsFilePath() {
    const auto& params = settings::GetAppParams();
    // The setting names a file of the Shortcuts folders, nothing outside them.
    std::string used = params.UsedShortcuts;
    if (used.find_first_of("/\\") != std::string::npos || used == "." || used == "..")
        used.clear();
    const std::string user = qc::fsutil::WithTrailingSeparator(params.AppDataPath) + "Shortcuts/" +
                             (used.empty() ? "Default.xml" : used);
    if (IsFile(user))
        return user;
    const std::string folder = g_ProgramFolder.empty()
                                   ? resources::ResourceStore::Program().InstallFolder()
                                   : g_ProgramFolder;
    return qc::fsutil::WithTrailingSeparator(folder) + "Shortcuts/" +
           (used.empty() ? "Default.dxml" : used);
}

void LoadKeyboardShortcuts(wk::ShortcutManager* manager, unsigned tableId, const char* groupName) {
    if (!manager)
        return;
    pugi::xml_document doc;
    if (LoadExchangeFile(GetShortcutsFilePath(), "Shortcuts", doc)) {
        const pugi::xml_node root = doc.document_element();
        ApplyKeyboardShortcuts(manager, tableId, &root, groupName);
    } else {
        ApplyKeyboardShortcuts(manager, tableId, nullptr, groupName);
    }
}

void ApplyKeyboardShortcuts(wk::ShortcutManager* manager, unsigned tableId,
                            const pugi::xml_node* root, const char* groupName) {
    if (!manager)
        return;
    if (root && *root && groupName) {
        if (const pugi::xml_node group = root->child(groupName)) {
            const bool compact = IsCompactMode(*root);
            manager->RemoveAll();
            for (const pugi::xml_node entry : group.children("Shortcut")) {
                manager->AddShortcut(LeadingNumber(ExchangeValue(entry, "Id", compact)),
                                     ExchangeValue(entry, "Key", compact));
            }
            return;
        }
    }
    LoadBuiltInShortcuts(*manager, tableId);
}

bool LoadBuiltInShortcuts(wk::ShortcutManager& manager, unsigned tableId) {
    manager.RemoveAll();
    const auto text =
        resources::ResourceStore::Program().Load("ACCELERATORS", std::to_string(tableId));
    if (text) {
        std::istringstream lines(*text);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t eq = line.find('=');
            if (line.empty() || line[0] == ';' || eq == std::string::npos)
                continue;
            manager.AddShortcut(LeadingNumber(line.substr(0, eq)), line.substr(eq + 1));
        }
    }
    AddTwoStroke(manager, tableId);
    return text.has_value();
}

bool SaveKeyboardShortcuts(const std::string& path, std::vector<ShortcutGroupContent> groups) {
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.tableId < b.tableId; });
    pugi::xml_document doc;
    pugi::xml_node root = StartExchangeDocument(doc, "Shortcuts");
    for (const auto& g : groups) {
        pugi::xml_node group = root.append_child(g.name.c_str());
        if (!group)
            return false;
        for (const auto& s : g.shortcuts) {
            pugi::xml_node entry = group.append_child("Shortcut");
            if (s.command != 0)
                entry.append_attribute("Id") = s.command;
            entry.append_attribute("Key") = wk::FormatShortcutKeys(s).c_str();
        }
    }
    return SaveExchangeFile(doc, path);
}

} // namespace qc::ui
