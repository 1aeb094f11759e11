#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// The spool could not be read or written: the unit is in neither place.
class SpoolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The spool's file on the disk (SpoolFile_linux.cpp, SpoolFile_win.cpp): held by one program
// at a time, and every change on the disk (the system's buffers flushed) before the call
// returns. Throws SpoolError with the file's name and the system's reason.
class SpoolFile {
public:
    // Opens `path`, making it and its folder when missing, and takes it for this program.
    explicit SpoolFile(const std::string& path);
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    std::string ReadAll();
    // Writes `bytes` at the end. When that fails, the file is cut back to what it held.
    void Append(const std::string& bytes);
    // Cuts the file to its first `size` bytes.
    void Truncate(std::uint64_t size);

    const std::string& Path() const { return path_; }

    // Appends `bytes` to the file at `path` (made when missing), on the disk before it returns,
    // without holding it.
    static void AppendTo(const std::string& path, const std::string& bytes);

private:
    struct Handle;
    std::string path_;
    std::unique_ptr<Handle> handle_;
};
