/*
 * Connects effects, objects and dialogs to the editor's windows at start-up. Four small chooser
 * classes forward to ChooseFilesInDialog, and a fifth opens its own dialog for a single path; the
 * Install functions hand them over as shared pointers, together with hooks. The hooks capture
 * nothing and look up the scene window, timeline, editor page or settings when they are called, so
 * they do not depend on those existing at installation. Where such a lookup finds nothing, they
 * answer null or zero or do nothing.
 */
#include "app/startup/LutFileChooser.h"

#include <memory>

#include "base/fsutil/ShellFolders.h"
#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "effects/ai/FaceLandmarksEffect.h"
#include "effects/ai/SegmentationModels.h"
#include "effects/ai/StyleModels.h"
#include "effects/base/TemplateCatalogue.h"
#include "effects/color/LutEffects.h"
#include "effects/nature/ParticleTemplates.h"
#include "model/editorcontext/EditorContext.h"
#include "model/library/LibraryStorage.h"
#include "model/objectbase/BaseObject.h"
#include "model/renderingthreads/RenderingThreads.h"
#include "objects/video/VideoObject.h"
#include "platform/window/core/Messages.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/controls/PopupHandler.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/luteditor/LUTSettingsDlg.h"
#include "ui/scene/SceneDlg.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::app {

namespace {

// Calls ChooseFilesInDialog, which is defined further down but already declared in the header, and
// passes its result on unchanged, including the empty optional of a cancel.
class CDialogLutFileChooser : public effects::color::ILutFileChooser {
public:
    std::optional<std::vector<std::string>> ChooseFiles(const std::string& filter,
                                                        std::uint32_t flags) override {
        return ChooseFilesInDialog(filter, flags);
    }
};

// The template import takes its own interface type, so the forwarding is repeated here for it.
class CDialogTemplateFileChooser : public effects::ITemplateFileChooser {
public:
    std::optional<std::vector<std::string>> ChooseFiles(const std::string& filter,
                                                        std::uint32_t flags) override {
        return ChooseFilesInDialog(filter, flags);
    }
};

class CDialogModelFileChooser : public effects::ai::IModelFileChooser {
public:
    std::optional<std::vector<std::string>> ChooseFiles(const std::string& filter,
                                                        std::uint32_t flags) override {
        return ChooseFilesInDialog(filter, flags);
    }
};

// Differs from the model chooser only in the interface it implements, which is what
// SetAiFileChooser accepts.
class CDialogAiFileChooser : public effects::ai::IAiFileChooser {
public:
    std::optional<std::vector<std::string>> ChooseFiles(const std::string& filter,
                                                        std::uint32_t flags) override {
        return ChooseFilesInDialog(filter, flags);
    }
};

// Asks for one file and starts from initialName, so it opens its own dialog: ChooseFilesInDialog
// starts with an empty name and returns a list.
class CDialogResourceFileChooser : public library::IResourceFileChooser {
public:
    std::optional<std::string> ChooseFile(const std::string& initialName, const std::string& filter,
                                          DWORD flags) override {
        ui::COpenFileDialog dialog("", initialName, flags, filter, ui::GetMainWindow());
        if (dialog.DoModal() != wk::IDOK)
            return std::nullopt;
        // The path is read only after OK. An empty one counts as a cancel, so a caller that gets a
        // value has a non-empty path.
        std::string path = dialog.GetPathName();
        if (path.empty())
            return std::nullopt;
        return path;
    }
};

} // namespace

// The result can hold a value and still be an empty list: OK with nothing but empty paths adds no
// entry. Callers have to tell that case from a cancel, which gives no value at all.
std::optional<std::vector<std::string>> ChooseFilesInDialog(const std::string& filter,
                                                            std::uint32_t flags) {
    ui::COpenFileDialog dialog("", "", flags, filter, ui::GetMainWindow());
    if (dialog.DoModal() != wk::IDOK)
        return std::nullopt;
    std::vector<std::string> paths;
    // The loop has no step of its own because GetNextPathNameFixed moves pos on; a null pos ends
    // it. With three positions of which the second yields an empty path, two paths come back, in
    // the dialog's order.
    for (auto pos = dialog.GetStartPosition(); pos;) {
        std::string path = ui::GetNextPathNameFixed(dialog, pos);
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}

void InstallResourceFileChooser() {
    library::SetResourceFileChooser(std::make_shared<CDialogResourceFileChooser>());
    // The embedded LUT of a video object is saved as a cube file.
    VideoObjectServices video = GetVideoObjectServices();
    // Only this member of the local copy changes, so the services set earlier survive when the
    // whole structure is stored back below.
    video.ChooseLutExportPath = [](const std::string& name) {
        ui::CFileDialogEx dialog(false, "*.cube", name, 0x802,
                                 "LUT files (*.cube)|*.cube|All Files (*.*)|*.*||",
                                 ui::GetMainWindow());
        // The hook returns a plain string, so a cancel is reported as an empty path.
        return dialog.DoModal() == wk::IDOK ? dialog.GetPathName() : std::string();
    };
    // Until this call the new hook exists only in the local copy.
    SetVideoObjectServices(video);
}

void InstallParticleTemplates() {
    effects::SetTemplateFileChooser(std::make_shared<CDialogTemplateFileChooser>());
    // A template file that cannot be copied: "Error" with the error icon and OK.
    effects::SetTemplateCopyFailedHook([](const std::string&) {
        auto& language = base::CLanguageManager::Instance();
        ui::TaskMessageBoxSimple(nullptr, language.GetStringById(24025),
                                 language.GetStringById(20004, "Error"), 0x201,
                                 ui::GetMainWindow());
    });
    const std::string user = fsutil::GetUserDataFolder();
    // Without a user folder an empty string is passed, not the bare "Particles/", which would be a
    // path relative to the working directory. The names are simply joined: "data/" gives
    // "data/Particles/", so both base folders must end with a separator.
    effects::nature::InitParticleTemplates(fsutil::GetInstallFolder() + "Templates/Particles/",
                                           user.empty() ? std::string() : user + "Particles/");
    // The segmentation models: "Loading segmentation presets".
    effects::ai::SetModelFileChooser(std::make_shared<CDialogModelFileChooser>());
    // An import from the main window refreshes a segmentation effect's properties, keeping the
    // window's mode.
    effects::ai::SetSegmentationImportRefresh([] {
        editor::IContextEditorPage* page = editor::GetEditorContext().GetEditorPage();
        const CBaseObject* shown = page ? page->GetPropertiesObject() : nullptr;
        // Any other object, or none, leaves the properties window untouched.
        if (shown && shown->GetClassId() == 1615)
            page->UpdatePropertiesWindow(-2);
    });
    // Unlike the particle templates, the segmentation catalogue has no install folder to fall back
    // on here, so without a user folder it is not set up at all.
    if (!user.empty())
        effects::ai::InitSegmentationCatalogue(user + "Segmentation/");
}

void InstallAiEffects() {
    effects::ai::SetAiFileChooser(std::make_shared<CDialogAiFileChooser>());
    // After "Import AI models" the properties window shows the new models of a style effect.
    effects::ai::SetStyleModelsImportedHook([] {
        auto* page = editor::GetEditorContext().GetEditorPage();
        CBaseObject* shown = page ? page->GetPropertiesObject() : nullptr;
        if (shown && shown->IsClassId(1611))
            page->UpdatePropertiesWindow(-2);
    });
    effects::ai::InitStyleModels();
    const std::string user = fsutil::GetUserDataFolder();
    // The install folder is passed in either case; only the user part becomes empty when there is
    // no user folder.
    effects::ai::InitFaceTemplates(fsutil::GetInstallFolder() + "Templates/FaceModels/",
                                   user.empty() ? std::string() : user + "FaceModels/");
}

void InstallLutFileChooser() {
    effects::color::SetLutFileChooser(std::make_shared<CDialogLutFileChooser>());
    // The LUT settings dialog previews on the scene window's objects and counts their colours
    // with the program's histogram service.
    ui::LutDialogServices& lutDialog = ui::GetLutDialogServices();
    // lutDialog is a reference to the dialog's services, so these assignments take effect at once
    // and need no call to store them back, unlike the video object services above.
    lutDialog.container = []() -> CObjectsContainer* {
        ui::CSceneDlg* scene = ui::GetSceneDlg();
        return scene ? scene->GetCanvasView().GetObjectsContainer() : nullptr;
    };
    lutDialog.redrawCanvas = [] {
        // The window object and the canvas handle are both tested, since the object can exist
        // while its canvas has no window. RDW_UPDATENOW paints before the call returns, so a
        // change shows at once and does not wait for the next paint message.
        if (ui::CSceneDlg* scene = ui::GetSceneDlg(); scene && scene->GetCanvasView().GetSafeHwnd())
            scene->GetCanvasView().RedrawWindow(
                nullptr, nullptr, wk::RDW_INVALIDATE | wk::RDW_ERASE | wk::RDW_UPDATENOW);
    };
    lutDialog.cursorTime = [] {
        editor::IEditorTimeline* timeline = editor::GetEditorContext().GetTimeline();
        return timeline ? timeline->GetCursorTime() : 0;
    };
    lutDialog.moveCursor = [](int time) {
        if (editor::IEditorTimeline* timeline = editor::GetEditorContext().GetTimeline())
            timeline->MoveCursor(time);
    };
    lutDialog.histogramService = []() -> CHistogramService* {
        settings::CAppSettings* app = settings::GetAppSettingsPointer();
        // The dialog gets a borrowed pointer into the settings' rendering threads and must not
        // keep it beyond them.
        return app ? &app->GetRenderingThreads().GetHistogramService() : nullptr;
    };
    // "Edit LUT..." of the LUT effect's grid: the LUT settings dialog on the effect's LUT; an
    // imported file takes the LUT's place in the effect.
    CLUTEffect2::SetEditLutHook([](CLUTEffect2& effect, const ResourceRef& lut) {
        // A null reference or another kind of resource makes the cast null, and the hook then
        // reports no change without opening a dialog.
        auto* resource = dynamic_cast<CResourceObject*>(lut.Get());
        if (!resource)
            return false;
        ui::CThemedDialog<ui::CLUTSettingsDlg> dialog(
            dynamic_cast<wk::Wnd*>(editor::GetEditorContext().GetMainWindow()));
        dialog.SetResource(ResourceObjectRef(resource));
        if (dialog.DoModal() != wk::IDOK)
            return false;
        // The swap needs a reported replacement, a resource in the dialog and one that differs
        // from the resource it was opened on. If the dialog still holds the same object, there is
        // nothing to exchange, and only IsModified below tells whether it was edited.
        if (dialog.IsReplaced() && dialog.GetResource() && dialog.GetResource().Get() != resource) {
            dialog.GetResource()->ReplaceEverywhere(ResourceObjectRef(resource));
            effect.SetResource(0, ResourceRef(dialog.GetResource().Get()));
        }
        return dialog.IsModified();
    });
    // The LUT imports of the grid: the object the editor page shows, its properties refreshed,
    // and the message for a file that is no LUT.
    effects::color::LutEditorHooks hooks;
    hooks.currentObject = []() -> CBaseObject* {
        auto* page = editor::GetEditorContext().GetEditorPage();
        return page ? page->GetPropertiesObject() : nullptr;
    };
    hooks.refreshProperties = [] {
        if (auto* page = editor::GetEditorContext().GetEditorPage())
            page->UpdatePropertiesWindow(-2);
    };
    hooks.unrecognizedLut = [](const std::string& path) {
        INT_PTR answer = 0;
        // 1 | (2 << 8) is 1 + 512 = 0x201, the same value the failed template copy passes. The
        // reply lands in answer and is not used.
        msg::CMessage(24120, 1 | (2 << 8), 0).ShowFormat(answer, nullptr, path.c_str());
    };
    // The hooks are moved away here, so every member has to be filled in before this call.
    effects::color::SetLutEditorHooks(std::move(hooks));
}

} // namespace qc::app
