/*
 * Runs a text editing dialog that can also pull in a subtitle file and decode it to UTF-8. The
 * opener fills the public text and mode members before the dialog runs; OnInitDialog copies them
 * into the controls and OnOK copies them back, so Cancel leaves both alone. The load button leads
 * from the file dialog through a size-limited read, decoding and line break normalizing into the
 * edit. Pasted text gets the same normalizing in the edit's own window procedure.
 */
#include "ui/dialogs/TextEditor.h"

#include "base/appbase/ApplicationBase.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/DataExchange.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/taskmessage/MessageBoxes.h"

namespace qc::ui {

namespace {
constexpr UINT kText = 2246, kModeNames = 2313, kModeLabel = 1247, kModeList = 2312, kLoad = 2253,
               kCodePageGroup = 2358, kCodePageCombo = 2249;
constexpr UINT kFileNotFound = 23008;
constexpr DWORD kWantReturn = 0x1000; // Return types a line break

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Text Editor";
    t.size = SIZE{320, 200};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME;
    t.items = {
        dlg::EditBox(kText, RECT{7, 7, 313, 170}, wk::ES_MULTILINE | kWantReturn | wk::WS_VSCROLL),
        dlg::Label(kModeNames, "Simple text\nTreat as subtitles", RECT{0, 0, 0, 0}),
        dlg::Label(kModeLabel, "Mode:", RECT{7, 180, 30, 190}),
        dlg::Item(kModeList, wk::kComboBoxClass, RECT{32, 178, 120, 240}, wk::CBS_DROPDOWNLIST),
        dlg::Button(kLoad, "Load subtitles file...", RECT{126, 178, 200, 192}),
        dlg::Button(wk::IDOK, "OK", RECT{206, 178, 256, 192}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{263, 178, 313, 192}),
    };
    // This label is never seen: it only carries the two mode names, which OnInitDialog reads back
    // and splits at the line feed. The index must keep pointing at kModeNames if items are added
    // or moved.
    t.items[1].style &= ~wk::WS_VISIBLE;
    return t;
}

std::string Utf8Checked(const std::string& bytes) {
    return text::IsValidUtf8(bytes) ? bytes : text::Utf32ToUtf8(text::Utf8ToUtf32(bytes));
}
} // namespace

// Builds a copy and moves it in only when some break was lone, so text made of whole pairs stays
// untouched. For example "a\rb\nc\r\n" becomes "a\r\nb\r\nc\r\n" and gives true, while "c\r\n"
// gives false.
bool NormalizeLineBreaks(std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    bool changed = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // The LF of a whole pair is skipped here; left for the next round it would count as
            // lone and be doubled.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            else
                changed = true;
        } else if (c == '\n') {
            out += "\r\n";
            changed = true;
        } else {
            out += c;
        }
    }
    if (changed)
        text = std::move(out);
    return changed;
}

unsigned SubtitleCodePage(int choice) {
    if (choice <= 0)
        return 0;
    return choice == 1 ? 65001u : 1200u;
}

// Languages without a case of their own, including the 0 used when no application object exists,
// get page 1252.
unsigned InterfaceCodePage(int language) {
    switch (language) {
    case 1: // Russian
        return 1251;
    case 3: // Polish
        return 1250;
    case 4: // Japanese
        return 932;
    case 9: // Chinese
        return 936;
    case 10: // Persian, Urdu, Arabic
    case 13:
    case 15:
        return 1256;
    case 11: // Turkish
        return 1254;
    default:
        return 1252;
    }
}

std::string DecodeSubtitleText(const std::string& bytes, unsigned codePage, int language) {
    std::string out;
    if (codePage == 0) {
        // "Auto": a mark or UTF-8 by its bytes, else the page of the interface's language.
        const base::CApplicationBase* app = base::CApplicationBase::GetInstance();
        if (language < 0)
            language = app ? app->GetCurrentLanguage() : 0;
        codePage = text::DetectTextCodePage(bytes, InterfaceCodePage(language));
    }
    if (codePage == 1200) {
        // UTF-16 with the low byte first: bytes 41 04 give unit 0x0441. An odd last byte is left
        // out by the halved size, which also keeps the index 2 * i + 1 in range.
        std::u16string units(bytes.size() / 2, u'\0');
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = char16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8));
        if (!units.empty() && units.front() == 0xFEFF)
            units.erase(0, 1);
        out = Utf8Checked(text::Utf16ToUtf8(units));
    } else if (codePage == 65001) {
        out = Utf8Checked(bytes);
        if (out.rfind("\xEF\xBB\xBF", 0) == 0)
            out.erase(0, 3);
    } else {
        if (auto whole = text::CodePageToUtf8(bytes, codePage)) {
            out = std::move(*whole);
        } else {
            // Byte by byte: what the code page does not define becomes U+FFFD.
            for (char b : bytes) {
                auto one = text::CodePageToUtf8(std::string_view(&b, 1), codePage);
                out += one ? *one : "\xEF\xBF\xBD";
            }
        }
    }
    std::erase(out, '\0');
    return out;
}

SubtitleFileChoice ChooseSubtitleFile(int codePageChoice) {
    SubtitleFileChoice choice;
    choice.codePageChoice = codePageChoice;
    CFileDialogEx fd(true, "", "", wk::OFN_FILEMUSTEXIST | wk::OFN_PATHMUSTEXIST,
                     "SubRip subtitles (*.srt)|*.srt||", wk::AfxGetMainWnd());
    const bool combo = fd.AddChoice(
        kCodePageCombo, text::Format("%s: ", dlg::Key("Common.Codepage").c_str()),
        {dlg::Key("Common.BindAuto"), "UTF-8", "Unicode"}, std::clamp(codePageChoice, 0, 2));
    (void)kCodePageGroup;
    // On any result but OK the path stays empty and the code page choice is the one passed in, so
    // a cancelled dialog changes no setting.
    choice.result = fd.DoModal();
    if (choice.result != wk::IDOK)
        return choice;
    if (combo)
        fd.GetChoice(kCodePageCombo, choice.codePageChoice);
    choice.path = fd.GetPathName();
    return choice;
}

LRESULT CStubEdit::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg != wk::WM_PASTE)
        return wk::Edit::WindowProc(msg, w, l);
    // The standard paste with redrawing off, then the line breaks made whole.
    std::string clip;
    if ((GetStyle() & wk::ES_READONLY) || !wk::Clipboard::GetText(clip))
        return 0;
    SetRedraw(FALSE);
    ReplaceSel(clip);
    std::string text = GetWindowText();
    // The whole text is checked, not just the clip, because a pasted CR or LF may meet one already
    // beside the caret and form a pair, or split one.
    if (NormalizeLineBreaks(text)) {
        int start = 0, end = 0;
        GetSel(start, end);
        // Each repaired break adds one character, so the caret moves on by the growth in length: a
        // clip with two lone LFs shifts it by 2. The old length must be read before SetWindowText
        // replaces the text.
        const int added = int(text.size() - GetWindowText().size());
        SetWindowText(text);
        SetSel(end + added, end + added);
    }
    SetRedraw(TRUE);
    Invalidate();
    return 0;
}

BOOL CStubEdit::PreTranslateMessage(wk::MSG* m) {
    // The toolkit's own paste keys come here first, so every paste goes through WM_PASTE.
    const bool ctrl = wk::GetKeyState(wk::VK_CONTROL) < 0;
    const bool shift = wk::GetKeyState(wk::VK_SHIFT) < 0;
    if (m->message == wk::WM_KEYDOWN &&
        ((ctrl && m->wParam == WPARAM('V')) || (shift && m->wParam == WPARAM(wk::VK_INSERT)))) {
        // Returning TRUE uses the key up, so the base handling does not paste the text a second
        // time.
        SendMessage(wk::WM_PASTE);
        return TRUE;
    }
    return wk::Edit::PreTranslateMessage(m);
}

WK_BEGIN_MESSAGE_MAP(CTextEditor, wk::Dialog)
WK_ON_BN_CLICKED(kLoad, OnLoadSubtitles)
WK_END_MESSAGE_MAP()

CTextEditor::CTextEditor(wk::Wnd* parent) : wk::Dialog(IDD_TEXT_EDITOR, parent) {
    dlg::EnsureTemplate(IDD_TEXT_EDITOR, MakeTemplate);
}

BOOL CTextEditor::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kText, m_Edit);
    wk::DDX_Control(&dx, kModeList, m_Mode);
    SetResize(kText, 0, 0, 1, 1);
    SetResize(kModeLabel, 0, 1, 0, 1);
    SetResize(kModeList, 0, 1, 0, 1);
    for (UINT id : {kLoad, UINT(wk::IDOK), UINT(wk::IDCANCEL)})
        SetResize(id, 1, 1, 1, 1);
    m_Edit.SetLimitText(kTextEditorLimit);
    m_Edit.SetWindowText(m_strText);
    // Without a line feed the whole label is the first name and the second falls back to the
    // built-in wording; an empty first name falls back too.
    const std::string names = GetDlgItemText(kModeNames);
    const size_t br = names.find('\n');
    std::string simple = br == std::string::npos ? names : names.substr(0, br);
    std::string subtitles = br == std::string::npos ? std::string() : names.substr(br + 1);
    // The order of the two strings gives m_nMode its meaning, since OnOK stores the list index as
    // the mode.
    m_Mode.AddString(simple.empty() ? "Simple Text" : simple);
    m_Mode.AddString(subtitles.empty() ? "Treat as subtitles" : subtitles);
    m_Mode.SetCurSel(m_nMode == 1 ? 1 : 0);
    if (m_bHideMode) {
        dlg::Show(*this, kModeLabel, false);
        m_Mode.ShowWindow(wk::SW_HIDE);
    }
    return TRUE;
}

// A refused or unreadable file returns before anything is stored, so the edit, the mode and
// m_strLoadedPath keep their values. A loaded file also switches the mode to subtitles.
bool CTextEditor::LoadSubtitles(const std::string& path, int codePageChoice) {
    // Only a regular file within the cap is read: a FIFO or device would block or never end.
    std::string bytes;
    const qc::fsutil::FileResult read =
        qc::fsutil::ReadRegularFile(path, {kMaxSubtitleFileBytes, "subtitle file"}, bytes);
    if (!read) {
        QC_LOG_TEXT(qc::log::Error, read.message);
        MessageBoxId(kFileNotFound, 0x201, this);
        return false;
    }
    std::string text = DecodeSubtitleText(bytes, SubtitleCodePage(codePageChoice));
    NormalizeLineBreaks(text);
    m_strLoadedPath = path;
    m_Edit.SetWindowText(text);
    m_Mode.SetCurSel(1);
    return true;
}

void CTextEditor::OnLoadSubtitles() {
    const SubtitleFileChoice choice = ChooseSubtitleFile(m_nCodePageChoice);
    if (choice.result != wk::IDOK)
        return;
    m_nCodePageChoice = choice.codePageChoice;
    LoadSubtitles(choice.path, choice.codePageChoice);
}

void CTextEditor::OnOK() {
    m_strText = m_Edit.GetWindowText();
    // GetCurSel gives -1 when nothing is selected, which counts as simple text.
    m_nMode = std::max(0, m_Mode.GetCurSel());
    EndDialog(wk::IDOK);
}

} // namespace qc::ui
