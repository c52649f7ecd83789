#include "output/memory_gate.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tracemill {

namespace {

// A "Key: N kB" line of a /proc file (MemAvailable of /proc/meminfo, VmSize of
// /proc/self/status) in bytes; 0 when it cannot be read.
double ProcFieldBytes(const char* path, const char* format) {
    std::FILE* file = std::fopen(path, "re");
    if (file == nullptr) return 0;
    char line[256];
    double bytes = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long kib = 0;
        if (std::sscanf(line, format, &kib) == 1) {
            bytes = static_cast<double>(kib) * 1024;
            break;
        }
    }
    std::fclose(file);
    return bytes;
}

}  // namespace

double AvailableMemory(unsigned threads) {
    const double available = ProcFieldBytes("/proc/meminfo", "MemAvailable: %llu kB");
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return available;
    // The C library's allocator gives each thread a heap of its own, reserved 64 MB at a time
    // (address space, not memory), and a thread's stack is as large as the stack limit says.
    constexpr double kThreadHeap = 64.0 * 1024 * 1024;
    constexpr double kDefaultStack = 8.0 * 1024 * 1024;
    struct rlimit stack {};
    const double stackBytes = ::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
                                  ? static_cast<double>(stack.rlim_cur)
                                  : kDefaultStack;
    const double space = std::max(0.0, static_cast<double>(limit.rlim_cur) -
                                           ProcFieldBytes("/proc/self/status", "VmSize: %llu kB") -
                                           threads * (kThreadHeap + stackBytes));
    return available > 0 ? std::min(available, space) : space;
}

MemoryGate::Pass& MemoryGate::Pass::operator=(Pass&& other) noexcept {
    if (this != &other) {
        Leave();
        gate_ = other.gate_;
        bytes_ = other.bytes_;
        other.gate_ = nullptr;
    }
    return *this;
}

void MemoryGate::Pass::Leave() {
    if (gate_ != nullptr) gate_->Leave(bytes_);
    gate_ = nullptr;
}

MemoryGate::Pass MemoryGate::Enter(double bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return budget_ <= 0 || inside_ == 0 || bytes_ + bytes <= budget_; });
    ++inside_;
    bytes_ += bytes;
    mostInside_ = std::max(mostInside_, inside_);
    mostBytes_ = std::max(mostBytes_, bytes_);
    return Pass(this, bytes);
}

void MemoryGate::Leave(double bytes) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        --inside_;
        bytes_ = inside_ == 0 ? 0 : bytes_ - bytes;
    }
    room_.notify_all();
}

std::size_t MemoryGate::mostInside() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return mostInside_;
}

double MemoryGate::mostBytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return mostBytes_;
}

}  // namespace tracemill
