/*
 * Checks colouring effects by what leaves them: the properties handed to a processor, the
 * parameter values after an edit, and the settings sections in storage files. A test makes an
 * effect with the fixture's Add, changes it through Edit, its setters or LoadFrom, then calls
 * Apply, which gives back a recording processor whose properties Own and Doubles turn into
 * comparable values. WriteSection builds settings files by hand so that loading is tested apart
 * from saving, while SaveTo followed by LoadFrom tests the round trip. Files go under the test
 * root by name, and a name used twice refers to the same path. The last test needs no fixture and
 * checks the class numbers against a factory of its own.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "audio/effects/AudioEffectRegistration.h"
#include "audio/effects/AudioEffectTestSupport.h"
#include "audio/effects/EchoGateMedianEffects.h"
#include "audio/effects/EqualizerEffect.h"
#include "audio/effects/PresetAudioEffect.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/ParameterComplexLong.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::audio::testing::AudioEffectTest;
using qc::audio::testing::CRecordingProcessor;

// The grid's change: the parameter carries the changed mark while the handler runs (the parameter
// step, which would take the mark from a grid row, is off).
void Edit(CBaseObject& e, const char* key, std::int32_t value) {
    // An unknown key ends this helper early but not the calling test, because a gtest ASSERT
    // returns just from the function it stands in.
    CBaseParameter* p = e.FindParameter(key);
    ASSERT_NE(p, nullptr) << key;
    // A complex long parameter takes its value through SetConstantValue; the other kinds, such as
    // the preset choice, are set at key 0.
    if (dynamic_cast<CParameterComplexLong*>(p))
        SetConstantValue(p, value);
    else
        p->SetKeyValue(0, value);
    // The mark must be set before the handler is called and cleared after it, so that a later edit
    // on the same effect shows just its own parameter as changed.
    p->SetChangedFlag(true);
    PropertyChange change;
    change.parameterStep = 0;
    e.OnPropertyChanged(change);
    p->SetChangedFlag(false);
}

// Reads the parameters in the order of the keys, so the result can be compared with a plain list
// whose positions match the caller's key list.
std::vector<int> Values(const CBaseAudioEffect& e, std::initializer_list<const char*> keys) {
    std::vector<int> v;
    for (const char* k : keys)
        v.push_back(e.LongAt(k));
    return v;
}

// The processor's own entries (after the frame's common ones) as name -> value.
std::map<std::string, double> Own(const CRecordingProcessor& r) {
    // Entries that don't convert to a double are left out, so byte arrays need Doubles instead.
    // Integers and flags that do convert are compared as doubles, which lets one map hold both
    // EffectType 4 and knee 2.828427.
    std::map<std::string, double> out;
    for (const std::string& name : r.properties->GetNames())
        if (auto d = [&] {
                media::Value v;
                r.properties->Get(name, 0, v);
                return v.AsDouble();
            }())
            out[name] = *d;
    return out;
}

// A storage file whose audio effect settings section holds the given values.
struct LegacyValue {
    // The number is held as a double for both kinds; isDouble decides whether it is written as a
    // double or cast to a 32-bit integer first. The stored type matters, since the loaders are
    // tested with integer and double entries.
    const char* key;
    double value;
    bool isDouble;
};
// Writes just the given entries, so whatever a caller leaves out is truly absent from the section
// and the effect has to fall back on its default.
std::string WriteSection(const char* name, std::initializer_list<LegacyValue> values) {
    const std::string path = (qc::test::TestRoot() / name).string();
    CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
    {
        // The section's writer is closed and leaves its scope before the root is committed, so the
        // commit sees the finished section.
        CPropertiesWriter s = root.CreateProperties(FMTID_AudioEffectSettings);
        for (const LegacyValue& v : values)
            v.isDouble ? s.WriteDouble(v.key, v.value) : s.WriteInt(v.key, std::int32_t(v.value));
        s.CloseProperties();
    }
    EXPECT_TRUE(root.Commit());
    return path;
}

// A failed load is reported but doesn't stop the test; the checks that follow then run on whatever
// state the effect has.
template <class E> void LoadFrom(E& e, const std::string& path) {
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    EXPECT_TRUE(e.Load(root, nullptr));
}

// Returns the path after the commit, so the caller can open the file again with a reader or pass
// it to the dump tool.
template <class E> std::string SaveTo(E& e, const char* name) {
    const std::string path = (qc::test::TestRoot() / name).string();
    CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
    EXPECT_TRUE(e.Save(root, nullptr));
    EXPECT_TRUE(root.Commit());
    return path;
}

// Tells presence from whether the section opens, without looking at its contents.
bool HasSettingsSection(const std::string& path) {
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    return !root.OpenProperties(FMTID_AudioEffectSettings).IsPropertiesFailed();
}

// The whole map is compared, so an entry that is missing, extra or misnamed fails as much as a
// wrong value. The expected numbers are what a processor receives, which can differ in scale from
// the parameter: a frequency kept as 10000 goes out as 1000.0.
TEST_F(AudioEffectTest, NewEffectsSendTheirSettingsToTheirProcessors) {
    struct Case {
        CBaseAudioEffect* effect;
        CLSID clsid;
        std::map<std::string, double> expected;
    } cases[] = {
        {Add<CChorusEffect>(0, 25),
         media::CLSID_ModulationProcessor,
         {{"EffectType", 4},
          {"DelayRate", 7},
          {"MixDepth", 45},
          {"FeedBackGain", 2},
          {"SweepDepth", 0},
          {"SweepRate", 1},
          {"SweepPhase", 90}}},
        {Add<CFlangerEffect>(0, 25),
         media::CLSID_ModulationProcessor,
         {{"EffectType", 3},
          {"DelayRate", 14},
          {"MixDepth", 50},
          {"FeedBackGain", 30},
          {"SweepDepth", 99},
          {"SweepRate", 10},
          {"SweepPhase", 70}}},
        {Add<CDelayEffect>(0, 25),
         media::CLSID_DelayPhaserProcessor,
         {{"EffectType", 1}, {"DelayTime", 200}, {"MixDepth", 70}, {"FeedBackGain", 40}}},
        {Add<CPhaserEffect>(0, 25),
         media::CLSID_DelayPhaserProcessor,
         {{"EffectType", 2}, {"DelayTime", 239}, {"MixDepth", 80}, {"FeedBackGain", 85}}},
        {Add<CReverbEffect>(0, 25),
         media::CLSID_ReverbProcessor,
         {{"DelayTime", 25},
          {"MixDepth", 40},
          {"FeedBackGain", 8},
          {"ReverbrationGain", 40},
          {"ReverbrationFrequency", 11025},
          {"nTapDelay", 10}}},
        {Add<CVibratoEffect>(0, 25),
         media::CLSID_VibratoProcessor,
         {{"SweepDepth", 70}, {"SweepFrequency", 20}, {"SweepPhase", 90}}},
        {Add<CAGateEffect>(0, 25),
         media::CLSID_EqualizerProcessor,
         {{"FilterType", 2},
          {"level_in", 1.0},
          {"range", 0.06125},
          {"threshold", 0.125},
          {"ratio", 2.0},
          {"attack", 20.0},
          {"release", 250.0},
          {"makeup", 1.0},
          {"knee", 2.828427},
          {"detection", 1},
          {"link", 0}}},
        {Add<CBandPassEffect>(0, 25),
         media::CLSID_FilterProcessor,
         {{"FilterType", 4}, {"Frequency", 1000.0}, {"Steepness", 50.0}}},
        {Add<CHighPassEffect>(0, 25),
         media::CLSID_FilterProcessor,
         {{"FilterType", 2}, {"Frequency", 10000.0}, {"Steepness", 50.0}}},
        {Add<CNotchEffect>(0, 25),
         media::CLSID_FilterProcessor,
         {{"FilterType", 3}, {"Frequency", 200.0}, {"Steepness", 50.0}}},
        {Add<CLowShelfEffect>(0, 25),
         media::CLSID_FilterProcessor,
         {{"FilterType", 5}, {"Frequency", 1000.0}, {"Steepness", 50.0}, {"dbGain", 5.0}}},
        {Add<CPeakingEffect>(0, 25),
         media::CLSID_FilterProcessor,
         {{"FilterType", 7}, {"Frequency", 250.0}, {"Steepness", 50.0}, {"dbGain", 5.0}}},
        {Add<CWahWahEffect>(0, 25),
         media::CLSID_WahWahProcessor,
         {{"ClippingData", 0},
          {"Depth", 59},
          {"LFOFrequency", 1.0},
          {"LFOStartPhase", 0},
          {"Resonance", 7},
          {"WahFreqOffset", 26}}},
        {Add<CEchoEffect>(0, 25),
         media::CLSID_EchoProcessor,
         {{"ReflectionsNumber", 1}, {"AudioOffset0", 200.0}, {"dBVolumeLevel0", -5.0}}},
    };
    for (Case& c : cases) {
        CRecordingProcessor* r = Apply(*c.effect, c.clsid);
        ASSERT_NE(r, nullptr) << c.effect->GetRuntimeClassName();
        std::map<std::string, double> own = Own(*r);
        // The frame's common entries are taken out so that the table lists just what belongs to
        // the effect. Erasing a name that isn't there does nothing, so the echo, which lacks some
        // of them, passes through the same loop.
        for (const char* common :
             {"SmoothEnabled", "LSmoothTime", "RSmoothTime", "UseStrengthPerCh"})
            own.erase(common);
        EXPECT_EQ(own, c.expected) << c.effect->GetRuntimeClassName();
    }
    // The echo sends none of the frame's smoothing and strength settings; the band-pass no gain.
    EXPECT_FALSE(
        Apply(*cases[13].effect, media::CLSID_EchoProcessor)->properties->Exists("SmoothEnabled"));
    // Cases are picked by position, 13 for the echo and 7 for the band-pass, so a row inserted
    // before either one shifts these indexes.
    EXPECT_FALSE(
        Apply(*cases[7].effect, media::CLSID_FilterProcessor)->properties->Exists("dbGain"));
}

// Follows both directions of the link between a preset and its values: choosing a preset fills the
// values, and changing a value the preset covers sets the choice to 0, "Custom".
TEST_F(AudioEffectTest, PresetsFillTheirValuesAndEditsSwitchToCustom) {
    auto* chorus = Add<CChorusEffect>(0, 25);
    // The deduced type is std::initializer_list<const char*>, which is what Values takes, and its
    // array lives as long as this variable.
    const auto keys = {"DelayRate",  "MixDepth",  "FeedBackGain",
                       "SweepDepth", "SweepRate", "SweepPhase"};
    EXPECT_EQ(chorus->FirstKey("Preset"), 8);
    Edit(*chorus, "Preset", 3);
    EXPECT_EQ(Values(*chorus, keys), (std::vector<int>{31, 45, 60, 90, 25, 0}));
    // The edit replaces one value and drops the preset to 0; the other five stay as preset 3 left
    // them, so 45 becomes 12 and nothing else moves.
    Edit(*chorus, "MixDepth", 12);
    EXPECT_EQ(chorus->FirstKey("Preset"), 0);
    EXPECT_EQ(Values(*chorus, keys), (std::vector<int>{31, 12, 60, 90, 25, 0}));
    Edit(*chorus, "Preset", 0);  // "Custom" changes nothing
    Edit(*chorus, "Preset", 99); // nor does a value no row has
    EXPECT_EQ(Values(*chorus, keys), (std::vector<int>{31, 12, 60, 90, 25, 0}));

    auto* delay = Add<CDelayEffect>(0, 25);
    Edit(*delay, "Preset", 8); // "Many echoes"
    // The 500 and 70 expected below come from preset 8, while 33 is the edit, which must survive
    // the switch to "Custom" without the preset being applied again.
    Edit(*delay, "MixDepth", 33);
    EXPECT_EQ(delay->FirstKey("Preset"), 0);
    EXPECT_EQ(Values(*delay, {"DelayTime", "MixDepth", "FeedBackGain"}),
              (std::vector<int>{500, 33, 70}));

    // Filters: a changed gain leaves the preset; the shelf preset leaves the gain.
    auto* shelf = Add<CLowShelfEffect>(0, 25);
    // The preset is still 2 after this edit, since the gain isn't among the values a shelf preset
    // covers. For the same reason preset 1 later sets frequency and steepness but keeps 120.
    Edit(*shelf, "dbGain", 120);
    EXPECT_EQ(shelf->FirstKey("Preset"), 2);
    Edit(*shelf, "Preset", 1);
    EXPECT_EQ(Values(*shelf, {"AudioFrequency", "AudioSteepness", "dbGain"}),
              (std::vector<int>{2000, 500, 120}));
    Edit(*shelf, "AudioSteepness", 700);
    EXPECT_EQ(shelf->FirstKey("Preset"), 0);

    // Peaking: sixteen bands; any preset but "Custom" sets the steepness to 50.
    auto* peaking = Add<CPeakingEffect>(0, 25);
    // Moves the steepness away from 500 first, so that finding 500 after choosing preset 1 proves
    // that the preset wrote it.
    Edit(*peaking, "AudioSteepness", 900);
    Edit(*peaking, "Preset", 1);
    EXPECT_EQ(Values(*peaking, {"AudioFrequency", "AudioSteepness"}),
              (std::vector<int>{3125, 500}));
    // The peaking frequency is kept in hundredths: 3125 goes out as 31.25. The band-pass keeps
    // tenths, 2505 for 250.5, so the two scales must not be mixed.
    EXPECT_EQ(Own(*Apply(*peaking, media::CLSID_FilterProcessor))["Frequency"], 31.25);
    Edit(*peaking, "Preset", 16);
    EXPECT_EQ(Own(*Apply(*peaking, media::CLSID_FilterProcessor))["Frequency"], 20000.0);
    Edit(*peaking, "AudioSteepness", 900);
    Edit(*peaking, "Preset", 0);
    EXPECT_EQ(peaking->LongAt("AudioSteepness"), 900);

    // Wah-wah: the default LFO frequency is not the default preset's; the check box is a bool.
    auto* wah = Add<CWahWahEffect>(0, 25);
    Edit(*wah, "Preset", 0);
    Edit(*wah, "Preset", 1);
    // A new wah-wah sends 1.0, as the table of new effects shows, but choosing preset 1 sends
    // 10.0. Making the default agree with the preset would break one of the two tests.
    EXPECT_EQ(Own(*Apply(*wah, media::CLSID_WahWahProcessor))["LFOFrequency"], 10.0);
    Edit(*wah, "ClippingData", 1);
    EXPECT_EQ(wah->FirstKey("Preset"), 0);
    media::Value clipping;
    Apply(*wah, media::CLSID_WahWahProcessor)->properties->Get("ClippingData", 0, clipping);
    EXPECT_EQ(clipping.AsBool().value_or(false), true);

    // A vibrato outside a container stops after the base's handling.
    CVibratoEffect loose;
    // The frequency stays at the new vibrato's 20, so the preset's values were not filled in. An
    // effect has to be in a container before choosing a preset takes effect.
    Edit(loose, "Preset", 1);
    EXPECT_EQ(loose.LongAt("SweepFrequency"), 20);
}

// Covers how new reflections get their offsets, the limits of 1 to 10 on their number, and the
// storing of all ten pairs whatever the number in use.
TEST_F(AudioEffectTest, EchoReflectionsGrowFromTheLastAndStayBounded) {
    auto* echo = Add<CEchoEffect>(0, 25);
    echo->SetReflectionsNumber(2);
    EXPECT_EQ(echo->GetOffset(1), 400.0);
    echo->SetReflectionsNumber(3);
    EXPECT_EQ(echo->GetOffset(2), 600.0);
    echo->SetOffset(1, 250.0);
    echo->SetReflectionsNumber(2);
    // The new last reflection is placed 200 after the previous last one. Going from 2 to 5 gives
    // index 4 the value 250 + 200 = 450, while index 2 keeps its earlier 600 and index 3 its
    // initial 200.
    echo->SetReflectionsNumber(5); // only the new last one moves
    EXPECT_EQ(echo->GetOffset(2), 600.0);
    EXPECT_EQ(echo->GetOffset(3), 200.0);
    EXPECT_EQ(echo->GetOffset(4), 450.0);
    // The same limits are checked on both ways in, the setter and a stored section, so a file
    // can't bring in a number that the setter would refuse: 0 and -5 become 1, and 11 becomes 10.
    for (auto [asked, kept] : {std::pair{0, 1}, {11, 10}, {-5, 1}}) {
        echo->SetReflectionsNumber(asked);
        EXPECT_EQ(echo->GetReflectionsNumber(), kept) << asked;
        LoadFrom(*echo,
                 WriteSection("echo-bad.stg", {{"ReflectionsNumber", double(asked), false}}));
        EXPECT_EQ(echo->GetReflectionsNumber(), kept) << asked;
        CRecordingProcessor* r = Apply(*echo, media::CLSID_EchoProcessor);
        EXPECT_EQ(r->properties->GetInt("ReflectionsNumber", 0, -1), kept);
        // Offsets are sent for indexes 0 to kept - 1, so the entry numbered kept must be absent.
        // With 10 reflections the last one is AudioOffset9.
        EXPECT_EQ(r->properties->Exists("AudioOffset" + std::to_string(kept)), false);
    }

    // Every save writes all ten pairs under the stored names.
    echo->SetReflectionsNumber(1);
    echo->SetReflectionsNumber(3);
    // Index 9 lies beyond the three reflections in use; its volume must still be saved, so that
    // raising the number later brings it back.
    echo->SetVolume(9, -42.5);
    const std::string path = SaveTo(*echo, "echo.stg");
    CEchoEffect back;
    LoadFrom(back, path);
    EXPECT_EQ(back.GetReflectionsNumber(), 3);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(back.GetOffset(i), echo->GetOffset(i)) << i;
        EXPECT_EQ(back.GetVolume(i), echo->GetVolume(i)) << i;
    }
    // The dump tool reads the file without the program's own reader, so a wrong name that save and
    // load share would still show up. The stored name is AudioVolume9, while the processor's is
    // dBVolumeLevel with an index.
    auto dump = qc::test::RunCommand(
        {"/usr/bin/python3", (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
         path, "30AB2E9B-EC15-40FD-B32F-780E2CB00699"});
    EXPECT_NE(dump.out.find("AudioVolume9 0x0005 -42.5"), std::string::npos)
        << dump.out << dump.err;
    EXPECT_NE(dump.out.find("ReflectionsNumber 0x0003 3"), std::string::npos) << dump.out;
    EXPECT_EQ(dump.out.find("dBVolumeLevel"), std::string::npos);
}

// A section that holds "Preset" is read by its stored names and units. Entries that are absent
// take the effect's defaults, and the preset number is set without filling in that preset's
// values.
TEST_F(AudioEffectTest, OlderSettingsSectionsLoadWithTheirDefaults) {
    auto* delay = Add<CDelayEffect>(0, 25);
    LoadFrom(*delay, WriteSection("delay.stg", {{"Preset", 5, false}, {"MixDepth", 60, false}}));
    EXPECT_EQ(delay->FirstKey("Preset"), 5);
    // Just the mix depth was stored. The 200 and 40 are the values of a new delay, not values
    // carried by the stored preset number.
    EXPECT_EQ(Values(*delay, {"DelayTime", "MixDepth", "FeedBackGain"}),
              (std::vector<int>{200, 60, 40}));
    // Values outside the ranges stay as stored; the processor bounds them.
    LoadFrom(*delay,
             WriteSection("delay-far.stg", {{"Preset", 5, false}, {"DelayTime", 1e9, false}}));
    EXPECT_EQ(Own(*Apply(*delay, media::CLSID_DelayPhaserProcessor))["DelayTime"], 1e9);

    auto* band = Add<CBandPassEffect>(0, 25);
    LoadFrom(*band, WriteSection("band.stg", {{"Preset", 1, false}, {"Frequency", 250.5, true}}));
    EXPECT_EQ(band->FirstKey("Preset"), 1);
    // Stored frequencies are doubles and the parameter keeps tenths, so 250.5 becomes 2505. The
    // steepness is absent and takes its default of 50.0, kept as 500.
    EXPECT_EQ(Values(*band, {"AudioFrequency", "AudioSteepness"}), (std::vector<int>{2505, 500}));
    // Non-finite and huge doubles: the default and the 32-bit bound, never undefined.
    LoadFrom(*band, WriteSection("band-bad.stg", {{"Preset", 1, false},
                                                  {"Frequency", NAN, true},
                                                  {"Steepness", 1e300, true}}));
    // The load before left 2505, so 10000 shows that NaN brings back the default of 1000.0 instead
    // of keeping the old value. The huge steepness stops at the largest 32-bit integer.
    EXPECT_EQ(Values(*band, {"AudioFrequency", "AudioSteepness"}),
              (std::vector<int>{10000, 2147483647}));

    auto* low = Add<CLowPassEffect>(0, 25);
    LoadFrom(*low, WriteSection("low.stg", {{"Preset", 2, false}, {"Frequency", 1234.56, true}}));
    EXPECT_EQ(low->FirstKey("Preset"), 2);
    // 1234.56 is 12345.6 in tenths and is rounded, not cut off, to 12346.
    EXPECT_EQ(low->LongAt("AudioFrequency"), 12346);

    auto* wah = Add<CWahWahEffect>(0, 25);
    LoadFrom(*wah, WriteSection("wah.stg", {{"Preset", 3, false},
                                            {"LFOFrequency", 2.25, true},
                                            {"ClippingData", 1, false}}));
    // 2.25 is 22.5 in tenths, and the half rounds up to 23.
    EXPECT_EQ(wah->LongAt("LFOFrequency"), 23);
    EXPECT_EQ(wah->FirstKey("ClippingData"), 1);
    // The key DelayTime holds the 59 that a new wah-wah sends to its processor as Depth.
    EXPECT_EQ(wah->LongAt("DelayTime"), 59);

    // Without "Preset" the section holds parameters by their keys: the preset stays.
    auto* chorus = Add<CChorusEffect>(0, 25);
    LoadFrom(*chorus, WriteSection("chorus-flat.stg", {{"MixDepth", 61, false}}));
    EXPECT_EQ(chorus->FirstKey("Preset"), 8);

    // The preset effects write no settings section of their own.
    CChorusEffect c;
    CFlangerEffect f;
    CDelayEffect d;
    CPhaserEffect ph;
    CReverbEffect r;
    CVibratoEffect v;
    // The list's type is written out because the six pointers have different types, from which a
    // plain braced list couldn't deduce one.
    for (CBaseAudioEffect* e : std::initializer_list<CBaseAudioEffect*>{&c, &f, &d, &ph, &r, &v}) {
        const std::string path = SaveTo(*e, "preset-effect.stg");
        EXPECT_FALSE(HasSettingsSection(path)) << e->GetRuntimeClassName();
        // Read from the file's layout alone: no stream of the section.
        auto dump = qc::test::RunCommand(
            {"/usr/bin/python3", (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
             path, "30AB2E9B-EC15-40FD-B32F-780E2CB00699"});
        EXPECT_NE(dump.exitCode, 0) << e->GetRuntimeClassName();
        EXPECT_EQ(dump.out.find("section"), std::string::npos) << dump.out;
    }
}

// Frequencies are kept in the parameters named StartBin and EndBin and turned into bin numbers
// when they are sent: EndBin is 22050 in the effect but 1025 at the processor.
TEST_F(AudioEffectTest, MedianNarrowsItsBandAndTurnsFrequenciesIntoBins) {
    auto* median = Add<CAMedianEffect>(0, 25);
    median->NarrowFrequencyRange();
    EXPECT_EQ(median->LongAt("EndBin"), 22050);
    int lo = 0, hi = 0;
    // Narrowing also lowers the upper limit of the start parameter, so both ends of the band share
    // the bound of 22050.
    median->FindParameter("StartBin")->GetIntRange(&lo, &hi);
    EXPECT_EQ(hi, 22050);
    CRecordingProcessor* r = Apply(*median, media::CLSID_MedianProcessor);
    ASSERT_NE(r, nullptr);
    const auto own = Own(*r);
    EXPECT_EQ(own.at("StartBin"), 0);
    EXPECT_EQ(own.at("EndBin"), 1025);
    EXPECT_EQ(own.at("OverlapSize"), 0.5);
    EXPECT_EQ(own.at("FFTBlockSize"), 2048);
    EXPECT_EQ(own.at("WindowType"), 1);
    // Half the sample rate maps to 2048 / 2 + 1 = 1025, the number of bins a real transform of
    // that size gives, while frequency 0 stays at 0.
    EXPECT_EQ(CAMedianEffect::FrequencyToBin(24000, 2048, 48000), 1025);
    EXPECT_TRUE(median->IsOverlapCoefReadOnly());
    // The overlap coefficient can be edited in mode 2 but not in the mode a new effect starts
    // with.
    Edit(*median, "OverlapMode", 2);
    EXPECT_FALSE(median->IsOverlapCoefReadOnly());

    // The capture has to exist before the two calls, whose messages it counts. A rate of 1 is
    // treated like 0: the result is bin 0 and a message is logged.
    qc::project::testing::CLogCapture log;
    EXPECT_EQ(CAMedianEffect::FrequencyToBin(1000, 2048, 0), 0);
    EXPECT_EQ(CAMedianEffect::FrequencyToBin(1000, 2048, 1), 0);
    EXPECT_EQ(log.Count("no sample rate"), 2);
}

// Copies the bytes into doubles with memcpy, since a byte buffer can't simply be read through a
// double pointer. A missing entry or one of another type gives an empty list, so the size checks
// in the test fail cleanly.
std::vector<double> Doubles(const CRecordingProcessor& r, const char* key) {
    media::Value v;
    r.properties->Get(key, 0, v);
    const media::Bytes* b = v.AsBytes();
    std::vector<double> out(b ? b->size() / 8 : 0);
    if (b)
        std::memcpy(out.data(), b->data(), b->size());
    return out;
}

TEST_F(AudioEffectTest, EqualizerCurveSendsCentresGainsAndWidths) {
    auto* eq = Add<CEqualizeWaveEffect>(0, 25);
    CRecordingProcessor* r = Apply(*eq, media::CLSID_EqualizerProcessor);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->properties->GetInt("FilterType", 0, 0), 1);
    // The fallback of 9 differs from the expected 0.0, so a missing entry can't pass for a correct
    // one.
    EXPECT_EQ(r->properties->GetDouble("dBVolumeLevel", 0, 9), 0.0);
    const std::vector<double> x = Doubles(*r, "FrequencyArray"), w = Doubles(*r, "WidthArray"),
                              g = Doubles(*r, "dbGainArray");
    // Nine segments join the ten bands, and a flat one gives two points, hence 18. The sizes are
    // asserted first because the comparisons below step five elements into the arrays.
    ASSERT_EQ(x.size(), 18u);
    ASSERT_EQ(g.size(), 18u);
    ASSERT_EQ(w.size(), 18u);
    // A point's centre and width come from the span around it. The second point, at 180, spans 125
    // (halfway from 70) to 180, giving centre 152.5 and width 55. The third spans 166.25 to 250,
    // starting halfway between the centre 152.5 and 180, so an earlier centre feeds into the next
    // one and the order matters.
    EXPECT_EQ(std::vector<double>(x.begin(), x.begin() + 5),
              (std::vector<double>{70, 152.5, 208.125, 292.03125, 383.0078125}));
    EXPECT_EQ(x.back(), 16000.0);
    EXPECT_EQ(std::vector<double>(w.begin(), w.begin() + 5),
              (std::vector<double>{110, 55, 83.75, 55.9375, 153.984375}));
    EXPECT_EQ(g, std::vector<double>(18, 0.0));

    // One raised band adds vertices only to the two segments that touch it.
    double sx[900], sy[900];
    std::array<double, 10> gains{};
    gains[4] = 12;
    int h = 0;
    // The segment function returns how many points it wrote to the two buffers. Raising band 4
    // bends segment 3, which ends there, and segment 4, which starts there; the other seven keep
    // their two points.
    for (int i = 0; i < 9; ++i) {
        const int n = CEqualizeWaveEffect::FlattenEqualizerSegment(
            5, CEqualizeWaveEffect::kFrequencies[std::size_t(i)], gains[std::size_t(i)],
            CEqualizeWaveEffect::kFrequencies[std::size_t(i + 1)], gains[std::size_t(i + 1)], sx,
            sy, 900);
        EXPECT_EQ(n > 2, i == 3 || i == 4) << i << " " << n;
        h += n;
    }
    // The full curve is the nine segments end to end, with the points shared by neighbours kept
    // twice, so its size equals the sum of the separate counts.
    EXPECT_EQ(int(CEqualizeWaveEffect::BuildCurve(gains).frequencies.size()), h);

    // Non-finite and extreme gains: NaN is 0, the rest within 24 dB, never past the buffers.
    const std::array<double, 10> wild{NAN, 1e6, -1e6, INFINITY, 0, 1e6, -1e6, 1e6, -1e6, 1e6};
    const auto curve = CEqualizeWaveEffect::BuildCurve(wild);
    EXPECT_LE(curve.gains.size(), 900u);
    EXPECT_EQ(curve.gains.front(), 0.0);
    for (double v : curve.gains)
        EXPECT_LE(std::fabs(v), 24.0);
    // With room for 7 points, a segment steep enough to want more stops at exactly 7.
    EXPECT_EQ(CEqualizeWaveEffect::FlattenEqualizerSegment(5, 70, -1e6, 180, 1e6, sx, sy, 7), 7);

    // The twelve stored values come back bit for bit; an unknown type is kept and sent.
    eq->SetNormalization(0.1 + 0.2);
    eq->SetEqualizerType(7);
    for (int i = 0; i < 10; ++i)
        eq->SetGain(i, std::ldexp(1.0 + i / 3.0, -i));
    const std::string path = SaveTo(*eq, "eq.stg");
    CEqualizeWaveEffect back;
    LoadFrom(back, path);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back.GetNormalization()),
              std::bit_cast<std::uint64_t>(0.1 + 0.2));
    EXPECT_EQ(back.GetEqualizerType(), 7);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.GetGain(i)),
                  std::bit_cast<std::uint64_t>(eq->GetGain(i)));
    EXPECT_EQ(
        Apply(*eq, media::CLSID_EqualizerProcessor)->properties->GetInt("EqualizerType", 0, 0), 7);

    // A copy from another class keeps the equalizer's own fields.
    CChorusEffect other;
    // The source is a chorus and has no equalizer fields to copy, so type 7 must still be there;
    // the clone that follows, made from the same class, must carry them over.
    back.Copy(&other, 0);
    EXPECT_EQ(back.GetEqualizerType(), 7);
    CEqualizeWaveEffect* clone = dynamic_cast<CEqualizeWaveEffect*>(back.Clone(0));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetGain(9), back.GetGain(9));
    // The clone belongs to the caller, who gives it up with Release.
    clone->Release();
}

// Ties class numbers to class names. The names are compared as text, so a number registered for
// the wrong class fails even if that class is also an audio effect.
TEST(ColouringEffectClasses, FactoryMakesEveryClass) {
    CObjectFactory factory;
    RegisterAudioEffectClasses(factory);
    const std::map<int, const char*> classes = {
        {2004, "CEchoEffect"},     {2006, "CEqualizeWaveEffect"}, {2007, "CNotchEffect"},
        {2008, "CLowPassEffect"},  {2009, "CHighPassEffect"},     {2010, "CBandPassEffect"},
        {2011, "CLowShelfEffect"}, {2012, "CHighShelfEffect"},    {2013, "CPeakingEffect"},
        {2014, "CWahWahEffect"},   {2016, "CFlangerEffect"},      {2017, "CChorusEffect"},
        {2019, "CDelayEffect"},    {2020, "CPhaserEffect"},       {2021, "CVibratoEffect"},
        {2022, "CReverbEffect"},   {2026, "CAMedianEffect"},      {2027, "CAGateEffect"}};
    for (const auto& [id, name] : classes) {
        CBaseObject* o = factory.Create(id);
        ASSERT_NE(o, nullptr) << id;
        EXPECT_EQ(o->GetClassId(), id);
        EXPECT_STREQ(o->GetRuntimeClassName(), name);
        EXPECT_TRUE(o->IsKindOf(name));
        EXPECT_TRUE(o->HasKindFlag(kObjAudioEffect));
        // The copy is checked by its runtime name, which catches a clone that comes back as
        // another class. It is a separate object, so it and the original are each released.
        CBaseObject* copy = o->Clone(0);
        EXPECT_STREQ(copy->GetRuntimeClassName(), name);
        copy->Release();
        o->Release();
    }
}

} // namespace
