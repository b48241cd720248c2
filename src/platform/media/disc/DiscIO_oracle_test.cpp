/*
 * Writes compilations to ISO files through the disc I/O object and lets separate command line
 * tools judge the results. Recorder wires an object without scripted drives to an event sink and
 * an image; its Write names the target, starts the job and blocks until the worker reports the
 * end. The tests fill the image with files from a test folder, then write it, or for the file over
 * 4 GiB only measure it. Reading back with other programs keeps a mistake shared by the writer and
 * its own reader from passing unseen.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "platform/media/disc/DiscIO.h"
#include "platform/media/disc/DiscIOTestSink.h"
#include "platform/media/disc/ScriptedDrives.h"

namespace media {
namespace {

namespace fs = std::filesystem;

// The script is empty, so the image recorder, listed after the provider's drives, is the one entry
// at index 0. That is why the tests write without calling SelectDrive.
struct Recorder {
    Ref<IDiscIO> io = CreateDiscIO(
        std::make_unique<ScriptedDriveProvider>(std::make_shared<ScriptedDriveProvider::Script>()));
    Ref<DiscEventRecorder> sink = MakeRef<DiscEventRecorder>();
    Ref<IDiscImage> image = CreateDiscImage();
    std::uint32_t cookie = 0;
    Recorder() {
        // The sink is advised before detection starts: the drives event comes from the worker
        // thread, and WaitEvent has no timeout, so an event sent too early would leave the
        // constructor waiting forever.
        io->Advise(IID_IDiscIOEvents, sink.Get(), &cookie);
        io->AttachImage(image.Get());
        io->DetectDrives();
        sink->WaitEvent(kDiscEventDrives);
    }
    // Gives the code of the end event, not of the call. A refused target also shows here as
    // kDiscFailed, since WriteImage is expected to answer S_OK and leave the outcome to the
    // worker.
    std::int32_t Write(const fs::path& iso) {
        io->SetImageFile(iso.string());
        EXPECT_EQ(io->WriteImage(0), S_OK);
        return sink->WaitEvent(kDiscEventDone);
    }
};

// The image recorder writes through libburn's file pseudo-drive: xorriso and isoinfo read back
// the tree, the volume name and the bytes, and the file holds exactly the measured blocks.
TEST(DiscIOOracle, TheImageRecorderWritesTheCompilationToAnIsoFile) {
    QC_REQUIRE_TOOL("xorriso");
    QC_REQUIRE_TOOL("isoinfo");
    const fs::path root = qc::test::TestRoot();
    const fs::path src = root / "src";
    fs::create_directories(src / "A" / "B");
    qc::test::WriteFileBytes(src / "A" / "B" / "empty.txt", "");
    // 3,000,000 bytes are 1464 full blocks and 1728 bytes more, so the last block is partly
    // filled. The pattern repeats only after 8192 bytes, so neighbouring 2048-byte blocks differ
    // and a swapped pair would show in the diff.
    std::string big(3'000'000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 5);
    qc::test::WriteFileBytes(src / "A" / "big.bin", big);
    qc::test::WriteFileBytes(src / "Größe ü.txt", "non-ascii");
    Recorder r;
    std::int32_t a = -1, b = -1, item = -1;
    r.image->SetVolumeName("My_volume_name_is_longer_than_32chars");
    r.image->AddFolderItem(0, "A", &a);
    r.image->AddFolderItem(a, "B", &b);
    r.image->AddFileItem(b, (src / "A" / "B" / "empty.txt").string(), &item);
    r.image->AddFileItem(a, (src / "A" / "big.bin").string(), &item);
    r.image->AddFileItem(0, (src / "Größe ü.txt").string(), &item);
    std::int64_t blocks = 0;
    // Measured before the write, so that the promised size can be held against the file that comes
    // out.
    ASSERT_EQ(r.image->GetSizeInBlocks(&blocks), S_OK);
    const fs::path iso = root / "x.iso";
    ASSERT_EQ(r.Write(iso), kDiscOk) << r.io->GetLastError();
    EXPECT_FALSE(fs::exists(root / "x.iso.part"));
    // The division drops a remainder, so this compares whole blocks.
    EXPECT_EQ(std::int64_t(fs::file_size(iso) / 2048), blocks);
    bool wrote = false;
    for (const auto& e : r.sink->Events())
        wrote = wrote || (e.id == kDiscDispatchProgress && e.b == 13); // the lead-out
    EXPECT_TRUE(wrote);

    const auto listed = qc::test::RunCommand({"xorriso", "-indev", iso.string(), "-find", "/"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    for (const char* path :
         {"'/A'", "'/A/B'", "'/A/B/empty.txt'", "'/A/big.bin'", "'/Größe ü.txt'"})
        EXPECT_NE(listed.out.find(path), std::string::npos) << path << "\n" << listed.out;
    // The name has 37 characters and the volume id field holds 32: it comes back in capitals, cut
    // after "THAN_32". The newline in the searched text proves that nothing follows the cut.
    const auto info = qc::test::RunCommand({"isoinfo", "-d", "-i", iso.string()});
    EXPECT_NE(info.out.find("Volume id: MY_VOLUME_NAME_IS_LONGER_THAN_32\n"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("Joliet"), std::string::npos) << info.out;
    const fs::path out = root / "out";
    // xorriso restores files to the hard disk only with osirrox switched on. The image's root
    // becomes the folder "out", which then lines up with "src".
    const auto extracted = qc::test::RunCommand(
        {"xorriso", "-osirrox", "on", "-indev", iso.string(), "-extract", "/", out.string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    // diff -r exits with 0 only when both trees have the same names and bytes, so this also covers
    // the empty file and the non-ASCII name.
    const auto diff = qc::test::RunCommand({"diff", "-r", src.string(), out.string()});
    EXPECT_EQ(diff.exitCode, 0) << diff.out;
}

// A write that cannot finish leaves the earlier image byte for byte; targets that are folders or
// links are refused before anything is written.
TEST(DiscIOOracle, AFailedWriteKeepsThePreviousImageAndBadTargetsAreRefused) {
    const fs::path root = qc::test::TestRoot();
    qc::test::WriteFileBytes(root / "a.txt", "first");
    Recorder r;
    std::int32_t item = -1;
    r.image->AddFileItem(0, (root / "a.txt").string(), &item);
    const fs::path iso = root / "x.iso";
    ASSERT_EQ(r.Write(iso), kDiscOk) << r.io->GetLastError();
    const std::string before = qc::test::ReadFileBytes(iso);
    // The source vanishes: the write fails and the old image stays.
    qc::test::WriteFileBytes(root / "b.txt", "second");
    // The file has to exist while it is added and be gone before the write starts, so that the
    // failure falls in the write and not in AddFileItem.
    r.image->AddFileItem(0, (root / "b.txt").string(), &item);
    fs::remove(root / "b.txt");
    EXPECT_EQ(r.Write(iso), kDiscFailed);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two binary images.
    EXPECT_TRUE(qc::test::ReadFileBytes(iso) == before);
    EXPECT_FALSE(fs::exists(root / "x.iso.part"));

    fs::create_directories(root / "dir.iso");
    fs::create_symlink("/dev/null", root / "null.iso");
    // b.txt is put back because the image still lists it. Without it the writes below would fail
    // for the missing source and prove nothing about the targets.
    qc::test::WriteFileBytes(root / "b.txt", "second");
    for (const fs::path& bad : {root / "dir.iso", root / "null.iso"}) {
        EXPECT_FALSE(CheckImageTarget(bad.string()).empty()) << bad;
        EXPECT_EQ(r.Write(bad), kDiscFailed) << bad;
    }
    // The refusal must also leave the targets themselves alone: the folder is still a folder, and
    // the link has not been replaced by an image file.
    EXPECT_TRUE(fs::is_directory(root / "dir.iso"));
    EXPECT_TRUE(fs::is_symlink(root / "null.iso"));
}

// A DVD-Video compilation goes through genisoimage: the image has UDF 1.02 with the volume
// label, the VOB comes back unchanged, the measured size is the file's and no staging folder is
// left behind.
TEST(DiscIOOracle, ADvdVideoCompilationIsWrittenWithUdf) {
    for (const char* tool : {"ffmpeg", "dvdauthor", "genisoimage", "udfinfo", "isoinfo"})
        QC_REQUIRE_TOOL(tool);
    const fs::path root = qc::test::TestRoot();
    const fs::path mpg = root / "x.mpg", dvd = root / "dvd";
    // Two seconds of test picture and tone, encoded to the PAL DVD format, so no sample video has
    // to be kept with the tests.
    ASSERT_EQ(qc::test::RunCommand({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                                    "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i", "sine",
                                    "-t", "2", "-target", "pal-dvd", mpg.string()})
                  .exitCode,
              0);
    ::setenv("VIDEO_FORMAT", "PAL", 1);
    ASSERT_EQ(qc::test::RunCommand({"dvdauthor", "-o", dvd.string(), "-t", mpg.string()}).exitCode,
              0);
    // The second run writes the disc's table of contents from the title set made by the first, so
    // the order matters.
    ASSERT_EQ(qc::test::RunCommand({"dvdauthor", "-o", dvd.string(), "-T"}).exitCode, 0);
    // Temporary files are steered into a folder of the test's own, empty at the start; whatever
    // staging leaves behind can then be seen at the end.
    const fs::path stageRoot = root / "tmp";
    fs::create_directories(stageRoot);
    ::setenv("TMPDIR", stageRoot.c_str(), 1);

    Recorder r;
    r.image->SetMode(kDiscImageDvdVideo);
    r.image->SetVolumeName("MY_DVD");
    std::int32_t audio = -1, video = -1, item = -1;
    // AUDIO_TS stays empty; only VIDEO_TS gets files.
    r.image->AddFolderItem(0, "AUDIO_TS", &audio);
    r.image->AddFolderItem(0, "VIDEO_TS", &video);
    for (const auto& e : fs::directory_iterator(dvd / "VIDEO_TS"))
        r.image->AddFileItem(video, e.path().string(), &item);
    std::int64_t blocks = 0;
    ASSERT_EQ(r.image->GetSizeInBlocks(&blocks), S_OK) << r.image->GetLastError();
    const fs::path iso = root / "dvd.iso";
    ASSERT_EQ(r.Write(iso), kDiscOk) << r.io->GetLastError();
    ::unsetenv("TMPDIR");
    EXPECT_EQ(std::int64_t(fs::file_size(iso) / 2048), blocks);
    const auto udf = qc::test::RunCommand({"udfinfo", iso.string()});
    EXPECT_NE(udf.out.find("label=MY_DVD"), std::string::npos) << udf.out;
    EXPECT_NE(udf.out.find("udfrev=1.02"), std::string::npos) << udf.out;
    // isoinfo sends the extracted file to its standard output, so the captured text is the VOB
    // itself. The ";1" is the ISO 9660 file version, part of the name there.
    const auto vob =
        qc::test::RunCommand({"isoinfo", "-i", iso.string(), "-x", "/VIDEO_TS/VTS_01_1.VOB;1"});
    EXPECT_TRUE(vob.out == qc::test::ReadFileBytes(dvd / "VIDEO_TS" / "VTS_01_1.VOB"));
    EXPECT_TRUE(fs::is_empty(stageRoot));
}

// A file of more than 4 GiB fits the image (ISO level 3 splits it into extents).
TEST(DiscIOOracle, AFileOverFourGibibytesIsMeasured) {
    const fs::path root = qc::test::TestRoot();
    const fs::path big = root / "big.bin";
    qc::test::WriteFileBytes(big, "");
    // 9 << 29 is 4,831,838,208, beyond what a 32-bit length can hold, hence the 64-bit cast before
    // the shift. Resizing only sets the length, so hardly any disk space is used.
    fs::resize_file(big, (std::uintmax_t(9) << 29)); // 4.5 GiB, sparse
    Ref<IDiscImage> image = CreateDiscImage();
    std::int32_t item = -1;
    ASSERT_EQ(image->AddFileItem(0, big.string(), &item), S_OK);
    std::int64_t blocks = 0;
    ASSERT_EQ(image->GetSizeInBlocks(&blocks), S_OK) << image->GetLastError();
    // The data alone takes 2,359,296 blocks. The image must be larger, as descriptors and
    // directories come on top; a size cut to 32 bits would fall far below.
    EXPECT_GT(blocks, std::int64_t((std::uintmax_t(9) << 29) / 2048));
}

} // namespace
} // namespace media
