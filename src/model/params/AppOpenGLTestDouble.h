#pragma once
// Stands for the settings layer's OpenGL device in tests: whether it runs, whether a start on
// demand succeeds, and how many starts were asked.

#include "model/params/EffectHelpers.h"

struct CFakeAppOpenGL : IAppOpenGLAccess {
    bool running = false, startSucceeds = false;
    int starts = 0;
    bool IsOpenGLRunning() const override { return running; }
    bool StartOpenGLOnRequest() override {
        ++starts;
        running = startSucceeds;
        return running;
    }
};
