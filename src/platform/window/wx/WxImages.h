#pragma once
// Pictures of the window layer in the toolkit: SVG drawing for the image manager and cursors made
// from planes. Internal to the wx backend.

#include "platform/window/core/Messages.h"

class wxCursor;

namespace wk::wxb {

// Installs the SVG rasteriser of the image manager (wxBitmapBundle::FromSVG).
void InstallSvgRasterizer();
// The toolkit cursor of a made cursor; false when c is not one.
bool MakeToolkitCursor(HCURSOR c, wxCursor& out);

} // namespace wk::wxb
