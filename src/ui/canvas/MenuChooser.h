#pragma once
// The window layer's menu for the model's menu choices (ChooseMenuItemAtMouse): a pop-up at the
// mouse over the main window that answers the chosen command.

namespace qc::canvas {

void InstallWindowMenuChooser();

} // namespace qc::canvas
