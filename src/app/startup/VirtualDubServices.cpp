/*
 * Gives the VirtualDub filter effect access to the program's dialogs and windows through one
 * service object that keeps no state and looks up the editor page or main window on each call.
 */
#include "app/startup/VirtualDubServices.h"

#include "app/startup/LutFileChooser.h"
#include "effects/signal/VirtualDubEffect.h"
#include "model/editorcontext/EditorContext.h"
#include "platform/window/core/Messages.h"
#include "ui/controls/PopupHandler.h"

namespace qc::app {

namespace {

// OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST.
constexpr DWORD kImportFlags = 0x1A00;

class CProgramVirtualDubServices : public IVirtualDubServices {
public:
    std::optional<std::vector<std::string>> ChooseModuleFiles(const std::string& filter) override {
        return ChooseFilesInDialog(filter, kImportFlags);
    }
    // False with no editor page, with nothing shown, or when the shown object's class id is not
    // 1608.
    bool PropertiesShowVirtualDubEffect() override {
        auto* page = editor::GetEditorContext().GetEditorPage();
        CBaseObject* shown = page ? page->GetPropertiesObject() : nullptr;
        return shown && shown->IsClassId(1608);
    }
    void UpdatePropertiesWindow(int mode) override {
        if (auto* page = editor::GetEditorContext().GetEditorPage())
            page->UpdatePropertiesWindow(mode);
    }
    // Focus is set only after enabling, because Windows gives a disabled window no keyboard input.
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
    // Static, because the pointer handed over must outlive this call.
    static CProgramVirtualDubServices services;
    SetVirtualDubServices(&services);
}

} // namespace qc::app
