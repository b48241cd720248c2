#pragma once
// The registry as the program uses it, kept in two JSON hive files (regstore):
//   HKEY_CURRENT_USER  = $XDG_CONFIG_HOME/Tolvane/Quillcut/registry-user.json (0600 in a 0700
//   folder) HKEY_LOCAL_MACHINE = <first entry of $XDG_CONFIG_DIRS or
//   /etc/xdg>/Tolvane/Quillcut/registry-machine.json
// Other predefined roots hold no keys (opening below them gives ERROR_FILE_NOT_FOUND).
//
// Key paths and value names compare without regard to case; the case first written is kept. Text is
// UTF-8 everywhere except in the byte form of REG_SZ values, which is UTF-16LE with its terminator
// as Windows gives it, so the sizes callers see are the ones the Windows API reports.
// RegQueryString/RegSetString are the UTF-8 forms of the same values.
//
// A handle opened for writing holds the hive's file lock from its open to its close, so a
// read-modify-write done between the two is atomic across processes; its changes are applied to the
// file (re-read, merge, temporary file, fsync, rename) when it is flushed or closed. A read handle
// works on a snapshot taken when it opened. Handles opened below another handle share that handle's
// view.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/WinTypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;

// The predefined roots (the Windows values).
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t(0x80000003u));

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Value types kept by the hives.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_QWORD = 11;

// RegCreateKeyEx dispositions.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;

// Opens an existing key. ERROR_FILE_NOT_FOUND when it does not exist, ERROR_ACCESS_DENIED when
// write access is asked and the hive's folder cannot be written.
LONG RegOpenKeyEx(HKEY parent, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// Creates the key (and its missing parents) or opens it when it exists.
LONG RegCreateKeyEx(HKEY parent, const char* subKey, DWORD options, REGSAM access, HKEY* result,
                    DWORD* disposition = nullptr);
// Applies the handle's changes (write handles) and releases it.
LONG RegCloseKey(HKEY key);
// Applies the changes made through the handle without closing it.
LONG RegFlushKey(HKEY key);

// Type and size of a value, and its bytes when data is given. *dataSize is in/out: the buffer's
// length in, the value's size out. A short buffer gives ERROR_MORE_DATA (with the needed size); no
// data pointer gives the size only. A null or empty name is the key's default value.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* dataSize);
// Stores a value: REG_SZ as UTF-16LE bytes (up to the first zero unit), REG_DWORD 4 bytes,
// REG_QWORD 8 bytes, REG_BINARY any bytes. Other types give ERROR_INVALID_PARAMETER.
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataSize);
LONG RegDeleteValue(HKEY key, const char* valueName);
// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKey(HKEY parent, const char* subKey);
// The name of the index-th direct sub-key in name order; *nameLength in/out in bytes without the
// terminator. ERROR_NO_MORE_ITEMS past the end, ERROR_MORE_DATA when the buffer is short.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength);

// UTF-8 forms for REG_SZ values. RegQueryString fails with ERROR_INVALID_DATA when the value is not
// a REG_SZ.
LONG RegQueryString(HKEY key, const char* valueName, std::string* text);
LONG RegSetString(HKEY key, const char* valueName, std::string_view text);

namespace regstore {

// The hive file of a predefined root (empty for roots without a hive). Computed from the
// environment on each call, so the hives follow $XDG_CONFIG_HOME and $XDG_CONFIG_DIRS.
std::string HivePath(HKEY root);

// Bounds of a hive: the deepest key path (components), the longest key path (bytes of UTF-8) and
// the most keys, the parents of every key counted. A hive file past them reads as empty (it is
// not one of ours); creating a key past them fails (ERROR_INVALID_PARAMETER for the path,
// ERROR_NOT_ENOUGH_MEMORY for the count).
constexpr std::size_t kMaxKeyDepth = 512;
constexpr std::size_t kMaxKeyPathBytes = 2048;
constexpr std::size_t kMaxHiveKeys = 10000;

// Values whose names are listed here are protected: stored through the Secret Service when one
// answers, otherwise encrypted (AES-256-GCM) under a per-user key in a 0600 file beside the user
// hive. They are kept only in the user hive; a plain value found under such a name is still read.
bool IsProtectedValueName(std::string_view valueName);

// Steps of writing a hive file, for tests that interrupt a write.
enum class WriteStep { None, BeforeTempFile, AfterTempFile, AfterFsync, AfterRename };
// When set, the process ends with _exit(77) at that step of the next hive write (used in a forked
// child).
void SetCrashAtWriteStep(WriteStep step);

} // namespace regstore
