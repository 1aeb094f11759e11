// The Windows registry itself, through advapi32, opened for reading only. Names and data pass
// through the ANSI (...A) calls, so texts arrive in the system's ANSI code page.
#include <kxr/RegistryBackend.h>

#include <string>
#include <windows.h>

namespace kxr {

namespace {

// The longest names the registry allows are 255 characters for a key and 16383 for a value;
// in a double-byte ANSI code page each character may take two bytes.
constexpr DWORD kMaxKeyName = 2 * 256;
constexpr DWORD kMaxValueName = 2 * 16384;

RegStatus ToStatus(LONG result) {
    switch (result) {
    case ERROR_SUCCESS:
        return RegStatus::Ok;
    case ERROR_FILE_NOT_FOUND:
        return RegStatus::NotFound;
    case ERROR_MORE_DATA:
        return RegStatus::MoreData;
    default:
        return RegStatus::Failed;
    }
}

// The registry's C interface ends every name at its first zero byte; a name that holds one
// would silently stand for another key or value, so it is refused instead.
bool HoldsZero(const std::string& name) {
    return name.find('\0') != std::string::npos;
}

class WinRegistryKey : public RegistryKey {
public:
    // `owned` is false for a predefined root handle, which is never closed.
    WinRegistryKey(HKEY key, bool owned) : key_(key), owned_(owned) {}
    ~WinRegistryKey() override {
        if (owned_)
            RegCloseKey(key_);
    }
    WinRegistryKey(const WinRegistryKey&) = delete;
    WinRegistryKey& operator=(const WinRegistryKey&) = delete;

    std::unique_ptr<RegistryKey> OpenSubKey(const std::string& path) override {
        if (HoldsZero(path))
            return nullptr;
        HKEY sub = nullptr;
        // An empty path gives a new handle to this same key.
        if (RegOpenKeyExA(key_, path.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS)
            return nullptr;
        return std::make_unique<WinRegistryKey>(sub, true);
    }

    bool QueryInfo(RegKeyInfo& info) override {
        DWORD subKeys = 0;
        DWORD values = 0;
        if (RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        info.subKeys = subKeys;
        info.values = values;
        return true;
    }

    bool EnumValueName(std::uint32_t index, std::string& name) override {
        std::string buffer(kMaxValueName, '\0');
        DWORD length = kMaxValueName;
        if (RegEnumValueA(key_, index, buffer.data(), &length, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            return false;
        name.assign(buffer.data(), length);
        return true;
    }

    bool EnumKeyName(std::uint32_t index, std::string& name) override {
        char buffer[kMaxKeyName];
        DWORD length = kMaxKeyName;
        if (RegEnumKeyExA(key_, index, buffer, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            return false;
        name.assign(buffer, length);
        return true;
    }

    RegStatus QueryValue(const std::string& name, std::uint32_t& type, std::uint32_t& size,
                         char* buffer) override {
        if (HoldsZero(name))
            return RegStatus::NotFound;
        DWORD valueType = REG_NONE;
        DWORD length = buffer ? size : 0;
        const LONG result = RegQueryValueExA(key_, name.c_str(), nullptr, &valueType,
                                             reinterpret_cast<BYTE*>(buffer), &length);
        const RegStatus status = ToStatus(result);
        if (status == RegStatus::Ok || status == RegStatus::MoreData) {
            type = valueType;
            size = length;
        }
        return status;
    }

private:
    HKEY key_;
    bool owned_;
};

class WinRegistry : public RegistryBackend {
public:
    std::unique_ptr<RegistryKey> OpenRoot(RegRoot root) override {
        if (root != RegRoot::LocalMachine)
            return nullptr;
        return std::make_unique<WinRegistryKey>(HKEY_LOCAL_MACHINE, false);
    }
};

} // namespace

std::shared_ptr<RegistryBackend> CreateSystemRegistryBackend() {
    return std::make_shared<WinRegistry>();
}

} // namespace kxr
