// Text bound to test paths: the transformer loaded with one or two paths, the image rectangle
// with and without clipping, empty paths, the redraw flags of a bound text, and frames rendered
// on one thread while another types into the same object.

#include <gtest/gtest.h>

#include <agg_basics.h>
#include <agg_trans_single_path.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/text/AdvTextObject.h"

namespace {

using qc::objtest::CTestContainer;
using richtext::test::Mono40;
using richtext::test::SetUpText;

// A polyline stand-in (class 41): an arc of radius 100 around (150, 150), or no vertices.
class CTestArc : public CDrawableObject, public richtext::ITextPathSource {
public:
    // Taking the polyline's class id lets the text accept this object as its path; with 0 points
    // it stands for a polyline without vertices.
    explicit CTestArc(int points) : m_points(points) { SetClassId(kClassPolyline); }
    void AddTextPath(richtext::CTextPathTransformer& transformer, int index) override {
        richtext::TextVertexList vertices;
        for (int i = 0; i < m_points; ++i) {
            // The angle runs from pi down to 0, so the arc goes from (50, 150) over the top at y
            // 50 to (250, 150). The max keeps the divisor at 1 or more when there is a single
            // point.
            const double a = M_PI * (1.0 - double(i) / std::max(1, m_points - 1));
            richtext::AddVertex(vertices, 150 + 100 * std::cos(a), 150 - 100 * std::sin(a),
                                i == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to);
        }
        transformer.AddPath(vertices, index);
        // Slot 0 counts the calls for path 1 and slot 1 those for any other index.
        ++added[index == 1 ? 0 : 1];
        // The value is noted at the moment the path is requested, because the text changes it only
        // for that time and then puts it back.
        approximations.push_back(m_approx);
    }
    double GetPathApproximation() const override { return m_approx; }
    void SetPathApproximation(double value) override { m_approx = value; }

    int added[2] = {0, 0};
    std::vector<double> approximations;

private:
    int m_points;
    double m_approx = 20;
};

struct BoundScene {
    CTestContainer container;
    CTestArc* arc;
    CAdvTextObject* text;
    explicit BoundScene(int points = 32) {
        arc = new CTestArc(points);
        arc->SetObjectId(5);
        container.AddTop(arc);
        text = new CAdvTextObject();
        text->SetObjectId(6);
        container.AddTop(text);
        text->SetRect(100, 100, 250, 150);
        SetUpText(*text, u"abc", Mono40(), richtext::typeParagraph{}, 150, 50);
        // The binding is a parameter holding the arc's object id, so it must match SetObjectId(5)
        // above.
        Set("Text_BindTo", 5);
    }
    void Set(const char* key, std::int32_t value) {
        text->FindParameter(key)->SetKeyValue(0, value);
    }
    PreparedPicture Frame() {
        text->PrepareFrame(text->GetScaledRectFixed(1.0));
        return text->GetPreparedPicture();
    }
};

TEST(TextObjectPath, OnePathAndTheImageAroundIt) {
    QC_REQUIRE_LIBERATION();
    BoundScene s;
    s.Set("TextFillCurve", 0); // not stretched: the path keeps its own length
    const PreparedPicture picture = s.Frame();
    EXPECT_EQ(s.arc->added[0], 1);
    EXPECT_EQ(s.arc->approximations, std::vector<double>{200}) << "fast approximation";
    EXPECT_EQ(s.arc->GetPathApproximation(), 20) << "restored";
    EXPECT_TRUE(s.text->m_pathTransformer.IsSinglePath());
    // The arc's box (50..250, 50..150) grown by 1 + the line height (mode 1) on every side.
    const double margin = 50.0 - picture.X / 4096.0;
    EXPECT_GT(margin, 1);
    // Positions are fixed point with 4096 steps per unit. The margin was derived from X, so the
    // other three values must agree with it: a margin of 41 would mean a left edge at 9 and a
    // width of 282.
    EXPECT_EQ(picture.Y, std::lround((50 - margin) * 4096));
    EXPECT_EQ(picture.Width, std::lround((200 + 2 * margin) * 4096));
    EXPECT_EQ(picture.Height, std::lround((100 + 2 * margin) * 4096));
    EXPECT_NE(richtext::test::InkBox(*picture.Image).right, 0);
    EXPECT_EQ(s.text->m_pathMode, -1) << "straight again after the frame";

    // The glyphs follow the arc: the transformer maps the start of the line onto the path's
    // start, as agg's single path does with the same vertices.
    agg::trans_single_path reference;
    // The reference path is in image coordinates: the arc's start (50, 150) less the image origin
    // (50 - margin, 50 - margin) gives (margin, 100 + margin).
    reference.move_to(margin, 100 + margin);
    for (int i = 1; i < 32; ++i) {
        const double a = M_PI * (1.0 - double(i) / 31);
        reference.line_to(150 + 100 * std::cos(a) - (50 - margin),
                          150 - 100 * std::sin(a) - (50 - margin));
    }
    reference.finalize_path();
    // A point 10 along the straight line is sent through both transformers, and the results may
    // differ by half a unit.
    double x = 10, y = 0, rx = 10, ry = 0;
    s.text->m_pathTransformer.Transform(&x, &y);
    reference.transform(&rx, &ry);
    EXPECT_NEAR(x, rx, 0.5);
    EXPECT_NEAR(y, ry, 0.5);

    EXPECT_EQ(s.text->GetRedrawFlags(), 4) << "a bound text renders every frame";
}

TEST(TextObjectPath, ClippingKeepsTheObjectRectangle) {
    QC_REQUIRE_LIBERATION();
    BoundScene s;
    s.Set("TextExtBound", 1);
    const PreparedPicture picture = s.Frame();
    EXPECT_EQ(picture.X, 100 << 12);
    EXPECT_EQ(picture.Y, 100 << 12);
    // With clipping, the picture is the object's own rectangle, 250 - 100 wide and 150 - 100 high,
    // however far the arc reaches beyond it.
    EXPECT_EQ(picture.Width, 150 << 12);
    EXPECT_EQ(picture.Height, 50 << 12);
}

TEST(TextObjectPath, SecondPathMissingFallsBackToOnePath) {
    QC_REQUIRE_LIBERATION();
    BoundScene s;
    for (std::int32_t mode : {3, 4}) {
        s.Set("Text_BindToMode", mode);
        // No second path is named, so both two-path modes have to work with the first one alone.
        s.Set("Text_BindTo2", -1);
        s.Frame();
        EXPECT_TRUE(s.text->m_pathTransformer.IsSinglePath()) << mode;
    }
    auto* second = new CTestArc(16);
    second->SetObjectId(9);
    s.container.AddTop(second);
    // The mode is still 4 from the loop's last round, so now both paths are loaded.
    s.Set("Text_BindTo2", 9);
    s.Set("TextApprox", 2);
    s.Frame();
    EXPECT_FALSE(s.text->m_pathTransformer.IsSinglePath());
    EXPECT_EQ(second->added[0], 0) << "mode 4 keeps the order: the first polyline gives path 1";
    EXPECT_EQ(second->added[1], 1);
    EXPECT_EQ(s.arc->approximations.back(), 200);
}

TEST(TextObjectPath, EmptyPathsDeletedPolylinesAndStraightText) {
    QC_REQUIRE_LIBERATION();
    BoundScene empty(0);
    const PreparedPicture none = empty.Frame();
    EXPECT_EQ(none.Image, nullptr) << "an empty path without clipping gives no image";

    BoundScene gone;
    // An id without an object is treated like no binding: the picture has the text's own
    // rectangle, unlike the empty path above, which gives no image.
    gone.Set("Text_BindTo", 77); // no such object
    const PreparedPicture straight = gone.Frame();
    EXPECT_EQ(straight.X, 100 << 12);
    EXPECT_EQ(straight.Width, 150 << 12);

    BoundScene plain;
    plain.Set("Text_BindTo", -1);
    plain.Frame();
    EXPECT_EQ(plain.text->GetRedrawFlags(), 0);
    // The second frame follows without any change in between, so bit 4 of the picture flags has to
    // be clear after it.
    plain.Frame();
    EXPECT_EQ(plain.text->GetPictureFlags() & 4, 0u) << "an unchanged straight text stays";
}

TEST(TextObjectThreads, FramesWhileTyping) {
    QC_REQUIRE_LIBERATION();
    BoundScene s;
    s.Set("Text_BindTo", -1);
    s.text->BeginTextEditing();
    // The flag is atomic because one thread writes it while the other polls it.
    std::atomic<bool> done{false};
    // The thread uses the scene and the flag by reference, so it must be joined before either goes
    // out of scope.
    std::thread renderer([&] {
        while (!done)
            s.text->PrepareFrame(FixedRect{100 << 12, 100 << 12, 250 << 12, 150 << 12});
    });
    for (int i = 0; i < 200; ++i) {
        s.text->InsertPlainText(u"x", false);
        // Every twentieth round, ten times in all, the letter spacing changes too, so formatting
        // as well as typing runs against the rendering.
        if (i % 20 == 0)
            s.text->SetSelectionLetterSpacing(i % 3);
    }
    done = true;
    // The length is read only after the renderer has ended: the 3 characters of "abc" plus 200
    // typed ones make 203.
    renderer.join();
    EXPECT_EQ(s.text->GetLength(), 203);
}

} // namespace
