#pragma once
// A storage opened for reading: opens the file (of either version), its sub-storages and streams.

#include "storage/keyed/Storage.h"

class CStorageReader : public CStorage {
public:
    using CStorage::CStorage;

    // Read-only, or read/write when forWriting (for updating a section in place).
    static CStorageReader OpenFileStorage(const std::string& path, bool forWriting);
    // Sub-storages are always opened read-only.
    CStorageReader OpenStorage(const std::string& name);
    CStorageStream OpenStream(const std::string& name);
};
