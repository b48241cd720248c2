/*
 * Checks markup documents from parsing to the drawn pixel. Most tests parse a string into a
 * Document, give it a rectangle through Layout and then read element rectangles, property values
 * or handler calls. Layout has to come before anything that depends on positions: rectangles, hit
 * tests, mouse moves, raised mouse events and Render. Two tests run the engine inside a MarkupView
 * and a tooltip instead, with a Harness supplying rendering, clicks and the passing of time.
 */
#include "platform/window/core/Markup.h"

#include <gtest/gtest.h>

#include "platform/window/core/MarkupView.h"
#include "platform/window/core/ToolTips.h"
#include "platform/window/headless/Harness.h"

namespace wk::markup {
namespace {

// The resources, when there are any, stand ahead of the body, so a StaticResource in the body
// refers to something already declared. Without them the element is left out altogether.
std::string Page(const std::string& body, const std::string& resources = "") {
    return "<Page xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\" "
           "xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\">" +
           (resources.empty() ? "" : "<Page.Resources>" + resources + "</Page.Resources>") + body +
           "</Page>";
}

// The arranged rectangle of the element carrying the tag.
RECT RectOf(Document& doc, const std::string& tag) {
    // An unknown tag yields four times -1, which differs from each rectangle the layout table
    // expects, so a misspelt tag fails there. If a tag occurs twice, the element visited last
    // wins.
    RECT found{-1, -1, -1, -1};
    doc.ForEach([&](Element& e, int) {
        if (e.Tag() == tag)
            found = e.Rect();
    });
    return found;
}

std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

TEST(MarkupLayout, ElementRectanglesFollowTheLayoutRules) {
    struct Case {
        const char* what;
        std::string body;
        SIZE area;
        std::vector<std::pair<std::string, std::string>> rects; // tag, "l,t,r,b"
    };
    // Where the less obvious numbers come from: in the weighted columns 300 less the fixed 60
    // leaves 240, shared 1 to 2 as 80 and 160, so the columns start at 60 and 140. In the border
    // case thickness 2 and padding 3 inset the child by 5 on each side, and its height of 10 grows
    // to 20 outside. MaxWidth 50 in a panel 200 wide leaves 150, split evenly, so that element
    // runs from 75 to 125.
    const std::vector<Case> cases = {
        {"grid rows of pixels, auto and star",
         "<Grid><Grid.RowDefinitions><RowDefinition Height='100'/><RowDefinition Height='Auto'/>"
         "<RowDefinition Height='*'/></Grid.RowDefinitions>"
         "<Border Tag='a' Grid.Row='0'/><Border Tag='b' Grid.Row='1' Height='30'/>"
         "<Border Tag='c' Grid.Row='2'/></Grid>",
         SIZE{300, 400},
         {{"a", "0,0,300,100"}, {"b", "0,100,300,130"}, {"c", "0,130,300,400"}}},
        {"grid columns with weighted stars and a span",
         "<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='60'/><ColumnDefinition "
         "Width='*'/><ColumnDefinition Width='2*'/></Grid.ColumnDefinitions>"
         "<Border Tag='a'/><Border Tag='b' Grid.Column='1'/><Border Tag='c' Grid.Column='2'/>"
         "<Border Tag='d' Grid.Column='1' Grid.ColumnSpan='2'/></Grid>",
         SIZE{300, 50},
         {{"a", "0,0,60,50"}, {"b", "60,0,140,50"}, {"c", "140,0,300,50"}, {"d", "60,0,300,50"}}},
        {"vertical stack panel with a margin",
         "<StackPanel><Border Tag='a' Height='20'/><Border Tag='b' Height='30' Margin='5'/>"
         "</StackPanel>",
         SIZE{200, 300},
         {{"a", "0,0,200,20"}, {"b", "5,25,195,55"}}},
        {"horizontal stack panel",
         "<StackPanel Orientation='Horizontal'><Border Tag='a' Width='40'/>"
         "<Border Tag='b' Width='60' Margin='0,10,0,0'/></StackPanel>",
         SIZE{200, 100},
         {{"a", "0,0,40,100"}, {"b", "40,10,100,100"}}},
        {"border thickness and padding",
         "<Border Tag='o' BorderThickness='2' Padding='3' VerticalAlignment='Top'>"
         "<Border Tag='i' Height='10'/></Border>",
         SIZE{100, 100},
         {{"o", "0,0,100,20"}, {"i", "5,5,95,15"}}},
        {"alignment of a sized element",
         "<Grid><Border Tag='c' Width='20' Height='10' HorizontalAlignment='Center' "
         "VerticalAlignment='Bottom'/></Grid>",
         SIZE{100, 100},
         {{"c", "40,90,60,100"}}},
        {"a star grid in a vertical stack panel takes its content's height",
         "<StackPanel><Grid Tag='g'><Grid.ColumnDefinitions><ColumnDefinition/><ColumnDefinition "
         "Width='Auto'/></Grid.ColumnDefinitions><Border Height='12'/><Border Grid.Column='1' "
         "Width='30' Height='8'/></Grid><Border Tag='after' Height='5' "
         "MaxWidth='50'/></StackPanel>",
         SIZE{200, 300},
         {{"g", "0,0,200,12"}, {"after", "75,12,125,17"}}},
        {"a collapsed element takes no room",
         "<StackPanel><Border Tag='a' Height='20' Visibility='Collapsed'/>"
         "<Border Tag='b' Height='20'/></StackPanel>",
         SIZE{100, 100},
         {{"b", "0,0,100,20"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto doc = Document::Parse(Page(c.body), &error);
        ASSERT_TRUE(doc) << error;
        doc->Layout(RECT{0, 0, c.area.cx, c.area.cy});
        for (const auto& [tag, want] : c.rects)
            EXPECT_EQ(Str(RectOf(*doc, tag)), want) << tag;
    }
}

TEST(MarkupLayout, TextWrapsAtTheWidthAndInlinesCoverTheirText) {
    const std::string text = "one two three four five six seven eight nine ten eleven twelve";
    auto doc = Document::Parse(Page("<StackPanel><TextBlock Tag='w' TextWrapping='Wrap'>" + text +
                                    "</TextBlock><TextBlock Tag='n'>" + text +
                                    "</TextBlock><TextBlock Tag='l'>go <Hyperlink "
                                    "Tag='link'>here</Hyperlink></TextBlock></StackPanel>"));
    ASSERT_TRUE(doc);
    doc->Layout(RECT{0, 0, 120, 600});
    const RECT w = RectOf(*doc, "w"), n = RectOf(*doc, "n");
    // The same text without wrapping gives the height of one line, so the test needs no font
    // measurements of its own.
    const int line = n.bottom - n.top;
    // Guards the next check: with a line height of 0 any wrapped height would pass.
    EXPECT_GT(line, 8);
    EXPECT_GE(w.bottom - w.top, 3 * line); // wrapped onto several lines
    const RECT link = RectOf(*doc, "link");
    EXPECT_GT(link.left, RectOf(*doc, "l").left);
    EXPECT_GT(link.right, link.left);
    // The centre of the link lies inside the TextBlock too; the inline has to win over the block
    // that contains it.
    Element* hit = doc->HitTest(POINT{(link.left + link.right) / 2, (link.top + link.bottom) / 2});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Tag(), "link");
}

TEST(MarkupStyle, MouseOverTriggerChangesForegroundAndBack) {
    // The TextBlock takes y 0 to 20 and the Border below it y 20 to 70, so y 5 and y 60 lie in
    // different elements. The Border carries no tag and no trigger.
    auto doc = Document::Parse(Page(
        "<StackPanel><TextBlock Tag='t' Style='{StaticResource s}' Height='20'>x</TextBlock>"
        "<Border Height='50'/></StackPanel>",
        "<Style x:Key='s' TargetType='TextBlock'><Setter Property='Foreground' Value='#A0A0A0'/>"
        "<Style.Triggers><Trigger Property='IsMouseOver' Value='True'><Setter "
        "Property='Foreground' Value='#25c4b6'/></Trigger></Style.Triggers></Style>"));
    ASSERT_TRUE(doc);
    doc->Layout(RECT{0, 0, 100, 100});
    Element* t = nullptr;
    doc->ForEach([&](Element& e, int) {
        if (e.Tag() == "t")
            t = &e;
    });
    ASSERT_TRUE(t);
    // Get returns the value as the style spells it, so the comparison is one of text, letter case
    // included.
    EXPECT_EQ(t->Get("Foreground"), "#A0A0A0");
    EXPECT_TRUE(doc->MouseMove(POINT{5, 5}));
    EXPECT_TRUE(t->IsMouseOver());
    EXPECT_EQ(t->Get("Foreground"), "#25c4b6");
    EXPECT_TRUE(doc->WantsHandCursor()); // tagged
    EXPECT_FALSE(doc->MouseMove(POINT{6, 6}));
    EXPECT_TRUE(doc->MouseMove(POINT{5, 60}));
    EXPECT_EQ(t->Get("Foreground"), "#A0A0A0");
    EXPECT_FALSE(doc->WantsHandCursor());
    // No position stands for a pointer that has left; the last move put it over the Border, so
    // this too is a change.
    EXPECT_TRUE(doc->MouseMove(std::nullopt));
}

TEST(MarkupEvents, RoutedEventsBubbleUntilHandledAndTheWalkVisitsChildrenFirst) {
    auto doc = Document::Parse(Page("<Border Tag='outer'><StackPanel Tag='mid'><Border "
                                    "Tag='inner' Height='10'/></StackPanel></Border>"));
    ASSERT_TRUE(doc);
    doc->Layout(RECT{0, 0, 50, 50});
    std::vector<std::string> order, calls;
    doc->Walk([&](Element& e) {
        order.push_back(e.Tag());
        e.AddHandler("MouseLeftButtonUp", [&calls](Element& sender, RoutedEventArgs& a) {
            calls.push_back(sender.Tag());
            if (sender.Tag() == "mid")
                a.handled = true;
        });
    });
    EXPECT_EQ(order, (std::vector<std::string>{"inner", "mid", "outer"}));
    // The point lies in all three nested elements. The event starts at inner and goes up; mid sets
    // handled, so outer is not called and the result is true.
    EXPECT_TRUE(doc->RaiseMouseEvent("MouseLeftButtonUp", POINT{5, 5}));
    EXPECT_EQ(calls, (std::vector<std::string>{"inner", "mid"}));
    calls.clear();
    // No element has a handler for this event, so it goes unhandled and yields false.
    EXPECT_FALSE(doc->RaiseMouseEvent("MouseLeftButtonDown", POINT{5, 5}));
    EXPECT_TRUE(calls.empty());
}

TEST(MarkupParse, BadInputsAreRefusedOrKeptHarmless) {
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<Border>";
    for (int i = 0; i < 5000; ++i)
        deep += "</Border>";
    std::string error;
    EXPECT_FALSE(Document::Parse(Page(deep), &error));
    // The message has to speak of depth, so a refusal for some other reason does not pass.
    EXPECT_NE(error.find("deep"), std::string::npos);
    EXPECT_FALSE(Document::Parse("<Page><Grid></Page>", &error));
    EXPECT_FALSE(Document::Parse("", &error));
    // A '>' inside a quoted value and empty elements do not count as nesting.
    EXPECT_EQ(MarkupDepth("<a x='>'><b/><c y=\"<>\"><d/></c></a>"), 3);
    // Unknown colours, thicknesses and numbers fall back.
    auto doc = Document::Parse(Page("<Border Tag='b' Background='#zz' Margin='x,y' "
                                    "Width='abc' BorderThickness='-3'/>"));
    ASSERT_TRUE(doc);
    doc->Layout(RECT{0, 0, 40, 40});
    // The whole area: the unreadable margin and width count as not given, so the Border stretches
    // as an unsized one does.
    EXPECT_EQ(Str(RectOf(*doc, "b")), "0,0,40,40");
}

TEST(MarkupParse, Colours) {
    // Six digits leave out the alpha, which then becomes FF; eight digits begin with it. Three
    // digits stand for one per channel, each doubled, so f becomes ff. A length such as five is
    // refused.
    EXPECT_EQ(ParseColor("#303030"), 0xFF303030u);
    EXPECT_EQ(ParseColor("#80102030"), 0x80102030u);
    EXPECT_EQ(ParseColor("#fff"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseColor("White"), 0xFFFFFFFFu);
    EXPECT_FALSE(ParseColor("#12345"));
    EXPECT_FALSE(ParseColor("bogus"));
}

TEST(MarkupView, PaintsTheParentsBackgroundThenThePageAndRoutesClicks) {
    test::Harness h;
    // At 96 dpi one markup unit is one pixel, so Width 50 can be checked at fixed pixel positions.
    h.SetDpi(96);
    test::Recorder parent;
    ASSERT_TRUE(
        parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
    MarkupView view;
    ASSERT_TRUE(view.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 200}, &parent, 2314));
    ASSERT_TRUE(view.SetMarkup(Page("<Grid><Border Tag='MouseUp(x)' Width='50' Height='50' "
                                    "Background='#303030' HorizontalAlignment='Left' "
                                    "VerticalAlignment='Top'/></Grid>")));
    std::string clicked;
    view.GetDocument()->Walk([&](Element& e) {
        // Marking the event handled stops it at the innermost element. Otherwise it would go on to
        // the Grid, whose call would overwrite the recorded tag.
        e.AddHandler("MouseLeftButtonUp", [&](Element& s, RoutedEventArgs& a) {
            clicked = s.Tag();
            a.handled = true;
        });
    });
    const gfx::Image shot = h.Render(parent);
    // The mask drops the alpha byte and leaves the colour alone. Pixel 10,10 lies within the 50 by
    // 50 Border, 100,100 outside it.
    EXPECT_EQ(shot.GetPixel(10, 10) & 0xFFFFFFu, 0x303030u);
    EXPECT_NE(shot.GetPixel(100, 100) & 0xFFFFFFu, 0x303030u);
    h.Click(parent, POINT{20, 20});
    EXPECT_EQ(clicked, "MouseUp(x)");
    // The tagged element keeps its laid-out rectangle after the click.
    RECT tagged{};
    view.GetDocument()->Walk([&](Element& e) {
        if (e.Tag() == "MouseUp(x)")
            tagged = e.Rect();
    });
    EXPECT_EQ(tagged, (RECT{0, 0, 50, 50}));
    view.DestroyWindow();
}

// A window whose one tool shows a markup card.
class CardOwner : public test::Recorder, public ToolTipSource {
public:
    // Reports one tool wherever the pointer is. The text is read anew on each call, so a test
    // changes the tip by assigning text before the next show.
    INT_PTR OnToolHitTest(POINT, ToolInfo* ti) override {
        ti->rect = RECT{0, 0, 100, 100};
        ti->text = text;
        return 1;
    }
    std::string text;
};

TEST(MarkupView, TooltipsOfTheMarkupStyleDrawTheirCardThroughTheEngine) {
    test::Harness h;
    h.SetDpi(96);
    CardOwner owner;
    ASSERT_TRUE(
        owner.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
    ToolTips tips;
    tips.Attach(&owner, &owner);
    tips.SetStyle(ToolTips::kMarkupStyle);
    tips.SetInitialDelay(10);
    owner.text = "<Border Background='#102030' Width='40' Height='20'><TextBlock>a</TextBlock>"
                 "</Border>";
    auto show = [&] {
        tips.RelayEvent(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        // 20 passes the initial delay of 10 set above, so the tip is due.
        h.Advance(20);
    };
    show();
    ASSERT_TRUE(tips.IsShown());
    EXPECT_TRUE(tips.IsCardShown());
    EXPECT_EQ(tips.GetShownText(), "a");
    RECT r{};
    GetWindowRect(tips.GetTipWindow(), &r);
    const RECT m = tips.GetMargin();
    // Card width 40 plus the margins plus one pixel of edge on either side, which makes the 2.
    EXPECT_EQ(r.right - r.left, 40 + m.left + m.right + 2);
    EXPECT_EQ(r.bottom - r.top, 20 + m.top + m.bottom + 2);
    const gfx::Image shot = h.Render(tips.GetTipWindow());
    // The edge and the margin lead to the card's corner; 30,15 from there is inside the 40 by 20
    // card but away from its letter.
    EXPECT_EQ(shot.GetPixel(1 + m.left + 30, 1 + m.top + 15) & 0xFFFFFFu, 0x102030u);
    // Text that is not markup stays text.
    tips.Reset();
    // The '<' in it shows that this character alone does not make a text markup.
    owner.text = "plain < text";
    show();
    ASSERT_TRUE(tips.IsShown());
    EXPECT_FALSE(tips.IsCardShown());
    tips.Detach();
}

TEST(Markup, BorderBackgroundsTakeLinearGradientBrushes) {
    struct Case {
        const char* end;
        POINT first, last; // where the first and the last stop's colour show
    };
    // An end point of 1,0 runs the gradient from left to right, 0,1 from top to bottom. The
    // samples lie just inside the edges: on the 20 pixel height y 1 gives about 19 of 255, under
    // the limit 0x20 (32), and y 18 about 236, over 0xE0 (224).
    const Case cases[] = {{"1,0", {1, 10}, {98, 10}}, {"0,1", {50, 1}, {50, 18}}};
    for (const auto& c : cases) {
        const std::string page =
            std::string("<Border Width=\"100\" Height=\"20\"><Border.Background>"
                        "<LinearGradientBrush StartPoint=\"0,0\" EndPoint=\"") +
            c.end +
            "\"><GradientStop Color=\"#000000\" Offset=\"0\"/><GradientStop Color=\"#FFFFFF\" "
            "Offset=\"1\"/></LinearGradientBrush></Border.Background></Border>";
        auto doc = Document::Parse(page);
        ASSERT_TRUE(doc);
        gfx::Image image(100, 20);
        gfx::Canvas canvas(image);
        doc->Layout(RECT{0, 0, 100, 20});
        doc->Render(canvas);
        // Both stops are greys, so the lowest byte speaks for the whole colour.
        EXPECT_LT(image.GetPixel(c.first.x, c.first.y) & 0xFF, 0x20u) << c.end;
        EXPECT_GT(image.GetPixel(c.last.x, c.last.y) & 0xFF, 0xE0u) << c.end;
    }
}

} // namespace
} // namespace wk::markup
