#pragma once
// Key edits of the key editor that need no window: setting, inserting and deleting keys of the
// four key-framed kinds (integer, double, colour, boolean), removing inner keys, pasting copied
// keys, the curve attributes of a key, and small time and entity lookups.
//
// Values are in stored units; a colour value is a colour (red in the low byte). Indices outside the
// key list change nothing.

#include <cstdint>

class CBaseObject;
class CBaseParameter;
class CDiagramEntity;
class CDiagramEntityContainer;

// exists: key i takes v made valid for the kind; else a new key with position frame / length and
// that value is inserted at i.
void SetOrInsertKey(CBaseParameter* parameter, bool exists, int index, double value, int frame,
                    int length);
// Inserts a key with position frame / length and the value made valid (also its drag origin).
void InsertKeyWithValue(CBaseParameter* parameter, double value, int frame, int length, int index);
void DeleteKeyAt(CBaseParameter* parameter, int index);
// Deletes every key but the first and the last.
void RemoveInnerKeys(CBaseParameter* parameter);
// Replaces the keys by the clipboard's (integer and double keys converted into each other) and
// takes its changing mode; every key is then kept inside the parameter's range as it was before.
void PasteKeys(CBaseParameter* parameter, const CBaseParameter* clipboard);

// Commands of the key attributes (integer and double keys): 7116/7117 the key ends / continues the
// trajectory, 7118/7119 curve / linear, 7121..7123 next points 0..2, 7125..7127 previous points
// 0..2. Other ids change nothing; the curve is recomputed in every case.
void SetKeyAttribute(CBaseParameter* parameter, int command, int index);

// A scene time as the object's local time and back (the object's absolute start); without an
// object the time itself. ToSceneTime releases the holder's reference and clears it.
std::int64_t ToObjectTime(const CBaseObject* object, std::int64_t sceneTime);
std::int64_t ToSceneTime(CBaseObject*& holder, std::int64_t localTime);
// The first index in [first, last) whose container item is the entity; last when none.
int FindEntityIndex(int first, int last, const CDiagramEntityContainer& container,
                    const CDiagramEntity* entity);
// The entity with a reference added when it is a telemetry control (class 43), else null.
CDiagramEntity* AsTelemetryControl(CDiagramEntity* entity);
