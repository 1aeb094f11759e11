#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kxr {

// Registry value type codes, with the numbers the Windows registry uses. (Not named REG_SZ
// and so on: those are macros once <windows.h> is included.)
namespace RegType {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t Sz = 1;
inline constexpr std::uint32_t ExpandSz = 2;
inline constexpr std::uint32_t Binary = 3;
inline constexpr std::uint32_t Dword = 4;
} // namespace RegType

enum class RegStatus {
    Ok,
    NotFound, // no such value (or key)
    MoreData, // the buffer is smaller than the data; nothing useful was copied
    Failed,   // any other failure
};

struct RegKeyInfo {
    std::uint32_t subKeys = 0;
    std::uint32_t values = 0;
};

// One open registry key of a backend. Each operation maps onto one Windows registry call;
// names and data are bytes. Destroying the object closes the key.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;

    // RegOpenKeyExA with read access; `path` is relative to this key and has no leading "\".
    // The empty path opens this key again. nullptr when the key cannot be opened.
    virtual std::unique_ptr<RegistryKey> OpenSubKey(const std::string& path) = 0;
    // RegQueryInfoKeyA: counts of subkeys and values; false when it cannot be read.
    virtual bool QueryInfo(RegKeyInfo& info) = 0;
    // RegEnumValueA / RegEnumKeyExA: the name at `index`; false past the end or on failure.
    virtual bool EnumValueName(std::uint32_t index, std::string& name) = 0;
    virtual bool EnumKeyName(std::uint32_t index, std::string& name) = 0;
    // RegQueryValueExA. Sets `type` and, on entry, takes in `size` the capacity of `buffer`;
    // on Ok `size` holds the data's length. With a null `buffer` only the type and length are
    // asked (the data is not read). MoreData when `buffer` is too small.
    virtual RegStatus QueryValue(const std::string& name, std::uint32_t& type, std::uint32_t& size,
                                 char* buffer) = 0;
};

} // namespace kxr
