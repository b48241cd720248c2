#pragma once
// The composition menu of a layer row or a block: what its mode, mask and channel commands
// change in the target's blending values and what its items show.

struct BlendingSettings;

namespace qc::timeline {

// Applies a command (26101..26134, 26150..26159) to the values; false for any other id.
bool ApplyCompositionCommand(unsigned id, BlendingSettings& blending);

struct CompositionItemState {
    bool enabled = false;
    bool checked = false;
};

// The state of a mode, mask or channel item (26101..26134, 26150..26159) for the values.
CompositionItemState GetCompositionItemState(unsigned id, const BlendingSettings& blending);

} // namespace qc::timeline
