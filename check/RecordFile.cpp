#include "RecordFile.h"

#include "ShownText.h"

#include <kxr/FileSync.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

RecordFile::RecordFile(const std::string& path) : path_(path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    isNew_ = ec || size == 0;
    // Binary: the same bytes on every system, so that records from several lines can be put
    // together.
    errno = 0;
    file_ = std::fopen(path.c_str(), "ab");
    if (!file_) {
        const std::string why = errno ? std::strerror(errno) : "cannot be opened";
        throw std::runtime_error("cannot write the record " + ArgumentText(path) + ": " + why);
    }
}

RecordFile::~RecordFile() {
    if (file_)
        std::fclose(file_);
}

std::string RecordFile::Append(const std::string& header, const std::string& rows) {
    // One write for header and rows, so that runs appending at once do not mix their lines.
    const std::string text = isNew_ ? header + rows : rows;
    isNew_ = false;
    errno = 0;
    const bool written =
        std::fwrite(text.data(), 1, text.size(), file_) == text.size() && kxr::SyncFile(file_);
    if (written)
        return {};
    const std::string why = errno ? std::strerror(errno) : "the system gave no reason";
    return "the record " + ArgumentText(path_) + " could not be written: " + why;
}
