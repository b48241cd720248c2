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
    return int(m_Presets.size());
}

std::optional<VDFilterPreset> CVDFilterPresets::Get(int index) const {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (index < 0 || index >= int(m_Presets.size()))
        return std::nullopt;
    return m_Presets[std::size_t(index)];
}

int CVDFilterPresets::FindByKey(const std::string& key) const {
    if (key.empty())
        return -1;
    std::lock_guard<std::mutex> lock(m_Lock);
    for (std::size_t i = 0; i < m_Presets.size(); ++i)
        if (qc::text::EqualsNoCase(m_Presets[i].key, key))
            return int(i);
    return -1;
}

void CVDFilterPresets::Append(const std::vector<VDFilterPreset>& presets) {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Presets.insert(m_Presets.end(), presets.begin(), presets.end());
}

void CVDFilterPresets::SetConfiguration(int index, const char* text) {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (index < 0 || index >= int(m_Presets.size()))
        return;
    VDFilterPreset& p = m_Presets[std::size_t(index)];
    p.config.fill(0);
    if (text)
        std::memcpy(p.config.data(), text, strnlen(text, kConfigTextBytes - 1));
    p.hasConfig = 1;
}

void CVDFilterPresets::SaveCustomVDs() {
    std::lock_guard<std::mutex> lock(m_Lock);
    ++m_Saves;
}

int CVDFilterPresets::GetSaveCount() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Saves;
}

void CVDFilterPresets::Clear() {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Presets.clear();
    m_Saves = 0;
}

CVDFilterPresets& GetVDFilterPresets() {
    static CVDFilterPresets presets;
    return presets;
}

std::string GetVirtualDubFolder(bool create) {
    std::string folder = qc::fsutil::GetUserDataFolder();
    if (!qc::fsutil::AppendSubfolder(folder, "VirtualDub", create))
        return {};
    return folder;
}

bool IsInVirtualDubFolder(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(GetVirtualDubFolder(false), ec);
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

} // namespace vdPluginsLib
