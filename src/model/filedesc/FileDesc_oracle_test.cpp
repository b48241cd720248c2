// The wrapper on clips made by the ffmpeg program, and qcmedia's information block against ffprobe
// and mediainfo (independent readers) on the same clips.
#include "model/filedesc/FileDesc.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include <cpprest/json.h>

#include "base/tables/FormatNames.h"
#include "base/xmp/XMPHelper.h"
#include "platform/media/classes/Create.h"
#include "platform/media/reader/FfmpegUtil.h"
#include "platform/media/reader/TestClips.h"

namespace {

using namespace media::testclips;
using web::json::value;

// The colour flags only label the stream: the pictures stay 8-bit yuv420p from the ordinary test
// source. The labels are what the readers report, so ColorCode must give primaries 9, transfer 16
// and matrix 9, and the block must call the stream HDR on the strength of them.
std::filesystem::path MakeHdrClip() {
    return Make("hdr.mp4", {TestSource(320, 240, 25, 1)},
                {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                 "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace",
                 "bt2020nc"});
}

// Runs a tool and parses its standard output as JSON. A bad exit code is recorded but does not
// stop the parse; output that is not JSON is recorded too and gives an empty object, so a caller
// that reads a required field with at() then throws instead of comparing made-up values.
value RunJson(const std::vector<std::string>& argv) {
    auto r = qc::test::RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
    try {
        return value::parse(r.out);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not JSON from " << argv[0] << ": " << e.what();
        return value::object();
    }
}

// Uses the qcmedia program of the build tree, not one found on the path. Thumbnails are asked for
// because a caller reads "thumbTime" from the block.
value QcMedia(const std::filesystem::path& clip) {
    auto tool = qc::test::BinaryDir() / "tools" / "qcmedia" / "qcmedia";
    return RunJson({tool.string(), "--thumbnails", clip.string()});
}

// Turns ffprobe's rate text into a number: "30000/1001" gives about 29.97, and "25" without a
// slash is read as it stands. A zero denominator, as in "0/0", gives 0 so that no NaN or infinity
// reaches the comparison.
double Rational(const std::string& s) {
    auto slash = s.find('/');
    if (slash == std::string::npos)
        return std::stod(s);
    double d = std::stod(s.substr(slash + 1));
    return d == 0 ? 0 : std::stod(s.substr(0, slash)) / d;
}

// Names both readers print for the colour code points.
int ColorCode(const std::string& name) {
    // Both spellings of one colour property map to one code, so the block's numbers can be held
    // against either reader. A name that is not listed, the empty text of an absent field
    // included, gives -1; a clip in another colour space needs its names added here first.
    static const std::map<std::string, int> codes = {
        {"bt709", 1},      {"BT.709", 1},   {"bt2020", 9},
        {"BT.2020", 9},    {"bt2020nc", 9}, {"BT.2020 non-constant", 9},
        {"smpte2084", 16}, {"PQ", 16},      {"arib-std-b67", 18},
        {"HLG", 18}};
    auto it = codes.find(name);
    return it == codes.end() ? -1 : it->second;
}

// An absent field and a field that is not a string both come back as empty text. Numbers that a
// reader writes as JSON strings, such as mediainfo's "Width", are therefore compared as text,
// while true JSON numbers must be read with as_integer().
std::string Str(const value& v, const char* key) {
    return v.has_field(key) && v.at(key).is_string() ? v.at(key).as_string() : std::string();
}

// Compares qcmedia's block with ffprobe's and mediainfo's view of the same clip.
void CompareWithOracles(const std::filesystem::path& clip, bool hdr) {
    // The ASSERT macros below leave only this function when they fail; the calling test carries on
    // with its own checks.
    value ours = QcMedia(clip);
    ASSERT_EQ(ours.at("result").as_integer(), 0);
    value probe = RunJson({qc::test::FindTool("ffprobe"), "-v", "error", "-show_streams",
                           "-show_chapters", "-show_format", "-of", "json", clip.string()});
    value info = RunJson({qc::test::FindTool("mediainfo"), "--Output=JSON", clip.string()});

    // ffprobe lists all streams in one array. Splitting it by type while keeping the order lets
    // stream i of the block be paired with stream i of the same type here.
    std::vector<value> pv, pa;
    for (const auto& s : probe.at("streams").as_array()) {
        if (Str(s, "codec_type") == "video")
            pv.push_back(s);
        if (Str(s, "codec_type") == "audio")
            pa.push_back(s);
    }
    // Grouping by "@type" gives the same pairing for mediainfo. The lookups below use operator[],
    // which creates an empty list for a type the clip lacks, so its size compares as 0.
    std::map<std::string, std::vector<value>> mi;
    for (const auto& t : info.at("media").at("track").as_array())
        mi[t.at("@type").as_string()].push_back(t);

    const auto& video = ours.at("video").as_array();
    const auto& audio = ours.at("audio").as_array();
    // These counts have to agree before the loops run, because the loops walk the block's streams
    // and index the other two lists with the same number.
    ASSERT_EQ(video.size(), pv.size());
    ASSERT_EQ(audio.size(), pa.size());
    ASSERT_EQ(video.size(), mi["Video"].size());
    ASSERT_EQ(audio.size(), mi["Audio"].size());

    for (std::size_t i = 0; i < video.size(); ++i) {
        const value& v = video.at(i);
        const value& p = pv[i];
        const value& m = mi["Video"][i];
        EXPECT_EQ(v.at("codecName").as_string(), Str(p, "codec_name"));
        EXPECT_EQ(v.at("width").as_integer(), p.at("width").as_integer());
        EXPECT_EQ(v.at("height").as_integer(), p.at("height").as_integer());
        EXPECT_EQ(std::to_string(v.at("width").as_integer()), Str(m, "Width"));
        EXPECT_EQ(std::to_string(v.at("height").as_integer()), Str(m, "Height"));
        double fps = v.at("frameRate").as_double();
        // The two margins follow the precision of the source: ffprobe gives an exact fraction,
        // while mediainfo prints a rounded decimal.
        EXPECT_NEAR(fps, Rational(Str(p, "r_frame_rate")), 1e-6);
        EXPECT_NEAR(fps, std::stod(Str(m, "FrameRate")), 1e-3);
        // The block holds milliseconds and both readers give seconds. Readers may differ on
        // whether the last picture's own duration counts, so one frame is allowed: 40 ms at 25
        // frames per second.
        double frame = 1000.0 / fps;
        EXPECT_NEAR(v.at("duration").as_double(), std::stod(Str(p, "duration")) * 1000, frame);
        EXPECT_NEAR(v.at("duration").as_double(), std::stod(Str(m, "Duration")) * 1000, frame);
        EXPECT_EQ(v.at("colorPrimaries").as_integer(), ColorCode(Str(p, "color_primaries")));
        EXPECT_EQ(v.at("transferCharacteristic").as_integer(), ColorCode(Str(p, "color_transfer")));
        EXPECT_EQ(v.at("colorSpace").as_integer(), ColorCode(Str(p, "color_space")));
        EXPECT_EQ(v.at("colorPrimaries").as_integer(), ColorCode(Str(m, "colour_primaries")));
        EXPECT_EQ(v.at("transferCharacteristic").as_integer(),
                  ColorCode(Str(m, "transfer_characteristics")));
        EXPECT_EQ(v.at("colorSpace").as_integer(), ColorCode(Str(m, "matrix_coefficients")));
        EXPECT_EQ(v.at("hdr").as_bool(), hdr);
    }
    for (std::size_t i = 0; i < audio.size(); ++i) {
        const value& a = audio.at(i);
        const value& p = pa[i];
        const value& m = mi["Audio"][i];
        EXPECT_EQ(a.at("codecName").as_string(), Str(p, "codec_name"));
        EXPECT_EQ(std::to_string(a.at("sampleRate").as_integer()), Str(p, "sample_rate"));
        EXPECT_EQ(std::to_string(a.at("sampleRate").as_integer()), Str(m, "SamplingRate"));
        EXPECT_EQ(a.at("channels").as_integer(), p.at("channels").as_integer());
        EXPECT_EQ(std::to_string(a.at("channels").as_integer()), Str(m, "Channels"));
        // Mask 3 is the front left bit (1) plus the front right bit (2). Other layouts are not
        // checked for their mask.
        if (Str(p, "channel_layout") == "stereo") {
            EXPECT_EQ(a.at("channelMask").as_integer(), 3);
        }
        EXPECT_NEAR(a.at("duration").as_double(), std::stod(Str(p, "duration")) * 1000, 25);
    }

    // A file without tags gets an empty object, so Str gives empty text and the block's title and
    // creation time must be empty as well. The reference is bound to a temporary, whose life it
    // extends to the end of the function.
    const value& ptags =
        probe.at("format").has_field("tags") ? probe.at("format").at("tags") : value::object();
    EXPECT_EQ(ours.at("title").as_string(), Str(ptags, "title"));
    EXPECT_EQ(ours.at("title").as_string(), Str(mi["General"][0], "Title"));
    EXPECT_EQ(ours.at("creationTime").as_string(), Str(ptags, "creation_time"));

    const auto& chapters = ours.at("chapters").as_array();
    const auto& pch = probe.at("chapters").as_array();
    ASSERT_EQ(chapters.size(), pch.size());
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        // Seconds become milliseconds here, and the margin of a thousandth of a millisecond covers
        // only floating-point rounding, not a real difference in position.
        EXPECT_NEAR(chapters.at(i).at("start").as_double(),
                    std::stod(Str(pch.at(i), "start_time")) * 1000, 1e-3);
        EXPECT_NEAR(chapters.at(i).at("end").as_double(),
                    std::stod(Str(pch.at(i), "end_time")) * 1000, 1e-3);
        EXPECT_EQ(chapters.at(i).at("title").as_string(), Str(pch.at(i).at("tags"), "title"));
    }
    // mediainfo lists the chapters as "_hh_mm_ss_mmm": title entries of a menu track.
    if (chapters.size() != 0) {
        // One chapter found in one menu is enough: this confirms that the block and mediainfo
        // agree on a time and its title, while the full list has already been compared with
        // ffprobe's.
        bool found = false;
        for (const auto& menu : mi["Menu"]) {
            if (!menu.has_field("extra"))
                continue;
            for (std::size_t i = 0; i < chapters.size(); ++i) {
                // The start is rounded to whole milliseconds because the key has no finer part.
                // For example, 3723004 ms gives "_01_02_03_004".
                long ms = std::lround(chapters.at(i).at("start").as_double());
                char key[32];
                std::snprintf(key, sizeof key, "_%02ld_%02ld_%02ld_%03ld", ms / 3600000,
                              ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
                if (Str(menu.at("extra"), key) == chapters.at(i).at("title").as_string())
                    found = true;
            }
        }
        EXPECT_TRUE(found) << "no chapter of mediainfo's menus matches";
    }
}

TEST(FileDescOracleTest, InformationBlockAgreesWithFfprobeAndMediainfo) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("ffprobe");
    QC_REQUIRE_TOOL("mediainfo");
    auto clip = MakeTaggedClip();
    CompareWithOracles(clip, false);
    // The time code: the time-code track as both readers see it.
    value ours = QcMedia(clip);
    EXPECT_EQ(ours.at("timeCode").as_string(), "01:00:00:00");
    value info = RunJson({qc::test::FindTool("mediainfo"), "--Output=JSON", clip.string()});
    // Any track may carry the time code, so one match will do. Str gives empty text for tracks
    // without the field, which would equal an empty time code; the check for "01:00:00:00" above
    // is what rules out such a hollow match.
    bool tc = false;
    for (const auto& t : info.at("media").at("track").as_array())
        tc = tc || Str(t, "TimeCode_FirstFrame") == ours.at("timeCode").as_string();
    EXPECT_TRUE(tc);
    // The thumbnail of a 6 s clip is taken at 3000 ms.
    EXPECT_DOUBLE_EQ(ours.at("video").at(0).at("thumbTime").as_double(), 3000);

    CompareWithOracles(MakeHdrClip(), true);
}

TEST(FileDescOracleTest, OpensWithTheRequestItWasGiven) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto clip = MakeTaggedClip();
    FileDescOptions options;
    options.UseHDRDecoder = true;
    // Collects each call of the file-time service with its path and kind, so the test can count
    // how often an open touches the file.
    std::vector<std::pair<std::string, int>> touched;
    options.SetFileTimeFromUnix = [&](const std::string& p, int kind, std::int64_t) {
        touched.emplace_back(p, kind);
        return true;
    };
    SetFileDescOptions(options);

    auto request = media::CreatePropertyBag();
    request->PutInt("Operation", 0, 1);
    request->PutInt("OperationMode", 0, 1);
    request->PutString("FileName", 0, clip.string());
    request->PutBool("OnlyVideoOpen", 0, true);
    CFileDesc* desc = nullptr;
    CreateFileDesc(&desc, nullptr);
    // The hash is longer than what is kept. The Z sits at index 31, the last of the first 32
    // characters, so a cut one character short or long would show in the comparison below.
    std::string hash(40, 'a');
    hash[31] = 'Z';
    ASSERT_EQ(desc->OpenFile(request.Get(), clip.string(), hash, 0), 0);
    // OpenFile writes into the caller's own document: the shortened hash and the decoder settings
    // can be read back from the request after the open.
    EXPECT_EQ(request->GetString("FileHash", 0, ""), hash.substr(0, 32));
    media::Ref<media::IPropertyBag> settings;
    ASSERT_EQ(request->GetChild("VDecoderSettings", 0, 1, settings), S_OK);
    EXPECT_EQ(settings->GetInt("HDRUsingMode", 0, 0), 1);
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0].second, 2); // last access

    EXPECT_EQ(desc->m_nVideoStreams, 1);
    EXPECT_EQ(desc->m_nAudioStreams, 0); // only video was asked for
    EXPECT_EQ(desc->m_MediaInfo.Title, "Clip title");
    EXPECT_EQ(desc->m_MediaInfo.TimeCode, "01:00:00:00");
    EXPECT_EQ(desc->m_MediaInfo.VideoStreams[0].MetaInfo.get().TimeCode, "01:00:00:00");
    // 150 frames over the clip's 6 s are 25 per second.
    EXPECT_EQ(desc->m_MediaInfo.VideoStreams[0].FramesCount, 150);
    EXPECT_EQ(desc->m_DefaultOutputFileName, (qc::test::TestRoot() / "av_New.mp4").string());
    EXPECT_EQ(desc->GetUsedHWDecoderState(), 0);
    ASSERT_TRUE(desc->m_pDstFileDesc);
    EXPECT_EQ(desc->m_pDstFileDesc->GetSources().size(),
              1u); // no profile manager: the wrapper itself
    media::Value colorSpace, image;
    ASSERT_EQ(desc->m_pMediaFile->GetProperty("DecodeColorSpace", colorSpace), S_OK);
    // Without a profile manager the low 32 bits are those of kDefaultDecodeColorSpace, and the
    // upper 32 are all set, as when a negative 32-bit number is widened to 64 bits. The property
    // must hold this widened value, not the plain constant.
    EXPECT_EQ(colorSpace, media::Value(std::uint64_t(0xFFFFFFFF8000001Cull)));
    ASSERT_EQ(desc->m_pMediaFile->GetProperty("ImageFile", image), S_OK);
    // Byte 1 of the flags is clear in this open, so the file is not marked as an image.
    EXPECT_EQ(image, media::Value(std::int16_t(0)));
    // CreateFileDesc handed the wrapper over with a count of 1 and no smart pointer holds it here,
    // so this call gives back that reference.
    desc->Release();
    // The options are global and hold a function that refers to this test's local list, so they go
    // back to the defaults before the list is gone.
    SetFileDescOptions(FileDescOptions());
}

// Overrides just the one function that has no default. The base class answers the rest: no
// selected profile and format type 0.
struct ProfileManager : IFileDescProfileManager {
    std::uint64_t GetDefaultColorSpace() const override { return 28; }
};

TEST(FileDescOracleTest, ProfileManagerAndOpenWithAGivenMediaFile) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto clip = MakeTaggedClip();
    // Declared before the wrapper so that it is destroyed after it: the wrapper keeps a plain
    // pointer to the manager.
    ProfileManager manager;
    CFileDesc desc(&manager);
    media::Ref<media::Object> file;
    ASSERT_EQ(media::create(media::CLSID_MediaFile, file), S_OK);
    ASSERT_EQ(desc.OpenWithMediaFile(clip.string(), "", file.Get()), 0);
    // The wrapper must work on the object it was given and not on one of its own. The cast brings
    // both pointers to the same base type, so that identity is compared.
    EXPECT_EQ(static_cast<media::Object*>(desc.m_pMediaFile.Get()), file.Get());
    media::Value colorSpace;
    ASSERT_EQ(desc.m_pMediaFile->GetProperty("DecodeColorSpace", colorSpace), S_OK);
    // The manager's value arrives unchanged, where an open without a manager uses the default
    // colour space.
    EXPECT_EQ(colorSpace, media::Value(std::uint64_t(28)));
    ASSERT_TRUE(desc.m_pDstFileDesc);
    EXPECT_TRUE(
        desc.m_pDstFileDesc->GetSources().empty()); // with a manager the wrapper is not listed
    ASSERT_TRUE(desc.m_pDstFileDesc->GetProfileDesc());
    // The pointers are compared, not the contents: the profile descriptor shares the wrapper's
    // tags document instead of holding a copy.
    EXPECT_EQ(desc.m_pDstFileDesc->GetProfileDesc()->m_pTagsDocument.Get(),
              desc.m_pTagsDocument.Get());
    EXPECT_EQ(desc.m_pDstFileDesc->GetProfileManager(), &manager);
    // The change has to reach the destination descriptor too, which keeps its own pointer to the
    // manager.
    desc.SetProfileManager(nullptr);
    EXPECT_EQ(desc.m_pDstFileDesc->GetProfileManager(), nullptr);
    // The encoder (the sequence, still without inputs) takes the release.
    EXPECT_TRUE(desc.m_pDstFileDesc->HasEncoder());
    EXPECT_EQ(desc.m_pDstFileDesc->ReleaseEncoderResources(-2, 0x10001), S_OK);
}

TEST(FileDescOracleTest, ThumbnailPositionsAndSizes) {
    QC_REQUIRE_TOOL("ffmpeg");
    // The expected times are half the duration, taken back to the start of the picture shown then:
    // 2 s gives 1000 ms, and 1 s at 5 frames per second gives 400, since 500 falls in the picture
    // from 400 to 600. The 30 s clip gives 4000 and not its half. Heights are cut to a multiple of
    // 16: 1920x1080 gives 180, then 176. The 720x576 clip has pixels of 16/15, so it is shown at
    // 4:3 and gives 240.
    struct Case {
        const char* name;
        std::vector<std::string> input;
        std::vector<std::string> args;
        double time;
        int w, h;
    } cases[] = {
        {"long.mp4",
         TestSource(160, 120, 5, 30),
         {"-c:v", "libx264", "-preset", "ultrafast"},
         4000,
         320,
         240},
        {"hd.mp4",
         TestSource(1920, 1080, 2, 2),
         {"-c:v", "libx264", "-preset", "ultrafast"},
         1000,
         320,
         176},
        {"pal.mp4",
         TestSource(720, 576, 5, 1),
         {"-vf", "setsar=16/15", "-c:v", "libx264", "-preset", "ultrafast"},
         400,
         320,
         240},
    };
    for (const auto& c : cases) {
        auto clip = Make(c.name, {c.input}, c.args);
        CFileDesc desc(nullptr);
        ASSERT_EQ(desc.OpenFile(nullptr, clip.string(), "", 0), 0) << c.name;
        // The clip has one video stream, so index 1 lies past the end and must be refused without
        // harm to the read of stream 0 that follows.
        EXPECT_FALSE(desc.ReadThumbnail(1));
        ASSERT_TRUE(desc.ReadThumbnail(0)) << c.name;
        const auto& v = desc.m_MediaInfo.VideoStreams[0];
        EXPECT_EQ(v.ThumbWidth, c.w) << c.name;
        EXPECT_EQ(v.ThumbHeight, c.h) << c.name;
        ASSERT_TRUE(v.Thumbnail);
        EXPECT_EQ(v.Thumbnail->GetWidth(), c.w);
        EXPECT_EQ(v.Thumbnail->GetHeight(), c.h);
        EXPECT_DOUBLE_EQ(media::Query<media::IMediaSample>(v.Thumbnail)->GetStart(), c.time)
            << c.name;
        EXPECT_TRUE(desc.ReadThumbnail(0)); // kept
    }
}

// A still image gives its one picture as the thumbnail, whatever its size (a JPEG of 64 px and more
// reports one frame of 40 ms, whose half the thumbnail seeks to).
TEST(FileDescOracleTest, StillImagesGiveTheirOneFrame) {
    QC_REQUIRE_TOOL("ffmpeg");
    // A square picture gives 320x320 at any size, since 320 is already a multiple of 16. For
    // 720x477 the height is 320 * 477 / 720 = 212, cut down to 208.
    const struct {
        int w, h, thumbHeight;
    } cases[] = {{16, 16, 320}, {64, 64, 320}, {161, 161, 320}, {720, 477, 208}};
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + ".jpg";
        auto picture = Make(name, {TestSource(c.w, c.h, 1, 1)}, {"-frames:v", "1"});
        CFileDesc desc(nullptr);
        ASSERT_EQ(desc.OpenFile(nullptr, picture.string(), "", 0), 0) << name;
        ASSERT_TRUE(desc.ReadThumbnail(0)) << name;
        const auto& v = desc.m_MediaInfo.VideoStreams[0];
        EXPECT_EQ(v.ThumbWidth, 320) << name;
        EXPECT_EQ(v.ThumbHeight, c.thumbHeight) << name;
        ASSERT_TRUE(v.Thumbnail) << name;
        EXPECT_EQ(v.Thumbnail->GetHeight(), c.thumbHeight) << name;
        EXPECT_DOUBLE_EQ(media::Query<media::IMediaSample>(v.Thumbnail)->GetStart(), 0) << name;
    }
}

// Each file's container code names its container, and every demuxer the media layer opens files
// with whose name is one of the container names has that code.
TEST(FileDescOracleTest, ContainerCodesOfEveryDemuxer) {
    QC_REQUIRE_TOOL("ffmpeg");
    const struct {
        const char* file;
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {"a.flac", {}, 12}, {"a.voc", {}, 10}, {"a.ac3", {}, 4}, {"a.dts", {"-strict", "-2"}, 5},
        {"a.au", {}, 11},
    };
    for (const auto& c : cases) {
        auto file = Make(c.file, {SineSource(48000, 0.2)}, c.args);
        CFileDesc desc(nullptr);
        ASSERT_EQ(desc.OpenFile(nullptr, file.string(), "", 0), 0) << c.file;
        EXPECT_EQ(desc.m_MediaInfo.ContainerType, c.code) << c.file;
    }
    // Gathers the names in the container table; codes without a name give empty text and are left
    // out. These names are compared with upper-case demuxer names below.
    std::set<std::string> names;
    for (int code = 1; code < 200; ++code)
        if (*qc::tables::GetContainerFormatName(code))
            names.insert(qc::tables::GetContainerFormatName(code));
    int matched = 0;
    for (const std::string& demuxer : media::ff::OpenableDemuxers()) {
        // A demuxer's name can be a list such as "mov,mp4,m4a", so each part is looked up by
        // itself, while the full name still goes to the code lookup together with the part.
        std::istringstream list(demuxer);
        for (std::string alias; std::getline(list, alias, ',');) {
            std::string upper = alias;
            // The cast is needed because toupper is undefined for negative values, which a plain
            // char can hold.
            for (char& ch : upper)
                ch = char(std::toupper(static_cast<unsigned char>(ch)));
            if (!names.count(upper))
                continue;
            ++matched;
            // The code must be non-zero and have a name in the table. That name is not compared
            // with the part that matched, as a list of several names may lead to one code.
            const int code = media::ff::ContainerCodeOfDemuxer(demuxer, alias);
            EXPECT_NE(code, 0) << demuxer;
            EXPECT_STRNE(qc::tables::GetContainerFormatName(code), "") << demuxer;
        }
    }
    // Counts matching name parts, not demuxers. Without a lower bound the loop would also pass if
    // no name matched at all.
    EXPECT_GE(matched, 20); // Debian's FFmpeg has demuxers for most of the containers
}

TEST(FileDescOracleTest, FreeResourcesModes) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto clip = MakeTaggedClip();
    CFileDesc desc(nullptr);
    ASSERT_EQ(desc.OpenFile(nullptr, clip.string(), "", 0), 0);
    // Kept only to compare addresses: mode 2 must leave the same media-file object in place.
    media::IMediaFile* first = desc.m_pMediaFile.Get();
    desc.FreeResources(1);
    EXPECT_TRUE(desc.m_bOpened);
    EXPECT_TRUE(desc.ReadThumbnail(0)); // the decoder comes back on demand
    desc.FreeResources(2);
    EXPECT_TRUE(desc.m_bOpened);
    EXPECT_EQ(desc.m_pMediaFile.Get(), first);
    // Mode 0 closes the wrapper, unlike modes 1 and 2: the information block is emptied, and the
    // stream count fails on the new object until a file is opened in it. The wrapper still knows
    // its path, so ReopenFile below needs no arguments.
    desc.FreeResources(0);
    EXPECT_FALSE(desc.m_bOpened);
    ASSERT_TRUE(desc.m_pMediaFile); // a fresh, empty media-file object
    std::int32_t count = -1;
    EXPECT_LT(desc.m_pMediaFile->GetVideoStreamCount(&count), 0);
    EXPECT_TRUE(desc.m_MediaInfo.VideoStreams.empty());
    EXPECT_EQ(desc.ReopenFile(), 0);
    EXPECT_TRUE(desc.m_bOpened);
}

TEST(FileDescOracleTest, DamagedAndOddFiles) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto clip = MakeTaggedClip();
    auto cut = qc::test::TestRoot() / "cut.mp4";
    // A clip cut off after 10000 bytes has to be reported as corrupt, which is a different answer
    // from the bad format of the text file below, although both are named .mp4.
    qc::test::WriteFileBytes(cut, qc::test::ReadFileBytes(clip).substr(0, 10000));
    CFileDesc damaged(nullptr);
    EXPECT_EQ(damaged.OpenFile(nullptr, cut.string(), "", 0), HRESULT_ERROR_FILE_CORRUPT);
    EXPECT_FALSE(damaged.m_bOpened);
    // A file in no media format, an empty one and a missing one each say why.
    const auto text = qc::test::TestRoot() / "text.mp4";
    qc::test::WriteFileBytes(text, "not a media file\n");
    const auto empty = qc::test::TestRoot() / "empty.mp4";
    qc::test::WriteFileBytes(empty, "");
    // The last entry is the test folder itself: a directory is refused as an invalid argument, not
    // as a missing file.
    const std::pair<std::filesystem::path, HRESULT> refused[] = {
        {text, HRESULT_ERROR_BAD_FORMAT},
        {empty, HRESULT_ERROR_BAD_FORMAT},
        {qc::test::TestRoot() / "none.mp4", STG_E_FILENOTFOUND},
        {qc::test::TestRoot(), E_INVALIDARG},
    };
    for (const auto& [path, hr] : refused) {
        CFileDesc desc(nullptr);
        EXPECT_EQ(desc.OpenFile(nullptr, path.string(), "", 0), hr) << path;
    }
    // A failed open after a good one leaves the wrapper closed, not claiming the earlier file.
    ASSERT_EQ(damaged.OpenFile(nullptr, clip.string(), "", 0), 0);
    EXPECT_TRUE(damaged.m_bOpened);
    EXPECT_LT(damaged.OpenFile(nullptr, cut.string(), "", 0), 0);
    EXPECT_FALSE(damaged.m_bOpened);

    // The pictures are ordinary MPEG-4, but the stream carries a codec tag that does not belong to
    // it; ffmpeg writes such a tag only with the relaxed "-strict" setting. The open must still
    // succeed with codec 0, and only the thumbnail fails.
    auto odd = Make("odd.avi", {TestSource(160, 120, 10, 1)},
                    {"-c:v", "mpeg4", "-tag:v", "QQQQ", "-strict", "unofficial"});
    CFileDesc unknown(nullptr);
    ASSERT_EQ(unknown.OpenFile(nullptr, odd.string(), "", 0), 0);
    EXPECT_EQ(unknown.m_MediaInfo.ContainerType, 100);
    ASSERT_EQ(unknown.m_MediaInfo.VideoStreams.size(), 1u);
    EXPECT_EQ(unknown.m_MediaInfo.VideoStreams[0].CodecId, 0);
    EXPECT_FALSE(unknown.ReadThumbnail(0));
}

// XMP markers of the file (written into it by exiftool) become the chapters, in place of the
// container's.
TEST(FileDescOracleTest, XmpMarkersBecomeChapters) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("exiftool");
    // The toolkit has to be running before the packet is built and stay up while the files are
    // opened, so it is ended after the last open.
    ASSERT_TRUE(qc::xmp::InitXmpToolkit());
    qc::xmp::ProjectMetaTags tags;
    tags.title = "Marked";
    tags.frameRate = 25;
    qc::xmp::MediaMarker markers[2];
    // Marker times are in seconds while chapters are in milliseconds, so 1.0 and 2.5 must come
    // back as 1000 and 2500.
    markers[0].start = 1.0;
    markers[0].end = 2.5;
    markers[0].name = "First";
    markers[0].comment = "note";
    markers[0].hasColor = true;
    markers[0].color = 0x0000FF;
    markers[1].start = 4.0;
    markers[1].end = 4.0;
    markers[1].name = "Second";
    markers[1].hasColor = true;
    markers[1].color = 0x00FF00;
    std::string packet = qc::xmp::CXMPHelper::CreateXMP(tags, markers, 2);
    ASSERT_FALSE(packet.empty());
    auto xmpFile = qc::test::TestRoot() / "markers.xmp";
    qc::test::WriteFileBytes(xmpFile, packet);
    auto clip = MakeTaggedClip();
    // The "<=" form makes exiftool take the value from the packet file, so the XMP goes into the
    // clip as one block. The clip is changed in place without a backup copy and keeps its
    // container chapters.
    auto r = qc::test::RunCommand({qc::test::FindTool("exiftool"), "-q", "-overwrite_original",
                                   "-XMP<=" + xmpFile.string(), clip.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    CFileDesc withMarkers(nullptr);
    // 0x1000000 sets the lowest bit of byte 3, which asks for the markers as chapters.
    ASSERT_EQ(withMarkers.OpenFile(nullptr, clip.string(), "", 0x1000000), 0);
    const auto& ch = withMarkers.m_MediaInfo.Chapters;
    ASSERT_EQ(ch.size(), 2u);
    EXPECT_EQ(ch[0].Title, "First");
    EXPECT_EQ(ch[0].Description, "note");
    EXPECT_DOUBLE_EQ(ch[0].Start, 1000);
    EXPECT_DOUBLE_EQ(ch[0].End, 2500);
    EXPECT_TRUE(ch[0].HasColor);
    EXPECT_EQ(ch[0].Color, 0x0000FFu);
    EXPECT_DOUBLE_EQ(ch[1].Start, 4000);

    CFileDesc without(nullptr); // byte 3 clear: the container's chapters
    // The same file is opened again, now holding both markers and container chapters, so the flag
    // alone decides which list is read.
    ASSERT_EQ(without.OpenFile(nullptr, clip.string(), "", 0), 0);
    ASSERT_EQ(without.m_MediaInfo.Chapters.size(), 2u);
    EXPECT_EQ(without.m_MediaInfo.Chapters[1].Title, "Main part");
    qc::xmp::TerminateXmpToolkit();
}

// A file that is still being written (FLV) is read again on request and its durations grow.
TEST(FileDescOracleTest, GrowingFileRefresh) {
    QC_REQUIRE_TOOL("ffmpeg");
    // The option keeps the muxer from writing the duration and file size into the header, so the
    // length cannot simply be read from there, as with a file still being written.
    auto full = Make("full.flv", {TestSource(160, 120, 10, 4)},
                     {"-c:v", "flv1", "-flvflags", "no_duration_filesize"});
    std::string bytes = qc::test::ReadFileBytes(full);
    auto growing = qc::test::TestRoot() / "growing.flv";
    // The first two fifths of the bytes stand for the recording so far. The cut is made by size,
    // so it may fall inside a packet, and the open must cope with that.
    qc::test::WriteFileBytes(growing, bytes.substr(0, bytes.size() * 2 / 5));
    CFileDesc desc(nullptr);
    ASSERT_EQ(desc.OpenFile(nullptr, growing.string(), "", 0), 0);
    EXPECT_EQ(desc.m_MediaInfo.ContainerType, 141);
    // Taken before the file grows, as the refresh changes the same block in place.
    double before = desc.m_MediaInfo.VideoStreams.at(0).Duration;
    qc::test::WriteFileBytes(growing, bytes);
    ASSERT_TRUE(desc.RefreshGrowingFile());
    EXPECT_GT(desc.m_MediaInfo.VideoStreams[0].Duration, before + 500);
    // The frame count must be worked out again from the new duration, with the fraction dropped:
    // 10 frames per second over 3950 ms would give 39.
    EXPECT_EQ(desc.m_MediaInfo.VideoStreams[0].FramesCount,
              std::int32_t(desc.m_MediaInfo.VideoStreams[0].FrameRate *
                           desc.m_MediaInfo.VideoStreams[0].Duration / 1000));

    CFileDesc mp4(nullptr);
    ASSERT_EQ(mp4.OpenFile(nullptr, MakeTaggedClip().string(), "", 0), 0);
    EXPECT_FALSE(mp4.RefreshGrowingFile()); // only files of that kind
}

} // namespace
