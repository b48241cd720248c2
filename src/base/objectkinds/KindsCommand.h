#pragma once
// "qcutil kinds --csv": the object-kind table as CSV, one row per kind in table order:
// class id, category flags, command id, name string id, name, icon, second colour (0/1), default
// colours 1 and 2 (0x00BBGGRR in hexadecimal). No header line.

#include <iosfwd>
#include <string>
#include <vector>

namespace qc::base {

int RunKindsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qc::base
