// The file through the system's file calls, named in the ANSI code page (CreateFileA), shared
// for reading only while it is written; a refusal is told in the system's words.
#include "SystemError_win32.h"

#include <kxr/Exceptions.h>
#include <kxr/FileStream.h>

#include <algorithm>
#include <windows.h>

namespace kxr {

struct TFileStream::Private {
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Private() {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
};

TFileStream::TFileStream(const std::string& fileName)
    : fileName_(fileName), d_(std::make_unique<Private>()) {
    d_->file = CreateFileA(fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (d_->file == INVALID_HANDLE_VALUE)
        throw EFCreateError(fileName_, win32::SystemErrorText(GetLastError()));
}

TFileStream::~TFileStream() = default;

void TFileStream::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(d_->file, bytes.data(), piece, &written, nullptr) || written == 0)
            throw EWriteError(fileName_, win32::SystemErrorText(GetLastError()));
        bytes.remove_prefix(written);
    }
}

} // namespace kxr
