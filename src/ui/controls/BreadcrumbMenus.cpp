#include "ui/controls/BreadcrumbMenus.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/win/Log.h"

namespace qc::ui {

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ExtensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

struct MimeTable {
    std::mutex lock;
    bool loaded = false;
    std::map<std::string, std::string> iconByExtension; // lower-case ".ext" -> icon name
};

MimeTable& Mime() {
    static MimeTable table;
    return table;
}

void ReadGlobs(MimeTable& t, const std::string& text) {
    t.iconByExtension.clear();
    std::map<std::string, int> weights;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t a = line.find(':');
        const std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos)
            continue;
        const int weight = std::atoi(line.substr(0, a).c_str());
        const std::string type = line.substr(a + 1, b - a - 1);
        std::string pattern = line.substr(b + 1);
        const std::size_t flags = pattern.find(':');
        if (flags != std::string::npos)
            pattern.resize(flags);
        if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0 ||
            pattern.find_first_of("*?[", 2) != std::string::npos)
            continue;
        const std::string ext = Lower(pattern.substr(1));
        auto w = weights.find(ext);
        if (w != weights.end() && w->second >= weight)
            continue;
        weights[ext] = weight;
        std::string icon = type;
        std::replace(icon.begin(), icon.end(), '/', '-');
        t.iconByExtension[ext] = icon;
    }
    t.loaded = true;
}

} // namespace

std::int64_t MakeEntryTag(int kind, int subKind, int position) {
    return std::int64_t(std::uint64_t(std::int64_t(position)) << 12) |
           std::int64_t((subKind & 0xFF) << 4) | std::int64_t(kind & 0xF);
}

EntryTag ReadEntryTag(std::int64_t tag) {
    EntryTag t;
    t.kind = int(tag & 0xF);
    t.subKind = int((tag >> 4) & 0xFF);
    t.position = std::int32_t(std::uint32_t(std::uint64_t(tag) >> 12));
    return t;
}

BreadcrumbEntry& BreadcrumbMenu::AddText(std::vector<BreadcrumbEntry>& into,
                                         const std::string& caption, const std::string& text,
                                         int kind, int subKind, const std::string& icon,
                                         bool beginGroup) {
    BreadcrumbEntry e;
    e.caption = DisplayText(caption);
    e.tag = MakeEntryTag(kind, subKind, int(texts.size()));
    e.icon = icon;
    e.beginGroup = beginGroup;
    texts.push_back(text);
    into.push_back(std::move(e));
    return into.back();
}

BreadcrumbEntry& BreadcrumbMenu::AddLabel(std::vector<BreadcrumbEntry>& into,
                                          const std::string& caption, bool beginGroup) {
    BreadcrumbEntry e;
    e.type = BreadcrumbEntry::Type::Label;
    e.caption = caption;
    e.enabled = false;
    e.beginGroup = beginGroup;
    into.push_back(std::move(e));
    return into.back();
}

std::vector<const BreadcrumbEntry*> BreadcrumbMenu::Flatten() const {
    std::vector<const BreadcrumbEntry*> out;
    std::function<void(const std::vector<BreadcrumbEntry>&)> walk =
        [&](const std::vector<BreadcrumbEntry>& list) {
            for (const BreadcrumbEntry& e : list) {
                out.push_back(&e);
                walk(e.children);
            }
        };
    walk(entries);
    return out;
}

namespace {

void AddNoItemsWhenEmpty(BreadcrumbMenu& menu, const BreadcrumbMenuTexts& texts) {
    if (menu.entries.empty())
        BreadcrumbMenu::AddLabel(menu.entries, texts.noItems, true);
}

} // namespace

BreadcrumbMenu BuildSegmentMenu(const SegmentMenuInput& in, IFolderView& view,
                                const BreadcrumbMenuTexts& texts) {
    BreadcrumbMenu menu;
    const int count = int(in.segments.size());
    if (in.index < 0 || in.index >= count)
        return menu;
    if (in.index > 0) {
        const std::string& p = in.segments[std::size_t(in.index)].path;
        std::vector<FolderItem> items;
        // A folder that cannot be listed shows the other sections only.
        if (view.List(p, items, kMaxFolderEntries * 4)) {
            std::size_t shown = 0;
            bool more = false;
            for (const FolderItem& item : items) {
                if (!item.directory)
                    continue;
                if (shown == kMaxFolderEntries) {
                    more = true;
                    break;
                }
                menu.AddText(menu.entries, item.name, AddTrailingSlash(p) + item.name, kEntryFolder,
                             in.index, "folder");
                ++shown;
            }
            if (more || items.size() > kMaxFolderEntries * 4) {
                BreadcrumbMenu::AddLabel(menu.entries, texts.more, false);
                QC_LOG_INFO("The folder %s holds more than %zu sub-folders; the first are listed",
                            p.c_str(), kMaxFolderEntries);
            }
        }
        if (in.recentNamesInLastSegment && in.index == count - 1 && !in.recentNames.empty()) {
            BreadcrumbMenu::AddLabel(menu.entries, texts.recentNames, true);
            for (const std::string& name : in.recentNames)
                menu.AddText(menu.entries, name, name, kEntryName, in.index,
                             MimeIconForName(name + in.extension));
        }
        AddNoItemsWhenEmpty(menu, texts);
        return menu;
    }
    // "This PC" (or ". . ."): places, recent folders, drives, hidden segments.
    std::vector<KnownPlace> places = view.KnownFolders();
    places.insert(places.end(), in.extraPlaces.begin(), in.extraPlaces.end());
    for (std::size_t i = 0; i < places.size(); ++i)
        menu.AddText(menu.entries, places[i].name, places[i].path, kEntryPlace, 0, "folder",
                     i == 0);
    BreadcrumbEntry recent;
    recent.type = BreadcrumbEntry::Type::SubMenu;
    recent.caption = texts.recentFolders;
    recent.icon = "document-open-recent";
    for (std::size_t i = 0; i < in.recentFolders.size() && i < 10; ++i)
        menu.AddText(recent.children, in.recentFolders[i], in.recentFolders[i], kEntryRecentFolder,
                     0, "folder");
    if (recent.children.empty())
        BreadcrumbMenu::AddLabel(recent.children, texts.noItems, false);
    menu.entries.push_back(std::move(recent));
    const std::vector<std::string> mounts = view.Mounts();
    for (std::size_t i = 0; i < mounts.size(); ++i)
        menu.AddText(menu.entries, mounts[i], mounts[i], kEntryDrive, 0, "drive-harddisk", i == 0);
    bool anyHidden = false;
    for (std::size_t i = 0; i < in.hidden.size(); ++i)
        anyHidden = anyHidden || in.hidden[i];
    if (in.compact && anyHidden) {
        BreadcrumbMenu::AddLabel(menu.entries, texts.hiddenSegments, true);
        for (std::size_t i = 1; i < in.segments.size() && i < in.hidden.size(); ++i)
            if (in.hidden[i])
                menu.AddText(menu.entries, in.segments[i].text, in.segments[i].path, kEntryFolder,
                             0, "folder");
    }
    AddNoItemsWhenEmpty(menu, texts);
    return menu;
}

BreadcrumbMenu BuildButtonMenu(bool nameEditable, const std::vector<std::string>& recentNames,
                               const std::string& extension, const BreadcrumbMenuTexts& texts) {
    BreadcrumbMenu menu;
    BreadcrumbEntry show;
    show.caption = texts.showInFolder;
    show.tag = MakeEntryTag(kEntryFixed, kFixedShowInFolder, -1);
    show.icon = "folder";
    show.beginGroup = true;
    menu.entries.push_back(show);
    BreadcrumbEntry edit;
    edit.caption = texts.editFullPath;
    edit.tag = MakeEntryTag(kEntryFixed, kFixedEditFullPath, -1);
    menu.entries.push_back(edit);
    if (nameEditable && !recentNames.empty()) {
        BreadcrumbMenu::AddLabel(menu.entries, texts.recentNames, true);
        for (std::size_t i = 0; i < recentNames.size() && i < 18; ++i)
            menu.AddText(menu.entries, recentNames[i], recentNames[i], kEntryName, 0xFF,
                         MimeIconForName(recentNames[i] + extension));
    }
    return menu;
}

std::vector<std::string> ListFolderItems(const std::string& folder, bool folderMode,
                                         const std::string& extension, const std::string& typed,
                                         IFolderView& view, std::size_t limit) {
    std::vector<std::string> out;
    std::vector<FolderItem> items;
    if (folder.empty() || !view.List(folder, items, kMaxFolderEntries * 100))
        return out;
    const std::string wantExt = Lower(extension), wantText = Lower(typed);
    std::vector<std::string> seen;
    for (const FolderItem& item : items) {
        if (item.directory != folderMode)
            continue;
        if (!extension.empty() && Lower(ExtensionOf(item.name)) != wantExt)
            continue;
        const std::string lower = Lower(item.name);
        if (!wantText.empty() && lower.find(wantText) == std::string::npos)
            continue;
        if (std::find(seen.begin(), seen.end(), lower) != seen.end())
            continue;
        seen.push_back(lower);
        out.push_back(item.name);
        if (out.size() >= limit)
            break; // the list shows no more than this many distinct names
    }
    return out;
}

BreadcrumbMenu BuildNameList(const std::string& folder, bool folderMode,
                             const std::string& extension, const std::string& typed,
                             IFolderView& view, const BreadcrumbMenuTexts& texts) {
    BreadcrumbMenu menu;
    for (const std::string& name :
         ListFolderItems(folder, folderMode, extension, typed, view, kMaxNameEntries))
        menu.AddText(menu.entries, name, name, kEntryName, 0xFF,
                     folderMode ? std::string("folder") : MimeIconForName(name));
    AddNoItemsWhenEmpty(menu, texts);
    return menu;
}

void SetMimeGlobs(const std::string& globs2Text) {
    MimeTable& t = Mime();
    std::lock_guard l(t.lock);
    ReadGlobs(t, globs2Text);
}

std::string MimeIconForName(const std::string& name) {
    MimeTable& t = Mime();
    std::lock_guard l(t.lock);
    if (!t.loaded) {
        std::ifstream in("/usr/share/mime/globs2");
        ReadGlobs(
            t, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    const auto it = t.iconByExtension.find(Lower(ExtensionOf(name)));
    return it == t.iconByExtension.end() ? std::string("text-x-generic") : it->second;
}

} // namespace qc::ui
