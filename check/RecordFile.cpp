#include "RecordFile.h"

#include "ShownText.h"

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
    file_.open(path, std::ios::out | std::ios::app | std::ios::binary);
    if (!file_.is_open()) {
        const std::string why = errno ? std::strerror(errno) : "cannot be opened";
        throw std::runtime_error("cannot write the record " + ArgumentText(path) + ": " + why);
    }
}

bool RecordFile::Append(const std::string& header, const std::string& row) {
    // One write for header and row, so that runs appending at once do not mix their lines.
    const std::string text = isNew_ ? header + row : row;
    file_.write(text.data(), static_cast<std::streamsize>(text.size()));
    file_.flush();
    isNew_ = false;
    return file_.good();
}
