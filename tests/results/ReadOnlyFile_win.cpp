#include "ReadOnlyFile.h"

#include "ResultsTarget.h"

#include <windows.h>

bool MakeReadOnly(const std::string& path, bool readOnly) {
    const auto native = NativePath(path);
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    return SetFileAttributesW(native.c_str(), readOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                                                       : (attributes & ~FILE_ATTRIBUTE_READONLY)) != 0;
}
