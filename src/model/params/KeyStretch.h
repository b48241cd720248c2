#pragma once
// Key points on a new duration: when an object's duration changes from oldDuration to newDuration
// frames, the inner keys of its key-framed parameters keep their relative position (stretch mode
// 1), their time from the start (0) or their time before the end (any other mode); keys that leave
// the duration are deleted, handle extents keep their length in frames, and the curves are rebuilt.

class CParameterComplexBool;
class CParameterComplexColor;
class CParameterComplexDouble;
class CParameterComplexLong;

void StretchComplexLongKeys(CParameterComplexLong& parameter, int oldDuration, int newDuration);
void StretchComplexDoubleKeys(CParameterComplexDouble& parameter, int oldDuration, int newDuration);
void StretchComplexColorKeys(CParameterComplexColor& parameter, int oldDuration, int newDuration);
void StretchComplexBoolKeys(CParameterComplexBool& parameter, int oldDuration, int newDuration);
