#pragma once

#include <kxr/RegistryBackend.h>

#include <cstdint>
#include <memory>
#include <string>

// A registry that a test can fill, so that the same table of cases runs against the
// in-memory registry and against a real one. Every path is absolute (it begins with "\") and
// lies under HKEY_LOCAL_MACHINE. A fixture removes what it created when it is destroyed.
class RegistryFixture {
public:
    virtual ~RegistryFixture() = default;

    // Where the device map cases put their serialcomm key, and where the tree cases root
    // their enumeration tree. Driver class keys always go under the real class prefix.
    virtual std::string DeviceMapPath() const = 0;
    virtual std::string EnumRoot() const = 0;

    // Creates the key and its missing parents.
    virtual void AddKey(const std::string& path) = 0;
    // Creates or replaces a value with exactly these bytes (REG_SZ data as given, so a case
    // decides whether it carries a terminating zero).
    virtual void SetValue(const std::string& keyPath, const std::string& name, std::uint32_t type,
                          const std::string& data) = 0;
    // The registry to read.
    virtual std::shared_ptr<kxr::RegistryBackend> Backend() = 0;
};

// Each test program links one definition: the in-memory one, or the real registry's.
std::unique_ptr<RegistryFixture> MakeRegistryFixture();
