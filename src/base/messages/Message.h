#pragma once
// A message put to the user: its text (a language key or a string id), a flags word choosing the
// icon, title and buttons, an options byte and optional extra buttons. Showing it goes through the
// task-message presenter that the user-interface layer installs (one answer point for every
// dialog); without one, nothing is shown and the answer is 2 (cancelled).

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/langstrings/LanguageManager.h"
#include "platform/win/WinTypes.h"

namespace wk {
class Wnd;
}

namespace msg {

// Flags word.
constexpr DWORD kOk = 0x0001;       // result 1
constexpr DWORD kYes = 0x0002;      // result 6
constexpr DWORD kNo = 0x0004;       // result 7
constexpr DWORD kCancel = 0x0008;   // result 2
constexpr DWORD kRetry = 0x0010;    // result 4
constexpr DWORD kClose = 0x0020;    // result 8
constexpr DWORD kAppend = 0x0040;   // extra button 20116 "Append"
constexpr DWORD kYesToAll = 0x0080; // extra button 20112 "Yes to All"
constexpr DWORD kSkipAll = 0x1000;  // extra button 20114 "Skip All"
constexpr DWORD kPopup = 0x2000;    // a timed popup instead of a dialog
constexpr DWORD kKindMask = 0xFF00;

// Answers of a shown message.
constexpr INT_PTR kAnswerOk = 1;
constexpr INT_PTR kAnswerCancel = 2;
constexpr INT_PTR kAnswerYes = 6;
constexpr INT_PTR kAnswerNo = 7;

// Options byte.
constexpr BYTE kOptionsValid = 1; // the message's own options hold; else its class default
constexpr BYTE kOptionSplit = 2;  // split a two-line text into content and headline
constexpr BYTE kOptionHide = 4;   // a message the user turned off is not shown

// Kind of a flags word (flags & 0xFF00): icon and the string id of the window title.
enum class MessageIcon { None, Warning, Error, Information, Shield };
struct MessageKind {
    MessageIcon icon;
    std::uint32_t captionId;
};
MessageKind GetMessageKind(DWORD flags);

// The key suffix of a message's headline.
extern const char* const MessageTitleSuffix;

// An option switch: low 32 bits the value (1 on), byte 4 the switch number (1 split, 2 turn-off).
constexpr std::uint64_t MessageSwitch(int number, bool on) {
    return (std::uint64_t(number) << 32) | (on ? 1u : 0u);
}
// The options byte from two switches: split on unless switched off, turn-off off unless switched
// on; the first argument is searched first; bit 0 always set.
BYTE MakeMessageOptions(std::uint64_t first, std::uint64_t second);
// The class defaults built before start-up: 3 (split) and 7 (split, turn-off).
extern const BYTE DefaultOptionsSplit;
extern const BYTE DefaultOptionsSplitHide;

// Sets bit 1 and clears bits 0 and 2: the class default decides.
BYTE DefaultMessageOptions(BYTE options);
// True when the answer is 0 (not shown) or equals the id.
bool IsAnswerOrNone(INT_PTR answer, INT_PTR id);

// The dialog builder: headline, content, flags, calling window, default button (0: none), the
// caller's extra buttons and the message's settings row (may be null). Returns the pressed id, 2
// for cancel, 0 for a popup.
using TaskMessagePresenter = std::function<INT_PTR(
    const std::string& headline, const std::string& content, DWORD flags, wk::Wnd* window,
    int defaultButton, const std::vector<std::int32_t>& buttons, qc::base::MessageSettings* row)>;
void SetTaskMessagePresenter(TaskMessagePresenter presenter);
INT_PTR PresentTaskMessage(const std::string& headline, const std::string& content, DWORD flags,
                           wk::Wnd* window, int defaultButton,
                           const std::vector<std::int32_t>& buttons,
                           qc::base::MessageSettings* row);

// After a dialog of a row was answered (not cancelled): sets the show flag from the check box, the
// answer and the yes flag, and when any of them changed writes all three (show, answer, yes) under
// the application key of the current user. Returns whether something changed.
bool ApplyTaskAnswer(qc::base::MessageSettings& row, INT_PTR result, bool hideChecked);

class CMessage {
public:
    CMessage(std::uint32_t id, DWORD flags, BYTE options);
    CMessage(const char* key, DWORD flags, BYTE options);
    virtual ~CMessage() = default;

    // The options in use: the message's own when bit 0 is set, else the class default.
    virtual BYTE GetOptions() const;

    bool IsEnabled() const;
    struct Texts {
        qc::base::MessageSettings* row = nullptr;
        std::string headline;
        std::string content;
    };
    Texts LoadTexts() const;
    // The printf format of the content: the content, or where it is a translation whose
    // conversions differ from the English content's, the English content (see
    // CheckedTranslatedFormat).
    std::string ContentFormat(const Texts& texts) const;

    void Show(INT_PTR& answer, wk::Wnd* window) const;
    void ShowFormat(INT_PTR& answer, wk::Wnd* window, ...) const;
    void ShowFormattedV(INT_PTR& answer, wk::Wnd* window, va_list args) const;

    std::string m_strKey;
    std::uint32_t m_nId = 0;
    DWORD m_dwFlags = 0;
    BYTE m_nOptions = 0;
    std::vector<std::int32_t> m_arrButtons;

protected:
    virtual BYTE ClassDefaultOptions() const { return DefaultOptionsSplit; }

private:
    // Splits a two-line content into content and headline when the options ask for it and there
    // is no headline of its own.
    Texts SplitTexts(Texts texts) const;
};

template <DWORD Flags, int SplitOnly> class CMessageT : public CMessage {
public:
    explicit CMessageT(std::uint32_t id, BYTE options = 0) : CMessage(id, Flags, options) {}
    explicit CMessageT(const char* key, BYTE options = 0) : CMessage(key, Flags, options) {}

protected:
    BYTE ClassDefaultOptions() const override {
        return SplitOnly ? DefaultOptionsSplit : DefaultOptionsSplitHide;
    }
};

void ShowMessage(INT_PTR& answer, const CMessage& message, wk::Wnd* window);
void ShowMessageSimple(INT_PTR& answer, const CMessage& message);
void ShowMessageFormat(INT_PTR& answer, const CMessage& message, wk::Wnd* window, ...);

} // namespace msg
