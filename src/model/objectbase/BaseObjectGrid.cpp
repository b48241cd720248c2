// The object's property grid: the common part every object shows ("Common settings" with type,
// name, blending, coordinates and times), the parameter rows, the differs marks of an edit group
// and the refresh of the coordinate rows.

#include <cstdio>
#include <functional>

#include "base/timecode/TimeCode.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"

namespace {

IObjectGridServices g_QuietServices;
IObjectGridServices* g_Services = nullptr;

// Decides per object whether the "Coordinates" rows apply; FillPropertyGrid asks it of the whole
// edit group through AllOf, so one member that fails removes the block for the group.
bool ShowsCoordinates(const CBaseObject* o) {
    return o->HasKindFlag(kObjCanvas) && !o->IsClassId(kClassMoveEffectEx);
}

// Tests the object first, then its edit group. Null members are skipped rather than counted as
// failures, and with an empty group the answer is the object's own.
bool AllOf(const CBaseObject* o, const std::function<bool(const CBaseObject*)>& test) {
    if (!test(o))
        return false;
    for (const CBaseObject* m : o->GetEditGroup())
        if (m && !test(m))
            return false;
    return true;
}

// Counterpart of AllOf with the same treatment of null members. FillPropertyGrid uses it negated,
// to drop a row as soon as one member of the group can't have it.
bool AnyOf(const CBaseObject* o, const std::function<bool(const CBaseObject*)>& test) {
    if (test(o))
        return true;
    for (const CBaseObject* m : o->GetEditGroup())
        if (m && test(m))
            return true;
    return false;
}

// Gives three decimals, so 12.5 becomes "12.500". Both the first fill and UpdateCoordinateItems go
// through here, which keeps a row's text in the same form after a refresh.
std::string FormatCoordinate(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.3f", v);
    return text;
}

// Time codes depend on the frame rate of the project; an object without a project is formatted at
// 30 frames per second.
qc::TimeCodeFormat ObjectTimeFormat(const CBaseObject* o) {
    const IProject* project = o->GetProject();
    return qc::MakeTimeCodeFormatForRate(project ? project->GetFrameRate() : 30.0);
}

// Makes the rows for one fill of the grid. Each helper creates an item through the factory and
// hands it to Add, which links it to its parent, sets its texts and stores the reference kept for
// later updates. Helpers can return null, so callers test a row before using it.
class CGridBuilder {
public:
    explicit CGridBuilder(CBaseObject* o) : m_Object(o), m_Factory(GetGridItemFactory()) {}

    // Common last step for every row. Null from the factory passes straight through as null,
    // leaving the parent and keep untouched.
    template <class T> T* Add(IGridItem* parent, T* item, int textId, GridItemRef* keep) {
        if (!item)
            return nullptr;
        // Takes over the reference that came with the new item, so it is let go when Add ends.
        // After that the row depends on what the parent and keep hold; the raw pointer returned
        // owns nothing.
        auto held = TGridItemRef<T>::Adopt(item);
        if (parent)
            parent->AddChildItem(item);
        SetGridItemTextsById(item, textId);
        if (keep)
            *keep = GridItemRef(item);
        return item;
    }
    IGridItem* Text(IGridItem* parent, int id, const std::string& caption, const std::string& value,
                    GridItemRef* keep) {
        return Add<IGridItem>(parent, m_Factory->CreateItem(caption, value), id, keep);
    }
    // A text row holding a formatted number, with a spin range on top. Callers pass INT32_MIN as
    // minimum for positions, which may be negative, and 0 for width and height.
    IGridItem* Coordinate(IGridItem* parent, int id, const std::string& caption, double value,
                          int minimum, GridItemRef* keep) {
        IGridItem* item = Text(parent, id, caption, FormatCoordinate(value), keep);
        SetGridItemSpinRange(item, minimum, 2147483647);
        // Only the edited object's own frozen state is looked at here, not that of the group
        // members.
        if (item && m_Object->IsPositionFrozen())
            item->SetReadOnly(true);
        return item;
    }
    IGridNumberItem* Number(IGridItem* parent, int id, const std::string& caption, long value,
                            int minimum, int maximum, GridItemRef* keep) {
        IGridNumberItem* item =
            Add<IGridNumberItem>(parent, m_Factory->CreateNumberItem(caption, value), id, keep);
        SetGridItemSpinRange(item, minimum, maximum);
        return item;
    }
    IGridEnumItem* Enum(IGridItem* parent, int id, const std::string& caption, int value,
                        std::initializer_list<std::pair<int, int>> choices, GridItemRef* keep) {
        IGridEnumItem* item =
            Add<IGridEnumItem>(parent, m_Factory->CreateEnumItem(caption, value), id, keep);
        if (!item)
            return nullptr;
        for (auto [textId, code] : choices)
            item->AddConstraint(LoadStringById(textId), code);
        // The value is chosen again once the choices exist, since the item was created with it
        // before it had any constraints.
        item->SetEnum(value);
        return item;
    }
    IGridBoolItem* Check(IGridItem* parent, int id, const std::string& caption, bool value,
                         GridItemRef* keep) {
        return Add<IGridBoolItem>(parent, m_Factory->CreateBoolCtrlItem(caption, value, nullptr),
                                  id, keep);
    }
    IGridButtonItem* Button(IGridItem* parent, int id, const std::string& caption,
                            GridItemRef* keep) {
        return Add<IGridButtonItem>(parent, m_Factory->CreateButtonItem(caption, 1, 1), id, keep);
    }
    // Yes/no choice stored as 1 and 0, matching the integers of GetCreationLinks. It doesn't use
    // Enum because both captions come from one string instead of one string id each.
    IGridEnumItem* Lock(IGridItem* parent, int id, int value, GridItemRef* keep) {
        IGridEnumItem* item = Add<IGridEnumItem>(
            parent, m_Factory->CreateEnumItem("Lock to parent duration", value), id, keep);
        if (!item)
            return nullptr;
        // The two parts of string 26063: "Yes" and "No".
        std::string words = LoadStringById(26063);
        // The line break separates the two words: in "Yes\nNo" it is at index 3, giving characters
        // 0 to 2 and the rest from index 4. A string without a break falls back to the English
        // words.
        const auto cut = words.find('\n');
        const std::string yes = cut == std::string::npos ? "Yes" : words.substr(0, cut);
        const std::string no = cut == std::string::npos ? "No" : words.substr(cut + 1);
        item->AddConstraint(yes, 1);
        item->AddConstraint(no, 0);
        item->SetEnum(value);
        return item;
    }

    CBaseObject* m_Object;
    IGridItemFactory* m_Factory;
};

} // namespace

bool IsMovementPointObject(const CBaseObject* o) {
    return o->IsClassId(kClassMovePointEffect) || o->IsClassId(kClassMoveMapEffect);
}

// Canvas objects have blending rows, except the movement classes and control points, which are
// filtered out by class id.
bool ShowsBlendingRows(const CBaseObject* o) {
    return o->HasKindFlag(kObjCanvas) && !o->IsClassId(kClassMoveEffectEx) &&
           !IsMovementPointObject(o) && !o->IsClassId(kClassControlPoint);
}

// Highlights a row when at least one group member's value differs from the object's own. It also
// sets the highlight to false when all agree, so an earlier mark is cleared. Values are compared
// exactly as read: doubles 10.0001 and 10.0002 both show as 10.000 but still count as different.
template <class Value>
void MarkDifferingValue(const CBaseObject* o, IGridItem* item,
                        const std::function<Value(const CBaseObject*)>& value) {
    // Lets callers pass rows that were not created, such as the lock row left out for movement
    // objects.
    if (!item)
        return;
    bool differs = false;
    const Value own = value(o);
    for (const CBaseObject* m : o->GetEditGroup())
        if (m && !(value(m) == own))
            differs = true;
    item->SetHighlight(differs);
}
// The template body is in this source file, so other files can link only against the types
// instantiated here. A new value type needs another line in this list.
template void MarkDifferingValue<int>(const CBaseObject*, IGridItem*,
                                      const std::function<int(const CBaseObject*)>&);
template void MarkDifferingValue<bool>(const CBaseObject*, IGridItem*,
                                       const std::function<bool(const CBaseObject*)>&);
template void MarkDifferingValue<double>(const CBaseObject*, IGridItem*,
                                         const std::function<double(const CBaseObject*)>&);
template void
MarkDifferingValue<std::string>(const CBaseObject*, IGridItem*,
                                const std::function<std::string(const CBaseObject*)>&);

IObjectGridServices& GetObjectGridServices() {
    return g_Services ? *g_Services : g_QuietServices;
}

// Keeps the bare pointer and takes no ownership, so the services must outlive their registration.
// Passing null goes back to the quiet default.
void SetObjectGridServices(IObjectGridServices* services) {
    g_Services = services;
}

// Picks the object whose values a change should be taken from. For the synch button, synchSource
// counts group members from 1, so 2 means group[1]; 0, a number past the end or a null member
// gives the object itself, as does any other button.
CBaseObject* PropertyChange::GetSource(CBaseObject* object) const {
    if (object && ButtonId() == kObjectGridSynchButton) {
        const auto& group = object->GetEditGroup();
        if (synchSource >= 1 && synchSource <= int(group.size()) && group[synchSource - 1])
            return group[synchSource - 1];
    }
    return object;
}

// Created on first use, so objects never shown in a grid carry no row storage.
// UpdateCoordinateItems tests m_GridItems directly instead, to avoid creating it just for a
// refresh.
ObjectGridItems& CBaseObject::GetGridItems() {
    if (!m_GridItems)
        m_GridItems = std::make_unique<ObjectGridItems>();
    return *m_GridItems;
}

void CBaseObject::FillPropertyGrid(const GridRefreshContext& context) {
    ObjectGridItems& items = GetGridItems();
    // References to the previous rows are dropped before anything else, so rows not made in this
    // pass stay null and later updates skip them.
    items.Clear();
    IGridItemFactory* factory = GetGridItemFactory();
    // Without a grid or factory no common rows can be made, but the parameters are still
    // processed, which also covers a refresh that passes no grid.
    if (!context.grid || !factory) {
        FillParameterItems(context);
        return;
    }
    const bool group = !GetEditGroup().empty();
    const bool mark = group;
    CGridBuilder b(this);

    IGridItem* cat = context.grid->AddGridCategory("Common settings");
    SetGridItemTextsById(cat, 26040);
    items.category = GridItemRef(cat);

    IGridItem* type = b.Text(cat, 26041, "Type", GetType(), &items.type);
    if (type)
        type->SetReadOnly(true);
    IGridItem* name = b.Text(cat, 26042, "Object name", GetTitle(), &items.name);
    // A title belongs to one object, so it can't be edited for a whole group at once.
    if (name && group)
        name->SetReadOnly(true);
    if (mark) {
        MarkDifferingValue<std::string>(this, type,
                                        [](const CBaseObject* o) { return o->GetType(); });
        MarkDifferingValue<std::string>(this, name,
                                        [](const CBaseObject* o) { return o->GetTitle(); });
    }

    if (!group && IsClassId(kClassSprite) && GetCreationSource() == 1)
        b.Button(cat, 26263, "Edit by using the wizard", &items.wizard);

    if (IsMovementPointObject(this) && AllOf(this, IsMovementPointObject)) {
        // The qualified call reads the CDiagramEntity version even where a derived class overrides
        // IsVisible; the marks below read it the same way so that the comparison is like with
        // like.
        IGridBoolItem* v =
            b.Check(cat, 26043, "Show / hide object", CDiagramEntity::IsVisible(), &items.visible);
        if (mark)
            MarkDifferingValue<bool>(
                this, v, [](const CBaseObject* o) { return o->CDiagramEntity::IsVisible(); });
    }

    if (AllOf(this, ShowsBlendingRows)) {
        const BlendingSettings& bl = GetOwnBlending();
        IGridEnumItem* comp =
            b.Enum(cat, 26100, "Composition mode", bl.Mode,
                   {{26149, 102}, {26101, 100}, {26150, 101}}, &items.composition);
        // Adds codes 0 to 32 with consecutive string ids, so code 5 takes text 26107. The ids must
        // stay in step with the codes. They follow the special modes 102, 100 and 101 in the list.
        if (comp)
            for (int code = 0; code <= 32; ++code)
                comp->AddConstraint(LoadStringById(26102 + code), code);
        // Selected again because Enum set the mode before codes 0 to 32 were in the list.
        if (comp)
            comp->SetEnum(bl.Mode);
        // The other blending rows hang under the composition row; if that could not be made they
        // go directly into the category.
        IGridItem* parent = comp ? static_cast<IGridItem*>(comp) : cat;
        // The stored values stay; their texts say what inpainting draws: 1 Navier-Stokes, other
        // values Telea.
        IGridEnumItem* maskMode = b.Enum(parent, 26148, "Mask mode", bl.InpaintMode,
                                         {{26150, 0}, {26159, 1}, {26158, 2}}, &items.maskMode);
        IGridEnumItem* channel = b.Enum(
            parent, 20300, "Mode", bl.MaskingMode,
            {{26152, 0}, {26153, 1}, {26154, 2}, {26155, 3}, {26156, 4}}, &items.channelMode);
        IGridBoolItem* invert =
            b.Check(parent, 26157, "Invert mask", bl.InvertMask != 0, &items.invert);
        IGridBoolItem* alpha =
            b.Check(parent, 26151, "Use alfa channel", bl.AlfaMasking != 0, &items.useAlpha);
        // The row shows a tenth of the stored value in whole numbers: a stored 755 appears as 75.
        // The differs mark further down compares the stored values, not the shown ones.
        IGridNumberItem* opacity =
            b.Number(parent, 26084, "Opacity", bl.Opacity / 10, 0, 100, &items.opacity);
        // Needs the rows above to exist already, since it works on the references kept in items.
        UpdateBlendingReadOnly(items, bl);
        if (mark) {
            using F = std::function<int(const CBaseObject*)>;
            const std::pair<IGridItem*, F> marks[] = {
                {comp, [](const CBaseObject* o) { return o->GetOwnBlending().Mode; }},
                {channel, [](const CBaseObject* o) { return o->GetOwnBlending().MaskingMode; }},
                {maskMode, [](const CBaseObject* o) { return o->GetOwnBlending().InpaintMode; }},
                {invert, [](const CBaseObject* o) { return o->GetOwnBlending().InvertMask; }},
                {alpha, [](const CBaseObject* o) { return o->GetOwnBlending().AlfaMasking; }},
                {opacity, [](const CBaseObject* o) { return o->GetOwnBlending().Opacity; }},
            };
            for (const auto& [item, value] : marks)
                MarkDifferingValue<int>(this, item, value);
        }
    }

    if (AllOf(this, ShowsCoordinates)) {
        IGridItem* coords = b.Text(cat, 26045, "Coordinates", "", nullptr);
        const CRectD r = GetRectF();
        const auto has = [](std::uint64_t bit) {
            return [bit](const CBaseObject* o) { return o->HasKindFlag(bit); };
        };
        using D = std::function<double(const CBaseObject*)>;
        const D left = [](const CBaseObject* o) { return o->GetRectF().left; };
        const D top = [](const CBaseObject* o) { return o->GetRectF().top; };
        const D right = [](const CBaseObject* o) { return o->GetRectF().right; };
        const D bottom = [](const CBaseObject* o) { return o->GetRectF().bottom; };
        // Pairs each row with the function that reads its value from a member, so whichever layout
        // is chosen below, one loop can set the marks.
        std::vector<std::pair<IGridItem*, D>> marks;
        // The layout follows what the whole group shares: all rectangles get position and size,
        // all points get one coordinate pair, and a group without any point gets two pairs. A
        // group that mixes points with other kinds gets no coordinate rows.
        if (AllOf(this, has(kObjRectangle))) {
            marks.push_back(
                {b.Coordinate(coords, 26046, "Left", r.left, INT32_MIN, &items.left), left});
            marks.push_back(
                {b.Coordinate(coords, 26047, "Top", r.top, INT32_MIN, &items.top), top});
            // Size is derived from the edges, not stored: left 100 and right 340 show as width
            // 240. The mark therefore compares widths, and members of equal size in different
            // places are not marked here.
            marks.push_back(
                {b.Coordinate(coords, 26048, "Width", r.right - r.left, 0, &items.width),
                 [](const CBaseObject* o) { return o->GetRectF().right - o->GetRectF().left; }});
            marks.push_back(
                {b.Coordinate(coords, 26049, "Height", r.bottom - r.top, 0, &items.height),
                 [](const CBaseObject* o) { return o->GetRectF().bottom - o->GetRectF().top; }});
            const auto frozenOrAudio = [](const CBaseObject* o) {
                return o->IsPositionFrozen() || o->IsClassId(kClassAudio);
            };
            // One frozen or audio member is enough to leave the button out for the whole group.
            if (!AnyOf(this, frozenOrAudio))
                b.Button(coords, 26050, "Set the same size as the parent has", &items.sameSize);
        } else if (AllOf(this, has(kObjPoint))) {
            // Tells UpdateCoordinateItems that X1 and Y1 hold the right and bottom edges here; in
            // the two-pair layout they hold left and top.
            items.pointLayout = true;
            marks.push_back(
                {b.Coordinate(coords, 26051, "X1", r.right, INT32_MIN, &items.x1), right});
            marks.push_back(
                {b.Coordinate(coords, 26052, "Y1", r.bottom, INT32_MIN, &items.y1), bottom});
        } else if (!AnyOf(this, has(kObjPoint))) {
            marks.push_back(
                {b.Coordinate(coords, 26051, "X1", r.left, INT32_MIN, &items.x1), left});
            marks.push_back({b.Coordinate(coords, 26052, "Y1", r.top, INT32_MIN, &items.y1), top});
            marks.push_back(
                {b.Coordinate(coords, 26053, "X2", r.right, INT32_MIN, &items.x2), right});
            marks.push_back(
                {b.Coordinate(coords, 26054, "Y2", r.bottom, INT32_MIN, &items.y2), bottom});
        }
        if (mark)
            for (const auto& [item, value] : marks)
                MarkDifferingValue<double>(this, item, value);
        if (coords)
            coords->Expand();
    }

    const auto isClass = [](int id) {
        return [id](const CBaseObject* o) { return o->IsClassId(id); };
    };
    // One member of this class removes both the creation time and the duration rows for the group.
    if (!AnyOf(this, isClass(kClassMoveEffectEx))) {
        const qc::TimeCodeFormat format = ObjectTimeFormat(this);
        using I = std::function<int(const CBaseObject*)>;
        const I start = [](const CBaseObject* o) { return o->GetStartTime(); };
        const I duration = [](const CBaseObject* o) { return o->GetDuration(); };
        IGridItem* creating = b.Text(cat, 26055, "Object creation time", "", nullptr);
        // The start time appears twice, as a time code and as a plain frame number, both from
        // GetStartTime; the two rows must be kept in step.
        IGridItem* st = b.Text(creating, 26056, "Time (ms)",
                               qc::FormatTimeCode(format, GetStartTime(), true), &items.startText);
        AddGridItemSpinButton(st, format, 0, 2147483647);
        IGridItem* sf = b.Number(creating, 26057, "Time (frame)", GetStartTime(), 0, 2147483647,
                                 &items.startFrames);
        const bool movementMember = AnyOf(this, isClass(kClassMovePointEffect)) ||
                                    AnyOf(this, isClass(kClassMoveMapEffect));
        IGridItem* cl = nullptr;
        // With a movement object in the group the lock row is left out and cl stays null, which
        // MarkDifferingValue accepts.
        if (!movementMember)
            cl = b.Lock(creating, 26058, GetCreationLinks().first, &items.creatingLock);
        if (creating)
            creating->Expand();
        if (mark) {
            MarkDifferingValue<int>(this, st, start);
            MarkDifferingValue<int>(this, sf, start);
            MarkDifferingValue<int>(
                this, cl, [](const CBaseObject* o) { return o->GetCreationLinks().first; });
        }
        if (!AnyOf(this, isClass(kClassMovePointEffect))) {
            IGridItem* removing = b.Text(cat, 26059, "Object drawing duration", "", nullptr);
            IGridItem* dt =
                b.Text(removing, 26060, "Duration (ms)",
                       qc::FormatTimeCode(format, GetDuration(), true), &items.durationText);
            // The lowest duration is 1, unlike the start time, which may be 0.
            AddGridItemSpinButton(dt, format, 1, 2147483647);
            IGridItem* df = b.Number(removing, 26061, "Duration (frames)", GetDuration(), 1,
                                     2147483647, &items.durationFrames);
            IGridItem* rl = nullptr;
            // A kClassMoveMapEffect member keeps the duration rows but loses the lock; a
            // kClassMovePointEffect member has already removed this whole block.
            if (!AnyOf(this, isClass(kClassMoveMapEffect)))
                rl = b.Lock(removing, 26062, GetCreationLinks().second, &items.removingLock);
            if (removing)
                removing->Expand();
            if (mark) {
                MarkDifferingValue<int>(this, dt, duration);
                MarkDifferingValue<int>(this, df, duration);
                MarkDifferingValue<int>(
                    this, rl, [](const CBaseObject* o) { return o->GetCreationLinks().second; });
            }
        }
    }
    cat->Expand();
    FillParameterItems(context);
}

// Sets which blending rows can be edited for the given settings. The mask rows need mode 101; in
// it, a nonzero InvertMask locks the mask mode and an InpaintMode above 0 locks the invert row.
// With mode 101, InvertMask 1 and InpaintMode 0, mask mode is locked while invert stays open. Rows
// that don't exist are skipped.
void UpdateBlendingReadOnly(ObjectGridItems& items, const BlendingSettings& bl) {
    const bool mask = bl.Mode == 101;
    if (items.channelMode)
        items.channelMode->SetReadOnly(!mask);
    if (items.maskMode)
        items.maskMode->SetReadOnly(!mask || bl.InvertMask != 0);
    if (items.invert)
        items.invert->SetReadOnly(!mask || bl.InpaintMode > 0);
    // Masking mode 4 locks the alpha row even in mask mode.
    if (items.useAlpha)
        items.useAlpha->SetReadOnly(!mask || bl.MaskingMode == 4);
    if (items.opacity)
        items.opacity->SetReadOnly(bl.Mode == 102);
}

// Creates the parameter rows, or in a refresh updates the existing ones at the cursor time. The
// caller's context is copied, so the duration, time and differs values set here don't reach the
// caller.
void CBaseObject::FillParameterItems(const GridRefreshContext& context) {
    if (!context.refresh)
        RebuildPresetItems();
    GridRefreshContext c = context;
    c.duration = GetDuration();
    c.differs = 0;
    // Starting from 0 gives a defined time should the call leave t unset, as its result is
    // ignored.
    int t = 0;
    (void)GetLocalCursorTime(&t);
    c.time = t;
    // A project of another type casts to null, and the context then goes on without one.
    if (!c.project)
        c.project = dynamic_cast<const qc::ITimeCodeProject*>(GetProject());
    const auto show = [&](CBaseParameter* p) {
        if (c.refresh) {
            GridRefreshContext r = c;
            // The refresh path gets its own copy without a grid, so no parameter can add rows
            // through it.
            r.grid = nullptr;
            p->RefreshItemAtTime(r);
        } else {
            p->CreateGridItem(c);
        }
    };
    // The rows made are remembered for the edits that come back from them (FindRowParameter).
    struct Remember {
        CBaseObject* object;
        bool on;
        // Runs in the destructor so that the rows are remembered on each way out, including the
        // early returns below. A refresh makes no rows and leaves the remembered ones alone.
        ~Remember() {
            if (on)
                object->RememberParameterRows();
        }
    } remember{this, !c.refresh};
    const auto& group = GetEditGroup();
    if (group.empty()) {
        for (const auto& p : m_Parameters)
            show(p.get());
        return;
    }
    // Parameters are matched by key name within one class; a member of another class means no
    // parameter rows are shown for the group.
    for (const CBaseObject* m : group)
        if (m && m->GetClassId() != GetClassId())
            return;
    for (const auto& p : m_Parameters) {
        // Parameters with this flag bit are left out when a group is edited, though they are shown
        // for a single object.
        if (p->GetFlags() & 64)
            continue;
        bool equal = true;
        for (const CBaseObject* m : group) {
            if (!m)
                continue;
            // A member that lacks the parameter doesn't count as different; only a found parameter
            // with an unequal value does.
            if (const CBaseParameter* other = m->FindParameter(p->GetKeyName()))
                if (!other->IsEqual(*p))
                    equal = false;
        }
        c.differs = equal ? 0 : 1;
        show(p.get());
    }
}

// Writes the current rectangle into rows that already exist, without rebuilding the grid. Its
// branches must match the layouts made by FillPropertyGrid; rows absent from the current layout
// are null and put ignores them.
void CBaseObject::UpdateCoordinateItems() {
    if (!m_GridItems)
        return;
    ObjectGridItems& items = *m_GridItems;
    const CRectD r = GetRectF();
    const auto put = [](GridItemRef& item, double v) {
        if (item)
            item->SetValue(FormatCoordinate(v));
    };
    if (HasKindFlag(kObjRectangle)) {
        put(items.left, r.left);
        put(items.top, r.top);
        put(items.width, r.right - r.left);
        put(items.height, r.bottom - r.top);
    } else if (items.pointLayout) {
        put(items.x1, r.right);
        put(items.y1, r.bottom);
    } else {
        put(items.x1, r.left);
        put(items.y1, r.top);
        put(items.x2, r.right);
        put(items.y2, r.bottom);
    }
}

// Order matters: motion and position are updated first, as the rows are filled last from GetRectF
// and would otherwise show the old place.
void CBaseObject::UpdateCoordinateItems(IObjectsContainer* container) {
    UpdateParentMotion(container);
    if (container)
        container->UpdateObjectPosition(this);
    UpdateCoordinateItems();
}

// A layer shows just its own category: neither the common rows nor the parameter rows are made,
// because this override doesn't call the base version. Old references are cleared even without a
// grid.
void CLayerObject::FillPropertyGrid(const GridRefreshContext& context) {
    ObjectGridItems& items = GetGridItems();
    items.Clear();
    if (!context.grid)
        return;
    IGridItem* cat = context.grid->AddGridCategory("Layer settings");
    SetGridItemTextsById(cat, 28760);
    items.layerCategory = GridItemRef(cat);
    if (cat)
        cat->Expand();
}

// Takes the first line of a string, so "Left\nHint" gives "Left". The English text is used when
// that line is empty, and must not be null because a std::string is built from it.
std::string GridCaptionText(int stringId, const char* english) {
    std::string text = LoadStringById(stringId);
    const std::size_t line = text.find('\n');
    if (line != std::string::npos)
        text.resize(line);
    return text.empty() ? english : text;
}
