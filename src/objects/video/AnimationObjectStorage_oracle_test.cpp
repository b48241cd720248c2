// The animation object writes exactly the video object's section for the same settings, as the
// property-set decoder written from the format's layout prints it.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "objects/video/AnimationObject.h"
#include "objects/video/VideoObjectHost.h"
#include "storage/keyed/StorageWriter.h"

namespace {

const char* const kPython = "/usr/bin/python3";

// Saves the object at the root of a file and prints its video section.
std::string VideoSection(CVideoObject& o, const char* name) {
    const std::string path = (qc::test::TestRoot() / name).string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        EXPECT_TRUE(o.Save(root, nullptr));
        EXPECT_TRUE(root.Commit());
    }
    auto dump = qc::test::RunCommand(
        {kPython, (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(), path,
         GuidToString(FMTID_VideoObject)});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return dump.out;
}

TEST(AnimationObjectOracle, StoresTheVideoObjectsSection) {
    QC_REQUIRE_TOOL(kPython);
    CVideoObjectHost host;
    auto* animation = static_cast<CAnimationObject*>(host.AddTop(new CAnimationObject()));
    auto* video = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    for (CVideoObject* o : {static_cast<CVideoObject*>(animation), video}) {
        o->GetSettings().LoopMode = 3;
        o->GetSettings().FillBackground = 1;
        o->GetSettings().Blur.Angle = 45;
    }
    const std::string expected = VideoSection(*video, "video.obj");
    EXPECT_NE(expected.find("LoopMode"), std::string::npos) << expected;
    EXPECT_EQ(VideoSection(*animation, "animation.obj"), expected);
}

} // namespace
