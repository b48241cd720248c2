// The templates pane's copy-to-folder tool: the project files, cached previews, node list and
// catalogue files of chosen templates gathered into a folder for publishing.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/window/core/CommonDialogs.h"
#include "settings/catalogue/EffectTemplate.h"
#include "ui/templates/TemplateRows.h"
#include "ui/templates/TemplatesPane.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;
using catalogue::TemplateRef;

// A name for a file in the picked folder: letters, digits, "-", "_", "." and "{}" kept, anything
// else "_"; a leading dot goes, so no name leaves its folder or hides.
std::string PlainFileName(const std::string& name) {
    std::string out;
    for (unsigned char c : name)
        out += std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '{' || c == '}' ? char(c) : '_';
    while (!out.empty() && out.front() == '.')
        out.erase(out.begin());
    return out.substr(0, 200);
}

bool CopyOver(const std::string& from, const fs::path& to) {
    std::error_code ec;
    if (from.empty() || !fs::is_regular_file(from, ec))
        return false;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

// Writes text to a file through a side file renamed over it: a failed write leaves the old one.
bool WriteReplacing(const fs::path& path, const std::string& text) {
    const fs::path side = path.string() + "new";
    {
        std::ofstream out(side, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    fs::rename(side, path, ec);
    if (ec)
        fs::remove(side, ec);
    return !ec;
}

// A copy of the node with copies of its descendants.
TemplateRef CloneSubtree(const catalogue::CEffectTemplate& node, int depth) {
    TemplateRef copy = node.Clone();
    if (depth > 64)
        return copy;
    std::vector<TemplateRef> children;
    {
        auto locked = const_cast<catalogue::CEffectTemplate&>(node).LockChildren();
        children = *locked;
    }
    for (const TemplateRef& c : children)
        if (c)
            copy->m_Children.push_back(CloneSubtree(*c, depth + 1));
    return copy;
}

} // namespace

void FindFileNamesByMask(const std::string& folder, const std::string& mask,
                         std::vector<std::string>& names) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    const bool byExtension = mask.size() > 1 && mask[0] == '*';
    for (const fs::directory_entry& e : it) {
        const std::string name = e.path().filename().string();
        if (byExtension ? name.size() >= mask.size() - 1 &&
                              name.compare(name.size() - (mask.size() - 1), mask.size() - 1,
                                           mask, 1, std::string::npos) == 0
                        : name == mask)
            names.push_back(name);
    }
}

std::string TemplatePreviewCopyName(const catalogue::CEffectTemplate& node, const std::string& cached) {
    const std::string title = PlainFileName(fs::path(node.GetFullPath()).stem().string());
    if (title.empty())
        return {};
    std::string name = title;
    if (node.m_PreviewVersion >= 1)
        name += "-v" + std::to_string(node.m_PreviewVersion);
    const std::string extension = fs::path(cached).extension().string();
    return extension.size() > 1 ? name + "." + PlainFileName(extension.substr(1)) : name;
}

std::string TemplateCatalogueCopyName(const catalogue::CEffectTemplate& node) {
    const std::string base = node.m_Type != 0 && !node.m_SourceUid.empty() ? node.m_SourceUid
                                                                           : "NODE-" + node.m_NodeUid;
    return PlainFileName(base) + ".xml";
}

void CopyTemplateFiles(const std::vector<TemplateRef>& children, const std::string& projects,
                       const std::string& previews, TemplateCopyCounts& counts, std::string* list,
                       int depth) {
    if (depth > 64)
        return;
    for (const TemplateRef& n : children) {
        if (!n)
            continue;
        const std::string file = PlainFileName(fs::path(n->GetFullPath()).filename().string());
        if (n->m_Type != 0 && !file.empty() && CopyOver(n->GetFullPath(), fs::path(projects) / file)) {
            ++counts.templates;
            if (list)
                *list += n->m_NodeUid + "\n";
        }
        if (!n->m_SourceUid.empty() && catalogue::IsSafeUid(n->m_SourceUid)) {
            const std::string picture = catalogue::GetThumbnailCachePath(n->m_SourceUid),
                              video = catalogue::GetVideoCachePath(n->m_SourceUid);
            if (const std::string name = TemplatePreviewCopyName(*n, picture);
                !name.empty() && CopyOver(picture, fs::path(previews) / name))
                ++counts.images;
            if (const std::string name = TemplatePreviewCopyName(*n, video);
                !name.empty() && CopyOver(video, fs::path(previews) / name))
                ++counts.videos;
        }
        std::vector<TemplateRef> below;
        {
            auto locked = n->LockChildren();
            below = *locked;
        }
        if (!below.empty())
            CopyTemplateFiles(below, projects, previews, counts, nullptr, depth + 1);
    }
}

TemplateCopyCounts CTemplatesPane::CopyTemplatesToFolder(const std::vector<TemplateRef>& nodes,
                                                         const std::string& pickedFolder) {
    TemplateCopyCounts counts;
    std::string folder = pickedFolder;
    if (folder.empty()) {
        wk::FolderDialog dialog({}, 0, this);
        if (dialog.DoModal() != wk::IDOK)
            return counts;
        folder = dialog.GetPathName();
    }
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return counts;
    const fs::path root(folder);
    const fs::path projects = root / "projects", previews = root / "images_video";
    fs::create_directory(projects, ec);
    fs::create_directory(previews, ec);
    std::string list;
    for (const TemplateRef& n : nodes) {
        if (!n)
            continue;
        CopyTemplateFiles({n}, projects.string(), previews.string(), counts, &list, 0);
        // The node's subtree as a catalogue file of its own.
        TemplateRef tree = catalogue::CEffectTemplate::Create();
        tree->m_Children.push_back(CloneSubtree(*n, 0));
        std::string text;
        if (catalogue::SaveCatalogueText(*tree, text))
            WriteReplacing(projects / TemplateCatalogueCopyName(*n), text);
    }
    if (!list.empty()) {
        std::string crlf;
        for (char c : list)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        WriteReplacing(root / "tempaltes_list.txt", crlf);
    }
    // The catalogue of what the program itself does not install.
    TemplateRef local = catalogue::CEffectTemplate::Create();
    if (catalogue::LoadCatalogue(*local)) {
        std::vector<std::string> installed;
        const std::string program = catalogue::Environment().programFolder;
        for (const char* sub : {"Templates/", "Templates/Transitions/"})
            FindFileNamesByMask(program + sub, "*.vproj", installed);
        PruneTemplatesByFileName(*local, installed);
        counts.catalogue = catalogue::SaveCatalogue(*local, root.string() + "/");
    }
    char text[256];
    std::snprintf(text, sizeof text, "Templates: %i\nImage previews: %i\nVideo previews: %i\nTemplates xml: %i",
                  counts.templates, counts.images, counts.videos, counts.catalogue ? 1 : 0);
    if (m_ShowText)
        m_ShowText(text);
    else
        wk::MessageBox(nullptr, text, "Copy information", 768);
    return counts;
}

} // namespace qc::ui
