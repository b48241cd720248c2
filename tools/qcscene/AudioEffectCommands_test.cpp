// audio-effect-props: what an audio effect sends to its processor, read back with Python's json.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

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
    const std::string program = "import json,sys\nd=json.load(sys.stdin)\n"
                                "p={(e['name'],e['index']):e for e in d.get('properties',[])}\n" +
                                pythonCheck + "\nprint('ok')\n";
    auto checked = RunCommand({"/usr/bin/python3", "-c", program}, made.out);
    EXPECT_EQ(checked.out, "ok\n") << made.out << checked.err;
    return made.out;
}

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

} // namespace
