/*
 * Drives the engine with a plain host that records text, selection and beeps, and checks what each
 * edit leaves behind. TimeEdit joins the two with a time mask: a test places the caret in the
 * host, calls the engine and reads the host again. Nothing has to be handed over in between,
 * because the engine takes text and selection from the host when an edit starts. One test runs a
 * table of single edits, others follow undo, the clipboard and other masks, and the last checks
 * rules that hold after random keys.
 */
#include "platform/window/core/MaskEngine.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Messages.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

// A text and its selection, as an edit window holds them.
class TextHost : public MaskEngine::Host {
public:
    std::string GetText() const override { return text; }
    void ShowText(const std::string& t) override {
        text = t;
        ++shown;
    }
    void GetSel(int& a, int& b) const override {
        a = start;
        b = end;
    }
    void SetSel(int a, int b) override {
        start = a;
        end = b;
    }
    void Beep() override { ++beeps; }
    std::string text;
    // Set freely by the tests, even past the end of the text; bringing them into range is the
    // engine's work.
    int start = 0, end = 0;
    int beeps = 0;
    int shown = 0;
};

struct TimeEdit {
    explicit TimeEdit(bool overwrite, const char* text = nullptr) {
        const std::string def = "00:00:00.00";
        // The default has the literal's length, so it is taken as it is and zeros are shown at
        // first instead of prompts.
        engine.SetEditMask("00:00:00.00", "__:__:__.__", &def);
        engine.SetOverwrite(overwrite);
        // Goes straight to the host, so the engine's undo text stays the zeros from SetEditMask.
        if (text)
            host.text = text;
    }
    void Caret(int a, int b = -1) {
        host.start = a;
        host.end = b < 0 ? a : b;
    }
    void Type(const std::string& s) {
        for (char c : s)
            engine.OnChar(static_cast<unsigned char>(c));
    }
    TextHost host;
    MaskEngine engine{&host};
};

TEST(MaskEngine, TypesDeletesPastesAndUndoes) {
    enum Op { kType, kBack, kDelete, kPaste, kUndo };
    struct Case {
        const char* name;
        bool overwrite;
        const char* start;
        int selStart, selEnd;
        Op op;
        const char* arg;
        const char* expected;
        int caret;
    };
    // Deleting closes up in both modes, whereas backspace does so only when inserting. With the
    // caret at 3 in "12:34:56.78" backspace steps over the colon to 1; inserting, 345678 is laid
    // from there as "13:45:67.8_", overwriting, only the 2 goes back to the default 0. The paste
    // of 123456 fills the places up to 7, and the caret skips the dot at 8 and stops at 9.
    const Case cases[] = {
        {"type 1 (insert)", false, "00:00:00.00", 0, 0, kType, "1", "10:00:00.00", 1},
        {"type 12 (insert)", false, "00:00:00.00", 0, 0, kType, "12", "12:00:00.00", 3},
        {"type 1 (overwrite)", true, "00:00:00.00", 0, 0, kType, "1", "10:00:00.00", 1},
        {"type 12 (overwrite)", true, "00:00:00.00", 0, 0, kType, "12", "12:00:00.00", 3},
        {"a letter changes nothing", false, "12:34:56.78", 4, 4, kType, "x", "12:34:56.78", 4},
        {"a non-ASCII digit", false, "12:34:56.78", 0, 0, kType, "\xd9\xa3", "12:34:56.78", 0},
        {"typing at the end", false, "12:34:56.78", 11, 11, kType, "5", "12:34:56.78", 11},
        {"delete the first two", false, "12:34:56.78", 0, 2, kDelete, "", "34:56:78.__", 0},
        {"delete one", true, "12:34:56.78", 0, 0, kDelete, "", "23:45:67.8_", 0},
        {"backspace after the colon (insert)", false, "12:34:56.78", 3, 3, kBack, "", "13:45:67.8_",
         1},
        {"backspace after the colon (overwrite)", true, "12:34:56.78", 3, 3, kBack, "",
         "10:34:56.78", 1},
        {"backspace at the start", false, "12:34:56.78", 0, 0, kBack, "", "12:34:56.78", 0},
        {"paste digits", false, "00:00:00.00", 0, 0, kPaste, "123456", "12:34:56.00", 9},
        {"paste with a line break", false, "00:00:00.00", 0, 0, kPaste, "12\n", "12:00:00.00", 3},
        {"paste skips what does not fit", false, "00:00:00.00", 0, 0, kPaste, "1a:2", "12:00:00.00",
         3},
        {"paste a text longer than the mask", false, "00:00:00.00", 0, 0, kPaste, "123456789012345",
         "12:34:56.78", 11},
    };
    for (const Case& c : cases) {
        // A new pair for each row, so no mode, undo text or selection carries over.
        TimeEdit e(c.overwrite, c.start);
        e.Caret(c.selStart, c.selEnd);
        switch (c.op) {
        case kType:
            e.Type(c.arg);
            break;
        case kBack:
            e.engine.OnKeyDown(VK_BACK, false, false);
            break;
        case kDelete:
            e.engine.OnKeyDown(VK_DELETE, false, false);
            break;
        case kPaste:
            e.engine.PasteText(c.arg);
            break;
        case kUndo:
            e.engine.Undo();
            break;
        }
        EXPECT_EQ(e.host.text, c.expected) << c.name;
        EXPECT_EQ(e.host.start, c.caret) << c.name;
        // Each of these edits has to leave a caret, not a selection.
        EXPECT_EQ(e.host.end, e.host.start) << c.name;
    }
    // Refused keys beep.
    TimeEdit e(false, "12:34:56.78");
    e.Caret(0);
    e.Type("x");
    e.engine.OnKeyDown(VK_BACK, false, false);
    e.engine.OnKeyDown(VK_SPACE, false, false); // the digits take no blanks: silent
    EXPECT_EQ(e.host.beeps, 2);
}

TEST(MaskEngine, TwoUndosRestoreBeforeAndAfterTheTypedRun) {
    TimeEdit e(false);
    e.Caret(0);
    e.Type("12");
    // Both characters belong to one step, so a single call takes back the 1 and the 2.
    e.engine.Undo();
    EXPECT_EQ(e.host.text, "00:00:00.00");
    e.engine.Undo();
    EXPECT_EQ(e.host.text, "12:00:00.00");
    // A delete is a step of its own.
    e.Caret(0, 2);
    e.engine.OnKeyDown(VK_DELETE, false, false);
    EXPECT_EQ(e.host.text, "00:00:00.__");
    e.engine.Undo();
    EXPECT_EQ(e.host.text, "12:00:00.00");
}

TEST(MaskEngine, CopiesTheEnteredCharactersOnly) {
    test::Harness h;
    TimeEdit e(false, "12:34:56.78");
    e.Caret(0, 11);
    e.engine.Copy();
    std::string got;
    ASSERT_TRUE(Clipboard::GetText(got));
    EXPECT_EQ(got, "12345678");
    e.engine.SetCopyEnteredOnly(false);
    EXPECT_EQ(e.engine.CopyText(), "12:34:56.78");
    // Cut, then paste it back.
    e.engine.SetCopyEnteredOnly(true);
    e.Caret(0, 5);
    e.engine.Cut();
    // 1234 went to the clipboard and 5678 moved to the front, leaving four prompts. Each digit
    // pasted below then pushes one prompt off the end, which restores the text.
    EXPECT_EQ(e.host.text, "56:78:__.__");
    e.Caret(0);
    e.engine.Paste();
    EXPECT_EQ(e.host.text, "12:34:56.78");
    // A megabyte on the clipboard fills the places and stops.
    Clipboard::SetText(std::string(1 << 20, '7'));
    e.Caret(0);
    e.engine.Paste();
    EXPECT_EQ(e.host.text, "77:77:77.77");
}

TEST(MaskEngine, MasksAndKeysAtTheEnds) {
    TextHost host;
    MaskEngine engine(&host);
    EXPECT_FALSE(engine.SetEditMask("00:00", "__:_", nullptr)); // lengths differ
    // Shorter than the literal, so it is laid in from the left and the result becomes the default.
    const std::string shortDefault = "12";
    ASSERT_TRUE(engine.SetEditMask("00:00", "__:__", &shortDefault));
    EXPECT_EQ(host.text, "12:__");
    EXPECT_EQ(engine.GetDefaultText(), "12:__");
    // Letters in upper and lower case, hexadecimal places, signs.
    ASSERT_TRUE(engine.SetEditMask(">< XH-s", "__ __-_", nullptr));
    host.start = host.end = 0;
    for (char c : std::string("abq9F+"))
        engine.OnChar(static_cast<unsigned char>(c));
    // The X place refuses the q, and the same place then takes the 9. The blank and the minus are
    // fixed, so the caret skips them and the plus lands on the last place.
    EXPECT_EQ(host.text, "Ab 9F-+");
    // Home and End keep the caret on the places.
    ASSERT_TRUE(engine.SetEditMask("s00", "___", nullptr));
    ASSERT_TRUE(engine.SetEditMask("(00)", "(__)", nullptr));
    host.start = host.end = 0;
    engine.AfterCaretKey(VK_HOME, false);
    EXPECT_EQ(host.start, 1);
    host.start = host.end = 4;
    engine.AfterCaretKey(VK_END, false);
    EXPECT_EQ(host.start, 3);
    host.start = 0, host.end = 4;
    engine.AfterCaretKey(VK_END, true);
    // With Shift only the end is pulled in; start stays at 0, in front of the first place.
    EXPECT_EQ(host.start, 0);
    EXPECT_EQ(host.end, 3);
    engine.SelectAll();
    EXPECT_EQ(host.start, 1);
    EXPECT_EQ(host.end, 4);
    // Insert toggles overwrite mode; the keypad's minus types "-".
    EXPECT_FALSE(engine.GetOverwrite());
    engine.OnKeyDown(VK_INSERT, false, false);
    EXPECT_TRUE(engine.GetOverwrite());
    ASSERT_TRUE(engine.SetEditMask("s00", "___", nullptr));
    host.start = host.end = 0;
    // The flag decides, not the key code. Overwrite mode is still on, since SetEditMask leaves it
    // alone.
    EXPECT_TRUE(engine.PreTranslateKey(0x6D, false, true, false));
    EXPECT_EQ(host.text, "-__");
}

TEST(MaskEngine, RandomKeysKeepTheLengthAndTheLiterals) {
    test::Harness h;
    // The fixed seed repeats the same keys, so the round and step in a failure message can be
    // found again.
    std::mt19937 rng(7);
    const std::string literal = "__:__:__.__";
    const std::string alphabet = "0123456789a:._ +-\n\xd9";
    for (int round = 0; round < 200; ++round) {
        // Odd rounds begin in overwrite mode; the Insert key can switch it later.
        TimeEdit e(round % 2 == 1, "12:34:56.78");
        for (int step = 0; step < 40; ++step) {
            // 0 to 12 on a text of 11 characters, so a selection can lie past the end.
            const int a = int(rng() % 13), b = int(rng() % 13);
            e.Caret(std::min(a, b), std::max(a, b));
            switch (rng() % 9) {
            case 0:
                e.engine.OnKeyDown(VK_BACK, false, false);
                break;
            case 1:
                e.engine.OnKeyDown(VK_DELETE, rng() % 2 == 0, false);
                break;
            case 2:
                e.engine.OnKeyDown(VK_INSERT, false, false);
                break;
            case 3:
                e.engine.PasteText(std::string(1 + rng() % 5, alphabet[rng() % alphabet.size()]));
                break;
            case 4:
                e.engine.Undo();
                break;
            case 5:
                e.engine.OnKeyDown(VK_SPACE, false, false);
                break;
            case 6:
                e.engine.Cut();
                break;
            // Takes 7 and 8, so typing comes up twice as often as each of the other edits.
            default:
                e.engine.OnChar(static_cast<unsigned char>(alphabet[rng() % alphabet.size()]));
            }
            ASSERT_EQ(e.host.text.size(), literal.size()) << round << ":" << step;
            for (size_t i : {2u, 5u, 8u})
                ASSERT_EQ(e.host.text[i], literal[i]) << e.host.text;
        }
    }
}

} // namespace
} // namespace wk
