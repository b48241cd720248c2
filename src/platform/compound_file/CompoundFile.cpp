/*
 * Implements IStorage and IStream as thin handles over one shared CEngine, which does the work on
 * the file. A handle holds the engine, the id of its element and the mode it was opened with, and
 * checks that mode before it passes a change on. StgCreateStorageEx and StgOpenStorageEx obtain
 * the engine and hand out the root storage, from which child handles are made by name. An element
 * is marked open before its handle is built and marked closed by the handle's destructor, and the
 * shared_ptr keeps the engine alive until the last handle is gone.
 */
#include "platform/compound_file/CompoundFile.h"

#include <limits>

#include "platform/compound_file/Engine.h"
#include "platform/win/Text.h"

namespace cfb {
namespace {

// Access is a two-bit value, not a set of flags: STGM_READ is 0 and cannot be tested as a bit, and
// the value 3 counts as not writable. For example 0x1012 (create, exclusive, read-write) masks to
// 2, so it is writable.
bool CanWrite(DWORD mode) {
    return (mode & 3) == STGM_WRITE || (mode & 3) == STGM_READWRITE;
}

FILETIME ToFileTime(std::uint64_t v) {
    return FileTimeFromUInt64(v);
}

// Everything that is not a stream, the root included, is reported as a storage of size 0. With
// STATFLAG_NONAME the name stays empty, which spares the conversion to UTF-8.
void FillStat(const CEngine& engine, std::uint32_t id, DWORD mode, STATSTG* stat, DWORD flag) {
    const DirEntry& e = engine.Entry(id);
    *stat = STATSTG{};
    if (flag != STATFLAG_NONAME)
        stat->name = qc::text::Utf16ToUtf8(e.name);
    stat->type = e.type == kTypeStream ? STGTY_STREAM : STGTY_STORAGE;
    stat->cbSize = e.type == kTypeStream ? e.size : 0;
    stat->ctime = ToFileTime(e.ctime);
    stat->mtime = ToFileTime(e.mtime);
    stat->grfMode = mode;
    stat->clsid = e.clsid;
    stat->grfStateBits = e.stateBits;
}

// The position belongs to the handle, while size and contents are looked up in the engine by id at
// each call.
class CStreamImpl final : public IStream {
public:
    CStreamImpl(std::shared_ptr<CEngine> engine, std::uint32_t id, DWORD mode)
        : m_engine(std::move(engine)), m_id(id), m_mode(mode) {}
    ~CStreamImpl() override { m_engine->MarkClosed(m_id); }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead)
            *pcbRead = 0;
        // A null buffer is accepted as long as no bytes are asked for.
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        std::size_t got = 0;
        HRESULT hr = m_engine->ReadAt(m_id, m_position, pv, cb, &got);
        // The position moves by what was delivered even when hr is a failure, so it agrees with
        // the count given to the caller.
        m_position += got;
        if (pcbRead)
            *pcbRead = ULONG(got);
        return hr;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten)
            *pcbWritten = 0;
        if (!CanWrite(m_mode))
            return STG_E_ACCESSDENIED;
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        // Unlike Read, a failed write leaves the position where it was and reports 0 bytes.
        HRESULT hr = m_engine->WriteAt(m_id, m_position, pv, cb);
        if (FAILED(hr))
            return hr;
        m_position += cb;
        if (pcbWritten)
            *pcbWritten = cb;
        return S_OK;
    }
    // Moving beyond the end of the stream is allowed and does not change its size. A refused move
    // leaves the position and *newPosition untouched.
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
        std::int64_t base;
        switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = std::int64_t(m_position);
            break;
        case STREAM_SEEK_END:
            base = std::int64_t(m_engine->Entry(m_id).size);
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        // The upper limit is compared by subtraction because base + move itself could overflow a
        // signed integer. With base 10, a move of -11 is refused and -10 leads to 0.
        if ((move < 0 && base + move < 0) ||
            (move > 0 && base > std::numeric_limits<std::int64_t>::max() - move))
            return STG_E_INVALIDFUNCTION;
        m_position = std::uint64_t(base + move);
        if (newPosition)
            *newPosition = m_position;
        return S_OK;
    }
    // The handle's position is not adjusted, so after shrinking it can lie beyond the new end.
    HRESULT SetSize(ULONGLONG newSize) override {
        if (!CanWrite(m_mode))
            return STG_E_ACCESSDENIED;
        return m_engine->SetSize(m_id, newSize);
    }
    HRESULT Stat(STATSTG* stat, DWORD statFlag) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        FillStat(*m_engine, m_id, m_mode, stat, statFlag);
        return S_OK;
    }
    HRESULT Commit(DWORD) override {
        return S_OK;
    } // direct mode: every write is already in the file

private:
    std::shared_ptr<CEngine> m_engine;
    std::uint32_t m_id;
    DWORD m_mode;
    std::uint64_t m_position = 0;
};

class CStorageImpl final : public IStorage {
public:
    CStorageImpl(std::shared_ptr<CEngine> engine, std::uint32_t id, DWORD mode)
        : m_engine(std::move(engine)), m_id(id), m_mode(mode) {}
    ~CStorageImpl() override { m_engine->MarkClosed(m_id); }

    HRESULT CreateStream(std::string_view name, DWORD mode, IStreamPtr* stream) override {
        return Element<CStreamImpl>(true, name, mode, kTypeStream, stream);
    }
    HRESULT OpenStream(std::string_view name, DWORD mode, IStreamPtr* stream) override {
        return Element<CStreamImpl>(false, name, mode, kTypeStream, stream);
    }
    HRESULT CreateStorage(std::string_view name, DWORD mode, IStoragePtr* storage) override {
        return Element<CStorageImpl>(true, name, mode, kTypeStorage, storage);
    }
    HRESULT OpenStorage(std::string_view name, DWORD mode, IStoragePtr* storage) override {
        return Element<CStorageImpl>(false, name, mode, kTypeStorage, storage);
    }
    HRESULT DestroyElement(std::string_view name) override {
        if (!CanWrite(m_mode))
            return STG_E_ACCESSDENIED;
        std::uint32_t id;
        HRESULT hr = m_engine->Find(m_id, qc::text::Utf8ToUtf16(name), &id);
        return FAILED(hr) ? hr : m_engine->Remove(id);
    }
    // Only the root reaches the engine, since the tables belong to the whole file and not to one
    // sub-storage.
    HRESULT Commit(DWORD) override { return m_id == kRootId ? m_engine->Flush() : S_OK; }
    HRESULT Stat(STATSTG* stat, DWORD statFlag) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        FillStat(*m_engine, m_id, m_mode, stat, statFlag);
        // The root is reported under the file's path instead of the name in its directory entry.
        if (m_id == kRootId && statFlag != STATFLAG_NONAME)
            stat->name = m_engine->Path();
        return S_OK;
    }
    HRESULT EnumElements(std::vector<STATSTG>* elements) override {
        elements->clear();
        // The children are only described, not opened, so no MarkOpen is needed and their mode is
        // given as 0.
        for (std::uint32_t child : m_engine->Entry(m_id).children) {
            elements->emplace_back();
            FillStat(*m_engine, child, 0, &elements->back(), STATFLAG_DEFAULT);
        }
        return S_OK;
    }
    HRESULT SetClass(const CLSID& clsid) override {
        if (!CanWrite(m_mode))
            return STG_E_ACCESSDENIED;
        return m_engine->SetClass(m_id, clsid);
    }

private:
    // Creates or opens a child element and hands it out as a stream or storage.
    template <class Impl, class Ptr>
    HRESULT Element(bool create, std::string_view name, DWORD mode, std::uint8_t type, Ptr* out) {
        std::uint32_t id;
        const HRESULT hr =
            create ? CreateElement(name, mode, type, &id) : OpenElement(name, mode, type, &id);
        // A handle must not be built after a failure: its destructor would call MarkClosed for an
        // element that was never marked open. *out keeps its old value in that case.
        if (FAILED(hr))
            return hr;
        *out = std::make_shared<Impl>(m_engine, id, mode);
        return S_OK;
    }
    HRESULT CreateElement(std::string_view name, DWORD mode, std::uint8_t type, std::uint32_t* id) {
        // Both modes must allow writing: the parent's because its directory changes, and the new
        // element's own.
        if (!CanWrite(m_mode) || !CanWrite(mode))
            return STG_E_ACCESSDENIED;
        std::u16string name16 = qc::text::Utf8ToUtf16(name);
        HRESULT hr = ValidateElementName(name16);
        if (FAILED(hr))
            return hr;
        std::uint32_t existing;
        // With STGM_CREATE the old element is removed first, whatever its type, so a new stream
        // can take the place of a storage and all it holds.
        if (SUCCEEDED(m_engine->Find(m_id, name16, &existing))) {
            if (!(mode & STGM_CREATE))
                return STG_E_FILEALREADYEXISTS;
            hr = m_engine->Remove(existing);
            if (FAILED(hr))
                return hr;
        }
        hr = m_engine->Add(m_id, name16, type, id);
        if (FAILED(hr))
            return hr;
        return m_engine->MarkOpen(*id);
    }
    HRESULT OpenElement(std::string_view name, DWORD mode, std::uint8_t type, std::uint32_t* id) {
        // A child may have less access than its parent but not more: a read-write storage can open
        // a read-only stream, not the reverse.
        if (CanWrite(mode) && !CanWrite(m_mode))
            return STG_E_ACCESSDENIED;
        std::u16string name16 = qc::text::Utf8ToUtf16(name);
        HRESULT hr = ValidateElementName(name16);
        if (FAILED(hr))
            return hr;
        hr = m_engine->Find(m_id, name16, id);
        if (FAILED(hr))
            return hr;
        // An element of the other type is reported as missing, so a storage's name passed to
        // OpenStream gives STG_E_FILENOTFOUND.
        if (m_engine->Entry(*id).type != type)
            return STG_E_FILENOTFOUND;
        if (type == kTypeStream) {
            // Checked before MarkOpen, so that a refused stream leaves no open mark behind.
            hr = m_engine->CheckStream(*id);
            if (FAILED(hr))
                return hr;
        }
        return m_engine->MarkOpen(*id);
    }

    std::shared_ptr<CEngine> m_engine;
    std::uint32_t m_id;
    DWORD m_mode;
};

HRESULT HandOutRoot(std::shared_ptr<CEngine> engine, DWORD mode, IStoragePtr* storage) {
    // Balances the MarkClosed in the root handle's destructor, and has to come before the engine
    // pointer is moved away.
    engine->MarkOpen(kRootId);
    *storage = std::make_shared<CStorageImpl>(std::move(engine), kRootId, mode);
    return S_OK;
}

} // namespace

HRESULT StgCreateStorageEx(const std::string& path, DWORD mode, DWORD format,
                           const STGOPTIONS* options, IStoragePtr* storage) {
    if (!storage)
        return STG_E_INVALIDPOINTER;
    // Drops a storage the caller still holds before the path is touched. If that was the last
    // reference to the same file, its replacement and lock are finished with first.
    storage->reset();
    if (!CanWrite(mode))
        return STG_E_INVALIDFLAG;
    if (mode & STGM_TRANSACTED)
        return STG_E_INVALIDFLAG; // only direct mode is offered
    bool large = false;
    // Without options the format is not looked at and the file gets 512-byte sectors. With
    // options, only STGFMT_DOCFILE and the two listed sector sizes pass.
    if (options) {
        if (format != STGFMT_DOCFILE)
            return STG_E_INVALIDPARAMETER;
        if (options->ulSectorSize != 512 && options->ulSectorSize != 4096)
            return STG_E_INVALIDPARAMETER;
        large = options->ulSectorSize == 4096;
    }
    std::shared_ptr<CEngine> engine;
    // The second argument is true when STGM_CREATE is absent, which makes an existing file an
    // error instead of something to replace.
    HRESULT hr = CEngine::Create(path, !(mode & STGM_CREATE), large, &engine);
    return FAILED(hr) ? hr : HandOutRoot(std::move(engine), mode, storage);
}

HRESULT StgOpenStorageEx(const std::string& path, DWORD mode, DWORD /*format*/,
                         const STGOPTIONS* /*options*/, IStoragePtr* storage) {
    if (!storage)
        return STG_E_INVALIDPOINTER;
    storage->reset();
    if (mode & STGM_TRANSACTED)
        return STG_E_INVALIDFLAG;
    std::shared_ptr<CEngine> engine;
    // Read-only with "deny write": beside other such readers.
    const bool shareRead = !CanWrite(mode) && (mode & 0x70) == STGM_SHARE_DENY_WRITE;
    // The sharing mode is compared as a whole field under the mask 0x70, because
    // STGM_SHARE_DENY_READ (0x30) contains the deny-write bit too. Mode 0x20 shares the file with
    // other readers; 0x22 does not, as it also asks to write.
    HRESULT hr = CEngine::Open(path, CanWrite(mode), &engine, shareRead);
    return FAILED(hr) ? hr : HandOutRoot(std::move(engine), mode, storage);
}

} // namespace cfb
