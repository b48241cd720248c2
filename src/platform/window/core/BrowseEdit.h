#pragma once
// An edit with a browse button ("...") at its right: the button opens the platform's file dialog
// or folder picker, whose choice becomes the edit's text. Derived edits replace the two browse
// operations.

#include <memory>
#include <string>

#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Controls.h"

namespace wk {

class BrowseEdit : public Edit {
public:
    enum class Mode { File, Directory };
    BrowseEdit();
    ~BrowseEdit() override;

    // The edit and its button (as wide as the edit is high) share the rectangle.
    BOOL Create(DWORD style, const RECT& r, Wnd* parent, UINT id);
    void SetBrowseMode(Mode mode) { m_Mode = mode; }
    Mode GetBrowseMode() const { return m_Mode; }
    void SetDlgFlags(DWORD flags) { m_dwFlags = flags; }
    DWORD GetDlgFlags() const { return m_dwFlags; }
    // The folder the dialogs open in when the text names none.
    void SetInitialFolder(const std::string& folder) { m_strInitialFolder = folder; }
    const std::string& GetInitialFolder() const { return m_strInitialFolder; }
    void SetDlgFilter(const std::string& filter) { m_strFilter = filter; }
    bool IsBrowsing() const { return m_bBrowsing; }
    Button* GetBrowseButton() const;

    // The button was pressed: the operation of the mode.
    void Browse();
    // The folder picker, its choice into the text.
    virtual void ChooseDirectory();
    // The file dialog, its choice into the text.
    virtual void ChooseFile();

protected:
    bool m_bBrowsing = false;

private:
    class BrowseButton;
    Mode m_Mode = Mode::File;
    DWORD m_dwFlags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    std::string m_strInitialFolder;
    std::string m_strFilter;
    std::unique_ptr<BrowseButton> m_pButton;
};

} // namespace wk
