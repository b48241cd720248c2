/*
 * Wraps one registry handle for reading and writing values. Create and Open replace the handle,
 * and the queries and stores return false without one. Queries put the caller's default in place
 * first and overwrite it only after a successful read.
 */
#include "base/regkey/RegistryKey.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool CRegistryKey::Create(HKEY parent, const char* subKey, REGSAM access) {
    // The old key goes first, so a failed call leaves the holder empty and not on its previous
    // key.
    Close();
    HKEY key = nullptr;
    if (RegCreateKeyEx(parent, subKey, REG_OPTION_NON_VOLATILE, access, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    m_hKey = key;
    return true;
}

bool CRegistryKey::Open(HKEY parent, const char* subKey, REGSAM access) {
    Close();
    HKEY key = nullptr;
    if (RegOpenKeyEx(parent, subKey, 0, access, &key) != ERROR_SUCCESS)
        return false;
    m_hKey = key;
    return true;
}

void CRegistryKey::Close() {
    if (m_hKey)
        RegCloseKey(m_hKey);
    m_hKey = nullptr;
}

bool CRegistryKey::QueryBinary(const char* valueName, const void* defaultBytes, DWORD& length,
                               void* out) {
    // Comes before the handle test, so the defaults arrive even when no key is open.
    if (defaultBytes && out && length)
        std::memcpy(out, defaultBytes, length);
    if (!m_hKey)
        return false;
    DWORD stored = 0;
    // The first call passes no buffer and only asks for the stored size.
    if (RegQueryValueEx(m_hKey, valueName, nullptr, nullptr, nullptr, &stored) != ERROR_SUCCESS)
        return false;
    // A scratch buffer larger than the value, so a short read never lands in the caller's buffer.
    std::vector<BYTE> scratch(std::max<size_t>(size_t(stored) + 64, 64), 0);
    // Offers no more than the caller's length although the scratch buffer is larger. A 12-byte
    // value with length 8 offers 8 bytes, so the read fails and the defaults stay.
    DWORD size = std::min(stored, length);
    if (RegQueryValueEx(m_hKey, valueName, nullptr, nullptr, scratch.data(), &size) !=
        ERROR_SUCCESS)
        return false;
    if (out)
        std::memcpy(out, scratch.data(), std::min(size, length));
    length = size;
    return true;
}

// The length is passed by value, so the caller does not learn the stored size: a 4-byte value also
// succeeds with length 8.
bool CRegistryKey::QueryBinaryFixed(const char* valueName, const void* defaultBytes, DWORD length,
                                    void* out) {
    return QueryBinary(valueName, defaultBytes, length, out);
}

bool CRegistryKey::QueryString(const char* valueName, const char* defaultText, std::string* out) {
    if (out && defaultText)
        *out = defaultText;
    if (!m_hKey)
        return false;
    // Read into a local first, so a failure leaves the default in the output. A null output still
    // tests that the string can be read.
    std::string text;
    if (RegQueryString(m_hKey, valueName, &text) != ERROR_SUCCESS)
        return false;
    if (out)
        *out = std::move(text);
    return true;
}

bool CRegistryKey::SetBinary(const char* valueName, const void* bytes, DWORD length) {
    if (!m_hKey)
        return false;
    return RegSetValueEx(m_hKey, valueName, 0, REG_BINARY, static_cast<const BYTE*>(bytes),
                         length) == ERROR_SUCCESS;
}

bool CRegistryKey::SetString(const char* valueName, std::string_view text) {
    if (!m_hKey)
        return false;
    return RegSetString(m_hKey, valueName, text) == ERROR_SUCCESS;
}
