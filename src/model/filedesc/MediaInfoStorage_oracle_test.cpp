// The media information block in a compound file through the storage layer, as olefile lists it,
// in both section encodings.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/filedesc/MediaInfoStorage.h"

namespace {

using qc::test::RunCommand;

const char* const kPython = "/usr/bin/python3";

// The values sit where a narrowing or a signed conversion would show: the channel mask sets bit 63
// as well as bits 0 and 1, and the chapter colour fills all 32 unsigned bits.
TMediaInfo Sample() {
    TMediaInfo info;
    info.ContainerType = 121;
    info.Title = "Clip";
    TVideoStreamInfo v;
    v.fccHandler = 0x31637661;
    v.Bitrate = 5000000000LL; // beyond 32 bits
    v.Duration = 2000;
    v.Width = 320;
    v.Flags = -1; // all bits
    TCameraMetaInfo meta;
    meta.ReelName = "A001";
    meta.GoodTakeKnown = true;
    // The record is filled in before this call because equal records are shared behind the setter,
    // so a later change to meta would not reach the stream.
    SetCameraMetaInfo(v, meta);
    info.VideoStreams.push_back(v);
    info.VideoStreams.push_back(TVideoStreamInfo{}); // no camera meta: no sub-storage
    TAudioStreamInfo a;
    a.ChannelMask = 0x8000000000000003ull;
    a.SampleRate = 48000;
    info.AudioStreams.push_back(a);
    info.Chapters.push_back({0, 1000, "A", "", true, 0xFFFFFFFFu});
    return info;
}

TEST(MediaInfoStorageOracle, BlockInACompoundFileListsMetaInfoAndReadsBack) {
    for (bool recordStreams : {false, true}) {
        const std::string path =
            (qc::test::TestRoot() / (recordStreams ? "r.stg" : "p.stg")).string();
        TMediaInfo info = Sample();
        {
            // The writer has a block of its own, so it is gone before olefile and the reader open
            // the same path. Commit comes after the section has been saved.
            auto w = CStorageWriter::CreateFileStorage(path, false, recordStreams);
            ASSERT_TRUE(info.SaveMediaInfo(w));
            ASSERT_TRUE(w.Commit());
        }
        QC_REQUIRE_TOOL(kPython);
        // olefile gives each entry as a list of name parts, and storages=True is needed to list a
        // storage itself and not just its streams. A part with unprintable characters prints as
        // '#', so a control character cannot upset the searches below.
        auto list =
            RunCommand({kPython, "-c",
                        "import olefile,sys\n"
                        "for e in sorted(olefile.OleFileIO(sys.argv[1]).listdir(storages=True)):"
                        " print('/'.join(x if x.isprintable() else '#' for x in e))",
                        path});
        ASSERT_EQ(list.exitCode, 0) << list.err;
        EXPECT_NE(list.out.find("MetaInfo0\n"), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("MetaInfo0/"), std::string::npos) << list.out; // its section
        // Stream 1 has an empty camera record, so its index must not appear in the listing,
        // neither as a storage nor as a parent.
        EXPECT_EQ(list.out.find("MetaInfo1"), std::string::npos) << list.out;

        auto r = CStorageReader::OpenFileStorage(path, false);
        TMediaInfo back;
        ASSERT_TRUE(back.LoadMediaInfo(r));
        ASSERT_EQ(back.VideoStreams.size(), 2u);
        EXPECT_EQ(back.ContainerType, 121);
        EXPECT_EQ(back.VideoStreams[0].fccHandler, 0x31637661u);
        EXPECT_EQ(back.VideoStreams[0].Bitrate, 5000000000LL);
        EXPECT_EQ(back.VideoStreams[0].Flags, -1);
        EXPECT_TRUE(back.VideoStreams[0].MetaInfo.get() == info.VideoStreams[0].MetaInfo.get());
        EXPECT_TRUE(back.VideoStreams[1].MetaInfo.get().IsEmpty());
        EXPECT_EQ(back.AudioStreams.at(0).ChannelMask, 0x8000000000000003ull);
        EXPECT_EQ(back.Chapters.at(0).Color, 0xFFFFFFFFu);
        EXPECT_EQ(back.Chapters.at(0).End, 1000);
    }

    // A storage without the section: true, and the block unchanged.
    const std::string empty = (qc::test::TestRoot() / "e.stg").string();
    {
        auto w = CStorageWriter::CreateFileStorage(empty, false, false);
        ASSERT_TRUE(w.Commit());
    }
    auto r = CStorageReader::OpenFileStorage(empty, false);
    // The block starts filled, so a load that cleared it before finding no section would fail on
    // the title and the stream count.
    TMediaInfo kept = Sample();
    EXPECT_TRUE(kept.LoadMediaInfo(r));
    EXPECT_EQ(kept.Title, "Clip");
    EXPECT_EQ(kept.VideoStreams.size(), 2u);
}

} // namespace
