#pragma once

#include <fstream>
#include <string>

// The CSV file a run appends its row to. Opened before anything is sent, so that a file that
// cannot be written stops the run before the keyboard is touched.
class RecordFile {
public:
    // Opens `path` for appending (creating it). Throws std::runtime_error with a message for
    // the user when that fails.
    explicit RecordFile(const std::string& path);

    // Appends `row`, after the header when the file was new (missing or empty). False when
    // the write failed.
    bool Append(const std::string& header, const std::string& row);

private:
    std::string path_;
    std::ofstream file_;
    bool isNew_ = false;
};
