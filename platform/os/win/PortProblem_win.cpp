#include <kxr/PortProblem.h>

namespace kxr {

// No system service of Windows takes serial ports that are not its own.
std::string InUseAdvice(const std::optional<PortHolder>&) {
    return {};
}

} // namespace kxr
