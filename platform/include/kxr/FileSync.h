#pragma once

#include <cstdio>
#include <string>

namespace kxr {

// Hands what `file` holds to the disk: the C library's buffer to the system, and, for a file on
// a disk, the system's cache to the medium, so that a file renamed into place afterwards is
// whole after a power loss. A device or a pipe (/dev/stdout, a FIFO) only has its buffer
// handed over. False, with errno set, when either fails.
bool SyncFile(std::FILE* file);

// Puts the file `from` in the place of `to` (replacing what was there) in one step, and that
// step on the disk before it returns, so that after a power loss a reader finds the old file
// or the new one and never neither. Empty when it did; otherwise the system's reason.
std::string MoveIntoPlace(const std::string& from, const std::string& to);

// Hands the folder that holds `path` to the disk, so that a file made or renamed there is
// still there after a power loss. False, with errno set, when the system refuses.
bool SyncFolderOf(const std::string& path);

} // namespace kxr
