// Blocks of a megabyte and more in whole huge pages, for a process that lives for one run.
#pragma once

#include <cstddef>

namespace tracemill {

// A block of at least bytes (a megabyte or more), starting on a huge page's boundary and
// spanning whole huge pages, which the system is asked to back with huge pages (transparent huge
// pages, "madvise" mode). A fresh process fills its texts and points once: with ordinary pages
// that is a page fault every 4 KB, each costly on a virtual machine (about 10 µs on the
// development machine: 13 ms of a 50 ms run), with huge pages one every 2 MB. Null where the
// block would be smaller, where the system has no such pages ("never"), or where no block can
// be had: the caller then takes the memory as it would have.
void* TakeHugePageBlock(std::size_t bytes) noexcept;

// Gives back a block that TakeHugePageBlock returned and returns true; returns false, doing
// nothing, for any other pointer (the caller frees it as it would have). Cheap for pointers not
// on a huge page's boundary, which no block of TakeHugePageBlock's is.
bool GiveBackHugePageBlock(void* block) noexcept;

}  // namespace tracemill
