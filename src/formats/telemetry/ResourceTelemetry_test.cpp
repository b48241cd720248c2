// The telemetry resource's record: settings and data stream back as they were saved.
#include "formats/telemetry/ResourceTelemetry.h"

#include <gtest/gtest.h>

#include "GpmfTestData.h"
#include "model/library/LibraryTestSupport.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::formats;
using namespace qc::gpmftest;
using qc::test::TestRoot;
using TelemetryRef = MyMem::TRefPtr<CResourceTelemetry>;

// Saves a resource to a storage file and opens it again in a fresh object, so what a test reads
// back has passed through the record and not through shared memory.
class ResourceTelemetryTest : public ::testing::Test {
protected:
    void SetUp() override {
        qc::libtest::UseTestDataFolder();
        project.Path = (TestRoot() / "Film.vproj").string();
    }
    TelemetryRef Make() { return TelemetryRef::Adopt(new CResourceTelemetry(library)); }
    // The name given is a camera one whatever the bytes are. OtherContentIsKeptAsItCame passes GPX
    // text through here and still expects no camera telemetry, so the content decides the kind,
    // not the extension.
    TelemetryRef FromBytes(const std::string& bytes) {
        auto r = Make();
        IStreamPtr stream = MemoryStream::Create(bytes);
        EXPECT_TRUE(r->LoadFromStream(stream.get(), "GX010123 0.gopro"));
        return r;
    }
    // Writes to the current path, under a sub-storage "R" that Reopen must ask for by the same
    // name. The result is taken before the commit, so a test sees what SaveObject answered.
    bool Save(CResourceObject& r) {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("R");
        const bool ok = r.SaveObject(sub, {});
        root.Commit();
        return ok;
    }
    // Reads whatever path names at the time of the call, so a test that changes path has to save
    // there first.
    TelemetryRef Reopen() {
        auto r = Make();
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("R");
        EXPECT_TRUE(r->OpenObject(sub, {}));
        return r;
    }
    std::string StoredBytes(CResourceObject& r) {
        // The buffer is sized from the stream and filled with zeros, so a read that came up short
        // would show as a difference in the caller's comparison.
        std::string bytes(GetStreamSize(r.m_MediaStream.get()), '\0');
        // The position may be anywhere after a load or save; without the rewind the read would
        // start there.
        r.m_MediaStream->Seek(0, STREAM_SEEK_SET, nullptr);
        EXPECT_GE(ReadStreamBytes(r.m_MediaStream.get(), bytes.data(), bytes.size()), 0);
        return bytes;
    }

    std::string path = (TestRoot() / "saved.vproj").string();
    qc::libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
};

TEST_F(ResourceTelemetryTest, CameraSettingsSurviveSaveAndRebuildThePath) {
    auto r = FromBytes(GpsStream(3, 500, 3));
    ASSERT_TRUE(r->IsCameraTelemetry());
    EXPECT_EQ(r->GetTrack().Points.size(), 3u);
    GoProPathSettings s;
    // The values are chosen to differ from the defaults where those are known: maxDop is 6.0 and
    // only3dFix true when untouched, as DefaultsWriteOnlyWhatIsSet shows, so a field lost on the
    // way would be noticed.
    s.params.minDistance2 = 4.5;
    s.params.minSpeed = 0.25;
    s.params.maxDop = 9.0;
    s.params.minSampleGap = 2;
    s.params.maxSampleGap = -1;
    s.params.keepPosition = false;
    s.params.only3dFix = false;
    s.params.filterJitter = false;
    s.durationMode = 4;
    // The last position is set and the first left out, so the record must tell a missing position
    // from a stored one.
    s.lastPointPos = std::pair{51.5, -0.1};
    r->SetGoProSettings(s);
    r->SetCoeffs(55.5556);
    r->SetAddBad(true);
    r->SetDefaultDuration(60.0);
    r->SetLinkUid("{video-uid}");
    ASSERT_TRUE(Save(*r));

    auto back = Reopen();
    EXPECT_TRUE(back->IsSourceKind(kTelemetryGoPro));
    // Compared exactly, without a tolerance: the record has to keep the full double.
    EXPECT_EQ(back->GetCoeffs(), 55.5556);
    EXPECT_TRUE(back->GetAddBad());
    // Given as 60.0 seconds; the next line reads the same length as 60000 milliseconds.
    EXPECT_EQ(back->GetDefaultDuration(), 60.0);
    EXPECT_EQ(back->GetDuration(), 60000.0);
    EXPECT_EQ(back->GetLinkUid(), "{video-uid}");
    const GoProPathSettings& b = back->GetGoProSettings();
    EXPECT_EQ(b.params.minDistance2, 4.5);
    EXPECT_EQ(b.params.minSpeed, 0.25);
    EXPECT_EQ(b.params.maxDop, 9.0);
    EXPECT_EQ(b.params.minSampleGap, 2);
    EXPECT_EQ(b.params.maxSampleGap, -1);
    EXPECT_FALSE(b.params.keepPosition || b.params.only3dFix || b.params.filterJitter);
    EXPECT_EQ(b.durationMode, 4);
    EXPECT_FALSE(b.firstPointPos);
    EXPECT_EQ(b.lastPointPos, (std::pair{51.5, -0.1}));
    // The camera's stream is stored byte for byte, and the path is worked out from it again on
    // opening.
    EXPECT_EQ(StoredBytes(*back), GpsStream(3, 500, 3));
    EXPECT_FALSE(back->GetTrack().Points.empty()) << "the path is rebuilt from the stored bytes";
    EXPECT_EQ(back->m_strMD5, r->m_strMD5);
}

TEST_F(ResourceTelemetryTest, DefaultsWriteOnlyWhatIsSet) {
    auto r = FromBytes(GpsStream(3, 500, 1));
    ASSERT_TRUE(Save(*r));
    auto back = Reopen();
    // None of the setters was called, so the optional values come back empty rather than as zero;
    // GetDuration, which has no empty answer, gives 0.0.
    EXPECT_FALSE(back->GetCoeffs());
    EXPECT_FALSE(back->GetAddBad());
    EXPECT_FALSE(back->GetDefaultDuration());
    EXPECT_EQ(back->GetDuration(), 0.0);
    EXPECT_TRUE(back->GetLinkUid().empty());
    EXPECT_EQ(back->GetGoProSettings().params.maxDop, 6.0);
    EXPECT_TRUE(back->GetGoProSettings().params.only3dFix);
}

TEST_F(ResourceTelemetryTest, OtherContentIsKeptAsItCame) {
    const std::string gpx = "<?xml version=\"1.0\"?><gpx><trk/></gpx>";
    auto r = FromBytes(gpx);
    EXPECT_FALSE(r->IsCameraTelemetry());
    // A document that is not camera data leaves the camera path empty, yet the duration and link
    // set below are saved with it all the same.
    EXPECT_TRUE(r->GetTrack().Points.empty());
    r->SetDefaultDuration(12.5);
    r->SetLinkUid("kept");
    ASSERT_TRUE(Save(*r));
    auto back = Reopen();
    EXPECT_EQ(StoredBytes(*back), gpx);
    EXPECT_EQ(back->GetDefaultDuration(), 12.5);
    EXPECT_EQ(back->GetLinkUid(), "kept");
    // The second save starts from a reopened resource, not a loaded one, and goes to another file,
    // so the bytes must survive two generations without rewriting the record they were read from.
    path = (TestRoot() / "again.vproj").string();
    ASSERT_TRUE(Save(*back));
    EXPECT_EQ(StoredBytes(*Reopen()), gpx);
}

TEST_F(ResourceTelemetryTest, DamagedCameraDataFailsToOpen) {
    // A "DEVC" whose declared contents run past the end.
    auto r = Make();
    // The first 12 bytes of a good stream followed by four 0xFF bytes. The load must answer false,
    // and the resource must not count as camera telemetry afterwards.
    IStreamPtr stream =
        MemoryStream::Create(GpsStream(3, 500, 3).substr(0, 12) + std::string(4, '\xff'));
    EXPECT_FALSE(r->LoadFromStream(stream.get(), "bad.gopro"));
    EXPECT_FALSE(r->IsCameraTelemetry());
}

TEST_F(ResourceTelemetryTest, RegisteredAsTheTelemetryKind) {
    RegisterTelemetryResourceKind();
    // Made through the kind number instead of the constructor, which works once the kind is
    // registered; the test withdraws the registration at its end.
    ResourceObjectRef made = CreateResourceObject(kResourceTelemetry, library);
    auto telemetry = AsResourceKind<CResourceTelemetry>(made);
    ASSERT_TRUE(telemetry);
    EXPECT_EQ(telemetry->GetObjectType(), kResourceTelemetry);
    EXPECT_EQ(telemetry->m_bObjectInStream, 1);
    UnregisterResourceKind(kResourceTelemetry);
}

// Pins byte offsets of the stored block: maxDop at 16, the duration at 24, maxSampleGap at 68 and
// the duration mode at 75. Moving one of them would change how saved records are read.
TEST(GoProParamsBlock, LaidOutLittleEndianWithZeroPositionsAsNone) {
    GoProPathSettings s;
    s.firstPointPos = std::pair{1.0, 2.0};
    s.durationMode = 5;
    const GoProParamsBlock block = EncodeGoProParams(s, 7.5);
    double maxDop = 0, duration = 0;
    // The bytes are copied straight into a double, so the comparison takes the host to be
    // little-endian like the block.
    std::memcpy(&maxDop, block.data() + 16, 8);
    std::memcpy(&duration, block.data() + 24, 8);
    EXPECT_EQ(maxDop, 6.0);
    EXPECT_EQ(duration, 7.5);
    EXPECT_EQ(block[68], 0xFF) << "maxSampleGap -1";
    EXPECT_EQ(block[64], 1);
    EXPECT_EQ(block[75], 5);
    GoProPathSettings d;
    std::optional<double> dd;
    DecodeGoProParams(block, d, dd);
    EXPECT_EQ(d.firstPointPos, s.firstPointPos);
    // The last position was never set; it is written as zeros and read back as none.
    EXPECT_FALSE(d.lastPointPos);
    EXPECT_EQ(dd, 7.5);
    // The assignment inside the call clears the 7.5 left by the previous decode and then passes dd
    // itself as the output.
    DecodeGoProParams(EncodeGoProParams(s, std::nullopt), d, dd = std::nullopt);
    EXPECT_FALSE(dd) << "a zero duration is none";
}

} // namespace
