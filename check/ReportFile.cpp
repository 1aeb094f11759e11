#include "ReportFile.h"

#include "ShownText.h"

#include <kxr/FileSync.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string Reason(int error) {
    return error ? std::strerror(error) : "the system gave no reason";
}

// Whether `path` names something a file cannot be renamed over: a device, a pipe, a socket.
bool WrittenStraight(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

} // namespace

ReportFile::ReportFile(std::string what, std::string path)
    : what_(std::move(what)), path_(std::move(path)) {
    std::string open = path_;
    if (!WrittenStraight(path_)) {
        // Beside the file, so that the rename stays on its file system; a name of its own, so
        // that two runs writing the same report do not share it.
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp",
                      static_cast<unsigned>(std::random_device()()));
        temporary_ = path_ + suffix;
        open = temporary_;
    }
    errno = 0;
    file_ = std::fopen(open.c_str(), "wb");
    if (!file_)
        throw std::runtime_error("cannot write the " + what_ + " " + ArgumentText(path_) + ": " +
                                 Reason(errno));
}

ReportFile::~ReportFile() {
    if (file_)
        std::fclose(file_);
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
    }
}

void ReportFile::Write(std::string_view bytes) {
    if (!error_.empty() || !file_ || bytes.empty())
        return;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        error_ = Reason(errno);
}

std::string ReportFile::Failed(const std::string& why) {
    return "the " + what_ + " could not be written to " + ArgumentText(path_) + ": " + why;
}

std::string ReportFile::Commit() {
    if (!file_)
        return Failed("it was written already");
    std::string why = error_;
    errno = 0;
    if (why.empty() && !kxr::SyncFile(file_))
        why = Reason(errno);
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (why.empty() && !closed)
        why = Reason(errno);
    if (why.empty() && !temporary_.empty()) {
        why = kxr::MoveIntoPlace(temporary_, path_);
        if (why.empty())
            temporary_.clear();
    }
    return why.empty() ? std::string() : Failed(why);
}
