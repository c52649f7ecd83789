// Writing a file so that a failed or interrupted write never leaves a damaged file behind: the
// bytes go to a hidden temporary file beside the target, which is flushed to disk and renamed
// over the target only when everything has been written.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tracemill {

struct CleanupSlot;

// The one rule for whether the program may write a file or a folder: the permission bits
// decide. access() is asked as well (it knows ACLs and read-only mounts), but it lets the
// superuser through everything, so a file or folder with no write bit at all counts as
// read-only for every user.
bool MayWrite(const std::filesystem::path& path, const struct stat& info);
// The same for reading: a file with no read bit at all is not read, by any user.
bool MayRead(const std::filesystem::path& path, const struct stat& info);

struct FileWriteOptions {
    // A file that may be written in a folder that may not (a settings file beside a program
    // installed read-only) is overwritten in place and cut to the new length. That is not
    // atomic, so only a caller who prefers it to failing asks for it. The whole content is
    // held until Commit, the room for it is reserved on the disk before the first byte is
    // overwritten, and a failure after that puts the old bytes back: a full disk leaves the
    // old file as it was.
    bool inPlaceInReadOnlyFolder = false;
};

// One write of one file. Open() picks the way:
// - a regular file, or a name that does not exist yet: through a temporary file that Commit()
//   renames over the target; until then the target is as it was. A symbolic link is kept and
//   the file it names is written (and created when it does not exist yet). An existing file
//   keeps its permission bits (and, when the superuser writes, its owner);
// - a character device or a pipe (/dev/null, a FIFO, /dev/stdout, /dev/fd/N): written directly,
//   since it cannot be replaced and there is no folder to put a temporary file in;
// - with inPlaceInReadOnlyFolder, see above.
// Refused: a target that exists but may not be written (MayWrite), a folder, a block device,
// a missing or read-only folder (unless in place applies), an empty name.
//
// While a temporary file exists it is registered, so that SIGTERM, SIGINT or SIGHUP with their
// default action (ending the process) remove it before the process ends.
class FileWriter {
public:
    FileWriter() = default;
    // Discards a write that was not committed: the temporary file goes, the target stays.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // false when the target cannot be written; nothing has changed on the disk then.
    bool Open(const std::filesystem::path& target, FileWriteOptions options = {});
    // Appends bytes, buffered (a large piece with nothing buffered before it is written at once,
    // except in place, where everything waits for Commit); false once anything has failed.
    bool Write(std::string_view bytes);
    // Flushes, puts the file in place and closes; false when any step failed, and then the
    // target is as it was (except for a direct write, which cannot be undone; an in-place write
    // is undone as far as the disk lets the old bytes be written back).
    bool Commit();
    // Gives the write up without touching the target.
    void Discard();

    enum class Way { None, Replace, InPlace, Direct };
    Way way() const { return way_; }
    // Why the last Open, Write or Commit failed, as an errno value (ENOSPC, EACCES, EROFS, ...);
    // 0 when nothing has failed.
    int error() const { return error_; }

private:
    bool Flush();
    void StartWriteback();
    bool OpenWay(const std::filesystem::path& target, FileWriteOptions options);
    bool CommitInPlace();
    bool Fail(int error);

    Way way_ = Way::None;
    int error_ = 0;
    int fd_ = -1;
    bool ownsFd_ = true;  // false for a descriptor the process already had (/dev/stdout)
    bool failed_ = false;
    CleanupSlot* slot_ = nullptr;      // registration of the temporary file for the signal handler
    std::filesystem::path target_;     // the file itself, links followed
    std::filesystem::path temporary_;  // Replace only
    std::size_t written_ = 0;
    std::size_t writebackFrom_ = 0;  // bytes before this are on their way to the disk
    std::string buffer_;
};

// The files of one run, put in place together. While a batch is open on a thread, a write of
// that thread that replaces a file (FileWriter::Way::Replace) is completed in its temporary file
// at Commit but not yet renamed: the batch's Commit renames them all, one after the other, once
// every one is complete. A batch given up (destroyed without Commit, a failure on the way)
// removes the temporary files and leaves every target as it was. Devices and pipes are written
// at once, as they cannot wait. A temporary file stays registered for removal on SIGTERM,
// SIGINT and SIGHUP until it is renamed.
class FileWriteBatch {
public:
    FileWriteBatch();
    ~FileWriteBatch();
    FileWriteBatch(const FileWriteBatch&) = delete;
    FileWriteBatch& operator=(const FileWriteBatch&) = delete;

    // Renames every file in the order written and closes the batch; false when a rename
    // failed, and then failedTarget() and error() say which and why (the files before it are
    // in place, those after it are removed).
    bool Commit();
    const std::filesystem::path& failedTarget() const { return failedTarget_; }
    int error() const { return error_; }

private:
    friend class FileWriter;
    struct Pending {
        std::filesystem::path temporary;
        std::filesystem::path target;
        CleanupSlot* slot;
    };
    void Adopt(Pending pending) { pending_.push_back(std::move(pending)); }
    void Discard();

    FileWriteBatch* outer_;
    std::vector<Pending> pending_;
    std::filesystem::path failedTarget_;
    int error_ = 0;
};

// The whole of a write in one call; false when the target cannot be written, and then error,
// when given, is why (an errno value).
bool WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes,
                        FileWriteOptions options = {}, int* error = nullptr);

}  // namespace tracemill
