#pragma once
// Key values set by on-canvas drags: the key at a time becomes its drag origin + delta (kept in the
// parameter's range), or a key is inserted there; a constant parameter moves its end keys.

class CBaseParameter;

// time t of an owner lasting duration frames; value and origin for an inserted key. Parameters of
// other kinds than the key-framed double (integer) are left alone.
void SetKeyAtTimeFromDragDouble(int time, int duration, CBaseParameter* parameter, double value,
                                double delta, double origin);
void SetKeyAtTimeFromDragInt(int time, int duration, CBaseParameter* parameter, int value,
                             int delta, int origin);
