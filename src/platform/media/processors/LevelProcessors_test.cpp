/*
 * Runs mostly constant input through the volume, silence, invert and remap processors and compares
 * single output samples with worked values. Most tests fill a ProcessorRun with input, zones and
 * properties and call Through; the remap test connects a two-channel source by hand. Zones are
 * given as start and length, and the expected values put time N at sample N.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/media/core/Frames.h"
#include "platform/media/processors/ProcessorBase.h"
#include "platform/media/processors/ProcessorTestSupport_test.h"
#include "platform/media/sequence/TestSources_test.h"

namespace media {
namespace {

using processortest::ProcessorRun;

TEST(LevelProcessors, SilenceMutesItsZoneAndPassesTheRest) {
    ProcessorRun run;
    run.input.assign(1000, 1000);
    // Covers samples 200 to 499, so the checks sit on both sides of each edge.
    run.zones->Add(200, 300, nullptr, 0, nullptr);
    const auto out = run.Through(CreateSilenceProcessor());
    ASSERT_EQ(out.size(), 1000u);
    EXPECT_EQ(out[199], 1000);
    EXPECT_EQ(out[200], 0);
    EXPECT_EQ(out[499], 0);
    EXPECT_EQ(out[500], 1000);
}

TEST(LevelProcessors, SmoothingRampsTheZoneEdges) {
    ProcessorRun run;
    run.input.assign(1000, 1000);
    // Ends at 600: the ramps cover 200 to 300 and 500 to 600, so 250 and 550 are halfway and keep
    // half of the dry 1000.
    run.zones->Add(200, 400, nullptr, 0, nullptr);
    run.bag->PutBool("SmoothEnabled", 0, true);
    run.bag->PutInt("LSmoothTime", 0, 100);
    run.bag->PutInt("RSmoothTime", 0, 100);
    const auto out = run.Through(CreateSilenceProcessor());
    EXPECT_EQ(out[200], 1000); // the ramp starts from the dry sample
    EXPECT_EQ(out[250], 500);
    EXPECT_EQ(out[400], 0);
    EXPECT_EQ(out[550], 500);
}

TEST(LevelProcessors, InvertSaturatesTheMostNegativeSample) {
    ProcessorRun run;
    // Its negative, 32768, does not fit in 16 bits.
    run.input = std::vector<std::int16_t>(1000, -32768);
    run.input[1] = 1234;
    run.zones->Add(0, 1000, nullptr, 0, nullptr);
    const auto out = run.Through(CreateInvertProcessor());
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -1234);
}

TEST(LevelProcessors, VolumeZonesRampInTheirScaleUnit) {
    struct Case {
        int scale;
        double from, to;
        // Sample to check, and also the position in the 1000 long zone: at 500 the percent ramp
        // stands at -50, a gain of 0.5, so 10000 becomes 5000.
        int at;
        std::int16_t expected;
    } cases[] = {
        {0, -100, 0, 0, 0},      // percent: from silence
        {0, -100, 0, 500, 5000}, // a linear amplitude ramp
        {1, -6.0206, -6.0206, 10, 5000},
        {1, 6.0206, 6.0206, 10, 20000},
        {1, 100, 100, 10, 32767}, // saturates, never wraps
        {1, NAN, NAN, 10, 10000}, // NaN is 0 dB
        {255, -20, -20, 10, 1000},
    };
    for (const Case& c : cases) {
        ProcessorRun run;
        run.input.assign(1000, 10000);
        auto zone = CreatePropertyBag();
        // The levels go into the zone's own bag, which is read because UseZoneProperties is set
        // below.
        zone->PutDouble("dBStartLevel", 0, c.from);
        zone->PutDouble("dBEndLevel", 0, c.to);
        run.zones->Add(0, 1000, zone.Get(), 0, nullptr);
        run.bag->PutInt("VolumeScale", 0, c.scale);
        run.bag->PutBool("UseZoneProperties", 0, true);
        const auto out = run.Through(CreateVolumeProcessor());
        // A tolerance of 1 is needed since -6.0206 dB is only very nearly a factor of 0.5.
        EXPECT_NEAR(out[std::size_t(c.at)], c.expected, 1) << c.scale << " " << c.from;
    }
}

TEST(LevelProcessors, StrengthPerChannelScalesTheWetPart) {
    ProcessorRun run;
    run.input.assign(1000, 1000);
    run.zones->Add(0, 1000, nullptr, 0, nullptr);
    run.bag->PutBool("UseStrengthPerCh", 0, true);
    // Strength falls from 1 to 0 over the zone, so at 500 half of the dry 1000 is left.
    run.bag->PutDouble("CenterStrength", 0, 1.0);
    run.bag->PutDouble("CenterStrengthEnd", 0, 0.0);
    const auto out = run.Through(CreateSilenceProcessor());
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[500], 500);
}

// Both outputs play the second input; a choice beyond the channels takes the last one.
TEST(LevelProcessors, RemapPicksTheChosenChannels) {
    auto source = MakeRef<testsources::CRecordingSource>();
    source->format.channels = 2;
    for (int i = 0; i < 1000; ++i)
        source->pcm.insert(source->pcm.end(), {100, 200});
    for (int second : {1, 7}) {
        auto made = CreateRemapProcessor();
        auto processor = Query<IAudioProcessor>(made);
        auto bag = CreatePropertyBag();
        bag->PutInt("FilterType", 0, 3);
        bag->PutInt("MapArray", 0, 1);
        bag->PutInt("MapArray", 1, second);
        auto zones = CreateRangeList();
        zones->Add(0, 1000, nullptr, 0, nullptr);
        processor->SetProperties(bag.Get());
        processor->SetZones(zones.Get());
        processor->SetSource(source.Get());
        processor->Initialize(0);
        source->SeekAudio(0);
        Ref<Object> sample;
        // The same object is set up as a processor and then read as a source.
        Query<IMediaSource>(made)->ReadAudio(100, sample);
        auto* pcm = reinterpret_cast<const std::int16_t*>(Query<IAudioSample>(sample)->GetData());
        EXPECT_EQ(pcm[0], 200) << second;
        EXPECT_EQ(pcm[1], 200) << second;
    }
}

} // namespace
} // namespace media
