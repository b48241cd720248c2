// The blurred-background fill's rows in the property grid, their marks inside an edit group, and
// the values of one frame taken from a blur-background effect.

#include "model/objectbase/BlurBackgroundGrid.h"

#include <algorithm>
#include <cmath>

#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

namespace {

// A parameter's value at the time, whatever its kind (0 when it is missing).
double ValueAt(const CBaseObject* effect, const char* key, int time, int duration) {
    const CBaseParameter* p = effect->FindParameter(key);
    if (!p)
        return 0;
    switch (p->GetKind()) {
    case kParamComplexLong:
        return GetLongParamValueAt(p, time, duration);
    case kParamComplexDouble:
        return GetDoubleParamValueAt(p, time, duration);
    case kParamComplexBool:
        return GetIntParamValueAt(p, time, duration);
    case kParamComplexColor:
        // A 32-bit colour fits a double exactly, so the caller can cast it back without loss.
        return double(GetColorParamValueAt(p, time, duration));
    default: {
        std::int32_t v = 0;
        try {
            // Other kinds give their first key whatever the time. A kind that throws on the
            // integer read is read again as a double.
            p->GetKeyValue(0, &v);
        } catch (const CNotImplemented&) {
            double d = 0;
            p->GetKeyValue(0, &d);
            return d;
        }
        return v;
    }
    }
}

// Scales 0..1 to a byte, rounding first and clamping while still a double, so 1.2 gives 306 and
// then 255.
int ByteOf(double fraction) {
    const double v = std::nearbyint(fraction * 255.0);
    return int(std::clamp(v, 0.0, 255.0));
}

// Widens each field to double so that integer and real settings go through one comparison; the
// 32-bit integers convert exactly.
double FieldOf(const BlurBackgroundBlock& b, BlurField field) {
    switch (field) {
    case BlurField::Mode:
        return b.Mode;
    case BlurField::Levels:
        return b.Level;
    case BlurField::Shift:
        return b.ShiftX;
    case BlurField::Offset:
        return b.ShiftY;
    case BlurField::Length:
        return b.Distance;
    case BlurField::Angle:
        return b.Angle;
    case BlurField::ZoomShift:
        return b.ZoomShiftX;
    case BlurField::ZoomOffset:
        return b.ZoomShiftY;
    }
    return 0;
}

// The adopted reference is given back when held goes out of scope. keep takes its own before that,
// so the returned raw pointer stays usable while keep holds the row. A null item leaves keep as it
// was.
template <class T> T* AddRow(IGridItem* parent, T* item, GridItemRef& keep) {
    if (!item)
        return nullptr;
    auto held = TGridItemRef<T>::Adopt(item);
    if (parent)
        parent->AddChildItem(item);
    keep = GridItemRef(item);
    return item;
}

IGridDoubleItem* AddDouble(IGridItem* parent, const char* caption, double value, int minimum,
                           int maximum, GridItemRef& keep) {
    IGridItemFactory* f = GetGridItemFactory();
    if (!f)
        return nullptr;
    IGridDoubleItem* item = AddRow(parent, f->CreateDoubleItem(caption, value), keep);
    SetGridItemSpinRange(item, minimum, maximum);
    return item;
}

} // namespace

// An effect passed in is used as it is, without the class and visibility tests the child search
// applies. The values are read at the cursor's time within the object, and a missing parameter
// reads as 0. pictureHasTransparency must already be set, because it decides the colour's alpha.
CBaseObject* GetBlurBackgroundSettings(CBaseObject* object, CBaseObject* effect,
                                       qc::pixel::BlurBackgroundParams& params) {
    if (!object)
        return nullptr;
    if (!effect)
        for (CBaseObject* child : object->GetChildren().GetObjects())
            if (child && child->IsClassId(kClassBlurBackgroundEffect) &&
                child->UpdateShownAtCursor()) {
                effect = child;
                break;
            }
    if (!effect)
        return nullptr;
    int time = 0;
    // Time counts from the object's start: cursor 5000 with start 2000 gives 3000. The clamp keeps
    // the 64-bit difference from wrapping in an int; without a container the time stays 0.
    if (IObjectsContainer* container = object->GetContainer())
        time = int(std::clamp<std::int64_t>(
            container->GetCurrentTime() - object->GetAbsoluteStartTime(), INT32_MIN, INT32_MAX));
    const int duration = object->GetDuration();
    const double zoom = object->GetZoom();
    const auto at = [&](const char* key) { return ValueAt(effect, key, time, duration); };
    params.level = at("Levels") * zoom;
    // The two opacities use different scales: 1000 is full for the colour, 100 is full for the
    // whole layer, and both become 255.
    params.colourOpacity = std::min(255, ByteOf(at("BlurBgColorOpacity") * 0.001));
    params.overallOpacity = std::min(255, ByteOf(at("TransparencyLevels") * 0.01));
    const std::uint32_t c = std::uint32_t(at("BlurBgColor"));
    const std::uint32_t alpha =
        params.pictureHasTransparency ? std::uint32_t(255 - params.colourOpacity) : 255u;
    // Swaps red and blue, as the parameter holds red in the low byte: 0x112233 with alpha 255
    // becomes 0xFF332211.
    params.colour = (alpha << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    params.shiftX = at("PrOffset");
    params.shiftY = at("SecOffset");
    params.mode = std::int32_t(at("BlurMode"));
    // Only the current mode's fields are written; the others keep what the caller put in params.
    if (params.mode == 2) {
        params.distance = at("ZoomDistance") * zoom;
        params.zoomShiftX = at("ZoomPrOffset") * 0.01;
        params.zoomShiftY = at("ZoomSecOffset") * 0.01;
    } else if (params.mode == 1) {
        params.distance = at("LinearDistance") * zoom;
        // The effect's angle is mirrored for the descriptor: 30 becomes 150.
        params.angle = 180 - at("LinearAngle");
    }
    return effect;
}

// SetHighlight is called even when mark is false or the object has no block, which clears a mark
// left from before.
void MarkDifferingBlurValue(bool mark, CBaseObject* object, IGridItem* item, BlurField field) {
    if (!object || !item)
        return;
    bool differs = false;
    const BlurBackgroundBlock* own = object->GetBlurBackgroundBlock();
    if (mark && own) {
        const double value = FieldOf(*own, field);
        for (const CBaseObject* m : object->GetEditGroup())
            if (const BlurBackgroundBlock* b = m ? m->GetBlurBackgroundBlock() : nullptr)
                if (!(FieldOf(*b, field) == value))
                    differs = true;
    }
    item->SetHighlight(differs);
}

// The mode at the time of the call decides which rows exist: 0 builds levels, 1 builds length and
// angle, 2 builds length only. Showing or hiding rows later cannot bring up one that was not
// built, so another mode needs the grid filled again.
void AddBlurredBackgroundItems(CBaseObject* object, IGridItem* parent, BlurBackgroundItems& items,
                               const BlurBackgroundBlock& s, bool mark) {
    IGridItemFactory* f = GetGridItemFactory();
    if (!f)
        return;
    items.group = GridItemRef(parent);
    if (auto* mode =
            AddRow(parent, f->CreateEnumItem("Blur background mode", s.Mode), items.mode)) {
        SetGridItemTextsById(mode, 26513);
        // An empty language string falls back to the English caption, so a choice never appears
        // without text.
        mode->AddConstraint(LoadStringById(20329).empty() ? "None" : LoadStringById(20329), 0);
        mode->AddConstraint(LoadStringById(26514).empty() ? "Linear motion" : LoadStringById(26514),
                            1);
        mode->AddConstraint(LoadStringById(26516).empty() ? "Zoom motion" : LoadStringById(26516),
                            2);
        // The value is set again now that its three choices have been added.
        mode->SetEnum(s.Mode);
        MarkDifferingBlurValue(mark, object, mode, BlurField::Mode);
    }
    if (s.Mode != 0) {
        IGridItem* length = AddDouble(parent, "BlurLength", s.Distance, 0, 1024, items.length);
        SetGridItemTextsById(length, 26511);
        MarkDifferingBlurValue(mark, object, length, BlurField::Length);
        if (s.Mode == 1) {
            IGridItem* angle = AddDouble(parent, "BlurAngle", s.Angle, 0, 360, items.angle);
            SetGridItemTextsById(angle, 26512);
            MarkDifferingBlurValue(mark, object, angle, BlurField::Angle);
        }
    } else {
        IGridNumberItem* levels =
            AddRow(parent, f->CreateNumberItem("Blur levels", s.Level), items.levels);
        SetGridItemTextsById(levels, 26481);
        SetGridItemSpinRange(levels, 0, 100);
        MarkDifferingBlurValue(mark, object, levels, BlurField::Levels);
    }
}

// Call this after AddBlurredBackgroundItems: the focus rows are built only if items.mode is
// already filled, and the closing visibility pass covers the rows of both functions.
void AddBlurFocusOffsetItems(CBaseObject* object, IGridItem* parent, BlurBackgroundItems& items,
                             const BlurBackgroundBlock& s, bool mark, bool blurredFill) {
    IGridItemFactory* f = GetGridItemFactory();
    if (!f)
        return;
    if (s.Mode == 2 && items.mode) {
        IGridItem* focus = AddRow(parent, f->CreateItem("Focus", ""), items.focus);
        SetGridItemTextsByKey(focus, "Common.Focus");
        IGridItem* a = AddDouble(focus, "ZoomShift", s.ZoomShiftX, -500, 500, items.zoomShift);
        SetGridItemTextsByKey(a, "Common.PrimaryAxis");
        MarkDifferingBlurValue(mark, object, a, BlurField::ZoomShift);
        IGridItem* b = AddDouble(focus, "ZoomOffset", s.ZoomShiftY, -500, 500, items.zoomOffset);
        SetGridItemTextsByKey(b, "Common.SecondaryAxis");
        MarkDifferingBlurValue(mark, object, b, BlurField::ZoomOffset);
    }
    IGridItem* group = AddRow(parent, f->CreateItem("Offset", ""), items.offsetGroup);
    SetGridItemTextsById(group, 27584);
    IGridItem* shift = AddDouble(group, "Shift", s.ShiftX, 0, 100, items.shift);
    SetGridItemTextsByKey(shift, "Common.PrimaryAxis");
    MarkDifferingBlurValue(mark, object, shift, BlurField::Shift);
    IGridItem* offset = AddDouble(group, "Offset", s.ShiftY, -100, 100, items.offset);
    SetGridItemTextsByKey(offset, "Common.SecondaryAxis");
    MarkDifferingBlurValue(mark, object, offset, BlurField::Offset);
    // This runs last so that the rows just added get their visibility too.
    ShowBlurredBackgroundItems(items, s, !blurredFill);
}

// Rows that were not built are empty references and are skipped, so the call fits whichever rows
// the mode produced.
void ShowBlurredBackgroundItems(BlurBackgroundItems& items, const BlurBackgroundBlock& s,
                                bool hideAll) {
    const auto hide = [](GridItemRef& row, bool hidden) {
        if (row)
            row->SetHidden(hidden);
    };
    hide(items.levels, hideAll || s.Mode != 0);
    for (GridItemRef* row :
         {&items.mode, &items.offsetGroup, &items.shift, &items.offset, &items.group})
        hide(*row, hideAll);
    // With hideAll false, mode 0 leaves levels visible, mode 1 length and angle, mode 2 length and
    // the focus rows.
    hide(items.length, hideAll || (s.Mode != 1 && s.Mode != 2));
    hide(items.angle, hideAll || s.Mode != 1);
    for (GridItemRef* row : {&items.focus, &items.zoomShift, &items.zoomOffset})
        hide(*row, hideAll || s.Mode != 2);
}

// The search goes on past effects whose WorkMode is 0, since a later child may still set the
// second flag, and stops at the first that does. A null object gives false for both.
std::pair<bool, bool> GetBlurBackgroundState(CBaseObject* object, bool shownOnly) {
    std::pair<bool, bool> state{false, false};
    if (!object)
        return state;
    for (CBaseObject* child : object->GetChildren().GetObjects()) {
        if (!child || !child->IsClassId(kClassBlurBackgroundEffect))
            continue;
        if (shownOnly && !child->UpdateShownAtCursor())
            continue;
        state.first = true;
        const CBaseParameter* work = child->FindParameter("WorkMode");
        // An effect without a WorkMode parameter counts as on. Otherwise the value at time 0
        // decides, not the one at the cursor.
        std::int32_t on = 1;
        if (work)
            on = std::int32_t(ValueAt(child, "WorkMode", 0, child->GetDuration()));
        if (!work || on) {
            state.second = true;
            break;
        }
    }
    return state;
}
