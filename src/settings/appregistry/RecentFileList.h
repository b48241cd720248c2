#pragma once
// The recent-file list kept in the registry: section "Recent File List", entries "File1", "File2",
// ... (newest first). Local paths are made absolute and move to the front when added again; cloud
// pseudo-paths ("\\.\zarnik_cloud\...") are kept as they are; one of 260 characters or more is
// left out.

#include <memory>
#include <string>
#include <vector>

namespace qc::settings {

class CRecentFileListEx {
public:
    CRecentFileListEx(std::string section, std::string entryFormat, int size, int maxDisplayLength);

    void ReadList();
    void WriteList() const;
    void Add(const std::string& path);
    void Remove(int index);
    int GetSize() const { return m_nSize; }
    const std::vector<std::string>& Entries() const { return m_arrNames; }
    // The entry shortened to the display length ("...", then the end of the path).
    std::string GetDisplayName(int index) const;

    static bool IsCloudPath(const std::string& path);

private:
    std::string m_strSection;
    std::string m_strEntryFormat;
    int m_nSize;
    int m_nMaxDisplayLength;
    std::vector<std::string> m_arrNames;
};

// The most entries a list may keep (the class library's limit).
constexpr int kMaxRecentFiles = 16;

// The start-up's recent-file list: none when count is 0; else a list of count entries read from
// the registry. previewPages receives the profile integer "PreviewPages" of "Settings" (default 0).
struct RecentFiles {
    std::unique_ptr<CRecentFileListEx> list; // null when count is 0
    int previewPages = 0;
};
RecentFiles LoadRecentFileList(int count);

// Opening a recent entry: without a main window 1; else 1 when the project opened, 0 when not
// (the entry is then removed from the list by the caller).
class IProjectOpener {
public:
    virtual ~IProjectOpener() = default;
    virtual bool HasMainWindow() const = 0;
    // Opens the project as the hand-over does, refreshes the window and handles pending messages.
    virtual bool OpenProject(const std::string& path) = 0;
};
int OpenDocumentFile(IProjectOpener* opener, const std::string& path);

} // namespace qc::settings
