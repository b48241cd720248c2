#include "effects/vdub/VDFilterPresets.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "platform/win/Text.h"

namespace vdPluginsLib {

int CVDFilterPresets::GetCount() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return int(List().size());
}

std::optional<VDFilterPreset> CVDFilterPresets::Get(int index) const {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (index < 0 || index >= int(List().size()))
        return std::nullopt;
    return List()[std::size_t(index)];
}

int CVDFilterPresets::FindByKey(const std::string& key) const {
    if (key.empty())
        return -1;
    std::lock_guard<std::mutex> lock(m_Lock);
    for (std::size_t i = 0; i < List().size(); ++i)
        if (qc::text::EqualsNoCase(List()[i].key, key))
            return int(i);
    return -1;
}

void CVDFilterPresets::Append(const std::vector<VDFilterPreset>& presets) {
    std::lock_guard<std::mutex> lock(m_Lock);
    List().insert(List().end(), presets.begin(), presets.end());
}

void CVDFilterPresets::SetConfiguration(int index, const char* text) {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (index < 0 || index >= int(List().size()))
        return;
    VDFilterPreset& p = List()[std::size_t(index)];
    p.config.fill(0);
    if (text)
        std::memcpy(p.config.data(), text, strnlen(text, kConfigTextBytes - 1));
    p.hasConfig = 1;
}

void CVDFilterPresets::SaveCustomVDs() {
    std::lock_guard<std::mutex> lock(m_Lock);
    ++m_Saves;
    if (m_Save)
        m_Save();
}

int CVDFilterPresets::GetSaveCount() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Saves;
}

void CVDFilterPresets::Clear() {
    std::lock_guard<std::mutex> lock(m_Lock);
    List().clear();
    m_Saves = 0;
}

void CVDFilterPresets::Attach(std::vector<VDFilterPreset>* list, std::function<void()> save) {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_External = list;
    m_Save = list ? std::move(save) : std::function<void()>();
}

CVDFilterPresets& GetVDFilterPresets() {
    static CVDFilterPresets presets;
    return presets;
}

namespace {

std::mutex g_FolderLock;
std::string g_UserFolder, g_ProgramFolder;

bool IsDirectlyIn(const std::string& path, const std::string& folderText) {
    if (folderText.empty())
        return false;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(folderText, ec);
    if (ec)
        return false;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        return false;
    // The folder's text ends in a separator: its canonical form has an empty last element.
    std::filesystem::path parent = file.parent_path();
    std::filesystem::path base = folder;
    if (base.filename().empty())
        base = base.parent_path();
    return parent == base;
}

} // namespace

std::string GetVirtualDubFolder(bool create) {
    {
        std::lock_guard<std::mutex> lock(g_FolderLock);
        if (!g_UserFolder.empty()) {
            if (create) {
                std::error_code ec;
                std::filesystem::create_directories(g_UserFolder, ec);
            }
            return g_UserFolder;
        }
    }
    // The user template folder's "Plugins/VirtualDub/" (as the application settings set it).
    std::string folder = qc::fsutil::GetUserDataFolder();
    for (const char* sub : {"Templates", "Plugins", "VirtualDub"})
        if (!qc::fsutil::AppendSubfolder(folder, sub, create))
            return {};
    return folder;
}

void SetVirtualDubFolders(std::string user, std::string program) {
    std::lock_guard<std::mutex> lock(g_FolderLock);
    g_UserFolder = std::move(user);
    g_ProgramFolder = std::move(program);
}

bool IsInVirtualDubFolder(const std::string& path) {
    std::string program;
    {
        std::lock_guard<std::mutex> lock(g_FolderLock);
        program = g_ProgramFolder;
    }
    return IsDirectlyIn(path, GetVirtualDubFolder(false)) || IsDirectlyIn(path, program);
}

} // namespace vdPluginsLib
