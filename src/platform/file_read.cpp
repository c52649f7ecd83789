#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <cerrno>

#include "platform/file_write.h"

namespace tracemill {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kLargestBlock = 16 * 1024 * 1024;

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

FileReadResult ReadFileCapped(const std::filesystem::path& path, std::size_t maxBytes,
                              FileContent content) {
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
    // Read in blocks, each filled before the next is made: the content never has to move to a
    // larger buffer, and the whole is joined once at the end (block by block, each freed as it
    // is copied), so the memory used stays near the size read even for a stream that ends only
    // at the cap, like /dev/zero.
    std::vector<std::string> blocks;
    std::size_t total = 0;
    std::size_t blockSize = first;
    bool end = false;
    while (!end && total < limit) {
        std::string block;
        block.resize(std::min(blockSize, limit - total));
        std::size_t used = 0;
        while (used < block.size()) {
            const ssize_t n = ::read(fd.get(), block.data() + used, block.size() - used);
            if (n < 0) {
                if (errno == EINTR) continue;
                result.status = Status::Unreadable;
                return result;
            }
            if (n == 0) {
                end = true;
                break;
            }
            if (content == FileContent::Text &&
                std::memchr(block.data() + used, '\0', static_cast<std::size_t>(n)) != nullptr) {
                result.status = Status::NotText;
                return result;
            }
            used += static_cast<std::size_t>(n);
        }
        block.resize(used);
        total += used;
        blocks.push_back(std::move(block));
        blockSize = std::min(kLargestBlock, std::max(blockSize * 2, kChunk));
    }
    if (total > maxBytes) {
        result.status = Status::TooLarge;
        return result;
    }
    if (blocks.size() == 1) {
        result.bytes = std::move(blocks.front());
        return result;
    }
    result.bytes.reserve(total);
    for (std::string& block : blocks) {
        result.bytes += block;
        std::string().swap(block);
    }
    return result;
}

}  // namespace tracemill
