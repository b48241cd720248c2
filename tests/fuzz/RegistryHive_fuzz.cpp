// Fuzz target: a user settings hive from outside. It is read as every start reads it, each key and
// value it holds is queried through the registry calls (protected values unsealed), then a value
// is written, which sets unreadable values aside or moves a damaged hive aside, and the hive is
// read again.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/Hive.h"
#include "platform/registry/Registry.h"

namespace {

// A home of this process for the hive, without a Secret Service (protected values use the key
// file beside the hive).
const std::string& Home() {
    static const std::string home = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string h =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/qc-hive-fuzz-" + std::to_string(::getpid());
        ::setenv("XDG_CONFIG_HOME", h.c_str(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("XDG_RUNTIME_DIR");
        return h;
    }();
    return home;
}

void QueryAll(const regstore::detail::HiveData& data) {
    for (const auto& [folded, key] : data.keys) {
        HKEY h = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, key.path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
            continue;
        char name[64];
        DWORD length = sizeof name;
        for (DWORD i = 0; RegEnumKeyEx(h, i, name, &length) == ERROR_SUCCESS; ++i)
            length = sizeof name;
        for (const auto& [vf, value] : key.values) {
            BYTE buffer[256];
            DWORD type = 0, size = sizeof buffer;
            RegQueryValueEx(h, value.name.c_str(), nullptr, &type, buffer, &size);
            std::string text;
            RegQueryString(h, value.name.c_str(), &text);
        }
        RegCloseKey(h);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::filesystem::remove_all(Home());
    const std::string path = regstore::HivePath(HKEY_CURRENT_USER);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    regstore::detail::HiveFile file(path, true);
    QueryAll(file.Load());
    HKEY h = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Fuzz", 0, KEY_WRITE, &h) == ERROR_SUCCESS) {
        RegSetString(h, "Written", "after the damaged value");
        RegCloseKey(h);
    }
    QueryAll(file.Load());
    return 0;
}
