#pragma once
// What the project's and the scenes' pages of the property grid reach outside the model: the
// metadata password prompt, the folder picker, the project metadata dialog, the image chooser of
// the template pictures, the timeline's block positions and the application's options. The window
// side installs its ports; until it does, a quiet default answers (every prompt cancelled, options
// off).

#include <string>

namespace qc::project {

class CProject;

class IPropertyPagePorts {
public:
    virtual ~IPropertyPagePorts() = default;
    // Asks for the metadata password with the prompt string; on OK the entry is trimmed and only
    // its hash comes back (the entry itself never leaves the prompt). False when cancelled or the
    // hash could not be made.
    virtual bool AskProjectPassword(int /*promptStringId*/, std::string* /*hash*/) { return false; }
    // The folder picker starting at the folder; false when cancelled.
    virtual bool PickFolder(const std::string& /*start*/, std::string* /*chosen*/) { return false; }
    // The project's metadata dialog; true when closed with OK.
    virtual bool ShowProjectMetadata(CProject* /*project*/, bool /*readOnly*/) { return false; }
    // An image file for a template picture; false when cancelled.
    virtual bool ChooseImageFile(std::string* /*path*/) { return false; }
    // The timeline's blocks follow the objects' times again.
    virtual void SynchTimelinePositions() {}
    // The application's options the scene page reads.
    virtual bool ShowTemplatesProperties() { return false; }
    virtual bool TemplatePublishingMode() { return false; }
};

// The installed ports (never null: the quiet default while none is installed).
IPropertyPagePorts& GetPropertyPagePorts();
// ports null restores the default.
void SetPropertyPagePorts(IPropertyPagePorts* ports);

} // namespace qc::project
