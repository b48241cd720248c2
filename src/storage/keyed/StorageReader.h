#pragma once
// A storage opened for reading: opens the file (of either version), its sub-storages and streams.

#include "storage/keyed/Properties.h"
#include "storage/keyed/Storage.h"

class CStorageReader : public CStorage {
public:
    using CStorage::CStorage;

    // Read-only, or read/write when forWriting (for updating a section in place).
    static CStorageReader OpenFileStorage(const std::string& path, bool forWriting);
    // Read-only beside other programs reading the same file (the installed templates that every
    // running instance reads): no writer and no exclusive open meanwhile.
    static CStorageReader OpenSharedFileStorage(const std::string& path);
    // Sub-storages are always opened read-only.
    CStorageReader OpenStorage(const std::string& name);
    CStorageStream OpenStream(const std::string& name);
    // The section's record stream when there is one, else its property set.
    CPropertiesReader OpenProperties(const FMTID& fmtid) {
        return CPropertiesReader::OpenProperties(m_storage, fmtid);
    }
    // The section opened for updating in place (on a file storage opened for writing).
    CPropertiesWriter_T<random_write_t> OpenPropertiesForUpdate(const FMTID& fmtid) {
        return CPropertiesWriter_T<random_write_t>::OpenProperties(m_storage, fmtid);
    }
};
