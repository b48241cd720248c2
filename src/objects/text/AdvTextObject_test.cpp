// The text object: its class and settings rows, the stored section, the font identity, resizing,
// the removal of an empty auto-delete object, the frame with its brush, the mask colours and the
// overflow bar geometry.

#include <gtest/gtest.h>

#include <memory>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "model/container/ObjectsContainer.h"
#include "model/entities/UndoItem.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParamTemplateSettings.h"
#include "model/params/ParameterLong.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/TextRegistration.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::objtest::CTestContainer;
using richtext::test::Mono40;
using richtext::test::SetUpText;

// SaveObject and LoadObject both go through this one path, so a test that saves twice loads
// whatever was committed last.
std::string ObjectFile() {
    return (qc::test::TestRoot() / "text.obj").string();
}

// Writes the object into a sub-storage named "O", the same name LoadObject opens. The helper
// returns void because ASSERT_TRUE needs that, and a failed assert leaves only this helper: the
// calling test still goes on to its next line.
void SaveObject(CAdvTextObject& o) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(ObjectFile(), false, false);
    CStorageWriter sub = root.CreateStorage("O");
    EXPECT_TRUE(o.Save(sub, nullptr));
    ASSERT_TRUE(root.Commit());
}

void LoadObject(CAdvTextObject& o) {
    CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile(), false);
    CStorageReader sub = root.OpenStorage("O");
    EXPECT_TRUE(o.Load(sub, nullptr));
}

// Reads entry 0 of a row as a 32-bit integer. The key must name an existing row, since the pointer
// from FindParameter is used at once.
std::int32_t Value(const CAdvTextObject& o, const char* key) {
    std::int32_t v = 0;
    o.FindParameter(key)->GetKeyValue(0, &v);
    return v;
}

bool Hidden(const CAdvTextObject& o, const char* key) {
    return (o.FindParameter(key)->GetFlags() & kParamFlagHiddenInGrid) != 0;
}

// Creates the object through the factory by its class number, as a caller that knows only the
// number would, and then checks the state the constructor leaves behind.
TEST(TextObject, ClassAndFactory) {
    CObjectFactory factory;
    RegisterTextObjectClasses(factory);
    ObjectRef made = ObjectRef::Adopt(factory.Create(36));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf("CAdvTextObject"));
    EXPECT_TRUE(made->IsKindOf("CEditContainer") || made->IsKindOf("CDrawableObject"));
    EXPECT_TRUE(made->HasAllKindFlags(kAdvTextKindFlags));
    auto* text = static_cast<CAdvTextObject*>(made.Get());
    // These defaults match the table in AdvTextRows.h: -1 means no polyline is chosen, and mode 1
    // is "Top".
    EXPECT_EQ(Value(*text, "Text_BindTo"), -1);
    EXPECT_EQ(Value(*text, "Text_BindToMode"), 1);
    EXPECT_EQ(text->m_autoSize, 1);
    auto* brush = dynamic_cast<CParameterEnum*>(text->FindParameter("TextFillBackground"));
    // The assert is fatal because the lines below dereference the cast result, which is null if
    // the row is missing or is not an enum row.
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(brush->GetItemCount(), 2);
    EXPECT_FALSE(brush->GetItemCaption(1).empty()) << "\"Solid\" or its language text";
    EXPECT_EQ(text->FindParameter("TextSettings")->GetCaption().empty(), false);
}

// Text_BindTo holds the id of the bound object, here 7 for the polyline. Setting the value is not
// enough for the checks: UpdateBindingItems is called after each change, before the hidden flags
// are read again.
TEST(TextObject, BindingRowsFollowTheChoice) {
    CTestContainer container;
    auto* polyline = new CPolylineObject();
    polyline->SetObjectId(7);
    polyline->SetName("Path");
    container.AddTop(polyline);
    auto* text = new CAdvTextObject();
    text->SetObjectId(8);
    container.AddTop(text);
    // At this point Text_BindTo is still -1, so the rows that depend on a binding are expected to
    // be hidden.
    text->FillBindingItems();
    for (const char* key : {"Text_BindToMode", "TextFillCurve", "TextExtBound", "TextPreserveX",
                            "TextApprox", "Text_BindTo2"})
        EXPECT_TRUE(Hidden(*text, key)) << key;
    text->FindParameter("Text_BindTo")->SetKeyValue(0, std::int32_t(7));
    text->UpdateBindingItems();
    for (const char* key :
         {"Text_BindToMode", "TextFillCurve", "TextExtBound", "TextPreserveX", "TextApprox"})
        EXPECT_FALSE(Hidden(*text, key)) << key;
    EXPECT_TRUE(Hidden(*text, "Text_BindTo2")) << "mode 1";
    // Modes 3 and 4 are the two "Between polylines" choices, which need a second path, so the
    // second reference row has to appear for both.
    for (std::int32_t mode : {3, 4}) {
        text->FindParameter("Text_BindToMode")->SetKeyValue(0, mode);
        text->UpdateBindingItems();
        EXPECT_FALSE(Hidden(*text, "Text_BindTo2")) << mode;
    }
    // The pair is the first and the second bound id. The second is still -1 because the loop above
    // changed only the mode, never Text_BindTo2.
    EXPECT_EQ(text->GetSubSelection(false), (std::vector<std::int32_t>{7, -1}));
    // An empty list clears the binding: the first id falls back from 7 to -1.
    text->SetSubSelection({}, false);
    EXPECT_EQ(Value(*text, "Text_BindTo"), -1);
}

// Covers three ways to get a copy of the state: save and load, Clone, and reading a section with
// the older keys. Values that differ from the defaults are used, such as auto-size 0 where the
// constructor gives 1, so that a field which was not carried over shows up.
TEST(TextObject, SectionComesBackFromStorage) {
    CAdvTextObject object;
    // The carriage return splits the text into two paragraphs and takes an index of its own, so
    // index 4 in the colour call below is the "d".
    SetUpText(object, u"ab\rcd", Mono40(), richtext::typeParagraph{}, 300, 100);
    object.SetBold(0, 1, false);
    object.CEditContainer::SetTextColor(0xFF0000FFu, 4, false);
    object.m_autoSize = 0;
    object.m_needAutoDelete = 1;
    // Slots 0 and 2 are filled and slot 1 is left empty. The checks after loading then show that a
    // slot keeps its index and that an empty one stays empty rather than coming back with default
    // settings.
    TextConvertSettings slot0, slot2;
    slot0.ShapeType = 0;
    slot0.SplitMode = 2;
    slot2.ShapeType = 2;
    slot2.EffectID = 5;
    object.ConvertSettings(0) = slot0;
    object.ConvertSettings(2) = slot2;
    SaveObject(object);

    CAdvTextObject loaded;
    LoadObject(loaded);
    // Comparing the string form covers the text together with its formatting in one step; the
    // members checked below are compared one by one.
    EXPECT_EQ(loaded.SaveToString(0, 0, false), object.SaveToString(0, 0, false));
    EXPECT_EQ(loaded.m_autoSize, 0);
    EXPECT_EQ(loaded.m_needAutoDelete, 1);
    ASSERT_TRUE(loaded.ConvertSettings(0).has_value());
    ASSERT_TRUE(loaded.ConvertSettings(2).has_value());
    EXPECT_FALSE(loaded.ConvertSettings(1).has_value());
    EXPECT_EQ(loaded.ConvertSettings(2)->EffectID, 5);
    EXPECT_EQ(loaded.ConvertSettings(0)->SplitMode, 2);

    std::unique_ptr<CAdvTextObject> clone(object.Clone(0));
    EXPECT_EQ(clone->SaveToString(0, 0, false), object.SaveToString(0, 0, false));
    EXPECT_EQ(clone->m_autoSize, 0);

    // An older section keeps the brush in two keys of its own.
    {
        // Writes by hand a section that holds nothing but the two older keys. Loading must carry
        // them over to the TextFillBackground and TextBgColor rows.
        CStorageWriter root = CStorageWriter::CreateFileStorage(ObjectFile(), false, false);
        CStorageWriter sub = root.CreateStorage("O");
        auto section = sub.CreateProperties(FMTID_TextObject);
        section.WriteInt("FillBackground", 1);
        section.WriteInt("BackgroundColor", 0x0000FF);
        // The section is closed before the root is committed, so its keys are part of what the
        // commit writes.
        section.CloseProperties();
        ASSERT_TRUE(root.Commit());
    }
    CAdvTextObject old;
    LoadObject(old);
    EXPECT_EQ(Value(old, "TextFillBackground"), 1);
    std::uint32_t colour = 0;
    old.FindParameter("TextBgColor")->GetKeyValue(0, &colour);
    // The mask drops the top byte, so only the 24 colour bits are compared and the test does not
    // depend on what the loader puts above them.
    EXPECT_EQ(colour & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(old.m_autoSize, 1) << "missing keys keep the constructor's values";
}

// Pins the hash to fixed 64-bit results. A change to the algorithm, to the fields it reads or to
// their order breaks these numbers, and with them any identity computed earlier. The inputs are a
// zeroed font, a plain face name, one with letters outside ASCII and a long one with a positive
// height and a width.
TEST(TextObject, HashLogFontTable) {
    auto font = [](LONG height, LONG width, const char16_t* face) {
        // The empty braces zero each field not set below, including the rest of the face name
        // array, so the input is the same on each run.
        LOGFONTW f{};
        f.lfHeight = height;
        f.lfWidth = width;
        f.lfWeight = 400;
        f.lfCharSet = 1;
        f.lfQuality = 4;
        richtext::CopyFaceName(face, f);
        return f;
    };
    LOGFONTW empty{};
    EXPECT_EQ(HashLogFont(empty), 0x315daafe81e0fb8aull);
    EXPECT_EQ(HashLogFont(font(-48, 0, u"Liberation Sans")), 0x6164cf4fa2867578ull);
    EXPECT_EQ(HashLogFont(font(-48, 0, u"\u00dcmlaut \u0416")), 0x036faa0526adc260ull);
    EXPECT_EQ(HashLogFont(font(30, 15, u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")), 0xe47454be51364428ull);
}

// Scaling must reach both font keys a character has, the base font and the one in use, as well as
// the outline. The sizes agree with the factor: 200 / 100 = 2, so the outline goes from 3 to 6.
TEST(TextObject, ResizingScalesFontsAndOutlines) {
    CAdvTextObject object;
    SetUpText(object, u"ab", Mono40(), richtext::typeParagraph{}, 300, 100);
    object.CharAt(0).outlineWidth = 3;
    object.ScaleParameterValues(2.0, CPointD{0, 0}, SIZE{300, 200}, SIZE{300, 100});
    EXPECT_EQ(object.GetFont(object.CharAt(0).baseFontKey).lfHeight, -80);
    EXPECT_EQ(object.GetFont(object.CharAt(1).fontKey).lfHeight, -80);
    EXPECT_EQ(object.CharAt(0).outlineWidth, 6);
    // Here the height goes from 200 to 0, a factor of 0. Applying it would wipe out the font
    // height for good, so the call must leave the fonts at -80.
    object.ScaleParameterValues(0.0, CPointD{0, 0}, SIZE{300, 0}, SIZE{300, 200});
    EXPECT_EQ(object.GetFont(object.CharAt(0).baseFontKey).lfHeight, -80) << "height 0: nothing";
}

// The two passes differ only in auto-size. With it on, EndTextEditing returns false; with it off,
// it returns true. The single 42 in the list at the end shows that just one of the passes posted a
// request.
TEST(TextObject, EmptyAutoDeleteObjectAsksForItsRemoval) {
    std::vector<int> requests;
    TextObjectServices services;
    services.PostDeleteRequest = [&](int id) { requests.push_back(id); };
    SetTextObjectServices(services);
    for (std::int32_t autoSize : {1, 0}) {
        CAdvTextObject object;
        object.SetObjectId(42);
        object.SetRect(0, 0, 2, 2);
        object.m_needAutoDelete = 1;
        object.m_autoSize = autoSize;
        object.BeginTextEditing();
        EXPECT_EQ(object.EndTextEditing(), autoSize == 0) << autoSize;
    }
    // The installed service captures the local vector by reference, so it has to be replaced
    // before the test returns; a later request would otherwise write to a dead object.
    SetTextObjectServices({});
    EXPECT_EQ(requests, std::vector<int>{42});
}

TEST(TextObject, FrameWithSolidBrush) {
    QC_REQUIRE_LIBERATION();
    CTestContainer container;
    auto* text = new CAdvTextObject();
    text->SetObjectId(3);
    container.AddTop(text);
    text->SetRect(0, 0, 200, 80);
    SetUpText(*text, u"Hi", Mono40(), richtext::typeParagraph{}, 200, 80);
    text->SetFillBackground(1);
    // The colour keeps red in its low byte, so 0x000000FF is pure red. The corner pixel checked
    // below therefore has r at 0xFF and g and b at 0.
    text->FindParameter("TextBgColor")->SetKeyValue(0, std::uint32_t(0x000000FF));
    // Frame coordinates are fixed point with 12 fraction bits: 200 << 12 is 200 whole pixels,
    // which gives the image width checked below.
    text->PrepareFrame(FixedRect{0, 0, 200 << 12, 80 << 12});
    const CBufferedImage& image = text->GetBufferedImage();
    ASSERT_EQ(image.Width(), 200);
    ASSERT_EQ(image.Height(), 80);
    EXPECT_TRUE(image.IsOpaque());
    // The last pixel of the image lies away from the short text, so it shows the brush alone. The
    // size asserts above come first so that this position is known to exist.
    const auto corner = richtext::test::PixelAt(image, 199, 79);
    EXPECT_EQ(corner.r, 0xFF);
    EXPECT_EQ(corner.g, 0);
    EXPECT_EQ(corner.b, 0);
    EXPECT_EQ(corner.a, 0xFF);
    EXPECT_EQ(text->GetPictureFlags() & 4, 4u);

    // 2048 is half of 4096, so the width holds no whole pixel. The image from the frame before
    // must be dropped, not kept as a stale picture.
    text->PrepareFrame(FixedRect{0, 0, 2048, 80 << 12});
    EXPECT_EQ(text->GetBufferedImage().Pixels(), nullptr) << "half a pixel releases the image";
}

// A picture that cannot be made is logged by name and leaves no image behind, at zoom 1 and at
// another zoom.
TEST(TextObject, FrameAllocationFailuresReleaseTheImage) {
    QC_REQUIRE_LIBERATION();
    CTestContainer container;
    auto* text = new CAdvTextObject();
    text->SetObjectId(4);
    container.AddTop(text);
    text->SetRect(0, 0, 200, 80);
    SetUpText(*text, u"Hi", Mono40(), richtext::typeParagraph{}, 200, 80);
    // Each zoom has its own log line, so matching the text also shows which of the two drawing
    // paths ran.
    const struct {
        double zoom;
        const char* line;
    } cases[] = {{1.0, "Text1 Image allocation fail"}, {0.5, "Text2 Image allocation fail"}};
    for (const auto& c : cases) {
        text->SetZoom(c.zoom);
        // The frame shrinks with the zoom: at 0.5 it is 100 by 40 pixels, shifted into fixed
        // point.
        const FixedRect frame{0, 0, std::int32_t(200 * c.zoom) << 12,
                              std::int32_t(80 * c.zoom) << 12};
        text->PrepareFrame(frame);
        // A picture must exist before the failure is forced. Otherwise the null check at the end
        // of the pass would hold even if nothing had been released.
        ASSERT_NE(text->GetBufferedImage().Pixels(), nullptr) << c.line;
        text->InvalidateCache(); // the next frame draws again
        qc::test::LogCapture log;
        {
            // The inner block ends the forced failure before the checks and before the next pass,
            // whose first frame has to succeed.
            qc::pixel::ScopedImageCreationFailure fail(1);
            text->PrepareFrame(frame);
        }
        EXPECT_TRUE(log.Has(c.line)) << c.line;
        EXPECT_EQ(text->GetBufferedImage().Pixels(), nullptr) << c.line;
    }
}

// The top byte of a colour word is its alpha. Setting the property turns each character into
// opaque black text (0xFF000000) on a fully transparent white background (0x00FFFFFF).
TEST(TextObject, MaskLayerColours) {
    CAdvTextObject object;
    SetUpText(object, u"ab", Mono40(), richtext::typeParagraph{}, 300, 100);
    PropertyValue one = 1;
    object.SetProperty("TextMaskColors", one);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(object.CharAt(i).textColor.Word(), 0xFF000000u);
        EXPECT_EQ(object.CharAt(i).backColor.Word(), 0x00FFFFFFu);
    }
}

TEST(TextObject, OverflowBarGeometry) {
    CAdvTextObject object;
    const RECT bar{0, 192, 200, 200};
    // The bar is 200 wide with a margin of 2 at each end, which leaves a track of 196. A range of
    // 40 takes 40 off the thumb: 196 - 40 = 156, and one pixel of thumb is one pixel of text.
    ScrollBarMetrics m = object.GetScrollBarMetrics(bar, 40, true);
    EXPECT_DOUBLE_EQ(m.thumb, 156);
    EXPECT_DOUBLE_EQ(m.travel, 40);
    EXPECT_DOUBLE_EQ(m.ratio, 1);
    m = object.GetScrollBarMetrics(bar, 1000, true);
    // With a range of 1000 the thumb cannot shrink by that much and stops at 14. The travel is
    // then 196 - 14 = 182, and 182 / 1000 = 0.182.
    EXPECT_NEAR(m.ratio, 0.182, 1e-9);
    // Without overflow the ratio is 0 rather than the result of a division by zero.
    m = object.GetScrollBarMetrics(bar, 0, true);
    EXPECT_EQ(m.ratio, 0);
    EXPECT_EQ(m.travel, 0);
    object.m_rcEdit = RECT{0, 0, 200, 100};
    object.m_textExtent = RECT{0, 0, 1200, 100};
    object.m_scrollX = 500;
    // The range is 1200 - 200 = 1000, so a scroll of 500 moves the thumb by 500 * 0.182 = 91, and
    // the margin of 2 puts its left edge at 93.
    EXPECT_EQ(object.GetScrollThumbRect(bar, true).left, 93);
    EXPECT_FALSE(object.OverflowBarsActive()) << "not editing";
}

// Holds every drag it is asked for.
class CRecordingDragHost : public qc::model::IScrollDragHost {
public:
    // Returning true tells the object that the drag was accepted. The target and the direction of
    // one request share the same index in the two lists.
    bool BeginDrag(qc::model::IScrollDragTarget* target, bool horizontal) override {
        targets.push_back(target);
        horizontals.push_back(horizontal);
        return true;
    }
    std::vector<qc::model::IScrollDragTarget*> targets;
    std::vector<bool> horizontals;
};

TEST(TextObject, OverflowBarDragsAndTheSetting) {
    QC_REQUIRE_LIBERATION();
    CRecordingDragHost host;
    // The host is registered globally but lives on this stack frame, so it is unregistered at the
    // end of the test.
    qc::model::SetScrollDragHost(&host);
    CAdvTextObject object;
    object.SetRect(0, 0, 200, 100);
    object.m_autoSize = 0;
    SetUpText(object, std::u16string(40, u'w'), Mono40(), richtext::typeParagraph{}, 200, 100);
    object.BeginTextEditing();
    // The rectangles are set by hand after editing begins, so the numbers do not depend on the
    // font layout: the range is 1200 - 200 = 1000.
    object.m_rcEdit = RECT{0, 0, 200, 100};
    object.m_textExtent = RECT{0, 0, 1200, 100};
    object.m_scrollX = 0;
    ASSERT_TRUE(object.OverflowBarsActive());
    // A press on the horizontal thumb (bottom-left corner, margin 2) starts a drag.
    EXPECT_TRUE(object.OnLButtonDown(0, POINT{5, 96}));
    ASSERT_EQ(host.targets.size(), 1u);
    EXPECT_TRUE(host.horizontals[0]);
    // The field holds 1 during a horizontal drag and -1 when there is none.
    EXPECT_EQ(object.m_scrollDrag, 1);
    // Sets the rectangles again so that the drag below works with known numbers, whatever the
    // press did to them.
    object.m_rcEdit = RECT{0, 0, 200, 100};
    object.m_textExtent = RECT{0, 0, 1200, 100};
    object.ScrollDragTo(91); // ratio 0.182: 91 pixels of thumb are 500 of text
    EXPECT_EQ(object.m_scrollX, 500);
    EXPECT_FALSE(object.OnLButtonUp()) << "the release ends the drag";
    EXPECT_EQ(object.m_scrollDrag, -1);
    EXPECT_TRUE(object.OnLButtonUp()) << "without a drag the release goes on";

    // Range 0: a drag moves nothing.
    object.m_textExtent = RECT{0, 0, 200, 100};
    // Puts the object into the dragging state directly, without a press. The ratio is 0 here, so
    // turning 50 pixels into a text offset must not divide by it.
    object.m_scrollDrag = 1;
    object.m_scrollDragOrigin = 0;
    object.m_scrollX = 0;
    object.ScrollDragTo(50);
    EXPECT_EQ(object.m_scrollX, 0);
    object.OnLButtonUp();

    object.m_scrollBehindCursor = 0;
    EXPECT_FALSE(object.OverflowBarsActive()) << "\"ScrollTextBehindCursor\" off";
    qc::model::SetScrollDragHost(nullptr);
    EXPECT_FALSE(object.OverflowBarsActive());
}

} // namespace

namespace {

TEST(TextObjectToolbar, QueriesAndApplyOperations) {
    CAdvTextObject object;
    SetUpText(object, u"abcd", Mono40(), richtext::typeParagraph{}, 300, 100);
    LOGFONTW big = Mono40();
    big.lfHeight = -60;
    // Only the character at index 3 gets the larger font, which makes the sizes mixed. The size
    // query still returns a value, that of the current base font, and reports the mix through its
    // argument.
    object.SetFont(big, 3, false);
    bool mixed = false;
    EXPECT_EQ(object.GetSelectionFontSize(mixed), object.GetFont(object.m_curBaseFontKey).lfHeight);
    EXPECT_TRUE(mixed) << "two sizes outside editing";

    object.CharAt(0).script = 1;
    for (int i = 1; i < 4; ++i)
        object.CharAt(i).script = 1;
    EXPECT_EQ(object.GetSelectionScript(false, mixed), 0) << "subscript of superscript text";
    EXPECT_FALSE(mixed);

    // The sign is turned round on the way in: a shift of 5 is stored as -5 in each character, and
    // the query turns it back to 5.
    object.SetSelectionBaselineShift(5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(object.CharAt(i).baselineShift, -5);
    EXPECT_EQ(object.GetSelectionBaselineShift(mixed), 5);
    object.SetSelectionScalePercent(true, 150);
    EXPECT_FLOAT_EQ(object.CharAt(2).heightScale, 1.5f);
    object.CEditContainer::SetTextColor(0xFF332211u, 1, false);
    // 128 is 0x80 and replaces only the top byte, so 0xFF332211 becomes 0x80332211.
    object.SetSelectionTextAlpha(128);
    EXPECT_EQ(object.CharAt(1).textColor.Word(), 0x80332211u) << "r, g, b kept";
    EXPECT_EQ(object.GetSelectionTextAlpha(mixed), 128);

    // Editing with nothing selected: only the current style.
    object.BeginTextEditing();
    // Outside editing the operations above reached all the characters. During editing they follow
    // the selection, so it is cleared here to leave the current style as the only target.
    object.ClearSelection();
    object.SetSelectionLetterSpacing(9);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(object.CharAt(i).letterSpacing, 0);
    EXPECT_EQ(object.CurrentStyle().letterSpacing, 9);
    EXPECT_EQ(object.GetSelectionLetterSpacing(mixed), 9);
    EXPECT_FALSE(mixed);
}

} // namespace

namespace {

TEST(TextObject, OneSceneUndoEntryPerToolbarOperation) {
    CObjectsContainer container;
    // The limit has to leave room for the two entries added below; at a full history the count
    // could no longer rise by one per operation.
    container.SetUndoLimit(10);
    auto* text = new CAdvTextObject();
    container.Add(text);
    SetUpText(*text, u"abcd", Mono40(), richtext::typeParagraph{}, 300, 100);
    // Taken after the setup, so entries that the setup itself may have added do not matter.
    const int before = container.GetUndoCount();
    text->SetSelectionLetterSpacing(4);
    EXPECT_EQ(container.GetUndoCount(), before + 1)
        << "one entry for four characters and the style";
    EXPECT_TRUE(container.IsModified());
    text->SetSelectionSkew(-20);
    EXPECT_EQ(container.GetUndoCount(), before + 2);
    text->m_suppressUndo = 1;
    // Going from -20 back to 0 is a real change, so the unchanged count is due to the flag and not
    // to an operation without effect.
    text->SetSelectionSkew(0);
    EXPECT_EQ(container.GetUndoCount(), before + 2) << "suppressed";
}

} // namespace
