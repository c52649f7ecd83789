// A short run of the dialect fuzzer: random lettering and settings, every program read by its
// controller's reader and by ours. bench/nc/dialect_fuzz.cpp runs it at length.
#include <gtest/gtest.h>

#include <filesystem>

#include "readers/dialect_fuzz.h"

namespace tracemill {
namespace {

TEST(DialectFuzz, EveryProgramIsReadOrRefusedWithAMessage) {
    const std::string check =
        std::filesystem::exists(TRACEMILL_RS274_CHECK) ? TRACEMILL_RS274_CHECK : std::string();
    int read = 0, arcs = 0;
    for (uint64_t number = 0; number < 48; ++number) {
        const testing::FuzzJob job = testing::MakeFuzzJob(1, number);
        if (job.text.empty()) continue;  // a font this machine lacks
        const testing::FuzzOutcome outcome = testing::CheckFuzzJob(job, check);
        EXPECT_EQ(outcome.fault, "") << job.description;
        if (!outcome.refused) ++read;
        if (outcome.arcs) ++arcs;
    }
    // Most settings make a program: a fuzzer whose every job is refused would test nothing.
    EXPECT_GE(read, 24);
    EXPECT_GE(arcs, 4);
}

}  // namespace
}  // namespace tracemill
