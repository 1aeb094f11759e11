/*
 * Opens the transcript's file on construction and later writes the recorded traffic into it piece
 * by piece; a failed write comes back as text, not as an exception.
 */
#include "TranscriptFile.h"

#include "ShownText.h"

#include <kxr/Exceptions.h>
#include <kxr/FileStream.h>

#include <stdexcept>

TranscriptFile::TranscriptFile(const std::string& path) : path_(path) {
    try {
        file_ = std::make_unique<kxr::TFileStream>(path);
    } catch (const kxr::EFileError& e) {
        // Turned into a std::runtime_error, which main reports as bad usage before anything is
        // sent.
        throw std::runtime_error("cannot write the transcript " + ArgumentText(path) + ": " +
                                 e.Why());
    }
}

TranscriptFile::~TranscriptFile() = default;

std::string TranscriptFile::Write(const std::string& program) {
    try {
        record_.Write(program, [this](std::string_view piece) { file_->Write(piece); });
    } catch (const kxr::EFileError& e) {
        return "the transcript could not be written to " + ArgumentText(path_) + ": " + e.Why();
    }
    return {};
}
