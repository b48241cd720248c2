// Fuzz target: a property-set stream from outside is parsed for each section it names, every
// property read with each kind of reader, then a value is written and the set saved and parsed
// again.
#include <cstdint>
#include <string>
#include <vector>

#include "base/streams/StreamHelper.h"
#include "platform/compound_file/PropertySet.h"
#include "storage/keyed/PropertyValues.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IStreamPtr stream;
    if (FAILED(CreateMemoryStreamFromBuffer(data, DWORD(size), &stream)))
        return 0;
    for (const FMTID& fmtid : cfb::PropertySetSections(stream.get())) {
        cfb::IPropertyStoragePtr set;
        if (FAILED(cfb::OpenPropertySetStream(stream, fmtid, 0x12, &set)))
            continue;
        std::vector<cfb::IPropertyStorage::Entry> entries;
        set->Enum(&entries);
        for (const auto& e : entries) {
            std::int32_t i;
            double d;
            std::string s;
            std::vector<BYTE> bytes;
            std::vector<double> doubles;
            std::int32_t fixed[4];
            ReadValue(set.get(), e.name, &i);
            ReadValue(set.get(), e.name, &d);
            ReadValue(set.get(), e.name, &s);
            ReadValue(set.get(), e.name, &bytes);
            ReadValue(set.get(), e.name, &doubles);
            ReadValue(set.get(), e.name, fixed, 4);
        }
        LONG counter = 2;
        WriteValue(set.get(), "Fuzz", std::int32_t(1), &counter);
        set->Commit(0);
        set.reset();
        cfb::IPropertyStoragePtr again;
        cfb::OpenPropertySetStream(stream, fmtid, 0x10, &again);
        break;
    }
    return 0;
}
