/*
 * Stateless lookups from a Win32 error code, one for each stage of using a port, because the same
 * code reads differently by stage: ERROR_ACCESS_DENIED is a port in use at open, Other at setup,
 * and a lost line during a read or write.
 */
#include "CommErrors_win32.h"

namespace kxr::win32 {

EAfComPortCoreError::Reason OpenFailureReason(DWORD error) {
    using Reason = EAfComPortCoreError::Reason;
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return Reason::NoSuchDevice;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return Reason::InUse;
    default:
        return Reason::Other;
    }
}

EAfComPortCoreError::Reason SetupFailureReason(DWORD error) {
    using Reason = EAfComPortCoreError::Reason;
    return error == ERROR_INVALID_FUNCTION ? Reason::NoSuchDevice : Reason::Other;
}

bool IsLineGone(DWORD error) {
    switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_ACCESS_DENIED:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_FILE_NOT_FOUND:
        return true;
    // An unlisted code leaves the line counted as present.
    default:
        return false;
    }
}

} // namespace kxr::win32
