/*
 * Pairs an edit with a sibling button whose click leads through Browse to the folder or file
 * dialog, and an accepted choice becomes the edit's text.
 */
#include "platform/window/core/BrowseEdit.h"

#include <algorithm>

namespace wk {

class BrowseEdit::BrowseButton : public Button {
public:
    explicit BrowseButton(BrowseEdit* edit) : m_pEdit(edit) {}
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        // The button's parent is the edit's parent, so the click is caught here and handed to the
        // edit; other notifications keep the Button handling.
        if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
            m_pEdit->Browse();
            return TRUE;
        }
        return Button::OnChildNotify(msg, w, l, result);
    }

private:
    BrowseEdit* m_pEdit;
};

BrowseEdit::BrowseEdit() = default;

Button* BrowseEdit::GetBrowseButton() const {
    return m_pButton.get();
}
BrowseEdit::~BrowseEdit() = default;

BOOL BrowseEdit::Create(DWORD style, const RECT& r, Wnd* parent, UINT id) {
    const int side = r.bottom - r.top;
    RECT edit = r, button = r;
    // A 200 by 20 rectangle gives the edit 180 and the button 20; if narrower than high, the edit
    // shrinks to zero width.
    edit.right = std::max(edit.left, r.right - side);
    button.left = edit.right;
    if (!Edit::Create(style, edit, parent, id))
        return FALSE;
    m_pButton = std::make_unique<BrowseButton>(this);
    return m_pButton->Create("...", (style & (WS_VISIBLE | WS_DISABLED)) | WS_CHILD, button, parent,
                             0xFFFF);
}

void BrowseEdit::Browse() {
    if (m_Mode == Mode::Directory)
        ChooseDirectory();
    else
        ChooseFile();
}

void BrowseEdit::ChooseDirectory() {
    m_bBrowsing = true;
    const std::string text = GetWindowText();
    // Text already in the edit wins over the initial folder; cancelling leaves it unchanged.
    FolderDialog dlg(text.empty() ? m_strInitialFolder : text, m_dwFlags, GetParent());
    if (dlg.DoModal() == IDOK)
        SetWindowText(dlg.GetPathName());
    m_bBrowsing = false;
}

void BrowseEdit::ChooseFile() {
    m_bBrowsing = true;
    FileDialog dlg(true, {}, GetWindowText(), m_dwFlags, m_strFilter, GetParent());
    dlg.m_strInitialDir = m_strInitialFolder;
    if (dlg.DoModal() == IDOK)
        SetWindowText(dlg.GetPathName());
    m_bBrowsing = false;
}

} // namespace wk
