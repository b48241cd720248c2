#pragma once
// Inside of the registry stand-in: the in-memory form of a hive, its JSON file, the file lock and
// the atomic write. Used by Registry.cpp only.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace regstore::detail {

// Values: REG_SZ keeps UTF-8 text in data, the other types their raw little-endian bytes. A
// protected value keeps its sealed form in data and the way it was sealed in protection
// ("aes-256-gcm", "secret-service").
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
    std::string protection;
};

struct Key {
    std::string path;                    // as first written, "Software\Tolvane\Quillcut"
    std::map<std::string, Value> values; // by folded name
};

struct HiveData {
    std::map<std::string, Key> keys; // by folded path
};

// True when a joined key path (see JoinPath) stays within kMaxKeyDepth and kMaxKeyPathBytes.
bool KeyPathAllowed(std::string_view path);

// Case folding of key paths and value names.
std::string Fold(std::string_view text);
// Joins a key path and a relative path, dropping empty parts ("A\\B\" → "A\B"). The root is "".
std::string JoinPath(std::string_view base, std::string_view sub);
std::string ParentPath(std::string_view path);

// Changes a write session keeps until it applies them to the file.
struct Change {
    enum Kind { CreateKey, SetValue, DeleteValue, DeleteKey } kind;
    std::string keyPath;
    Value value; // SetValue; DeleteValue uses value.name
};
// Applies one change to the data, creating missing parent keys (keeping the case of keys that
// exist). A key path past the bounds changes nothing.
void ApplyChange(HiveData& data, const Change& change);

// A value that cannot be read (bad Base64, data of the wrong type, unknown type or protection): it
// is left out of the hive's data and the rest is read.
struct SetAsideValue {
    std::string keyPath;
    std::string name;
    std::string json; // the value's JSON text as stored
    std::string reason;
};

// JSON text of a hive and back. Parse gives nullopt with a reason when the text is not a hive;
// values that cannot be read are left out and, when setAside is given, listed there.
std::string SerializeHive(const HiveData& data);
[[nodiscard]] std::optional<HiveData> ParseHive(const std::string& text, std::string* error,
                                                std::vector<SetAsideValue>* setAside = nullptr);

class HiveFile {
public:
    HiveFile(std::string path, bool userHive) : m_path(std::move(path)), m_user(userHive) {}
    const std::string& Path() const { return m_path; }
    bool IsUserHive() const { return m_user; }

    // Reads the file: missing → empty; unreadable or not a hive → empty, with an error logged.
    // Values that cannot be read are logged and read as missing.
    HiveData Load() const;
    // Makes the folder (0700 for the user hive) and takes the exclusive lock on "<file>.lock"; the
    // lock is counted per process and thread, so nested write sessions of one thread share it.
    LONG AcquireLock();
    void ReleaseLock();
    // Under the lock: re-reads the file (moving an unparsable one aside as "*.corrupt-<time>", and
    // values that cannot be read into "*.unreadable-<time>"), applies the changes, and writes a
    // temporary file that is fsynced and renamed over the hive. Temporary files of writers that
    // died are removed first (every writer holds the lock, so none of them is in use).
    LONG Apply(const std::vector<Change>& changes);

private:
    // Writes the values to a new "<file>.unreadable-<time>" (a hive of its own) and logs each.
    bool SetAside(const std::vector<SetAsideValue>& values) const;

    std::string m_path;
    bool m_user;
};

// Protected values (ProtectedValues.cpp).
struct Sealed {
    std::string protection;
    std::string data;
};
std::optional<Sealed> SealValue(const std::string& hiveFolder, const std::string& keyPath,
                                const Value& plain);
std::optional<std::string> UnsealValue(const std::string& hiveFolder, const std::string& keyPath,
                                       const Value& value);
void ForgetSealedValue(const std::string& keyPath, const Value& value);

} // namespace regstore::detail
