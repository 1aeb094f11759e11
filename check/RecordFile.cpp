/*
 * The constructor decides once, from the file's size and first bytes, whether the header is still
 * owed, then holds one append stream open until destruction. Append writes that header with the
 * first rows. It returns a failure as text, where the constructor throws.
 */
#include "RecordFile.h"

#include "ShownText.h"

#include <kxr/FileSync.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

RecordFile::RecordFile(const std::string& path, const std::string& header)
    : path_(path), header_(header) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A missing file sets ec, so it counts as new just as an empty one does.
    isNew_ = ec || size == 0;
    if (!isNew_) {
        std::string first(header.size(), '\0');
        if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
            // A file shorter than the header leaves `first` short, so the comparison below refuses
            // it.
            first.resize(std::fread(first.data(), 1, first.size(), existing));
            std::fclose(existing);
            if (first != header) {
                std::string columns = header;
                while (!columns.empty() && (columns.back() == '\n' || columns.back() == '\r'))
                    columns.pop_back();
                throw std::runtime_error("the record " + ArgumentText(path) +
                                         " begins with other columns than \"" + columns +
                                         "\": give a file of its own");
            }
        }
    }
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

std::string RecordFile::Append(const std::string& rows) {
    // One write for header and rows, so that runs appending at once do not mix their lines.
    const std::string text = isNew_ ? header_ + rows : rows;
    isNew_ = false;
    // Cleared so that a value left by an earlier call is not reported as the reason. SyncFile runs
    // only after a complete fwrite.
    errno = 0;
    const bool written =
        std::fwrite(text.data(), 1, text.size(), file_) == text.size() && kxr::SyncFile(file_);
    if (written)
        return {};
    const std::string why = errno ? std::strerror(errno) : "the system gave no reason";
    return "the record " + ArgumentText(path_) + " could not be written: " + why;
}
