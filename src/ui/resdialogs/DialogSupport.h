#pragma once
// What the resource and project settings dialogs share: trimmed titles, the refusal message box
// and the saved size of their side pane.

#include <string>

#include "platform/win/WinTypes.h"

namespace qc::ui {

// The text without surrounding white space.
std::string TrimText(const std::string& text);
// A message of the string table with the OK button and the error icon.
void ShowDialogError(int stringId);
// The pane size stored under the layout key (section "DockingPaneLayouts"), or the given size
// when none (or an implausible one) is stored.
SIZE LoadPaneSize(const char* layoutKey, SIZE fallback);
// Stores the pane's size and caption key under the layout key (a second caption key adds the
// second pane).
void SavePaneLayout(const char* layoutKey, SIZE size, const char* captionKey,
                    const char* secondCaptionKey = nullptr);

} // namespace qc::ui
