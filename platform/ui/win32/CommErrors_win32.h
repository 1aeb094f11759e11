#pragma once

// How the serial component reads the system's error codes: why an open failed, in the terms
// of EAfComPortCoreError, and which failures of a read or write mean that the line is gone.

#include "SystemError_win32.h"

#include <kxr/Exceptions.h>

#include <string>
#include <windows.h>

namespace kxr::win32 {

// Not found means nothing answers to the name (unplugged, never there); a refusal means
// another program holds the port, which is how Windows reports an exclusive open that lost.
EAfComPortCoreError::Reason OpenFailureReason(DWORD error);

// The name opened, but the first serial call on it failed. A handle that takes no serial call
// at all means the name leads to no serial port: Wine opens a port mapped to a path that does
// not exist (an unplugged adapter, a link to nothing) and only refuses the calls.
EAfComPortCoreError::Reason SetupFailureReason(DWORD error);

// The device behind the handle went away: the other end of a pseudo-terminal closed (Wine
// reports 109 on reads, 21 on writes), or a USB adapter was pulled (drivers report one of
// the others). A line that reports these stays dead; retrying only spins.
bool IsLineGone(DWORD error);

} // namespace kxr::win32
