#pragma once
// The child windows of the main window's working area and the themed wrappers they are made with:
// the start page (ui/start), the editor page (filled by the editor) and the embedded converter
// window (ui/converter).

#include <atomic>
#include <cstdint>
#include <string>

#include "model/editorcontext/EditorContext.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/Theme.h"
#include "ui/converter/ConverterWindow.h"
#include "ui/converter/SwitchOff.h"
#include "ui/editor/QuillcutDlg.h"
#include "ui/start/WelcomePage.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {

using wk::HWND;

constexpr const char* kProgramTitle = "Zarnik Video Editor";
// Dialog templates of the main window, its pages and the start page.
constexpr UINT IDD_MAIN_WINDOW = 102;
constexpr UINT IDD_PAGE = 104;
// Registers the templates above (once).
void RegisterMainWindowTemplates();

} // namespace qc::ui
