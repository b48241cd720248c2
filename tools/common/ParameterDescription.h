#pragma once
// One line of everything a parameter was built with and holds: kind, key, parent and owner, texts,
// unit, value text, divider and step, flags, level, check and state, changing and stretch modes,
// key count, curve colour, range and choices. The effect tools print it; tests compare it.

#include <string>

class CBaseParameter;

namespace qctools {

std::string DescribeParameter(const CBaseParameter& p);

} // namespace qctools
