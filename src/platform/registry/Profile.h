#pragma once
// The class library's profile calls over the registry: a section is a sub-key of the program's key
// "Software\Tolvane\Quillcut" of the current user ("Recent File List", "Settings", "splt\init_v3",
// ...), an entry a value in it. Integers are REG_DWORD, strings REG_SZ, binary blocks REG_BINARY.

#include <string>
#include <vector>

#include "platform/registry/Registry.h"

namespace regstore {

constexpr const char* kProgramKey = "Software\\Tolvane\\Quillcut";

// The value, or the default when the section or entry is missing or holds another type.
UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
std::string GetProfileString(const char* section, const char* entry, const char* defaultValue = "");
// False (and data emptied) when missing or not binary.
BOOL GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>* data);

BOOL WriteProfileInt(const char* section, const char* entry, int value);
// A null entry deletes the whole section; a null value deletes the entry.
BOOL WriteProfileString(const char* section, const char* entry, const char* value);
BOOL WriteProfileBinary(const char* section, const char* entry, const BYTE* data, UINT size);

} // namespace regstore
