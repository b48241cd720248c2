/*
 * Checks the product lock and the runtime folder against the real file system, under the folder
 * TestRoot gives. The expected paths rely on XDG_RUNTIME_DIR naming its "run" subfolder when a
 * test starts.
 */
#include "platform/ipc/ProductLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "TestEnvironment.h"
#include "platform/ipc/RuntimeFolder.h"

namespace fs = std::filesystem;
using namespace qc::ipc;

TEST(ProductLock, SecondHolderSeesItHeldUntilReleased) {
    // Two objects in one process are enough, because flock treats each open of the file as a
    // separate holder.
    CProductLock first, second;
    EXPECT_EQ(first.Acquire("QuillcutTest"), ProductLockState::Acquired);
    EXPECT_EQ(first.GetPath(),
              (qc::test::TestRoot() / "run" / "Tolvane-Quillcut" / "QuillcutTest.lock").string());
    EXPECT_EQ(second.Acquire("QuillcutTest"), ProductLockState::HeldElsewhere);
    EXPECT_TRUE(second.GetError().empty());
    first.Release();
    EXPECT_EQ(second.Acquire("QuillcutTest"), ProductLockState::Acquired);
}

TEST(ProductLock, OtherFailuresAreToldApart) {
    CProductLock lock;
    // These names are refused before the runtime folder is looked up, so it does not exist yet and
    // the link below can take its place.
    for (const char* bad : {"", "a/b", ".."}) {
        EXPECT_EQ(lock.Acquire(bad), ProductLockState::Failed) << bad;
        EXPECT_FALSE(lock.GetError().empty());
    }
    // The runtime folder is a symbolic link (to a folder another program could control): refused.
    fs::create_directories(qc::test::TestRoot() / "elsewhere");
    fs::create_directory_symlink(qc::test::TestRoot() / "elsewhere",
                                 qc::test::TestRoot() / "run" / "Tolvane-Quillcut");
    EXPECT_EQ(lock.Acquire("QuillcutTest"), ProductLockState::Failed);
    // Matches the wording of GetRuntimeFolder, which Acquire passes on; a change of that text must
    // be made here too.
    EXPECT_NE(lock.GetError().find("symbolic link"), std::string::npos) << lock.GetError();
}

TEST(RuntimeFolder, CreatedPrivateAndFallsBackToTmp) {
    auto folder = GetRuntimeFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, (qc::test::TestRoot() / "run" / "Tolvane-Quillcut").string() + "/");
    struct stat st {};
    ASSERT_EQ(::stat(folder->c_str(), &st), 0);
    // The mask 07777 also covers the set-ID and sticky bits, so exactly 0700 is required.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ::chmod(folder->c_str(), 0755); // loosened by someone: set back
    ASSERT_TRUE(GetRuntimeFolder());
    ASSERT_EQ(::stat(folder->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    ::unsetenv("XDG_RUNTIME_DIR");
    // Without the variable the path carries the effective user ID, which keeps users apart in the
    // shared /tmp.
    folder = GetRuntimeFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, "/tmp/Tolvane-Quillcut-" + std::to_string(::geteuid()) + "/");

    // The variable now names a regular file, so mkdir below it fails with an error other than
    // EEXIST and the function gives up; it does not fall back to /tmp.
    qc::test::WriteFileBytes(qc::test::TestRoot() / "runfile", "x");
    ::setenv("XDG_RUNTIME_DIR", (qc::test::TestRoot() / "runfile").c_str(), 1);
    std::string error;
    EXPECT_FALSE(GetRuntimeFolder(&error));
    EXPECT_FALSE(error.empty());
}
