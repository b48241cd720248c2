#pragma once
// The metadata password prompt: a task dialog whose input box masks every character with "*".
// Only the hash of the trimmed entry leaves the prompt; the entry is wiped from memory at once.

#include <string>

#include "platform/window/core/CommonDialogs.h"

namespace qc::ui {

class CPasswordTaskDialog : public wk::TaskDialog {
public:
    void OnInputBoxCreated() override;
};

// Shows the prompt (string id) over the window with the title of string 20001, an input box, OK
// and Cancel. On OK: the entry trimmed of surrounding white space, hashed; true with the hash
// when the hash was made. False when cancelled.
bool AskProjectPassword(int promptStringId, std::string* hash, wk::Wnd* owner = nullptr);

} // namespace qc::ui
