#pragma once
// Installs the settings dialogs behind the objects' and effects' ports: the gradient settings of
// shapes, polylines, the spectrum and the duotone effect, the colour twist settings of the canvas
// editor and the equalizer settings. afterTwist runs after every twist dialog (the program hands
// the template list to the twist effects there).

#include <functional>

namespace qc::ui {

void InstallObjectSettingsDialogs(std::function<void()> afterTwist = {});
void UninstallObjectSettingsDialogs();

} // namespace qc::ui
