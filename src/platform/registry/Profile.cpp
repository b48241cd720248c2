#include "platform/registry/Profile.h"

#include "platform/registry/Hive.h"

namespace regstore {

namespace {

// Opens the section's key below the program's key; the holder closes it (and applies its changes).
class SectionKey {
public:
    SectionKey(const char* section, bool write) {
        if (!section)
            return;
        std::string path = detail::JoinPath(kProgramKey, section);
        LONG rc =
            write ? RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &m_key)
                  : RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &m_key);
        if (rc != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~SectionKey() { Close(); }
    LONG Close() {
        LONG rc = m_key ? RegCloseKey(m_key) : ERROR_SUCCESS;
        m_key = nullptr;
        return rc;
    }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

BOOL Finish(SectionKey& key, LONG rc) {
    LONG closeRc = key.Close();
    return rc == ERROR_SUCCESS && closeRc == ERROR_SUCCESS ? TRUE : FALSE;
}

} // namespace

UINT GetProfileInt(const char* section, const char* entry, int defaultValue) {
    SectionKey key(section, false);
    DWORD value = 0, type = 0, size = sizeof value;
    if (!key.Get() ||
        RegQueryValueEx(key.Get(), entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
        return UINT(defaultValue);
    }
    return value;
}

std::string GetProfileString(const char* section, const char* entry, const char* defaultValue) {
    SectionKey key(section, false);
    std::string text;
    if (!key.Get() || RegQueryString(key.Get(), entry, &text) != ERROR_SUCCESS)
        return defaultValue ? defaultValue : "";
    return text;
}

BOOL GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>* data) {
    if (data)
        data->clear();
    SectionKey key(section, false);
    DWORD type = 0, size = 0;
    if (!key.Get() ||
        RegQueryValueEx(key.Get(), entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_BINARY) {
        return FALSE;
    }
    std::vector<BYTE> bytes(size);
    if (RegQueryValueEx(key.Get(), entry, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS)
        return FALSE;
    bytes.resize(size);
    if (data)
        *data = std::move(bytes);
    return TRUE;
}

BOOL WriteProfileInt(const char* section, const char* entry, int value) {
    SectionKey key(section, true);
    if (!key.Get() || !entry)
        return FALSE;
    DWORD v = DWORD(value);
    return Finish(
        key, RegSetValueEx(key.Get(), entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4));
}

BOOL WriteProfileString(const char* section, const char* entry, const char* value) {
    if (!section)
        return FALSE;
    if (!entry) {
        // The whole section goes, with the sections below it.
        HKEY program = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kProgramKey, 0, KEY_ALL_ACCESS, &program) !=
            ERROR_SUCCESS)
            return FALSE;
        std::vector<std::string> stack{detail::JoinPath("", section)}, order;
        while (!stack.empty()) {
            std::string path = stack.back();
            stack.pop_back();
            order.push_back(path);
            HKEY k = nullptr;
            if (RegOpenKeyEx(program, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
                continue;
            char name[1024];
            for (DWORD i = 0;; ++i) {
                DWORD len = sizeof name;
                if (RegEnumKeyEx(k, i, name, &len) != ERROR_SUCCESS)
                    break;
                stack.push_back(path + "\\" + name);
            }
            RegCloseKey(k);
        }
        LONG rc = ERROR_SUCCESS;
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            if (LONG r = RegDeleteKey(program, it->c_str());
                r != ERROR_SUCCESS && rc == ERROR_SUCCESS)
                rc = r;
        }
        LONG closeRc = RegCloseKey(program);
        return rc == ERROR_SUCCESS && closeRc == ERROR_SUCCESS ? TRUE : FALSE;
    }
    SectionKey key(section, true);
    if (!key.Get())
        return FALSE;
    if (!value) {
        LONG rc = RegDeleteValue(key.Get(), entry);
        return Finish(key, rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc);
    }
    return Finish(key, RegSetString(key.Get(), entry, value));
}

BOOL WriteProfileBinary(const char* section, const char* entry, const BYTE* data, UINT size) {
    SectionKey key(section, true);
    if (!key.Get() || !entry)
        return FALSE;
    return Finish(key, RegSetValueEx(key.Get(), entry, 0, REG_BINARY, data, size));
}

} // namespace regstore
