#include "app/kinds/ProgramKinds.h"

#include <gtest/gtest.h>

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
    for (int classId : {kClassLayer, kClassAudio})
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

} // namespace
} // namespace qc::app
