// Many files open on one source: the decoders and threads they run stay within the budget, the
// pictures they share are those each would have decoded alone, and decoders left idle close.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "platform/media/classes/Create.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/reader/DecoderBudget.h"
#include "platform/media/reader/Reader.h"
#include "platform/media/reader/SharedFrames.h"
#include "platform/media/reader/TestClips.h"

namespace media {
namespace {

using namespace media::testclips;

int ThreadsOfProcess() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

Ref<IMediaFile> OpenFile(const std::string& path) {
    Ref<IMediaFile> file;
    EXPECT_EQ(create(CLSID_MediaFile, file), S_OK);
    auto request = CreatePropertyBag();
    request->PutInt("Operation", 0, 1);
    request->PutInt("OperationMode", 0, 1);
    request->PutString("FileName", 0, path);
    if (FAILED(file->Command(kFileCommandOpen, request.Get(), nullptr)))
        return {};
    return file;
}

Ref<IMediaSource> SourceOf(const Ref<IMediaFile>& file) {
    return media::Query<IMediaSource>(file);
}

std::string Pixels(const Ref<Object>& frame) {
    auto f = media::Query<IVideoFrame>(frame);
    if (!f)
        return {};
    std::int32_t pitch = 0;
    const std::uint8_t* row = f->GetPlane(0, &pitch);
    std::string bytes;
    for (std::int32_t y = 0; y < f->GetHeight(); ++y, row += pitch)
        bytes.append(reinterpret_cast<const char*>(row), std::size_t(f->GetWidth()) * 4);
    return bytes;
}

double StartOf(const Ref<Object>& frame) {
    auto s = media::Query<IMediaSample>(frame);
    return s ? s->GetStart() : -1;
}

// 640x360 at 25 fps, 4 s, H.264 with a key frame every 25 frames.
std::filesystem::path MakeClip() {
    return Make("shared.mp4", {TestSource(640, 360, 25, 4)},
                {"-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
}

struct BudgetLimits {
    BudgetLimits(int decoders, int workers, int idleMs) {
        CDecoderBudget::Instance().SetLimits(decoders, workers, std::chrono::milliseconds(idleMs));
    }
    ~BudgetLimits() { CDecoderBudget::Instance().SetLimits(0, 0, {}); }
};

// Before the budget each file opened a decoder of its own with a thread per CPU and kept it: 150
// files of one clip ran thousands of threads and held a decoded picture each.
TEST(SharedReadersOracleTest, ManyFilesOfOneSourceStayWithinTheBudget) {
    QC_REQUIRE_TOOL("ffmpeg");
    const auto clip = MakeClip();
    ASSERT_FALSE(clip.empty());
    // Another name of the same file shares too.
    const auto link = qc::test::TestRoot() / "link.mp4";
    std::filesystem::create_symlink(clip, link);
    std::string alone;
    {
        auto file = OpenFile(clip.string());
        ASSERT_TRUE(file);
        Ref<Object> frame;
        ASSERT_EQ(SourceOf(file)->Seek(-1, kSeekShown, 1000), S_OK);
        ASSERT_EQ(SourceOf(file)->ReadFrame(-1, 0, frame), S_OK);
        alone = Pixels(frame);
    }
    const int before = ThreadsOfProcess();
    const int maxDecoders = CDecoderBudget::Instance().MaxDecoders();
    std::vector<Ref<IMediaFile>> files;
    std::vector<Ref<Object>> frames;
    int peakThreads = before, peakDecoders = 0;
    for (int i = 0; i < 150; ++i) {
        files.push_back(OpenFile((i % 3 ? clip : link).string()));
        ASSERT_TRUE(files.back());
        Ref<Object> frame;
        ASSERT_EQ(SourceOf(files.back())->Seek(-1, kSeekShown, 1000), S_OK);
        ASSERT_EQ(SourceOf(files.back())->ReadFrame(-1, 0, frame), S_OK);
        EXPECT_DOUBLE_EQ(StartOf(frame), 1000);
        frames.push_back(frame);
        peakThreads = std::max(peakThreads, ThreadsOfProcess());
        peakDecoders = std::max(peakDecoders, CDecoderBudget::Instance().OpenDecoders());
    }
    EXPECT_LE(peakDecoders, maxDecoders);
    EXPECT_LE(peakThreads - before, 40);
    // One picture, shown by every file.
    // The first file read alone; from the second on the source is shared.
    std::int32_t pitch = 0;
    const std::uint8_t* first = media::Query<IVideoFrame>(frames[1])->GetPlane(0, &pitch);
    for (const auto& frame : std::vector<Ref<Object>>(frames.begin() + 1, frames.end())) {
        EXPECT_EQ(media::Query<IVideoFrame>(frame)->GetPlane(0, &pitch), first);
        EXPECT_TRUE(SharesPixels(frame.Get()));
    }
    EXPECT_EQ(Pixels(frames.back()), alone);
}

// Files reading different times in turn, through a budget of two decoders that closes idle ones
// at once, and reading on after a shared picture: every picture is the one a file alone gives.
TEST(SharedReadersOracleTest, SharedPicturesEqualThoseOfAFileAlone) {
    QC_REQUIRE_TOOL("ffmpeg");
    const auto clip = MakeClip();
    ASSERT_FALSE(clip.empty());
    const std::vector<double> times = {0, 40, 1000, 1040, 2960, 500, 3960, 120};
    std::map<double, std::string> alone, next;
    {
        auto file = OpenFile(clip.string());
        ASSERT_TRUE(file);
        for (double t : times) {
            Ref<Object> frame, after;
            ASSERT_EQ(SourceOf(file)->Seek(-1, kSeekShown, t), S_OK);
            ASSERT_EQ(SourceOf(file)->ReadFrame(-1, 0, frame), S_OK);
            alone[t] = Pixels(frame);
            if (SourceOf(file)->ReadFrame(-1, 0, after) == S_OK)
                next[t] = Pixels(after);
        }
    }
    BudgetLimits limits(2, 1, 1);
    std::vector<Ref<IMediaFile>> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(OpenFile(clip.string()));
        ASSERT_TRUE(files.back());
    }
    for (int round = 0; round < 2; ++round)
        for (std::size_t k = 0; k < times.size(); ++k)
            for (std::size_t i = 0; i < files.size(); ++i) {
                const double t = times[(k + i + round) % times.size()];
                auto source = SourceOf(files[i]);
                Ref<Object> frame;
                ASSERT_EQ(source->Seek(-1, kSeekShown, t), S_OK);
                ASSERT_EQ(source->ReadFrame(-1, 0, frame), S_OK);
                EXPECT_EQ(Pixels(frame), alone[t]) << "file " << i << " at " << t;
                EXPECT_LE(CDecoderBudget::Instance().OpenDecoders(), 2);
                if (i % 2 == 0 && next.count(t)) {
                    Ref<Object> after;
                    ASSERT_EQ(source->ReadFrame(-1, 0, after), S_OK);
                    EXPECT_EQ(Pixels(after), next[t]) << "file " << i << " after " << t;
                }
            }
}

// The file whose decoder goes on for the source makes the others' pictures: its own reader still
// reads on from its own picture, and a reader given a picture made elsewhere reads on from that.
TEST(SharedReadersOracleTest, TheDecoderLentToOthersReadsOnFromItsOwnPicture) {
    QC_REQUIRE_TOOL("ffmpeg");
    const auto clip = MakeClip();
    ASSERT_FALSE(clip.empty());
    std::map<double, std::pair<std::string, std::string>> alone; // the picture and the next one
    {
        auto file = OpenFile(clip.string());
        ASSERT_TRUE(file);
        for (double t : {1000.0, 2960.0, 400.0}) {
            Ref<Object> frame, after;
            ASSERT_EQ(SourceOf(file)->Seek(-1, kSeekShown, t), S_OK);
            ASSERT_EQ(SourceOf(file)->ReadFrame(-1, 0, frame), S_OK);
            ASSERT_EQ(SourceOf(file)->ReadFrame(-1, 0, after), S_OK);
            alone[t] = {Pixels(frame), Pixels(after)};
        }
    }
    auto lead = SourceOf(OpenFile(clip.string()));
    auto other = SourceOf(OpenFile(clip.string()));
    ASSERT_TRUE(lead && other);
    Ref<Object> frame;
    ASSERT_EQ(lead->Seek(-1, kSeekShown, 1000), S_OK);
    ASSERT_EQ(lead->ReadFrame(-1, 0, frame), S_OK);
    EXPECT_EQ(Pixels(frame), alone[1000].first);
    ASSERT_EQ(other->Seek(-1, kSeekShown, 2960), S_OK); // made by the first file's decoder
    ASSERT_EQ(other->ReadFrame(-1, 0, frame), S_OK);
    EXPECT_EQ(Pixels(frame), alone[2960].first);
    EXPECT_EQ(CDecoderBudget::Instance().OpenDecoders(), 1);
    ASSERT_EQ(lead->ReadFrame(-1, 0, frame), S_OK);
    EXPECT_EQ(Pixels(frame), alone[1000].second);
    ASSERT_EQ(other->ReadFrame(-1, 0, frame), S_OK);
    EXPECT_EQ(Pixels(frame), alone[2960].second);
    ASSERT_EQ(other->Seek(-1, kSeekShown, 400), S_OK);
    ASSERT_EQ(other->ReadFrame(-1, 0, frame), S_OK);
    EXPECT_EQ(Pixels(frame), alone[400].first);
}

// A file asked for its decoded planes (an export passing a plain frame through) and a file of the
// same clip giving packed pictures share none: each gets its pictures in its own layout, whichever
// asks first and whichever decoder is lent.
TEST(SharedReadersOracleTest, FilesGivingDecodedPlanesShareNoPictureWithPackedOnes) {
    QC_REQUIRE_TOOL("ffmpeg");
    const auto clip = MakeClip();
    ASSERT_FALSE(clip.empty());
    auto planar = SourceOf(OpenFile(clip.string()));
    auto packed = SourceOf(OpenFile(clip.string()));
    ASSERT_TRUE(planar && packed);
    ASSERT_EQ(planar->PutProperty("PlanarFrames", Value(std::int32_t(1))), S_OK);
    const auto format = [](const Ref<Object>& frame) {
        auto f = media::Query<IVideoFrame>(frame);
        return f ? std::int64_t(f->GetPixelFormat()) : -1;
    };
    for (const bool planarFirst : {true, false})
        for (double t : {1000.0, 2960.0, 400.0}) {
            SCOPED_TRACE(std::to_string(t) + (planarFirst ? " planar first" : " packed first"));
            Ref<Object> a, b;
            auto& first = planarFirst ? planar : packed;
            auto& second = planarFirst ? packed : planar;
            ASSERT_EQ(first->Seek(-1, kSeekShown, t), S_OK);
            ASSERT_EQ(first->ReadFrame(-1, 0, planarFirst ? a : b), S_OK);
            ASSERT_EQ(second->Seek(-1, kSeekShown, t), S_OK);
            ASSERT_EQ(second->ReadFrame(-1, 0, planarFirst ? b : a), S_OK);
            EXPECT_NE(format(a), std::int64_t(kPixelFormatBGRA));
            EXPECT_EQ(format(b), std::int64_t(kPixelFormatBGRA));
            EXPECT_DOUBLE_EQ(StartOf(a), StartOf(b));
        }
}

// Reads on several threads at once, more files than decoders: each waits its turn, none fails.
TEST(SharedReadersOracleTest, ThreadsWaitForADecoderRatherThanFail) {
    QC_REQUIRE_TOOL("ffmpeg");
    const auto clip = MakeClip();
    ASSERT_FALSE(clip.empty());
    BudgetLimits limits(2, 1, 1000);
    std::vector<Ref<IMediaFile>> files;
    for (int i = 0; i < 8; ++i) {
        files.push_back(OpenFile(clip.string()));
        ASSERT_TRUE(files.back());
    }
    std::vector<int> failures(files.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < files.size(); ++i)
        threads.emplace_back([&, i] {
            auto source = SourceOf(files[i]);
            for (int k = 0; k < 12; ++k) {
                Ref<Object> frame;
                const double t = 40.0 * double((k * 7 + int(i) * 13) % 100);
                if (source->Seek(-1, kSeekShown, t) != S_OK ||
                    source->ReadFrame(-1, 0, frame) != S_OK || StartOf(frame) != t)
                    ++failures[i];
            }
        });
    for (auto& t : threads)
        t.join();
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(failures[i], 0) << "file " << i;
    EXPECT_LE(CDecoderBudget::Instance().OpenDecoders(), 2);
}

TEST(SharedReadersOracleTest, IdleDecodersClose) {
    QC_REQUIRE_TOOL("ffmpeg");
    const auto clip = MakeClip();
    ASSERT_FALSE(clip.empty());
    BudgetLimits limits(0, 0, 20);
    auto file = OpenFile(clip.string());
    ASSERT_TRUE(file);
    Ref<Object> frame;
    ASSERT_EQ(SourceOf(file)->Seek(-1, kSeekShown, 2000), S_OK);
    ASSERT_EQ(SourceOf(file)->ReadFrame(-1, 0, frame), S_OK);
    const std::string shown = Pixels(frame);
    EXPECT_EQ(CDecoderBudget::Instance().OpenDecoders(), 1);
    EXPECT_EQ(qc::test::DescriptorsOn(clip), 2); // the probe and the reading demuxer
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CDecoderBudget::Instance().OpenDecoders() > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(CDecoderBudget::Instance().OpenDecoders(), 0);
    EXPECT_EQ(qc::test::DescriptorsOn(clip), 1);
    // Reopened on demand, going on after the frame given.
    Ref<Object> after;
    ASSERT_EQ(SourceOf(file)->ReadFrame(-1, 0, after), S_OK);
    EXPECT_DOUBLE_EQ(StartOf(after), 2040);
}

} // namespace
} // namespace media
