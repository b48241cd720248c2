// The scene section read back by the property-set decoder written from the format's layout.
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"

namespace qc::project::testing {
namespace {

// Saves a scene without a project and lets a Python script decode the file in a separate process,
// so that an error shared by the program's own writer and reader would still show.
TEST(SceneOracle, SceneSectionDecodesWithSignatureAndKeys) {
    QC_REQUIRE_TOOL("python3");
    SceneHandle scene = CScene::CreateEmpty(nullptr, 0);
    scene->SetTitle("Intro");
    scene->SetMarkerColor(7, 0x010203);
    const std::string path = (test::TestRoot() / "bare.vscn").string();
    ASSERT_TRUE(scene->SaveScene(path, nullptr));
    auto dump = test::RunCommand({"/usr/bin/python3",
                                  (test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
                                  path, "{6558119A-8911-44F0-A43F-AADE0AEDDE8E}"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const std::string& out = dump.out;
    // The hexadecimal number after a key is its property type: 0x0003 is a signed 32-bit integer,
    // hence the negative signature, 0x001F a Unicode string, 0x0005 a double and 0x0013 an
    // unsigned 32-bit integer.
    EXPECT_NE(out.find("signature 0x0003 -195505849"), std::string::npos) << out; // 0xF458D147
    EXPECT_NE(out.find("SceneUID 0x001F '" + scene->GetSceneUID() + "'"), std::string::npos);
    EXPECT_NE(out.find("Title 0x001F 'Intro'"), std::string::npos);
    EXPECT_NE(out.find("FrameRate 0x0005 30"), std::string::npos) << out;
    // 0x010203 is 1 * 65536 + 2 * 256 + 3 = 66051.
    EXPECT_NE(out.find("MarkerColor7 0x0013 66051"), std::string::npos) << out;
    // Values that were not set leave no key behind.
    EXPECT_EQ(out.find("MarkerColor0"), std::string::npos);
    EXPECT_EQ(out.find("Description"), std::string::npos);
}

} // namespace
} // namespace qc::project::testing
