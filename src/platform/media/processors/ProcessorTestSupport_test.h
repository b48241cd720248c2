#pragma once
// The processor tests' run (tests only).

#include <gtest/gtest.h>

#include <vector>

#include "platform/media/core/Frames.h"
#include "platform/media/processors/AudioProcessor.h"
#include "platform/media/sequence/TestSources_test.h"

namespace media::processortest {

// Mono audio at a rate (1000 Hz unless set) through a processor, read in one block of ms.
struct ProcessorRun {
    Ref<IPropertyBag> bag = CreatePropertyBag();
    Ref<IRangeList> zones = CreateRangeList();
    std::vector<std::int16_t> input;
    int rate = 1000;
    std::vector<std::int16_t> Through(Ref<Object> made, double ms = 1000) {
        auto source = MakeRef<testsources::CRecordingSource>();
        source->format.sampleRate = rate;
        source->format.channels = 1;
        source->pcm = input;
        auto processor = Query<IAudioProcessor>(made);
        EXPECT_TRUE(processor);
        processor->SetProperties(bag.Get());
        processor->SetZones(zones.Get());
        processor->SetSource(source.Get());
        processor->Initialize(0);
        Ref<Object> sample;
        EXPECT_GE(Query<IMediaSource>(made)->ReadAudio(ms, sample), 0);
        auto audio = Query<IAudioSample>(sample);
        auto* pcm = reinterpret_cast<const std::int16_t*>(audio->GetData());
        return {pcm, pcm + audio->GetSize() / 2};
    }
};

} // namespace media::processortest
