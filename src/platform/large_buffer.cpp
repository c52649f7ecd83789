#include "platform/large_buffer.h"

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <memory>

namespace tracemill {

void PreferHugePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (bytes < 2 * kHuge) return;
    // Only whole huge pages inside the buffer; the pieces at either end stay as they are.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end <= begin) return;
    // A refusal (no such pages, a kernel without them) leaves ordinary pages, which is fine.
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void TouchMemoryForReuse(std::size_t bytes) {
    if (bytes == 0) return;
    constexpr std::size_t kPage = 4096;
    auto block = std::make_unique_for_overwrite<char[]>(bytes);
    volatile char* const pages = block.get();
    for (std::size_t i = 0; i < bytes; i += kPage) pages[i] = 0;
}

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Left to itself, the allocator maps every buffer from 128 KB up on its own and unmaps it
    // when freed, raising that threshold only as large buffers come and go. Fixed here at its
    // upper limit (32 MB on 64-bit systems): the texts of a run up to a million lines come from
    // the heap and, once freed, serve the next run; free memory at the heap's end is given back
    // only beyond 256 MB. The window's peak at a million lines grows from about 185 to 220 MB,
    // and the process keeps about that much between runs.
    constexpr int kOwnMapping = 32 << 20;
    constexpr int kKeptAtTop = 256 << 20;
    mallopt(M_MMAP_THRESHOLD, kOwnMapping);
    mallopt(M_TRIM_THRESHOLD, kKeptAtTop);
#endif
}

}  // namespace tracemill
