#pragma once
// Holds one open registry key and reads and writes binary and string values under it. The holder
// owns the handle: it closes it before opening another one and when it is destroyed. Every failure
// is a false result; defaults given to the queries stay in the outputs when a query does not
// succeed.

#include <string>
#include <string_view>

#include "platform/registry/Registry.h"

class CRegistryKey {
public:
    CRegistryKey() = default;
    ~CRegistryKey() { Close(); }
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Creates the sub-key, or opens it when it exists, with the access asked (KEY_WRITE 0x20006,
    // ...).
    bool Create(HKEY parent, const char* subKey, REGSAM access);
    // Opens an existing sub-key (KEY_READ 0x20019, ...).
    bool Open(HKEY parent, const char* subKey, REGSAM access);
    void Close();
    bool IsOpen() const { return m_hKey != nullptr; }
    HKEY GetKey() const { return m_hKey; }

    // Reads a value of at most *length bytes into out; on success *length is the stored size. When
    // defaults are given, their *length bytes are copied into out first. A value longer than
    // *length fails. The value's type is not checked.
    bool QueryBinary(const char* valueName, const void* defaultBytes, DWORD& length, void* out);
    bool QueryBinaryFixed(const char* valueName, const void* defaultBytes, DWORD length, void* out);
    // Reads a REG_SZ value. When both out and a default are given, out takes the default first. A
    // value of another type fails (its raw bytes are not text).
    bool QueryString(const char* valueName, const char* defaultText, std::string* out);

    bool SetBinary(const char* valueName, const void* bytes, DWORD length);
    // Stores a REG_SZ; its stored size is (length + 1) * 2 bytes of UTF-16, the terminator
    // included.
    bool SetString(const char* valueName, std::string_view text);

private:
    HKEY m_hKey = nullptr;
};
