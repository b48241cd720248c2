#pragma once
// A storage opened for writing: creates the file, its sub-storages and streams. The record-streams
// flag chooses the encoding of the properties sections created in it and in every sub-storage
// created from it.

#include "storage/keyed/Properties.h"
#include "storage/keyed/Storage.h"

class CStorageWriter : public CStorage {
public:
    CStorageWriter() = default;
    CStorageWriter(cfb::IStoragePtr storage, HRESULT result, bool recordStreams)
        : CStorage(std::move(storage), result), m_recordStreams(recordStreams) {}

    // Creates (or replaces) the compound file: large sectors give a version-4 file with 4096-byte
    // sectors, otherwise version 3 with 512-byte sectors.
    static CStorageWriter CreateFileStorage(const std::string& path, bool largeSectors,
                                            bool recordStreams);
    // Fails (0x80030050) when an element of that name exists; the child inherits the record-streams
    // flag.
    CStorageWriter CreateStorage(const std::string& name);
    CStorageStream CreateStream(const std::string& name);
    // A new properties section, as a record stream or a property set by the record-streams flag.
    CPropertiesWriter_T<secuence_write_t> CreateProperties(const FMTID& fmtid) {
        return CPropertiesWriter_T<secuence_write_t>::CreateProperties(m_storage, fmtid,
                                                                       m_recordStreams);
    }

    bool GetRecordStreams() const { return m_recordStreams; }

private:
    bool m_recordStreams = false;
};
