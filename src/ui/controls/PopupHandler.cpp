#include "ui/controls/PopupHandler.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "base/appparams/AppParameters.h"
#include "base/resources/ResourceStore.h"
#include "base/support/SupportMail.h"
#include "platform/registry/Registry.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/PopupCard.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

constexpr UINT kSiteCommand = ID_VISIT_SITE;
constexpr int kItemWidth = 520, kItemHeight = 130, kMargin = 8;

CPopupHandler*& HandlerSlot() {
    static CPopupHandler* handler = nullptr;
    return handler;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

bool ParseTagNumber(const std::string& text, std::int32_t& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (!end || *end != 0)
        return false;
    value = std::int32_t(v);
    return true;
}

} // namespace

bool ParseMarkupTag(const std::string& tag, std::string& name, std::string& arguments) {
    const size_t open = tag.find('('), close = tag.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    name = tag.substr(0, open);
    arguments = tag.substr(open + 1, close - open - 1);
    return true;
}

void SplitAtComma(const std::string& text, std::string& first, std::string& second) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) {
        first = second = text;
        return;
    }
    first = text.substr(0, comma);
    second = text.substr(comma + 1);
}

CPopupHandler::CPopupHandler()
    : m_SiteAddress(std::string("https://") + support::kMakerWebAddress) {}

CPopupHandler::~CPopupHandler() {
    m_Popups.clear();
    m_Closed.clear();
}

std::uint64_t CPopupHandler::NowMs() {
    if (wk::App* app = wk::App::Get(); app && app->GetBackend())
        return app->GetBackend()->NowMs();
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

const std::string& CPopupHandler::Template(int index) {
    const bool tooltip = index >= 2;
    std::string& text = tooltip ? m_TooltipTemplate : m_MessageTemplate;
    if (text.empty())
        if (auto bytes = resources::ResourceStore::Current().Load(
                "XML", tooltip ? "IDR_XML_TOOLTIP" : "IDR_XML_POPUP_MESSAGE"))
            text = *bytes;
    return text;
}

CPopupMarkup* CPopupHandler::GetMarkup(const wk::PopupControl* popup) {
    wk::PopupItem* item = popup ? popup->GetItem(0) : nullptr;
    return item ? dynamic_cast<CPopupMarkup*>(item->GetContent()) : nullptr;
}

void CPopupHandler::ShowPopup(wk::Wnd* parent, const PopupInfo& info) {
    m_Closed.clear();
    if (!parent || !parent->m_hWnd)
        return;
    const std::uint64_t now = NowMs();
    if (m_AnyShown && info.text == m_LastText &&
        now - m_LastShowTime < std::uint64_t(std::max(0, info.displayTime)))
        return;
    m_AnyShown = true;
    m_LastText = info.text;
    m_LastShowTime = now;
    try {
        auto popup = std::make_unique<wk::PopupControl>();
        popup->SetTransparency(255);
        popup->SetPopupAnimation(wk::PopupAnimation::Fade);
        popup->SetAnimateDelay(250);
        popup->SetShowDelay(UINT(std::max(0, info.displayTime)));
        popup->AllowMove(true);

        std::string markup = Template(info.templateIndex);
        ReplaceAll(markup, "%tag_str%", std::to_string(m_NextTag));
        std::string escaped = markup;
        ReplaceAll(markup, "%caption_str%", info.caption);
        ReplaceAll(markup, "%text_str%", info.text);
        ReplaceAll(escaped, "%caption_str%", EscapeMarkup(info.caption));
        ReplaceAll(escaped, "%text_str%", EscapeMarkup(info.text));
        base::MessageSettings* settings = nullptr;
        if (info.settings && info.settings->pShow) {
            settings = info.settings;
            for (std::string* t : {&markup, &escaped}) {
                ReplaceAll(*t, "%ask_str%",
                           EscapeMarkup(base::CLanguageManager::Instance().GetStringByKey(
                               "Messages.HideMessage", "Don't ask me again")));
                ReplaceAll(*t, "Visibility=\"Collapsed\"", "Visibility=\"Visible\"");
                if (*settings->pShow == 0)
                    ReplaceAll(*t, "IsChecked=\"False\"", "IsChecked=\"True\"");
            }
        }

        // The content: one item holding the markup page, measured at the item's width.
        const int width = kItemWidth * wk::Dpi().x / 96, height = kItemHeight * wk::Dpi().y / 96;
        auto page = CreatePopupMarkup();
        // Caption and text may hold markup; when they break it, they show as plain text.
        if (!page->SetMarkupText(markup) && !page->SetMarkupText(escaped))
            throw std::runtime_error("the popup template does not parse");
        page->m_OnEvent = [this](const std::string& tag, const std::string& event) {
            return OnMarkupEvent(tag, event);
        };
        SIZE size = page->Measure(width);
        const RECT work = wk::GetPrimaryWorkArea();
        size.cx = std::clamp<LONG>(size.cx, 1, std::max<LONG>(1, work.right - work.left));
        size.cy = std::clamp<LONG>(size.cy, 1, std::max<LONG>(1, work.bottom - work.top));
        popup->RemoveAllItems();
        auto item = std::make_unique<wk::PopupItem>(RECT{0, 0, width, height});
        item->SetRect(RECT{0, 0, size.cx, size.cy});
        item->SetContent(std::move(page));
        popup->AddItem(std::move(item));
        popup->SetBackgroundColor(RGB(0x2f, 0x2f, 0x2f));
        popup->SetPopupSize(size);
        PlacePopup(*popup, info.placement);
        if (!popup->Show(parent))
            throw std::runtime_error("the popup window could not be made");

        Entry entry;
        entry.popup = std::move(popup);
        entry.settings = settings;
        entry.tag = m_NextTag++;
        entry.rememberPosition = info.placement == 0;
        m_Popups.push_back(std::move(entry));
    } catch (const std::exception& e) {
        QC_LOG_INFO("popup not shown: %s", e.what());
    }
}

void CPopupHandler::PlacePopup(wk::PopupControl& popup, int placement) {
    const int mx = kMargin * wk::Dpi().x / 96, my = kMargin * wk::Dpi().y / 96;
    const SIZE s = popup.GetPopupSize();
    RECT candidate{};
    bool placed = false;
    if (placement == 1 || placement == 2) {
        POINT c{};
        wk::GetCursorPos(&c);
        popup.SetPopupPos(c);
        const RECT work = wk::GetWorkArea(c);
        const RECT leftBelow{c.x - mx - s.cx, c.y + my, c.x - mx, c.y + my + s.cy};
        const RECT rightBelow{c.x + mx, c.y + my, c.x + mx + s.cx, c.y + my + s.cy};
        const RECT leftAbove{c.x - mx - s.cx, c.y - my - s.cy, c.x - mx, c.y - my};
        const RECT rightAbove{c.x + mx, c.y - my - s.cy, c.x + mx + s.cx, c.y - my};
        const RECT order1[] = {leftBelow, rightBelow, leftAbove, rightAbove};
        const RECT order2[] = {rightBelow, rightAbove, leftBelow, leftAbove};
        for (const RECT& r : placement == 1 ? order1 : order2)
            if (r.left >= work.left && r.top >= work.top && r.right <= work.right &&
                r.bottom <= work.bottom) {
                candidate = r;
                placed = true;
                break;
            }
        if (!placed)
            popup.SetPopupPos(POINT{-1, -1});
    }
    if (!placed) {
        if (m_RememberedPos.x != -1 || m_RememberedPos.y != -1)
            popup.SetPopupPos(m_RememberedPos);
        POINT p = popup.GetPopupPos();
        if (p.x == -1 && p.y == -1)
            p = wk::PopupControl::GetDefaultPopupPos(mx, my);
        candidate = RECT{p.x - s.cx, p.y - s.cy, p.x, p.y};
    }
    // Up above every open popup it would overlap, until a whole pass moves nothing.
    for (bool moved = true; moved;) {
        moved = false;
        for (const Entry& e : m_Popups) {
            if (!e.popup->m_hWnd || e.popup->GetPopupState() == wk::PopupState::Closed)
                continue;
            const POINT q = e.popup->GetPopupPos();
            const SIZE qs = e.popup->GetPopupSize();
            const RECT grown{q.x - qs.cx - mx, q.y - qs.cy - my, q.x + mx, q.y + my};
            RECT overlap;
            if (IntersectRect(&overlap, &grown, &candidate)) {
                OffsetRect(&candidate, 0, grown.top - candidate.bottom);
                moved = true;
            }
        }
    }
    popup.SetPopupPos(POINT{candidate.right, candidate.bottom});
}

std::list<CPopupHandler::Entry>::iterator CPopupHandler::Find(std::int32_t tag) {
    return std::find_if(m_Popups.begin(), m_Popups.end(),
                        [&](const Entry& e) { return e.tag == tag; });
}

std::list<CPopupHandler::Entry>::iterator CPopupHandler::Find(const wk::PopupControl* popup) {
    return std::find_if(m_Popups.begin(), m_Popups.end(),
                        [&](const Entry& e) { return e.popup.get() == popup; });
}

bool CPopupHandler::OnMarkupEvent(const std::string& tag, const std::string& event) {
    std::string name, arguments, first, second;
    if (!ParseMarkupTag(tag, name, arguments) || !qc::text::EqualsNoCase(name, "MouseUp"))
        return false;
    SplitAtComma(arguments, first, second);
    std::int32_t number = 0;
    if (!ParseTagNumber(second, number))
        return false;
    if (qc::text::EqualsNoCase(first, "CloseBtn")) {
        if (auto it = Find(number); it != m_Popups.end())
            it->popup->Close();
        return true;
    }
    if (qc::text::EqualsNoCase(first, "AskBtn") && (event == "Checked" || event == "Unchecked")) {
        OnAskCheckChanged(number, event == "Checked");
        return true;
    }
    return false;
}

void CPopupHandler::OnAskCheckChanged(std::int32_t tag, bool checked) {
    auto it = Find(tag);
    if (it == m_Popups.end() || !it->settings || !it->settings->pShow)
        return;
    base::MessageSettings& row = *it->settings;
    const std::int32_t show = checked ? 0 : 1;
    if (*row.pShow == show)
        return;
    *row.pShow = show;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, base::kAppRegistryKey, 0, KEY_WRITE, &key, nullptr) !=
        ERROR_SUCCESS)
        return; // kept in memory only
    for (std::int32_t* p : {row.pShow, row.pAnswer, row.pYes})
        if (p)
            base::SaveAppParameter(key, p, -1);
    RegCloseKey(key);
}

LRESULT CPopupHandler::OnPopupNotify(WPARAM code, LPARAM object) {
    switch (code) {
    case wk::PCN_ITEMCLICK:
        if (auto* item = reinterpret_cast<wk::PopupItem*>(object);
            item && item->GetID() == kSiteCommand)
            wk::ShellOpen(m_SiteAddress);
        break;
    case wk::PCN_STATECHANGED: {
        auto* popup = reinterpret_cast<wk::PopupControl*>(object);
        if (auto it = Find(popup);
            it != m_Popups.end() && popup->GetPopupState() == wk::PopupState::Closed) {
            // The popup is still reporting from its own window: it goes on the next call.
            m_Closed.push_back(std::move(it->popup));
            m_Popups.erase(it);
        }
        break;
    }
    case wk::PCN_POSCHANGED: {
        auto* popup = reinterpret_cast<wk::PopupControl*>(object);
        if (auto it = Find(popup); it != m_Popups.end() && it->rememberPosition)
            m_RememberedPos = popup->GetPopupPos();
        break;
    }
    default:
        break;
    }
    return 1;
}

CPopupHandler* GetPopupHandler() {
    return HandlerSlot();
}

void SetPopupHandler(CPopupHandler* handler) {
    HandlerSlot() = handler;
}

wk::Wnd* GetMainWindow() {
    return wk::AfxGetMainWnd();
}

void ShowPopupInfo(const PopupInfo& info) {
    if (CPopupHandler* handler = GetPopupHandler())
        handler->ShowPopup(GetMainWindow(), info);
}

void ShowPopupMessage(const char* caption, const char* text, int displayTime, int placement) {
    PopupInfo info;
    info.caption = caption ? caption : "";
    info.text = text ? text : "";
    info.displayTime = displayTime;
    info.placement = static_cast<std::uint8_t>(placement);
    ShowPopupInfo(info);
}

LRESULT OnPopupControlNotify(WPARAM code, LPARAM object) {
    if (CPopupHandler* handler = GetPopupHandler())
        handler->OnPopupNotify(code, object);
    return 1;
}

void InstallPopupPresenter() {
    SetMessagePopupPresenter([](const MessagePopupRecord& record) {
        PopupInfo info;
        info.caption = record.strCaption;
        info.text = record.strText;
        info.displayTime = record.nDisplayTime;
        info.templateIndex = record.nStyle;
        info.placement = record.nFlag;
        info.settings = record.pSettings;
        ShowPopupInfo(info);
    });
}

} // namespace qc::ui
