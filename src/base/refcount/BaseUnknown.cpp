#include "base/refcount/BaseUnknown.h"

namespace MyMem {

std::int32_t IBaseUnknown::Release() noexcept {
    // Release ordering publishes this owner's writes; the deleting thread acquires all of them.
    const std::int32_t count = m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

} // namespace MyMem
