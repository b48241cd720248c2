// The destination descriptor against a joiner that records what it is told, and the range lists
// it hands out.
#include "model/filedesc/DstFileDesc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "LogCapture.h"
#include "model/filedesc/FileDesc.h"
#include "model/filedesc/RecordingJoiner.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/RangeList.h"
#include "platform/media/sequence/SequenceObjects.h"
#include "platform/win/Log.h"

namespace {

using media::Object;
using media::Ref;
using media::Result;
using Ranges = qc::test::CRecordingJoiner::Ranges;
using qc::test::CRecordingJoiner;

// Puts the real sequence factory back. A registration outlives the test that made it, so a test
// that replaces the factory must end with this call, or later tests would create joiners through
// the replacement.
void RestoreSequence() {
    media::RegisterClass(media::CLSID_Sequence, [] { return media::CreateSequence(); });
}

// Installs a recording joiner as the sequence class for the test's life.
class JoinerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory runs when a CDstFileDesc is constructed and reads the output counts at that
        // moment, so a test must set videoOutputs and audioOutputs before it declares the
        // descriptor.
        media::RegisterClass(media::CLSID_Sequence, [this] {
            // The fixture keeps its own reference, so the records stay readable whatever the
            // descriptor does with its joiner. Another descriptor replaces this pointer, and the
            // checks then see the newer joiner.
            joiner = Ref<CRecordingJoiner>::Adopt(new CRecordingJoiner);
            joiner->videoOutputs = videoOutputs;
            joiner->audioOutputs = audioOutputs;
            return Ref<Object>(static_cast<media::ISequence*>(joiner.Get()));
        });
    }
    // The registered lambda captures the fixture's this pointer, so it has to leave the registry
    // before the fixture is destroyed.
    void TearDown() override { RestoreSequence(); }

    std::int32_t videoOutputs = 1;
    std::int32_t audioOutputs = 1;
    Ref<CRecordingJoiner> joiner;
};

// A profile manager with a fixed selection and a fixed format table (type -> container 100 + type).
class FixedManager final : public IFileDescProfileManager {
public:
    // An arbitrary value that differs from the fallback used without a manager, so
    // DefaultColorSpace can tell which of the two reached the joiner.
    std::uint64_t GetDefaultColorSpace() const override { return 0x1234; }
    // Hands out the same object the test holds, not a copy. That lets a test check afterwards that
    // completing the profile did not change the manager's own one.
    media::Ref<media::IPropertyBag> GetSelectedProfile() const override { return selected; }
    std::int32_t GetOutputFormatType() const override { return formatType; }
    std::int32_t GetFormatContainer(std::int32_t type) const override { return 100 + type; }

    // Null until a test assigns it, which stands for a manager with no profile selected.
    media::Ref<media::IPropertyBag> selected;
    std::int32_t formatType = 0;
};

// A profile of one video and one audio stream.
media::Ref<media::IPropertyBag> Profile(const media::VideoFormatInfo& video,
                                        const media::AudioFormatInfo& audio) {
    // The variable entry is reused: the second AddChild points it at the audio entry, so each Put
    // has to follow its own AddChild.
    auto doc = media::CreatePropertyBag();
    media::Ref<media::IPropertyBag> entry;
    doc->AddChild("VideoStreamInfo", -1, media::kChildElement, entry);
    entry->Put("AVFormat", 0, media::Value(media::CreateVideoFormat(video)));
    doc->AddChild("AudioStreamInfo", -1, media::kChildElement, entry);
    entry->Put("AVFormat", 0, media::Value(media::CreateAudioFormat(audio)));
    return doc;
}

// Reads the format of the first entry under key. The key must fit I: the query result is
// dereferenced unchecked, and a video key with an audio type would ask the object for the wrong
// interface. EXPECT is used because ASSERT cannot stand in a function that returns a value.
template <class I> I FormatOf(media::IPropertyBag& doc, const char* key) {
    media::Ref<media::IPropertyBag> entry;
    media::Value v;
    EXPECT_EQ(doc.GetChild(key, 0, media::kChildElement, entry), S_OK);
    EXPECT_EQ(entry->Get("AVFormat", 0, v), S_OK);
    // The branches return different types, so the choice must be made at compile time; an ordinary
    // if would not compile.
    if constexpr (std::is_same_v<I, media::VideoFormatInfo>)
        return media::Query<media::IVideoFormat>(v.AsObject())->GetInfo();
    else
        return media::Query<media::IAudioFormat>(v.AsObject())->GetInfo();
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A trim counts in output time, after the zones are cut, so each zone that starts before it pushes
// it on by its length. Start 10000 with zone 2000-5000 gives 13000. Out of order, start 3000 first
// passes zone 1000 and becomes 4000, which now lies past zone 3500, so it ends at 5000; taking the
// zones unsorted would miss that second step. Overlapping zones count in full: 1000 + 300 + 300 =
// 1600.
TEST_F(JoinerTest, DeletedZonesAndTrims) {
    const double none = kNoTrimEnd;
    struct Case {
        const char* name;
        double trimStart, trimEnd;
        std::vector<TDeleteZone> zones;
        Ranges expected; // in the range list's order (by start)
    } cases[] = {
        {"no trims", 0, none, {{2000, 3000}}, {{2000, 3000}}},
        {"trim start after a zone", 10000, none, {{2000, 3000}}, {{0, 13000}, {2000, 3000}}},
        {"tiny trim start", 0.0001, none, {{2000, 3000}}, {{2000, 3000}}},
        {"trim end 0", 0, 0, {{2000, 3000}}, {{2000, 3000}}},
        {"trim end at the limit", 0, 4294967294.0, {}, {}},
        {"both trims", 480, 3000, {{1000, 1000}}, {{0, 480}, {1000, 1000}, {4000, 4294967296.0}}},
        {"zones out of order",
         3000,
         none,
         {{3500, 1000}, {1000, 1000}},
         {{0, 5000}, {1000, 1000}, {3500, 1000}}},
        {"zone just before the trim",
         3000,
         none,
         {{3000 - 5e-8, 100}},
         {{0, 3000}, {3000 - 5e-8, 100}}},
        {"zone well before the trim",
         3000,
         none,
         {{3000 - 1e-6, 100}},
         {{0, 3100}, {3000 - 1e-6, 100}}},
        {"bad zones dropped, overlaps kept",
         1000,
         none,
         {{kNaN, 10}, {500, -1}, {100, kNaN}, {200, 300}, {300, 300}},
         {{0, 1600}, {200, 300}, {300, 300}}},
    };
    for (const auto& c : cases) {
        CDstFileDesc dst(nullptr, false);
        dst.SetZones(c.zones, {});
        dst.SetTrims(c.trimStart, c.trimEnd);
        // Called directly, without an application before it: the zones and trims set on the
        // descriptor are enough, and no lead-in shifts them here.
        dst.AddDelZones();
        ASSERT_TRUE(joiner) << c.name;
        // Picture and sound must get identical ranges, or they would drift apart after the first
        // cut.
        EXPECT_EQ(joiner->videoZones[0], c.expected) << c.name;
        EXPECT_EQ(joiner->audioZones[0], c.expected) << c.name;
    }
}

// The lead-in comes first on the joiner's time line: the zones (in the sources' time) move by it,
// the trims (on the output's time line, which starts with the lead-in) do not.
TEST_F(JoinerTest, LeadInShiftsTheZonesNotTheTrims) {
    // With a 1000 ms lead-in the zone 2000-5000 lands at 3000-6000. A trim start of 2500 lies
    // before it and stays, 3500 lies behind its start and becomes 6500, and a trim end of 4000
    // becomes 7000. Had the trims moved with the lead-in too, 2500 would have become 3500 and
    // jumped over the zone.
    const double none = kNoTrimEnd;
    struct Case {
        const char* name;
        double trimStart, trimEnd;
        Ranges expected;
    } cases[] = {
        {"zone only", 0, none, {{3000, 3000}}},
        {"trim start in the lead-in", 500, none, {{0, 500}, {3000, 3000}}},
        {"trim start before the zone", 2500, none, {{0, 2500}, {3000, 3000}}},
        {"trim start after the zone", 3500, none, {{0, 6500}, {3000, 3000}}},
        {"trim end after the zone", 0, 4000, {{3000, 3000}, {7000, none}}},
    };
    // Declared before the loop because the descriptors store a plain pointer to the source and do
    // not own it; it has to outlive each of them.
    CFileDesc a(nullptr);
    a.m_MediaInfo.VideoStreams.resize(1);
    a.m_MediaInfo.VideoStreams[0].Duration = 10000;
    for (const auto& c : cases) {
        CDstFileDesc dst(nullptr, false);
        dst.AddSource(&a);
        dst.SetLeads(1000, 0);
        dst.SetZones({{2000, 3000}}, {});
        dst.SetTrims(c.trimStart, c.trimEnd);
        // The fourth argument makes the application push the zones itself, so AddDelZones is not
        // called here. Container -1 leaves the joiner's own in place.
        dst.ApplyOutputSettings(1, false, true, true, nullptr, -1);
        ASSERT_TRUE(joiner) << c.name;
        EXPECT_EQ(joiner->videoZones[0], c.expected) << c.name;
        EXPECT_EQ(joiner->audioZones[0], c.expected) << c.name;
    }
}

// A missing video output must not stop the zones from reaching the sound, and each audio output
// needs its own copy of the list, not just the first.
TEST_F(JoinerTest, WithoutVideoOutputOnlyAudioOutputsGetZones) {
    videoOutputs = 0;
    audioOutputs = 2;
    CDstFileDesc dst(nullptr, false);
    dst.SetZones({{10, 20}}, {});
    dst.AddDelZones();
    EXPECT_TRUE(joiner->videoZones.empty());
    EXPECT_EQ(joiner->audioZones[0], (Ranges{{10, 20}}));
    EXPECT_EQ(joiner->audioZones[1], (Ranges{{10, 20}}));
}

TEST_F(JoinerTest, DefaultColorSpace) {
    FixedManager manager;
    for (auto* m : {static_cast<IFileDescProfileManager*>(&manager),
                    static_cast<IFileDescProfileManager*>(nullptr)}) {
        // Nothing but the constructor runs before the check, so the colour space has to be set
        // there. The fallback without a manager has its upper 32 bits set, hence the check for a
        // 64-bit unsigned value before the comparison.
        CDstFileDesc dst(m, false);
        const media::Value& v = joiner->properties["DefaultColorSpace"];
        ASSERT_EQ(v.Type(), media::ValueType::UInt64);
        EXPECT_EQ(v.AsUInt64().value(), m ? 0x1234u : 0xFFFFFFFF8000001Cull);
    }
}

// Inputs in order: lead-in filler, the sources (for the first video stream's duration, audio of
// the selected stream when there is no video output; silence for a source without sound),
// lead-out; command 200 with the encoder settings document outside mode 1.
TEST_F(JoinerTest, ApplyBuildsInputsAndStarts) {
    // Source a has sound of 4000 ms in its selected stream 1 but 5000 ms of video; b has no sound
    // at all. These differences show which duration the audio inputs take and where silence is put
    // in.
    CFileDesc a(nullptr), b(nullptr);
    a.m_MediaInfo.VideoStreams.resize(1);
    a.m_MediaInfo.VideoStreams[0].Duration = 5000;
    a.m_MediaInfo.AudioStreams.resize(2);
    a.m_MediaInfo.AudioStreams[1].Duration = 4000;
    a.m_nCurrentAudioStream = 1;
    b.m_MediaInfo.VideoStreams.resize(1);
    b.m_MediaInfo.VideoStreams[0].Duration = 2000; // no audio streams

    auto settings = media::CreatePropertyBag();
    // This document is application-wide and not part of the descriptor, so the test clears it
    // again at its end; otherwise later tests would start their joiners with it.
    SetEncoderSettingsDocument(Ref<Object>(settings.Get()));
    {
        CDstFileDesc dst(nullptr, false);
        dst.AddSource(&a);
        dst.AddSource(&b);
        dst.SetLeads(1000, 0.01); // the lead-out is not above the minimum: none
        dst.ApplyOutputSettings(1, false, true, true, nullptr, -1);
        // The trailing f marks a filler. Audio of a is joined for 5000 ms, the length of its video
        // and not its own 4000, so that b's sound starts together with b's picture. The missing
        // sound of b becomes a 2000 ms filler.
        EXPECT_EQ(joiner->inputs, (std::vector<std::string>{"v0:1000f", "v0:5000", "v0:2000",
                                                            "a0:1000f", "a0:5000", "a0:2000f"}));
        EXPECT_TRUE(joiner->containers.empty());
        // Inputs are numbered through both kinds in the order above: 0 is the video lead-in, 1 and
        // 2 are the sources' video, 3 is the audio lead-in and 4 is a's sound. A stream that is
        // not joined, such as a's audio stream 0, keeps -1.
        EXPECT_EQ(a.m_MediaInfo.VideoStreams[0].JoinerInput, 1);
        EXPECT_EQ(b.m_MediaInfo.VideoStreams[0].JoinerInput, 2);
        EXPECT_EQ(a.m_MediaInfo.AudioStreams[1].JoinerInput, 4);
        EXPECT_EQ(a.m_MediaInfo.AudioStreams[0].JoinerInput, -1);
        // The source the joiner reads: none in the lead-in, then each source by its input.
        const std::pair<std::int32_t, int> reading[] = {{-1, -1}, {0, -1}, {1, 0}, {2, 1}, {3, -1}};
        for (const auto& [input, source] : reading) {
            // Lookup goes by the video input number. Input 3 exists but is the audio lead-in, so
            // it belongs to no source and gives -1 just like input 0.
            joiner->currentInput = input;
            EXPECT_EQ(dst.GetCurrentSourceIndex(), source) << input;
        }
        ASSERT_EQ(joiner->commands.back(), 200);
        // Null although a settings document is set: mode 1 leaves it out.
        EXPECT_EQ(joiner->commandSettings.back(), nullptr);

        dst.ApplyOutputSettings(2, false, false, false, nullptr, 121);
        // Compares pointers: the very document that was set goes to the joiner, not a copy of it.
        EXPECT_EQ(joiner->commandSettings.back(), settings.Get());
    }
    {
        // Has to come before the new descriptor, whose constructor creates the joiner with this
        // count.
        videoOutputs = 0;
        CDstFileDesc dst(nullptr, false);
        dst.AddSource(&a);
        dst.ApplyOutputSettings(1, false, true, false, nullptr, 1);
        // With no video output to keep in step with, the input takes the selected audio stream's
        // own 4000 ms, not the 5000 ms of video.
        EXPECT_EQ(joiner->inputs, (std::vector<std::string>{"a0:4000"}));
        EXPECT_EQ(joiner->containers, (std::vector<std::int32_t>{1}));
    }
    SetEncoderSettingsDocument({});
}

// Without the sequence class every step goes on without the joiner.
TEST(DstFileDescTest, WithoutJoiner) {
    // Must exist before the descriptor, because the message is logged by the constructor.
    qc::test::LogCapture log;
    // A null factory makes creation fail with 0x80040154, the "class not registered" code.
    media::RegisterClass(media::CLSID_Sequence, nullptr);
    {
        CFileDesc a(nullptr);
        CDstFileDesc dst(nullptr, false);
        EXPECT_TRUE(log.Has("CDstFileDesc::CDstFileDesc Create interface fail: 0x80040154"));
        EXPECT_FALSE(dst.HasEncoder());
        dst.AddSource(&a);
        dst.SetZones({{1, 2}}, {});
        dst.SetTrims(100, kNoTrimEnd);
        dst.ApplyOutputSettings(1, false, true, true, nullptr, -1);
        dst.AddDelZones();
        EXPECT_EQ(dst.ReleaseEncoderResources(-2, 0x10777), E_FAIL);
        // The marker list is an object of its own, so it can be made without a joiner.
        EXPECT_TRUE(dst.GetMarkers(true));
    }
    // This test does not use the fixture and must restore the class itself. An ASSERT above would
    // return early and skip this call, so the checks use EXPECT.
    RestoreSequence();
}

TEST(DstFileDescTest, Markers) {
    CDstFileDesc dst(nullptr, false);
    // The third list holds the output markers. They are given out of order on purpose: the range
    // list returns them by start, 1000 before 2000.
    dst.SetEditLists({{}, {}, {2000, 1000}, {}});
    auto none = media::Query<media::IRangeList>(dst.GetMarkers(false));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetCount(), 0);

    auto list = media::Query<media::IRangeList>(dst.GetMarkers(true));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        // The starting values differ from the expected ones, so a getter that writes nothing makes
        // the checks fail.
        double start = 0, length = -1;
        std::int32_t kind = 0;
        list->GetTime(i, &start, &length);
        list->GetKind(i, &kind);
        EXPECT_EQ(start, 1000.0 * (i + 1));
        EXPECT_EQ(length, 0);
        EXPECT_EQ(kind, -1);
    }
}

// The selected profile completed from the first source: the edge cases as one table.
TEST(DstFileDescTest, MakeOutputProfileCompletesTheProfileFromTheSource) {
    struct Source {
        double rate;
        std::int32_t width, height, aspectX, aspectY;
        std::int32_t channels, sampleRate;
        std::uint64_t mask;
    };
    // The fields up to sources are the input; those from width on are what the completed profile
    // must hold. A 0 in the profile's formats means the value is open.
    struct Case {
        const char* name;
        std::int32_t formatType;
        bool stereoOnly;
        media::VideoFormatInfo video; // codec, size, rate, aspect of the profile
        media::AudioFormatInfo audio;
        std::vector<Source> sources;
        std::int32_t width, height, aspectX, aspectY;
        double rate;
        std::int32_t channels, sampleRate;
        std::uint64_t mask;
    };
    auto video = [](std::int32_t w, std::int32_t h, double rate, std::int32_t ax = 0,
                    std::int32_t ay = 0) {
        media::VideoFormatInfo v;
        v.codecId = 28;
        v.width = w;
        v.height = h;
        v.frameRate = rate;
        v.aspectX = ax;
        v.aspectY = ay;
        return v;
    };
    auto audio = [](std::int32_t codec, std::int32_t channels, std::int32_t rate) {
        media::AudioFormatInfo a;
        a.codecId = codec;
        a.channels = channels;
        a.sampleRate = rate;
        // Set to a non-zero mask so that the expected 0 of the stereo cases shows that completion
        // rewrites it.
        a.channelMask = 0x3;
        return a;
    };
    const Source hd{25, 1920, 1080, 16, 9, 2, 48000, 0x3};
    const Source surround{25, 1920, 1080, 16, 9, 6, 48000, 0x60F};
    // Differs from surround in its sample rate alone. That is enough to drop 5.1 to stereo, while
    // the 48000 Hz still comes from the first source.
    const Source surround44{25, 1920, 1080, 16, 9, 6, 44100, 0x60F};
    // Some values worked out: an open width with height 720 and a 16:9 source gives 720 * 16 / 9 =
    // 1280. Aspect 5:4 turns into 720:576, the same ratio, while 16:9 differs from the frame's
    // shape and stays. A 15 fps source becomes 24000 / 1001 = 23.976 for format type 26, and a 240
    // fps one falls to 30.
    const Case cases[] = {
        {"rate 0, no source, MXF",
         26,
         false,
         video(0, 0, 0),
         audio(0x15002, 0, 0),
         {},
         320,
         240,
         0,
         0,
         30,
         2,
         44100,
         0},
        {"240 fps source",
         0,
         false,
         video(640, 360, 0),
         audio(0x15002, 2, 0),
         {{240, 640, 360, 16, 9, 2, 48000, 0x3}},
         640,
         360,
         0,
         0,
         30,
         2,
         48000,
         0},
        {"15 fps source, MXF",
         26,
         false,
         video(640, 360, 0),
         audio(0x15002, 2, 0),
         {{15, 640, 360, 16, 9, 2, 48000, 0x3}},
         640,
         360,
         0,
         0,
         23.976023976023978,
         2,
         48000,
         0},
        {"size from a 16:9 source, by 4",
         0,
         false,
         video(0, 0, 25),
         audio(0x15002, 2, 0),
         {hd},
         1920,
         1080,
         0,
         0,
         25,
         2,
         48000,
         0},
        {"size from a 16:9 source, by 8",
         1,
         false,
         video(0, 0, 25),
         audio(0x15002, 2, 0),
         {hd},
         1920,
         1080,
         0,
         0,
         25,
         2,
         48000,
         0},
        {"height masked by 4",
         0,
         false,
         video(0, 0, 25),
         audio(0x15002, 2, 0),
         {{25, 1060, 596, 16, 9, 2, 48000, 0x3}},
         1060,
         596,
         0,
         0,
         25,
         2,
         48000,
         0},
        {"height masked by 8 (codec 2)",
         0,
         false,
         [&] {
             // Codec 2 needs a height that divides by 8: 596 = 74 * 8 + 4 is cut to 592. With
             // codec 28 in the case before, 596 = 149 * 4 stays. The width 1060 is no multiple of
             // 8 either but is left alone.
             auto v = video(0, 0, 25);
             v.codecId = 2;
             return v;
         }(),
         audio(0x15002, 2, 0),
         {{25, 1060, 596, 16, 9, 2, 48000, 0x3}},
         1060,
         592,
         0,
         0,
         25,
         2,
         48000,
         0},
        {"width from the height",
         0,
         false,
         video(0, 720, 25),
         audio(0x15002, 2, 0),
         {hd},
         1280,
         720,
         0,
         0,
         25,
         2,
         48000,
         0},
        {"aspect 5:4 becomes the size",
         0,
         false,
         video(720, 576, 25, 5, 4),
         audio(0x15002, 2, 0),
         {},
         720,
         576,
         720,
         576,
         25,
         2,
         44100,
         0},
        {"aspect 16:9 stays",
         0,
         false,
         video(720, 576, 25, 16, 9),
         audio(0x15002, 2, 0),
         {},
         720,
         576,
         16,
         9,
         25,
         2,
         44100,
         0},
        {"AC-3 keeps 5.1",
         0,
         false,
         video(640, 360, 25),
         audio(0x15004, 0, 0),
         {surround},
         640,
         360,
         0,
         0,
         25,
         6,
         48000,
         0x60F},
        {"AC-3 stereo only",
         0,
         true,
         video(640, 360, 25),
         audio(0x15004, 0, 0),
         {surround},
         640,
         360,
         0,
         0,
         25,
         2,
         48000,
         0},
        {"AAC never keeps 5.1",
         0,
         false,
         video(640, 360, 25),
         audio(0x15002, 0, 0),
         {surround},
         640,
         360,
         0,
         0,
         25,
         2,
         48000,
         0},
        {"AC-3, sources differ",
         0,
         false,
         video(640, 360, 25),
         audio(0x15004, 0, 0),
         {surround, surround44},
         640,
         360,
         0,
         0,
         25,
         2,
         48000,
         0},
    };
    for (const auto& c : cases) {
        FixedManager manager;
        manager.formatType = c.formatType;
        manager.selected = Profile(c.video, c.audio);
        // The descriptor stores plain pointers, so the sources sit behind unique_ptr: growth of
        // this vector moves the owners and not the objects. Being declared before dst, it is also
        // destroyed after it.
        std::vector<std::unique_ptr<CFileDesc>> sources;
        CDstFileDesc dst(&manager, false);
        for (const auto& s : c.sources) {
            auto desc = std::make_unique<CFileDesc>(nullptr);
            TVideoStreamInfo v;
            v.FrameRate = s.rate;
            v.Width = s.width;
            v.Height = s.height;
            v.AspectX = s.aspectX;
            v.AspectY = s.aspectY;
            desc->m_MediaInfo.VideoStreams.push_back(v);
            TAudioStreamInfo a;
            a.Channels = s.channels;
            a.SampleRate = s.sampleRate;
            a.ChannelMask = s.mask;
            desc->m_MediaInfo.AudioStreams.push_back(a);
            dst.AddSource(desc.get());
            sources.push_back(std::move(desc));
        }
        auto made = dst.MakeOutputProfile(c.stereoOnly);
        ASSERT_TRUE(made) << c.name;
        auto v = FormatOf<media::VideoFormatInfo>(*made, "VideoStreamInfo");
        auto a = FormatOf<media::AudioFormatInfo>(*made, "AudioStreamInfo");
        EXPECT_EQ(v.width, c.width) << c.name;
        EXPECT_EQ(v.height, c.height) << c.name;
        EXPECT_EQ(v.aspectX, c.aspectX) << c.name;
        EXPECT_EQ(v.aspectY, c.aspectY) << c.name;
        EXPECT_EQ(v.frameRate, c.rate) << c.name;
        EXPECT_EQ(a.channels, c.channels) << c.name;
        EXPECT_EQ(a.sampleRate, c.sampleRate) << c.name;
        EXPECT_EQ(a.channelMask, c.mask) << c.name;
        // The manager's profile is left as it was.
        EXPECT_EQ(FormatOf<media::VideoFormatInfo>(*manager.selected, "VideoStreamInfo"), c.video)
            << c.name;
    }
    // The made formats keep their properties ("CodecTag").
    {
        // Completion builds new format objects, so properties attached to the old ones are lost
        // unless they are carried over. The tag is put into the manager's format before the
        // profile is made and then looked up in the new one.
        FixedManager manager;
        manager.selected = Profile(video(0, 0, 0), audio(0x15002, 0, 0));
        media::Ref<media::IPropertyBag> entry;
        media::Value v;
        manager.selected->GetChild("VideoStreamInfo", 0, media::kChildElement, entry);
        entry->Get("AVFormat", 0, v);
        media::Query<media::IAVFormat>(v.AsObject())
            ->GetProperties()
            ->PutString("CodecTag", 0, "avc1");
        CDstFileDesc dst(&manager, false);
        auto made = dst.MakeOutputProfile(false);
        ASSERT_TRUE(made);
        made->GetChild("VideoStreamInfo", 0, media::kChildElement, entry);
        entry->Get("AVFormat", 0, v);
        EXPECT_EQ(media::Query<media::IAVFormat>(v.AsObject())
                      ->GetProperties()
                      ->GetString("CodecTag", 0, ""),
                  "avc1");
    }

    // A profile without stream lists is returned as it is.
    FixedManager bare;
    // There are no streams to complete here, so the result must not gain any and must keep its
    // other values.
    bare.selected = media::CreatePropertyBag();
    bare.selected->PutString("ProfileName", 0, "Bare");
    CDstFileDesc bareDst(&bare, false);
    auto made = bareDst.MakeOutputProfile(false);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetString("ProfileName", 0, ""), "Bare");
    EXPECT_EQ(made->GetCount("VideoStreamInfo"), 0);

    CDstFileDesc none(nullptr, false);
    EXPECT_FALSE(none.MakeOutputProfile(false));
    FixedManager noSelection;
    CDstFileDesc unselected(&noSelection, false);
    EXPECT_FALSE(unselected.MakeOutputProfile(false));
}

// With a profile descriptor the profile goes through its media file; the output streams are read
// back, with the target-size bitrate over the output's duration.
TEST_F(JoinerTest, ApplyWithProfileDescriptorReadsBackTheOutputStreams) {
    media::VideoFormatInfo v;
    v.codecId = 28;
    v.width = 640;
    v.height = 360;
    v.frameRate = 25;
    v.bitrate = 1000000;
    // In this mode the bitrate is derived from the target size and the output's duration; the
    // format's own bitrate is the fallback when the duration is 0.
    v.encoderMode = 3;
    media::AudioFormatInfo a;
    a.codecId = 0x15002;
    a.channels = 2;
    a.sampleRate = 44100;
    a.bitrate = 128000;
    struct Case {
        const char* name;
        std::int64_t sizeKiB;
        double duration;
        std::int64_t bitrate;
    };
    // The first two rows hit the limits. For 1 KiB the overhead of 12000 bytes already exceeds the
    // 1024 available, so the result is raised to 64000. For 2^32 KiB in 10 s the sum is far above
    // 240000000 and is capped there; that size also needs 64-bit arithmetic.
    const Case cases[] = {
        {"tiny target", 1, 10000, 64000},
        {"huge target", std::int64_t(1) << 32, 10000, 240000000},
        // (1000 * 1024 - 2 * 250 * 24) * 8000 / 10000 = 809600; less audio, times 0.98
        {"1000 KiB in 10 s", 1000, 10000, std::int64_t((809600 - 128000) * 0.98)},
        {"no duration: the format's bitrate", 1000, 0, 1000000},
    };
    for (const auto& c : cases) {
        FixedManager manager;
        manager.formatType = 8;
        v.targetSizeKiB = c.sizeKiB;
        manager.selected = Profile(v, a);
        CDstFileDesc dst(&manager, true);
        // Set after construction, which creates the joiner, and before the application, which
        // reads the duration for the bitrate.
        joiner->duration = c.duration;
        ASSERT_TRUE(dst.GetProfileDesc());
        dst.ApplyOutputSettings(1, false, true, false, nullptr, -1);
        EXPECT_EQ(joiner->containers, std::vector<std::int32_t>{108}) << c.name; // from the table
        const auto& out = dst.GetProfileDesc()->m_MediaInfo;
        ASSERT_EQ(out.VideoStreams.size(), 1u) << c.name;
        ASSERT_EQ(out.AudioStreams.size(), 1u) << c.name;
        EXPECT_EQ(out.VideoStreams[0].Bitrate, c.bitrate) << c.name;
        EXPECT_EQ(out.VideoStreams[0].Duration, c.duration) << c.name;
        EXPECT_EQ(out.AudioStreams[0].SampleRate, 44100) << c.name;
        ASSERT_EQ(joiner->videoFormats.size(), 1u) << c.name;
        // The derived bitrate has to reach the joiner's format as well as the descriptor's record,
        // or the output would be encoded with the profile's 1000000 instead.
        EXPECT_EQ(joiner->videoFormats[0].bitrate, c.bitrate) << c.name;
        EXPECT_EQ(joiner->audioFormats.at(0).bitrate, 128000) << c.name;
        EXPECT_EQ(dst.GetOutputFrameRate(-1), std::optional<double>(25)) << c.name;
        // The output has one video stream, so index 1 is out of range and gives no value; -1
        // stands for the current stream.
        EXPECT_EQ(dst.GetOutputFrameRate(1), std::nullopt) << c.name;
    }

    // A given document and container: the joiner gets that container and the document's streams.
    FixedManager manager;
    // The manager has no selected profile here, so the streams can come from the given document
    // alone. Its table would give container 100 for type 0, which makes the expected 106 the
    // caller's.
    CDstFileDesc dst(&manager, true);
    media::VideoFormatInfo small = v;
    small.frameRate = 50;
    small.encoderMode = 1;
    auto doc = Profile(small, a);
    dst.ApplyOutputSettings(1, false, true, false, doc.Get(), 106);
    EXPECT_EQ(joiner->containers, std::vector<std::int32_t>{106});
    EXPECT_EQ(dst.GetOutputFrameRate(0), std::optional<double>(50));
    EXPECT_EQ(dst.GetProfileDesc()->m_MediaInfo.VideoStreams[0].Bitrate, 1000000);

    // Rate control other than target size or bitrate stores no bitrate.
    small.encoderMode = 0;
    dst.ApplyOutputSettings(1, false, true, false, Profile(small, a).Get(), 106);
    EXPECT_EQ(dst.GetProfileDesc()->m_MediaInfo.VideoStreams[0].Bitrate, 0);

    // A profile without "VideoStreamInfo": no video record, no output frame rate.
    auto audioOnly = media::CreatePropertyBag();
    media::Ref<media::IPropertyBag> entry;
    audioOnly->AddChild("AudioStreamInfo", -1, media::kChildElement, entry);
    entry->Put("AVFormat", 0, media::Value(media::CreateAudioFormat(a)));
    // Applied to the same descriptor as before: the stream lists are refilled and not added to, so
    // the video record of the earlier application has to be gone.
    dst.ApplyOutputSettings(1, false, true, false, audioOnly.Get(), 1);
    EXPECT_TRUE(dst.GetProfileDesc()->m_MediaInfo.VideoStreams.empty());
    EXPECT_EQ(dst.GetProfileDesc()->m_MediaInfo.AudioStreams.size(), 1u);
    EXPECT_EQ(dst.GetOutputFrameRate(-1), std::nullopt);

    // Without a profile descriptor there is no output frame rate.
    CDstFileDesc plain(&manager, false);
    plain.ApplyOutputSettings(1, false, true, false, doc.Get(), 106);
    EXPECT_EQ(plain.GetOutputFrameRate(-1), std::nullopt);
}

} // namespace
