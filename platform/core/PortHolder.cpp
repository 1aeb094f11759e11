/*
 * Names a port's holder, as in "term (pid 42)", or "a program (pid 42)" when its name is not
 * known.
 */
#include <kxr/PortHolder.h>

namespace kxr {

std::string HolderText(const PortHolder& holder) {
    const std::string pid = "pid " + std::to_string(holder.pid);
    return holder.program.empty() ? "a program (" + pid + ")" : holder.program + " (" + pid + ")";
}

} // namespace kxr
