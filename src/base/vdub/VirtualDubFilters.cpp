#include "base/vdub/VirtualDubFilters.h"

#include <mutex>

#include "base/digest/Hashes.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace qc {
namespace {

// Guards g_factory, which is replaced and copied only while this is held.
std::mutex g_factoryLock;
VDPluginFactory g_factory;

// The host used while no real one is installed: every load fails with a reason in the log.
class CUnavailableVDPlugin : public CVDPlugin {
public:
    int Load(const std::string& path, int* version, bool, bool) override {
        if (version)
            *version = 0;
        QC_LOG_ERROR("VirtualDub plug-in cannot be loaded on this system: %s", path.c_str());
        return 1;
    }
    int GetFilterCount() const override { return 0; }
    std::string GetFilterText(int, int) const override { return {}; }
    int GetInProcess() const override { return 0; }
};

std::string ExtensionOf(const std::string& path) {
    // A dot before the last slash belongs to a directory, so "/a.b/file" has no extension.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

} // namespace

void SetVDPluginFactory(VDPluginFactory factory) {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_factory = std::move(factory);
}

std::unique_ptr<CVDPlugin> CreateVDPlugin() {
    VDPluginFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryLock);
        // Copied so that the factory runs after the lock is released; it may then call
        // SetVDPluginFactory without deadlock.
        factory = g_factory;
    }
    if (factory) {
        if (auto host = factory())
            return host;
    }
    return std::make_unique<CUnavailableVDPlugin>();
}

void AddVirtualDubFilters(const std::string& path, std::vector<VirtualDubFilterEntry>& list,
                          const VDPluginFactory& factory) {
    const std::string md5 = hashes::GetFileMD5(path, true);
    if (md5.empty())
        return;
    if (!text::EqualsNoCase(ExtensionOf(path), ".vdf"))
        return;
    std::unique_ptr<CVDPlugin> host = factory ? factory() : CreateVDPlugin();
    if (!host)
        return;
    int version = 0;
    if (host->Load(path, &version, true, false) != 0)
        return;
    const int count = host->GetFilterCount();
    for (int i = 0; i < count; ++i) {
        const std::string name = host->GetFilterText(0, i);
        // Built from the file's content and not its path, so a copy elsewhere gives the same keys.
        // The index keeps two filters of the same name in one file apart.
        const std::string key = text::Format("%s-%i-%s", md5.c_str(), i, name.c_str());
        bool known = false;
        for (const VirtualDubFilterEntry& entry : list) {
            if (text::EqualsNoCase(entry.key, key)) {
                known = true;
                break;
            }
        }
        if (known)
            continue;
        VirtualDubFilterEntry entry;
        entry.path = path;
        entry.name = name;
        entry.key = key;
        entry.index = i;
        entry.x64Module = host->GetInProcess();
        list.push_back(std::move(entry));
    }
}

} // namespace qc
