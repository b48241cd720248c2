#pragma once
// qcutil lut-bake DATA.json OUT.cube: maps an identity grid through a colour web described in
// JSON and writes the result as a ".cube" file. The document:
//   {"size": 17, "currentStage": 0, "coefficients": [6 numbers],
//    "stages": [{"rays", "circles", "ranges": [6], "fades": [6], "hueFadeWidth",
//                "hueFadeBalance", "extraRays": [...], "extraCircles": [...],
//                "pinnedPoints": [ids], "changedPoints": [ids], "changedHue": [...],
//                "changedSaturation": [...], "changedLightness": [...]}]}
// Every member may be left out (the defaults of a new web). Point ids are ray × 65536 + index, -1
// the centre. Grid node i of N is i / (N − 1) as a single-precision value.

#include <iosfwd>
#include <string>
#include <vector>

#include "model/colorweb/ColorWeb.h"

namespace qcutil {

int RunLutBakeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The data set and grid size of a document; false with a message on a bad document.
[[nodiscard]] bool ColorWebFromJson(const std::string& json, qc::colorweb::CColorWebData& data,
                                    int& size, std::string& error);

} // namespace qcutil
