#include "app/startup/TemplateSets.h"

#include <gtest/gtest.h>

#include "app/kinds/ProgramKinds.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/BaseParameter.h"
#include "model/project/SceneSettings.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Gallery.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/catalogue/TemplateInstances.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/keyeditor/ParameterSettings.h"
#include "ui/propertygrid/PropertyGridEx.h"

namespace qc::app {
namespace {

CBaseParameter* FirstParameter(project::CProject& project, int scene) {
    auto* s = dynamic_cast<project::CSceneSettings*>(project.GetScene(scene).Get());
    CObjectsContainer* c = s ? s->GetContainer() : nullptr;
    CBaseObject* o = c ? c->GetObjectAt(0) : nullptr;
    return o && !o->GetParameters().empty() ? o->GetParameters().front().get() : nullptr;
}

// The curves project loaded at start gives the key editor's curve gallery its items and the
// grid's changing-mode menu the same templates.
TEST(TemplateSets, CurveTemplatesOfTheCurvesProjectReachTheKeyEditorAndTheGrid) {
    RegisterProgramKinds();
    catalogue::TemplateProjectSpec in, out;
    in.sceneUid = "cv-in";
    in.title = "Ease in";
    // Objects whose first parameter is key-framed (as the curves project's are).
    in.objects.push_back({.classId = 1});
    out.sceneUid = "cv-out";
    out.title = "Ease out";
    out.objects.push_back({.classId = 1});
    project::ProjectRef curves = catalogue::BuildTemplateProject(in);
    ASSERT_TRUE(curves);
    ASSERT_TRUE(catalogue::AddTemplateSceneFromSpec(*curves, out));
    ASSERT_EQ(curves->GetScenes().size(), 2u);
    CBaseParameter* second = FirstParameter(*curves, 1);
    ASSERT_NE(second, nullptr);
    second->SetChangingMode(3, false);

    opengl::AdapterList adapters;
    settings::AppParams params;
    settings::CAppSettings settings(&adapters, params);
    settings.m_CurvesStyles = curves;
    InstallTemplateSets(settings);

    ASSERT_TRUE(ui::HasCurveTemplates());
    wk::CommandBars bars;
    bars.SetCreateControlHook(
        [&](wk::CreateControlRequest& request) { ui::CreateKeyTemplateGallery(request, bars); });
    wk::CommandBar* bar = bars.Add(7100, "Keys");
    auto* gallery = wk::AsGallery(bar->Add(wk::ControlButton, ui::ID_CURVE_TEMPLATES, "Templates"));
    ASSERT_NE(gallery, nullptr);
    wk::GalleryItems* items = gallery->GetItems();
    ASSERT_EQ(items->GetItemCount(), 3);
    EXPECT_TRUE(items->GetItem(0)->IsLabel());
    EXPECT_EQ(items->GetItem(1)->caption, "Ease in");
    EXPECT_EQ(items->GetItem(2)->caption, "Ease out");
    EXPECT_EQ(items->GetItem(2)->id, 22501);

    // The grid's template 1 is "Ease out": its changing mode comes along; one past the end does
    // nothing.
    ui::InstallObjectGridServices();
    std::unique_ptr<CBaseParameter> target = second->Clone();
    target->SetChangingMode(0, false);
    EXPECT_EQ(GetObjectGridServices().ApplyKeyPointTemplate(target.get(), 1), 3);
    EXPECT_EQ(target->GetChangingMode(), 3);
    EXPECT_EQ(GetObjectGridServices().ApplyKeyPointTemplate(target.get(), 2), -1);
    ui::SetKeyTemplateDialogs(nullptr);
    ui::SetKeyPointTemplateApplier({});
}

} // namespace
} // namespace qc::app
