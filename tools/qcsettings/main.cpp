// qcsettings: runs the application's registry-settings steps against the current user's and the
// machine's hives (XDG_CONFIG_HOME, XDG_CONFIG_DIRS), for developers and scenario tests.
//
//   qcsettings start [--memory BYTES] [--publish FILE] [--save]
//       LoadRegistrySettings, SetDefaultFolders(false), ApplyFirstRunDefaults (the first two
//       starts, with an injected total memory when given), publishes the settings block into a
//       property document saved as XML to FILE, and saves the registry settings with --save.
//   qcsettings add-font NAME...      loads the settings and adds each recent font (saving each
//   time) qcsettings save-current          writes "current.settings" qcsettings theme-suffix
//   ICONSET  prints the icon theme suffix qcsettings callbacks ID SIZE     prints the result of the
//   callback query in hex qcsettings low-memory BYTES [--avail-page-file N] [--avail-virtual N]
//                                    prints 1 when memory is short, else 0 (figures injected when
//                                    given, the machine's otherwise)
//   qcsettings sysinfo LOGFILE       writes the system information lines into a plain log

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/log/Logging.h"
#include "base/sysinfo/MemoryStatus.h"
#include "base/sysinfo/SystemInfo.h"
#include "pixel/core/PixelEngineContext.h"
#include "platform/media/core/PropertyBag.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"

using namespace qc;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qcsettings start [--memory BYTES] [--publish FILE] [--save]\n"
                 "       qcsettings add-font NAME...\n"
                 "       qcsettings save-current\n"
                 "       qcsettings theme-suffix ICONSET\n"
                 "       qcsettings callbacks ID SIZE\n"
                 "       qcsettings low-memory BYTES [--avail-page-file N] [--avail-virtual N]\n"
                 "       qcsettings sysinfo LOGFILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string cmd = argv[1];
    settings::GetAppParams();
    settings::CRegistrySettings s;
    if (cmd == "start") {
        std::uint64_t memory = 0;
        std::string publish;
        bool save = false;
        for (int i = 2; i < argc; ++i) {
            if (!std::strcmp(argv[i], "--memory") && i + 1 < argc)
                memory = std::strtoull(argv[++i], nullptr, 10);
            else if (!std::strcmp(argv[i], "--publish") && i + 1 < argc)
                publish = argv[++i];
            else if (!std::strcmp(argv[i], "--save"))
                save = true;
            else
                return Usage();
        }
        s.LoadRegistrySettings();
        s.SetDefaultFolders(false);
        s.ApplyFirstRunDefaults(s.m_nCounterAtStart < 2, memory);
        if (!publish.empty()) {
            media::Ref<media::IPropertyBag> doc = media::CreatePropertyBag();
            settings::CRegistrySettings::PublishCoreSettings(doc.Get(), "", "/opt/quillcut/");
            if (doc->SaveToFile(publish) < 0) {
                std::fprintf(stderr, "qcsettings: cannot write %s\n", publish.c_str());
                return 1;
            }
        }
        if (save)
            s.SaveRegistrySettings();
        const auto& p = settings::GetAppParams();
        std::printf("RunningCounter=%d LangID=%d Version=%u\n", p.RunningCounter, p.LangID,
                    unsigned(s.m_dwVersion));
        return 0;
    }
    if (cmd == "add-font" && argc >= 3) {
        s.LoadRegistrySettings();
        for (int i = 2; i < argc; ++i)
            s.AddRecentFont(argv[i]);
        for (const auto& f : s.m_RecentFonts)
            std::printf("%s\n", f.c_str());
        return 0;
    }
    if (cmd == "save-current")
        return s.SaveParamsToXML() ? 0 : 1;
    if (cmd == "theme-suffix" && argc == 3) {
        std::printf("%s\n", settings::GetThemeSuffix(std::atoi(argv[2])).c_str());
        return 0;
    }
    if (cmd == "callbacks" && argc == 4) {
        unsigned char record[32] = {};
        const std::uint32_t size = std::uint32_t(std::strtoul(argv[3], nullptr, 10));
        std::memcpy(record, &size, 4);
        const HRESULT hr = settings::QueryAppCallback(std::atoi(argv[2]), 0, record);
        std::uint64_t fn = 0;
        std::memcpy(&fn, record + 8, 8);
        std::printf("0x%.8X %s\n", unsigned(hr), fn ? "function" : "none");
        return 0;
    }
    if (cmd == "low-memory" && argc >= 3) {
        auto status = sysinfo::ReadMemoryStatus();
        if (!status)
            status = sysinfo::MemoryStatus{};
        for (int i = 3; i < argc; ++i) {
            if (!std::strcmp(argv[i], "--avail-page-file") && i + 1 < argc)
                status->ullAvailPageFile = std::strtoull(argv[++i], nullptr, 10);
            else if (!std::strcmp(argv[i], "--avail-virtual") && i + 1 < argc)
                status->ullAvailVirtual = std::strtoull(argv[++i], nullptr, 10);
            else
                return Usage();
        }
        if (argc > 3)
            sysinfo::SetMemoryStatusSource([status] { return status; });
        std::printf("%d\n", sysinfo::IsLowMemory(std::strtoull(argv[2], nullptr, 10)) ? 1 : 0);
        return 0;
    }
    if (cmd == "sysinfo" && argc == 3) {
        if (!logging::StartPlainLog(argv[2]))
            return 1;
        pixel::PixelEngineContext* ctx = pixel::GetPixelEngineContext();
        const pixel::CpuIdentity id = pixel::ReadCpuIdentity();
        sysinfo::CpuFigures cpu;
        cpu.vendor = ctx->vendor;
        cpu.brand = ctx->brand;
        cpu.leaf1Ecx = ctx->cpuidLeaf1Ecx;
        cpu.leaf1Edx = ctx->cpuidLeaf1Edx;
        cpu.leaf7Ebx = ctx->cpuidLeaf7Ebx;
        cpu.hasExtendedLeaves = id.maxExtendedLeaf >= 0x80000001u;
        cpu.extLeaf1Ecx = ctx->cpuidExtLeaf1Ecx;
        cpu.extLeaf1Edx = ctx->cpuidExtLeaf1Edx;
        cpu.osAvx = pixel::OsSupportsAvx(ctx);
        cpu.osAes = pixel::OsSupportsAes(ctx);
        cpu.osAvx512 = pixel::OsSupportsAvx512(ctx);
        cpu.osFma3 = pixel::OsSupportsFma3(ctx);
        sysinfo::LogSystemInfo(1, &cpu, base::ReadOsVersionRecord());
        logging::CloseLogging();
        return 0;
    }
    return Usage();
}
