/*
 * Turns a message object into texts, an options decision and a call to the installed presenter.
 * Show and the formatted variants first ask whether the user turned the message off, then load its
 * texts from the language manager and pass them on with the flags and the settings row. Formatted
 * messages also pass through ContentFormat, which picks a format that fits the arguments before
 * anything is read from them. ApplyTaskAnswer is the way back: it records an answer in the
 * settings row and the registry.
 */
#include "base/messages/Message.h"

#include "base/appparams/AppParameters.h"
#include "platform/win/Text.h"

namespace msg {

using qc::base::CLanguageManager;
using qc::base::MessageSettings;

const char* const MessageTitleSuffix = "Title";

// Number 0 matches neither switch, so passing 0 means "not given". MessageSwitch(2, true) with 0
// gives valid 1, split 2 by default and hide 4, together 7.
BYTE MakeMessageOptions(std::uint64_t first, std::uint64_t second) {
    auto find = [&](int number, bool absent) {
        for (std::uint64_t s : {first, second})
            if (((s >> 32) & 0xFF) == std::uint64_t(number))
                return (s & 0xFFFFFFFFu) == 1;
        return absent;
    };
    BYTE options = kOptionsValid;
    if (find(1, true))
        options |= kOptionSplit;
    if (find(2, false))
        options |= kOptionHide;
    return options;
}

// These are set by function calls during start-up, so constructors of static objects in other
// source files should not rely on them. CMessage reads them only when its options are asked for.
const BYTE DefaultOptionsSplitHide = MakeMessageOptions(MessageSwitch(2, true), 0);
const BYTE DefaultOptionsSplit = MakeMessageOptions(0, 0);

// 0xF5 becomes 0xF2: the split bit is added, the valid and hide bits go, and the upper bits stay.
BYTE DefaultMessageOptions(BYTE options) {
    return static_cast<BYTE>((options | kOptionSplit) & ~(kOptionsValid | kOptionHide));
}

bool IsAnswerOrNone(INT_PTR answer, INT_PTR id) {
    return answer == 0 || answer == id;
}

// Button bits do not affect the result: 1286 is 0x506, whose kind 0x500 gives the warning icon and
// caption 20002.
MessageKind GetMessageKind(DWORD flags) {
    switch (flags & 0x0F00) { // bits 8-11; 0x1000 and 0x2000 are buttons and popups
    case 0x100:
        return {MessageIcon::Warning, 20003};
    case 0x500:
        return {MessageIcon::Warning, 20002};
    case 0x200:
        return {MessageIcon::Error, 20004};
    case 0x300:
        return {MessageIcon::Information, 20001};
    case 0x400:
        return {MessageIcon::Shield, 20001};
    default:
        return {MessageIcon::None, 20001};
    }
}

namespace {
// A function-local static is built on first use, so a presenter can be installed even while other
// static objects are being built.
TaskMessagePresenter& Presenter() {
    static TaskMessagePresenter presenter;
    return presenter;
}
} // namespace

void SetTaskMessagePresenter(TaskMessagePresenter presenter) {
    Presenter() = std::move(presenter);
}

INT_PTR PresentTaskMessage(const std::string& headline, const std::string& content, DWORD flags,
                           wk::Wnd* window, int defaultButton,
                           const std::vector<std::int32_t>& buttons, MessageSettings* row) {
    // Calling an empty std::function would throw std::bad_function_call.
    if (!Presenter())
        return 2;
    return Presenter()(headline, content, flags, window, defaultButton, buttons, row);
}

bool ApplyTaskAnswer(MessageSettings& row, INT_PTR result, bool hideChecked) {
    if (result == 2)
        return false;
    bool changed = false;
    // Skips fields that the row does not have and notes whether a value differs. With the same
    // answer as before but the box newly ticked, only the show flag changes, yet all three values
    // are written below.
    auto set = [&](std::int32_t* p, std::int32_t v) {
        if (!p)
            return;
        if (*p != v)
            changed = true;
        *p = v;
    };
    set(row.pShow, hideChecked ? 0 : 1);
    set(row.pAnswer, static_cast<std::int32_t>(result));
    set(row.pYes, result == row.nYesAnswer ? 1 : 0);
    if (!changed)
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, qc::base::kAppRegistryKey, 0, KEY_WRITE, &key, nullptr) !=
        ERROR_SUCCESS)
        return true; // kept in memory only
    for (std::int32_t* p : {row.pShow, row.pAnswer, row.pYes})
        if (p)
            qc::base::SaveAppParameter(key, p, -1);
    RegCloseKey(key);
    return true;
}

// The key stays empty here, and an empty key is what marks a message as one with a string id
// throughout this class.
CMessage::CMessage(std::uint32_t id, DWORD flags, BYTE options)
    : m_nId(id), m_dwFlags(flags), m_nOptions(options) {}

CMessage::CMessage(const char* key, DWORD flags, BYTE options)
    : m_strKey(key ? key : ""), m_dwFlags(flags), m_nOptions(options) {}

BYTE CMessage::GetOptions() const {
    // A byte without bit 0 is ignored as a whole: options of 4 in a split-only class still give 3,
    // so the hide bit has no effect.
    return (m_nOptions & kOptionsValid) ? m_nOptions : ClassDefaultOptions();
}

bool CMessage::IsEnabled() const {
    // The enabled state is looked up by key, so a message with a string id counts as enabled.
    if (m_strKey.empty())
        return true;
    return CLanguageManager::Instance().IsMessageEnabled(m_strKey);
}

CMessage::Texts CMessage::LoadTexts() const {
    auto& lm = CLanguageManager::Instance();
    Texts t;
    t.row = const_cast<MessageSettings*>(&lm.GetMessageSettings(m_strKey));
    // The shared default settings are not this message's own row. Passing null keeps an answer
    // from being recorded in them.
    if (t.row == &lm.GetDefaultMessageSettings())
        t.row = nullptr;
    if (m_strKey.empty()) {
        t.content = lm.GetStringRefById(m_nId);
    } else {
        t.content = lm.GetStringRef(m_strKey);
        t.headline = lm.FindStringRef(m_strKey + MessageTitleSuffix);
    }
    return SplitTexts(std::move(t));
}

// The first line becomes the content, the second the headline, and further lines are dropped.
// "Save a<br/>b?", a line feed and "Confirm" give a content of two lines, "Save a" and "b?", with
// the headline "Confirm".
CMessage::Texts CMessage::SplitTexts(Texts t) const {
    const auto lf = t.content.find('\n');
    if ((GetOptions() & kOptionSplit) && t.headline.empty() && lf != std::string::npos) {
        const std::string_view all(t.content);
        const std::string_view first = all.substr(0, lf);
        const std::string_view rest = all.substr(lf + 1);
        std::string content;
        for (size_t from = 0;;) {
            const size_t br = first.find("<br/>", from);
            // In the last round br is npos; the huge count is cut off at the end of the line by
            // substr.
            content.append(first.substr(from, br - from));
            if (br == std::string_view::npos)
                break;
            content.push_back('\n');
            from = br + 5;
        }
        // The headline must be taken before the content is replaced, because rest is a view into
        // t.content.
        t.headline = std::string(rest.substr(0, rest.find('\n')));
        t.content = std::move(content);
    }
    return t;
}

void CMessage::Show(INT_PTR& answer, wk::Wnd* window) const {
    // Both conditions are needed: a turned-off message still shows when its options lack the hide
    // bit.
    if ((GetOptions() & kOptionHide) && !IsEnabled()) {
        answer = 0;
        return;
    }
    Texts t = LoadTexts();
    answer = PresentTaskMessage(t.headline, t.content, m_dwFlags, window, 0, m_arrButtons, t.row);
}

void CMessage::ShowFormat(INT_PTR& answer, wk::Wnd* window, ...) const {
    va_list args;
    va_start(args, window);
    if ((GetOptions() & kOptionHide) && !IsEnabled())
        answer = 0;
    else
        ShowFormattedV(answer, window, args);
    va_end(args);
}

std::string CMessage::ContentFormat(const Texts& texts) const {
    auto& lm = CLanguageManager::Instance();
    std::optional<std::string> english;
    const bool translated = m_strKey.empty() ? lm.GetEnglishReferenceById(m_nId, english)
                                             : lm.GetEnglishReference(m_strKey, english);
    // A text that is not a translation serves as its own format.
    if (!translated)
        return texts.content;
    // The English content as the same split gives it.
    std::optional<std::string> englishContent;
    if (english) {
        Texts e;
        e.content = std::move(*english);
        if (!m_strKey.empty()) {
            // SplitTexts leaves a text alone when it has a headline, so the English headline is
            // needed for the same decision as in LoadTexts. If the title is not translated, the
            // current title is used.
            const std::string titleKey = m_strKey + MessageTitleSuffix;
            std::optional<std::string> englishTitle;
            e.headline = lm.GetEnglishReference(titleKey, englishTitle)
                             ? englishTitle.value_or(std::string())
                             : lm.FindStringRef(titleKey);
        }
        englishContent = SplitTexts(std::move(e)).content;
    }
    return qc::base::CheckedTranslatedFormat(texts.content, englishContent);
}

// Does not check the hide option; both callers here do so first. Only the content is formatted, so
// a percent sign in the headline stays as it is. The caller ends args.
void CMessage::ShowFormattedV(INT_PTR& answer, wk::Wnd* window, va_list args) const {
    Texts t = LoadTexts();
    const std::string content = qc::text::FormatV(ContentFormat(t).c_str(), args);
    answer = PresentTaskMessage(t.headline, content, m_dwFlags, window, 0, m_arrButtons, t.row);
}

void ShowMessage(INT_PTR& answer, const CMessage& message, wk::Wnd* window) {
    message.Show(answer, window);
}

void ShowMessageSimple(INT_PTR& answer, const CMessage& message) {
    message.Show(answer, nullptr);
}

// Variable arguments cannot be handed on to another "..." function, so this repeats the hide check
// and calls ShowFormattedV instead of ShowFormat.
void ShowMessageFormat(INT_PTR& answer, const CMessage& message, wk::Wnd* window, ...) {
    va_list args;
    va_start(args, window);
    if ((message.GetOptions() & kOptionHide) && !message.IsEnabled())
        answer = 0;
    else
        message.ShowFormattedV(answer, window, args);
    va_end(args);
}

} // namespace msg
