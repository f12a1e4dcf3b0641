#include "platform/testing/Processes.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace {

std::unique_ptr<char[]> g_kept;

// Touches every page, so that nothing is merely reserved; the block is kept
// where the compiler cannot leave the allocation out.
int allocate(std::size_t bytes) {
    try {
        auto block = std::make_unique<char[]>(bytes);
        for (std::size_t i = 0; i < bytes; i += 4096) block[i] = 1;
        g_kept = std::move(block);
        return 0;
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

TEST(Processes, MemoryGrowthPastItsLimitFailsAnAllocationInTheCopyOnly) {
    constexpr std::size_t MiB = 1024 * 1024;
    EXPECT_EQ(dz::testing::runInChild([] { return dz::testing::limitMemoryGrowth(64 * MiB) ? allocate(16 * MiB) : 2; }),
              0);
    EXPECT_EQ(dz::testing::runInChild([] { return dz::testing::limitMemoryGrowth(64 * MiB) ? allocate(96 * MiB) : 2; }),
              1);
    EXPECT_EQ(allocate(96 * MiB), 0);
    g_kept.reset();
}

} // namespace
