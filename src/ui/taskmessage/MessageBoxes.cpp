/*
 * Turns a string-table id, a language key or a literal text into one task dialog and returns the
 * pressed id. Literal and keyed texts get their body and heading from SplitMessageText or from the
 * key's own heading, then meet in MessageBoxEx, which adds the title of the flags' kind and calls
 * TaskMessageBox. The id variants go through msg::CMessage instead. Language texts and message
 * settings come from the shared CLanguageManager.
 */
#include "ui/taskmessage/MessageBoxes.h"

#include <cstdarg>

#include "base/messages/Message.h"
#include "platform/win/Text.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {
namespace {

// Copies the stretches between the marks and puts a line feed for each mark; 5 is the length of
// "<br/>". In "x<br/>y" the mark is at 1, so "x" and a line feed are added, from becomes 6 and the
// tail "y" follows.
std::string ReplaceBreaks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    size_t from = 0;
    for (size_t at = s.find("<br/>"); at != std::string::npos; at = s.find("<br/>", from)) {
        out.append(s, from, at - from).push_back('\n');
        from = at + 5;
    }
    return out.append(s, from, std::string::npos);
}

// Null leaves that dialog text unset. The pointer reaches into s, so s must outlive the dialog
// call.
const char* OrNull(const std::string& s) {
    return s.empty() ? nullptr : s.c_str();
}

// The key's settings, null for a key without registered settings.
base::MessageSettings* SettingsOf(const std::string& key) {
    auto& lm = base::CLanguageManager::Instance();
    // The manager answers an unregistered key with its shared default row, recognised here by its
    // address. The const is cast away because the dialog stores the answer in the row.
    auto* row = const_cast<base::MessageSettings*>(&lm.GetMessageSettings(key));
    return row == &lm.GetDefaultMessageSettings() ? nullptr : row;
}

INT_PTR ShowKeyTexts(const std::string& key, std::string body, DWORD flags, wk::Wnd* owner,
                     bool split, bool replaceBodyBreaks) {
    auto& lm = base::CLanguageManager::Instance();
    const std::string heading = lm.FindStringRef(key + msg::MessageTitleSuffix);
    base::MessageSettings* settings = SettingsOf(key);
    const std::vector<std::int32_t>* extra = settings ? &settings->arrButtons : nullptr;
    // A key with a heading of its own keeps its whole body, line feeds included.
    if (split && heading.empty() && body.find('\n') != std::string::npos) {
        const MessageTextParts parts = SplitMessageText(body, replaceBodyBreaks, false);
        return MessageBoxEx(OrNull(parts.heading), OrNull(parts.body), settings, extra, flags,
                            owner);
    }
    return MessageBoxEx(OrNull(heading), OrNull(body), settings, extra, flags, owner);
}

} // namespace

MessageTextParts SplitMessageText(const std::string& text, bool replaceBreaksInBody,
                                  bool replaceBreaksInHeading) {
    MessageTextParts parts;
    const size_t lf = text.find('\n');
    parts.body = text.substr(0, lf);
    if (lf != std::string::npos) {
        const size_t end = text.find('\n', lf + 1);
        // For "A\nB\nDropped" lf is 1 and end is 3, so the one character from 2 on, "B", is the
        // heading.
        parts.heading = text.substr(lf + 1, end == std::string::npos ? end : end - lf - 1);
    }
    // Replaced only after the split, or a "<br/>" in the body would count as the separator.
    if (replaceBreaksInBody)
        parts.body = ReplaceBreaks(std::move(parts.body));
    if (replaceBreaksInHeading)
        parts.heading = ReplaceBreaks(std::move(parts.heading));
    return parts;
}

std::string MessageTitleOfKind(DWORD flags) {
    std::uint32_t id = 20001;
    // The button bits are masked off: 0x506 becomes 0x500 and gives 20002.
    switch (flags & 0xF00) {
    case 0x100:
        id = 20003;
        break;
    case 0x500:
        id = 20002;
        break;
    case 0x200:
        id = 20004;
        break;
    default:
        break;
    }
    return base::CLanguageManager::Instance().GetStringRefById(id);
}

INT_PTR MessageBoxEx(const char* instruction, const char* content, base::MessageSettings* settings,
                     const std::vector<std::int32_t>* extraIds, DWORD flags, wk::Wnd* owner) {
    const std::string title = MessageTitleOfKind(flags);
    return TaskMessageBox(instruction, content, OrNull(title), settings, extraIds, flags, owner);
}

INT_PTR MessageBoxParts(const char* instruction, const char* content, DWORD flags, wk::Wnd* owner) {
    return MessageBoxEx(instruction, content, nullptr, nullptr, flags, owner);
}

INT_PTR MessageBoxText(const std::string& text, DWORD flags, wk::Wnd* owner) {
    const MessageTextParts parts = SplitMessageText(text, true, true);
    return MessageBoxParts(OrNull(parts.heading), OrNull(parts.body), flags, owner);
}

INT_PTR MessageBoxTextFormat(const char* format, DWORD flags, wk::Wnd* owner, ...) {
    va_list args;
    va_start(args, owner);
    // The arguments are filled in before the split, so a line feed inside one of them also
    // separates body and heading.
    const std::string text = format ? text::FormatV(format, args) : std::string();
    va_end(args);
    return MessageBoxText(text, flags, owner);
}

INT_PTR MessageBoxId(UINT id, DWORD flags, wk::Wnd* parent) {
    INT_PTR answer = 0;
    msg::CMessage(id, flags, 0).Show(answer, parent);
    return answer;
}

INT_PTR MessageBoxIdFormat(UINT id, DWORD flags, wk::Wnd* parent, ...) {
    INT_PTR answer = 0;
    va_list args;
    va_start(args, parent);
    msg::CMessage(id, flags, 0).ShowFormattedV(answer, parent, args);
    va_end(args);
    return answer;
}

INT_PTR MessageBoxKey(const char* key, DWORD flags, wk::Wnd* parent, bool split) {
    const std::string k = key ? key : "";
    return ShowKeyTexts(k, base::CLanguageManager::Instance().GetStringRef(k), flags, parent, split,
                        false);
}

INT_PTR MessageBoxKeyFormat(const char* key, DWORD flags, wk::Wnd* parent, ...) {
    const std::string k = key ? key : "";
    auto& lm = base::CLanguageManager::Instance();
    std::string format = lm.GetStringRef(k);
    std::optional<std::string> english;
    // Checked before the arguments are read: a translation with "%s" where the English has "%d"
    // would make the formatter take a number for a pointer.
    if (lm.GetEnglishReference(k, english))
        format = base::CheckedTranslatedFormat(format, english);
    va_list args;
    va_start(args, parent);
    std::string body = text::FormatV(format.c_str(), args);
    va_end(args);
    return ShowKeyTexts(k, std::move(body), flags, parent, true, true);
}

} // namespace qc::ui
