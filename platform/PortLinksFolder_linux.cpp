/*
 * Builds the path of the links folder from environment or user id, creating nothing.
 */
#include "PortLinksFolder.h"

#include <cstdlib>
#include <unistd.h>

std::string PortLinksFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/kxr-com";
    return "/tmp/kxr-com-" + std::to_string(getuid());
}
