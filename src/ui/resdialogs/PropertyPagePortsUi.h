#pragma once
// The windows behind the project's and the scenes' property pages: the password prompt, the
// folder picker, the image chooser, the metadata dialog and the timeline's block positions.

#include <functional>

#include "model/project/PropertyPagePorts.h"

namespace qc::ui {

class CPropertyPagePortsUi : public project::IPropertyPagePorts {
public:
    bool AskProjectPassword(int promptStringId, std::string* hash) override;
    bool PickFolder(const std::string& start, std::string* chosen) override;
    // Until the metadata dialog exists, a queued answer for "CProjectSettingsDlg" stands for it.
    bool ShowProjectMetadata(project::CProject* project, bool readOnly) override;
    bool ChooseImageFile(std::string* path) override;
    void SynchTimelinePositions() override;
    bool ShowTemplatesProperties() override;
    bool TemplatePublishingMode() override;

    // The program's timeline (set by the main window; empty: nothing to re-sync).
    std::function<void()> synchTimeline;
    // The metadata dialog once it exists (empty: the queued answer stands for it).
    std::function<bool(project::CProject*, bool readOnly)> metadataDialog;
    // Whether the last metadata request was read-only (for the program's log and tests).
    bool lastMetadataReadOnly = false;
};

// The program's ports, installed into the model (once).
CPropertyPagePortsUi& InstallPropertyPagePorts();

} // namespace qc::ui
