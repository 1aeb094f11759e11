#include <kxr/FileSync.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kxr {

bool SyncFile(std::FILE* file) {
    if (std::fflush(file) != 0)
        return false;
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0)
        return false;
    return !S_ISREG(status.st_mode) || ::fsync(::fileno(file)) == 0;
}

} // namespace kxr
