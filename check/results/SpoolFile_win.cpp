/*
 * Keeps a spool as one Windows file that is opened once, read whole, appended to and cut, with
 * failures turned into a SpoolError that names the path and the system's reason. Reading,
 * appending and truncating share one handle and its single file pointer, so each sets the pointer
 * itself before it works. An append is flushed before it returns, and a failed one tries to put
 * the old length back. AppendTo takes the same path through a handle of its own that lives for one
 * call.
 */
#include "SpoolFile.h"

#include "ResultsTarget.h"
#include "SystemText_win.h"

#include <kxr/Utf8.h>

#include <windows.h>

#include <filesystem>

struct SpoolFile::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
};

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, DWORD error) {
    throw SpoolError("the spool " + path + " " + what + ": " +
                     kxr::Utf8(kxr::SystemText(error)));
}

// Shared for reading only: a second program cannot open it to write (one station a spool).
HANDLE OpenFile(const std::string& path, DWORD access, DWORD share) {
    const std::filesystem::path native = NativePath(path);
    // If the folder cannot be made, CreateFileW below fails and its error is the one told.
    std::error_code ignored;
    if (native.has_parent_path())
        std::filesystem::create_directories(native.parent_path(), ignored);
    const HANDLE file = CreateFileW(native.c_str(), access, share, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION)
            throw SpoolError("the spool " + path +
                             " is in use by another kxr-check (one station a spool)");
        Fail("cannot be opened", path, error);
    }
    return file;
}

void CutBack(HANDLE file, LARGE_INTEGER end) {
    if (SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file))
        FlushFileBuffers(file);
}

void WriteAll(HANDLE file, const std::string& path, const std::string& bytes) {
    LARGE_INTEGER end{};
    const LARGE_INTEGER zero{};
    // The move also yields the length before the append, which CutBack needs to undo a partial
    // write.
    if (!SetFilePointerEx(file, zero, &end, FILE_END))
        Fail("cannot be written", path, GetLastError());
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        // 2,500,000 bytes go out as 1,048,576, 1,048,576 and 402,848, so the cast to DWORD loses
        // no bits.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            // Read before CutBack, whose own calls can overwrite it. 0 here means a write that
            // succeeded with no bytes, told as a full disk.
            const DWORD error = GetLastError();
            CutBack(file, end);
            Fail("cannot be written", path, error ? error : ERROR_DISK_FULL);
        }
        done += written;
    }
    if (!FlushFileBuffers(file)) {
        const DWORD error = GetLastError();
        CutBack(file, end);
        Fail("cannot be flushed to the disk", path, error);
    }
}

} // namespace

SpoolFile::SpoolFile(const std::string& path) : path_(path), handle_(std::make_unique<Handle>()) {
    handle_->file = OpenFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
}

SpoolFile::~SpoolFile() {
    if (handle_->file != INVALID_HANDLE_VALUE)
        CloseHandle(handle_->file);
}

std::string SpoolFile::ReadAll() {
    const LARGE_INTEGER zero{};
    if (!SetFilePointerEx(handle_->file, zero, nullptr, FILE_BEGIN))
        Fail("cannot be read", path_, GetLastError());
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(handle_->file, buffer, sizeof buffer, &n, nullptr))
            Fail("cannot be read", path_, GetLastError());
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

void SpoolFile::Append(const std::string& bytes) { WriteAll(handle_->file, path_, bytes); }

void SpoolFile::Truncate(std::uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(handle_->file, at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_->file))
        Fail("cannot be cut", path_, GetLastError());
    if (!FlushFileBuffers(handle_->file))
        Fail("cannot be flushed to the disk", path_, GetLastError());
}

// Sharing counts per handle, so this fails with the in-use error while a SpoolFile has the same
// path open, even in this process.
void SpoolFile::AppendTo(const std::string& path, const std::string& bytes) {
    const HANDLE file = OpenFile(path, GENERIC_WRITE, FILE_SHARE_READ);
    try {
        WriteAll(file, path, bytes);
    } catch (...) {
        CloseHandle(file);
        throw;
    }
    CloseHandle(file);
}
