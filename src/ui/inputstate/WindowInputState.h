#pragma once
// The model's view of the keyboard, answered by the window layer's key state. The application
// installs one at start-up (SetInputState) and removes it at shut-down.

#include "model/params/InputState.h"

namespace qc::ui {

class CWindowInputState : public IInputState {
public:
    bool IsCtrlDown() const override;
};

} // namespace qc::ui
