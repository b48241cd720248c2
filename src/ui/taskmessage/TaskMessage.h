#pragma once
// The dialog builder under every message of the program, shown through the window layer's task
// dialog, and the timed message popup over the main window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/langstrings/LanguageManager.h"
#include "platform/win/WinTypes.h"

namespace wk {
class Wnd;
class TaskDialog;
} // namespace wk

namespace qc::ui {

// The support address shown in the footer of every message dialog.
void SetSupportEmail(const std::string& address);
const std::string& GetSupportEmail();
// What a click on the support address in a message's footer starts (the support mail).
void SetSupportMailRoutine(std::function<void()> routine);
// The dialog class of the program's messages; tests drive its link handling.
void ClickMessageLink(const std::string& href);
// Whether a link in a message's text may be opened: web and mail links only.
bool IsOpenableLink(const std::string& href);

// The task dialog of a message with the given texts (each unset when null), the flags' icon and
// buttons, the check box of the settings' show flag and one button per extra id (the settings'
// list when none are given). An answer other than cancel is remembered in the settings and
// written under the program's key. Returns the pressed id (2 for cancel and Esc).
INT_PTR TaskMessageBox(const char* instruction, const char* content, const char* title,
                       base::MessageSettings* settings, const std::vector<std::int32_t>* extraIds,
                       DWORD flags, wk::Wnd* owner);

// Builds and shows the task dialog of a message (or hands it to the popup for popup flags or rows)
// and returns the pressed id, 2 for cancel, 0 for a popup. The dialog is owned by the calling
// window's top-level window, else the main window, so it never opens behind it.
INT_PTR ShowTaskMessage(const std::string& headline, const std::string& content, DWORD flags,
                        wk::Wnd* window, int defaultButton, const std::int32_t* buttons,
                        int buttonCount, base::MessageSettings* row);

// A task dialog with the given window title, main instruction (none when null), content, icon and
// common buttons of the message flags (0x201: error icon and OK) and owner; the pressed id.
INT_PTR TaskMessageBoxSimple(const char* mainInstruction, const std::string& content,
                             const std::string& windowTitle, DWORD flags, wk::Wnd* owner);

// Makes ShowTaskMessage the presenter of every msg::CMessage.
void InstallTaskMessagePresenter();

struct MessagePopupRecord {
    std::string strCaption;
    std::string strText;
    std::int32_t nDisplayTime = 3000;
    std::int32_t nStyle = 0;
    std::int32_t nFlag = 0;
    base::MessageSettings* pSettings = nullptr;
};

// Shows the popup over the main window for its display time. Without a main window nothing is
// shown; a popup with the text of the previous one is not shown again while the previous one's
// display time has not passed. Returns whether it was shown.
bool ShowMessagePopup(const MessagePopupRecord& record);
// What draws a popup (the popup window of the custom controls replaces the default, which logs it).
void SetMessagePopupPresenter(std::function<void(const MessagePopupRecord&)> presenter);
// Milliseconds of a monotonic clock, replaceable in tests.
void SetMessagePopupClock(std::function<std::uint64_t()> clock);

} // namespace qc::ui
