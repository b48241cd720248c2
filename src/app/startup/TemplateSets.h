#pragma once
// The settings' template projects handed to the windows that show them: the ribbon's style and
// shape galleries, the scene window's shape galleries and the template wizard.

#include "model/project/Project.h"
#include "ui/ribbon/RibbonGalleries.h"

namespace qc::settings {
class CAppSettings;
}

namespace qc::app {

// One gallery project: each scene's title (its uid when untitled) and its preview picture as
// BGRA pixels (none when the scene has no picture).
ui::TemplateProject GalleryProjectOf(settings::CAppSettings& settings, project::CProject* project);
// The project of a gallery kind (null: not loaded).
project::ProjectRef StyleProjectOf(const settings::CAppSettings& settings, ui::TemplateKind kind);
// Installs the scene window's shape-gallery providers and the wizard's template projects.
void InstallTemplateSets(settings::CAppSettings& settings);

} // namespace qc::app
