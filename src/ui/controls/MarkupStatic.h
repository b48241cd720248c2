#pragma once
// Static controls that show markup pages.
//
// CMarkupStatic shows the start page: a template stored per interface language, into which it
// puts the program version, one block per recent project and the colours of the interface style.
// CSimpleMarkupStatic shows a page stored per interface language (an external ".xaml" file in the
// data folder may replace it), applies text replacements and works as the drag handle of its
// borderless parent. CThemedMarkupStatic follows the program's theme: on the theme message it
// takes its font and, in a dark theme, the theme's text colour.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/window/core/MarkupView.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

// The command that rebuilds a markup static's page.
// The message a markup static sends its parent after it rebuilt its page while painting.
constexpr UINT WM_MARKUP_REATTACH = 1208;
// The theme message.
constexpr UINT WM_MARKUP_THEME_CHANGED = 10059;
// External pages larger than this are not read.
constexpr std::uintmax_t kMaxExternalPageBytes = 1u << 20;

// The position just after the closing '>' of the element a markup text starts with ('>' inside
// double quotes and empty elements taken into account); the text's length when it does not end.
std::size_t MarkupElementEnd(std::string_view text);
// Text made safe to stand in markup: &, <, >, " and ' as character references, bytes that are
// not UTF-8 as U+FFFD.
std::string EscapeMarkupText(std::string_view text);
// Rewrites the start page's dark colours for an interface style (the RibbonStyle command id).
std::string ApplyStyleColors(std::string page, int style);
// The date a recent-file block shows: "web cloud" for a cloud path, the last-write day as
// dd/mm/yyyy, "-" when the file is missing.
std::string RecentFileDate(const std::string& path);
// Puts the arguments into the slots of a block template in order (%i/%d take numbers, %s text,
// %% a percent sign); other text is kept as it is.
std::string FormatBlock(std::string_view block, const std::vector<std::string>& args);
// The interface language's two-letter code ("en" when there is no application).
std::string CurrentLanguageCode();
// The resource page "<base>_<language>" (upper-cased), else "<base>_EN"; empty when neither exists.
std::string LoadLanguageResource(const std::string& baseName, std::string language);

class CMarkupStatic : public wk::MarkupView {
public:
    CMarkupStatic();

    // Reads the start-page template of the interface language (English when missing).
    void LoadTemplate();
    // Takes a template text: the file block is cut out of it.
    void SetTemplate(const std::string& text);
    // Builds the page; true only when it parsed a new page.
    bool BuildPage();

    std::vector<std::string> m_RecentFiles;
    // The language of the template (the interface language when empty).
    std::string m_strLanguage;

    const std::string& GetPageTemplate() const { return m_strPageTemplate; }
    const std::string& GetFileBlockTemplate() const { return m_strFileBlock; }
    const std::string& GetLastPageText() const { return m_strLastPage; }
    int GetParseCount() const { return m_nParses; }
    // Whether drawing switches to the other path (kept for the log line; one path exists here).
    bool GetDrawingSwitch() const { return m_bDrawingSwitch; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void DrawPage(gfx::Canvas& dc, const RECT& client) override;

private:
    bool m_bDrawingSwitch = true;
    std::string m_strLastPage;
    std::string m_strPageTemplate;
    std::string m_strFileBlock;
    int m_nParses = 0;
};

class CSimpleMarkupStatic : public wk::MarkupView {
public:
    CSimpleMarkupStatic();

    // Reads the resource page "<base>_<lang>" (else "<base>_EN") and the data folder's
    // "<base>_<lang>.xaml" when there is one.
    void Load();
    void BuildPage();

    std::vector<std::pair<std::string, std::string>> m_Replacements;
    std::string m_strBaseName;
    // The language of the page (the interface language when empty).
    std::string m_strLanguage;
    // The folder external pages are read from (the application's data folder unless set).
    std::string m_strDataFolder;

    const std::string& GetResourceText() const { return m_strResourceText; }
    const std::string& GetFileText() const { return m_strFileText; }
    const std::string& GetLastPageText() const { return m_strLastPage; }
    void SetResourceText(std::string text) { m_strResourceText = std::move(text); }
    void SetFileText(std::string text) { m_strFileText = std::move(text); }

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnLButtonDown(UINT flags, POINT pt);
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);

private:
    std::string m_strLastPage;
    std::string m_strResourceText;
    std::string m_strFileText;
    POINT m_ptAnchor{};
    RECT m_rcParent{};
};

class CThemedMarkupStatic : public wk::MarkupView {
protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
};

// Whether the current theme is dark (its window background is dark).
bool IsDarkTheme();

} // namespace qc::ui
