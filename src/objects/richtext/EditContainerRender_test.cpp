// The render context and the whole-text services: the undo list, deletion, leaving editing,
// copies from other objects, the clipboard; the decoration strokes and bar glyphs; text on a path
// and its missing set-up; text effects and conversion runs as the layout drives them; engines on
// several threads.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "base/appparams/AppParameters.h"
#include "model/entities/SystemClipboardTestDoubles.h"
#include "objects/richtext/EditContainer.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/richtext/TextConversionJob.h"
#include "objects/richtext/TextDecoration.h"
#include "platform/text/GlyphCache.h"

namespace richtext {
namespace {

using test::InkBox;
using test::Mono40;
using test::PixelAt;
using test::SetUpText;

void Type(CEditContainer& engine, std::u16string_view text) {
    for (char16_t c : text)
        engine.InsertCharWithCurrentStyle(c, -1, -1, false);
}

TEST(RichTextUndo, StatesArePushedOnceAndLimited) {
    CEditContainer engine;
    Type(engine, u"a");
    EXPECT_TRUE(engine.SaveUndoState());
    EXPECT_FALSE(engine.SaveUndoState()); // nothing changed
    EXPECT_EQ(engine.m_undo.size(), 1u);

    std::int32_t size = 3;
    const qc::base::AppParameterEntry table[] = {
        {qc::base::kAppParamInt, "TextUndoRedoSize", &size, 100},
        {},
    };
    qc::base::SetAppParameterTable(table);
    for (char16_t c : std::u16string(u"bcde")) {
        Type(engine, std::u16string(1, c));
        EXPECT_TRUE(engine.SaveUndoState());
    }
    qc::base::SetAppParameterTable(nullptr);
    ASSERT_EQ(engine.m_undo.size(), 3u);
    // The newest first: "abcde", "abcd", "abc".
    CEditContainer check;
    check.LoadFromString(engine.m_undo.front(), false, true);
    EXPECT_EQ(check.GetSourceText(), u"abcde");
    check.LoadFromString(engine.m_undo.back(), false, true);
    EXPECT_EQ(check.GetSourceText(), u"abc");

    // After an undo the redo head goes before the new state is pushed.
    engine.m_undoPos = 1;
    Type(engine, u"x");
    EXPECT_TRUE(engine.SaveUndoState());
    EXPECT_EQ(engine.m_undoPos, 0);
    ASSERT_EQ(engine.m_undo.size(), 3u);
    check.LoadFromString(engine.m_undo.front(), false, true);
    EXPECT_EQ(check.GetSourceText(), u"abcdex");
    check.LoadFromString(*std::next(engine.m_undo.begin()), false, true);
    EXPECT_EQ(check.GetSourceText(), u"abcd");
}

TEST(RichTextEditing, DeletionLeavingEditingAndCopies) {
    CEditContainer engine;
    Type(engine, u"abcd");
    // With a selection DeleteChar deletes the selection, not the character at the index.
    engine.CharAt(1).selected = 1;
    engine.CharAt(2).selected = 1;
    EXPECT_EQ(engine.DeleteChar(3, false), 0);
    EXPECT_EQ(engine.GetSourceText(), u"ad");
    EXPECT_EQ(engine.m_caretIndex, 1);
    EXPECT_FALSE(engine.HasSelection());
    engine.DeleteChar(0, false);
    EXPECT_EQ(engine.GetSourceText(), u"d");
    EXPECT_EQ(engine.m_chars.size(), 1u);
    engine.DeleteChar(5, false); // outside: nothing
    EXPECT_EQ(engine.GetSourceText(), u"d");
    EXPECT_EQ(engine.m_undo.size(), 2u);

    // Outside editing EndTextEditing lays nothing out.
    engine.CharAt(0).x = 777;
    EXPECT_TRUE(engine.EndTextEditing());
    EXPECT_EQ(engine.CharAt(0).x, 777);
    engine.m_editing = 1;
    EXPECT_TRUE(engine.EndTextEditing());
    EXPECT_EQ(engine.m_editing, 0);
    EXPECT_NE(engine.CharAt(0).x, 777);

    // From an object that is not a text only the drawable state comes over.
    CDrawableObject other;
    other.SetTitle("Other");
    engine.CopyFrom(&other, 0, 0);
    EXPECT_EQ(engine.GetTitle(), "Other");
    EXPECT_EQ(engine.GetSourceText(), u"d");
    // From a text: member by member with the undo list, or through the stored form.
    CEditContainer copy;
    copy.CopyFrom(&engine, 0, 0);
    EXPECT_EQ(copy.GetSourceText(), u"d");
    EXPECT_EQ(copy.m_undo, engine.m_undo);
    CEditContainer settings;
    settings.CopyFrom(&engine, 2, 0); // the settings form carries no text
    EXPECT_EQ(settings.GetSourceText(), u"");
    CEditContainer combined;
    combined.CopyFrom(&engine, 1, 0);
    EXPECT_EQ(combined.GetSourceText(), u"d");
}

TEST(RichTextClipboard, SelectionGoesAsTextAndStoredForm) {
    auto clipboard = std::make_shared<CRecordingClipboard>();
    const UINT format = clipboard->RegisterFormat(kEditContainerType);
    SetRichTextServices(
        {nullptr, [format] { return format; }, [&] { return clipboard.get(); }, nullptr, nullptr});
    CEditContainer engine;
    engine.RegisterTextClipboardFormat();
    Type(engine, u"abcd");
    engine.SetBoldAt(2, true);
    engine.CharAt(1).selected = 1;
    engine.CharAt(2).selected = 1;
    engine.CopySelectionToClipboard();
    EXPECT_EQ(ClipboardBytesToString(clipboard->data[IClipboard::kUnicodeText]), u"bc");
    CEditContainer back;
    back.LoadFromString(ClipboardBytesToString(clipboard->data[format]), false, true);
    EXPECT_EQ(back.GetSourceText(), u"bc");
    EXPECT_EQ(back.CharAt(0).bold, 0);
    EXPECT_EQ(back.CharAt(1).bold, 1);

    // A clipboard that cannot be opened changes nothing.
    clipboard->refuseOpen = true;
    engine.CharAt(0).selected = 1;
    engine.CopySelectionToClipboard();
    EXPECT_EQ(ClipboardBytesToString(clipboard->data[IClipboard::kUnicodeText]), u"bc");
    SetRichTextServices({});
}

TEST(RichTextDecoration, DashPatterns) {
    const double h = 2.0;
    auto style = [](std::uint32_t kind, std::uint32_t cap) { return kind << 16 | cap << 8 | 1; };
    using Dashes = std::vector<std::pair<double, double>>;
    struct Case {
        std::uint32_t style;
        agg::line_cap_e cap;
        Dashes dashes;
    };
    // clang-format off
    const Case cases[] = {
        {style(1, 0), agg::butt_cap,   {{16, 4}}},
        {style(2, 3), agg::round_cap,  {{0.5, 8}}},           // dots 4h apart
        {style(3, 2), agg::square_cap, {{12, 8}, {0.5, 8}}},
        {style(4, 0), agg::butt_cap,   {{16, 4}, {4, 4}, {4, 4}}},
        {style(5, 0), agg::butt_cap,   {{16, 4}, {4, 4}, {4, 4}, {4, 4}}},
        {style(9, 3), agg::round_cap,  {{4, 2.0}}},            // outside 1-5: 2h long, gaps 2.0
        {style(0, 0), agg::butt_cap,   {{4, 2.0}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const OutlineDashPattern p = MakeOutlineDashPattern(c.style, h);
        EXPECT_EQ(p.cap, c.cap) << std::hex << c.style;
        EXPECT_EQ(p.dashes, c.dashes) << std::hex << c.style;
    }
    EXPECT_EQ(OutlineCapBits(0x00020301u), 3u);
    EXPECT_EQ(OutlineDashKind(0x00020301u), 2u);
}

// Columns of a vertical 20-pixel line and rows of a horizontal one, drawn in grey rendering.
TEST(RichTextDecoration, SegmentsLeanAndKeepAWidth) {
    for (const int rtl : {0, 1}) {
        CEditContainer engine;
        engine.m_glyphRendering = text::kGlyphAggGray8;
        engine.m_rcEdit = RECT{0, 0, 100, 60};
        CBufferedImage image;
        ASSERT_TRUE(image.Create(100, 60, 32, true));
        engine.AttachRenderBuffer(image);
        typeParagraph direction;
        direction.rightToLeft = rtl;
        // A caret 20 high going up from (40, 40), italic: its top leans 4 pixels.
        engine.DrawSolidLine(direction, 40, 40, 0, -20, ColorBytes{0, 0, 0, 255}, nullptr, true);
        auto inkCentre = [&](int y) {
            double sum = 0, weight = 0;
            for (int x = 0; x < 100; ++x) {
                sum += x * PixelAt(image, x, y).a;
                weight += PixelAt(image, x, y).a;
            }
            return weight ? sum / weight : -1.0;
        };
        const double lean = inkCentre(22) - inkCentre(38);
        EXPECT_NEAR(lean, rtl ? -3.2 : 3.2, 0.6) << rtl; // 16 of the 20 rows: 4 * 16 / 20
    }
    // A thickness of 0 still draws 1.25 pixels: the coverage of one column sums to that.
    CEditContainer engine;
    engine.m_glyphRendering = text::kGlyphAggGray8;
    engine.m_rcEdit = RECT{0, 0, 100, 60};
    CBufferedImage image;
    ASSERT_TRUE(image.Create(100, 60, 32, true));
    engine.AttachRenderBuffer(image);
    engine.DrawSolidLine(typeParagraph{}, 10, 30.5, 0, 50, ColorBytes{0, 0, 0, 255}, nullptr,
                         false);
    double column = 0;
    for (int y = 0; y < 60; ++y)
        column += PixelAt(image, 30, y).a / 255.0;
    EXPECT_NEAR(column, 1.25, 0.05);
}

// A reload of the content (the attach of a loaded object) and a reopen of the source each give
// the text a new font engine and glyph cache: nothing cached from before is used again.
TEST(RichTextRenderContext, ReloadsMakeANewEngineAndCache) {
    QC_REQUIRE_LIBERATION();
    for (bool reopen : {false, true}) {
        SCOPED_TRACE(reopen);
        CEditContainer engine;
        SetUpText(engine, u"abc", Mono40(), typeParagraph{}, 300, 100);
        engine.RecalcLayout(LayoutRequest{});
        ASSERT_TRUE(engine.HasRenderContext());
        ASSERT_GT(engine.GlyphCache()->FontCount(), 0u);
        ASSERT_TRUE(engine.GlyphCache()->Engine().HasFont());
        if (reopen)
            EXPECT_EQ(engine.ReOpenSourceFile(1), nullptr);
        else
            engine.RefreshRenderResources();
        ASSERT_TRUE(engine.HasRenderContext());
        EXPECT_EQ(engine.GlyphCache()->FontCount(), 0u);
        EXPECT_FALSE(engine.GlyphCache()->Engine().HasFont());
        // The text lays out on the new engine as before.
        engine.RecalcLayout(LayoutRequest{});
        EXPECT_EQ(engine.CharAt(2).x, 48);
    }
}

// Grey glyph bitmaps or outlines, as the form of the setter says.
TEST(RichTextRenderContext, GlyphRenderingKinds) {
    CEditContainer engine;
    EXPECT_EQ(engine.m_glyphRendering, 2);
    engine.SetGlyphRendering(true);
    EXPECT_EQ(engine.m_glyphRendering, 4);
    engine.SetGlyphRendering(false);
    EXPECT_EQ(engine.m_glyphRendering, 2);
}

TEST(RichTextDecoration, BarGlyphsOfOutlineAndBitmapFonts) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    engine.RecreateRenderContext();
    text::GlyphEngine& fonts = engine.GlyphCache()->Engine();
    ASSERT_TRUE(fonts.CreateFont(test::TestFontOf(u"Liberation Sans", -48), text::kGlyphOutline));
    const auto m = *fonts.GetOutlineMetrics();
    text::GlyphRecord bar, low;
    engine.MakeBarGlyph(bar, 48, false);
    engine.MakeBarGlyph(low, 48, true);
    EXPECT_EQ(long(bar.glyph_index), m.tmDescent + m.otmsStrikeoutPosition);
    EXPECT_EQ(bar.bounds.y1, m.tmInternalLeading - m.tmAscent + m.tmExternalLeading);
    EXPECT_EQ(bar.bounds.y2, m.tmDescent);
    EXPECT_EQ(low.bounds.x2, m.tmAveCharWidth);
    EXPECT_EQ(low.bounds.y2, m.otmsUnderscoreSize);
    EXPECT_EQ(low.advance_y, double(m.tmDescent + m.otmsUnderscorePosition));

    // A bitmap font has no outline metrics: the strike-out sits at a third of the height.
    const auto file = qc::test::TestRoot() / "bars.bdf";
    qc::test::WriteFileBytes(file, "STARTFONT 2.1\nFONT -qc-bars-medium-r-normal--8-80-75-75-c-80-"
                                   "iso10646-1\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 -1\n"
                                   "STARTPROPERTIES 2\nFONT_ASCENT 7\nFONT_DESCENT 1\n"
                                   "ENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
                                   "SWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 -1\nBITMAP\n18\n24\n42\n"
                                   "42\n7E\n42\n42\n00\nENDCHAR\nENDFONT\n");
    ASSERT_TRUE(
        fonts.LoadFontFile(file.string(), 0, test::TestFontOf(u"x", -8), text::kGlyphOutline));
    engine.MakeBarGlyph(bar, 30, false);
    EXPECT_EQ(bar.glyph_index, 10u);
    EXPECT_EQ(bar.bounds.y1, -30); // the synthetic bar: no '|' glyph
    EXPECT_EQ(bar.bounds.x2, 1);
    engine.MakeBarGlyph(low, 30, true);
    EXPECT_EQ(low.bounds.x2, 10);
}

// An arc of the test path source: what the polyline gives in the program.
class CArcPath : public ITextPathSource {
public:
    explicit CArcPath(int points) : m_points(points) {}
    void AddTextPath(CTextPathTransformer& transformer, int index) override {
        TextVertexList vertices;
        for (int i = 0; i < m_points; ++i) {
            const double a = M_PI * (1.0 - double(i) / std::max(1, m_points - 1));
            AddVertex(vertices, 150 + 120 * std::cos(a), 170 - 120 * std::sin(a),
                      i == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to);
        }
        transformer.AddPath(vertices, index);
    }
    double GetPathApproximation() const override { return m_approx; }
    void SetPathApproximation(double value) override { m_approx = value; }

private:
    int m_points;
    double m_approx = 20;
};

TEST(RichTextPath, TextBendsAlongAPathAndFallsBackStraight) {
    QC_REQUIRE_LIBERATION();
    auto render = [](int pathPoints, bool bind) {
        CEditContainer engine;
        SetUpText(engine, u"abcdef", Mono40(), typeParagraph{}, 300, 200);
        CBufferedImage image;
        EXPECT_TRUE(image.Create(300, 200, 32, true));
        engine.AttachRenderBuffer(image);
        if (bind) {
            engine.m_pathTransformer.BindSinglePathCallbacks();
            engine.m_pathTransformer.Reset();
            engine.m_pathTransformer.SetBaseLength(0);
            engine.m_pathTransformer.SetPreserveXScale(1);
            CArcPath arc(pathPoints);
            arc.AddTextPath(engine.m_pathTransformer, 1);
        }
        engine.m_pathMode = 0x101; // one path, text above it
        LayoutRequest request;
        request.noVerticalAlign = 1;
        engine.RecalcLayout(request);
        return InkBox(image);
    };
    const RECT bent = render(64, true);
    EXPECT_GT(bent.bottom - bent.top, 60); // the arc rises and falls
    // No path set up: laid out straight (with a log line) instead of failing.
    const RECT straight = render(0, false);
    EXPECT_GT(straight.right, 100);
    EXPECT_LT(straight.bottom - straight.top, 45);
    // Empty and one-point paths: nothing fits on them.
    EXPECT_EQ(render(0, true).right, 0);
    EXPECT_EQ(render(1, true).right, 0);
}

// Text between two paths fills the band: its height is handed to the band each render pass
// (without it every row past the first pixel fell far beyond the second path).
TEST(RichTextPath, TextBetweenTwoPathsFillsTheBand) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    SetUpText(engine, u"abcdef", Mono40(), typeParagraph{}, 300, 200);
    CBufferedImage image;
    ASSERT_TRUE(image.Create(300, 200, 32, true));
    engine.AttachRenderBuffer(image);
    engine.m_pathTransformer.BindDoublePathCallbacks();
    engine.m_pathTransformer.Reset();
    engine.m_pathTransformer.SetBaseLength(0);
    engine.m_pathTransformer.SetPreserveXScale(1);
    for (const auto& [index, y] : {std::pair{1, 60.0}, std::pair{2, 140.0}}) {
        TextVertexList line;
        AddVertex(line, 10, y, agg::path_cmd_move_to);
        AddVertex(line, 290, y, agg::path_cmd_line_to);
        engine.m_pathTransformer.AddPath(line, index);
    }
    engine.m_pathMode = 0x1000001; // two paths
    LayoutRequest request;
    request.noVerticalAlign = 1;
    engine.RecalcLayout(request);
    const RECT ink = InkBox(image);
    EXPECT_GE(ink.top, 55);
    EXPECT_LE(ink.bottom, 145);
    EXPECT_GT(ink.bottom - ink.top, 50); // the glyphs are stretched to the 80-pixel band
}

// Moves every character 10 pixels down on the render copy only.
class CDropEffect : public ITextEffect {
public:
    int TextUnit() const override { return kUnitWords; }
    bool ApplyToLayout(TextEffectLayoutContext& context) override {
        words = context.wordCount;
        for (auto& t : context.transforms)
            t.ty = 0;
        context.transforms.assign(context.chars->size(), TextCharTransform{1, 0, 0, 1, 0, 10});
        return accept;
    }
    bool accept = true;
    int words = 0;
};

TEST(RichTextEffects, AcceptedEffectsDrawTheRenderCopy) {
    QC_REQUIRE_LIBERATION();
    LONG top[2] = {0, 0};
    for (const bool accept : {true, false}) {
        CEditContainer engine;
        SetUpText(engine, u"ab cd\ref", Mono40(), typeParagraph{}, 300, 200);
        CBufferedImage image;
        ASSERT_TRUE(image.Create(300, 200, 32, true));
        engine.AttachRenderBuffer(image);
        CDropEffect effect;
        effect.accept = accept;
        CTextEffectList list;
        list.effects.push_back(&effect);
        LayoutRequest request;
        request.textEffects = &list;
        engine.RecalcLayout(request);
        EXPECT_EQ(effect.words, 3);
        EXPECT_EQ(engine.CharAt(0).y, 40); // the records themselves stay
        top[accept] = InkBox(image).top;
    }
    EXPECT_EQ(top[1], top[0] + 10);
}

class CCountingSink : public ITextConversionSink {
public:
    void ConvertGlyphOutline(CEditContainer&, IGlyphVertexSource& outline, const TextCharTransform&,
                             int index, const std::vector<double>&, bool,
                             TextConversionJob&) override {
        indices.push_back(index);
        double x = 0, y = 0;
        outline.rewind(0);
        while (!agg::is_stop(outline.vertex(&x, &y)))
            ++vertices;
    }
    void EndUnit(CEditContainer&, int first, int end, TextConversionJob&) override {
        units.emplace_back(first, end);
    }
    std::vector<int> indices;
    std::vector<std::pair<int, int>> units;
    int vertices = 0;
};

TEST(RichTextConversion, UnitsAreCountedOrderedAndHandedOver) {
    QC_REQUIRE_LIBERATION();
    for (const int granularity : {1, 2}) {
        CEditContainer engine;
        SetUpText(engine, u"ab cd e", Mono40(), typeParagraph{}, 400, 100);
        CCountingSink sink;
        TextConversionJob job;
        job.settings = std::make_shared<TextConversionSettings>();
        job.settings->granularity = granularity;
        job.settings->startOrderKind = 2;
        job.sink = &sink;
        LayoutRequest request;
        request.convert = 1;
        request.conversion = &job;
        engine.RecalcLayout(request);
        EXPECT_EQ(job.unitCount, granularity == 1 ? 5 : 3);
        std::vector<std::int32_t> order = job.startOrder;
        std::sort(order.begin(), order.end());
        for (int i = 0; i < job.unitCount; ++i)
            EXPECT_EQ(order[size_t(i)], i);
        EXPECT_EQ(job.endOrder.size(), size_t(job.unitCount));
        EXPECT_EQ(sink.indices, (std::vector<int>{0, 1, 3, 4, 6}));
        EXPECT_GT(sink.vertices, 20);
        if (granularity == 2)
            EXPECT_EQ(sink.units, (std::vector<std::pair<int, int>>{{0, 2}, {3, 5}, {6, 7}}));
        else
            EXPECT_TRUE(sink.units.empty());
    }
}

// Engines share nothing: eight laid out and drawn at once give the single-thread bytes.
TEST(RichTextThreads, EightEnginesGiveTheSingleThreadImage) {
    QC_REQUIRE_LIBERATION();
    auto render = [](int n, std::vector<std::uint8_t>& out) {
        CEditContainer engine;
        SetUpText(engine, u"Threads " + std::u16string(1, char16_t(u'A' + n)) + u"\rmove on",
                  test::TestFontOf(u"Liberation Sans", -30), typeParagraph{}, 200, 100);
        engine.CharAt(1).outlineWidth = 2;
        engine.CharAt(1).outlineColor = ColorBytes{255, 0, 0, 255};
        engine.CharAt(2).backColor = ColorBytes{0, 0, 255, 128};
        CBufferedImage image;
        if (!image.Create(200, 100, 32, true))
            return;
        engine.AttachRenderBuffer(image);
        engine.RecalcLayout(LayoutRequest{});
        out.clear();
        for (int y = 0; y < 100; ++y) {
            const std::uint8_t* row = image.Pixels() + std::ptrdiff_t(y) * image.Stride();
            out.insert(out.end(), row, row + 800);
        }
    };
    std::vector<std::vector<std::uint8_t>> single(8), parallel(8);
    for (int i = 0; i < 8; ++i)
        render(i, single[size_t(i)]);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { render(i, parallel[size_t(i)]); });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(single[size_t(i)].empty());
        EXPECT_EQ(single[size_t(i)], parallel[size_t(i)]) << i;
    }
}

} // namespace
} // namespace richtext
