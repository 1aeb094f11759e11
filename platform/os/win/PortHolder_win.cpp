#include <kxr/PortHolder.h>

namespace kxr {

// Windows opens a COM port for one program at a time and tells the next one only that it is
// refused, not who has it (that would take walking every process's handles).
std::optional<PortHolder> HolderOf(const std::string&) {
    return std::nullopt;
}

// Nothing to look at: HolderOf tells nothing anyway.
struct HolderSnapshot::Impl {};

HolderSnapshot::HolderSnapshot() = default;
HolderSnapshot::~HolderSnapshot() = default;

std::optional<PortHolder> HolderSnapshot::HolderOf(const std::string&) const {
    return std::nullopt;
}

} // namespace kxr
