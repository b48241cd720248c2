#pragma once
// Popup messages over the main window: short non-modal cards (caption, text, an optional "Don't
// ask me again" check box and a close link) made from markup templates, that fade in, stay for
// their display time, fade out and are deleted. Several may be open; corner-placed ones stack so
// that they do not overlap, and one the user dragged moves the corner for the next ones. The same
// text shown again within its display time is not shown twice. One handler exists while the
// windows do; ShowPopupMessage and ShowPopupInfo reach it from anywhere on the UI thread.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "base/langstrings/LanguageManager.h"
#include "platform/window/core/PopupControl.h"

namespace qc::ui {

class CPopupMarkup;

struct PopupInfo {
    std::string caption;
    std::string text;                // also the key of the duplicate check
    std::int32_t displayTime = 3000; // ms
    std::int32_t templateIndex = 0;  // 2 or more: the tooltip card; else the message card
    std::int32_t placement = 0;      // 0 corner, 1 by the cursor (left first), 2 (right first)
    base::MessageSettings* settings = nullptr; // the message whose show flag the check box changes
};

// "Name(arguments)" into its two parts; false when "(" or ")" is missing or ")" comes first.
bool ParseMarkupTag(const std::string& tag, std::string& name, std::string& arguments);
// "a,b" into "a" and "b" at the first comma; without one both are the whole text.
void SplitAtComma(const std::string& text, std::string& first, std::string& second);

class CPopupHandler {
public:
    CPopupHandler();
    ~CPopupHandler(); // deletes the popups still open
    CPopupHandler(const CPopupHandler&) = delete;
    CPopupHandler& operator=(const CPopupHandler&) = delete;

    void ShowPopup(wk::Wnd* parent, const PopupInfo& info);
    // The popup control's notifications (item click, state change, position change); returns 1.
    LRESULT OnPopupNotify(WPARAM code, LPARAM object);

    struct Entry {
        std::unique_ptr<wk::PopupControl> popup;
        base::MessageSettings* settings = nullptr;
        std::int32_t tag = 0;
        bool rememberPosition = false;
    };
    const std::list<Entry>& GetPopups() const { return m_Popups; }
    POINT GetRememberedPosition() const { return m_RememberedPos; }
    // The markup page of a popup (its one item's content).
    static CPopupMarkup* GetMarkup(const wk::PopupControl* popup);
    // The web address opened for the item 22304 ("Go to official site").
    void SetSiteAddress(std::string address) { m_SiteAddress = std::move(address); }

private:
    const std::string& Template(int index);
    void PlacePopup(wk::PopupControl& popup, int placement);
    bool OnMarkupEvent(const std::string& tag, const std::string& event);
    void OnAskCheckChanged(std::int32_t tag, bool checked);
    std::list<Entry>::iterator Find(std::int32_t tag);
    std::list<Entry>::iterator Find(const wk::PopupControl* popup);
    static std::uint64_t NowMs();

    POINT m_RememberedPos{-1, -1};
    std::int32_t m_NextTag = 0;
    std::string m_MessageTemplate, m_TooltipTemplate;
    std::string m_LastText;
    std::list<Entry> m_Popups;
    std::uint64_t m_LastShowTime = 0;
    bool m_AnyShown = false;
    std::string m_SiteAddress;
    // Popups whose window closed while they were reporting it; deleted on the next call.
    std::list<std::unique_ptr<wk::PopupControl>> m_Closed;
};

// The program's handler (null until the windows are made).
CPopupHandler* GetPopupHandler();
void SetPopupHandler(CPopupHandler* handler);
// The window that parents popups and message boxes (null before the main window exists).
wk::Wnd* GetMainWindow();

// A popup message over the main window (template 0, no message settings); nothing without a
// handler. Null texts are empty; the placement is taken as a byte.
void ShowPopupMessage(const char* caption, const char* text, int displayTime = 3000,
                      int placement = 0);
void ShowPopupInfo(const PopupInfo& info);
// The main window's answer to WM_POPUPCONTROL_NOTIFY: hands it to the handler; always 1.
LRESULT OnPopupControlNotify(WPARAM code, LPARAM object);
// Makes the handler the presenter of the program's message popups (messages with the popup flag
// or a popup settings row).
void InstallPopupPresenter();

} // namespace qc::ui
