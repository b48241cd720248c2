/*
 * Implements the registry calls over JSON hive files, through sessions that each hold an in-memory
 * copy of one hive. OpenImpl picks or makes a session and registers a handle for it; handles
 * opened below another may share its session, and with it the queued changes and the lock. Writes
 * change the session's copy and queue the same change, and Commit hands the queue to the hive file
 * on flush, close or destruction. Lookups and changes run under the session's mutex, and a handle
 * is checked against a global set before it is dereferenced.
 */
#include "platform/registry/Registry.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "platform/credentials/Credentials.h"
#include "platform/registry/Hive.h"
#include "platform/win/Text.h"
#include "platform/win/UserHome.h"

using namespace regstore::detail;

namespace registry_sessions {

// One view of a hive shared by a handle and the handles opened below it. A write session holds the
// hive's lock for its whole life and applies its changes on flush and close.
struct Session {
    explicit Session(HiveFile f) : file(std::move(f)) {}
    // Runs when the last handle on the session is gone. The changes go out before the lock is
    // released, so another writer cannot get in between; an error from this commit is not
    // reported.
    ~Session() {
        if (!locked)
            return;
        Commit();
        file.ReleaseLock();
    }
    // Empties the queue whether or not Apply succeeded, so a failed batch is reported once and not
    // tried again by a later flush or by the destructor.
    LONG Commit() {
        if (pending.empty())
            return ERROR_SUCCESS;
        LONG rc = file.Apply(pending);
        pending.clear();
        return rc;
    }
    // Updates the session's copy first, so later reads through the session see the change before
    // it reaches the file. The move into the queue comes last because ApplyChange still needs the
    // change.
    void Record(struct Change c) {
        ApplyChange(data, c);
        pending.push_back(std::move(c));
    }
    // Gives a pointer into data, or null. Use it under the mutex and not after the next Record,
    // which may remove the key.
    const Key* FindKey(const std::string& path) const {
        auto it = data.keys.find(Fold(path));
        return it == data.keys.end() ? nullptr : &it->second;
    }
    std::string Folder() const { return file.Path().substr(0, file.Path().rfind('/')); }

    std::recursive_mutex mutex;
    HiveFile file;
    bool locked = false; // a write session
    HiveData data;
    std::vector<struct Change> pending;
};

} // namespace registry_sessions
using namespace registry_sessions;

struct HKEY__ {
    std::shared_ptr<Session> session;
    std::string path; // as stored, "" for the root
    REGSAM access = 0;
};

namespace {

std::mutex g_handlesMutex;
// Handles opened and not yet closed. Membership tells a real handle from a predefined root or a
// stray pointer.
std::unordered_set<HKEY> g_handles;

// One of these bits is enough to make an open take the write lock. KEY_READ (0x20019) has none of
// them, KEY_WRITE (0x20006) has two and KEY_ALL_ACCESS (0xF003F) has all three.
bool WantsWrite(REGSAM access) {
    return (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | 0x10000)) != 0;
}

bool IsLive(HKEY key) {
    std::lock_guard<std::mutex> guard(g_handlesMutex);
    return g_handles.count(key) != 0;
}

std::optional<HiveFile> HiveOf(HKEY root) {
    std::string path = regstore::HivePath(root);
    if (path.empty())
        return std::nullopt;
    return HiveFile(path, root == HKEY_CURRENT_USER);
}

std::shared_ptr<Session> NewSession(HiveFile file, bool write, LONG* rc) {
    auto s = std::make_shared<Session>(std::move(file));
    *rc = ERROR_SUCCESS;
    if (write) {
        *rc = s->file.AcquireLock();
        if (*rc != ERROR_SUCCESS)
            return nullptr;
        // Set only after AcquireLock succeeded, so the destructor does not release a lock that was
        // not taken.
        s->locked = true;
    }
    // Loaded after the lock is taken, so no other lock holder can change the file between this
    // read and the commit.
    s->data = s->file.Load();
    return s;
}

HKEY NewHandle(std::shared_ptr<Session> session, std::string path, REGSAM access) {
    auto* h = new HKEY__{std::move(session), std::move(path), access};
    std::lock_guard<std::mutex> guard(g_handlesMutex);
    g_handles.insert(h);
    return h;
}

// How many keys creating the path adds (the key and its missing parents).
std::size_t MissingKeys(const Session& session, const std::string& path) {
    // Walks the prefixes of a non-empty path. For A\B\C with only A present it looks up A, then
    // A\B, then the whole path with end at npos, and gives 2.
    std::size_t missing = 0;
    for (std::size_t end = 0; end != std::string::npos;) {
        end = path.find('\\', end + 1);
        if (!session.FindKey(path.substr(0, end)))
            ++missing;
    }
    return missing;
}

LONG OpenImpl(HKEY parent, const char* subKey, REGSAM access, bool create, HKEY* result,
              DWORD* disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string sub = subKey ? subKey : "";
    bool write = WantsWrite(access);
    std::shared_ptr<Session> session;
    std::string base;
    LONG rc = ERROR_SUCCESS;
    if (IsLive(parent)) {
        base = parent->path;
        if (!write || parent->session->locked) {
            session = parent->session;
        } else {
            // A read-only parent has no lock to share, so the child gets its own session with a
            // freshly loaded copy, which may be newer than the parent's. If this gives null, the
            // check below does not dereference it, because write is tested first.
            session = NewSession(parent->session->file, true, &rc);
        }
        // Creating below a read-only view: only an existing key may be opened without write access.
        if (create && !write && !session->locked) {
            std::lock_guard<std::recursive_mutex> guard(session->mutex);
            if (!session->FindKey(JoinPath(base, sub)) && !JoinPath(base, sub).empty()) {
                // The parent handle still owns the old session, so replacing this pointer does not
                // destroy the mutex the guard holds.
                session = NewSession(parent->session->file, true, &rc);
            }
        }
    } else {
        auto hive = HiveOf(parent);
        if (!hive) {
            if (parent == HKEY_CLASSES_ROOT || parent == HKEY_USERS)
                return ERROR_FILE_NOT_FOUND;
            return ERROR_INVALID_HANDLE;
        }
        if (create && !write) {
            // Opening an existing key needs no lock even through RegCreateKeyEx.
            session = NewSession(*hive, false, &rc);
            if (!session->FindKey(JoinPath("", sub)) && !JoinPath("", sub).empty()) {
                // The hive is loaded again under the lock and the key is looked up once more
                // below: if another process made it meanwhile, it is opened and not created.
                session = NewSession(*hive, true, &rc);
            }
        } else {
            session = NewSession(*hive, write, &rc);
        }
    }
    if (!session)
        return rc;
    std::lock_guard<std::recursive_mutex> guard(session->mutex);
    std::string full = JoinPath(base, sub);
    if (disposition)
        *disposition = REG_OPENED_EXISTING_KEY;
    if (!full.empty() && !session->FindKey(full)) {
        if (!create)
            return ERROR_FILE_NOT_FOUND;
        if (!KeyPathAllowed(full))
            return ERROR_INVALID_PARAMETER; // deeper or longer than a hive holds
        // Missing parents count too: with 9,999 keys stored, a path that adds one key fits and a
        // path that adds two is refused.
        if (session->data.keys.size() + MissingKeys(*session, full) > regstore::kMaxHiveKeys)
            return ERROR_NOT_ENOUGH_MEMORY; // more keys than a hive holds
        session->Record({Change::CreateKey, full, {}});
        if (disposition)
            *disposition = REG_CREATED_NEW_KEY;
    }
    // Looked up after Record so that a new key is found too; the handle takes the path in its
    // stored case, not as the caller typed it.
    std::string path = full.empty() ? std::string() : session->FindKey(full)->path;
    *result = NewHandle(session, path, access);
    return ERROR_SUCCESS;
}

// The handle for a value operation: a live handle, or nothing (predefined roots hold no values).
LONG Use(HKEY key, REGSAM need) {
    if (!IsLive(key)) {
        // To enumerate a root's top-level keys, open it with an empty sub-key first; the root
        // constant itself ends here.
        if (HiveOf(key) || key == HKEY_CLASSES_ROOT || key == HKEY_USERS)
            return ERROR_FILE_NOT_FOUND;
        return ERROR_INVALID_HANDLE;
    }
    if ((key->access & need) != need)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

std::string Name(const char* valueName) {
    return valueName ? valueName : "";
}

// The pointers lead into the session's copy, so the caller holds the mutex and is done with them
// before the next Record. The key may be missing when another handle on the session has deleted
// it.
LONG FindValue(HKEY key, const char* valueName, const Key** k, const Value** v) {
    *k = key->session->FindKey(key->path);
    if (!*k)
        return ERROR_FILE_NOT_FOUND;
    auto it = (*k)->values.find(Fold(Name(valueName)));
    if (it == (*k)->values.end())
        return ERROR_FILE_NOT_FOUND;
    *v = &it->second;
    return ERROR_SUCCESS;
}

// The value's type and its plain data (REG_SZ as UTF-8), protected values unsealed.
LONG ReadValue(HKEY key, const char* valueName, DWORD* type, std::string* plain) {
    if (LONG rc = Use(key, KEY_QUERY_VALUE); rc != ERROR_SUCCESS)
        return rc;
    Session& s = *key->session;
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    const Key* k = nullptr;
    const Value* v = nullptr;
    if (LONG rc = FindValue(key, valueName, &k, &v); rc != ERROR_SUCCESS)
        return rc;
    auto data = UnsealValue(s.Folder(), k->path, *v);
    if (!data)
        return ERROR_ACCESS_DENIED;
    *type = v->type;
    *plain = std::move(*data);
    return ERROR_SUCCESS;
}

// A handle with KEY_SET_VALUE has a locked session, since WantsWrite counts that bit, so what is
// recorded here can be committed.
LONG SetImpl(HKEY key, Value value) {
    if (LONG rc = Use(key, KEY_SET_VALUE); rc != ERROR_SUCCESS)
        return rc;
    Session& s = *key->session;
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    if (key->path.empty() || !s.FindKey(key->path))
        return ERROR_FILE_NOT_FOUND;
    if (regstore::IsProtectedValueName(value.name)) {
        // Secrets live only with the user, never in clear.
        if (!s.file.IsUserHive())
            return ERROR_ACCESS_DENIED;
        // With the Secret Service the secret is stored at once and the returned data is empty, so
        // the hive keeps only name, type and protection. With the encrypted form the hive keeps
        // the sealed bytes.
        auto sealed = SealValue(s.Folder(), key->path, value);
        if (!sealed)
            return ERROR_ACCESS_DENIED;
        value.protection = sealed->protection;
        value.data = std::move(sealed->data);
    }
    s.Record({Change::SetValue, key->path, std::move(value)});
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyEx(HKEY parent, const char* subKey, DWORD, REGSAM access, HKEY* result) {
    return OpenImpl(parent, subKey, access, false, result, nullptr);
}

LONG RegCreateKeyEx(HKEY parent, const char* subKey, DWORD, REGSAM access, HKEY* result,
                    DWORD* disposition) {
    return OpenImpl(parent, subKey, access, true, result, disposition);
}

LONG RegCloseKey(HKEY key) {
    {
        std::lock_guard<std::mutex> guard(g_handlesMutex);
        // Taking the handle out of the set first makes a second close fail with
        // ERROR_INVALID_HANDLE instead of touching freed memory.
        if (!g_handles.erase(key))
            return HiveOf(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    }
    LONG rc = ERROR_SUCCESS;
    // Committed here because the destructor could not report an error. The queue belongs to the
    // session, so changes recorded through other handles on it go out as well. A key created
    // without write access is committed at the latest when the session is destroyed.
    if (WantsWrite(key->access)) {
        std::lock_guard<std::recursive_mutex> guard(key->session->mutex);
        rc = key->session->Commit();
    }
    // The guard above is already gone, which matters because this may destroy the session and its
    // mutex.
    delete key;
    return rc;
}

LONG RegFlushKey(HKEY key) {
    if (!IsLive(key))
        return HiveOf(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    std::lock_guard<std::recursive_mutex> guard(key->session->mutex);
    return key->session->Commit();
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data,
                     DWORD* dataSize) {
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    DWORD valueType = REG_NONE;
    std::string bytes;
    if (LONG rc = ReadValue(key, valueName, &valueType, &bytes); rc != ERROR_SUCCESS)
        return rc;
    if (valueType == REG_SZ) {
        // The byte form of a text is UTF-16LE with its terminator, as Windows gives it.
        bytes = qc::text::Utf8ToUtf16LeBytes(bytes);
        bytes.append(2, '\0');
    }
    if (type)
        *type = valueType;
    if (!dataSize)
        return ERROR_SUCCESS;
    DWORD need = DWORD(bytes.size());
    if (data && *dataSize < need) {
        *dataSize = need;
        return ERROR_MORE_DATA;
    }
    if (data && need)
        std::memcpy(data, bytes.data(), need);
    *dataSize = need;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data,
                   DWORD dataSize) {
    if (!data && dataSize)
        return ERROR_INVALID_PARAMETER;
    Value v;
    v.name = Name(valueName);
    v.type = type;
    std::string bytes(reinterpret_cast<const char*>(data), data ? dataSize : 0);
    switch (type) {
    case REG_SZ: {
        std::u16string units;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // Low byte first: 0xF6 0x00 gives 0x00F6. An odd last byte is left out by the loop's
            // condition.
            char16_t u = char16_t(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
            if (u == 0)
                break;
            units += u;
        }
        v.data = qc::text::Utf16ToUtf8(units);
        break;
    }
    case REG_DWORD:
        if (dataSize != 4)
            return ERROR_INVALID_PARAMETER;
        v.data = bytes;
        break;
    case REG_QWORD:
        if (dataSize != 8)
            return ERROR_INVALID_PARAMETER;
        v.data = bytes;
        break;
    case REG_BINARY:
        v.data = bytes;
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    return SetImpl(key, std::move(v));
}

LONG RegQueryString(HKEY key, const char* valueName, std::string* text) {
    DWORD type = REG_NONE;
    std::string plain;
    if (LONG rc = ReadValue(key, valueName, &type, &plain); rc != ERROR_SUCCESS)
        return rc;
    if (type != REG_SZ)
        return ERROR_INVALID_DATA;
    if (text)
        *text = std::move(plain);
    return ERROR_SUCCESS;
}

LONG RegSetString(HKEY key, const char* valueName, std::string_view text) {
    Value v;
    v.name = Name(valueName);
    v.type = REG_SZ;
    // A stored text ends at its first zero, as a REG_SZ written through the byte form does.
    v.data = std::string(text.substr(0, text.find('\0')));
    return SetImpl(key, std::move(v));
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
    if (LONG rc = Use(key, KEY_SET_VALUE); rc != ERROR_SUCCESS)
        return rc;
    Session& s = *key->session;
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    const Key* k = nullptr;
    const Value* v = nullptr;
    if (LONG rc = FindValue(key, valueName, &k, &v); rc != ERROR_SUCCESS)
        return rc;
    // Done before Record, because v points into the copy that Record changes; the name is copied
    // for the same reason.
    ForgetSealedValue(k->path, *v);
    Value gone;
    gone.name = v->name;
    s.Record({Change::DeleteValue, k->path, std::move(gone)});
    return ERROR_SUCCESS;
}

LONG RegDeleteKey(HKEY parent, const char* subKey) {
    if (!subKey || JoinPath("", subKey).empty())
        return ERROR_INVALID_PARAMETER;
    HKEY key = nullptr;
    // Opening with write access holds the lock from the sub-key check to the commit, so no other
    // process can add a sub-key in between.
    if (LONG rc = RegOpenKeyEx(parent, subKey, 0, KEY_ALL_ACCESS, &key); rc != ERROR_SUCCESS)
        return rc;
    LONG rc = ERROR_SUCCESS;
    {
        Session& s = *key->session;
        std::lock_guard<std::recursive_mutex> guard(s.mutex);
        // The trailing backslash keeps a sibling such as AB from counting as a sub-key of A.
        std::string prefix = Fold(key->path) + "\\";
        for (const auto& [folded, k] : s.data.keys) {
            if (folded.compare(0, prefix.size(), prefix) == 0) {
                rc = ERROR_ACCESS_DENIED;
                break;
            }
        }
        if (rc == ERROR_SUCCESS) {
            // Secrets kept by the Secret Service are not part of the hive, so deleting the key
            // alone would leave them behind.
            for (const auto& [vf, v] : s.FindKey(key->path)->values)
                ForgetSealedValue(key->path, v);
            s.Record({Change::DeleteKey, key->path, {}});
        }
    }
    LONG closeRc = RegCloseKey(key);
    return rc != ERROR_SUCCESS ? rc : closeRc;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength) {
    if (!nameLength)
        return ERROR_INVALID_PARAMETER;
    if (LONG rc = Use(key, KEY_ENUMERATE_SUB_KEYS); rc != ERROR_SUCCESS)
        return rc;
    Session& s = *key->session;
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    std::string prefix = key->path.empty() ? std::string() : Fold(key->path) + "\\";
    DWORD n = 0;
    for (const auto& [folded, k] : s.data.keys) {
        // The index counts direct sub-keys only: below Software, Software\A counts and
        // Software\A\One does not. Each call scans from the start, so a change between calls can
        // shift the indexes.
        if (folded.compare(0, prefix.size(), prefix) != 0 || folded.size() == prefix.size())
            continue;
        if (folded.find('\\', prefix.size()) != std::string::npos)
            continue;
        if (n++ != index)
            continue;
        std::string leaf =
            k.path.substr(k.path.rfind('\\') == std::string::npos ? 0 : k.path.rfind('\\') + 1);
        // The buffer must also hold the terminator, while the reported length leaves it out: One
        // needs 4 bytes and reports 3.
        if (!name || *nameLength < leaf.size() + 1) {
            *nameLength = DWORD(leaf.size());
            return ERROR_MORE_DATA;
        }
        std::memcpy(name, leaf.c_str(), leaf.size() + 1);
        *nameLength = DWORD(leaf.size());
        return ERROR_SUCCESS;
    }
    return ERROR_NO_MORE_ITEMS;
}

namespace regstore {

std::string HivePath(HKEY root) {
    if (root == HKEY_CURRENT_USER)
        return qc::credentials::UserConfigFolder() + "/registry-user.json";
    if (root == HKEY_LOCAL_MACHINE) {
        std::string base = "/etc/xdg";
        if (const char* dirs = std::getenv("XDG_CONFIG_DIRS"); dirs && *dirs) {
            // Relative entries are not allowed by the base-directory rules and are skipped.
            std::string_view list(dirs);
            while (!list.empty()) {
                auto colon = list.find(':');
                std::string_view entry = list.substr(0, colon);
                if (!entry.empty() && entry[0] == '/') {
                    base = std::string(entry);
                    break;
                }
                if (colon == std::string_view::npos)
                    break;
                list.remove_prefix(colon + 1);
            }
        }
        // Turns /etc/xdg/ into /etc/xdg before the rest is appended.
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        return base + "/Tolvane/Quillcut/registry-machine.json";
    }
    return {};
}

} // namespace regstore
