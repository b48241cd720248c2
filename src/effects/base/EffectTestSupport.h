#pragma once
// Test fixtures of the effects: a storage holding one properties section written by the test, and
// an effect loaded from it.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/objectbase/BaseObject.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::effecttest {

// Writes a file whose root holds the section (null callback: no section), then loads the effect
// from it; returns what Load returned.
inline bool LoadWithSection(CBaseObject& effect, const FMTID& fmtid,
                            const std::function<void(CPropertiesWriter&)>& fill,
                            const std::string& name = "effect.stg") {
    const std::string path = (qc::test::TestRoot() / name).string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        EXPECT_FALSE(root.IsFailed());
        if (fill) {
            CPropertiesWriter w = root.CreateProperties(fmtid);
            fill(w);
            w.CloseProperties();
        }
        EXPECT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    return effect.Load(root, nullptr);
}

} // namespace qc::effecttest
