#pragma once
// The program's source of SVG glyphs: faces resolved and drawn by the scene text layer, as the
// text objects resolve theirs (fontconfig's current configuration, so fonts installed for the
// process are found).

#include <memory>

#include "formats/svg/SvgGlyphSource.h"

namespace qc::svg {

std::shared_ptr<ISvgGlyphSource> CreateTextLayerGlyphSource();

} // namespace qc::svg
