#include "app/startup/TemplateSets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"

#include "app/kinds/ProgramKinds.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/BaseParameter.h"
#include "model/params/KeyPointTransfer.h"
#include "model/params/ParameterComplexLong.h"
#include "model/project/SceneSettings.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Gallery.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "storage/keyed/StorageReader.h"
#include "ui/commands/CommandIds.h"
#include "ui/keyeditor/ParameterSettings.h"
#include "ui/propertygrid/PropertyGridEx.h"

namespace qc::app {
namespace {

// The curve templates the build puts beside the program ("Templates/curves.vproj"), loaded as at
// start: the key editor's curve gallery lists each with its picture, and one chosen there or in
// the grid's changing-mode menu puts its levels, rescaled into the parameter's range, and its
// changing mode on the parameter.
TEST(TemplateSets, ShippedCurveTemplatesReachTheKeyEditorAndTheGrid) {
    RegisterProgramKinds();
    opengl::AdapterList adapters;
    settings::AppParams params;
    settings::CAppSettings settings(&adapters, params);
    // A copy of the shipped file (a project file is opened for one process at a time).
    const std::string path = (qc::test::TestRoot() / "curves.vproj").string();
    std::filesystem::copy_file(qc::test::BinaryDir() / "src" / "app" / "Templates" / "curves.vproj",
                               path, std::filesystem::copy_options::overwrite_existing);
    ASSERT_NE(settings.LoadStylesTemplate(settings.m_CurvesStyles, path), 0) << path;
    ASSERT_GE(settings.m_CurvesStyles->GetScenes().size(), 12u);
    InstallTemplateSets(settings);

    ASSERT_TRUE(ui::HasCurveTemplates());
    wk::CommandBars bars;
    bars.SetCreateControlHook(
        [&](wk::CreateControlRequest& request) { ui::CreateKeyTemplateGallery(request, bars); });
    wk::CommandBar* bar = bars.Add(7100, "Keys");
    auto* gallery = wk::AsGallery(bar->Add(wk::ControlButton, ui::ID_CURVE_TEMPLATES, "Templates"));
    ASSERT_NE(gallery, nullptr);
    wk::GalleryItems* items = gallery->GetItems();
    ASSERT_EQ(items->GetItemCount(), int(settings.m_CurvesStyles->GetScenes().size()) + 1);
    EXPECT_TRUE(items->GetItem(0)->IsLabel());
    EXPECT_EQ(items->GetItem(1)->caption, "Rise");
    EXPECT_EQ(items->GetItem(1)->id, 22500);
    for (int i = 1; i < items->GetItemCount(); ++i) {
        SCOPED_TRACE(items->GetItem(i)->caption);
        const auto name = items->Images().find(items->GetItem(i)->image);
        ASSERT_NE(name, items->Images().end());
        const gfx::Image* picture = wk::FindGalleryPixels(name->second);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Width(), 51);
        EXPECT_EQ(picture->Height(), 36);
        // The curve is drawn light on dark: some pixels are bright.
        int bright = 0;
        for (int y = 0; y < picture->Height(); ++y)
            for (int x = 0; x < picture->Width(); ++x)
                bright += (picture->GetPixel(x, y) >> 16 & 0xFF) > 160;
        EXPECT_GT(bright, 20);
    }

    // "Rise" on a brightness of -255..255 goes from one end to the other; "Ease in" brings its
    // spline along; one past the end does nothing.
    ui::InstallObjectGridServices();
    ObjectRef effect;
    CreateObjectByClassIDInto(&effect, 1102);
    ASSERT_TRUE(effect);
    auto* brightness = dynamic_cast<CParameterComplexLong*>(effect->FindParameter("BLevels"));
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(GetObjectGridServices().ApplyKeyPointTemplate(brightness, 0), 1);
    ASSERT_EQ(brightness->GetKeyPointCount(), 2);
    EXPECT_EQ(brightness->GetKeyPoint(0)->m_Value, -255);
    EXPECT_EQ(brightness->GetKeyPoint(1)->m_Value, 255);
    EXPECT_EQ(GetObjectGridServices().ApplyKeyPointTemplate(brightness, 2), 3);
    EXPECT_EQ(brightness->GetKeyPointCount(), 3);
    EXPECT_EQ(GetObjectGridServices().ApplyKeyPointTemplate(
                  brightness, int(settings.m_CurvesStyles->GetScenes().size())),
              -1);
    ui::SetKeyTemplateDialogs(nullptr);
    ui::SetKeyPointTemplateApplier({});
    SetTransparencyPresetProject(nullptr);
}

// Every running program reads the shipped style templates at once: one reading a file left the
// next one (started beside it) without that file's styles and with an error in its trace.
TEST(TemplateSets, AStyleTemplateOpensWhileAnotherProgramReadsIt) {
    RegisterProgramKinds();
    opengl::AdapterList adapters;
    settings::AppParams params;
    settings::CAppSettings settings(&adapters, params);
    const std::string path =
        (qc::test::BinaryDir() / "src" / "app" / "Templates" / "curve_lines.vproj").string();
    CStorageReader other = CStorageReader::OpenSharedFileStorage(path);
    ASSERT_FALSE(other.IsFailed()) << path;
    EXPECT_NE(settings.LoadStylesTemplate(settings.m_CurveLinesStyles, path), 0) << path;
    ASSERT_TRUE(settings.m_CurveLinesStyles);
    // Read for its objects and styles (dozens such at start-up): its scenes start no preparing
    // threads of their own.
    ASSERT_FALSE(settings.m_CurveLinesStyles->GetScenes().empty());
    for (const project::SceneRef& scene : settings.m_CurveLinesStyles->GetScenes()) {
        auto* stored = dynamic_cast<project::CSceneSettings*>(scene.Get());
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->GetContainer()->GetPreparingThreadCount(), 0);
    }
}

} // namespace
} // namespace qc::app
