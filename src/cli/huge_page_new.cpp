// The command line's allocation: a run's large buffers (its texts, points and moves, a megabyte
// and more) in whole huge pages, the rest from the C library as before. Only this executable,
// which lives for one run or one series: the window keeps its freed buffers for the next run
// instead. Left out under the sanitizers, which need to see every allocation.
#include <cstdlib>
#include <new>

#include "platform/huge_page_blocks.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
#define TRACEMILL_KEEP_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TRACEMILL_KEEP_ALLOCATOR 1
#endif

#ifndef TRACEMILL_KEEP_ALLOCATOR

void* operator new(std::size_t bytes) {
    if (void* block = tracemill::TakeHugePageBlock(bytes)) return block;
    for (;;) {
        if (void* p = std::malloc(bytes != 0 ? bytes : 1)) return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* operator new[](std::size_t bytes) { return ::operator new(bytes); }

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(bytes);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    return ::operator new(bytes, std::nothrow);
}

void operator delete(void* p) noexcept {
    if (!tracemill::GiveBackHugePageBlock(p)) std::free(p);
}

void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }

#endif
