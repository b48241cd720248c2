// Camera recordings imported from clips that ffmpeg muxes with a GPMF data track built here.
#include "formats/telemetry/GoProImport.h"

#include <gtest/gtest.h>

#include "GpmfTestData.h"
#include "base/messages/Message.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/LibraryTestSupport.h"
#include "model/library/ResourceVideo.h"
#include "platform/media/reader/TestClips.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::formats;
using namespace qc::gpmftest;
using namespace media::testclips;
using qc::test::TestRoot;

// The message kinds the expected lists are made of, matched against the flag bits that SetUp's
// presenter keeps.
constexpr DWORD kErrorMessage = 0x200, kQuestion = 0x100;

// Cancels after the given number of looks at the progress (never when negative).
class ScriptedProgress : public IGoProImportProgress {
public:
    void Open(const std::string&, int r) override { range = r, opened = true; }
    void SetPos(int) override {}
    // looks++ yields the count before this look, so 0 cancels at the first look and 2 at the
    // third. A negative cancelAfter stops the test early and looks is not counted.
    bool IsCancelled() override { return cancelAfter >= 0 && looks++ >= cancelAfter; }
    void Close() override { closed = true; }
    int cancelAfter = -1, looks = 0, range = -1;
    bool opened = false, closed = false;
};

// Imports go through a real library and real clips, while the presenter stands in for the user.
// asked grows with each message for as long as a test runs, so a test that compares it after
// several imports has to clear it in between.
class GoProImportOracle : public ::testing::Test {
protected:
    void SetUp() override {
        // Every clip is muxed by ffmpeg, so no test of this fixture can do without it.
        QC_REQUIRE_TOOL("ffmpeg");
        qc::libtest::UseTestDataFolder();
        project.Path = (TestRoot() / "Film.vproj").string();
        msg::SetTaskMessagePresenter([this](const std::string&, const std::string&, DWORD flags,
                                            wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            qc::base::MessageSettings*) -> INT_PTR {
            // Masking the flags leaves out the low byte, so the tests compare the kind of message
            // and not its buttons.
            asked.push_back(flags & 0xFF00);
            // A message that offers Yes gets the test's answer; one without it gets 1, the plain
            // OK.
            return (flags & msg::kYes) ? answer : 1;
        });
    }
    // The presenter captured this, so it has to go before the fixture is destroyed, or a later
    // message would call into a dead object.
    void TearDown() override { msg::SetTaskMessagePresenter(nullptr); }

    // A 3 s clip with the GPMF bytes as data tracks (tags in order), or none.
    std::string Clip(const std::string& name, const std::vector<std::string>& tracks,
                     const std::vector<std::string>& tags = {"gpmd"}) {
        // The generated video is input 0, which is why tracks[0] is mapped from input 1 and the
        // others follow.
        std::vector<std::vector<std::string>> inputs = {TestSource(160, 120, 10, 3)};
        std::vector<std::string> args = {"-map", "0:v"};
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const auto bin = TestRoot() / ("gp" + std::to_string(i) + ".bin");
            qc::test::WriteFileBytes(bin, tracks[i]);
            inputs.push_back({"-f", "data", "-i", bin.string()});
            args.insert(args.end(), {"-map", std::to_string(i + 1)});
            // Tags are looked up by track index, so tags needs at least as many entries as tracks.
            // With no tracks it is not read, and the default can stay.
            args.insert(args.end(), {"-tag:d:" + std::to_string(i), tags[i]});
        }
        // The data tracks are copied, not encoded, so the imported bytes can be compared with
        // those passed in.
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-c:d", "copy"});
        return Make(name, inputs, args).string();
    }
    MyMem::TRefPtr<CResourceVideo> Video(const std::string& path) {
        auto video = MyMem::TRefPtr<CResourceVideo>::Adopt(new CResourceVideo(library));
        EXPECT_TRUE(video->LoadFromFile(path)) << path;
        // Every video made here carries the same UID. A second recording is therefore told apart
        // by something other than the video it links to.
        video->SetResourceUID("{0A1B2C3D-0000-4000-8000-000000000001}");
        return video;
    }
    std::string Bytes(CResourceObject& r) {
        std::string bytes(GetStreamSize(r.m_MediaStream.get()), '\0');
        // The stream may have been left at any position by the import, so it is rewound before it
        // is read whole.
        r.m_MediaStream->Seek(0, STREAM_SEEK_SET, nullptr);
        EXPECT_GE(ReadStreamBytes(r.m_MediaStream.get(), bytes.data(), bytes.size()), 0);
        return bytes;
    }

    // Declared before library, whose initializer takes its address. Members are destroyed in
    // reverse order, so the project also outlives the library's own reference here.
    qc::libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
    std::vector<DWORD> asked;
    // 7 is the No button of a Windows message box and 6 is Yes. Declining is the default, so a
    // test has to opt in to accepting poor fixes.
    INT_PTR answer = 7;
};

TEST_F(GoProImportOracle, TrackBecomesALinkedResourceAddedOnce) {
    const std::string track = GpsStream(3, 500, 5);
    auto video = Video(Clip("GX010123.MOV", {track}));
    ScriptedProgress progress;
    // The empty path makes the import read the video's own cached file, which is the clip just
    // loaded.
    auto added =
        AsResourceKind<CResourceTelemetry>(AddGoProFromFile(*library, video, {}, &progress));
    ASSERT_TRUE(added);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(progress.opened && progress.closed);
    EXPECT_EQ(added->m_strFileName, "GX010123 0");
    EXPECT_EQ(added->m_strCachedFile, "GX010123 0.gopro");
    EXPECT_EQ(added->m_bObjectInStream, 1);
    EXPECT_TRUE(added->IsCameraTelemetry());
    EXPECT_EQ(added->GetLinkUid(), video->GetResourceUID());
    EXPECT_EQ(Bytes(*added), track);
    EXPECT_EQ(added->GetTrack().Points.size(), 5u);
    // Five samples over the 3 s video: 600 ms each, good from the first to the last.
    EXPECT_EQ(added->GetCoeffs(), 600.0);
    // The same span in seconds: 5 samples of 600 ms are 3000 ms.
    EXPECT_EQ(added->GetDefaultDuration(), 3.0);
    EXPECT_EQ(added->GetGoProSettings().durationMode, 3);
    EXPECT_EQ(library->GetResourceCount(kResourceTelemetry), 1u);

    // The same file again returns the first; another track is numbered next.
    EXPECT_EQ(AddGoProFromFile(*library, video, {}).Get(), added.Get());
    EXPECT_EQ(library->GetResourceCount(kResourceTelemetry), 1u);
    // Seven samples in place of five make the bytes differ, so this recording cannot pass for the
    // first.
    auto other = Video(Clip("GX010124.MOV", {GpsStream(3, 500, 7)}));
    auto second = AddGoProFromFile(*library, other, {});
    ASSERT_TRUE(second);
    // The number runs on through the library: this is the first import from GX010124, yet it gets
    // 1 because 0 is taken.
    EXPECT_EQ(second->m_strFileName, "GX010124 1");
    EXPECT_TRUE(asked.empty());
}

TEST_F(GoProImportOracle, StoredSectionReadsBackInTheDecoder) {
    QC_REQUIRE_TOOL("python3");
    auto video = Video(Clip("GX010125.MOV", {GpsStream(3, 500, 5)}));
    auto added = AddGoProFromFile(*library, video, {});
    ASSERT_TRUE(added);
    const std::string path = (TestRoot() / "p.vproj").string();
    {
        // The storage object lives only in this block, so it is gone before another process opens
        // the file.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(added->SaveObject(root, {}));
        root.Commit();
    }
    const auto dump = qc::test::RunCommand(
        {"/usr/bin/python3", (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
         path, "{5273A190-1DA3-4B97-BDD8-1C47D9E5D276}"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    std::size_t at = 0;
    // Each search starts where the previous key was found, so the loop fails when a key is missing
    // and also when the keys are stored in another order.
    for (const char* key : {"coeffs", "gopro_params", "default_duration", "gpx_link_uid"}) {
        const std::size_t found = dump.out.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in order in\n" << dump.out;
        at = found;
    }
    // Doubles as VT_R8, the block as 76 bytes ending in the three flags and mode 3.
    EXPECT_NE(dump.out.find("coeffs 0x0005 600.0"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("default_duration 0x0005 3.0"), std::string::npos) << dump.out;
    // The block is compared as one whole list, so a moved field or a changed default fails here
    // even if the program itself could still read its own output.
    EXPECT_NE(dump.out.find("gopro_params 0x1011 [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                            "0, 0, 0, 0, 0, 0, 24, 64, 0, 0, 0, 0, 0, 0, 8, 64, 0, 0, 0, 0, 0, 0, "
                            "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                            "0, 0, 0, 1, 0, 0, 0, 255, 255, 255, 255, 1, 1, 1, 3]"),
              std::string::npos)
        << dump.out;
    EXPECT_EQ(dump.out.find("add_bad"), std::string::npos) << "a 0 is left out";
    EXPECT_EQ(dump.out.find("gpx_params"), std::string::npos);
    EXPECT_NE(dump.out.find(video->GetResourceUID()), std::string::npos) << dump.out;
}

TEST_F(GoProImportOracle, OnlyTheGpmdTaggedStreamIsRead) {
    const std::string track = GpsStream(3, 500, 4);
    // The decoy track comes first. A reader that took the first data stream whatever its tag would
    // return 64 x characters instead of the GPS bytes.
    auto video = Video(Clip("two.mov", {std::string(64, 'x'), track}, {"abcd", "gpmd"}));
    auto added = AddGoProFromFile(*library, video, {});
    ASSERT_TRUE(added);
    EXPECT_EQ(Bytes(*added), track);
}

TEST_F(GoProImportOracle, FailuresAddNothingAndSayWhyOnceAStreamWasFound) {
    // asked lists the messages in the order they must appear. Declined 2-D fixes bring the
    // question first and the error after the No, while the 256 z bytes carry the right tag but
    // fail as content, without a question.
    const struct {
        const char* name;
        std::vector<std::string> tracks;
        int cancelAfter;
        INT_PTR answer;
        std::vector<DWORD> asked;
    } cases[] = {
        {"no data track", {}, -1, 7, {kErrorMessage}},
        {"cancelled", {GpsStream(3, 500, 4)}, 0, 7, {kErrorMessage}},
        {"2-D fixes declined", {GpsStream(2, 500, 4)}, -1, 7, {kQuestion, kErrorMessage}},
        {"not GPMF", {std::string(256, 'z')}, -1, 7, {kErrorMessage}},
    };
    for (const auto& c : cases) {
        // The presenter appends to the fixture's list, so without this the messages of earlier
        // cases would count against this one.
        asked.clear();
        answer = c.answer;
        auto video = Video(Clip(std::string(c.name) + ".mov", c.tracks));
        ScriptedProgress progress;
        progress.cancelAfter = c.cancelAfter;
        EXPECT_FALSE(AddGoProFromFile(*library, video, {}, &progress)) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        // The library is shared by all the cases, so a resource left by one would also show up in
        // those after it.
        EXPECT_EQ(library->GetResourceCount(kResourceTelemetry), 0u) << c.name;
    }
}

TEST_F(GoProImportOracle, PoorFixesAcceptedWithRelaxedLimitsOnYes) {
    answer = 6;
    auto video = Video(Clip("flat.mov", {GpsStream(2, 500, 4)}));
    auto added = AsResourceKind<CResourceTelemetry>(AddGoProFromFile(*library, video, {}));
    ASSERT_TRUE(added);
    // Exactly one question and no error: after a Yes the import must go through without a further
    // message.
    EXPECT_EQ(asked, std::vector<DWORD>{kQuestion});
    const GoProParams& p = added->GetGoProSettings().params;
    // The relaxed limits are kept in the resource's own settings, so they belong to the recording
    // and not just to this one import.
    EXPECT_EQ(p.maxDop, 1000.0);
    EXPECT_FALSE(p.only3dFix);
    EXPECT_FALSE(p.filterJitter);
    EXPECT_FALSE(added->GetTrack().Points.empty());
}

TEST_F(GoProImportOracle, UnreadableFilesAreLeftSilently) {
    // The video itself holds a good recording. If the import fell back to it when the given path
    // fails, a resource would be added and the test would notice.
    auto video = Video(Clip("ok.mov", {GpsStream(3, 500, 4)}));
    const std::string random = (TestRoot() / "random.mov").string();
    qc::test::WriteFileBytes(random, qc::libtest::RandomBytes(5000, 3));
    const std::string empty = (TestRoot() / "empty.mov").string();
    qc::test::WriteFileBytes(empty, "");
    const std::string cut = (TestRoot() / "cut.mov").string();
    // The first 10000 bytes of a good clip, so this file begins as a real video does, unlike the
    // random one.
    qc::test::WriteFileBytes(cut, qc::test::ReadFileBytes(video->m_strCachedFile).substr(0, 10000));
    // The second path is a directory, which exists but cannot be read as a file.
    for (const std::string& path :
         {(TestRoot() / "missing.mov").string(), TestRoot().string(), random, empty, cut}) {
        EXPECT_FALSE(AddGoProFromFile(*library, video, path)) << path;
        EXPECT_TRUE(asked.empty()) << path;
    }
    EXPECT_EQ(library->GetResourceCount(kResourceTelemetry), 0u);
}

} // namespace
