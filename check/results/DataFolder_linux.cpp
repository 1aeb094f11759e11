#include "ResultsError.h"
#include "ResultsTarget.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

std::string UserDataFolder() {
    // An XDG_DATA_HOME that is not absolute is to be ignored, as the base directory rules say.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return data;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* user = ::getpwuid(::getuid()))
            home = user->pw_dir;
    }
    if (!home || !*home)
        throw ResultsError(ResultsError::Kind::Refused,
                           "no data folder: neither XDG_DATA_HOME nor HOME is set");
    return std::string(home) + "/.local/share";
}

// Linux paths are bytes: taken as they are, whatever their encoding.
std::filesystem::path NativePath(const std::string& utf8) { return std::filesystem::path(utf8); }
