/*
 * Carries out key-point edits for a key-editor page: it turns key values into text and back, sets
 * times and values, inserts keys, picks colours and works out the state of the key commands. The
 * edits wrap a parameter, usually the page's active one, in a CKeyView, whose Kind chooses how
 * values are handled, and leave early when the parameter or index does not fit. Under changing
 * mode 0, typed, spun and picked values go to the first and the last key together. Recalc follows
 * the changes to the keys.
 */
#include "ui/keyeditor/KeyEditorOps.h"

#include <algorithm>
#include <cmath>

#include "model/objectbase/BaseObject.h"
#include "model/params/GridItem.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/KeyView.h"
#include "platform/window/core/CommonDialogs.h"
#include "ui/commands/CommandIds.h"
#include "ui/splineeditor/SplineEditor.h"

namespace qc::ui {
namespace {

int FrameOf(double position, int length) {
    // Positions are fractions of the object's length: 0.25 of 120 frames is frame 30. Halves round
    // away from zero, so 0.5 of 25 frames gives 13.
    return int(std::lround(position * length));
}

void RedrawEditor(IKeyEditorPage& page) {
    if (ISplineEditor* editor = page.GetSplineEditor()) {
        editor->Redraw();
        editor->NotifyObjectChanged();
    }
}

} // namespace

std::string FormatKeyValue(CBaseParameter* parameter, double value) {
    CKeyView k(parameter);
    // Kind 6 holds whole numbers shown through a divider, 7 doubles and 15 colours; the rest is
    // treated as on or off, with 0.5 as the threshold.
    switch (k.Kind()) {
    case 6:
        return FormatValueWithUnit(int(std::lround(value)), k.Divider(), parameter->GetUnit());
    case 7:
        return FormatDoubleWithUnit(value, parameter->GetUnit());
    case 15:
        return FormatColorWithUnit(ClampColorValue(value), parameter->GetUnit());
    default:
        return FormatBoolWithUnit(value >= 0.5, parameter->GetUnit());
    }
}

// Uses the same kinds as FormatKeyValue. Numbers pass through the view's MakeValid and colours
// through ClampColorValue, so typed input does not reach a key raw.
double ParseKeyValue(CBaseParameter* parameter, const std::string& text) {
    CKeyView k(parameter);
    switch (k.Kind()) {
    case 6:
        return k.MakeValid(ParseScaledLong(parameter, text));
    case 7:
        return k.MakeValid(ParseDoubleText(text) * k.Divider());
    case 15:
        return double(ClampColorValue(ParseColorText(text)));
    default:
        return ParseBoolText(text) ? 1.0 : 0.0;
    }
}

void ApplyKeyTime(const std::string& text, const TimeCodeFormat& format, double frameRate,
                  int index, IKeyEditorPage& page, bool* changed) {
    CBaseParameter* p = page.GetActiveParameter();
    CKeyView k(p);
    const int n = k.Count();
    const int N = page.GetObjectLength();
    // The first and the last key keep their times: of four keys only 1 and 2 can move. This also
    // guarantees both neighbours read below, and a length that can be divided by.
    if (!k.Valid() || index <= 0 || index >= n - 1 || N <= 0)
        return;
    const double t = ParseTimeString(format, text, true);
    // T counts thousandths of a frame, and the next line rounds a started frame up: a time of 1010
    // at rate 25 gives 25250, so frame 26. The small addend keeps a product just under a whole
    // number from losing one.
    const std::int64_t T = std::int64_t(std::trunc(t * frameRate + 1e-8));
    std::int64_t f = T / 1000 + (T % 1000 != 0 ? 1 : 0);
    // The key may reach its neighbours' frames but not pass them, which keeps the keys in order.
    // Between 0.25 and 0.75 of 120 frames, a typed frame 100 becomes 90.
    f = std::clamp<std::int64_t>(f, FrameOf(k.Position(index - 1), N),
                                 FrameOf(k.Position(index + 1), N));
    const double position = double(f) / N;
    // Leaving here avoids an undo step for an edit that changes nothing.
    if (position == k.Position(index))
        return;
    // The undo step has to come before the change to hold the old position. The edit field then
    // shows the clamped frame, not the text as typed.
    page.TakeUndoStep(false);
    page.SetEditText(kKeyTimeEdit, FormatTimeCode(format, int(f), true));
    k.SetPosition(index, position);
    k.Recalc();
    if (changed)
        *changed = true;
    CopyLinkedKeyPositions(p, page.GetListedParameters());
}

void ApplyKeyValue(const std::string& text, IKeyEditorPage& page, int index, bool* changed) {
    CBaseParameter* p = page.GetActiveParameter();
    CKeyView k(p);
    const int n = k.Count();
    if (!k.Valid() || n == 0)
        return;
    const double v = ParseKeyValue(p, text);
    // With a changing mode other than 0 just the key at index is written; in mode 0 the index is
    // ignored.
    if (p->GetChangingMode() != 0) {
        if (index < 0 || index >= n || k.StoredValue(index) == v)
            return;
        page.TakeUndoStep(false);
        page.SetEditText(kKeyValueEdit, FormatKeyValue(p, v));
        k.SetStoredValue(index, v);
    } else {
        // Both ends must already match before the edit counts as no change.
        if (k.StoredValue(0) == v && k.StoredValue(n - 1) == v)
            return;
        page.TakeUndoStep(false);
        k.SetStoredValue(0, v);
        k.SetStoredValue(n - 1, v);
        page.SetEditText(kKeyValueEdit, FormatKeyValue(p, v));
    }
    k.Recalc();
    if (changed)
        *changed = true;
}

void SpinDoubleKeyValue(const std::string& text, int count, IKeyEditorPage& page, int index,
                        bool* changed) {
    CBaseParameter* p = page.GetActiveParameter();
    CKeyView k(p);
    if (k.Kind() != 7)
        return;
    const double parsed = ParseDoubleText(text);
    // The spin starts from the text in the field, not from the stored key: text 1.5, count 3 and
    // step ratio 0.5 give 3.0 before clamping.
    const double v = k.Double()->ClampValue(count * p->GetStepRatio() + parsed, false);
    if (v != parsed) {
        page.SetEditText(kKeyValueEdit, FormatDoubleWithUnit(v, p->GetUnit()));
        if (p->GetChangingMode() == 0)
            index = 0;
        // The field has its new text by now; an index outside the keys only skips the write to the
        // curve.
        if (index >= 0 && index < k.Count()) {
            k.SetValue(index, v);
            if (p->GetChangingMode() == 0 && k.Count() > 1)
                k.SetValue(k.Count() - 1, v);
            k.Recalc();
            RedrawEditor(page);
        }
    }
    if (changed)
        *changed = true;
}

void SpinColorKeyValue(const std::string& text, int count, IKeyEditorPage& page, int index,
                       bool* changed) {
    CBaseParameter* p = page.GetActiveParameter();
    CKeyView k(p);
    if (k.Kind() != 15)
        return;
    // The spin steps the lightness of the colour's level word.
    const std::uint32_t level = KeyColorLevel(ClampColorValue(ParseColorText(text)));
    // Lightness sits in bits 16 to 23 and stops at the ends: 250 plus 10 gives 255. The low 16
    // bits are kept, so level 0x802040 with count 5 becomes 0x852040.
    const int lightness = std::clamp(int((level >> 16) & 0xFF) + count, 0, 255);
    const std::uint32_t color =
        KeyLevelColor((level & 0xFFFFu) | (std::uint32_t(lightness) << 16)) & 0xFFFFFF;
    page.SetEditText(kKeyValueEdit, FormatColorWithUnit(color, p->GetUnit()));
    if (p->GetChangingMode() == 0)
        index = 0;
    if (index >= 0 && index < k.Count()) {
        k.SetStoredValue(index, color);
        if (p->GetChangingMode() == 0 && k.Count() > 1)
            k.SetStoredValue(k.Count() - 1, color);
        k.Recalc();
        RedrawEditor(page);
    }
    if (changed)
        *changed = true;
}

void InsertLinkedKey(CBaseParameter* linked, double* value, int frame, IKeyEditorPage& page,
                     int index) {
    CKeyView k(linked);
    const int N = page.GetObjectLength();
    if (!k.Valid() || N <= 0)
        return;
    CBaseObject* object = page.GetEditedObject();
    const int duration = object ? object->GetDuration() : N + 1;
    // Read from the curve before the insertion, so the new key takes the value that the parameter
    // already had at that frame.
    const double v = k.ValueAtFrame(frame, duration);
    if (value)
        *value = v;
    // The index comes from another parameter's keys, and this one may have fewer: index 3 with two
    // keys here becomes 2, the end of the list.
    k.Insert(std::min(index, k.Count()), double(frame) / N, v);
    k.Recalc();
}

void InsertKeyAtPosition(IKeyEditorPage& page, double value, int frame, int index) {
    CBaseParameter* p = page.GetActiveParameter();
    CKeyView k(p);
    const int N = page.GetObjectLength();
    if (!k.Valid() || N <= 0 || index < 0 || index > k.Count())
        return;
    CBaseObject* object = page.GetEditedObject();
    const int duration = object ? object->GetDuration() : N + 1;
    // Parameters with a named value type get their keys together: each listed one of the same type
    // receives a key at this frame. The clicked height is not used in this branch, as every key
    // takes its own curve's value.
    if (!p->GetValueTypeName().empty()) {
        for (CBaseParameter* other : page.GetListedParameters())
            if (other != p && other->HasSameValueType(p)) {
                double shared = 0;
                InsertLinkedKey(other, &shared, frame, page, index);
            }
        k.Insert(index, double(frame) / N, k.ValueAtFrame(frame, duration));
        k.Recalc();
        return;
    }
    const int at = k.Insert(index, double(frame) / N, k.ValueAtFrame(frame, duration));
    // The clicked height: a level for colour keys, a value for the rest.
    k.SetValue(at, value);
    k.Recalc();
}

void PickKeyColor(int index, IKeyEditorPage& page, bool* undoTaken, int changingMode) {
    CBaseParameter* p = page.GetActiveParameter();
    CKeyView k(p);
    const int n = k.Count();
    if (k.Kind() != 15 || n == 0)
        return;
    // In mode 0 the dialog opens with the first key's colour, whichever key was clicked.
    if (changingMode == 0)
        index = 0;
    if (index < 0 || index >= n)
        return;
    const std::uint32_t current = k.Color()->GetKeyPoint(index)->m_Value & 0xFFFFFF;
    wk::ColorDialog dialog(current, 0x700, page.GetPageWindow());
    dialog.SetCurrentColor(current);
    // A cancelled dialog leaves before an undo step is taken.
    if (dialog.DoModal() != wk::IDOK)
        return;
    const std::uint32_t chosen = dialog.GetColor() & 0xFFFFFF;
    // A caller that passes the same flag to several picks gets one undo step for all of them; with
    // a null flag each pick takes its own.
    if (!undoTaken || !*undoTaken) {
        page.TakeUndoStep(false);
        if (undoTaken)
            *undoTaken = true;
    }
    if (changingMode == 0) {
        k.SetStoredValue(0, chosen);
        k.SetStoredValue(n - 1, chosen);
    } else {
        k.SetStoredValue(index, chosen);
    }
    k.Recalc();
    // The parameter's item is refreshed for the object's local cursor time, since the new colour
    // can change the value there.
    if (CBaseObject* object = page.GetEditedObject()) {
        GridRefreshContext context;
        int time = 0;
        object->GetLocalCursorTime(&time);
        context.time = time;
        context.duration = object->GetDuration();
        p->RefreshItemAtTime(context);
    }
    RedrawEditor(page);
}

void GetKeyAttributeState(CBaseParameter* parameter, int index, int commandId, bool* enabled,
                          bool* checked) {
    const UINT command = UINT(commandId);
    CKeyView k(parameter);
    const CParameterSplinePoints* key = k.Spline(index);
    // Commands start as enabled and unchecked, and the tests below can only switch them off.
    // Without a key at the index the command ends up disabled and unchecked.
    bool on = true, check = false;
    const int mode = parameter ? parameter->GetChangingMode() : 0;
    if (!key) {
        on = false;
    } else {
        // The range tests rely on the order of the command ids. The first group needs changing
        // mode 3 or above, the second exactly 3.
        if (command >= ID_KEYS_POINT_PROPERTIES && command <= ID_KEYS_CHANGE_BY_LINEAR && mode < 3)
            on = false;
        if (command >= ID_KEYS_NEXT_PATH_POINTS && command <= ID_KEYS_USE_2_PREV_POINTS &&
            mode != 3)
            on = false;
        const bool flag = key->GetSmooth();
        // Only these three commands stay available on a key whose smooth flag is off.
        if (command != ID_KEYS_POINT_PROPERTIES && command != ID_KEYS_TRAJECTORY_LAST_POINT &&
            command != ID_KEYS_CONTINUE_TRAJECTORY && !flag)
            on = false;
        switch (command) {
        case ID_KEYS_TRAJECTORY_LAST_POINT:
            check = flag;
            break;
        case ID_KEYS_CONTINUE_TRAJECTORY:
            check = !flag;
            break;
        case ID_KEYS_CHANGE_BY_CURVE:
            check = key->GetCurveType() == 3;
            break;
        case ID_KEYS_CHANGE_BY_LINEAR:
            check = key->GetCurveType() == 0;
            break;
        case ID_KEYS_USE_0_NEXT_POINTS:
        case ID_KEYS_USE_1_NEXT_POINT:
        case ID_KEYS_USE_2_NEXT_POINTS:
            // The three ids are consecutive, so the distance from the first is the number of
            // points: the third is checked when the high count is 2. The low count works the same
            // way below.
            check = key->GetHighCount() == int(command - ID_KEYS_USE_0_NEXT_POINTS);
            break;
        case ID_KEYS_USE_0_PREV_POINTS:
        case ID_KEYS_USE_1_PREV_POINT:
        case ID_KEYS_USE_2_PREV_POINTS:
            check = key->GetLowCount() == int(command - ID_KEYS_USE_0_PREV_POINTS);
            break;
        default:
            break;
        }
    }
    if (enabled)
        *enabled = on;
    if (checked)
        *checked = check;
}

void UpdateBezierControlState(CBaseParameter* parameter, int internalIndex, bool* enabled) {
    CKeyView k(parameter);
    // This can only switch a control off: a false on entry stays false, and a parameter that is
    // not numeric or has no keys leaves the flag as it was.
    if (!enabled || !*enabled || !k.Numeric() || k.Count() == 0)
        return;
    int i = std::clamp(internalIndex, 0, k.Count() - 1);
    // Walks back to the nearest key with the smooth flag, and its curve type decides. From index 3
    // with only key 1 smooth, that is key 1. If none is found, key 0 decides whatever its flag.
    for (; i >= 1; --i)
        if (k.Spline(i)->GetSmooth()) {
            *enabled = k.Spline(i)->GetCurveType() == 3;
            return;
        }
    *enabled = k.Spline(0)->GetCurveType() == 3;
}

bool CanMirrorBezierHandle(CBaseParameter* parameter, int clickedPoint) {
    // Starts as true because UpdateBezierControlState only clears the flag.
    bool enabled = true;
    UpdateBezierControlState(parameter, clickedPoint, &enabled);
    return enabled;
}

} // namespace qc::ui
