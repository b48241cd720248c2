/*
 * Keeps the list of saved pane arrangements in step with the files on disk. LoadPaneLayoutList
 * reads the listed entries first and then adds the folder's unlisted files; SavePaneLayoutList
 * turns program paths back into the marker that loading expands. The entries feed the menu, where
 * PaneLayoutMenu and PaneLayoutIndex must agree on one numbering, and the two delete functions,
 * which ask Deletable before removing a file. Arrangement files hold a docking layout nested in
 * one section element.
 */
#include "ui/editor/PaneLayouts.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "platform/media/core/PropertyBag.h"

namespace fs = std::filesystem;

namespace qc::ui {

namespace {

constexpr const char* kAppPath = "%AppPath%\\";

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Compares spelling alone: "." and ".." are folded away, but the disk is not asked and links are
// not resolved.
bool SameNoCase(const fs::path& a, const fs::path& b) {
    return Lower(a.lexically_normal().string()) == Lower(b.lexically_normal().string());
}

// `path` starts with the folder `prefix` (without case).
bool UnderNoCase(const fs::path& path, const fs::path& prefix) {
    std::string p = Lower(path.lexically_normal().string()),
                f = Lower(prefix.lexically_normal().string());
    // The slash ends the match at a folder name, so /opt/app does not cover /opt/app2/x. An empty
    // prefix matches any path, which the caller has to rule out.
    if (!f.empty() && f.back() != '/')
        f += '/';
    return p.compare(0, f.size(), f) == 0;
}

bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::vector<fs::path> LayoutFiles(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && Lower(it->path().extension().string()) == ".layout")
            out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

std::vector<PaneLayoutEntry> LoadPaneLayoutList(const fs::path& base,
                                                const fs::path& programFolder) {
    std::vector<PaneLayoutEntry> entries;
    const fs::path folder = base / "PanesLayout";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path list = folder / "layouts.xml";
    auto bag = media::CreatePropertyBag();
    // The size is checked before parsing, so a huge file is not read. When a check or the load
    // fails, the folder's files still fill the result.
    if (IsFile(list) && fs::file_size(list, ec) <= kMaxLayoutListBytes && !ec && bag &&
        SUCCEEDED(bag->LoadFromFile(list))) {
        const int count = bag->GetCount("PaneDesc");
        for (int i = 0; i < count; ++i) {
            media::Ref<media::IPropertyBag> item;
            if (FAILED(bag->GetChild("PaneDesc", i, media::kChildElement, item)) || !item)
                continue;
            const std::string title = item->GetString("Title", 0, "");
            std::string written = item->GetString("Path", 0, "");
            if (written.empty())
                continue;
            // rfind at position 0 tests the start of the string. Both spellings of the marker are
            // 10 characters long, so one cut serves both: %AppPath%\Templates\a.layout leaves
            // Templates\a.layout, whose backslash the replace below turns into a slash.
            if (written.rfind(kAppPath, 0) == 0 || written.rfind("%AppPath%/", 0) == 0)
                written = (programFolder / written.substr(std::string(kAppPath).size())).string();
            std::replace(written.begin(), written.end(), '\\', '/');
            fs::path path = written;
            // A relative path is tried in the list's folder first, then as it stands, from the
            // current directory. An entry with no file behind it is dropped.
            if (path.is_relative() && IsFile(folder / path))
                path = folder / path;
            else if (!IsFile(path))
                continue;
            entries.push_back({title.empty() ? path.stem().string() : title, path});
        }
    }
    for (const fs::path& file : LayoutFiles(folder)) {
        const bool listed =
            std::any_of(entries.begin(), entries.end(),
                        [&](const PaneLayoutEntry& e) { return SameNoCase(e.path, file); });
        if (!listed)
            entries.push_back({file.stem().string(), file});
    }
    return entries;
}

bool SavePaneLayoutList(const std::vector<PaneLayoutEntry>& entries, const fs::path& folder,
                        const fs::path& programFolder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    auto bag = media::CreatePropertyBag();
    if (!bag)
        return false;
    bag->SetRootName("PaneLayouts");
    for (const PaneLayoutEntry& e : entries) {
        media::Ref<media::IPropertyBag> item;
        if (FAILED(bag->AddChild("PaneDesc", -1, media::kChildElement, item)) || !item)
            return false;
        std::string path = e.path.string();
        // UnderNoCase accepts an empty prefix, hence the first test. With program folder /p,
        // /p/Templates/a.layout is written as %AppPath%\Templates/a.layout; loading copes with the
        // mixed slashes because it converts them.
        if (!programFolder.empty() && UnderNoCase(e.path, programFolder))
            path = kAppPath + e.path.lexically_normal().lexically_relative(programFolder).string();
        item->PutString("Title", 0, e.title);
        item->PutString("Path", 0, path);
    }
    return SUCCEEDED(bag->SaveToFile(folder / "layouts.xml"));
}

fs::path PickLayoutForScreen(const fs::path& path, int width, int dpi,
                             const fs::path& programFolder) {
    if (dpi > 96)
        width = width * 96 / dpi;
    const fs::path builtin = programFolder / "Templates" / "PanesLayout";
    // Variants exist for files directly in the built-in folder, so a user's file, or a path
    // already inside 1360 or 1600, comes back unchanged.
    if (width >= 1920 || !path.has_filename() || !SameNoCase(path.parent_path(), builtin))
        return path;
    const fs::path variant = builtin / (width < 1600 ? "1360" : "1600") / path.filename();
    if (IsFile(variant))
        return variant;
    // A width below 1600 with no 1360 file falls back to the 1600 one before the full-size file.
    // From 1600 up this repeats the test above.
    const fs::path wide = builtin / "1600" / path.filename();
    if (IsFile(wide))
        return wide;
    return path;
}

std::vector<PaneLayoutMenuItem> PaneLayoutMenu(const std::vector<PaneLayoutEntry>& entries) {
    std::vector<PaneLayoutMenuItem> items;
    // The first nine entries have command ids of their own; later ones share ID_PANE_LAYOUT_MORE
    // and are told apart by data. Entry 11 carries 22350 + 11 = 22361.
    for (size_t i = 0; i < entries.size(); ++i)
        items.push_back({i < 9 ? UINT(ID_PANE_LAYOUT_FIRST + i) : ID_PANE_LAYOUT_MORE,
                         UINT(ID_PANE_LAYOUT_FIRST + i), entries[i].title});
    return items;
}

int PaneLayoutIndex(UINT id, UINT flag, size_t count) {
    // Signed, so that a number below ID_PANE_LAYOUT_FIRST goes negative and gives -1. A flag of
    // (22361 << 16) | 1 yields 22361 - 22350 = 11, which counts if the list has at least 12
    // entries.
    long index = -1;
    if (id >= ID_PANE_LAYOUT_FIRST && id < ID_PANE_LAYOUT_FIRST + 9)
        index = long(id) - ID_PANE_LAYOUT_FIRST;
    else if (id == ID_PANE_LAYOUT_MORE && (flag & 0xFF))
        index = long(flag >> 16) - ID_PANE_LAYOUT_FIRST;
    return index >= 0 && size_t(index) < count ? int(index) : -1;
}

bool AddSavedPaneLayout(std::vector<PaneLayoutEntry>& entries, const fs::path& path) {
    for (const PaneLayoutEntry& e : entries)
        if (e.path == path)
            return false;
    entries.push_back({path.stem().string(), path});
    return true;
}

namespace {

// A file the layouts editor may delete: a regular ".layout" file whose real location lies in
// the user's layouts folder.
bool Deletable(const fs::path& path, const fs::path& userFolder) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link is refused even when its target is a
    // regular file.
    if (!fs::is_regular_file(fs::symlink_status(path, ec)) || ec)
        return false;
    if (path.extension() != ".layout")
        return false;
    const fs::path real = fs::canonical(path, ec);
    if (ec)
        return false;
    const fs::path folder = fs::canonical(userFolder, ec);
    if (ec)
        return false;
    // Both sides are canonical, so ".." and linked folders are already resolved. The parent must
    // be the folder itself; a file in a subfolder is refused.
    return real.parent_path() == folder;
}

} // namespace

std::vector<fs::path> DeleteDroppedPaneLayouts(const std::vector<PaneLayoutEntry>& before,
                                               const std::vector<PaneLayoutEntry>& after,
                                               const fs::path& userFolder) {
    std::vector<fs::path> deleted;
    for (const PaneLayoutEntry& old : before) {
        // Titles do not count here: an entry that was renamed but keeps its path keeps its file.
        const bool kept = std::any_of(after.begin(), after.end(),
                                      [&](const PaneLayoutEntry& e) { return e.path == old.path; });
        std::error_code ec;
        if (!kept && Deletable(old.path, userFolder) && fs::remove(old.path, ec))
            deleted.push_back(old.path);
    }
    return deleted;
}

std::vector<fs::path> DeleteNewPaneLayouts(const std::vector<PaneLayoutEntry>& before,
                                           const fs::path& userFolder) {
    std::vector<fs::path> deleted;
    // LayoutFiles gathers its paths before the first removal, so the folder does not change while
    // it is being walked.
    for (const fs::path& file : LayoutFiles(userFolder)) {
        const bool listed =
            std::any_of(before.begin(), before.end(),
                        [&](const PaneLayoutEntry& e) { return SameNoCase(e.path, file); });
        std::error_code ec;
        if (!listed && Deletable(file, userFolder) && fs::remove(file, ec))
            deleted.push_back(file);
    }
    return deleted;
}

bool SavePaneLayoutFile(const wk::DockingLayout& layout, const fs::path& path) {
    pugi::xml_document arrangement;
    // The text is parsed again so that its elements can be nested under the section. Text that
    // does not parse ends the call before the disk is touched.
    const std::string xml = layout.ToXml();
    if (!arrangement.load_buffer(xml.data(), xml.size()))
        return false;
    pugi::xml_document doc;
    pugi::xml_node section = doc.append_child(kPaneLayoutSection);
    for (pugi::xml_node child : arrangement.children())
        if (child.type() == pugi::node_element)
            section.append_copy(child);
    // Written beside the target first, so that a failed write leaves the old file whole.
    const fs::path temp = path.string() + ".tmp";
    if (!doc.save_file(temp.c_str(), "  "))
        return false;
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec)
        fs::remove(temp, ec);
    return !ec;
}

bool LoadPaneLayoutFile(const fs::path& path, wk::DockingLayout& layout) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    const auto size = fs::file_size(path, ec);
    // The extra 1024 bytes leave room for the section element around an arrangement of the largest
    // size.
    if (ec || size > wk::DockingLayout::kMaxXmlBytes + 1024)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string data = text.str();
    pugi::xml_document doc;
    if (!doc.load_buffer(data.data(), data.size()))
        return false;
    // pugixml answers null nodes for missing children, so a document without the section reaches
    // the test below instead of breaking the chained call.
    pugi::xml_node arrangement = doc.child(kPaneLayoutSection).first_child();
    if (!arrangement)
        return false;
    std::ostringstream out;
    arrangement.print(out, "", pugi::format_raw);
    return layout.FromXml(out.str());
}

} // namespace qc::ui
