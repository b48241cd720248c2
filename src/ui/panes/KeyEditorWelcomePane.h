#pragma once
// The page the key editor shows while no parameter is open for keyframe editing: how to open one,
// and a line about the window's caption drawn as markup. A right click anywhere on the page opens
// its one-item menu, whose command shows or hides the caption of the key editor's pane; the
// command goes to the page's owner (the key-editor window that made it).

#include <string>

#include "platform/window/core/Dialog.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/MarkupStatic.h"

namespace qc::ui {

constexpr UINT kKeyEditorWelcomeTemplate = 585;
constexpr UINT kKeyEditorWelcomeText = 2358;
constexpr UINT kKeyEditorWelcomeMarkup = 2359;
constexpr UINT kKeyEditorWelcomeMenu = 269;
constexpr UINT kToggleKeyEditorCaption = ID_KEY_EDITOR_CAPTION;

// The markup page of a text: every "{0}" becomes the picture element of the named picture, the
// rest is escaped, in one centred, wrapped text block.
std::string BuildKeyEditorWelcomeMarkup(const std::string& text, const std::string& picture);

// The page's markup: a right click on it is the page's.
class CWelcomeMarkup : public CThemedMarkupStatic {
protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
};

class CKeyEditorWelcomePane : public wk::Dialog {
public:
    CKeyEditorWelcomePane();
    // Made from template 585 as a child of parent.
    BOOL CreatePane(wk::Wnd* parent);
    BOOL OnInitDialog() override;
    void SetOwner(wk::Wnd* owner) { m_pOwner = owner; }
    wk::Wnd* GetOwner() const { return m_pOwner; }
    const std::string& GetMarkupText() const { return m_strMarkup; }
    wk::Wnd& GetMarkup() { return m_Markup; }
    // The menu's command: the owner shows or hides the pane's caption. Nothing without owner.
    void ToggleCaption();
    // The menu at the cursor; the chosen command (0: none).
    UINT ShowMenu();

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    void Layout();
    wk::Wnd* m_pOwner = nullptr;
    CWelcomeMarkup m_Markup;
    std::string m_strMarkup;
};

} // namespace qc::ui
