/*
 * Answers the property pages' requests for user input and settings by opening the matching dialogs
 * over the main window or reading the application's settings. The metadata dialog and the timeline
 * synchronisation are callbacks filled in from outside, so this code need not depend on their
 * implementations. One shared object serves the requests once it has been installed.
 */
#include "ui/resdialogs/PropertyPagePortsUi.h"

#include "platform/win/Log.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/ModalAnswers.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/resdialogs/PasswordTaskDialog.h"
#include "ui/scene/SceneAdding.h"

namespace qc::ui {

bool CPropertyPagePortsUi::AskProjectPassword(int promptStringId, std::string* hash) {
    // The qualified name is needed: inside the class the plain name finds this two-argument member
    // and hides the free function.
    return qc::ui::AskProjectPassword(promptStringId, hash, wk::AfxGetMainWnd());
}

bool CPropertyPagePortsUi::PickFolder(const std::string& start, std::string* chosen) {
    wk::FolderDialog dialog(start, 0, wk::AfxGetMainWnd());
    if (dialog.DoModal() != wk::IDOK || dialog.GetPathName().empty())
        return false;
    // The target is written only for a confirmed, non-empty choice, and may be null if only the
    // answer matters.
    if (chosen)
        *chosen = dialog.GetPathName();
    return true;
}

// An installed dialog takes precedence. Without one, a prepared modal answer decides, and if there
// is none the result is false, as for a cancel. The read-only flag is recorded first, so it is
// kept whichever way the request is answered.
bool CPropertyPagePortsUi::ShowProjectMetadata(project::CProject* project, bool readOnly) {
    lastMetadataReadOnly = readOnly;
    if (metadataDialog)
        return metadataDialog(project, readOnly);
    wk::ModalAnswers::Modal answer;
    if (wk::ModalAnswers::Get().TakeModal("CProjectSettingsDlg", answer)) {
        QC_LOG_INFO("Project metadata dialog answered with %d (read-only %d)", int(answer.result),
                    readOnly ? 1 : 0);
        return answer.result == wk::IDOK;
    }
    QC_LOG_INFO("Project metadata dialog not available (read-only %d)", readOnly ? 1 : 0);
    return false;
}

bool CPropertyPagePortsUi::ChooseImageFile(std::string* path) {
    COpenFileDialog dialog({}, {}, wk::OFN_FILEMUSTEXIST | wk::OFN_HIDEREADONLY,
                           ImageFilterText() + "||", wk::AfxGetMainWnd());
    if (dialog.DoModal() != wk::IDOK)
        return false;
    if (path)
        *path = dialog.GetPathName();
    // An empty path after OK still counts as no choice, so callers should test the result and not
    // just the string.
    return !dialog.GetPathName().empty();
}

void CPropertyPagePortsUi::SynchTimelinePositions() {
    if (synchTimeline)
        synchTimeline();
}

bool CPropertyPagePortsUi::ShowTemplatesProperties() {
    return settings::GetAppParams().ShowTemplatesProperties != 0;
}

bool CPropertyPagePortsUi::TemplatePublishingMode() {
    const settings::CAppSettings* app = settings::GetAppSettingsPointer();
    // Settings that do not exist yet count as not being in this mode.
    return app && app->HasCustomConfig();
}

CPropertyPagePortsUi& InstallPropertyPagePorts() {
    // The static object lives until the program ends, so the registered pointer stays valid.
    // Repeated calls return the same object, and callbacks set earlier are kept.
    static CPropertyPagePortsUi ports;
    project::SetPropertyPagePorts(&ports);
    return ports;
}

} // namespace qc::ui
