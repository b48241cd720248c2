#pragma once
// The range hint of a key-framed number in its property-grid description: the default value and
// the allowed range ("Default: 5, Range: [0; 100]"), after the parameter's own description.

#include <string>

class CBaseParameter;

// Kind 6 (integer range scaled by the divider) and kind 7 (double range). Without a range, or with
// minimum = maximum, the output becomes the description when there is one and is otherwise left as
// it was. Returns the output.
const std::string& FormatIntRangeHint(const CBaseParameter& parameter, std::string* out);
const std::string& FormatDoubleRangeHint(const CBaseParameter& parameter, std::string* out);
