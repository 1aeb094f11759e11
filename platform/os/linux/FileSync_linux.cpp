/*
 * Pushes a file's data, and the folder entry that names it, out to the disk, and renames a
 * finished file over its target.
 */
#include <kxr/FileSync.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kxr {

bool SyncFile(std::FILE* file) {
    if (std::fflush(file) != 0)
        return false;
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0)
        return false;
    // A pipe or a terminal has nothing to sync, so flushing it is enough.
    return !S_ISREG(status.st_mode) || ::fsync(::fileno(file)) == 0;
}

bool SyncFolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // close may change errno, which MoveIntoPlace still needs for its message.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// The contents of `from` are not synced here; SyncFile must come first. An error from the folder's
// sync comes after the rename, when `to` is already the new file.
std::string MoveIntoPlace(const std::string& from, const std::string& to) {
    // The rename is one step; it is on the disk once the folder's entries are.
    if (::rename(from.c_str(), to.c_str()) != 0 || !SyncFolderOf(to))
        return std::strerror(errno);
    return {};
}

} // namespace kxr
