#include "DeviceLock_linux.h"
#include "DeviceUse_linux.h"
#include "Paths_linux.h"
#include "ProcessList_linux.h"
#include "SerialServices_linux.h"

#include <kxr/ComDevicePath.h>
#include <kxr/PortProblem.h>

#include <sys/stat.h>

namespace kxr {

std::optional<EAfComPortCoreError> PortObstacle(int number) {
    using Reason = EAfComPortCoreError::Reason;
    const std::optional<std::string> device = ComDevicePath(number);
    if (!device)
        return NoSuchPortError(number);
    const std::string where = PortWhere(number, *device);
    struct stat st {};
    if (::stat(os::SystemPath(*device).c_str(), &st) != 0)
        return EAfComPortCoreError(OpeningErrorText(where, "no such device"), Reason::NoSuchDevice,
                                   *device);
    // A program that holds it open, or that has locked it (which names it to any user).
    std::optional<PortHolder> holder = HolderOf(*device);
    if (!holder)
        holder = LockHolderOf(*device);
    if (holder)
        return EAfComPortCoreError(OpeningErrorText(where, "in use by " + HolderText(*holder)),
                                   Reason::InUse, *device, holder);
    if (!MayOpen(*device))
        return EAfComPortCoreError(OpeningErrorText(where, "permission denied"),
                                   Reason::AccessDenied, *device);
    return std::nullopt;
}

std::string InUseAdvice(const std::optional<PortHolder>& holder) {
    if (holder && holder->program == services::Brltty)
        return services::BrlttyFix;
    // ModemManager runs as root: a user does not see what it holds, only that it runs.
    if (holder ? holder->program == services::ModemManager
               : RunningProcess(services::ModemManager).has_value())
        return (holder ? "" : "ModemManager is running and may be the one; ") +
               services::ModemManagerFix;
    return {};
}

} // namespace kxr
