#include "app/kinds/ProgramKinds.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"
#include "app/kinds/DeLogoPresets.h"
#include "effects/color/LutEffects.h"
#include "effects/color/ToneEffects.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/appsettings/AppSettingsTestDoubles.h"
#include "settings/params/AppParams.h"

#include "formats/svg/SvgGlyphSource.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/PlaybackHosts.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/video/VideoObject.h"

namespace qc::app {
namespace {

// A project made after registration holds real scenes and the program's resource library, builds
// through the file emulator, and every object class and resource kind the program has can be made.
TEST(ProgramKinds, ProjectsGetRealPartsAndEveryKindIsMade) {
    RegisterProgramKinds();
    for (int type : {0, 1, 2, 3, 4, 7})
        EXPECT_TRUE(IsResourceKindRegistered(type)) << type;
    for (int classId :
         {int(kClassLayer), int(kClassAudio), int(kClassAudioFadeIn), int(kClassAudioFadeOut), 2003,
          2028, int(kClassTrackingPoint), int(kClassMoveMapEffect)})
        EXPECT_TRUE(CObjectFactory::Instance().IsRegistered(classId)) << classId;

    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    ASSERT_TRUE(project->GetLibrary());
    EXPECT_NE(project->GetLibrary()->GetResourceStore(), nullptr);
    project::SceneRef scene = project->AddNewScene();
    ASSERT_TRUE(scene);
    project::GetProjectServices() = project::ProjectServices{};

    // Video objects use proxies while the scene's container has its proxy preview on.
    const auto& usesProxies = GetVideoObjectServices().SceneUsesProxies;
    ASSERT_TRUE(usesProxies);
    auto* own = dynamic_cast<project::CScene*>(scene.Get());
    ASSERT_TRUE(own);
    own->GetContainer()->SetProxyPreview(true);
    EXPECT_TRUE(usesProxies(own));
    own->GetContainer()->SetProxyPreview(false);
    EXPECT_FALSE(usesProxies(own));
    EXPECT_FALSE(usesProxies(nullptr));

    // SVG text has the program's glyph source.
    auto glyphs = svg::GetSvgGlyphSource();
    ASSERT_TRUE(glyphs);
    auto face = glyphs->OpenFace("DejaVu Sans", 400, false, 20);
    ASSERT_TRUE(face);
    svg::SvgGlyphOutline outline;
    EXPECT_TRUE(face->GetGlyph(U'H', outline));
    EXPECT_FALSE(outline.ops.empty());
    EXPECT_GT(outline.advance, 0);
    svg::SetSvgGlyphSource(nullptr);
}

// Every class the program registers makes an object of the id it was registered under, with the
// type string of that id: the class's declared id is the one its registration reads.
TEST(ProgramKinds, EveryRegisteredClassMakesObjectsOfItsOwnId) {
    RegisterProgramKinds();
    int made = 0;
    for (const ObjectClassRow& row : ObjectClassTable()) {
        if (!CObjectFactory::Instance().IsRegistered(row.ClassId))
            continue;
        ObjectRef object = ObjectRef::Attach(CObjectFactory::Instance().Create(row.ClassId));
        ASSERT_TRUE(object) << row.ClassName;
        EXPECT_EQ(object->GetClassId(), row.ClassId) << row.ClassName;
        ++made;
    }
    EXPECT_GT(made, 100);
}

} // namespace
} // namespace qc::app

// The built-in de-logo presets written as a project read back as the same presets; a file that is
// no project gives none (the effects then fall back to the built-in ones).
TEST(ProgramKinds, DeLogoPresetsRoundTripThroughAProject) {
    qc::app::RegisterProgramKinds();
    qc::project::ProjectRef project = qc::app::MakeDeLogoPresetsProject();
    ASSERT_TRUE(project);
    const std::string path = (qc::test::TestRoot() / "DeLogoPresets.vproj").string();
    ASSERT_TRUE(qc::SaveFixtureProject(*project, path));
    const std::vector<DeLogoPreset> presets = qc::app::DeLogoPresetsFromFile(path);
    const std::vector<DeLogoPreset> builtIn = BuiltInDeLogoPresets();
    ASSERT_EQ(presets.size(), builtIn.size());
    for (std::size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(presets[i].caption, builtIn[i].caption);
        EXPECT_DOUBLE_EQ(presets[i].referenceWidth, builtIn[i].referenceWidth);
        ASSERT_EQ(presets[i].effects.size(), 1u);
        EXPECT_EQ(presets[i].effects[0].Get()->GetClassId(),
                  builtIn[i].effects[0].Get()->GetClassId());
        EXPECT_EQ(GetLongParamValueAt(presets[i].effects[0].Get()->FindParameter("Levels"), 0, 1),
                  GetLongParamValueAt(builtIn[i].effects[0].Get()->FindParameter("Levels"), 0, 1));
    }
    const std::string junk = (qc::test::TestRoot() / "junk.vproj").string();
    std::ofstream(junk) << "not a project";
    EXPECT_TRUE(qc::app::DeLogoPresetsFromFile(junk).empty());

    // The installed project's bytes are read through a temporary file. Its name was once fixed
    // (the process id) in the shared temporary folder: a link another user put there made the
    // program write over the file it named and delete the link. A name of its own is made now,
    // and only that file goes.
    const std::filesystem::path shared = qc::test::TestRoot() / "shared-tmp";
    std::filesystem::create_directories(shared);
    const std::filesystem::path victim = qc::test::TestRoot() / "victim.txt";
    qc::test::WriteFileBytes(victim, "keep");
    const std::filesystem::path planted =
        shared / ("quillcut-delogo-presets-" + std::to_string(::getpid()) + ".vproj");
    std::filesystem::create_symlink(victim, planted);
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("TMPDIR", shared.c_str(), 1);
    const std::vector<DeLogoPreset> fromBytes =
        qc::app::DeLogoPresetsFromBytes(qc::test::ReadFileBytes(path));
    if (saved)
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(fromBytes.size(), builtIn.size());
    EXPECT_EQ(qc::test::ReadFileBytes(victim), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared),
                            std::filesystem::directory_iterator()),
              1)
        << "the temporary file is gone";
    EXPECT_TRUE(qc::app::DeLogoPresetsFromBytes("not a project").empty());
}

namespace qc::app {
namespace {

struct OneFileChooser : effects::color::ILutFileChooser {
    std::string file;
    std::optional<std::vector<std::string>> ChooseFiles(const std::string&,
                                                        std::uint32_t) override {
        return std::vector<std::string>{file};
    }
};

// A LUT imported through the LUT effects is in the settings' presets after the next start.
TEST(ProgramKinds, ImportedLutsOutliveARestart) {
    namespace fs = std::filesystem;
    const fs::path user = qc::test::TestRoot() / "user", program = qc::test::TestRoot() / "prog";
    fs::create_directories(user);
    fs::create_directories(program);
    const std::string cube = (qc::test::TestRoot() / "warm.cube").string();
    std::ofstream(cube)
        << "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    opengl::AdapterList adapters;
    settings::AppParams params;
    settings::test::EventLog log;
    settings::test::RecordingAppWindows windows{log};
    auto start = [&] {
        auto s = std::make_unique<settings::CAppSettings>(&adapters, params, &windows);
        s->SetProgramFolder(program.string());
        s->SetUserTemplateFolder(user.string() + "/");
        s->FindLUTTemplates();
        return s;
    };
    auto first = start();
    InstallUserLutList(*first);
    auto chooser = std::make_shared<OneFileChooser>();
    chooser->file = cube;
    effects::color::SetLutFileChooser(chooser);
    EXPECT_TRUE(effects::color::ImportUserLUTs(nullptr, false, nullptr, nullptr, nullptr));
    effects::color::SetLutFileChooser(nullptr);
    effects::color::SetUserLutList(nullptr);
    EXPECT_TRUE(fs::exists(user / "LUTs/warm.cube"));

    auto second = start();
    ASSERT_EQ(second->m_LUTTemplates.size(), 1u);
    EXPECT_EQ(second->m_LUTTemplates[0].path, (user / "LUTs/warm.cube").string());
    EXPECT_EQ(second->m_LUTTemplates[0].MD5, first->m_LUTTemplates.at(0).MD5);
}

// A user "colortwist.tmpl" of two presets: the twist effect offers both after the start.
TEST(ProgramKinds, TwistPresetsReachTheTwistEffect) {
    namespace fs = std::filesystem;
    const fs::path user = qc::test::TestRoot() / "user";
    fs::create_directories(user);
    std::ofstream(user / "colortwist.tmpl")
        << R"(<Properties><bag n="Template" f="33"><v n="Name" t="str">Warm</v><v n="T00" t="i32">1100</v></bag>)"
           R"(<bag n="Template" f="33"><v n="Name" t="str">Cold</v></bag></Properties>)";
    opengl::AdapterList adapters;
    settings::AppParams params;
    settings::test::EventLog log;
    settings::test::RecordingAppWindows windows{log};
    settings::CAppSettings s(&adapters, params, &windows);
    s.SetProgramFolder((qc::test::TestRoot() / "prog").string());
    s.SetUserTemplateFolder(user.string() + "/");
    ASSERT_EQ(s.LoadTwistTemplates(), 0);
    InstallTwistTemplates(s);
    CColorTwistEffect twist;
    auto* picker = dynamic_cast<CParameterEnum*>(twist.FindParameter("ColorTwistTemplate"));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->GetItemCount(), 3);
    EXPECT_EQ(picker->GetItemCaption(1), "Warm");
    EXPECT_EQ(picker->GetItemCaption(2), "Cold");
    EXPECT_EQ(::ColorTwistTemplates()[0].values[0], 1100);
    ::ColorTwistTemplates().clear();
}

} // namespace
} // namespace qc::app
