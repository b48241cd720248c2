#pragma once
// The program's message boxes by string-table id, language key or literal text: the message's
// texts, the flags' kind (icon and title) and buttons, shown through the task dialog of messages.
// Each returns the pressed id (2 for cancel).
//
// A single text carries both visible texts: the body, a line feed, then the heading (a third line
// is dropped); a text without a line feed is body only. Where a wrapper says so, "<br/>" becomes a
// line feed after the split, so a body can hold line breaks.

#include <cstdint>
#include <string>
#include <vector>

#include "base/langstrings/LanguageManager.h"
#include "platform/win/WinTypes.h"

namespace wk {
class Wnd;
}

namespace qc::ui {

// The window title of a flags word's kind: 0x100 "Warning" (20003), 0x500 "Confirmation" (20002),
// 0x200 "Error" (20004), any other "Information" (20001); empty when the language has no text.
std::string MessageTitleOfKind(DWORD flags);

// TaskMessageBox with the kind's title.
INT_PTR MessageBoxEx(const char* instruction, const char* content, base::MessageSettings* settings,
                     const std::vector<std::int32_t>* extraIds, DWORD flags, wk::Wnd* owner);
INT_PTR MessageBoxParts(const char* instruction, const char* content, DWORD flags,
                        wk::Wnd* owner = nullptr);
// The text split into body and heading, "<br/>" a line feed in both.
INT_PTR MessageBoxText(const std::string& text, DWORD flags, wk::Wnd* owner = nullptr);
// The format filled with the arguments, then MessageBoxText.
INT_PTR MessageBoxTextFormat(const char* format, DWORD flags, wk::Wnd* owner, ...);

INT_PTR MessageBoxId(UINT id, DWORD flags, wk::Wnd* parent = nullptr);
// The text is a printf format filled with the arguments.
INT_PTR MessageBoxIdFormat(UINT id, DWORD flags, wk::Wnd* parent, ...);
// The key's text as body and the text of the key + "Title" as heading, with the key's settings
// (check box, remembered answer) and extra buttons. Without a heading of its own and with split
// allowed, a two-line body is split (no "<br/>" replacement).
INT_PTR MessageBoxKey(const char* key, DWORD flags, wk::Wnd* parent = nullptr, bool split = true);
// As MessageBoxKey with the body filled as a printf format first (a translation whose conversions
// differ from the English text's shows the English text), split always allowed, and "<br/>" a
// line feed in the body part of a split.
INT_PTR MessageBoxKeyFormat(const char* key, DWORD flags, wk::Wnd* parent, ...);

// The split of the message text convention: body (before the first line feed) and heading (up to
// the next line feed); with replaceBreaks "<br/>" becomes a line feed in each part.
struct MessageTextParts {
    std::string body;
    std::string heading;
};
MessageTextParts SplitMessageText(const std::string& text, bool replaceBreaksInBody,
                                  bool replaceBreaksInHeading);

} // namespace qc::ui
