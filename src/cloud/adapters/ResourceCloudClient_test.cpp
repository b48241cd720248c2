#include "cloud/adapters/ResourceCloudClient.h"

#include <gtest/gtest.h>

#include <random>

#include "FakeCloud.h"
#include "TestEnvironment.h"
#include "base/streams/MemoryStream.h"

namespace qc::cloud {
namespace {

TEST(ResourceCloudClientTest, CopiesOfMediaByCell) {
    qc::test::FakeCloud cloud;
    auto client = std::make_shared<CCloudClient>(cloud.Address());
    ASSERT_EQ(client->Login(std::nullopt, {"user@example.test", "secret"}), 0);
    ResourceCloudClient resources(client);

    const int64_t folder = resources.CreateCloudFolder(0, "Media");
    ASSERT_NE(folder, 0);
    EXPECT_EQ(resources.FindFirstNode(0, "Media"), folder);
    resources.RememberFolder(2, folder);
    EXPECT_EQ(resources.GetRememberedFolder(2), folder);
    EXPECT_EQ(resources.GetRememberedFolder(9), 0);

    // A stream of 6 MB goes up in two parts through the stream adapter.
    std::string bytes(6000000, '\0');
    std::mt19937 random(5);
    for (auto& c : bytes)
        c = char(random());
    MemoryStream stream(bytes);
    int calls = 0;
    const auto cell =
        resources.UploadCloudStream(&stream, folder, "clip.mp4", [&](uint64_t, uint64_t) {
            ++calls;
            return false;
        });
    ASSERT_TRUE(cell);
    EXPECT_TRUE(resources.HasCellNode(*cell));
    const auto local = qc::test::TestRoot() / "clip.mp4";
    ASSERT_TRUE(resources.DownloadContent(*cell, local.string(), {}));
    EXPECT_EQ(qc::test::ReadFileBytes(local), bytes);

    EXPECT_EQ(resources.MakeFreeName(folder, "clip.mp4"), "clip_2.mp4");
    EXPECT_TRUE(resources.CopyPhisCloudFile(*cell, folder, "clip_2.mp4"));
    EXPECT_FALSE(resources.CopyPhisCloudFile(*cell, folder, "clip_2.mp4")); // exists already
    const auto copy = resources.ResolveCloudPath("Media/clip_2.mp4");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->cellId, *cell);
    EXPECT_EQ(copy->name, "clip_2.mp4");
    EXPECT_FALSE(resources.ResolveCloudPath("Media/none.mp4"));
}

} // namespace
} // namespace qc::cloud
