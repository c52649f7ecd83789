#include "output/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/messages.h"
#include "platform/text_lines.h"

namespace tracemill {

namespace fs = std::filesystem;

namespace {

std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Unique within the process by the counter, between processes by the pid; O_EXCL settles the
// rest. The file name part is shortened so that a long target name still leaves room.
std::string TemporaryName(const std::string& fileName, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    constexpr std::size_t kKeep = 180;
    std::string name = ".";
    name += fileName.size() > kKeep ? fileName.substr(0, kKeep) : fileName;
    name += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
            std::to_string(attempt);
    return name;
}

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }

    bool Create(const fs::path& folder, const std::string& fileName) {
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            fs::path candidate = folder / TemporaryName(fileName, attempt);
            const int fd =
                ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                fd_ = fd;
                path_ = std::move(candidate);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }

    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

    void Release() { path_.clear(); }

private:
    int fd_ = -1;
    fs::path path_;
};

bool HasWriteBit(mode_t mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

FileCreateError::FileCreateError(const fs::path& path)
    : std::runtime_error(FileCreateMessage(path)), path_(path) {}

std::string FileCreateMessage(const fs::path& path) {
    return Message(Msg::FileNotCreated, path);
}

std::string CompleteExtension(std::string_view chosenPath, std::string_view extension) {
    const std::size_t slash = chosenPath.rfind('/');
    const std::string_view fileName =
        slash == std::string_view::npos ? chosenPath : chosenPath.substr(slash + 1);
    const std::string upperExtension = AsciiUpper(extension);
    if (upperExtension.empty() || AsciiUpper(fileName).find(upperExtension) != std::string::npos)
        return std::string(chosenPath);
    return std::string(chosenPath) + AsciiLower(extension);
}

void WriteFileAtomically(const fs::path& target, std::string_view bytes) {
    if (target.empty()) throw FileCreateError(target);

    // Renaming over a symbolic link would replace the link itself; write where it points.
    fs::path real = target;
    struct stat linkInfo {};
    if (::lstat(target.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        std::error_code error;
        real = fs::weakly_canonical(target, error);
        if (error) throw FileCreateError(target);
    }

    const std::string fileName = real.filename().string();
    if (fileName.empty() || fileName == "." || fileName == "..") throw FileCreateError(target);

    struct stat info {};
    const bool exists = ::stat(real.c_str(), &info) == 0;
    if (exists) {
        // rename() would happily replace a read-only file, and the superuser passes every
        // access() test, so the permission bits decide.
        if (!S_ISREG(info.st_mode) || !HasWriteBit(info.st_mode) ||
            ::access(real.c_str(), W_OK) != 0)
            throw FileCreateError(target);
    } else if (errno != ENOENT) {
        throw FileCreateError(target);
    }

    fs::path folder = real.parent_path();
    if (folder.empty()) folder = ".";

    TemporaryFile temporary;
    if (!temporary.Create(folder, fileName)) throw FileCreateError(target);
    if (exists) {
        ::fchmod(temporary.fd(), info.st_mode & 0777);
        if (::geteuid() == 0) {
            // Keep the owner when the superuser saves over someone else's file; best effort.
            [[maybe_unused]] const int ignored = ::fchown(temporary.fd(), info.st_uid, info.st_gid);
        }
    }
    if (!WriteAll(temporary.fd(), bytes) || ::fsync(temporary.fd()) != 0 || !temporary.Close())
        throw FileCreateError(target);
    if (::rename(temporary.path().c_str(), real.c_str()) != 0) throw FileCreateError(target);
    temporary.Release();

    // Make the rename itself durable; the new content is complete either way.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

std::string TextFileBytes(std::string_view pageText) {
    return JoinLinesCrLf(SplitLines(pageText));
}

void WriteTextFile(const fs::path& target, std::string_view pageText) {
    WriteFileAtomically(target, TextFileBytes(pageText));
}

void WriteTextFile(const fs::path& target, const std::vector<std::string_view>& lines) {
    WriteFileAtomically(target, JoinLinesCrLf(lines));
}

}  // namespace tracemill
