/*
 * Turns text commands into visible pieces of UI and answers each with JSON, so that automation can
 * put up a popup, a message, a level meter or a search box and inspect it. Show picks a handler by
 * the first word; each handler checks its arguments before acting and returns either an error or a
 * small result object. Popups and messages go through the application's own popup and message
 * code, while the meter and the search box get frames of their own, built on first use and kept
 * until the destructor. Describe is the reading side: it reports the open popups and whichever of
 * the two frames exist.
 */
#include "ui/automation/AutomationShowcase.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/PopupControl.h"
#include "ui/automation/JsonWriter.h"
#include "ui/controls/PopupCard.h"
#include "ui/controls/PopupHandler.h"
#include "ui/controls/VolumeBars.h"
#include "ui/controls/XTPEditEx.h"

namespace qc::ui {
namespace {

// The whole word must be a number within lo to hi; otherwise out keeps its old value. Base 0 lets
// strtol read the prefix, so "0x10" gives 16 and "010" gives 8.
bool ParseInt(const std::string& word, long lo, long hi, long& out) {
    // strtol sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 0);
    if (word.empty() || errno || !end || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// "0.5,1,nan" into numbers; false on a word that is not one (nan and inf are numbers here: the
// meter's setters clamp them).
bool ParseList(const std::string& text, std::vector<double>& out) {
    // Numbers read before a bad word stay in out, so callers must not use the list after a false
    // return.
    out.clear();
    std::size_t at = 0;
    // The bound is <= so that the empty word after a trailing comma is still seen and rejected:
    // "1," fails on its second pass. For "0.5,1" the commas are taken as 3 and 5 (the text's end),
    // and at moves 0, 4, 6, which ends the loop.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string word = text.substr(at, comma - at);
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        if (word.empty() || !end || *end)
            return false;
        out.push_back(v);
        at = comma + 1;
    }
    return !out.empty();
}

const char* StateName(wk::PopupState s) {
    switch (s) {
    case wk::PopupState::Expanding:
        return "expanding";
    case wk::PopupState::Shown:
        return "shown";
    case wk::PopupState::Collapsing:
        return "collapsing";
    // Every state not named above is reported as closed.
    default:
        return "closed";
    }
}

} // namespace

// A top-level window that holds one shown piece and counts the edit changes its children report.
struct CAutomationShowcase::Frame : wk::Wnd {
    // Runs on for the life of the frame; a later show of the same window does not reset it, so
    // compare two readings to count new edits.
    int changes = 0;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        // The control id filter keeps changes in the second edit of the search frame out of the
        // count. The message still goes on to the base class.
        if (msg == wk::WM_COMMAND && HIWORD(w) == wk::EN_CHANGE && LOWORD(w) == kSearchId)
            ++changes;
        // Closing only hides the window. The showcase keeps pointers to the frame and its
        // children, and the next show command brings the same window back.
        if (msg == wk::WM_CLOSE) {
            ShowWindow(wk::SW_HIDE);
            return 0;
        }
        return Wnd::WindowProc(msg, w, l);
    }
};

CAutomationShowcase::CAutomationShowcase(wk::Wnd* mainWindow) : m_pMain(mainWindow) {}

CAutomationShowcase::~CAutomationShowcase() {
    // The children before their frames.
    m_Search.reset();
    // This edit is a child of the search frame too, so it goes before that frame's window is
    // destroyed below.
    m_OtherEdit.reset();
    m_Meter.reset();
    if (m_SearchFrame && m_SearchFrame->m_hWnd)
        m_SearchFrame->DestroyWindow();
    if (m_MeterFrame && m_MeterFrame->m_hWnd)
        m_MeterFrame->DestroyWindow();
}

std::string CAutomationShowcase::Show(const std::vector<std::string>& args) {
    if (args.empty())
        return AutomationError("show popup, message, meter or search");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "popup")
        return ShowPopup(rest);
    if (args[0] == "message")
        return ShowMessage(rest);
    if (args[0] == "meter")
        return ShowMeter(rest);
    if (args[0] == "search")
        return ShowSearch(rest);
    return AutomationError("nothing to show called \"" + args[0] + "\"");
}

// Expects exactly four arguments, so a caption and text containing spaces must already arrive as
// one argument.
std::string CAutomationShowcase::ShowPopup(const std::vector<std::string>& args) {
    long displayTime = 0, placement = 0, templateIndex = 0;
    if (args.size() != 4 || !ParseInt(args[0], -1000000, 1000000, displayTime) ||
        !ParseInt(args[1], 0, 255, placement) || !ParseInt(args[2], -1, 255, templateIndex))
        return AutomationError("show popup <ms> <placement> <template> <caption>|<text>");
    // Fetched before the popup is shown because the reply reads the popup count from it.
    CPopupHandler* handler = GetPopupHandler();
    if (!handler)
        return AutomationError("no popup handler");
    const std::string& texts = args[3];
    const std::size_t bar = texts.find('|');
    PopupInfo info;
    // Only the first bar splits: "A|B|C" gives caption "A" and text "B|C". With no bar, the whole
    // argument is the text and the caption is empty.
    info.caption = bar == std::string::npos ? std::string() : texts.substr(0, bar);
    info.text = bar == std::string::npos ? texts : texts.substr(bar + 1);
    info.displayTime = std::int32_t(displayTime);
    info.placement = std::int32_t(placement);
    info.templateIndex = std::int32_t(templateIndex);
    ShowPopupInfo(info);
    return AutomationOk([&](CJsonWriter& w) { w.Int("popups", handler->GetPopups().size()); });
}

std::string CAutomationShowcase::ShowMessage(const std::vector<std::string>& args) {
    long flags = 0;
    if (args.size() != 2 || !ParseInt(args[1], 0, 0xFFFF, flags))
        return AutomationError("show message <language key> <flags>");
    // A string id or a language key.
    long id = 0;
    // Anything that is not a whole number from 1 up falls through to the key: "12" is an id, while
    // "0" and "12abc" are looked up as keys.
    const bool byId = ParseInt(args[0], 1, 0x7FFFFFFF, id);
    msg::CMessage message = byId ? msg::CMessage(std::uint32_t(id), DWORD(flags), 0)
                                 : msg::CMessage(args[0].c_str(), DWORD(flags), 0);
    INT_PTR answer = 0;
    message.Show(answer, m_pMain);
    const CPopupHandler* handler = GetPopupHandler();
    return AutomationOk([&](CJsonWriter& w) {
        // Unlike ShowPopup, a missing popup handler is no error here; the count is then 0.
        w.Int("answer", answer).Int("popups", handler ? handler->GetPopups().size() : 0);
    });
}

std::string CAutomationShowcase::ShowMeter(const std::vector<std::string>& args) {
    std::vector<double> levels, peaks;
    // Peaks are optional, but when given they must parse as strictly as the levels.
    if (args.empty() || args.size() > 2 || !ParseList(args[0], levels) ||
        (args.size() == 2 && !ParseList(args[1], peaks)))
        return AutomationError("show meter <level,...> [<peak,...>]");
    if (levels.size() > 64 || peaks.size() > 64)
        return AutomationError("at most 64 channels");
    // Frame and meter are built in locals and moved to the members only once both exist. A failed
    // attempt therefore leaves the members null, the next call tries again, and a set m_MeterFrame
    // implies a set m_Meter.
    if (!m_MeterFrame) {
        auto frame = std::make_unique<Frame>();
        if (!frame->CreateEx(0, "Frame", "Level meter", wk::WS_OVERLAPPEDWINDOW | wk::WS_VISIBLE,
                             RECT{40, 40, 200, 500}, nullptr, 0))
            return AutomationError("the meter window cannot be made");
        auto meter = std::make_unique<CVolumeIndicator>();
        RECT client{};
        frame->GetClientRect(&client);
        if (!meter->CreatePage(frame.get(), client)) {
            frame->DestroyWindow();
            return AutomationError("the meter page cannot be made");
        }
        meter->GetBars().SetPeakHeight(3);
        m_MeterFrame = std::move(frame);
        m_Meter = std::move(meter);
    }
    m_MeterFrame->ShowWindow(wk::SW_SHOW);
    m_Meter->SetLevels(levels, false);
    // With no second argument this passes an empty list, so peaks from an earlier command are not
    // sent again.
    m_Meter->SetPeaks(peaks, false);
    m_Meter->Repaint();
    return AutomationOk([&](CJsonWriter& w) { w.Int("id", m_MeterFrame->m_hWnd); });
}

std::string CAutomationShowcase::ShowSearch(const std::vector<std::string>& args) {
    if (!m_SearchFrame) {
        auto frame = std::make_unique<Frame>();
        if (!frame->CreateEx(0, "Frame", "Search", wk::WS_OVERLAPPEDWINDOW | wk::WS_VISIBLE,
                             RECT{260, 40, 660, 200}, nullptr, 0))
            return AutomationError("the search window cannot be made");
        auto search = std::make_unique<CXTPEditEx>();
        auto other = std::make_unique<wk::Edit>();
        // The ids matter: kSearchId is the one the frame counts changes for. If the first Create
        // fails, the second is not tried, and the frame is destroyed in either case.
        if (!search->Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, RECT{10, 10, 330, 34},
                            frame.get(), kSearchId) ||
            !other->Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, RECT{10, 60, 200, 86},
                           frame.get(), kOtherEditId)) {
            frame->DestroyWindow();
            return AutomationError("the search edit cannot be made");
        }
        // As the panes set it up.
        search->SetIcon("IDR_SVG_FIND_RESOURCE", "IDR_SVG_FIND_RESOURCE_FOCUSED");
        search->SetClearButtonIcon("IDR_SVG_CLOSE_RESOURCE");
        search->SetIconPadding(6, false);
        // All three members are set together, so the code below needs only the m_SearchFrame test
        // to rely on the edits.
        m_SearchFrame = std::move(frame);
        m_Search = std::move(search);
        m_OtherEdit = std::move(other);
    }
    std::string cue;
    // Words are joined again with single spaces: "find" and "me" give "find me".
    for (std::size_t i = 0; i < args.size(); ++i)
        cue += (i ? " " : "") + args[i];
    // No arguments, or a single empty one, falls back to the localized string, with "Search"
    // passed as the default.
    if (cue.empty())
        cue = base::CLanguageManager::Instance().GetStringByKey("PaneSettings.SearchedObjects",
                                                                "Search");
    m_Search->SetCueText(cue);
    m_SearchFrame->ShowWindow(wk::SW_SHOW);
    // Focus goes to the plain edit, so that the search box is first seen without it. This happens
    // on every call, also when the window already exists.
    m_OtherEdit->SetFocus();
    return AutomationOk([&](CJsonWriter& w) {
        w.Int("id", m_SearchFrame->m_hWnd)
            .Int("edit", m_Search->GetEdit().m_hWnd)
            .Int("button", m_Search->GetClearButton().m_hWnd)
            .Int("other", m_OtherEdit->m_hWnd);
    });
}

// Reads state without changing it. The "popups" and "showcase" objects are written in every case,
// so a reader finds them even when nothing is open.
void CAutomationShowcase::Describe(CJsonWriter& w) const {
    w.Object("popups", [&] {
        w.Rect("work_area", wk::GetPrimaryWorkArea());
        w.Array("open", [&] {
            const CPopupHandler* handler = GetPopupHandler();
            // Returning leaves only the lambda, so "open" comes out as an empty array.
            if (!handler)
                return;
            for (const CPopupHandler::Entry& e : handler->GetPopups()) {
                const wk::PopupControl* popup = e.popup.get();
                if (!popup)
                    continue;
                // Stays all zero for a popup that has no window.
                RECT r{};
                if (popup->m_hWnd)
                    wk::GetWindowRect(popup->m_hWnd, &r);
                w.BeginObject()
                    .Int("id", popup->m_hWnd)
                    .Int("tag", e.tag)
                    .String("state", StateName(popup->GetPopupState()))
                    .Rect("rect", r);
                // The card's texts and where its check box and close link lie in the popup.
                const CPopupMarkup* card = CPopupHandler::GetMarkup(popup);
                const wk::PopupItem* item = popup->GetItemCount() ? popup->GetItem(0) : nullptr;
                if (card && item) {
                    const RECT at = item->GetRect();
                    RECT link = card->GetLinkRect(), box = card->GetCheckBoxRect();
                    // The card's rectangles are relative to its item; adding the item's corner
                    // makes them relative to the popup. With the item at 5,40, a link at 10,4 to
                    // 60,20 becomes 15,44 to 65,60.
                    OffsetRect(&link, at.left, at.top);
                    OffsetRect(&box, at.left, at.top);
                    w.String("caption", card->GetShownCaption())
                        .String("text", card->GetShownText())
                        .Bool("check_box", card->HasCheckBox())
                        .Bool("checked", card->IsChecked())
                        .Rect("check_rect", box)
                        .Rect("link_rect", link);
                }
                // Outside the card test, because the object was begun for every popup, with or
                // without a card.
                w.EndObject();
            }
        });
    });
    w.Object("showcase", [&] {
        // Tests that the window exists, not that it is visible, so a meter whose frame was closed,
        // and thereby hidden, is still described.
        if (m_Meter && m_Meter->m_hWnd) {
            RECT bars{};
            wk::GetWindowRect(m_Meter->GetBars().m_hWnd, &bars);
            w.Object("meter", [&] { w.Int("id", m_MeterFrame->m_hWnd).Rect("bars", bars); });
        }
        if (m_Search && m_Search->m_hWnd) {
            RECT frame{};
            wk::GetWindowRect(m_Search->m_hWnd, &frame);
            w.Object("search", [&] {
                w.Int("id", m_SearchFrame->m_hWnd)
                    .Rect("rect", frame)
                    .Rect("icon", m_Search->GetIconRect())
                    .Rect("edit", m_Search->GetEditRect())
                    .String("text", m_Search->GetWindowText())
                    .Bool("cue_shown", m_Search->IsCueShown())
                    .Bool("focused_icon", m_Search->IsFocusedOrHot())
                    .Int("changes", m_SearchFrame->changes);
            });
        }
    });
}

} // namespace qc::ui
