#include "base/appparams/AppParameters.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/win/Text.h"

namespace qc::base {
namespace {

std::atomic<const AppParameterEntry*> g_table{nullptr};

// A key opened for the length of one call when the caller gives none.
class ScopedAppKey {
public:
    ScopedAppKey(HKEY given, bool write) : m_key(given) {
        if (m_key)
            return;
        const LONG rc =
            write
                ? RegCreateKeyEx(HKEY_CURRENT_USER, kAppRegistryKey, 0, KEY_WRITE, &m_key, nullptr)
                : RegOpenKeyEx(HKEY_CURRENT_USER, kAppRegistryKey, 0, KEY_READ, &m_key);
        if (rc != ERROR_SUCCESS)
            m_key = nullptr;
        else
            m_owned = true;
    }
    ~ScopedAppKey() {
        if (m_owned)
            RegCloseKey(m_key);
    }
    ScopedAppKey(const ScopedAppKey&) = delete;
    ScopedAppKey& operator=(const ScopedAppKey&) = delete;
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
    bool m_owned = false;
};

// The value's bytes when it exists with the expected type.
bool QueryTyped(HKEY key, const char* name, DWORD expectedType, std::vector<BYTE>& bytes) {
    DWORD type = 0;
    DWORD size = 0;
    if (!key)
        return false;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    if (type != expectedType)
        return false;
    bytes.assign(size, 0);
    if (size == 0)
        return true;
    return RegQueryValueEx(key, name, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS &&
           type == expectedType && size == bytes.size();
}

void ReadEntry(HKEY key, const AppParameterEntry& e) {
    std::vector<BYTE> bytes;
    switch (e.type) {
    case kAppParamText: {
        auto& text = *static_cast<std::string*>(e.variable);
        text = e.textDefault ? e.textDefault : "";
        std::string stored;
        if (key && RegQueryString(key, e.name, &stored) == ERROR_SUCCESS)
            text = stored;
        break;
    }
    case kAppParamFolder: {
        // The application object fills the folders before the table is read: a stored path that
        // no longer exists leaves that value.
        std::string stored;
        if (!key || RegQueryString(key, e.name, &stored) != ERROR_SUCCESS)
            stored = e.textDefault ? e.textDefault : "";
        std::error_code ec;
        if (!stored.empty() && std::filesystem::exists(stored, ec))
            *static_cast<std::string*>(e.variable) = stored;
        break;
    }
    case kAppParamDouble: {
        auto& value = *static_cast<double*>(e.variable);
        value = e.doubleDefault;
        if (QueryTyped(key, e.name, REG_QWORD, bytes) && bytes.size() == sizeof(double))
            std::memcpy(&value, bytes.data(), sizeof(double));
        break;
    }
    case kAppParamBinary:
    case kAppParamInt64: {
        const size_t size = e.type == kAppParamInt64 ? 8 : static_cast<size_t>(std::max(0, e.size));
        if (e.binaryDefault)
            std::memcpy(e.variable, e.binaryDefault, size);
        // A longer stored block fills the entry's size and no more.
        if (QueryTyped(key, e.name, REG_BINARY, bytes))
            std::memcpy(e.variable, bytes.data(), std::min(bytes.size(), size));
        break;
    }
    default:
        ReadRegistryDword(key, e.name, e.intDefault, static_cast<std::int32_t*>(e.variable));
        break;
    }
}

} // namespace

void SetAppParameterTable(const AppParameterEntry* table) {
    g_table.store(table);
}

const AppParameterEntry* GetAppParameterTable() {
    return g_table.load();
}

int GetAppParameterCount() {
    const AppParameterEntry* t = g_table.load();
    int n = 0;
    while (t && t[n].variable)
        ++n;
    return n;
}

const AppParameterEntry* FindAppParameter(std::string_view name) {
    const AppParameterEntry* t = g_table.load();
    for (int i = 0; t && t[i].variable; ++i)
        if (text::EqualsNoCase(t[i].name, name))
            return &t[i];
    return nullptr;
}

std::int32_t GetAppParameterInt(std::string_view name, std::int32_t fallback) {
    const AppParameterEntry* e = FindAppParameter(name);
    if (!e)
        return fallback;
    switch (e->type) {
    case kAppParamInt:
    case kAppParamBool:
    case kAppParamUInt:
    case kAppParamColor:
        return *static_cast<const std::int32_t*>(e->variable);
    default:
        return fallback;
    }
}

double GetAppParameterDouble(std::string_view name, double fallback) {
    const AppParameterEntry* e = FindAppParameter(name);
    if (!e || e->type != kAppParamDouble)
        return fallback;
    return *static_cast<const double*>(e->variable);
}

std::string GetAppParameterString(std::string_view name, std::string_view fallback) {
    const AppParameterEntry* e = FindAppParameter(name);
    if (!e || (e->type != kAppParamText && e->type != kAppParamFolder))
        return std::string(fallback);
    return *static_cast<const std::string*>(e->variable);
}

int FindAppParameterIndex(const void* variable) {
    const AppParameterEntry* t = g_table.load();
    for (int i = 0; t && t[i].variable; ++i)
        if (t[i].variable == variable)
            return i;
    return -1;
}

bool ReadRegistryDword(HKEY key, const char* name, std::int32_t defaultValue, std::int32_t* out) {
    if (!out)
        return false;
    *out = defaultValue;
    std::vector<BYTE> bytes;
    if (!QueryTyped(key, name, REG_DWORD, bytes) || bytes.size() != 4)
        return false;
    std::memcpy(out, bytes.data(), 4);
    return true;
}

void ReadAppParameter(HKEY key, int index, int size) {
    const AppParameterEntry* t = g_table.load();
    if (!t || index < 0 || index >= GetAppParameterCount())
        return;
    AppParameterEntry e = t[index];
    if (!(e.flags & kAppParamLoad))
        return;
    if (e.type == kAppParamBinary && size != -1)
        e.size = size;
    if (key) {
        ReadEntry(key, e);
    } else if (e.type != kAppParamFolder) {
        // No key at all: every value is missing, so every variable takes its default.
        ReadEntry(nullptr, e);
    }
}

void ReadAppParameters(HKEY key) {
    if (!g_table.load())
        return;
    ScopedAppKey scoped(key, false);
    const int n = GetAppParameterCount();
    for (int i = 0; i < n; ++i)
        ReadAppParameter(scoped.Get(), i, -1);
}

void WriteAppParameter(HKEY key, int index, int size) {
    const AppParameterEntry* t = g_table.load();
    if (!t || !key || index < 0 || index >= GetAppParameterCount())
        return;
    const AppParameterEntry& e = t[index];
    if (!(e.flags & kAppParamSave))
        return;
    switch (e.type) {
    case kAppParamText:
    case kAppParamFolder:
        RegSetString(key, e.name, *static_cast<const std::string*>(e.variable));
        break;
    case kAppParamDouble:
        RegSetValueEx(key, e.name, 0, REG_QWORD, static_cast<const BYTE*>(e.variable), 8);
        break;
    case kAppParamBinary: {
        const int n = size == -1 ? e.size : size;
        if (n < 0)
            return;
        RegSetValueEx(key, e.name, 0, REG_BINARY, static_cast<const BYTE*>(e.variable),
                      static_cast<DWORD>(n));
        break;
    }
    case kAppParamInt64:
        RegSetValueEx(key, e.name, 0, REG_BINARY, static_cast<const BYTE*>(e.variable), 8);
        break;
    case kAppParamBool: {
        // A boolean is stored as 0 or 1 whatever the variable holds.
        const std::int32_t v = *static_cast<const std::int32_t*>(e.variable) != 0 ? 1 : 0;
        RegSetValueEx(key, e.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
        break;
    }
    default:
        RegSetValueEx(key, e.name, 0, REG_DWORD, static_cast<const BYTE*>(e.variable), 4);
        break;
    }
}

void WriteAppParameters(HKEY key) {
    ScopedAppKey scoped(key, true);
    if (!scoped.Get())
        return;
    const int n = GetAppParameterCount();
    for (int i = 0; i < n; ++i)
        WriteAppParameter(scoped.Get(), i, -1);
}

void SaveAppParameter(HKEY key, const void* variable, int size) {
    if (!key)
        return;
    const int index = FindAppParameterIndex(variable);
    if (index >= 0)
        WriteAppParameter(key, index, size);
}

void ResetAppParameter(int index, int size) {
    const AppParameterEntry* t = g_table.load();
    if (!t || index < 0 || index >= GetAppParameterCount())
        return;
    const AppParameterEntry& e = t[index];
    if (!(e.flags & kAppParamSave))
        return;
    switch (e.type) {
    case kAppParamText:
    case kAppParamFolder:
        *static_cast<std::string*>(e.variable) = e.textDefault ? e.textDefault : "";
        break;
    case kAppParamDouble:
        *static_cast<double*>(e.variable) = e.doubleDefault;
        break;
    case kAppParamBinary: {
        const int n = size == -1 ? e.size : size;
        if (e.binaryDefault && n > 0)
            std::memcpy(e.variable, e.binaryDefault, n);
        break;
    }
    case kAppParamInt64:
        if (e.binaryDefault)
            std::memcpy(e.variable, e.binaryDefault, 8);
        break;
    default:
        *static_cast<std::int32_t*>(e.variable) = e.intDefault;
        break;
    }
}

void ResetAppParameters() {
    const int n = GetAppParameterCount();
    for (int i = 0; i < n; ++i)
        ResetAppParameter(i, -1);
}

void SaveAppSetting(HKEY key, const void* variable, int size) {
    ScopedAppKey scoped(key, true);
    SaveAppParameter(scoped.Get(), variable, size);
}

} // namespace qc::base
