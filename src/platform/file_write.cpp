#include "platform/file_write.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

namespace tracemill {

namespace fs = std::filesystem;

// A temporary file the signal handler removes.
struct CleanupSlot {
    std::atomic<int> state{0};
    char path[PATH_MAX] = {};
};

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kDirectFrom = kBufferSize / 2;

// ---- temporary files the signal handler removes --------------------------------------------

// A table of blocks that only grows, so that the handler reads it without locks or allocation:
// a block once linked stays for the life of the process, and a slot is claimed by one writer at
// a time. A slot's path counts only while its state says so, which the writer sets after the
// path is complete and clears before it reuses the slot. The first block is static; a run with
// more temporary files at once than it holds (a series of many lines on many threads, each
// holding its files until they all are complete) links another.
enum SlotState : int { kFree = 0, kClaimed = 1, kPublished = 2 };
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

constexpr int kSlotsPerBlock = 64;
struct SlotBlock {
    CleanupSlot slots[kSlotsPerBlock];
    std::atomic<SlotBlock*> next{nullptr};
};
static_assert(std::atomic<SlotBlock*>::is_always_lock_free, "the signal handler follows the blocks");
// Zeros known at compile time: the table sits in pages the process never touches unless a
// file is written, instead of an initialiser touching all 64 of them at every start.
constinit SlotBlock firstBlock;

CleanupSlot* ClaimSlot() {
    for (SlotBlock* block = &firstBlock;;) {
        for (CleanupSlot& slot : block->slots) {
            int expected = kFree;
            if (slot.state.compare_exchange_strong(expected, kClaimed)) return &slot;
        }
        SlotBlock* next = block->next.load(std::memory_order_acquire);
        if (next == nullptr) {
            auto* fresh = new (std::nothrow) SlotBlock;
            if (fresh == nullptr) return nullptr;  // no memory: this save goes without the clean-up
            if (block->next.compare_exchange_strong(next, fresh, std::memory_order_acq_rel)) {
                next = fresh;
            } else {
                delete fresh;  // another thread linked one first; next is that one
            }
        }
        block = next;
    }
}

void Publish(CleanupSlot* slot, const fs::path& path) {
    if (slot == nullptr) return;
    const std::string& text = path.native();
    if (text.size() >= PATH_MAX) return;
    std::memcpy(slot->path, text.c_str(), text.size() + 1);
    slot->state.store(kPublished, std::memory_order_release);
}

void Unpublish(CleanupSlot* slot) {
    if (slot != nullptr) slot->state.store(kClaimed, std::memory_order_release);
}

void ReleaseSlot(CleanupSlot* slot) {
    if (slot != nullptr) slot->state.store(kFree, std::memory_order_release);
}

constexpr int kCleanupSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void RemoveTemporariesAndDie(int signal) {
    const int savedErrno = errno;
    for (SlotBlock* block = &firstBlock; block != nullptr;
         block = block->next.load(std::memory_order_acquire)) {
        for (CleanupSlot& slot : block->slots) {
            if (slot.state.load(std::memory_order_acquire) == kPublished) ::unlink(slot.path);
        }
    }
    // The signal's own default action ends the process, so that the parent sees the signal as
    // the cause; it is blocked while this handler runs and delivered as the handler returns.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = savedErrno;
}

// Only a signal that would end the process is taken over: one the program ignores or handles
// itself stays so (it may end the write in an orderly way, which removes the file anyway).
// Asked at every write, so that a disposition reset since (a fork, a test) is seen.
void InstallCleanupHandlers() {
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    for (int signal : kCleanupSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndDie;
        sigfillset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

// The batch the files of this thread's run go into, if one is open.
thread_local FileWriteBatch* openBatch = nullptr;

void SyncFolderOf(const fs::path& target) {
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

// ---- paths ---------------------------------------------------------------------------------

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

// The file a name stands for when it is a symbolic link, followed link by link so that a link
// to a file that does not exist yet gives that file's name (renaming over the link itself
// would replace it with a plain file). nullopt when the chain cannot be followed.
std::optional<fs::path> FollowLinks(const fs::path& target) {
    fs::path path = target;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) return path;
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size()) return std::nullopt;
        link.resize(static_cast<std::size_t>(length));
        const fs::path next(link);
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    errno = ELOOP;
    return std::nullopt;
}

// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N name a descriptor the process
// already has; writing to it keeps what the shell set up (a pipe, or a file opened to append).
std::optional<int> InheritedDescriptor(const fs::path& target) {
    const std::string& text = target.native();
    if (text == "/dev/stdout") return 1;
    if (text == "/dev/stderr") return 2;
    for (std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (text.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = text.substr(prefix.size());
        if (digits.empty() || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoi(digits);
    }
    return std::nullopt;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

// errno tells why not: EACCES for the bits, access()'s own reason otherwise (EROFS).
bool MayWrite(const fs::path& path, const struct stat& info) {
    const int mode = S_ISDIR(info.st_mode) ? W_OK | X_OK : W_OK;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return false;
    }
    return ::access(path.c_str(), mode) == 0;
}

bool MayRead(const fs::path& path, const struct stat& info) {
    if ((info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) == 0) {
        errno = EACCES;
        return false;
    }
    return ::access(path.c_str(), R_OK) == 0;
}

FileWriter::~FileWriter() { Discard(); }

bool FileWriter::Fail(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
    failed_ = true;
    return false;
}

bool FileWriter::Open(const fs::path& target, FileWriteOptions options) {
    error_ = 0;
    errno = 0;
    if (OpenWay(target, options)) return true;
    return Fail(errno);
}

bool FileWriter::OpenWay(const fs::path& target, FileWriteOptions options) {
    Discard();
    failed_ = false;
    written_ = 0;
    writebackFrom_ = 0;
    buffer_.clear();
    if (target.empty()) {
        errno = EINVAL;
        return false;
    }

    if (const std::optional<int> fd = InheritedDescriptor(target)) {
        struct stat info {};
        if (::fstat(*fd, &info) != 0) return false;
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return false;
        }
        const int flags = ::fcntl(*fd, F_GETFL);
        if (flags < 0) return false;
        if ((flags & O_ACCMODE) == O_RDONLY) {
            errno = EBADF;
            return false;
        }
        fd_ = *fd;
        ownsFd_ = false;
        way_ = Way::Direct;
        target_ = target;
        return true;
    }

    // A device or a pipe is written where it is; the kernel follows every link on the way,
    // including the /proc ones that name a pipe.
    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
        if (!MayWrite(target, info)) return false;
        const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return false;
        fd_ = fd;
        ownsFd_ = true;
        way_ = Way::Direct;
        target_ = target;
        return true;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (exists && !MayWrite(target, info)) return false;

    const std::optional<fs::path> real = FollowLinks(target);
    if (!real) return false;
    const std::string fileName = real->filename().string();
    if (fileName.empty() || fileName == "." || fileName == "..") {
        errno = EISDIR;
        return false;
    }
    fs::path folder = real->parent_path();
    if (folder.empty()) folder = ".";
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) return false;
    if (!S_ISDIR(folderInfo.st_mode)) {
        errno = ENOTDIR;
        return false;
    }

    if (!MayWrite(folder, folderInfo)) {
        if (!exists || !options.inPlaceInReadOnlyFolder) return false;
        // Read as well, where the bits allow, so that the old bytes can be put back.
        int fd = ::open(real->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) fd = ::open(real->c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return false;
        fd_ = fd;
        ownsFd_ = true;
        way_ = Way::InPlace;
        target_ = *real;
        return true;
    }

    InstallCleanupHandlers();
    slot_ = ClaimSlot();
    for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        fs::path candidate = folder / TemporaryName(fileName, attempt);
        // Registered before it exists, so that no moment is left in which the file is there
        // and the handler does not know it.
        Publish(slot_, candidate);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = std::move(candidate);
            break;
        }
        Unpublish(slot_);
        if (errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int why = errno;
        ReleaseSlot(slot_);
        slot_ = nullptr;
        errno = why;
        return false;
    }
    ownsFd_ = true;
    way_ = Way::Replace;
    target_ = *real;
    if (exists) {
        // Owner first: a change of owner clears the set-id bits that the mode then restores.
        if (::geteuid() == 0) {
            // Keep the owner when the superuser saves over someone else's file; best effort.
            [[maybe_unused]] const int ignored = ::fchown(fd_, info.st_uid, info.st_gid);
        }
        ::fchmod(fd_, info.st_mode & 07777);
    }
    return true;
}

bool FileWriter::Flush() {
    if (failed_ || buffer_.empty()) return !failed_;
    if (!WriteAll(fd_, buffer_.data(), buffer_.size())) Fail(errno);
    written_ += buffer_.size();
    buffer_.clear();
    StartWriteback();
    return !failed_;
}

// A file that Commit will fsync goes to the disk piece by piece while the rest is still being
// written, instead of all at once while Commit waits: for a text of tens of megabytes that wait
// was most of the save's time.
void FileWriter::StartWriteback() {
#if defined(SYNC_FILE_RANGE_WRITE)
    constexpr std::size_t kPiece = std::size_t{4} << 20;
    if (failed_ || (way_ != Way::Replace && way_ != Way::InPlace)) return;
    if (written_ - writebackFrom_ < kPiece) return;
    // Only a hint: where the system cannot, Commit's fsync does it all as before.
    ::sync_file_range(fd_, static_cast<off_t>(writebackFrom_),
                      static_cast<off_t>(written_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = written_;
#endif
}

bool FileWriter::Write(std::string_view bytes) {
    if (way_ == Way::None || failed_) return false;
    // Nothing of an in-place write reaches the file before Commit knows its whole length.
    if (way_ == Way::InPlace) {
        buffer_.append(bytes);
        return true;
    }
    if (buffer_.size() + bytes.size() > kBufferSize && !Flush()) return false;
    // A piece of half the buffer or more, with nothing buffered before it, goes to the file from
    // where it is: copying it in would save one write at most and costs the copy (a saved text
    // comes in pieces of nearly the buffer's size). What is buffered always goes first.
    if (buffer_.empty() && bytes.size() >= kDirectFrom) {
        if (!WriteAll(fd_, bytes.data(), bytes.size())) Fail(errno);
        written_ += bytes.size();
        StartWriteback();
        return !failed_;
    }
    if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
    buffer_.append(bytes);
    return true;
}

// The old content is read first, then room for the new one reserved: overwriting the old
// bytes needs no new room, but the part beyond them does, and a disk that fills half-way
// through would leave the file cut. posix_fallocate reserves the blocks (or, where the file
// system cannot, writes zeros into the holes only), so once it has succeeded the writes below
// cannot run out of room on a file system that overwrites in place.
bool FileWriter::CommitInPlace() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return Fail(errno);
    const off_t oldSize = info.st_size;
    std::string old;
    bool haveOld = false;
    if ((::fcntl(fd_, F_GETFL) & O_ACCMODE) == O_RDWR) {
        old.resize(static_cast<std::size_t>(oldSize));
        std::size_t got = 0;
        while (got < old.size()) {
            const ssize_t n = ::pread(fd_, old.data() + got, old.size() - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        haveOld = got == old.size();
    }
    const off_t newSize = static_cast<off_t>(buffer_.size());
    if (newSize > oldSize) {
        if (const int reserved = ::posix_fallocate(fd_, 0, newSize); reserved != 0) {
            // Nothing of the old content has been touched; only the length may have grown.
            [[maybe_unused]] const int ignored = ::ftruncate(fd_, oldSize);
            return Fail(reserved);
        }
    }
    bool ok = WriteAll(fd_, buffer_.data(), buffer_.size());
    ok = ok && ::ftruncate(fd_, newSize) == 0;
    ok = ok && ::fsync(fd_) == 0;
    if (ok) return true;
    const int why = errno;
    if (haveOld) {
        // The old bytes fit where they were; what the failed write left is put right.
        if (::lseek(fd_, 0, SEEK_SET) == 0 && WriteAll(fd_, old.data(), old.size()) &&
            ::ftruncate(fd_, oldSize) == 0)
            ::fsync(fd_);
    }
    return Fail(why);
}

bool FileWriter::Commit() {
    if (way_ == Way::None) return false;
    if (way_ == Way::InPlace) {
        const bool ok = !failed_ && CommitInPlace();
        const bool closed = ::close(fd_) == 0;
        if (ok && !closed) Fail(errno);
        fd_ = -1;
        Discard();
        return ok && closed;
    }
    bool ok = Flush();
    switch (way_) {
    case Way::Replace:
        ok = ok && (::fsync(fd_) == 0 || Fail(errno));
        ok = (::close(fd_) == 0 || Fail(errno)) && ok;
        fd_ = -1;
        if (ok && openBatch != nullptr) {
            // Complete, but put in place only with the rest of the run's files.
            openBatch->Adopt({std::move(temporary_), target_, slot_});
            temporary_.clear();
            slot_ = nullptr;
            break;
        }
        ok = ok && (::rename(temporary_.c_str(), target_.c_str()) == 0 || Fail(errno));
        if (ok) {
            temporary_.clear();
            // Make the rename itself durable; the new content is complete either way.
            SyncFolderOf(target_);
        }
        break;
    case Way::InPlace: break;
    case Way::Direct:
        if (ownsFd_) ok = (::close(fd_) == 0 || Fail(errno)) && ok;
        fd_ = -1;
        break;
    case Way::None: break;
    }
    Discard();
    return ok;
}

void FileWriter::Discard() {
    if (fd_ >= 0 && ownsFd_) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    ReleaseSlot(slot_);
    slot_ = nullptr;
    way_ = Way::None;
    buffer_.clear();
}

FileWriteBatch::FileWriteBatch() : outer_(openBatch) { openBatch = this; }

FileWriteBatch::~FileWriteBatch() {
    Discard();
    if (openBatch == this) openBatch = outer_;
}

void FileWriteBatch::Discard() {
    for (Pending& pending : pending_) {
        ::unlink(pending.temporary.c_str());
        ReleaseSlot(pending.slot);
    }
    pending_.clear();
}

bool FileWriteBatch::Commit() {
    if (openBatch == this) openBatch = outer_;
    bool ok = true;
    std::size_t done = 0;
    for (; done < pending_.size(); ++done) {
        Pending& pending = pending_[done];
        if (::rename(pending.temporary.c_str(), pending.target.c_str()) != 0) {
            error_ = errno;
            failedTarget_ = pending.target;
            ok = false;
            break;
        }
        ReleaseSlot(pending.slot);
        SyncFolderOf(pending.target);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
    Discard();
    return ok;
}

bool WriteFileReplacing(const fs::path& target, std::string_view bytes, FileWriteOptions options,
                        int* error) {
    FileWriter writer;
    const bool ok = writer.Open(target, options) && writer.Write(bytes) && writer.Commit();
    if (error) *error = ok ? 0 : writer.error();
    return ok;
}

}  // namespace tracemill
