#include <kxr/FileSync.h>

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

} // namespace kxr
