#pragma once

#include <cstdio>
#include <string>

// The CSV file a run appends its rows to. Opened before anything is sent, so that a file that
// cannot be written stops the run before the keyboard is touched.
class RecordFile {
public:
    // Opens `path` for appending (creating it); `header` is the line of column names a new file
    // begins with. Throws std::runtime_error with a message for the user when that fails, and
    // when the file begins with another line (the columns of another program or version): rows
    // of other columns under it would be read wrong.
    RecordFile(const std::string& path, const std::string& header);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Appends `rows`, after the header when the file was new (missing or empty), and hands them
    // to the disk. Empty when it did; otherwise one line for the user with the system's reason.
    std::string Append(const std::string& rows);

private:
    std::string path_;
    std::string header_;
    std::FILE* file_ = nullptr;
    bool isNew_ = false;
};
