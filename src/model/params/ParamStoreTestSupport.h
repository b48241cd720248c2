#pragma once
// Test fixtures for stored parameters: a file with one parameter sub-storage ("Param0" and its
// section) and an owner section holding the older prefixed values.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::paramtest {

// {55A75828-0875-4291-BD81-EDEE48C7947A}: a parameter's own section.
inline const FMTID kParamSection = {
    0x55A75828, 0x0875, 0x4291, {0xBD, 0x81, 0xED, 0xEE, 0x48, 0xC7, 0x94, 0x7A}};
// {A1304A19-A3F5-4FE3-9881-79154D3CA233}: an object's own section (holds the older forms).
inline const FMTID kOwnerSection = {
    0xA1304A19, 0xA3F5, 0x4FE3, {0x98, 0x81, 0x79, 0x15, 0x4D, 0x3C, 0xA2, 0x33}};

// A file holding "Param0" with the parameter's section; recordStreams picks the section encoding.
class ParamFile {
public:
    explicit ParamFile(std::string name = "p.stg", bool recordStreams = false)
        : m_path((qc::test::TestRoot() / name).string()), m_recordStreams(recordStreams) {}
    const std::string& Path() const { return m_path; }

    // Creates the file; returns what the callback returned.
    bool Write(const std::function<bool(CStorageWriter&, CPropertiesWriter&)>& fn) {
        CStorageWriter root = CStorageWriter::CreateFileStorage(m_path, false, m_recordStreams);
        EXPECT_FALSE(root.IsFailed());
        bool result = false;
        {
            CStorageWriter sub = root.CreateStorage("Param0");
            EXPECT_FALSE(sub.IsFailed());
            CPropertiesWriter w = sub.CreateProperties(kParamSection);
            EXPECT_FALSE(w.IsPropertiesFailed());
            result = fn(sub, w);
            w.CloseProperties();
            EXPECT_TRUE(sub.Commit());
        }
        EXPECT_TRUE(root.Commit());
        return result;
    }

    // Reads it back.
    bool Read(const std::function<bool(CStorageReader&, CPropertiesReader&)>& fn) const {
        CStorageReader root = CStorageReader::OpenFileStorage(m_path, false);
        EXPECT_FALSE(root.IsFailed());
        CStorageReader sub = root.OpenStorage("Param0");
        EXPECT_FALSE(sub.IsFailed());
        CPropertiesReader r = sub.OpenProperties(kParamSection);
        EXPECT_FALSE(r.IsPropertiesFailed());
        return fn(sub, r);
    }

    // The names of the parameter's section (property-set encoding only), sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        CStorageReader root = CStorageReader::OpenFileStorage(m_path, false);
        CStorageReader sub = root.OpenStorage("Param0");
        cfb::IPropertySetStoragePtr sets;
        cfb::IPropertyStoragePtr set;
        std::vector<cfb::IPropertyStorage::Entry> entries;
        if (cfb::GetPropertySetStorage(sub.GetStorage(), &sets) != S_OK ||
            sets->Open(kParamSection, 0x10, &set) != S_OK || set->Enum(&entries) != S_OK)
            return names;
        for (const auto& e : entries)
            if (!e.name.empty())
                names.push_back(e.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    // An owner section of the older form, filled by the callback.
    void WriteOwner(const std::function<void(CPropertiesWriter&)>& fn) {
        CStorageWriter root = CStorageWriter::CreateFileStorage(m_path, false, m_recordStreams);
        EXPECT_FALSE(root.IsFailed());
        {
            CPropertiesWriter w = root.CreateProperties(kOwnerSection);
            EXPECT_FALSE(w.IsPropertiesFailed());
            fn(w);
            EXPECT_TRUE(w.GetResult());
            w.CloseProperties();
        }
        EXPECT_TRUE(root.Commit());
    }

    bool ReadOwner(const std::function<bool(CPropertiesReader&)>& fn) const {
        CStorageReader root = CStorageReader::OpenFileStorage(m_path, false);
        EXPECT_FALSE(root.IsFailed());
        CPropertiesReader r = root.OpenProperties(kOwnerSection);
        EXPECT_FALSE(r.IsPropertiesFailed());
        return fn(r);
    }

private:
    std::string m_path;
    bool m_recordStreams;
};

} // namespace qc::paramtest
