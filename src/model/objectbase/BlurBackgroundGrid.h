#pragma once
// The blurred-background fill in the property grid and its values for one frame: image and video
// objects keep a BlurBackgroundBlock of their own and show it through these rows; the
// blur-background effect (class 1313) gives the same values from its key-framed parameters.

#include <cstdint>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/BlurBackground.h"
#include "model/params/GridItem.h"

inline constexpr int kClassBlurBackgroundEffect = 1313;
inline constexpr int kBackgroundBlurredFill = 5;

// The rows of the fill the object keeps until the next fill of its grid.
struct BlurBackgroundItems {
    GridItemRef group; // the enclosing group row of the owner (hidden with everything)
    GridItemRef mode, length, angle, levels;
    GridItemRef focus, zoomShift, zoomOffset;
    GridItemRef offsetGroup, shift, offset;
};

// The values of one frame from a blur-background effect: the effect's first child of class 1313
// shown at the cursor when none is given. Returns the effect used (null: none, params untouched
// but for nothing). params.pictureHasTransparency is the caller's alpha-from-opacity flag.
CBaseObject* GetBlurBackgroundSettings(CBaseObject* object, CBaseObject* effect,
                                       qc::pixel::BlurBackgroundParams& params);

// The mode row and the blur rows ("Blur background mode", "BlurLength", "BlurAngle", "Blur
// levels"), each marked when a member of the object's edit group holds another value.
void AddBlurredBackgroundItems(CBaseObject* object, IGridItem* parent, BlurBackgroundItems& items,
                               const BlurBackgroundBlock& settings, bool mark);
// The "Focus" group (zoom motion only) and the "Offset" group; then the rows are shown or hidden
// for the mode (all hidden unless the object's background is the blurred fill).
void AddBlurFocusOffsetItems(CBaseObject* object, IGridItem* parent, BlurBackgroundItems& items,
                             const BlurBackgroundBlock& settings, bool mark, bool blurredFill);
void ShowBlurredBackgroundItems(BlurBackgroundItems& items, const BlurBackgroundBlock& settings,
                                bool hideAll);

// The settings fields the marks compare.
enum class BlurField { Mode, Levels, Shift, Offset, Length, Angle, ZoomShift, ZoomOffset };
// The row is marked when mark is set and a member of the object's edit group holds another value
// of the field (an unordered double counts as differing); members without a block are skipped.
void MarkDifferingBlurValue(bool mark, CBaseObject* object, IGridItem* item, BlurField field);

// (has a blur-background effect child, one of them uses its parent's properties): children of
// class 1313, only those shown at the cursor when shownOnly.
std::pair<bool, bool> GetBlurBackgroundState(CBaseObject* object, bool shownOnly);
