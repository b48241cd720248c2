#include "model/params/EffectHelpers.h"

#include <atomic>
#include <cstdio>
#include <limits>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "base/valueformat/ValueFormat.h"
#include "model/params/ParameterLong.h"

namespace {

// Effects resolve their mode while frames are prepared, on worker threads.
std::atomic<IAppOpenGLAccess*> g_openGLAccess{nullptr};

} // namespace

void SetAppOpenGLAccess(IAppOpenGLAccess* access) {
    g_openGLAccess = access;
}

IAppOpenGLAccess* GetAppOpenGLAccess() {
    return g_openGLAccess.load();
}

bool AddProcessingModeParameter(CBaseParameter* parent, CParameterEnum** out, int index) {
    auto* p = new CParameterEnum(parent, index, "EffectHWModes", "Processing mode");
    p->SetFlags(32)->SetLevel(2)->SetTextsByKey("EffectHWModes.Name");
    p->AddItemByKey("EffectHWModes.AutoMode", kProcessingAuto)
        ->AddItemByKey("EffectHWModes.SWMode", kProcessingCPU)
        ->AddItemByKey("EffectHWModes.HWMode", kProcessingOpenGL);
    if (out)
        *out = p;
    else
        delete p;
    IAppOpenGLAccess* gl = GetAppOpenGLAccess();
    return gl && gl->IsOpenGLRunning();
}

std::int32_t ResolveProcessingMode(std::int32_t mode) {
    IAppOpenGLAccess* gl = GetAppOpenGLAccess();
    if (!gl || !gl->IsOpenGLRunning()) {
        // Only an explicit OpenGL choice starts the device; the other modes ask nothing more.
        if (mode != kProcessingOpenGL || !gl || !gl->StartOpenGLOnRequest())
            return kProcessingCPU;
    }
    if (mode == kProcessingCPU ||
        (mode == kProcessingAuto && qc::base::GetAppParameterInt("UseHWProcessing", 0) == 0))
        return kProcessingCPU;
    return kProcessingOpenGL;
}

std::string FormatRatioText(int a, int b, int refA, int refB) {
    return FormatAspectRatio(a, b, refA, refB);
}

std::string FormatBitrateText(std::int64_t bitsPerSecond) {
    return FormatBitrate(bitsPerSecond);
}

int GetDirectionCursor(bool distinct, double angle) {
    if (!(angle >= 0 && angle <= 360))
        return kCursorNone;
    // Sectors clockwise from up: N, NE, E, SE, S, SW, W, NW.
    int sector = 0;
    if (angle > 22.5 && angle <= 337.5) {
        sector = int((angle - 22.5) / 45.0);
        if (22.5 + 45.0 * sector < angle)
            ++sector;
    }
    if (!distinct) {
        static const int kDoubleArrows[4] = {kCursorSizeNS, kCursorSizeNESW, kCursorSizeWE,
                                             kCursorSizeNWSE};
        return kDoubleArrows[sector % 4];
    }
    // The directional resources by the direction they show, as the entities' rotation zones use
    // them (310 down, 311 down-left, 312 down-right, 313 left, 314 up-left, 315 right, 316
    // up-right, 317 up).
    static const int kDirectional[8] = {317, 316, 315, 312, 310, 311, 313, 314};
    return kCursorDirectionalFirst + (kDirectional[sector] - 310);
}
