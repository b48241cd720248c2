#pragma once
// The keyboard state of the user-interface thread as the model reads it. The window side installs
// an implementation over its key state; without one no key counts as held down.

class IInputState {
public:
    virtual ~IInputState() = default;
    // Whether a Ctrl key is held down at this moment.
    virtual bool IsCtrlDown() const = 0;
};

void SetInputState(IInputState* state);
IInputState* GetInputState();
// False without an installed state.
bool IsCtrlKeyDown();
