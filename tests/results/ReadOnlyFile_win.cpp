#include "ReadOnlyFile.h"

#include "ResultsTarget.h"

#include <windows.h>

bool MakeReadOnly(const std::string& path, bool readOnly) {
    const auto native = NativePath(path);
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (!SetFileAttributesW(native.c_str(), readOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                                                     : (attributes & ~FILE_ATTRIBUTE_READONLY)))
        return false;
    if (!readOnly)
        return true;
    // Wine keeps the attribute in the file's mode, which root writes through: there the file
    // is not read-only for this program.
    const HANDLE file = CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return true;
    CloseHandle(file);
    SetFileAttributesW(native.c_str(), attributes);
    return false;
}
