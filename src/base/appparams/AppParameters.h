#pragma once
// The application parameter table: one entry per option binds a variable to a stored name, a value
// type, defaults and two flags. The table alone decides how options are read from and written to
// the registry. There is one table per process; the settings layer builds it and registers it here,
// and everything below the settings layer reaches it through these functions.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/Registry.h"

namespace qc::base {

enum AppParameterType : int {
    kAppParamText = 1,   // std::string
    kAppParamInt = 2,    // std::int32_t
    kAppParamDouble = 3, // double, stored as REG_QWORD
    kAppParamBool = 4,   // std::int32_t, 0 or 1
    kAppParamUInt = 5,   // std::uint32_t
    kAppParamColor = 6,  // std::uint32_t, alpha in the top byte
    kAppParamBinary = 7, // a byte block of the entry's size
    kAppParamInt64 = 8,  // 8 bytes (time stamps)
    kAppParamFolder = 9, // std::string, taken from the registry only when the path exists
};

constexpr int kAppParamLoad = 1; // read from the registry at start
constexpr int kAppParamSave = 2; // written, saved to documents and reset

struct AppParameterEntry {
    int type = 0;
    const char* name = nullptr;
    void* variable = nullptr; // null ends the table
    std::int32_t intDefault = 0;
    const char* textDefault = "";
    double doubleDefault = 0.0;
    const void* binaryDefault = nullptr;
    int size = -1; // bytes of a type 7 block; -1 for other types
    int flags = kAppParamLoad | kAppParamSave;
};

// The application key under the current user.
constexpr const char* kAppRegistryKey = "Software\\Tolvane\\Quillcut";

// Registers the program's table (ended by an entry whose variable is null). Null unregisters.
void SetAppParameterTable(const AppParameterEntry* table);
const AppParameterEntry* GetAppParameterTable();
// Number of entries before the end entry (0 without a table).
int GetAppParameterCount();
// The first entry of that name (compared without regard to case, as the registry does), or null.
const AppParameterEntry* FindAppParameter(std::string_view name);
// The current value of a 32-bit entry (integer, boolean, unsigned, colour) for layers below the
// settings layer; the fallback when no table is registered or no such entry exists.
std::int32_t GetAppParameterInt(std::string_view name, std::int32_t fallback);
double GetAppParameterDouble(std::string_view name, double fallback);
// The current text of a text or folder entry; the fallback as for the others.
std::string GetAppParameterString(std::string_view name, std::string_view fallback);
// Index of the first entry bound to the address, or -1.
int FindAppParameterIndex(const void* variable);

// Reads every entry with the load flag from the key (null: opens the application key under the
// current user for reading). Each variable takes its default first; a missing value or one of
// another type keeps the default. A folder entry is taken only when the stored path exists; a
// stored byte block longer than the entry fills the entry's size.
void ReadAppParameters(HKEY key);
// Reads one entry when it has the load flag (null key: the defaults); size applies to byte blocks
// (-1: the entry's own size).
void ReadAppParameter(HKEY key, int index, int size);
// Sets *out to the default, then to the key's 4-byte value of that name when one can be read;
// whether it was read.
bool ReadRegistryDword(HKEY key, const char* name, std::int32_t defaultValue, std::int32_t* out);
// Writes every entry with the save flag (null: opens or creates the application key for writing).
// Nothing happens when no key can be had.
void WriteAppParameters(HKEY key);
// Writes one entry when it has the save flag and the key is open; size applies to byte blocks
// (-1: the entry's own size).
void WriteAppParameter(HKEY key, int index, int size);
// Writes the first entry bound to the address with WriteAppParameter; nothing when none is bound or
// the key is null.
void SaveAppParameter(HKEY key, const void* variable, int size);
// Resets one entry with the save flag to its default (byte blocks and 64-bit values only when a
// default is given), and all of them in table order.
void ResetAppParameter(int index, int size);
void ResetAppParameters();

// Writes one setting at once: with no key given, opens (or creates) the application key under the
// current user with write access for the call. When the key can be neither opened nor created the
// variable keeps its value in memory only.
void SaveAppSetting(HKEY key, const void* variable, int size);

} // namespace qc::base
