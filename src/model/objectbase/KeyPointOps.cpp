#include "model/objectbase/KeyPointOps.h"

#include <atomic>

namespace {
std::atomic<IKeyPointOps*> g_ops{nullptr};
} // namespace

IKeyPointOps* SetKeyPointOps(IKeyPointOps* ops) {
    return g_ops.exchange(ops);
}

IKeyPointOps* GetKeyPointOps() {
    return g_ops.load();
}
