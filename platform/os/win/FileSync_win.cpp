#include "SystemText_win.h"

#include <kxr/FileSync.h>
#include <kxr/Utf8.h>

#include <filesystem>
#include <io.h>
#include <windows.h>

namespace kxr {

bool SyncFile(std::FILE* file) {
    if (std::fflush(file) != 0)
        return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    // _commit: FlushFileBuffers on the file's handle, with errno set when it fails; a console or
    // a pipe has nothing to commit.
    return GetFileType(handle) != FILE_TYPE_DISK || ::_commit(::_fileno(file)) == 0;
}

bool SyncFolderOf(const std::string&) {
    // A folder cannot be opened for flushing without rights a user does not have; NTFS writes
    // its folders' entries through its journal, and a replacement asks for it itself
    // (MoveIntoPlace).
    return true;
}

std::string MoveIntoPlace(const std::string& from, const std::string& to) {
    // MOVEFILE_WRITE_THROUGH: MoveFileExW returns only once the move is on the disk.
    if (!MoveFileExW(std::filesystem::path(from).c_str(), std::filesystem::path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Utf8(SystemText(GetLastError()));
    return {};
}

} // namespace kxr
