#pragma once

#include <kxr/RegistryBackend.h>
#include <kxr/StringList.h>

#include <cstddef>
#include <memory>
#include <string>

namespace kxr {

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// Read-only access to a registry through a backend. It holds at most one open key, the current
// key; each successful open replaces it. Destroying the object closes it.
class TRegistry {
public:
    TRegistry(); // reads DefaultRegistryBackend()
    explicit TRegistry(std::shared_ptr<RegistryBackend> backend);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Changing the root closes the current key.
    void RootKey(RegRoot root);
    RegRoot RootKey() const { return root_; }

    // A path beginning with "\" opens from the root key (the "\" dropped); any other from the
    // current key, or from the root when none is current. False, with the current key kept,
    // when it cannot be opened. Raises nothing.
    bool OpenKeyReadOnly(const std::string& path);
    void CloseKey();

    // Clear `list`, then add the names of the current key's values (or subkeys) in the
    // registry's enumeration order; the list stays empty when the key cannot be described.
    void GetValueNames(TStringList& list);
    void GetKeyNames(TStringList& list);
    bool HasSubKeys();

    // rdString for REG_SZ only; a missing value is rdUnknown. Raises nothing.
    TRegDataType GetDataType(const std::string& name);
    // Empty for a missing or empty value; else the data cut at its first zero byte. Raises
    // ERegistryException "Invalid data type for '<name>'" for a value that is not REG_SZ or
    // REG_EXPAND_SZ and "Failed to get data for '<name>'" when the data cannot be read.
    std::string ReadString(const std::string& name);
    // 0 for a missing value. Copies the data of a REG_BINARY (or unnamed-type) value of at most
    // `size` bytes and returns its length; REG_SZ, REG_EXPAND_SZ, REG_DWORD or longer data
    // raise "Invalid data type for '<name>'", a failed read "Failed to get data for '<name>'".
    int ReadBinaryData(const std::string& name, void* buffer, std::size_t size);

private:
    std::shared_ptr<RegistryBackend> backend_;
    RegRoot root_ = RegRoot::LocalMachine;
    std::unique_ptr<RegistryKey> current_;
};

} // namespace kxr
