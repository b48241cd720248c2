#include "app/startup/TemplateSets.h"

#include <cstring>

#include "model/container/ObjectsContainer.h"
#include "model/params/BaseParameter.h"
#include "model/project/SceneSettings.h"
#include "model/project/StyleTemplates.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/keypoints/ParamTemplateDialogs.h"
#include "ui/propertygrid/PropertyGridEx.h"
#include "ui/propertygrid/PropertyGridItemVar.h"
#include "ui/scene/SceneAdding.h"

namespace qc::app {

ui::TemplateProject GalleryProjectOf(settings::CAppSettings& settings, project::CProject* project) {
    ui::TemplateProject out;
    if (!project)
        return out;
    for (int i = 0; i < int(project->GetScenes().size()); ++i) {
        ui::TemplateScene scene;
        const project::SceneRef ref = project->GetScene(i);
        scene.present = bool(ref);
        if (ref) {
            scene.title = ref->GetTitle();
            scene.name = ref->GetSceneUID();
        }
        pixel::CBufferedImage* picture = settings.GetTemplatePreview(project, i, false);
        if (picture && picture->Width() > 0 && picture->Height() > 0 && picture->GetBits()) {
            const int w = picture->Width(), h = picture->Height();
            scene.previewWidth = w;
            scene.previewHeight = h;
            scene.preview.resize(std::size_t(w) * std::size_t(h));
            const std::uint8_t* bits = picture->GetBits();
            for (int y = 0; y < h; ++y)
                std::memcpy(&scene.preview[std::size_t(y) * std::size_t(w)],
                            bits + std::ptrdiff_t(y) * picture->Stride(), std::size_t(w) * 4);
        }
        out.scenes.push_back(std::move(scene));
    }
    return out;
}

project::ProjectRef StyleProjectOf(const settings::CAppSettings& settings, ui::TemplateKind kind) {
    switch (kind) {
    case ui::TemplateKind::CurveLines:
        return settings.m_CurveLinesStyles;
    case ui::TemplateKind::FreeShapes:
        return settings.m_ShapesStyles;
    case ui::TemplateKind::QuickStyles:
        return settings.m_QuickStyles;
    case ui::TemplateKind::InstagramStyles:
        return settings.m_InstagramStyles;
    case ui::TemplateKind::UserStyles:
        return settings.m_UserStyles;
    }
    return {};
}

namespace {

// The quick, Instagram and user style projects of the settings, for the quick-styles gallery.
class SettingsStylePresets : public project::IStylePresetProjects {
public:
    explicit SettingsStylePresets(settings::CAppSettings& settings) : m_Settings(settings) {}
    bool GetPresetScene(int which, int index, project::StylePreset* out) override {
        const project::ProjectRef* projects[] = {
            &m_Settings.m_QuickStyles, &m_Settings.m_InstagramStyles, &m_Settings.m_UserStyles};
        if (which < 0 || which > 2 || !*projects[which] || !out)
            return false;
        auto* scene =
            dynamic_cast<project::CSceneSettings*>((*projects[which])->GetScene(index).Get());
        CObjectsContainer* c = scene ? scene->GetContainer() : nullptr;
        if (!c || !c->GetObjectAt(0))
            return false;
        out->SceneUID = scene->GetSceneUID();
        out->Group = scene->GetTemplateGroup();
        out->FirstObject = c->GetObjectAt(0);
        return true;
    }

private:
    settings::CAppSettings& m_Settings;
};

// The key editor's template dialogs with the curve templates of "Templates/curves.vproj": template
// i is scene i, whose first object's first parameter gives its key points and changing mode.
class CurveTemplateDialogs : public ui::CKeyTemplateDialogs {
public:
    explicit CurveTemplateDialogs(settings::CAppSettings& settings) : m_Settings(settings) {}
    std::vector<CurveTemplate> GetCurveTemplates() override {
        std::vector<CurveTemplate> out;
        if (const project::ProjectRef& p = m_Settings.m_CurvesStyles)
            for (const project::SceneRef& scene : p->GetScenes())
                if (scene)
                    out.push_back({std::string(), scene->GetTitle(), std::string()});
        return out;
    }
    std::optional<int> ApplyCurveTemplate(int index, CBaseParameter* parameter) override {
        const project::ProjectRef& p = m_Settings.m_CurvesStyles;
        auto* scene =
            p ? dynamic_cast<project::CSceneSettings*>(p->GetScene(index).Get()) : nullptr;
        CObjectsContainer* c = scene ? scene->GetContainer() : nullptr;
        CBaseObject* object = c ? c->GetObjectAt(0) : nullptr;
        if (!object || !parameter || object->GetParameters().empty() ||
            !object->GetParameters().front())
            return std::nullopt;
        object->GetParameters().front()->CopyFrom(parameter, 1);
        return parameter->GetChangingMode();
    }

private:
    settings::CAppSettings& m_Settings;
};

} // namespace

// The first changing-mode menu id of a curve template (the grid takes 105 + i as template i).
constexpr UINT kFirstGridCurveTemplate = 105;

void InstallTemplateSets(settings::CAppSettings& settings) {
    static CurveTemplateDialogs curves(settings);
    if (settings.m_CurvesStyles)
        ui::SetKeyTemplateDialogs(&curves);
    // The grid's changing-mode menu offers the same curve templates (ids from 105).
    ui::SetChangingModeGallerySources({}, [] {
        std::vector<ui::GalleryEntry> items;
        const auto templates = curves.GetCurveTemplates();
        for (std::size_t i = 0; i < templates.size(); ++i)
            items.push_back({UINT(kFirstGridCurveTemplate + i), templates[i].name});
        return items;
    });
    ui::SetKeyPointTemplateApplier([](CBaseParameter* parameter, int index) {
        const std::optional<int> mode = curves.ApplyCurveTemplate(index, parameter);
        return mode ? *mode : -1;
    });
    static SettingsStylePresets presets(settings);
    project::StylePresetProjects() = &presets;
    ui::CurveLineGallery() = [&settings] { return settings.m_CurveLinesStyles; };
    ui::FreeShapeGallery() = [&settings] { return settings.m_ShapesStyles; };
    ui::TemplateProjects() = settings.m_ProjectTemplates;
}

} // namespace qc::app
