/*
 * Runs the modal prompt for a project password and hands back only a hash of what was typed. The
 * text passes from the input box to a local copy, is trimmed, hashed, and wiped at each stage once
 * the next one has it. The dialog class only adds the masking when its input box comes into being.
 */
#include "ui/resdialogs/PasswordTaskDialog.h"

#include "base/langstrings/LanguageManager.h"
#include "model/project/ProjectPassword.h"

namespace qc::ui {
namespace {

// Writing through a volatile pointer keeps the compiler from dropping the zeroing as dead stores.
// It must come before clear(), which sets the size to 0 and would leave the loop nothing to do.
void Wipe(std::string& text) {
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

void CPasswordTaskDialog::OnInputBoxCreated() {
    SetInputBoxPassword(true, '*');
}

bool AskProjectPassword(int promptStringId, std::string* hash, wk::Wnd* owner) {
    auto& strings = qc::base::CLanguageManager::Instance();
    CPasswordTaskDialog dialog;
    dialog.SetWindowTitle(strings.GetStringById(20001, "Information"));
    dialog.SetContent(strings.GetStringById(promptStringId, ""));
    dialog.ShowInputBox(true);
    dialog.SetCommonButtons(wk::TDCBF_OK_BUTTON | wk::TDCBF_CANCEL_BUTTON);
    dialog.EnableCancellation(true);
    if (dialog.DoModal(owner) != wk::IDOK) {
        dialog.WipeInputBoxText();
        return false;
    }
    std::string entry = dialog.GetInputBoxText();
    dialog.WipeInputBoxText();
    // Narrows the range [first, last) from both ends: " ab " goes from 0..4 to 1..3 and gives
    // "ab". An entry of blanks alone ends with first == last, so an empty string is hashed.
    std::size_t first = 0, last = entry.size();
    while (first < last && IsBlank(entry[first]))
        ++first;
    while (last > first && IsBlank(entry[last - 1]))
        --last;
    std::string trimmed = entry.substr(first, last - first);
    Wipe(entry);
    bool ok = false;
    std::string made = project::HashProjectPassword(trimmed, &ok);
    Wipe(trimmed);
    // The result is assigned whether or not hashing succeeded, so callers must go by the return
    // value. On cancel the target is left untouched.
    if (hash)
        *hash = std::move(made);
    return ok;
}

} // namespace qc::ui
