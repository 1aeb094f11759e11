#include "ComDevicePath.h"

// Placeholder until the Linux port map lands: no number has a device yet.
std::optional<std::string> ComDevicePath(int) {
    return std::nullopt;
}
