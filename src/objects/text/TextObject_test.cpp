// The plain text object and the callout: stored sections, the font at the zoom, frames (text,
// alignment, subtitles, margins), scaling, copies, the callout's frame pixels and the group edits.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "TestEnvironment.h"
#include "model/objectbase/EditGroupSync.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/TextGridTestRows.h"
#include "objects/text/TextObject.h"
#include "objects/text/TextObjectGroup.h"
#include "objects/text/TooltipObject.h"
#include "platform/text/StringLayout.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::objtest::CTestContainer;
using richtext::test::InkBox;
using richtext::test::PixelAt;

std::string ObjectFile(const char* name = "plain.obj") {
    return (qc::test::TestRoot() / name).string();
}

// The fatal check on Commit leaves only this helper; the calling test goes on and meets the
// failure again when it reads the file.
void SaveTo(CTextObject& o, const std::string& file) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
    CStorageWriter sub = root.CreateStorage("O");
    EXPECT_TRUE(o.Save(sub, nullptr));
    ASSERT_TRUE(root.Commit());
}

void LoadFrom(CTextObject& o, const std::string& file) {
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    CStorageReader sub = root.OpenStorage("O");
    EXPECT_TRUE(o.Load(sub, nullptr));
}

// A text object of the given class in a container (25 frames per second), w x h pixels.
template <class T> T* Place(CTestContainer& container, int w, int h) {
    // The id is taken from the number of objects already in the container, before this one is
    // added, so the first object gets 1 and the next 2. The tests never delete the object
    // themselves after handing it to AddTop.
    auto* o = new T();
    o->SetObjectId(int(container.Top.GetObjects().size()) + 1);
    container.AddTop(o);
    o->SetRect(0, 0, w, h);
    return o;
}

// Returns a reference to the object's own image, not a copy. A later Render of the same object
// therefore changes what an earlier result shows, and a test that wants to compare must keep the
// pixel pointer beforehand.
const CBufferedImage& Render(CTextObject& o) {
    o.PreparePreOwnBufferedImage();
    return o.GetBufferedImage();
}

TEST(PlainText, NewObjectDefaultsAndFontAtTheZoom) {
    CTextObject o;
    EXPECT_EQ(o.GetClassId(), 20);
    EXPECT_EQ(o.m_text, "Enter text");
    EXPECT_EQ(o.m_height, -37);
    EXPECT_EQ(o.m_faceName, "Tahoma");
    EXPECT_TRUE(o.IsKindOf("CTextObject"));
    EXPECT_TRUE(o.IsKindOf("CDrawableObject"));

    struct Case {
        // The expected heights are height * zoom - 0.999 cut toward zero, for both signs. So -37
        // at 1.0 gives -37.999 and stays -37, while 37 at 0.5 gives 17.501 and becomes 17, not 18.
        std::int32_t height;
        double zoom;
        LONG expected;
        const char* face;
    };
    // clang-format off
    const Case cases[] = {
        {-37, 1.0,  -37, "Tahoma"},
        {-37, 0.5,  -19, "Tahoma"}, // -18.5 - 0.999 truncated
        {-15, 0.5,  -8,  "Tahoma"},
        {-14, 0.5,  -7,  "Arial"},  // below 8 pixels
        {37,  0.5,  17,  "Tahoma"},
        {5,   1.0,  4,   "Arial"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // One object runs through all rows, so the order matters: Tahoma coming back at height 37
        // after the Arial row shows that the small-size replacement goes into the made font only
        // and leaves m_faceName alone.
        o.m_height = c.height;
        o.SetZoom(c.zoom);
        o.CreateTextFont();
        ASSERT_NE(o.GetTextFont(), nullptr);
        EXPECT_EQ(o.GetTextFont()->lfHeight, c.expected) << c.height << " at " << c.zoom;
        EXPECT_EQ(richtext::FaceNameOf(*o.GetTextFont()), qc::text::Utf8ToUtf16(c.face));
    }
    // LOGFONT angles are in tenths of a degree, so 900 is a quarter turn. It goes into the
    // escapement, and lfOrientation stays 0.
    o.m_orientation = 900;
    const LOGFONTW lf = o.BuildLogFont();
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfOrientation, 0);
    o.m_bold = 1;
    EXPECT_EQ(o.BuildLogFont().lfWeight, 700);
}

TEST(PlainText, SavesAllValuesAlwaysAndReadsThemBack) {
    CTextObject o;
    SaveTo(o, ObjectFile());
    {
        CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile(), false);
        CStorageReader sub = root.OpenStorage("O");
        auto section = sub.OpenProperties(FMTID_TextObject);
        ASSERT_FALSE(section.IsPropertiesFailed());
        for (const char* key :
             {"TextColor",    "FillBackground", "BackgroundColor", "Mode",
              "Aligment",     "Layout",         "RenderingHint",   "HotkeyPrefixMode",
              "TrimmingMode", "TextFlags",      "MarginTop",       "MarginLeft",
              "MarginRight",  "MarginBottom",   "Charset",         "Height",
              "Orientation",  "Pitch",          "fsBold",          "fsItalic",
              "fsUnderline",  "fsStrikeOut"}) {
            // Only the return value counts here: a key that was left out because its value is the
            // default would make ReadInt fail. The preset number is never compared.
            std::int32_t v = 12345;
            EXPECT_TRUE(section.ReadInt(key, &v)) << key << " written at its default";
        }
        std::string text, name;
        EXPECT_TRUE(section.ReadString("Text", &text));
        EXPECT_TRUE(section.ReadString("Name", &name));
        EXPECT_EQ(text, "Enter text");
        EXPECT_EQ(name, "Tahoma");
    }
    CTextObject changed;
    // The values set here differ from those of a new object where the defaults are checked in this
    // file (text, face and height), so a load that skipped them would show. The text also carries
    // a line break through the file.
    changed.m_text = "Zwei\r\nZeilen";
    changed.m_textColor = 0x123456;
    changed.m_alignment = 2;
    changed.m_marginLeft = 7;
    changed.m_faceName = "DejaVu Sans";
    changed.m_height = -20;
    changed.m_strikeOut = 1;
    SaveTo(changed, ObjectFile("a.obj"));
    CTextObject back;
    LoadFrom(back, ObjectFile("a.obj"));
    EXPECT_EQ(back.m_text, changed.m_text);
    EXPECT_EQ(back.m_textColor, 0x123456u);
    EXPECT_EQ(back.m_alignment, 2);
    EXPECT_EQ(back.m_marginLeft, 7);
    EXPECT_EQ(back.m_faceName, "DejaVu Sans");
    EXPECT_EQ(back.m_height, -20);
    EXPECT_EQ(back.m_strikeOut, 1);
}

TEST(PlainText, LongFaceNamesAreCutWhenLoaded) {
    CTextObject o;
    // LOGFONTW holds 32 characters for the face name including the closing zero, which leaves 31
    // of the 40 written here.
    o.m_faceName = std::string(40, 'F');
    SaveTo(o, ObjectFile());
    CTextObject back;
    LoadFrom(back, ObjectFile());
    EXPECT_EQ(back.m_faceName, std::string(31, 'F'));
}

TEST(PlainText, NewObjectDrawsWhiteTextOnATransparentImage) {
    QC_REQUIRE_LIBERATION();
    CTestContainer container;
    auto* o = Place<CTextObject>(container, 300, 60);
    const CBufferedImage& image = Render(*o);
    ASSERT_EQ(image.Width(), 300);
    ASSERT_EQ(image.Height(), 60);
    // The fill is off in a new object, so the image must keep its alpha channel; the background
    // cases in the next test expect an opaque image as soon as the fill is on.
    EXPECT_FALSE(image.IsOpaque());
    const RECT ink = InkBox(image);
    ASSERT_GT(ink.right, ink.left);
    EXPECT_LT(ink.left, 5);
    for (int y = ink.top; y < ink.bottom; ++y)
        for (int x = ink.left; x < ink.right; ++x) {
            const auto p = PixelAt(image, x, y);
            // Clear pixels are passed over because their colour has no effect. Wherever there is
            // coverage the colour must be full white, so the soft glyph edges may show in the
            // alpha alone.
            if (p.a) {
                ASSERT_TRUE(p.r == 255 && p.g == 255 && p.b == 255) << x << "," << y;
            }
        }
    EXPECT_EQ(PixelAt(image, 299, 59).a, 0);
    // Bit 4 of the picture flags is set by a frame that drew the image anew and is clear after a
    // frame that kept it, as the second Render below shows.
    EXPECT_EQ(o->GetPictureFlags() & 4, 4u);
    // Nothing changed: the image stays as it is.
    const std::uint8_t* pixels = image.Pixels();
    Render(*o);
    EXPECT_EQ(o->GetPictureFlags() & 4, 0u);
    EXPECT_EQ(o->GetBufferedImage().Pixels(), pixels);
    // Moved at the same size: the kept image is shown at the new place (it stayed at the old).
    o->SetRect(40, 30, 340, 90);
    Render(*o);
    EXPECT_EQ(o->GetBufferedImage().Pixels(), pixels);
    // The prepared position is fixed point with 12 fraction bits, so pixel 40 is stored as 163840.
    EXPECT_EQ(o->GetPreparedPicture().X, 40 << 12);
    EXPECT_EQ(o->GetPreparedPicture().Y, 30 << 12);
    // Under a pixel the image goes.
    o->SetZoom(0.002);
    // At zoom 0.002 the 300 x 60 box measures 0.6 x 0.12 pixels, and the object then holds no
    // pixels at all.
    EXPECT_EQ(Render(*o).Pixels(), nullptr);
}

TEST(PlainText, AlignmentBackgroundAndMargins) {
    QC_REQUIRE_LIBERATION();
    struct Case {
        // Margins are given as a RECT: left, top, right, bottom. In the 300 x 60 box, 200 + 200
        // leaves no width and 40 + 40 leaves no height, so both rows expect no ink even though the
        // second still has its fill.
        int alignment;
        int fill;
        RECT margins;
        const char* check;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, {0, 0, 0, 0},       "left"},
        {3, 0, {0, 0, 0, 0},       "left"},   // outside the list: near
        {1, 0, {0, 0, 0, 0},       "centre"},
        {2, 1, {0, 0, 0, 0},       "right"},
        {0, 0, {200, 0, 200, 0},   "empty"},  // margins wider than the box
        {0, 1, {0, 40, 0, 40},     "empty"},
    };
    // clang-format on
    for (const Case& c : cases) {
        CTestContainer container;
        auto* o = Place<CTextObject>(container, 300, 60);
        o->m_text = "Mid";
        o->m_faceName = "Liberation Sans";
        o->m_alignment = c.alignment;
        o->m_fillBackground = c.fill;
        // A COLORREF keeps red in the lowest byte and blue in the third, the reverse of the usual
        // hexadecimal notation.
        o->m_backgroundColor = 0x0000FF; // red
        o->SetMargins(c.margins);
        const CBufferedImage& image = Render(*o);
        ASSERT_TRUE(image.Pixels());
        EXPECT_EQ(image.IsOpaque(), c.fill != 0);
        const std::string check = c.check;
        // Ink: what differs from the fill.
        RECT ink{300, 60, 0, 0};
        // The box starts inside out, with left and top at the far edges and right and bottom at 0.
        // The first ink pixel pulls it into shape, and if there is none, right is still 0, which
        // the "empty" rows test.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 300; ++x) {
                const auto p = PixelAt(image, x, y);
                // With a fill, only the exact opaque red counts as background, so glyph edges
                // blended with the red are taken as ink too. Without a fill it is the alpha that
                // decides.
                const bool background =
                    c.fill ? (p.r == 255 && p.g == 0 && p.b == 0 && p.a == 255) : p.a == 0;
                if (!background)
                    ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
                           std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
            }
        // The empty rows leave the loop here, because the check below demands some ink.
        if (check == "empty") {
            EXPECT_EQ(ink.right, 0) << "nothing drawn";
            continue;
        }
        ASSERT_GT(ink.right, 0) << check;
        if (check == "left") {
            EXPECT_LT(ink.left, 6);
        }
        if (check == "right") {
            EXPECT_GT(ink.right, 294);
        }
        if (check == "centre") {
            // The line's box is centred; its ink within a pixel or two of the middle.
            EXPECT_NEAR((ink.left + ink.right) / 2.0, 150, 2.0);
        }
    }
}

TEST(PlainText, SubtitleModeShowsTheItemOfTheFrame) {
    QC_REQUIRE_LIBERATION();
    CTestContainer container;
    auto* o = Place<CTextObject>(container, 200, 60);
    // At 25 frames per second the first item runs from frame 25 up to but not including 50. The
    // second has a start time only, at frame 75, and stays up with no end, which is why frame 400
    // still shows it.
    o->m_text = "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000\nTwo\n";
    o->m_mode = 1;
    // Writing m_text and m_mode directly does not build the items, so the test parses by hand; the
    // grid and dialog routes do this themselves.
    o->ParseSubtitles();
    ASSERT_EQ(o->GetSubtitles().size(), 2u);
    struct Case {
        int frame;
        const char* shown;
    };
    const Case cases[] = {{0, nullptr},  {24, nullptr}, {25, "One"}, {49, "One"},
                          {50, nullptr}, {75, "Two"},   {400, "Two"}};
    for (const Case& c : cases) {
        container.CurrentTime = c.frame;
        const CBufferedImage& image = Render(*o);
        // The shown item is asked for after Render, as the frame drawn for the container's current
        // time is what selects it.
        const auto* shown = o->GetShownSubtitle();
        if (!c.shown) {
            EXPECT_EQ(shown, nullptr) << c.frame;
            EXPECT_EQ(InkBox(image).right, 0) << c.frame;
        } else {
            ASSERT_NE(shown, nullptr) << c.frame;
            EXPECT_EQ(shown->Text, c.shown);
            EXPECT_GT(InkBox(image).right, 0) << c.frame;
        }
    }
    // Without a container there are no items.
    CTextObject alone;
    // The same text gave two items for the object in the container, so the empty list comes from
    // the container being absent and not from the text.
    alone.m_text = o->m_text;
    alone.m_mode = 1;
    alone.ParseSubtitles();
    EXPECT_TRUE(alone.GetSubtitles().empty());
}

TEST(PlainText, ScalingKeepsSignsAndMinimumHeights) {
    struct Case {
        double factor;
        // The heights follow the ratio of the two cy values, not the factor: 20 * 10 / 1080 is
        // about 0.19, rounds to 0 and is raised to 1, where the factor 0.1 would give 2. Likewise
        // -1 never reaches 0, so the sign and its meaning survive. Margins have no such minimum: 5
        // goes to 0. A factor of 1 returns early in effect, even with sizes that differ by two.
        SIZE newSize, oldSize;
        std::int32_t height, margin;
        std::int32_t expectedHeight, expectedMargin;
    };
    // clang-format off
    const Case cases[] = {
        {1.0, {0, 1080}, {0, 540},  -37, 5, -37, 5}, // a factor of exactly 1 changes nothing
        {2.0, {0, 1080}, {0, 540},  -37, 5, -74, 10},
        {0.5, {0, 540},  {0, 1080}, -37, 5, -18, 2}, // 18.5 and 2.5 to even
        {0.1, {0, 10},   {0, 1080}, -1,  5, -1,  0},
        {0.1, {0, 10},   {0, 1080}, 20,  5, 1,   0},
    };
    // clang-format on
    for (const Case& c : cases) {
        CTextObject o;
        o.m_height = c.height;
        o.SetMargins({c.margin, c.margin, c.margin, c.margin});
        o.ScaleParameterValues(c.factor, CPointD{0, 0}, c.newSize, c.oldSize);
        EXPECT_EQ(o.m_height, c.expectedHeight) << c.factor << " " << c.height;
        EXPECT_EQ(o.m_marginLeft, c.expectedMargin) << c.factor;
    }
}

TEST(PlainText, CopyTakesTextOnlyWithFullCopyFlags) {
    CTextObject source;
    source.m_text = "Copied";
    source.m_mode = 1;
    source.m_textColor = 0x00FF00;
    source.m_height = -50;
    // The first element names the pair type so that the others can be bare braces. Flag value 2 is
    // the one that leaves text and mode behind; 0, 1 and 4 take them.
    for (const auto& [flags, withText] : {std::pair{0, true}, {1, true}, {4, true}, {2, false}}) {
        // A new target for each value keeps a text copied in one round from hiding that the next
        // round left it out.
        CTextObject target;
        target.Copy(&source, flags);
        // Colours and font values are copied whatever the flags say; only the text and its mode
        // depend on them.
        EXPECT_EQ(target.m_textColor, 0x00FF00u);
        EXPECT_EQ(target.m_height, -50);
        EXPECT_EQ(target.m_text == "Copied", withText) << flags;
        EXPECT_EQ(target.m_mode == 1, withText) << flags;
    }
    // Clone hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<CTextObject> clone(source.Clone(0));
    EXPECT_EQ(clone->m_text, "Copied");
    EXPECT_EQ(clone->GetTextFont(), nullptr) << "the font is not copied";
}

TEST(PlainText, FittingTheFontToTheWidth) {
    QC_REQUIRE_LIBERATION();
    CTestContainer container;
    auto* o = Place<CTextObject>(container, 400, 50);
    o->m_text = "Fit me";
    o->m_faceName = "Liberation Sans";
    o->m_height = -20;
    o->FitFontSizeToWidth();
    // Heights are negative, so a larger font has a smaller number.
    EXPECT_LT(o->m_height, -20) << "a narrow text grows";
    // The text at the fitted height fills the width within a pixel step.
    LOGFONTW lf = o->BuildLogFont();
    text::StringLayout layout;
    ASSERT_TRUE(layout.Layout(lf, o->m_text, {}, {}));
    // The measured width is rounded up to whole pixels and gets 3 more: 396.2 counts as 397 + 3 =
    // 400 and just fits. The extra 1 on the right allows for the last step of the fit.
    EXPECT_LE(std::trunc(layout.Bounds().width + 0.99999) + 3, 400.0 + 1);
    // The height follows the last text measured (one step away at most).
    EXPECT_NEAR(o->GetBottom() - o->GetTop(), layout.Bounds().height, 3.0);
    // By the measure above even an empty width would need 3 pixels, so a box 2 wide can't be met
    // and the search has to stop at its lower limit instead of running on to 0.
    o->SetRect(0, 0, 2, 50);
    o->FitFontSizeToWidth();
    EXPECT_EQ(o->m_height, -1) << "nothing fits: the smallest height";
}

TEST(PlainText, GridShowsTheCommonItemsThenTheTextSettings) {
    // Declared first and so destroyed last, after the container and the grid that are used while
    // it is in place.
    textobj::test::ScopedFactory factory;
    CTestContainer container;
    auto* o = Place<CTextObject>(container, 200, 60);
    textobj::test::Grid grid;
    GridRefreshContext context;
    context.grid = &grid;
    // The calls go through the base class because they use its forms, which take a refresh context
    // and a PropertyChange. The other tests call the text object directly with a grid and a
    // PropertyChangeNotice.
    CBaseObject* base = o;
    base->FillPropertyGrid(context);
    ASSERT_GE(grid.categories.size(), 2u) << "the common items and the text settings";
    ASSERT_NE(o->GetGridRow(CTextObject::kRowText), nullptr);
    // A text typed into the row reaches the object through the common entry.
    o->GetGridRow(CTextObject::kRowText)->SetValue("Typed");
    PropertyChange change;
    // The object learns which value was edited from the row pointer in the notice, so it must be
    // the very row it created.
    change.notice.item = o->GetGridRow(CTextObject::kRowText);
    EXPECT_NE(base->OnPropertyChanged(change), 0);
    EXPECT_EQ(o->m_text, "Typed");
}

TEST(PlainText, EditingInTheDialogTakesTextAndModeOnOk) {
    textobj::test::ScopedFactory factory;
    CTestContainer container;
    auto* o = Place<CTextObject>(container, 200, 60);
    textobj::test::Grid grid;
    o->FillPropertyGrid(&grid);
    int redraws = 0;
    int answer = 1;
    TextObjectServices services;
    services.EditPlainText = [&](std::string& text, int& mode) {
        EXPECT_EQ(text, "Enter text");
        text = "1\n0:0:1 --> 0:0:2\nSub\n";
        mode = 1;
        return answer;
    };
    services.RedrawEditor = [&](CBaseObject* object) {
        EXPECT_EQ(object, o);
        ++redraws;
    };
    SetTextObjectServices(services);
    answer = 2; // cancelled: nothing taken
    EXPECT_EQ(o->EditTextInDialog(true), 2);
    EXPECT_EQ(o->m_text, "Enter text");
    answer = 1;
    EXPECT_EQ(o->EditTextInDialog(true), 1);
    EXPECT_EQ(o->m_mode, 1);
    // The new text is parsed as part of accepting the dialog, so the item is there without a
    // separate ParseSubtitles call.
    EXPECT_EQ(o->GetSubtitles().size(), 1u);
    EXPECT_EQ(o->GetGridRow(CTextObject::kRowText)->GetValue(), o->m_text);
    EXPECT_EQ(dynamic_cast<IGridEnumItem*>(o->GetGridRow(CTextObject::kRowMode))->GetEnum(), 1);
    // Counts both calls together: the accepted one asks for a redraw and the cancelled one does
    // not.
    EXPECT_EQ(redraws, 1);
    // The two services capture local variables by reference, so they must be removed before this
    // test returns.
    SetTextObjectServices({});
    EXPECT_EQ(o->EditTextInDialog(true), 0) << "no dialog service";
}

// ---- callout ----

bool IsBody(const richtext::test::Pixel& p) {
    // This is the callout's default background 0xE0FFFF read as a COLORREF: red 255, green 255,
    // blue 224. Tests that use it must leave that colour unchanged.
    return p.r == 255 && p.g == 255 && p.b == 224 && p.a == 255;
}
// The limits keep black text (below 60) and white (above 200) out, and the body colour fails
// because its blue differs from its red. Partly covered outline pixels still count, as any alpha
// above 0 will do.
bool IsGrey(const richtext::test::Pixel& p) {
    return p.a > 0 && p.r == p.g && p.g == p.b && p.r > 60 && p.r < 200;
}

TEST(Callout, NewCalloutFrame) {
    QC_REQUIRE_LIBERATION();
    CTestContainer container;
    auto* o = Place<CTooltipObject>(container, 200, 100);
    EXPECT_EQ(o->GetClassId(), 21);
    EXPECT_EQ(o->m_objectType, 12);
    EXPECT_EQ(o->m_textColor, 0u);
    EXPECT_EQ(o->m_backgroundColor, 0xE0FFFFu);
    EXPECT_EQ(o->m_marginTop, 2);
    const CBufferedImage& image = Render(*o);
    ASSERT_EQ(image.Width(), 200);
    EXPECT_TRUE(IsBody(PixelAt(image, 100, 8))) << "the body above the text";
    EXPECT_EQ(PixelAt(image, 0, 0).a, 0) << "the rounded corner leaves the corner clear";
    EXPECT_TRUE(IsGrey(PixelAt(image, 100, 0))) << "the outline at the top edge";
    // The text is black and centred.
    int darkLeft = 200, darkRight = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const auto p = PixelAt(image, x, y);
            // Needs full opacity and values below 60, so the outline, which IsGrey places above
            // 60, can't widen the measured span of the text.
            if (p.a == 255 && p.r < 60 && p.g < 60 && p.b < 60)
                darkLeft = std::min(darkLeft, x), darkRight = std::max(darkRight, x + 1);
        }
    ASSERT_LT(darkLeft, darkRight);
    EXPECT_NEAR((darkLeft + darkRight) / 2.0, 100, 2.0);
}

TEST(Callout, ShapeTypesOutlineAndCorners) {
    QC_REQUIRE_LIBERATION();
    struct Case {
        int type;
        // The rows change one thing at a time from type 12 or a tipped type. Negative radius and
        // width are drawn as if at their lower limit, giving square corners, while an outline of
        // 5000 leaves no room for a shape and the frame stays clear.
        std::int32_t roundCX, transparency, lineWidth;
        const char* check;
    };
    // clang-format off
    const Case cases[] = {
        {12, 0,  0, 1, "square"},
        {4,  20, 0, 1, "tip top"},
        {10, 20, 0, 1, "tip right"},
        {12, 20, 1, 1, "no outline"},
        {12, 20, 0, 3, "wide outline"},
        {12, -5, 0, -7, "square"},  // out-of-range values drawn clamped
        {4, 5000, 0, 5000, "empty"},  // an outline wider than the object
    };
    // clang-format on
    for (const Case& c : cases) {
        CTestContainer container;
        auto* o = Place<CTooltipObject>(container, 200, 100);
        // Without text the grey pixels counted below can come from the outline alone; soft glyph
        // edges might pass IsGrey as well.
        o->m_text = "";
        // Set through the method and not the member, because the type also decides the geometry
        // that the shape is drawn from.
        o->SetCalloutType(c.type);
        o->m_roundCX = c.roundCX;
        o->m_transparency = c.transparency;
        o->m_lineWidth = c.lineWidth;
        const CBufferedImage& image = Render(*o);
        ASSERT_TRUE(image.Pixels()) << c.check;
        const std::string check = c.check;
        int grey = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                grey += IsGrey(PixelAt(image, x, y));
        if (check == "square") {
            EXPECT_GT(PixelAt(image, 0, 0).a, 0) << "square corners";
            // Limits are applied while drawing and never written back, so a save after a frame
            // still holds -7.
            EXPECT_EQ(o->m_lineWidth, c.lineWidth) << "the stored value stays";
        } else if (check == "tip top") {
            // Type 4 has its tip at 0.5 across and 0.0 down, which is (100, 0) in this 200 x 100
            // box. Its body begins at 0.2 of the height, row 20, so (30, 10) lies above it and
            // must be clear.
            EXPECT_GT(PixelAt(image, 100, 1).a, 0) << "tip at the top centre";
            EXPECT_EQ(PixelAt(image, 30, 10).a, 0) << "above the body";
            EXPECT_TRUE(IsBody(PixelAt(image, 30, 50)));
        } else if (check == "tip right") {
            EXPECT_GT(PixelAt(image, 198, 50).a, 0) << "tip at the right middle";
            EXPECT_EQ(PixelAt(image, 190, 10).a, 0) << "right of the body";
            EXPECT_TRUE(IsBody(PixelAt(image, 100, 50)));
        } else if (check == "no outline") {
            // A transparency of 1 works as a switch that leaves out the outline; the body is still
            // filled.
            EXPECT_EQ(grey, 0);
            EXPECT_TRUE(IsBody(PixelAt(image, 100, 50)));
        } else if (check == "empty") {
            // The image itself exists, as checked above, but has no ink: not even the body is
            // drawn.
            EXPECT_EQ(InkBox(image).right, 0);
        } else if (check == "wide outline") {
            EXPECT_TRUE(IsGrey(PixelAt(image, 100, 2))) << "the pen reaches 2 pixels in";
            EXPECT_TRUE(IsBody(PixelAt(image, 100, 6)));
        }
    }
}

TEST(Callout, StorageScalingAndCopies) {
    CTooltipObject o;
    o.SetCalloutType(13);
    EXPECT_EQ(o.Geometry().right, 1.0);
    EXPECT_EQ(o.Geometry().tipX, 0.0);
    o.m_transparency = 1;
    o.m_lineWidth = 4;
    SaveTo(o, ObjectFile("c.obj"));
    CTooltipObject back;
    LoadFrom(back, ObjectFile("c.obj"));
    EXPECT_EQ(back.m_objectType, 13);
    EXPECT_EQ(back.m_transparency, 1);
    EXPECT_EQ(back.m_lineWidth, 4);
    EXPECT_EQ(back.m_textColor, 0u) << "the text section read too";
    {
        CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile("c.obj"), false);
        CStorageReader sub = root.OpenStorage("O");
        auto section = sub.OpenProperties(FMTID_TooltipObject);
        std::int32_t v = 0;
        for (const char* key : {"ObjectType", "LineWidth", "RoundCX", "RoundCY", "Transparency",
                                "ShapeColor", "UseAntiAliasing"})
            EXPECT_TRUE(section.ReadInt(key, &v)) << key;
    }
    CTooltipObject copy;
    copy.Copy(&back, 0);
    // The source has transparency 1 from the file, so the 0 shows that Copy resets this value and
    // doesn't take it over, unlike the line width and the type.
    EXPECT_EQ(copy.m_transparency, 0) << "a copy shows its outline";
    EXPECT_EQ(copy.m_lineWidth, 4);
    EXPECT_EQ(copy.m_objectType, 13);

    back.m_roundCX = 20;
    back.m_marginLeft = 2;
    // From 540 to 1080 everything doubles: the callout scales its own line width and corner
    // radius, and the text part it builds on still scales the margins.
    back.ScaleParameterValues(2.0, CPointD{0, 0}, SIZE{0, 1080}, SIZE{0, 540});
    EXPECT_EQ(back.m_lineWidth, 8);
    EXPECT_EQ(back.m_roundCX, 40);
    EXPECT_EQ(back.m_marginLeft, 4);
}

TEST(Callout, GeometryTable) {
    // clang-format off
    const std::pair<int, CalloutGeometry> cases[] = {
        {1,  {0.5, 1.0, 0.25, 0.5, 0.75, 0.5, 0, 0, 1.0, 0.8}},
        {4,  {0.5, 0.0, 0.25, 0.5, 0.75, 0.5, 0, 0.2, 1.0, 1.0}},
        {6,  {0.0, 0.1, 0.5, 0.25, 0.5, 0.75, 0.2, 0, 1.0, 1.0}},
        {11, {1.0, 0.9, 0.5, 0.25, 0.5, 0.75, 0, 0, 0.8, 1.0}},
        {-1, {}},
    };
    // clang-format on
    for (const auto& [type, g] : cases) {
        // The first pair of a row is the tip and the last four numbers are the body's left, top,
        // right and bottom, all as fractions of the object's size. A type outside the table gives
        // an empty geometry.
        const CalloutGeometry got = CalloutGeometryOf(type);
        // Compares bit for bit, so a table value that is computed and ends up a rounding step
        // away, or a negative zero, fails here although it would draw the same.
        EXPECT_EQ(std::memcmp(&got, &g, sizeof g), 0) << type;
    }
}

// ---- group edits ----

struct Group {
    // objects[0] is the edited object and members lists the others, never the object itself. The
    // object is given the address of members, so a Group must not be copied: the copy's destructor
    // would also clear the group of the shared object. The count must be at least 1.
    CTestContainer container;
    std::vector<CTextObject*> objects;
    std::vector<CBaseObject*> members;
    explicit Group(int count) {
        for (int i = 0; i < count; ++i)
            objects.push_back(Place<CTextObject>(container, 100, 40));
        members.assign(objects.begin() + 1, objects.end());
        objects[0]->SetEditGroup(&members);
    }
    // Runs before the fields are destroyed, so the object is still alive and lets go of the list
    // before the list goes away.
    ~Group() { objects[0]->SetEditGroup(nullptr); }
};

TEST(PlainTextGroup, MarksFollowTheMembersValues) {
    textobj::test::ScopedFactory factory;
    // No group: every mark clear, whatever the values.
    CTestContainer container;
    auto* alone = Place<CTextObject>(container, 100, 40);
    textobj::test::Grid grid;
    alone->FillPropertyGrid(&grid);
    for (auto row : {CTextObject::kRowText, CTextObject::kRowFont, CTextObject::kRowMargins}) {
        ASSERT_TRUE(alone->GetGridRow(row)) << row;
    }
    // Not each row number needs to have a row, so empty slots are passed over; the three rows that
    // must exist were checked before.
    for (int row = CTextObject::kRowText; row < CTextObject::kRowCount; ++row)
        if (IGridItem* item = alone->GetGridRow(CTextObject::GridRow(row))) {
            EXPECT_FALSE(item->GetHighlight()) << row;
        }

    Group g(4);
    // Only the last of the three members differs, so a mark routine that looked at the first
    // member alone would miss it.
    g.objects[3]->m_textColor = 0x0000FF;
    g.objects[3]->m_marginTop = 9;
    g.objects[3]->m_faceName = "Other";
    textobj::test::Grid groupGrid;
    g.objects[0]->FillPropertyGrid(&groupGrid);
    EXPECT_TRUE(g.objects[0]->GetGridRow(CTextObject::kRowTextColor)->GetHighlight());
    EXPECT_TRUE(g.objects[0]->GetGridRow(CTextObject::kRowMargins)->GetHighlight());
    EXPECT_TRUE(g.objects[0]->GetGridRow(CTextObject::kRowFont)->GetHighlight());
    EXPECT_FALSE(g.objects[0]->GetGridRow(CTextObject::kRowText)->GetHighlight());
    EXPECT_FALSE(g.objects[0]->GetGridRow(CTextObject::kRowMode)->GetHighlight());

    // The mark routine itself: group mode off clears it.
    IGridItem* color = g.objects[0]->GetGridRow(CTextObject::kRowTextColor);
    // The member's colour still differs at this point; switching group mode off is enough to clear
    // the mark.
    textobj::MarkGroupDifference(false, g.objects[0], color, textobj::TextValue::TextColor);
    EXPECT_FALSE(color->GetHighlight());
    // A group of another class gets no text rows.
    CTooltipObject callout;
    // A callout is itself derived from the text object, yet it counts as another class here, and
    // one such member is enough to keep the text rows out of the grid.
    std::vector<CBaseObject*> mixed{&callout};
    g.objects[0]->SetEditGroup(&mixed);
    textobj::test::Grid mixedGrid;
    g.objects[0]->FillPropertyGrid(&mixedGrid);
    EXPECT_TRUE(mixedGrid.categories.empty());
    // The list of the mixed group is destroyed before g, so the object is given back its own list
    // first.
    g.objects[0]->SetEditGroup(&g.members);
}

TEST(PlainTextGroup, ApplyFromTheSynchSourceOrTheObject) {
    textobj::test::ScopedFactory factory;
    Group g(3);
    for (int i = 0; i < 3; ++i)
        g.objects[size_t(i)]->SetMargins({i, i, i, i});
    g.objects[2]->SetMargins({5, 6, 7, 8}); // member 2
    textobj::test::Grid grid;
    g.objects[0]->FillPropertyGrid(&grid);
    IGridItem* margins = g.objects[0]->GetGridRow(CTextObject::kRowMargins);
    ASSERT_TRUE(margins->GetHighlight());
    PropertyChangeNotice notice;
    notice.item = margins;
    notice.kind = kSynchWithKind;
    // Index 2 means the second member, objects[2], as members are counted from 1 here. Its margins
    // 5, 6, 7, 8 then go to the whole group, including the edited object, which had 0.
    notice.menuIndex = 2;
    g.objects[0]->OnPropertyChanged(notice);
    for (CTextObject* o : g.objects) {
        const RECT m = o->GetMargins();
        EXPECT_TRUE(m.left == 5 && m.top == 6 && m.right == 7 && m.bottom == 8);
    }
    EXPECT_FALSE(margins->GetHighlight());

    // Bold from the font row: every member bold and its font made; weight 600 is not bold.
    auto* font = dynamic_cast<IGridFontItem*>(g.objects[0]->GetGridRow(CTextObject::kRowFont));
    ASSERT_TRUE(font);
    // Bold starts above 600, so 700 sets the flag and 600 clears it. The font is then made from
    // the flag and not from the row's weight, which is why the second round expects 0 and not 600.
    for (const auto& [weight, bold] : {std::pair{700, 1}, {600, 0}}) {
        LOGFONTW lf = g.objects[0]->BuildLogFont();
        lf.lfWeight = weight;
        font->SetFont(lf);
        // A notice that isn't of the synchronise kind makes the edited object the source of the
        // value.
        PropertyChangeNotice change;
        change.item = font;
        g.objects[0]->OnPropertyChanged(change);
        for (CTextObject* o : g.objects) {
            EXPECT_EQ(o->m_bold, bold) << weight;
            ASSERT_NE(o->GetTextFont(), nullptr);
            EXPECT_EQ(o->GetTextFont()->lfWeight, bold ? 700 : 0);
        }
    }

    // A colour row given to the margins' apply: margins copied, no mark cleared.
    g.objects[0]->SetMargins({1, 1, 1, 1});
    IGridItem* color = g.objects[0]->GetGridRow(CTextObject::kRowTextColor);
    // Set by hand so that the check after the call can tell a mark left alone from one that was
    // never set. The null notice again makes the object itself the source.
    color->SetHighlight(true);
    textobj::SynchRectItemValue(g.objects[0], color, nullptr);
    for (CTextObject* o : g.objects) {
        EXPECT_EQ(o->GetMargins().left, 1);
    }
    EXPECT_TRUE(color->GetHighlight());

    // Every member draws the change at its next frame.
    for (CTextObject* o : g.objects)
        ASSERT_NE(Render(*o).Pixels(), nullptr);
    // Text colour through the grid row reaches every member.
    auto* colorRow = dynamic_cast<IGridColorItem*>(color);
    // Changing the row alone does not touch the objects; the notice below carries the colour to
    // them. The frames rendered just before give each object a picture, so a null pointer
    // afterwards proves that it was dropped.
    colorRow->SetColor(0x00AA00);
    PropertyChangeNotice change;
    change.item = color;
    g.objects[0]->OnPropertyChanged(change);
    for (CTextObject* o : g.objects) {
        EXPECT_EQ(o->m_textColor, 0x00AA00u);
        EXPECT_EQ(o->GetBufferedImage().Pixels(), nullptr) << "the old picture is dropped";
    }
    EXPECT_FALSE(color->GetHighlight());

    // Text and mode: each member re-parses its subtitles.
    g.objects[0]->m_text = "1\n0:0:1 --> 0:0:2\nX\n";
    // The member pointer says which value is copied, so one routine can serve several string
    // fields. The row passed with it is the one whose mark is cleared.
    textobj::SynchTextItemValue(g.objects[0], g.objects[0]->GetGridRow(CTextObject::kRowText),
                                &CTextObject::m_text, nullptr);
    g.objects[0]->m_mode = 1;
    textobj::SynchTextIntItemValue(g.objects[0], g.objects[0]->GetGridRow(CTextObject::kRowMode),
                                   &CTextObject::m_mode, nullptr);
    // The times 0:0:1 and 0:0:2 without padding or milliseconds are accepted, and each member has
    // built its own item from the copied text.
    for (CTextObject* o : g.objects) {
        EXPECT_EQ(o->GetSubtitles().size(), 1u);
    }
    // Null objects do nothing.
    textobj::SynchRectItemValue(nullptr, color, nullptr);
    // Nothing is checked after these two calls; the test passes if they return.
    textobj::ParseSubtitlesForGroup(nullptr);
}

} // namespace
