// Reading a whole file once, with a cap on its size: a file name may stand for a pipe, a FIFO,
// /dev/stdin or /dev/zero, which can be read only once and may never end.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tracemill {

struct FileReadResult {
    enum class Status {
        Ok,
        Missing,     // no such file
        Unreadable,  // a folder, no read permission (MayRead), or the system refused
        TooLarge,    // more than the cap
        NotText,     // a NUL byte, where a text was asked for
    };
    Status status = Status::Ok;
    std::string bytes;  // the whole content when Ok; empty otherwise
};

// What the caller takes: any bytes, or a text, which holds no NUL byte. A text is refused at
// the first read that brings a NUL, so /dev/zero or a disk image named by mistake costs one
// block, not the whole cap.
enum class FileContent { Any, Text };

// Opens the file once and reads it to its end, or to the first byte beyond maxBytes. A regular
// file larger than the cap is refused before anything is read; from a stream at most
// maxBytes + 1 bytes are read. Running out of memory throws std::bad_alloc.
FileReadResult ReadFileCapped(const std::filesystem::path& path, std::size_t maxBytes,
                              FileContent content = FileContent::Any);

}  // namespace tracemill
