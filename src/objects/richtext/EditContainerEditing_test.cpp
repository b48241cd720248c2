// Keyboard and mouse editing on a laid-out engine with a scripted keyboard, a fake clock and a
// recording clipboard: the shortcut table, character entry with AltGr and dead keys, overwrite,
// mouse selection, paste, undo and redo; and the toggles and paragraph commands behind the
// shortcuts.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "model/entities/SystemClipboardTestDoubles.h"
#include "objects/richtext/EditContainer.h"
#include "objects/richtext/RichTextTestSupport.h"

namespace richtext {
namespace {

using test::FakeKeyboard;
using test::KeyboardScope;
using test::Mono40;
using test::SetUpText;

// Drives a real CEditContainer through its key and mouse handlers and checks the resulting text,
// caret, selection flags and style tables. The Editing fixture replaces the shared services with
// its own keyboard, clock and clipboard, then lays out a text, starts editing and places the
// caret. Press holds the modifiers for one OnKeyDown call, while Select writes selection flags
// straight into the characters. Several fixtures may live in one test: the newest one's services
// are in force, and destruction in reverse order puts the earlier ones back.
typeParagraph Para(int alignment = 1) {
    typeParagraph p;
    p.alignment = std::uint8_t(alignment);
    return p;
}

// The service lambdas capture this, so an instance must stay where it was built and must not be
// copied or moved. The engine is the last member and is therefore destroyed before the keyboard,
// clock and clipboard that those lambdas read.
struct Editing {
    FakeKeyboard keyboard;
    std::int64_t clock = 1000;
    // Shared, and looked up anew at every request, so a fixture can take over another one's
    // clipboard after construction, as the Paste test does.
    std::shared_ptr<CRecordingClipboard> clipboard = std::make_shared<CRecordingClipboard>();
    RichTextServices saved = GetRichTextServices();
    CEditContainer engine;

    // A caret of -1 stands for the end of the text; any other value is used as the index itself.
    explicit Editing(std::u16string_view text, int caret = -1) {
        RichTextServices s = saved;
        s.Keyboard = [this] { return static_cast<IKeyboardLayout*>(&keyboard); };
        s.Clock = [this] { return clock; };
        s.Clipboard = [this] { return static_cast<IClipboard*>(clipboard.get()); };
        s.ClipboardFormat = [this] { return clipboard->RegisterFormat(kEditContainerType); };
        SetRichTextServices(s);
        engine.RegisterTextClipboardFormat();
        SetUpText(engine, text, Mono40(), Para(), 400, 400);
        engine.SetRect(0, 0, 400, 400);
        engine.BeginTextEditing();
        engine.MoveCaret(0, caret == -1 ? engine.GetLength() : caret, false);
        // Virtual key codes of letters equal their capitals, so pressing 'A' types a lower-case a.
        // The flag in the map key selects the AltGr layer, which has no entries until a test adds
        // one.
        for (char16_t c = u'a'; c <= u'z'; ++c)
            keyboard.keys[{unsigned(c - u'a' + 'A'), false}] = {std::u16string(1, c)};
    }
    ~Editing() { SetRichTextServices(saved); }

    // Returns what OnKeyDown returned. The modifiers are released again afterwards, so no call
    // inherits Ctrl, Shift or Alt from the one before.
    int Press(unsigned vk, bool ctrl = false, bool shift = false, bool alt = false) {
        keyboard.Hold(kVkControl, ctrl);
        keyboard.Hold(kVkShift, shift);
        keyboard.Hold(kVkMenu, alt);
        const int result = engine.OnKeyDown(vk, 1, 0);
        keyboard.Hold(kVkControl, false);
        keyboard.Hold(kVkShift, false);
        keyboard.Hold(kVkMenu, false);
        return result;
    }
    // Selects the half-open range from..to, so Select(2, 4) marks characters 2 and 3. It places no
    // caret; a test that depends on one sets it separately.
    void Select(int from, int to) {
        engine.ClearSelection();
        for (int i = from; i < to; ++i)
            engine.CharAt(i).selected = 1;
    }
    std::u16string Selection() const {
        std::u16string s;
        for (int i = 0; i < engine.GetLength(); ++i)
            if (engine.CharAt(i).selected)
                s += engine.GetSourceText()[size_t(i)];
        return s;
    }
    const std::u16string& Text() const { return engine.GetSourceText(); }
};

// Key 88 is 'X', which has a letter in the scripted keyboard, so its 0 comes from editing having
// ended and not from a key without a character.
TEST(RichTextEditing, KeysOutsideEditingDoNothing) {
    QC_REQUIRE_LIBERATION();
    Editing e(u"abc");
    e.engine.EndTextEditing();
    for (unsigned vk : {unsigned(88), unsigned(kVkBack), unsigned(kVkDelete), unsigned(kVkReturn),
                        unsigned(kVkLeft)})
        EXPECT_EQ(e.Press(vk), 0);
    EXPECT_EQ(e.Press('Z', true), 0);
    EXPECT_EQ(e.Text(), u"abc");
    EXPECT_EQ(e.engine.m_caretIndex, 3);
}

TEST(RichTextEditing, ShortcutsAndCharacters) {
    QC_REQUIRE_LIBERATION();
    {
        Editing e(u"ab");
        // AltGr reaches the engine as Ctrl and Alt held together. The same key with Ctrl alone is
        // a shortcut, so the character lookup has to win when both are down; the unchanged
        // alignment below shows that centring did not run as well.
        e.keyboard.keys[{'E', true}] = {u"\u20AC"};
        EXPECT_EQ(e.Press('E', true, false, true), 1) << "AltGr+E types";
        EXPECT_EQ(e.Text(), u"ab\u20AC");
        EXPECT_EQ(e.engine.ParagraphAt(0).alignment, 1);
        EXPECT_EQ(e.Press('E', true), 1) << "Ctrl+E centres";
        EXPECT_EQ(e.engine.ParagraphAt(0).alignment, 3);
        EXPECT_EQ(e.Press(0x97), 0) << "a key without a character";
        EXPECT_EQ(e.Press(0), 0);
        EXPECT_EQ(e.Text(), u"ab\u20AC");
    }
    {
        Editing e(u"abcdef", 4);
        e.Select(2, 4);
        EXPECT_EQ(e.Press(kVkBack), 1);
        EXPECT_EQ(e.Text(), u"abef");
        // The deleted range began at 2, so the caret lands on 1. The next deletion begins at 0,
        // where one less would be -1, and the caret stops at 0.
        EXPECT_EQ(e.engine.m_caretIndex, 1) << "one before the deleted range";
        e.Select(0, 2);
        e.Press(kVkBack);
        EXPECT_EQ(e.Text(), u"ef");
        EXPECT_EQ(e.engine.m_caretIndex, 0);
        // Without a selection Backspace removes the character before the caret and the caret moves
        // back by one, from 2 to 1.
        e.engine.MoveCaret(0, 2, false);
        e.Press(kVkBack);
        EXPECT_EQ(e.Text(), u"e");
        EXPECT_EQ(e.engine.m_caretIndex, 1);
    }
    {
        // With the caret at 1, the first key replaces b and moves to 2, right before the break.
        // The second key therefore has to insert, or the two paragraphs would merge.
        Editing e(u"ab\rc", 1);
        e.engine.m_overwrite = 1;
        e.Press('X');
        EXPECT_EQ(e.Text(), u"ax\rc");
        e.Press('Y');
        EXPECT_EQ(e.Text(), u"axy\rc") << "the break is never replaced";
        EXPECT_EQ(e.Press(kVkInsert), 1);
        EXPECT_EQ(e.engine.m_overwrite, 0);
    }
    {
        Editing e(u"abc");
        // The caret is at 3 while b is selected, so the new break lands at the end of the text and
        // b is not replaced.
        e.Select(1, 2);
        EXPECT_EQ(e.Press(kVkReturn), 1);
        EXPECT_EQ(e.Text(), u"abc\r");
        EXPECT_EQ(e.Selection(), u"b") << "Enter keeps the selection";
        EXPECT_EQ(e.Press('C', true), 1);
        EXPECT_EQ(e.Press(kVkInsert, true), 0);
        EXPECT_EQ(e.Press(kVkEscape), 1);
        EXPECT_FALSE(e.engine.m_editing);
    }
}

TEST(RichTextEditing, DeadKeys) {
    QC_REQUIRE_LIBERATION();
    Editing e(u"");
    // The second value marks the key as dead: it types nothing itself but leaves a combining
    // accent pending, here 0x301 for the acute.
    e.keyboard.keys[{0xDE, false}] = {u"\u00B4", true};
    e.Press(0xDE);
    EXPECT_EQ(e.engine.m_pendingAccent, 0x301);
    // An accent is still good 799 clock units after its key and gone at 800, so the two presses of
    // E test both sides of the limit.
    e.clock += 799;
    e.Press('E');
    EXPECT_EQ(e.Text(), u"\u00E9");
    e.Press(0xDE);
    e.Press('Q');
    EXPECT_EQ(e.Text(), u"\u00E9q") << "no precomposed form: the letter alone";
    e.Press(0xDE);
    e.clock += 800;
    e.Press('E');
    EXPECT_EQ(e.Text(), u"\u00E9qe") << "an expired accent is dropped";
    EXPECT_EQ(e.engine.m_pendingAccent, 0);

    e.keyboard.language = 0x0405;
    // A caron key takes the same path: it waits for the next letter and joins with s into the
    // single character U+0161.
    e.keyboard.keys[{0xBF, false}] = {u"\u02C7", true};
    e.Press(0xBF);
    e.Press('S');
    EXPECT_EQ(e.Text(), u"\u00E9qe\u0161");
}

TEST(RichTextEditing, SurrogatePairsStayWhole) {
    QC_REQUIRE_LIBERATION();
    Editing e(u"a");
    // This character takes two UTF-16 units. Indices count units, so the caret goes from 1 to 3,
    // and the arrow keys, Backspace and Delete must cross both at once or leave half a pair
    // behind.
    e.keyboard.keys[{0xC0, false}] = {u"\U0001F600"};
    EXPECT_EQ(e.Press(0xC0), 1);
    EXPECT_EQ(e.Text(), u"a\U0001F600");
    EXPECT_EQ(e.engine.m_caretIndex, 3);
    e.Press(kVkLeft);
    EXPECT_EQ(e.engine.m_caretIndex, 1);
    e.Press(kVkRight);
    EXPECT_EQ(e.engine.m_caretIndex, 3);
    e.Press(kVkBack);
    EXPECT_EQ(e.Text(), u"a");
    e.engine.InsertPlainText(u"\U0001F600\u0003x", false);
    EXPECT_EQ(e.Text(), u"a\U0001F600\uFFFDx") << "control characters are replaced";
    e.engine.MoveCaret(0, 1, false);
    e.Press(kVkDelete);
    EXPECT_EQ(e.Text(), u"a\uFFFDx");
}

TEST(RichTextEditing, MouseSelection) {
    QC_REQUIRE_LIBERATION();
    Editing e(u"abcdefgh");
    e.keyboard.Hold(kVkLButton, true);
    // Characters are 24 pixels wide, so x 50 lies just past boundary 2 at 48. The move to 90 falls
    // between boundaries 3 (72) and 4 (96) and takes 4, which selects characters 2 and 3.
    ASSERT_TRUE(e.engine.OnLButtonDown(0, POINT{50, 20})); // boundary 2
    EXPECT_EQ(e.engine.m_selAnchor, 2);
    // While moving, a point takes the boundary at or after it.
    EXPECT_TRUE(e.engine.OnMouseMove(0, POINT{90, 20}));
    EXPECT_EQ(e.Selection(), u"cd");
    // Reaching the anchor again reports no change and keeps the previous selection instead of
    // emptying it.
    EXPECT_FALSE(e.engine.OnMouseMove(0, POINT{40, 20})) << "back at the anchor";
    EXPECT_EQ(e.Selection(), u"cd");
    EXPECT_TRUE(e.engine.OnMouseMove(0, POINT{2, 20}));
    EXPECT_EQ(e.Selection(), u"ab");
    // The scripted left button is still held after this call, so it is OnLButtonUp that ends the
    // drag and not the key state.
    e.engine.OnLButtonUp();
    EXPECT_FALSE(e.engine.OnMouseMove(0, POINT{98, 20}));
    EXPECT_FALSE(e.engine.OnLButtonDown(0, POINT{500, 20})) << "outside the object";

    Editing w(u"one two three");
    // x 120 is boundary 5, inside the word that covers 4 to 7. The caret ends up behind the word.
    EXPECT_TRUE(w.engine.SelectWordAt(POINT{24 * 5, 20}, true));
    EXPECT_EQ(w.Selection(), u"two");
    EXPECT_EQ(w.engine.m_caretIndex, 7);
}

TEST(RichTextEditing, Paste) {
    QC_REQUIRE_LIBERATION();
    Editing source(u"xyz");
    source.Select(0, 2);
    source.engine.CopySelectionToClipboard();
    Editing target(u"abc", 1);
    // The target's services are the ones in force, and they now hand out the source's clipboard,
    // so Ctrl+V reads what the source copied.
    target.clipboard = source.clipboard;
    EXPECT_EQ(target.Press('V', true), 1);
    EXPECT_EQ(target.Text(), u"axybc");
    EXPECT_EQ(target.engine.m_caretIndex, 3);

    Editing plain(u"", 0);
    CopyStringToClipboardFormat(*plain.clipboard, IClipboard::kUnicodeText, u"a\tb\r\nc");
    plain.clipboard->Open(nullptr);
    plain.clipboard->Empty();
    plain.clipboard->Close();
    // Six UTF-16 units and the terminator make 14 bytes. Pasting turns the tab into four spaces
    // and the CR LF pair into a single paragraph break.
    plain.clipboard->data[IClipboard::kUnicodeText] =
        std::string(reinterpret_cast<const char*>(u"a\tb\r\nc"), 14);
    plain.Press(kVkInsert, false, true);
    EXPECT_EQ(plain.Text(), u"a    b\rc");

    plain.clipboard->refuseOpen = true;
    plain.Press('V', true);
    EXPECT_EQ(plain.Text(), u"a    b\rc") << "a clipboard that cannot be opened";

    Editing big(u"");
    // Five million characters go in with one call; the text is cut at kMaxPastedChars instead of
    // being refused as a whole.
    big.engine.InsertPlainText(std::u16string(10'000'000 / 2, u'w'), true);
    EXPECT_EQ(big.engine.GetLength(), int(CEditContainer::kMaxPastedChars));
}

// Each keystroke lays the whole text out again: 50,000 pastes or 10 MB of typing ran for hours.
// Typing and pasting stop at the edit limit; replacing a selection there still works, and a stored
// text past the limit is kept whole.
TEST(RichTextEditing, TypingAndPastingStopAtTheEditLimit) {
    QC_REQUIRE_LIBERATION();
    const int limit = CEditContainer::kMaxEditedCharacters;
    // One character short of the limit: the first key fits, and the second is refused with 0.
    Editing e(std::u16string(std::size_t(limit) - 1, u'x'));
    EXPECT_EQ(e.Press('A'), 1);
    EXPECT_EQ(e.Press('B'), 0);
    EXPECT_EQ(e.engine.GetLength(), limit);
    e.engine.PastePlainText(u"more");
    EXPECT_EQ(e.engine.GetLength(), limit);
    // Removing the three selected characters makes room for three, so "pasted" is cut to "pas".
    e.Select(0, 3);
    e.engine.PastePlainText(u"pasted");
    EXPECT_EQ(e.engine.GetLength(), limit) << "three selected characters replaced by three";
    EXPECT_EQ(e.Text().substr(0, 4), u"pasx");
    e.Select(0, 1);
    EXPECT_EQ(e.Press('C'), 1);
    EXPECT_EQ(e.Text().substr(0, 2), u"ca");

    // Loading does not apply the edit limit. Such a text cannot grow by typing, but it can still
    // be shortened.
    Editing stored(std::u16string(std::size_t(limit) + 10, u'y'));
    EXPECT_EQ(stored.engine.GetLength(), limit + 10);
    EXPECT_EQ(stored.Press('A'), 0);
    EXPECT_EQ(stored.Press(kVkBack), 1);
    EXPECT_EQ(stored.engine.GetLength(), limit + 9);
}

TEST(RichTextEditing, UndoAndRedoWalkTheList) {
    QC_REQUIRE_LIBERATION();
    Editing e(u"");
    e.Press('A');
    e.Press('B');
    EXPECT_EQ(e.Text(), u"ab");
    // Each typed character is an undo step of its own, so one Ctrl+Z takes back just the b.
    EXPECT_EQ(e.Press('Z', true), 5);
    EXPECT_EQ(e.Text(), u"a");
    EXPECT_TRUE(e.engine.CanRedo());
    e.Press('Y', true);
    EXPECT_EQ(e.Text(), u"ab");
    e.Press('Z', true);
    e.Press('Z', true);
    EXPECT_EQ(e.Text(), u"");
    e.Press('Y', true);
    EXPECT_EQ(e.Text(), u"a");
    // One step could still be redone here, from "a" to "ab", so the check below shows that
    // clearing drops the redo side too.
    e.engine.ClearUndo();
    EXPECT_FALSE(e.engine.CanRedo());
}

TEST(RichTextCommands, BoldTogglesWordSelectionOrCurrentStyle) {
    QC_REQUIRE_LIBERATION();
    // The caret is inside the second word. The toggle covers characters 3 to 6, the space before
    // the word included, and leaves the current style alone.
    Editing e(u"one two", 5);
    e.Press('B', true);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(e.engine.CharAt(i).bold != 0, i >= 3) << i;
    EXPECT_EQ(e.engine.m_curStyle.bold, 0);
    // At index 3 the caret touches the end of the first word without being inside it, so just the
    // style for the next typed character changes.
    Editing after(u"one two", 3);
    after.Press('B', true);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(after.engine.CharAt(i).bold, 0);
    EXPECT_EQ(after.engine.m_curStyle.bold, 1);
    after.Press('X');
    EXPECT_EQ(after.engine.CharAt(3).bold, 1);

    Editing sel(u"abcd");
    // Bold text is already present in the selection, so the toggle switches bold off for all of it
    // instead of on.
    sel.engine.SetBold(0, 1, false);
    sel.Select(0, 3);
    sel.Press('B', true);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sel.engine.CharAt(i).bold, 0) << i;

    Editing under(u"", 0);
    under.engine.SetUnderline(-1, -1, false);
    under.Press('A');
    // The underline belongs to the font used for drawing; the base font stays without it, so it
    // can be changed independently.
    const typeCharProperties& r = under.engine.CharAt(0);
    EXPECT_EQ(under.engine.GetFont(r.fontKey).lfUnderline, 1);
    EXPECT_EQ(under.engine.GetFont(r.baseFontKey).lfUnderline, 0);
}

TEST(RichTextCommands, MapsHoldOnlyUsedKeys) {
    QC_REQUIRE_LIBERATION();
    // The fixed seed repeats the same 200 steps on every run, so a reported step number can be
    // reproduced.
    std::mt19937 random(7);
    Editing e(u"ab cd\ref gh\rij");
    const unsigned keys[] = {'B', 'I', 'U', 'E', 'J', 'L', 'R', 'A'};
    for (int step = 0; step < 200; ++step) {
        const int caret = int(random() % unsigned(e.engine.GetLength() + 1));
        e.engine.MoveCaret(0, caret, false);
        if (random() % 3 == 0) {
            const int a = int(random() % unsigned(e.engine.GetLength()));
            // The length is 0 to 3 characters and is cut at the text end, so empty selections are
            // covered as well.
            e.Select(a, std::min(e.engine.GetLength(), a + int(random() % 4)));
        }
        const unsigned key = keys[random() % 8];
        e.Press(key, true);
        // A key counts as used if the current style or at least one character refers to it. Equal
        // sizes together with the membership checks below prove that the tables hold exactly these
        // keys.
        std::set<std::uint32_t> fonts{e.engine.m_curFontKey, e.engine.m_curBaseFontKey};
        std::set<std::uint32_t> paragraphs{e.engine.m_curParagraphKey};
        for (int i = 0; i < e.engine.GetLength(); ++i) {
            fonts.insert(e.engine.CharAt(i).fontKey);
            fonts.insert(e.engine.CharAt(i).baseFontKey);
            paragraphs.insert(e.engine.CharAt(i).paragraphKey);
        }
        ASSERT_EQ(e.engine.Fonts().size(), fonts.size()) << step;
        ASSERT_EQ(e.engine.Paragraphs().size(), paragraphs.size()) << step;
        for (auto k : fonts)
            ASSERT_TRUE(e.engine.Fonts().count(k)) << step;
        for (auto k : paragraphs)
            ASSERT_TRUE(e.engine.Paragraphs().count(k)) << step;
    }
}

TEST(RichTextCommands, ParagraphAlignmentSpreads) {
    QC_REQUIRE_LIBERATION();
    // Index 4 lies in the middle paragraph, which covers 3 to 5 with its break at 5. The
    // neighbours must keep alignment 1.
    Editing e(u"aa\rbb\rcc", 4);
    e.Press('R', true);
    EXPECT_EQ(e.engine.ParagraphAt(0).alignment, 1);
    EXPECT_EQ(e.engine.ParagraphAt(3).alignment, 2);
    EXPECT_EQ(e.engine.ParagraphAt(5).alignment, 2) << "its own break";
    EXPECT_EQ(e.engine.ParagraphAt(6).alignment, 1);
    e.Select(0, 8);
    e.Press('J', true);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(e.engine.ParagraphAt(i).alignment, 4) << i;

    Editing f(u"ab", 1);
    bool changed = false;
    f.engine.ParagraphAt(0);
    f.engine.SetParagraphProperties(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 1, 0xFFFF,
                                    0xFFFF, changed);
    // flowCode is the line mode times 100 plus the overflow mode, so 102 is line mode 1 added to
    // an overflow mode of 2.
    EXPECT_EQ(f.engine.ParagraphAt(0).flowCode, 102) << "the overflow mode is kept";
    EXPECT_TRUE(changed);
}

TEST(RichTextCaret, VerticalMoves) {
    QC_REQUIRE_LIBERATION();
    Editing e(u"abc\rdef", 1);
    // There is no line above, so the index comes back unchanged. Downwards, column 1 of the second
    // line is index 5, since that line starts at 4.
    EXPECT_EQ(e.engine.MoveCaretVertically(1, -1), 1) << "first line upwards";
    EXPECT_EQ(e.engine.MoveCaretVertically(1, 1), 5);
    e.engine.MoveCaret(0, 5, false);
    e.Press(kVkUp);
    EXPECT_EQ(e.engine.m_caretIndex, 1);
}

// Typing holds the object's lock, as the layout and render pass does: a frame of the same
// engine drawn on another thread meanwhile sees whole edits only.
TEST(RichTextThreads, TypingWhileAnotherThreadRenders) {
    QC_REQUIRE_LIBERATION();
    Editing e(u"start");
    CBufferedImage image;
    ASSERT_TRUE(image.Create(400, 200, 32, true));
    e.engine.AttachRenderBuffer(image);
    std::atomic<bool> typing{true};
    std::thread renderer([&] {
        while (typing.load())
            e.engine.RecalcLayout(LayoutRequest{0, 2, 0, 0, 0, 0, nullptr, nullptr});
    });
    // EXPECT and not ASSERT, because an early return would destroy a thread that has not been
    // joined and end the process.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(e.Press(unsigned('A' + i % 26)), 1);
    e.Press(kVkBack);
    // The flag has to be cleared before the join, or the renderer would loop forever. The final
    // length is 5 + 40 typed - 1 deleted = 44.
    typing = false;
    renderer.join();
    EXPECT_EQ(e.engine.GetLength(), 5 + 39);
}

} // namespace
} // namespace richtext
