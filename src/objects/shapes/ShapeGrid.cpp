// The shared rows of the shapes in the property grid (pen, brush with everything its kind needs,
// anti-aliasing), their changes applied to the shape and the shapes of its edit group, the
// gradient vector's rows and the gradient settings dialog.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/langstrings/LanguageManager.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/library/ImageFileChoice.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/EditGroupSync.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "objects/shapes/BaseShapeObject.h"
#include "objects/shapes/EllipseObject.h"
#include "objects/shapes/FreeShapeObject.h"
#include "objects/shapes/LineObject.h"
#include "objects/shapes/RectangleObject.h"
#include "platform/win/Text.h"

namespace {

// The class whose brush row also offers the point gradient, and the one for which CFreeShapeObject
// adds its category.
constexpr int kFreeShapeClass = 13;
constexpr int kBrowseText = 20110, kBrowseIcon = 114;
// The lowest int is written as a subtraction because 2147483648 does not fit an int, so its
// negation would not be an int constant. The pair serves rows that accept the full range.
constexpr int kFullMin = -2147483647 - 1, kFullMax = 2147483647;

// Holds the one dialog shared by all shapes. It is created on first use, so it can be set during
// start-up whatever the order in which other statics are initialised, and it is empty until then.
std::shared_ptr<IGradientSettingsDialog>& Dialog() {
    static std::shared_ptr<IGradientSettingsDialog> dialog;
    return dialog;
}

// Falls back to the English text when the key is missing and also when its translation is empty,
// so a row does not end up without a caption.
std::string KeyText(const std::string& key, const char* english) {
    std::string text;
    if (qc::base::CLanguageManager::Instance().TryGetStringByKey(key, text) && !text.empty())
        return text;
    return english;
}

// The value is set again once the choices are in, because at creation the row has no choices yet
// to match it with. Returns null if no row came about, and then adds no choices.
IGridEnumItem* AddEnum(IGridItem* parent, IGridItemFactory& f, const char* caption, int stringId,
                       int value, std::initializer_list<std::pair<std::string, int>> choices,
                       GridItemRef& keep) {
    auto* row = AddKeptGridRow(parent, f.CreateEnumItem(caption, value), stringId, keep);
    if (row) {
        for (const auto& [text, data] : choices)
            row->AddConstraint(text, data);
        row->SetEnum(value);
    }
    return row;
}

IGridDoubleItem* AddDouble(IGridItem* parent, IGridItemFactory& f, const char* caption,
                           int stringId, double value, GridItemRef& keep) {
    return AddKeptGridRow(parent, f.CreateDoubleItem(caption, value), stringId, keep);
}

// Does nothing for an empty reference or a row of another kind, since the cast then gives null.
void SetDoubleRow(const GridItemRef& row, double value) {
    if (auto* d = dynamic_cast<IGridDoubleItem*>(row.Get()))
        d->SetDouble(value);
}

using Self = CBaseShapeObject;

// Marks a row when a shape of the group holds another value (nothing outside a group).
template <class Value>
void Mark(bool group, const Self* object, const GridItemRef& row, const Value& value) {
    if (!row || !group)
        return;
    // The callback says when two shapes agree, not when they differ, and the highlight is also
    // switched off here when the whole group agrees.
    row->SetHighlight(GroupValueDiffers(object, [&](const Self& a, const Self& b) {
        return value(a) == value(b); // NaN counts as different
    }));
}

// The id doubles as the value of the image row; -1 stands for a shape without a pattern.
int PatternId(const Self& s) {
    const ResourceRef& pattern = s.GetPattern();
    return pattern ? pattern->GetObjectID() : -1;
}

// Null when the object has no library. Callers test for this and then leave out the image row or
// find no image.
CResourceLibrary* LibraryStore(const CBaseObject& object) {
    std::shared_ptr<IResourceLibrary> library = object.GetResourceLibrary();
    return library ? library->GetResourceStore() : nullptr;
}

} // namespace

// Passing null takes the dialog away again, after which RunGradientSettings returns without
// touching the shape.
void SetGradientSettingsDialog(std::shared_ptr<IGradientSettingsDialog> dialog) {
    Dialog() = std::move(dialog);
}

// Hands out a shared copy, so a dialog that is running stays alive even if another is set
// meanwhile.
std::shared_ptr<IGradientSettingsDialog> GetGradientSettingsDialog() {
    return Dialog();
}

// ---- building the rows
// ---------------------------------------------------------------------------------------

void CBaseShapeObject::FillPropertyGrid(const GridRefreshContext& context) {
    // A rebuild drops the references to the old rows before new ones are made. A refresh leaves
    // them, because OnPropertyChanged recognises a row by comparing the changed item with these
    // references.
    if (!context.refresh)
        m_ShapeRows = ShapeGridRows{};
    CDrawableObject::FillPropertyGrid(context);
}

// Called by the concrete shapes once their category exists. The references are cleared before any
// early return, so when nothing is built no old row can be matched later. Rows are created for
// every brush kind at once, and ShowBrushRows then hides those that do not apply; a change of kind
// needs no rebuild.
void CBaseShapeObject::FillShapeProperties(IGridItem* category) {
    m_ShapeRows = ShapeGridRows{};
    IGridItemFactory* factory = GetGridItemFactory();
    if (!category || !factory)
        return;
    const std::vector<CBaseObject*>& members = GetEditGroup();
    // One member of another class is enough to leave out the shared rows, as their values are
    // copied only between shapes of one class.
    for (CBaseObject* member : members)
        if (member && member->GetClassId() != GetClassId())
            return;
    IGridItemFactory& f = *factory;
    const bool group = !members.empty();
    const ShapeSettings& s = m_Shape;
    ShapeGridRows& r = m_ShapeRows;
    const std::string transparent = GridCaptionText(28153, "Transparent"),
                      solid = GridCaptionText(28154, "Solid");

    // The pen.
    IGridEnumItem* pen =
        AddEnum(category, f, "Pen", 26085, s.Transparency, {{transparent, 1}, {solid, 0}}, r.pen);
    AddKeptGridRow(pen, f.CreateKitColorItem("Color", s.ShapeColor), 26087, r.penColor);
    AddKeptGridRow(pen, f.CreateNumberItem("Thickness", s.LineWidth), 26088, r.thickness);
    // The spin range limits the row's control; OnPropertyChanged clamps to the same 1 to 1000 when
    // it reads the value, so the two limits must be changed together.
    SetGridItemSpinRange(r.thickness.Get(), 1, 1000);

    // The brush.
    IGridEnumItem* brush = nullptr;
    // The lists differ by the point gradient alone. The values are stored in FillBackground and do
    // not follow the display order: point gradient is 4 but stands before image pattern, 3.
    if (GetClassId() == kFreeShapeClass)
        brush = AddEnum(category, f, "Brush", 26080, s.FillBackground,
                        {{transparent, 0},
                         {solid, 1},
                         {GridCaptionText(28155, "Gradient"), 2},
                         {KeyText("Common.PointGradient", "Point gradient"), 4},
                         {GridCaptionText(28156, "Image pattern"), 3}},
                        r.brush);
    else
        brush = AddEnum(category, f, "Brush", 26080, s.FillBackground,
                        {{transparent, 0},
                         {solid, 1},
                         {GridCaptionText(28155, "Gradient"), 2},
                         {GridCaptionText(28156, "Image pattern"), 3}},
                        r.brush);
    // This row has no string id, so 0 is passed and its texts are attached by key instead.
    if (auto* mode = AddEnum(brush, f, "PointGrMode", 0, s.PointGradient,
                             {{KeyText("Common.SoftLight", "Soft light"), 1},
                              {KeyText("Common.HardLight", "Hard light"), 0},
                              {KeyText("Common.VividLight", "Vivid light"), 2},
                              {KeyText("Common.MixLight", "Mix light"), 3}},
                             r.pointMode))
        SetGridItemTextsByKey(mode, "Common.PointGrMode");
    IGridItem* color =
        AddKeptGridRow(brush, f.CreateKitColorItem("Color", s.BackgroundColor), 26083, r.color);
    // The opacity hangs below its colour row, and ShowBrushRows shows or hides that parent without
    // naming the opacity itself.
    AddKeptGridRow(color, f.CreateNumberItem("Opacity", s.BackgroundAlfa), 26084, r.opacity);
    SetGridItemSpinRange(r.opacity.Get(), 0, 255);
    IGridItem* color2 =
        AddKeptGridRow(brush, f.CreateKitColorItem("Color 2", s.BackgroundColor2), 28151, r.color2);
    AddKeptGridRow(color2, f.CreateNumberItem("Opacity", s.BackgroundAlfa2), 26084, r.opacity2);
    SetGridItemSpinRange(r.opacity2.Get(), 0, 255);
    AddKeptGridRow(brush, f.CreateBoolCtrlItem("Invert colors", s.InvertColors != 0, nullptr),
                   28152, r.invert);
    // Left out for a group because RunGradientSettings edits this shape alone and does not copy
    // the outcome to the others.
    if (!group)
        AddKeptGridRow(brush,
                       f.CreateButtonItem(GridCaptionText(28193, "Gradient settings..."), 1, 1),
                       28193, r.gradientSettings);
    AddEnum(brush, f, "Type", 20301, s.GradientType,
            {{GridCaptionText(28160, "Linear X"), 0},
             {GridCaptionText(28161, "Linear XY"), 1},
             {GridCaptionText(28162, "Radial"), 2},
             {GridCaptionText(28163, "Diamond"), 3},
             {GridCaptionText(28164, "Conic"), 4},
             {GridCaptionText(28165, "Square root XY"), 5}},
            r.type);
    if (auto* mode = AddEnum(brush, f, "Mode", 0, s.GradientMode,
                             {{GridCaptionText(28170, "Simple"), 0},
                              {GridCaptionText(28171, "Reflected"), 1},
                              {GridCaptionText(28172, "Repeated"), 2}},
                             r.mode))
        mode->SetCaption(GridCaptionText(20300, "Mode"));
    AddKeptGridRow(brush, f.CreateButtonItem(GridCaptionText(28192, "Show gradient vector"), 1, 1),
                   28192, r.showVector);
    // Angle and length are not stored settings. They are derived from the start and end
    // coordinates, so one vector supplies both rows.
    const GradientVector v = GetGradientVector();
    if (auto* angle = AddDouble(brush, f, "Angle", 28182, v.degrees, r.angle)) {
        angle->SetValue(qc::text::Format("%0.1f", v.degrees));
        SetGridItemSpinRange(angle, 0, 360);
    }
    if (auto* length = AddDouble(brush, f, "Gradient length", 28183, v.length, r.length)) {
        length->SetValue(qc::text::Format("%0.2f", v.length));
        SetGridItemSpinRange(length, kFullMin, kFullMax);
    }
    AddKeptGridRow(
        brush, f.CreateBoolItem("Use relative coordinates", s.UseRelativeCoordinates != 0, nullptr),
        28175, r.relative);
    // The row index is also the coordinate index: 0 to 3 are the absolute X1, Y1, X2, Y2 and 4 to
    // 7 the relative ones. The string ids run in step, so i = 2 gives 26053 for X2 and 28180 for
    // Relative X2.
    static const char* const kAbs[4] = {"X1", "Y1", "X2", "Y2"};
    static const char* const kRel[4] = {"Relative X1", "Relative Y1", "Relative X2", "Relative Y2"};
    for (int i = 0; i < 4; ++i)
        AddDouble(brush, f, kAbs[i], 26051 + i, GradientCoordinate(i), r.abs[i]);
    for (int i = 0; i < 4; ++i)
        AddDouble(brush, f, kRel[i], 28178 + i, GradientCoordinate(4 + i), r.rel[i]);
    AddEnum(brush, f, "Aspect scaling", 28185, s.AspectScaling,
            {{GridCaptionText(28186, "Don't use"), 0},
             {GridCaptionText(28187, "Aspect by X"), 1},
             {GridCaptionText(28188, "Aspect by Y"), 2}},
            r.aspect);
    AddDouble(brush, f, "Scale X", 28190, s.ScaleX, r.scaleX);
    AddDouble(brush, f, "Scale Y", 28191, s.ScaleY, r.scaleY);
    // Rewrites the text with two decimals. Both rows were made by AddDouble, so the cast to a
    // double row holds.
    for (GridItemRef* row : {&r.scaleX, &r.scaleY})
        if (*row)
            (*row)->SetValue(
                qc::text::Format("%0.2f", dynamic_cast<IGridDoubleItem*>(row->Get())->GetDouble()));
    // Gives the coordinate rows their three-decimal text, which AddDouble does not do.
    ShowVectorRows();

    // The image pattern.
    if (CResourceLibrary* library = LibraryStore(*this)) {
        // Without a library there is no image row, and ChangePattern likewise gives up. The
        // current id is set after the library's entries are in the list, and the extra button
        // sends the browse command that ChangePattern looks for.
        if (auto* image = AddKeptGridRow(brush, f.CreateEnumItem("Image", PatternId(*this)), 26221,
                                         r.image)) {
            std::vector<CResourceLibrary::Constraint> entries;
            library->AddResourceConstraints(&entries, kResourceImage);
            for (const auto& entry : entries)
                image->AddConstraint(entry.text, entry.data);
            image->SetEnum(PatternId(*this));
            AddItemInplaceButtonOn(image, kShapePatternBrowseCommand, kBrowseText, kBrowseIcon);
        }
    }
    const std::string reflected = GridCaptionText(28171, "Reflected"),
                      repeated = GridCaptionText(28172, "Repeated");
    AddEnum(brush, f, "Repeat mode along the X", 28168, s.PatternModeX,
            {{reflected, 0}, {repeated, 1}}, r.patternX);
    AddEnum(brush, f, "Repeat mode along the Y", 28169, s.PatternModeY,
            {{reflected, 0}, {repeated, 1}}, r.patternY);
    AddKeptGridRow(brush, f.CreateNumberItem("X shift levels", s.PatternOffsetX), 26621, r.shiftX);
    AddKeptGridRow(brush, f.CreateNumberItem("Y shift levels", s.PatternOffsetY), 26622, r.shiftY);
    SetGridItemSpinRange(r.shiftX.Get(), kFullMin, kFullMax);
    SetGridItemSpinRange(r.shiftY.Get(), kFullMin, kFullMax);

    AddKeptGridRow(category, f.CreateBoolCtrlItem("Antialiasing", s.UseAntiAliasing != 0, nullptr),
                   26089, r.antialiasing);

    // The marks of values that differ in the group.
    if (group) {
        // Takes a pointer to the setting and widens its value to 64 bits, so signed numbers and
        // unsigned colours go through one comparison without changing value: colour 0xFFFFFFFF
        // stays 4294967295 and does not become -1.
        const auto markInt = [&](const GridItemRef& row, auto field) {
            Mark(group, this, row,
                 [field](const Self& o) { return std::int64_t(o.m_Shape.*field); });
        };
        markInt(r.pen, &ShapeSettings::Transparency);
        markInt(r.penColor, &ShapeSettings::ShapeColor);
        markInt(r.thickness, &ShapeSettings::LineWidth);
        markInt(r.brush, &ShapeSettings::FillBackground);
        markInt(r.pointMode, &ShapeSettings::PointGradient);
        markInt(r.color, &ShapeSettings::BackgroundColor);
        markInt(r.opacity, &ShapeSettings::BackgroundAlfa);
        markInt(r.color2, &ShapeSettings::BackgroundColor2);
        markInt(r.opacity2, &ShapeSettings::BackgroundAlfa2);
        markInt(r.invert, &ShapeSettings::InvertColors);
        markInt(r.type, &ShapeSettings::GradientType);
        markInt(r.mode, &ShapeSettings::GradientMode);
        markInt(r.relative, &ShapeSettings::UseRelativeCoordinates);
        markInt(r.aspect, &ShapeSettings::AspectScaling);
        markInt(r.patternX, &ShapeSettings::PatternModeX);
        markInt(r.patternY, &ShapeSettings::PatternModeY);
        markInt(r.shiftX, &ShapeSettings::PatternOffsetX);
        markInt(r.shiftY, &ShapeSettings::PatternOffsetY);
        markInt(r.antialiasing, &ShapeSettings::UseAntiAliasing);
        Mark(group, this, r.scaleX, [](const Self& o) { return o.m_Shape.ScaleX; });
        Mark(group, this, r.scaleY, [](const Self& o) { return o.m_Shape.ScaleY; });
        Mark(group, this, r.image, [](const Self& o) { return PatternId(o); });
        // Has to follow the marks above, because the state of the key buttons is taken from the
        // highlight just set.
        for (GridItemRef* row : {&r.invert, &r.antialiasing})
            if (*row)
                SetItemKeyButtonsState(row->Get(), (*row)->GetHighlight());
        MarkVectorRows();
    }
    // Comes after all rows exist, since a row made later would stay visible whatever the brush
    // kind.
    ShowBrushRows();
    if (pen)
        pen->Expand();
    if (brush)
        brush->Expand();
}

// Shows the rows that fit the current FillBackground and hides the rest; rows that were not
// created are skipped. It reads the setting, not the grid, so the new value must be stored before
// the call. The first colour is hidden for the point gradient only.
void CBaseShapeObject::ShowBrushRows() {
    const int kind = m_Shape.FillBackground;
    ShapeGridRows& r = m_ShapeRows;
    const auto show = [](const GridItemRef& row, bool shown) {
        if (row)
            row->SetHidden(!shown);
    };
    show(r.color, kind != kBrushPointGradient);
    for (const GridItemRef* row :
         {&r.color2, &r.invert, &r.gradientSettings, &r.type, &r.mode, &r.showVector, &r.relative,
          &r.angle, &r.length, &r.aspect, &r.scaleX, &r.scaleY})
        show(*row, kind == kBrushGradient);
    const bool relative = m_Shape.UseRelativeCoordinates != 0;
    // Only the coordinate form in use is visible: for a gradient with relative coordinates, rel is
    // shown and abs hidden. Angle and length fit both forms and stay visible.
    for (int i = 0; i < 4; ++i) {
        show(r.abs[i], kind == kBrushGradient && !relative);
        show(r.rel[i], kind == kBrushGradient && relative);
    }
    for (const GridItemRef* row : {&r.image, &r.patternX, &r.patternY, &r.shiftX, &r.shiftY})
        show(*row, kind == kBrushPattern);
    show(r.pointMode, kind == kBrushPointGradient);
}

// Writes the stored gradient geometry back into the rows after an edit. Changing one coordinate
// also changes its other form, the angle and the length, so all of them are rewritten. It doubles
// as the undo for refused input, because it shows the stored values again.
void CBaseShapeObject::ShowVectorRows() {
    ShapeGridRows& r = m_ShapeRows;
    const GradientVector v = GetGradientVector();
    if (r.angle)
        r.angle->SetValue(qc::text::Format("%0.1f", v.degrees));
    if (r.length)
        r.length->SetValue(qc::text::Format("%0.2f", v.length));
    for (int i = 0; i < 8; ++i) {
        // Maps the running index to the row: 5 lands on rel[1], the relative Y1.
        const GridItemRef& row = i < 4 ? r.abs[i] : r.rel[i - 4];
        if (row)
            row->SetValue(qc::text::Format("%0.3f", GradientCoordinate(i)));
    }
    if (auto* relative = dynamic_cast<IGridBoolItem*>(r.relative.Get()))
        relative->SetBool(m_Shape.UseRelativeCoordinates != 0);
}

// Looks at the group itself because it also runs after edits, when the marks have to be worked out
// anew.
void CBaseShapeObject::MarkVectorRows() {
    ShapeGridRows& r = m_ShapeRows;
    const bool group = !GetEditGroup().empty();
    // Coordinates are compared exactly. The cast is needed because GradientCoordinate returns a
    // writable reference; the value is only read here.
    for (int i = 0; i < 8; ++i)
        Mark(group, this, i < 4 ? r.abs[i] : r.rel[i - 4],
             [i](const Self& o) { return const_cast<Self&>(o).GradientCoordinate(i); });
    // Compared at the precision the row shows, so rounding noise is not marked: 45.01 and 45.04
    // both become 450, while 45.06 becomes 451. The length works the same way with two decimals.
    Mark(group, this, r.angle,
         [](const Self& o) { return std::llround(o.GetGradientVector().degrees * 10); });
    Mark(group, this, r.length,
         [](const Self& o) { return std::llround(o.GetGradientVector().length * 100); });
}

// ---- the edit group
// ------------------------------------------------------------------------------------------

std::vector<CBaseShapeObject*> CBaseShapeObject::WithShapeGroup() {
    // This shape comes first and is not repeated when the group lists it too. Outside a group the
    // result is this shape alone, so the Synch methods need no separate path for a single shape.
    std::vector<CBaseShapeObject*> objects{this};
    for (CBaseObject* member : GetEditGroup())
        if (auto* shape = dynamic_cast<CBaseShapeObject*>(member);
            shape && shape != this && shape->GetClassId() == GetClassId())
            objects.push_back(shape);
    return objects;
}

// Returns a reference into m_Shape, so callers both read and write through it. An index outside 0
// to 7 is pulled to the nearest end: 9 gives the relative Y2.
double& CBaseShapeObject::GradientCoordinate(int coordinate) {
    ShapeSettings& s = m_Shape;
    double* const places[8] = {&s.AbsOffsetX1,      &s.AbsOffsetY1,      &s.AbsOffsetX2,
                               &s.AbsOffsetY2,      &s.RelativeOffsetX1, &s.RelativeOffsetY1,
                               &s.RelativeOffsetX2, &s.RelativeOffsetY2};
    return *places[std::clamp(coordinate, 0, 7)];
}

// Recomputes the form not in use from the one in use, so UseRelativeCoordinates decides which
// values survive. With a width of 200, a relative X1 of 0.25 gives 50, and 50 gives 0.25 back.
// Absolute values count from the shape's own corner, as the rectangle's position is not added.
void CBaseShapeObject::AlignOtherCoordinateForm() {
    const CRectD rect = GetRectF();
    const double size[2] = {rect.right - rect.left, rect.bottom - rect.top};
    const bool relative = m_Shape.UseRelativeCoordinates != 0;
    for (int i = 0; i < 4; ++i) {
        // Even indexes are X and use the width, odd ones are Y and use the height.
        const double side = size[i % 2];
        if (relative)
            GradientCoordinate(i) = GradientCoordinate(4 + i) * side;
        else if (std::fabs(side) >= 1e-9)
            GradientCoordinate(4 + i) = GradientCoordinate(i) / side;
    }
}

// Sets one coordinate in each shape of the group, and each shape converts it with its own size.
// The same relative X2 of 0.5 thus becomes 50 in a shape 100 wide and 100 in one 200 wide.
void CBaseShapeObject::SynchGradientCoordinate(int coordinate, double value, IGridItem* item) {
    for (CBaseShapeObject* object : WithShapeGroup()) {
        std::lock_guard lock(object->GetObjectLock());
        object->GradientCoordinate(coordinate) = value;
        // The changed form is the one the coordinate belongs to.
        const bool relativeForm = coordinate >= 4;
        // The flag is turned only for the conversion. If relative X2 is edited while absolute
        // coordinates are in use, aligning with the flag unchanged would overwrite the new value
        // from the old absolute one.
        const std::int32_t keep = object->m_Shape.UseRelativeCoordinates;
        object->m_Shape.UseRelativeCoordinates = relativeForm ? 1 : 0;
        object->AlignOtherCoordinateForm();
        object->m_Shape.UseRelativeCoordinates = keep;
        object->InvalidateCache();
    }
    ShowVectorRows();
    // All shapes of the group now hold the same value, so the row loses its mark.
    if (item)
        item->SetHighlight(false);
}

namespace {
// The end of an object's vector for an angle and a length (in its own form).
void PlaceEnd(CBaseShapeObject& object, double radians, double length) {
    // The start point stays and the end is placed from it: start (10, 20), 90 degrees and length
    // 50 give (10, 70). The caller holds the object's lock, as the settings are written without
    // taking it here.
    const GradientVector v = object.GetGradientVector();
    const double x2 = v.x1 + length * std::cos(radians), y2 = v.y1 + length * std::sin(radians);
    ShapeSettings& s = object.GetShapeSettings();
    // The end was worked out in absolute units, so the relative form needs a division by the size;
    // a side of almost no size keeps its old value.
    if (s.UseRelativeCoordinates != 0) {
        const CRectD r = object.GetRectF();
        const double w = r.right - r.left, h = r.bottom - r.top;
        if (std::fabs(w) >= 1e-9)
            s.RelativeOffsetX2 = x2 / w;
        if (std::fabs(h) >= 1e-9)
            s.RelativeOffsetY2 = y2 / h;
    } else {
        s.AbsOffsetX2 = x2;
        s.AbsOffsetY2 = y2;
    }
    // Must follow the writes above: the form in use has just been changed and now supplies the
    // other.
    object.AlignOtherCoordinateForm();
    object.InvalidateCache();
}
} // namespace

// Each shape keeps its own start point and length and takes over only the direction. Infinite and
// NaN angles are refused before any shape is touched, since they would spread into all its
// coordinates.
void CBaseShapeObject::SynchGradientAngle(double degrees, IGridItem* item) {
    if (!std::isfinite(degrees))
        return;
    for (CBaseShapeObject* object : WithShapeGroup()) {
        std::lock_guard lock(object->GetObjectLock());
        PlaceEnd(*object, degrees * M_PI / 180, object->GetGradientVector().length);
    }
    if (item)
        item->SetHighlight(false);
}

// The counterpart of SynchGradientAngle: each shape keeps its start and direction. A negative
// length puts the end on the opposite side of the start, and 0 puts it on the start.
void CBaseShapeObject::SynchGradientLength(double length, IGridItem* item) {
    if (!std::isfinite(length))
        return;
    for (CBaseShapeObject* object : WithShapeGroup()) {
        std::lock_guard lock(object->GetObjectLock());
        PlaceEnd(*object, object->GetGradientVector().radians, length);
    }
    if (item)
        item->SetHighlight(false);
}

// Shapes already in the wanted form are skipped. A caller that has stored the new flag in this
// object must therefore turn it back first, or this object would not be converted.
void CBaseShapeObject::SynchUseRelativeCoordinates(bool relative) {
    for (CBaseShapeObject* object : WithShapeGroup()) {
        std::lock_guard lock(object->GetObjectLock());
        if ((object->m_Shape.UseRelativeCoordinates != 0) == relative)
            continue;
        // The form in use gives the other before the flag turns.
        object->AlignOtherCoordinateForm();
        object->m_Shape.UseRelativeCoordinates = relative ? 1 : 0;
        object->InvalidateCache();
    }
}

// Looks the id up in each shape's own library. An id below 1, a missing library or an unknown id
// clears the pattern, since an empty reference is set in that case.
void CBaseShapeObject::SynchPatternById(int id) {
    for (CBaseShapeObject* object : WithShapeGroup()) {
        CResourceLibrary* library = LibraryStore(*object);
        ResourceObjectRef found =
            library && id > 0 ? library->FindResourceByID(id, kResourceImage) : ResourceObjectRef();
        object->SetResource(0, found ? ResourceRef(found.Get()) : ResourceRef());
    }
}

void CBaseShapeObject::SynchPatternResource(const ResourceRef& resource) {
    // Needs no lookup, unlike SynchPatternById: every shape gets the very resource passed in.
    for (CBaseShapeObject* object : WithShapeGroup())
        object->SetResource(0, resource);
}

void CBaseShapeObject::ToggleGradientVectorInGroup() {
    // Each shape flips its own flag, so shapes that differed before still differ afterwards.
    for (CBaseShapeObject* object : WithShapeGroup())
        object->m_ShowGradientVector = !object->m_ShowGradientVector;
}

// ---- changes
// -------------------------------------------------------------------------------------------------

int CBaseShapeObject::OnPropertyChanged(PropertyChange& change) {
    // The base class sees the change first and its result is kept for the return value. After that
    // the item is compared with the shape's rows one by one. The item is known not to be null from
    // here on, so a row that was not created cannot match it.
    const int base = CDrawableObject::OnPropertyChanged(change);
    IGridItem* item = change.Item();
    if (!item)
        return base;
    PropertyChangeNotice* notice = &change.notice;
    ShapeGridRows& r = m_ShapeRows;
    // Asked to apply a value to the group, the code has to copy it even if this shape's own value
    // did not change.
    const bool again = change.ApplyToGroup() || change.ButtonId() == kSynchWithKind;
    const auto after = [](CBaseShapeObject& o) { o.InvalidateCache(); };

    // A plain setting: read from the row, then copied to the group from the synch source.
    const auto sync = [&](const GridItemRef& row, auto field, auto read) {
        // The result tells whether the item belongs to this row, not whether its value changed.
        // False lets the chain of tests go on; true stops it, even when there was nothing to copy.
        if (!row || item != row.Get())
            return false;
        if (!read(row.Get(), m_Shape.*field) && !again)
            return true;
        // The return type auto& matters: without it the lambda would return a copy of the setting,
        // and the other shapes could not be written through it.
        SyncFieldInGroup<CBaseShapeObject>(
            this, item, [field](CBaseShapeObject & o) -> auto& { return o.m_Shape.*field; }, notice,
            after);
        return true;
    };
    const auto readEnum = [&](IGridItem* row, std::int32_t& v) {
        int value = v;
        const bool changed = ReadChangedEnumItem(row, value, notice);
        v = value;
        return changed;
    };
    const auto readColor = [&](IGridItem* row, std::uint32_t& v) {
        return ReadChangedIntItem(row, v, notice);
    };
    // Makes a reader with its own limits, captured by value because the inner function outlives
    // this call's parameters. A thickness of 5000 read with 1 and 1000 is stored as 1000.
    const auto readNumber = [&](int low, int high) {
        return [&, low, high](IGridItem* row, std::int32_t& v) {
            int value = v;
            const bool changed = ReadChangedEnumItem(row, value, notice);
            v = std::clamp(value, low, high);
            return changed;
        };
    };
    const auto readBool = [&](IGridItem* row, std::int32_t& v) {
        int value = v;
        const bool changed = ReadChangedBoolItem(row, value, notice);
        v = value;
        return changed;
    };
    const auto readDouble = [&](IGridItem* row, double& v) {
        double value = v;
        if (!ReadChangedDoubleItem(row, value, notice))
            return false;
        // The row gets the stored value back and the change counts as none, so NaN or infinity
        // does not reach the scales.
        if (!std::isfinite(value)) {
            SetDoubleRow(GridItemRef(row), v); // refused
            return false;
        }
        v = value;
        return true;
    };

    bool patternChanged = false;
    // The pen, the brush colours and modes, the scales and anti-aliasing.
    if (sync(r.pen, &ShapeSettings::Transparency, readEnum) ||
        sync(r.penColor, &ShapeSettings::ShapeColor, readColor) ||
        sync(r.thickness, &ShapeSettings::LineWidth, readNumber(1, 1000)) ||
        sync(r.pointMode, &ShapeSettings::PointGradient, readEnum) ||
        sync(r.color, &ShapeSettings::BackgroundColor, readColor) ||
        sync(r.color2, &ShapeSettings::BackgroundColor2, readColor) ||
        sync(r.opacity, &ShapeSettings::BackgroundAlfa, readNumber(0, 255)) ||
        sync(r.opacity2, &ShapeSettings::BackgroundAlfa2, readNumber(0, 255)) ||
        sync(r.type, &ShapeSettings::GradientType, readEnum) ||
        sync(r.mode, &ShapeSettings::GradientMode, readEnum) ||
        sync(r.aspect, &ShapeSettings::AspectScaling, readEnum) ||
        sync(r.scaleX, &ShapeSettings::ScaleX, readDouble) ||
        sync(r.scaleY, &ShapeSettings::ScaleY, readDouble) ||
        sync(r.patternX, &ShapeSettings::PatternModeX, readEnum) ||
        sync(r.patternY, &ShapeSettings::PatternModeY, readEnum) ||
        sync(r.shiftX, &ShapeSettings::PatternOffsetX, readNumber(kFullMin, kFullMax)) ||
        sync(r.shiftY, &ShapeSettings::PatternOffsetY, readNumber(kFullMin, kFullMax))) {
    } else if (item == r.invert.Get() || item == r.antialiasing.Get()) {
        // One path serves both switches; they stand outside the chain because their rows must also
        // show the outcome through ShowSynchedBool after copying.
        auto field =
            item == r.invert.Get() ? &ShapeSettings::InvertColors : &ShapeSettings::UseAntiAliasing;
        if (readBool(item, m_Shape.*field) || again) {
            SyncFieldInGroup<CBaseShapeObject>(
                this, item, [field](CBaseShapeObject & o) -> auto& { return o.m_Shape.*field; },
                notice, after);
            ShowSynchedBool(this, item, m_Shape.*field != 0, notice);
        }
    } else if (item == r.brush.Get()) {
        // Handled apart from the chain because a new kind needs more than the copy: other rows
        // become visible, the cached lights are dropped and the gradient vector is hidden.
        // ShowBrushRows depends on sync having stored the kind already.
        if (sync(r.brush, &ShapeSettings::FillBackground, readEnum)) {
            ShowBrushRows();
            ClearPointGradientCache();
            m_ShowGradientVector = false;
        }
    } else if (item == r.showVector.Get()) {
        if (ReadChangedButtonItem(item, notice))
            ToggleGradientVectorInGroup();
    } else if (item == r.gradientSettings.Get()) {
        if (ReadChangedButtonItem(item, notice))
            RunGradientSettings();
    } else if (item == r.image.Get()) {
        patternChanged = ChangePattern(change);
    } else {
        // Receives whatever no earlier branch claimed, including items of derived classes, which
        // it leaves alone.
        OnGradientVectorItemChanged(change);
    }
    // The image row's choices were read from the library when it was built, so the grid is asked
    // to fill again after a pattern change.
    if (patternChanged)
        change.refillGrid = 1;
    return base || patternChanged ? 1 : 0;
}

// Handles the coordinate form, the eight coordinates, the angle and the length. After an edit the
// values go to the group first and the rows are rewritten and marked afterwards, as both steps
// read the stored settings. The result is false on every path.
bool CBaseShapeObject::OnGradientVectorItemChanged(PropertyChange& change) {
    IGridItem* item = change.Item();
    PropertyChangeNotice* notice = &change.notice;
    ShapeGridRows& r = m_ShapeRows;
    if (!item)
        return false;
    // Taken before any change, so angle and length start from the values their rows were showing.
    const GradientVector v = GetGradientVector();
    const bool again = change.ApplyToGroup() || change.ButtonId() == kSynchWithKind;
    bool moved = false;
    if (item == r.relative.Get()) {
        int value = m_Shape.UseRelativeCoordinates;
        if (ReadChangedBoolItem(item, value, notice) || again) {
            // The flag was read into this object: put it back so that it converts too.
            m_Shape.UseRelativeCoordinates = value != 0 ? 0 : 1;
            SynchUseRelativeCoordinates(value != 0);
            // The visible set of coordinate rows depends on the flag, so the rows are switched
            // before their values are written.
            ShowBrushRows();
            ShowVectorRows();
            item->SetHighlight(false);
        }
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        const GridItemRef& row = i < 4 ? r.abs[i] : r.rel[i - 4];
        if (!row || item != row.Get())
            continue;
        double value = GradientCoordinate(i);
        if (ReadChangedDoubleItem(item, value, notice) || again) {
            // A refused number leaves the shape as it was, and rewriting the rows replaces the
            // typed text with the stored value.
            if (!std::isfinite(value)) {
                ShowVectorRows();
                return false;
            }
            SynchGradientCoordinate(i, value, item);
            // The edited row now agrees across the group, but shapes of different size can still
            // differ in the other form, the angle or the length.
            MarkVectorRows();
            moved = true;
        }
    }
    if (item == r.angle.Get()) {
        double value = v.degrees;
        if (ReadChangedDoubleItem(item, value, notice) || again) {
            if (std::isfinite(value)) {
                SynchGradientAngle(value, item);
                moved = true;
            }
            // Runs for refused input too, where it brings the old angle back.
            ShowVectorRows();
            MarkVectorRows();
        }
    } else if (item == r.length.Get()) {
        double value = v.length;
        if (ReadChangedDoubleItem(item, value, notice) || again) {
            if (std::isfinite(value)) {
                SynchGradientLength(value, item);
                moved = true;
            }
            ShowVectorRows();
            MarkVectorRows();
        }
    }
    // The canvas is notified once, and not when the input was refused or only the coordinate form
    // was switched.
    if (moved)
        GetObjectGridServices().PostToCanvas(this, 0, 0);
    return false;
}

// Takes the pattern either from the row's list or from an image file the user picks. True means a
// pattern was assigned, which makes OnPropertyChanged refill the grid.
bool CBaseShapeObject::ChangePattern(PropertyChange& change) {
    IGridItem* item = m_ShapeRows.image.Get();
    auto* row = dynamic_cast<IGridEnumItem*>(item);
    CResourceLibrary* library = LibraryStore(*this);
    if (!row || !library)
        return false;
    const int current = PatternId(*this);
    int chosen = row->GetEnum();
    const bool browse = change.ButtonId() == kShapePatternBrowseCommand;
    // Choosing the current image again does nothing unless it is to be applied to the group or the
    // browse button was pressed.
    if (chosen == current && !browse && !change.ApplyToGroup())
        return false;
    // Library images have ids from 1, so a lower value names no image and leads to the file
    // choice, as the button does.
    if (chosen < 1 || browse) {
        // Holds the library for as long as the file choice is open.
        std::shared_ptr<IResourceLibrary> shared = GetResourceLibrary();
        const qc::library::ImageFileChoice choice =
            qc::library::ChooseImageFile(shared ? shared->GetResourceStore() : nullptr);
        // Nothing was chosen, so the row returns to the image in use and the shape stays
        // unchanged.
        if (!choice.image) {
            row->SetEnum(current);
            return false;
        }
        SynchPatternResource(ResourceRef(choice.image.Get()));
        return true;
    }
    SynchPatternById(chosen);
    return true;
}

// The dialog edits this shape directly, so the way back is prepared first: a snapshot in the
// container for undo and a clone for cancelling. After OK the rows are brought up to date by hand,
// as the changes did not come through the grid.
void CBaseShapeObject::RunGradientSettings() {
    const std::shared_ptr<IGradientSettingsDialog> dialog = GetGradientSettingsDialog();
    if (!dialog)
        return;
    CDiagramEntityContainer* container = GetParent();
    if (container)
        container->Snapshot();
    m_ShowGradientVector = true;
    // Must be taken before the dialog runs, since cancelling copies these settings back.
    std::unique_ptr<CDiagramEntity> clone(Clone(0));
    const bool ok = dialog->Run(*this);
    if (ok) {
        const auto byPosition = [](const GradientStop& a, const GradientStop& b) {
            return a.position < b.position;
        };
        // The sort is stable because two stops may share a position to form a hard edge. With 0
        // and then 255 at 5000, swapping the two would reverse that edge.
        std::stable_sort(m_ColorStops.begin(), m_ColorStops.end(), byPosition);
        std::stable_sort(m_AlphaStops.begin(), m_AlphaStops.end(), byPosition);
        ShapeGridRows& r = m_ShapeRows;
        const auto setEnum = [](const GridItemRef& row, int value) {
            if (auto* e = dynamic_cast<IGridEnumItem*>(row.Get()))
                e->SetEnum(value);
        };
        setEnum(r.type, m_Shape.GradientType);
        setEnum(r.mode, m_Shape.GradientMode);
        setEnum(r.aspect, m_Shape.AspectScaling);
        if (auto* invert = dynamic_cast<IGridBoolItem*>(r.invert.Get()))
            invert->SetBool(m_Shape.InvertColors != 0);
        if (r.scaleX)
            r.scaleX->SetValue(qc::text::Format("%0.2f", m_Shape.ScaleX));
        if (r.scaleY)
            r.scaleY->SetValue(qc::text::Format("%0.2f", m_Shape.ScaleY));
        ShowVectorRows();
        ShowBrushRows();
    } else {
        // A cancelled dialog leaves nothing to undo, so the snapshot taken above is removed again.
        if (container)
            container->DiscardLastSnapshot();
        if (clone)
            Copy(clone.get(), 1);
    }
    // Needed after both outcomes, because the dialog may have changed the shape before it was
    // cancelled.
    InvalidateCache();
}

// ---- the categories of the concrete shapes
// ----------------------------------------------------------------------------------

namespace {

// Also true without a group, as there is then no member to disagree. Empty entries are passed
// over.
bool GroupOfOneClass(const CBaseObject& object) {
    for (CBaseObject* member : object.GetEditGroup())
        if (member && member->GetClassId() != object.GetClassId())
            return false;
    return true;
}

// The reference is stored even when the grid returns no category, which leaves it empty. A string
// id of 0 marks a category with no translated text to attach.
IGridItem* AddCategory(const GridRefreshContext& context, int stringId, const char* english,
                       GridItemRef& keep) {
    IGridItem* category = context.grid->AddGridCategory(GridCaptionText(stringId, english));
    keep = GridItemRef(category);
    if (category && stringId > 0)
        SetGridItemTextsById(category, stringId);
    return category;
}

// The casts match the %ld format whatever integer type SIZE uses. A size of 12 by 8 gives "12; 8".
std::string RoundText(SIZE size) {
    return qc::text::Format("%ld; %ld", long(size.cx), long(size.cy));
}

} // namespace

void CRectangleObject::FillPropertyGrid(const GridRefreshContext& context) {
    m_RoundRows = RoundRows{};
    CBaseShapeObject::FillPropertyGrid(context);
    IGridItemFactory* factory = GetGridItemFactory();
    // A refresh adds no rows, and neither does a group of mixed classes. The test comes before the
    // category is made, so such a group does not get an empty one.
    if (context.refresh || !context.grid || !factory || !GetContainer() || !GroupOfOneClass(*this))
        return;
    RoundRows& r = m_RoundRows;
    IGridItem* category = AddCategory(context, 26240, "Rectangle object settings", r.category);
    if (!category)
        return;
    IGridItem* size = AddKeptGridRow(
        category, factory->CreateItem("Round size", RoundText(m_RoundSize)), 26241, r.size);
    if (size) {
        // Shows cx even when cx and cy differ; entering a value here sets both.
        AddKeptGridRow(size, factory->CreateNumberItem("All", m_RoundSize.cx), 26242, r.all);
        AddKeptGridRow(size, factory->CreateNumberItem("cx", m_RoundSize.cx), 26243, r.cx);
        AddKeptGridRow(size, factory->CreateNumberItem("cy", m_RoundSize.cy), 26244, r.cy);
        for (const GridItemRef* row : {&r.all, &r.cx, &r.cy})
            SetGridItemSpinRange(row->Get(), 0, 1000);
        // The difference is marked on the parent row alone, for either half of the size.
        if (!GetEditGroup().empty())
            size->SetHighlight(GroupValueDiffers(this, [](const CRectangleObject& a,
                                                          const CRectangleObject& b) {
                return a.m_RoundSize.cx == b.m_RoundSize.cx && a.m_RoundSize.cy == b.m_RoundSize.cy;
            }));
    }
    FillShapeProperties(category);
    category->Expand();
}

// Rewrites all four rows from m_RoundSize, because an edit in one of them changes what others
// show.
void CRectangleObject::ShowRoundRows() {
    RoundRows& r = m_RoundRows;
    if (r.size)
        r.size->SetValue(RoundText(m_RoundSize));
    if (r.all)
        r.all->SetValue(std::to_string(m_RoundSize.cx));
    if (r.cx)
        r.cx->SetValue(std::to_string(m_RoundSize.cx));
    if (r.cy)
        r.cy->SetValue(std::to_string(m_RoundSize.cy));
}

int CRectangleObject::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseShapeObject::OnPropertyChanged(change);
    IGridItem* item = change.Item();
    RoundRows& r = m_RoundRows;
    if (!item || !r.size)
        return result;
    PropertyChangeNotice* notice = &change.notice;
    const bool again = change.ApplyToGroup() || change.ButtonId() == kSynchWithKind;
    std::pair<int, int> value{m_RoundSize.cx, m_RoundSize.cy};
    bool changed = false;
    if (item == r.size.Get()) {
        changed = ReadChangedSizeItem(item, value, notice);
    } else if (item == r.all.Get() || item == r.cx.Get() || item == r.cy.Get()) {
        // Starting from 10; 20, entering 30 under All gives 30; 30, under cx 30; 20 and under cy
        // 10; 30. The half that was not edited keeps its value from m_RoundSize.
        int number = item == r.cy.Get() ? value.second : value.first;
        changed = ReadChangedEnumItem(item, number, notice);
        if (item != r.cy.Get())
            value.first = number;
        if (item != r.cx.Get())
            value.second = number;
    } else {
        return result;
    }
    if (!changed && !again)
        return result;
    // Values typed past the spin range are cut here: 1500 becomes 1000 and -5 becomes 0.
    m_RoundSize = SIZE{std::clamp(value.first, 0, 1000), std::clamp(value.second, 0, 1000)};
    // Copies both halves through the size row, whichever row was edited, as that row carries the
    // group's mark.
    SyncFieldInGroup<CRectangleObject>(
        this, r.size.Get(), [](CRectangleObject& o) -> SIZE& { return o.m_RoundSize; }, notice,
        [](CRectangleObject& o) { o.InvalidateCache(); });
    ShowRoundRows();
    return result;
}

void CEllipseObject::FillPropertyGrid(const GridRefreshContext& context) {
    m_Category = GridItemRef();
    CBaseShapeObject::FillPropertyGrid(context);
    if (context.refresh || !context.grid || !GetGridItemFactory() || !GetContainer())
        return;
    // There is no test for mixed classes here; FillShapeProperties makes it and adds no rows to
    // the category in that case.
    if (IGridItem* category = AddCategory(context, 26210, "Ellipse object settings", m_Category)) {
        FillShapeProperties(category);
        category->Expand();
    }
}

void CFreeShapeObject::FillPropertyGrid(const GridRefreshContext& context) {
    m_Category = GridItemRef();
    m_PointCountRow = GridItemRef();
    CBaseShapeObject::FillPropertyGrid(context);
    // The class id is tested as well, so an object that shares this code under another id gets no
    // category of its own.
    if (context.refresh || !context.grid || !GetGridItemFactory() || !GetContainer() ||
        GetClassId() != kFreeShapeClass)
        return;
    if (IGridItem* category = AddCategory(context, 0, "Free shape object settings", m_Category)) {
        FillShapeProperties(category);
        category->Expand();
    }
}

int CFreeShapeObject::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseShapeObject::OnPropertyChanged(change);
    if (!GetContainer() || !m_PointCountRow || change.Item() != m_PointCountRow.Get())
        return result;
    int count = 0;
    if (auto* row = dynamic_cast<IGridEnumItem*>(m_PointCountRow.Get()))
        count = row->GetEnum();
    if (ReadChangedEnumItem(m_PointCountRow.Get(), count, &change.notice)) {
        RefreshCurves();
        // When the shape belongs to a parent object, it is the parent whose position is updated.
        if (auto* container = GetContainer())
            container->UpdateObjectPosition(GetParentObject() ? GetParentObject() : this);
    }
    return result;
}

void CLineObject::FillPropertyGrid(const GridRefreshContext& context) {
    m_Rows = GridRows{};
    // Goes straight to CDrawableObject: a line keeps its own pen fields and has no brush, so the
    // shared shape rows do not apply.
    CDrawableObject::FillPropertyGrid(context);
    IGridItemFactory* factory = GetGridItemFactory();
    if (context.refresh || !context.grid || !factory || !GetContainer() || !GroupOfOneClass(*this))
        return;
    GridRows& r = m_Rows;
    IGridItem* category = AddCategory(context, 26230, "Line object settings", r.category);
    if (!category)
        return;
    // The pen has a single choice and is not read back in OnPropertyChanged; it serves as the
    // parent of colour and thickness.
    IGridEnumItem* pen =
        AddEnum(category, *factory, "Pen", 26085, 0, {{GridCaptionText(28154, "Solid"), 0}}, r.pen);
    AddKeptGridRow(pen, factory->CreateKitColorItem("Color", Color), 26087, r.color);
    AddKeptGridRow(pen, factory->CreateNumberItem("Thickness", LineWidth), 26088, r.thickness);
    SetGridItemSpinRange(r.thickness.Get(), 1, 1000);
    AddKeptGridRow(category,
                   factory->CreateBoolCtrlItem("Antialiasing", UseAntiAliasing != 0, nullptr),
                   26089, r.antialiasing);
    if (!GetEditGroup().empty()) {
        using L = CLineObject;
        // Takes a plain function pointer, which works because the lambdas passed below capture
        // nothing.
        const auto mark = [this](const GridItemRef& row, std::int64_t (*value)(const L&)) {
            if (row)
                row->SetHighlight(GroupValueDiffers(
                    this, [value](const L& a, const L& b) { return value(a) == value(b); }));
        };
        mark(r.color, [](const L& o) { return std::int64_t(o.Color); });
        mark(r.thickness, [](const L& o) { return std::int64_t(o.LineWidth); });
        mark(r.antialiasing, [](const L& o) { return std::int64_t(o.UseAntiAliasing); });
        // Reads the highlight set by the mark just above, so it has to come after it.
        if (r.antialiasing)
            SetItemKeyButtonsState(r.antialiasing.Get(), r.antialiasing->GetHighlight());
    }
    if (pen)
        pen->Expand();
    category->Expand();
}

int CLineObject::OnPropertyChanged(PropertyChange& change) {
    const int result = CDrawableObject::OnPropertyChanged(change);
    IGridItem* item = change.Item();
    if (!GetContainer() || !item)
        return result;
    PropertyChangeNotice* notice = &change.notice;
    const bool again = change.ApplyToGroup() || change.ButtonId() == kSynchWithKind;
    GridRows& r = m_Rows;
    if (r.color && item == r.color.Get()) {
        // The colour is read straight into the member, so it is already stored when it is copied
        // to the group.
        if (ReadChangedIntItem(item, Color, notice) || again)
            SynchColorItemValue(this, item, &CLineObject::Color, notice);
    } else if (r.thickness && item == r.thickness.Get()) {
        int value = LineWidth;
        if (ReadChangedEnumItem(item, value, notice) || again) {
            // Limited before it is copied, so the group receives the clamped value: 2000 is passed
            // on as 1000.
            LineWidth = std::clamp(value, 1, 1000);
            SyncIntPropertyFromItem(this, item, &CLineObject::LineWidth, notice);
        }
    } else if (r.antialiasing && item == r.antialiasing.Get()) {
        int value = UseAntiAliasing;
        if (ReadChangedBoolItem(item, value, notice) || again) {
            UseAntiAliasing = value;
            SynchBoolItemValue(this, item, &CLineObject::UseAntiAliasing, notice);
        }
    } else {
        return result;
    }
    // Reached only for an item that is one of the line's rows. Outside a group the loop has
    // nothing to visit, hence the separate call for this line below.
    for (CBaseObject* member : GetEditGroup())
        if (member)
            member->InvalidateCache();
    InvalidateCache();
    return result;
}
