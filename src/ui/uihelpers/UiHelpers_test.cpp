/*
 * Checks the UI helpers with googletest: the object context menu, menu captions and XML parsing,
 * blend mode names, the bold font, the object behind a list record, and text writes that are
 * skipped when nothing changed. MenuFixture writes small menu files into a test install folder and
 * makes a ResourceStore over it current, so the menu functions can load them by number. The other
 * cases need no resources; those that touch a window create a Harness first. The fakes give the
 * editor's interfaces just enough behaviour to steer one lookup.
 */
#include "ui/uihelpers/UiHelpers.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/resources/ResourceStore.h"
#include "platform/window/core/Controls.h"
#include "platform/window/headless/Harness.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// The three items with empty text are placeholders and do not show in a built menu. 22071 stands
// right after Cut here, yet the tests expect the effect menus together behind the separator, so
// the order in this text is not the order of the result.
constexpr const char* kObjectMenu = R"(<Menu><Popup Text="Object">
  <Item Id="22010" Text="Cut"/>
  <Item Id="22071" Text=""/>
  <Popup Text="Layers"><Item Id="22001" Text="Up"/><Item Id="22002" Text="Down"/><Item Id="22003" Text="Top"/></Popup>
  <Popup Text="Convert text to..."><Item Id="35704" Text="Curves"/><Item Id="35705" Text="Image"/></Popup>
  <Separator/>
  <Item Id="22072" Text=""/>
  <Item Id="35669" Text=""/>
  <Popup Text="Cursor position..."><Item Id="35670" Text="Here"/></Popup>
  <Item Id="22020" Text="Properties"/>
</Popup></Menu>)";

struct MenuFixture : ::testing::Test {
    wk::test::Harness h;
    fs::path root = test::TestRoot() / "install";
    std::unique_ptr<resources::ResourceStore> store;

    // The store is made current because the menu functions take just a number. Both effect menus
    // begin with an entry that the built menu must drop, and the second has no caption, which
    // forces the English name.
    void SetUp() override {
        fs::create_directories(root / "Resources" / "MENU");
        Put(222, kObjectMenu);
        Put(22071, R"(<Menu><Popup Text="Video effects"><Item Id="35090" Text="Dropped"/>)"
                   R"(<Item Id="35091" Text="Blur"/></Popup></Menu>)");
        Put(22072, R"(<Menu><Popup Text=""><Item Id="35504" Text="Dropped"/>)"
                   R"(<Item Id="35505" Text="Echo"/></Popup></Menu>)");
        store = std::make_unique<resources::ResourceStore>(root.string() + "/");
        resources::ResourceStore::SetCurrent(store.get());
    }
    // The current store is a bare pointer to the fixture's own object, so it is cleared before the
    // unique_ptr frees that object.
    void TearDown() override { resources::ResourceStore::SetCurrent(nullptr); }
    void Put(UINT id, const std::string& xml) {
        test::WriteFileBytes(root / "Resources" / "MENU" / std::to_string(id), xml);
    }
    static std::vector<std::string> Captions(const wk::Menu& m) {
        std::vector<std::string> out;
        for (const auto& i : m.Items())
            out.push_back((i.flags & wk::MF_SEPARATOR) ? "-" : i.text);
        return out;
    }
};

TEST_F(MenuFixture, ObjectMenuByModeAndRemovedCommands) {
    // The 0 in the removed list must take nothing away: the separator is still expected. Only
    // 35704 of the convert popup is named, yet the whole popup is expected to be missing.
    auto timeline = BuildObjectContextMenu(ObjectMenuTimeline, 222, {0, 35704});
    ASSERT_TRUE(timeline);
    // Effect menus go in at the placeholder, captioned by their first entry or the English name;
    // the text effects menu comes from the program's own resources.
    EXPECT_EQ(Captions(*timeline),
              (std::vector<std::string>{"Cut", "Layers", "-", "Video effects", "Audio effects",
                                        "Text effects", "Cursor position...", "Properties"}));
    // Positions count the separator too: Cut 0, Layers 1, separator 2, Video effects 3, Audio
    // effects 4.
    const wk::Menu* video = timeline->GetSubMenu(3);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(Captions(*video), (std::vector<std::string>{"Blur"}));
    EXPECT_EQ(Captions(*timeline->GetSubMenu(4)), (std::vector<std::string>{"Echo"}));

    // With its three commands removed, the Layers popup has nothing left and goes as well. These
    // two modes leave out the cursor position popup, which the timeline shows.
    for (int mode : {ObjectMenuCanvas, ObjectMenuObjectsPane}) {
        auto m = BuildObjectContextMenu(mode, 222, {22001, 22002, 22003});
        ASSERT_TRUE(m);
        EXPECT_EQ(Captions(*m),
                  (std::vector<std::string>{"Cut", "Convert text to...", "-", "Video effects",
                                            "Audio effects", "Text effects", "Properties"}))
            << mode;
    }
    auto two = BuildObjectContextMenu(ObjectMenuTimeline, 222, {22001, 22003, 22020});
    ASSERT_TRUE(two);
    EXPECT_EQ(Captions(*two->GetSubMenu(1)), (std::vector<std::string>{"Down"}));
    EXPECT_EQ(Captions(*two).back(), "Cursor position...");

    EXPECT_FALSE(BuildObjectContextMenu(ObjectMenuTimeline, 999, {}));
    wk::Wnd owner;
    ASSERT_TRUE(owner.CreateEx(0, "wkDrawn", "", wk::WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    EXPECT_FALSE(ShowObjectContextMenu(ObjectMenuCanvas, 999, 0, &owner, {}));
    // Both coordinates travel in one 64-bit value: -5 as its 32-bit pattern in the upper half, 300
    // in the lower.
    const std::uint64_t point = (std::uint64_t(std::uint32_t(-5)) << 32) | 300u;
    EXPECT_TRUE(ShowObjectContextMenu(ObjectMenuCanvas, 222, point, &owner, {22010}));
    // A count of one shows that the call for menu 999 displayed nothing.
    ASSERT_EQ(h.ShownMenus().size(), 1u);
    EXPECT_EQ(h.ShownMenus()[0].front(), "Layers");
    owner.DestroyWindow();
}

// From rows: a window keeps the resource's commands that a row naming it offers; the placeholders
// need no row, and a command no row names is left out as if removed.
TEST_F(MenuFixture, ObjectMenuFromRows) {
    // The condition in the row for 22001 captures this flag by reference, so turning it on later
    // changes the next build without touching the rows.
    bool layers = false;
    const unsigned both = CommandWindow::Canvas | CommandWindow::Timeline;
    const CommandRegistry rows{
        {22010, 0, 0, both},
        {22001, 0, 0, unsigned(CommandWindow::Timeline), [&] { return layers; }},
        {35705, 0, 0, both},
        {35670, 0, 0, both},
        {22020, 0, 0, unsigned(CommandWindow::Canvas)},
    };
    // Layers is missing while its one row is switched off. The convert popup is missing too: 35705
    // has a row, but 35704 has none.
    const auto timeline = BuildObjectContextMenu(222, rows, CommandWindow::Timeline);
    ASSERT_TRUE(timeline);
    EXPECT_EQ(Captions(*timeline),
              (std::vector<std::string>{"Cut", "-", "Video effects", "Audio effects",
                                        "Text effects", "Cursor position..."}));
    layers = true;
    const auto withLayers = BuildObjectContextMenu(222, rows, CommandWindow::Timeline);
    ASSERT_TRUE(withLayers);
    EXPECT_EQ(Captions(*withLayers->GetSubMenu(1)), (std::vector<std::string>{"Up"}));
    // The cursor position popup stays out of the canvas menu although the row for 35670 names both
    // windows, so a row alone does not bring an entry in.
    const auto canvas = BuildObjectContextMenu(222, rows, CommandWindow::Canvas);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(Captions(*canvas),
              (std::vector<std::string>{"Cut", "-", "Video effects", "Audio effects",
                                        "Text effects", "Properties"}));
    // The ids come depth first from the resource as stored: submenu commands sit between their
    // neighbours, placeholders count and separators do not.
    EXPECT_EQ(MenuCommandIds(*LoadMenuResource(222)->GetSubMenu(0)),
              (std::vector<UINT>{22010, 22071, 22001, 22002, 22003, 35704, 35705, 22072, 35669,
                                 35670, 22020}));
    EXPECT_FALSE(BuildObjectContextMenu(999, rows, CommandWindow::Canvas));
}

TEST_F(MenuFixture, CaptionsAndMenuResources) {
    // By command the search reaches into popups, since 22020 lies inside Object; by position it
    // looks at the menu's own entries. The fallback text covers an item with empty text, an
    // unknown id and a menu that does not exist.
    EXPECT_EQ(GetMenuItemCaption(222, 22020, wk::MF_BYCOMMAND, "x"), "Properties");
    EXPECT_EQ(GetMenuItemCaption(222, 22071, wk::MF_BYCOMMAND, "empty"), "empty");
    EXPECT_EQ(GetMenuItemCaption(222, 1, wk::MF_BYCOMMAND, "missing"), "missing");
    EXPECT_EQ(GetMenuItemCaption(222, 0, wk::MF_BYPOSITION), "Object");
    EXPECT_EQ(GetMenuItemCaption(5, 0, wk::MF_BYPOSITION, "no menu"), "no menu");
    EXPECT_EQ(GetMenuItemCaption(nullptr, 0, wk::MF_BYPOSITION), "");

    std::string deep = "<Menu>";
    // The loop runs kMaxMenuDepth + 2 times and the tags are closed again, so the text is well
    // formed and can be refused for its depth alone.
    for (int i = 0; i <= kMaxMenuDepth + 1; ++i)
        deep += "<Popup Text=\"p\">";
    for (int i = 0; i <= kMaxMenuDepth + 1; ++i)
        deep += "</Popup>";
    deep += "</Menu>";
    // Each text breaks one rule: no content, id 0, an id above the 16-bit limit of 65535, an
    // unknown element, a wrong root, unclosed tags.
    const char* bad[] = {"",
                         "<Menu><Item Id=\"0\"/></Menu>",
                         "<Menu><Item Id=\"70000\"/></Menu>",
                         "<Menu><Button/></Menu>",
                         "<Other/>",
                         "<Menu><Popup>"};
    for (const char* text : bad)
        EXPECT_FALSE(ParseMenuXml(text)) << text;
    EXPECT_FALSE(ParseMenuXml(deep));
}

TEST(UiHelpers, BlendModeNames) {
    struct Case {
        int mode, invert, allow, mask;
        const char* text;
    };
    // The other three arguments are varied for mode 101. With mask 0, invert gives "Invert mask"
    // if allow is set and plain "Mask" if not; masks 1 and 2 name an inpaint method, and mask 1
    // does so even with invert set. The modes 33 and -1 and the mask 3 give an empty name.
    const Case cases[] = {
        {0, 0, 1, 0, "Clear"},
        {14, 0, 1, 0, "Multiply"},
        {32, 0, 1, 0, "Divide"},
        {100, 0, 1, 0, "Blend"},
        {101, 1, 1, 0, "Invert mask"},
        {101, 1, 0, 0, "Mask"},
        {101, 0, 1, -1, "Mask"},
        {101, 1, 1, 1, "Telea inpaint"},
        {101, 0, 1, 2, "Navier-Stokes inpaint"},
        {102, 0, 1, 0, "Use layer's properties"},
        {33, 0, 1, 0, ""},
        {101, 0, 1, 3, ""},
        {-1, 0, 1, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetBlendModeName(c.mode, c.invert, c.allow, c.mask), c.text) << c.mode;
}

TEST(UiHelpers, BoldFontMadeOnce) {
    wk::test::Harness h;
    wk::Wnd w;
    ASSERT_TRUE(w.CreateEx(0, "wkDrawn", "", wk::WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    std::optional<gfx::Font> bold;
    EXPECT_EQ(ApplyBoldFont(&w, bold, nullptr), 0);
    EXPECT_FALSE(bold);
    gfx::Font source;
    source.face = "DejaVu Sans";
    ApplyBoldFont(&w, bold, &source);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->weight, gfx::FW_BOLD);
    EXPECT_EQ(w.GetFont(), *bold);
    gfx::Font other;
    other.face = "Other";
    ApplyBoldFont(&w, bold, &other); // the font already made is kept
    EXPECT_EQ(bold->face, "DejaVu Sans");
    EXPECT_EQ(w.GetFont().face, "DejaVu Sans");
    w.DestroyWindow();
}

struct FakeObjects : IObjectsById {
    CBaseObject* FindObjectByID(std::int32_t id) const override {
        // 0x1000 is a marker address that the tests compare and do not dereference.
        return id == 42 ? reinterpret_cast<CBaseObject*>(0x1000) : nullptr;
    }
};
struct FakeContext : IEditorContext {
    FakeObjects objects;
    bool has = true;
    const IObjectsById* GetCurrentObjects() const override { return has ? &objects : nullptr; }
};
struct FakeRecord : IListRecord {
    std::vector<double> values;
    int GetItemCount() const override { return int(values.size()); }
    // The index is not checked, so the code under test has to look at GetItemCount before it reads
    // the second item.
    double GetItemValue(int i) const override { return values[size_t(i)]; }
};

TEST(UiHelpers, RecordObjectBySecondItem) {
    FakeContext context;
    FakeRecord record;
    // The id is the second value rounded to the nearest integer: 41.6 and 42.4 both become 42,
    // while 1e300 fits no 32-bit id and finds nothing.
    record.values = {7, 41.6};
    EXPECT_EQ(FindRecordObject(&context, &record), reinterpret_cast<CBaseObject*>(0x1000));
    record.values = {7, 42.4, 1};
    EXPECT_NE(FindRecordObject(&context, &record), nullptr);
    record.values = {42};
    EXPECT_EQ(FindRecordObject(&context, &record), nullptr); // fewer than two items
    record.values = {0, 1e300};
    EXPECT_EQ(FindRecordObject(&context, &record), nullptr);
    record.values = {0, 42};
    EXPECT_EQ(FindRecordObject(nullptr, &record), nullptr);
    EXPECT_EQ(FindRecordObject(&context, nullptr), nullptr);
    context.has = false;
    EXPECT_EQ(FindRecordObject(&context, &record), nullptr);
}

TEST(UiHelpers, SetWindowTextIfChangedSetsOnlyANewText) {
    wk::test::Harness h;
    wk::Wnd page;
    ASSERT_TRUE(page.CreateEx(0, "Page", "", wk::WS_POPUP, RECT{0, 0, 100, 50}, nullptr, 0));
    wk::Edit edit;
    ASSERT_TRUE(edit.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 80, 20}, &page, 5));
    EXPECT_TRUE(SetWindowTextIfChanged(&edit, "X: 1, Y: 2"));
    edit.SetSel(3, 3);
    EXPECT_FALSE(SetWindowTextIfChanged(&edit, "X: 1, Y: 2"));
    int start = 0, end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 3); // an unchanged text keeps the caret
    EXPECT_TRUE(SetWindowTextIfChanged(&edit, "X: 1, Y: 3"));
    EXPECT_EQ(edit.GetWindowText(), "X: 1, Y: 3");
    EXPECT_FALSE(SetWindowTextIfChanged(nullptr, "x"));
}

// Whether a small vector's data lies inside the object (no heap block).
template <class V> bool Inline(const V& v) {
    const auto* p = reinterpret_cast<const char*>(v.data());
    const auto* o = reinterpret_cast<const char*>(&v);
    return p >= o && p < o + sizeof(V);
}

TEST(UiHelpers, ShortTextsStayInsideTheirBuffers) {
    struct Case {
        const char* format;
        int value;
        const char* text;
        std::size_t elements;
        bool inside;
    };
    // The element count includes the terminating zero. Seven digits make 8 elements and still fit
    // inside, eight digits make 9 and go to the heap, and an empty format still leaves 1.
    for (const Case& c : {Case{"%d", 42, "42", 3, true}, Case{"%d", 1234567, "1234567", 8, true},
                          Case{"%d", 12345678, "12345678", 9, false}, Case{"", 5, "", 1, true}}) {
        const auto out = FormatWideText(c.format, c.value);
        EXPECT_STREQ(out.data(), c.text) << c.format << c.value;
        EXPECT_EQ(out.size(), c.elements) << c.value;
        EXPECT_EQ(Inline(out), c.inside) << c.value;
    }
    // A format the formatter rejects (a wide-character conversion of a code it cannot write)
    // gives the format text itself.
    const auto rejected = FormatWideText("%lc%%", wint_t(0xD800));
    EXPECT_STREQ(rejected.data(), "%lc%%");

    wk::test::Harness h;
    wk::Wnd page;
    ASSERT_TRUE(page.CreateEx(0, "Page", "", wk::WS_POPUP, RECT{0, 0, 100, 50}, nullptr, 0));
    // An edit that counts the texts written to it.
    struct CountingEdit : wk::Edit {
        // WindowProc dereferences this without a check, so the test sets it before Create, ahead
        // of the first WM_SETTEXT.
        int* writes = nullptr;
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
            if (msg == wk::WM_SETTEXT)
                ++*writes;
            return wk::Edit::WindowProc(msg, w, l);
        }
    } edit;
    int writes = 0;
    edit.writes = &writes;
    ASSERT_TRUE(edit.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 80, 20}, &page, 5));
    struct Write {
        const char* shown;
        const char* next;
        bool written;
    };
    // "50" to "5" catches a comparison that stops at the shorter text, and "abc" to "ABC" one that
    // ignores case.
    for (const Write& c : {Write{"50", "50", false}, Write{"50", "5", true}, Write{"", "", false},
                           Write{"abc", "ABC", true}}) {
        edit.SetWindowText(c.shown);
        // Showing the starting text was itself a WM_SETTEXT, so the count starts again here.
        writes = 0;
        EXPECT_EQ(SetWindowTextIfChanged(&edit, c.next), c.written) << c.shown << c.next;
        EXPECT_EQ(writes, c.written ? 1 : 0) << c.shown << c.next;
        EXPECT_EQ(edit.GetWindowText(), c.next);
    }
    // The terminator takes no element here: eight characters stay inside, and nine go to a heap
    // block of exactly 9.
    edit.SetWindowText("12345678");
    auto read = ReadWindowText(&edit);
    EXPECT_TRUE(Inline(read));
    edit.SetWindowText("123456789");
    read = ReadWindowText(&edit);
    EXPECT_FALSE(Inline(read));
    EXPECT_EQ(read.capacity(), 9u);
}

TEST(UiHelpers, AssignTextIfChangedCountsCase) {
    std::string target = "Same";
    EXPECT_FALSE(AssignTextIfChanged(target, "Same"));
    EXPECT_EQ(target, "Same");
    EXPECT_TRUE(AssignTextIfChanged(target, "same"));
    EXPECT_EQ(target, "same");
    // Texts that agree up to an embedded zero are equal.
    std::string zero("ab\0x", 4);
    EXPECT_FALSE(AssignTextIfChanged(zero, std::string("ab\0y", 4)));
    EXPECT_EQ(zero, std::string("ab\0x", 4));
}

} // namespace
} // namespace qc::ui
