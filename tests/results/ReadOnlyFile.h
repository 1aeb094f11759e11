#pragma once

#include <string>

// Makes a file read-only for this program, or writable again (ReadOnlyFile_linux.cpp,
// ReadOnlyFile_win.cpp); false when the system cannot here.
bool MakeReadOnly(const std::string& path, bool readOnly);
