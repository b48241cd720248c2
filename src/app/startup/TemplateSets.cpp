/*
 * Connects the style and template projects held by the settings object to the places that offer
 * them: the style galleries, the key-point transfer, the key editor's dialogs and the property
 * grid's menu. GalleryProjectOf copies a project into plain titles and pixels, while small
 * adapters look scenes up in the settings at the time of each request. InstallTemplateSets hooks
 * all of this in and belongs after the projects are loaded, since it tests the curve project and
 * takes over the project templates at once. The settings object must outlive every use of the
 * hooks.
 */
#include "app/startup/TemplateSets.h"

#include <cstring>

#include "model/container/ObjectsContainer.h"
#include "model/params/BaseParameter.h"
#include "model/params/KeyPointTransfer.h"
#include "model/project/SceneSettings.h"
#include "model/project/StyleTemplates.h"
#include "platform/window/core/Gallery.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/keypoints/ParamTemplateDialogs.h"
#include "ui/propertygrid/PropertyGridEx.h"
#include "ui/propertygrid/PropertyGridItemVar.h"
#include "ui/scene/SceneAdding.h"

namespace qc::app {

// Every scene gets an entry, even a null one, which is marked as not present. Gallery index and
// scene index therefore stay equal, and callers may pass one for the other. A null project gives
// an empty gallery.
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
            // Sized in pixels of four bytes each, with no padding between rows.
            scene.preview.resize(std::size_t(w) * std::size_t(h));
            const std::uint8_t* bits = picture->GetBits();
            // Copied row by row because the source rows may be padded. With a width of 3 and a
            // stride of 16, row 1 is read from byte 16 and its 12 bytes go to pixel 3, which is
            // byte 12.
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
    // Reached only by a value outside the listed kinds. A listed kind whose project was not loaded
    // also gives a null reference, so callers test the result either way.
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
        // The range test comes first because the same expression then indexes the array: 0 is
        // quick, 1 Instagram, 2 user styles.
        if (which < 0 || which > 2 || !*projects[which] || !out)
            return false;
        // The cast gives null both for a missing scene and for one of another type, and the
        // container test below handles both.
        auto* scene =
            dynamic_cast<project::CSceneSettings*>((*projects[which])->GetScene(index).Get());
        CObjectsContainer* c = scene ? scene->GetContainer() : nullptr;
        if (!c || !c->GetObjectAt(0))
            return false;
        // Written only after all checks have passed, so a failed request leaves the caller's
        // preset as it was.
        out->SceneUID = scene->GetSceneUID();
        out->Group = scene->GetTemplateGroup();
        out->FirstObject = c->GetObjectAt(0);
        return true;
    }

private:
    settings::CAppSettings& m_Settings;
};

// The curve templates of "Templates/curves.vproj" as the transparency presets of the key-point
// transfer: preset i is scene i, whose first object's first effect gives its levels.
class CurvePresetProject : public ITransparencyPresetProject {
public:
    explicit CurvePresetProject(settings::CAppSettings& settings) : m_Settings(settings) {}
    std::shared_ptr<ITransparencyPresetScene> GetScene(int index) override {
        const project::ProjectRef& p = m_Settings.m_CurvesStyles;
        project::SceneRef scene = p && index >= 0 ? p->GetScene(index) : project::SceneRef();
        auto* settings = dynamic_cast<project::CSceneSettings*>(scene.Get());
        if (!settings || !settings->GetContainer())
            return {};
        // Moving the reference into the new object keeps the scene alive without a gap, so the
        // container passed beside it stays valid.
        return std::make_shared<Scene>(std::move(scene), *settings->GetContainer());
    }

private:
    // The first effect's parameters, while the scene is held.
    class Scene : public ITransparencyPresetScene, public IEffectParameters {
    public:
        Scene(project::SceneRef scene, CObjectsContainer& c) : m_Scene(std::move(scene)) {
            // Only direct children of the first object are searched, and the first effect in their
            // order wins. Without an object or an effect the pointer stays null and the methods
            // below report no parameters.
            CBaseObject* first = c.GetObjectAt(0);
            if (first)
                for (CBaseObject* child : first->GetChildren().GetObjects())
                    if (child && child->HasKindFlag(kObjEffect)) {
                        m_Effect = child;
                        break;
                    }
        }
        // The object serves as its own parameter list, so the returned pointer is good only while
        // the caller holds the scene.
        IEffectParameters* GetFirstEffectOfFirstObject() override {
            return m_Effect ? this : nullptr;
        }
        int GetParameterCount() const override {
            return m_Effect ? int(m_Effect->GetParameters().size()) : 0;
        }
        CBaseParameter* GetParameterAt(int index) const override {
            return m_Effect && index >= 0 && index < GetParameterCount()
                       ? m_Effect->GetParameters()[std::size_t(index)].get()
                       : nullptr;
        }

    private:
        // Holding the scene is what keeps the bare effect pointer below usable.
        project::SceneRef m_Scene;
        CBaseObject* m_Effect = nullptr;
    };
    settings::CAppSettings& m_Settings;
};

// The key editor's template dialogs with the curve templates: each one's caption, and its
// picture (the scene's template thumbnail at 51 x 36) under the name "curve-template:<i>"; one
// applied puts its levels, rescaled into the parameter's range, on the parameter.
class CurveTemplateDialogs : public ui::CKeyTemplateDialogs {
public:
    explicit CurveTemplateDialogs(settings::CAppSettings& settings) : m_Settings(settings) {}
    std::vector<CurveTemplate> GetCurveTemplates() override {
        std::vector<CurveTemplate> out;
        const project::ProjectRef& p = m_Settings.m_CurvesStyles;
        if (!p)
            return out;
        const ui::TemplateProject gallery = GalleryProjectOf(m_Settings, p.Get());
        for (std::size_t i = 0; i < gallery.scenes.size(); ++i) {
            const ui::TemplateScene& scene = gallery.scenes[i];
            const std::string picture = "curve-template:" + std::to_string(i);
            // Pictures are registered again under the same names at each request. A scene without
            // a preview registers an empty image, so its entry and index remain.
            wk::SetGalleryPixels(picture, Scaled(scene, 51, 36));
            out.push_back({std::string(), scene.title.empty() ? scene.name : scene.title, picture});
        }
        return out;
    }
    std::optional<int> ApplyCurveTemplate(int index, CBaseParameter* parameter) override {
        // The index goes to the preset project set in InstallTemplateSets, which reads the same
        // curve project as the list above; that is why a list position can be used here directly.
        const std::int32_t mode = ApplyTransparencyLevelsFromTemplate(index, parameter);
        // A negative mode means that nothing was applied, so the curves are recalculated only
        // after a success.
        if (mode < 0)
            return std::nullopt;
        parameter->RecalcCurves();
        return mode;
    }

private:
    // The scene's preview stretched to the size (nearest sample); empty without one.
    static gfx::Image Scaled(const ui::TemplateScene& scene, int width, int height) {
        gfx::Image out;
        if (scene.preview.empty() || scene.previewWidth <= 0 || scene.previewHeight <= 0 ||
            !out.Create(width, height))
            return {};
        // Integer division picks the source pixel and stays inside the preview, as x is below the
        // width. From 100 x 50 to 51 x 36, the last target pixel (50, 35) reads column 5000 / 51 =
        // 98 and row 1750 / 36 = 48, which is element 4898. The proportions are not kept.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::memcpy(out.Row(y) + x * 4,
                            &scene.preview[std::size_t(y * scene.previewHeight / height) *
                                               std::size_t(scene.previewWidth) +
                                           std::size_t(x * scene.previewWidth / width)],
                            4);
        return out;
    }
    settings::CAppSettings& m_Settings;
};

} // namespace

// The first changing-mode menu id of a curve template (the grid takes 105 + i as template i).
constexpr UINT kFirstGridCurveTemplate = 105;

void InstallTemplateSets(settings::CAppSettings& settings) {
    // The adapters are static because the hooks keep using them after this function returns. They
    // are built on the first call and stay bound to the settings given then.
    static CurvePresetProject presetProject(settings);
    SetTransparencyPresetProject(&presetProject);
    static CurveTemplateDialogs curves(settings);
    if (settings.m_CurvesStyles)
        ui::SetKeyTemplateDialogs(&curves);
    // The grid's changing-mode menu offers the same curve templates (ids from 105).
    ui::SetChangingModeGallerySources({}, [] {
        std::vector<ui::GalleryEntry> items;
        const auto templates = curves.GetCurveTemplates();
        // The id carries the template index: template 2 gets 107, and taking 105 off gives the
        // index back.
        for (std::size_t i = 0; i < templates.size(); ++i)
            items.push_back({UINT(kFirstGridCurveTemplate + i), templates[i].name});
        return items;
    });
    ui::SetKeyPointTemplateApplier([](CBaseParameter* parameter, int index) {
        const std::optional<int> mode = curves.ApplyCurveTemplate(index, parameter);
        // The applier reports a plain number, so an empty result becomes -1.
        return mode ? *mode : -1;
    });
    static SettingsStylePresets presets(settings);
    project::StylePresetProjects() = &presets;
    // The two gallery hooks read the member when called and so follow a project replaced later;
    // the project templates below are assigned just once, here.
    ui::CurveLineGallery() = [&settings] { return settings.m_CurveLinesStyles; };
    ui::FreeShapeGallery() = [&settings] { return settings.m_ShapesStyles; };
    ui::TemplateProjects() = settings.m_ProjectTemplates;
}

} // namespace qc::app
