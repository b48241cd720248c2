#include "app/startup/VirtualDubServices.h"

#include "effects/special/VirtualDubEffect.h"
#include "model/editorcontext/EditorContext.h"
#include "platform/window/core/Messages.h"
#include "ui/controls/PopupHandler.h"
#include "ui/dialogs/FileDialogEx.h"

namespace qc::app {

namespace {

// OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST.
constexpr DWORD kImportFlags = 0x1A00;

class CProgramVirtualDubServices : public IVirtualDubServices {
public:
    std::optional<std::vector<std::string>> ChooseModuleFiles(const std::string& filter) override {
        ui::COpenFileDialog dialog("", "", kImportFlags, filter, ui::GetMainWindow());
        if (dialog.DoModal() != wk::IDOK)
            return std::nullopt;
        std::vector<std::string> paths;
        for (auto pos = dialog.GetStartPosition(); pos;) {
            std::string path = ui::GetNextPathNameFixed(dialog, pos);
            if (!path.empty())
                paths.push_back(std::move(path));
        }
        return paths;
    }
    bool PropertiesShowVirtualDubEffect() override {
        auto* page = editor::GetEditorContext().GetEditorPage();
        CBaseObject* shown = page ? page->GetPropertiesObject() : nullptr;
        return shown && shown->IsClassId(1608);
    }
    void UpdatePropertiesWindow(int mode) override {
        if (auto* page = editor::GetEditorContext().GetEditorPage())
            page->UpdatePropertiesWindow(mode);
    }
    void EnableMainWindow(bool enable) override {
        if (wk::Wnd* main = ui::GetMainWindow()) {
            main->EnableWindow(enable);
            if (enable)
                main->SetFocus();
        }
    }
};

} // namespace

void InstallVirtualDubServices() {
    static CProgramVirtualDubServices services;
    SetVirtualDubServices(&services);
}

} // namespace qc::app
