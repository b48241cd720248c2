#include "model/renderingthreads/RenderingThreads.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

TEST(RenderingThreads, StartsOneNamedCachingWorkerPerProcessorAndStopsThem) {
    CRenderingThreads threads;
    EXPECT_EQ(threads.Start(3), 1);
    ASSERT_EQ(threads.GetCachingThreadCount(), 3u);
    EXPECT_TRUE(threads.IsHistogramServiceStarted());
    EXPECT_EQ(threads.GetCachingThread(2)->GetThreadName(), "CachePrepare_2");
    EXPECT_TRUE(threads.GetCachingThread(0)->HasThread());

    threads.Shutdown();
    EXPECT_EQ(threads.GetCachingThreadCount(), 0u);
    EXPECT_FALSE(threads.IsHistogramServiceStarted());
    threads.Shutdown(); // a second shut-down (the destructor's) finds nothing to stop
}

TEST(RenderingThreads, NoProcessorsStartsNothingAndStillSucceeds) {
    CRenderingThreads threads;
    EXPECT_EQ(threads.Start(0), 1);
    EXPECT_EQ(threads.GetCachingThreadCount(), 0u);
    EXPECT_FALSE(threads.IsHistogramServiceStarted());
}

} // namespace
} // namespace qc
