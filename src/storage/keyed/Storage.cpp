/*
 * Creates and opens compound files, their sub-storages and their streams, and hands each back as a
 * value carrying the HRESULT of the call. A failing call yields an object with a null pointer, so
 * later work on that object stops at the null check with E_FAIL and adds no second log line. A
 * writer passes its record-streams flag on to the storages created from it. Changes are flushed by
 * Commit, and Close or destruction lets go of the storage.
 */
#include "storage/keyed/Storage.h"

#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

constexpr DWORD kCreateFileMode =
    cfb::STGM_CREATE | cfb::STGM_READWRITE | cfb::STGM_SHARE_EXCLUSIVE;        // 0x1012
// Without STGM_CREATE a name that is already there fails with 0x80030050 instead of being
// replaced. OpenFileStorage also uses this mode for updating, where adding the flag would ask for
// a new file.
constexpr DWORD kCreateMode = cfb::STGM_READWRITE | cfb::STGM_SHARE_EXCLUSIVE; // 0x12
// Sub-storages and streams are opened with this even below a root opened for writing, so what
// OpenStorage and OpenStream return stays read-only.
constexpr DWORD kReadMode = cfb::STGM_READ | cfb::STGM_SHARE_EXCLUSIVE;        // 0x10

} // namespace

// ---- CStorage
// -------------------------------------------------------------------------------------------------

bool CStorage::Commit() {
    // A storage that failed to open also gives true here, so a caller that must know its data was
    // written checks IsFailed as well.
    if (!m_storage)
        return true;
    HRESULT hr = m_storage->Commit(cfb::STGC_DEFAULT);
    if (FAILED(hr)) {
        QC_LOG_ERROR("Storage commit failed: 0x%.8X", unsigned(hr));
        return false;
    }
    return true;
}

void CStorage::Close() {
    // Drops this object's reference only; a copy of the CStorage holds its own and keeps the
    // storage open.
    m_storage.reset();
    m_result = E_FAIL;
}

// ---- CStorageWriter
// -------------------------------------------------------------------------------------------

CStorageWriter CStorageWriter::CreateFileStorage(const std::string& path, bool largeSectors,
                                                 bool recordStreams) {
    cfb::IStoragePtr storage;
    HRESULT hr;
    // A sector size can be given only through STGOPTIONS, which goes with STGFMT_DOCFILE;
    // STGFMT_STORAGE takes no options and gives the default 512-byte sectors.
    if (largeSectors) {
        cfb::STGOPTIONS options;
        options.usVersion = 2;
        options.reserved = 0;
        options.ulSectorSize = 4096;
        options.pwcsTemplateFile = nullptr;
        hr =
            cfb::StgCreateStorageEx(path, kCreateFileMode, cfb::STGFMT_DOCFILE, &options, &storage);
    } else {
        hr = cfb::StgCreateStorageEx(path, kCreateFileMode, cfb::STGFMT_STORAGE, nullptr, &storage);
    }
    // A file another save holds (the loser of two saves at once) is said in words.
    if (hr == STG_E_SHAREVIOLATION || hr == STG_E_LOCKVIOLATION)
        QC_LOG_ERROR("%s: cannot be written: another save holds the file (0x%.8X)", path.c_str(),
                     unsigned(hr));
    else if (FAILED(hr))
        QC_LOG_ERROR("StgCreateStorageEx: '%s', 0x%.8X", path.c_str(), unsigned(hr));
    return CStorageWriter(FAILED(hr) ? nullptr : storage, hr, recordStreams);
}

CStorageWriter CStorageWriter::CreateStorage(const std::string& name) {
    // The flag is passed on even with a failed result, so GetRecordStreams answers the same for a
    // failed child as for its parent.
    if (!m_storage)
        return CStorageWriter(nullptr, E_FAIL, m_recordStreams);
    cfb::IStoragePtr child;
    HRESULT hr = m_storage->CreateStorage(name, kCreateMode, &child);
    if (FAILED(hr))
        QC_LOG_ERROR("CreateStorage: '%s', 0x%.8X", name.c_str(), unsigned(hr));
    return CStorageWriter(FAILED(hr) ? nullptr : child, hr, m_recordStreams);
}

CStorageStream CStorageWriter::CreateStream(const std::string& name) {
    if (!m_storage)
        return CStorageStream(nullptr, E_FAIL);
    IStreamPtr stream;
    HRESULT hr = m_storage->CreateStream(name, kCreateMode, &stream);
    if (FAILED(hr))
        QC_LOG_ERROR("CreateStream: '%s', 0x%.8X", name.c_str(), unsigned(hr));
    return CStorageStream(FAILED(hr) ? nullptr : stream, hr);
}

// ---- CStorageReader
// -------------------------------------------------------------------------------------------

CStorageReader CStorageReader::OpenFileStorage(const std::string& path, bool forWriting) {
    cfb::IStoragePtr storage;
    const DWORD mode = forWriting ? kCreateMode : kReadMode;
    HRESULT hr = cfb::StgOpenStorageEx(path, mode, cfb::STGFMT_STORAGE, nullptr, &storage);
    if (FAILED(hr))
        QC_LOG_ERROR("StgOpenStorageEx: '%s', 0x%.8X", path.c_str(), unsigned(hr));
    return CStorageReader(FAILED(hr) ? nullptr : storage, hr);
}

CStorageReader CStorageReader::OpenSharedFileStorage(const std::string& path) {
    cfb::IStoragePtr storage;
    HRESULT hr = cfb::StgOpenStorageEx(path, cfb::STGM_READ | cfb::STGM_SHARE_DENY_WRITE,
                                       cfb::STGFMT_STORAGE, nullptr, &storage);
    if (FAILED(hr))
        QC_LOG_ERROR("StgOpenStorageEx: '%s', 0x%.8X", path.c_str(), unsigned(hr));
    return CStorageReader(FAILED(hr) ? nullptr : storage, hr);
}

CStorageReader CStorageReader::OpenStorage(const std::string& name) {
    if (!m_storage)
        return CStorageReader(nullptr, E_FAIL);
    cfb::IStoragePtr child;
    HRESULT hr = m_storage->OpenStorage(name, kReadMode, &child);
    // An empty name still returns its failure, but without a warning.
    if (FAILED(hr) && !name.empty())
        QC_LOG_WARNING("OpenStorage: '%s', 0x%.8X", name.c_str(), unsigned(hr));
    return CStorageReader(FAILED(hr) ? nullptr : child, hr);
}

CStorageStream CStorageReader::OpenStream(const std::string& name) {
    if (!m_storage)
        return CStorageStream(nullptr, E_FAIL);
    IStreamPtr stream;
    HRESULT hr = m_storage->OpenStream(name, kReadMode, &stream);
    if (FAILED(hr))
        QC_LOG_WARNING("OpenStream: '%s', 0x%.8X", name.c_str(), unsigned(hr));
    return CStorageStream(FAILED(hr) ? nullptr : stream, hr);
}
