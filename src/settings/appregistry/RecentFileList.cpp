/*
 * Keeps a bounded list of project paths, newest first, and copies it from and to numbered registry
 * entries. ReadList replaces the list in memory; Add and Remove change only memory, so WriteList
 * has to follow for a change to last. LoadRecentFileList builds and reads the list at start, and
 * OpenDocumentFile just reports how opening went without touching it.
 */
#include "settings/appregistry/RecentFileList.h"

#include <algorithm>
#include <filesystem>

#include "base/support/CloudPath.h"
#include "platform/registry/Profile.h"
#include "platform/win/Text.h"

namespace qc::settings {
namespace {

constexpr size_t kMaxPathChars = 260;

} // namespace

CRecentFileListEx::CRecentFileListEx(std::string section, std::string entryFormat, int size,
                                     int maxDisplayLength)
    : m_strSection(std::move(section)), m_strEntryFormat(std::move(entryFormat)),
      m_nSize(std::clamp(size, 0, kMaxRecentFiles)), m_nMaxDisplayLength(maxDisplayLength) {}

bool CRecentFileListEx::IsCloudPath(const std::string& path) {
    return cloud::IsCloudPath(path);
}

void CRecentFileListEx::ReadList() {
    m_arrNames.clear();
    for (int i = 0; i < m_nSize; ++i) {
        // Entries count from 1. A missing or empty one is skipped, so later names move up and
        // leave no gap.
        const std::string name = regstore::GetProfileString(
            m_strSection.c_str(), text::Format(m_strEntryFormat.c_str(), i + 1).c_str(), "");
        if (!name.empty())
            m_arrNames.push_back(name);
    }
}

void CRecentFileListEx::WriteList() const {
    // Runs over all slots, not just the filled ones: those past the list's end get null, so that
    // names from a longer list do not stay.
    for (int i = 0; i < m_nSize; ++i) {
        const std::string entry = text::Format(m_strEntryFormat.c_str(), i + 1);
        if (i < int(m_arrNames.size()))
            regstore::WriteProfileString(m_strSection.c_str(), entry.c_str(),
                                         m_arrNames[i].c_str());
        else
            regstore::WriteProfileString(m_strSection.c_str(), entry.c_str(), nullptr);
    }
}

void CRecentFileListEx::Add(const std::string& path) {
    if (path.empty() || m_nSize == 0)
        return;
    std::string name = path;
    if (IsCloudPath(path)) {
        // Kept as it stands; one too long for a path is left out (cut, it would name another).
        if (name.size() >= kMaxPathChars)
            return;
    } else {
        // Normalizing works on the text alone, so "/p/./a" and "/p/a" become equal but links are
        // not followed. If no absolute path can be made, the path stays as given.
        std::error_code ec;
        const auto full = std::filesystem::absolute(path, ec);
        if (!ec)
            name = full.lexically_normal().string();
    }
    // The old copy must go before the insertion, or the name would be listed twice.
    std::erase(m_arrNames, name);
    m_arrNames.insert(m_arrNames.begin(), name);
    if (int(m_arrNames.size()) > m_nSize)
        m_arrNames.resize(size_t(m_nSize));
}

void CRecentFileListEx::Remove(int index) {
    if (index >= 0 && index < int(m_arrNames.size()))
        m_arrNames.erase(m_arrNames.begin() + index);
}

std::string CRecentFileListEx::GetDisplayName(int index) const {
    if (index < 0 || index >= int(m_arrNames.size()))
        return {};
    const std::string& name = m_arrNames[index];
    // With a limit of 30, longer names keep their last 27 bytes after the dots. A limit of 3 or
    // less leaves no room for a name, so it is returned whole.
    if (m_nMaxDisplayLength <= 3 || int(name.size()) <= m_nMaxDisplayLength)
        return name;
    return "..." + name.substr(name.size() - size_t(m_nMaxDisplayLength - 3));
}

RecentFiles LoadRecentFileList(int count) {
    RecentFiles r;
    // The desktop has no policy that turns the recent-documents history off.
    if (count != 0) {
        r.list = std::make_unique<CRecentFileListEx>("Recent File List", "File%d", count, 30);
        r.list->ReadList();
    }
    r.previewPages = int(regstore::GetProfileInt("Settings", "PreviewPages", 0));
    return r;
}

int OpenDocumentFile(IProjectOpener* opener, const std::string& path) {
    // The same result as a successful opening, so the caller does not drop the entry.
    if (!opener || !opener->HasMainWindow())
        return 1;
    return opener->OpenProject(path) ? 1 : 0;
}

} // namespace qc::settings
