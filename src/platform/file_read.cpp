#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>

#include "platform/file_write.h"

namespace tracemill {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

FileReadResult ReadFileCapped(const std::filesystem::path& path, std::size_t maxBytes) {
    using Status = FileReadResult::Status;
    FileReadResult result;
    // O_NONBLOCK is not used: a FIFO waits for its writer, as the user asked for by naming it.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        result.status = errno == ENOENT ? Status::Missing : Status::Unreadable;
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode) || !MayRead(path, info)) {
        result.status = Status::Unreadable;
        return result;
    }
    // One byte beyond the cap tells that the cap is exceeded.
    const std::size_t limit = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    std::size_t first = kChunk;
    if (S_ISREG(info.st_mode)) {
        if (static_cast<std::size_t>(info.st_size) > maxBytes) {
            result.status = Status::TooLarge;
            return result;
        }
        // The size is a hint only (the file may grow while it is read, /proc files say 0).
        if (info.st_size > 0) first = static_cast<std::size_t>(info.st_size) + 1;
    }
    std::string bytes;
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used >= limit) break;
            // Grown by hand: the string's own growth may double past the cap.
            const std::size_t next =
                used == 0 ? std::min(limit, first) : std::min(limit, std::max(used * 2, used + kChunk));
            std::string grown;
            grown.reserve(next);
            grown.assign(bytes, 0, used);
            grown.resize(next);
            bytes.swap(grown);
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.status = Status::Unreadable;
            return result;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > maxBytes) {
        result.status = Status::TooLarge;
        return result;
    }
    bytes.resize(used);
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace tracemill
