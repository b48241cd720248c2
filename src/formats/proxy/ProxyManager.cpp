/*
 * Keeps, per project, the proxy paths its used videos link to, and collects those that drop out of
 * every project for deletion. An update recounts the entries, removes those at zero, then adds the
 * missing ones; a path that comes back leaves the delete list. So a path on the delete list is in
 * no project record. Files are removed only in DeleteScheduledFiles, which the destructor runs and
 * which asks IsDeletableProxy about each path first.
 */
#include "formats/proxy/ProxyManager.h"

#include <algorithm>
#include <filesystem>
#include <pugixml.hpp>
#include <regex>
#include <system_error>

#include "model/library/ResourceVideo.h"
#include "platform/win/Log.h"

namespace qc::formats {

namespace {

constexpr std::uint32_t kSaveFailed = 0x80004005; // E_FAIL

// Folds only ASCII A to Z, byte by byte, so "/x/ONE.mov" equals "/x/one.mov" but accented letters
// must match exactly. Separators and ".." are not normalised.
bool SamePath(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

bool InUse(const CResourceObject& video) {
    return video.m_nUsageCount != 0;
}

} // namespace

std::string GetProxyLinkPath(const CResourceObject& resource) {
    const auto* video = dynamic_cast<const CResourceVideo*>(&resource);
    return video ? video->GetProxyFile() : std::string();
}

CProxyManager::~CProxyManager() {
    DeleteScheduledFiles();
}

// The pointer goes into m_Projects, so it is valid only until a record is added or erased.
CProxyManager::ProjectRecord* CProxyManager::FindProject(const std::string& projectPath) {
    for (ProjectRecord& record : m_Projects)
        if (SamePath(record.path, projectPath))
            return &record;
    return nullptr;
}

bool CProxyManager::UpdateProjectProxies(const std::string& projectPath,
                                         const std::vector<ResourceObjectRef>& videos) {
    bool changed = false;
    if (ProjectRecord* record = FindProject(projectPath)) {
        // The recount must come before the removal: AddProxy stores new entries with a count of 0,
        // and they would be dropped while still in use.
        for (ProxyEntry& entry : record->proxies)
            entry.useCount = std::int32_t(
                std::count_if(videos.begin(), videos.end(), [&](const ResourceObjectRef& v) {
                    return v && InUse(*v) && SamePath(GetProxyLinkPath(*v), entry.path);
                }));
    }
    RemoveUnusedProxies(projectPath, changed);
    // AddProxy refuses empty and already listed paths, so only a really new proxy counts as a
    // change here.
    for (const ResourceObjectRef& video : videos)
        if (video && InUse(*video) && AddProxy(projectPath, GetProxyLinkPath(*video)))
            changed = true;
    return changed;
}

bool CProxyManager::AddProxy(const std::string& projectPath, const std::string& proxyPath) {
    if (projectPath.empty() || proxyPath.empty())
        return false;
    ProjectRecord* record = FindProject(projectPath);
    if (!record) {
        m_Projects.push_back({projectPath, {{proxyPath, 0}}});
    } else {
        for (const ProxyEntry& entry : record->proxies)
            if (SamePath(entry.path, proxyPath))
                return false;
        record->proxies.push_back({proxyPath, 0});
    }
    // Done only for a newly listed path; one already in a record cannot be on the delete list.
    std::erase_if(m_DeleteList, [&](const std::string& p) { return SamePath(p, proxyPath); });
    return true;
}

void CProxyManager::RemoveUnusedProxies(const std::string& projectPath, bool& changed) {
    ProjectRecord* record = FindProject(projectPath);
    if (!record)
        return;
    // The paths are copied out because the entries are gone by the time the other projects are
    // searched.
    std::vector<std::string> removed;
    std::erase_if(record->proxies, [&](const ProxyEntry& entry) {
        if (entry.useCount != 0)
            return false;
        removed.push_back(entry.path);
        return true;
    });
    for (const std::string& path : removed) {
        changed = true;
        // The record is told apart by its address, so m_Projects must not change during this loop.
        const bool listedElsewhere =
            std::any_of(m_Projects.begin(), m_Projects.end(), [&](const ProjectRecord& other) {
                return &other != record &&
                       std::any_of(other.proxies.begin(), other.proxies.end(),
                                   [&](const ProxyEntry& e) { return SamePath(e.path, path); });
            });
        if (!listedElsewhere)
            m_DeleteList.push_back(path);
    }
    // Comes last because erasing records invalidates the pointer used above. A project whose only
    // proxy was replaced thus loses its record and gets a new one at the end of the list.
    std::erase_if(m_Projects, [](const ProjectRecord& r) { return r.proxies.empty(); });
}

bool CProxyManager::SaveProxyInfo(const std::string& path) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("proxies");
    for (const ProjectRecord& record : m_Projects) {
        pugi::xml_node project = root.append_child("project");
        project.append_child("path").text().set(record.path.c_str());
        for (const ProxyEntry& entry : record.proxies)
            project.append_child("proxy").text().set(entry.path.c_str());
    }
    if (!document.save_file(path.c_str(), "  ", pugi::format_default, pugi::encoding_utf8)) {
        QC_LOG_ERROR("SaveToXML fail: 0x%.8X", kSaveFailed);
        return false;
    }
    return true;
}

void CProxyManager::AddProxyFolder(const std::string& folder) {
    if (folder.empty())
        return;
    // Compared exactly; another spelling of the same folder is merely an extra entry, since
    // IsDeletableProxy resolves each folder.
    if (std::none_of(m_ProxyFolders.begin(), m_ProxyFolders.end(),
                     [&](const std::string& f) { return f == folder; }))
        m_ProxyFolders.push_back(folder);
}

bool IsDeletableProxy(const std::string& path, const std::vector<std::string>& proxyFolders) {
    namespace fs = std::filesystem;
    // The whole name must match, in lower case: "480p_dnxhr_hq.mov" passes, "720P.MOV" and
    // "480p.mov.bak" do not.
    static const std::regex name(R"(\d{1,5}p(_[a-z0-9_]{1,32})?\.mov)");
    static const std::regex digest("[0-9a-fA-F]{32}");
    const fs::path file(path);
    if (!file.is_absolute() || !std::regex_match(file.filename().string(), name))
        return false;
    const fs::path folder = file.parent_path();
    if (!std::regex_match(folder.filename().string(), digest))
        return false;
    std::error_code error;
    // symlink_status looks at the link itself, not its target, so a linked file or folder is
    // refused; so is a missing file.
    if (!fs::is_regular_file(fs::symlink_status(file, error)) ||
        !fs::is_directory(fs::symlink_status(folder, error)))
        return false;
    // Resolving links and ".." on both sides lets different spellings of a proxy folder compare
    // equal.
    const fs::path parent = fs::weakly_canonical(folder.parent_path(), error);
    if (error)
        return false;
    return std::any_of(proxyFolders.begin(), proxyFolders.end(), [&](const std::string& root) {
        std::error_code e;
        const fs::path canonical = fs::weakly_canonical(fs::path(root), e);
        return !e && !root.empty() && canonical.lexically_normal() == parent.lexically_normal();
    });
}

void CProxyManager::DeleteScheduledFiles() {
    for (const std::string& path : m_DeleteList) {
        if (!IsDeletableProxy(path, m_ProxyFolders)) {
            QC_LOG_WARNING("Not a proxy file, kept: %s", path.c_str());
            continue;
        }
        std::error_code error;
        if (std::filesystem::remove(path, error)) // a missing or locked file stays
            QC_LOG_INFO("Proxy deleted: %s", path.c_str());
    }
    // Clearing the lists leaves nothing to do when the destructor runs this again after an
    // explicit call.
    m_DeleteList.clear();
    m_Projects.clear();
}

} // namespace qc::formats
