// audio-effect-props: what an audio effect sends to its processor, read back with Python's json.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

// Runs the command at 44100 Hz in stereo with the extra options and pipes its JSON into a Python
// program that ends with pythonCheck. The check sees the whole document as d and the property
// entries as p, keyed by name and index, so p[('LSmoothTime',0)] is one entry. It is pasted in at
// the top level, so it must be unindented Python statements.
std::string Props(std::vector<std::string> extra, const std::string& pythonCheck) {
    std::vector<std::string> argv{(qc::test::BinaryDir() / "tools/qcscene/qcscene").string(),
                                  "audio-effect-props",
                                  "--rate",
                                  "44100",
                                  "--channels",
                                  "2"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto made = RunCommand(argv);
    EXPECT_EQ(made.exitCode, 0) << made.err;
    // d.get with an empty default matters for the answer {"processor": null}, which has no
    // property list: p is then empty and the check can still test d['processor'].
    const std::string program = "import json,sys\nd=json.load(sys.stdin)\n"
                                "p={(e['name'],e['index']):e for e in d.get('properties',[])}\n" +
                                pythonCheck + "\nprint('ok')\n";
    auto checked = RunCommand({"/usr/bin/python3", "-c", program}, made.out);
    // A failed assert ends Python before it prints "ok", so the comparison fails and the message
    // shows both the JSON and the traceback.
    EXPECT_EQ(checked.out, "ok\n") << made.out << checked.err;
    return made.out;
}

// The project runs at 25 fps, so a frame is 40 ms: start 25 and duration 50 must come back as a
// zone at 1000 ms lasting 2000 ms, in a parent of 125 frames or 5 s. Bools arrive as -1 and 0.
// Speed counts tenths of a percent, so 500 means 50 %, and the two rates sent are reciprocal:
// TempoRate 0.5 and Rate 2.0.
TEST(QcsceneAudioEffectProps, VolumeFadeSmoothingAndTempoTables) {
    // A new volume: decibels, zone properties on, one flat zone over the effect.
    Props({"--class", "2003", "--start-frames", "25", "--duration-frames", "50", "--parent-frames",
           "125"},
          "assert d['processor']=='A6A9DE8C-F121-4462-86D3-9C49FE6E2CE5'\n"
          "assert p[('VolumeScale',0)]['value']==1 and p[('UseZoneProperties',0)]['value']==-1\n"
          "assert [(z['start'],z['duration']) for z in d['zones']]==[(1000,2000)]\n"
          "assert [e['value'] for e in d['zones'][0]['properties']]==[0,0]");
    // A fade-in of 2 s at the parent's start: percent, -100 to 0, no smoothing keys.
    Props({"--class", "2001", "--start-frames", "0", "--duration-frames", "50", "--parent-frames",
           "125"},
          "assert p[('VolumeScale',0)]['value']==0 and ('SmoothEnabled',0) not in p\n"
          "assert [e['value'] for e in d['zones'][0]['properties']]==[-100,0]");
    // Flush with the parent: no smoothing; from frame 10 to the end: the left time only.
    Props({"--class", "2018", "--start-frames", "0", "--duration-frames", "125", "--parent-frames",
           "125"},
          "assert p[('SmoothEnabled',0)]['value']==0 and p[('LSmoothTime',0)]['value']==0 and "
          "p[('RSmoothTime',0)]['value']==0");
    // Frame 10 plus 115 frames is 125, exactly the parent's end, so only the left edge lies inside
    // the parent and only it gets a smoothing time.
    Props({"--class", "2018", "--start-frames", "10", "--duration-frames", "115", "--parent-frames",
           "125"},
          "assert p[('SmoothEnabled',0)]['value']==-1 and p[('LSmoothTime',0)]['value']==20 and "
          "p[('RSmoothTime',0)]['value']==0");
    // Tempo at 50 %.
    Props({"--class", "2023", "--set", "Speed=500", "--start-frames", "0", "--duration-frames",
           "25", "--parent-frames", "125"},
          "assert p[('Rate',0)]['value']==2.0 and p[('TempoRate',0)]['value']==0.5");
    // Beyond the scene: the upstream stream comes back, no processor.
    Props({"--class", "2018", "--start-frames", "200", "--duration-frames", "25", "--parent-frames",
           "125"},
          "assert d['processor'] is None");
}

// The table checks exact property lists; the median and equalizer follow separately. A block of
// 2048 samples has 2048 / 2 + 1 = 1025 bins from 0 Hz to half the rate, which is the EndBin
// expected. Each double takes 8 bytes or 16 hex digits, so a curve of 18 vertices has 288 digits
// and the checks divide the length by 16. In the raised curve a maximum of 12 and a minimum of 0
// show that the gain neither overshoots nor dips below zero.
TEST(QcsceneAudioEffectProps, ColouringEffectTables) {
    const std::vector<std::string> span{"--start-frames",  "0",  "--duration-frames", "25",
                                        "--parent-frames", "125"};
    // Takes its argument by value, so the table's own rows stay unchanged when the span is
    // appended.
    auto with = [&](std::vector<std::string> a) {
        a.insert(a.end(), span.begin(), span.end());
        return a;
    };
    // Builds o, the entries left after dropping the four named here, which the tables do not
    // cover. It stays a list, so the comparison also checks the order in which the effect wrote
    // its properties.
    const std::string own =
        "o=[(e['name'],e['value']) for e in d['properties'] if e['name'] not in "
        "('SmoothEnabled','LSmoothTime','RSmoothTime','UseStrengthPerCh')]\n";
    struct Case {
        std::vector<std::string> args;
        // A Python list literal that goes straight after "assert o==". Python treats 1 and 1.0 as
        // equal, so whole numbers may be written either way. Settings in args act from left to
        // right: the row with two presets ends on preset 1 and then turns ClippingData on,
        // expected as -1. The echo rows add one offset and level pair for each reflection,
        // numbered from 0.
        const char* check;
    } cases[] = {
        {{"--class", "2017"},
         "[('EffectType',4),('SweepPhase',90),('SweepRate',1),('SweepDepth',0),('FeedBackGain',2),"
         "('MixDepth',45),('DelayRate',7)]"},
        {{"--class", "2016"},
         "[('EffectType',3),('SweepPhase',70),('SweepRate',10),('SweepDepth',99),"
         "('FeedBackGain',30),('MixDepth',50),('DelayRate',14)]"},
        {{"--class", "2019"},
         "[('EffectType',1),('FeedBackGain',40),('MixDepth',70),('DelayTime',200)]"},
        {{"--class", "2020"},
         "[('EffectType',2),('FeedBackGain',85),('MixDepth',80),('DelayTime',239)]"},
        {{"--class", "2022"},
         "[('DelayTime',25),('MixDepth',40),('FeedBackGain',8),('ReverbrationGain',40),"
         "('ReverbrationFrequency',11025),('nTapDelay',10)]"},
        {{"--class", "2021"}, "[('SweepPhase',90),('SweepFrequency',20),('SweepDepth',70)]"},
        {{"--class", "2017", "--set", "preset=3"},
         "[('EffectType',4),('SweepPhase',0),('SweepRate',25),('SweepDepth',90),('FeedBackGain',60)"
         ","
         "('MixDepth',45),('DelayRate',31)]"},
        {{"--class", "2027"},
         "[('FilterType',2),('level_in',1.0),('range',0.06125),('threshold',0.125),('ratio',2.0),"
         "('attack',20.0),('release',250.0),('makeup',1.0),('knee',2.828427),('detection',1),"
         "('link',0)]"},
        {{"--class", "2010"}, "[('FilterType',4),('Frequency',1000.0),('Steepness',50.0)]"},
        {{"--class", "2009"}, "[('FilterType',2),('Frequency',10000.0),('Steepness',50.0)]"},
        {{"--class", "2013", "--set", "preset=1"},
         "[('FilterType',7),('Frequency',31.25),('Steepness',50.0),('dbGain',5.0)]"},
        {{"--class", "2013", "--set", "preset=16"},
         "[('FilterType',7),('Frequency',20000.0),('Steepness',50.0),('dbGain',5.0)]"},
        {{"--class", "2014", "--set", "preset=0", "--set", "preset=1", "--set", "ClippingData=1"},
         "[('ClippingData',-1),('Depth',59),('LFOFrequency',10.0),('LFOStartPhase',0),"
         "('Resonance',7.0),('WahFreqOffset',26)]"},
        {{"--class", "2004"},
         "[('ReflectionsNumber',1),('AudioOffset0',200.0),('dBVolumeLevel0',-5.0)]"},
        {{"--class", "2004", "--set", "reflections=2"},
         "[('ReflectionsNumber',2),('AudioOffset0',200.0),('dBVolumeLevel0',-5.0),"
         "('AudioOffset1',400.0),('dBVolumeLevel1',-5.0)]"},
    };
    // The ", o" makes Python show the actual list when the assert fails.
    for (const Case& c : cases)
        Props(with(c.args), own + "assert o==" + c.check + ", o");
    // The median in a 44.1 kHz project once its range is narrowed: 22050 Hz is bin 1025.
    Props(with({"--class", "2026", "--set", "narrow=1"}),
          own +
              "assert o==[('MaskSize',2),('FFTBlockSize',2048),('WindowType',1),('OverlapMode',1),"
              "('OverlapSize',0.5),('StartBin',0),('EndBin',1025)], o");
    // The equalizer's curve: H little-endian doubles in each stream.
    Props(with({"--class", "2006"}),
          "import struct\n"
          "a={k:struct.unpack('<%dd'%(len(p[(k,0)]['value'])//16),bytes.fromhex(p[(k,0)]['value']))"
          " for k in ('FrequencyArray','dbGainArray','WidthArray')}\n"
          "assert p[('FilterType',0)]['value']==1 and p[('EqualizerType',0)]['value']==0\n"
          "assert [len(v) for v in a.values()]==[18,18,18]\n"
          "assert a['FrequencyArray'][:5]==(70,152.5,208.125,292.03125,383.0078125)\n"
          "assert a['FrequencyArray'][-1]==16000\n"
          "assert a['WidthArray'][:5]==(110,55,83.75,55.9375,153.984375)\n"
          "assert a['dbGainArray']==(0.0,)*18");
    // A raised band: more vertices, the gain at its centre.
    Props(with({"--class", "2006", "--set", "gains=0,0,0,0,12,0,0,0,0,0"}),
          "import struct\n"
          "g=struct.unpack('<%dd'%(len(p[('dbGainArray',0)]['value'])//16),"
          "bytes.fromhex(p[('dbGainArray',0)]['value']))\n"
          "assert len(g)>18 and max(g)==12 and min(g)==0, g");
}

} // namespace
