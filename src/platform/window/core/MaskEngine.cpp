/*
 * Turns characters, keys and clipboard text into edits of a text laid out by a mask and its
 * literal. An edit starts with ReadSel, which copies the host's text and selection into the
 * members; the editing steps change only these, and Commit shows the result and keeps the undo
 * text. Removing and inserting both come down to Lay, which writes the text anew from one position
 * on. Positions are byte offsets shared by text, mask and literal, so the three have to keep the
 * same length.
 */
#include "platform/window/core/MaskEngine.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/window/core/App.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Messages.h"

namespace wk {
namespace {

// Only ASCII counts: other bytes are parts of wider characters.
bool IsAscii(char c) {
    return static_cast<unsigned char>(c) < 128;
}
bool IsLetter(char c) {
    return IsAscii(c) && std::isalpha(static_cast<unsigned char>(c));
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsPrintable(char c) {
    return IsAscii(c) && std::isprint(static_cast<unsigned char>(c));
}
bool IsHex(char c) {
    return IsAscii(c) && std::isxdigit(static_cast<unsigned char>(c));
}

// The character a position stores ('>' and '<' change the case).
char Stored(char mask, char c) {
    if (mask == '>')
        return char(std::toupper(static_cast<unsigned char>(c)));
    if (mask == '<')
        return char(std::tolower(static_cast<unsigned char>(c)));
    return c;
}

} // namespace

void MaskEngine::Host::Beep() {
    // The qualifier picks the function of the namespace; without it the method would call itself.
    wk::Beep();
}

bool MaskEngine::IsMaskChar(char m) {
    // strchr also finds the terminating zero, so 0 has to be excluded first.
    return m != 0 && std::strchr("09#dsL?Aa&CHX><", m) != nullptr;
}

bool MaskEngine::Accepts(char m, char c) {
    switch (m) {
    case '0':
        return IsDigit(c);
    case '9':
        return IsDigit(c) || IsBlank(c);
    case '#':
        return IsDigit(c) || IsBlank(c) || c == '+' || c == '-';
    case 'd':
        return IsDigit(c) || IsBlank(c) || c == '+' || c == ',' || c == '-' || c == '.';
    case 's':
        return c == '+' || c == '-';
    case 'L':
    case '>':
    case '<':
        return IsLetter(c);
    case '?':
        return IsLetter(c) || IsBlank(c);
    case 'A':
        return IsLetter(c) || IsDigit(c);
    case 'a':
        return IsLetter(c) || IsDigit(c) || IsBlank(c);
    case '&':
    case 'C':
        return IsPrintable(c);
    case 'H':
        return IsHex(c);
    case 'X':
        return IsHex(c) || IsBlank(c);
    default:
        return false;
    }
}

bool MaskEngine::SetEditMask(const std::string& mask, const std::string& literal,
                             const std::string* defaultText) {
    // Refused before anything is assigned, so the former mask stays in force.
    if (mask.size() != literal.size())
        return false;
    m_strMask = mask;
    m_strLiteral = literal;
    if (defaultText && defaultText->size() == literal.size()) {
        m_strText = *defaultText;
    } else {
        m_strText = literal;
        if (defaultText)
            Lay(*defaultText, 0);
    }
    m_strDefault = m_strText;
    m_bUndoShown = false;
    m_pHost->ShowText(m_strText);
    m_strUndo = m_strText;
    return true;
}

bool MaskEngine::IsMaskingActive() const {
    return m_bMasking && !m_strMask.empty() && m_pHost->IsEditable();
}

bool MaskEngine::IsEditablePos(int p) const {
    // The literal alone decides: a place is editable where it holds the prompt character, so the
    // prompt has to match the literal in use. Positions outside the text give false, and callers
    // rely on that to stop at the end.
    return p >= 0 && p < int(m_strLiteral.size()) && m_strLiteral[size_t(p)] == m_cPrompt;
}

int MaskEngine::FirstEditable() const {
    for (int i = 0; i < int(m_strLiteral.size()); ++i)
        if (IsEditablePos(i))
            return i;
    return 0;
}

int MaskEngine::LastEditable() const {
    for (int i = int(m_strLiteral.size()) - 1; i >= 0; --i)
        if (IsEditablePos(i))
            return i;
    return -1;
}

int MaskEngine::Forward(int p) const {
    for (int i = std::max(p, 0); i < int(m_strLiteral.size()); ++i)
        if (IsEditablePos(i))
            return i;
    // Past the last place the answer is the position just behind it, which can lie before p: in
    // "(__)" both 3 and 4 give 3.
    return LastEditable() + 1;
}

int MaskEngine::Backward(int p) const {
    for (int i = std::min(p, int(m_strLiteral.size()) - 1); i >= 0; --i)
        if (IsEditablePos(i))
            return i;
    return FirstEditable();
}

void MaskEngine::FitText(std::string& text) const {
    if (text.size() > m_strLiteral.size())
        text.resize(m_strLiteral.size());
    else
        text += m_strLiteral.substr(text.size());
}

void MaskEngine::ReadSel(bool move) {
    m_pHost->GetSel(m_nStart, m_nEnd);
    m_strText = m_pHost->GetText();
    // The host's text can have another length than the literal, while the steps that follow index
    // text, mask and literal with the same position.
    FitText(m_strText);
    const int n = int(m_strText.size());
    m_nStart = std::clamp(m_nStart, 0, n);
    m_nEnd = std::clamp(m_nEnd, m_nStart, n);
    if (move) {
        m_nStart = Forward(m_nStart);
        m_nEnd = std::max(Forward(m_nEnd), m_nStart);
    }
}

// Writes the text anew from p: input characters fill the editable places in turn, fixed characters
// are put back between them and the literal supplies the rest. Input left over at the end is
// dropped. Laying "12" into "__:__" from 0 gives "12:__".
void MaskEngine::Lay(const std::string& input, int p) {
    const int n = int(m_strLiteral.size());
    p = std::clamp(p, 0, n);
    m_strText.resize(size_t(p));
    size_t i = 0;
    for (; p < n && i < input.size(); ++p) {
        const char lit = m_strLiteral[size_t(p)];
        if (!IsEditablePos(p)) {
            m_strText += lit;
            continue;
        }
        const char c = input[i];
        const char m = m_strMask[size_t(p)];
        // A prompt in the input keeps its place, so gaps move along with the entries. Stored runs
        // again on moved characters: with the mask "><", deleting the A of "Ab" makes the b a B.
        if (c == m_cPrompt || Accepts(m, c)) {
            m_strText += c == m_cPrompt ? c : Stored(m, c);
            ++i;
        } else {
            m_strText += lit; // the prompt; the character tries the next place
        }
    }
    m_strText += m_strLiteral.substr(size_t(p));
}

// Puts c ahead of the entries from p on, and Lay moves each to its next place. With "12:34", 9 at
// 0 gives "91:23"; the 4 finds no place.
void MaskEngine::InsertAt(char c, int p) {
    std::string input(1, c);
    for (int i = p; i < int(m_strText.size()); ++i)
        if (IsEditablePos(i))
            input += m_strText[size_t(i)];
    Lay(input, p);
}

void MaskEngine::DeleteSel() {
    if (m_nStart == m_nEnd)
        return;
    std::string input;
    for (int i = m_nEnd; i < int(m_strText.size()); ++i)
        if (IsEditablePos(i))
            input += m_strText[size_t(i)];
    // The entries behind the selection close the gap and prompts fill the end: removing 0 to 2 of
    // "12:34" gives "34:__".
    Lay(input, m_nStart);
    m_nEnd = m_nStart;
}

void MaskEngine::TypeChar(char c) {
    if (m_nStart >= int(m_strLiteral.size())) {
        Beep();
        return;
    }
    DeleteSel();
    m_nStart = Forward(m_nStart);
    if (!IsEditablePos(m_nStart)) {
        Beep();
        return;
    }
    if (m_bOverwrite)
        m_strText[size_t(m_nStart)] = Stored(m_strMask[size_t(m_nStart)], c);
    else
        InsertAt(c, m_nStart);
    // Skips fixed characters, so after the second digit of "__:__" the caret stands at 3, not 2.
    m_nStart = Forward(m_nStart + 1);
    m_nEnd = m_nStart;
}

void MaskEngine::Commit(bool newStep) {
    const std::string shown = m_pHost->GetText();
    FitText(m_strText);
    if (m_strText != shown) {
        // During a typed run the undo text stays the one from before its first character: typing 1
        // and 2 into "00:00" leaves "00:00" to go back to. A new step, or the first character
        // after one, saves the shown text.
        if (newStep || m_bLastNewStep != newStep)
            m_strUndo = shown;
        m_bUndoShown = false;
        m_bModified = true;
        m_pHost->ShowText(m_strText);
    }
    m_bLastNewStep = newStep;
    m_pHost->SetSel(m_nStart, m_nEnd);
}

bool MaskEngine::OnChar(unsigned c) {
    if (!IsMaskingActive())
        return false;
    if (c == 8 || c == ' ')
        return true; // the key-down handles them
    ReadSel(true);
    // Anything beyond ASCII becomes zero, which no mask character accepts, so it beeps below.
    const char ch = c < 128 ? char(c) : '\0';
    if (!IsEditablePos(m_nStart) || m_nStart >= int(m_strText.size())) {
        Beep();
        return true;
    }
    if (!Accepts(m_strMask[size_t(m_nStart)], ch)) {
        Beep();
        return true;
    }
    // A tab gets here through the masks that take blanks; being unprintable, it is left to the
    // platform.
    if (!IsPrintable(ch))
        return ch != 127 ? false : true;
    TypeChar(ch);
    Commit(false);
    return true;
}

bool MaskEngine::OnKeyDown(int vk, bool shift, bool ctrl) {
    if (!IsMaskingActive())
        return false;
    switch (vk) {
    case VK_BACK:
        ReadSel(false);
        if ((m_nStart == 0 && m_nEnd == 0) || m_nStart > int(m_strLiteral.size())) {
            Beep();
            return true;
        }
        if (m_nStart == m_nEnd) {
            // In insert mode m_nEnd stays behind, so DeleteSel removes from here to the old caret
            // and later entries move back. In overwrite mode nothing moves; the place gets its
            // default character, as "12:34" with default "00:00" and the caret at 3 becomes
            // "10:34".
            m_nStart = Backward(m_nStart - 1);
            if (m_bOverwrite) {
                const size_t p = size_t(m_nStart);
                m_strText[p] = p < m_strDefault.size() ? m_strDefault[p] : m_strLiteral[p];
                m_nEnd = m_nStart;
            }
        }
        DeleteSel();
        Commit(true);
        return true;
    case VK_DELETE:
        ReadSel(true);
        if (m_nStart == m_nEnd)
            m_nEnd = std::min(m_nStart + 1, int(m_strText.size()));
        else if (shift)
            Copy();
        DeleteSel();
        Commit(true);
        return true;
    case VK_INSERT:
        if (ctrl)
            Copy();
        else if (shift)
            Paste();
        else
            m_bOverwrite = !m_bOverwrite;
        return true;
    case VK_SPACE:
        ReadSel(true);
        if (!IsEditablePos(m_nStart)) {
            Beep();
            return true;
        }
        if (Accepts(m_strMask[size_t(m_nStart)], ' ')) {
            TypeChar(' ');
            Commit(true);
        }
        return true;
    default:
        return false;
    }
}

void MaskEngine::AfterCaretKey(int vk, bool shift) {
    if (!IsMaskingActive())
        return;
    int start = 0, end = 0;
    m_pHost->GetSel(start, end);
    if (vk == VK_HOME || vk == VK_LEFT || vk == VK_UP) {
        const int first = FirstEditable();
        if (start < first) {
            // With Shift the other end stays, so a selection is kept instead of collapsing to a
            // caret.
            start = first;
            if (!shift)
                end = first;
            m_pHost->SetSel(start, std::max(start, end));
        }
    } else if (vk == VK_END || vk == VK_RIGHT || vk == VK_DOWN) {
        const int after = LastEditable() + 1;
        if (end > after) {
            end = after;
            if (!shift)
                start = after;
            m_pHost->SetSel(std::min(start, end), end);
        }
    }
}

bool MaskEngine::PreTranslateKey(int vk, bool ctrl, bool keypadMinusDown, bool keypadPlusDown) {
    if (!IsMaskingActive())
        return false;
    if (keypadMinusDown || keypadPlusDown) {
        // Consumed even when the place refuses the sign, so the key does not arrive a second time
        // as a character.
        OnChar(keypadMinusDown ? '-' : '+');
        return true;
    }
    if (!ctrl)
        return false;
    switch (vk) {
    case 'C':
    case 'c':
        Copy();
        return true;
    case 'V':
    case 'v':
        Paste();
        return true;
    case 'X':
    case 'x':
        Cut();
        return true;
    case 'Z':
    case 'z':
        Undo();
        return true;
    default:
        return false;
    }
}

std::string MaskEngine::CopyText() {
    ReadSel(m_bCopyEntered);
    if (!m_bCopyEntered) {
        const int end =
            m_nEnd < 0 || m_nEnd > int(m_strText.size()) ? int(m_strText.size()) : m_nEnd;
        return m_strText.substr(size_t(m_nStart), size_t(end - m_nStart));
    }
    // The fixed characters are left out, but prompts in empty places are not: "12:__" gives
    // "12__".
    std::string out;
    for (int i = m_nStart; i < m_nEnd; ++i)
        if (IsEditablePos(i))
            out += m_strText[size_t(i)];
    return out;
}

void MaskEngine::Copy() {
    Clipboard::SetText(CopyText());
}

void MaskEngine::Cut() {
    // The copy has to come first, as Clear empties the selection it reads.
    Copy();
    Clear();
}

void MaskEngine::Clear() {
    ReadSel(true);
    DeleteSel();
    Commit(true);
}

void MaskEngine::Paste() {
    std::string text;
    if (!Clipboard::GetText(text))
        return;
    PasteText(text);
}

void MaskEngine::PasteText(const std::string& text) {
    ReadSel(true);
    DeleteSel();
    int p = m_nStart;
    for (const char c : text) {
        // Forward gives the position behind the last place once all are filled, which ends the
        // loop however long the text is.
        if (!IsEditablePos(p))
            break; // nothing more fits
        // A character that does not fit is skipped and the place kept for the next: "1a:2" enters
        // 1 and 2. Later entries are moved on in overwrite mode too.
        if (c == m_cPrompt || (IsPrintable(c) && Accepts(m_strMask[size_t(p)], c))) {
            InsertAt(c, p);
            p = Forward(p + 1);
        }
    }
    m_nStart = m_nEnd = Forward(p);
    Commit(true);
}

void MaskEngine::Undo() {
    int start = 0, end = 0;
    m_pHost->GetSel(start, end);
    if (!m_bUndoShown) {
        // The text shown now is kept, so that a second call can bring it back.
        m_strRedo = m_pHost->GetText();
        m_pHost->ShowText(m_strUndo);
    } else {
        m_pHost->ShowText(m_strRedo);
    }
    m_bUndoShown = !m_bUndoShown;
    m_bModified = true;
    m_pHost->SetSel(start, start);
}

void MaskEngine::OnSetFocus() {
    if (!IsMaskingActive())
        return;
    int start = 0, end = 0;
    m_pHost->GetSel(start, end);
    start = Forward(start);
    m_pHost->SetSel(start, start);
}

void MaskEngine::SelectAll() {
    const int n = int(m_pHost->GetText().size());
    // Leading fixed characters stay out of the selection, trailing ones are in it: "(__)" gives 1
    // to 4.
    m_pHost->SetSel(IsMaskingActive() ? FirstEditable() : 0, n);
}

} // namespace wk
