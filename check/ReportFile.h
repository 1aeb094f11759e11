#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// A report written whole (the transcript, the JUnit file): into a temporary file beside it,
// flushed to the disk, closed and renamed into place, so that a reader finds the old file or
// the new one, never half of one; every step checked. A name that is a device or a pipe
// (/dev/stdout, a FIFO) is written straight, since nothing can be renamed over it. The file is
// opened before anything is sent, so that one that cannot be written stops the run before the
// keyboard is touched.
class ReportFile {
public:
    // Opens the temporary file beside `path` (or the device). Throws std::runtime_error
    // "cannot write the `what` FILE: reason" when the system refuses.
    ReportFile(std::string what, std::string path);
    // A report never committed leaves no temporary file behind.
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Adds `bytes` to the report.
    void Write(std::string_view bytes);
    // Writes what was added to the disk and puts the file in place. Empty when it did;
    // otherwise one line for the user: "the `what` could not be written to FILE: reason", and
    // the file that was there before is left as it was.
    std::string Commit();

    const std::string& Path() const { return path_; }

private:
    std::string Failed(const std::string& why);

    std::string what_;
    std::string path_;
    std::string temporary_; // empty when written straight
    std::FILE* file_ = nullptr;
    std::string error_; // the first failure of a write
};
