// Nature effects end to end: clips made by ffmpeg, effects attached by qcfx, pictures drawn by
// qcscene render (also after qcscene resave), seeds read back by python3-olefile.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QcfxTestSupport.h"
#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;
using qcfxtest::At;
using qcfxtest::MakeProject;
using qcfxtest::Render;
using qcfxtest::Tool;

// The unsigned "RandValue" of every property set with the given format id, as Python prints them.
std::string StoredSeeds(const std::string& project, const char* fmtid) {
    const auto o = RunCommand(
        {"/usr/bin/python3", "-c",
         "import olefile,sys,uuid\n"
         "f=olefile.OleFileIO(sys.argv[1])\n"
         "want=uuid.UUID(sys.argv[2]).bytes_le\n"
         "out=[]\n"
         "for e in f.listdir():\n"
         "  if e[-1].startswith('\\x05'):\n"
         "    d=f.openstream(e).read()\n"
         "    if d[28:44]==want:\n"
         "      p=f.getproperties(e)\n"
         "      out+=sorted(v & 0xFFFFFFFF for k,v in p.items() if isinstance(v,int) and k>1)\n"
         "print(out)\n",
         project, fmtid});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    return o.out;
}

bool HaveOlefile() {
    return RunCommand({"/usr/bin/python3", "-c", "import olefile"}).exitCode == 0;
}

} // namespace

// Frames in any order give the same particles, and a resaved project the same again.
TEST(QcfxNature, ParticlesRepeatInAnyOrderAndAfterResave) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = qcfxtest::MakeClip("opaque");
    const std::string project = At("particles.vproj"), again = At("particles-again.vproj");
    const int id = MakeProject(clip, project,
                               {"--effect", "CParticlesEffect", "--set", "WindStrength=300",
                                "--set", "StartBlank=0", "--set", "MaxFlakes=60"});
    const std::string plain = Render(project, 100, id, {"--no-effects"});
    const std::string a = Render(project, 100, id);
    const std::string b = Render(project, 10, id);
    ASSERT_EQ(a.size(), 320u * 180 * 4);
    EXPECT_NE(a, plain);
    EXPECT_NE(a, b);
    EXPECT_EQ(Render(project, 100, id), a);
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    EXPECT_EQ(Render(again, 100, id), a);
    if (HaveOlefile()) {
        const char* section = "8844FF86-CDFB-43CC-92DE-4082646EB701";
        const std::string seeds = StoredSeeds(project, section);
        EXPECT_NE(seeds, "[]\n");
        EXPECT_EQ(StoredSeeds(again, section), seeds);
    }
    // Another project of the same settings has its own seed: other particles.
    const std::string other = At("particles-other.vproj");
    const int otherId = MakeProject(clip, other,
                                    {"--effect", "CParticlesEffect", "--set", "WindStrength=300",
                                     "--set", "StartBlank=0", "--set", "MaxFlakes=60"});
    EXPECT_NE(Render(other, 100, otherId), a);
}

TEST(QcfxNature, SmokeAndFireThroughTheTools) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = qcfxtest::MakeClip("opaque");
    const std::string smoke = At("smoke.vproj"), again = At("smoke-again.vproj");
    const int id = MakeProject(clip, smoke, {"--effect", "CSmokeEffect"});
    const std::string first = Render(smoke, 20, id);
    EXPECT_NE(first, Render(smoke, 20, id, {"--no-effects"}));
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", smoke, again}).exitCode, 0);
    EXPECT_EQ(Render(again, 20, id), first);
    if (HaveOlefile()) {
        EXPECT_EQ(StoredSeeds(again, "A14E2763-ECA4-4708-B74C-C5EB88090089"),
                  StoredSeeds(smoke, "A14E2763-ECA4-4708-B74C-C5EB88090089"));
    }
    // Ready flames show on the first frame drawn; no flame height passes the picture.
    const std::string fire = At("fire.vproj");
    const int fireId =
        MakeProject(clip, fire, {"--effect", "CFireEffect", "--set", "ReadyFlame=1"});
    EXPECT_NE(Render(fire, 0, fireId), Render(fire, 0, fireId, {"--no-effects"}));
    const std::string low = At("fire-low.vproj");
    const int lowId =
        MakeProject(clip, low, {"--effect", "CFireEffect", "--set", "FlameHeightP=0"});
    EXPECT_EQ(Render(low, 5, lowId), Render(low, 5, lowId, {"--no-effects"}));
}
