#pragma once
// The content of a popup message: a markup page. CPopupMarkup is what the popup handler needs of a
// markup page (parse, measure, draw, report the events of its elements by their tags); the
// program's markup engine plugs in through SetPopupMarkupFactory. CPopupCard is the built-in page:
// it reads the popup templates' card (a bordered box with a picture, a bold caption, a text, a
// check box and a close link) from the markup and draws that card itself.

#include <functional>
#include <memory>
#include <string>

#include "platform/window/core/PopupControl.h"

namespace wk::markup {
class Document;
}

namespace qc::ui {

class CPopupMarkup : public wk::PopupContent {
public:
    // Takes a markup text; false when it does not parse (the page is then empty).
    virtual bool SetMarkupText(const std::string& markup) = 0;
    // An element was clicked ("Click") or a check box changed ("Checked", "Unchecked"): its Tag and
    // the event. The answer says whether the event was handled.
    std::function<bool(const std::string& tag, const std::string& event)> m_OnEvent;

    // What the page shows (the automation's view of it): the caption, the text, the check box,
    // and where the close link and the check box were last laid out (page coordinates).
    virtual std::string GetShownCaption() const { return {}; }
    virtual std::string GetShownText() const { return {}; }
    virtual bool HasCheckBox() const { return false; }
    virtual bool IsChecked() const { return false; }
    virtual RECT GetLinkRect() const { return RECT{}; }
    virtual RECT GetCheckBoxRect() const { return RECT{}; }
};

using PopupMarkupFactory = std::function<std::unique_ptr<CPopupMarkup>()>;
// The factory of popup pages (null: the built-in card).
void SetPopupMarkupFactory(PopupMarkupFactory factory);
std::unique_ptr<CPopupMarkup> CreatePopupMarkup();

// A popup page drawn by the window layer's markup engine: laid out, hovered and clicked as the
// markup says; a click on a tagged element reports "Click" with its tag. A page with a visible
// check box (not among the engine's elements) is left to the built-in card.
class CMarkupPopupPage : public CPopupMarkup {
public:
    CMarkupPopupPage();
    ~CMarkupPopupPage() override;

    bool SetMarkupText(const std::string& markup) override;
    SIZE Measure(int maxWidth) override;
    void Draw(gfx::Canvas& dc, const RECT& rect) override;
    bool OnMouse(UINT msg, POINT pt) override;
    // Whether the engine draws the page (false: the built-in card does).
    bool UsesEngine() const;
    // The engine's page (null when the card draws it).
    const wk::markup::Document* GetDocument() const;
    std::string GetShownCaption() const override;
    std::string GetShownText() const override;
    bool HasCheckBox() const override;
    bool IsChecked() const override;
    RECT GetLinkRect() const override;
    RECT GetCheckBoxRect() const override;

private:
    struct Data;
    std::unique_ptr<Data> m;
};
// The factory of engine pages (installed by the program).
std::unique_ptr<CPopupMarkup> CreateMarkupPopupPage();

class CPopupCard : public CPopupMarkup {
public:
    CPopupCard();
    ~CPopupCard() override;

    bool SetMarkupText(const std::string& markup) override;
    SIZE Measure(int maxWidth) override;
    void Draw(gfx::Canvas& dc, const RECT& rect) override;
    bool OnMouse(UINT msg, POINT pt) override;

    // What the markup gave (tests).
    const std::string& GetCaption() const;
    const std::string& GetText() const;
    std::string GetShownCaption() const override { return GetCaption(); }
    std::string GetShownText() const override { return GetText(); }
    bool HasCheckBox() const override;
    bool IsChecked() const override;
    const std::string& GetCheckBoxText() const;
    const std::string& GetCheckBoxTag() const;
    const std::string& GetLinkTag() const;
    bool HasPicture() const;
    // Where the close link and the check box were last laid out (card coordinates).
    RECT GetLinkRect() const override;
    RECT GetCheckBoxRect() const override;

    // Texts longer than this are cut (a card shows a few lines, not a document).
    static constexpr size_t kMaxShownText = 4000;

private:
    struct Data;
    std::unique_ptr<Data> m;
    void Layout(int width);
};

} // namespace qc::ui
