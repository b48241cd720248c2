/*
 * Checks that key texts and strokes convert both ways and that presses are matched to one- and
 * two-stroke shortcuts. The first test walks the whole key name table, the second runs chosen
 * texts through parsing and writing, and the third feeds presses to one manager. That last test
 * depends on its order, since each press may leave a stroke waiting for the next.
 */
#include "platform/window/core/Shortcuts.h"

#include <set>

#include <gtest/gtest.h>

namespace wk {
namespace {

TEST(ShortcutKeys, EveryTableNameRoundTrips) {
    const auto& table = KeyNameTable();
    ASSERT_EQ(table.size(), 108u);
    std::set<std::string> names;
    for (const auto& e : table) {
        names.insert(e.name);
        Shortcut s;
        ASSERT_TRUE(ParseShortcutKeys(e.name, s)) << e.name;
        // "Win" names two keys; reading gives the first, which writes back the same text.
        EXPECT_EQ(FormatShortcutKeys(s), e.name);
        // Guards names that contain a modifier's text: "Ctrl+Break" must read as a plain key,
        // without FCONTROL.
        EXPECT_EQ(s.first.fVirt, FVIRTKEY) << e.name;
        const std::string withAll = std::string("Ctrl+Shift+Alt+Win+") + e.name;
        ASSERT_TRUE(ParseShortcutKeys(withAll, s)) << withAll;
        EXPECT_EQ(FormatShortcutKeys(s), withAll);
    }
    // One fewer than the table has entries, because the set keeps the shared name "Win" once.
    EXPECT_EQ(names.size(), 107u);
    EXPECT_EQ(FindKeyByName("Win"), 91u);
    EXPECT_EQ(GetKeyName(92), "Win");
}

TEST(ShortcutKeys, TextsAndTheirStrokes) {
    // For rows that parse, the strokes and the written text are compared; for the others only the
    // failure and the empty strokes count.
    struct Case {
        const char* text;
        bool ok;
        KeyStroke first, second;
        const char* written; // null: as read
    };
    const Case cases[] = {
        {"Ctrl+Break", true, {FVIRTKEY, 3}, {}, nullptr},
        {"Ctrl+Ctrl+Break", true, {FVIRTKEY | FCONTROL, 3}, {}, nullptr},
        {"Num +", true, {FVIRTKEY, 107}, {}, nullptr},
        {"Shift+Num +", true, {FVIRTKEY | FSHIFT, 107}, {}, nullptr},
        {"M, M", true, {FVIRTKEY, 'M'}, {FVIRTKEY, 'M'}, nullptr},
        {"Num /, Num /", true, {FVIRTKEY, 111}, {FVIRTKEY, 111}, nullptr},
        {"0xbf, 0xbf", true, {FVIRTKEY, 191}, {FVIRTKEY, 191}, "/, /"},
        {"0XBF", true, {FVIRTKEY, 191}, {}, "/"},
        // The punctuation keys by the character they type, with and without modifiers; a
        // comma key before the stroke separator.
        {"Shift+=", true, {FVIRTKEY | FSHIFT, 187}, {}, nullptr},
        {"Ctrl+-", true, {FVIRTKEY | FCONTROL, 189}, {}, nullptr},
        {"Shift+\\", true, {FVIRTKEY | FSHIFT, 220}, {}, nullptr},
        {"Alt+[", true, {FVIRTKEY | FALT, 219}, {}, nullptr},
        {"Alt+]", true, {FVIRTKEY | FALT, 221}, {}, nullptr},
        {"/, /", true, {FVIRTKEY, 191}, {FVIRTKEY, 191}, nullptr},
        {",, M", true, {FVIRTKEY, 188}, {FVIRTKEY, 'M'}, nullptr},
        {"Shift+Num -", true, {FVIRTKEY | FSHIFT, 109}, {}, nullptr},
        {"Shift+Num /", true, {FVIRTKEY | FSHIFT, 111}, {}, nullptr},
        {"0xe2", true, {FVIRTKEY, 0xe2}, {}, nullptr},
        {"alt+shift+ctrl+n",
         true,
         {FVIRTKEY | FCONTROL | FSHIFT | FALT, 'N'},
         {},
         "Ctrl+Shift+Alt+N"},
        {"page up", true, {FVIRTKEY, 33}, {}, "Page Up"},
        {"Ctrl+Foo", false, {}, {}, nullptr},
        {"M, Foo", false, {}, {}, nullptr},
        {"0x", false, {}, {}, nullptr},
        {"0x0", false, {}, {}, nullptr},
        {"0x1ff", false, {}, {}, nullptr},
        {"", false, {}, {}, nullptr},
        {"Ctrl+", false, {}, {}, nullptr},
    };
    for (const auto& c : cases) {
        Shortcut s;
        s.command = 77;
        EXPECT_EQ(ParseShortcutKeys(c.text, s), c.ok) << c.text;
        if (!c.ok) {
            // The shortcut starts empty, so this shows that a failed parse writes nothing, even
            // for "M, Foo", whose first stroke is valid.
            EXPECT_TRUE(s.first.IsEmpty() && s.second.IsEmpty()) << c.text;
            continue;
        }
        EXPECT_EQ(s.first, c.first) << c.text;
        EXPECT_EQ(s.second, c.second) << c.text;
        EXPECT_EQ(FormatShortcutKeys(s), c.written ? c.written : c.text);
    }
}

TEST(ShortcutManager, OneAndTwoStrokeChords) {
    ShortcutManager m;
    ASSERT_TRUE(m.AddShortcut(7022, "M, M"));
    ASSERT_TRUE(m.AddShortcut(100, "Ctrl+M"));
    ASSERT_TRUE(m.AddShortcut(101, "Del"));
    EXPECT_FALSE(m.AddShortcut(102, "Ctrl+Foo"));
    EXPECT_EQ(m.GetShortcuts().size(), 3u);

    EXPECT_EQ(m.TranslateKey('M', 0), 0u);
    EXPECT_TRUE(m.IsWaitingForSecondStroke());
    EXPECT_EQ(m.TranslateKey('M', 0), 7022u);
    // The finished chord left nothing waiting, so this press stands alone. Its modifier also keeps
    // it from starting "M, M".
    EXPECT_EQ(m.TranslateKey('M', FCONTROL), 100u);
    // A second stroke that completes nothing is dropped with the first.
    EXPECT_EQ(m.TranslateKey('M', 0), 0u);
    // Key 46 is Del, a shortcut of its own, yet it returns 0 here: the waiting M ran no command,
    // so the failed chord uses up both presses. The same key works on the next line.
    EXPECT_EQ(m.TranslateKey(46, 0), 0u);
    EXPECT_FALSE(m.IsWaitingForSecondStroke());
    EXPECT_EQ(m.TranslateKey(46, 0), 101u);
    EXPECT_EQ(m.FindShortcutText(7022), "M, M");

    // A key that is a shortcut by itself too runs it at once; the next press completes the chord
    // or, completing nothing, counts on its own.
    ASSERT_TRUE(m.AddShortcut(35008, "M"));
    EXPECT_EQ(m.TranslateKey('M', 0), 35008u);
    EXPECT_TRUE(m.IsWaitingForSecondStroke());
    EXPECT_EQ(m.TranslateKey('M', 0), 7022u);
    // The chord was completed by the press before, so this M begins again: it runs 35008 and
    // waits. Del then completes nothing, but because M had already acted, Del keeps its own
    // meaning and gives 101.
    EXPECT_EQ(m.TranslateKey('M', 0), 35008u);
    EXPECT_EQ(m.TranslateKey(46, 0), 101u);
    EXPECT_FALSE(m.IsWaitingForSecondStroke());
}

} // namespace
} // namespace wk
