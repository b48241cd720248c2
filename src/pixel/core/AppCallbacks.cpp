/*
 * Lets a media library run its own kernel on the stripe executor. The library fetches a runner
 * through the query function, and the runner wraps the C-style kernel in a callable and passes the
 * executor's result back. An atomic flag, read afresh on each run, picks the thread count.
 */
#include "pixel/core/AppCallbacks.h"

#include <atomic>
#include <cstring>

namespace qc::pixel {

namespace {

std::atomic<bool> g_multithreading{true};
const StripeOptions g_defaultOptions{};

int32_t RunLibraryKernel(LibraryKernelFn kernel, void* context, const ImageView* source,
                         const ImageView* target, uint64_t userValue, int32_t minRows,
                         int32_t rowAlignment) {
    if (!kernel || !source || !target)
        return kStripeFail;
    StripeOptions options;
    options.threadCount = IsStripeMultithreading() ? -1 : 0;
    options.userValue = userValue;
    options.minRows = minRows;
    options.rowAlignment = rowAlignment;
    // Captures the kernel and its context by value; the views arrive as references and go on as
    // pointers, which the library's signature takes.
    StripeKernel run = [kernel, context](const ImageView& s, const ImageView& t, uint64_t value,
                                         int32_t first, int32_t count) {
        return kernel(context, &s, &t, value, first, count);
    };
    return CStripeExecutor::GetInstance()->Run(*source, *target, run, options);
}

} // namespace

void SetStripeMultithreading(bool enabled) {
    g_multithreading.store(enabled);
}

bool IsStripeMultithreading() {
    return g_multithreading.load();
}

const StripeOptions* DefaultStripeOptions() {
    return IsStripeMultithreading() ? &g_defaultOptions : nullptr;
}

int32_t AppCallbacksQuery(int32_t service, void* request) {
    if (service != 1 || !request)
        return kStripeFail;
    int32_t size = 0;
    std::memcpy(&size, request, sizeof size);
    if (size != 16)
        return kStripeFail;
    const LibraryRunFn run = &RunLibraryKernel;
    // An 8-byte pointer fills bytes 8 to 15, the end of the 16-byte record; bytes 4 to 7 stay
    // untouched.
    std::memcpy(static_cast<uint8_t*>(request) + 8, &run, sizeof run);
    return 0;
}

} // namespace qc::pixel
