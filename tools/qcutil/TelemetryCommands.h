#pragma once
// qcutil gpx-read FILE.gpx: the track set of a GPX document as JSON, every value turned back into
// degrees, metres and milliseconds since 1970 UTC.

#include <iosfwd>
#include <string>
#include <vector>

namespace qcutil {

int RunGpxReadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qcutil
