#pragma once
// The read of a whole stored tree as the loaders do it, shared by the compound-file and
// storage-walk fuzz targets: the one storage walk, every stream read, sections read as records or
// as property sets through the keyed-storage readers.
#include <cstdint>
#include <string>
#include <vector>

#include "ScratchFile.h"

#include "platform/compound_file/PropertySet.h"
#include "storage/keyed/RecordStream.h"
#include "storage/keyed/StorageWalk.h"

namespace fuzz {

inline void ReadRecords(IStream* stream) {
    record_stream::Index index;
    record_stream::BuildIndex(stream, index);
    for (const auto& [name, offset] : index.offsets) {
        std::int64_t scalar = 0;
        (void)record_stream::ReadScalar(stream, index, name, &scalar, 8);
        std::u16string text;
        (void)record_stream::ReadString(stream, index, name, &text);
        std::vector<double> values;
        (void)record_stream::ReadVectorOf(stream, index, name, &values);
        std::int32_t fixed[4];
        (void)record_stream::ReadFixed(stream, index, name, fixed, sizeof fixed);
    }
}

// Every property of the sections a property-set stream named, through the section reader (the
// stream is closed by then: an element is open once at a time).
inline void ReadPropertySets(CStorageReader& storage, const std::vector<FMTID>& sections) {
    cfb::IPropertySetStoragePtr sets;
    for (const FMTID& fmtid : sections) {
        if (!sets && FAILED(cfb::GetPropertySetStorage(storage.GetStorage(), &sets)))
            return;
        cfb::IPropertyStoragePtr set;
        std::vector<cfb::IPropertyStorage::Entry> entries;
        if (FAILED(sets->Open(fmtid, 0x10, &set)) || FAILED(set->Enum(&entries)))
            continue;
        set.reset(); // the section reader opens it again
        CPropertiesReader reader = storage.OpenProperties(fmtid);
        for (const auto& e : entries) {
            std::int32_t i;
            double d;
            std::int64_t l;
            std::string s;
            std::vector<BYTE> blob;
            std::vector<double> doubles;
            std::vector<std::int32_t> ints;
            reader.ReadInt(e.name, &i);
            reader.ReadDouble(e.name, &d);
            reader.ReadInt64(e.name, &l);
            reader.ReadString(e.name, &s);
            reader.ReadBlob(e.name, &blob);
            reader.ReadDoubleArray(e.name, &doubles);
            reader.ReadIntArray(e.name, &ints);
        }
    }
}

// Opens the file read-only and reads all of it as a loader would; false when it does not open.
inline bool ReadStoredTree(const std::string& path) {
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    if (root.IsFailed())
        return false;
    StorageWalker walker;
    walker.element = [](const StorageWalkItem& item) {
        if (item.element.type == STGTY_STORAGE)
            return true;
        CStorageStream stream = item.parent.OpenStream(item.element.name);
        if (stream.IsFailed())
            return false;
        char buffer[8192];
        ULONG got = 0;
        while (SUCCEEDED(stream.GetStream()->Read(buffer, sizeof buffer, &got)) && got > 0) {
        }
        if (!item.element.name.empty() && item.element.name[0] == '\005') {
            const std::vector<FMTID> sections = cfb::PropertySetSections(stream.GetStream());
            stream.Close();
            ReadPropertySets(item.parent, sections);
        } else {
            ReadRecords(stream.GetStream());
        }
        return false;
    };
    (void)WalkStorageTree(root, walker);
    return true;
}

} // namespace fuzz
