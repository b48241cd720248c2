/*
 * Builds and runs the task dialog of a message, or passes the message on to a timed popup.
 * ShowTaskMessage, installed as the presenter of msg::CMessage, chooses between the two, while
 * TaskMessageBox goes straight to the dialog. Both meet in RunMessageDialog, which fills in texts,
 * buttons and check box, waits for the answer and hands it to the message's settings row. The
 * support address, the mail routine and the popup state are process-wide statics, so a setter
 * affects later dialogs and popups.
 */
#include "ui/taskmessage/TaskMessage.h"

#include <chrono>
#include <cstring>

#include "base/appbase/ApplicationBase.h"
#include "base/messages/Message.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"

namespace qc::ui {
namespace {

std::string& SupportEmail() {
    static std::string address = "support@quillcut.org";
    return address;
}

// What is kept of the last popup to recognise a repeat. any stays false until the first popup, so
// a first popup with an empty text is not taken for a repeat of the empty lastText.
struct PopupState {
    std::function<void(const MessagePopupRecord&)> presenter;
    std::function<std::uint64_t()> clock;
    std::string lastText;
    std::uint64_t lastShown = 0;
    std::int32_t lastTime = 0;
    bool any = false;
};

PopupState& Popup() {
    static PopupState state;
    return state;
}

std::uint64_t NowMs() {
    // Only differences between two readings are used, so it does not matter where a clock starts
    // counting.
    if (Popup().clock)
        return Popup().clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int IconOf(msg::MessageIcon icon) {
    switch (icon) {
    case msg::MessageIcon::Warning:
        return wk::TD_WARNING_ICON;
    case msg::MessageIcon::Error:
        return wk::TD_ERROR_ICON;
    case msg::MessageIcon::Information:
        return wk::TD_INFORMATION_ICON;
    case msg::MessageIcon::Shield:
        return wk::TD_SHIELD_ICON;
    default:
        return wk::TD_NO_ICON;
    }
}

std::function<void()>& SupportMailRoutine() {
    static std::function<void()> routine;
    return routine;
}

// A link to the support address starts the support mail; any other link opens with the desktop.
class CTaskDialogEx : public wk::TaskDialog {
public:
    void OnHyperlinkClicked(const std::string& href) override {
        // Tested before the scheme check, which would refuse the bare address for having no
        // "mailto:" in front.
        if (text::EqualsNoCase(href, SupportEmail())) {
            if (SupportMailRoutine())
                SupportMailRoutine()();
            else
                wk::ShellOpen("mailto:" + href);
            return;
        }
        // Message texts come from language files: only web and mail links are opened, so that a
        // file or launcher target in a translation is never run.
        if (!IsOpenableLink(href)) {
            QC_LOG_ERROR("Message link not opened (scheme not allowed): %s", href.c_str());
            return;
        }
        wk::ShellOpen(href);
    }
};

// Right-to-left languages lay the dialog out mirrored.
bool RightToLeftLanguage() {
    const base::CApplicationBase* app = base::CApplicationBase::GetInstance();
    // Without an application object the dialog is laid out left to right.
    return app && app->IsRightToLeftLanguage() != 0;
}

// Blocks until the dialog is answered. Null texts stay unset, a null row means neither check box
// nor stored answer, and a defaultButton of 0 leaves the dialog's own default.
INT_PTR RunMessageDialog(const char* instruction, const char* content, const char* title,
                         base::MessageSettings* row, const std::vector<std::int32_t>* extraIds,
                         DWORD flags, wk::Wnd* window, int defaultButton) {
    auto& lm = base::CLanguageManager::Instance();
    const msg::MessageKind kind = msg::GetMessageKind(flags);
    CTaskDialogEx dialog;
    if (title)
        dialog.SetWindowTitle(title);
    if (instruction)
        dialog.SetMainInstruction(instruction);
    if (content)
        dialog.SetContent(content);
    if (kind.icon != msg::MessageIcon::None)
        dialog.SetMainIcon(IconOf(kind.icon));
    dialog.EnableHyperlinks(true);
    dialog.EnableCancellation(true);
    dialog.SetRtlLayout(RightToLeftLanguage());
    dialog.SetFooter("e-mail: <a href=\"" + SupportEmail() + "\">" + SupportEmail() + "</a>");
    // The low six bits name the common buttons: 0x506 gives 6, which is Yes and No.
    dialog.SetCommonButtons(flags & 0x3F);
    if (defaultButton)
        dialog.SetDefaultButton(defaultButton);
    if (flags & msg::kAppend)
        dialog.AddButton(lm.GetStringById(20116, "Append"), 20116);
    if (flags & msg::kYesToAll)
        dialog.AddButton(lm.GetStringById(20112, "Yes to All"), 20112);
    if (flags & msg::kSkipAll)
        dialog.AddButton(lm.GetStringById(20114, "Skip All"), 20114);
    const std::vector<std::int32_t>* extra = extraIds;
    // The caller's list replaces the row's; an empty list counts as none given.
    if ((!extra || extra->empty()) && row)
        extra = &row->arrButtons;
    if (extra)
        for (std::int32_t id : *extra) // an id given twice relabels its button
            dialog.AddButton(lm.GetStringRefById(static_cast<std::uint32_t>(id)), id);
    if (row && row->pShow) {
        dialog.SetVerificationCheckboxText(
            lm.GetStringByKey("Messages.HideMessage", "Don't ask me again"));
        // The box means "hide", the opposite of the show flag, so it starts ticked when the flag
        // is 0.
        dialog.SetVerifyCheckbox(*row->pShow == 0);
    }
    // Owned by the caller's top-level window, else the main window: a dialog without an owner can
    // open behind the main window and look like a hang.
    wk::Wnd* owner = window ? window : wk::AfxGetMainWnd();
    const INT_PTR result = dialog.DoModal(owner);
    // Done after DoModal, because the check box has its final state only then.
    if (row)
        msg::ApplyTaskAnswer(*row, result, dialog.IsVerificationChecked());
    return result;
}

} // namespace

bool IsOpenableLink(const std::string& href) {
    for (const char* scheme : {"http://", "https://", "mailto:"}) {
        const size_t n = std::strlen(scheme);
        if (href.size() > n && text::EqualsNoCase(href.substr(0, n), scheme))
            return true;
    }
    return false;
}

void SetSupportEmail(const std::string& address) {
    SupportEmail() = address;
}
void SetSupportMailRoutine(std::function<void()> routine) {
    SupportMailRoutine() = std::move(routine);
}

void ClickMessageLink(const std::string& href) {
    CTaskDialogEx dialog;
    dialog.OnHyperlinkClicked(href);
}
const std::string& GetSupportEmail() {
    return SupportEmail();
}

// A popup gives 0 whether or not it was really shown, since the result of ShowMessagePopup is not
// passed on. Empty texts become null and so stay unset in the dialog.
INT_PTR ShowTaskMessage(const std::string& headline, const std::string& content, DWORD flags,
                        wk::Wnd* window, int defaultButton, const std::int32_t* buttons,
                        int buttonCount, base::MessageSettings* row) {
    auto& lm = base::CLanguageManager::Instance();
    if ((flags & msg::kPopup) || (row && row->bPopup)) {
        MessagePopupRecord record;
        record.strCaption = headline;
        record.strText = content;
        record.nDisplayTime = row ? row->nDisplayTime : 3000;
        record.pSettings = row;
        ShowMessagePopup(record);
        return 0;
    }
    const std::string& title = lm.GetStringRefById(msg::GetMessageKind(flags).captionId);
    // A copy that lives until the dialog closes; the test below covers a null pointer as well as a
    // count of 0.
    std::vector<std::int32_t> extra;
    if (buttons && buttonCount > 0)
        extra.assign(buttons, buttons + buttonCount);
    return RunMessageDialog(headline.empty() ? nullptr : headline.c_str(),
                            content.empty() ? nullptr : content.c_str(),
                            title.empty() ? nullptr : title.c_str(), row,
                            extra.empty() ? nullptr : &extra, flags, window, defaultButton);
}

INT_PTR TaskMessageBox(const char* instruction, const char* content, const char* title,
                       base::MessageSettings* settings, const std::vector<std::int32_t>* extraIds,
                       DWORD flags, wk::Wnd* owner) {
    return RunMessageDialog(instruction, content, title, settings, extraIds, flags, owner, 0);
}

// A plainer dialog: no footer, no extra buttons and no settings, and a null owner stays null
// instead of falling back to the main window.
INT_PTR TaskMessageBoxSimple(const char* mainInstruction, const std::string& content,
                             const std::string& windowTitle, DWORD flags, wk::Wnd* owner) {
    CTaskDialogEx dialog;
    dialog.SetWindowTitle(windowTitle);
    if (mainInstruction)
        dialog.SetMainInstruction(mainInstruction);
    dialog.SetContent(content);
    const msg::MessageKind kind = msg::GetMessageKind(flags);
    if (kind.icon != msg::MessageIcon::None)
        dialog.SetMainIcon(IconOf(kind.icon));
    dialog.SetCommonButtons(flags & 0x3F);
    return dialog.DoModal(owner);
}

void InstallTaskMessagePresenter() {
    msg::SetTaskMessagePresenter([](const std::string& headline, const std::string& content,
                                    DWORD flags, wk::Wnd* window, int defaultButton,
                                    const std::vector<std::int32_t>& buttons,
                                    base::MessageSettings* row) {
        // Passing a pointer into buttons works because the call returns only after the dialog is
        // answered, and the list is copied before that.
        return ShowTaskMessage(headline, content, flags, window, defaultButton, buttons.data(),
                               static_cast<int>(buttons.size()), row);
    });
}

bool ShowMessagePopup(const MessagePopupRecord& record) {
    // Leaves before the state is touched, so a popup dropped for lack of a main window does not
    // hold back the same text later.
    if (!wk::AfxGetMainWnd())
        return false;
    PopupState& s = Popup();
    const std::uint64_t now = NowMs();
    // The previous popup's display time counts, not the new one's. After a popup at 1000 with a
    // time of 5000, a repeat is dropped up to 5999 and shown at 6000. A dropped repeat leaves
    // lastShown alone and so does not extend the wait. max turns a negative time into 0, which the
    // cast would otherwise make a huge unsigned number.
    if (s.any && record.strText == s.lastText &&
        now - s.lastShown < static_cast<std::uint64_t>(std::max(0, s.lastTime)))
        return false;
    s.any = true;
    s.lastText = record.strText;
    s.lastShown = now;
    s.lastTime = record.nDisplayTime;
    if (s.presenter)
        s.presenter(record);
    else
        QC_LOG_INFO("Popup: %s: %s", record.strCaption.c_str(), record.strText.c_str());
    return true;
}

// An empty function brings back the log line.
void SetMessagePopupPresenter(std::function<void(const MessagePopupRecord&)> presenter) {
    Popup().presenter = std::move(presenter);
}

// An empty function brings back the steady clock.
void SetMessagePopupClock(std::function<std::uint64_t()> clock) {
    Popup().clock = std::move(clock);
}

} // namespace qc::ui
