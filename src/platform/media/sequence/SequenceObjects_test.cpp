// The sequence's time map, its outputs over recording sources, the silence source and the joined
// stream a property document creates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/reader/FfmpegUtil.h"
#include "platform/media/sequence/SequenceObjects.h"
#include "platform/media/sequence/TestSources_test.h"
#include "platform/media/sequence/TimeMap.h"

namespace media {
namespace {

using testsources::CRecordingSource;
using testsources::OpenSilence;

// Serves both as a zone end that the time map accepts and as a duration that the silence source
// refuses.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Zones here are start and end times in any order, while Zones() further down takes start and
// length. The map has to sort, merge and clip them before it can list the kept spans.
TEST(TimeMapTest, CutsTheUnionOfZonesClippedToTheTimeLine) {
    struct Case {
        const char* name;
        std::vector<TimeSpan> zones;
        std::vector<TimeSpan> kept;
    };
    // In "overlapping", 100-300 and 200-400 merge into 100-400, so 0-100 and 400-1000 stay and the
    // duration is 700. The empty zone at 300 must not split the line in two, and "everything"
    // leaves an empty list with duration 0.
    const Case cases[] = {
        {"none", {}, {{0, 1000}}},
        {"unordered", {{600, 700}, {100, 200}}, {{0, 100}, {200, 600}, {700, 1000}}},
        {"overlapping", {{100, 300}, {200, 400}}, {{0, 100}, {400, 1000}}},
        {"touching", {{100, 200}, {200, 300}}, {{0, 100}, {300, 1000}}},
        {"nested", {{100, 500}, {200, 300}}, {{0, 100}, {500, 1000}}},
        {"before the start and past the end", {{-50, 10}, {900, 5000}}, {{10, 900}}},
        {"infinite length", {{500, kInf}}, {{0, 500}}},
        {"everything", {{0, 400}, {300, 1000}}, {}},
        {"empty zone", {{300, 300}}, {{0, 1000}}},
    };
    for (const auto& c : cases) {
        CTimeMap map;
        map.Set(1000, c.zones);
        // This has to be an ASSERT: with fewer kept spans than expected, the loop below would
        // index past the end of Kept().
        ASSERT_EQ(map.Kept().size(), c.kept.size()) << c.name;
        double duration = 0;
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            EXPECT_EQ(map.Kept()[i].start, c.kept[i].start) << c.name;
            EXPECT_EQ(map.Kept()[i].end, c.kept[i].end) << c.name;
            duration += c.kept[i].end - c.kept[i].start;
        }
        EXPECT_EQ(map.Duration(), duration) << c.name;
    }
}

TEST(TimeMapTest, MapsOutputTimesAroundZones) {
    CTimeMap map;
    // The kept spans are 480-1000 and 2000-4000, so the output lasts 520 + 2000 = 2520. The last
    // zone ends more than 2^32 ms past the line and is clipped to 5000, which would go wrong if
    // times passed through 32-bit integers.
    map.Set(5000, {{0, 480}, {1000, 2000}, {4000, 4000 + 4294967296.0}});
    EXPECT_EQ(map.Duration(), 2520);
    EXPECT_EQ(map.ToJoined(0), 480);
    EXPECT_EQ(map.ToJoined(519), 999);
    // A cut point belongs to the span after it: output 519 is still joined 999, while 520 jumps
    // over the zone to 2000. The output's very end has no span after it and maps to the end of the
    // line, 5000.
    EXPECT_EQ(map.ToJoined(520), 2000);
    EXPECT_EQ(map.ToJoined(600), 2080);
    EXPECT_EQ(map.ToJoined(2520), 5000);
    // Joined 2080 lies 80 into the second span, which starts at output 520, hence 600.
    EXPECT_EQ(map.ToOutput(2080), 600);
    EXPECT_EQ(map.ToOutput(1500), 520); // inside a zone: the zone's output point
    // A zone's own start counts as cut, so the next kept time after 1000 is 2000. Nothing is kept
    // from 4000 on, and the answer is then the end of the line.
    EXPECT_EQ(map.NextKept(1000), 2000);
    EXPECT_EQ(map.NextKept(4000), 5000);
    EXPECT_EQ(map.SpanEnd(2500), 4000);
}

TEST(FfmpegUtilTest, ConversionsSaturate) {
    EXPECT_EQ(ff::RoundSaturating(1e300), INT64_MAX);
    EXPECT_EQ(ff::RoundSaturating(-1e300), INT64_MIN);
    // An integer cannot hold NaN, and casting it would be undefined behaviour, so the result is
    // fixed at 0.
    EXPECT_EQ(ff::RoundSaturating(std::nan("")), 0);
    // This double is exactly 2^63, one more than INT64_MAX. INT64_MAX itself has no exact double,
    // so a range check that compares with "greater than" instead of "greater or equal" would let
    // this value through to an overflowing cast.
    EXPECT_EQ(ff::RoundSaturating(9223372036854775808.0), INT64_MAX);
    // Halves round away from zero; rounding to even would give 2.
    EXPECT_EQ(ff::RoundSaturating(2.5), 3);
    // A time base of 1/90000 has 90 ticks per ms, so 2^32 ms becomes 386547056640 ticks and the
    // other 4000 ms become 360000. Both the input and the result are beyond 32 bits.
    EXPECT_EQ(ff::FromMs(4294967296.0 + 4000, 1, 90000), 386547056640LL + 360000);
    EXPECT_EQ(ff::FromMs(1e300, 1, 90000), INT64_MAX);
    // A time base with a zero numerator would mean dividing by zero; the conversion gives 0
    // instead.
    EXPECT_EQ(ff::FromMs(1000, 0, 1), 0);
    EXPECT_EQ(ff::ToMs(12800, 1, 12800), 1000.0);
}

// EXPECT is used because ASSERT can only return from a void function. If creation fails, the
// failure is recorded and the helper still returns its reference.
Ref<ISequence> NewSequence() {
    Ref<ISequence> s;
    EXPECT_EQ(create(CLSID_Sequence, s), S_OK);
    return s;
}

// Each pair is start and length in ms, so {100, 160} cuts 100-260, not 100-160.
Ref<IRangeList> Zones(std::initializer_list<std::pair<double, double>> zones) {
    auto list = CreateRangeList();
    list->Initialize(-1);
    for (auto [start, length] : zones)
        EXPECT_EQ(list->Add(start, length, nullptr, 0, nullptr), S_OK);
    return list;
}

// (first byte = source frame number, output start, output duration) of every frame read.
std::vector<std::tuple<int, double, double>> ReadFrames(IMediaSource& source, int max = 100) {
    std::vector<std::tuple<int, double, double>> got;
    for (int i = 0; i < max; ++i) {
        Ref<Object> f;
        Result r = source.ReadFrame(-1, 0, f);
        EXPECT_TRUE(SUCCEEDED(r));
        // S_FALSE marks the end of the stream and passes the SUCCEEDED check, while an error code
        // is recorded as a failure; both end the loop. `max` bounds it should a source never end.
        if (r != S_OK)
            break;
        std::int32_t pitch = 0;
        auto frame = Query<IVideoFrame>(f);
        auto sample = Query<IMediaSample>(f);
        got.emplace_back(frame->GetPlane(0, &pitch)[0], sample->GetStart(), sample->GetDuration());
    }
    return got;
}

std::vector<std::int16_t> ReadAllAudio(IMediaSource& source, double blockMs) {
    std::vector<std::int16_t> pcm;
    for (;;) {
        Ref<Object> s;
        Result r = source.ReadAudio(blockMs, s);
        EXPECT_TRUE(SUCCEEDED(r));
        if (r != S_OK)
            break;
        auto audio = Query<IAudioSample>(s);
        auto* data = reinterpret_cast<const std::int16_t*>(audio->GetData());
        // GetSize() counts bytes and the samples are 16 bits wide, so half of it is the number of
        // values, over all channels together.
        pcm.insert(pcm.end(), data, data + audio->GetSize() / 2);
    }
    return pcm;
}

TEST(SequenceTest, JoinsInputsAroundZonesAndPlaysARepeatedSourceFromItsStart) {
    auto fake = MakeRef<CRecordingSource>();
    auto seq = NewSequence();
    std::int32_t index = -1;
    // The same source object is added twice. Each add makes an input of its own with the next
    // index, so the joined line is 400 ms long.
    ASSERT_EQ(seq->AddVideoInput(0, fake.Get(), 200, &index), S_OK);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(seq->AddVideoInput(0, fake.Get(), 200, &index), S_OK);
    EXPECT_EQ(index, 1);
    // The zones cut 100-260 and 380 to the end, given out of order. Joined 0-100 and 260-380
    // remain, 100 + 120 = 220 ms. The huge length only has to reach past the end.
    ASSERT_EQ(seq->SetVideoDeletedZones(0, Zones({{380, 1e308}, {100, 160}}).Get()), S_OK);
    ASSERT_EQ(seq->Command(kSequenceStart, nullptr, nullptr), S_OK);
    auto source = Query<IMediaSource>(seq);
    double duration = 0;
    EXPECT_EQ(source->GetVideoDuration(-1, &duration), S_OK);
    EXPECT_EQ(duration, 220);

    using F = std::tuple<int, double, double>;
    // Source frames last 40 ms. Frame 2 starts at 80 and is cut to 20 ms by the zone at 100.
    // Joined 260 is 60 ms into the second input, in the middle of its frame 1 (40-80), which shows
    // for its remaining 20 ms. Frame 4 starts at joined 360 and is cut at 380.
    EXPECT_EQ(ReadFrames(*source),
              (std::vector<F>{F{0, 0, 40}, F{1, 40, 40}, F{2, 80, 20}, F{1, 100, 20}, F{2, 120, 40},
                              F{3, 160, 40}, F{4, 200, 20}}));
    // The source is sought once for each kept span, to 0 and to 260 - 200 = 60. Within a span the
    // frames are read on without further seeks.
    EXPECT_EQ(fake->videoSeeks, (std::vector<double>{0, 60}));

    // After a seek the next read is the frame shown then.
    ASSERT_EQ(source->Seek(-1, kSeekShown, 110), S_OK);
    // Output 110 is joined 270, or 70 ms into the source. Frame 1 ends at 80, so it is given again
    // with the sought time as its start and the 10 ms it has left.
    EXPECT_EQ(ReadFrames(*source, 1), (std::vector<F>{F{1, 110, 10}}));
    ASSERT_EQ(source->Seek(-1, kSeekShown, 220), S_OK);
    EXPECT_TRUE(ReadFrames(*source).empty());
}

TEST(SequenceTest, ReportsTheInputOfTheLastFrameRead) {
    auto fake = MakeRef<CRecordingSource>();
    auto seq = NewSequence();
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(seq->AddVideoInput(0, fake.Get(), 200, nullptr), S_OK);
    ASSERT_EQ(seq->Command(kSequenceStart, nullptr, nullptr), S_OK);
    auto source = Query<IMediaSource>(seq);
    // Starts at a value that is no valid answer here, so the check proves that -1 was written.
    std::int32_t current = 7;
    ASSERT_EQ(seq->GetCurrentInput(&current), S_OK);
    EXPECT_EQ(current, -1); // nothing read yet
    ReadFrames(*source, 1);
    seq->GetCurrentInput(&current);
    EXPECT_EQ(current, 0);
    // There are no zones, so output 210 is 10 ms into the second input. The seek alone does not
    // matter for the answer: it follows the frame read next.
    ASSERT_EQ(source->Seek(-1, kSeekShown, 210), S_OK);
    ReadFrames(*source, 1);
    seq->GetCurrentInput(&current);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(seq->GetCurrentInput(nullptr), E_POINTER);
}

TEST(SequenceTest, AudioFollowsTheZonesAndFillsShortInputsWithSilence) {
    auto first = MakeRef<CRecordingSource>();
    first->audioFrames = 150; // 50 ms short of its 200 ms
    auto second = MakeRef<CRecordingSource>();
    auto seq = NewSequence();
    ASSERT_EQ(seq->AddAudioInput(0, first.Get(), 200, nullptr), S_OK);
    ASSERT_EQ(seq->AddAudioInput(0, second.Get(), 200, nullptr), S_OK);
    // The cuts are 100-140 and 360-460, the second running past the joined end at 400. What stays
    // is 0-100 and 140-360, 320 ms in all.
    ASSERT_EQ(seq->SetAudioDeletedZones(0, Zones({{100, 40}, {360, 100}}).Get()), S_OK);
    auto source = Query<IMediaSource>(seq);
    AudioFormatInfo out;
    // At 1000 Hz mono one sample is one millisecond, so the sample numbers below can be read as
    // source times.
    out.sampleRate = 1000;
    out.channels = 1;
    ASSERT_EQ(source->SetAudioOutputFormat(out), S_OK);
    ASSERT_EQ(seq->Start(kSequenceStart, nullptr, nullptr), S_OK);

    // Joined 0-100 gives samples 0-99, and 140-150 gives 140-149. The first source has then run
    // out, so 150-200 is 50 zeros, which keeps the second input from starting early. Joined
    // 200-360 is its samples 0-159.
    std::vector<std::int16_t> want;
    for (int i = 0; i < 100; ++i)
        want.push_back(std::int16_t(i));
    for (int i = 140; i < 150; ++i)
        want.push_back(std::int16_t(i));
    want.insert(want.end(), 50, 0);
    for (int i = 0; i < 160; ++i)
        want.push_back(std::int16_t(i));
    // Blocks of 33 ms do not line up with the cuts or the join, so the result must not depend on
    // where a block ends.
    EXPECT_EQ(ReadAllAudio(*source, 33), want);
    ASSERT_EQ(first->audioFormats.size(), 1u);
    EXPECT_EQ(first->audioFormats[0].sampleRate, 1000);
    EXPECT_EQ(first->audioFormats[0].channels, 1);

    // Seek into the second input: output 200 ms = joined 240 ms = its 40th sample.
    ASSERT_EQ(source->SeekAudio(200), S_OK);
    Ref<Object> s;
    ASSERT_EQ(source->ReadAudio(10, s), S_OK);
    auto audio = Query<IAudioSample>(s);
    // 10 ms at 1000 Hz are 10 samples of 2 bytes.
    ASSERT_EQ(audio->GetSize(), 20u);
    EXPECT_EQ(reinterpret_cast<const std::int16_t*>(audio->GetData())[0], 40);
    EXPECT_EQ(Query<IMediaSample>(s)->GetStart(), 200);
}

TEST(SequenceTest, ForwardsCommandsAndReleasesToEachSourceOnce) {
    auto fake = MakeRef<CRecordingSource>();
    auto seq = NewSequence();
    seq->AddVideoInput(0, fake.Get(), 200, nullptr);
    seq->AddAudioInput(0, fake.Get(), 200, nullptr);
    // Stream index 1 opens a second audio stream. The source now sits in three streams, yet the
    // checks below expect it to get each command and release only once.
    seq->AddAudioInput(1, fake.Get(), 200, nullptr);
    auto source = Query<IMediaSource>(seq);
    for (std::int32_t c : {kExecuteBeginPass, kExecuteEndPass, kExecuteApply})
        EXPECT_EQ(source->Execute(c, nullptr, nullptr), S_OK);
    // An unknown command is reported as not implemented, and the source's list below holds just
    // the three known ones.
    EXPECT_EQ(source->Execute(12345, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(fake->commands, (std::vector<std::int32_t>{2000, 2001, 200}));
    EXPECT_EQ(source->ReleaseResources(-2, kReleaseDecoders), S_OK);
    EXPECT_EQ(fake->releases, (std::vector<std::uint32_t>{kReleaseDecoders}));
    std::int32_t videos = 0, audios = 0;
    source->GetVideoStreamCount(&videos);
    source->GetAudioStreamCount(&audios);
    EXPECT_EQ(videos, 1);
    EXPECT_EQ(audios, 2);
    // The two audio streams have indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(source->SelectAudioStream(2), E_INVALIDARG);
}

TEST(SequenceTest, RefusesBadInputsAndKeepsItsState) {
    auto fake = MakeRef<CRecordingSource>();
    auto seq = NewSequence();
    auto source = Query<IMediaSource>(seq);
    EXPECT_EQ(seq->AddStream(0, nullptr, 100, nullptr), E_POINTER);
    EXPECT_EQ(seq->AddVideoInput(0, fake.Get(), -1, nullptr), E_INVALIDARG);
    EXPECT_EQ(seq->AddVideoInput(0, fake.Get(), std::nan(""), nullptr), E_INVALIDARG);
    // Stream 1 is refused while there is no stream 0: streams are added without gaps.
    EXPECT_EQ(seq->AddVideoInput(1, fake.Get(), 100, nullptr), E_INVALIDARG);
    // A format object is a valid Object but no media source, so the refusal comes from the
    // interface query and not from a null check.
    Ref<Object> notASource = CreateVideoFormat();
    EXPECT_EQ(seq->AddVideoInput(0, notASource.Get(), 100, nullptr), E_NOINTERFACE);

    ASSERT_EQ(seq->AddVideoInput(0, fake.Get(), 200, nullptr), S_OK);
    ASSERT_EQ(seq->SetVideoDeletedZones(0, Zones({{0, 100}}).Get()), S_OK);
    auto many = CreateRangeList();
    // The "<=" makes one zone more than the limit. Each is 0.5 ms long and they start 1 ms apart,
    // so they cannot merge into fewer.
    for (int i = 0; i <= kMaxDeletedZones; ++i)
        many->Add(i, 0.5, nullptr, 0, nullptr);
    EXPECT_EQ(seq->SetVideoDeletedZones(0, many.Get()), E_INVALIDARG);
    double duration = 0;
    source->GetVideoDuration(-1, &duration);
    EXPECT_EQ(duration, 100); // the earlier zones stand

    VideoFormatInfo big;
    big.width = kMaxFrameDimension + 1;
    big.height = 10;
    EXPECT_EQ(source->SetVideoOutputFormat(big), E_INVALIDARG);
    // The width is put back in range, so that only the pixel format is left as a reason to refuse.
    big.width = 10;
    big.pixelFormat = 0; // planar YUV
    EXPECT_EQ(source->SetVideoOutputFormat(big), E_INVALIDARG);
    AudioFormatInfo audio;
    audio.sampleRate = 800000;
    EXPECT_EQ(source->SetAudioOutputFormat(audio), E_INVALIDARG);
}

TEST(SequenceTest, ZonesCoveringEverythingEndReadsAtOnce) {
    auto fake = MakeRef<CRecordingSource>();
    auto seq = NewSequence();
    seq->AddVideoInput(0, fake.Get(), 200, nullptr);
    seq->AddAudioInput(0, fake.Get(), 200, nullptr);
    // The zones are -100 to 50 and 40 to far past the end. Neither covers the 200 ms alone, but
    // their union does.
    auto all = Zones({{-100, 150}, {40, 4294967296.0}});
    seq->SetVideoDeletedZones(0, all.Get());
    seq->SetAudioDeletedZones(0, all.Get());
    auto source = Query<IMediaSource>(seq);
    double v = -1, a = -1;
    source->GetVideoDuration(-1, &v);
    source->GetAudioDuration(-1, &a);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(a, 0);
    Ref<Object> out;
    // An empty stream ends like any other, with S_FALSE and a null object, and not with an error.
    // No Start call comes first; reading works without one.
    EXPECT_EQ(source->ReadFrame(-1, 0, out), S_FALSE);
    EXPECT_FALSE(out);
    EXPECT_EQ(source->ReadAudio(100, out), S_FALSE);
    EXPECT_FALSE(out);
}

TEST(SequenceTest, AFailingInputFailsTheRead) {
    auto fake = MakeRef<CRecordingSource>();
    // Counted from 0, so two reads succeed and the third fails.
    fake->failVideoAt = 2;
    auto seq = NewSequence();
    seq->AddVideoInput(0, fake.Get(), 200, nullptr);
    auto source = Query<IMediaSource>(seq);
    Ref<Object> f;
    EXPECT_EQ(source->ReadFrame(-1, 0, f), S_OK);
    EXPECT_EQ(source->ReadFrame(-1, 0, f), S_OK);
    // The source's error is passed on and not turned into an end of stream. `f` still holds the
    // second frame at this point, so the call must also clear it.
    EXPECT_EQ(source->ReadFrame(-1, 0, f), E_FAIL);
    EXPECT_FALSE(f);
}

TEST(SequenceTest, ScalesFramesOfOtherSizesIntoBottomUpOutput) {
    auto fake = MakeRef<CRecordingSource>(); // refuses video formats: the sequence scales
    auto seq = NewSequence();
    seq->AddVideoInput(0, fake.Get(), 200, nullptr);
    auto source = Query<IMediaSource>(seq);
    VideoFormatInfo out;
    out.width = 16;
    out.height = 4;
    out.flags = ff::ResizeModeBits(5); // nearest
    ASSERT_EQ(source->SetVideoOutputFormat(out), S_OK);
    // The value is wider than 32 bits, and the frames report its low half, 0x8000001C, as their
    // pixel format.
    ASSERT_EQ(source->PutProperty("DefaultColorSpace", Value(std::uint64_t(0xFFFFFFFF8000001CULL))),
              S_OK);
    Ref<Object> f;
    ASSERT_EQ(source->ReadFrame(-1, 0, f), S_OK);
    auto frame = Query<IVideoFrame>(f);
    EXPECT_EQ(frame->GetWidth(), 16);
    EXPECT_EQ(frame->GetHeight(), 4);
    EXPECT_EQ(frame->GetPixelFormat(), 0x8000001Cu);
    std::int32_t pitch = 0;
    frame->GetPlane(0, &pitch);
    // A negative pitch means that each next row lies at a lower address, which is what makes the
    // picture bottom-up in memory.
    EXPECT_LT(pitch, 0);
    Ref<Object> fmt;
    ASSERT_EQ(source->GetVideoFormat(-1, fmt), S_OK);
    // The sequence reports the format it puts out, not that of the source it scales from.
    EXPECT_EQ(Query<IVideoFormat>(fmt)->GetInfo().width, 16);
    EXPECT_EQ(Query<IVideoFormat>(fmt)->GetInfo().pixelFormat, 0x8000001Cu);
}

// "PlanarFrames" goes on to the inputs of the output size; while it is 1, their planar pictures
// pass as given (their flags too), and once it is 0 again the inputs are told and the frames are
// BGRA. A planar picture that comes unasked is refused, not misread as BGRA.
TEST(SequenceTest, PlanarPicturesPassOnlyWhileAskedFor) {
    for (const bool asked : {true, false}) {
        auto fake = MakeRef<CRecordingSource>();
        fake->planarMatrix = 1;
        // In the second round the source gives planar pictures although nobody asked for them.
        fake->alwaysPlanar = !asked;
        auto seq = NewSequence();
        seq->AddVideoInput(0, fake.Get(), 200, nullptr);
        // Taken, the input is told at once: packed pictures.
        EXPECT_EQ(fake->properties, std::vector<std::string>{"PlanarFrames"});
        // Cleared so that the later checks count only what the calls below send.
        fake->properties.clear();
        auto source = Query<IMediaSource>(seq);
        VideoFormatInfo out;
        out.width = out.height = 8;
        ASSERT_EQ(source->SetVideoOutputFormat(out), S_OK);
        ASSERT_EQ(
            source->PutProperty("DefaultColorSpace", Value(std::uint64_t(0xFFFFFFFF8000001CULL))),
            S_OK);
        Ref<Object> f;
        if (!asked) {
            // This must be a real failure: S_FALSE would look like the normal end of the stream.
            EXPECT_TRUE(FAILED(source->ReadFrame(-1, 0, f)));
            EXPECT_FALSE(f);
            continue;
        }
        ASSERT_EQ(source->PutProperty("PlanarFrames", Value(std::int32_t(1))), S_OK);
        // The single entry also shows that setting the output size and the colour space sent
        // nothing to the source.
        EXPECT_EQ(fake->properties, std::vector<std::string>{"PlanarFrames"});
        ASSERT_EQ(source->ReadFrame(-1, 0, f), S_OK);
        auto frame = Query<IVideoFrame>(f);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetPixelFormat(), 0u);
        EXPECT_EQ(FrameMatrix(frame->GetFlags()), 1);
        EXPECT_NEAR(Query<IMediaSample>(f)->GetStart(), 0.0, 1e-9);
        ASSERT_EQ(source->PutProperty("PlanarFrames", Value(std::int32_t(0))), S_OK);
        ASSERT_EQ(source->ReadFrame(-1, 0, f), S_OK);
        frame = Query<IVideoFrame>(f);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetPixelFormat(), 0x8000001Cu);
        // One message for each change of the setting, to 1 and back to 0; the reads add none.
        EXPECT_EQ(fake->properties.size(), 2u);
    }
    // Text is refused instead of being read as on or off, even by a sequence without inputs.
    EXPECT_EQ(Query<IMediaSource>(NewSequence())->PutProperty("PlanarFrames", Value("yes")),
              E_INVALIDARG);

    // An input of another size than the output is not asked: its pictures are scaled here.
    auto fake = MakeRef<CRecordingSource>();
    fake->planarMatrix = 1;
    auto seq = NewSequence();
    seq->AddVideoInput(0, fake.Get(), 200, nullptr);
    fake->properties.clear();
    auto source = Query<IMediaSource>(seq);
    VideoFormatInfo out;
    out.width = out.height = 16;
    ASSERT_EQ(source->SetVideoOutputFormat(out), S_OK);
    ASSERT_EQ(source->PutProperty("PlanarFrames", Value(std::int32_t(1))), S_OK);
    EXPECT_TRUE(fake->properties.empty());
    Ref<Object> f;
    ASSERT_EQ(source->ReadFrame(-1, 0, f), S_OK);
    EXPECT_EQ(Query<IVideoFrame>(f)->GetWidth(), 16);
    // The output taking the input's size asks it.
    out.width = out.height = 8;
    ASSERT_EQ(source->SetVideoOutputFormat(out), S_OK);
    // The setting was kept while the sizes differed, and it is sent as soon as the output size
    // matches, without a second PutProperty.
    EXPECT_EQ(fake->properties, std::vector<std::string>{"PlanarFrames"});
}

// A source an earlier joined stream asked for planar pictures (a clip drawn whole in an export,
// its joined stream then built again by an undo) gives BGRA frames to the next joined stream that
// takes it: that one tells the source what it wants at once, assuming nothing of its state.
TEST(SequenceTest, ANewSequenceTellsATakenSourceItsPictureLayout) {
    auto fake = MakeRef<CRecordingSource>();
    fake->planarMatrix = 1;
    VideoFormatInfo out;
    out.width = out.height = 8;
    // Every call builds a new sequence over the same source. The returned reference keeps the
    // sequence alive after `seq` goes out of scope.
    auto joined = [&] {
        auto seq = NewSequence();
        seq->AddVideoInput(0, fake.Get(), 200, nullptr);
        auto source = Query<IMediaSource>(seq);
        EXPECT_EQ(source->SetVideoOutputFormat(out), S_OK);
        EXPECT_EQ(
            source->PutProperty("DefaultColorSpace", Value(std::uint64_t(0xFFFFFFFF8000001CULL))),
            S_OK);
        return source;
    };
    auto first = joined();
    ASSERT_EQ(first->PutProperty("PlanarFrames", Value(std::int32_t(1))), S_OK);
    Ref<Object> f;
    ASSERT_EQ(first->ReadFrame(-1, 0, f), S_OK);
    // The source is now left in planar mode, and `first` never switches it back.
    EXPECT_EQ(Query<IVideoFrame>(f)->GetPixelFormat(), 0u);

    auto second = joined();
    ASSERT_EQ(second->Seek(-1, kSeekShown, 0), S_OK);
    ASSERT_EQ(second->ReadFrame(-1, 0, f), S_OK);
    ASSERT_TRUE(Query<IVideoFrame>(f));
    EXPECT_EQ(Query<IVideoFrame>(f)->GetPixelFormat(), 0x8000001Cu);
}

TEST(SilenceSourceTest, GivesZeroPcmAndOpaqueBlackFramesForItsDuration) {
    AudioFormatInfo a;
    a.sampleRate = 44100;
    a.channels = 2;
    VideoFormatInfo v;
    v.width = 6;
    v.height = 2;
    v.frameRate = 25;
    auto profile = CreateStreamInfo(&v, &a);
    auto file = OpenSilence(profile.Get());
    auto duration = Query<IDurationControl>(file);
    ASSERT_TRUE(duration);
    ASSERT_EQ(duration->SetDuration(-1, 1000), S_OK);
    auto source = Query<IMediaSource>(file);
    auto pcm = ReadAllAudio(*source, 70);
    // One second of stereo is 44100 values per channel. A 70 ms block is 3087 sample frames, so 14
    // full blocks leave 882, and the last block has to be shorter for the total to come out
    // exactly.
    EXPECT_EQ(pcm.size(), 2u * 44100);
    EXPECT_EQ(std::count(pcm.begin(), pcm.end(), 0), std::ptrdiff_t(pcm.size()));

    // Video gets a duration of its own here. At 25 frames a second a frame lasts 40 ms, so 100 ms
    // end with a frame of only 20 ms.
    ASSERT_EQ(duration->SetVideoDuration(-1, 100), S_OK);
    Ref<Object> f;
    std::vector<double> durations;
    while (source->ReadFrame(-1, 0, f) == S_OK) {
        auto frame = Query<IVideoFrame>(f);
        std::int32_t pitch = 0;
        const std::uint8_t* p = frame->GetPlane(0, &pitch);
        EXPECT_EQ(frame->GetWidth(), 6);
        EXPECT_EQ(p[0] | p[1] | p[2], 0);
        // The fourth byte is alpha. An all-zero pixel would be black too, but transparent.
        EXPECT_EQ(p[3], 0xFF);
        durations.push_back(Query<IMediaSample>(f)->GetDuration());
    }
    EXPECT_EQ(durations, (std::vector<double>{40, 40, 20}));
}

TEST(SilenceSourceTest, RefusesBadDurationsAndOtherOpenModes) {
    Result opened = S_OK;
    // The null profile is not what gets these two calls refused: the third call passes one as well
    // and opens.
    OpenSilence(nullptr, 1, 1, &opened);
    EXPECT_EQ(opened, E_INVALIDARG);
    OpenSilence(nullptr, 2, 3, &opened);
    EXPECT_EQ(opened, E_INVALIDARG);
    auto file = OpenSilence(nullptr, 1, 3, &opened);
    EXPECT_EQ(opened, S_OK);
    auto duration = Query<IDurationControl>(file);
    // Unlike a deleted zone, which may be unbounded because it is clipped to the line, a duration
    // has nothing to clip it and must be finite.
    for (double bad : {-1.0, std::nan(""), kInf})
        EXPECT_EQ(duration->SetDuration(-1, bad), E_INVALIDARG) << bad;
    VideoFormatInfo huge;
    huge.width = kMaxFrameDimension * 2;
    huge.height = 10;
    EXPECT_EQ(file->SetProfile(CreateStreamInfo(&huge, nullptr).Get()), E_INVALIDARG);
}

TEST(SequenceTest, APropertyDocumentCreatesTheJoinedStreamOfItsStreams) {
    AudioFormatInfo a;
    a.sampleRate = 22050;
    a.channels = 1;
    // The document describes audio only, so the joined stream must have one audio stream and no
    // video stream.
    auto doc = CreateStreamInfo(nullptr, &a);
    Ref<Object> made;
    ASSERT_EQ(doc->CreateObject(kCreateJoinedStream, made), S_OK);
    auto source = Query<IMediaSource>(made);
    ASSERT_TRUE(source && Query<ISequence>(made));
    std::int32_t videos = -1, audios = -1;
    source->GetVideoStreamCount(&videos);
    source->GetAudioStreamCount(&audios);
    EXPECT_EQ(videos, 0);
    EXPECT_EQ(audios, 1);
    AudioFormatInfo out;
    // No output format was set, so the stream takes the one from its document entry.
    ASSERT_EQ(source->GetAudioOutputFormat(&out), S_OK);
    EXPECT_EQ(out.sampleRate, 22050);
    EXPECT_EQ(out.channels, 1);

    // A document without streams has nothing to join. `made` still holds the earlier sequence, so
    // the failing call must clear it.
    EXPECT_EQ(CreatePropertyBag()->CreateObject(kCreateJoinedStream, made), E_INVALIDARG);
    EXPECT_FALSE(made);
    EXPECT_EQ(doc->CreateObject(1, made), E_INVALIDARG);
}

} // namespace
} // namespace media

namespace media {
namespace {

TEST(SequenceTest, KeepsTheDestinationSettingsOfAJobItem) {
    auto seq = NewSequence();
    Ref<Object> bag;
    // Having no profile yet is a normal state: S_FALSE and a null object, not an error.
    EXPECT_EQ(seq->GetDestinationBag(bag), S_FALSE);
    EXPECT_FALSE(bag);
    auto profile = CreatePropertyBag();
    auto markers = CreateRangeList();
    auto extra = CreatePropertyBag();
    ASSERT_EQ(seq->SetProfile(profile.Get()), S_OK);
    ASSERT_EQ(seq->SetContainer(121), S_OK);
    ASSERT_EQ(seq->SetDestinationOptions(kDestinationSplitBySize | kDestinationSplitAtMarkers),
              S_OK);
    ASSERT_EQ(seq->SetDurationLimit(60000), S_OK);
    ASSERT_EQ(seq->SetMarkers(markers.Get()), S_OK);
    ASSERT_EQ(seq->SetExtra(extra.Get()), S_OK);

    std::uint32_t options = 0;
    double ms = 0;
    std::int32_t container = 0;
    Ref<Object> got;
    EXPECT_EQ(seq->GetDestinationBag(bag), S_OK);
    EXPECT_NE(Query<IPropertyBag>(bag), nullptr);
    // The sequence hands back the same object it was given. Both sides are compared as Object
    // pointers, since pointers to different interfaces of one object may differ.
    EXPECT_EQ(bag.Get(), static_cast<Object*>(profile.Get()));
    seq->GetContainer(&container);
    EXPECT_EQ(container, 121);
    seq->GetDestinationOptions(&options);
    EXPECT_EQ(options, kDestinationSplitBySize | kDestinationSplitAtMarkers);
    seq->GetDurationLimit(&ms);
    EXPECT_EQ(ms, 60000.0);
    seq->GetMarkers(got);
    EXPECT_EQ(got.Get(), static_cast<Object*>(markers.Get()));
    seq->GetExtra(got);
    EXPECT_EQ(got.Get(), static_cast<Object*>(extra.Get()));

    // Bad limits and a markers object that is no range list change nothing.
    EXPECT_EQ(seq->SetDurationLimit(-1), E_INVALIDARG);
    EXPECT_EQ(seq->SetDurationLimit(std::numeric_limits<double>::quiet_NaN()), E_INVALIDARG);
    // A property bag is a valid object but no range list; the markers set before must survive the
    // refusal.
    EXPECT_EQ(seq->SetMarkers(extra.Get()), E_NOINTERFACE);
    seq->GetDurationLimit(&ms);
    seq->GetMarkers(got);
    EXPECT_EQ(ms, 60000.0);
    EXPECT_EQ(got.Get(), static_cast<Object*>(markers.Get()));
    EXPECT_EQ(seq->GetDurationLimit(nullptr), E_POINTER);
}

} // namespace
} // namespace media
