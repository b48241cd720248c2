// The video and audio kinds without media files: the registry, copies and the work area.
#include "LibraryTestSupport.h"
#include "model/library/MediaResourceRegistration.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceVideo.h"

namespace {

using namespace qc::libtest;

// The factories registered here return base references, so the test casts each object back to its
// own kind to prove the right class was made.
TEST(MediaResource, RegisteredKindsAreMadeByType) {
    qc::library::RegisterMediaResourceKinds();
    auto video = CreateResourceObject(kResourceVideo, nullptr);
    auto audio = CreateResourceObject(kResourceAudio, nullptr);
    // Unregister before the assertions: a failing ASSERT leaves the function at once and would
    // leave both kinds registered for later tests. The objects already made stay usable.
    UnregisterResourceKind(kResourceVideo);
    UnregisterResourceKind(kResourceAudio);
    ASSERT_TRUE(AsResourceKind<CResourceVideo>(video));
    ASSERT_TRUE(AsResourceKind<CResourceAudio>(audio));
    EXPECT_EQ(video->m_bObjectInStream, 0);
    EXPECT_EQ(audio->m_bObjectInStream, 0);
    EXPECT_DOUBLE_EQ(AsResourceKind<CResourceVideo>(video)->GetSrcFramerate(), 30.0);
    EXPECT_EQ(AsResourceKind<CResourceVideo>(video)->GetUseDisplayMatrix(), 1);
}

TEST(MediaResource, CopiesTakeTheFactsButNotTheWorkArea) {
    auto video = MyMem::TRefPtr<CResourceVideo>::Adopt(new CResourceVideo(nullptr));
    video->m_nImageSizeCX = 640;
    video->m_nImageAspectCY = 9;
    video->SetUseDisplayMatrix(0);
    video->SetProxyLink("/p.mp4", "ab");
    std::optional<std::pair<int, int>> area = std::pair{1, 2};
    video->SetWorkArea(std::move(area));
    // Moving from a std::optional leaves it engaged, so this holds only because SetWorkArea
    // empties its argument itself.
    EXPECT_FALSE(area);
    auto copy = AsResourceKind<CResourceVideo>(video->CreateCopy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_nImageSizeCX, 640);
    EXPECT_EQ(copy->m_nImageAspectCY, 9);
    EXPECT_EQ(copy->GetUseDisplayMatrix(), 0);
    EXPECT_EQ(copy->GetProxyMD5(), "ab");
    // The work area {1, 2} set on the source must not travel with the copy.
    EXPECT_FALSE(copy->GetWorkArea());

    // A copy from another kind takes only the base.
    auto audio = MyMem::TRefPtr<CResourceAudio>::Adopt(new CResourceAudio(nullptr));
    audio->m_strFileName = "a.wav";
    copy->CopyFrom(*audio);
    // The audio source has no picture size to give, so the 640 from the earlier copy must survive
    // while the base's file name changes.
    EXPECT_EQ(copy->m_nImageSizeCX, 640);
    EXPECT_EQ(copy->m_strFileName, "a.wav");
}

} // namespace
