#pragma once
// "Text Editor": edits a text object's plain text, chooses between plain text and subtitles, and
// loads a SubRip subtitle file (with its code page) into the edit.

#include <cstdint>
#include <string>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"

namespace qc::ui {

constexpr UINT IDD_TEXT_EDITOR = 253;
constexpr int kTextEditorLimit = 8388608;
// Subtitle files are read whole; larger ones are refused.
constexpr std::uintmax_t kMaxSubtitleFileBytes = 16u * 1024 * 1024;

// Every lone CR and lone LF becomes CR LF; true when the text changed.
bool NormalizeLineBreaks(std::string& text);
// 0 for a negative choice or 0 (the interface language's 8-bit code page), 65001 for 1, 1200 for
// 2 and above.
unsigned SubtitleCodePage(int choice);
// The 8-bit code page of an interface language (1251 Russian, 1252 the Latin languages, ...).
unsigned InterfaceCodePage(int language);
// Bytes of a subtitle file as UTF-8: code page 0 ("Auto") finds the page by the text's marks and
// bytes (qc::text::DetectTextCodePage), else the interface language's (language -1: the running
// program's); bytes that do not decode become U+FFFD; NUL characters are dropped.
std::string DecodeSubtitleText(const std::string& bytes, unsigned codePage, int language = -1);

struct SubtitleFileChoice {
    int codePageChoice = 0;
    std::string path;
    INT_PTR result = 0;
};
// The open dialog of subtitle files with its code-page list.
SubtitleFileChoice ChooseSubtitleFile(int codePageChoice);

// The edit whose paste turns lone line breaks into CR LF.
class CStubEdit : public wk::Edit {
public:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL PreTranslateMessage(wk::MSG* m) override;
};

class CTextEditor : public wk::Dialog {
public:
    explicit CTextEditor(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    std::string m_strText;
    int m_nMode = 0; // 0 simple text, 1 treat as subtitles
    bool m_bHideMode = false;
    int m_nCodePageChoice = 0;
    std::string m_strLoadedPath;

    CStubEdit& GetEdit() { return m_Edit; }
    // Loads a subtitle file into the edit (after the file dialog); false when it is missing or too
    // large (the user is told).
    bool LoadSubtitles(const std::string& path, int codePageChoice);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnLoadSubtitles();

private:
    CStubEdit m_Edit;
    wk::ComboBox m_Mode;
};

} // namespace qc::ui
