#pragma once
// Compound files (the structured-storage file format, major versions 3 and 4) in direct mode: a
// tree of named storages and streams inside one file. Storages and streams are reached through
// IStorage and IStream; every operation returns the structured-storage result codes (STG_E_*).
//
// Saving never destroys the previous file: a writable file is worked on as a temporary copy in the
// same folder, which replaces the file (fsync of file and folder, then rename) when the last
// reference to it is released. Share-exclusive opens hold flock(LOCK_EX|LOCK_NB) on the file until
// then; read-only "deny write" opens hold flock(LOCK_SH|LOCK_NB), so that any number of them read
// the file at once (no writer and no exclusive open meanwhile).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/BoundedFile.h"
#include "platform/win/Stream.h"
#include "platform/win/WinTypes.h"

namespace cfb {

// Access and sharing modes (bit values of the structured-storage STGM flags).
constexpr DWORD STGM_READ = 0x0;
constexpr DWORD STGM_WRITE = 0x1;
constexpr DWORD STGM_READWRITE = 0x2;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x40;
constexpr DWORD STGM_SHARE_DENY_READ = 0x30;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x20;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
constexpr DWORD STGM_DIRECT = 0x0;
constexpr DWORD STGM_TRANSACTED = 0x10000;
constexpr DWORD STGM_FAILIFTHERE = 0x0;
constexpr DWORD STGM_CREATE = 0x1000;

// Storage formats.
constexpr DWORD STGFMT_STORAGE = 0;
constexpr DWORD STGFMT_DOCFILE = 5;

constexpr DWORD STGC_DEFAULT = 0;

struct STGOPTIONS {
    WORD usVersion = 2;
    WORD reserved = 0;
    ULONG ulSectorSize = 512;
    const char* pwcsTemplateFile = nullptr;
};

class IStorage;
using IStoragePtr = std::shared_ptr<IStorage>;

class IStorage {
public:
    virtual ~IStorage() = default;
    // Names are UTF-8; at most 31 UTF-16 units, none of "/", "\", ":" or "!". Look-ups ignore case.
    virtual HRESULT CreateStream(std::string_view name, DWORD mode, IStreamPtr* stream) = 0;
    virtual HRESULT OpenStream(std::string_view name, DWORD mode, IStreamPtr* stream) = 0;
    virtual HRESULT CreateStorage(std::string_view name, DWORD mode, IStoragePtr* storage) = 0;
    virtual HRESULT OpenStorage(std::string_view name, DWORD mode, IStoragePtr* storage) = 0;
    // Removes a stream or (with everything below it) a storage.
    virtual HRESULT DestroyElement(std::string_view name) = 0;
    // Writes the file's tables and flushes it to disk (root); a no-op S_OK for sub-storages and
    // read-only files.
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD statFlag) = 0;
    // The elements directly inside this storage, in directory order.
    virtual HRESULT EnumElements(std::vector<STATSTG>* elements) = 0;
    virtual HRESULT SetClass(const CLSID& clsid) = 0;
};

// Creates a compound file. format STGFMT_DOCFILE with options->ulSectorSize 4096 makes a version-4
// file (4096-byte sectors); anything else a version-3 file (512-byte sectors). Without STGM_CREATE
// an existing file gives STG_E_FILEALREADYEXISTS.
HRESULT StgCreateStorageEx(const std::string& path, DWORD mode, DWORD format,
                           const STGOPTIONS* options, IStoragePtr* storage);
// Largest compound file opened. Only regular files are opened; anything else, or a larger file,
// gives STG_E_ACCESSDENIED and a log line that says why.
constexpr qc::fsutil::FileCap kCompoundFileCap{std::uint64_t(64) << 30, "compound file"};

// Opens a compound file of either version.
HRESULT StgOpenStorageEx(const std::string& path, DWORD mode, DWORD format,
                         const STGOPTIONS* options, IStoragePtr* storage);

// Name rules shared by the engine and its tests.
// Orders two names the way sibling trees are ordered: shorter first, then by upper-cased UTF-16
// units.
int CompareElementNames(std::u16string_view a, std::u16string_view b);
// S_OK, or STG_E_INVALIDNAME for an empty name, one over 31 units or one holding "/", "\", ":" or
// "!".
HRESULT ValidateElementName(std::u16string_view name);

} // namespace cfb
