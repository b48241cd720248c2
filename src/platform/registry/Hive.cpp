/*
 * Keeps a tree of registry-style keys and typed values in one JSON file and applies changes to it
 * by rewriting the file whole. A write session takes the lock, then Apply reads and parses the
 * file, edits the data in memory, serializes it, and replaces the file through a temporary copy
 * that is synced first. Load follows the same reading path but changes nothing on disk. Damage is
 * handled at two levels: a value that cannot be read is split off from its key, while a file that
 * cannot be parsed is treated as corrupt as a whole. Keys and value names are looked up by their
 * folded form, and the spelling first stored is the one written back.
 */
#include "platform/registry/Hive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <cpprest/asyncrt_utils.h>
#include <cpprest/json.h>

#include "platform/win/BoundedFile.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"
#include "platform/win/Text.h"

namespace regstore {

namespace {
// Shared by the whole process. While it holds None, none of the steps Apply passes to MaybeCrash
// match and writes run to the end.
std::atomic<WriteStep> g_crashStep{WriteStep::None};

// _exit runs no destructors or exit handlers, so an open temporary file stays on disk just as
// after a kill, while the kernel still drops the flock.
void MaybeCrash(WriteStep step) {
    if (g_crashStep.load() == step)
        ::_exit(77);
}
} // namespace

void SetCrashAtWriteStep(WriteStep step) {
    g_crashStep.store(step);
}

namespace detail {

namespace {

// ParseHive compares this exactly. A file with any other format string counts as corrupt, so the
// next Apply moves it aside and starts an empty hive.
constexpr const char* kFormat = "quillcut-registry-1";
// A hive is a few hundred values; anything far larger is not one of ours.
constexpr qc::fsutil::FileCap kHiveFileCap{64 * 1024 * 1024, "settings hive"};

// Null means the hive has no name for the type. ValueToJson then stores the value as REG_BINARY.
const char* TypeName(DWORD type) {
    switch (type) {
    case REG_SZ:
        return "REG_SZ";
    case REG_DWORD:
        return "REG_DWORD";
    case REG_QWORD:
        return "REG_QWORD";
    case REG_BINARY:
        return "REG_BINARY";
    default:
        return nullptr;
    }
}

// The match is exact, including case. An unknown name costs just that one value, because
// ParseValue refuses it and ParseHive goes on with the next.
std::optional<DWORD> TypeFromName(const std::string& name) {
    if (name == "REG_SZ")
        return REG_SZ;
    if (name == "REG_DWORD")
        return REG_DWORD;
    if (name == "REG_QWORD")
        return REG_QWORD;
    if (name == "REG_BINARY")
        return REG_BINARY;
    return std::nullopt;
}

// Writes the low bytes first: 0x01020304 with a count of 4 gives the bytes 04 03 02 01. This is
// the in-memory form of numbers in Value::data, whatever the byte order of the machine.
std::string LittleEndian(std::uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// Short input reads as if padded with zero bytes, so empty data gives 0, and bytes after the
// eighth are ignored. The cast to unsigned char keeps a byte of 0x80 or more from being
// sign-extended over the higher ones.
std::uint64_t FromLittleEndian(const std::string& bytes) {
    std::uint64_t v = 0;
    for (size_t i = 0; i < bytes.size() && i < 8; ++i)
        v |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return v;
}

std::string ToBase64(const std::string& bytes) {
    return utility::conversions::to_base64(std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// The library throws on malformed text. Catching it here lets one bad value be reported by name
// instead of ending the parse of the whole hive.
std::optional<std::string> FromBase64(const std::string& text) {
    try {
        auto v = utility::conversions::from_base64(text);
        return std::string(v.begin(), v.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// On failure out may already hold the name, type or protection, so a caller must drop it when this
// returns false.
bool ParseValue(const std::string& name, const web::json::value& json, Value& out,
                std::string* error) {
    auto fail = [&](const char* why) {
        if (error)
            *error = qc::text::Format("value \"%s\": %s", name.c_str(), why);
        return false;
    };
    if (!json.is_object() || !json.has_field("type") || !json.at("type").is_string())
        return fail("no type");
    auto type = TypeFromName(json.at("type").as_string());
    if (!type)
        return fail("unknown type");
    out.name = name;
    out.type = *type;
    // Protection is looked at before the type's own data rules, since sealed bytes are Base64
    // whatever the type. They are stored here still sealed; nothing in this parser opens them.
    if (json.has_field("protected")) {
        if (!json.at("protected").is_string())
            return fail("bad protection");
        out.protection = json.at("protected").as_string();
        // The hive holds just a marker for such a value, so data stays empty and a "data" field,
        // if present, is not read.
        if (out.protection == "secret-service")
            return true;
        if (out.protection != "aes-256-gcm")
            return fail("unknown protection");
        if (!json.has_field("data") || !json.at("data").is_string())
            return fail("no sealed data");
        auto bytes = FromBase64(json.at("data").as_string());
        if (!bytes)
            return fail("sealed data is not Base64");
        out.data = std::move(*bytes);
        return true;
    }
    if (!json.has_field("data"))
        return fail("no data");
    const auto& data = json.at("data");
    switch (*type) {
    case REG_SZ:
        if (!data.is_string())
            return fail("REG_SZ data is not a string");
        out.data = data.as_string();
        return true;
    case REG_DWORD: {
        if (!data.is_number())
            return fail("REG_DWORD data is not a number");
        const auto& n = data.as_number();
        // Both signs are accepted and end as the same 32 bits: -1 fails the unsigned test, passes
        // the signed one and becomes FF FF FF FF. 4294967296 fits neither and is refused.
        if (n.is_uint32())
            out.data = LittleEndian(n.to_uint32(), 4);
        else if (n.is_int32())
            out.data = LittleEndian(std::uint32_t(n.to_int32()), 4);
        else
            return fail("REG_DWORD data out of range");
        return true;
    }
    case REG_QWORD: {
        // Kept as a decimal string: JSON numbers lose precision above 2^53.
        if (!data.is_string())
            return fail("REG_QWORD data is not a decimal string");
        const std::string& s = data.as_string();
        // strtoull would accept leading spaces and a sign, and would wrap "-1" to the largest
        // value, so anything but digits is refused first. Twenty digits is the length of
        // 18446744073709551615, the largest 64-bit value.
        if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) {
            return fail("REG_QWORD data is not a decimal number");
        }
        // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
        // refuse a good value. 99999999999999999999 passes the length test and is caught here.
        errno = 0;
        unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
        if (errno == ERANGE)
            return fail("REG_QWORD data out of range");
        out.data = LittleEndian(v, 8);
        return true;
    }
    case REG_BINARY: {
        if (!data.is_string())
            return fail("REG_BINARY data is not a string");
        auto bytes = FromBase64(data.as_string());
        if (!bytes)
            return fail("REG_BINARY data is not Base64");
        out.data = std::move(*bytes);
        return true;
    }
    default:
        return fail("unknown type");
    }
}

// The inverse of ParseValue. The true argument keeps the fields in the order they are added: type,
// protection, then data.
web::json::value ValueToJson(const Value& v) {
    auto json = web::json::value::object(true);
    // A type without a name is labelled REG_BINARY, which agrees with the default case below that
    // writes its bytes as Base64. It therefore loads back as REG_BINARY, not as its former type.
    json["type"] = web::json::value::string(TypeName(v.type) ? TypeName(v.type) : "REG_BINARY");
    if (!v.protection.empty()) {
        json["protected"] = web::json::value::string(v.protection);
        if (v.protection != "secret-service")
            json["data"] = web::json::value::string(ToBase64(v.data));
        return json;
    }
    switch (v.type) {
    case REG_SZ:
        json["data"] = web::json::value::string(v.data);
        break;
    case REG_DWORD:
        // Always written unsigned, so a value read from -1 is saved as 4294967295. Both spellings
        // load to the same four bytes.
        json["data"] = web::json::value::number(std::uint32_t(FromLittleEndian(v.data)));
        break;
    case REG_QWORD:
        json["data"] = web::json::value::string(std::to_string(FromLittleEndian(v.data)));
        break;
    default:
        json["data"] = web::json::value::string(ToBase64(v.data));
        break;
    }
    return json;
}

// The process-wide lock state of one hive file: the flock is taken once per process, and a
// recursive mutex keeps other threads of this process out while a write session is open.
struct LockState {
    // Held from a successful AcquireLock to the matching ReleaseLock. Being recursive, it lets the
    // owning thread open nested sessions.
    std::recursive_mutex mutex;
    int fd = -1;
    // Number of open sessions, read and changed only with the mutex held. The flock is held while
    // this is above zero.
    int depth = 0;
};

// The path text is the map key, so a hive must be named by the same spelling throughout the
// process to share one lock. Entries are not removed, so the reference stays usable after mapMutex
// is released.
LockState& LockFor(const std::string& path) {
    static std::mutex mapMutex;
    static std::unordered_map<std::string, std::unique_ptr<LockState>> states;
    std::lock_guard<std::mutex> guard(mapMutex);
    auto& slot = states[path];
    if (!slot)
        slot = std::make_unique<LockState>();
    return *slot;
}

std::string FolderOf(const std::string& path) {
    auto pos = path.rfind('/');
    return pos == std::string::npos ? std::string(".") : path.substr(0, pos);
}

// Creates the hive's folder and its parents; our own folders ("Tolvane", "Quillcut") may not be
// symlinks, so nothing is ever written outside the configured folder.
LONG EnsureFolder(const std::string& folder, bool user) {
    std::string partial;
    size_t start = 0;
    // Only the last two components are ours; the base folder must exist or be creatable as it is.
    size_t cut = folder.rfind('/');
    // For "/home/u/.config/Tolvane/Quillcut" this ends at the slash before "Tolvane", index 15.
    // Components that end beyond it are ours. With fewer than two slashes it is npos and no
    // component counts as ours.
    cut = cut == std::string::npos || cut == 0 ? std::string::npos : folder.rfind('/', cut - 1);
    while (start <= folder.size()) {
        size_t next = folder.find('/', start);
        if (next == std::string::npos)
            next = folder.size();
        partial = folder.substr(0, next);
        start = next + 1;
        if (partial.empty())
            continue;
        bool ours = cut != std::string::npos && next > cut;
        struct stat st {};
        // lstat reports a symlink as itself, so one in place of our own folder fails the S_ISDIR
        // test. Parts of the base folder may be symlinks and are passed over.
        if (::lstat(partial.c_str(), &st) == 0) {
            if (ours && !S_ISDIR(st.st_mode)) {
                QC_LOG_ERROR("registry folder is not a plain folder: %s", partial.c_str());
                return ERROR_ACCESS_DENIED;
            }
            continue;
        }
        if (errno != ENOENT)
            return ERROR_ACCESS_DENIED;
        // Only our own folders of a hive that is not per-user are made readable to others. Base
        // folders made on the way are private in both cases.
        mode_t mode = user || !ours ? 0700 : 0755;
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
            return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

// write may take just part of the bytes or be interrupted by a signal, so it is repeated from
// where it stopped. A return of 0 counts as failure, or the loop could spin without progress.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Apply depends on the difference: Missing starts an empty hive, Failed stops the write and leaves
// the file where it is, and Corrupt has the file renamed first.
enum class ReadResult { Ok, Missing, Failed, Corrupt };

// out is assigned only on Ok, so for the other results the caller keeps the empty data it passed
// in.
ReadResult ReadHive(const std::string& path, HiveData& out, std::string& error,
                    std::vector<SetAsideValue>* setAside) {
    std::string text;
    qc::fsutil::FileResult read = qc::fsutil::ReadRegularFile(path, kHiveFileCap, text);
    if (!read) {
        if (read.refusal == qc::fsutil::FileRefusal::kCannotOpen && read.error == ENOENT)
            return ReadResult::Missing;
        error = read.message;
        // A file of the wrong kind or size will not become readable on a later try, so it is
        // grouped with corrupt ones. Other read errors may pass, and must not cause the file to be
        // moved.
        const bool notOurs = read.refusal == qc::fsutil::FileRefusal::kNotRegular ||
                             read.refusal == qc::fsutil::FileRefusal::kTooLarge;
        return notOurs ? ReadResult::Corrupt : ReadResult::Failed;
    }
    auto data = ParseHive(text, &error, setAside);
    if (!data)
        return ReadResult::Corrupt;
    out = std::move(*data);
    return ReadResult::Ok;
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// A free name "<path><tag><time>" (with "-<n>" added when taken) for a file set aside.
std::string AsideName(const std::string& path, const char* tag) {
    std::string aside = path + tag + TimeStamp();
    for (int n = 1; ::access(aside.c_str(), F_OK) == 0; ++n)
        aside = path + tag + TimeStamp() + "-" + std::to_string(n);
    return aside;
}

// The temporary copy a writer fills before renaming it over the hive (mkostemp's pattern).
constexpr const char* kTempSuffix = ".tmp-XXXXXX";

// Removes "<hive>.tmp-XXXXXX" files that writers killed before their rename left before the hive
// was saved through the shared save helper (which removes its own temporaries). Called under the
// hive's lock, which every writer holds from before it makes its copy until after the rename, so no
// copy found here is in use.
void RemoveDeadWritersFiles(const std::string& hivePath) {
    const std::string folder = FolderOf(hivePath);
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is taken as the
    // file name.
    const std::string prefix = hivePath.substr(hivePath.rfind('/') + 1) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The name must be the prefix plus exactly six letters or digits. For a hive "h",
        // "h.tmp-a1B2c3" matches while "h.tmp-old" and "h.lock" do not.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
            !std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        // Only regular files owned by the effective user are removed; a symlink with a matching
        // name is left alone. A failed unlink is ignored, since a leftover copy does not hinder
        // the write.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::unlink(path.c_str()) == 0)
            QC_LOG_WARNING("Removed %s, left by a registry writer that did not finish",
                           path.c_str());
    }
    ::closedir(dir);
}

} // namespace

// Gives the form used as map key for both key paths and value names, which makes lookups ignore
// case. Code that searches the maps must fold its text first.
std::string Fold(std::string_view text) {
    return qc::text::ToUpper(text);
}

// Empty components of sub are dropped: "A" joined with "\B\\C\" gives "A\B\C". The base is copied
// as it is, so it should already be a joined path.
std::string JoinPath(std::string_view base, std::string_view sub) {
    std::string out(base);
    size_t start = 0;
    while (start <= sub.size()) {
        size_t next = sub.find('\\', start);
        if (next == std::string_view::npos)
            next = sub.size();
        if (next > start) {
            if (!out.empty())
                out += '\\';
            out.append(sub.substr(start, next - start));
        }
        start = next + 1;
    }
    return out;
}

// A top-level key gives an empty string, the sign that there is no parent.
std::string ParentPath(std::string_view path) {
    auto pos = path.rfind('\\');
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos));
}

bool KeyPathAllowed(std::string_view path) {
    if (path.size() > kMaxKeyPathBytes)
        return false;
    // A path of n components has n-1 separators, so the strict comparison allows exactly
    // kMaxKeyDepth components. This count holds for joined paths, which have no empty parts.
    return std::size_t(std::count(path.begin(), path.end(), '\\')) < kMaxKeyDepth;
}

namespace {
// The key of a joined path, made with every missing parent; one step per component, so a path
// costs its length once per level it adds. Null (nothing made) for a path past the bounds.
Key* EnsureKey(HiveData& data, std::string_view path) {
    if (path.empty() || !KeyPathAllowed(path))
        return nullptr;
    std::string folded;
    folded.reserve(path.size());
    Key* key = nullptr;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t next = path.find('\\', start);
        if (next == std::string_view::npos)
            next = path.size();
        const std::string_view part = path.substr(start, next - start);
        start = next + 1;
        if (part.empty())
            continue;
        if (!folded.empty())
            folded += '\\';
        folded += Fold(part);
        // An existing entry is left untouched. With "Software\Foo" stored, the path
        // "SOFTWARE\foo\Bar" finds both parents and makes "Software\Foo\Bar". The parent pointer
        // is read after this insertion, so data.keys must be a container whose insertions leave
        // its elements in place.
        auto [it, made] = data.keys.try_emplace(folded);
        // A new key keeps the case of the parent that exists, so one key never shows under two
        // spellings.
        if (made)
            it->second.path = key ? key->path + '\\' + std::string(part) : std::string(part);
        key = &it->second;
    }
    return key;
}
} // namespace

// Works on memory alone. A change whose path EnsureKey refuses leaves the data as it was, and the
// caller is not told.
void ApplyChange(HiveData& data, const Change& change) {
    switch (change.kind) {
    case Change::CreateKey:
        EnsureKey(data, change.keyPath);
        break;
    case Change::SetValue: {
        Key* found = EnsureKey(data, change.keyPath);
        if (!found)
            break;
        Key& key = *found;
        std::string folded = Fold(change.value.name);
        auto it = key.values.find(folded);
        if (it == key.values.end()) {
            key.values[folded] = change.value;
        } else {
            std::string name = it->second.name; // the case first written stays
            // The whole value is replaced, so the old type and protection go with the old data.
            it->second = change.value;
            it->second.name = name;
        }
        break;
    }
    // Unlike SetValue this makes no keys: deleting from a key that does not exist changes nothing.
    case Change::DeleteValue: {
        auto it = data.keys.find(Fold(change.keyPath));
        if (it != data.keys.end())
            it->second.values.erase(Fold(change.value.name));
        break;
    }
    case Change::DeleteKey: {
        std::string folded = Fold(change.keyPath);
        // The added backslash limits the match to real subkeys: deleting "A\B" also removes
        // "A\B\C" but keeps "A\BC".
        std::string prefix = folded + "\\";
        for (auto it = data.keys.begin(); it != data.keys.end();) {
            if (it->first == folded || it->first.compare(0, prefix.size(), prefix) == 0)
                it = data.keys.erase(it);
            else
                ++it;
        }
        break;
    }
    }
}

// Writes the stored spellings, not the folded map keys; ParseHive builds those again on reading.
std::string SerializeHive(const HiveData& data) {
    // Objects made from whole lists are sorted once; adding fields one by one sorts each time.
    std::vector<std::pair<utility::string_t, web::json::value>> fields;
    fields.reserve(data.keys.size());
    for (const auto& [folded, key] : data.keys) {
        std::vector<std::pair<utility::string_t, web::json::value>> values;
        values.reserve(key.values.size());
        for (const auto& [vf, value] : key.values)
            values.emplace_back(value.name, ValueToJson(value));
        fields.emplace_back(key.path, web::json::value::object(std::move(values)));
    }
    auto keys = web::json::value::object(std::move(fields));
    auto root = web::json::value::object(true);
    root["format"] = web::json::value::string(kFormat);
    root["keys"] = keys;
    return root.serialize() + "\n";
}

// Faults in the structure give nullopt for the whole hive. A single bad value is skipped and, when
// setAside is given, added there with its raw JSON and the reason.
std::optional<HiveData> ParseHive(const std::string& text, std::string* error,
                                  std::vector<SetAsideValue>* setAside) {
    web::json::value root;
    try {
        root = web::json::value::parse(text);
    } catch (const std::exception& e) {
        if (error)
            *error = std::string("not JSON: ") + e.what();
        return std::nullopt;
    }
    if (!root.is_object() || !root.has_field("format") || !root.at("format").is_string() ||
        root.at("format").as_string() != kFormat) {
        if (error)
            *error = "not a registry hive (format)";
        return std::nullopt;
    }
    HiveData data;
    // A hive without "keys" is valid and empty.
    if (!root.has_field("keys"))
        return data;
    const auto& keys = root.at("keys");
    if (!keys.is_object()) {
        if (error)
            *error = "keys is not an object";
        return std::nullopt;
    }
    // Bounded before any key is made: a crafted hive of very many or very deep keys would
    // otherwise take minutes and gigabytes.
    if (keys.size() > kMaxHiveKeys) {
        if (error)
            *error = "more than " + std::to_string(kMaxHiveKeys) + " keys";
        return std::nullopt;
    }
    for (const auto& [path, values] : keys.as_object()) {
        std::string clean = JoinPath("", path);
        // A path with nothing but separators joins to an empty string, which EnsureKey refuses, so
        // it makes the hive corrupt just as a non-object entry does.
        Key* found = values.is_object() ? EnsureKey(data, clean) : nullptr;
        if (!found) {
            if (error)
                *error = "bad key \"" + path.substr(0, 64) + "\"" +
                         (KeyPathAllowed(clean) ? "" : " (too long or too deep)");
            return std::nullopt;
        }
        // The earlier check counted only listed paths, but EnsureKey also adds parents: a single
        // "A\B\C" makes three keys. Testing after each path stops the growth soon after the bound
        // is passed.
        if (data.keys.size() > kMaxHiveKeys) {
            if (error)
                *error = "more than " + std::to_string(kMaxHiveKeys) + " keys";
            return std::nullopt;
        }
        Key& key = *found;
        for (const auto& [name, json] : values.as_object()) {
            Value v;
            std::string reason;
            if (!ParseValue(name, json, v, &reason)) {
                if (setAside)
                    setAside->push_back({key.path, name, json.serialize(), std::move(reason)});
                continue;
            }
            // Names that differ only in case share one slot, and the one parsed later replaces the
            // earlier.
            key.values[Fold(name)] = std::move(v);
        }
    }
    return data;
}

// Takes no lock, because writers replace the hive by rename instead of editing it in place. Any
// failure is logged and gives empty data, so the caller cannot tell it from a missing hive.
HiveData HiveFile::Load() const {
    HiveData data;
    std::string error;
    std::vector<SetAsideValue> unreadable;
    const ReadResult read = ReadHive(m_path, data, error, &unreadable);
    for (const SetAsideValue& v : unreadable)
        QC_LOG_ERROR("Registry file %s: %s\\%s cannot be read (%s); it reads as missing",
                     m_path.c_str(), v.keyPath.c_str(), v.name.c_str(), v.reason.c_str());
    switch (read) {
    case ReadResult::Ok:
    case ReadResult::Missing:
        break;
    case ReadResult::Failed:
        QC_LOG_ERROR("Cannot read registry file %s: %s", m_path.c_str(), error.c_str());
        break;
    case ReadResult::Corrupt:
        QC_LOG_ERROR("Registry file %s cannot be parsed (%s); it reads as empty", m_path.c_str(),
                     error.c_str());
        break;
    }
    return data;
}

// On success the calling thread owns the mutex and must call ReleaseLock once, from the same
// thread. Every failure path unlocks it before returning, so a failed call needs no release.
LONG HiveFile::AcquireLock() {
    LockState& state = LockFor(m_path);
    state.mutex.lock();
    // A nested session must not open the lock file again: flock treats a second open of the file
    // as another holder, and the thread would wait for itself.
    if (state.depth > 0) {
        ++state.depth;
        return ERROR_SUCCESS;
    }
    if (LONG rc = EnsureFolder(FolderOf(m_path), m_user); rc != ERROR_SUCCESS) {
        state.mutex.unlock();
        return rc;
    }
    // The lock is on a separate file because the hive is replaced by rename. A lock on the hive
    // itself would stay with the old file while the next writer locked the new one.
    std::string lockPath = m_path + ".lock";
    // O_CLOEXEC keeps the descriptor out of programs this process starts, where it would hold the
    // flock after ReleaseLock closed it here.
    int fd =
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, m_user ? 0600 : 0644);
    if (fd < 0) {
        state.mutex.unlock();
        return ERROR_ACCESS_DENIED;
    }
    // A hive we cannot replace is read-only for us, even when the lock file opened.
    if (::access(FolderOf(m_path).c_str(), W_OK) != 0) {
        ::close(fd);
        state.mutex.unlock();
        return ERROR_ACCESS_DENIED;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            state.mutex.unlock();
            return ERROR_ACCESS_DENIED;
        }
    }
    state.fd = fd;
    state.depth = 1;
    return ERROR_SUCCESS;
}

// Call only after a successful AcquireLock. The descriptor is closed before the mutex is released,
// so the next thread finds depth 0 and takes the flock anew.
void HiveFile::ReleaseLock() {
    LockState& state = LockFor(m_path);
    if (--state.depth == 0) {
        ::close(state.fd); // closing the only descriptor drops the flock
        state.fd = -1;
    }
    state.mutex.unlock();
}

// Writes the values in the hive's own layout with their JSON unchanged, grouped by key. On false,
// Apply must not go on, as rewriting the hive would lose them.
bool HiveFile::SetAside(const std::vector<SetAsideValue>& values) const {
    auto keys = web::json::value::object();
    for (const SetAsideValue& v : values) {
        std::error_code ec;
        auto& key = keys[v.keyPath];
        if (key.is_null())
            key = web::json::value::object();
        key[v.name] = web::json::value::parse(v.json, ec);
    }
    auto root = web::json::value::object(true);
    root["format"] = web::json::value::string(kFormat);
    root["keys"] = keys;
    const std::string text = root.serialize() + "\n";
    const std::string aside = AsideName(m_path, ".unreadable-");
    // O_EXCL makes this fail if the name was taken after AsideName tested it, so an earlier side
    // file is not overwritten. Mode 0600 applies even when the hive itself is readable by others.
    int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The values must reach the disk before the hive is rewritten without them.
    const bool ok = fd >= 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        QC_LOG_ERROR("Cannot keep the unreadable values of registry file %s in %s: %s",
                     m_path.c_str(), aside.c_str(), std::strerror(errno));
        ::unlink(aside.c_str());
        return false;
    }
    for (const SetAsideValue& v : values)
        QC_LOG_ERROR("Registry file %s: %s\\%s cannot be read (%s); moved to %s", m_path.c_str(),
                     v.keyPath.c_str(), v.name.c_str(), v.reason.c_str(), aside.c_str());
    return true;
}

// Rereads the file each time, so changes land on top of what other processes saved. It takes no
// lock itself; the caller must hold the one from AcquireLock, or two writers could each drop the
// other's changes.
LONG HiveFile::Apply(const std::vector<Change>& changes) {
    if (changes.empty())
        return ERROR_SUCCESS;
    HiveData data;
    std::string error;
    std::vector<SetAsideValue> unreadable;
    switch (ReadHive(m_path, data, error, &unreadable)) {
    case ReadResult::Ok:
    case ReadResult::Missing:
        // Values that cannot be read are kept in a side file before the hive is written without
        // them.
        if (!unreadable.empty() && !SetAside(unreadable))
            return ERROR_ACCESS_DENIED;
        break;
    case ReadResult::Failed:
        QC_LOG_ERROR("Cannot read registry file %s before writing: %s", m_path.c_str(),
                     error.c_str());
        return ERROR_ACCESS_DENIED;
    case ReadResult::Corrupt: {
        // Never overwrite a file we could not read: keep it aside for the user.
        const std::string aside = AsideName(m_path, ".corrupt-");
        // Once the file has been moved, data is still empty, and the changes below go into a new
        // hive.
        if (::rename(m_path.c_str(), aside.c_str()) != 0) {
            QC_LOG_ERROR("Cannot move the unreadable registry file %s aside", m_path.c_str());
            return ERROR_ACCESS_DENIED;
        }
        QC_LOG_ERROR("Registry file %s could not be parsed (%s); moved to %s", m_path.c_str(),
                     error.c_str(), aside.c_str());
        break;
    }
    }
    for (const auto& c : changes)
        ApplyChange(data, c);
    std::string text = SerializeHive(data);

    RemoveDeadWritersFiles(m_path);
    MaybeCrash(WriteStep::BeforeTempFile);
    qc::fsutil::CSaveFile save;
    if (const qc::fsutil::FileResult opened = save.Open(m_path); !opened) {
        QC_LOG_ERROR("Cannot create a temporary file beside %s: %s", m_path.c_str(),
                     opened.message.c_str());
        return ERROR_ACCESS_DENIED;
    }
    // A new hive is private to its user; an existing one keeps its permissions.
    bool ok = (save.Target().exists || ::fchmod(save.Fd(), m_user ? 0600 : 0644) == 0) &&
              WriteAll(save.Fd(), text);
    MaybeCrash(WriteStep::AfterTempFile);
    // Syncing before Commit matters: otherwise a power loss could leave the new name on disk
    // without its contents.
    ok = ok && ::fsync(save.Fd()) == 0;
    MaybeCrash(WriteStep::AfterFsync);
    const qc::fsutil::FileResult committed =
        ok ? save.Commit()
           : qc::fsutil::FileResult{qc::fsutil::FileRefusal::kCannotOpen, errno,
                                    m_path + ": " + std::strerror(errno)};
    if (!committed) {
        QC_LOG_ERROR("Cannot write registry file %s: %s", m_path.c_str(),
                     committed.message.c_str());
        return ERROR_ACCESS_DENIED;
    }
    MaybeCrash(WriteStep::AfterRename);
    return ERROR_SUCCESS;
}

} // namespace detail
} // namespace regstore
