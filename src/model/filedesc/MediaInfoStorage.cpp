/*
 * Connects the media information block to a keyed storage. MediaInfoStorageSection turns a storage
 * and a section id into a writing or a reading IMediaInfoSection, chosen by the storage type, and
 * the two storage overloads of TMediaInfo pass that section to the overloads that do the actual
 * work. Nested sections come from the same functions, applied to a sub-storage of the given name.
 */
#include "model/filedesc/MediaInfoStorage.h"

namespace {

// Writes only: the getters find nothing.
class CWriterSection final : public IMediaInfoSection {
public:
    // The storage is kept beside the properties section because CreateSub needs it to make
    // sub-storages.
    CWriterSection(CStorageWriter storage, CPropertiesWriter section)
        : m_storage(std::move(storage)), m_section(std::move(section)) {}
    bool Put(const std::string& name, std::int32_t value) override {
        return m_section.WriteInt(name, value);
    }
    bool Put(const std::string& name, std::uint32_t value) override {
        return m_section.WriteUInt(name, value);
    }
    bool Put(const std::string& name, std::int64_t value) override {
        return m_section.WriteInt64(name, value);
    }
    bool Put(const std::string& name, std::uint64_t value) override {
        return m_section.WriteUInt64(name, value);
    }
    bool Put(const std::string& name, double value) override {
        return m_section.WriteDouble(name, value);
    }
    bool Put(const std::string& name, const std::string& value) override {
        return m_section.WriteString(name, value);
    }
    bool Get(const std::string&, std::int32_t&) override { return false; }
    bool Get(const std::string&, std::uint32_t&) override { return false; }
    bool Get(const std::string&, std::int64_t&) override { return false; }
    bool Get(const std::string&, std::uint64_t&) override { return false; }
    bool Get(const std::string&, double&) override { return false; }
    bool Get(const std::string&, std::string&) override { return false; }
    std::unique_ptr<IMediaInfoSection> CreateSub(const std::string& name,
                                                 const char* sectionId) override {
        // Held in a named variable because MediaInfoStorageSection takes a non-const reference.
        // The section made from it keeps its own copy, so the local may go out of scope.
        CStorageWriter sub = m_storage.CreateStorage(name);
        if (sub.IsFailed())
            return nullptr;
        return MediaInfoStorageSection(sub, sectionId);
    }
    std::unique_ptr<IMediaInfoSection> OpenSub(const std::string&, const char*) override {
        return nullptr;
    }

private:
    CStorageWriter m_storage;
    CPropertiesWriter m_section;
};

// Reads only: the setters fail.
class CReaderSection final : public IMediaInfoSection {
public:
    CReaderSection(CStorageReader storage, CPropertiesReader section)
        : m_storage(std::move(storage)), m_section(std::move(section)) {}
    bool Put(const std::string&, std::int32_t) override { return false; }
    bool Put(const std::string&, std::uint32_t) override { return false; }
    bool Put(const std::string&, std::int64_t) override { return false; }
    bool Put(const std::string&, std::uint64_t) override { return false; }
    bool Put(const std::string&, double) override { return false; }
    bool Put(const std::string&, const std::string&) override { return false; }
    bool Get(const std::string& name, std::int32_t& value) override {
        return m_section.ReadInt(name, &value);
    }
    // Unsigned values are stored in the signed field of their size.
    bool Get(const std::string& name, std::uint32_t& value) override {
        // Read into a local so that the caller's value stays untouched when the name is absent.
        // The cast keeps the bits: a stored -1 comes back as 4294967295.
        std::int32_t v = 0;
        if (!m_section.ReadInt(name, &v))
            return false;
        value = static_cast<std::uint32_t>(v);
        return true;
    }
    bool Get(const std::string& name, std::int64_t& value) override {
        return m_section.ReadInt64(name, &value);
    }
    bool Get(const std::string& name, std::uint64_t& value) override {
        // Same conversion at 64 bits, used for the audio channel mask.
        std::int64_t v = 0;
        if (!m_section.ReadInt64(name, &v))
            return false;
        value = static_cast<std::uint64_t>(v);
        return true;
    }
    bool Get(const std::string& name, double& value) override {
        return m_section.ReadDouble(name, &value);
    }
    bool Get(const std::string& name, std::string& value) override {
        return m_section.ReadString(name, &value);
    }
    std::unique_ptr<IMediaInfoSection> CreateSub(const std::string&, const char*) override {
        return nullptr;
    }
    // Null covers both a missing sub-storage and a sub-storage without a section of this id.
    // LoadMediaInfo treats either as a stream without camera metadata.
    std::unique_ptr<IMediaInfoSection> OpenSub(const std::string& name,
                                               const char* sectionId) override {
        CStorageReader sub = m_storage.OpenStorage(name);
        if (sub.IsFailed())
            return nullptr;
        return MediaInfoStorageSection(sub, sectionId);
    }

private:
    CStorageReader m_storage;
    CPropertiesReader m_section;
};

} // namespace

// Gives either a section ready for writing or null, so callers have a single failure to test for.
std::unique_ptr<IMediaInfoSection> MediaInfoStorageSection(CStorageWriter& storage,
                                                           const char* sectionId) {
    // A null pointer is replaced before the call, so the parser is always handed a string.
    auto id = GuidFromString(sectionId ? sectionId : "");
    if (storage.IsFailed() || !id)
        return nullptr;
    // Reached only with a working storage and a parsed id. The creation can still fail, which is
    // why its result is tested before the section is wrapped.
    CPropertiesWriter section = storage.CreateProperties(*id);
    if (!section.GetResult())
        return nullptr;
    // The storage is copied and the properties writer moved, so the returned object does not refer
    // to the caller's variable.
    return std::make_unique<CWriterSection>(storage, std::move(section));
}

// Reading counterpart with the same order of checks, except that it opens an existing section and
// creates nothing.
std::unique_ptr<IMediaInfoSection> MediaInfoStorageSection(CStorageReader& storage,
                                                           const char* sectionId) {
    auto id = GuidFromString(sectionId ? sectionId : "");
    if (storage.IsFailed() || !id)
        return nullptr;
    CPropertiesReader section = storage.OpenProperties(*id);
    if (section.IsPropertiesFailed())
        return nullptr;
    return std::make_unique<CReaderSection>(storage, std::move(section));
}

// The section is tested first because it may be null. The inner call resolves to the
// IMediaInfoSection overload, so this is not a recursion.
bool TMediaInfo::SaveMediaInfo(CStorageWriter& storage) const {
    auto section = MediaInfoStorageSection(storage);
    return section && SaveMediaInfo(*section);
}

// No section counts as success and leaves the block as it is, so true alone does not tell that
// something was read. False comes only from a section whose stored counts are out of range.
bool TMediaInfo::LoadMediaInfo(CStorageReader& storage) {
    auto section = MediaInfoStorageSection(storage);
    return !section || LoadMediaInfo(*section);
}
