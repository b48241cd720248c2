#pragma once
// The application's list of VirtualDub filter presets: one entry per filter of every module the
// user imported (the modules are copies in the user's "VirtualDub" folder). The VirtualDub effect
// finds its filter here by key and keeps the filter's last configuration in the entry. The list
// lives in memory; the settings object keeps it between runs.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/vdub/VirtualDubFilters.h"

namespace vdPluginsLib {

using VDFilterPreset = qc::VirtualDubFilterEntry;

// The first 512 bytes of a preset's 1024-byte configuration block hold the filter's script.
inline constexpr std::size_t kConfigTextBytes = 512;

class CVDFilterPresets {
public:
    int GetCount() const;
    std::optional<VDFilterPreset> Get(int index) const;
    // The index of the preset whose key equals key without regard to case, or -1.
    int FindByKey(const std::string& key) const;
    void Append(const std::vector<VDFilterPreset>& presets);
    // Stores a configuration text (512 bytes) as the preset's last one.
    void SetConfiguration(int index, const char* text);
    // Saves the user's presets (those whose module lies in the "VirtualDub" folder); counts the
    // saves for the callers that check them.
    void SaveCustomVDs();
    int GetSaveCount() const;
    void Clear();
    // Keeps the presets in the owner's list (the application settings) from now on; save writes
    // that list's file and runs, under the list's lock, on every SaveCustomVDs. Null: the list of
    // its own again.
    void Attach(std::vector<VDFilterPreset>* list, std::function<void()> save);

private:
    std::vector<VDFilterPreset>& List() { return m_External ? *m_External : m_Presets; }
    const std::vector<VDFilterPreset>& List() const { return m_External ? *m_External : m_Presets; }
    mutable std::mutex m_Lock;
    std::vector<VDFilterPreset> m_Presets;
    std::vector<VDFilterPreset>* m_External = nullptr;
    std::function<void()> m_Save;
    int m_Saves = 0;
};

CVDFilterPresets& GetVDFilterPresets();

// The user's VirtualDub plug-in folder (the user template folder's "Plugins/VirtualDub/" unless
// set, ending in "/"), created when asked.
std::string GetVirtualDubFolder(bool create);
// The two plug-in folders (each ending in "/"): the user's, where imports go, and the program's
// (read only). Empty texts: the defaults again.
void SetVirtualDubFolders(std::string user, std::string program);
// Whether the path names a file directly inside the user's or the program's plug-in folder.
bool IsInVirtualDubFolder(const std::string& path);

} // namespace vdPluginsLib
