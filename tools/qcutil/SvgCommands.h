#pragma once
// qcutil svg-render IN.svg WxH OUT.png: the program's SVG reader and rasteriser on a file. Either
// side may be -1 (the picture's aspect decides it, as fitting does); -1x-1 is the natural size.

#include <iosfwd>
#include <string>
#include <vector>

namespace qc::svg {

int RunSvgRenderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qc::svg
