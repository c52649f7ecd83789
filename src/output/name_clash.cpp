/*
 * Reduces each name to a text key and looks for an output whose key is already in a map. An
 * existing file is keyed by device and inode, any other by its resolved path, and an empty key
 * leaves the name out. Inputs are entered before outputs, so outputs are checked against both.
 */
#include "output/name_clash.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>

namespace tracemill {

namespace fs = std::filesystem;

namespace {

// A name followed link by link, as the writer follows it: a link to a file not made yet names
// that file.
fs::path FollowLinks(fs::path path) {
    // The bound ends a ring of links.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        // A target that fills the buffer may be cut short, so it is not followed.
        if (length < 0 || static_cast<std::size_t>(length) >= link.size()) return path;
        link.resize(static_cast<std::size_t>(length));
        const fs::path next(link);
        // A relative target counts from the link's own directory: /a/l to ../b gives /a/../b.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

}  // namespace

std::string FileIdentity(const std::string& name) {
    if (name.empty() || name == "-") return {};
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0) {
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISBLK(info.st_mode)) return {};
        return "inode " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    std::error_code ec;
    // weakly_canonical takes a link to a missing file as missing itself, so such links are
    // followed first.
    fs::path resolved = FollowLinks(fs::path(name));
    resolved = fs::weakly_canonical(fs::absolute(resolved, ec), ec);
    if (ec) resolved = fs::absolute(fs::path(name)).lexically_normal();
    return "path " + resolved.string();
}

std::optional<FileClash> FindFileClash(const std::vector<NamedFile>& inputs,
                                       const std::vector<NamedFile>& outputs) {
    std::map<std::string, std::string> seen;  // identity -> the option that named it first
    for (const NamedFile& input : inputs) {
        const std::string identity = FileIdentity(input.name);
        if (!identity.empty()) seen.emplace(identity, input.option);
    }
    for (const NamedFile& output : outputs) {
        const std::string identity = FileIdentity(output.name);
        if (identity.empty()) continue;
        // A key already present keeps its value, so it->second is the earlier option.
        const auto [it, added] = seen.emplace(identity, output.option);
        if (!added) return FileClash{it->second, output.option, output.name};
    }
    return std::nullopt;
}

}  // namespace tracemill
