/*
 * Hands counted objects to one list from two threads and checks that they live exactly until the
 * release pass.
 */
#include "base/deferredrelease/DeferredRelease.h"

#include <thread>

#include <gtest/gtest.h>

namespace qc {
namespace {

struct Counted : MyMem::IBaseUnknown {
    int* destroyed;
    explicit Counted(int* d) : destroyed(d) {}
    ~Counted() override { ++*destroyed; }
};

TEST(DeferredRelease, ReferencesHeldUntilTheReleasePass) {
    int destroyed = 0;
    // Declared after the counter, so the list goes first and anything it still held could count
    // its destruction.
    CDeferredReleaseList list;
    std::vector<Counted*> items;
    for (int i = 0; i < 8; ++i)
        items.push_back(new Counted(&destroyed));
    // Owners on other threads hand their items over and drop their own references.
    std::thread a([&] {
        // The left side of the comma runs first: the list must hold its reference before the owner
        // drops the last other one.
        for (int i = 0; i < 4; ++i)
            DeferRelease(list, items[size_t(i)]), items[size_t(i)]->Release();
    });
    std::thread b([&] {
        for (int i = 4; i < 8; ++i)
            DeferRelease(list, items[size_t(i)]), items[size_t(i)]->Release();
    });
    a.join(), b.join();
    DeferRelease(list, nullptr);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(list.GetCount(), 8u);
    ReleaseDeferred(list);
    EXPECT_EQ(destroyed, 8);
    EXPECT_EQ(list.GetCount(), 0u);
    // A pass over an empty list must do nothing.
    ReleaseDeferred(list);
}

} // namespace
} // namespace qc
