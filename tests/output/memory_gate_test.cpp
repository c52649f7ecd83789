#include "output/memory_gate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tracemill {
namespace {

struct GateCase {
    const char* name;
    double budget;
    std::vector<double> lines;  // what each line needs, all started at once
    std::size_t mostInside;     // the most lines the gate may let in at once
};

void PrintTo(const GateCase& c, std::ostream* out) { *out << c.name; }

class MemoryGateTest : public ::testing::TestWithParam<GateCase> {};

// Every line gets in once, never more of them (nor more bytes, unless one alone) than the
// budget holds; each line stays inside a while, so that the others are all waiting meanwhile.
TEST_P(MemoryGateTest, AsManyLinesAsTheBudgetHolds) {
    const GateCase& c = GetParam();
    MemoryGate gate(c.budget);
    std::atomic<int> entered{0};
    std::vector<std::thread> threads;
    for (double need : c.lines) {
        threads.emplace_back([&, need] {
            const MemoryGate::Pass pass = gate.Enter(need);
            ++entered;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(entered.load(), static_cast<int>(c.lines.size()));
    EXPECT_EQ(gate.mostInside(), c.mostInside);
    if (c.budget > 0 && gate.mostInside() > 1) {
        EXPECT_LE(gate.mostBytes(), c.budget);
    }
}

INSTANTIATE_TEST_SUITE_P(Budgets, MemoryGateTest,
                         ::testing::Values(GateCase{"AllFitTogether", 1000, {100, 200, 300}, 3},
                                           GateCase{"TwoAtATime", 100, {40, 40, 40, 40, 40, 40}, 2},
                                           GateCase{"OneAtATime", 100, {60, 60, 60, 60}, 1},
                                           GateCase{"LargerThanTheBudgetGoesAlone", 100, {500, 500}, 1},
                                           GateCase{"NoBudgetNoLimit", 0, {1e12, 1e12, 1e12}, 3}),
                         [](const auto& info) { return info.param.name; });

// A line that needs more than is left waits until enough has left, not merely any line.
TEST(MemoryGate, WaitsUntilEnoughHasLeft) {
    MemoryGate gate(100);
    MemoryGate::Pass small = gate.Enter(30);
    MemoryGate::Pass large = gate.Enter(60);
    std::atomic<bool> in{false};
    std::thread waiting([&] {
        const MemoryGate::Pass pass = gate.Enter(50);
        in = true;
    });
    small.Leave();  // 60 inside: 50 more does not fit yet
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(in.load());
    large = MemoryGate::Pass();  // leaving by being replaced
    waiting.join();
    EXPECT_TRUE(in.load());
}

// The address space limit of the process (ulimit -v) bounds the budget as well.
TEST(AvailableMemory, NoMoreThanTheAddressSpaceLimit) {
    const double free = AvailableMemory();
    EXPECT_GT(free, 0);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    const rlim_t lower = rlim_t{1} << 40;  // 1 TiB: far above this test's own use
    if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < lower)
        GTEST_SKIP() << "a lower limit is set";
    struct rlimit limited = saved;
    limited.rlim_cur = lower;
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
    const double bounded = AvailableMemory();
    ::setrlimit(RLIMIT_AS, &saved);
    EXPECT_LT(bounded, static_cast<double>(lower));  // what the process takes already is not free
    EXPECT_LE(bounded, free * 1.5);
}

// Within such a limit, worker threads take their heaps and stacks of it before any line.
TEST(AvailableMemory, WorkerThreadsTakeTheirShareOfTheAddressSpace) {
    constexpr double kGiB = 1024.0 * 1024 * 1024;
    if (AvailableMemory() < 2 * kGiB) GTEST_SKIP() << "less than 2 GiB available";
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    if (saved.rlim_cur != RLIM_INFINITY) GTEST_SKIP() << "a limit is set";
    std::ifstream status("/proc/self/status");
    double usedKib = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) usedKib = std::stod(line.substr(7));
    ASSERT_GT(usedKib, 0);
    struct rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>(usedKib * 1024 + kGiB);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
    const double none = AvailableMemory();
    const double three = AvailableMemory(3);
    ::setrlimit(RLIMIT_AS, &saved);
    EXPECT_LE(none, kGiB);
    EXPECT_GT(none, kGiB / 2);
    EXPECT_LE(three, none - 3 * 64.0 * 1024 * 1024);
}

}  // namespace
}  // namespace tracemill
