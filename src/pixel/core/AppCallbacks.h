#pragma once
// The process-wide stripe defaults and the "AppCallbacks" service through which loaded media
// libraries run their kernels on the stripe executor.

#include <cstdint>

#include "pixel/core/ImageView.h"
#include "pixel/core/StripeExecutor.h"

namespace qc::pixel {

// The application's multithreading setting as the pixel engine sees it; the settings layer keeps it
// current.
void SetStripeMultithreading(bool enabled);
bool IsStripeMultithreading();

// The process-wide default options record (every worker, no minimum, alignment 1), or null when
// multithreading is off, as callers pass it to the striped operations.
const StripeOptions* DefaultStripeOptions();

// A library kernel: works on target rows firstRow .. firstRow + rowCount - 1; 0 is success.
using LibraryKernelFn = int32_t (*)(void* context, const ImageView* source, const ImageView* target,
                                    uint64_t userValue, int32_t firstRow, int32_t rowCount);
// Runs a library kernel over stripes with the library's user value, minimum rows and row alignment
// and the application's thread-count rule (all workers with multithreading on, the calling thread
// otherwise).
using LibraryRunFn = int32_t (*)(LibraryKernelFn kernel, void* context, const ImageView* source,
                                 const ImageView* target, uint64_t userValue, int32_t minRows,
                                 int32_t rowAlignment);

// The query function offered to the libraries: service 1 with a request record whose first int32
// holds 16 gets the LibraryRunFn stored at offset 8 of the record and answers 0; anything else
// answers 0x80004005.
int32_t AppCallbacksQuery(int32_t service, void* request);

} // namespace qc::pixel
