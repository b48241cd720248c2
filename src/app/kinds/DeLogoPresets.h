#pragma once
// The de-logo presets as a project: one scene per preset, titled with its caption, whose first
// object carries the preset's chain of effects (its width is the width the chain's sizes were set
// for). The program reads an installed preset project ("PROJECT", "DeLogoPresets" among its
// resources) and falls back to the built-in presets without one.

#include <string>
#include <string_view>
#include <vector>

#include "effects/filters/DeLogoEffect.h"
#include "model/project/Project.h"

namespace qc::app {

// The presets of a project (scenes without an object carrying effects are left out).
std::vector<DeLogoPreset> DeLogoPresetsOfProject(project::CProject& project);
// The presets of the project file at path; empty when it cannot be opened.
std::vector<DeLogoPreset> DeLogoPresetsFromFile(const std::string& path);
// The presets of a project file's bytes (read through a temporary file of this process's own,
// removed after); empty when they do not open.
std::vector<DeLogoPreset> DeLogoPresetsFromBytes(std::string_view bytes);
// The built-in presets as a project (needs the program's kinds).
project::ProjectRef MakeDeLogoPresetsProject();
// Makes the de-logo effects take their presets from the installed project, read once when first
// asked for; a missing or unreadable one gives the built-in presets (logged once).
void InstallDeLogoPresetSource();

} // namespace qc::app
