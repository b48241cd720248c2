/*
 * Plays the part of a library: it queries for the runner, then runs a counting kernel with
 * multithreading on and off. The counter is shared by all stripes of a run, so its fields are
 * atomic.
 */
#include "pixel/core/AppCallbacks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace qc::pixel {
namespace {

struct Counter {
    std::atomic<int> rows{0};
    std::atomic<int> calls{0};
};

int32_t CountRows(void* context, const ImageView*, const ImageView*, uint64_t userValue, int32_t,
                  int32_t count) {
    auto* c = static_cast<Counter*>(context);
    c->rows += count;
    ++c->calls;
    // Only user value 7 succeeds, which shows both that the value reaches the kernel and that a
    // failure code comes back.
    return userValue == 7 ? 0 : 3;
}

TEST(AppCallbacks, QueryGivesTheStripeRunner) {
    alignas(8) uint8_t request[16] = {};
    const int32_t size = 16;
    std::memcpy(request, &size, 4);
    EXPECT_EQ(AppCallbacksQuery(2, request), kStripeFail);
    EXPECT_EQ(AppCallbacksQuery(1, nullptr), kStripeFail);
    // The first four bytes read as the int32 8 on little-endian x86, not the required 16.
    uint8_t wrong[16] = {8};
    EXPECT_EQ(AppCallbacksQuery(1, wrong), kStripeFail);
    ASSERT_EQ(AppCallbacksQuery(1, request), 0);
    LibraryRunFn run = nullptr;
    std::memcpy(&run, request + 8, sizeof run);
    ASSERT_NE(run, nullptr);

    CStripeExecutor::GetInstance()->StartWorkers(3);
    Counter counter;
    const ImageView view{nullptr, 1920, 100, 0};
    EXPECT_EQ(run(&CountRows, &counter, &view, &view, 7, 0, 1), 0);
    EXPECT_EQ(counter.rows.load(), 100);
    EXPECT_EQ(counter.calls.load(), 4);
    EXPECT_EQ(run(&CountRows, &counter, &view, &view, 1, 0, 1), 3);

    SetStripeMultithreading(false);
    // Only the calls are reset; the row total keeps growing and is not checked again.
    counter.calls = 0;
    EXPECT_EQ(run(&CountRows, &counter, &view, &view, 7, 0, 1), 0);
    EXPECT_EQ(counter.calls.load(), 1) << "the calling thread only";
    EXPECT_EQ(DefaultStripeOptions(), nullptr);
    // The flag is process-wide, so it is switched back on for whatever runs next.
    SetStripeMultithreading(true);
    ASSERT_NE(DefaultStripeOptions(), nullptr);
    EXPECT_EQ(DefaultStripeOptions()->threadCount, -1);
    CStripeExecutor::DestroyInstance();
}

} // namespace
} // namespace qc::pixel
