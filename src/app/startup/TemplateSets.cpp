#include "app/startup/TemplateSets.h"

#include <cstring>

#include "model/project/SceneSettings.h"
#include "settings/appsettings/AppSettings.h"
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

void InstallTemplateSets(settings::CAppSettings& settings) {
    ui::CurveLineGallery() = [&settings] { return settings.m_CurveLinesStyles; };
    ui::FreeShapeGallery() = [&settings] { return settings.m_ShapesStyles; };
    ui::TemplateProjects() = settings.m_ProjectTemplates;
}

} // namespace qc::app
