#pragma once
// The ribbon's colour context of the selected object and the application of the ribbon's pen,
// brush and text colours and style presets to objects.
//
// Colour contexts: 0 none, 1 line, 2 rectangle, 3 ellipse, 4 text, 5 tooltip, 7 image or
// quick-style objects, 8 video, 9 audio.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "ui/scene/SceneServices.h"

namespace qc::ui {

constexpr std::uint64_t kKindVideo = 0x20000;
constexpr std::uint64_t kKindQuickStyle = 256;

// The colour context of an object (0 for none).
int ColorContextOf(const CBaseObject* object);

// Flags of what changed in the style tables.
enum RibbonStyleFlags : int {
    StylePen = 1,
    StyleBrush = 2,
    StyleText = 4,
    StylePreset = 8,
};

// Objects whose style values the scene window sets by name (text objects' characters, tooltips):
// text objects take "TextColor", "BrushColor" and "PenColor" for the selected characters (all of
// them when not edited in place); tooltips take their shape values and "StylePreset".
class INamedStyleValues {
public:
    virtual ~INamedStyleValues() = default;
    virtual void SetStyleValue(const std::string& name, std::uint32_t value) = 0;
};

// Applies the entry of the context to each target (flags -1: only invalidates them). `remember`
// runs after each change when there is exactly one target. Returns the number of targets treated.
int ApplyRibbonStyleTo(const std::vector<CBaseObject*>& targets, int flags, RibbonStyleEntry& entry,
                       const std::function<void(CBaseObject*)>& remember = {});

} // namespace qc::ui
