/*
 * Hands each thread its own generator, built on first use.
 */
#include "pixel/kernels/RuntimeRandom.h"

namespace qc::pixel {

CRuntimeRandom& ThreadRandom() {
    thread_local CRuntimeRandom random;
    return random;
}

} // namespace qc::pixel
