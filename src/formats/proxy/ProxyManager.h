#pragma once
// The application's proxy manager: for every project path saved during this run, the proxy files
// that the project's videos in use link to. A proxy that no listed project uses any more is put on
// a delete list; the files on it are deleted when the manager is destroyed (at shut-down). After a
// change the library's save has the lists written to "Proxies.xml" in the data folder; nothing
// reads that file back.
//
// Project and proxy paths are compared without regard to letter case. Used on the thread that
// saves projects; no locking.

#include <cstdint>
#include <string>
#include <vector>

#include "model/library/ResourceLibrary.h"

namespace qc::formats {

class CProxyManager : public IProxyManager {
public:
    struct ProxyEntry {
        std::string path;
        std::int32_t useCount = 0; // videos in use that linked to the path at the last count
    };
    struct ProjectRecord {
        std::string path;
        std::vector<ProxyEntry> proxies; // never empty
    };

    CProxyManager() = default;
    ~CProxyManager() override;
    CProxyManager(const CProxyManager&) = delete;
    CProxyManager& operator=(const CProxyManager&) = delete;

    // Recounts the project's entries over the videos in use, drops the unused ones and adds the
    // proxies of the videos in use; true when the lists changed.
    bool UpdateProjectProxies(const std::string& projectPath,
                              const std::vector<ResourceObjectRef>& videos) override;
    // Adds the proxy to the project's record (made when missing) and takes it off the delete
    // list; false when either path is empty or the record already lists it.
    bool AddProxy(const std::string& projectPath, const std::string& proxyPath);
    // Removes the project's entries whose use count is 0, scheduling for deletion each path that
    // no other project lists; sets changed for every removal.
    void RemoveUnusedProxies(const std::string& projectPath, bool& changed);
    // Writes root "proxies", one "project" per record with its "path" and one "proxy" per entry.
    bool SaveProxyInfo(const std::string& path) override;
    // Proxies are deleted only inside the folders so named (see IsDeletableProxy).
    void AddProxyFolder(const std::string& folder) override;
    // Deletes the files on the delete list that are proxies (failures are ignored; each deletion
    // and each refusal is logged) and frees both lists.
    void DeleteScheduledFiles();

    const std::vector<ProjectRecord>& GetProjects() const { return m_Projects; }
    const std::vector<std::string>& GetDeleteList() const { return m_DeleteList; }

private:
    ProjectRecord* FindProject(const std::string& projectPath);

    std::vector<ProjectRecord> m_Projects;
    std::vector<std::string> m_DeleteList;
    std::vector<std::string> m_ProxyFolders;
};

// True when the path names a proxy file that may be deleted: a regular file (not a link) named
// "<n>p.mov" or "<n>p_<preset>.mov" whose folder, named by 32 hexadecimal digits (not a link
// either), lies directly in one of the proxy folders. Project files name proxies, so nothing else
// they name is ever deleted.
bool IsDeletableProxy(const std::string& path, const std::vector<std::string>& proxyFolders);

// The proxy file a video resource links to; empty for other resources and unlinked videos.
std::string GetProxyLinkPath(const CResourceObject& resource);

} // namespace qc::formats
