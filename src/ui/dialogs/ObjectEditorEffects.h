#pragma once
// The object editor's effect commands in object mode: which command makes which effect class and
// where the new effect is placed in time (each class declares both beside it and its
// registration records them), which command ranges the dialog handles and which it shows
// disabled.

#include <optional>

#include "model/objectbase/BaseObject.h"

namespace qc::ui {

using EffectPlacement = ::EffectPlacement;

struct EffectCommand {
    unsigned command;
    int classId;
    EffectPlacement placement;
};

// The registered class a command adds with the editor's placement, or none.
std::optional<EffectCommand> FindEffectCommand(unsigned command);
// The command ranges the dialog handles (and always enables).
bool IsHandledEffectCommand(unsigned command);
// The ranges shown disabled (transitions and the like).
bool IsDisabledEffectCommand(unsigned command);

// Start, duration and creation links of a new effect on an object of d frames at r frames per
// second: the whole object, or a fade of 1 s (1.5 s for audio effects) at its start or end.
struct EffectTiming {
    int linkStart = 0, linkEnd = 1;
    int start = 0, duration = 0;
};
EffectTiming PlaceNewEffect(EffectPlacement placement, bool audio, int objectFrames,
                            double frameRate);

} // namespace qc::ui
