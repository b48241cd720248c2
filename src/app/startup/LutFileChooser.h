#pragma once
// The file choosers of the running program: the open-file dialog over the main window, for the
// LUT commands, the particle templates and for the resources (a picture chosen with "Browse", a
// missing medium found).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qc::app {

// The open-file dialog over the main window with the filter and flags: the chosen paths, none when
// cancelled.
std::optional<std::vector<std::string>> ChooseFilesInDialog(const std::string& filter,
                                                            std::uint32_t flags);

// Installs the chooser the LUT effects and the user LUT import ask.
void InstallLutFileChooser();
// Installs the chooser the particle template import asks and builds the template list from the
// shipped and the user's template folders.
void InstallParticleTemplates();
// Installs the chooser the AI effects' imports ask, the style model catalogue of the models
// folder and the face template list of the shipped and the user's folders.
void InstallAiEffects();
// Installs the chooser the resource library and the objects ask for one existing file.
void InstallResourceFileChooser();

} // namespace qc::app
