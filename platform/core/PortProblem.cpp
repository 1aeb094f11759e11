/*
 * Turns the errors of opening a port into a short reason with advice, and builds the texts and the
 * error that go with them.
 */
#include <kxr/ComDevicePath.h>
#include <kxr/PortProblem.h>

namespace kxr {

PortProblem ProblemOf(const EAfComPortCoreError& error) {
    using Reason = EAfComPortCoreError::Reason;
    switch (error.Why()) {
    case Reason::InUse:
        // The holder is not always known, so it is tested before it is read.
        return {"in use by " + (error.Holder() ? HolderText(*error.Holder()) : "another program"),
                InUseAdvice(error.Holder())};
    case Reason::NoSuchDevice:
        return {"no such device", {}};
    case Reason::AccessDenied:
        return {"permission denied", AccessHint(error.Device())};
    case Reason::Other:
        // Leaves the switch for the error's own message, which comes without advice.
        break;
    }
    return {error.Message(), {}};
}

// Number 3 and device "/dev/ttyUSB0" give "COM3 (/dev/ttyUSB0)".
std::string PortWhere(int number, const std::string& device) {
    return ComName(number) + " (" + device + ")";
}

std::string OpeningErrorText(const std::string& where, const std::string& why) {
    return "Error opening " + where + ": " + why;
}

// Returns the error instead of throwing it; that is left to the caller.
EAfComPortCoreError NoSuchPortError(int number) {
    return EAfComPortCoreError("Port " + ComName(number) + " does not exist",
                               EAfComPortCoreError::Reason::NoSuchDevice);
}

} // namespace kxr
