// An edit in the object's property grid: the common rows are read back into the object and applied
// to every member of its edit group (names, visibility, blending and mask, coordinates, times and
// their locks), then the parameter step runs.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "base/timecode/TimeCode.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"

namespace {

// Blank input gives an empty string, which the name row treats as a rejected title.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// The object, then every member of its edit group (a reference held while it works on it).
void ForObjectAndGroup(CBaseObject* object, const std::function<void(CBaseObject*)>& step) {
    // The group is read after the object's own step has run, and the loop walks a copy of the
    // list, so a step that changes the group does not disturb the iteration. When the object has
    // no container the container check is off and non-null members are taken as they come.
    if (!object)
        return;
    step(object);
    const std::vector<CBaseObject*> members = object->GetEditGroup();
    for (CBaseObject* m : members) {
        // A member taken out of the object's container meanwhile is skipped.
        if (!m || (object->GetParent() && m->GetParent() != object->GetParent()))
            continue;
        ObjectRef hold = ObjectRef::Assign(m);
        step(m);
    }
}

// Does nothing for an object without a parent object. The object's own cache is dropped elsewhere;
// this covers a parent whose cached result depends on the child.
void InvalidateParent(CBaseObject* o) {
    if (CBaseObject* parent = o->GetParentObject())
        parent->InvalidateCache();
}

// The comparison is exact, so titles that differ in case count as different. Passing the edited
// object as self keeps it from clashing with its own title.
bool TitleTaken(CDiagramEntityContainer* container, const std::string& title,
                const CDiagramEntity* self) {
    for (int i = 0; i < container->GetSize(); ++i) {
        const CDiagramEntity* e = container->GetAt(i);
        if (e && e != self && e->GetTitle() == title)
            return true;
    }
    return false;
}

// Without a scene the result is 0, so the check for duplicate names stays in force, since it is
// waived for type 5.
int SceneTemplateType(const CBaseObject* o) {
    const IScene* scene = o->GetScene();
    return scene ? scene->GetTemplateType() : 0;
}

// The position of the parent, or of the grandparent when the parent is a movement effect, is
// computed again.
void UpdateMovementParent(CBaseObject* o, IObjectsContainer* container) {
    if (!container)
        return;
    CBaseObject* parent = o->GetParentObject();
    if (parent && parent->HasKindFlag(kObjMotion) && parent->GetParentObject())
        parent = parent->GetParentObject();
    if (parent)
        container->UpdateObjectPosition(parent);
}

// Reads the leading number and ignores what follows it. A missing item or text without a number
// gives 0, so an unreadable entry is applied as zero.
double ReadNumberText(const IGridItem* item) {
    return item ? std::strtod(item->GetValue().c_str(), nullptr) : 0.0;
}

// NaN is the one value that differs from itself and becomes 0. Clamping has to come before the
// cast, because converting a double outside the int range is undefined.
int ClampFrames(double v) {
    if (!(v == v))
        return 0;
    return int(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

// Milliseconds typed as time code into frames: the later frame when the time falls between two.
int MsToFrames(double ms, double rate) {
    // The product counts thousandths of a frame, and the small addition absorbs floating-point
    // error before the floor. At rate 30, 1000 ms gives 30000 and thus frame 30, while 1001 ms
    // gives 30030, whose remainder moves it on to frame 31.
    const double x = std::floor(ms * rate + 1e-8);
    if (!(x == x))
        return 0;
    // The bound lies just inside the 64-bit range, so the cast below is defined even for huge
    // input. The result is clamped once more to fit an int.
    const double clamped = std::clamp(x, -9.2e18, 9.2e18);
    const std::int64_t v = std::int64_t(clamped);
    std::int64_t frames = v / 1000 + (v % 1000 != 0 ? 1 : 0);
    return int(std::clamp<std::int64_t>(frames, INT32_MIN, INT32_MAX));
}

// Selected entities that are not base objects are dropped by the cast.
std::vector<CBaseObject*> SelectedObjects(CDiagramEntityContainer* container) {
    std::vector<CBaseObject*> list;
    for (int i = 0; i < container->GetSelectedCount(); ++i)
        if (auto* o = dynamic_cast<CBaseObject*>(container->GetSelectedAt(i)))
            list.push_back(o);
    return list;
}

bool Contains(const std::vector<CBaseObject*>& list, const CBaseObject* o) {
    return std::find(list.begin(), list.end(), o) != list.end();
}

} // namespace

void CBaseObject::InvalidateWithEditGroup() {
    ForObjectAndGroup(this, [](CBaseObject* o) { o->InvalidateCache(); });
}

// Caches of the whole group are dropped before a row is looked at. The sections below then work
// independently: each compares its rows with the object's present state, writes a difference to
// the group and clears the row's highlight. The result returned is that of the parameter step.
int CBaseObject::OnPropertyChanged(PropertyChange& change) {
    ForObjectAndGroup(this, [](CBaseObject* o) {
        o->InvalidateCache();
        o->InvalidateFollowingSiblings();
        o->NotifyParentChanged();
    });
    CDiagramEntityContainer* entities = GetParent();
    // Without a container or grid rows there is nothing to read back, so the parameter step runs
    // alone and the container is not marked as modified here.
    if (!entities || !m_GridItems)
        return ApplyParameterChange(change);
    IObjectsContainer* container = GetContainer();
    ObjectGridItems& items = *m_GridItems;
    IObjectGridServices& services = GetObjectGridServices();
    IGridItem* item = change.Item();
    PropertyChangeNotice* notice = &change.notice;
    // Forces a write even when the row equals this object's own value. Other members of the group
    // may hold something else, and a plain comparison with this object would miss them.
    const bool groupFlag = change.ApplyToGroup();
    const auto clearMark = [](GridItemRef& row) {
        if (row)
            row->SetHighlight(false);
    };

    // Name.
    if (item && item == items.name.Get()) {
        const std::string text = Trim(item->GetValue());
        if (text.empty()) {
            services.MessageBoxId(24045, 513);
            item->SetValue(GetTitle());
        } else if (text == GetTitle()) {
        } else if (TitleTaken(entities, text, this) && SceneTemplateType(this) != 5) {
            services.MessageBoxId(24046, 513);
            item->SetValue(GetTitle());
        } else {
            SetTitle(text);
            // The row receives the trimmed text, so it shows exactly what was stored.
            item->SetValue(text);
            if (services.HasTimeline(this))
                services.RefreshTrackBlock(this);
        }
    }

    // The wizard button.
    if (items.wizard && ReadChangedButtonItem(items.wizard.Get(), notice))
        services.PostToCanvas(this, kCanvasObjectActionMessage, 16);

    // Visible.
    if (auto* row = dynamic_cast<IGridBoolItem*>(items.visible.Get())) {
        const bool state = row->GetBool();
        // The qualified call asks the base class for the stored flag, bypassing an override that
        // could answer differently. An unchanged state is still applied when the visible row
        // itself was edited with the group option or through the synch button.
        if (state != CDiagramEntity::IsVisible() ||
            ((groupFlag || change.ButtonId() == kObjectGridSynchButton) && item == row)) {
            // The value may come from another object chosen by the change. In that case its state
            // wins over the checkbox, and the checkbox is rewritten afterwards to match.
            CBaseObject* source = change.GetSource(this);
            const bool visible = source == this ? state : source->CDiagramEntity::IsVisible();
            ForObjectAndGroup(this, [&](CBaseObject* o) {
                o->SetVisible(visible ? 1 : 0);
                if (container)
                    container->UpdateObjectAccess(o);
                // Showing or hiding a motion object or path point affects the path it belongs to.
                // The points are relinked first, then the path is rebuilt, and the parent's
                // position is computed last from the new path.
                if (o->HasKindFlag(kObjMotion) || IsMovementPointObject(o)) {
                    if (CBaseObject* parent = o->GetParentObject();
                        parent && parent->IsClassId(kClassMoveEffectEx)) {
                        parent->RelinkPathPoints();
                        parent->RebuildPath();
                    }
                    UpdateMovementParent(o, container);
                }
                // Selection follows visibility: a hidden object is deselected and a shown one is
                // selected, with objects already in the right state left alone.
                if (!visible && o->IsSelected())
                    o->Select(0);
                else if (visible && !o->IsSelected())
                    o->Select(1);
            });
            if (source != this)
                row->SetBool(visible);
            clearMark(items.visible);
        }
    }

    // Blending.
    if (ShowsBlendingRows(this)) {
        // A reference to this object's own settings. The read helpers below receive its fields
        // directly, so after a reported change the new value is taken from here.
        BlendingSettings& bl = m_Blending;
        // The value is passed by copy, so writing this object's field during the loop cannot alter
        // what later members receive. Parents lose their caches too, because the opening step
        // invalidated the objects through other calls.
        const auto applyField = [&](std::int32_t BlendingSettings::*field, std::int32_t value) {
            ForObjectAndGroup(this, [&](CBaseObject* o) {
                o->m_Blending.*field = value;
                InvalidateParent(o);
            });
        };
        if (items.composition && ReadChangedEnumItem(items.composition.Get(), bl.Mode, notice)) {
            UpdateBlendingReadOnly(items, bl);
            applyField(&BlendingSettings::Mode, bl.Mode);
            clearMark(items.composition);
        }
        if (auto* row = dynamic_cast<IGridNumberItem*>(items.opacity.Get())) {
            // The row holds percent and the setting tenths of a percent: 55 is stored as 550, and
            // 130 is limited to 100 and stored as 1000.
            const long shown = std::clamp<long>(row->GetNumber(), 0, 100);
            const std::int32_t value = std::int32_t(shown * 10);
            if (value != bl.Opacity || (groupFlag && item == row)) {
                applyField(&BlendingSettings::Opacity, value);
                clearMark(items.opacity);
            }
        }
        if (items.channelMode &&
            ReadChangedEnumItem(items.channelMode.Get(), bl.MaskingMode, notice)) {
            // The alpha box can be edited just when the mode is 101 and the masking mode is not 4,
            // so its state must be refreshed whenever the masking mode changes.
            if (items.useAlpha)
                items.useAlpha->SetReadOnly(bl.Mode != 101 || bl.MaskingMode == 4);
            applyField(&BlendingSettings::MaskingMode, bl.MaskingMode);
            clearMark(items.channelMode);
        }
        if (items.useAlpha && ReadChangedBoolItem(items.useAlpha.Get(), bl.AlfaMasking, notice)) {
            // The flag is taken from the source object, not from the box. If the source is another
            // object, the box is set to that object's value after the group is written.
            CBaseObject* source = change.GetSource(this);
            const std::int32_t value = source->m_Blending.AlfaMasking;
            applyField(&BlendingSettings::AlfaMasking, value);
            if (source != this)
                if (auto* box = dynamic_cast<IGridBoolItem*>(items.useAlpha.Get()))
                    box->SetBool(value != 0);
            clearMark(items.useAlpha);
        }
        // Both rows are read before either result is tested. Joining the calls with a
        // short-circuiting operator would leave the second row unread whenever the first had
        // changed.
        const bool maskChanged =
            items.maskMode && ReadChangedEnumItem(items.maskMode.Get(), bl.InpaintMode, notice);
        const bool invertChanged =
            items.invert && ReadChangedBoolItem(items.invert.Get(), bl.InvertMask, notice);
        if (maskChanged || invertChanged) {
            // The mask mode and the invert flag exclude one another: a mask mode above 0 locks the
            // invert row, and a set invert flag locks the mask row. Both are also locked outside
            // mode 101.
            if (maskChanged && !invertChanged && items.invert)
                items.invert->SetReadOnly(bl.Mode != 101 || bl.InpaintMode > 0);
            if (invertChanged && items.maskMode)
                items.maskMode->SetReadOnly(bl.Mode != 101 || bl.InvertMask != 0);
            CBaseObject* source = change.GetSource(this);
            // The mask mode comes from this object while the invert flag comes from the source.
            // The loop writes just the field that changed, so members keep their own value of the
            // other.
            const std::int32_t inpaint = bl.InpaintMode;
            const std::int32_t invert = source->m_Blending.InvertMask;
            ForObjectAndGroup(this, [&](CBaseObject* o) {
                if (maskChanged)
                    o->m_Blending.InpaintMode = inpaint;
                if (invertChanged)
                    o->m_Blending.InvertMask = invert;
                InvalidateParent(o);
            });
            if (invertChanged && source != this)
                if (auto* box = dynamic_cast<IGridBoolItem*>(items.invert.Get()))
                    box->SetBool(invert != 0);
            clearMark(maskChanged ? items.maskMode : items.invert);
        }
    }

    // Coordinates.
    if (HasKindFlag(kObjCanvas) && !IsClassId(kClassMoveEffectEx)) {
        using Apply = std::function<void(CBaseObject*, double)>;
        // Ties a grid row to the object's present value and to the function that writes it. The
        // item points into the object's grid rows, so the table is valid only during this call.
        struct Row {
            GridItemRef* item;
            double current;
            Apply apply;
        };
        // Taken before an edit is applied, so the comparisons below are against the old rectangle.
        const CRectD r = GetRectF();
        std::vector<Row> rows;
        const auto pathUpdate = [container](CBaseObject* o) { o->UpdateParentMotion(container); };
        // Which rows exist decides the layout: position and size, a single point, or two end
        // points. An incomplete set leaves the table empty and the loops below do nothing.
        if (items.left && items.top && items.width && items.height) {
            rows = {
                {&items.left, r.left,
                 [](CBaseObject* o, double v) {
                     // Moving the left side carries the right side along, so the width is kept: 10
                     // to 110 with a new left of 30 becomes 30 to 130. The top row works the same
                     // way, whereas width and height move the far side alone.
                     const CRectD q = o->GetRectF();
                     o->SetRect(v, q.top, q.right - q.left + v, q.bottom);
                 }},
                {&items.top, r.top,
                 [](CBaseObject* o, double v) {
                     const CRectD q = o->GetRectF();
                     o->SetRect(q.left, v, q.right, q.bottom - q.top + v);
                 }},
                {&items.width, r.right - r.left,
                 [](CBaseObject* o, double v) {
                     const CRectD q = o->GetRectF();
                     o->SetRect(q.left, q.top, q.left + v, q.bottom);
                 }},
                {&items.height, r.bottom - r.top,
                 [](CBaseObject* o, double v) {
                     const CRectD q = o->GetRectF();
                     o->SetRect(q.left, q.top, q.right, q.top + v);
                 }},
            };
        } else if (items.pointLayout && items.x1 && items.y1) {
            rows = {
                {&items.x1, r.right,
                 [pathUpdate](CBaseObject* o, double v) {
                     // A point is stored as a rectangle without extent, so left and right receive
                     // the same value. The parent motion is updated afterwards, since the path
                     // runs through this point.
                     const CRectD q = o->GetRectF();
                     o->SetRect(v, q.top, v, q.bottom);
                     pathUpdate(o);
                 }},
                {&items.y1, r.bottom,
                 [pathUpdate](CBaseObject* o, double v) {
                     const CRectD q = o->GetRectF();
                     o->SetRect(q.left, v, q.right, v);
                     pathUpdate(o);
                 }},
            };
        } else if (items.x1 && items.y1 && items.x2 && items.y2) {
            // Index 0 to 3 selects left, top, right or bottom. One edge is replaced and the other
            // three stay, so one end of the line moves while the other holds still.
            const auto edge = [](int k) {
                return [k](CBaseObject* o, double v) {
                    CRectD q = o->GetRectF();
                    (k == 0 ? q.left : k == 1 ? q.top : k == 2 ? q.right : q.bottom) = v;
                    o->SetRect(q.left, q.top, q.right, q.bottom);
                };
            };
            rows = {{&items.x1, r.left, edge(0)},
                    {&items.y1, r.top, edge(1)},
                    {&items.x2, r.right, edge(2)},
                    {&items.y2, r.bottom, edge(3)}};
        }
        bool any = false, touched = false;
        for (const Row& row : rows) {
            // A row showing rounded text can differ from the exact value without having been
            // edited. That is harmless, because the write below is limited to the row that raised
            // the change.
            if (ReadNumberText(row.item->Get()) != row.current)
                any = true;
            if (row.item->Get() == item)
                touched = true;
        }
        if (any || (groupFlag && touched))
            for (Row& row : rows)
                if (row.item->Get() == item) {
                    // The number is read once, then applied to each member's own rectangle.
                    // Members thus share the edited coordinate but keep their other sides or
                    // sizes.
                    const double v = ReadNumberText(item);
                    ForObjectAndGroup(this, [&](CBaseObject* o) { row.apply(o, v); });
                    clearMark(*row.item);
                    UpdateCoordinateItems();
                }
        if (items.sameSize && ReadChangedButtonItem(items.sameSize.Get(), notice)) {
            ForObjectAndGroup(this, [&](CBaseObject* o) {
                // The target is worked out per member: its parent's rectangle, or the project area
                // for a top-level object. With neither, the rectangle becomes empty at the origin.
                CRectD target{0, 0, 0, 0};
                if (CBaseObject* parent = o->GetParentObject())
                    target = parent->GetRectF();
                else if (IProject* project = o->GetProject())
                    target = {0, 0, double(project->GetWidth()), double(project->GetHeight())};
                o->SetRect(target.left, target.top, target.right, target.bottom);
                o->UpdateCoordinateItems(nullptr);
            });
            for (GridItemRef* row : {&items.left, &items.top, &items.width, &items.height})
                clearMark(*row);
        }
    }

    // Times.
    const IProject* project = GetProject();
    const double rate = project ? project->GetFrameRate() : 30.0;
    const qc::TimeCodeFormat format = qc::MakeTimeCodeFormatForRate(rate);
    // The text row and the frame row show the same time, so both are rewritten whichever one was
    // edited. A missing row is skipped.
    const auto rewriteTimes = [&](GridItemRef& text, GridItemRef& frames, int value) {
        if (text)
            text->SetValue(qc::FormatTimeCode(format, value, true));
        if (auto* n = dynamic_cast<IGridNumberItem*>(frames.Get()))
            n->SetNumber(value);
    };
    // Yields a frame number just when one of the two start rows raised the change. The time code
    // goes through milliseconds, while the frame row is already in frames.
    const auto startAfterEdit = [&]() -> std::optional<int> {
        if (items.startText && item == items.startText.Get()) {
            const double ms = qc::ParseTimeString(format, items.startText->GetValue(), false);
            return MsToFrames(ms, rate);
        }
        if (auto* n = dynamic_cast<IGridNumberItem*>(items.startFrames.Get()))
            if (item == n)
                return ClampFrames(double(n->GetNumber()));
        return std::nullopt;
    };
    if (const std::optional<int> typed = startAfterEdit();
        typed && (*typed != GetStartTime() || groupFlag)) {
        int start = std::max(0, *typed);
        std::vector<CBaseObject*> moved;
        // The start is passed by address and may come back adjusted; the adjusted value is what
        // the group receives. Objects reported in the moved list are not set a second time below.
        ApplyStartToSelection(SelectedObjects(entities), &moved, &start);
        bool layersChanged = false;
        ForObjectAndGroup(this, [&](CBaseObject* o) {
            if (!Contains(moved, o)) {
                o->SetStartTime(start);
                layersChanged = true;
            }
            o->UpdateCoordinateItems();
            if (o->HasKindFlag(kObjMotion) || IsMovementPointObject(o))
                UpdateMovementParent(o, container);
        });
        // Read back from the object instead of reusing the typed number, so the rows show what was
        // really stored.
        rewriteTimes(items.startText, items.startFrames, GetStartTime());
        if (layersChanged && services.HasTimeline(this))
            services.UpdateSceneDuration(!moved.empty());
        MarkDifferingValue<int>(this, items.startText.Get(),
                                [](const CBaseObject* o) { return o->GetStartTime(); });
        MarkDifferingValue<int>(this, items.startFrames.Get(),
                                [](const CBaseObject* o) { return o->GetStartTime(); });
    }
    const auto durationAfterEdit = [&]() -> std::optional<int> {
        if (items.durationText && item == items.durationText.Get()) {
            const double ms = qc::ParseTimeString(format, items.durationText->GetValue(), false);
            return MsToFrames(ms, rate);
        }
        if (auto* n = dynamic_cast<IGridNumberItem*>(items.durationFrames.Get()))
            if (item == n)
                return ClampFrames(double(n->GetNumber()));
        return std::nullopt;
    };
    if (const std::optional<int> typed = durationAfterEdit();
        typed && (*typed != GetDuration() || groupFlag)) {
        // A duration is at least one frame, so typing 0 gives 1. The limit is repeated after the
        // selection step because that step can change the value through the pointer.
        int duration = std::max(1, *typed);
        std::vector<CBaseObject*> done;
        ApplyDurationToSelection(SelectedObjects(entities), &done, &duration);
        duration = std::max(1, duration);
        bool layersChanged = false;
        ForObjectAndGroup(this, [&](CBaseObject* o) {
            if (!Contains(done, o)) {
                o->SetDurationSimple(duration, true);
                layersChanged = true;
            }
            o->UpdateCoordinateItems();
            // A new duration recomputes the movement parent for the map effect class alone, unlike
            // a new start, which does so for motion objects and path points.
            if (o->IsClassId(kClassMoveMapEffect))
                UpdateMovementParent(o, container);
        });
        rewriteTimes(items.durationText, items.durationFrames, GetDuration());
        if (layersChanged && services.HasTimeline(this))
            services.UpdateSceneDuration(!done.empty());
        MarkDifferingValue<int>(this, items.durationText.Get(),
                                [](const CBaseObject* o) { return o->GetDuration(); });
        MarkDifferingValue<int>(this, items.durationFrames.Get(),
                                [](const CBaseObject* o) { return o->GetDuration(); });
    }
    // The first pass handles the creating lock and the second the removing lock. A nonzero choice
    // counts as 1.
    for (int k = 0; k < 2; ++k) {
        GridItemRef& row = k == 0 ? items.creatingLock : items.removingLock;
        auto* e = dynamic_cast<IGridEnumItem*>(row.Get());
        if (!e)
            continue;
        const int value = e->GetEnum() != 0 ? 1 : 0;
        const auto links = GetCreationLinks();
        if (value != (k == 0 ? links.first : links.second) || (groupFlag && item == e)) {
            ForObjectAndGroup(this, [&](CBaseObject* o) {
                // Each member's own pair is read, one half replaced and both written back, so the
                // lock that was not edited keeps its value per member.
                auto l = o->GetCreationLinks();
                (k == 0 ? l.first : l.second) = value;
                o->SetCreationLinks(l.first, l.second);
            });
            clearMark(row);
        }
    }
    // Reached even when no row above differed, so a grid edit marks the container as modified in
    // any case.
    entities->SetModified(1);
    return ApplyParameterChange(change);
}
