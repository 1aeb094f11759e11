#pragma once

#include <cstdio>

namespace kxr {

// Hands what `file` holds to the disk: the C library's buffer to the system, and, for a file on
// a disk, the system's cache to the medium, so that a file renamed into place afterwards is
// whole after a power loss. A device or a pipe (/dev/stdout, a FIFO) only has its buffer
// handed over. False, with errno set, when either fails.
bool SyncFile(std::FILE* file);

} // namespace kxr
