#pragma once
// qcutil gpx-read FILE.gpx: the track set of a GPX document as JSON, every value turned back into
// degrees, metres and milliseconds since 1970 UTC.

#include <iosfwd>
#include <string>
#include <vector>

namespace qcutil {

// qcutil gpmf-read FILE.gpmf [--series MODE]: the camera path of a raw GPMF stream as JSON, or the
// sensor series of MODE (0 speed ... 5 orientation).
int RunGpmfReadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunGpxReadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qcutil
