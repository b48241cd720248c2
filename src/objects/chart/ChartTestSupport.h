#pragma once
// Test support: a chart part saved to a compound file and loaded into a fresh one.

#include <gtest/gtest.h>

#include <string>

#include "TestEnvironment.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::chart::test {

template <class T> void RoundTrip(T& saved, T& loaded, const char* fileName) {
    const std::string file = (qc::test::TestRoot() / fileName).string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        ASSERT_TRUE(saved.Save(sub, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    CStorageReader sub = root.OpenStorage("O");
    ASSERT_TRUE(loaded.Load(sub, nullptr));
}

} // namespace qc::chart::test
