/*
 * Keeps the spool's file on Linux, with each change flushed by fsync before the call returns.
 * OpenFile and WriteAll serve both the held spool and AppendTo, which opens, writes and closes a
 * file without locking it. The lock hangs on the descriptor in Handle: the constructor takes it,
 * and closing the descriptor releases it.
 */
#include "SpoolFile.h"

#include <kxr/FileSync.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct SpoolFile::Handle {
    int fd = -1;
};

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw SpoolError("the spool " + path + " " + what + ": " + std::strerror(error));
}

int OpenFile(const std::string& path, int flags) {
    std::error_code ignored;
    const auto folder = std::filesystem::path(path).parent_path();
    // An error here is ignored because open then fails too and names the reason.
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    // Asked before open, which makes a missing file and would hide that it was new.
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail("cannot be opened", path, errno);
    // A file made new is only there after a power cut once its folder's entry is on the disk.
    if (!existed && !kxr::SyncFolderOf(path))
        Fail("cannot be made", path, errno);
    return fd;
}

// Remembers the old end so that a failure can cut the file back to it. write may take fewer bytes
// than asked: if 60 of 100 go, the next round sends the other 40.
void WriteAll(int fd, const std::string& path, const std::string& bytes) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0)
        Fail("cannot be written", path, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved before the cleanup calls can change errno. A write of 0 bytes sets none, so it
            // is reported as a full disk.
            const int error = n < 0 ? errno : ENOSPC;
            // Nothing half-written stays behind (a full disk takes part of a line).
            if (::ftruncate(fd, end) == 0)
                ::fsync(fd);
            Fail("cannot be written", path, error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        // The caller is told the bytes were not kept, so they are taken out again.
        const int error = errno;
        if (::ftruncate(fd, end) == 0)
            ::fsync(fd);
        Fail("cannot be flushed to the disk", path, error);
    }
}

} // namespace

SpoolFile::SpoolFile(const std::string& path) : path_(path), handle_(std::make_unique<Handle>()) {
    handle_->fd = OpenFile(path, O_RDWR);
    // One program a spool: two that send it at once could send a unit twice, or cut off the
    // line the other one just added.
    if (::flock(handle_->fd, LOCK_EX | LOCK_NB) != 0) {
        // The destructor does not run when the constructor throws, so the descriptor is closed by
        // hand.
        const int error = errno;
        ::close(handle_->fd);
        handle_->fd = -1;
        if (error == EWOULDBLOCK)
            throw SpoolError("the spool " + path +
                             " is in use by another kxr-check (one station a spool)");
        Fail("cannot be locked", path, error);
    }
}

SpoolFile::~SpoolFile() {
    if (handle_->fd >= 0)
        ::close(handle_->fd);
}

// Moves the file position; WriteAll seeks to the end itself, so a later Append is not misplaced.
std::string SpoolFile::ReadAll() {
    std::string bytes;
    char buffer[65536];
    if (::lseek(handle_->fd, 0, SEEK_SET) < 0)
        Fail("cannot be read", path_, errno);
    for (;;) {
        const ssize_t n = ::read(handle_->fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("cannot be read", path_, errno);
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

void SpoolFile::Append(const std::string& bytes) { WriteAll(handle_->fd, path_, bytes); }

// ftruncate leaves the position alone, which again is harmless only because WriteAll seeks first.
void SpoolFile::Truncate(std::uint64_t size) {
    if (::ftruncate(handle_->fd, static_cast<off_t>(size)) != 0)
        Fail("cannot be cut", path_, errno);
    if (::fsync(handle_->fd) != 0)
        Fail("cannot be flushed to the disk", path_, errno);
}

void SpoolFile::AppendTo(const std::string& path, const std::string& bytes) {
    const int fd = OpenFile(path, O_WRONLY);
    try {
        WriteAll(fd, path, bytes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}
