#pragma once
// The key editor's edits of the active parameter's keys by kind (integer, double, colour,
// boolean): the key-time and key-value edits of the keys bar, their spin steps, a key inserted by
// double click, the colour dialog of colour keys, and the state of the key attribute commands.
// They work over the narrow page interface below, which the key editor page implements.

#include <cstdint>
#include <string>
#include <vector>

#include "base/timecode/TimeCode.h"
#include "model/objectbase/MarkerObject.h"
#include "platform/win/WinTypes.h"
#include "ui/timelinecore/MyTrackMarker.h"

class CBaseObject;
class CBaseParameter;

namespace wk {
class Wnd;
}

namespace qc::ui {

class ISplineEditor;

// Edits of the keys bar.
constexpr int kKeyValueEdit = 7230;
constexpr int kKeyTimeEdit = 7234;

class IKeyEditorPage {
public:
    virtual ~IKeyEditorPage() = default;
    virtual CBaseParameter* GetActiveParameter() = 0;
    virtual CBaseObject* GetEditedObject() = 0;
    // The object's length in frames (the spline editor's steps).
    virtual int GetObjectLength() = 0;
    // The parameters the spline editor lists.
    virtual std::vector<CBaseParameter*> GetListedParameters() = 0;
    virtual ISplineEditor* GetSplineEditor() = 0;
    // One undo step of the object's container (a snapshot without caption, modified set) unless
    // alreadyTaken; returns whether it took one.
    virtual bool TakeUndoStep(bool alreadyTaken) = 0;
    virtual void SetEditText(int control, const std::string& text) = 0;
    virtual wk::Wnd* GetPageWindow() = 0;
};

// The text of a value in stored units as the value edit shows it (a colour as "#RRGGBB").
std::string FormatKeyValue(CBaseParameter* parameter, double value);
// A typed value as the kind reads it, made valid (a colour as a colour).
double ParseKeyValue(CBaseParameter* parameter, const std::string& text);

// A typed time for the inner key at index: rounded up to a frame and kept between the neighbours'
// frames; linked parameters take the active parameter's key positions.
void ApplyKeyTime(const std::string& text, const TimeCodeFormat& format, double frameRate,
                  int index, IKeyEditorPage& page, bool* changed);
// A typed value for the key at index (constant mode: the first and the last key).
void ApplyKeyValue(const std::string& text, IKeyEditorPage& page, int index, bool* changed);
// Spin steps of the value edit for double and colour parameters.
void SpinDoubleKeyValue(const std::string& text, int count, IKeyEditorPage& page, int index,
                        bool* changed);
void SpinColorKeyValue(const std::string& text, int count, IKeyEditorPage& page, int index,
                       bool* changed);
// A key where the user double-clicked empty curve space (value in stored units; colour: a level).
void InsertKeyAtPosition(IKeyEditorPage& page, double value, int frame, int index);
void InsertLinkedKey(CBaseParameter* linked, double* value, int frame, IKeyEditorPage& page,
                     int index);
// The colour dialog of a colour key; nothing is recorded when it is cancelled.
void PickKeyColor(int index, IKeyEditorPage& page, bool* undoTaken, int changingMode);

// Check mark and enabled state of the key attribute commands 7115..7127 for the key at index.
void GetKeyAttributeState(CBaseParameter* parameter, int index, int command, bool* enabled,
                          bool* checked);
// Narrows the state of the Bezier control commands 7248/7249 for the drawn point index.
void UpdateBezierControlState(CBaseParameter* parameter, int internalIndex, bool* enabled);
// Whether a clicked point's handles can be mirrored: the nearest point at or before it that ends
// a trajectory (else the first point) has change kind 3. Keys without path properties (colours)
// answer true.
bool CanMirrorBezierHandle(CBaseParameter* parameter, int clickedPoint);

// The first row in [first, last) that is a timeline marker showing the marker; last when none.
template <class It> It FindMarkerRow(It first, It last, const MarkerRef& marker) {
    for (; first != last; ++first)
        if (auto* row = dynamic_cast<const CMyTrackMarker*>(*first);
            row && row->LockMarkerRecord() == marker)
            return first;
    return last;
}

} // namespace qc::ui
