// Keyboard and mouse editing: the key handler with its shortcuts, character entry through the
// keyboard layout with AltGr and dead-key accents, mouse selection, word selection, paste,
// undo and redo; and the toggles and paragraph commands the shortcuts call.

#include <algorithm>
#include <chrono>
#include <mutex>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "model/entities/SystemClipboard.h"
#include "objects/richtext/EditContainer.h"
#include "objects/richtext/KeyboardLayout.h"
#include "platform/win/Log.h"

namespace richtext {
namespace {

// Turns key presses, mouse drags and clipboard text into changes of text, caret and selection.
// OnKeyDown tries the caret keys, then the Ctrl shortcuts, and hands the rest to EnterCharacter;
// the mouse handlers share m_selAnchor, which is -1 when no drag is under way. The selection is a
// flag on each record of m_chars, so that array must stay as long as the text, and the handlers
// refuse input when it is not. The object lock must be recursive, because PasteFromClipboard holds
// it while InsertPlainText takes it again.
constexpr char16_t kParagraphBreak = 13;

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

const LayoutRequest kFullLayout{1, 0, 0, 0, 0, 0, nullptr, nullptr};
const LayoutRequest kCaretLayout{1, 2, 0, 0, 0, 0, nullptr, nullptr};
const LayoutRequest kQuickLayout{0, 0, 1, 0, 0, 0, nullptr, nullptr};

// Characters not listed come back unchanged. That includes the caron 0x2C7, which EnterCharacter
// relies on to recognise it for Czech layouts.
char16_t CombiningAccent(char16_t c) {
    switch (c) {
    case 0x5E:
        return 0x302;
    case 0x60:
        return 0x300;
    case 0x7E:
        return 0x303;
    case 0xA8:
        return 0x308;
    case 0xB4:
        return 0x301;
    case 0xB8:
        return 0x327;
    case 0xAF:
        return 0x304;
    case 0x2D8:
        return 0x306;
    case 0x2D9:
        return 0x307;
    case 0x2DA:
        return 0x30A;
    case 0x2DD:
        return 0x30B;
    case 0x2DB:
        return 0x328;
    default:
        return c;
    }
}

// The Czech layout composes only the caron.
char16_t CzechCaron(char16_t c) {
    static constexpr std::pair<char16_t, char16_t> table[] = {
        {u'C', 0x10C}, {u'D', 0x10E}, {u'E', 0x11A}, {u'N', 0x147}, {u'R', 0x158}, {u'S', 0x160},
        {u'T', 0x164}, {u'Z', 0x17D}, {u'c', 0x10D}, {u'd', 0x10F}, {u'e', 0x11B}, {u'n', 0x148},
        {u'r', 0x159}, {u's', 0x161}, {u't', 0x165}, {u'z', 0x17E}};
    for (const auto& [from, to] : table)
        if (from == c)
            return to;
    return c;
}

// The letter and accent composed to normal form C: the first unit of the result, or 0 when
// normalisation fails.
char16_t Compose(char16_t letter, char16_t accent) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !nfc)
        return 0;
    const char16_t in[2] = {letter, accent};
    icu::UnicodeString out = nfc->normalize(icu::UnicodeString(in, 2), status);
    if (U_FAILURE(status) || out.length() == 0)
        return 0;
    // The letter e with 0x301 composes to the single unit 0xE9. A letter without a composed form
    // stays two units, so the accent is dropped and the plain letter returned.
    return out.charAt(0);
}

std::int64_t NowSeconds() {
    const auto& clock = GetRichTextServices().Clock;
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// --- editing state ---

bool CEditContainer::BeginTextEditing() {
    std::lock_guard lock(GetObjectLock());
    // A second call while editing changes nothing and still succeeds; the first also forgets an
    // accent left waiting from before.
    if (!m_editing) {
        m_editing = 1;
        RecalcLayout(kFullLayout);
        m_pendingAccent = 0;
    }
    return true;
}

POINT CEditContainer::ToLocalPoint(POINT point) const {
    const RECT r = GetRect();
    return POINT{point.x - r.left, point.y - r.top};
}

void CEditContainer::ClearSelection() {
    for (auto& record : m_chars)
        record.selected = 0;
}

void CEditContainer::SelectAll() {
    for (auto& record : m_chars)
        record.selected = 1;
}

// --- keys ---

int CEditContainer::OnKeyDown(unsigned virtualKey, unsigned repeatCount, unsigned keyFlags) {
    (void)repeatCount;
    std::lock_guard lock(GetObjectLock());
    // The result is 1 for a handled key, 3 for Escape when EndTextEditing fails, 5 for undo and
    // redo, and 0 otherwise, Ctrl+Insert included.
    if (!m_editing || m_chars.size() != size_t(GetLength()))
        return 0;
    const bool ctrl = KeyHeld(kVkControl);
    const bool alt = KeyHeld(kVkMenu);
    const bool shift = KeyHeld(kVkShift);
    // AltGr arrives as Ctrl with Alt. It must be tested before the shortcuts, or AltGr+E would set
    // the alignment instead of typing its character.
    if (ctrl && alt)
        return EnterCharacter(virtualKey, keyFlags);
    const int length = GetLength();
    switch (virtualKey) {
    case kVkBack: {
        const bool selection = HasSelection();
        const int caret = m_caretIndex;
        // caret and length were read before the deletion, because the moves below measure what
        // went: length 10 and caret 5 with a surrogate pair removed give length 8 and caret 3.
        const int deleted = DeleteChar(caret - 1, true);
        RecalcLayout(kQuickLayout);
        // One character back: before the deleted selection, or by the units removed before
        // the caret (two for a surrogate pair).
        if (deleted == 0 && selection)
            MoveCaret(-1, -1, false);
        else if (deleted == 0)
            MoveCaret(0, caret - (length - GetLength()), false);
        RecalcLayout(kCaretLayout);
        return 1;
    }
    case kVkReturn:
        SaveUndoState();
        InsertCharWithCurrentStyle(kParagraphBreak, m_caretIndex, -1, false);
        ++m_caretIndex; // the selection stays
        ClampCaret();
        RecalcLayout(kFullLayout);
        return 1;
    case kVkEscape:
        return EndTextEditing() ? 1 : 3;
    case kVkEnd:
        if (ctrl) {
            m_caretAtLineEnd = 0;
            MoveCaret(0, length, true);
        } else {
            MoveCaret(0, LineEndIndex(-1), true);
            // In overwrite mode typing replaces the character at the caret, so where LineModeAt
            // gives 1 the caret steps back onto the line's last character, unless it stands at the
            // text's end or just after a paragraph break.
            if (LineModeAt(-1) == 1 && m_overwrite && m_caretIndex < GetLength() &&
                m_caretIndex > 0 && m_text.sourceText[size_t(m_caretIndex) - 1] != kParagraphBreak)
                MoveCaret(-1, -1, true);
        }
        RecalcLayout(kCaretLayout);
        return 1;
    case kVkHome:
        if (ctrl)
            MoveCaret(0, 0, true);
        else if (m_caretAtLineEnd == 0)
            MoveCaret(0, LineStartIndex(-1), true);
        RecalcLayout(kCaretLayout);
        return 1;
    case kVkLeft:
    case kVkRight: {
        const int at = std::min(m_caretIndex, length - 1);
        const bool rtl = length == 0 || m_caretIndex >= length ? m_curParagraph.rightToLeft != 0
                                                               : ParagraphAt(at).rightToLeft != 0;
        // Movement follows the text, not the screen: Right goes forwards in left-to-right text and
        // backwards in right-to-left, Left the reverse. At the end of the text there is no
        // character to ask, so the current paragraph decides.
        const bool forwards = (virtualKey == kVkRight) != rtl;
        if (forwards)
            MoveForwards(ctrl);
        else
            MoveBackwards(ctrl);
        RecalcLayout(kCaretLayout);
        return 1;
    }
    case kVkUp:
    case kVkDown:
        MoveCaret(0, MoveCaretVertically(m_caretIndex, virtualKey == kVkUp ? -1 : 1), true);
        RecalcLayout(kCaretLayout);
        return 1;
    case kVkInsert:
        if (ctrl) {
            CopySelectionToClipboard();
            return 0;
        }
        if (shift) {
            PasteFromClipboard();
            RecalcLayout(kFullLayout);
            return 1;
        }
        m_overwrite = !m_overwrite;
        RecalcLayout(kCaretLayout);
        return 1;
    case kVkDelete:
        DeleteChar(m_caretIndex, false);
        MoveCaret(0, -1, false);
        RecalcLayout(kFullLayout);
        return 1;
    default:
        break;
    }
    // Letter keys have the codes of their capitals, so plain typing must leave here, or typing an
    // a would match the 'A' shortcut below.
    if (!ctrl)
        return EnterCharacter(virtualKey, keyFlags);
    switch (virtualKey) {
    case kVkOem4:
        DecreaseFontSize();
        RecalcLayout(kCaretLayout);
        return 1;
    case kVkOem6:
        IncreaseFontSize();
        RecalcLayout(kCaretLayout);
        return 1;
    case 'A':
        SelectAll();
        RecalcLayout(kCaretLayout);
        return 1;
    case 'B':
        SetBold(-2, -1, false);
        break;
    case 'C':
        CopySelectionToClipboard();
        return 1;
    case 'E':
        SetAlignmentCommand(3);
        break;
    case 'I':
        SetItalic(-2, -1, false);
        break;
    case 'J':
        SetAlignmentCommand(4);
        break;
    case 'L':
        SetAlignmentCommand(1);
        break;
    case 'R':
        SetAlignmentCommand(2);
        break;
    case 'U':
        SetUnderline(-2, -1, false);
        break;
    case 'V':
        PasteFromClipboard();
        break;
    case 'X':
        // The copy must come first, since the deletion takes the selected text away.
        CopySelectionToClipboard();
        DeleteSelection(true);
        break;
    case 'Y':
        Redo();
        RecalcLayout(kFullLayout);
        return 5;
    case 'Z':
        Undo();
        RecalcLayout(kFullLayout);
        return 5;
    default:
        return EnterCharacter(virtualKey, keyFlags);
    }
    RecalcLayout(kFullLayout);
    return 1;
}

void CEditContainer::SetAlignmentCommand(int alignment) {
    // The changed flag is not used, since OnKeyDown runs the full layout after this command either
    // way.
    bool changed = false;
    SetParagraphProperties(alignment, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                           0xFFFF, changed, false);
}

void CEditContainer::MoveBackwards(bool word) {
    const int caret = m_caretIndex;
    if (word) {
        if (caret == 1) {
            MoveCaret(-1, -1, true);
            return;
        }
        const int target = PrevWordStart(caret - 1);
        if (target != -1)
            MoveCaret(-1, target, true);
        return;
    }
    // Units displayed as kReplacementChar belong to the character before them, so the caret jumps
    // over them all. With such units at 4 and 5, a caret at 6 stops at 3, or at 2 when
    // kClusterStart stands there.
    if (caret > 0 && DisplayCharAt(caret - 1) == kReplacementChar) {
        int p = caret - 2;
        while (p > 0 && DisplayCharAt(p) == kReplacementChar)
            --p;
        if (p > 0 && DisplayCharAt(p) != kReplacementChar &&
            m_text.SafeCharAt(size_t(p) - 1) == kClusterStart)
            --p;
        MoveCaret(-1, std::max(0, p), true);
        return;
    }
    MoveCaret(-1, -1, true);
}

void CEditContainer::MoveForwards(bool word) {
    const int caret = m_caretIndex;
    const int length = GetLength();
    if (word) {
        if (caret < length) {
            const int target = NextWordStart(caret);
            if (target != -1)
                MoveCaret(1, target, true);
        } else {
            MoveCaret(1, -1, true);
        }
        return;
    }
    // The counterpart of MoveBackwards: a caret at 2 with replacement units at 3 and 4 goes to 5,
    // or one further if kClusterStart stands at 6 and 5 holds no paragraph break.
    if (caret < length - 1 && DisplayCharAt(caret + 1) == kReplacementChar) {
        int p = caret + 2;
        while (p < length - 1 && DisplayCharAt(p) == kReplacementChar)
            ++p;
        if (p < length - 1 && DisplayCharAt(p) != kReplacementChar &&
            m_text.sourceText[size_t(p)] != kParagraphBreak &&
            m_text.SafeCharAt(size_t(p) + 1) == kClusterStart)
            ++p;
        MoveCaret(1, p, true);
        return;
    }
    MoveCaret(1, -1, true);
}

int CEditContainer::EditRoom() const {
    // Selected characters count as free space because inserting replaces them: 30 places left and
    // 10 characters selected give room for 40.
    int selected = 0;
    for (const typeCharProperties& r : m_chars)
        selected += r.selected ? 1 : 0;
    return std::max(0, kMaxEditedCharacters - (GetLength() - selected));
}

int CEditContainer::EnterCharacter(unsigned virtualKey, unsigned keyFlags) {
    if (virtualKey == 0)
        return 0;
    IKeyboardLayout* keyboard =
        GetRichTextServices().Keyboard ? GetRichTextServices().Keyboard() : nullptr;
    if (!keyboard)
        return 0;
    std::uint8_t states[256]{};
    keyboard->GetKeyboardState(states);
    char16_t buffer[3]{};
    const int count = keyboard->ToUnicode(virtualKey, keyFlags, states, buffer, 3);
    if (count == 0)
        return 0;
    const bool pair = count == 2 && IsHigh(buffer[0]);
    // A negative count means a dead key: nothing is typed yet, and the accent waits for the next
    // character. Several units that are not a surrogate pair are treated the same way, by their
    // first unit.
    if (count < 0 || (count > 1 && !pair)) {
        m_pendingAccent = CombiningAccent(buffer[0]);
        m_pendingAccentTime = NowSeconds();
        return 0;
    }
    char16_t ch = buffer[0];
    // The accent is used up by the next character, whether it is still in time or has expired. A
    // surrogate pair skips this step and leaves the accent waiting.
    if (m_pendingAccent != 0 && !pair) {
        if (NowSeconds() - m_pendingAccentTime < kAccentLifetimeSeconds) {
            const std::uint16_t language = keyboard->Language();
            if (language != 0x0405 && language != 0x0005) {
                ch = Compose(ch, m_pendingAccent);
            } else if (m_pendingAccent == 0x02C7) {
                ch = CzechCaron(ch);
            }
        }
        m_pendingAccent = 0;
        if (ch == 0)
            return 0;
    }
    // Control characters other than tab stop here, such as the codes a Ctrl combination without a
    // shortcut may produce.
    if (ch < 0x20 && ch != 9)
        return 0;
    // Overwriting skips the room test because EditRoom counts just selected characters, and the
    // one to be replaced is not selected until the next step.
    const bool overwrites = m_overwrite && m_caretIndex < GetLength();
    if (!overwrites && EditRoom() < (pair ? 2 : 1))
        return 0;
    // Overwriting selects the character at the caret, with the second half of a pair, and lets
    // DeleteSelection remove it. A paragraph break is not replaced, so typing at a paragraph's end
    // adds to it.
    if (m_overwrite && GetLength() > 0 && m_caretIndex < GetLength() &&
        DisplayCharAt(m_caretIndex) != kParagraphBreak) {
        m_chars[size_t(m_caretIndex)].selected = 1;
        if (SplitsPair(m_caretIndex + 1))
            m_chars[size_t(m_caretIndex) + 1].selected = 1;
    }
    DeleteSelection(true);
    InsertCharWithCurrentStyle(ch, m_caretIndex, -1, pair);
    if (pair) {
        // The caret has not moved yet, so the low half goes in at caret + 1, and the caret then
        // passes both units together.
        InsertCharWithCurrentStyle(buffer[1], m_caretIndex + 1, -1, false);
        MoveCaret(0, m_caretIndex + 2, false);
    } else {
        MoveCaret(1, -1, false);
    }
    RecalcLayout(kFullLayout);
    return 1;
}

// --- mouse ---

bool CEditContainer::OnLButtonDown(unsigned flags, POINT point) {
    (void)flags;
    std::lock_guard lock(GetObjectLock());
    if (!m_editing || HitTestOverflowBars(point, false) < 1 ||
        m_chars.size() != size_t(GetLength()))
        return false;
    ClearSelection();
    const POINT local = ToLocalPoint(point);
    m_selAnchor = CharIndexAtPoint(local.x, local.y, -1, true);
    if (m_scrollBehindCursor) {
        m_rememberedScrollValid = true;
        m_rememberedScrollX = m_scrollX;
        m_rememberedScrollY = m_scrollY;
        m_scrollPending = 1;
    }
    MoveCaret(0, m_selAnchor, KeyHeld(kVkShift));
    RecalcLayout(kCaretLayout);
    return true;
}

bool CEditContainer::OnMouseMove(unsigned flags, POINT point) {
    (void)flags;
    std::lock_guard lock(GetObjectLock());
    if (m_selAnchor == -1 || !KeyHeld(kVkLButton) || m_chars.size() != size_t(GetLength()))
        return false;
    const POINT local = ToLocalPoint(point);
    int c = CharIndexAtPoint(local.x, local.y, 0, true);
    m_scrollPending = 1;
    const int length = GetLength();
    if (c > 0 && c < length && m_chars[size_t(c) - 1].y >= local.y) {
        if (m_caretAtLineEnd == 2)
            m_caretAtLineEnd = 0;
        if (m_text.sourceText[size_t(c) - 1] == kParagraphBreak)
            --c;
    }
    // Back on the anchor, the selection is dropped at the very start or end of the text; elsewhere
    // it stays as it was and no layout runs.
    if (c == m_selAnchor) {
        if (c == 0 && HasSelection()) {
            ClearSelection();
            MoveCaret(0, 0, false);
        } else if (c == length && HasSelection()) {
            ClearSelection();
            MoveCaret(0, length, false);
        } else {
            return false;
        }
    } else {
        ClearSelection();
        // The line-end state is put back after ClampCaret, so clamping cannot change it.
        const std::int32_t affinity = m_caretAtLineEnd;
        m_caretIndex = c;
        ClampCaret();
        m_caretAtLineEnd = affinity;
        // The range excludes its upper end: anchor 3 and c 7 select 3 to 6, and dragging back to c
        // 1 selects 1 and 2.
        for (int i = std::min(m_selAnchor, c); i < std::max(m_selAnchor, c) && i < length; ++i)
            m_chars[size_t(i)].selected = 1;
    }
    RecalcLayout(kCaretLayout);
    return true;
}

bool CEditContainer::OnLButtonUp() {
    m_selAnchor = -1;
    return true;
}

bool CEditContainer::SelectWordAt(POINT point, bool relayout) {
    std::lock_guard lock(GetObjectLock());
    if (GetLength() == 0 || m_chars.size() != size_t(GetLength()))
        return false;
    ClearSelection();
    const POINT local = ToLocalPoint(point);
    const int c = CharIndexAtPoint(local.x, local.y, -1, true);
    if (c == -1)
        return false;
    const int s = FindWordStart(c);
    int e = FindWordEnd(c);
    if (e == -1)
        e = GetLength();
    MoveCaret(0, e, true);
    // The character at s is left out: s 3 and e 8 select 4 to 7, and s at -1 starts the selection
    // at 0.
    for (int i = s + 1; i < e; ++i)
        if (i >= 0)
            m_chars[size_t(i)].selected = 1;
    if (relayout)
        RecalcLayout(kCaretLayout);
    return true;
}

// --- paste ---

void CEditContainer::PasteFromClipboard() {
    std::lock_guard lock(GetObjectLock());
    IClipboard* clipboard =
        GetRichTextServices().Clipboard ? GetRichTextServices().Clipboard() : GetSystemClipboard();
    if (!clipboard || !clipboard->Open(static_cast<IHostWindow*>(m_pOwnerWnd)))
        return;
    const unsigned format = GetClipboardFormat();
    if (format != 0 && clipboard->IsFormatAvailable(format)) {
        std::u16string form;
        clipboard->GetText(format, form);
        clipboard->Close();
        // The form holds at least its text: one that could pass the edit limit is not pasted.
        if (form.size() > std::size_t(EditRoom()))
            return;
        DeleteSelection(true);
        m_pasteAnchor = m_caretIndex;
        const int before = GetLength();
        LoadFromString(form, false, false);
        // The caret is worked out from the growth in length: anchor 5 and a text grown from 20 to
        // 32 put it at 17.
        m_caretIndex = m_pasteAnchor;
        MoveCaret(0, m_pasteAnchor + (GetLength() - before), true);
        ClampCaret();
        RemoveUnusedStyles();
        UpdateCurrentStyleFromCaret();
        RecalcLayout(kFullLayout);
        return;
    }
    std::u16string text;
    if (clipboard->IsFormatAvailable(IClipboard::kUnicodeText))
        clipboard->GetText(IClipboard::kUnicodeText, text);
    clipboard->Close();
    PastePlainText(text);
}

void CEditContainer::InsertPlainText(std::u16string_view source, bool deleteSelection) {
    std::lock_guard lock(GetObjectLock());
    std::u16string text;
    text.reserve(source.size());
    for (char16_t c : source) {
        if (text.size() >= kMaxPastedChars)
            break;
        if (c == 9)
            text.append(4, u' ');
        else if (c != 10)
            text.push_back(c);
    }
    if (text.size() > kMaxPastedChars || source.size() > kMaxPastedChars) {
        if (text.size() > kMaxPastedChars)
            text.resize(kMaxPastedChars);
        QC_LOG_WARNING("pasted text cut to %zu characters", kMaxPastedChars);
    }
    if (!text.empty() && IsHigh(text.back()))
        text.pop_back();
    text = SanitizeText(text);
    // Returning before DeleteSelection keeps the selection when there is nothing to insert.
    if (text.empty())
        return;
    // PastePlainText passes false for its separate runs, having called SaveUndoState itself before
    // the first.
    if (deleteSelection)
        DeleteSelection(true);
    else
        DeleteSelection(false);
    ClampCaret();
    m_pasteAnchor = m_caretIndex;
    const int before = GetLength();
    // All characters at once in the current style, shaped once.
    const size_t at = size_t(m_caretIndex);
    m_text.sourceText.insert(at, text);
    for (char16_t c : text)
        m_text.AddScriptOf(c);
    // Text and records grow at the same index by the same count, which keeps one record per unit.
    // Rebuild follows both, and the new length is read after it.
    m_chars.insert(m_chars.begin() + std::ptrdiff_t(at), text.size(), CurrentStyleRecord(-1));
    m_text.Rebuild();
    m_caretIndex = m_pasteAnchor + (GetLength() - before);
    ClampCaret();
    UpdateCurrentStyleFromCaret();
}

// --- undo ---

void CEditContainer::SwapWithUndoEntry(int position) {
    // One list serves both directions, as the current text takes the place of the entry removed.
    // With B at 0, A at 1 and C current, Undo shows B and stores C at 0, and a second Undo shows A
    // and stores B at 1; two Redos then bring back B and C. An empty entry is not loaded, so the
    // text stays as it is. The caller must pass a valid index.
    auto entry = std::next(m_undo.begin(), position);
    std::u16string taken = std::move(*entry);
    *entry = SaveToString(0, GetLength(), false);
    if (!taken.empty()) {
        LoadFromString(taken, false, true);
        UpdateCurrentStyleFromCaret();
    }
}

void CEditContainer::Undo() {
    std::lock_guard lock(GetObjectLock());
    if (m_undo.empty() || m_undoPos < 0 || size_t(m_undoPos) >= m_undo.size())
        return;
    // m_undoPos counts the steps undone and equals the list's size when none is left. Undo uses
    // the position before raising it, Redo after lowering it, so both reach the same entry.
    const int position = m_undoPos;
    m_undoPos = std::min<int>(m_undoPos + 1, int(m_undo.size()));
    SwapWithUndoEntry(position);
}

void CEditContainer::Redo() {
    std::lock_guard lock(GetObjectLock());
    if (m_undo.empty() || m_undoPos < 1)
        return;
    m_undoPos -= 1;
    SwapWithUndoEntry(m_undoPos);
}

bool CEditContainer::CanRedo() const {
    return !m_undo.empty() && m_undoPos >= 1;
}

void CEditContainer::ClearUndo() {
    m_undo.clear();
    // The position must be reset with the list, or a later Redo could index past its entries.
    m_undoPos = 0;
}

} // namespace richtext
