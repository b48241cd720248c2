/*
 * Checks the audio effects at two levels. Most tests put a recording processor in place of the
 * real one, apply a single effect and read back the properties and time zones it sent. The last
 * two run CAudioReader over a source with known samples and compare the sound that comes out, so
 * they also cover the applier installed by the registration. Between them, one test checks class
 * ids, names and cloning through the factory. Effect times are set in frames, 40 ms each at 25
 * fps, while zones are in milliseconds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "LogCapture.h"
#include "audio/effects/AudioEffectRegistration.h"
#include "audio/effects/AudioEffectTestSupport.h"
#include "audio/effects/ChannelTimeEffects.h"
#include "audio/effects/LevelEffects.h"
#include "audio/reader/AudioReader.h"
#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "platform/media/sequence/TestSources_test.h"

namespace {

using qc::audio::testing::AudioEffectTest;
using qc::audio::testing::CRecordingProcessor;
using qc::audio::testing::RecorderClass;

// Start 25 and length 50 frames become 1000 and 2000 ms. The fallback values passed to the getters
// (-9, false, 9) differ from the expected ones, so a property that was never sent fails the check.
TEST_F(AudioEffectTest, NewVolumeSendsDecibelsAndOneFlatZoneOverTheEffect) {
    auto* v = Add<CVolumeEffect>(25, 50); // 1 s for 2 s
    CRecordingProcessor* r = Apply(*v, media::CLSID_VolumeProcessor);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->properties->GetInt("VolumeScale", 0, -9), 1);
    EXPECT_TRUE(r->properties->GetBool("UseZoneProperties", 0, false));
    EXPECT_FALSE(r->properties->Exists("SmoothEnabled"));
    EXPECT_EQ(Zones(*r), (std::vector<std::pair<double, double>>{{1000, 2000}}));
    media::Ref<media::IPropertyBag> zone;
    ASSERT_EQ(r->zones->GetProperties(0, zone), S_OK);
    EXPECT_EQ(zone->GetDouble("dBStartLevel", 0, 9), 0.0);
    EXPECT_EQ(zone->GetDouble("dBEndLevel", 0, 9), 0.0);
    EXPECT_EQ(r->source.Get(), upstream.Get());
    // Initialize has to be the last call recorded, after the source, properties and zones have
    // been handed over.
    EXPECT_EQ(r->calls.back(), "initialize");
}

// Scale 0 means percent, although the zone properties keep their dB names: -100 is silence and 0
// leaves the sound unchanged.
TEST_F(AudioEffectTest, FadeInRampsFromSilenceInPercent) {
    auto* f = Add<CAudioFadeInEffect>(0, 50);
    CRecordingProcessor* r = Apply(*f, media::CLSID_VolumeProcessor);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->properties->GetInt("VolumeScale", 0, -9), 0);
    EXPECT_EQ(Zones(*r), (std::vector<std::pair<double, double>>{{0, 2000}}));
    media::Ref<media::IPropertyBag> zone;
    ASSERT_EQ(r->zones->GetProperties(0, zone), S_OK);
    EXPECT_EQ(zone->GetDouble("dBStartLevel", 0, 9), -100.0);
    EXPECT_EQ(zone->GetDouble("dBEndLevel", 0, 9), 0.0);
    EXPECT_FALSE(r->properties->Exists("SmoothEnabled"));
}

// Four keys make three pairs over 4 s: 0 to 0.5 gives 0-2000 ms, 0.5 to 0.5 has no length and is
// dropped, and 0.5 to 1 gives 2000-4000 ms.
TEST_F(AudioEffectTest, VolumeKeysGiveOneZonePerPairAndSkipZeroLengthPairs) {
    auto* v = Add<CVolumeEffect>(0, 100); // 4 s
    auto* level = dynamic_cast<CParameterComplexDouble*>(v->FindParameter("AudioVolume"));
    level->DeleteAllPoints();
    level->AddKeyPoint(0.0, -10.0);
    level->AddKeyPoint(0.5, 5.0);
    level->AddKeyPoint(0.5, 6.0);
    level->AddKeyPoint(1.0, 0.0);
    level->SetChangingModeQuiet(2);
    CRecordingProcessor* r = Apply(*v, media::CLSID_VolumeProcessor);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Zones(*r), (std::vector<std::pair<double, double>>{{0, 2000}, {2000, 2000}}));
    media::Ref<media::IPropertyBag> second;
    ASSERT_EQ(r->zones->GetProperties(1, second), S_OK);
    // The second zone starts from the later of the two keys at 0.5, so the level jumps from 5 to 6
    // between the zones.
    EXPECT_EQ(second->GetDouble("dBStartLevel", 0, 9), 6.0);
}

// The parent lasts 125 frames. An edge that coincides with the parent's start or end gets 0 ms and
// an edge inside it gets 20 ms: start 10 with length 115 ends at 125, so only the left side is
// smoothed.
TEST_F(AudioEffectTest, SmoothingOnlyAtEdgesInsideTheParent) {
    struct Case {
        int start, duration;
        bool on;
        int left, right;
    } cases[] = {{0, 125, false, 0, 0},
                 {10, 115, true, 20, 0},
                 {0, 50, true, 0, 20},
                 {10, 50, true, 20, 20}};
    for (const Case& c : cases) {
        auto* s = Add<CSilenceEffect>(c.start, c.duration);
        CRecordingProcessor* r = Apply(*s, media::CLSID_SilenceProcessor);
        ASSERT_NE(r, nullptr);
        // The fallback is the opposite of the expected value, so a missing SmoothEnabled fails in
        // every case, including the one that expects false.
        EXPECT_EQ(r->properties->GetBool("SmoothEnabled", 0, !c.on), c.on) << c.start;
        EXPECT_EQ(r->properties->GetInt("LSmoothTime", 0, -1), c.left) << c.start;
        EXPECT_EQ(r->properties->GetInt("RSmoothTime", 0, -1), c.right) << c.start;
        EXPECT_EQ(Zones(*r),
                  (std::vector<std::pair<double, double>>{{c.start * 40.0, c.duration * 40.0}}));
    }
}

// While the strengths are constant they travel as plain start and end values with no zones. The
// project is stereo, so no centre strength is sent.
TEST_F(AudioEffectTest, StrengthPerChannelSendsEndValuesOrZones) {
    auto* s = Add<CSilenceEffect>(0, 100);
    s->FindParameter("StrengthPerCh")->SetKeyValue(0, true);
    CRecordingProcessor* r = Apply(*s, media::CLSID_SilenceProcessor);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->properties->GetBool("UseStrengthPerCh", 0, false));
    EXPECT_EQ(r->properties->GetDouble("LeftStrength", 0, 0), 1.0);
    EXPECT_EQ(r->properties->GetDouble("RightStrengthEnd", 0, 0), 1.0);
    EXPECT_FALSE(r->properties->Exists("CenterStrength"));
    EXPECT_EQ(r->properties->GetCount("StrengthZone"), 0);

    // Keys at 0, 50 % and 100 %: two zones of 2 s, the left one ramping down to 50 %.
    auto* left = dynamic_cast<CParameterComplexLong*>(s->FindParameter("LeftStrength"));
    // Strengths are stored in hundredths of a percent: 10000 is sent as 1.0 and 5000 as 0.5.
    left->DeleteAllPoints();
    left->AddKeyPoint(0.0, 10000);
    left->AddKeyPoint(0.5, 5000);
    left->AddKeyPoint(1.0, 0);
    left->SetChangingModeQuiet(2);
    // The fixture's result member holds the latest recorder, so this call replaces the first one
    // and the old pointer must not be used afterwards.
    r = Apply(*s, media::CLSID_SilenceProcessor);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->properties->GetCount("StrengthZone"), 2);
    media::Ref<media::IPropertyBag> zone;
    ASSERT_EQ(r->properties->GetChild("StrengthZone", 1, 0, zone), S_OK);
    EXPECT_EQ(zone->GetDouble("EffectStart", 0, -1), 2000.0);
    EXPECT_EQ(zone->GetDouble("EffectDuration", 0, -1), 2000.0);
    EXPECT_NEAR(zone->GetDouble("LeftStrength", 0, -1), 0.5, 1e-3);
    EXPECT_NEAR(zone->GetDouble("LeftStrengthEnd", 0, -1), 0.0, 1e-3);
}

// The scene is 250 frames long, so a start at 300 lies past its end. Apply returns null when the
// effect hands back the upstream stream itself, which the checks on result confirm.
TEST_F(AudioEffectTest, EffectsOutsideTheSceneOrEmptyReturnTheUpstreamStream) {
    auto* late = Add<CSilenceEffect>(300, 25);
    EXPECT_EQ(Apply(*late, media::CLSID_SilenceProcessor), nullptr);
    EXPECT_EQ(result.Get(), upstream.Get());
    auto* empty = Add<CInvertWaveEffect>(0, 0);
    EXPECT_EQ(Apply(*empty, media::CLSID_InvertProcessor), nullptr);
    EXPECT_EQ(result.Get(), upstream.Get());
}

// Calls ApplyToAudio directly, because the fixture's Apply would put a recorder in place of the
// processor that is meant to be missing.
TEST_F(AudioEffectTest, MissingProcessorIsLoggedAndSkipped) {
    auto* s = Add<CSilenceEffect>(0, 25);
    qc::project::testing::CLogCapture log;
    const media::ClassFactory builtIn = media::FindClass(media::CLSID_SilenceProcessor);
    media::RegisterClass(media::CLSID_SilenceProcessor, nullptr);
    EXPECT_EQ(s->ApplyToAudio(upstream.Get(), true).Get(), upstream.Get());
    // The class table is shared by the whole process, so the saved factory must go back or later
    // tests would find no silence processor.
    media::RegisterClass(media::CLSID_SilenceProcessor, builtIn);
    EXPECT_EQ(log.Count("Create interface fail"), 1);
}

// An empty name list also means that neither smoothing nor strength settings are sent for this
// effect.
TEST_F(AudioEffectTest, InvertSendsNoProperties) {
    auto* i = Add<CInvertWaveEffect>(0, 25);
    CRecordingProcessor* r = Apply(*i, media::CLSID_InvertProcessor);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->properties->GetNames().empty());
}

TEST_F(AudioEffectTest, ChannelAndTimeEffectsSendTheirSettings) {
    auto* remap = Add<CRemapChannelsEffect>(0, 25);
    // The project has two channels, so 7 is no valid source; the second map entry falls back to
    // its own channel, 1.
    remap->FindParameter("Channel2")->SetKeyValue(0, std::int32_t(7)); // beyond the channels
    CRecordingProcessor* r = Apply(*remap, media::CLSID_RemapProcessor);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->properties->GetInt("FilterType", 0, 0), 3);
    EXPECT_EQ(r->properties->GetInt("MapArray", 0, -1), 0);
    EXPECT_EQ(r->properties->GetInt("MapArray", 1, -1), 1);
    EXPECT_FALSE(r->properties->Exists("SmoothEnabled"));

    auto* pitch = Add<CPitchShiftEffect>(0, 25);
    // The parameter counts hundredths of a semitone: 1200 is sent as 12.0.
    SetConstantValue(pitch->FindParameter("Semitones"), 1200);
    r = Apply(*pitch, media::CLSID_TimePitchProcessor);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->properties->GetDouble("PitchShift", 0, 0), 12.0);
    EXPECT_EQ(r->properties->GetInt("Antialiasing", 0, -1), 1);

    auto* tempo = Add<CTempoChangeEffect>(0, 25);
    // Speed is in thousandths, so 500 is half speed. TempoRate carries the speed, 0.5, and Rate
    // its inverse, 2.0.
    SetConstantValue(tempo->FindParameter("Speed"), 500);
    r = Apply(*tempo, media::CLSID_TimePitchProcessor);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->properties->GetDouble("Rate", 0, 0), 2.0);
    EXPECT_EQ(r->properties->GetDouble("TempoRate", 0, 0), 0.5);
    EXPECT_FALSE(r->properties->Exists("UseStrengthPerCh"));

    auto* rate = Add<CRateChangeEffect>(0, 25);
    // The inverse case: 2000 is double speed, giving a RateRate of 2.0 and a Rate of 0.5.
    SetConstantValue(rate->FindParameter("Speed"), 2000);
    r = Apply(*rate, media::CLSID_TimePitchProcessor);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->properties->GetDouble("Rate", 0, 0), 0.5);
    EXPECT_EQ(r->properties->GetDouble("RateRate", 0, 0), 2.0);

    auto* reverse = Add<CReverseEffect>(0, 25);
    r = Apply(*reverse, media::CLSID_ReverseProcessor);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->properties->Exists("TempPath"));
    // The sample rate and channel count match the project format set up by the fixture.
    EXPECT_EQ(r->properties->GetInt("nSamplesPerSec", 0, 0), 44100);
    EXPECT_EQ(r->properties->GetInt("nChannels", 0, 0), 2);
}

// From percent to decibels, -50 leaves half the amplitude and 20 * log10(0.5) is about -6.02. Full
// silence has no finite decibel value, so -100 percent maps to -100 dB.
TEST_F(AudioEffectTest, ScaleSwitchConvertsEveryKey) {
    auto* v = Add<CVolumeEffect>(0, 25);
    auto* level = dynamic_cast<CParameterComplexDouble*>(v->FindParameter("AudioVolume"));
    level->SetStartEndValues(-50.0, -100.0);
    v->ConvertVolumeScale(0, 1);
    EXPECT_NEAR(level->FirstKey()->m_Value, -6.0206, 1e-3);
    EXPECT_NEAR(level->LastKey()->m_Value, -100.0, 1e-9);
    v->ConvertVolumeScale(1, 0);
    EXPECT_NEAR(level->FirstKey()->m_Value, -50.0, 1e-3);
    // Nothing from the legacy scale.
    v->ConvertVolumeScale(255, 1);
    // With 255 as the old scale the key stays at the -50 left by the previous conversion.
    EXPECT_NEAR(level->FirstKey()->m_Value, -50.0, 1e-3);
}

// Every audio effect class the registration declares is registered and makes its class with its
// id, the id's type string and the audio effect kind; clones keep the class.
TEST(AudioEffectClasses, FactoryMakesEveryClassAndClonesKeepIt) {
    CObjectFactory factory;
    RegisterAudioEffectClasses(factory);
    int made = 0;
    for (const ObjectClass* row : factory.Declarations()) {
        // Keeps only ids 2001 to 2999, since the factory may list declarations outside the audio
        // effect range.
        if (row->id <= 2000 || row->id >= 3000)
            continue;
        const int id = row->id;
        ASSERT_TRUE(factory.IsRegistered(id)) << row->name;
        CBaseObject* o = factory.Create(id);
        ASSERT_NE(o, nullptr) << id;
        EXPECT_EQ(o->GetClassId(), id);
        EXPECT_STREQ(o->GetRuntimeClassName(), row->name);
        EXPECT_EQ(o->GetType(), qc::base::GetClassDisplayName(id, true)) << id;
        // Two empty strings would pass the comparison above, so an id without a type string has to
        // be caught here.
        EXPECT_FALSE(o->GetType().empty()) << id;
        EXPECT_TRUE(o->IsKindOf("CBaseAudioEffect"));
        EXPECT_TRUE(o->HasKindFlag(kObjAudioEffect));
        CBaseObject* copy = o->Clone(0);
        EXPECT_STREQ(copy->GetRuntimeClassName(), o->GetRuntimeClassName());
        EXPECT_EQ(copy->GetClassId(), id);
        // The clone and the created object each carry a reference owned by this test, and both are
        // released.
        copy->Release();
        o->Release();
        ++made;
    }
    // The loop sees only what was declared, so a class dropped from the registration would go
    // unnoticed without this count. Adding a class in this id range means raising it.
    EXPECT_EQ(made, 28);
    CBaseObject* fade = factory.Create(2002);
    // A fade is a kind of volume effect, so code that looks for CVolumeEffect finds fades as well.
    EXPECT_TRUE(fade->IsKindOf("CVolumeEffect"));
    fade->Release();
}

} // namespace

namespace {

// A silence effect over 1-2 s of a 4 s object mutes that span of what the reader gives (the
// effect's 20 ms smoothing edges ramp); a hidden one changes nothing.
class CReaderOwner : public CBaseObject {
public:
    // In milliseconds: 4 s, matching the 100 frames given to the object and the 32000 source
    // samples at 8 kHz.
    double GetAudioSourceDuration() const override { return 4000; }
};

TEST_F(AudioEffectTest, ReaderAppliesVisibleChildEffects) {
    CObjectFactory factory;
    RegisterAudioEffectClasses(factory); // installs the reader's effect applier
    // At 8 kHz mono one millisecond is 8 samples, which makes the sample positions checked below
    // easy to work out.
    p->GetMetaTagsBlock().sampleRate = 8000;
    p->GetMetaTagsBlock().channels = 1;
    p->UpdateAudioFormat();
    auto* object = new CReaderOwner();
    ObjectRef keep = ObjectRef::Attach(object);
    ASSERT_TRUE(scene->GetContainer()->Add(object));
    object->SetStartAndDuration(0, 100);
    auto* silence = new CSilenceEffect();
    object->AddChild(silence);
    silence->Release();
    silence->SetParentContainer(object->GetParent());
    // Frames 25 to 50 are 1000 to 2000 ms, that is samples 8000 to 16000.
    silence->SetStartAndDuration(25, 25);

    // Each call builds a new source and reader, so a change to the effect between two calls shows
    // in the second result.
    auto read = [&] {
        auto source = media::MakeRef<media::testsources::CRecordingSource>();
        source->format.sampleRate = 8000;
        source->pcm.assign(32000, 1000);
        qc::audio::CAudioReader reader;
        reader.SetOwner(object);
        reader.ReplaceSource(source.Get());
        EXPECT_TRUE(reader.InitReader(0, -1, false, true, 0, false));
        std::vector<std::int16_t> all;
        // The limit of 100 rounds keeps a reader that never runs dry from hanging the test.
        for (int i = 0; i < 100 && reader.ReadNextBlock(100) && reader.GetUsed() > 0; ++i) {
            auto* pcm = reinterpret_cast<const std::int16_t*>(reader.GetCurrentData());
            // GetUsed counts bytes and each mono sample takes two. The copied bytes are then
            // skipped so that the next round does not collect them again.
            all.insert(all.end(), pcm, pcm + reader.GetUsed() / 2);
            reader.SkipBytes(reader.GetUsed());
        }
        return all;
    };
    auto all = read();
    ASSERT_EQ(all.size(), 32000u);
    EXPECT_EQ(all[7999], 1000);
    // 20 ms is 160 samples, so 80 samples in, the level has fallen from 1000 to 500; the closing
    // edge mirrors this 80 samples before 16000.
    EXPECT_EQ(all[8000 + 80], 500); // halfway through the 20 ms edge
    EXPECT_EQ(all[12000], 0);
    EXPECT_EQ(all[16000 - 80], 500);
    EXPECT_EQ(all[16000], 1000);

    // The effect stays attached to the object, so only its visibility can account for the change
    // in the middle sample.
    silence->SetVisible(false);
    all = read();
    ASSERT_EQ(all.size(), 32000u);
    EXPECT_EQ(all[12000], 1000);
}

} // namespace

namespace {

// The reader's own time effects with the real processors: an object playing backwards gives its
// source reversed, and a doubled speed with rate or tempo change fills half the time with the
// whole source.
class CTimedOwner : public CBaseObject {
public:
    double speed = 1;
    int stretch = 0;
    bool backwards = false;
    // The length of the source itself, which stays at 4 s whatever the playback speed.
    double GetAudioSourceDuration() const override { return 4000; }
    double GetPlaybackSpeed() const override { return speed; }
    bool IsPlayingBackwards() const override { return backwards; }
    int GetAudioStretchMethod() const override { return stretch; }
};

TEST_F(AudioEffectTest, ReaderPlaysReversedAndStretchedSound) {
    // The reader makes its time effects through the program's factory.
    RegisterAudioEffectClasses(CObjectFactory::Instance());
    p->GetMetaTagsBlock().sampleRate = 8000;
    p->GetMetaTagsBlock().channels = 1;
    p->UpdateAudioFormat();
    auto* object = new CTimedOwner();
    ObjectRef keep = ObjectRef::Attach(object);
    ASSERT_TRUE(scene->GetContainer()->Add(object));
    auto read = [&] {
        auto source = media::MakeRef<media::testsources::CRecordingSource>();
        source->format.sampleRate = 8000;
        // Each sample's value is its own index, so an output value tells which source position it
        // came from. The top value, 31999, still fits in 16 bits.
        for (int i = 0; i < 32000; ++i)
            source->pcm.push_back(std::int16_t(i));
        qc::audio::CAudioReader reader;
        reader.SetOwner(object);
        reader.ReplaceSource(source.Get());
        std::vector<std::int16_t> all;
        // A failed start returns no samples, which then fails the size checks in the test.
        if (!reader.InitReader(0, -1, false, true, 0, false))
            return all;
        for (int i = 0; i < 1000 && reader.ReadNextBlock(100) && reader.GetUsed() > 0; ++i) {
            auto* pcm = reinterpret_cast<const std::int16_t*>(reader.GetCurrentData());
            all.insert(all.end(), pcm, pcm + reader.GetUsed() / 2);
            reader.SkipBytes(reader.GetUsed());
        }
        return all;
    };
    object->SetStartAndDuration(0, 100); // 4 s
    object->backwards = true;
    auto all = read();
    ASSERT_EQ(all.size(), 32000u);
    // Output i should hold source sample 31999 - i, for example 30999 at 1000; a difference of 1
    // is allowed for rounding.
    for (std::size_t i :
         {std::size_t(0), std::size_t(1000), std::size_t(20000), std::size_t(31999)})
        EXPECT_NEAR(all[i], 31999 - int(i), 1) << i;

    object->backwards = false;
    object->SetStartAndDuration(0, 50); // 2 s for the 4 s source
    object->speed = 2;
    for (int stretch : {1, 2}) { // tempo change, rate change
        SCOPED_TRACE(stretch);
        object->stretch = stretch;
        all = read();
        // 2 s at 8 kHz is 16000 samples; the stretching may miss that by 80 samples, or 10 ms.
        ASSERT_NEAR(double(all.size()), 16000.0, 80.0);
        // The whole source passes in half the time: it starts near its start, runs forward and
        // reaches its end.
        EXPECT_LT(all[100], 2000);
        // At double speed, outputs 4000 and 12000 should come from about source samples 8000 and
        // 24000. The required gap of 8000 is half of that distance, leaving room for the tempo
        // method's rearranging of the sound.
        EXPECT_GT(all[12000], all[4000] + 8000);
        EXPECT_GT(*std::max_element(all.begin(), all.end()), 28000);
    }
}

} // namespace
