#pragma once
// Calls that share one kernel record must not overlap: the members create, rebuild and delete the
// record's cache without a lock, and the effect draws each object on one thread. Debug builds
// assert it.

#include <cassert>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

#ifndef NDEBUG
class ChromaCallGuard {
public:
    explicit ChromaCallGuard(const EffectKernelParams* params);
    ~ChromaCallGuard();
    ChromaCallGuard(const ChromaCallGuard&) = delete;
    ChromaCallGuard& operator=(const ChromaCallGuard&) = delete;

private:
    const EffectKernelParams* m_params;
};
#else
class ChromaCallGuard {
public:
    explicit ChromaCallGuard(const EffectKernelParams*) {}
};
#endif

} // namespace qc::pixel
