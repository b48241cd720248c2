#pragma once
// What the geometric effects share besides their draw (which is DrawAdjustment's): centre
// handles, drags at the cursor frame, the position menu and the bordered GL source.

#include <cstdint>

#include "effects/base/VisualEffect.h"
#include "model/entities/DiagramEntity.h"

namespace qc::opengl {
struct QueueItem;
struct openglFrameBuffer;
} // namespace qc::opengl

namespace qc::effects::geometry {

// The effect-local frame of the editor's cursor (0 outside the effect).
int CursorFrame(const CBaseObject& effect);

// The hit test of an effect with canvas handles: 10 on a handle, else 0.
int GetEffectHitCode(CBaseVisualEffect& effect, POINT point, const RECT& rect);

// A centre in percent of a rectangle at the frame.
CPointD RelativeCentre(const CBaseObject& effect, const CBaseParameter* x, const CBaseParameter* y,
                       const CRectD& rect, int frame);

// Hit code 1 when the point lies in the selection-marker square around the centre, else -1.
int CentreHitCode(const CBaseObject& effect, CPointD point, CPointD centre);

// One move of a centre drag: key points at the cursor's frame when the key editor asks for them
// (holding the start values), then the pair set to the point (x, y) in percent of the effect's
// rectangle, or as it is when absolute; the key editors told and the effect's cache dropped.
void DragCentre(CAdjustmentsEffect& effect, CBaseParameter* px, CBaseParameter* py, double startX,
                double startY, bool relative, double x, double y);

// Writes a value into a key-framed double at the cursor frame the way a canvas drag does (every
// key's drag origin the rounded value, a key point where the key editor asks for one, the grid
// item and the key editors refreshed, same-type parameters synchronised).
void SetDoubleAtCursor(CAdjustmentsEffect& effect, CBaseParameter* parameter, double value);

// The position menu of a centre's in-place button: 1003 "Left"/"Center"/"Right", 1004
// "Top"/"Center"/"Bottom"; the chosen item (1 to 3) or 0.
constexpr int kHorizontalPositionButton = 1003;
constexpr int kVerticalPositionButton = 1004;
int ChoosePosition(int buttonId);

// Shows "Messages.SuperResizeWarning" in a popup for 3000 ms (modes that exist only on the GL
// device).
void ShowSuperResizeWarning();

// The pre-draw step of a bordered job (operation 12, on the GL thread): draws the job's program
// with "iDrawMode" 1 into the (W + 2) x (H + 2) frame buffer (the picture inside a transparent
// frame one pixel wide, W x H the job's source size), makes that the target image's texture and
// sets "iDrawMode" 2 for the job's second draw, which reads the framed copy. The source is sampled
// nearest for the first draw, the copy linearly when the job asks for linear filtering.
std::int32_t PrepareExtendedSource(qc::opengl::QueueItem* job,
                                   qc::opengl::openglFrameBuffer* framebuffer);

} // namespace qc::effects::geometry
