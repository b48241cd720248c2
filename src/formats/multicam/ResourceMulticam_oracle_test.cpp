// Multicam clips against outside tools: the stored section decoded by the independent property-set
// reader, and the sync by sound over recordings that ffmpeg cut from one noise track.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "TestEnvironment.h"
#include "formats/multicam/MulticamTestSupport.h"
#include "formats/multicam/ResourceMulticam.h"
#include "model/library/LibraryTestSupport.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::formats;
using qc::multicamtest::CTestVideo;
using qc::multicamtest::TestVideoRef;
using qc::test::RunCommand;
using qc::test::TestRoot;

// Gives its tests a library to hold the videos and a project path to save to. The stored section
// is read back by a separate Python script, so a mistake shared by the project's own writer and
// reader would still show.
class MulticamOracle : public ::testing::Test {
protected:
    void SetUp() override { qc::libtest::UseTestDataFolder(); }
    TestVideoRef Video(int id, double durationMs) {
        return qc::multicamtest::AddTestVideo(library, id, durationMs);
    }
    // Runs the script on the file at path and takes the second word of each line indented by two
    // spaces, in dump order: "  5 VideoIDs" would give "VideoIDs". A failed run is reported with
    // the script's error text and does not stop the test.
    std::vector<std::string> StoredKeys() {
        const auto dump = RunCommand(
            {"/usr/bin/python3", (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
             path, "{1189A112-AACE-4247-8894-592CA0382978}"});
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        std::vector<std::string> keys;
        std::istringstream lines(dump.out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string id, name;
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test.
            if (line.rfind("  ", 0) == 0 && words >> id >> name)
                keys.push_back(name);
        }
        return keys;
    }

    std::string path = (TestRoot() / "clip.vproj").string();
    qc::libtest::CTestProject project;
    // The library is given the project's address, so the project is declared before it and
    // destroyed after it.
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
};

TEST_F(MulticamOracle, DefaultClipStoresOnlyDurationAndVideos) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    auto clip = MulticamRef::Adopt(new CResourceMulticam(library));
    clip->AddCamera(ResourceObjectRef(Video(1, 10000).Get()), 0);
    clip->AddCamera(ResourceObjectRef(Video(2, 20000).Get()), 0);
    clip->Synchronize(true, {});
    // The writer is local to the lambda and commits before it goes, so the script sees a finished
    // file.
    const auto save = [&] {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        EXPECT_TRUE(clip->SaveObject(root, {}));
        root.Commit();
    };
    save();
    // Starting together puts both cameras at 0, and the expected keys hold no offsets and no
    // modes. The vectors are compared whole, so the order of the keys counts too.
    EXPECT_EQ(StoredKeys(), (std::vector<std::string>{"MulticamDuration", "VideoIDs"}));
    // Ending together moves the 10,000 ms camera to 20,000 - 10,000 = 10,000, so there is now an
    // offset to store.
    clip->SetSyncMode(kSyncAtEnd);
    clip->SetNamingMode(2);
    clip->Synchronize(true, {});
    save();
    EXPECT_EQ(StoredKeys(), (std::vector<std::string>{"SyncMode", "NamingMode", "MulticamDuration",
                                                      "VideoIDs", "SyncOffsets"}));
}

TEST_F(MulticamOracle, SyncBySoundOfTwoCutsOfOneTrack) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string noise = (TestRoot() / "noise.wav").string();
    const std::string early = (TestRoot() / "early.wav").string();
    const std::string late = (TestRoot() / "late.wav").string();
    const std::string silent = (TestRoot() / "silent.mp4").string();
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "anoisesrc=d=30:c=pink:r=8000:a=0.5:seed=7", noise})
                  .exitCode,
              0);
    // The late recording starts 3,250 ms into the event, the early one at its start.
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-i", noise, "-t", "20", late}).exitCode,
              0);
    // The delay puts 3,250 ms of silence before the noise, so a given sound comes 3,250 ms later
    // in this file than in the other. The cuts share 20 - 3.25 = 16.75 s of noise.
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-i", noise, "-af", "adelay=3250", "-t",
                          "20", early})
                  .exitCode,
              0);
    auto a = Video(1, 20000), b = Video(2, 20000);
    a->m_strCachedFile = late;
    b->m_strCachedFile = early;
    auto clip = MulticamRef::Adopt(new CResourceMulticam(library));
    clip->AddCamera(ResourceObjectRef(a.Get()), 0);
    clip->AddCamera(ResourceObjectRef(b.Get()), 0);
    clip->SetSyncMode(kSyncByAudio);
    ASSERT_TRUE(clip->Synchronize(true, {}));
    const auto& cameras = clip->GetCameras();
    EXPECT_NEAR(cameras[0].syncOffset - cameras[1].syncOffset, 3250, 40); // one frame at 25 fps
    // The earliest camera is the zero point, so this is exact while the difference above has a
    // tolerance.
    EXPECT_EQ(cameras[1].syncOffset, 0);
    // The later camera ends last: 3,250 + 20,000 = 23,250.
    EXPECT_NEAR(clip->GetDuration(), 23250, 40);

    // A recording without sound fails at once and leaves every offset at 0.
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=d=2:s=64x48:r=5", silent})
                  .exitCode,
              0);
    auto mute = Video(3, 2000);
    mute->m_strCachedFile = silent;
    clip->AddCamera(ResourceObjectRef(mute.Get()), 0);
    EXPECT_FALSE(clip->Synchronize(true, {})); // the resource says it has audio; the file has none
    // Camera 0 stood near 3,250 after the first run, so zeros here show that the failed run reset
    // it.
    for (const auto& camera : clip->GetCameras())
        EXPECT_EQ(camera.syncOffset, 0);
}

} // namespace
