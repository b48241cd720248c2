#pragma once
// VirtualDub filter plug-ins: the entry record of the application's filter list and the scan that
// turns a plug-in file into one entry per filter it contains. Loading and querying plug-ins is the
// plug-in host's (CVDPlugin); the effects layer installs the real host. Until then no plug-in
// loads, and Windows plug-in files (".vdf" modules) never load on this system.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qc {

// The plug-in host: loads one plug-in file and lists its filters.
class CVDPlugin {
public:
    virtual ~CVDPlugin() = default;
    // Loads the file; enumerateOnly initialises the module only so far that its filters can be
    // listed. version receives the plug-in interface version. 0 on success, a non-zero code on
    // failure.
    virtual int Load(const std::string& path, int* version, bool enumerateOnly, bool flag) = 0;
    virtual int GetFilterCount() const = 0;
    // Text selector 0 is the filter's name; empty when the index is out of range.
    virtual std::string GetFilterText(int selector, int index) const = 0;
    // 1 when the module loaded into the program's own process, 0 when hosted out of process.
    virtual int GetInProcess() const = 0;
};

using VDPluginFactory = std::function<std::unique_ptr<CVDPlugin>()>;

// The host the scan creates; the effects layer installs the real one. Without it a host is made
// that loads nothing and says why in the log.
void SetVDPluginFactory(VDPluginFactory factory);
std::unique_ptr<CVDPlugin> CreateVDPlugin();

// Value names under which the settings save each entry as a user preset.
inline constexpr const char* kVDValuePath = "Path";
inline constexpr const char* kVDValueTitle = "Title";
inline constexpr const char* kVDValueKey = "MD5";
inline constexpr const char* kVDValueIndex = "Index";
inline constexpr const char* kVDValueX64 = "X64Version";
inline constexpr const char* kVDValueConfigExist = "ConfigExist";
inline constexpr const char* kVDValueConfig = "Config";

struct VirtualDubFilterEntry {
    std::string path; // full path of the plug-in file
    std::string name; // the filter's name as the plug-in reports it
    std::string key;  // "<file MD5>-<index>-<name>": identifies the filter across paths (no case)
    std::int32_t index = 0;
    std::int32_t x64Module = 0; // 1 when loaded in process
    std::int32_t hasConfig = 0;
    std::array<std::uint16_t, 512> config{};
};

// Adds an entry for every filter of the file that the list does not hold yet. Files that cannot be
// read, do not end in ".vdf" (any case) or do not load add nothing. factory (when given) replaces
// the installed host.
void AddVirtualDubFilters(const std::string& path, std::vector<VirtualDubFilterEntry>& list,
                          const VDPluginFactory& factory = nullptr);

} // namespace qc
