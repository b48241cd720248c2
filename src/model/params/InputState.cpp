/*
 * Keeps an unowned, atomic pointer to the installed key state; each Ctrl query loads it once, so
 * null check and call use the same object.
 */
#include "model/params/InputState.h"

#include <atomic>

namespace {

std::atomic<IInputState*> g_inputState{nullptr};

} // namespace

void SetInputState(IInputState* state) {
    g_inputState = state;
}

IInputState* GetInputState() {
    return g_inputState.load();
}

bool IsCtrlKeyDown() {
    IInputState* state = GetInputState();
    return state && state->IsCtrlDown();
}
