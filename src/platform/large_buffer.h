// Buffers of tens of megabytes that a run fills once from start to end: the texts of a million
// lines and their companions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tracemill {

// Asks the system to back the untouched pages of [data, data + bytes) with huge pages where it
// can (transparent huge pages, "madvise" mode): filling 25 MB then takes a dozen page faults
// instead of six thousand, which matters most on virtual machines where a fault is expensive.
// Below a few megabytes, or where the system has no such pages, it does nothing. Only a hint:
// the memory behaves the same either way.
void PreferHugePages(void* data, std::size_t bytes);

// Settles, once at start-up before any other thread runs, how the C library's allocator gives
// memory back to the system. Left to itself it returns the buffers of one make-data run as they
// are freed, and the next run takes fresh pages again, each cleared by the system at its first
// touch: a thousand page faults in a run of a few milliseconds, each costly on a virtual
// machine. Freed buffers of up to tens of megabytes now stay with the process for the next run.
void KeepFreedMemoryForReuse();

// Takes bytes of memory from the system, touches each page once and frees it again: under
// KeepFreedMemoryForReuse the allocator keeps it, and a thread that later takes over the calling
// thread's part of the heap (once it has ended) fills those pages without meeting a page fault
// every few kilobytes. For work done ahead, beside a window, before the run that needs it.
void TouchMemoryForReuse(std::size_t bytes);

// reserve() on a string or vector that is about to be filled with about n elements, with the
// hint above for its storage.
template <class Container>
void ReserveLarge(Container& container, std::size_t n) {
    container.reserve(n);
    PreferHugePages(container.data(), container.capacity() * sizeof(*container.data()));
}

// A copy of text with the hint above: a fresh copy of a program of a million lines takes a
// dozen page faults instead of thousands, on the thread that has to wait for it.
inline std::string LargeCopy(std::string_view text) {
    std::string copy;
    ReserveLarge(copy, text.size());
    copy.assign(text);
    return copy;
}

}  // namespace tracemill
