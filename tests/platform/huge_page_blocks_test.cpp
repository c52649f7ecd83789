#include "platform/huge_page_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace tracemill {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::uintptr_t kHuge = 2 * kMiB;

// Where the system has no huge pages every block is refused, which is also right; the rest of
// these cases need blocks to be given.
bool BlocksGiven() {
    void* probe = TakeHugePageBlock(2 * kMiB);
    if (!probe) return false;
    GiveBackHugePageBlock(probe);
    return true;
}

TEST(HugePageBlocks, BlockStartsOnAHugePageAndHoldsEveryByteAskedFor) {
    if (!BlocksGiven()) GTEST_SKIP() << "no transparent huge pages here";
    struct Case {
        const char* name;
        std::size_t bytes;
    } const cases[] = {
        {"smallest", kMiB},
        {"one huge page", 2 * kMiB},
        {"a byte over", 2 * kMiB + 1},
        {"several", 5 * kMiB + 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* block = static_cast<unsigned char*>(TakeHugePageBlock(c.bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHuge, 0u);
        // Fresh memory reads as zeros, and every byte up to the last asked for is the caller's.
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[c.bytes - 1], 0);
        std::memset(block, 0xA5, c.bytes);
        EXPECT_EQ(block[c.bytes / 2], 0xA5);
        EXPECT_TRUE(GiveBackHugePageBlock(block));
        // Given back once only: the second time it is no block of these.
        EXPECT_FALSE(GiveBackHugePageBlock(block));
    }
}

TEST(HugePageBlocks, OtherMemoryIsLeftToItsOwner) {
    // Below a megabyte the allocator's own memory serves better.
    EXPECT_EQ(TakeHugePageBlock(kMiB - 1), nullptr);
    EXPECT_EQ(TakeHugePageBlock(0), nullptr);
    // Absurd sizes are refused, not wrapped round.
    EXPECT_EQ(TakeHugePageBlock(~std::size_t{0}), nullptr);
    EXPECT_FALSE(GiveBackHugePageBlock(nullptr));
    void* small = std::malloc(64);
    EXPECT_FALSE(GiveBackHugePageBlock(small));
    std::free(small);
    // On a huge page's boundary but not taken here: still the allocator's.
    void* aligned = std::aligned_alloc(kHuge, kHuge);
    ASSERT_NE(aligned, nullptr);
    EXPECT_FALSE(GiveBackHugePageBlock(aligned));
    std::free(aligned);
}

TEST(HugePageBlocks, WhenEveryEntryIsTakenTheCallerFallsBackAndLaterBlocksComeAgain) {
    if (!BlocksGiven()) GTEST_SKIP() << "no transparent huge pages here";
    std::vector<void*> taken;
    for (int i = 0; i < 200; ++i) {
        void* block = TakeHugePageBlock(kMiB);
        if (!block) break;
        taken.push_back(block);
    }
    // A bounded number at once, untouched (so they cost no memory), then a refusal.
    EXPECT_GE(taken.size(), 8u);
    EXPECT_LT(taken.size(), 200u);
    for (void* block : taken) EXPECT_TRUE(GiveBackHugePageBlock(block));
    void* again = TakeHugePageBlock(kMiB);
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(GiveBackHugePageBlock(again));
}

TEST(HugePageBlocks, ThreadsTakingAndGivingBackAtOnceKeepTheirOwnBlocks) {
    if (!BlocksGiven()) GTEST_SKIP() << "no transparent huge pages here";
    constexpr int kThreads = 4;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 100; ++i) {
                const std::size_t bytes = kMiB + static_cast<std::size_t>(t) * 4096;
                auto* block = static_cast<unsigned char*>(TakeHugePageBlock(bytes));
                if (!block) continue;  // every entry held by the others for a moment
                block[0] = static_cast<unsigned char>(t + 1);
                block[bytes - 1] = static_cast<unsigned char>(t + 1);
                std::this_thread::yield();
                if (block[0] != t + 1 || block[bytes - 1] != t + 1) ++wrong[t];
                if (!GiveBackHugePageBlock(block)) ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace tracemill
