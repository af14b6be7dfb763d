// Real play allocates nothing once a level has loaded: every shipped level, played by its winning
// script as a headless run plays it (tests/support/shipped_level.h, the same play the level benchmark
// times), makes no heap allocation from the frame after the game scene loaded until the level-complete
// screen has been up 3 s. A failure lists where the allocations came from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/allocation_count.h"
#include "support/shipped_level.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(PlayAllocations, EveryShippedLevelPlaysItsWinningScriptWithoutAHeapAllocationAfterLoad) {
    // The sanitizer builds send objects, routine frames and the rest of the play's memory to the heap on
    // purpose (so a use after free is caught), and may take operator new for themselves.
    if (kSanitized) GTEST_SKIP() << "under AddressSanitizer play's memory goes to the heap by design: not counted";
    if (!testalloc::CountingWorks()) GTEST_SKIP() << "operator new does not reach the counter in this build";
    int played = 0;
    size_t listed = 0;
    for (int level = 1; std::filesystem::exists(testsupport::WinningScriptPath(level)); ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        long allocations = -1;
        std::string where;
        const testsupport::ShippedLevelRun run = testsupport::PlayShippedLevel(level, [&](auto& step) {
            testalloc::AllocationStacks stacks(256);
            const testalloc::AllocationWatch watch;
            while (step()) {
            }
            allocations = watch.Count();
            stacks.Stop();
            if (allocations != 0) where = stacks.Report(8, 10);
        });
        ASSERT_TRUE(run.error.empty()) << run.error;
        EXPECT_TRUE(run.won) << "the winning script did not win";
        EXPECT_EQ(allocations, 0) << where;
        listed = run.listed;
        ++played;
    }
    EXPECT_GT(played, 0) << "no winning script found under " << FLIPCROWD_CONTENT_DIR << "/demo";
    EXPECT_EQ(static_cast<size_t>(played), listed) << "every level the game scene lists has a winning script";
}

}  // namespace
