// The dialect fuzzer at length: random lettering and settings (tests/readers/dialect_fuzz.h),
// every program read by its controller's reader and by ours. Prints each fault with the job that
// made it (seed and number make it again) and the tally; exits 1 when any was found.
//   build/bench/tracemill_dialect_fuzz SEED COUNT [RS274_CHECK]
// RS274_CHECK defaults to the check script of the build's tests (build/rs274/check, written by
// tools/fetch-rs274.sh); without it LinuxCNC's reading is left out.
#include <filesystem>
#include <iostream>
#include <string>

#include "readers/dialect_fuzz.h"

int main(int argc, char** argv) {
    using namespace tracemill;
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: tracemill_dialect_fuzz SEED COUNT [RS274_CHECK]\n";
        return 2;
    }
    const uint64_t seed = std::stoull(argv[1]);
    const uint64_t count = std::stoull(argv[2]);
    std::string check = argc == 4 ? argv[3] : TRACEMILL_RS274_CHECK;
    if (!std::filesystem::exists(check)) {
        std::cerr << "no " << check << ": LinuxCNC's reading left out\n";
        check.clear();
    }
    uint64_t made = 0, refused = 0, arcs = 0, faults = 0, skipped = 0;
    for (uint64_t number = 0; number < count; ++number) {
        const testing::FuzzJob job = testing::MakeFuzzJob(seed, number);
        if (job.text.empty()) {
            ++skipped;
            continue;
        }
        const testing::FuzzOutcome outcome = testing::CheckFuzzJob(job, check);
        ++made;
        if (outcome.refused) ++refused;
        if (outcome.arcs) ++arcs;
        if (!outcome.fault.empty()) {
            ++faults;
            std::cout << "FAULT " << job.description << "\n  " << outcome.fault << "\n";
        }
    }
    std::cout << made << " jobs, " << refused << " refused with a message, " << arcs << " with arcs, "
              << faults << " faults, " << skipped << " not traced\n";
    return faults > 0 ? 1 : 0;
}
