// The shapes' categories in the headless property grid: which rows a shape shows alone, in an edit
// group and by brush kind, and edits read back into the shape and the shapes of its group (the
// synch source, the gradient vector's rows, the pattern choice, the gradient settings dialog).

#include <cmath>
#include <functional>

#include "model/objectbase/EditGroupSync.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "objects/image/ImageTestSupport.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/shapes/EllipseObject.h"
#include "objects/shapes/FreeShapeObject.h"
#include "objects/shapes/LineObject.h"
#include "objects/shapes/RectangleObject.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace {

using namespace qc::imagetest;
using qc::ui::test::GridFixture;

// A host whose snapshots reach its undo stack.
class ShapeHost : public CImageHost {
public:
    // Gives the undo stack room, since the gradient dialog test compares GetUndoCount before and
    // after.
    ShapeHost() { SetUndoLimit(20); }
    // Counts the call and goes straight to the container's Snapshot by qualified name, so no
    // override in CImageHost runs in between.
    void Snapshot(std::optional<CUndoInfo> info) override {
        ++Snapshots;
        CDiagramEntityContainer::Snapshot(info);
    }
};

class ShapeGrid : public GridFixture {
protected:
    // Puts a new shape into the host for the time 0 to 100, the same span Context() uses by
    // default. The static_cast holds because the object was just created as a T.
    template <class T> T* Add(CRectD rect = {0, 0, 100, 50}) {
        auto* shape = static_cast<T*>(host.AddTop(new T()));
        shape->SetStartAndDuration(0, 100, false);
        shape->SetRect(rect.left, rect.top, rect.right, rect.bottom);
        return shape;
    }
    // Hides the fixture's function of the same name to add shownOnly. A hidden row is skipped
    // together with everything below it, so a visible child of a hidden row is not listed either.
    static std::vector<std::string> Captions(IGridItem* item, bool shownOnly = false) {
        std::vector<std::string> out;
        std::function<void(IGridItem*)> walk = [&](IGridItem* i) {
            for (int k = 0; k < i->GetChildCount(); ++k) {
                IGridItem* child = i->GetChild(k);
                if (shownOnly && child->IsHidden())
                    continue;
                out.push_back(child->GetCaption());
                walk(child);
            }
        };
        if (item)
            walk(item);
        return out;
    }
    static bool Has(const std::vector<std::string>& list, const std::string& s) {
        return std::find(list.begin(), list.end(), s) != list.end();
    }
    // An edit of a row as the properties window passes it (kind 8 with a member: the synch menu).
    int Change(CBaseObject* o, const GridItemRef& row, const std::string& value, int kind = -1,
               int member = 0) {
        // An empty value leaves the row as it is. That lets a test set the row through its typed
        // interface first (SetBool, SetColor, SetConstraintIndex) and then pass "" here to report
        // the change.
        if (row && !value.empty())
            row->SetValue(value);
        PropertyChange c;
        c.notice.item = row.Get();
        c.notice.kind = kind;
        c.notice.menuIndex = member;
        c.notice.reapply = kind == kSynchWithKind ? 1 : 0;
        const int result = o->OnPropertyChanged(c);
        // Keeps the shape's request for a new grid from the latest edit; each call overwrites it.
        refill = c.refillGrid;
        return result;
    }
    // Clears the button's check state, then reports the row with kind -1 like a plain edit.
    int Click(CBaseObject* o, const GridItemRef& row) {
        if (auto* button = dynamic_cast<IGridButtonItem*>(row.Get()))
            button->SetCheck(0);
        return Change(o, row, "");
    }
    // Changes the row alone. The object sees the new value only when Change is called afterwards
    // with an empty text.
    void SetBool(const GridItemRef& row, bool value) {
        if (auto* b = dynamic_cast<IGridBoolItem*>(row.Get()))
            b->SetBool(value);
    }

    MessageRecorder messages;
    ShapeHost host;
    int refill = 0;
};

// Walks one grid through a lone rectangle, a free shape, a matching group, a mixed group and the
// brush kinds. Rows that do not suit the brush are created but hidden, which is why captions are
// compared both with and without hidden rows.
TEST_F(ShapeGrid, RowsByClassGroupAndBrushKind) {
    auto* rect = Add<CRectangleObject>();
    rect->FillPropertyGrid(Context());
    ASSERT_TRUE(rect->GetRoundRows().category);
    EXPECT_EQ(rect->GetRoundRows().category->GetCaption(), "Rectangle object settings");
    const std::vector<std::string> alone = Captions(rect->GetRoundRows().category.Get());
    for (const char* caption : {"Round size",
                                "All",
                                "cx",
                                "cy",
                                "Pen",
                                "Color",
                                "Thickness",
                                "Brush",
                                "Color 2",
                                "Invert colors",
                                "Gradient settings...",
                                "Type",
                                "Mode",
                                "Show gradient vector",
                                "Angle",
                                "Gradient length",
                                "Use relative coordinates",
                                "X1",
                                "Relative Y2",
                                "Aspect scaling",
                                "Scale X",
                                "Image",
                                "Repeat mode along the X",
                                "X shift levels",
                                "Antialiasing"})
        EXPECT_TRUE(Has(alone, caption)) << caption;
    const ShapeGridRows& rows = rect->GetShapeGridRows();
    EXPECT_EQ(rows.brush->GetConstraintCount(), 4) << "no point gradient for rectangles";
    EXPECT_EQ(rows.thickness->GetFirstSpin()->GetMax(), 1000);
    EXPECT_EQ(rect->GetRoundRows().cx->GetFirstSpin()->GetMax(), 1000);
    EXPECT_EQ(rect->GetRoundRows().cx->GetFirstSpin()->GetMin(), 0);
    // A solid brush: no gradient and no pattern rows.
    const std::vector<std::string> shown = Captions(rect->GetRoundRows().category.Get(), true);
    EXPECT_FALSE(Has(shown, "Type"));
    EXPECT_FALSE(Has(shown, "Image"));
    EXPECT_TRUE(Has(shown, "Color"));

    // The point gradient only for the free shape.
    auto* free = Add<CFreeShapeObject>();
    free->FillPropertyGrid(Context());
    ASSERT_TRUE(free->GetCategoryRow());
    // One choice more than the rectangle's four: the point gradient, at index 3.
    EXPECT_EQ(free->GetShapeGridRows().brush->GetConstraintCount(), 5);
    EXPECT_EQ(free->GetShapeGridRows().brush->GetConstraintText(3), "Point gradient");
    Change(free, free->GetShapeGridRows().brush, "Point gradient");
    EXPECT_EQ(free->GetShapeSettings().FillBackground, kBrushPointGradient);
    EXPECT_FALSE(free->GetShapeGridRows().pointMode->IsHidden());
    EXPECT_TRUE(free->GetShapeGridRows().color->IsHidden());

    // Two rectangles: everything but the dialog; a rectangle with an ellipse: no shape rows.
    auto* second = Add<CRectangleObject>();
    // The group lists the other members; the shown object itself is not in it. The vector is local
    // and passed by address, so the group is set back to null before the test ends.
    std::vector<CBaseObject*> group{second};
    rect->SetEditGroup(&group);
    rect->FillPropertyGrid(Context());
    EXPECT_TRUE(rect->GetShapeGridRows().brush);
    EXPECT_FALSE(rect->GetShapeGridRows().gradientSettings);
    auto* ellipse = Add<CEllipseObject>();
    std::vector<CBaseObject*> mixed{ellipse};
    rect->SetEditGroup(&mixed);
    rect->FillPropertyGrid(Context());
    EXPECT_FALSE(rect->GetRoundRows().category) << "no rectangle category in a mixed group";
    EXPECT_FALSE(rect->GetShapeGridRows().brush);
    std::vector<CBaseObject*> withRect{rect};
    ellipse->SetEditGroup(&withRect);
    ellipse->FillPropertyGrid(Context());
    ASSERT_TRUE(ellipse->GetCategoryRow());
    // The ellipse keeps its category in a mixed group, but empty, whereas the rectangle above has
    // no category at all.
    EXPECT_EQ(ellipse->GetCategoryRow()->GetChildCount(), 0);
    ellipse->SetEditGroup(nullptr);
    rect->SetEditGroup(nullptr);

    // The gradient brush shows its rows; the coordinate form picks the coordinate rows.
    rect->FillPropertyGrid(Context());
    const ShapeGridRows& r = rect->GetShapeGridRows();
    Change(rect, r.brush, "Gradient");
    EXPECT_EQ(rect->GetShapeSettings().FillBackground, kBrushGradient);
    EXPECT_FALSE(r.type->IsHidden());
    // A new rectangle uses relative coordinates, so choosing the gradient brush reveals the
    // relative rows and leaves the absolute ones hidden.
    EXPECT_FALSE(r.rel[0]->IsHidden());
    EXPECT_TRUE(r.abs[0]->IsHidden());
    EXPECT_TRUE(r.image->IsHidden());
    Change(rect, r.brush, "Image pattern");
    EXPECT_FALSE(r.image->IsHidden());
    EXPECT_TRUE(r.type->IsHidden());
}

// The three widths differ (100, 200 and 40), so an absolute coordinate shared by the group must
// give a different relative one in each member.
TEST_F(ShapeGrid, GradientVectorRowsInAGroup) {
    auto* a = Add<CRectangleObject>({0, 0, 100, 50});
    auto* b = Add<CRectangleObject>({0, 0, 200, 100});
    auto* c = Add<CRectangleObject>({0, 0, 40, 40});
    for (auto* s : {a, b, c})
        s->GetShapeSettings().FillBackground = kBrushGradient;
    // Mixed forms: b is absolute with its vector at (20, 10) → (120, 60).
    ShapeSettings& bs = b->GetShapeSettings();
    bs.UseRelativeCoordinates = 0;
    bs.AbsOffsetX1 = 20, bs.AbsOffsetY1 = 10, bs.AbsOffsetX2 = 120, bs.AbsOffsetY2 = 60;
    std::vector<CBaseObject*> group{b, c};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    const ShapeGridRows& r = a->GetShapeGridRows();
    // Marked because b is absolute while a and c are relative. The angle is marked too: b's vector
    // runs 100 across and 50 down, about 26.6 degrees.
    EXPECT_TRUE(r.relative->GetHighlight());
    EXPECT_TRUE(r.angle->GetHighlight());

    // Switching the group to absolute keeps every vector where it is.
    std::vector<GradientVector> before;
    // Taken before the switch, as the edit rewrites how the coordinates are stored and the old
    // positions could not be read afterwards.
    for (auto* s : {a, b, c})
        before.push_back(s->GetGradientVector());
    SetBool(r.relative, false);
    Change(a, r.relative, "");
    int k = 0;
    for (auto* s : {a, b, c}) {
        EXPECT_EQ(s->GetShapeSettings().UseRelativeCoordinates, 0);
        const GradientVector v = s->GetGradientVector();
        EXPECT_NEAR(v.x1, before[k].x1, 1e-9);
        EXPECT_NEAR(v.y2, before[k].y2, 1e-9);
        ++k;
    }
    EXPECT_FALSE(r.abs[0]->IsHidden());
    EXPECT_TRUE(r.rel[0]->IsHidden());

    // X1 on the group: every start at 30, each relative X1 by its own width.
    Change(a, r.abs[0], "30");
    EXPECT_DOUBLE_EQ(b->GetShapeSettings().AbsOffsetX1, 30);
    // The relative value follows the absolute one: 30 / 200 = 0.15 for b and 30 / 40 = 0.75 for c.
    EXPECT_DOUBLE_EQ(b->GetShapeSettings().RelativeOffsetX1, 30.0 / 200);
    EXPECT_DOUBLE_EQ(c->GetShapeSettings().RelativeOffsetX1, 30.0 / 40);

    // An angle keeps each member's start and length; a length keeps each angle.
    std::vector<double> lengths;
    // Read after the X1 edit, since moving the start points can change the lengths the angle edit
    // has to keep.
    for (auto* s : {a, b, c})
        lengths.push_back(s->GetGradientVector().length);
    Change(a, r.angle, "90");
    k = 0;
    for (auto* s : {a, b, c}) {
        const GradientVector v = s->GetGradientVector();
        // Half a step of the one decimal the angle is shown with. The lengths get a tolerance of
        // just over a hundredth.
        EXPECT_NEAR(v.degrees, 90, 0.05);
        EXPECT_NEAR(v.length, lengths[k], 0.011);
        EXPECT_DOUBLE_EQ(v.x1, 30);
        ++k;
    }
    EXPECT_FALSE(r.angle->GetHighlight()) << "every angle rounds to 90.0";
    Change(a, r.length, "25");
    for (auto* s : {a, b, c}) {
        EXPECT_NEAR(s->GetGradientVector().length, 25, 0.011);
        EXPECT_NEAR(s->GetGradientVector().degrees, 90, 0.05);
    }
    // NaN is refused.
    Change(a, r.angle, "nan");
    // The 90 degrees from the earlier edit must still stand. A stored NaN would fail here, because
    // no comparison with NaN is true.
    EXPECT_NEAR(a->GetGradientVector().degrees, 90, 0.05);

    // The mode goes to every member; the vector flag flips per member; the brush clears it.
    Change(a, r.mode, "Repeated");
    for (auto* s : {a, b, c})
        EXPECT_EQ(s->GetShapeSettings().GradientMode, 2);
    // b starts with the flag on and a with it off, so one click must leave them the other way
    // round. Copying a's new state to the group would turn b on and fail the check.
    b->SetGradientVectorShown(true);
    Click(a, r.showVector);
    EXPECT_TRUE(a->IsGradientVectorShown());
    EXPECT_FALSE(b->IsGradientVectorShown());
    Click(a, r.showVector);
    EXPECT_FALSE(a->IsGradientVectorShown());
    // Turns a's vector on again; otherwise the solid brush would have nothing to clear and the
    // last check would pass by itself.
    Click(a, r.showVector);
    Change(a, r.brush, "Solid");
    EXPECT_FALSE(a->IsGradientVectorShown());
    a->SetEditGroup(nullptr);
}

// Each of b and c differs from a in one setting, so the marks can be told apart: c's pen marks the
// pen row, b's anti-aliasing marks its own row, and the brush row stays unmarked.
TEST_F(ShapeGrid, SynchSourceAndMarks) {
    auto* a = Add<CRectangleObject>();
    auto* b = Add<CRectangleObject>();
    auto* c = Add<CRectangleObject>();
    b->GetShapeSettings().UseAntiAliasing = 0;
    c->GetShapeSettings().Transparency = 1;
    std::vector<CBaseObject*> group{b, c};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    const ShapeGridRows& r = a->GetShapeGridRows();
    EXPECT_TRUE(r.pen->GetHighlight());
    EXPECT_TRUE(r.antialiasing->GetHighlight());
    EXPECT_FALSE(r.brush->GetHighlight());

    // A plain edit of the pen reaches all three and clears the mark.
    Change(a, r.pen, "Transparent");
    for (auto* s : {a, b, c})
        EXPECT_EQ(s->GetShapeSettings().Transparency, 1);
    EXPECT_FALSE(r.pen->GetHighlight());

    // Member 2 (b, anti-aliasing off) through the synch menu: copied to all, shown in the box.
    Change(a, r.antialiasing, "", kSynchWithKind, 1);
    for (auto* s : {a, b, c})
        EXPECT_EQ(s->GetShapeSettings().UseAntiAliasing, 0);
    EXPECT_FALSE(dynamic_cast<IGridBoolItem*>(r.antialiasing.Get())->GetBool());
    EXPECT_FALSE(r.antialiasing->GetHighlight());

    // Kind 8 with index 0 or past the group takes the shown object's value.
    for (int member : {0, 3}) {
        // Set again in each round, so that both indexes have a difference to remove; after the
        // first round b already has a's width.
        b->GetShapeSettings().LineWidth = 9;
        Change(a, r.thickness, "", kSynchWithKind, member);
        EXPECT_EQ(b->GetShapeSettings().LineWidth, a->GetShapeSettings().LineWidth) << member;
    }
    PropertyChangeNotice n;
    n.kind = kSynchWithKind;
    n.menuIndex = 2;
    EXPECT_EQ(GetSynchSourceObject(a, &n), c);
    // The group has two members, so index 3 is past its end and falls back to a.
    n.menuIndex = 3;
    EXPECT_EQ(GetSynchSourceObject(a, &n), a);

    // A member that left the group is not written.
    group.pop_back();
    Change(a, r.color, "");
    auto* colour = dynamic_cast<IGridColorItem*>(r.color.Get());
    colour->SetColor(0x123456);
    Change(a, r.color, "");
    EXPECT_EQ(b->GetShapeSettings().BackgroundColor, 0x123456u);
    EXPECT_NE(c->GetShapeSettings().BackgroundColor, 0x123456u);

    // An empty group: only the shown object, no marks.
    a->SetEditGroup(nullptr);
    // The rows are filled again after the group is gone, because the marks were worked out for the
    // group.
    a->FillPropertyGrid(Context());
    EXPECT_FALSE(a->GetShapeGridRows().pen->GetHighlight());
    // Above the range of the opacity: 300 is stored as 255.
    Change(a, a->GetShapeGridRows().opacity, "300");
    EXPECT_EQ(a->GetShapeSettings().BackgroundAlfa, 255);
}

// Checks the combined size row, its cx and cy rows and the "All" row against each other, with b as
// the second member of the group.
TEST_F(ShapeGrid, RoundSizeOfRectangles) {
    auto* a = Add<CRectangleObject>();
    auto* b = Add<CRectangleObject>();
    b->SetRoundSize(SIZE{0, 5});
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    const CRectangleObject::RoundRows& r = a->GetRoundRows();
    EXPECT_TRUE(r.size->GetHighlight()) << "cx equal, cy differs";
    Change(a, r.size, "40; 40");
    EXPECT_EQ(b->GetRoundSize().cx, 40);
    EXPECT_EQ(b->GetRoundSize().cy, 40);
    EXPECT_FALSE(r.size->GetHighlight());
    // Limited to 1000, the top of the range. Only cy is written, so b's cx stays at the 40 from
    // the edit before.
    Change(a, r.cy, "2000");
    EXPECT_EQ(a->GetRoundSize().cy, 1000);
    EXPECT_EQ(b->GetRoundSize().cx, 40);
    Change(a, r.all, "7");
    EXPECT_EQ(b->GetRoundSize().cx, 7);
    EXPECT_EQ(b->GetRoundSize().cy, 7);
    // The edit came through the "All" row, yet the combined row must show the new pair too.
    EXPECT_EQ(r.size->GetValue(), "7; 7");
    // The synch menu takes b's round size for both.
    b->SetRoundSize(SIZE{3, 4});
    Change(a, r.size, "", kSynchWithKind, 1);
    EXPECT_EQ(a->GetRoundSize().cx, 3);
    EXPECT_EQ(a->GetRoundSize().cy, 4);
    a->SetEditGroup(nullptr);
}

// Covers picking a pattern from the list, browsing for one, and the gradient dialog with both
// answers. The chooser and the dialog are set globally, so each is set back to null once its part
// is done and does not reach later tests.
TEST_F(ShapeGrid, PatternChoiceAndGradientDialog) {
    auto chooser = std::make_shared<ScriptedChooser>();
    qc::library::SetResourceFileChooser(chooser);
    const std::string picture = WriteHalves("shape_pattern.png", 8, 8);
    ResourceRef image = host.Picture(picture);
    auto* a = Add<CRectangleObject>();
    auto* b = Add<CRectangleObject>();
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    const ShapeGridRows& r = a->GetShapeGridRows();
    ASSERT_TRUE(r.image);
    // Only the host's one picture is listed; there is no entry for "none" here, unlike the
    // polyline's row.
    ASSERT_EQ(r.image->GetConstraintCount(), 1);

    // A resource of the list: the pattern of both, and a new grid.
    r.image->SetConstraintIndex(0);
    Change(a, r.image, "");
    EXPECT_EQ(refill, 1);
    ASSERT_TRUE(b->GetPattern());
    EXPECT_EQ(b->GetPattern()->GetObjectID(), image->GetObjectID());

    // Browse cancelled: the row shows the current pattern; a file that is no picture: a message.
    Change(a, r.image, "", kShapePatternBrowseCommand);
    EXPECT_EQ(chooser->asked.size(), 1u);
    EXPECT_EQ(dynamic_cast<IGridEnumItem*>(r.image.Get())->GetEnum(), image->GetObjectID());
    // The name ends in .png but the content is text, so the file is refused for what it holds and
    // the pattern stays as it was.
    const std::string text = WriteText("not_a_picture.png", "plain text");
    chooser->answers = {text};
    Change(a, r.image, "", kShapePatternBrowseCommand);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find("Unknown image format"), std::string::npos);
    EXPECT_EQ(a->GetPattern()->GetObjectID(), image->GetObjectID());
    a->SetEditGroup(nullptr);
    qc::library::SetResourceFileChooser(nullptr);

    // The gradient dialog: cancel restores the settings and the undo stack; OK sorts the stops.
    struct Dialog : IGradientSettingsDialog {
        bool ok = false;
        // Changes the shape before answering, as a dialog with live preview would. A cancel
        // therefore has real changes to take back. The stops are left out of order (9000 before
        // 1000) to show that OK sorts them.
        bool Run(CBaseShapeObject& shape) override {
            shape.GetShapeSettings().GradientType = 3;
            shape.GetColorStops() = {{9000, 0xFF}, {1000, 0xFF00}};
            return ok;
        }
    };
    auto dialog = std::make_shared<Dialog>();
    SetGradientSettingsDialog(dialog);
    // Filled again without a group, since the dialog's button row is missing while a group is
    // being edited.
    a->FillPropertyGrid(Context());
    const ShapeGridRows& alone = a->GetShapeGridRows();
    ASSERT_TRUE(alone.gradientSettings);
    // A copy, not a reference: the dialog replaces the shape's stops in place.
    const auto stops = a->GetColorStops();
    const int undo = host.GetUndoCount();
    Click(a, alone.gradientSettings);
    // The dialog had set 3, so 0 shows that the old settings were put back. The undo count must
    // not move either.
    EXPECT_EQ(a->GetShapeSettings().GradientType, 0);
    EXPECT_EQ(a->GetColorStops().size(), stops.size());
    EXPECT_EQ(host.GetUndoCount(), undo);
    dialog->ok = true;
    Click(a, alone.gradientSettings);
    EXPECT_EQ(a->GetShapeSettings().GradientType, 3);
    EXPECT_EQ(dynamic_cast<IGridEnumItem*>(alone.type.Get())->GetEnum(), 3);
    ASSERT_EQ(a->GetColorStops().size(), 2u);
    EXPECT_EQ(a->GetColorStops()[0].position, 1000);
    // Exactly one undo step for the whole dialog, although it changed both the type and the stops.
    EXPECT_EQ(host.GetUndoCount(), undo + 1);
    EXPECT_TRUE(a->IsGradientVectorShown());
    SetGradientSettingsDialog(nullptr);
}

// Lines keep their settings in their own members and have their own row set, so the spread of
// edits to the group is checked separately from the other shapes. Only b's width differs, hence
// the thickness mark and no colour mark.
TEST_F(ShapeGrid, LineRowsReachTheGroup) {
    auto* a = Add<CLineObject>();
    auto* b = Add<CLineObject>();
    b->LineWidth = 3;
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    const CLineObject::GridRows& r = a->GetGridRows();
    ASSERT_TRUE(r.category);
    EXPECT_EQ(r.category->GetCaption(), "Line object settings");
    EXPECT_TRUE(r.thickness->GetHighlight());
    EXPECT_FALSE(r.color->GetHighlight());
    Change(a, r.thickness, "12");
    EXPECT_EQ(b->LineWidth, 12);
    SetBool(r.antialiasing, false);
    Change(a, r.antialiasing, "");
    EXPECT_EQ(b->UseAntiAliasing, 0);
    a->SetEditGroup(nullptr);
}

} // namespace

namespace {

// The polyline's pattern row belongs to a parameter, so it is reached through FindParameter
// instead of the shape rows. The three browse outcomes run from no change to change, each checked
// by the return value and the stored picture.
TEST_F(ShapeGrid, PolylinePatternRowListsImagesAndBrowses) {
    auto chooser = std::make_shared<ScriptedChooser>();
    qc::library::SetResourceFileChooser(chooser);
    ResourceRef picture = host.Picture(WriteHalves("polyline_pattern.png", 8, 8));
    auto* line = Add<CPolylineObject>();
    line->FillPropertyGrid(Context());
    CBaseParameter* image = line->FindParameter("Image");
    IGridItem* row = GetParamGridItem(image);
    ASSERT_TRUE(row);
    // "Not assigned" comes first, followed by the host's one picture, whose text also carries its
    // ID.
    ASSERT_EQ(row->GetConstraintCount(), 2);
    EXPECT_EQ(row->GetConstraintText(0), "Not assigned");
    EXPECT_NE(row->GetConstraintText(1).find("; ID="), std::string::npos);
    ASSERT_NE(row->FindInplaceButton(1002), nullptr);

    // Browse: cancelled keeps none; a text file shows the message; a picture becomes the pattern.
    const auto browse = [&] {
        PropertyChange c;
        c.notice.item = row;
        // The button's id serves as the kind of the notice, and the button itself is passed along
        // as well, which the fixture's Change does not do.
        c.notice.kind = 1002;
        c.notice.button = row->FindInplaceButton(1002);
        const int result = line->OnPropertyChanged(c);
        refill = c.refillGrid;
        return result;
    };
    EXPECT_EQ(browse(), 0);
    EXPECT_FALSE(line->GetPatternImage());
    chooser->answers = {WriteText("polyline_text.png", "text")};
    // A refused file returns 0 like a cancel; the message is what tells the two apart.
    EXPECT_EQ(browse(), 0);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(line->GetPatternImage());
    // The successful case comes last: it asks for a new grid, and row is a plain pointer to a row
    // of the present one.
    chooser->answers = {WriteHalves("polyline_second.png", 4, 4)};
    EXPECT_EQ(browse(), 1);
    EXPECT_EQ(refill, 1);
    ASSERT_TRUE(line->GetPatternImage());
    qc::library::SetResourceFileChooser(nullptr);
}

} // namespace
