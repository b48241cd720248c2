/*
 * Checks the reference count through an object that counts its own destructions: single-threaded
 * use, copying, many threads at once, and the smart pointer.
 */
#include "base/refcount/BaseUnknown.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Counted : MyMem::IBaseUnknown {
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    // The counter lives outside the object, so it can still be read after the deletion.
    ~Counted() override { ++*m_deaths; }
    int* m_deaths;
};

TEST(BaseUnknown, StartsAtOneAndTheLastReleaseDeletes) {
    int deaths = 0;
    auto* p = new Counted(&deaths);
    EXPECT_EQ(p->GetRefCount(), 1);
    EXPECT_EQ(p->AddRef(), 2);
    EXPECT_EQ(p->Release(), 1);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(p->Release(), 0);
    EXPECT_EQ(deaths, 1);
}

TEST(BaseUnknown, ACopyHasACountOfItsOwn) {
    int deaths = 0;
    auto* a = new Counted(&deaths);
    a->AddRef();
    // The source stands at 2 here. The copy must start at 1, so its single Release deletes it
    // while the source survives with one reference left.
    auto* b = new Counted(*a);
    EXPECT_EQ(b->GetRefCount(), 1);
    b->Release();
    a->Release();
    EXPECT_EQ(deaths, 1);
    a->Release();
    EXPECT_EQ(deaths, 2);
}

TEST(BaseUnknown, ReferencesHeldByManyThreadsDeleteOnce) {
    int deaths = 0;
    auto* p = new Counted(&deaths);
    constexpr int kThreads = 8, kRounds = 20000;
    // Each thread's reference is taken before any thread starts, so no early Release can bring the
    // count to 0.
    for (int i = 0; i < kThreads; ++i)
        p->AddRef();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([p] {
            for (int r = 0; r < kRounds; ++r) {
                p->AddRef();
                p->Release();
            }
            p->Release();
        });
    for (auto& t : threads)
        t.join();
    // The 8 references handed out are gone after the joins; the creating one remains.
    EXPECT_EQ(p->GetRefCount(), 1);
    EXPECT_EQ(deaths, 0);
    p->Release();
    EXPECT_EQ(deaths, 1);
}

TEST(BaseUnknown, RefPtrAttachTakesOverAndAssignAddsAReference) {
    int deaths = 0;
    auto* p = new Counted(&deaths);
    {
        auto held = MyMem::TRefPtr<Counted>::Attach(p);
        EXPECT_EQ(p->GetRefCount(), 1);
        auto second = MyMem::TRefPtr<Counted>::Assign(p);
        auto third = second;
        // Attach took over the creating reference, Assign added one and the copy another: 1 + 1 +
        // 1 = 3.
        EXPECT_EQ(p->GetRefCount(), 3);
    }
    EXPECT_EQ(deaths, 1);
}

} // namespace
