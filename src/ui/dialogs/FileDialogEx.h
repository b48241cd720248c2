#pragma once
// The program's file dialog and the open-file dialog every command uses to ask for existing files.
// The open-file dialog remembers, per filter text, the file type the user chose last and offers a
// check box that decides whether that type is pre-selected the next time the same filter is shown.
// The remembered state lives in the registry under Software\Tolvane\Quillcut of the current user
// ("FileFilter_<hash>" and "FileFilterR_<hash>", DWORDs); the key is opened, never created.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window/core/CommonDialogs.h"

namespace qc::ui {

// The file-name buffer of the platform's dialog holds this many characters; a longer initial name
// is cut there.
constexpr size_t kFileDialogBufferChars = 261001;
constexpr int kFileDialogMaxFiles = 1000;

class CFileDialogEx : public wk::FileDialog {
public:
    CFileDialogEx(bool open, const std::string& defExt, const std::string& fileName, DWORD flags,
                  const std::string& filter, wk::Wnd* parent = nullptr);
    // The chosen path; before one was chosen (the dialog still shown, or cancelled) the name the
    // dialog was given, as its file-name buffer holds it.
    std::string GetPathName() const;
};

// The next path of a multi-selection (advancing pos), with a doubled slash after a drive-like
// "X:" collapsed; empty at the end.
std::string GetNextPathNameFixed(const wk::FileDialog& dialog, wk::FileDialog::POSITION& pos);

// FNV-1a, 64 bits, over the UTF-16 code units of the text (one step per unit).
std::uint64_t FilterHash(std::u16string_view units);
// The same over the UTF-16 units of UTF-8 text.
std::uint64_t FilterHash(std::string_view utf8);
// "FileFilter_E71FA2190541574B" and "FileFilterR_..." for a hash.
std::string FilterIndexValueName(std::uint64_t hash);
std::string FilterRememberValueName(std::uint64_t hash);

constexpr const char* kProgramRegistryKey = "Software\\Tolvane\\Quillcut";
constexpr UINT kRememberFilterCheckId = 2020;

class COpenFileDialog : public CFileDialogEx {
public:
    COpenFileDialog(const std::string& defExt, const std::string& fileName, DWORD flags,
                    const std::string& filter, wk::Wnd* parent = nullptr);
    // Runs the dialog; on OK stores the file type and the check box for this filter first.
    INT_PTR DoModal();
    // 0 when this dialog remembers nothing (no key, or no check box could be added).
    std::uint64_t GetFilterHash() const { return m_nFilterHash; }
    // The platform's first file-name change; nothing to do here (see the .cpp).
    void OnFileNameChange();

private:
    bool m_bFocusNudged = false;
    std::uint64_t m_nFilterHash = 0;
};

} // namespace qc::ui
