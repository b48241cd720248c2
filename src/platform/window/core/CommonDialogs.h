#pragma once
// Task dialog, file dialog and colour dialog. The backend shows them (native dialogs under wx,
// responders in tests); the data and the parsing of what callers pass live here.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/FontTypes.h"
#include "platform/window/core/Wnd.h"

namespace wk {

// Common buttons (the platform's task-dialog flags, handed over unchanged by the callers).
constexpr DWORD TDCBF_OK_BUTTON = 0x0001;
constexpr DWORD TDCBF_YES_BUTTON = 0x0002;
constexpr DWORD TDCBF_NO_BUTTON = 0x0004;
constexpr DWORD TDCBF_CANCEL_BUTTON = 0x0008;
constexpr DWORD TDCBF_RETRY_BUTTON = 0x0010;
constexpr DWORD TDCBF_CLOSE_BUTTON = 0x0020;
// Flags.
constexpr DWORD TDF_ENABLE_HYPERLINKS = 0x0001;
constexpr DWORD TDF_ALLOW_DIALOG_CANCELLATION = 0x0008;
constexpr DWORD TDF_VERIFICATION_FLAG_CHECKED = 0x0100;
constexpr DWORD TDF_RTL_LAYOUT = 0x2000;
constexpr DWORD TDF_EXPANDED_BY_DEFAULT = 0x0080;
constexpr DWORD TDF_SHOW_PROGRESS_BAR = 0x0200;
constexpr DWORD TDF_SHOW_MARQUEE_PROGRESS_BAR = 0x0400;
// Messages to a task dialog's window.
constexpr UINT TDM_CLICK_BUTTON = WM_USER + 102;
constexpr UINT TDM_SET_PROGRESS_BAR_RANGE = WM_USER + 105; // lParam: MAKELPARAM(lower, upper)
constexpr UINT TDM_SET_PROGRESS_BAR_POS = WM_USER + 106;   // wParam: position; returns the old
constexpr UINT TDM_SET_ELEMENT_TEXT = WM_USER + 108;       // wParam: element, lParam: const char*
constexpr WPARAM TDE_CONTENT = 0;
constexpr WPARAM TDE_EXPANDED_INFORMATION = 1;
constexpr WPARAM TDE_FOOTER = 2;
constexpr WPARAM TDE_MAIN_INSTRUCTION = 3;

class Progress;
// Icons.
constexpr int TD_NO_ICON = 0;
constexpr int TD_WARNING_ICON = -1;
constexpr int TD_ERROR_ICON = -2;
constexpr int TD_INFORMATION_ICON = -3;
constexpr int TD_SHIELD_ICON = -4;

class TaskDialog {
public:
    struct ButtonInfo {
        int id = 0;
        std::string text;
    };

    TaskDialog() = default;
    TaskDialog(const TaskDialog&) = delete;
    TaskDialog& operator=(const TaskDialog&) = delete;
    virtual ~TaskDialog();

    Wnd* m_pOwner = nullptr;
    std::string m_strWindowTitle; // empty: the application's name
    std::string m_strMainInstruction;
    std::string m_strContent;
    std::string m_strFooter; // may hold <a href="...">text</a> links
    std::string m_strVerificationText;
    int m_nMainIcon = TD_NO_ICON;
    DWORD m_dwCommonButtons = 0;
    DWORD m_dwFlags = 0;
    int m_nDefaultButton = 0;
    std::vector<ButtonInfo> m_Buttons; // custom buttons in order

    void SetWindowTitle(const std::string& t) { m_strWindowTitle = t; }
    // The texts; on a running modeless dialog they change at once.
    void SetMainInstruction(const std::string& t);
    void SetContent(const std::string& t);
    void SetFooter(const std::string& t);
    void SetExpandedInformation(const std::string& t);
    std::string m_strExpandedInformation; // the details line
    void ShowProgressBar(bool show, bool marquee = false);
    void SetMainIcon(int icon) { m_nMainIcon = icon; }
    void SetCommonButtons(DWORD buttons) { m_dwCommonButtons = buttons; }
    void SetVerificationCheckboxText(const std::string& t) { m_strVerificationText = t; }
    void SetVerifyCheckbox(bool checked);
    void EnableHyperlinks(bool on = true);
    void EnableCancellation(bool on = true);
    void EnableRelativePosition(bool) {}
    void SetRtlLayout(bool on);
    // Adds a custom button; an id already present gets the new label instead.
    void AddButton(const std::string& text, int id);
    void SetDefaultButton(int id) { m_nDefaultButton = id; }

    // An input box below the content: its text before and after the run. A password box shows
    // every character as the mask character and is never logged.
    void ShowInputBox(bool show) { m_bInputBox = show; }
    bool HasInputBox() const { return m_bInputBox; }
    void SetInputBoxPassword(bool on, char mask = '*') {
        m_bInputPassword = on;
        m_cInputMask = mask;
    }
    bool IsInputBoxPassword() const { return m_bInputPassword; }
    char GetInputBoxMask() const { return m_cInputMask; }
    void SetInputBoxText(const std::string& text) { m_strInputText = text; }
    const std::string& GetInputBoxText() const { return m_strInputText; }
    // Overwrites the entered text in memory, then empties it (the destructor does too).
    void WipeInputBoxText();
    // The backend made the input box (before it shows); derived dialogs set its style here.
    virtual void OnInputBoxCreated() {}

    // Shows the dialog modally; returns the pressed id (IDCANCEL for Escape or the close box).
    INT_PTR DoModal(Wnd* owner = nullptr);
    bool IsVerificationChecked() const { return m_bVerificationChecked; }
    void SetVerificationResult(bool checked) { m_bVerificationChecked = checked; }

    // A link in a text was clicked (the backend calls this).
    virtual void OnHyperlinkClicked(const std::string& href);

    // ---- modeless: the dialog as a window of native controls, shown until destroyed ----
    BOOL Create(Wnd* parent = nullptr);
    BOOL DestroyWindow();
    HWND GetSafeHwnd() const;
    BOOL IsWindow() const { return GetSafeHwnd() != 0; }
    // The bar's own window (null without a bar or a window).
    Progress* GetProgressBar() const;
    void SetProgressBarRange(int lower, int upper); // as TDM_SET_PROGRESS_BAR_RANGE
    int SetProgressBarPos(int pos);                 // as TDM_SET_PROGRESS_BAR_POS; the old one
    // A button of the running dialog was pressed (or TDM_CLICK_BUTTON sent); TRUE lets the dialog
    // close, which a modeless dialog does by destroying its window. Escape and the close box
    // count as IDCANCEL when cancellation is allowed.
    virtual BOOL OnButtonClicked(int id);
    // The id that closed the modeless dialog (0 while it runs).
    int GetClosingButton() const { return m_nClosedBy; }

    // "text <a href=\"x\">link</a> more" into runs; href empty for plain text.
    struct TextRun {
        std::string text;
        std::string href;
    };
    static std::vector<TextRun> SplitLinks(const std::string& text);

    // The ids of the buttons shown, common ones first in their platform order.
    std::vector<ButtonInfo> AllButtons() const;
    // The text window title actually shown.
    std::string EffectiveTitle() const;

private:
    friend class TaskWindow;
    bool m_bVerificationChecked = false;
    bool m_bInputBox = false;
    bool m_bInputPassword = false;
    char m_cInputMask = '*';
    std::string m_strInputText;
    class TaskWindow* m_pWindow = nullptr;
    int m_nClosedBy = 0;
};

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
// A plain message box, shown as a task dialog: the text as content, the caption as title.
int MessageBox(Wnd* owner, const std::string& text, const std::string& caption, UINT type);

// Opens a target with the desktop's handler (xdg-open), as the shell's "open" verb does.
bool ShellOpen(const std::string& target);
// Tests replace the program start of ShellOpen (the argument vector; null: the real start).
void SetShellOpenRunner(std::function<bool(const std::vector<std::string>& argv)> runner);

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

class FileDialog {
public:
    struct Filter {
        std::string description;
        std::string patterns; // "*.a;*.b"
    };

    FileDialog(bool open, const std::string& defExt = {}, const std::string& fileName = {},
               DWORD flags = 0, const std::string& filter = {}, Wnd* parent = nullptr);
    virtual ~FileDialog() = default;

    bool m_bOpenFileDialog;
    std::string m_strDefExt;
    std::string m_strFileName;
    std::string m_strInitialDir;
    std::string m_strTitle;
    DWORD m_dwFlags;
    std::vector<Filter> m_Filters;
    int m_nFilterIndex = 1; // 1-based, as the platform counts
    Wnd* m_pParent;

    INT_PTR DoModal();
    std::string GetPathName() const;
    std::string GetFileName() const;
    std::string GetFileExt() const;
    std::string GetFolderPath() const;
    const std::vector<std::string>& GetPathNames() const { return m_Paths; }
    // Walking a multi-selection: a position (0: none left) and the path at it, advancing it.
    using POSITION = size_t;
    POSITION GetStartPosition() const { return m_Paths.empty() ? 0 : 1; }
    std::string GetNextPathName(POSITION& pos) const {
        if (pos == 0 || pos > m_Paths.size())
            return pos = 0, std::string();
        const std::string path = m_Paths[pos - 1];
        pos = pos < m_Paths.size() ? pos + 1 : 0;
        return path;
    }
    // The backend (or a test responder) hands back the chosen paths and filter.
    void SetResult(std::vector<std::string> paths, int filterIndex);

    // Controls added to the system dialog: a check box, or a choice list with a label in front.
    struct CustomControl {
        enum class Kind { Check, Choice } kind = Kind::Check;
        UINT id = 0;
        std::string text; // the check box's label, or the choice's label
        std::vector<std::string> items;
        bool checked = false;
        int selection = -1;
    };
    // False when the dialog cannot take custom controls (then nothing was added) or the id is
    // taken.
    bool AddCheckBox(UINT id, const std::string& text, bool checked);
    bool AddChoice(UINT id, const std::string& label, std::vector<std::string> items,
                   int selection);
    // The state after the dialog ended (as added before it ran); false for an unknown id.
    bool GetCheckState(UINT id, bool& checked) const;
    bool GetChoice(UINT id, int& selection) const;
    const std::vector<CustomControl>& GetCustomControls() const { return m_Custom; }
    std::vector<CustomControl>& CustomControls() { return m_Custom; }
    // Whether custom controls can be added (tests switch it off to play a dialog without them).
    bool m_bCustomizable = true;

    // "Text (*.txt)|*.txt|All (*.*)|*.*||" into pairs; a missing pattern part drops that entry.
    static std::vector<Filter> ParseFilter(const std::string& mfcFilter);

private:
    bool CanAddCustom(UINT id) const;
    std::vector<std::string> m_Paths;
    std::vector<CustomControl> m_Custom;
};

// Sets what a user answer says about the custom controls: the first check box and the first
// choice list take the values given.
void ApplyCustomAnswer(FileDialog& dialog, std::optional<bool> check, std::optional<int> choice);

// The platform's folder picker: the folder it opens with, and the folder chosen.
class FolderDialog {
public:
    explicit FolderDialog(const std::string& initialFolder = {}, DWORD flags = 0,
                          Wnd* parent = nullptr)
        : m_strInitialFolder(initialFolder), m_dwFlags(flags), m_pParent(parent) {}

    std::string m_strInitialFolder;
    std::string m_strTitle;
    DWORD m_dwFlags;
    Wnd* m_pParent;

    INT_PTR DoModal();
    // The chosen folder as the picker gave it.
    std::string GetPathName() const { return m_strPath; }
    // The backend (or a test responder) hands back the chosen folder.
    void SetResult(const std::string& path) { m_strPath = path; }

private:
    std::string m_strPath;
};

constexpr DWORD CC_FULLOPEN = 0x2;
constexpr DWORD CC_RGBINIT = 0x1;

class ColorDialog {
public:
    explicit ColorDialog(COLORREF initial = 0, DWORD flags = 0, Wnd* parent = nullptr)
        : m_Color(initial), m_dwFlags(flags), m_pParent(parent) {}
    virtual ~ColorDialog() = default;
    COLORREF m_Color;
    DWORD m_dwFlags;
    Wnd* m_pParent;
    COLORREF m_CustomColors[16] = {};
    INT_PTR DoModal();
    COLORREF GetColor() const { return m_Color; }
    void SetCurrentColor(COLORREF c) { m_Color = c; }
};

// The font chooser: face, size, weight and style of a font description.
constexpr DWORD CF_SCREENFONTS = 0x1;
constexpr DWORD CF_EFFECTS = 0x100;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x40;

class FontDialog {
public:
    explicit FontDialog(const LOGFONTW* initial = nullptr, DWORD flags = CF_SCREENFONTS,
                        Wnd* parent = nullptr);
    virtual ~FontDialog() = default;
    LOGFONTW m_lf;
    DWORD m_dwFlags;
    Wnd* m_pParent;
    INT_PTR DoModal();
    void GetCurrentFont(LOGFONTW* lf) const {
        if (lf)
            *lf = m_lf;
    }
    void SetCurrentFont(const LOGFONTW& lf) { m_lf = lf; }
};

} // namespace wk
