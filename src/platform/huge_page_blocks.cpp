#include "platform/huge_page_blocks.h"

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tracemill {
namespace {

constexpr std::size_t kHuge = std::size_t{2} << 20;
constexpr std::size_t kSmallest = std::size_t{1} << 20;
constexpr std::uintptr_t kClaimed = 1;  // an entry being filled: never a block's start

// The blocks given out, so that any pointer can be asked about without a header in front of
// the block (which would cost the block its alignment). A run holds a handful at a time; when
// every entry is taken, blocks come from the allocator as before.
struct Entry {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> bytes{0};
};
std::array<Entry, 64> blocks;

bool SystemGivesHugePages() noexcept {
    // Read once: "always [madvise] never" names the mode in force in brackets.
    static const bool gives = [] {
        std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
        if (!f) return false;
        char line[128] = {};
        const bool read = std::fgets(line, sizeof line, f) != nullptr;
        std::fclose(f);
        return read && std::strstr(line, "[never]") == nullptr;
    }();
    return gives;
}

}  // namespace

void* TakeHugePageBlock(std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    if (bytes < kSmallest || bytes > (std::size_t{1} << 46) || !SystemGivesHugePages()) return nullptr;
    const std::size_t length = (bytes + kHuge - 1) & ~(kHuge - 1);
    // Mapped one huge page longer, then trimmed to the boundary on either side.
    void* const mapped = ::mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto from = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (from + kHuge - 1) & ~(kHuge - 1);
    if (start > from) ::munmap(mapped, start - from);
    if (const std::uintptr_t end = from + length + kHuge; end > start + length)
        ::munmap(reinterpret_cast<void*>(start + length), end - (start + length));
    void* const block = reinterpret_cast<void*>(start);
    ::madvise(block, length, MADV_HUGEPAGE);  // only a hint: a refusal leaves ordinary pages
    for (Entry& e : blocks) {
        // Claimed first, so that no other thread writes the length of its own block here.
        std::uintptr_t empty = 0;
        if (e.start.compare_exchange_strong(empty, kClaimed, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
            e.bytes.store(length, std::memory_order_relaxed);
            e.start.store(start, std::memory_order_release);
            return block;
        }
    }
    ::munmap(block, length);
    return nullptr;
#else
    (void)bytes;
    return nullptr;
#endif
}

bool GiveBackHugePageBlock(void* block) noexcept {
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    if (start == 0 || (start & (kHuge - 1)) != 0) return false;
    for (Entry& e : blocks) {
        if (e.start.load(std::memory_order_acquire) != start) continue;
        const std::size_t length = e.bytes.load(std::memory_order_relaxed);
        e.start.store(0, std::memory_order_release);
        ::munmap(block, length);
        return true;
    }
    return false;
}

}  // namespace tracemill
