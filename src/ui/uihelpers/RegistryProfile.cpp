/*
 * Connects the application object's profile calls to the registry by installing four callbacks, a
 * reader and a writer each for texts and integers. Reads open the section's key through
 * ReadSection, and writes go to the regstore functions. A reader that returns false means nothing
 * usable is stored, and its caller's default then applies.
 */
#include "ui/uihelpers/RegistryProfile.h"

#include "platform/registry/Profile.h"
#include "platform/registry/Registry.h"

namespace qc::ui {

namespace {

// Runs read on the section's key when it exists; false when it does not or read fails.
template <class Read> bool ReadSection(const std::string& section, Read read) {
    const std::string path = std::string(regstore::kProgramKey) + "\\" + section;
    HKEY key = nullptr;
    // Opened for reading only, so looking up a missing section does not create it.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // The result is kept until the key is closed, so a failed read does not leak the handle.
    const bool ok = read(key);
    RegCloseKey(key);
    return ok;
}

} // namespace

void UseRegistryProfile(wk::App& app) {
    app.SetProfileStore(
        [](const std::string& section, const std::string& entry, std::string& value) {
            return ReadSection(section, [&](HKEY key) {
                return RegQueryString(key, entry.c_str(), &value) == ERROR_SUCCESS;
            });
        },
        [](const std::string& section, const std::string& entry, const std::string& value) {
            return regstore::WriteProfileString(section.c_str(), entry.c_str(), value.c_str()) !=
                   FALSE;
        });
    app.SetProfileIntStore(
        [](const std::string& section, const std::string& entry, int& value) {
            return ReadSection(section, [&](HKEY key) {
                DWORD v = 0, type = 0, size = sizeof v;
                // size limits the read to one DWORD; longer data makes the call fail. The type
                // check then refuses a four-byte value of another type.
                if (RegQueryValueEx(key, entry.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&v),
                                    &size) != ERROR_SUCCESS ||
                    type != REG_DWORD)
                    return false;
                // The stored bits are reinterpreted as signed: 0xFFFFFFFE reads as -2.
                value = int(v);
                return true;
            });
        },
        [](const std::string& section, const std::string& entry, int value) {
            return regstore::WriteProfileInt(section.c_str(), entry.c_str(), value) != FALSE;
        });
}

} // namespace qc::ui
