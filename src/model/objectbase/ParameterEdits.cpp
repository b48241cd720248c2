// Parameter edits from the property grid: the parameter that owns the changed row takes the new
// value by its kind; the in-place buttons (changing mode with its menu, key editor, colour picker)
// act; the value goes to the same parameter of every member of the edit group; and the object's
// preset falls back to "Custom" unless the parameter leaves presets alone.

#include <algorithm>
#include <cstring>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "platform/win/FontTypes.h"

namespace {

// The first four are bits tested against a parameter's GetFlags(); the commands are thresholds
// that ApplyParameterChange compares from the highest down, so their numeric order matters.
enum : int {
    kFlagRefillGrid = 1,
    kFlagDropGroupCaches = 2,
    kFlagKeepPreset = 32,
    kFlagNotInGroup = 64,
    kCommandKeyEditor = 22400,
    kCommandTemplates = 105,
    kCommandModes = 100,
};

// ApplyParameterChange uses this to decide which rows are shown again at the cursor time after a
// copy to the edit group.
bool IsCheckKind(int kind) {
    return kind == kParamBool || kind == kParamComplexBool || kind == kParamCatBool;
}

// The button sits on this parameter's row and has the id.
bool OwnsButton(const CBaseParameter* parameter, const IGridInplaceButton* button, int id) {
    // A parameter without a row never matches, and neither does an edit without a button, so
    // callers need no null checks of their own.
    return button && parameter->GetGridItem() && button->GetItem() == parameter->GetGridItem() &&
           button->GetID() == id;
}

// The value starts zeroed, so a read that writes nothing yields 0 or an empty string. T has to be
// the type the parameter's kind stores, as callers below choose it.
template <class T> T KeyValue(const CBaseParameter* p) {
    T v{};
    p->GetKeyValue(0, &v);
    return v;
}

// Writes the row's value into the parameter by its kind; result: [0] refill, [1] changed, [2]
// group.
void ApplyItemToParameter(CBaseObject* object, std::uint8_t result[3], PropertyChange& change,
                          CBaseParameter* x) {
    // All three results start at 0, so a kind that is not handled, or a row that cannot be read,
    // reports nothing.
    result[0] = result[1] = result[2] = 0;
    // An edit meant for the group flags the parameter even when its own value turns out equal;
    // otherwise the flag is set only by a real change.
    x->SetChangedFlag(change.ApplyToGroup());
    const auto changed = [&]() {
        result[1] = 1;
        x->SetChangedFlag(true);
    };
    switch (x->GetKind()) {
    case kParamBool:
    case kParamCatBool: {
        // The synch button on a plain check row writes no value here. It only requests the group
        // copy, and ApplyParameterChange then looks up the member to copy from.
        if (x->GetKind() == kParamBool && change.ButtonId() == kObjectGridSynchButton) {
            result[2] = 1;
            change.checkSynched = 1;
            break;
        }
        const std::optional<bool> state =
            x->GetKind() == kParamBool ? ReadBoolItemState(x) : ReadCatBoolItemState(x);
        // The stored integer is compared as zero or non-zero, so a stored 2 and a ticked row count
        // as equal. A real change also requests the group copy, which the other plain kinds below
        // do not.
        if (state && *state != (KeyValue<std::int32_t>(x) != 0)) {
            x->SetKeyValue(0, std::int32_t(*state ? 1 : 0));
            changed();
            result[2] = 1;
        }
        break;
    }
    case kParamLong:
    case kParamEnum: {
        // The enum interface is tried before the number one. A row that offers neither leaves v
        // empty and the parameter untouched.
        std::optional<std::int32_t> v;
        if (auto* e = dynamic_cast<IGridEnumItem*>(x->GetGridItem()))
            v = e->GetEnum();
        else if (auto* n = dynamic_cast<IGridNumberItem*>(x->GetGridItem()))
            v = std::int32_t(n->GetNumber());
        if (v && *v != KeyValue<std::int32_t>(x)) {
            x->SetKeyValue(0, *v);
            changed();
        }
        break;
    }
    case kParamComplexLong:
        object->ApplyGridEditComplexLong(x, change, result);
        break;
    case kParamComplexDouble:
        object->ApplyGridEditComplexDouble(x, change, result);
        break;
    case kParamColor:
        if (const auto c = ReadColorItemValue(x); c && *c != KeyValue<std::uint32_t>(x)) {
            x->SetKeyValue(0, *c);
            changed();
        }
        break;
    case kParamText:
        if (const auto t = ReadTextItemValue(x); t && *t != KeyValue<std::string>(x)) {
            x->SetKeyValue(0, *t);
            changed();
        }
        break;
    case kParamButton:
        // A button has no value to compare, so a click by itself counts as the change.
        if (const auto clicked = ReadButtonItemState(x); clicked && *clicked) {
            PressButtonItem(x);
            changed();
        }
        break;
    case kParamFont:
        if (const auto f = ReadFontItemValue(x)) {
            LOGFONTW current{};
            x->GetKeyValue(0, &current);
            // The whole structure is compared, so a difference in any field, such as height or
            // weight alone, counts as a new font.
            if (std::memcmp(&current, &*f, sizeof current) != 0) {
                x->SetKeyValue(0, *f);
                changed();
            }
        }
        break;
    case kParamDuration:
        if (const auto d = ReadDurationItemValue(x)) {
            const double current = KeyValue<double>(x);
            // Differences below 1 are not taken as an edit: with 100 stored, 100.4 is dropped
            // while 101 or 99 is written.
            if (*d - current >= 1 || current - *d >= 1) {
                x->SetKeyValue(0, *d);
                changed();
            }
        }
        break;
    case kParamComplexColor:
        object->ApplyGridEditComplexColor(x, change, result);
        break;
    case kParamComplexBool:
        object->ApplyGridEditComplexBool(x, change, result);
        break;
    default:
        break;
    }
}

} // namespace

// Handles one grid edit in fixed steps: clear the changed flags, find the one or two parameters
// concerned, write the row's value, act on the clicked button, copy to the edit group, and finally
// reconsider the preset. The result is non-zero when the grid has to be refilled.
int CBaseObject::ApplyParameterChange(PropertyChange& change) {
    // This test comes before the flags are cleared, so a change that skips the parameter step
    // leaves earlier flags standing.
    if (!change.parameterStep)
        return 0;
    int result = 0;
    // Read before anything is written, because the edited parameter may be the preset parameter
    // itself and would then already hold its new value.
    const int previousPreset = m_PresetParameter ? KeyValue<std::int32_t>(m_PresetParameter) : 0;
    IObjectGridServices& services = GetObjectGridServices();
    const bool keyEditor = services.HasKeyEditorManager(this);
    const auto& group = GetEditGroup();
    // Flags are cleared on this object and on the group members, so those set afterwards stem from
    // this edit. The group list may hold null entries.
    for (const auto& p : m_Parameters)
        p->SetChangedFlag(false);
    for (CBaseObject* m : group)
        if (m)
            for (const auto& p : m->m_Parameters)
                p->SetChangedFlag(false);
    bool presetTest = false;
    int time = 0;
    (void)GetLocalCursorTime(&time);
    IGridInplaceButton* button = change.Button();

    // The parameters the edit concerns: the one whose row changed and the one whose row holds
    // the clicked button, in list order.
    CBaseParameter* concerned[2] = {FindRowParameter(change.Item()),
                                    button ? FindRowParameter(button->GetItem()) : nullptr};
    // Gives the position in m_Parameters, which is what puts the two concerned parameters in
    // order.
    const auto place = [&](const CBaseParameter* p) {
        return std::find_if(m_Parameters.begin(), m_Parameters.end(),
                            [p](const auto& q) { return q.get() == p; });
    };
    // When the changed row and the button's row belong to the same parameter, the second entry is
    // dropped so the edit is not applied twice.
    if (concerned[0] == concerned[1])
        concerned[1] = nullptr;
    else if (concerned[0] && concerned[1] && place(concerned[1]) < place(concerned[0]))
        std::swap(concerned[0], concerned[1]);

    for (CBaseParameter* x : concerned) {
        if (!x)
            continue;
        // handled leads to the preset test and the flag actions at the end of the loop body,
        // groupByte to the copy into the group, and stop ends the loop after this parameter.
        bool handled = false, groupByte = false, stop = false;
        const int id = change.ButtonId();
        // The row's value is written for a plain edit or for the three grid buttons. Any other
        // button, such as the changing mode or the colour picker, skips this and is dealt with
        // further down.
        if (x->OwnsGridItem(change.Item()) &&
            (!button || id == kObjectGridSynchButton || id == kObjectGridKeyButton ||
             id == kObjectGridOtherButton)) {
            std::uint8_t r[3] = {0, 0, 0};
            ApplyItemToParameter(this, r, change, x);
            result |= r[0];
            groupByte = r[2] != 0;
            handled = r[1] != 0;
        }
        // The colour picker (button 3 of colour rows).
        if ((x->GetKind() == kParamColor || x->GetKind() == kParamComplexColor) &&
            OwnsButton(x, button, kButtonKeyTemplate)) {
            if (const auto color = services.PickScreenColor()) {
                // A plain colour needs both the stored key and the row set. A key-framed colour
                // goes through SetKeyedColorAtCursor, which writes only where the cursor allows
                // it, and the row is then updated from the parameter.
                if (x->GetKind() == kParamColor) {
                    x->SetKeyValue(0, *color);
                    SetColorItemValue(x, *color);
                } else {
                    SetKeyedColorAtCursor(x, *color);
                    x->UpdateGridItem();
                }
                x->SetChangedFlag(true);
                groupByte = true;
            }
            handled = true;
        }
        if (handled && keyEditor)
            services.OnParametersChanged(this, {x});
        // The changing-mode button and its menu.
        if (OwnsButton(x, button, kButtonChangingMode)) {
            const int c = button->GetCommand();
            const int m = x->GetChangingMode();
            if (c != m) {
                int mode = m;
                bool templateApplied = false, apply = true;
                // Commands are split by range from the top: 22400 and above go to the key editor,
                // 105 to 22399 pick a template (107 is template 2), 100 to 104 name a mode (103 is
                // mode 3), and anything lower steps to the next mode.
                if (c >= kCommandKeyEditor) {
                    if (keyEditor) {
                        services.ShowKeyEditor(this, x);
                        services.ExecuteKeyEditorCommand(this, x, c);
                    }
                    // The mode is read again because the key editor command may have changed it.
                    // Stopping keeps a second concerned parameter from being processed after the
                    // editor has acted.
                    mode = x->GetChangingMode();
                    stop = true;
                } else if (c >= kCommandTemplates) {
                    // A negative answer means no template was applied, so mode, curves and flags
                    // stay as they are. Otherwise the answer is the mode to set.
                    const int got = services.ApplyKeyPointTemplate(x, c - kCommandTemplates);
                    if (got < 0)
                        apply = false;
                    else {
                        mode = got;
                        templateApplied = true;
                    }
                } else if (c >= kCommandModes) {
                    mode = c - kCommandModes;
                } else {
                    mode = m + 1;
                }
                if (apply) {
                    // Stepping on from mode 4 gives 5, which wraps to 0.
                    if (mode >= 5)
                        mode = 0;
                    x->SetChangingMode(mode, true);
                    x->RecalcCurves();
                    x->SetChangedFlag(true);
                    // Runs after this parameter has its new mode and curves; parameters with the
                    // same value type then take the same mode.
                    SyncSameTypeParameters(x, mode);
                    if (keyEditor) {
                        // After a template the editor is brought up for this parameter; the key
                        // view is redrawn for a plain mode change as well.
                        if (templateApplied)
                            services.ShowKeyEditor(this, x);
                        services.RedrawKeyView();
                    }
                    handled = true;
                }
            }
        }
        // The key-editor button.
        if (OwnsButton(x, button, kButtonEllipsis)) {
            KeyEditorRequest request;
            request.keyDuration = GetKeyDuration();
            // Only other parameters of the same kind that pass CheckParameterType are offered as
            // partners in the editor window.
            for (const auto& other : m_Parameters)
                if (other.get() != x && CheckParameterType(other.get()) &&
                    other->GetKind() == x->GetKind())
                    request.pairedParameters.push_back(other.get());
            if (IObjectsContainer* container = GetContainer()) {
                request.inContainer = true;
                request.absoluteStart = GetAbsoluteStartTime();
                // The cursor is made relative to the object: container time 150 with an absolute
                // start of 100 gives 50. Without a container the request keeps its defaults.
                request.cursor = container->GetCurrentTime() - request.absoluteStart;
            }
            // The reference is held across the call, so the object still exists for the fallback
            // and for the rest of this loop.
            ObjectRef hold = ObjectRef::Assign(this);
            if (!services.OpenKeyEditorWindow(this, x, request))
                services.ShowKeyEditor(this, x);
            handled = true;
        }
        // Copy to the group.
        if (groupByte) {
            CBaseParameter* source = x;
            CBaseObject* sourceObject = this;
            bool synched = false;
            // synchSource counts from 1, so 2 means group[1]. If it is out of range, the entry is
            // null or that member lacks the parameter, this object remains the source.
            const int n = change.synchSource;
            if (change.ButtonId() == kObjectGridSynchButton && n >= 1 && n <= int(group.size()) &&
                group[n - 1])
                if (CBaseParameter* found = group[n - 1]->FindParameter(x->GetKeyName())) {
                    source = found;
                    sourceObject = group[n - 1];
                    synched = true;
                }
            // Parameters are matched between objects by key name. A target without such a
            // parameter, or whose parameter is the source itself, is skipped and gets no change
            // notification.
            const auto copyInto = [&](CBaseObject* target) {
                CBaseParameter* into = target->FindParameter(x->GetKeyName());
                if (!into || into == source)
                    return;
                source->CopyFrom(into, 2);
                into->SetChangedFlag(true);
                PropertyChange none;
                target->OnPropertyChanged(none);
            };
            // When a group member is the source, this object becomes one of the targets.
            if (sourceObject != this)
                copyInto(this);
            // The loop runs over a copy of the list because OnPropertyChanged on a target may
            // alter the group that the reference points to. Each member is also held while it is
            // being changed.
            const std::vector<CBaseObject*> members = group;
            for (CBaseObject* m : members)
                if (m && m != sourceObject) {
                    ObjectRef hold = ObjectRef::Assign(m);
                    copyInto(m);
                }
            if (groupByte || change.ApplyToGroup()) {
                x->SetGridItemOption(0);
                // The row is shown again when its value came from another member, or for check
                // kinds; the time is the local cursor time read at the start.
                if (synched || IsCheckKind(x->GetKind())) {
                    GridRefreshContext rc;
                    rc.project = dynamic_cast<const qc::ITimeCodeProject*>(GetProject());
                    rc.time = time;
                    rc.duration = GetDuration();
                    x->RefreshItemAtTime(rc);
                }
            }
            // A synchronised copy counts as handled, since the synch button itself wrote no value
            // and left handled false.
            handled = handled || synched;
        }
        if (handled) {
            if (!(x->GetFlags() & kFlagKeepPreset))
                presetTest = true;
            if (x->GetFlags() & kFlagRefillGrid)
                result = 1;
            if (x->GetFlags() & kFlagDropGroupCaches)
                InvalidateWithEditGroup();
        }
        if (stop)
            break;
    }
    // The key-framed handlers ask for a refill through the change object, not through their result
    // bytes, so it is collected here.
    if (change.refillGrid)
        result = 1;
    // Done once after both parameters, and only for an object without an edit group; the preset
    // value from before the edit is passed on.
    if (presetTest && group.empty())
        result |= SetObjectPreset(previousPreset) ? 1 : 0;
    return result;
}

// ---- the key-framed kinds ----

namespace {

// Shared by the integer and double kinds: read the row's pair, compare it with the stored pair and
// write only on a difference. An unreadable row reports no change, and result[2] stays 0, so these
// kinds request no group copy.
template <class Value, class ReadPair, class GetPair, class SetPair>
void ApplyStartEnd(CBaseObject* object, CBaseParameter* x, std::uint8_t result[3], ReadPair read,
                   GetPair get, SetPair set) {
    (void)object;
    const auto values = read(x);
    if (!values)
        return;
    // Zeroed because a getter may leave them alone, as the double one does when its cast fails.
    Value first{}, last{};
    get(x, &first, &last);
    if (values->first == first && values->second == last)
        return;
    set(x, values->first, values->second);
    // Curves are rebuilt only for modes above 2, and after the new end values are in place.
    if (x->GetChangingMode() > 2)
        x->RecalcCurves();
    x->SetChangedFlag(true);
    result[1] = 1;
}

// The start and end values a key-framed row shows: one value while the parameter is constant-only.
std::optional<std::pair<int, int>> ReadIntStartEnd(const CBaseParameter* x) {
    // For a constant-only parameter a row reading 5 and 9 becomes 5 and 5, so a differing second
    // value cannot make the two ends diverge.
    auto v = ReadVarItemTextValues(x);
    if (v && (x->GetFlags() & kParamFlagConstantOnly))
        v->second = v->first;
    return v;
}
std::optional<std::pair<double, double>> ReadDoubleStartEnd(const CBaseParameter* x) {
    auto v = ReadVarDItemValues(x);
    if (v && (x->GetFlags() & kParamFlagConstantOnly))
        v->second = v->first;
    return v;
}

} // namespace

void CBaseObject::ApplyGridEditComplexLong(CBaseParameter* x, PropertyChange&,
                                           std::uint8_t result[3]) {
    ApplyStartEnd<int>(this, x, result, ReadIntStartEnd, GetStartEndIntValues,
                       SetStartEndValuesRaw);
}

void CBaseObject::ApplyGridEditComplexDouble(CBaseParameter* x, PropertyChange&,
                                             std::uint8_t result[3]) {
    ApplyStartEnd<double>(
        this, x, result, ReadDoubleStartEnd,
        [](const CBaseParameter* p, double* a, double* b) {
            if (auto* d = dynamic_cast<const CParameterComplexDouble*>(p))
                d->GetStartEndValues(a, b);
        },
        [](CBaseParameter* p, double a, double b) {
            if (auto* d = dynamic_cast<CParameterComplexDouble*>(p))
                d->SetStartEndKeyValues(a, b);
        });
}

namespace {

// Common to key-framed checks and colours; the button decides whether a key is acted on, a group
// copy is requested or the row's value is written at the cursor.
void ApplyKeyedCheckOrColor(CBaseObject* object, CBaseParameter* x, PropertyChange& change,
                            std::uint8_t result[3], bool color) {
    IObjectGridServices& services = GetObjectGridServices();
    switch (change.ButtonId()) {
    case kObjectGridKeyButton: {
        int time = 0;
        (void)object->GetLocalCursorTime(&time);
        // Asked before the key action, which may itself create the entry. If there was none
        // before, the object and its linked ones are invalidated afterwards.
        const bool entry = services.HasTimelineEntry(object, x);
        const int acted = services.ApplyKeyPointAtCursor(object, x, time, object->GetKeyDuration());
        GridRefreshContext rc;
        rc.refresh = 1;
        object->FillParameterItems(rc);
        if (!entry)
            object->InvalidateWithLinked();
        // Zero means no key was acted on: the grid is refilled, but the parameter is not reported
        // as changed.
        if (acted == 0) {
            change.refillGrid = 1;
            return;
        }
        x->SetChangedFlag(true);
        result[1] = 1;
        return;
    }
    case kObjectGridOtherButton:
        return;
    // No value is written; the copy request is answered by the group step in ApplyParameterChange.
    case kObjectGridSynchButton:
        result[2] = 1;
        change.refillGrid = 1;
        return;
    default:
        break;
    }
    // The setters return false when the value at the cursor already equals the row's, and then
    // neither a change nor a group copy is reported.
    bool changed = false;
    if (color) {
        if (const auto c = ReadColorItemValue(x))
            changed = object->SetKeyedColorAtCursor(x, *c);
    } else if (const auto b = ReadBoolItemState(x)) {
        changed = object->SetKeyedBoolAtCursor(x, *b);
    }
    if (changed) {
        x->SetChangedFlag(true);
        result[1] = 1;
        result[2] = 1;
    }
}

} // namespace

void CBaseObject::ApplyGridEditComplexColor(CBaseParameter* x, PropertyChange& change,
                                            std::uint8_t result[3]) {
    ApplyKeyedCheckOrColor(this, x, change, result, true);
}

void CBaseObject::ApplyGridEditComplexBool(CBaseParameter* x, PropertyChange& change,
                                           std::uint8_t result[3]) {
    ApplyKeyedCheckOrColor(this, x, change, result, false);
}
